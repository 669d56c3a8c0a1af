// The engine's side of the capture run (see capture/LXCaptureRun.h): the current camera's
// calibration names, the naming of the capture being received, and the Triple-Shot's quick
// correction with its dark and gain buffers and its combined picture.
#include <cstring>
#include <memory>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include <wx/filename.h>
#include <wx/log.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXThread.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/LXCaptureRun.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/capture/LXQuickPreview.h"
#include "engine/capture/LXSaving.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"
#include "formats/processing/LXDarkFrameIO.h"
#include "formats/processing/LXDarkSelect.h"

namespace {

// File names compared as the file system compares them.
bool SameName(const wxString& a, const wxString& b)
{
    return a.IsSameAs(b, wxFileName::IsCaseSensitive());
}

}  // namespace

LXCalibrationCamera LXCurrentCalibrationCamera()
{
    LXCalibrationCamera c;
    CameraDevices* devices = nullptr;
    if (zpGetDeviceRecords(&devices, &c.record, &c.params, false) != 0)
        return LXCalibrationCamera{};
    // Calibration files live in the camera's parameter folder: a back whose parameters were never
    // loaded has none, and nothing is written anywhere else.
    if (c.record != nullptr && c.record->paramFolder[0] == 0)
        return LXCalibrationCamera{};
    return c;
}

bool LXBuildGainFileName(wxString& path)
{
    path.clear();
    const LXCalibrationCamera cam = LXCurrentCalibrationCamera();
    if (!cam)
        return false;
    const wxString serial = LXLoadNarrow(cam.record->serial);
    const int bin = cam.params->siCameraHbin;
    const wxString name = bin > 1 ? wxString::Format("%s_%1dg.tif", serial, bin) : serial + "g.tif";
    path = LXFolderWithSeparator(LXLoadNarrow(cam.record->paramFolder)) + name;
    return true;
}

// ---------------------------------------------------------------------------------------------
// The capture being received

bool LXNameCapture(LXCaptureRun& run)
{
    LXApp& app = wxGetApp();
    run.named = false;
    if (run.capture == nullptr)
        return false;
    LXpicture& picture = run.capture->m_picture;
    // A name that cannot be given whole leaves the capture unnamed: nothing is written under a
    // cut path (the naming has told the user).
    bool named = app.BuildCaptureNames(picture);
    named = app.BuildFlatsName(picture) && named;
    named = app.BuildTargetName(picture) && named;
    run.named = named && picture.m_path[0] != 0;
    const bool tripleShot = LXSession().runState.tripleShot && app.m_useNShotTable;
    if (!(tripleShot && run.step.nextShot != 0))
        app.AdvanceNameSuffix();
    if (LXLoadNarrow(app.m_workingPath).empty())
        LXMessageBox("Start Path Error", "String empty", wxOK | wxICON_INFORMATION | wxCENTRE);
    return true;
}

int LXQuickPreviewTripleShot(LXCaptureRun& run)
{
    LXTripleShotStep step;
    step.shot = run.step.stepCount;
    step.listed = run.listed;
    step.readDarkGain = [&run](PMTRS_STX& rec) {
        LXReadTripleDark(run, rec);
        LXReadTripleGain(run, rec);
    };
    step.dark = &run.darkBuffer;
    step.gain = &run.gainBuffer;
    return LXQuickPreviewTriple(run.capture, step);
}

void LXSaveTripleShotOfRun(LXCaptureRun& run)
{
    LXSaveTripleShot(run.listed);
    run.step.stepCount = 0;
}

void LXStartSavingThread(LXCaptureRun& run)
{
    LXApp& app = wxGetApp();
    if (app.m_savingRunning)
        return;
    // A Triple-Shot sequence is combined and saved on the GUI thread.
    if (LXSession().runState.tripleShot && app.m_useNShotTable)
        return;
    std::shared_ptr<LXSaving> thread = CreateSavingThread();
    // The thread loads the calibration that the captures of the camera's settings name before
    // the first one comes (a dark signature of a large back takes a few hundred milliseconds).
    if (const auto [record, params] = app.GetCurrentCamera(); thread && record != nullptr && params != nullptr)
        thread->PrimeAhead(*params, LXLoadNarrow(record->paramFolder));
    // The flag is set before the thread runs, so that a thread that ends at once clears it.
    app.m_savingRunning = 1;
    if (!thread || !LXStartThread(thread)) {
        app.m_savingRunning = 0;
        LXMessageBox("Cannot run saving thread.", "Threads", wxOK | wxCENTRE);
        return;
    }
    run.savingThread = thread.get();
}

// ---------------------------------------------------------------------------------------------
// Triple-Shot calibration buffers

