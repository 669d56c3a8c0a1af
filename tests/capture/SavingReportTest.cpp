// The main window's handling of the saving thread's reports: matching open pictures, the
// handed-back buffers, the develop queue, the quit that waited and the end of the thread.
#include <atomic>

#include "MainWindowFixture.h"
#include "SavingTestSupport.h"
#include "engine/capture/LXCaptureSession.h"
#include "ui/frame/LXHandlerTrace.h"

namespace {

// The caller takes ownership of the new[] array. The tests hand it to an image or to a report, and
// later compare pointers, so the fill value only tells the buffers apart in a debugger.
std::uint8_t* FilledBytes(std::size_t n, std::uint8_t fill)
{
    auto* b = new std::uint8_t[n];
    std::memset(b, fill, n);
    return b;
}

// Most tests here call OnSavingThreadData directly with a hand-made report, so the handler's
// outcome is checked without a saving thread. The close after a halt is the exception: it runs a
// real thread.
class SavingReportTest : public OnMainWindow<SavingTest> {
protected:
    void SetUp() override
    {
        SavingTest::SetUp();
        // Handlers reached by posted or direct commands only note the call.
        LXHandlerTrace::Install(&m_calls, true);
    }
    void TearDown() override
    {
        // The trace was given the address of m_calls, so it has to be gone before the fixture is
        // destroyed.
        LXHandlerTrace::Uninstall();
        SavingTest::TearDown();
    }

    // Opens a picture at path and makes it the current one.
    LXpicture& Open(const wxString& path, std::uint8_t developAfter = 0)
    {
        PMTRS_STX rec = MakeSavingRecord(40, 30);
        // Set before MakeJob, which copies the record into the picture's header; a later change to
        // rec would not reach the open picture.
        rec.developAfter = developAfter;
        auto job = MakeJob(path, 40, 30, rec, MakeSavingFrame(40, 30));
        wxGetApp().AddPicture(job->picture, -1);
        // The reference has to come from the application's list, since job and its own picture are
        // destroyed on return. Tests keep such a reference while they open a second picture.
        LXpicture& p = *wxGetApp().GetPicture(wxGetApp().PictureCount() - 1);
        // A small marker buffer: the tests look only at whether the handler cleared the pointer or
        // left it.
        p.m_display.m_pixels = FilledBytes(16, 1);
        p.m_display.m_pixelBytes = 16;
        return p;
    }

    // A report of a saved picture with every buffer handed back.
    LXSavingThreadData Saved(const LXpicture& picture, const wxString& savedPath = wxString())
    {
        auto r = std::make_shared<LXSavingResult>();
        r->picturePath = LXLoadNarrow(picture.m_path);
        r->header.CopyFrom(picture.m_header);
        // Marks the report's header, so a test can tell whether the open picture took it over.
        // This relies on CopyFrom giving the report its own m_params: a picture whose path does
        // not match must still read 0.
        r->header.m_params->darkDone = 1;
        r->raw.m_width = 40;
        r->raw.m_height = 30;
        // Byte counts follow from 40 x 30 pixels: 2400 for the 16-bit samples, 3600 for the colour
        // view and 1200 for the grey one. The reduced preview has 36 x 26 pixels of 6 bytes, 5616
        // in all.
        r->raw.m_pixelBytes = 40 * 30 * 2;
        r->raw.m_pixels = FilledBytes(40 * 30 * 2, 2);
        r->view.m_width = 40;
        r->view.m_height = 30;
        r->view.m_colourBytes = 40 * 30 * 3;
        r->view.m_colourPixels = FilledBytes(40 * 30 * 3, 3);
        r->view.m_pixelBytes = 40 * 30;
        r->view.m_pixels = FilledBytes(40 * 30, 4);
        r->preview.m_colourBytes = 36 * 26 * 6;
        r->preview.m_colourPixels = FilledBytes(36 * 26 * 6, 5);
        r->reducedWidth = 36;
        r->reducedHeight = 26;
        r->reducedBytes = 36 * 26 * 6;
        r->thumbBytes = 128 * 128 * 3;
        r->thumbnail = FilledBytes(128 * 128 * 3, 6);
        r->thumbStep = 128;
        // The picture's proportions in a thumbnail 128 wide: 128 * 30 / 40 = 96.
        r->thumbExtent = 96;
        r->width = 40;
        r->height = 30;
        LXSavingThreadData d;
        // picturePath names the open picture to look for, text the file that was written. They
        // differ only when a test passes savedPath.
        d.text = savedPath.empty() ? r->picturePath : savedPath;
        d.code = kLXSavedPicture;
        d.result = r;
        return d;
    }

