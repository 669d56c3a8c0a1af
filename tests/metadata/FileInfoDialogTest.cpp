// The File Info dialog driven through its controls: what OK stores, what Cancel keeps, and the
// refusals.

#include <cstring>
#include <sys/stat.h>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "MetadataFixtures.h"
#include "engine/metadata/LXIptcTextFile.h"
#include "ui/metadata/LXMetadataSeams.h"
#include "ui/metadata/lxDataTabs.h"
#include "ui/metadata/lxFileData.h"
#include "ui/metadata/lxIPTCDialog.h"
#include "ground/records/LXDates.h"
#include "ground/records/LXPaths.h"
#include "settings/DialogTestSupport.h"
#include "settings/PrefsFolderSupport.h"
#include "engine/settings/LXIptcMetaList.h"

namespace {

// Compares raw bytes, so bytes behind a text's terminator and padding count too. It suits blocks
// expected to be whole copies of one another, not blocks that merely hold the same texts.
bool BlocksEqual(const void* a, const void* b, std::size_t size)
{
    return std::memcmp(a, b, size) == 0;
}

}  // namespace

// Gives each test its own start state for the dialog: the paths of the two set files, a capture
// folder under the temporary folder, and no modal runner. The helpers go through the set files on
// disk, so a test sees what the dialog really wrote and not what it holds in memory.
class FileInfoDialogTest : public PrefsFolderTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first, because the paths below are built from the app's sets folder
        // and the temporary folder.
        PrefsFolderTest::SetUp();
        LXApp& app = wxGetApp();
        m_iptcPath = LXSetFilePath(app.SetsFolder(), kLXFileIptc);
        m_customPath = LXSetFilePath(app.SetsFolder(), kLXFileCustom);
        // The capture folder stays put unless a test makes it follow the entries.
        wxString base = TempPath("pictures");
        LXStoreNarrow(app.m_fileSettings.captureBase, base);
        // Opening the dialog copies the last settings over the current ones, so a capture base
        // stored only in the current block would be lost on Init.
        app.m_lastFileSettings = app.m_fileSettings;
        // The client name comes first because it can be a part of the folder that is resolved
        // next. The trailing separator is then added because the tests compare folder paths that
        // end in one.
        app.BuildIptcClientName(nullptr, nullptr);
        app.ResolveCaptureFolder(nullptr);
        EnsureTrailingBackslash(app.m_captureFolderPath);
        // Installs an empty runner and keeps the one it replaced, which TearDown puts back.
        m_previousRunner = LXSetModalRunner({});
    }
    void TearDown() override
    {
        // Runners set by tests can capture their local variables by reference, so none may stay
        // installed once the test body has ended.
        LXSetModalRunner(m_previousRunner);
        PrefsFolderTest::TearDown();
    }

    // Writes a custom sets file holding one set (current) made from the default set by edit.
    void WriteCustomSet(const LXcustomMeta& set)
    {
        // The list gets its path but is not loaded, so the file ends up with this one set. A
        // failing ASSERT here returns from the helper only; the calling test carries on.
        LXCustomMetaList list(wxGetApp().SetsFolder());
        list.SetPath();
        ASSERT_TRUE(list.Append(set));
        list.SetCurrent(0);
        ASSERT_TRUE(list.Write());
    }

    LXiptcMeta StoredSet(int n)
    {
        // Reads through a fresh list each time, so the answer comes from the file. When the load
        // fails or n is past the last set, the zeroed block is returned, whose fields read as
        // empty texts.
        LXIptcMetaList list(wxGetApp().SetsFolder());
        LXiptcMeta r{};
        if (list.Load() && n < list.Count())
            r = *list.Item(static_cast<std::int16_t>(n));
        return r;
    }

    wxString m_iptcPath, m_customPath;
    LXModalRunner m_previousRunner;
};

