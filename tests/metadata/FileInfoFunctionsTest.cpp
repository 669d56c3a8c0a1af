// The "Data Functions" of the File Info dialog: the text-file exchange, the Data Entry Fields
// dialog, and the openers that reach the dialog.

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include "MetadataFixtures.h"
#include "formats/files/LXFile.h"
#include "ui/frame/LXFrame.h"
#include "ui/frame/LXHorzZeph.h"
#include "ui/frame/lxHorizWindow.h"
#include "engine/metadata/LXFileInfoLayout.h"
#include "ui/metadata/LXMetadataSeams.h"
#include "ui/metadata/lxFileData.h"
#include "ui/metadata/lxIPTCDialog.h"
#include "settings/DialogTestSupport.h"
#include "settings/PrefsFolderSupport.h"
#include "ui/settings/lxCheckDialog.h"
#include "ui/settings/lxReadIPTCData.h"

namespace {

// The answer of a file dialog closed with OK on this path; queued before the function that asks
// for it is run.
LXDialogAnswer Chosen(const wxString& path)
{
    LXDialogAnswer a;
    a.accepted = true;
    a.path = path;
    return a;
}

}  // namespace

// Drives the functions without user input: file choosers and messages are answered through
// m_dialogs, while the reader and approval dialogs pass through the modal runner that AnswerRead
// installs. TearDown puts the former runner back, since the installed one points to this fixture.
class FileInfoFunctionsTest : public PrefsFolderTest {
protected:
    void SetUp() override
    {
        PrefsFolderTest::SetUp();
        m_previousRunner = LXSetModalRunner({});
    }
    void TearDown() override
    {
        LXSetModalRunner(m_previousRunner);
        PrefsFolderTest::TearDown();
    }

    // Answers the reader dialog with a file and the prepend option, and the approval with
    // approve; records the approval lines.
    void AnswerRead(const wxString& path, bool prepend, const wxString& chars, bool approve)
    {
        // Everything but the fixture is captured by copy, because the runner is called long after
        // AnswerRead has returned and its parameters are gone.
        LXSetModalRunner([=, this](wxDialog& d) {
            if (auto* reader = dynamic_cast<lxReadIPTCData*>(&d)) {
                return RunModal(d, [=] {
                    // Sets the path directly, so the reader needs no file chooser and no queued
                    // answer for one.
                    reader->m_path = path;
                    reader->m_prependCheck->SetValue(prepend);
                    reader->m_prependText->SetValue(chars);
                    Press(reader->m_okButton);
                });
            }
            if (auto* check = dynamic_cast<lxCheckDialog*>(&d)) {
                return RunModal(d, [=, this] {
                    // Title and rows are copied while the dialog is still open; pressing a button
                    // ends it.
                    m_approvalTitle = check->GetTitle();
                    m_approval = check->m_listBox->GetStrings();
                    if (approve)
                        ShootDialog(*check, TempPath(""), "approval-list");
                    Press(approve ? check->m_okButton : check->m_cancelButton);
                });
            }
            // A dialog of another type is not run at all; the caller gets kStillOpen back at once.
            return kStillOpen;
        });
    }

    LXModalRunner m_previousRunner;
    wxString m_approvalTitle;
    wxArrayString m_approval;
};

TEST_F(FileInfoFunctionsTest, SavedFieldsLoadBackAndTheFileIsRenamed)
{
    lxIPTCDialog dialog(nullptr, 0);
    ASSERT_TRUE(dialog.Init()) << dialog.InitError();
    dialog.Show();
    Type(&dialog, LXTextBoxId(1), wxString::FromUTF8("Zoë Ångström"));
    Type(&dialog, LXTextBoxId(8), "Boston");
    const wxString path = TempPath("a.txt");
    // The answer has to be waiting before RunFunction, which asks for the file and writes it
    // within the same call.
    m_dialogs.QueueAnswer(Chosen(path));
    dialog.RunFunction(lxIPTCDialog::kSaveTextItem);
    ASSERT_FALSE(m_dialogs.Requests().empty());
    EXPECT_EQ(m_dialogs.Requests()[0].kind, LXDialogKind::FileSave);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "IPTC Data File");
    EXPECT_EQ(m_dialogs.Requests()[0].wildcard, "Text Files (*.txt)|*.txt;*.TXT");
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    const std::string text(bytes.begin(), bytes.end());
    // rfind with start 0 can match only at the beginning, so this checks that the file opens with
    // the signature line followed by the first field's line.
    EXPECT_EQ(text.rfind("ZEPHRA_IPTC_DATA\r\nByline|", 0), 0u);
    // The text is written as UTF-8, with the value last on its line and the line closed by CR and
    // LF.
    EXPECT_NE(text.find("Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m\r\n"), std::string::npos);

    // Empties the boxes first, so that the texts found after loading can only have come from the
    // file.
    Press(dialog.m_clearAll);
    EXPECT_EQ(BoxText(&dialog, LXTextBoxId(1)), "");
    // Load opens two dialogs in turn, the reader and then the approval list, and this one call
    // prepares the answers to both.
    AnswerRead(path, true, "done_", true);
    dialog.RunFunction(lxIPTCDialog::kLoadTextItem);
    EXPECT_EQ(BoxText(&dialog, LXTextBoxId(1)), wxString::FromUTF8("Zoë Ångström"));
    EXPECT_EQ(BoxText(&dialog, LXTextBoxId(8)), "Boston");
    EXPECT_EQ(m_approvalTitle, "Approve data read from file");
    // One heading row and 25 field rows.
    ASSERT_EQ(m_approval.size(), 26u);
    EXPECT_TRUE(m_approval[0].StartsWith("Line Numb FIELD"));
    EXPECT_FALSE(wxFileName::FileExists(path));
    // The characters go before the file name, not before the whole path: a.txt becomes done_a.txt
    // in the same folder.
    EXPECT_TRUE(wxFileName::FileExists(TempPath("done_a.txt")));
}

