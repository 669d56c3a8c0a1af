#pragma once
// One step of the N-shot runner: the capture of a single picture, or one shot of a chain of
// N-shot tables with the order of lights and release around its exposure, the wheels, the pause
// and the end of the run's capture phase. Every device and camera action goes through the rig.
//
// The step runs on the run's position (the steps made, the next table and shot), which the capture
// run owns (capture/LXCaptureRun.h); what only the window does (its menus, status line and capture
// state, the counts of the run) it asks through LXNShotWindow.

#include <cstdint>
#include <functional>

#include <wx/string.h>

class LXApp;
class LXNShotRig;

// The quiet tail of the step's waits from a shot's lights to its release (LXAnsweringWaits): the
// window's turns never lengthen such a wait of less than this, and the commands of the release
// run without turns.
constexpr double kLXShotTimingQuietMs = 100;
struct NShotTable;

// What the step asks of the window.
class LXNShotWindow {
public:
    virtual ~LXNShotWindow() = default;

    // The top menus are disabled for the run (thumbnails kept).
    virtual void DisableMenus() = 0;
    // The capture state: shown again, or stored and shown.
    virtual void ShowCaptureState() = 0;
    virtual void SetCaptureState(int state) = 0;
    virtual void SetStatusField(int field, const wxString& text) = 0;
    // A notice that does not wait for an answer.
    virtual void ShowNotice(const wxString& text, const wxString& caption) = 0;
    // The capture bar's capture button follows the run.
    virtual void UpdateCaptureButton() = 0;
    // The run ends when complete; a shot that cannot arrive is counted as lost.
    virtual void CheckRunComplete() = 0;
    virtual void CountLostShot() = 0;
};

// The position in the run.
struct LXNShotStepState {
    // The shot steps made in the current run, and the next table (1-based, 0: none) and shot.
    std::int32_t stepCount = 0;
    std::int32_t nextTable = 0;
    std::int32_t nextShot = 0;
};

// Whether a capture is a shot of an N-shot table (the table is in use, and neither a live
// preview's stop nor a calibration capture is under way).
bool LXIsNShotExposure();

// One step: the first of a run (continuing false) or the next one after a picture arrived.
// closeAfterPause: a close came during a pause (the window's flag, read while the pause waits):
// the pause ends and the shot is not taken.
void LXRunNShotStep(bool continuing, LXNShotRig& rig, LXNShotWindow& window, LXNShotStepState& state,
                    const bool& closeAfterPause);

// Describes the lights of the current shot of the current table: the lighting text of its
// picture's header and the two-character codes of its lit panels.
void LXDescribeShotLighting();

// A device action of a shot that failed: shown in the status line's first field and written to
// the hardware log with the table and the shot; the run goes on.
void LXReportShotFailure(const std::function<void(int, const wxString&)>& status, const wxString& action, int code);
// A light result: -1 (nothing to switch) and 0 are no failure; others are reported. Returns it.
int LXCheckShotLight(const std::function<void(int, const wxString&)>& status, const wxString& action, int result);

// The end of the run's capture phase: the wheels sent home, the run's flags cleared for the saving
// of its pictures, and the next shot forgotten (the window then shows capture state 4).
void LXEndNShotCapture(LXNShotRig& rig, LXNShotStepState& state);

// The end of one shot's exposure: a camera back's exposure waited for (the window taking the
// user's input meanwhile), then its panels and trigger box off, and, unless the run was cancelled
// meanwhile, the wheels turned on to the run's next shot (nextShot).
void LXEndNShotExposure(LXNShotRig& rig, std::int32_t nextShot, const std::function<void(int, const wxString&)>& status);

// The trigger-only table of a rig without camera: every enabled shot of the current table lit and
// triggered in turn.
void LXRunTriggerOnlyTable(LXNShotRig& rig, const std::function<void(int, const wxString&)>& status);

// The lowest enabled shot index above after (-1: from the first) of a table; -1 when none.
int LXEnabledShotAbove(const NShotTable& table, int after);
// The shots a run from table start of the application's 26 tables takes: the enabled shots of
// every table of its chain, which ends at a next-table number outside 1 to 25 or at a table it
// passed already.
int LXRunShotCount(const NShotTable* tables, int start);
// The name of an N-shot table; "?" for an index that names none.
wxString LXNShotTableName(int table);
// A serial shutter's port is open; a trigger box is counted.
bool LXHasSerialShutter();
bool LXHasTriggerBox();

// Whether a shot of table t asks an attached light panel for light (a band and a power above
// 0), and whether one such panel is ticked in the table, so that it lights.
bool LXShotAsksForLight(const LXApp& app, const NShotTable& t, int shot);
bool LXShotLightsTicked(const LXApp& app, const NShotTable& t, int shot);
// What the end of the run says of its shots that asked for light and were not lit (empty when
// every shot was lit as asked).
wxString LXUnlitShotsNote();
