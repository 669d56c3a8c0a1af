// "Setup Custom File Info" driven through its controls: how a set is shown, what OK and Cancel
// write, the set switch with its prompt, every command of the sets editor and the refusals.

#include <cstring>
#include <filesystem>
#include <sys/stat.h>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "MetadataFixtures.h"
#include "ui/frame/LXFrame.h"
#include "ui/metadata/LXMetadataSeams.h"
#include "ui/metadata/lxCustDialog.h"
#include "settings/DialogTestSupport.h"
#include "settings/PrefsFolderSupport.h"
#include "ui/settings/lxSetName.h"
#include "common/LXRealMenu.h"

namespace {

// Makes exactly the given rows the selection of the list, as clicks with Ctrl held do; every
// change of a row's state reaches the dialog as the list's own event.
void SelectRows(wxListView* list, const std::vector<int>& rows)
{
    for (long r = 0; r < list->GetItemCount(); ++r) {
        const bool wanted = std::find(rows.begin(), rows.end(), r) != rows.end();
        if (wanted == list->IsSelected(r))
            continue;
        list->Select(r, wanted);
        wxListEvent event(wanted ? wxEVT_LIST_ITEM_SELECTED : wxEVT_LIST_ITEM_DESELECTED, list->GetId());
        event.SetEventObject(list);
        event.m_itemIndex = r;
        list->ProcessWindowEvent(event);
    }
}

std::vector<wxString> Column(wxListView* list, int column)
{
    std::vector<wxString> texts;
    for (long r = 0; r < list->GetItemCount(); ++r)
        texts.push_back(list->GetItemText(r, column));
    return texts;
}

std::vector<wxString> ChoiceItems(wxChoice* choice)
{
    std::vector<wxString> items;
    for (unsigned i = 0; i < choice->GetCount(); ++i)
        items.push_back(choice->GetString(i));
    return items;
}

LXcustomMeta UserSet(const char* name, std::initializer_list<int> shown)
{
    LXcustomMeta set = LXSetShowing(shown);
    LXStoreNarrow(set.Name, name);
    set.builtIn = 0;
    set.current = 0;
    return set;
}

}  // namespace

class CustomDialogTest : public PrefsFolderTest {
protected:
    void SetUp() override
    {
        PrefsFolderTest::SetUp();
        m_path = LXSetFilePath(wxGetApp().SetsFolder(), kLXFileCustom);
        m_previousRunner = LXSetModalRunner({});
    }
    void TearDown() override
    {
        LXSetModalRunner(m_previousRunner);
        PrefsFolderTest::TearDown();
    }

    // Writes the sets file: the five built-in sets followed by the given sets; current is the
    // index of the current set.
    void WriteSets(const std::vector<LXcustomMeta>& extra, int current = 0, bool builtIns = true)
    {
        LXCustomMetaList list(wxGetApp().SetsFolder());
        list.SetPath();
        if (builtIns)
            list.SetDefaults();
        for (const LXcustomMeta& set : extra)
            list.Append(set);
        list.SetCurrent(static_cast<std::int16_t>(current));
        ASSERT_TRUE(list.Write());
    }

    std::vector<LXcustomMeta> StoredSets()
    {
        std::vector<LXcustomMeta> sets;
        const std::vector<std::uint8_t> bytes = ReadBytes(m_path);
        for (std::size_t at = 0; at + sizeof(LXcustomMeta) <= bytes.size(); at += sizeof(LXcustomMeta)) {
            LXcustomMeta set;
            std::memcpy(static_cast<void*>(&set), bytes.data() + at, sizeof set);
            sets.push_back(set);
        }
        return sets;
    }

    std::vector<wxString> StoredNames()
    {
        std::vector<wxString> names;
        for (const LXcustomMeta& set : StoredSets())
            names.push_back(LXLoadNarrow(set.Name));
        return names;
    }