TEST_F(FileInfoFunctionsTest, RefusedOrBrokenFilesApplyNothing)
{
    lxIPTCDialog dialog(nullptr, 0);
    ASSERT_TRUE(dialog.Init());
    dialog.Show();
    Type(&dialog, LXTextBoxId(1), "kept");

    const wxString good = TempPath("good.txt");
    // A valid file with a signature line and one field line, ended by LF alone. Nothing but the
    // cancelled approval can keep it from being applied.
    WriteBytes(good, {'Z', 'E', 'P', 'H', 'R', 'A', '_', 'I', 'P', 'T', 'C', '_', 'D', 'A', 'T', 'A', '\n',
                      'B', '|', '3', '2', '|', ' ', 'x', '\n'});
    const wxString bad = TempPath("bad.txt");
    WriteBytes(bad, {'n', 'o', 'p', 'e', '\n'});
    const struct {
        const char* name;
        wxString path;
        bool approve;
        // An empty text means that no message may be shown: cancelling the approval is the user's
        // own choice.
        const char* message;
    } cases[] = {
        {"approval cancelled", good, false, ""},
        {"not an IPTC file", bad, true, "Not a ZEPHRA_IPTC_DATA file. "},
        {"no file", TempPath("missing.txt"), true, "Cannot open file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_dialogs.Clear();
        AnswerRead(c.path, true, "done_", c.approve);
        dialog.RunFunction(lxIPTCDialog::kLoadTextItem);
        // The box is filled once before the loop, so each case also confirms that those before it
        // changed nothing.
        EXPECT_EQ(BoxText(&dialog, LXTextBoxId(1)), "kept");
        if (*c.message) {
            ASSERT_EQ(m_dialogs.Requests().size(), 1u);
            EXPECT_EQ(m_dialogs.Requests()[0].text, c.message);
        } else {
            EXPECT_TRUE(m_dialogs.Requests().empty());
        }
    }
    EXPECT_TRUE(wxFileName::FileExists(good));  // not renamed when refused
}

TEST_F(FileInfoFunctionsTest, SavingIncompleteEntriesNamesThemAndWritesNothing)
{
    // Field 7 is second in the set, so its first phone box is LXTextBoxId(2).
    LXcustomMeta set = LXSetShowing({0, 7});
    LXStoreNarrow(set.fields[7].Label, "Phone");
    set.fields[7].Phone = 1;
    LXCustomMetaList list(wxGetApp().SetsFolder());
    list.SetPath();
    ASSERT_TRUE(list.Append(set));
    ASSERT_TRUE(list.Write());
    lxIPTCDialog dialog(nullptr, 0);
    ASSERT_TRUE(dialog.Init());
    dialog.Show();
    // One group out of three leaves the phone incomplete, which is refused though the field is not
    // required.
    Type(&dialog, LXTextBoxId(2), "555");
    // This answer is meant to stay unused. If the file chooser were opened before the check, it
    // would be accepted and p.txt would appear.
    m_dialogs.QueueAnswer(Chosen(TempPath("p.txt")));
    dialog.RunFunction(lxIPTCDialog::kSaveTextItem);
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].kind, LXDialogKind::Message);
    EXPECT_NE(m_dialogs.Requests()[0].text.find("Phone"), wxString::npos);
    EXPECT_FALSE(wxFileName::FileExists(TempPath("p.txt")));
}