    // Counts since m_calls was last cleared, matching the handler's full name, such as
    // "LXFrame::OnQuit".
    int Calls(const std::string& handler) const
    {
        int n = 0;
        for (const auto& c : m_calls)
            n += c.handler == handler;
        return n;
    }

    // Copies the queue into a vector, which can be compared with the expected paths, order
    // included.
    std::vector<wxString> DevelopQueue() const
    {
        const wxArrayString& q = wxGetApp().m_developQueue;
        return std::vector<wxString>(q.begin(), q.end());
    }

    std::vector<LXHandlerCall> m_calls;
};

}  // namespace

TEST_F(SavingReportTest, TheDevelopQueueTakesThePictureAndItsFlattenedFile)
{
    struct Case {
        const char* name;
        std::uint8_t developAfter;
        std::uint8_t flatten;
        const char* flattenedName;
        int queued;  // 0 none, 1 the picture, 2 the flattened file, 3 both in that order
    };
    // The rows show two separate rules. The picture is queued by developAfter alone; the flattened
    // file needs flattening asked for and a name with _F, and is queued even when developAfter is
    // 0.
    const Case cases[] = {
        {"develop and a flattened TIFF", 1, 1, "q_001_F.tif", 3},
        {"develop and a flattened DNG", 1, 1, "q_001_F.dng", 3},
        {"develop, the flattened name without _F", 1, 1, "q_001.tif", 1},
        {"flattened TIFF only", 0, 1, "q_001_F.tif", 2},
        {"flattening not asked", 0, 0, "q_001_F.tif", 0},
    };
    // Each case with the hand-back of a camera back's saving, and as a QHYCCD capture's report,
    // which names the file only: the open picture's own record and settings decide then.
    for (const Case& c : cases) {
        for (bool handBack : {true, false}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(handBack ? "with a hand-back" : "without a hand-back");
            // All rounds share one fixture, so the queue and the noted calls of the round before
            // must go, or they would count in this one.
            wxGetApp().ClearDevelopQueue();
            m_calls.clear();
            LXpicture& p = Open(TempPath("pictures/q_001.dng"), c.developAfter);
            LXfileSettings& fs = p.m_header.m_fileSettings;
            // The settings go into the open picture before Saved() copies its header; set
            // afterwards, they would be missing from the handed-back report.
            fs.m_flattenOnCapture = c.flatten;
            LXStoreNarrow(fs.flats.flattenedFolderPath, TempPath("flat"));
            LXStoreNarrow(fs.flats.flattenedFileName, c.flattenedName);
            if (handBack) {
                m_frame->OnSavingThreadData(Saved(p));
            } else {
                LXSavingThreadData report;
                report.text = TempPath("pictures/q_001.dng");
                report.code = kLXSavedPicture;
                m_frame->OnSavingThreadData(report);
                // A report without a result still drops the open picture's display.
                EXPECT_EQ(LXField(p.m_display.m_pixels), nullptr);
            }
            std::vector<wxString> expected;
            // queued is read as two bits: 3 has both set, so the picture is expected first and the
            // flattened file second.
            if (c.queued & 1)
                expected.push_back(TempPath("pictures/q_001.dng"));
            // The folder was stored without a closing slash, so the handler has to put one between
            // folder and name.
            if (c.queued & 2)
                expected.push_back(TempPath("flat/") + c.flattenedName);
            EXPECT_EQ(DevelopQueue(), expected);
            // The call may arrive through a posted event, hence the wait of up to two seconds. One
            // call is expected in every row, even where nothing was queued.
            LXPumpEventsUntil([&] { return Calls("LXFrame::StartDevelopThread") > 0; }, 2000);
            EXPECT_EQ(Calls("LXFrame::StartDevelopThread"), 1);
            // Empties the list again, so that the next round's picture is the only one with this
            // path.
            wxGetApp().RemovePictureAt(0);
        }
    }
}

