// The set-edit menu, the set name dialog and the set copy dialog: what each offers, what the
// name field keeps, and the answers the sets editors read after the dialog ended.

#include <map>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "DialogTestSupport.h"
#include "ui/settings/lxSetCopy.h"
#include "ui/settings/lxSetName.h"

namespace {

// Drives the menu and the two dialogs directly, without a sets editor or a set file behind them.
// The tests walk tables of cases and build a fresh menu or dialog for each, so no choice carries
// over to the next one. A dialog is constructed, filled by Setup and then either inspected unshown
// or run through RunModal, whose callback works the real controls. Afterwards the result code and
// the dialog's public members are compared, and kStillOpen as the result means that the actions
// did not end the dialog.
wxArrayString Names(std::initializer_list<const char*> names)
{
    wxArrayString out;
    for (const char* n : names)
        out.Add(wxString::FromUTF8(n));
    return out;
}

// length() counts characters, while the limit of the name field also applies to encoded bytes: a
// single "é" has length 1 but gives 2 here.
std::size_t Utf8Bytes(const wxString& s)
{
    return std::string(s.utf8_str()).size();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// lxSetEdit

TEST(SetEditMenu, OffersTheAllowedItemsThenCloseAndRecordsTheChoice)
{
    struct Case {
        const char* name;
        std::uint8_t rename, saveAs, remove, copy;
        std::vector<int> ids;  // -1 stands for the separator
    };
    // Close and the separator above it do not depend on the flags: with all four at 0 the list is
    // still {-1, 26}. The offered commands keep ascending id order whichever of them are left out.
    const Case cases[] = {
        {"all four", 1, 1, 1, 1, {20, 21, 22, 23, -1, 26}},
        {"none", 0, 0, 0, 0, {-1, 26}},
        {"studio tables: rename and copy", 1, 0, 0, 1, {20, 23, -1, 26}},
        {"N-light entries: rename and delete", 1, 0, 1, 0, {20, 22, -1, 26}},
        {"tool panels: save as and delete", 0, 1, 1, 0, {21, 22, -1, 26}},
    };
    // Looked up with at(), which throws for an id that is not listed, so an unexpected menu item
    // fails the test instead of being compared with an empty label.
    const std::map<int, wxString> labels = {
        {20, "Change set name to"}, {21, "Save As"}, {22, "Delete"}, {23, "Copy set data to"}, {26, "Close"}};
    for (const Case& c : cases) {
        lxSetEdit menu("Sets Editor");
        // The flags decide what AppendItems adds, so they are set before it is called.
        menu.m_canRename = c.rename;
        menu.m_canSaveAs = c.saveAs;
        menu.m_canDelete = c.remove;
        menu.m_canCopy = c.copy;
        menu.AppendItems();
        // GTK shows a menu's title as a disabled first item with a separator under it; the
        // items the menu appends follow.
        wxMenuItemList items = menu.GetMenuItems();
        if (!items.empty() && !items.front()->IsSeparator() &&
            items.front()->GetItemLabelText() == "Sets Editor") {
            // `items` is a copy of the menu's list, so dropping the title and its separator here
            // leaves the menu itself unchanged for the events sent below.
            items.pop_front();
            ASSERT_FALSE(items.empty()) << c.name;
            ASSERT_TRUE(items.front()->IsSeparator()) << c.name;
            items.pop_front();
        }
        // Separators are written as -1 whatever id they carry themselves, so that the whole order
        // can be compared with the table in one step.
        std::vector<int> ids;
        for (wxMenuItem* item : items) {
            ids.push_back(item->IsSeparator() ? -1 : item->GetId());
            if (!item->IsSeparator()) {
                EXPECT_EQ(item->GetItemLabelText(), labels.at(item->GetId())) << c.name;
                EXPECT_TRUE(item->GetHelp().empty()) << c.name;
            }
        }
        EXPECT_EQ(ids, c.ids) << c.name;
        EXPECT_EQ(menu.GetTitle(), "Sets Editor");

        // Nothing chosen: 0. A chosen item (as the popup delivers it) is recorded by its id.
        EXPECT_EQ(menu.m_command, 0) << c.name;
        // The same menu receives every offered id in turn, so each choice has to overwrite the one
        // before. Close is recorded as 26 like any other item, which keeps it distinct from the 0
        // of a menu where nothing was chosen.
        for (int id : c.ids) {
            if (id < 0)
                continue;
            // ProcessEvent handles the event before it returns, so m_command can be read straight
            // away.
            wxCommandEvent chosen(wxEVT_MENU, id);
            chosen.SetEventObject(&menu);
            menu.ProcessEvent(chosen);
            EXPECT_EQ(menu.m_command, id) << c.name;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// lxSetName

class SetNameDialogTest : public LXTempDirTest {};

TEST_F(SetNameDialogTest, NameFieldKeepsWhatTheRecordHolds)
{
    // The name field keeps at most 31 characters and 31 bytes of UTF-8, cut at a character
    // boundary, whether the name comes from Setup or is pasted.
    struct Case {
        const char* name;
        wxString given;
        wxString shown;
    };
    // 26 capitals and 14 small letters; the first 31 characters end with "e". In ASCII the
    // character limit and the byte limit are reached together.
    const wxString forty = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
    const wxString eAcute = wxString::FromUTF8("\xC3\xA9");  // two bytes
    wxString manyE, fifteenE;
    // 20 characters take 40 bytes. 15 of them take 30, and a sixteenth would need 32, so one byte
    // of the 31 stays unused rather than half a character being kept.
    for (int i = 0; i < 20; ++i)
        manyE += eAcute;
    for (int i = 0; i < 15; ++i)
        fifteenE += eAcute;
    const wxString euro = wxString::FromUTF8("\xE2\x82\xAC");  // three bytes
    wxString euros;
    // 11 characters take 33 bytes, so only 10 fit, with 30 bytes. Both this text and the two-byte
    // one are well under 31 characters, so only the byte limit can cut them.
    for (int i = 0; i < 11; ++i)
        euros += euro;
    // The leading "a" shifts the boundary: 1 + 15 * 2 is exactly 31 bytes, which shows that the
    // limit itself is still allowed.
    const Case cases[] = {
        {"40 ASCII characters", forty, forty.Left(31)},
        {"exactly 31", forty.Left(31), forty.Left(31)},
        {"short", "Studio", "Studio"},
        {"20 two-byte characters: 15 fit in 31 bytes", manyE, fifteenE},
        {"one byte then two-byte characters: exactly 31 bytes", "a" + manyE, "a" + fifteenE},
        {"11 three-byte characters: 10 fit", euros, euros.Left(10)},
        {"empty", wxString(), wxString()},
    };
    // The cut must not depend on the mode, so every name goes through all three.
    for (int mode : {20, 21, 22}) {
        for (const Case& c : cases) {
            lxSetName dialog(nullptr, "Set Name", mode, false);
            ASSERT_TRUE(dialog.Setup(c.given, 31, 0, 0, Names({"Standard", "Mine"})));
            const wxString shown = dialog.m_nameText->GetValue();
            EXPECT_EQ(shown, c.shown) << c.name << " mode " << mode;
            EXPECT_LE(shown.length(), 31u) << c.name;
            EXPECT_LE(Utf8Bytes(shown), 31u) << c.name;
            // Only the field is cut. m_name keeps the text given to Setup in full, so the two
            // differ for a name that is too long.
            EXPECT_EQ(dialog.m_name, c.given) << c.name;
        }
    }

    // Pasting a longer text into the field gives the same cut, with the insertion point at the
    // end.
    lxSetName dialog(nullptr, "Set Name", 20, false);
    ASSERT_TRUE(dialog.Setup("Old", 31, 0, 0, Names({"Standard", "Old"})));
    dialog.m_nameText->SetInsertionPointEnd();
    // The field holds 3 characters and is offered 40 more; 28 of them fit, which makes 31.
    dialog.m_nameText->WriteText(forty);
    EXPECT_EQ(dialog.m_nameText->GetValue(), ("Old" + forty).Left(31));
    EXPECT_EQ(dialog.m_nameText->GetInsertionPoint(), 31);
    dialog.m_nameText->SetValue(manyE);
    EXPECT_EQ(dialog.m_nameText->GetValue(), fifteenE);
    // The insertion point counts characters, not bytes: 15 here, although the text takes 30 bytes.
    EXPECT_EQ(dialog.m_nameText->GetInsertionPoint(), 15);
}

TEST_F(SetNameDialogTest, ModesShowTheirButtonAndPositionControls)
{
    struct Case {
        const char* name;
        int mode;
        bool hidePosition;
        std::int16_t fixed;
        const char* okLabel;
        bool positionShown;
        bool okEnabled;
        const char* fixedText;
    };
    // The fixed flag blocks the two modes that would alter the set itself, rename and delete. Save
    // As puts the values under another entry, so its button stays enabled and no notice appears.
    // The position controls need both mode 21 and hidePosition off.
    const Case cases[] = {
        {"rename", 20, false, 0, "Save", false, true, ""},
        {"save as", 21, false, 0, "Save As", true, true, ""},
        {"delete", 22, false, 0, "Delete", false, true, ""},
        {"save as, position hidden", 21, true, 0, "Save As", false, true, ""},
        {"fixed set: rename refused", 20, false, 1, "Save", false, false, "Value fixed; cannot be changed."},
        {"fixed set: delete refused", 22, false, 1, "Delete", false, false, "Value fixed; cannot be changed."},
        {"fixed set: save as a new set allowed", 21, false, 1, "Save As", true, true, ""},
    };
    for (const Case& c : cases) {
        lxSetName dialog(nullptr, "Set Name", c.mode, c.hidePosition);
        ASSERT_TRUE(dialog.Setup("Standard", 31, 0, c.fixed, Names({"Standard", "Portrait", "Night"})));
        EXPECT_EQ(dialog.m_okButton->GetLabel(), c.okLabel) << c.name;
        // The label changes with the mode but the id does not, so a caller can test for wxID_OK in
        // each mode. Cancel is the default item, so that Enter does not confirm a change by
        // accident.
        EXPECT_EQ(dialog.m_okButton->GetId(), wxID_OK) << c.name;
        EXPECT_EQ(dialog.m_cancelButton->GetId(), wxID_CANCEL) << c.name;
        EXPECT_EQ(dialog.GetDefaultItem(), dialog.m_cancelButton) << c.name;
        EXPECT_EQ(dialog.m_okButton->IsEnabled(), c.okEnabled) << c.name;
        EXPECT_EQ(dialog.m_fixedLabel->GetLabel(), c.fixedText) << c.name;
        // IsShown tells the control's own state, not whether it is visible on screen, so it can be
        // checked on a dialog that was never shown.
        EXPECT_EQ(dialog.m_beforeRadio->IsShown(), c.positionShown) << c.name;
        EXPECT_EQ(dialog.m_afterRadio->IsShown(), c.positionShown) << c.name;
        EXPECT_EQ(dialog.m_positionChoice->IsShown(), c.positionShown) << c.name;
        EXPECT_TRUE(dialog.m_afterRadio->GetValue()) << c.name;
        EXPECT_EQ(dialog.m_nameText->GetValue(), "Standard") << c.name;
        EXPECT_EQ(dialog.m_nameLabel->GetLabel(), "Set Name") << c.name;
        // The position list holds every name with the last one chosen.
        EXPECT_EQ(dialog.m_positionChoice->GetCount(), 3u) << c.name;
        // The last entry together with "after" is the starting choice, so an untouched Save As
        // lands at the end of the table. The list is filled even in the modes that hide it.
        EXPECT_EQ(dialog.m_positionChoice->GetSelection(), 2) << c.name;
        EXPECT_EQ(dialog.m_position, 2) << c.name;
    }

    // Without names the position list is empty and the position 0.
    lxSetName empty(nullptr, "Set Name", 21, false);
    ASSERT_TRUE(empty.Setup("New", 31, 0, 0, wxArrayString()));
    EXPECT_EQ(empty.m_positionChoice->GetCount(), 0u);
    // The control reports wxNOT_FOUND while m_position is 0, so m_position is not simply the
    // control's selection and never starts out negative here.
    EXPECT_EQ(empty.m_positionChoice->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(empty.m_position, 0);
}

TEST_F(SetNameDialogTest, AnswersAfterOk)
{
    // names: index 0 "Standard", 1 "Portrait", 2 "Night", 3 "Studio"
    struct Case {
        const char* name;
        int mode;
        const char* typed;       // null: leave the field as Setup filled it
        bool chooseBefore;       // select "Save before selection below"
        int choosePosition;      // -1: leave the position list
        int result;
        int existingIndex;
        int deleteIndex;
        bool after;
        int position;
    };
    // Names are compared exactly, and index 0 is left out of the search: "Standard" gives no
    // existing index under Save As and cannot be deleted. This is why a deleteIndex of 0 can mean
    // "none". Saving over "Night" finds index 2 and sets m_after back to true although "before"
    // was selected, while m_position keeps the chosen 0. Only mode 21 looks for an existing set,
    // so a rename to a name already in the list leaves the index at -1.
    const Case cases[] = {
        {"save as a new name, untouched: at the end", 21, "Fresh", false, -1, wxID_OK, -1, 0, true, 3},
        {"save as a new name before the second", 21, "Fresh", true, 1, wxID_OK, -1, 0, false, 1},
        {"save as over an existing set keeps 'after'", 21, "Night", true, 0, wxID_OK, 2, 0, true, 0},
        {"the first entry is never an existing set", 21, "Standard", false, -1, wxID_OK, -1, 0, true, 3},
        {"letter case differs: a new set", 21, "night", false, -1, wxID_OK, -1, 0, true, 3},
        {"rename: no check", 20, "Standard", false, -1, wxID_OK, -1, 0, true, 3},
        {"delete a named set", 22, "Studio", false, -1, wxID_OK, -1, 3, true, 3},
        {"delete the first set: stays open", 22, "Standard", false, -1, kStillOpen, -1, 0, true, 3},
        {"delete a name of no set: stays open", 22, "Nobody", false, -1, kStillOpen, -1, 0, true, 3},
    };
    for (const Case& c : cases) {
        lxSetName dialog(nullptr, "Set Name", c.mode, false);
        ASSERT_TRUE(dialog.Setup("Portrait", 31, 1, 0, Names({"Standard", "Portrait", "Night", "Studio"})));
        // The main button is pressed last because the answers are taken from the controls at that
        // moment.
        const int result = RunModal(dialog, [&] {
            if (c.typed)
                dialog.m_nameText->SetValue(c.typed);
            if (c.chooseBefore)
                Select(dialog.m_beforeRadio);
            if (c.choosePosition >= 0)
                Choose(dialog.m_positionChoice, c.choosePosition);
            Press(dialog.m_okButton);
        });
        EXPECT_EQ(result, c.result) << c.name;
        if (c.typed) {
            // This holds for the refused deletes too: the typed name is stored even when the
            // dialog stays open, so m_newName alone does not show that the answer was accepted.
            EXPECT_EQ(dialog.m_newName, c.typed) << c.name;
        }
        EXPECT_EQ(dialog.m_existingIndex, c.existingIndex) << c.name;
        EXPECT_EQ(dialog.m_deleteIndex, c.deleteIndex) << c.name;
        EXPECT_EQ(dialog.m_after, c.after) << c.name;
        EXPECT_EQ(dialog.m_position, c.position) << c.name;
    }

    // A delete of a list with a single set can never be confirmed.
    lxSetName single(nullptr, "Set Name", 22, false);
    ASSERT_TRUE(single.Setup("Standard", 31, 0, 0, Names({"Standard"})));
    EXPECT_EQ(RunModal(single, [&] { Press(single.m_okButton); }), kStillOpen);
}

TEST_F(SetNameDialogTest, CancelEscapeAndCloseBoxEndWithCancel)
{
    // The button, the window's close request and the Escape key reach the dialog by different
    // routes but must give the same code, so a caller has a single result to test for. The key
    // event is sent straight to the dialog, which makes the case independent of keyboard focus.
    const std::function<void(lxSetName&)> ways[] = {
        [](lxSetName& d) { Press(d.m_cancelButton); },
        [](lxSetName& d) { d.Close(); },
        [](lxSetName& d) {
            wxKeyEvent escape(wxEVT_CHAR_HOOK);
            escape.m_keyCode = WXK_ESCAPE;
            escape.SetEventObject(&d);
            d.ProcessWindowEvent(escape);
        },
    };
    for (const auto& way : ways) {
        lxSetName dialog(nullptr, "Set Name", 21, false);
        ASSERT_TRUE(dialog.Setup("Portrait", 31, 0, 0, Names({"Standard", "Portrait"})));
        EXPECT_EQ(RunModal(dialog, [&] { way(dialog); }), wxID_CANCEL);
    }
}

// ---------------------------------------------------------------------------------------------
// lxSetCopy

class SetCopyDialogTest : public LXTempDirTest {};

TEST_F(SetCopyDialogTest, ReturnsTheChosenTarget)
{
    struct Case {
        const char* name;
        std::vector<const char*> names;
        int choose;   // -1: leave the list
        bool copy;    // press "Copy to", else Cancel
        int result;
        int selection;
    };
    // The result is an index into the names as given. Unavailable tables stay in the list and can
    // be chosen, so the index needs no translation, and refusing such a target is left to the
    // caller. With no names the control has no selection, yet "Copy to" still ends with OK and
    // index 0, so a caller has to know that its list was not empty.
    const Case cases[] = {
        {"untouched: the first, even when unavailable", {"(unavailable)", "Table 2", "Table 3"}, -1, true, wxID_OK, 0},
        {"the last entry", {"Table 1", "(unavailable)", "Table 3"}, 2, true, wxID_OK, 2},
        {"the source itself", {"Table 1", "(unavailable)", "Table 3"}, 1, true, wxID_OK, 1},
        {"cancelled", {"Table 1", "(unavailable)", "Table 3"}, 2, false, wxID_CANCEL, 2},
        {"no names", {}, -1, true, wxID_OK, 0},
    };
    for (const Case& c : cases) {
        lxSetCopy dialog(nullptr, "Copy data FROM SET: 'Table 2'");
        wxArrayString names;
        for (const char* n : c.names)
            names.Add(n);
        ASSERT_TRUE(dialog.Setup(names)) << c.name;
        EXPECT_EQ(dialog.m_targetChoice->GetCount(), names.size()) << c.name;
        EXPECT_EQ(dialog.m_targetChoice->GetSelection(), names.empty() ? wxNOT_FOUND : 0) << c.name;
        EXPECT_EQ(dialog.m_copyButton->GetLabel(), "Copy to") << c.name;
        EXPECT_EQ(dialog.m_toSetLabel->GetLabel(), "TO SET: ") << c.name;
        EXPECT_EQ(dialog.GetDefaultItem(), dialog.m_cancelButton) << c.name;
        const int result = RunModal(dialog, [&] {
            if (c.choose >= 0)
                Choose(dialog.m_targetChoice, c.choose);
            Press(c.copy ? dialog.m_copyButton : dialog.m_cancelButton);
        });
        EXPECT_EQ(result, c.result) << c.name;
        // A cancelled dialog still carries the entry last chosen, 2 in the "cancelled" case, so
        // m_selection means something only after wxID_OK.
        EXPECT_EQ(dialog.m_selection, c.selection) << c.name;
    }
}