TEST_F(FileInfoFunctionsTest, DataEntryFieldsMapItemsThroughTheSetsOrder)
{
    // Keyword 9 (field 24) hidden: item 24 is "Keyword 10", field 25.
    LXcustomMeta set = LXDefaultCustomSet();
    // Items from 24 on now stand for the field one number higher, so an item index must not be
    // stored as a field number.
    set.fields[24].Order = 0;
    LXCustomMetaList list(wxGetApp().SetsFolder());
    list.SetPath();
    ASSERT_TRUE(list.Append(set));
    ASSERT_TRUE(list.Write());
    LXApp& app = wxGetApp();
    app.m_fileSettings.m_entryField1Shown = 1;
    // The word packs two values, the shown flag of field 2 in the low byte and the IPTC field of
    // field 1 in the high byte: 0x0001 | (2 << 8) is 0x0201.
    app.m_fileSettings.entryFieldWord = static_cast<std::int16_t>(0x0001 | (2 << 8));  // field 2 shown; field 1 = 2
    app.m_fileSettings.m_entryField2Iptc = 24;  // not in the set

    lxFileData dialog(nullptr);
    ASSERT_TRUE(dialog.CreateControls());
    dialog.Init();
    dialog.Show();
    // Field 2 lies before the gap, so its item has the same number.
    EXPECT_EQ(dialog.m_choice[0]->GetSelection(), 2);
    // Field 24 has no item, so nothing is selected, yet the choice stays enabled because its entry
    // field is shown.
    EXPECT_EQ(dialog.m_choice[1]->GetSelection(), wxNOT_FOUND);
    EXPECT_TRUE(dialog.m_choice[1]->IsEnabled());
    ShootDialog(dialog, TempPath(""), "data-entry-fields");
    Choose(dialog.m_choice[0], 24);
    // Unticking clears the flag and disables the choice but does not touch the field number kept
    // for it.
    Tick(dialog.m_show[1], false);
    EXPECT_FALSE(dialog.m_choice[1]->IsEnabled());
    Press(dialog.m_okButton);
    EXPECT_EQ(dialog.GetReturnCode(), lxFileData::kOkId);
    // OK has to update both blocks, since opening File Info copies the last settings over the
    // current ones.
    for (const LXfileSettings* fs : {&app.m_fileSettings, &app.m_lastFileSettings}) {
        EXPECT_EQ(fs->m_entryField1Shown, 1);
        EXPECT_EQ(fs->entryFieldWord & 0xFF, 0);          // field 2 no longer shown
        // Item 24 is stored as field 25, so the word ends as 25 << 8 = 0x1900. The mask drops the
        // sign bits a shift of the signed word could bring in.
        EXPECT_EQ((fs->entryFieldWord >> 8) & 0xFF, 25);  // Keyword 10
        // With no item selected there is nothing to store, so the former number survives instead
        // of turning into wxNOT_FOUND.
        EXPECT_EQ(fs->m_entryField2Iptc, 24);             // kept
    }
}

TEST_F(FileInfoFunctionsTest, MenuOffersItsItemsAndPictureLoadNeedsAPicture)
{
    lxIPTCDialog dialog(nullptr, 0);
    ASSERT_TRUE(dialog.Init());
    dialog.Show();
    LXDialogAnswer close;
    close.accepted = true;
    // Choosing Close lets the popup return without starting one of the other functions.
    close.selection = lxIPTCDialog::kCloseItem;
    m_dialogs.Clear();
    m_dialogs.QueueAnswer(close);
    Press(dialog.m_functions);
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    const LXDialogRequest& popup = m_dialogs.Requests()[0];
    ASSERT_EQ(popup.kind, LXDialogKind::Popup);
    // The command items in order (the title line has no command id).
    std::vector<wxString> labels;
    // Starts as true, so the test also fails if the picture item is missing from the menu.
    bool pictureEnabled = true;
    // ids, choices and itemFlags run in parallel: the same index describes one menu line in each.
    for (std::size_t i = 0; i < popup.ids.size(); ++i) {
        if (popup.ids[i] <= 0)
            continue;
        labels.push_back(popup.choices[i]);
        if (popup.ids[i] == lxIPTCDialog::kFromPictureItem)
            pictureEnabled = (popup.itemFlags[i] & LXPopupEnabled) != 0;
    }
    const std::vector<wxString> expected = {"Setup Capture Bar Entry Fields", "Load Data from Selected Picture",
                                            "Load Data from Text File", "Save Data to Text File", "Close"};
    EXPECT_EQ(labels, expected);
    EXPECT_FALSE(pictureEnabled);  // no current picture
}

