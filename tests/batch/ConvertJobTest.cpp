// The raw-to-DNG conversion of a folder: the per-file statuses, the overwrite question, the
// cancel and the report; every DNG is judged by the outside readers.

#include <wx/filefn.h>
#include <wx/filename.h>

#include "ConvertJobSupport.h"
#include "JobCloseSupport.h"

namespace {

using ConvertJobTest = LXConvertFixture<LXBatchJobTest>;

// The file that cannot be read stands between two good ones, so C.ZEP shows that a failure is
// reported and the job goes on. The report names the target, "B.dng", even though that file is not
// made.
TEST_F(ConvertJobTest, EveryRawFileBecomesADngOfTheSameSamples)
{
    WriteZep("A.zep", 1);
    ASSERT_TRUE(wxCopyFile(TempPath("zep/A.zep"), TempPath("zep/B.zep")));
    LXPutFileBytes(TempPath("zep/B.zep"), {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0});  // damaged
    WriteZep("C.ZEP", 3);
    // Taken after B.zep has been damaged, so the comparison at the end holds that file to its
    // damaged bytes, too.
    std::map<wxString, std::vector<std::uint8_t>> before;
    for (const char* name : {"A.zep", "B.zep", "C.ZEP"})
        before[name] = LXFileBytes(TempPath(wxString("zep/") + name));

    // Neither "new" nor "new/dng" exists yet, so the job has to make two levels.
    const LXShownReport report = Run("new/dng");
    ASSERT_TRUE(report.shown);
    EXPECT_EQ(report.title, "Conversion Results");
    EXPECT_EQ(report.lines, (std::vector<wxString>{
                                wxString::Format("File: %-32s ===> successfully processed.", "A.dng"),
                                wxString::Format("File: %-32s ===> error on reading file.", "B.dng"),
                                wxString::Format("File: %-32s ===> successfully processed.", "C.dng"),
                            }));
    // The DNG folder was made; the raw files are as they were.
    for (const char* name : {"A", "C"}) {
        const wxString dng = TempPath(wxString("new/dng/") + name + ".dng");
        // WriteZep files the samples under the name exactly as written, so the key needs ".ZEP"
        // for C. With a wrong key, operator[] would give an empty vector and the comparison would
        // fail.
        EXPECT_EQ(LXReadSamples(dng), m_samples[wxString(name) + (name[0] == 'A' ? ".zep" : ".ZEP")]) << name;
        LXExpectOutsideReadersAccept(dng);
        LXKeepTestFile(dng, wxString("zep-") + name + ".dng");
    }
    EXPECT_FALSE(wxFileName::Exists(TempPath("new/dng/B.dng")));
    for (const auto& [name, bytes] : before)
        EXPECT_EQ(LXFileBytes(TempPath("zep/" + name)), bytes) << name;
    EXPECT_TRUE(LXLeftTemporaryFiles(TempPath("new/dng")).empty());
    EXPECT_EQ(Status(8), wxString());
    EXPECT_TRUE(Questions().empty());
    const auto updates = Requests(LXDialogKind::Progress);
    // Three files give four updates: one ahead of the files, then A.dng's at index 1, and at the
    // end "Completed." in place of the last file's name.
    ASSERT_EQ(updates.size(), 4u);
    EXPECT_EQ(updates.back().text, "Completed.");
    EXPECT_EQ(updates[1].text, "A.dng");
}

// At WriteZep's default 24 x 16 the samples take 384 x 2 = 768 bytes, too little for LibRaw; 96 x
// 64 gives 12288. The size is checked along with the samples, since a flat vector alone would not
// show swapped sides.
TEST_F(ConvertJobTest, LibRawDecodesEachDngToTheRawSamples)
{
    LX_REQUIRE_TOOL("unprocessed_raw");
    // LibRaw takes no picture smaller than a few kilobytes.
    WriteZep("S.zep", 5, 96, 64);
    Run();
    const wxString dng = TempPath("dng/S.dng");
    int w = 0, h = 0;
    const std::vector<std::uint16_t> decoded = LXLibRawSamples(dng, w, h);
    EXPECT_EQ(w, 96);
    EXPECT_EQ(h, 64);
    EXPECT_EQ(decoded, m_samples["S.zep"]);
}

// Two runs over the same folders: in the first A.dng and C.dng exist and B.dng does not, in the
// second all three do. The old files come before and after the new one, so the answer given for A
// has to hold until C.
TEST_F(ConvertJobTest, ExistingDngFilesAreAskedAboutOnce)
{
    WriteZep("A.zep", 1);
    WriteZep("B.zep", 2);
    WriteZep("C.zep", 3);
    ASSERT_TRUE(MakeDirectories(TempPath("dng")));
    // A 2 x 2 picture of nines cannot be mistaken for a converted 24 x 16 one, so a replaced file
    // would show.
    LXRawFixture old(2, 2, {9, 9, 9, 9});
    ASSERT_EQ(old.Write(TempPath("dng/A.dng")), LXFE_OK);
    ASSERT_EQ(old.Write(TempPath("dng/C.dng")), LXFE_OK);
    const std::vector<std::uint8_t> kept = LXFileBytes(TempPath("dng/A.dng"));

    // No: every existing DNG is kept, the others are converted.
    m_yesNo = {wxNO};
    LXShownReport report = Run();
    ASSERT_EQ(Questions().size(), 1u);
    EXPECT_EQ(Questions()[0].text, "Do you want to overwrite existing files?");
    EXPECT_EQ(Questions()[0].caption, "Dng file exists");
    // Yes and No with the question icon, No the default: Return keeps the files as Escape does.
    EXPECT_EQ(Questions()[0].style, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
    EXPECT_EQ(report.lines[0], wxString::Format("File: %-32s ===> file exists.", "A.dng"));
    EXPECT_EQ(report.lines[1], wxString::Format("File: %-32s ===> successfully processed.", "B.dng"));
    EXPECT_EQ(report.lines[2], wxString::Format("File: %-32s ===> file exists.", "C.dng"));
    EXPECT_EQ(LXFileBytes(TempPath("dng/A.dng")), kept);
    EXPECT_EQ(LXReadSamples(TempPath("dng/B.dng")), m_samples["B.zep"]);

    // Yes: all are overwritten, asked once in this job (the next job asks again).
    m_requests.clear();
    // The request log was emptied above, so the single question counted below belongs to the
    // second run.
    m_yesNo = {wxYES};
    report = Run();
    EXPECT_EQ(Questions().size(), 1u);
    for (const wxString& line : report.lines)
        EXPECT_TRUE(line.EndsWith("successfully processed.")) << line;
    EXPECT_EQ(LXReadSamples(TempPath("dng/A.dng")), m_samples["A.zep"]);
    EXPECT_EQ(LXReadSamples(TempPath("dng/C.dng")), m_samples["C.zep"]);
}

// Source and target share a folder here, so the changed extension is all that keeps them apart.
TEST_F(ConvertJobTest, ARawFileNeverBecomesItsOwnTarget)
{
    // The DNG folder is the raw folder itself: "A.ZEP" becomes "A.dng" beside it.
    WriteZep("A.ZEP", 1);
    const std::vector<std::uint8_t> raw = LXFileBytes(TempPath("zep/A.ZEP"));
    const LXShownReport report = Run("zep");
    EXPECT_EQ(report.lines, (std::vector<wxString>{wxString::Format("File: %-32s ===> successfully processed.", "A.dng")}));
    EXPECT_EQ(LXFileBytes(TempPath("zep/A.ZEP")), raw);
    EXPECT_EQ(LXReadSamples(TempPath("zep/A.dng")), m_samples["A.ZEP"]);
    // The last extension is replaced, in whatever case it is written; an earlier ".zep" stays part
    // of the name.
    EXPECT_EQ(LXZepToDngName("b.Zep"), "b.dng");
    EXPECT_EQ(LXZepToDngName("c.zep.zep"), "c.zep.dng");
}

// Cancel is pressed twice. The first question is answered No and the job goes on to B; the second
// is answered Yes, and the job stops with B.dng written and C.zep not begun. Hence two report
// lines and two questions for three files.
TEST_F(ConvertJobTest, ACancelEndsTheJobAfterTheFileInHand)
{
    WriteZep("A.zep", 1);
    WriteZep("B.zep", 2);
    WriteZep("C.zep", 3);
    m_cancelAt = {1, 2};
    m_yesNo = {wxNO, wxYES};
    const LXShownReport report = Run();
    EXPECT_EQ(report.title, "Conversion Results --- process cancelled");
    EXPECT_EQ(report.lines.size(), 2u);
    EXPECT_TRUE(wxFileName::FileExists(TempPath("dng/B.dng")));
    EXPECT_FALSE(wxFileName::FileExists(TempPath("dng/C.dng")));
    const auto questions = Questions();
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].text, "Do you really want to cancel?");
    EXPECT_EQ(questions[0].caption, "Conversion in progress");
}

