// The flattening of selected pictures: the choice of flats file, the names of the flattened
// files, the statuses and their report, the overwrite question, and that no picture is ever
// changed or overwritten by it.

#include <wx/filefn.h>
#include <wx/bmpbuttn.h>
#include <wx/filename.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include "BatchTestSupport.h"
#include "batch/LXBatchJobs.h"
#include "batch/lxFlatsDialog.h"
#include "settings/DialogTestSupport.h"

namespace {

// Picture and flats worked out by hand: the flats' mean is 100.
const std::vector<std::uint16_t> kPicture = {100, 200, 300, 400, 40000, 0};
const std::vector<std::uint16_t> kFlats = {50, 100, 100, 150, 50, 150};

class FlattenJobTest : public LXBatchTest {
protected:
    // A 3 x 2 picture in the pictures folder (strips for TIFF names), added to the list.
    void Picture(const wxString& name, bool selected, const std::vector<std::uint16_t>& samples = kPicture)
    {
        ASSERT_TRUE(MakeDirectories(TempPath("pics")));
        const bool tiff = GetExtension(name).Lower().StartsWith("tif") || GetExtension(name).Lower() == "zep";
        LXRawFixture raw(3, 2, samples, tiff ? 1 : 7);
        ASSERT_EQ(raw.Write(TempPath("pics/" + name)), LXFE_OK);
        AddPicture(TempPath("pics/" + name), selected);
    }

    void Flats(const wxString& name, const std::vector<std::uint16_t>& samples = kFlats, int w = 3, int h = 2)
    {
        ASSERT_TRUE(MakeDirectories(TempPath("flats")));
        LXRawFixture raw(w, h, samples, 1);
        ASSERT_EQ(raw.Write(TempPath("flats/" + name)), LXFE_OK);
    }

    LXShownReport Run(std::uint8_t msb = 0)
    {
        LXShownReport report;
        EndReportWhenShown(report);
        LXFlattenSelected(*m_frame, TempPath("flats"), TempPath("out"), msb);
        return report;
    }

