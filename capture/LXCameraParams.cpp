// The camera glue's parameter blocks: the binary parameter file of each camera back (a raw
// image of its working record) and the camera head's data laid over the record.
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/LXApp.h"
#include "capture/LXCameraGlue.h"
#include "capture/LXCameraTable.h"
#include "platform/LXNarrowText.h"
#include "processing/LXDarkFrameIO.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The binary parameter file of a record; empty when its folder or name is not known.
wxString BlockPath(const CameraRecord& r)
{
    const wxString folder = LXLoadNarrow(r.paramFolder);
    const wxString name = LXLoadNarrow(r.paramBlockName);
    if (folder.empty() || name.empty())
        return wxString();
    return folder + "/" + name;
}

}  // namespace

wxString zpParamFolderFor(const wxString& serial)
{
    wxString base = wxGetApp().m_dataFilesFolder;
    if (!base.empty() && !base.EndsWith("/"))
        base += "/";
    return base + serial;
}

int zpReadParamBlock(int index)
{
    CameraRecord* r = zpDeviceRecord(index);
    if (r == nullptr)
        return 28;
    r->blockStatus = 0;
    const wxString path = BlockPath(*r);
    std::unique_ptr<std::FILE, FileCloser> f(path.empty() ? nullptr : std::fopen(path.fn_str(), "rb"));
    // The file counts only when it holds exactly one record; it is read into a scratch record
    // first, so that a short or long file leaves the working record as it was.
    auto scratch = std::make_unique<std::uint8_t[]>(sizeof(PMTRS_STX) + 1);
    const std::size_t got = f ? std::fread(scratch.get(), 1, sizeof(PMTRS_STX) + 1, f.get()) : 0;
    if (got != sizeof(PMTRS_STX)) {
        r->blockStatus = 28;
        return 28;
    }
    std::memcpy(static_cast<void*>(&r->params), scratch.get(), sizeof(PMTRS_STX));
    return 0;
}

int zpWriteParamBlock(int index)
{
    CameraRecord* r = zpDeviceRecord(index);
    if (r == nullptr)
        return 8;
    r->paramStatus = 0;
    r->blockStatus = 0;
    if (zpTable().devices.count == 0) {
        r->paramStatus = 8;
        return 8;
    }
    PMTRS_STX& p = r->params;
    if (!p.siCameraMono)
        GetUnitMosaic(p.siXOfstMosaic, p.siYOfstMosaic, p.a2ptypeUnitMosaic);
    // The old file is replaced only by a whole new one (temporary file and rename).
    const wxString path = BlockPath(*r);
    if (path.empty() || !LXReplaceFileBytes(path, &p, sizeof p))
        r->blockStatus = 29;
    return r->paramStatus;
}

int zpApplyHeadData(int index)
{
    CameraRecord* r = zpDeviceRecord(index);
    if (r == nullptr)
        return 8;
    const PMTRS_STX& h = r->headRecord;
    PMTRS_STX& p = r->params;
    if (r->flagMatrixData)
        std::memcpy(p.a2fdMatRGBmFromRGBf_Basic, h.a2fdMatRGBmFromRGBf_Basic, sizeof p.a2fdMatRGBmFromRGBf_Basic);
    if (r->flagBayerData) {
        p.siXOfstMosaic = h.siXOfstMosaic;
        p.siYOfstMosaic = h.siYOfstMosaic;
        std::memcpy(p.a2ptypeUnitMosaic, h.a2ptypeUnitMosaic, sizeof p.a2ptypeUnitMosaic);
    }
    if (r->flagAvgDarkData)
        p.siLit4095LvlDark = h.siLit4095LvlDark;
    if (r->flagTapGainsData) {
        std::memcpy(p.afHeadParam, h.afHeadParam, sizeof p.afHeadParam);
    } else {
        for (int i = 0; i < 16; ++i)
            p.afHeadParam[i] = 1.0f;
    }
    if (r->flagFlawData) {
        // The flaw count and the five flaw columns: 1,282 bytes from siCntFlaws.
        constexpr std::size_t kFlawBytes = offsetof(PMTRS_STX, siCntSect) - offsetof(PMTRS_STX, siCntFlaws);
        static_assert(kFlawBytes == 1282);
        std::memcpy(reinterpret_cast<std::uint8_t*>(&p) + offsetof(PMTRS_STX, siCntFlaws),
                    reinterpret_cast<const std::uint8_t*>(&h) + offsetof(PMTRS_STX, siCntFlaws), kFlawBytes);
    }
    return 0;
}