// A termination request (a logout) during the conversion ends it as a confirmed cancel does:
// after the file in hand, without a question, nothing half-written; the close goes on once the
// job has returned.
TEST_F(ConvertJobTest, ATerminationRequestEndsTheJobAsItsCancelAndThenCloses)
{
    WriteZep("A.zep", 1);
    WriteZep("B.zep", 2);
    WriteZep("C.zep", 3);
    // Has to exist before Run and outlive it: its constructor installs the close signals and binds
    // the quit handler, its destructor takes both back.
    LXCloseRequestDuringJob close(*m_frame);
    m_onProgress = [&](const LXDialogRequest& r) {
        // Value 1 is reported when A is done and B not yet begun, so A.dng is the one file to
        // expect.
        if (r.value == 1)
            close.Send();
    };
    const LXShownReport report = Run();
    // To be called after Run, not before: it marks the job as returned, and a quit that arrived
    // earlier counts as one carried out during the job.
    EXPECT_TRUE(close.QuitAfterTheJob());
    EXPECT_TRUE(Questions().empty());
    EXPECT_EQ(LXReadSamples(TempPath("dng/A.dng")), m_samples["A.zep"]);
    EXPECT_FALSE(wxFileName::Exists(TempPath("dng/B.dng")));
    EXPECT_FALSE(wxFileName::Exists(TempPath("dng/C.dng")));
    // LXNamesIn lists hidden files as well, so a temporary file left by a broken-off write would
    // fail this.
    EXPECT_EQ(LXNamesIn(TempPath("dng")), (std::vector<wxString>{"A.dng"}));
    if (report.shown) {
        EXPECT_EQ(report.title, "Conversion Results --- process cancelled");
    }
}