TEST_F(FileInfoFunctionsTest, OpenersReachTheDialog)
{
    // The Setup menu's "File Info" and the capture bar's button, on a real main window.
    auto* frame = new LXFrame(nullptr, wxID_ANY, wxString(), wxDefaultPosition, wxSize(1200, 900));
    frame->SetupAccelerators();
    frame->InitLayout();
    std::vector<wxString> opened;
    // Records the title and answers Cancel without showing the dialog, so each event below returns
    // at once.
    LXSetModalRunner([&](wxDialog& d) {
        opened.push_back(d.GetTitle());
        if (auto* info = dynamic_cast<lxIPTCDialog*>(&d)) {
            EXPECT_EQ(info->m_mode, 0);
        }
        return static_cast<int>(lxIPTCDialog::kCancelId);
    });
    wxCommandEvent menu(wxEVT_MENU, 10094);
    // ProcessEvent handles the event before it returns, so the result can be checked on the next
    // line.
    frame->GetEventHandler()->ProcessEvent(menu);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "File Info Default");

    ASSERT_NE(frame->m_horizWindow, nullptr);
    LXHorzZeph* bar = frame->m_horizWindow->CaptureBar();
    ASSERT_NE(bar, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, 6001);
    // A real click carries the window it came from; an event made by hand has none until it is
    // set.
    click.SetEventObject(bar);
    bar->ProcessEvent(click);
    EXPECT_EQ(opened.size(), 2u);

    // The custom sets key opens the custom sets dialog, not File Info.
    wxCommandEvent key(wxEVT_MENU, 10345);
    frame->GetEventHandler()->ProcessEvent(key);
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[2], "Setup Custom File Info");
    // The frame is deleted directly, and events still queued are then handled here, before the
    // next test begins.
    delete frame;
    wxTheApp->ProcessPendingEvents();
}

TEST_F(FileInfoFunctionsTest, PictureLoadShowsTheIptcAnOutsideToolWrote)
{
    LX_REQUIRE_TOOL("exiftool");
    LX_REQUIRE_TOOL("convert");
    const wxString path = TempPath("outside.tif");
    // Makes a small picture for the tagging step below, which adds a byline, two keywords and a
    // city.
    ASSERT_EQ(LXRunTool({"convert", "-size", "8x8", "xc:gray", std::string(path.utf8_str())}).exitCode, 0);
    // With -overwrite_original the tool leaves no backup copy beside the picture. The repeated
    // Keywords arguments add two separate entries, not one joined text.
    const LXToolResult tagged = LXRunTool({"exiftool", "-overwrite_original", "-IPTC:By-line=Ann Author",
                                          "-IPTC:Keywords=first", "-IPTC:Keywords=second", "-IPTC:City=Salem",
                                          std::string(path.utf8_str())});
    ASSERT_EQ(tagged.exitCode, 0) << tagged.output;

    LXApp& app = wxGetApp();
    // The list belongs to the app and may exist already, so the test deletes it at the end only if
    // it made it.
    const bool hadList = app.m_pictures != nullptr;
    if (!hadList)
        app.CreatePictureList();
    LXpicture picture;
    ASSERT_TRUE(LXNamePicture(picture, path));
    app.AppendPicture(picture, 0);
    // The picture was appended, so its position is the last one. Load works on the current
    // picture, which is therefore pointed at it.
    const std::int32_t position = app.PictureCount() - 1;
    const std::int32_t previousCurrent = app.m_currentPicture;
    app.m_currentPicture = position;

    lxIPTCDialog dialog(nullptr, 0);
    ASSERT_TRUE(dialog.Init());
    dialog.Show();
    // Typed so that the load has something to remove: fields the picture lacks are emptied, not
    // left as they were.
    Type(&dialog, LXTextBoxId(3), "replaced by the picture's empty caption");
    dialog.RunFunction(lxIPTCDialog::kFromPictureItem);
    EXPECT_EQ(BoxText(&dialog, LXTextBoxId(1)), "Ann Author");
    EXPECT_EQ(BoxText(&dialog, LXTextBoxId(8)), "Salem");
    // Repeated keywords go into successive keyword fields: places 17 and 18 are fields 16 and 17,
    // the first two of the keyword fields.
    EXPECT_EQ(BoxText(&dialog, LXTextBoxId(17)), "first");
    EXPECT_EQ(BoxText(&dialog, LXTextBoxId(18)), "second");
    EXPECT_EQ(BoxText(&dialog, LXTextBoxId(3)), "");
    // The open picture's own header is left as it was.
    EXPECT_EQ(LXGetIptcField(app.GetPicture(position)->m_header.m_iptc, 0), "");

    // Takes the picture out and puts the former current position back, so later tests find the
    // app's list as it was.
    app.RemovePictureAt(position);
    app.m_currentPicture = previousCurrent;
    if (!hadList)
        app.DestroyPictureList();
}