TEST_F(FileInfoDialogTest, OpensWithTheDefaultSetOnTwoPages)
{
    lxIPTCDialog dialog(nullptr, 0);
    ASSERT_TRUE(dialog.Init()) << dialog.InitError();
    EXPECT_EQ(dialog.GetTitle(), "File Info Default");
    EXPECT_EQ(dialog.m_tabs->GetPageCount(), 2u);
    EXPECT_EQ(dialog.m_tabs->GetPageText(1), "Page 2");
    EXPECT_EQ(dialog.m_tabs->m_fields.size(), 25u);
    ASSERT_EQ(dialog.m_dataSets->GetCount(), 1u);
    EXPECT_EQ(dialog.m_dataSets->GetString(0), "Current");
    EXPECT_EQ(dialog.m_dataSets->GetSelection(), 0);
    // The argument of LXTextBoxId is the place in the set's order counted from 1, not the field
    // number. In the default set place 7 is field 6; in a set showing fields 0, 7, 8 and 14, place
    // 2 is field 7.
    EXPECT_FALSE(dialog.FindWindow(LXTextBoxId(7))->IsEnabled());  // Day Entered
    auto* caption = wxDynamicCast(dialog.FindWindow(LXTextBoxId(3)), wxTextCtrl);
    ASSERT_NE(caption, nullptr);
    EXPECT_TRUE(caption->IsMultiLine());
    EXPECT_NE(dialog.FindWindow(kLXUrgencyChoiceId), nullptr);
    EXPECT_EQ(dialog.m_editSets->GetToolTipText(), "Edit IPTC list");
    dialog.Show();
    const wxString shots = TempPath("");
    EXPECT_TRUE(ShootDialog(dialog, shots, "file-info-default-page1").IsOk());
    // The second page has to be selected before the second picture is taken, or both would show
    // page 1.
    dialog.m_tabs->SetSelection(1);
    EXPECT_TRUE(ShootDialog(dialog, shots, "file-info-default-page2").IsOk());
}

TEST_F(FileInfoDialogTest, CancelStoresNothingButOpeningRestoresTheLastCapture)
{
    LXApp& app = wxGetApp();
    {
        lxIPTCDialog first(nullptr, 0);  // makes the set files
        ASSERT_TRUE(first.Init());
    }
    const std::vector<std::uint8_t> iptcBefore = ReadBytes(m_iptcPath);
    const std::vector<std::uint8_t> customBefore = ReadBytes(m_customPath);
    // Changes the last settings only. Opening copies them to the current block and then resets
    // what belongs to the flats series, so the 7 becomes 1 and the flag 0 in both blocks.
    app.m_lastFileSettings.flatsCapture = 1;
    app.m_lastFileSettings.suffixNumber = 7;
    // Makes the working block differ from the last captured one, so the comparison after Cancel
    // proves that opening put the captured entries back.
    LXSetIptcField(app.m_iptcMeta, 0, "typed since the last capture");

    lxIPTCDialog dialog(nullptr, 0);
    ASSERT_TRUE(dialog.Init());
    dialog.Show();
    Type(&dialog, LXTextBoxId(1), "never stored");
    Press(dialog.m_cancelButton);
    EXPECT_EQ(dialog.GetReturnCode(), lxIPTCDialog::kCancelId);
    // Byte comparison of both files shows that neither opening nor Cancel changed them; typing
    // touched the controls only.
    EXPECT_EQ(ReadBytes(m_iptcPath), iptcBefore);
    EXPECT_EQ(ReadBytes(m_customPath), customBefore);
    EXPECT_TRUE(BlocksEqual(&app.m_iptcMeta, &app.m_lastIptcMeta, sizeof app.m_iptcMeta));
    EXPECT_TRUE(BlocksEqual(&app.m_fileSettings, &app.m_lastFileSettings, sizeof app.m_fileSettings));
    // The unary plus passes a promoted copy, so the macro does not bind a reference to the field
    // itself, and a byte-sized value is printed as a number.
    EXPECT_EQ(+app.m_fileSettings.flatsCapture, 0);
    EXPECT_EQ(+app.m_fileSettings.suffixNumber, 1);  // flats were on: the series starts again
}

