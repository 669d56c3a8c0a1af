// A run's picture reaches the view while the run goes on: the built-in table's six shots on the
// program's simulated rig, and at the end of each shot's exposure the view shows the shot before
// it. The preview of a picture is made on its own thread while the next shot's devices and
// exposure are waited on; it used to reach the view only once that shot's step was over, so that
// the first picture of a run came after the second exposure's end. A preview made only once the
// exposure had begun still waited for it: the exposure's turns did not show it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/evtloop.h>

#include "NShotRigFixture.h"
#include "engine/capture/LXQuickPreviewThread.h"
#include "engine/devices/LXDeviceRig.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXNarrowText.h"

namespace {

// What the view showed when an exposure ended, against the picture the run listed last.
struct ExposureEndSeen {
    int exposure = 0;  // 1: the run's first
    std::string shown;  // the view's image
    std::string listed;  // the current picture
    bool previewBuilt = false;  // its preview was made before the exposure could end
    bool builtInExposure = false;  // and only once the exposure had begun
};

// Where in a shot after the first the rig stands still until the last shot's preview is made.
enum class PreviewReady {
    BeforeTheShotsDevices,  // as the shot begins, before its lens, panels and release
    InTheExposure,  // as its exposure is waited for, the device clock so fast that the shot's
                    // own device waits are over before any preview can be made
};

// The program's rig. At the chosen point of each shot after the first, device time stands still
// until the preview thread has made every preview handed to it (the last shot's), so that however
// slow the machine, the picture is ready before that point's waits; at each exposure's end it
// notes what the view shows.
class ViewWatchingRig : public LXDeviceRig {
public:
    ViewWatchingRig(LXMainWindow& window, PreviewReady ready) : LXDeviceRig(window), m_ready(ready) {}
    std::vector<ExposureEndSeen> seen;

    // The step of each shot after the first, before the lens is set for it.
    bool DisarmSerialShutter() override
    {
        if (++m_steps > 1 && m_ready == PreviewReady::BeforeTheShotsDevices)
            m_built = WaitForPreviews();
        return LXDeviceRig::DisarmSerialShutter();
    }

    int WaitCaptureState() override
    {
        ExposureEndSeen s;
        s.exposure = static_cast<int>(seen.size()) + 1;
        if (s.exposure > 1 && m_ready == PreviewReady::InTheExposure) {
            s.builtInExposure = LXQuickPreviewsBuilding() > 0;
            m_built = WaitForPreviews();
        }
        s.previewBuilt = s.exposure == 1 || m_built;
        m_built = false;
        const int rc = LXDeviceRig::WaitCaptureState();
        LXApp& app = wxGetApp();
        s.shown = LXLoadNarrow(app.m_displayImage.m_name).utf8_string();
        if (const LXpicture* current = app.GetPicture(app.m_currentPicture))
            s.listed = LXLoadNarrow(current->m_path).utf8_string();
        seen.push_back(s);
        return rc;
    }

private:
    static bool WaitForPreviews()
    {
        const LXDeviceClockHold hold;
        for (int i = 0; i < 60000 && LXQuickPreviewsBuilding() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return LXQuickPreviewsBuilding() == 0;
    }

    PreviewReady m_ready;
    int m_steps = 0;
    bool m_built = false;
};

}  // namespace

class NShotPictureInViewTest : public NShotDefaultRigTest {
protected:
    // As in the program, the run's handlers (each picture's arrival) run inside the window's
    // event loop, whose turns the device waits give.
    void SetUp() override
    {
        NShotDefaultRigTest::SetUp();
        m_active = std::make_unique<wxEventLoopActivator>(&m_loop);
    }
    void TearDown() override
    {
        LXInstallNShotRig(nullptr);
        m_active.reset();
        NShotDefaultRigTest::TearDown();
    }

    wxGUIEventLoop m_loop;
    std::unique_ptr<wxEventLoopActivator> m_active;
};

// From the second shot on, when a shot's exposure ends the view shows the picture of the shot
// before it, listed as the current one: made while the shot's devices are waited on, or only
// while it exposes.
TEST_F(NShotPictureInViewTest, EachShotIsInTheViewBeforeTheNextShotsExposureEnds)
{
    StartRig();
    ASSERT_FALSE(HasFatalFailure());
    Connect("R746", "INVIEW01");
    ASSERT_FALSE(HasFatalFailure());
    const struct {
        PreviewReady ready;
        double clockSpeed;
        const char* name;
    } cases[] = {
        {PreviewReady::BeforeTheShotsDevices, 10, "made before the shot's devices"},
        {PreviewReady::InTheExposure, 1000, "made in the exposure"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LXSetDeviceClockSpeed(c.clockSpeed);
        std::remove(m_frameLog.c_str());
        ViewWatchingRig rig(*m_frame, c.ready);
        LXInstallNShotRig(&rig);
        const std::vector<LXZpSimFrameShape> frames = RunSixShots();
        LXInstallNShotRig(nullptr);
        ASSERT_FALSE(HasFailure());
        ASSERT_EQ(frames.size(), 6u);
        ASSERT_EQ(rig.seen.size(), 6u);
        int builtInExposure = 0;
        for (const ExposureEndSeen& s : rig.seen) {
            if (s.exposure == 1)
                continue;
            SCOPED_TRACE("exposure " + std::to_string(s.exposure));
            ASSERT_TRUE(s.previewBuilt) << "the last shot's preview was not made within a minute";
            ASSERT_FALSE(s.listed.empty());
            EXPECT_EQ(s.shown, s.listed) << "the view still showed another picture when the exposure ended";
            builtInExposure += s.builtInExposure ? 1 : 0;
        }
        // The case shows the exposure's own turns only if some preview was still being made as
        // its exposure began.
        if (c.ready == PreviewReady::InTheExposure)
            EXPECT_GT(builtInExposure, 0) << "every preview was made before its shot's exposure";
        wxGetApp().CloseAllPictures();
    }
}