    int StoredCurrent()
    {
        const std::vector<LXcustomMeta> sets = StoredSets();
        for (std::size_t i = 0; i < sets.size(); ++i)
            if (sets[i].current != 0)
                return static_cast<int>(i);
        return -1;
    }

    // Chooses command in the sets editor's popup (noting the ids it offered) and, when the name
    // dialog comes, types name, picks a place and presses its OK.
    void AnswerEditor(int command, const wxString& name, int position = -1, bool before = false)
    {
        LXDialogAnswer answer;
        answer.accepted = command != 0;
        answer.selection = command;
        m_dialogs.QueueAnswer(answer);
        AnswerNameDialog(name, position, before);
    }

    // When the name dialog comes, types name, picks a place and presses its OK.
    void AnswerNameDialog(const wxString& name, int position = -1, bool before = false)
    {
        m_nameDialogs = 0;
        LXSetModalRunner([this, name, position, before](wxDialog& d) {
            auto* dialog = dynamic_cast<lxSetName*>(&d);
            if (!dialog)
                return static_cast<int>(kStillOpen);
            ++m_nameDialogs;
            return RunModal(d, [dialog, name, position, before] {
                dialog->m_nameText->SetValue(name);
                if (position >= 0) {
                    Select(before ? dialog->m_beforeRadio : dialog->m_afterRadio);
                    Choose(dialog->m_positionChoice, position);
                }
                Press(dialog->m_okButton);
            });
        });
    }

    // The command ids the last popup offered (its title line has none).
    std::vector<int> PopupIds() const
    {
        std::vector<int> ids;
        for (auto it = m_dialogs.Requests().rbegin(); it != m_dialogs.Requests().rend(); ++it) {
            if (it->kind != LXDialogKind::Popup)
                continue;
            for (int id : it->ids)
                if (id > 0)
                    ids.push_back(id);
            break;
        }
        return ids;
    }

    std::vector<wxString> Messages() const
    {
        std::vector<wxString> texts;
        for (const LXDialogRequest& r : m_dialogs.Requests())
            if (r.kind == LXDialogKind::Message)
                texts.push_back(r.text);
        return texts;
    }

    wxString m_path;
    int m_nameDialogs = 0;
    LXModalRunner m_previousRunner;
};

TEST_F(CustomDialogTest, ACaptionOnlySetOpensOnItsRow)
{
    WriteSets({UserSet("Caption only", {2})}, 5);
    lxCustDialog dialog(nullptr);
    ASSERT_TRUE(dialog.Init()) << dialog.InitError();
    EXPECT_EQ(dialog.GetTitle(), "Setup Custom File Info");
    EXPECT_EQ(dialog.m_setChoice->GetStringSelection(), "Caption only");
    EXPECT_EQ(ChoiceItems(dialog.m_setChoice),
              (std::vector<wxString>{"File Info Default", "Portrait Photographer ", "Commercial Photographer ",
                                     "Fundus Photographer", "Cultural Heritage Default", "Caption only"}));
    EXPECT_EQ(Column(dialog.m_list, 0), (std::vector<wxString>{"Caption (2000)"}));
    EXPECT_EQ(Column(dialog.m_list, 1), (std::vector<wxString>{"Caption"}));
    EXPECT_EQ(dialog.SelectedRows(), (std::vector<int>{0}));
    for (wxCheckBox* box : {dialog.m_dateCheck, dialog.m_phoneCheck, dialog.m_stateCheck, dialog.m_radioCheck})
        EXPECT_FALSE(box->IsEnabled()) << box->GetLabel();
    EXPECT_EQ(dialog.m_positionText->GetLabel(), "(Normal: 3)");
    EXPECT_EQ(ChoiceItems(dialog.m_positionChoice), (std::vector<wxString>{"1", "2"}));
    EXPECT_EQ(dialog.m_positionChoice->GetSelection(), 0);
    EXPECT_EQ(dialog.m_fieldChoice->GetStringSelection(), "Byline");
    EXPECT_TRUE(dialog.m_addButton->IsEnabled());
    EXPECT_TRUE(dialog.m_fieldChoice->IsEnabled());
    EXPECT_EQ(dialog.m_editSetsButton->GetToolTipText(), "Edit custom list");
    EXPECT_EQ(dialog.m_moveDownButton->GetToolTipText(), "Move name down in order");
    EXPECT_EQ(dialog.m_moveUpButton->GetToolTipText(), "Move name up in order");
}