TEST_F(FileInfoDialogTest, OkStoresSetZeroAndBothBlocks)
{
    LXApp& app = wxGetApp();
    {
        lxIPTCDialog first(nullptr, 0);
        ASSERT_TRUE(first.Init());
    }
    // The first dialog has made the file by now, so there is an inode to compare with after OK.
    const ino_t inodeBefore = InodeOf(m_iptcPath);
    lxIPTCDialog dialog(nullptr, 0);
    ASSERT_TRUE(dialog.Init());
    dialog.Show();
    Type(&dialog, LXTextBoxId(1), wxString::FromUTF8("José Müller"));
    Type(&dialog, LXTextBoxId(8), "Boston");
    // Index 5 of the choice is stored as urgency 5 and shown again as "Normal", so the list
    // position is the stored value.
    Choose(wxDynamicCast(dialog.FindWindow(kLXUrgencyChoiceId), wxChoice), 5);
    Press(dialog.m_okButton);
    EXPECT_EQ(dialog.GetReturnCode(), lxIPTCDialog::kOkId);

    const LXiptcMeta stored = StoredSet(0);
    EXPECT_STREQ(stored.m_name, "Current");
    // The IPTC set records the title of the custom set it was entered with, in the file and in the
    // working block alike.
    EXPECT_STREQ(stored.m_customSetName, "File Info Default");
    EXPECT_EQ(LXGetIptcField(stored, 0), wxString::FromUTF8("José Müller"));
    EXPECT_EQ(LXGetIptcField(stored, 7), "Boston");
    EXPECT_EQ(stored.m_urgency, 5);
    // The Day Entered box is disabled, so nothing was typed here: the dialog itself supplies
    // today's stamp on OK.
    EXPECT_EQ(LXGetIptcField(stored, 6), DateStamp());
    EXPECT_EQ(std::string(stored.m_dayEntered, 8), DateStamp().utf8_string());  // eight digits, no terminator
    EXPECT_NE(InodeOf(m_iptcPath), inodeBefore);  // replaced whole through a temporary file
    // The file is the set blocks and nothing else, so one set gives exactly the size of one block.
    EXPECT_EQ(ReadBytes(m_iptcPath).size(), sizeof(LXiptcMeta));
    EXPECT_TRUE(BlocksEqual(&app.m_iptcMeta, &stored, sizeof stored));
    EXPECT_STREQ(app.m_iptcMeta.m_customSetName, "File Info Default");
    // OK brings the last block up to date as well. Opening restores from that block, so without
    // this the entries would be gone the next time the dialog is opened.
    EXPECT_TRUE(BlocksEqual(&app.m_iptcMeta, &app.m_lastIptcMeta, sizeof app.m_iptcMeta));

    // Opened again, the stored entries are shown.
    lxIPTCDialog again(nullptr, 0);
    ASSERT_TRUE(again.Init());
    EXPECT_EQ(BoxText(&again, LXTextBoxId(1)), wxString::FromUTF8("José Müller"));
    EXPECT_EQ(wxDynamicCast(again.FindWindow(kLXUrgencyChoiceId), wxChoice)->GetStringSelection(), "Normal");
}

