// One step of the N-shot runner without a window: the window's side of the step (its status
// line, capture state, notices and the counts of the run) is a recording stand-in, the devices
// a recording rig.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "NShotRecordingRig.h"
#include "engine/app/LXApp.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/devices/LXNShotStep.h"
#include "engine/nshot/NShotRecords.h"
#include "ground/platform/LXSystem.h"

namespace {

// Records what the step asks of the window, one line each, into the log it is given (the rig's,
// so that the order of window and device actions shows).
class RecordingWindow : public LXNShotWindow {
public:
    explicit RecordingWindow(std::vector<std::string>& log) : calls(log) {}
    std::vector<std::string>& calls;

    void DisableMenus() override { calls.push_back("DisableMenus"); }
    void ShowCaptureState() override { calls.push_back("ShowCaptureState"); }
    void SetCaptureState(int state) override { calls.push_back("SetCaptureState " + std::to_string(state)); }
    void SetStatusField(int field, const wxString& text) override
    {
        calls.push_back("Status " + std::to_string(field) + " " + text.utf8_string());
    }
    void ShowNotice(const wxString& text, const wxString& caption) override
    {
        calls.push_back("Notice " + caption.utf8_string() + ": " + text.utf8_string());
    }
    void UpdateCaptureButton() override { calls.push_back("UpdateCaptureButton"); }
    void CheckRunComplete() override { calls.push_back("CheckRunComplete"); }
    void CountLostShot() override { calls.push_back("CountLostShot"); }
};

class NShotStep : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_threshold = wxGetApp().m_diskSpaceThresholdGB;
        Reset();
        wxGetApp().m_useNShotTable = 1;
    }

    void TearDown() override
    {
        LXSetFreeDiskProvider(nullptr);
        Reset();
        wxGetApp().m_diskSpaceThresholdGB = m_threshold;
    }

    // The run's switches as the other runner tests leave them.
    static void Reset()
    {
        LXApp& app = wxGetApp();
        LXRunState& runState = LXSession().runState;
        runState.capturing = 0;
        app.m_useNShotTable = 0;
        app.m_liveStopping = 0;
        app.m_calibrationCapture = 0;
        app.m_viewingLightAfterCapture = 0;
        app.m_viewingLightOn = 0;
        runState.shotIndex = 0;
        app.m_shutterCom = -1;
        app.m_triggerCount = 0;
        app.m_workingFolder.clear();
        app.SetQHYCamera(nullptr);
    }

    decltype(LXApp::m_diskSpaceThresholdGB) m_threshold{};
};

}  // namespace

// The step after the run's last picture ends its capture phase: a working disk with less free
// space than the threshold is noticed first (without waiting for an answer), then the capture
// button, capture state 4, the viewing light asked for after a capture, the panels' step signal,
// and the check whether the run is complete, in that order.
TEST_F(NShotStep, TheEndOfTheCapturePhaseWarnsOfALowDiskThenEndsTheRun)
{
    LXApp& app = wxGetApp();
    LXRunState& runState = LXSession().runState;
    app.m_workingFolder = "/pictures/run/";
    app.m_diskSpaceThresholdGB = 2.0;
    app.m_viewingLightAfterCapture = 1;
    const std::uint64_t gib = std::uint64_t{1} << 30;
    struct Case {
        const char* name;
        std::uint64_t freeBytes;
        const char* notice;  // "" for none
    };
    const Case cases[] = {
        {"below the threshold", gib + gib / 2,
         "Notice Warning - Low Disk Space: Free disk space remaining -    1.500 GB      "},
        {"at the threshold", 2 * gib, ""},
        {"above the threshold", 40 * gib, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<wxString> asked;
        LXSetFreeDiskProvider([&](const wxString& path) {
            asked.push_back(path);
            return c.freeBytes;
        });
        runState.capturing = 1;
        app.m_viewingLightOn = 0;
        RecordingRig rig;
        RecordingWindow window(rig.calls);
        LXNShotStepState state{6, 0, 0};
        const bool closing = false;
        LXRunNShotStep(true, rig, window, state, closing);

        std::vector<std::string> expected;
        if (*c.notice != 0)
            expected.push_back(c.notice);
        expected.insert(expected.end(), {"UpdateCaptureButton", "SetCaptureState 4", "ViewingLights on",
                                         "PanelGpioStep on", "CheckRunComplete"});
        EXPECT_EQ(rig.calls, expected);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0], app.m_workingFolder);
        EXPECT_EQ(runState.capturing, 0);
        EXPECT_EQ(app.m_viewingLightOn, 1);
        EXPECT_EQ(state.stepCount, 6) << "the end of the capture phase takes no shot";
    }
}

// The shots a run takes, which decide whether a Triple-Shot may run (exactly three): counted
// over the chain of tables as the run walks it, each table once.
TEST(NShotRunShots, TheRunCountsTheEnabledShotsOfItsChainOnce)
{
    struct Case {
        const char* name;
        std::vector<int> enabled;  // enabled shots of tables 1, 2, ...
        std::vector<int> next;     // their next-table numbers
        int start;                 // index of the table the run starts at
        int shots;
    };
    const Case cases[] = {
        {"one table", {4}, {0}, 0, 4},
        {"two tables of a chain", {2, 1}, {2, 0}, 0, 3},
        {"a chain started in its middle", {2, 1, 5}, {2, 3, 0}, 1, 6},
        {"a chain that loops back", {2, 1}, {2, 1}, 0, 3},
        {"a table that names itself", {3}, {1}, 0, 3},
        {"a next number past the last table", {2}, {26}, 0, 2},
        {"a negative next number", {2}, {-1}, 0, 2},
        {"a start that names no table", {2}, {0}, 26, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<NShotTable> tables(kNShotTableCount);
        for (NShotTable& t : tables)
            std::memset(static_cast<void*>(&t), 0, sizeof t);
        for (std::size_t i = 0; i < c.enabled.size(); ++i) {
            for (int s = 0; s < c.enabled[i]; ++s)
                tables[i].shotEnabled[s * 2] = 1;  // not the first shots only
            tables[i].nextTable = static_cast<std::int16_t>(c.next[i]);
        }
        EXPECT_EQ(LXRunShotCount(tables.data(), c.start), c.shots);
    }
}