namespace {


// Reads one calibration frame into buffer; a missing or unreadable file leaves the buffer empty.
// A file not made yet is the normal state of a new camera (no dark or flat field taken): the
// planes go uncorrected and the hardware log says so once. A file that is there but cannot be
// read is told once for each version of it: every Triple-Shot tries it again.
bool ReadCalibration(const wxString& path, std::vector<std::int16_t>& buffer)
{
    buffer.clear();
    buffer.shrink_to_fit();
    static std::set<wxString> told;
    const std::filesystem::path file(std::string(path.utf8_str()));
    std::error_code missing;
    if (!std::filesystem::exists(file, missing)) {
        if (told.insert(path + "\nmissing").second)
            wxGetApp().WriteHardwareLog(
                wxString::Format("Triple-Shot: no calibration file %s; the planes are not corrected with it\n", path));
        return false;
    }
    LXTiffFrameIO io;
    LXGreyFrame frame;
    wxString error;
    if (!io.ReadFrame(path, frame, error)) {
        std::error_code unknown;
        const auto changed = std::filesystem::last_write_time(file, unknown);
        const long long stamp = unknown ? -1LL : static_cast<long long>(changed.time_since_epoch().count());
        if (told.insert(wxString::Format("%s\n%lld", path, stamp)).second)
            wxLogWarning("%s", error);
        return false;
    }
    buffer.resize(frame.samples.size());
    std::memcpy(buffer.data(), frame.samples.data(), frame.samples.size() * 2);
    return true;
}

// The Triple-Shot's calibration folder: another camera's folder forgets both files, whatever
// their names, so that both are read again.
void TakeCalibrationFolder(LXCaptureRun& run, const wxString& folder)
{
    if (SameName(run.calibrationFolder, folder))
        return;
    run.calibrationFolder = folder;
    run.darkName.clear();
    run.gainName.clear();
    run.darkBuffer.clear();
    run.gainBuffer.clear();
}

// Reads the calibration file `name` of the folder into buffer unless it holds that file already
// (remembered names it). A file that cannot be read, or holds fewer than minSamples samples,
// leaves no buffer and no remembered name: the next picture tries it again. True when the buffer
// was read now.
bool ReadTripleFile(const wxString& folder, const wxString& name, wxString& remembered,
                    std::vector<std::int16_t>& buffer, std::size_t minSamples, const char* status)
{
    if (!buffer.empty() && SameName(remembered, name))
        return false;
    remembered = name;
    buffer.clear();
    if (name.empty())
        return false;
    wxGetApp().ShowStatus(7, status);
    const bool read = ReadCalibration(LXFolderWithSeparator(folder) + name, buffer) && buffer.size() >= minSamples;
    if (!read) {
        buffer.clear();
        remembered.clear();
    }
    wxGetApp().ShowStatus(7, wxString());
    return read;
}

}  // namespace

void LXReadTripleDark(LXCaptureRun& run, PMTRS_STX& rec)
{
    if (wxGetApp().dynamicDark)
        return;
    const LXCalibrationCamera cam = LXCurrentCalibrationCamera();
    if (!cam)
        return;
    const wxString folder = LXLoadNarrow(cam.record->paramFolder);
    TakeCalibrationFolder(run, folder);
    // The dark's first 17 samples are its level block: the levels go into both records.
    if (!ReadTripleFile(folder, LXLoadNarrow(rec.achFileCorDark), run.darkName, run.darkBuffer, 17,
                        "Reading Dark File"))
        return;
    for (PMTRS_STX* p : {cam.params, &rec}) {
        p->siLit4095LvlDark = run.darkBuffer[0];
        for (int k = 0; k < 16; ++k)
            p->siLit4095LvlDarkQ[k] = run.darkBuffer[static_cast<std::size_t>(k) + 1];
    }
}

void LXReadTripleGain(LXCaptureRun& run, PMTRS_STX& rec)
{
    const LXCalibrationCamera cam = LXCurrentCalibrationCamera();
    if (!cam)
        return;
    const wxString folder = LXLoadNarrow(cam.record->paramFolder);
    TakeCalibrationFolder(run, folder);
    ReadTripleFile(folder, LXLoadNarrow(rec.achFileCorGain), run.gainName, run.gainBuffer, 0,
                   "Reading Gain File");
}

void LXFreeTripleBuffers(LXCaptureRun& run)
{
    LXApp& app = wxGetApp();
    if (LXSession().runState.tripleShot && app.m_useNShotTable)
        return;
    run.darkBuffer.clear();
    run.darkBuffer.shrink_to_fit();
    run.gainBuffer.clear();
    run.gainBuffer.shrink_to_fit();
    // Freed buffers are read again by the next Triple-Shot, whatever the names then are.
    run.calibrationFolder.clear();
    run.darkName.clear();
    run.gainName.clear();
}