TEST_F(CustomDialogTest, TheDefaultSetHasNothingToAddAndTheCommandsReachTheList)
{
    // No file yet: the built-in sets are made and written, "File Info Default" current.
    lxCustDialog dialog(nullptr);
    ASSERT_TRUE(dialog.Init()) << dialog.InitError();
    dialog.Show();
    EXPECT_EQ(ReadBytes(m_path).size(), 5 * sizeof(LXcustomMeta));
    EXPECT_EQ(dialog.m_list->GetItemCount(), 25);
    EXPECT_EQ(dialog.m_list->GetItemText(24, 0), "Keyword 9 (32)");
    EXPECT_FALSE(dialog.m_addButton->IsEnabled());
    EXPECT_FALSE(dialog.m_fieldChoice->IsEnabled());
    EXPECT_EQ(dialog.m_positionChoice->GetCount(), 26u);

    // Deleting the field the choice shows ("Byline") lets it be added again.
    SelectRows(dialog.m_list, {0});
    EXPECT_EQ(dialog.m_fieldChoice->GetStringSelection(), "Byline");
    Press(dialog.m_deleteButton);
    EXPECT_EQ(dialog.m_list->GetItemCount(), 24);
    EXPECT_TRUE(dialog.m_addButton->IsEnabled());
    EXPECT_TRUE(dialog.m_fieldChoice->IsEnabled());
    // Deleting another field leaves them as they are.
    SelectRows(dialog.m_list, {3});
    Press(dialog.m_deleteButton);
    EXPECT_TRUE(dialog.m_addButton->IsEnabled());

    // Showing a row moves the field choice to its field: deleting that row leaves the choice on it.
    EXPECT_EQ(dialog.m_fieldChoice->GetStringSelection(), "Object Name");
    // "Add" puts "Byline" at position 1, under its own name; then it cannot be added again.
    Choose(dialog.m_fieldChoice, 0);
    EXPECT_TRUE(dialog.m_addButton->IsEnabled());
    Choose(dialog.m_positionChoice, 0);
    Press(dialog.m_addButton);
    EXPECT_EQ(dialog.m_list->GetItemText(0, 1), "Byline");
    EXPECT_EQ(dialog.m_list->GetItemText(1, 1), "Byline Title");
    EXPECT_FALSE(dialog.m_addButton->IsEnabled());
    EXPECT_FALSE(dialog.m_fieldChoice->IsEnabled());

    // Choosing a field of the set selects its row alone.
    SelectRows(dialog.m_list, {});
    dialog.m_fieldChoice->Enable();
    Choose(dialog.m_fieldChoice, 7);
    EXPECT_EQ(dialog.SelectedRows(), (std::vector<int>{dialog.m_edit.RowOf(7)}));
    EXPECT_EQ(dialog.m_nameText->GetValue(), "City");
    EXPECT_FALSE(dialog.m_addButton->IsEnabled());

    // "Change Name" names every selected row; an empty name changes nothing.
    SelectRows(dialog.m_list, {1, 2, 3});
    dialog.m_nameText->SetValue("Client");
    Press(dialog.m_changeNameButton);
    EXPECT_EQ(Column(dialog.m_list, 1)[1], "Client");
    EXPECT_EQ(Column(dialog.m_list, 1)[3], "Client");
    dialog.m_nameText->SetValue("");
    Press(dialog.m_changeNameButton);
    EXPECT_EQ(Column(dialog.m_list, 1)[2], "Client");
    // The name field keeps 31 characters.
    dialog.m_nameText->SetValue(wxString('n', 40));
    EXPECT_EQ(dialog.m_nameText->GetValue(), wxString('n', 31));

    // The move buttons move the selected block.
    SelectRows(dialog.m_list, {1, 2});
    const std::vector<wxString> before = Column(dialog.m_list, 0);
    Press(dialog.m_moveDownButton);
    const std::vector<wxString> after = Column(dialog.m_list, 0);
    EXPECT_EQ(after[1], before[3]);
    EXPECT_EQ(after[2], before[1]);
    EXPECT_EQ(after[3], before[2]);
    EXPECT_EQ(dialog.SelectedRows(), (std::vector<int>{2, 3}));
    EXPECT_EQ(dialog.m_positionChoice->GetSelection(), 3);
    Press(dialog.m_moveUpButton);
    EXPECT_EQ(Column(dialog.m_list, 0), before);
}

