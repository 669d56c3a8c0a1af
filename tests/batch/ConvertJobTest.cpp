// The raw-to-DNG conversion of a folder: its dialog, the per-file statuses, the overwrite
// question, the cancel and the report; every DNG is judged by the outside readers.

#include <wx/filefn.h>
#include <wx/bmpbuttn.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include "BatchTestSupport.h"
#include "batch/LXBatchJobs.h"
#include "batch/lxConvertDialog.h"
#include "settings/DialogTestSupport.h"

namespace {

class ConvertJobTest : public LXBatchTest {
protected:
    // A ".zep" raw file made by the program's writer (strips, as the camera's raw files are).
    void WriteZep(const wxString& name, int seed, int w = 24, int h = 16)
    {
        ASSERT_TRUE(MakeDirectories(TempPath("zep")));
        LXRawFixture raw(w, h, LXRampSamples(w, h, 1, seed), 1);
        ASSERT_EQ(raw.Write(TempPath("zep/" + name)), LXFE_OK);
        m_samples[name] = LXReadSamples(TempPath("zep/" + name));
        ASSERT_FALSE(m_samples[name].empty());
    }

    // Runs the job for the zep folder into dng, recording the report.
    LXShownReport Run(const wxString& dngFolder = "dng")
    {
        wxGetApp().m_zepFolder = TempPath("zep") + "/";
        wxGetApp().m_dngFolder = TempPath(dngFolder) + "/";
        LXShownReport report;
        EndReportWhenShown(report);
        LXConvertZepFolder(*m_frame);
        return report;
    }

    std::map<wxString, std::vector<std::uint16_t>> m_samples;
};

TEST_F(ConvertJobTest, EveryRawFileBecomesADngOfTheSameSamples)
{
    WriteZep("A.zep", 1);
    ASSERT_TRUE(wxCopyFile(TempPath("zep/A.zep"), TempPath("zep/B.zep")));
    LXPutFileBytes(TempPath("zep/B.zep"), {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0});  // damaged
    WriteZep("C.ZEP", 3);
    std::map<wxString, std::vector<std::uint8_t>> before;
    for (const char* name : {"A.zep", "B.zep", "C.ZEP"})
        before[name] = LXFileBytes(TempPath(wxString("zep/") + name));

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
    ASSERT_EQ(updates.size(), 4u);
    EXPECT_EQ(updates.back().text, "Completed.");
    EXPECT_EQ(updates[1].text, "A.dng");
}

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

TEST_F(ConvertJobTest, ExistingDngFilesAreAskedAboutOnce)
{
    WriteZep("A.zep", 1);
    WriteZep("B.zep", 2);
    WriteZep("C.zep", 3);
    ASSERT_TRUE(MakeDirectories(TempPath("dng")));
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
    EXPECT_EQ(Questions()[0].style, 1034);
    EXPECT_EQ(report.lines[0], wxString::Format("File: %-32s ===> file exists.", "A.dng"));
    EXPECT_EQ(report.lines[1], wxString::Format("File: %-32s ===> successfully processed.", "B.dng"));
    EXPECT_EQ(report.lines[2], wxString::Format("File: %-32s ===> file exists.", "C.dng"));
    EXPECT_EQ(LXFileBytes(TempPath("dng/A.dng")), kept);
    EXPECT_EQ(LXReadSamples(TempPath("dng/B.dng")), m_samples["B.zep"]);

    // Yes: all are overwritten, asked once in this job (the next job asks again).
    m_requests.clear();
    m_yesNo = {wxYES};
    report = Run();
    EXPECT_EQ(Questions().size(), 1u);
    for (const wxString& line : report.lines)
        EXPECT_TRUE(line.EndsWith("successfully processed.")) << line;
    EXPECT_EQ(LXReadSamples(TempPath("dng/A.dng")), m_samples["A.zep"]);
    EXPECT_EQ(LXReadSamples(TempPath("dng/C.dng")), m_samples["C.zep"]);
}

TEST_F(ConvertJobTest, ARawFileNeverBecomesItsOwnTarget)
{
    // The DNG folder is the raw folder itself: "A.ZEP" becomes "A.dng" beside it.
    WriteZep("A.ZEP", 1);
    const std::vector<std::uint8_t> raw = LXFileBytes(TempPath("zep/A.ZEP"));
    const LXShownReport report = Run("zep");
    EXPECT_EQ(report.lines, (std::vector<wxString>{wxString::Format("File: %-32s ===> successfully processed.", "A.dng")}));
    EXPECT_EQ(LXFileBytes(TempPath("zep/A.ZEP")), raw);
    EXPECT_EQ(LXReadSamples(TempPath("zep/A.dng")), m_samples["A.ZEP"]);
    EXPECT_EQ(LXZepToDngName("b.Zep"), "b.dng");
    EXPECT_EQ(LXZepToDngName("c.zep.zep"), "c.zep.dng");
}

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

TEST_F(ConvertJobTest, AnEmptyFolderRunsNothing)
{
    ASSERT_TRUE(MakeDirectories(TempPath("zep")));
    wxGetApp().m_zepFolder = TempPath("zep") + "/";
    wxGetApp().m_dngFolder = TempPath("dng") + "/";
    LXConvertZepFolder(*m_frame);
    EXPECT_TRUE(Requests(LXDialogKind::Progress).empty());
    EXPECT_FALSE(wxFileName::Exists(TempPath("dng")));
}

TEST_F(ConvertJobTest, TheDialogListsTheFolderAndRemembersWhatWasConfirmed)
{
    WriteZep("A.zep", 1);
    WriteZep("b.ZEP", 2);
    LXPutFileBytes(TempPath("zep/notes.txt"), {'x'});
    ASSERT_TRUE(MakeDirectories(TempPath("dng")));
    {
        lxConvertDialog dialog(m_frame, "Zep-to-Dng Conversion");
        ASSERT_TRUE(dialog.CreateControls());
        EXPECT_TRUE(dialog.m_zepFolder.empty());
        const int result = RunModal(dialog, [&] {
            // An empty folder is refused.
            Press(dialog.m_okButton);
            EXPECT_TRUE(dialog.IsModal());
            m_chooser = TempPath("zep");
            Press(dialog.m_zepBrowse);
            EXPECT_EQ(dialog.m_tabs->m_zepList->GetCount(), 2u);
            m_chooser = TempPath("dng");
            Press(dialog.m_dngBrowse);
            if (LXHaveTool("import")) {
                EXPECT_TRUE(ShootDialog(dialog, m_root, "convert").IsOk());
            }
            Press(dialog.m_okButton);
        });
        EXPECT_EQ(result, 5100);
    }
    EXPECT_EQ(wxGetApp().m_zepFolder, TempPath("zep") + "/");
    EXPECT_EQ(wxGetApp().m_dngFolder, TempPath("dng") + "/");
    // Opened again, it shows the folders confirmed the first time and the raw files at once.
    lxConvertDialog again(m_frame, "Zep-to-Dng Conversion");
    ASSERT_TRUE(again.CreateControls());
    EXPECT_EQ(again.m_zepText->GetValue(), TempPath("zep") + "/");
    EXPECT_EQ(again.m_dngText->GetValue(), TempPath("dng") + "/");
    ASSERT_EQ(again.m_tabs->m_zepList->GetCount(), 2u);
    EXPECT_EQ(again.m_tabs->m_zepList->GetString(0), "A.zep");
    EXPECT_EQ(again.m_tabs->m_zepList->GetString(1), "b.ZEP");
}

}  // namespace