    static wxString Line(const wxString& name, const wxString& text)
    {
        return wxString::Format("File: %32s ===> ", name) + text;
    }
};

TEST_F(FlattenJobTest, OneFlatsFileServesEveryPicture)
{
    Picture("Shot_001.dng", true);
    Picture("Shot_3.dng", true);
    Flats("Flat_9.tif");
    const LXShownReport report = Run();
    EXPECT_EQ(report.title, "Flattening Results");
    EXPECT_EQ(report.lines, (std::vector<wxString>{Line("Shot_001_F.tif", "successfully processed."),
                                                   Line("Shot_3_F.tif", "successfully processed.")}));
    const std::vector<std::uint16_t> expected = {200, 200, 300, 267, 65535, 0};
    for (const char* name : {"out/Shot_001_F.tif", "out/Shot_3_F.tif"}) {
        EXPECT_EQ(LXReadSamples(TempPath(name)), expected) << name;
        LXExpectOutsideReadersAccept(TempPath(name));
    }
    EXPECT_EQ(Status(8), wxString());
    const auto updates = Requests(LXDialogKind::Progress);
    ASSERT_EQ(updates.size(), 3u);
    EXPECT_EQ(updates[0].caption, "Flattening selected files");
    EXPECT_EQ(updates[1].text, "Shot_001.dng + Flat_9.tif = \nShot_001_F.tif");
    EXPECT_EQ(updates[2].text, "Completed.");
}

TEST_F(FlattenJobTest, SeveralFlatsFilesAreMatchedByTheNumber)
{
    Picture("Shot_001.dng", true);
    Picture("Shot_3.dng", true);
    Flats("Flat_1.tif");
    Flats("Flat_2.tif", {1, 1, 1, 1, 1, 1});
    const LXShownReport report = Run();
    EXPECT_EQ(report.lines, (std::vector<wxString>{Line("Shot_001_F.tif", "successfully processed."),
                                                   Line("", "no associated flattening file.")}));
    EXPECT_EQ(LXReadSamples(TempPath("out/Shot_001_F.tif")), (std::vector<std::uint16_t>{200, 200, 300, 267, 65535, 0}));
    EXPECT_FALSE(wxFileName::FileExists(TempPath("out/Shot_3_F.tif")));
    const LXflatsSettings& unmatched = wxGetApp().GetPicture(1)->m_header.m_fileSettings.flats;
    EXPECT_EQ(unmatched.m_flattenMatch, 1);
    EXPECT_EQ(LXLoadNarrow(wxGetApp().GetPicture(0)->m_header.m_fileSettings.flats.m_flatsFile), "Flat_1.tif");
}

TEST_F(FlattenJobTest, NamesNeverTakeThePicturesOwnPlace)
{
    struct Case {
        const char* picture;
        const char* flattened;
    };
    const Case cases[] = {
        {"P.tif", "P_FF.tif"}, {"Q.TIF", "Q_FF.tif"}, {"R.dng", "R_F.tif"},
        {"S.DNG", "S_F.tif"},  {"T.zep", "T_F.tif"},  {"U_F.tif", "U_F_F.tif"},
    };
    std::map<wxString, std::vector<std::uint8_t>> before;
    for (const Case& c : cases) {
        Picture(c.picture, true);
        before[c.picture] = LXFileBytes(TempPath(wxString("pics/") + c.picture));
    }
    Flats("Flat.tif");
    // The flattened folder is the pictures' own folder.
    LXShownReport report;
    EndReportWhenShown(report);
    LXFlattenSelected(*m_frame, TempPath("flats"), TempPath("pics"), 0);
    ASSERT_EQ(report.lines.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(LXFlattenedName(*wxGetApp().GetPicture(static_cast<int>(i))), c.flattened) << c.picture;
        EXPECT_EQ(report.lines[i], Line(c.flattened, "successfully processed.")) << c.picture;
        EXPECT_TRUE(wxFileName::FileExists(TempPath(wxString("pics/") + c.flattened))) << c.picture;
    }
    EXPECT_TRUE(Questions().empty());
    // Each picture's samples, and its shifted-samples byte, are as they were; only the record of
    // the flattening was written into its header.
    for (const Case& c : cases) {
        const wxString path = TempPath(wxString("pics/") + c.picture);
        LXheader header;
        EXPECT_EQ(LXReadSamples(path, &header), kPicture) << c.picture;
        EXPECT_EQ(header.m_fileSettings.flats.shiftedSamples, 0) << c.picture;
        EXPECT_EQ(header.m_fileSettings.flats.m_flattenDone, 1) << c.picture;
        EXPECT_EQ(LXLoadNarrow(header.m_fileSettings.flats.flattenedFileName), c.flattened) << c.picture;
    }
}

TEST_F(FlattenJobTest, FlatsThatCannotServeAreReportedByName)
{
    Picture("A_1.dng", true);
    Picture("B_2.dng", true);
    Flats("Flat_1.tif", LXRampSamples(4, 2), 4, 2);
    Flats("Flat_2.tif");
    LXPutFileBytes(TempPath("flats/Flat_2.tif"), {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0});
    const LXShownReport report = Run();
    EXPECT_EQ(report.lines, (std::vector<wxString>{Line("Flat_1.tif", "error in file sizes."),
                                                   Line("Flat_2.tif", "error on reading flattening file.")}));
    EXPECT_FALSE(wxFileName::Exists(TempPath("out/A_1_F.tif")));
}

TEST_F(FlattenJobTest, NoToOverwritingKeepsEveryExistingFile)
{
    Picture("A.dng", true);
    Picture("B.dng", true);
    Picture("C.dng", true);
    Flats("Flat.tif");
    ASSERT_TRUE(MakeDirectories(TempPath("out")));
    LXRawFixture old(3, 2, {1, 2, 3, 4, 5, 6}, 1);
    ASSERT_EQ(old.Write(TempPath("out/A_F.tif")), LXFE_OK);
    ASSERT_EQ(old.Write(TempPath("out/C_F.tif")), LXFE_OK);
    const std::vector<std::uint8_t> kept = LXFileBytes(TempPath("out/C_F.tif"));
    m_yesNo = {wxNO};
    const LXShownReport report = Run();
    ASSERT_EQ(Questions().size(), 1u);
    EXPECT_EQ(Questions()[0].text, "Do you want to overwrite existing files?");
    EXPECT_EQ(Questions()[0].caption, "Flattening file exists");
    EXPECT_EQ(report.lines, (std::vector<wxString>{Line("A_F.tif", "flattening file exists."),
                                                   Line("B_F.tif", "successfully processed."),
                                                   Line("C_F.tif", "flattening file exists.")}));
    EXPECT_EQ(LXFileBytes(TempPath("out/C_F.tif")), kept);
    EXPECT_TRUE(wxFileName::FileExists(TempPath("out/B_F.tif")));
}

TEST_F(FlattenJobTest, MsbStoresTwelveBitsShiftedUp)
{
    struct Case {
        std::uint8_t msb;
        std::vector<std::uint16_t> expected;
    };
    Picture("A.dng", true);
    Flats("Flat.tif");
    m_yesNo = {wxYES, wxYES};
    for (const Case& c : {Case{1, {3200, 3200, 4800, 4272, 65520, 0}}, Case{0, {200, 200, 300, 267, 65535, 0}}}) {
        const LXShownReport report = Run(c.msb);
        EXPECT_EQ(report.lines, (std::vector<wxString>{Line("A_F.tif", "successfully processed.")}));
        LXheader written;
        const std::vector<std::uint16_t> samples = LXReadSamples(TempPath("out/A_F.tif"), &written);
        EXPECT_EQ(samples, c.expected) << int(c.msb);
        EXPECT_EQ(written.m_fileSettings.flats.shiftedSamples, c.msb);
        EXPECT_EQ(written.m_fileSettings.flats.m_flatsMsb, c.msb);
        // The picture in the list keeps its own shifted-samples byte.
        EXPECT_EQ(wxGetApp().GetPicture(0)->m_header.m_fileSettings.flats.shiftedSamples, 0);
    }
}

TEST_F(FlattenJobTest, APartialSelectionStillReachesCompleted)
{
    Picture("A_1.dng", false);
    Picture("B_1.dng", false);
    Picture("C_1.dng", true);
    Picture("D_1.dng", false);
    wxGetApp().m_currentPicture = 3;
    Flats("Flat.tif");
    const LXShownReport report = Run();
    EXPECT_EQ(report.lines.size(), 2u);
    const auto updates = Requests(LXDialogKind::Progress);
    ASSERT_EQ(updates.size(), 3u);
    EXPECT_EQ(updates[0].maximum, 2);
    EXPECT_EQ(updates[2].value, 2);
    EXPECT_EQ(updates[2].text, "Completed.");
    EXPECT_FALSE(wxFileName::Exists(TempPath("out/A_1_F.tif")));
    EXPECT_TRUE(wxFileName::Exists(TempPath("out/D_1_F.tif")));
}

TEST_F(FlattenJobTest, WithoutFlatsNothingRuns)
{
    Picture("A.dng", true);
    ASSERT_TRUE(MakeDirectories(TempPath("flats")));
    LXFlattenSelected(*m_frame, TempPath("flats"), TempPath("out"), 0);
    const auto messages = Requests(LXDialogKind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "No flats found");
    EXPECT_EQ(messages[0].caption, "Flattening error");
    EXPECT_NE(messages[0].style & wxICON_INFORMATION, 0);
    EXPECT_TRUE(Requests(LXDialogKind::Progress).empty());
}

TEST_F(FlattenJobTest, TheDialogStartsFromTheFirstPicture)
{
    Picture("A.dng", false);
    Picture("B.dng", false);
    LXflatsSettings& first = wxGetApp().GetPicture(0)->m_header.m_fileSettings.flats;
    LXStoreNarrow(first.flatsFolderPath, TempPath("flats"));
    LXStoreNarrow(first.flattenedFolderPath, TempPath("out"));
    first.m_flatsMsb = 1;
    wxGetApp().m_currentPicture = 1;

    lxFlatsDialog dialog(m_frame);
    ASSERT_TRUE(dialog.Init());
    EXPECT_EQ(dialog.m_flatsText->GetValue(), TempPath("flats"));
    EXPECT_EQ(dialog.m_flattenedText->GetValue(), TempPath("out"));
    EXPECT_TRUE(dialog.m_msbCheck->GetValue());
    EXPECT_EQ(dialog.GetSize(), wxSize(740, 270));
    const int result = RunModal(dialog, [&] {
        m_chooser = TempPath("other");
        Press(dialog.m_flattenedBrowse);
        EXPECT_EQ(dialog.m_flattenedFolder, TempPath("other"));
        dialog.m_msbCheck->SetValue(false);
        wxCommandEvent tick(wxEVT_CHECKBOX, lxFlatsDialog::kMsbId);
        tick.SetInt(0);
        dialog.m_msbCheck->ProcessWindowEvent(tick);
        if (LXHaveTool("import")) {
            EXPECT_TRUE(ShootDialog(dialog, m_root, "flats").IsOk());
        }
        Press(dialog.m_okButton);
    });
    EXPECT_EQ(result, 5100);
    EXPECT_EQ(dialog.m_msb, 0);

    wxGetApp().DestroyPictureList();
    wxGetApp().CreatePictureList();
    lxFlatsDialog none(m_frame);
    EXPECT_FALSE(none.Init());
}

}  // namespace