TEST_F(CustomDialogTest, FlagsReachEverySelectedRowAndOkWritesTheSetFile)
{
    LXcustomMeta user = UserSet("Studio", {0, 4, 7, 9, 16});
    user.fields[25].Order = 6;  // "Keyword 10" as the file holds it
    LXStoreNarrow(user.fields[26].Label, "Lot number");
    user.fields[7].Date = 1;
    WriteSets({user}, 5);
    const ino_t inode = InodeOf(m_path);
    std::vector<LXcustomMeta> expected = StoredSets();

    lxCustDialog dialog(nullptr);
    ASSERT_TRUE(dialog.Init());
    dialog.Show();
    // Rows: Byline, Object Name (64), City (date), Country (64), Keyword 1.
    SelectRows(dialog.m_list, {0, 2, 4});
    Tick(dialog.m_columnCheck, true);
    Tick(dialog.m_requiredCheck, true);
    // A 64-character field disables the formats without clearing what a field holds.
    SelectRows(dialog.m_list, {1});
    for (wxCheckBox* box : {dialog.m_dateCheck, dialog.m_phoneCheck, dialog.m_stateCheck, dialog.m_radioCheck})
        EXPECT_FALSE(box->IsEnabled());
    SelectRows(dialog.m_list, {2});
    EXPECT_TRUE(dialog.m_dateCheck->IsEnabled());
    EXPECT_TRUE(dialog.m_dateCheck->GetValue());
    EXPECT_TRUE(dialog.m_columnCheck->GetValue());
    dialog.m_nameText->SetValue("Town");
    Press(dialog.m_changeNameButton);
    Tick(dialog.m_elapsedCheck, true);
    Press(dialog.m_okButton);
    EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);

    LXcustomMeta& want = expected[5];
    for (int f : {0, 7, 16}) {
        want.fields[f].Column = 1;
        want.fields[f].Reqd = 1;
    }
    LXStoreNarrow(want.fields[7].Label, "Town");
    want.elapsedTime = 1;
    std::vector<std::uint8_t> bytes(expected.size() * sizeof(LXcustomMeta));
    for (std::size_t i = 0; i < expected.size(); ++i)
        std::memcpy(bytes.data() + i * sizeof(LXcustomMeta), &expected[i], sizeof(LXcustomMeta));
    EXPECT_EQ(ReadBytes(m_path), bytes);
    EXPECT_NE(InodeOf(m_path), inode);  // replaced through a temporary file
}