TEST_F(SavingReportTest, TheCurrentPictureTakesTheBuffersAndOthersOnlyLoseTheirDisplay)
{
    LXApp& app = wxGetApp();
    LXpicture& first = Open(TempPath("pictures/r_001.dng"));
    LXpicture& second = Open(TempPath("pictures/r_002.dng"));
    ASSERT_EQ(app.m_currentPicture, 1);
    app.m_developImage.m_pixels = FilledBytes(8, 9);
    app.m_developImage.m_pixelBytes = 8;
    // Kept to follow this buffer: the first report must leave it in place, the second must
    // exchange it for the report's samples.
    const std::uint8_t* before = app.m_developImage.m_pixels;

    // Not the current picture: its display goes, the view images keep theirs.
    m_frame->OnSavingThreadData(Saved(first));
    EXPECT_EQ(LXField(first.m_display.m_pixels), nullptr);
    EXPECT_NE(LXField(second.m_display.m_pixels), nullptr);
    EXPECT_EQ(LXField(app.m_developImage.m_pixels), before);
    EXPECT_EQ(first.m_header.m_params->darkDone, 1);

    // The current picture: every buffer is installed as it was handed back.
    LXSavingThreadData d = Saved(second);
    const LXSavingResult& r = *d.result;
    // The pointers are noted before the call because the handler exchanges buffers with the
    // report: afterwards r.raw.m_pixels holds the old view samples. Comparing addresses also
    // proves that nothing was copied.
    const std::uint8_t* raw = r.raw.m_pixels;
    const std::uint8_t* colour = r.view.m_colourPixels;
    const std::uint8_t* grey = r.view.m_pixels;
    const std::uint8_t* preview = r.preview.m_colourPixels;
    const std::uint8_t* thumbnail = r.thumbnail;
    m_frame->OnSavingThreadData(d);
    EXPECT_EQ(LXField(second.m_display.m_pixels), nullptr);
    EXPECT_EQ(LXField(app.m_developImage.m_pixels), raw);
    EXPECT_EQ(LXField(app.m_developImage.m_pixelBytes), 40 * 30 * 2);
    EXPECT_EQ(LXField(app.m_displayImage.m_colourPixels), colour);
    EXPECT_EQ(LXField(app.m_displayImage.m_pixels), grey);
    EXPECT_EQ(LXField(app.m_displayImage.m_colourBytes), 40 * 30 * 3);
    EXPECT_EQ(LXField(app.m_previewImage.m_colourPixels), preview);
    EXPECT_EQ(LXField(second.m_thumbnail), thumbnail);
    EXPECT_EQ(LXField(second.m_thumbExtent), 96);
    EXPECT_EQ(LXField(second.m_reducedWidth), 36);
    EXPECT_EQ(LXLoadNarrow(app.m_developImage.m_name), TempPath("pictures/r_002.dng"));
    EXPECT_EQ(second.m_header.m_params->darkDone, 1);
    EXPECT_EQ(app.m_viewSwapping, 0);
    // The replaced view samples went back into the report, which frees them.
    EXPECT_EQ(LXField(r.raw.m_pixels), before);
}

TEST_F(SavingReportTest, PathsMatchExactlyAsTheFileSystemComparesThem)
{
    // developAfter is 1 here, so an empty queue later on shows that the path did not match, not
    // that developing was never asked for.
    LXpicture& p = Open(TempPath("pictures/Case_001.dng"), 1);
    LXSavingThreadData d = Saved(p);
    // Both paths differ from the open picture's in one letter's case, so neither can lead to a
    // match.
    d.result->picturePath = TempPath("pictures/case_001.dng");
    d.text = d.result->picturePath;
    m_frame->OnSavingThreadData(d);
    EXPECT_NE(LXField(p.m_display.m_pixels), nullptr);
    EXPECT_TRUE(DevelopQueue().empty());
    EXPECT_EQ(p.m_header.m_params->darkDone, 0);
}

