// The read-IPTC-data dialog: the chosen file, and the prepend option and characters it keeps
// in the preferences (and, with them, in the preferences file).

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "DialogTestSupport.h"
#include "PrefsFolderSupport.h"
#include "ground/platform/LXNarrowText.h"
#include "ui/settings/lxReadIPTCData.h"

namespace {

// Runs the dialog against the application's own preference fields, with its buttons pressed by
// events and its file chooser answered from a queue. Tests put values into the preferences, create
// the controls, which pick those values up, and then compare the fields byte for byte after OK or
// Cancel. The last test carries the values on through the preferences file and back into a second
// dialog. The characters live in a 16-byte field, so at most 15 bytes of UTF-8 and a terminator
// fit, and the limit counts bytes, not characters.
std::string FieldBytes(const char (&field)[16])
{
    return std::string(field, 16);
}

// An empty path stands for a cancelled chooser, so one string in a table of steps says both what
// was chosen and whether anything was.
LXDialogAnswer Chosen(const wxString& path)
{
    LXDialogAnswer a;
    a.accepted = !path.empty();
    a.path = path;
    return a;
}

}  // namespace

// Takes over the fixture unchanged: the preferences are at their fixed defaults before each test
// and are put back to them afterwards, so values stored by one test do not reach the next.
class ReadIptcDialogTest : public PrefsFolderTest {};

TEST_F(ReadIptcDialogTest, ControlsStartFromThePreferences)
{
    LXApp& app = wxGetApp();
    struct Case {
        const char* name;
        std::uint8_t option;
        const char* chars;
    };
    // Fifteen bytes is the longest text that still leaves room for the terminator, so it must come
    // back whole.
    const Case cases[] = {
        {"defaults: off, nothing", 0, ""},
        {"stored by an earlier OK", 1, "ABC_"},
        {"fifteen bytes", 1, "123456789012345"},
    };
    for (const Case& c : cases) {
        // Set before the dialog is made, because the controls take their starting values from the
        // preferences.
        app.m_iptcPrependAfterRead = c.option;
        LXStoreNarrow(app.m_iptcPrependChars, c.chars);
        lxReadIPTCData dialog(nullptr);
        ASSERT_TRUE(dialog.CreateControls());
        EXPECT_EQ(dialog.GetTitle(), "Read IPTC Data Text File");
        EXPECT_EQ(dialog.m_prependCheck->GetValue(), c.option != 0) << c.name;
        EXPECT_EQ(dialog.m_prependText->GetValue(), c.chars) << c.name;
        EXPECT_TRUE(dialog.m_path.empty()) << c.name;
        EXPECT_TRUE(dialog.m_fileText->GetValue().empty()) << c.name;
        // The field only displays the choice; the path is set through the browse button.
        EXPECT_FALSE(dialog.m_fileText->IsEditable()) << c.name;
        EXPECT_EQ(dialog.m_prependCheck->GetLabel(), "After reading, prepend file name with the following chars");
        EXPECT_EQ(dialog.m_fileLabel->GetLabel(), "IPTC text file to read");
        EXPECT_EQ(dialog.m_browseButton->GetId(), 8001);
        EXPECT_EQ(dialog.m_browseButton->GetToolTipText(), "Select Text Data File");
        EXPECT_TRUE(dialog.m_browseButton->GetBitmapLabel().IsOk());
        EXPECT_EQ(dialog.m_prependText->GetId(), 3022);
        EXPECT_EQ(dialog.m_prependText->GetBackgroundColour(), wxColour(228, 228, 228));
        EXPECT_EQ(dialog.m_fileText->GetBackgroundColour(), wxColour(228, 228, 228));
        EXPECT_EQ(dialog.GetDefaultItem(), dialog.m_okButton);
    }
}

