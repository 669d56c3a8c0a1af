// Shot numbers written into the chosen pictures (10370) and their lighting read back into the
// active N-shot table (10371).

#include <array>

#include <wx/filefn.h>

#include "ChangePropsTestSupport.h"
#include "engine/batch/LXChangeProps.h"
#include "engine/nshot/NShotRecords.h"

namespace {

class ShotNumbersTest : public LXChangeTest {
protected:
    void SetUp() override
    {
        LXChangeTest::SetUp();
        // Single choices are answered from m_choice; everything else as the batch fixture does.
        m_batchSink = LXSetDialogSink({});
        LXSetDialogSink([this](const LXDialogRequest& r) {
            if (r.kind == LXDialogKind::SingleChoice) {
                m_requests.push_back(r);
                LXDialogAnswer a;
                a.selection = m_choice;
                a.accepted = m_choice >= 0;
                return a;
            }
            return m_batchSink(r);
        });
        LXApp& app = wxGetApp();
        for (NShotTable& t : app.m_nshotTables)
            t.isCurrent = 0;
        app.m_nshotTables[3].isCurrent = 1;
        for (int s = 0; s < kNShotShots; ++s)
            for (int l = 0; l < kNShotPanels; ++l) {
                app.m_nshotTables[3].shotLight[s].duration[l] = 9.0;
                app.m_nshotTables[3].shotLight[s].power[l] = 99.0;
            }
    }
    void TearDown() override
    {
        LXSetDialogSink(std::move(m_batchSink));
        wxGetApp().m_nshotTables[3].isCurrent = 0;
        LXChangeTest::TearDown();
    }

    void AddNamed(const wxString& name, bool selected, const wxString& lighting = wxString())
    {
        LXPictureRecipe s;
        s.file = "raw/" + name + ".dng";
        AddRecipe(s, selected);
        LXStoreNarrow(Picture(wxGetApp().PictureCount() - 1).m_header.m_exif.m_exifSpectralLighting, lighting);
    }

    const NShotLighting& Shot(int s) const { return wxGetApp().m_nshotTables[3].shotLight[s]; }

    std::vector<wxString> ProgressTexts() const
    {
        std::vector<wxString> texts;
        for (const LXDialogRequest& r : Requests(LXDialogKind::Progress))
            texts.push_back(r.text);
        return texts;
    }