TEST_F(FileInfoDialogTest, IncompleteEntriesAreNamedAndNothingIsStored)
{
    LXApp& app = wxGetApp();
    // Fields 0, 7, 8 and 14 take places 1 to 4, so the boxes used below are 1 for field 0, 2 for
    // field 7 and 3 for field 8.
    LXcustomMeta set = LXSetShowing({0, 7, 8, 14});
    LXStoreNarrow(set.Name, "Dated");
    LXStoreNarrow(set.fields[7].Label, "Shot on");
    set.fields[7].Date = 1;
    // Ten characters are just enough for a full date such as "01-05-2024"; a smaller limit would
    // cut its year when it is split into boxes.
    set.fields[7].Nchr = 10;
    LXStoreNarrow(set.fields[8].Label, "State Zip");
    set.fields[8].State = 1;
    set.fields[8].Reqd = 1;
    WriteCustomSet(set);
    {
        lxIPTCDialog first(nullptr, 0);
        ASSERT_TRUE(first.Init());
    }
    // Taken after the first dialog has made the file, so the comparison after the refused OK has
    // real content to hold against.
    const std::vector<std::uint8_t> before = ReadBytes(m_iptcPath);
    const LXiptcMeta working = app.m_iptcMeta;

    lxIPTCDialog dialog(nullptr, 0);
    ASSERT_TRUE(dialog.Init());
    dialog.Show();
    EXPECT_EQ(dialog.GetTitle(), "Dated");
    Type(&dialog, LXTextBoxId(1), "Ann");
    Type(&dialog, LXTextBoxId(2), "01");      // month only
    // A formatted field's boxes have consecutive ids: the first at LXTextBoxId(2), the day at +1
    // and the year at +2. With "01" and "2024" but no day the date is partly filled, which is
    // refused even though the field is not required.
    Type(&dialog, LXTextBoxId(2) + 2, "2024");
    Type(&dialog, LXTextBoxId(3), "NY");      // required state-zip without its zip
    // Drops earlier requests, so the count below covers just what this OK shows.
    m_dialogs.Clear();
    Press(dialog.m_okButton);
    EXPECT_TRUE(dialog.IsShown());  // stays open
    // Both incomplete fields are named in a single message by their labels; the complete entry
    // does not appear in it.
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_NE(m_dialogs.Requests()[0].text.find("Shot on"), wxString::npos);
    EXPECT_NE(m_dialogs.Requests()[0].text.find("State Zip"), wxString::npos);
    EXPECT_EQ(m_dialogs.Requests()[0].text.find("Ann"), wxString::npos);
    EXPECT_EQ(ReadBytes(m_iptcPath), before);
    // The working block must be untouched too: OK checks the entries before it changes either the
    // file or the app's blocks.
    EXPECT_TRUE(BlocksEqual(&app.m_iptcMeta, &working, sizeof working));

    // Completed, the same dialog stores.
    Type(&dialog, LXTextBoxId(2) + 1, "05");
    Type(&dialog, LXTextBoxId(3) + 1, "10001");
    Press(dialog.m_okButton);
    EXPECT_EQ(dialog.GetReturnCode(), lxIPTCDialog::kOkId);
    const LXiptcMeta stored = StoredSet(0);
    // The three boxes "01", "05" and "2024" are joined with hyphens, and the state and zip with
    // one blank, before they go into their fields.
    EXPECT_EQ(LXGetIptcField(stored, 7), "01-05-2024");
    EXPECT_EQ(LXGetIptcField(stored, 8), "NY 10001");
    EXPECT_EQ(LXGetIptcField(stored, 0), "Ann");
}

TEST_F(FileInfoDialogTest, EachTwoChoiceFieldKeepsItsOwnAnswer)
{
    // Field 10 gets the buttons 3094 and 3095 and field 11 gets 3096 and 3097, the lower id being
    // the text before the slash in the label.
    LXcustomMeta set = LXSetShowing({0, 10, 11});
    LXStoreNarrow(set.Name, "Releases");
    LXStoreNarrow(set.fields[10].Label, "Model release/None");
    LXStoreNarrow(set.fields[11].Label, "Yes/No");
    set.fields[10].Radio = 1;
    set.fields[11].Radio = 1;
    // A required pair has no default answer, so OK would be refused if neither of its buttons were
    // selected.
    set.fields[11].Reqd = 1;
    WriteCustomSet(set);
    lxIPTCDialog dialog(nullptr, 0);
    ASSERT_TRUE(dialog.Init());
    dialog.Show();
    // Gives null when no window has the id or it is not a radio button, which is why two of the
    // buttons are checked before any is used.
    auto radio = [&](int id) { return wxDynamicCast(dialog.FindWindow(id), wxRadioButton); };
    ASSERT_NE(radio(3094), nullptr);
    ASSERT_NE(radio(3097), nullptr);
    Select(radio(3095));  // Credit: "None"
    Select(radio(3096));  // Source: "Yes"
    EXPECT_TRUE(radio(3095)->GetValue());  // the second pair leaves the first alone
    EXPECT_TRUE(ShootDialog(dialog, TempPath(""), "file-info-two-choice").IsOk());
    Press(dialog.m_okButton);
    ASSERT_EQ(dialog.GetReturnCode(), lxIPTCDialog::kOkId);
    const LXiptcMeta stored = StoredSet(0);
    EXPECT_EQ(LXGetIptcField(stored, 10), "None");
    EXPECT_EQ(LXGetIptcField(stored, 11), "Yes");

    lxIPTCDialog again(nullptr, 0);
    ASSERT_TRUE(again.Init());
    // The stored texts are matched against the label again: "None" is the second choice of the
    // first pair, "Yes" the first choice of the second.
    EXPECT_TRUE(wxDynamicCast(again.FindWindow(3095), wxRadioButton)->GetValue());
    EXPECT_TRUE(wxDynamicCast(again.FindWindow(3096), wxRadioButton)->GetValue());
}