TEST_F(CustomDialogTest, CancelWritesNothingAndAnUnsavedSwitchIsForgotten)
{
    WriteSets({UserSet("Studio", {0, 2})}, 5);
    const std::vector<std::uint8_t> before = ReadBytes(m_path);
    const ino_t inode = InodeOf(m_path);
    {
        lxCustDialog dialog(nullptr);
        ASSERT_TRUE(dialog.Init());
        dialog.Show();
        // Nothing edited: the switch asks nothing.
        m_dialogs.Clear();
        Choose(dialog.m_setChoice, 3);
        EXPECT_TRUE(Messages().empty());
        EXPECT_EQ(dialog.m_list->GetItemText(0, 1), "Patient Last Name");
        SelectRows(dialog.m_list, {0});
        Press(dialog.m_deleteButton);
        Press(dialog.m_cancelButton);
        EXPECT_EQ(dialog.GetReturnCode(), wxID_CANCEL);
    }
    EXPECT_EQ(ReadBytes(m_path), before);
    EXPECT_EQ(InodeOf(m_path), inode);
    lxCustDialog again(nullptr);
    ASSERT_TRUE(again.Init());
    EXPECT_EQ(again.m_setChoice->GetStringSelection(), "Studio");
    EXPECT_EQ(again.m_list->GetItemCount(), 2);
}

TEST_F(CustomDialogTest, SwitchingSetsAsksToSaveChanges)
{
    WriteSets({UserSet("Studio", {0, 2})}, 5);
    lxCustDialog dialog(nullptr);
    ASSERT_TRUE(dialog.Init());
    dialog.Show();

    // Only the elapsed-time box changed; No: nothing is saved, the other set is shown.
    Tick(dialog.m_elapsedCheck, true);
    m_dialogs.Clear();
    m_dialogs.QueueButton(wxNO);
    const std::vector<std::uint8_t> before = ReadBytes(m_path);
    Choose(dialog.m_setChoice, 0);
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].text, "Changes have been made to the set.\n Save changes?");
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "Changes Made");
    EXPECT_TRUE(m_dialogs.Requests()[0].style & wxYES_NO);
    EXPECT_EQ(ReadBytes(m_path), before);
    EXPECT_EQ(dialog.m_list->GetItemCount(), 25);
    EXPECT_FALSE(dialog.m_elapsedCheck->GetValue());

    // Back to "Studio", a row deleted, Yes: the set is stored before the switch.
    Choose(dialog.m_setChoice, 5);
    SelectRows(dialog.m_list, {1});
    Press(dialog.m_deleteButton);
    m_dialogs.Clear();
    m_dialogs.QueueButton(wxYES);
    Choose(dialog.m_setChoice, 1);
    EXPECT_EQ(m_dialogs.Requests().size(), 1u);
    const std::vector<LXcustomMeta> stored = StoredSets();
    ASSERT_EQ(stored.size(), 6u);
    EXPECT_EQ(stored[5].fields[0].Order, 1);
    EXPECT_EQ(stored[5].fields[2].Order, 0);
    EXPECT_EQ(dialog.m_list->GetItemText(0, 1), "Last Name");
}

TEST_F(CustomDialogTest, SetsEditorOnABuiltInSetOffersSaveAsOnly)
{
    WriteSets({UserSet("Studio", {0, 2}), UserSet("Museum", {4})}, 0);
    lxCustDialog dialog(nullptr);
    ASSERT_TRUE(dialog.Init());
    dialog.Show();
    SelectRows(dialog.m_list, {0});
    Press(dialog.m_deleteButton);

    // "Save As" a new name before the third set: it becomes the third set and the current one.
    AnswerEditor(lxSetEdit::kSaveAs, "Press", 2, true);
    Press(dialog.m_editSetsButton);
    EXPECT_EQ(PopupIds(), (std::vector<int>{lxSetEdit::kSaveAs, lxSetEdit::kClose}));
    EXPECT_EQ(m_nameDialogs, 1);
    EXPECT_EQ(StoredNames(), (std::vector<wxString>{"File Info Default", "Portrait Photographer ", "Press",
                                                     "Commercial Photographer ", "Fundus Photographer",
                                                     "Cultural Heritage Default", "Studio", "Museum"}));
    EXPECT_EQ(StoredCurrent(), 2);
    const LXcustomMeta press = StoredSets()[2];
    EXPECT_EQ(press.builtIn, 0);
    EXPECT_EQ(+press.fields[0].Order, 0);
    EXPECT_EQ(+press.fields[1].Order, 1);
    EXPECT_EQ(+press.fields[25].Order, 26);  // "Keyword 10" as the set shown held it
    EXPECT_EQ(+StoredSets()[0].fields[0].Order, 1) << "the built-in set is unchanged";
    EXPECT_EQ(dialog.m_setChoice->GetStringSelection(), "Press");
    EXPECT_EQ(dialog.m_setChoice->GetCount(), 8u);

    // "Save As" after the last set appends.
    AnswerEditor(lxSetEdit::kSaveAs, "Last", 7, false);
    Press(dialog.m_editSetsButton);
    EXPECT_EQ(StoredNames().back(), "Last");
    EXPECT_EQ(StoredCurrent(), 8);
}

