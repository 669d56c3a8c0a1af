// The capture session's side of the saving thread (capture/LXCaptureSession.h): its start and
// stop, and its reports, which bring each saved picture back into the open-picture list and the
// view images, feed the develop queue, count the shot of a run, and end the run once it waits for
// nothing more. What the window shows of them it is told.
#include <algorithm>

#include <wx/filename.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/app/LXDialogOpeners.h"
#include "engine/app/LXMainWindow.h"
#include "engine/app/LXThread.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/LXCaptureReception.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/capture/LXGainFile.h"
#include "engine/capture/LXQuickPreviewThread.h"
#include "engine/capture/LXSaving.h"
#include "engine/capture/LXSavingRun.h"
#include "formats/files/LXFile.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXNotices.h"
#include "ground/platform/LXSystem.h"
#include "ground/platform/LXUserDialogs.h"

namespace {


// The registered thread of the session's saving thread, null when it has left the registry.
std::shared_ptr<LXThread> FindRegistered(const LXSaving* saving)
{
    LXApp& app = wxGetApp();
    std::lock_guard<std::mutex> lock(app.m_threadsLock);
    for (const auto& t : app.m_threads)
        if (t.get() == saving)
            return t;
    return nullptr;
}

// The buffers of a report go into the application's view images (the replaced ones stay in
// the report and are freed with it).
void InstallViewImages(LXApp& app, LXSavingResult& result, const wxString& path)
{
    app.m_viewSwapping = 1;
    LXimage::Swap(app.m_developImage, result.raw);
    app.m_developBlackTaken = 0;
    LXStoreNarrow(app.m_developImage.m_name, path);
    if (result.view.m_colourPixels != nullptr || result.view.m_pixels != nullptr) {
        LXimage::Swap(app.m_displayImage, result.view);
        LXStoreNarrow(app.m_displayImage.m_name, path);
    }
    if (result.preview.m_colourPixels != nullptr) {
        LXimage::Swap(app.m_previewImage, result.preview);
        LXStoreNarrow(app.m_previewImage.m_name, path);
    }
    app.m_viewSwapping = 0;
}

// A saved picture goes to the develop queue when its record asks for it, and so does its
// flattened file when the flattening made one that is to be developed.
void QueueSavedPicture(LXApp& app, const wxString& path, const LXheader& header)
{
    if (header.m_params != nullptr && header.m_params->developAfter)
        app.QueueDevelop(path);
    const LXfileSettings& settings = header.m_fileSettings;
    if (settings.m_flattenOnCapture) {
        const wxString flattened = LXLoadNarrow(settings.flats.flattenedFolderPath) + kLXSep +
                                   LXLoadNarrow(settings.flats.flattenedFileName);
        if (flattened.Contains("_F.tif") || flattened.Contains("_F.dng"))
            app.QueueDevelop(flattened);
    }
}

bool IsFlatsOrTarget(const LXheader& header)
{
    return header.m_fileSettings.flatsCapture != 0 || header.m_fileSettings.targetCapture != 0;
}

// The box that says the saving halted for want of disk space, while captures wait: what it says
// of the captures that wait now (the saving may have resumed meanwhile).
constexpr const char* kHaltedCaption = "SAVING HALTED";
bool g_haltedTold = false;  // the box was shown, and captures wait since

wxString HaltedText(int waiting, bool halted)
{
    if (halted)
        return wxString::Format("Not enough disk space\n\n%d captures wait in memory; they are saved as soon as "
                                "there is space again.",
                                waiting);
    return wxString::Format("Saving resumed\n\n%d captures still wait in memory and are being saved.", waiting);
}

// After each report while the box has been told: the box follows the captures that wait, and
// goes once none does; the capture bar's free disk space, and the low-disk warning of the
// captures while it is up, follow the disk.
void FollowHaltedSaving(LXCaptureSession& session)
{
    if (!g_haltedTold)
        return;
    session.Notify(LXRunChange::DiskSpace);
    const LXApp& app = wxGetApp();
    if (!app.m_workingFolder.empty()) {
        const double freeGiB = static_cast<double>(LXFreeDiskBytes(app.m_workingFolder)) / 1073741824.0;
        if (app.m_diskSpaceThresholdGB > freeGiB)
            LXUpdateNotice(LXLowDiskText(freeGiB), kLXLowDiskCaption);
        else
            LXCloseNotice(kLXLowDiskCaption);
    }
    // Captures the thread does not take (it ended) wait as they did.
    const bool halted = LXSavingWaitsForSpace() || wxGetApp().m_savingRunning == 0;
    const int waiting = LXCapturesStillToSave();
    if (waiting > 0 || LXSavingWaitsForSpace()) {
        LXUpdateNotice(HaltedText(waiting, halted), kHaltedCaption);
        return;
    }
    g_haltedTold = false;
    LXCloseNotice(kHaltedCaption);
}

// After a saved picture's report (saved: it saved pictures of the list, which the strip labels
// again): the develop queue goes on, or the quit that waited for the saving is carried out once
// nothing is left to save.
void AfterSavedReport(LXCaptureSession& session, bool saved)
{
    const LXRunChange thumbnails = saved ? LXRunChange::Thumbnails : LXRunChange{};
    LXApp& app = wxGetApp();
    const bool workLeft = LXSavingWorkLeft();
    if (!workLeft)
        app.m_savingPending = 0;
    if (app.m_quitAfterSaving && !workLeft) {
        session.Notify(thumbnails | LXRunChange::CloseAfterSaving);
        return;
    }
    if (app.m_quitAfterSaving)
        if (LXMainWindow* window = session.Window())
            LXShowClosingWait(*window);
    session.Notify(thumbnails | LXRunChange::DevelopQueue);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Start and stop

void LXCaptureSession::StartSavingThread()
{
    LXStartSavingThread(run);
}

void LXCaptureSession::StopSavingThread()
{
    LXApp& app = wxGetApp();
    if (!app.m_savingRunning)
        return;
    app.m_savingRunning = 0;
    const std::shared_ptr<LXThread> thread = FindRegistered(run.savingThread);
    if (thread) {
        // The thread saves every queued job first; it never waits for the GUI thread.
        thread->RequestStop();
        thread->Join();
    }
    if (!LXSavingWorkLeft())
        app.m_savingPending = 0;
}

// ---------------------------------------------------------------------------------------------
// Reports

void LXCaptureSession::OnSavingReport(const LXSavingThreadData& data)
{
    // A capture's quick preview is shown before its saved picture replaces it.
    LXShowBuiltPreviews(true);
    LXMainWindow* window = Window();
    LXApp& app = wxGetApp();
    LXRunState& runState = LXSession().runState;
    const std::shared_ptr<LXSavingResult> result = data.result;

    if (!result && data.code == kLXSavedPicture) {
        // A picture saved without a hand-back (a QHYCCD capture): the open picture keeps its
        // header and buffers; it is queued and counted as any saved picture.
        int savedMatches = 0;
        bool flatsOrTarget = false;
        for (LXpicture& picture : *app.m_pictures) {
            if (LXLoadNarrow(picture.m_path) != data.text)
                continue;
            picture.m_display.Clear();
            QueueSavedPicture(app, data.text, picture.m_header);
            flatsOrTarget = IsFlatsOrTarget(picture.m_header);
            ++savedMatches;
        }
        for (int k = 0; k < savedMatches; ++k)
            LXCountSavedRunShot(flatsOrTarget);
        AfterSavedReport(*this, savedMatches > 0);
    } else if (result && (data.code == kLXSavedPicture || data.code == kLXSavingKept)) {
        run.jobsUnreported = std::max(run.jobsUnreported - 1, 0);
        const bool kept = data.code == kLXSavingKept;
        const bool flatsOrTarget = IsFlatsOrTarget(result->header);
        int savedMatches = 0;
        bool frameReturned = false;
        std::int32_t index = 0;
        for (LXpicture& picture : *app.m_pictures) {
            const bool current = index++ == app.m_currentPicture;
            if (LXLoadNarrow(picture.m_path) != result->picturePath)
                continue;
            picture.m_display.Clear();
            if (kept) {
                // Not written: the picture keeps its frame, as corrected so far.
                picture.m_header.CopyFrom(result->header);
                if (!frameReturned) {
                    delete picture.m_frameImage;
                    picture.m_frameImage = new LXimage(true);
                    LXimage::Swap(*picture.m_frameImage, result->raw);
                    frameReturned = true;
                }
                continue;
            }
            ++savedMatches;
            QueueSavedPicture(app, data.text, result->header);
            // The picture takes the header and record as saved; a file that had to go elsewhere
            // gives the picture its new path.
            picture.m_header.CopyFrom(result->header);
            if (data.text != result->picturePath)
                LXNamePicture(picture, data.text);
            picture.m_reducedWidth = result->reducedWidth;
            picture.m_reducedHeight = result->reducedHeight;
            picture.m_reducedBytes = result->reducedBytes;
            picture.m_previewWidth = result->previewWidth;
            picture.m_previewHeight = result->previewHeight;
            if (current && result->raw.m_pixels != nullptr) {
                InstallViewImages(app, *result, data.text);
                if (result->thumbnail != nullptr) {
                    delete[] picture.m_thumbnail;
                    picture.m_thumbnail = result->thumbnail;
                    picture.m_thumbBytes = result->thumbBytes;
                    picture.m_thumbStep = result->thumbStep;
                    picture.m_thumbExtent = result->thumbExtent;
                    result->thumbnail = nullptr;
                }
            }
        }

        if (kept) {
            // The close that waited for this capture would drop it: it is called off.
            app.m_quitAfterSaving = 0;
            app.m_quitAfterDevelop = 0;
            LXMessageBox(frameReturned
                             ? wxString::Format("The capture could not be written:\n%s\n\nIt stays open in memory "
                                                "with its picture. The failed steps are listed in \"LXsaving.txt\".",
                                                result->picturePath)
                             : wxString::Format("The capture could not be written and its picture is closed:\n%s",
                                                result->picturePath),
                         "SAVING FAILED", wxOK | wxICON_ERROR);
            LXCountKeptRunShot();
        }
        // A clipped shot is named at the run's end, before the run's last shot ends it.
        if (!kept && result->clipped)
            LXNoteClippedShot(result->shot, wxFileName(data.text).GetFullName());
        for (int k = 0; k < savedMatches; ++k)
            LXCountSavedRunShot(flatsOrTarget);
        AfterSavedReport(*this, savedMatches > 0);
    } else if (data.code < 0) {
        if (data.code == kLXSavingHalted) {
            // The captures wait in memory, not on the disk: the status line says so, and the
            // capture in progress is over for the window, which stays usable meanwhile.
            const int waiting = static_cast<int>(app.SavingJobCount());
            Status(7, wxString::Format("Not saved: %d captures wait for disk space", waiting));
            if (runState.nshotActive != 0 || m_captureState == 1 || m_captureState == 3) {
                runState.nshotStop = 1;
                runState.nshotActive = 0;
                EndRun();
            }
            // Told without waiting for an answer, as every disk-space warning: F8 and a close go
            // on while it is shown.
            if (app.m_quitAfterSaving && LXSavingWaitsForSpace()) {
                if (window != nullptr)
                    LXShowClosingWait(*window);
            } else {
                Message(HaltedText(waiting, true), kHaltedCaption, 0, true);
                g_haltedTold = true;
            }
        }
        const bool workLeft = LXSavingWorkLeft();
        if (!workLeft)
            app.m_savingPending = 0;
        // Jobs pushed while the thread was ending are not left waiting.
        if (data.code == kLXSavingEnded && app.SavingJobCount() > 0 && !app.m_shuttingDown)
            LXStartSavingThread(run);
        else if (app.m_quitAfterSaving && !workLeft)
            Notify(LXRunChange::CloseAfterSaving);
    }

    // A gain calibration capture: its gain file is made from the saved picture.
    if (app.m_calibrationCapture) {
        const LXBusyScope busy;
        app.m_calibrationCapture = 0;
        // The flat-field command set the adaptive dark aside for its capture.
        app.dynamicDark = runState.dynamicDarkSaved;
        // The user captured the flat for this file alone: a flat that makes none (a sensor the
        // gain map does not know, a flat of another size, a file that cannot be read or
        // written) is said at once, since no later capture asks for the file it lacks.
        LXpicture* current = app.GetPicture(app.m_currentPicture);
        const int made = current != nullptr ? zpMakeGainFile(*current) : LXFE_FILE_BUFFER;
        // The second of the two messages the command promised (the dark calibration's was the
        // first): the outcome, either way.
        const PMTRS_STX* params = zpCurrentParams();
        if (made != 0)
            LXMessageBox(wxString::Format("No flat field calibration file was made from\n%s\n(code %d).\n\nCaptures "
                                          "are not corrected for lens fall-off and sensor response.",
                                          current != nullptr ? LXLoadNarrow(current->m_path) : wxString(), made),
                         "Flat Field Calibration", wxOK | wxICON_EXCLAMATION);
        else
            LXMessageBox(wxString::Format("The flat field calibration file %s was made from\n%s.\n\nThe following "
                                          "captures are corrected with it.",
                                          params != nullptr ? LXLoadNarrow(params->achFileCorGain) : wxString(),
                                          LXLoadNarrow(current->m_path)),
                         "Flat Field Calibration", wxOK | wxICON_INFORMATION);
    }
    FollowHaltedSaving(*this);
    // The last report of a run that waits for nothing else ends it, whatever its counts say.
    Settle();
}