TEST_F(FileInfoDialogTest, ClearPartKeepsRetainedFieldsClearAllEmptiesThem)
{
    LXcustomMeta set = LXDefaultCustomSet();
    // Keep protects the field from the partial clear only. It is required as well, to show that
    // the full clear empties even a field that OK insists on.
    set.fields[5].Keep = 1;  // Copyright
    set.fields[5].Reqd = 1;
    WriteCustomSet(set);
    lxIPTCDialog dialog(nullptr, 0);
    ASSERT_TRUE(dialog.Init());
    dialog.Show();
    Type(&dialog, LXTextBoxId(1), "Ann");
    Type(&dialog, LXTextBoxId(6), "(c) Studio");
    EXPECT_TRUE(ShootDialog(dialog, TempPath(""), "file-info-retained-required").IsOk());
    // The partial clear has to come first: after the full clear there would be no retained text
    // left to check.
    Press(dialog.m_clearPart);
    EXPECT_EQ(BoxText(&dialog, LXTextBoxId(1)), "");
    EXPECT_EQ(BoxText(&dialog, LXTextBoxId(6)), "(c) Studio");
    Press(dialog.m_clearAll);
    EXPECT_EQ(BoxText(&dialog, LXTextBoxId(6)), "");
}

TEST_F(FileInfoDialogTest, UnreadableSetsAreNamedAndTheDialogIsNotShown)
{
    // A custom sets file holding no set.
    PrefsFolderTest::WriteBytes(m_customPath, {});
    int shown = 0;
    // Counts the dialogs that reach the runner. It returns 0, so a kCancelId from the opener can
    // only be its own refusal and not the runner's answer.
    LXSetModalRunner([&](wxDialog&) { ++shown; return 0; });
    EXPECT_EQ(LXRunFileInfoDialog(nullptr, 0), lxIPTCDialog::kCancelId);
    EXPECT_EQ(shown, 0);
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_NE(m_dialogs.Requests()[0].text.find(m_customPath), wxString::npos);
}

TEST_F(FileInfoDialogTest, FailedSetsWriteIsShownAndOkStopsBeforeTheBlocks)
{
    LXApp& app = wxGetApp();
    {
        lxIPTCDialog first(nullptr, 0);
        ASSERT_TRUE(first.Init());
    }
    // Replacing a file by rename needs write permission on its folder, not on the file, so the
    // failure expected here depends on the file's own mode being respected.
    ASSERT_EQ(::chmod(m_iptcPath.utf8_string().c_str(), 0444), 0);  // the user protected the file
    const LXiptcMeta working = app.m_iptcMeta;
    lxIPTCDialog dialog(nullptr, 0);
    ASSERT_TRUE(dialog.Init());
    dialog.Show();
    Type(&dialog, LXTextBoxId(1), "Ann");
    m_dialogs.Clear();
    Press(dialog.m_okButton);
    EXPECT_TRUE(dialog.IsShown());
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_NE(m_dialogs.Requests()[0].text.find(m_iptcPath), wxString::npos);
    // The sets file is written before the app's blocks are changed, so a failed write leaves the
    // working block as it was and the dialog open for another try.
    EXPECT_TRUE(BlocksEqual(&app.m_iptcMeta, &working, sizeof working));
    // Mode 0444 still lets the file be read, so this looks at the real stored set, whose first
    // field has stayed empty.
    EXPECT_EQ(LXGetIptcField(StoredSet(0), 0), "");
}