TEST_F(CustomDialogTest, SetsEditorOnAUserSet)
{
    WriteSets({UserSet("Studio", {0, 2}), UserSet("Museum", {4}), UserSet("Field", {7})}, 5);
    lxCustDialog dialog(nullptr);
    ASSERT_TRUE(dialog.Init());
    dialog.Show();
    const std::vector<wxString> names = {"File Info Default", "Portrait Photographer ", "Commercial Photographer ",
                                         "Fundus Photographer", "Cultural Heritage Default"};
    auto with = [&names](std::initializer_list<const char*> extra) {
        std::vector<wxString> all = names;
        for (const char* n : extra)
            all.push_back(n);
        return all;
    };

    // "Save As" under another user set's name replaces that set.
    SelectRows(dialog.m_list, {1});
    Press(dialog.m_deleteButton);
    AnswerEditor(lxSetEdit::kSaveAs, "Field");
    Press(dialog.m_editSetsButton);
    EXPECT_EQ(PopupIds(), (std::vector<int>{lxSetEdit::kRename, lxSetEdit::kSaveAs, lxSetEdit::kDelete,
                                            lxSetEdit::kClose}));
    EXPECT_EQ(StoredNames(), with({"Studio", "Museum", "Field"}));
    EXPECT_EQ(+StoredSets()[7].fields[0].Order, 1);
    EXPECT_EQ(+StoredSets()[7].fields[2].Order, 0);
    EXPECT_EQ(+StoredSets()[7].fields[7].Order, 0);
    EXPECT_EQ(StoredCurrent(), 7);
    EXPECT_EQ(dialog.m_setChoice->GetStringSelection(), "Field");

    // A built-in set's name, and an empty name, are refused.
    for (const wxString& refused : {wxString("File Info Default"), wxString("Fundus Photographer"), wxString()}) {
        const std::vector<std::uint8_t> before = ReadBytes(m_path);
        m_dialogs.Clear();
        AnswerEditor(lxSetEdit::kSaveAs, refused);
        Press(dialog.m_editSetsButton);
        EXPECT_EQ(Messages().size(), 1u) << refused;
        EXPECT_EQ(ReadBytes(m_path), before) << refused;
    }

    // "Change set name to" stores the set and renames it; a name another set has is refused.
    Choose(dialog.m_setChoice, 6);
    ASSERT_EQ(dialog.m_setChoice->GetStringSelection(), "Museum");
    dialog.m_nameText->SetValue("Item");
    SelectRows(dialog.m_list, {0});
    Press(dialog.m_changeNameButton);
    for (const wxString& refused : {wxString("Studio"), wxString()}) {
        m_dialogs.Clear();
        AnswerEditor(lxSetEdit::kRename, refused);
        Press(dialog.m_editSetsButton);
        EXPECT_EQ(Messages().size(), 1u) << refused;
        EXPECT_EQ(StoredNames(), with({"Studio", "Museum", "Field"})) << refused;
    }
    AnswerEditor(lxSetEdit::kRename, "Collection");
    Press(dialog.m_editSetsButton);
    EXPECT_EQ(StoredNames(), with({"Studio", "Collection", "Field"}));
    EXPECT_EQ(LXLoadNarrow(StoredSets()[6].fields[4].Label), "Item");
    EXPECT_EQ(StoredCurrent(), 6);
    EXPECT_EQ(dialog.m_setChoice->GetStringSelection(), "Collection");

    // "Delete" removes the set the name dialog confirmed, not the current one.
    AnswerEditor(lxSetEdit::kDelete, "Studio");
    Press(dialog.m_editSetsButton);
    EXPECT_EQ(StoredNames(), with({"Collection", "Field"}));
    EXPECT_EQ(StoredCurrent(), 5);
    EXPECT_EQ(dialog.m_setChoice->GetStringSelection(), "Collection");
    // A built-in set named in the delete dialog stays.
    m_dialogs.Clear();
    AnswerEditor(lxSetEdit::kDelete, "Fundus Photographer");
    Press(dialog.m_editSetsButton);
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_EQ(StoredNames().size(), 7u);

    // Deleting the last set of the list, current: the set before it becomes current and shown.
    Choose(dialog.m_setChoice, 6);
    AnswerEditor(lxSetEdit::kDelete, "Field");
    Press(dialog.m_editSetsButton);
    EXPECT_EQ(StoredNames(), with({"Collection"}));
    EXPECT_EQ(StoredCurrent(), 5);
    EXPECT_EQ(dialog.m_setChoice->GetStringSelection(), "Collection");
    EXPECT_EQ(Column(dialog.m_list, 1), (std::vector<wxString>{"Item"}));

    // Close, or a dismissed menu, changes nothing.
    const std::vector<std::uint8_t> before = ReadBytes(m_path);
    for (int command : {static_cast<int>(lxSetEdit::kClose), 0}) {
        AnswerEditor(command, "x");
        Press(dialog.m_editSetsButton);
        EXPECT_EQ(m_nameDialogs, 0);
        EXPECT_EQ(ReadBytes(m_path), before);
    }
}