TEST_F(ReadIptcDialogTest, OkStoresAtMostFifteenBytesAndCancelNothing)
{
    LXApp& app = wxGetApp();
    const wxString twenty = "ABCDEFGHIJKLMNOPQRST";
    const wxString oe = wxString::FromUTF8("\xC3\xB6");  // two bytes
    wxString eightOe, sevenOe;
    for (int i = 0; i < 8; ++i)
        eightOe += oe;
    for (int i = 0; i < 7; ++i)
        sevenOe += oe;
    struct Case {
        const char* name;
        wxString typed;
        bool tick;
        bool ok;
        wxString kept;  // what the field shows and, after OK, the preferences hold
        std::uint8_t option;
    };
    // Eight two-byte characters take 16 bytes, one too many. Seven take 14, and the 15th byte
    // stays unused because it would hold half a character.
    const Case cases[] = {
        {"20 typed characters: the first 15", twenty, true, true, twenty.Left(15), 1},
        {"short text, option off", "XY_", false, true, "XY_", 0},
        {"eight two-byte characters: seven fit in 15 bytes", eightOe, true, true, sevenOe, 1},
        {"empty text", wxString(), true, true, wxString(), 1},
        {"Cancel after changing both: nothing stored", "NEW", true, false, "NEW", 0},
    };
    for (const Case& c : cases) {
        // Every round starts from option 0 and the text "old", so a stored value can't be left
        // over from the round before, and Cancel has something recognisable to preserve.
        app.m_iptcPrependAfterRead = 0;
        LXStoreNarrow(app.m_iptcPrependChars, "old");
        lxReadIPTCData dialog(nullptr);
        ASSERT_TRUE(dialog.CreateControls());
        // The press ends the dialog itself. Were a button not to close it, RunModal would return
        // kStillOpen and the comparison below would fail instead of the test hanging.
        const int result = RunModal(dialog, [&] {
            dialog.m_prependText->SetValue(c.typed);
            dialog.m_prependCheck->SetValue(c.tick);
            Press(c.ok ? dialog.m_okButton : dialog.m_cancelButton);
        });
        EXPECT_EQ(result, c.ok ? wxID_OK : wxID_CANCEL) << c.name;
        // The field itself holds the shortened text, so the user sees what is stored; after Cancel
        // it still shows the typed text, though none of it was kept.
        EXPECT_EQ(dialog.m_prependText->GetValue(), c.kept) << c.name;
        if (c.ok) {
            EXPECT_EQ(app.m_iptcPrependAfterRead, c.option) << c.name;
            std::string expected(c.kept.utf8_str());
            // Pads the expected text with zeros to the full field. With the empty text all 16
            // bytes must be zero, so a remainder of "old" behind a new terminator would fail.
            expected.resize(16, '\0');
            EXPECT_EQ(FieldBytes(app.m_iptcPrependChars), expected) << c.name;
        } else {
            EXPECT_EQ(app.m_iptcPrependAfterRead, 0) << c.name;
            EXPECT_EQ(LXLoadNarrow(app.m_iptcPrependChars), "old") << c.name;
        }
    }
}

