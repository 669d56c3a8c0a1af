// The File Info dialog on the screen, as the user meets it: values as long as their slots (as
// another program writes them) shown whole and kept by OK, typing stopped at the box's limit,
// "Save Data to Text File" through the real popup, and the picture of "Edit IPTC list".

#include <set>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "MetadataFixtures.h"
#include "common/LXRealMenu.h"
#include "common/LXScreenShots.h"
#include "engine/metadata/LXIptcEntry.h"
#include "ui/metadata/LXMetadataSeams.h"
#include "ui/metadata/lxDataTabs.h"
#include "ui/metadata/lxIPTCDialog.h"
#include "settings/DialogTestSupport.h"
#include "engine/settings/LXIptcMetaList.h"
#include "settings/PrefsFolderSupport.h"

namespace {

const wxString kByline(32, 'B');  // as long as the By-line slot
const wxString kDay = "20261130";

}  // namespace

class FileInfoRealFieldsTest : public PrefsFolderTest {
protected:
    void SetUp() override
    {
        PrefsFolderTest::SetUp();
        m_dialogs.Install();
        LXIptcMetaList list(wxGetApp().SetsFolder());
        list.SetPath();
        LXiptcMeta current{};
        LXStoreNarrow(current.m_name, "Current");
        LXSetIptcField(current, 0, kByline);
        LXSetIptcField(current, 6, kDay);
        current.m_current = 1;
        list.Append(current);
        ASSERT_TRUE(list.Write());
        m_previousRunner = LXSetModalRunner({});
    }
    void TearDown() override
    {
        LXSetModalRunner(m_previousRunner);
        m_dialogs.Uninstall();
        PrefsFolderTest::TearDown();
    }

    // Builds the dialog and shows it on the screen.
    static void ShowOnScreen(lxIPTCDialog& dialog)
    {
        ASSERT_TRUE(dialog.Init()) << dialog.InitError();
        dialog.Show();
        ASSERT_TRUE(LXWaitUntilMapped(dialog));
    }

    // The first box of the field that shows IPTC field `indx`, or null.
    static wxTextCtrl* BoxOf(lxIPTCDialog& dialog, int indx)
    {
        for (const lxDataTabs::Field& f : dialog.m_tabs->m_fields)
            if (dialog.m_tabs->m_fieldTable[f.laid.entry].Indx == indx)
                return f.boxes[0];
        return nullptr;
    }

    LXModalRunner m_previousRunner;
};

TEST_F(FileInfoRealFieldsTest, ValuesAsLongAsTheirSlotShowWholeAndOkKeepsThem)
{
    lxIPTCDialog dialog(nullptr, 0);
    ASSERT_NO_FATAL_FAILURE(ShowOnScreen(dialog));
    wxTextCtrl* byline = BoxOf(dialog, 0);
    wxTextCtrl* day = BoxOf(dialog, 6);
    ASSERT_NE(byline, nullptr);
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(byline->GetValue(), kByline);
    EXPECT_EQ(day->GetValue(), kDay) << "Day Entered is shown";
    Press(dialog.m_okButton);
    EXPECT_FALSE(dialog.IsShown()) << "OK ends the dialog";
    LXIptcMetaList stored(wxGetApp().SetsFolder());
    ASSERT_TRUE(stored.Load());
    EXPECT_EQ(LXGetIptcField(*stored.Item(0), 0), kByline) << "OK keeps the whole By-line";
}

// A box takes as many characters as its slot holds: typing into the By-line stops at its 32nd
// character, and OK stores all 32 (the slot is filled without a terminator). Once the 32nd was
// dropped without a sign.
TEST_F(FileInfoRealFieldsTest, TypingStopsAtWhatTheSlotHolds)
{
    lxIPTCDialog dialog(nullptr, 0);
    ASSERT_NO_FATAL_FAILURE(ShowOnScreen(dialog));
    wxTextCtrl* byline = BoxOf(dialog, 0);
    ASSERT_NE(byline, nullptr);
    const std::size_t limit = static_cast<std::size_t>(LXEntryLimit(dialog.m_tabs->m_fieldTable[0]));
    ASSERT_EQ(limit, 32u);
    byline->ChangeValue("");
    dialog.Raise();
    byline->SetFocus();
    ASSERT_TRUE(LXPumpEventsUntil([&] { return wxWindow::FindFocus() == byline; }, 20000));
    wxUIActionSimulator sim;
    sim.Text(std::string(limit + 5, 'k').c_str());
    ASSERT_TRUE(LXPumpEventsUntil([&] { return byline->GetValue().length() >= limit; }, 20000));
    LXPumpPendingEvents();
    EXPECT_EQ(byline->GetValue(), wxString(limit, 'k'));
    Press(dialog.m_okButton);
    LXIptcMetaList stored(wxGetApp().SetsFolder());
    ASSERT_TRUE(stored.Load());
    EXPECT_EQ(LXGetIptcField(*stored.Item(0), 0), wxString(limit, 'k'));
}

TEST_F(FileInfoRealFieldsTest, SaveDataToTextFileGivesATxtFile)
{
    lxIPTCDialog dialog(nullptr, 0);
    ASSERT_NO_FATAL_FAILURE(ShowOnScreen(dialog));
    LXDialogAnswer chosen;
    chosen.accepted = true;
    chosen.path = TempPath("plate data");
    m_dialogs.QueueAnswer(chosen);
    ASSERT_TRUE(LXPickPopupItem([&] { Press(dialog.m_functions); }, {"Save Data to Text File"}));
    EXPECT_TRUE(wxFileName::FileExists(TempPath("plate data.txt")));
    EXPECT_FALSE(wxFileName::FileExists(TempPath("plate data")));
    // A name that has it already keeps it as it is.
    chosen.path = TempPath("second.TXT");
    m_dialogs.QueueAnswer(chosen);
    ASSERT_TRUE(LXPickPopupItem([&] { Press(dialog.m_functions); }, {"Save Data to Text File"}));
    EXPECT_TRUE(wxFileName::FileExists(TempPath("second.TXT")));
}

TEST_F(FileInfoRealFieldsTest, TheEditIptcListButtonShowsItsPicture)
{
    LXApp& app = wxGetApp();
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    wxString err;
    app.LoadBitmaps(err);
    {
        lxIPTCDialog dialog(nullptr, 0);
        ASSERT_NO_FATAL_FAILURE(ShowOnScreen(dialog));
        wxBitmapButton* button = dialog.m_editSets;
        const wxImage screen = LXShootSettled([button] { return button->GetScreenRect(); });
        ASSERT_TRUE(screen.IsOk());
        wxRect rect = button->GetScreenRect();
        rect.Intersect(wxRect(0, 0, screen.GetWidth(), screen.GetHeight()));
        ASSERT_FALSE(rect.IsEmpty());
        const wxImage shot = screen.GetSubImage(rect);
        std::set<std::uint32_t> colours;
        const unsigned char* p = shot.GetData();
        for (int i = 0; i < shot.GetWidth() * shot.GetHeight(); ++i, p += 3)
            colours.insert(static_cast<std::uint32_t>(p[0] << 16 | p[1] << 8 | p[2]));
        EXPECT_GE(colours.size(), 4u) << "the button shows its picture, not a blank square";
    }
    app.ReleaseBitmaps();
}