TEST_F(SavingReportTest, APictureSavedElsewhereTakesItsNewPath)
{
    LXpicture& p = Open(TempPath("pictures/moved_001.dng"), 1);
    const wxString moved = TempPath("base/ZUZozorivo/Raw/moved_001.dng");
    // The report still carries the old path as picturePath, which finds the open picture; the
    // queue must then get the new path, where the file really is.
    m_frame->OnSavingThreadData(Saved(p, moved));
    EXPECT_EQ(LXLoadNarrow(p.m_path), moved);
    EXPECT_EQ(LXLoadNarrow(p.m_folder), TempPath("base/ZUZozorivo/Raw/"));
    EXPECT_EQ(DevelopQueue(), std::vector<wxString>{moved});
}

TEST_F(SavingReportTest, APutOffQuitRunsAtTheReportThatFindsNothingLeft)
{
    LXApp& app = wxGetApp();
    LXpicture& p = Open(TempPath("pictures/z_001.dng"));
    app.m_savingPending = 1;
    app.m_quitAfterSaving = 1;
    // Two more captures wait on the stack.
    Push(MakeJob("pictures/z_002.dng", 40, 30, MakeSavingRecord(40, 30), MakeSavingFrame(40, 30)));
    Push(MakeJob("pictures/z_003.dng", 40, 30, MakeSavingRecord(40, 30), MakeSavingFrame(40, 30)));
    // The same picture is reported three times; what changes is the number of waiting jobs, 2,
    // then 1, then 0. The quit may run only at the third.
    m_frame->OnSavingThreadData(Saved(p));
    EXPECT_EQ(Calls("LXFrame::OnQuit"), 0);
    EXPECT_EQ(app.m_savingPending, 1);
    // A popped job belongs to the caller, so it is deleted here.
    delete app.PopSavingJob();
    m_frame->OnSavingThreadData(Saved(p));
    EXPECT_EQ(Calls("LXFrame::OnQuit"), 0);
    delete app.PopSavingJob();
    m_frame->OnSavingThreadData(Saved(p));
    EXPECT_EQ(Calls("LXFrame::OnQuit"), 1);
    EXPECT_EQ(app.m_savingPending, 0);
    EXPECT_EQ(app.m_quitAfterSaving, 0);
    // The end of the thread that follows quits nothing more.
    m_frame->OnSavingThreadData(LXSavingThreadData{});
    EXPECT_EQ(Calls("LXFrame::OnQuit"), 1);
}

TEST_F(SavingReportTest, APutOffQuitLetsAPausedDevelopRunGoOnInstead)
{
    LXApp& app = wxGetApp();
    app.m_quitAfterSaving = 1;
    app.m_developRunning = 1;
    app.m_developPauseRequest = 1;
    // A default report stands for the end of the thread. With a develop run paused, the handler
    // withdraws the pause request and does not quit.
    m_frame->OnSavingThreadData(LXSavingThreadData{});
    EXPECT_EQ(app.m_developPauseRequest, 0);
    EXPECT_EQ(Calls("LXFrame::OnQuit"), 0);
    // SavingTest::TearDown does not reset this flag, so it is put back here for the tests that
    // follow.
    app.m_developRunning = 0;
}

