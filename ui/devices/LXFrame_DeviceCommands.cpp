// The Capture menu's device and set-up commands of the main window: the capture control
// dialog, the N-shot table editor, the camera information dialog, the flat-field calibration
// capture, the multispectral develop set-up and the menu's check items.
#include <utility>

#include <wx/app.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXFrameIds.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/capture/LXRunCapture.h"
#include "ground/records/PMTRS_STX.h"
#include "engine/app/LXDialogOpeners.h"
#include "engine/devices/LXDeviceRig.h"
#include "ui/frame/LXCaptureBarCalls.h"
#include "ui/frame/LXFrame.h"
#include "ui/frame/LXHandlerTrace.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"
#include "ui/viewer/lxViewWindow.h"

namespace {

// The end code of the camera information dialog when another parameter file was chosen. It has to
// match what lxBackDialog::OnOK passes to EndModal, or OnCaptureMenu skips the reconnect.
constexpr int kParamFileChanged = 10399;
constexpr int kDevelopMultispectral = 5102;
constexpr int kRequeueCapture = LXId::kRequeueCapture;
constexpr int kMultispectralDevelop = LXId::kDevelopMultispectral;

// Queues the command and returns at once, so its handler runs from the event loop after the
// calling handler has finished, not nested inside it.
void Post(LXFrame& frame, int id, int integer = 0)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetInt(integer);
    wxPostEvent(&frame, event);
}

// Any non-zero value counts as on: 0 gives 1, while 1 and 2 both give 0.
std::uint8_t Flip(std::uint8_t value)
{
    return value != 0 ? 0 : 1;
}

}  // namespace

// Compares ISO and binning at three moments: before the dialog, after it, and after the bar has
// shown its presets. The three together decide whether this handler has to queue a new capture.
void LXFrame::OnCaptureControl(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnCaptureControl", event);
    LXApp& app = wxGetApp();
    if (m_viewWindow != nullptr)
        m_viewWindow->ClearKeyState();
    const PMTRS_STX* params = zpCurrentParams();
    // Copied by value, because the dialog may change the record behind the pointer. Without a
    // record 100 and 1 stand in, so a record that appears later is still compared with something.
    const std::int16_t iso = params != nullptr ? params->siCameraIso : std::int16_t{100};
    const std::uint8_t binning = params != nullptr ? params->siCameraHbin : std::uint8_t{1};

    const int code = LXOpeners().captureControl(*this);
    // Done before the code is looked at, so a cancelled dialog refreshes the view too.
    app.RefreshFrameView();
    if (code != kLXDeviceDialogOk)
        return;
    wxString err;
    // A failed write is only reported. The presets and the re-queue below still follow, since the
    // changed settings are already in force in memory.
    if (!app.WritePrefs(err) && !err.empty())
        LXMessageBox(err, "Preferences", wxOK | wxICON_ERROR, this);
    // The bar applies the active preset to the camera and re-queues the capture itself when that
    // changes the ISO or binning; the capture is re-queued here only for a change the bar did not
    // make, so that one change gives one re-queue.
    params = zpCurrentParams();
    // What the dialog left behind, taken before the bar can change it.
    const auto shown = params != nullptr ? std::make_pair(params->siCameraIso, params->siCameraHbin)
                                         : std::make_pair(iso, binning);
    LXBarShowPresets(*this);
    params = zpCurrentParams();
    // Say ISO was 100 and the dialog set 200, so shown holds 200. If the bar leaves 200,
    // barApplied is false and 200 differs from 100, so a re-queue is posted. If the bar's preset
    // makes it 400, barApplied is true and nothing is posted here.
    const bool barApplied = params != nullptr && std::make_pair(params->siCameraIso, params->siCameraHbin) != shown;
    if (params != nullptr && !barApplied && (params->siCameraHbin != binning || params->siCameraIso != iso))
        Post(*this, kRequeueCapture);
}

void LXFrame::OnSetupNShotTable(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnSetupNShotTable", event);
    LXApp& app = wxGetApp();
    const int code = LXOpeners().nshotEditor(*this);
    app.RefreshFrameView();
    if (code != kLXDeviceDialogOk)
        return;
    // The plan is made from the edited table with the run state as argument, so it comes before
    // the test below reads that same run state.
    app.PlanNShotSequence(LXSession().runState);
    // The saving thread is stopped only when an N-shot run, the table and saving are all on. In
    // every other case the dark and gain buffers are freed instead.
    if (LXSession().runState.tripleShot != 0 && app.m_useNShotTable != 0 && app.m_savingRunning != 0)
        StopSavingThread();
    else
        LXFreeDarkGainBuffers(*this);
    LXBarUpdateControls(*this);
}