TEST_F(CustomDialogTest, TheLastSetCannotBeDeleted)
{
    // A file holding one user set only (no built-in sets).
    WriteSets({UserSet("Alone", {0})}, 0, false);
    lxCustDialog dialog(nullptr);
    ASSERT_TRUE(dialog.Init());
    dialog.Show();
    AnswerEditor(lxSetEdit::kDelete, "Alone");
    Press(dialog.m_editSetsButton);
    EXPECT_EQ(PopupIds(), (std::vector<int>{lxSetEdit::kRename, lxSetEdit::kSaveAs, lxSetEdit::kClose}));
    EXPECT_EQ(m_nameDialogs, 0);
    EXPECT_EQ(StoredNames(), (std::vector<wxString>{"Alone"}));
}

TEST_F(CustomDialogTest, AFailedWriteIsShownAndTheDialogStaysOpen)
{
    WriteSets({UserSet("Studio", {0, 2})}, 5);
    const std::vector<std::uint8_t> before = ReadBytes(m_path);
    ASSERT_EQ(::chmod(m_path.utf8_string().c_str(), 0444), 0);
    lxCustDialog dialog(nullptr);
    ASSERT_TRUE(dialog.Init());
    dialog.Show();
    dialog.SetReturnCode(0);
    SelectRows(dialog.m_list, {0});
    Press(dialog.m_deleteButton);

    m_dialogs.Clear();
    Press(dialog.m_okButton);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find(m_path), wxString::npos);
    EXPECT_EQ(dialog.GetReturnCode(), 0);
    EXPECT_TRUE(dialog.IsShown());
    EXPECT_EQ(ReadBytes(m_path), before);
    // The edit is still on screen and still counts as a change.
    EXPECT_EQ(dialog.m_list->GetItemCount(), 1);
    EXPECT_TRUE(dialog.HasChanges());

    // The sets editor's write fails the same way and its list stays as the file holds it.
    m_dialogs.Clear();
    AnswerEditor(lxSetEdit::kSaveAs, "New set");
    Press(dialog.m_editSetsButton);
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_EQ(dialog.m_sets->Count(), 6);
    EXPECT_EQ(dialog.m_setChoice->GetCount(), 6u);
    EXPECT_EQ(dialog.m_setChoice->GetStringSelection(), "Studio");
    EXPECT_EQ(ReadBytes(m_path), before);
    ::chmod(m_path.utf8_string().c_str(), 0644);
}