    int m_choice = 0;
    LXDialogSink m_batchSink;
};

// The current picture and the selected ones are numbered 1, 2, 3 in list order, with the total,
// in memory and in their files; a picture without develop settings takes no number but counts.
TEST_F(ShotNumbersTest, ChosenPicturesAreNumberedInListOrder)
{
    AddNamed("A", false);  // current
    AddNamed("B", true);
    AddNamed("C", false);
    AddNamed("D", true);
    const std::vector<std::uint8_t> c = LXFileBytes(TempPath("raw/C.dng"));
    Command(10370);
    const std::pair<int, int> want[] = {{0, 1}, {1, 2}, {3, 3}};
    for (const auto& [index, number] : want) {
        SCOPED_TRACE(index);
        EXPECT_EQ(Picture(index).m_header.m_params->shotCount, number);
        EXPECT_EQ(Picture(index).m_header.m_params->shotTotal, 3);
        const auto h = FileHeader(wxString::Format("raw/%c.dng", 'A' + index));
        EXPECT_EQ(h->m_params->shotCount, number);
        EXPECT_EQ(h->m_params->shotTotal, 3);
    }
    EXPECT_EQ(LXFileBytes(TempPath("raw/C.dng")), c);
    const std::vector<wxString> progress = ProgressTexts();
    EXPECT_EQ(std::count(progress.begin(), progress.end(), "Completed."), 1);
    EXPECT_EQ(progress.back(), "Completed.");

    // Without develop settings B is passed over: A and D are 1 and 2 of 3, and "Completed." is
    // never shown.
    m_requests.clear();
    LXFreeParams(Picture(1).m_header.m_params);
    Picture(1).m_header.m_params = nullptr;
    Command(10370);
    EXPECT_EQ(Picture(0).m_header.m_params->shotCount, 1);
    EXPECT_EQ(Picture(3).m_header.m_params->shotCount, 2);
    EXPECT_EQ(FileHeader("raw/D.dng")->m_params->shotCount, 2);
    EXPECT_EQ(Picture(3).m_header.m_params->shotTotal, 3);
    const std::vector<wxString> again = ProgressTexts();
    EXPECT_EQ(std::count(again.begin(), again.end(), "Completed."), 0);
}

// A picture whose file cannot take its number keeps its old one and is named.
TEST_F(ShotNumbersTest, AFailedPictureKeepsItsNumberAndIsNamed)
{
    AddNamed("A", false);
    AddNamed("B", true);
    Picture(1).m_header.m_params->shotCount = 7;
    ASSERT_TRUE(wxRemoveFile(TempPath("raw/B.dng")));
    LXShownReport report;
    EndReportWhenShown(report);
    Command(10370);
    ASSERT_TRUE(report.shown);
    ASSERT_EQ(report.lines.size(), 1u);
    EXPECT_TRUE(report.lines[0].StartsWith("B.dng: ")) << report.lines[0];
    EXPECT_EQ(Picture(1).m_header.m_params->shotCount, 7);
    EXPECT_EQ(Picture(0).m_header.m_params->shotCount, 1);
}

// Numbers are single bytes: 256 pictures are refused before any is touched.
TEST_F(ShotNumbersTest, MoreThan255PicturesAreRefused)
{
    AddNamed("A", true);
    const wxString path = TempPath("raw/A.dng");
    for (int i = 1; i < 256; ++i)
        AddPicture(path, true);
    const std::vector<std::uint8_t> bytes = LXFileBytes(path);
    Command(10370);
    const std::vector<LXDialogRequest> messages = Requests(LXDialogKind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.Contains("255"));
    EXPECT_TRUE(Requests(LXDialogKind::Progress).empty());
    EXPECT_EQ(LXFileBytes(path), bytes);
}

// The example lighting at list position 2 gives shot 2 its two lights; with "All files" every
// picture's shot is set for the lights of the last picture's text, the missing ones to 0.
TEST_F(ShotNumbersTest, LightingIsReadBackIntoTheActiveTable)
{
    AddNamed("A", false, "(A, 1.000s, 10.0%) ");
    AddNamed("B", false, "(A, 2.000s, 20.0%) (B, 3.000s, 30.0%) (C, 4.000s, 40.0%) ");
    AddNamed("C", false, "(A, 0.500s, 50.0%) (B, 0.250s, Max) ");
    m_choice = 0;
    Command(10371);
    const std::vector<LXDialogRequest> asked = Requests(LXDialogKind::SingleChoice);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, "Extract Exif data from files");
    EXPECT_EQ(asked[0].text, "Choose files");
    EXPECT_EQ(asked[0].choices, wxArrayString(2, std::array<wxString, 2>{"All files", "Selected files"}.data()));
    EXPECT_DOUBLE_EQ(Shot(2).duration[0], 0.5);
    EXPECT_DOUBLE_EQ(Shot(2).power[0], 50.0);
    EXPECT_DOUBLE_EQ(Shot(2).duration[1], 0.25);
    EXPECT_DOUBLE_EQ(Shot(2).power[1], 100.0);
    // Two lights, as the last picture's text has: A's second light becomes 0, B's third stays.
    EXPECT_DOUBLE_EQ(Shot(0).duration[0], 1.0);
    EXPECT_DOUBLE_EQ(Shot(0).duration[1], 0.0);
    EXPECT_DOUBLE_EQ(Shot(0).power[1], 0.0);
    EXPECT_DOUBLE_EQ(Shot(1).duration[1], 3.0);
    EXPECT_DOUBLE_EQ(Shot(1).duration[2], 9.0);
    EXPECT_DOUBLE_EQ(Shot(3).duration[0], 9.0);  // no picture there
}

// "Selected files" changes only the chosen pictures' shots; Cancel changes nothing.
TEST_F(ShotNumbersTest, SelectedFilesAndCancel)
{
    AddNamed("A", false, "(A, 1.000s, 10.0%) ");   // current
    AddNamed("B", false, "(A, 2.000s, 20.0%) ");
    AddNamed("C", true, "(A, 3.000s, Max) (B, 0.125s, 5.0%) ");
    m_choice = -1;
    Command(10371);
    EXPECT_DOUBLE_EQ(Shot(0).duration[0], 9.0);
    m_choice = 1;
    Command(10371);
    EXPECT_DOUBLE_EQ(Shot(0).duration[0], 1.0);
    EXPECT_DOUBLE_EQ(Shot(0).duration[1], 0.0);
    EXPECT_DOUBLE_EQ(Shot(1).duration[0], 9.0);
    EXPECT_DOUBLE_EQ(Shot(1).power[1], 99.0);
    EXPECT_DOUBLE_EQ(Shot(2).power[0], 100.0);
    EXPECT_DOUBLE_EQ(Shot(2).duration[1], 0.125);
}

// Pictures past the table's twenty shots are left out; without an active table nothing is asked.
TEST_F(ShotNumbersTest, PicturesPastTheTableAndNoActiveTable)
{
    AddNamed("A", false, "(A, 1.000s, 10.0%) ");
    const wxString path = TempPath("raw/A.dng");
    for (int i = 1; i < 21; ++i) {
        AddPicture(path, false);
        LXStoreNarrow(Picture(i).m_header.m_exif.m_exifSpectralLighting,
                      wxString::Format("(A, %d.000s, 10.0%%) ", i + 1));
    }
    Command(10371);
    EXPECT_DOUBLE_EQ(Shot(19).duration[0], 20.0);
    EXPECT_DOUBLE_EQ(Shot(0).duration[0], 1.0);

    m_requests.clear();
    wxGetApp().m_nshotTables[3].isCurrent = 0;
    Command(10371);
    EXPECT_TRUE(Requests(LXDialogKind::SingleChoice).empty());
}

}  // namespace
