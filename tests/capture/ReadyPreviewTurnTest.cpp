// What a device wait's turn of the window's thread takes of the previews the preview thread has
// made (LXShowReadyPreviews), without a window: the made ones, in order, up to the first that
// failed, whose box waits for the posted showing (a box would run a loop of its own inside the
// wait); and nothing while a caller further down the stack exchanges the view's images, holds
// the picture list locked, or the close has begun.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ShownPicturesNotices.h"
#include "common/LXTestSupport.h"
#include "engine/app/LXApp.h"
#include "engine/capture/LXCaptureNotices.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/capture/LXQuickPreview.h"
#include "engine/capture/LXQuickPreviewThread.h"
#include "ground/platform/LXNarrowText.h"

namespace {


}  // namespace

class ReadyPreviewTurnTest : public LXTempDirTest {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        LXApp& app = wxGetApp();
        app.CreatePictureList();
        for (const char* name : {"a.dng", "b.dng"}) {
            LXpicture picture;
            LXStoreNarrow(picture.m_path, m_root + "/" + name);
            app.AddPicture(picture, -1);
        }
        LXSession().SetNotices(&m_notices);
    }

    void TearDown() override
    {
        LXApp& app = wxGetApp();
        app.m_viewSwapping = 0;
        app.m_pictureListLocked = 0;
        app.m_shuttingDown = 0;
        LXShowBuiltPreviews(true);
        EXPECT_TRUE(LXPumpEventsUntil([&] { return app.RegisteredThreadCount() == 0; }, 30000));
        app.ReapEndedThreads();
        LXSession().SetNotices(nullptr);
        app.DestroyPictureList();
        app.m_developImage.Clear();
        app.m_displayImage.Clear();
        LXTempDirTest::TearDown();
    }

    std::string Path(const char* name) const { return (m_root + "/" + name).utf8_string(); }

    // A preview of the listed picture `name` that its thread makes at once: one that failed
    // (failedStep) or one with nothing to make (no tables), which is shown as a made one.
    void Queue(const char* name, int failedStep)
    {
        LXApp& app = wxGetApp();
        auto work = std::make_unique<LXQuickPreviewWork>();
        work->path = wxString::FromUTF8(Path(name));
        work->listed = app.GetPicture(app.FindPicture(Path(name)));
        ASSERT_NE(work->listed, nullptr);
        work->code = failedStep;
        LXQueueQuickPreview(std::move(work));
    }

    // Waits until the thread has made every queued preview, without letting the event loop run
    // the showing it posts.
    static void WaitUntilMade()
    {
        for (int i = 0; i < 30000 && LXQuickPreviewsBuilding() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(LXQuickPreviewsBuilding(), 0);
    }

    std::size_t Boxes() const { return m_dialogs.Requests().size(); }

    ShownPictures m_notices;
};

// A turn shows the made previews up to the first failed one; the posted showing then tells the
// failure in its box and shows the rest, in the order they were made.
TEST_F(ReadyPreviewTurnTest, ATurnShowsTheMadePreviewsUpToAFailedOne)
{
    Queue("a.dng", 0);
    Queue("b.dng", 0);
    Queue("a.dng", 25);
    Queue("b.dng", 0);
    WaitUntilMade();
    ASSERT_FALSE(HasFatalFailure());
    m_dialogs.Clear();

    LXShowReadyPreviews();
    EXPECT_EQ(m_notices.shown, (std::vector<std::string>{Path("a.dng"), Path("b.dng")}));
    EXPECT_EQ(Boxes(), 0u) << "a failed preview's box was raised inside the turn";
    EXPECT_EQ(LXQuickPreviewsPending(), 2);
    // A second turn takes nothing past the failed one either.
    LXShowReadyPreviews();
    EXPECT_EQ(m_notices.shown.size(), 2u);

    ASSERT_TRUE(LXPumpPendingEvents());
    EXPECT_EQ(Boxes(), 1u);
    EXPECT_EQ(m_notices.shown,
              (std::vector<std::string>{Path("a.dng"), Path("b.dng"), Path("a.dng"), Path("b.dng")}));
    EXPECT_EQ(LXQuickPreviewsPending(), 0);
}

// While something further down the stack has the view's images or the picture list in hand, or
// the close has begun, a turn shows nothing; the showing posted meanwhile shows the preview once
// the view and the list are free again (none once the close began).
TEST_F(ReadyPreviewTurnTest, ATurnLeavesThePreviewWhileTheViewOrTheListIsInHand)
{
    struct Case {
        const char* name;
        LXFlag LXApp::*flag;
        bool shownAfter;
    };
    const Case cases[] = {
        {"the view's images are being exchanged", &LXApp::m_viewSwapping, true},
        {"the picture list is locked", &LXApp::m_pictureListLocked, true},
        {"the close has begun", &LXApp::m_shuttingDown, false},
    };
    LXApp& app = wxGetApp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_notices.shown.clear();
        Queue("b.dng", 0);
        WaitUntilMade();
        ASSERT_FALSE(HasFatalFailure());
        app.*c.flag = 1;
        LXShowReadyPreviews();
        EXPECT_TRUE(m_notices.shown.empty());
        EXPECT_EQ(LXQuickPreviewsPending(), 1);
        app.*c.flag = 0;
        if (c.shownAfter) {
            ASSERT_TRUE(LXPumpPendingEvents());
            EXPECT_EQ(m_notices.shown, std::vector<std::string>{Path("b.dng")});
        }
        // The close's own showing frees it unshown.
        if (!c.shownAfter) {
            app.m_shuttingDown = 1;
            ASSERT_TRUE(LXPumpPendingEvents());
            EXPECT_TRUE(m_notices.shown.empty());
            app.m_shuttingDown = 0;
        }
        EXPECT_EQ(LXQuickPreviewsPending(), 0);
    }
}
