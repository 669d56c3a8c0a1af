// The batch-job frame: which pictures take part, the progress dialog, the cancel question and
// the report.

#include <wx/gauge.h>
#include <wx/progdlg.h>

#include "BatchTestSupport.h"
#include "engine/batch/LXBatchJob.h"

namespace {

class BatchFrameTest : public LXBatchTest {
protected:
    // n pictures (names P0.dng ...) in the list; all written once, small.
    void AddPictures(int n, const std::vector<int>& selected)
    {
        // One small image serves all the files, because these tests look at which pictures take
        // part and not at their samples.
        LXRawFixture raw(4, 2, LXRampSamples(4, 2));
        for (int i = 0; i < n; ++i) {
            const wxString path = TempPath(wxString::Format("P%d.dng", i));
            ASSERT_EQ(raw.Write(path), LXFE_OK);
            AddPicture(path, std::find(selected.begin(), selected.end(), i) != selected.end());
        }
    }
};

TEST_F(BatchFrameTest, TheCurrentAndTheSelectedPicturesTakePartInListOrder)
{
    // The selection is passed as 3, 0 on purpose. With picture 2 current the result is 0, 2, 3, so
    // it follows list positions, and the current picture joins without being selected.
    AddPictures(5, {3, 0});
    LXApp& app = wxGetApp();
    app.m_currentPicture = 2;
    EXPECT_EQ(LXBatchSelection(app), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(LXBatchSelection(app, true), (std::vector<int>{0, 1, 2, 3, 4}));
    // The current picture counts even when nothing is selected.
    for (int i = 0; i < 5; ++i)
        app.GetPicture(i)->m_selected = 0;
    app.m_currentPicture = 4;
    EXPECT_EQ(LXBatchSelection(app), (std::vector<int>{4}));
}

TEST_F(BatchFrameTest, ProgressRunsFromZeroToCompleted)
{
    {
        // The inner block destroys the job before the requests are read, so the four updates cover
        // its whole life: one with value 0 at the start and one for each of the three items.
        LXBatchTexts texts;
        texts.progressTitle = "Converting selected files";
        LXBatchJob job(m_frame, texts, 3);
        EXPECT_TRUE(job.ItemDone(1, "A.dng"));
        EXPECT_TRUE(job.ItemDone(2, "B.dng"));
        EXPECT_TRUE(job.ItemDone(3, "C.dng"));
        EXPECT_FALSE(job.Cancelled());
    }
    const auto updates = Requests(LXDialogKind::Progress);
    ASSERT_EQ(updates.size(), 4u);
    // The last update carries "Completed." in place of the item's name, so "C.dng" is not expected
    // anywhere.
    const std::vector<std::pair<int, const char*>> expected = {{0, "Progress"}, {1, "A.dng"}, {2, "B.dng"}, {3, "Completed."}};
    for (std::size_t i = 0; i < updates.size(); ++i) {
        EXPECT_EQ(updates[i].caption, "Converting selected files");
        EXPECT_EQ(updates[i].style, 95);
        EXPECT_EQ(updates[i].maximum, 3);
        EXPECT_EQ(updates[i].size.x, 500);
        EXPECT_EQ(updates[i].value, expected[i].first);
        EXPECT_EQ(updates[i].text, expected[i].second);
    }
    EXPECT_TRUE(Questions().empty());
}

TEST_F(BatchFrameTest, CancelAsksAndNoGoesOnWhileYesStops)
{
    LXBatchTexts texts;
    texts.progressTitle = "Flattening selected files";
    texts.cancelText = "Do you really want to cancel flattening files?";
    texts.cancelCaption = "Flattening in progress";
    // Cancel is pressed at values 1 and 2, and the answers are used in order: No at 1 lets the job
    // go on, Yes at 2 stops it. Nothing is queued for value 3, so the false result there comes
    // from the job remembering the confirmed cancel.
    m_cancelAt = {1, 2};
    m_yesNo = {wxNO, wxYES};
    LXBatchJob job(m_frame, texts, 4);
    EXPECT_TRUE(job.ItemDone(1, "one"));
    EXPECT_FALSE(job.Cancelled());
    EXPECT_FALSE(job.ItemDone(2, "two"));
    EXPECT_TRUE(job.Cancelled());
    EXPECT_FALSE(job.ItemDone(3, "three")) << "a confirmed cancel holds";
    const auto questions = Questions();
    // Two questions for three items: once cancelled, the job does not ask again.
    ASSERT_EQ(questions.size(), 2u);
    for (const LXDialogRequest& q : questions) {
        EXPECT_EQ(q.text, "Do you really want to cancel flattening files?");
        EXPECT_EQ(q.caption, "Flattening in progress");
        EXPECT_EQ(q.style, 1034);
    }

    job.m_report.Add("File: one ===> successfully processed.");
    LXShownReport report;
    // This must come before ShowReport, which runs the report modally until the watcher ends it.
    EndReportWhenShown(report);
    job.ShowReport("Flattening Results");
    EXPECT_TRUE(report.shown);
    EXPECT_EQ(report.title, "Flattening Results --- process cancelled");
    EXPECT_EQ(report.lines, (std::vector<wxString>{"File: one ===> successfully processed."}));
}

TEST_F(BatchFrameTest, ACancelDeclinedOnTheLastItemLeavesTheJobComplete)
{
    LXBatchTexts texts;
    texts.progressTitle = "Converting selected files";
    // The job has a single item, so the cancel falls on the final update. Since it is declined,
    // the report title must lack the "process cancelled" ending.
    m_cancelAt = {1};
    m_yesNo = {wxNO};
    LXBatchJob job(m_frame, texts, 1);
    EXPECT_TRUE(job.ItemDone(1, "only"));
    EXPECT_FALSE(job.Cancelled());
    LXShownReport report;
    EndReportWhenShown(report);
    job.ShowReport("Conversion Results");
    EXPECT_EQ(report.title, "Conversion Results");
}

TEST_F(BatchFrameTest, TheRealProgressDialogIs500WideAndCentredOnTheScreen)
{
    // The small frame sits in the corner with its middle near 150, 100, so a dialog centred on its
    // parent instead of on the screen would fail the position checks.
    m_frame->SetSize(0, 0, 300, 200);
    // Without a sink the real dialog is created instead of a recorded request. The recording sink
    // is kept and put back after the block has destroyed the dialog.
    const LXDialogSink sink = LXSetDialogSink(nullptr);
    {
        LXProgress progress("Converting selected files", "Progress", 3, m_frame, kLXBatchProgressStyle);
        progress.SetWidth(500);
        progress.Update(0);
        progress.CentreOnScreen();
        ASSERT_NE(progress.Dialog(), nullptr);
        const wxRect r = progress.Dialog()->GetRect();
        EXPECT_EQ(r.width, 500);
        const wxSize screen = wxGetDisplaySize();
        // Halving whole pixels can round either way, hence the tolerance of 2.
        EXPECT_NEAR(r.x + r.width / 2, screen.x / 2, 2);
        EXPECT_NEAR(r.y + r.height / 2, screen.y / 2, 2);

        // A longer message keeps the width, and the gauge and message are laid out across it
        // (the toolkit fits the dialog to a message that grows, and would otherwise lay the
        // controls out for its first, narrow size).
        progress.Update(1, "Reading: L_001.dng");
        wxYield();
        EXPECT_EQ(progress.Dialog()->GetSize().x, 500);
        // The gauge is found by type among the dialog's children. More than 400 of the 500 pixels
        // shows that it was laid out for the final width.
        const wxGauge* gauge = nullptr;
        for (const wxWindow* child : progress.Dialog()->GetChildren())
            if (const auto* g = dynamic_cast<const wxGauge*>(child))
                gauge = g;
        ASSERT_NE(gauge, nullptr);
        EXPECT_GT(gauge->GetSize().x, 400);
    }
    LXSetDialogSink(sink);
}

}  // namespace