TEST_F(SavingReportTest, TheEndForLackOfSpaceIsShownOnceAndTheCapturesStillWait)
{
    LXApp& app = wxGetApp();
    app.m_savingPending = 1;
    app.m_quitAfterSaving = 1;
    Push(MakeJob("pictures/h_001.dng", 40, 30, MakeSavingRecord(40, 30), MakeSavingFrame(40, 30)));
    Push(MakeJob("pictures/h_002.dng", 40, 30, MakeSavingRecord(40, 30), MakeSavingFrame(40, 30)));
    LXSavingThreadData halted;
    halted.code = kLXSavingHalted;
    m_frame->OnSavingThreadData(halted);
    // An assertion that ends the test, since the next line reads the first request.
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    const LXDialogRequest& box = m_dialogs.Requests()[0];
    EXPECT_EQ(box.caption, "SAVING HALTED");
    EXPECT_TRUE(box.text.StartsWith("Not enough disk space\n")) << box.text;
    // The number comes from the two jobs pushed above, as the report itself carries no count.
    EXPECT_TRUE(box.text.Contains("2 captures")) << box.text;
    EXPECT_TRUE(box.style & wxICON_INFORMATION);
    // The close keeps waiting for them.
    EXPECT_EQ(app.m_savingPending, 1);
    EXPECT_EQ(app.m_quitAfterSaving, 1);
    EXPECT_EQ(Calls("LXFrame::OnQuit"), 0);
    // No saving thread is started by the report itself.
    EXPECT_EQ(app.m_savingRunning, 0);
}

TEST_F(SavingReportTest, AGainCalibrationCaptureEndsWithItsReport)
{
    LXApp& app = wxGetApp();
    LXRunState& runState = LXSession().runState;
    LXpicture& p = Open(TempPath("pictures/g_001.dng"));
    app.m_calibrationCapture = 1;
    // The flat-field command set the adaptive dark aside for the capture: it comes back.
    const std::uint8_t savedDynamic = app.dynamicDark;
    runState.dynamicDarkSaved = 1;
    app.dynamicDark = 0;
    m_frame->OnSavingThreadData(Saved(p));
    EXPECT_EQ(app.m_calibrationCapture, 0);
    EXPECT_EQ(app.dynamicDark, 1);
    // The setting belongs to the application and outlives the test. The checks above do not end
    // the test when they fail, so these two lines still run.
    app.dynamicDark = savedDynamic;
    runState.dynamicDarkSaved = 0;
}

TEST_F(SavingReportTest, AClosePutOffAfterAHaltSavesTheWaitingCapturesThenQuits)
{
    LXApp& app = wxGetApp();
    // Read by the saving thread while the test changes it.
    std::atomic<std::uint64_t> free{0};
    LXSetFreeDiskProvider([&free](const wxString&) { return free.load(); });
    for (const char* name : {"c_001.dng", "c_002.dng"})
        Push(MakeJob(wxString("pictures/") + name, 40, 30, MakeSavingRecord(40, 30), MakeSavingFrame(40, 30)));
    // A real thread this time: with no free space it reports the halt and keeps both jobs on the
    // stack.
    m_frame->StartSavingThread();
    ASSERT_TRUE(WaitReports(1));
    ASSERT_EQ(m_reports[0].code, kLXSavingHalted);
    EXPECT_EQ(app.SavingJobCount(), 2);
    EXPECT_EQ(app.m_savingRunning, 1) << "the halted thread waits for room";

    // A close waits for the captures; once space is back the thread saves them and the close
    // is carried out.
    EXPECT_EQ(app.RunCloseSequence(true), LXCloseResult::PutOff);
    // Far more than the captures need. The cast comes first because an int cannot be shifted by 40
    // bits.
    free = std::uint64_t(1) << 40;
    ASSERT_TRUE(LXPumpEventsUntil([&] { return Calls("LXFrame::OnQuit") > 0; }, 30000));
    EXPECT_EQ(Calls("LXFrame::OnQuit"), 1);
    // One halt and two saved pictures; the thread's end report may or may not have arrived yet, so
    // the count is a lower bound.
    ASSERT_GE(m_reports.size(), 3u);
    EXPECT_EQ(m_reports[1].code, kLXSavedPicture);
    EXPECT_EQ(m_reports[2].code, kLXSavedPicture);
    for (const char* name : {"c_001.dng", "c_002.dng"})
        EXPECT_TRUE(FileExists(TempPath(wxString("pictures/") + name))) << name;
    EXPECT_EQ(app.SavingJobCount(), 0);
    EXPECT_EQ(app.m_quitAfterSaving, 0);
}
