// The texts the saving thread's flattening gives reach the status line as status notices of the
// capture session: on the GUI thread, in order, to whichever window shows the run then (not to
// the main window the thread was handed), and to the application's status observer; a text that
// arrives once no window shows the run is shown nowhere.

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

#include "FlattenJobSupport.h"
#include "SavingTestSupport.h"
#include "engine/capture/LXCaptureNotices.h"
#include "engine/capture/LXCaptureSession.h"

namespace {

// The window the session shows the run in, for these cases: it keeps the status texts it is
// given and the thread each came on.
class StatusNotices final : public LXCaptureNotices {
public:
    void Status(int field, const wxString& text) override
    {
        shown.emplace_back(field, text);
        threads.push_back(std::this_thread::get_id());
    }
    void ShowPicture(const LXpicture*) override {}
    void RunChanged(LXRunChange) override {}
    void Message(const wxString&, const wxString&, long, bool) override {}

    std::vector<std::pair<int, wxString>> shown;
    std::vector<std::thread::id> threads;
};

class FlattenStatusNoticeTest : public FlattenJobs<SavingTest> {
protected:
    void SetUp() override
    {
        FlattenJobs<SavingTest>::SetUp();
        // The stand-in main window took the session's notices when it was made; here another
        // window shows the run, so that a text written to the stand-in directly is told apart.
        LXSession().SetNotices(&m_notices);
    }
    void TearDown() override
    {
        LXSession().SetNotices(m_frame);
        FlattenJobs<SavingTest>::TearDown();
    }

    std::vector<wxString> ShownInField7() const
    {
        std::vector<wxString> texts;
        for (const auto& [field, text] : m_notices.shown)
            if (field == 7)
                texts.push_back(text);
        return texts;
    }

    StatusNotices m_notices;
};

TEST_F(FlattenStatusNoticeTest, TheFlattensTextsReachTheWindowShowingTheRunOnTheGuiThreadInOrder)
{
    WriteFlats(64, 48);
    Push(FlattenedJob(64, 48));
    StopThread(StartThread(Setup()));
    ASSERT_TRUE(LXPumpPendingEvents());
    ASSERT_GE(m_reports.size(), 1u);
    ASSERT_EQ(m_reports[0].code, kLXSavedPicture);

    const std::vector<wxString> shown = ShownInField7();
    const auto flattening = std::find(shown.begin(), shown.end(), "Flattening: Flat_1.tif");
    const auto saving = std::find(shown.begin(), shown.end(), "Saving: cap_001_F.tif");
    ASSERT_NE(flattening, shown.end());
    ASSERT_NE(saving, shown.end());
    EXPECT_LT(flattening, saving);
    for (const std::thread::id& thread : m_notices.threads)
        EXPECT_EQ(thread, std::this_thread::get_id());
    // The observer is told what the status line shows, and the main window the saving thread
    // was handed is not written to behind the session's back.
    EXPECT_NE(std::find(m_status.begin(), m_status.end(), "Flattening: Flat_1.tif"), m_status.end());
    EXPECT_FALSE(m_frame->Status(7).StartsWith("Flattening"));
    EXPECT_FALSE(m_frame->Status(7).StartsWith("Saving: cap_001_F"));
}

TEST_F(FlattenStatusNoticeTest, ATextArrivingOnceNoWindowShowsTheRunIsOnlyObserved)
{
    const LXStatusSink sink = LXFrameStatusSink(m_frame);
    ASSERT_TRUE(sink);
    std::thread worker([&sink] { PostStatusText(sink, "Flattening: %s", "Flat_2.tif"); });
    worker.join();
    // Posted, not shown from the worker: the window has nothing yet, and then goes.
    EXPECT_TRUE(m_notices.shown.empty());
    LXSession().SetNotices(nullptr);
    ASSERT_TRUE(LXPumpPendingEvents());

    EXPECT_TRUE(m_notices.shown.empty());
    EXPECT_NE(std::find(m_status.begin(), m_status.end(), "Flattening: Flat_2.tif"), m_status.end());
    EXPECT_FALSE(LXFrameStatusSink(nullptr)) << "a saving thread without a window has no sink";
}

}  // namespace