TEST_F(FileInfoDialogTest, EmptyIptcSetsFileGetsSetZeroOnOk)
{
    // Unlike an empty custom sets file, an empty IPTC sets file does not stop Init: the list
    // starts without entries, and OK adds set 0 under the name "Current".
    PrefsFolderTest::WriteBytes(LXSetFilePath(wxGetApp().SetsFolder(), kLXFileIptc), {});
    lxIPTCDialog dialog(nullptr, 0);
    ASSERT_TRUE(dialog.Init());
    dialog.Show();
    EXPECT_EQ(dialog.m_dataSets->GetCount(), 0u);
    Type(&dialog, LXTextBoxId(1), "Ann");
    Press(dialog.m_okButton);
    EXPECT_EQ(dialog.GetReturnCode(), lxIPTCDialog::kOkId);
    EXPECT_EQ(ReadBytes(m_iptcPath).size(), sizeof(LXiptcMeta));
    EXPECT_STREQ(StoredSet(0).m_name, "Current");
    EXPECT_EQ(LXGetIptcField(StoredSet(0), 0), "Ann");
}

// Adds a capture folder that follows the entries, so that pressing OK with a changed byline leads
// to another folder.
class FileInfoFolderTest : public FileInfoDialogTest {
protected:
    // Captures are filed in <base>/<client>/, the client name built from the byline (IPTC 0).
    void FileByByline(const wxString& base)
    {
        LXApp& app = wxGetApp();
        LXfileSettings& fs = app.m_fileSettings;
        LXStoreNarrow(fs.captureBase, base);
        fs.captureAuto = 1;
        // Only the first folder part is on, which leaves one level below the base: <base>/Ann/ for
        // the byline "Ann".
        fs.captureParts[0] = 1;
        fs.captureParts[1] = fs.captureParts[2] = 0;
        fs.clientNameSource = 1;
        fs.clientIptcFields[0] = 0;
        fs.clientIptcFields[1] = 3;
        fs.clientIptcLengths[0] = 20;
        // The second client field has length 0 and adds nothing, so the name is the first 20
        // characters of the byline at most.
        fs.clientIptcLengths[1] = 0;
        fs.restartSuffix = 1;
        // Any number other than 1 will do; it lets the tests see the restart that restartSuffix
        // asks for when the folder changes.
        fs.suffixNumber = 9;
        // Copied before the dialog opens, since opening restores the current settings from this
        // block.
        app.m_lastFileSettings = fs;
        app.BuildIptcClientName(nullptr, nullptr);
        app.ResolveCaptureFolder(nullptr);
        EnsureTrailingBackslash(app.m_captureFolderPath);
    }
};

TEST_F(FileInfoFolderTest, NewClientFolderEndsWithReadFolderInModeZeroOnly)
{
    LXApp& app = wxGetApp();
    const struct {
        int mode;
        int code;
    } cases[] = {{0, lxIPTCDialog::kReadFolderCode}, {1, lxIPTCDialog::kOkId}};
    // The name typed differs on each pass, so each one meets a folder that does not exist yet.
    // Mode 0 answers that with kReadFolderCode; mode 1 creates and adopts the folder as well but
    // ends with the plain OK code.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        FileByByline(TempPath("pictures"));
        lxIPTCDialog dialog(nullptr, c.mode);
        ASSERT_TRUE(dialog.Init());
        dialog.Show();
        Type(&dialog, LXTextBoxId(1), wxString::Format("Client%d", c.mode));
        Press(dialog.m_okButton);
        EXPECT_EQ(dialog.GetReturnCode(), c.code);
        const wxString expected = TempPath(wxString::Format("pictures/Client%d/", c.mode));
        EXPECT_EQ(app.m_captureFolderPath, expected);
        EXPECT_TRUE(wxFileName::DirExists(expected));
        EXPECT_EQ(app.m_workingFolder, expected);
        EXPECT_EQ(+app.m_fileSettings.suffixNumber, 1);  // a new folder starts the numbers again
        // The restarted number must be in the last settings too, or the next opening would bring
        // the 9 back.
        EXPECT_EQ(+app.m_lastFileSettings.suffixNumber, 1);
        EXPECT_EQ(LXLoadNarrow(app.m_lastFileSettings.iptcClientName), wxString::Format("Client%d", c.mode));
    }

    // The same entries again: the folder stays, OK ends with 5100 in mode 0 too.
    lxIPTCDialog same(nullptr, 0);
    ASSERT_TRUE(same.Init());
    same.Show();
    // Nothing is typed, so the restored byline gives the client name and folder of the last pass,
    // and there is no new folder to read.
    Press(same.m_okButton);
    EXPECT_EQ(same.GetReturnCode(), lxIPTCDialog::kOkId);
}