TEST_F(CustomDialogTest, UnreadableOrEmptySetsFileIsNamedAndNothingShown)
{
    auto* frame = new LXFrame(nullptr, wxID_ANY, wxString(), wxDefaultPosition, wxSize(913, 710));
    std::vector<wxString> opened;
    LXSetModalRunner([&opened](wxDialog& d) {
        opened.push_back(d.GetTitle());
        return static_cast<int>(wxID_CANCEL);
    });
    auto press = [&] {
        m_dialogs.Clear();
        wxCommandEvent key(wxEVT_MENU, 10345);
        frame->GetEventHandler()->ProcessEvent(key);
    };
    // The key opens the dialog.
    press();
    EXPECT_EQ(opened, (std::vector<wxString>{"Setup Custom File Info"}));
    EXPECT_TRUE(Messages().empty());

    struct Case {
        const char* name;
        void (*make)(const wxString& path);
    };
    const Case cases[] = {
        {"a folder in the file's place", [](const wxString& path) {
             std::filesystem::remove_all(path.utf8_string());
             std::filesystem::create_directory(path.utf8_string());
         }},
        {"an empty file", [](const wxString& path) {
             std::filesystem::remove_all(path.utf8_string());
             WriteBytes(path, {});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(m_path);
        opened.clear();
        press();
        EXPECT_TRUE(opened.empty());
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_NE(Messages()[0].find(m_path), wxString::npos) << Messages()[0];
    }
    frame->Destroy();
    wxTheApp->ProcessPendingEvents();
}

TEST_F(CustomDialogTest, Screenshots)
{
    LXcustomMeta user = UserSet("Studio", {0, 4, 7, 9, 16});
    LXStoreNarrow(user.fields[7].Label, "Shot on");
    user.fields[7].Date = 1;
    user.fields[7].Reqd = 1;
    WriteSets({user}, 5);
    const wxString shots = TempPath("");
    // The buttons' pictures, as start-up loads them.
    LXApp& app = wxGetApp();
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    wxString err;
    app.LoadBitmaps(err);
    {
        lxCustDialog dialog(nullptr);
        ASSERT_TRUE(dialog.Init());
        dialog.Show();
        SelectRows(dialog.m_list, {2});
        EXPECT_TRUE(ShootDialog(dialog, shots, "custom-file-info-user-set").IsOk());
        Choose(dialog.m_setChoice, 0);
        SelectRows(dialog.m_list, {4});
        EXPECT_TRUE(ShootDialog(dialog, shots, "custom-file-info-default").IsOk());
    }
    app.ReleaseBitmaps();
}

// The sets editor's popup is the toolkit's own menu: its "Save As" reaches the editor.
TEST_F(CustomDialogTest, TheRealPopupOfTheSetsEditorSavesASet)
{
    WriteSets({UserSet("Studio", {0, 2})}, 5);
    lxCustDialog dialog(nullptr);
    ASSERT_TRUE(dialog.Init());
    dialog.Show();
    ASSERT_TRUE(LXWaitUntilMapped(dialog));
    AnswerNameDialog("Real press");
    ASSERT_TRUE(LXPickPopupItem([&] { Press(dialog.m_editSetsButton); }, {"Save As"}));
    EXPECT_EQ(m_nameDialogs, 1);
    EXPECT_EQ(StoredNames().back(), "Real press");
    EXPECT_EQ(dialog.m_setChoice->GetStringSelection(), "Real press");
}