TEST_F(ReadIptcDialogTest, BrowseChoosesTheFileAndCancellingKeepsTheChoice)
{
    const wxString first = wxGetApp().m_iptcFolder + "client one.txt";
    // Lies outside the IPTC folder and has an upper-case extension, to show that neither is
    // required of a chosen file.
    const wxString second = TempPath("elsewhere/second.TXT");
    lxReadIPTCData dialog(nullptr);
    ASSERT_TRUE(dialog.CreateControls());
    const struct {
        const char* name;
        wxString answer;  // empty: the chooser is cancelled
        wxString path;
        wxString shown;
    } steps[] = {
        {"cancelled before any choice", wxString(), wxString(), wxString()},
        {"first file", first, first, "client one.txt"},
        {"cancelled: the first stays", wxString(), first, "client one.txt"},
        {"second file replaces it", second, second, "second.TXT"},
    };
    // One dialog goes through all the steps, so what a step expects after a cancel is the choice
    // made by the step before.
    for (const auto& s : steps) {
        m_dialogs.Clear();
        // The answer has to be waiting before the press, since the chooser is asked for while the
        // button's event is being handled.
        m_dialogs.QueueAnswer(Chosen(s.answer));
        Press(dialog.m_browseButton);
        ASSERT_EQ(m_dialogs.Requests().size(), 1u) << s.name;
        const LXDialogRequest& r = m_dialogs.Requests()[0];
        EXPECT_EQ(r.kind, LXDialogKind::FileOpen) << s.name;
        EXPECT_EQ(r.caption, "Select IPTC Data File") << s.name;
        // Also holds for the steps after a choice: the chooser starts in the IPTC folder again and
        // does not follow the last file.
        EXPECT_EQ(r.defaultPath, wxGetApp().m_iptcFolder) << s.name;
        EXPECT_TRUE(r.defaultFile.empty()) << s.name;
        EXPECT_TRUE(r.wildcard.StartsWith("Text Files (*.txt)|*.txt")) << s.name;
        // Where file names are case-sensitive, "*.txt" alone would hide files such as second.TXT.
        EXPECT_NE(r.wildcard.Find("*.TXT"), wxNOT_FOUND) << s.name;
        EXPECT_TRUE((r.style & wxFD_OPEN) && (r.style & wxFD_FILE_MUST_EXIST)) << s.name;
        // The dialog keeps the full path for its caller but shows just the file name.
        EXPECT_EQ(dialog.m_path, s.path) << s.name;
        EXPECT_EQ(dialog.m_fileText->GetValue(), s.shown) << s.name;
    }
    // OK without a file still answers OK, with the empty path for the reader to refuse.
    lxReadIPTCData none(nullptr);
    ASSERT_TRUE(none.CreateControls());
    EXPECT_EQ(RunModal(none, [&] { Press(none.m_okButton); }), wxID_OK);
    EXPECT_TRUE(none.m_path.empty());
}

TEST_F(ReadIptcDialogTest, OptionAndCharactersSurviveThePreferencesFile)
{
    LXApp& app = wxGetApp();
    // Five characters but six bytes in UTF-8, so counting characters would go wrong here. The
    // letter after the second escape is not a hex digit and so ends it.
    const wxString chars = wxString::FromUTF8("K\xC3\xB6ln_");
    lxReadIPTCData dialog(nullptr);
    ASSERT_TRUE(dialog.CreateControls());
    ASSERT_EQ(RunModal(dialog, [&] {
                  dialog.m_prependText->SetValue(chars);
                  dialog.m_prependCheck->SetValue(true);
                  Press(dialog.m_okButton);
              }),
              wxID_OK);
    wxString err;
    ASSERT_TRUE(app.WritePrefs(err)) << err;
    const std::vector<std::uint8_t> file = ReadBytes(m_prefsPath);
    ASSERT_EQ(file.size(), 59241u);
    // Byte 19 of the file holds the option and bytes 362 to 377 the characters. These places are
    // the stored format: moving them would make existing preferences files read wrongly.
    EXPECT_EQ(file[19], 1);
    std::string stored(chars.utf8_str());
    stored.resize(16, '\0');
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()) + 362, 16), stored);

    // A restart: the blocks start from their defaults and are read back from the file; the
    // dialog shows what was stored.
    LXAppPrefs::FillFixedDefaults(app, app);
    // Makes sure the values are really gone from memory, so that what the second dialog shows can
    // only come from the file.
    ASSERT_EQ(app.m_iptcPrependAfterRead, 0);
    ASSERT_TRUE(app.ReadPrefs(err)) << err;
    lxReadIPTCData again(nullptr);
    ASSERT_TRUE(again.CreateControls());
    EXPECT_TRUE(again.m_prependCheck->GetValue());
    EXPECT_EQ(again.m_prependText->GetValue(), chars);
}
