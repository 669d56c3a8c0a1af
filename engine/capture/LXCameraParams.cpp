// The camera glue's parameter files: loading each camera back's working record from its binary
// or text parameter file, the binary file itself (a raw image of the record), and the camera
// head's data laid over the record.
#include <cstdio>
#include <cstring>
#include <memory>

#include <wx/filefn.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/LXCameraTable.h"
#include "engine/capture/LXParamFiles.h"
#include "ground/platform/LXFileOps.h"
#include "ground/platform/LXFileCloser.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSafeWrite.h"
#include "ground/platform/LXUserDialogs.h"
#include "formats/processing/LXDarkFrameIO.h"

namespace {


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
    std::unique_ptr<std::FILE, LXFileCloser> f(path.empty() ? nullptr : std::fopen(path.fn_str(), "rb"));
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

namespace {

// paramStatus 27 or 28 during loading: blockStatus goes to 0 with it, and the main window is told.
int FailLoading(CameraRecord& r, int status, bool notify)
{
    r.paramStatus = static_cast<std::int16_t>(status);
    r.blockStatus = 0;
    if (notify)
        wxGetApp().OnCameraNotification(10154, status);
    return status;
}

void TellUser(const wxString& text, const wxString& caption)
{
    LXMessageBox(text, caption, wxOK | wxICON_INFORMATION | wxCENTRE);
}

}  // namespace

int zpParamCamera()
{
    LXCameraTable& t = zpTable();
    int result = -1;
    for (int i = 0; i < t.devices.count && i < 2; ++i) {
        result = zpLoadParamFile(i);
        zpHardwareLog(wxString::Format("zpParamCamera deviceResult=%d i=%d\n", result, i));
    }
    return result;
}

int zpLoadParamFile(int index)
{
    CameraRecord* record = zpDeviceRecord(index);
    if (record == nullptr)
        return 27;
    CameraRecord& r = *record;
    LXApp& app = wxGetApp();
    PMTRS_STX& p = r.params;
    r.paramStatus = 0;
    r.blockStatus = 0;
    std::memset(r.paramFolder, 0, sizeof r.paramFolder);
    std::memset(r.paramTextName, 0, sizeof r.paramTextName);
    std::memset(r.paramBlockName, 0, sizeof r.paramBlockName);

    // The camera's folder in the data-files folder, named by its serial number; the text file is
    // serial + "p.txt", or serial + "P.TXT" where only that exists (a new one gets "p.txt").
    const wxString serial = LXLoadNarrow(r.serial);
    const wxString folder = zpParamFolderFor(serial);
    wxString textName = serial + "p.txt";
    if (!wxFileExists(folder + "/" + textName) && wxFileExists(folder + "/" + serial + "P.TXT"))
        textName = serial + "P.TXT";
    wxString blockName = textName;
    blockName.Replace(".txt", ".prm");
    blockName.Replace(".TXT", ".prm");
    const wxString textPath = folder + "/" + textName;
    const std::string textPathUtf8 = textPath.utf8_string();
    // Names that do not fit the record would name other files later: such a camera cannot keep
    // parameter files.
    if (serial.empty() || LXToUtf8Cut(folder, sizeof r.paramFolder - 1).size() != folder.utf8_string().size() ||
        LXToUtf8Cut(textName, sizeof r.paramTextName - 1).size() != textName.utf8_string().size() ||
        textPathUtf8.size() > kParamPathMax)
        return FailLoading(r, 27, true);

    if (!wxFileExists(textPath)) {
        if (!MakeDirectories(folder))
            return FailLoading(r, 27, true);
        if (!WriteDefaultParamFile(textPathUtf8.c_str(), serial.utf8_string().c_str(), r.width, r.height))
            return FailLoading(r, 27, true);
        TellUser("Parameter file not found - new file created.\n Use Camera Setup to change matrix.",
                 "Parameter File");
        p.darkDynamic = app.dynamicDark;
    }

    LXStoreNarrow(r.paramFolder, folder);
    LXStoreNarrow(r.paramTextName, textName);
    LXStoreNarrow(r.paramBlockName, blockName);

    r.blockStatus = static_cast<std::int16_t>(zpReadParamBlock(index));
    if (r.blockStatus == 0) {
        zpApplyHeadData(index);
        r.blockStatus = static_cast<std::int16_t>(ValidateParams(r.typeCode, &p));
    }
    if (r.blockStatus != 0) {
        r.blockStatus = static_cast<std::int16_t>(ReadParamFile(textPathUtf8.c_str(), &p));
        if (r.blockStatus != 0) {
            // The unreadable file is kept beside the new default, which is read back at once.
            // Numbered, so that an earlier kept file is never replaced.
            const wxString kept = LXSetAsideBadFile(textPath);
            if (kept.empty() ||
                !WriteDefaultParamFile(textPathUtf8.c_str(), serial.utf8_string().c_str(), r.width, r.height))
                return FailLoading(r, 28, true);
            TellUser(wxString("Error on reading parameter file - new file created.\n Use Camera Setup to change "
                              "matrix.") +
                         wxString::Format("\n The unreadable file was kept as %s.", kept),
                     "Parameter File");
            app.dynamicDark = 0;
            p.darkDynamic = 0;
            r.blockStatus = static_cast<std::int16_t>(ReadParamFile(textPathUtf8.c_str(), &p));
            if (r.blockStatus != 0)
                return FailLoading(r, 28, true);
        }
        // The develop part of a record read from text.
        SetCaptureDevelopDefaults(p, static_cast<std::uint8_t>(r.tapsX), static_cast<std::uint8_t>(r.tapsY));
        p.siCameraMono = DeriveCameraMono(p);
    }

    zpApplyHeadData(index);
    r.blockStatus = static_cast<std::int16_t>(ValidateParams(r.typeCode, &p));
    if (r.blockStatus != 0) {
        TellUser(wxString::Format("Error %d in file: %s", static_cast<int>(r.blockStatus), textPath),
                 "Parameter File Error");
        return FailLoading(r, 28, false);
    }

    LXStoreNarrow(p.achCameraModel, LXLoadNarrow(r.model));
    LXStoreNarrow(p.achCameraSN, serial);
    r.darkFrameCount = app.darkAccumulation;
    if (p.siCameraHbin == 0)
        p.siCameraHbin = 1;
    if (p.siCameraVbin == 0)
        p.siCameraVbin = 1;
    p.headParams = r.flagTapGainsData;

    // The text file carries the head's parameters from now on.
    WriteParamFile(&p, textPathUtf8.c_str());
    zpMakeHeadGainFile(index);
    return 0;
}