// The name is 74 characters long with its extension. The file is refused as a whole, with no DNG
// under a shortened name, and the report gives the name in full, since the 32 in "%-32s" is a
// minimum width and cuts nothing.
TEST_F(ConvertJobTest, ANameTooLongForThePictureRecordFailsItsFileUncut)
{
    ASSERT_TRUE(MakeDirectories(TempPath("zep")));
    const wxString name = wxString('n', 70) + ".zep";
    LXRawFixture raw(24, 16, LXRampSamples(24, 16), 1);
    ASSERT_EQ(raw.Write(TempPath("zep/" + name)), LXFE_OK);
    const LXShownReport report = Run();
    const wxString dngName = wxString('n', 70) + ".dng";
    EXPECT_EQ(report.lines, (std::vector<wxString>{wxString::Format("File: %-32s ===> error on reading file.", dngName)}));
    EXPECT_FALSE(wxFileName::Exists(TempPath("dng/" + dngName)));
}

// The job is called directly because Run expects a report, and here none is to come. It ends
// before the DNG folder is made.
TEST_F(ConvertJobTest, AnEmptyFolderRunsNothing)
{
    ASSERT_TRUE(MakeDirectories(TempPath("zep")));
    wxGetApp().m_zepFolder = TempPath("zep") + "/";
    wxGetApp().m_dngFolder = TempPath("dng") + "/";
    LXConvertZepFolder(*m_frame);
    EXPECT_TRUE(Requests(LXDialogKind::Progress).empty());
    EXPECT_FALSE(wxFileName::Exists(TempPath("dng")));
}

}  // namespace
