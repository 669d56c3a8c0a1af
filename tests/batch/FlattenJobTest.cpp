// The flattening of selected pictures: the choice of flats file, the names of the flattened
// files, the statuses and their report, the overwrite question, and that no picture is ever
// changed or overwritten by it.

#include <wx/filefn.h>
#include <wx/filename.h>

#include "FlattenJobSupport.h"
#include "JobCloseSupport.h"

namespace {

using FlattenJobTest = LXFlattenFixture<LXBatchJobTest>;

// With a single flats file the numbers do not matter: Flat_9 serves both 001 and 3.
TEST_F(FlattenJobTest, OneFlatsFileServesEveryPicture)
{
    Picture("Shot_001.dng", true);
    Picture("Shot_3.dng", true);
    Flats("Flat_9.tif");
    const LXShownReport report = Run();
    EXPECT_EQ(report.title, "Flattening Results");
    EXPECT_EQ(report.lines, (std::vector<wxString>{Line("Shot_001_F.tif", "successfully processed."),
                                                   Line("Shot_3_F.tif", "successfully processed.")}));
    // Each sample is picture x flats mean / flats sample, with a mean of 100: 100 x 100 / 50 =
    // 200, 400 x 100 / 150 = 266.67, rounded to 267, and 40000 x 100 / 50 = 80000, held at 65535.
    // A black sample stays 0.
    const std::vector<std::uint16_t> expected = {200, 200, 300, 267, 65535, 0};
    for (const char* name : {"out/Shot_001_F.tif", "out/Shot_3_F.tif"}) {
        EXPECT_EQ(LXReadSamples(TempPath(name)), expected) << name;
        LXExpectOutsideReadersAccept(TempPath(name));
    }
    EXPECT_EQ(Status(8), wxString());
    const auto updates = Requests(LXDialogKind::Progress);
    // Two pictures give three updates: the opening one, the first picture's, and "Completed." in
    // place of the second's.
    ASSERT_EQ(updates.size(), 3u);
    EXPECT_EQ(updates[0].caption, "Flattening selected files");
    EXPECT_EQ(updates[1].text, "Shot_001.dng + Flat_9.tif = \nShot_001_F.tif");
    EXPECT_EQ(updates[2].text, "Completed.");
}

// Numbers are compared by value, so 001 finds Flat_1, while 3 finds nothing and is not given
// another file instead. Flat_2 is uniform and would leave the samples as they were, so a wrong
// choice for Shot_001 would show in its result.
TEST_F(FlattenJobTest, SeveralFlatsFilesAreMatchedByTheNumber)
{
    Picture("Shot_001.dng", true);
    Picture("Shot_3.dng", true);
    Flats("Flat_1.tif");
    Flats("Flat_2.tif", {1, 1, 1, 1, 1, 1});
    const LXShownReport report = Run();
    // A picture without a match has its line with an empty name, padded to the same width, and the
    // job still succeeds for the other.
    EXPECT_EQ(report.lines, (std::vector<wxString>{Line("Shot_001_F.tif", "successfully processed."),
                                                   Line("", "no associated flattening file.")}));
    EXPECT_EQ(LXReadSamples(TempPath("out/Shot_001_F.tif")), (std::vector<std::uint16_t>{200, 200, 300, 267, 65535, 0}));
    EXPECT_FALSE(wxFileName::FileExists(TempPath("out/Shot_3_F.tif")));
    const LXflatsSettings& unmatched = wxGetApp().GetPicture(1)->m_header.m_fileSettings.flats;
    EXPECT_EQ(unmatched.m_flattenMatch, 1);
    EXPECT_EQ(LXLoadNarrow(wxGetApp().GetPicture(0)->m_header.m_fileSettings.flats.m_flatsFile), "Flat_1.tif");
}

// Writing into the pictures' own folder is where a name could hit its source. A TIFF gets "_FF",
// DNG and zep names get "_F", so an R.dng and an R.tif side by side would give R_F.tif and
// R_FF.tif. A TIFF that already ends in "_F" gets one more "_F".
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
    // Run is not used because it writes to "out". The report handler has to be in place before the
    // job starts, as the report is shown inside the call.
    EndReportWhenShown(report);
    LXFlattenSelected(*m_frame, TempPath("flats"), TempPath("pics"), 0);
    // An assertion, because the loop indexes report.lines by case.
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

// Both flats are matched by number first and fail afterwards: Flat_1 is 4 x 2 against a 3 x 2
// picture, Flat_2 cannot be read. These lines name the flats file at fault, where a success names
// the flattened file.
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

// A and C have old results and B does not. One No covers both, without stopping B in between.
TEST_F(FlattenJobTest, NoToOverwritingKeepsEveryExistingFile)
{
    Picture("A.dng", true);
    Picture("B.dng", true);
    Picture("C.dng", true);
    Flats("Flat.tif");
    ASSERT_TRUE(MakeDirectories(TempPath("out")));
    // The samples 1 to 6 differ from any result of kPicture and kFlats, and the whole file is
    // compared below, so a rewrite would show.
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

// With msb set, results are held to 12 bits and moved up by four: 200 x 16 = 3200, 267 x 16 =
// 4272, and the overflowing 80000 becomes 4095 x 16 = 65520 instead of 65535.
TEST_F(FlattenJobTest, MsbStoresTwelveBitsShiftedUp)
{
    struct Case {
        std::uint8_t msb;
        std::vector<std::uint16_t> expected;
    };
    Picture("A.dng", true);
    Flats("Flat.tif");
    m_yesNo = {wxYES, wxYES};
    // The run with msb comes first, so the plain run after it also shows that neither the shift
    // nor its header bytes carry over. That second run finds A_F.tif already there and needs a
    // Yes.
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

// C is selected and D is merely the current picture, yet both are flattened; A and B are neither
// and are left out.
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
    // The range counts the two pictures to be flattened, not the four in the list; otherwise the
    // bar would stop short of its end.
    EXPECT_EQ(updates[0].maximum, 2);
    EXPECT_EQ(updates[2].value, 2);
    EXPECT_EQ(updates[2].text, "Completed.");
    EXPECT_FALSE(wxFileName::Exists(TempPath("out/A_1_F.tif")));
    EXPECT_TRUE(wxFileName::Exists(TempPath("out/D_1_F.tif")));
}

// The flats folder exists but is empty. The job is called directly, since a message takes the
// place of the progress and the report that Run waits for.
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

// A termination request (a logout) during the flattening ends it as a confirmed cancel does:
// after the picture in hand, without a question, nothing half-written; the close goes on once
// the job has returned.
TEST_F(FlattenJobTest, ATerminationRequestEndsTheJobAsItsCancelAndThenCloses)
{
    Picture("Shot_001.dng", true);
    Picture("Shot_002.dng", true);
    Picture("Shot_003.dng", true);
    Flats("Flat_9.tif");
    // Declared before Run so that the signals are installed while the job runs, and restored when
    // the test ends.
    LXCloseRequestDuringJob close(*m_frame);
    m_onProgress = [&](const LXDialogRequest& r) {
        // At value 1 the first picture is finished and the second not begun, which is why one
        // flattened file is expected below.
        if (r.value == 1)
            close.Send();
    };
    const LXShownReport report = Run();
    // Marks the job as returned before looking for the quit, so it has to follow Run; one quit is
    // expected, and none from inside the job.
    EXPECT_TRUE(close.QuitAfterTheJob());
    EXPECT_TRUE(Questions().empty());
    EXPECT_EQ(LXNamesIn(TempPath("out")), (std::vector<wxString>{"Shot_001_F.tif"}));
    EXPECT_EQ(LXReadSamples(TempPath("out/Shot_001_F.tif")), (std::vector<std::uint16_t>{200, 200, 300, 267, 65535, 0}));
    // The close may end the job before its report appears, so the title is checked if there is
    // one.
    if (report.shown) {
        EXPECT_EQ(report.title, "Flattening Results --- process cancelled");
    }
}

}  // namespace
