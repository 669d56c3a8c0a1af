// Renaming and renumbering the selected pictures: the two dialogs' fields as the user types into
// them, and the Pictures menu commands run on real picture files in a temporary folder.

#include <algorithm>

#include <wx/checkbox.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "DialogsTestSupport.h"
#include "common/LXRawFixtures.h"
#include "ui/dialogs/lxFileRename.h"
#include "ui/dialogs/lxFileRenumb.h"
#include "common/LXTypeKeys.h"
#include "ground/platform/LXNarrowText.h"
#include "ui/viewer/lxSideThumb.h"
#include "ui/viewer/lxSideWindow.h"

namespace {

// Fixture for both dialogs: tests list real files with Open, run a command, then compare the
// folder with what FilesOnDisk returns. Three digits and numeric suffixes are the starting
// settings, and a test that needs others overwrites them before it makes its dialog.
class RenameDialogsTest : public LXDialogsTest {
protected:
    void SetUp() override
    {
        LXDialogsTest::SetUp();
        // The closing slash matters, because file names are appended to m_folder directly.
        m_folder = m_root + "/shots/";
        // With wxPATH_MKDIR_FULL missing parent folders are made too, and a folder that already
        // exists counts as success.
        ASSERT_TRUE(wxFileName::Mkdir(m_folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        LXfileSettings& s = wxGetApp().m_fileSettings;
        s.digitCount = 3;
        s.letterSuffix = 0;
    }

    // A picture file of the shots folder, listed as an open picture; marked when selected.
    LXpicture* Open(const wxString& name, bool selected = false)
    {
        // Eight samples are enough, since the tests look at names. The file must still be a real
        // one, because its header is read back below.
        LXRawFixture raw(4, 2, LXRampSamples(4, 2));
        EXPECT_EQ(raw.Write(m_folder + name), LXFE_OK);
        LXpicture picture;
        EXPECT_TRUE(LXNamePicture(picture, m_folder + name));
        EXPECT_EQ(ReadHeaderOnly(&picture, &picture.m_header), LXFE_OK);
        picture.m_marked = selected ? 1 : 0;
        // The local record is appended to the program's list, and the caller gets the list's own
        // entry. Indexes therefore follow the order of the Open calls: the first picture opened is
        // 0.
        wxGetApp().AppendPicture(picture, 0);
        return wxGetApp().GetPicture(wxGetApp().PictureCount() - 1);
    }

    // Bare names in a fixed order. The comparison is by character code, so capitals come first:
    // "Plate_008.tif" stands before "other_001.tif".
    std::vector<wxString> FilesOnDisk() const
    {
        wxArrayString files;
        // Without wxDIR_DIRS the search stays in this one folder; it returns full paths, which are
        // cut to names below.
        wxDir::GetAllFiles(m_folder, &files, wxEmptyString, wxDIR_FILES);
        std::vector<wxString> names;
        for (const wxString& f : files)
            names.push_back(wxFileName(f).GetFullName());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Types text into a field as the user does: the field's text event follows.
    static void Type(wxTextCtrl* field, const wxString& text) { field->SetValue(text); }

    // Full path of the picture folder, ending in a slash.
    wxString m_folder;
};

// With an empty picture list both commands must arrive at their handler and yet open nothing.
TEST_F(RenameDialogsTest, WithoutPicturesNeitherCommandShowsItsDialog)
{
    // A dialog that did open would be cancelled at once, so the failure shows as a count and not
    // as a test that waits for a user.
    LXWhenModal<lxFileRename> rename([](lxFileRename& d) { d.EndModal(wxID_CANCEL); });
    LXWhenModal<lxFileRenumb> renumber([](lxFileRenumb& d) { d.EndModal(wxID_CANCEL); });
    // Sent by the thumbnail pane's popup ("Rename/Renumber selected pictures"), which does not
    // look at the menu's state.
    Record(false);
    // The popup's two items are expected to come out as commands 10038 and 10039, the ones the
    // later tests post to open the dialogs.
    for (int item : {20006, 20007}) {
        wxCommandEvent choice(wxEVT_MENU, item);
        m_frame->m_sideWindow->Thumbnails()->GetEventHandler()->ProcessEvent(choice);
    }
    // Pending events are worked off before anything is counted; a command still waiting would make
    // the zero counts below meaningless.
    Drain();
    wxTheApp->Yield(true);
    // Shows that each command was handled exactly once, so the zero dialogs are a decision of the
    // handler and not a lost event.
    EXPECT_EQ(HandlersFor(wxEVT_MENU, 10038), std::vector<std::string>{"LXFrame::OnPicturesMenu"});
    EXPECT_EQ(HandlersFor(wxEVT_MENU, 10039), std::vector<std::string>{"LXFrame::OnPicturesMenu"});
    EXPECT_EQ(rename.Shown(), 0);
    EXPECT_EQ(renumber.Shown(), 0);
}

// A name without an underscore proposes nothing. Only the last underscore counts, so "a_b_12.dng"
// gives "a_b", and a dot before it stays, as in "x.y_3.tif".
TEST_F(RenameDialogsTest, TheProposedNameIsTheFileNameUpToItsLastUnderscore)
{
    struct Case {
        const char* file;
        const char* proposed;
    };
    for (const Case& c : {Case{"plate_007.tif", "plate"}, Case{"IMG1234.tif", ""}, Case{"a_b_12.dng", "a_b"},
                          Case{"x.y_3.tif", "x.y"}, Case{"noext_5", "noext"}})
        EXPECT_EQ(LXRenameProposal(c.file), c.proposed) << c.file;
}

// For 2, 3 and 5 digits, the kept characters, the underscore and the digits add up to 63: 59 + 1 +
// 3, or 57 + 1 + 5. An unknown count reserves room for the underscore alone, which leaves 62. A
// separate limit of 63 bytes applies to longer encodings, where a 32nd two-byte character would
// make 64.
TEST_F(RenameDialogsTest, TheNameFieldKeepsWhatTheCapturedNameCanHold)
{
    struct Case {
        std::int16_t digits;
        wxString typed;
        std::size_t kept;  // characters
    };
    const wxString e = wxString::FromUTF8("\xc3\xa9");  // two bytes in UTF-8
    const Case cases[] = {
        {3, wxString('n', 70), 59}, {5, wxString('n', 70), 57}, {2, wxString('n', 70), 60},
        {0, wxString('n', 70), 59},  // 0 counts as 3
        {9, wxString('n', 70), 62},  // a count the namers do not know
        {3, wxString('n', 20), 20},
        {3, wxString(e[0], 40), 31},  // 63 bytes at most: 31 two-byte characters
    };
    for (const Case& c : cases) {
        // Set before the dialog exists, and a new dialog is made for each case, so no limit
        // carries over from the one before.
        wxGetApp().m_fileSettings.digitCount = c.digits;
        lxFileRename dialog(m_frame, "Rename selected files");
        ASSERT_TRUE(dialog.CreateControls("plate"));
        EXPECT_EQ(dialog.m_nameField->GetValue(), "plate");
        Type(dialog.m_nameField, c.typed);
        EXPECT_EQ(dialog.m_nameField->GetValue(), c.typed.Left(c.kept)) << c.digits << " " << c.typed.length();
        // Checked only when something was cut: the user must be able to go on typing behind the
        // last kept character.
        if (c.kept < c.typed.length()) {
            EXPECT_EQ(dialog.m_nameField->GetInsertionPoint(), static_cast<long>(c.kept)) << "at the end of the cut name";
        }
    }
}

TEST_F(RenameDialogsTest, EnterAcceptsTheNameAsOkDoes)
{
    lxFileRename dialog(m_frame, "Rename selected files");
    ASSERT_TRUE(dialog.CreateControls("plate"));
    EXPECT_EQ(dialog.GetSize(), wxSize(635, 140));
    EXPECT_EQ(dialog.m_nameField->GetForegroundColour(), wxGetApp().m_warningColour);
    const int result = RunModal(dialog, [&] {
        Type(dialog.m_nameField, "harbour");
        // The event is built by hand and sent through the field, from where a command event climbs
        // to the dialog, so a handler at either level can answer it.
        wxCommandEvent enter(wxEVT_TEXT_ENTER, lxFileRename::kNameId);
        enter.SetEventObject(dialog.m_nameField);
        dialog.m_nameField->ProcessWindowEvent(enter);
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(dialog.m_newName, "harbour");
}

// Picture 0 is current but unmarked, picture 1 is marked and picture 2 is neither, so the expected
// names show that the command takes the first two and leaves the third.
TEST_F(RenameDialogsTest, RenameMovesTheCurrentAndSelectedFilesAndCanSaveTheName)
{
    LXApp& app = wxGetApp();
    Open("plate_007.tif");
    Open("plate_008.tif", true);
    Open("other_001.tif");
    app.m_currentPicture = 0;
    // Both values differ from what saving the name should leave, so the checks after the dialog
    // can tell that they were written.
    LXStoreNarrow(app.m_fileSettings.fileBaseName, "before");
    app.m_fileSettings.fileIptcSource = 1;
    wxString proposed;
    LXWhenModal<lxFileRename> when([&](lxFileRename& d) {
        proposed = d.m_nameField->GetValue();
        EXPECT_EQ(d.m_nameField->GetStringSelection(), proposed) << "the proposal is selected";
        Type(d.m_nameField, "Plate");  // only the case differs: another name on this file system
        d.m_saveBox->SetValue(true);
        // SetValue on a check box sends no event, so the tick is sent separately for the dialog to
        // notice it.
        wxCommandEvent tick(wxEVT_CHECKBOX, lxFileRename::kSaveNameId);
        tick.SetInt(1);
        d.ProcessWindowEvent(tick);
        Press(d.m_okButton);
    });
    PostMenu(10038);
    ASSERT_EQ(when.Shown(), 1);
    EXPECT_EQ(proposed, "plate");
    EXPECT_EQ(FilesOnDisk(), (std::vector<wxString>{"Plate_007.tif", "Plate_008.tif", "other_001.tif"}));
    // The list entry has to follow the file on disk, and the number behind the underscore is kept.
    EXPECT_EQ(LXLoadNarrow(app.GetPicture(0)->m_fileName), "Plate_007.tif");
    EXPECT_EQ(LXLoadNarrow(app.m_fileSettings.fileBaseName), "Plate");
    EXPECT_EQ(app.m_fileSettings.fileIptcSource, 0);
    // The renamed file is still a picture file the outside readers take.
    LXExpectOutsideReadersAccept(m_folder + "Plate_007.tif");

    // The proposal accepted unchanged, or Cancel: nothing is renamed and nothing saved.
    LXStoreNarrow(app.m_fileSettings.fileBaseName, "kept");
    // Saving is switched on in both rounds, through the box and the flag, so it is the unchanged
    // name or the Cancel that keeps "kept" in place.
    for (const bool ok : {true, false}) {
        LXWhenModal<lxFileRename> again([&](lxFileRename& d) {
            d.m_saveBox->SetValue(true);
            d.m_saveName = 1;
            if (ok)
                Press(d.m_okButton);
            else
                d.EndModal(wxID_CANCEL);
        });
        PostMenu(10038);
        ASSERT_EQ(again.Shown(), 1);
        EXPECT_EQ(FilesOnDisk(), (std::vector<wxString>{"Plate_007.tif", "Plate_008.tif", "other_001.tif"}));
        EXPECT_EQ(LXLoadNarrow(app.m_fileSettings.fileBaseName), "kept");
    }
}

// Numbers are held between 1 and the largest the digit count can write: 5000 becomes 999 with
// three digits and 99 with two. Letters are held between A and Z by character code, so "5", which
// lies below A, becomes A and "[", just above Z, becomes Z. Text behind a valid start is dropped.
TEST_F(RenameDialogsTest, RenumberFieldKeepsANumberOfTheDigitsOrOneLetter)
{
    struct Case {
        bool letters;
        const char* typed;
        const char* shown;
        const char* value;
        std::int16_t digits = 3;
    };
    const Case cases[] = {
        {false, "0", "1", "1"},       {false, "5000", "999", "999"}, {false, "42", "42", "42"},
        {false, "12a", "12", "12"},   {false, "", "", ""},           {true, "q", "q", "q"},
        {true, "5", "A", "A"},        {true, "[", "Z", "Z"},         {true, "Kx", "K", "K"},
        {true, " k", " k", ""},       {true, "", "", ""},
        {false, "5000", "999", "999", 0},      // 0 digits count as 3
        {false, "5000", "99", "99", 2},        {false, "123456", "99999", "99999", 5},
        {false, "50", "9", "9", 7},            // a count the namers do not know allows 9
    };
    for (const Case& c : cases) {
        wxGetApp().m_fileSettings.digitCount = c.digits;
        // The dialog takes its mode from this setting. Its two radio buttons only show the mode
        // and stay disabled.
        wxGetApp().m_fileSettings.letterSuffix = c.letters ? 1 : 0;
        lxFileRenumb dialog(m_frame, "Renumber selected files");
        ASSERT_TRUE(dialog.CreateControls(wxString()));
        EXPECT_EQ(dialog.m_alphaRadio->GetValue(), c.letters);
        EXPECT_FALSE(dialog.m_alphaRadio->IsEnabled());
        EXPECT_FALSE(dialog.m_numericRadio->IsEnabled());
        Type(dialog.m_startField, "7");  // a value first, so that an emptied field shows it is dropped
        Type(dialog.m_startField, c.typed);
        EXPECT_EQ(dialog.m_startField->GetValue(), c.shown) << c.typed;
        // The value is checked apart from the text because they can differ: " k" stays visible but
        // yields no value.
        EXPECT_EQ(dialog.m_value, c.value) << c.typed;
    }
}

// The marked pictures 0 and 2 and the current picture 1 take part; b_004 is neither and must keep
// its name throughout.
TEST_F(RenameDialogsTest, RenumberRunsOnTheSelectedFilesFromTheValueShown)
{
    LXApp& app = wxGetApp();
    Open("a_007.dng", true);
    Open("a_009.dng");
    Open("a_010.dng", true);
    Open("b_004.dng");
    app.m_currentPicture = 1;
    // Runs the command once and presses OK. When untouched is set, the typed text is ignored and
    // the field gets no event at all.
    auto renumber = [&](const char* typed, bool untouched = false) {
        LXWhenModal<lxFileRenumb> when([&](lxFileRenumb& d) {
            if (!untouched)
                Type(d.m_startField, typed);
            Press(d.m_okButton);
        });
        PostMenu(10039);
        EXPECT_EQ(when.Shown(), 1);
    };
    renumber("", true);  // OK without typing renumbers nothing
    EXPECT_EQ(FilesOnDisk(), (std::vector<wxString>{"a_007.dng", "a_009.dng", "a_010.dng", "b_004.dng"}));
    {
        LXWhenModal<lxFileRenumb> emptied([&](lxFileRenumb& d) {
            Type(d.m_startField, "5");
            Type(d.m_startField, "");  // typed, then emptied again
            Press(d.m_okButton);
        });
        PostMenu(10039);
        EXPECT_EQ(emptied.Shown(), 1);
    }
    EXPECT_EQ(FilesOnDisk(), (std::vector<wxString>{"a_007.dng", "a_009.dng", "a_010.dng", "b_004.dng"}));
    // Three files take part, so the numbers run 1, 2, 3. Only the resulting names are checked, not
    // which file received which.
    renumber("0");  // shown as 1
    EXPECT_EQ(FilesOnDisk(), (std::vector<wxString>{"a_001.dng", "a_002.dng", "a_003.dng", "b_004.dng"}));

    // Letter mode, from a lower-case letter: the letters run on in lower case.
    for (int i = 0; i < 3; ++i)
        app.GetPicture(i)->m_marked = 1;
    // The letter mode is set in the program's settings and also in the header of the current
    // picture.
    app.m_fileSettings.letterSuffix = 1;
    app.GetPicture(app.m_currentPicture)->m_header.m_fileSettings.letterSuffix = 1;
    renumber("q");
    EXPECT_EQ(FilesOnDisk(), (std::vector<wxString>{"a_q.dng", "a_r.dng", "a_s.dng", "b_004.dng"}));
}

// Real keys: a number typed into Renumber's field and Return pressed there renumbers from that
// number, as OK does (Return answered the default Cancel, and nothing happened without a word).
TEST_F(RenameDialogsTest, ReturnInRenumbersFieldRenumbers)
{
    Open("a_007.dng", true);
    Open("a_009.dng");
    wxGetApp().m_currentPicture = 1;
    // The handler drives the open dialog with real key presses, so focus and the default button
    // take part, unlike in a test that sends the event itself.
    LXWhenModal<lxFileRenumb> when([&](lxFileRenumb& d) {
        ASSERT_EQ(LXTypeOver(d.m_startField, "3"), "3");
        LXPressKey(WXK_RETURN);
        LXPumpEventsUntil([&] { return !d.IsModal(); }, 10000);
        // If Return did not close the dialog it is cancelled here, so the test ends and fails on
        // the file names.
        if (d.IsModal())
            d.EndModal(wxID_CANCEL);
    });
    PostMenu(10039);
    EXPECT_EQ(when.Shown(), 1);
    EXPECT_EQ(FilesOnDisk(), (std::vector<wxString>{"a_003.dng", "a_004.dng"}));
}

// Counts the usable pictures of the two dialogs; the count is checked only where the "import" tool
// is present.
TEST_F(RenameDialogsTest, BothDialogsArePhotographed)
{
    int shots = 0;
    lxFileRename rename(m_frame, "Rename selected files");
    rename.CreateControls("plate");
    RunModal(rename, [&] {
        shots += ShootDialog(rename, ShotFolder(), "rename").IsOk();
        rename.EndModal(wxID_CANCEL);
    });
    // Set before the dialog is made, so it is pictured in letter mode, where the "5" typed below
    // turns into "A".
    wxGetApp().m_fileSettings.letterSuffix = 1;
    lxFileRenumb renumber(m_frame, "Renumber selected files");
    renumber.CreateControls(wxString());
    RunModal(renumber, [&] {
        Type(renumber.m_startField, "5");
        shots += ShootDialog(renumber, ShotFolder(), "renumber").IsOk();
        renumber.EndModal(wxID_CANCEL);
    });
    if (LXHaveTool("import")) {
        EXPECT_EQ(shots, 2);
    }
}

}  // namespace
