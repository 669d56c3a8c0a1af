// The gain files of the camera backs (see capture/LXGainFile.h and zpMakeHeadGainFile in
// capture/LXCameraGlue.h).
#include "engine/capture/LXGainFile.h"
#include "engine/capture/LXCaptureSession.h"

#include <string>

#include <wx/filename.h>
#include <wx/log.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXDialogOpeners.h"
#include "ground/records/LXPictureRecords.h"
#include "engine/capture/LXCameraGlue.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXFileError.h"
#include "formats/files/LXTiffReader.h"
#include "ground/platform/LXNarrowText.h"
#include "formats/processing/LXDarkFrameIO.h"
#include "formats/processing/LXDarkSelect.h"
#include "formats/processing/LXGainMap.h"

namespace {

// A gain map of width x height, zero (unity gain) everywhere, held in the frame that writes it: the
// map is signed, the frame's samples are its bits unchanged, so it is built in place rather than
// copied (a back's map is a full frame, and each fresh page of it costs).
LXGreyFrame ZeroGainMap(int width, int height)
{
    LXGreyFrame frame;
    frame.width = static_cast<std::uint32_t>(width);
    frame.height = static_cast<std::uint32_t>(height);
    frame.samples.assign(static_cast<std::size_t>(frame.width) * frame.height, 0);
    return frame;
}

std::int16_t* MapOf(LXGreyFrame& frame)
{
    return reinterpret_cast<std::int16_t*>(frame.samples.data());
}

// Writes a gain map as the frame file at path; false (old file untouched) when it fails.
bool WriteGainMap(const wxString& path, const LXGreyFrame& frame)
{
    LXTiffFrameIO io;
    wxString error;
    if (io.WriteFrame(path, frame, error))
        return true;
    wxGetApp().WriteHardwareLog(wxString::Format("Gain file not written: %s\n", error));
    return false;
}

}  // namespace

wxString LXGainFileName(const wxString& serial)
{
    return serial + "g.tif";
}

int zpMakeHeadGainFile(int index)
{
    if (index < 0)
        return 8;
    CameraRecord* record = zpDeviceRecord(index);
    if (record == nullptr)
        return 8;
    CameraRecord& r = *record;
    if (r.paramFolder[0] == 0)
        return 8;  // no parameter folder to hold the file
    const std::string code = zpRecordSensorCode(r);
    const wxString name = LXGainFileName(LXLoadNarrow(r.serial));
    const wxString path = LXFolderWithSeparator(LXLoadNarrow(r.paramFolder)) + name;
    if (code == "K0" || r.flagTapGainsData == 0 || wxFileName::FileExists(path))
        return 0;
    if (r.width <= 0 || r.height <= 0)
        return 1;

    LXGreyFrame map = ZeroGainMap(r.width, r.height);
    int mapCode = 0;
    GainMap gainMap(code.c_str(), mapCode);
    if (mapCode == 0) {
        const double gains[2] = {r.headRecord.afHeadParam[0], r.headRecord.afHeadParam[1]};
        if (const int rc = gainMap.SetRegionGains(MapOf(map), static_cast<std::uint32_t>(r.width),
                                                  static_cast<std::uint32_t>(r.height), gains, 2))
            return rc;
    }
    // A sensor the gain map does not know keeps the zero map: unity gain everywhere.
    if (!WriteGainMap(path, map))
        return LXFE_PICTURE_WRITE;
    LXStoreNarrow(r.headRecord.achFileCorGain, name);
    return 0;
}

int zpMakeGainFile(LXpicture& picture)
{
    LXApp& app = wxGetApp();
    CameraDevices* devices = nullptr;
    CameraRecord* record = nullptr;
    PMTRS_STX* params = nullptr;
    if (zpGetDeviceRecords(&devices, &record, &params, false) != 0 || record == nullptr || params == nullptr)
        return 100;
    CameraRecord& r = *record;

    // 1. The flat was corrected with a standard dark; the signature comes back into use.
    if (app.dynamicDark)
        LXStoreNarrow(params->achFileCorDark, LXSession().runState.flatDarkFile);

    // 2.-3.
    std::string code;
    zpSensorCode(code);
    const LXWaitSplash splash(295, 6000);

    // 4. The picture's file, read at its own size: only a flat of the camera's frame size can
    // make the camera's gain file.
    const wxString file = LXLoadNarrow(picture.m_path);
    LXpicture flat;
    LXNamePicture(flat, file);
    LXtiffReader reader(file);
    LXFileError rc = reader.ReadHeader(flat, flat.m_header);
    if (rc != LXFE_OK && rc != LXFE_FOREIGN_DNG)
        return rc;
    const int w = flat.m_header.m_width, h = flat.m_header.m_height;
    if (w != r.width || h != r.height) {
        wxGetApp().WriteHardwareLog(wxString::Format("Gain file: the flat %s is %d x %d, the camera's frame %d x %d\n", file, w, h,
                                           r.width, r.height));
        return 1;
    }
    if ((rc = reader.SampleLayoutCode()) != LXFE_OK)
        return rc;
    LXimage image(true);
    if (const std::int32_t m = image.SetupFromHeader(flat.m_header, false, true))
        return m;
    if ((rc = reader.ReadPicture(flat, image)) != LXFE_OK)
        return rc;
    if (image.Samples16() == nullptr || image.m_width != w || image.m_height != h)
        return LXFE_FILE_BUFFER;

    // 5.
    int mapCode = 0;
    GainMap gainMap(code.c_str(), mapCode);
    if (mapCode != 0)
        return mapCode;
    LXGreyFrame map = ZeroGainMap(w, h);
    if (const int mc = gainMap.Measure(MapOf(map), image.Samples16(), static_cast<std::uint32_t>(w),
                                       static_cast<std::uint32_t>(h)))
        return mc;

    // 6.
    const wxString name = LXGainFileName(LXLoadNarrow(r.serial));
    if (r.paramFolder[0] == 0 || !WriteGainMap(LXFolderWithSeparator(LXLoadNarrow(r.paramFolder)) + name, map))
        return LXFE_PICTURE_WRITE;
    LXStoreNarrow(params->achFileCorGain, name);
    return 0;
}