TEST_F(FileInfoFolderTest, InvalidFolderKeepsThePreviousCaptureFolder)
{
    LXApp& app = wxGetApp();
    // No folder can be made below a plain file, so creation fails whatever the user's permissions
    // are.
    PrefsFolderTest::WriteBytes(TempPath("plain-file"), {'x'});
    FileByByline(TempPath("plain-file/below"));
    const wxString before = TempPath("pictures/");
    // wxPATH_MKDIR_FULL creates missing parents and accepts a folder that is already there.
    ASSERT_TRUE(wxFileName::Mkdir(before, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    // Set after FileByByline, which resolves the capture folder anew and would overwrite it.
    app.m_captureFolderPath = before;
    lxIPTCDialog dialog(nullptr, 0);
    ASSERT_TRUE(dialog.Init());
    dialog.Show();
    Type(&dialog, LXTextBoxId(1), "Ann");
    m_dialogs.Clear();
    Press(dialog.m_okButton);
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "Invalid Folder");
    // The message text is the refused path itself: the base, the byline just typed and the closing
    // separator.
    EXPECT_EQ(m_dialogs.Requests()[0].text, TempPath("plain-file/below/Ann/"));
    EXPECT_EQ(app.m_captureFolderPath, before);
    EXPECT_EQ(app.m_workingFolder, before);
    EXPECT_EQ(dialog.GetReturnCode(), lxIPTCDialog::kOkId);  // the entries are stored all the same
    EXPECT_EQ(LXGetIptcField(StoredSet(0), 0), "Ann");
}

TEST_F(FileInfoFolderTest, UntitledGoesOnlyIntoTheEmptyClientEntryField)
{
    LXApp& app = wxGetApp();
    const struct {
        const char* name;
        int entryField1;
        const char* byline;
        const char* stored;
    } cases[] = {
        {"the bar's field is the client field and empty", 0, "", "untitled"},
        {"the bar's field is another field", 3, "", ""},
        {"typed text is never replaced", 0, "Ann", "Ann"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileByByline(TempPath("pictures"));
        // The high byte holds the IPTC field of the bar's first entry field: 3 gives 3 << 8 = 768,
        // and 0 gives 0. The low byte stays 0.
        app.m_fileSettings.entryFieldWord = static_cast<std::int16_t>(c.entryField1 << 8);
        app.m_lastFileSettings = app.m_fileSettings;
        // Mode 1 ends with kOkId even when the byline leads to a new folder, so one expected code
        // serves the three cases.
        lxIPTCDialog dialog(nullptr, 1);
        ASSERT_TRUE(dialog.Init());
        dialog.Show();
        // Typed even when empty: opening brings back the entries of the case before, and its
        // "untitled" would otherwise count as typed text here.
        Type(&dialog, LXTextBoxId(1), c.byline);
        Type(&dialog, LXTextBoxId(4), "");
        Press(dialog.m_okButton);
        ASSERT_EQ(dialog.GetReturnCode(), lxIPTCDialog::kOkId);
        EXPECT_EQ(LXGetIptcField(app.m_iptcMeta, 0), c.stored);
        // Field 3 is emptied in each case and has to stay empty, also when it is the bar's field,
        // because it is not the field the client name is built from.
        EXPECT_EQ(LXGetIptcField(app.m_iptcMeta, 3), "");
    }
}