// Serves all the check items and commands of the menu by id. The toggles change only the
// application's flags, and an unknown id does nothing.
void LXFrame::OnCaptureMenu(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnCaptureMenu", event);
    LXApp& app = wxGetApp();
    switch (event.GetId()) {
    case LXId::kCaptureDynamicSignature:
        LXCaptureDarkSignature(*this, false);
        break;
    case LXId::kMonitorOffDuringNShot:
        app.m_monitorOffDuringNShot = Flip(app.m_monitorOffDuringNShot);
        break;
    case LXId::kUseNShotTable:
        ToggleNShot();
        break;
    case LXId::kDevicesStatus: {
        // The dialog's OK writes both settings straight into the application object, so the old
        // values must be copied before it opens.
        const std::uint8_t dynamicBefore = app.dynamicDark;
        const std::uint8_t darkModeBefore = app.clampOnCapture;
        // The dialog shows, and edits, the current camera back.
        const int shown = std::max<int>(zpCurrentDevice(), 0);
        const int code = LXOpeners().cameraInformation(*this);
        // The parameter record of the camera shown is written whatever the dialog's end.
        zpWriteParamBlock(shown);
        if (code == kLXDeviceDialogOk) {
            // Only switching dynamic dark off selects the standard dark. Switching it on skips
            // this step but still reaches the re-queue below.
            if (app.dynamicDark == 0 && dynamicBefore != 0)
                LXSelectStandardDark(*this);
            if (app.dynamicDark != dynamicBefore || app.clampOnCapture != darkModeBefore) {
                // Pending I/O is cancelled and the captures cleared before a new one is queued, so
                // no capture set up with the old dark settings stays ahead of it.
                zpCancelIo();
                app.ClearCaptures();
                LXQueueCapture(*this, false);
            }
        } else if (code == kParamFileChanged) {
            // Only a zero result drops the queued captures and connects again; otherwise the
            // present connection is left as it is.
            if (zpParamCamera() == 0) {
                LXDropQueuedCaptures(*this);
                LXZephConnect(*this);
            }
            SetCursor(wxCursor(wxCURSOR_ARROW));
        }
        // Runs after every end of the dialog, cancel included.
        LXBarUpdateExposureControls(*this);
        break;
    }
    case LXId::kRangeAdjust:
        ShowHorizPanel(LXId::kRangePanel);
        break;
    case LXId::kDeveloperToCapture:
        app.m_developerToCapture = Flip(app.m_developerToCapture);
        break;
    case LXId::kPresetChangeSelected:
        app.m_presetChangeSelected = Flip(app.m_presetChangeSelected);
        // The two preset-change items exclude each other: switching one on clears the other.
        // Switching one off leaves the other alone, so both may be off.
        if (app.m_presetChangeSelected != 0)
            app.m_presetChangeAll = 0;
        break;
    case LXId::kPresetChangeAll:
        app.m_presetChangeAll = Flip(app.m_presetChangeAll);
        if (app.m_presetChangeAll != 0)
            app.m_presetChangeSelected = 0;
        break;
    case LXId::kShowTimer:
        app.m_showTimer = Flip(app.m_showTimer);
        LXBarShowTimerControls(*this);
        break;
    default:
        break;
    }
}

// Only prepares the calibration: it sets the flags and dark settings, and the image itself comes
// from the user's next capture.
void LXFrame::OnCaptureFlatField(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnCaptureFlatField", event);
    LXApp& app = wxGetApp();
    LXRunState& runState = LXSession().runState;
    // A non-zero result means there are no device records to work with, and the command ends
    // without a message.
    if (LXRigOf(*this).GetDeviceRecords() != 0)
        return;
    const wxString text = wxString("You are about to capture an image from which a flat field/gain calibration file will be created.\n") +
                          "This calibration file will correct for lens fall-off and non-uniform sensor response.\n\n\n" +
                          "Before proceeding, be sure that:\n\n" +
                          "1. The lens is set to the nominal aperture at which you will capture subsequent images.\n\n" +
                          "2. A flat-field diffuser is placed over the lens or that the scene consists\n" +
                          "   entirely of a flat, textureless, uniform, diffuse, white surface.\n\n" +
                          "3. The exposure is such that the captured image is in the upper third\n" +
                          "   of the tonal range and not saturated anywhere in the image.\n\n" +
                          "4. The exposure duration is less than 3 seconds.\n\n" +
                          " If you choose to proceed,  the next image captured will be used\n" +
                          " by Lorvex to create the flat-field calibration file.\n" +
                          " Immediately after capturing the image, a message will appear \n\n" +
                          " Please wait...performing dark calibration\n\n" +
                          " As long as this message is present it is important that the shutter remain closed.\n\n" +
                          " If no shutter is present, light must be prevented from falling on the image sensor.\n\n" +
                          " Do you wish to proceed?\n\n";
    // No is the default button, so a stray Return does not start a calibration.
    if (LXMessageBox(text, "Capture Flat Field Calibration Image", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) != wxYES)
        return;
    // The old setting is saved before it is cleared; the test further down needs it to know
    // whether the queued capture is out of date.
    runState.dynamicDarkSaved = app.dynamicDark;
    app.dynamicDark = 0;
    const PMTRS_STX* params = zpCurrentParams();
    // The dark file's name is kept as a text of its own, empty without a record, so later changes
    // to the record do not reach it.
    runState.flatDarkFile = params != nullptr ? LXLoadNarrow(params->achFileCorDark) : wxString();
    app.m_calibrationCapture = 1;
    if (runState.dynamicDarkSaved != 0) {
        // The capture already queued would use the adaptive signature: queue one that uses
        // the standard dark frame.
        zpCancelIo();
        app.ClearCaptures();
        LXQueueCapture(*this, false);
    }
    LXMessageBox(wxString("Please capture an image NOW.\n") + "Please make sure N-Shot capture is turned off.\n\n" +
                     "TWO messages will be displayed after you hit capture.",
                 "CAPTURE A SINGLE IMAGE NOW", wxOK | wxCENTRE, this);
}

void LXFrame::OnMultispectralSetup(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnMultispectralSetup", event);
    // The event's integer goes to the dialog unchanged but is inverted for the command posted: 0
    // posts 1, and any other number posts 0.
    const int n = event.GetInt();
    if (LXOpeners().multispectral(*this, n) == kDevelopMultispectral)
        Post(*this, kMultispectralDevelop, n == 0 ? 1 : 0);
}
