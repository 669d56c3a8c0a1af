// The N-shot editor's set editors: the selected panel's N-light entries (rename, delete at once)
// and the N-shot tables (rename, copy), through the popup of set commands (answered by the dialog
// sink) and the set-name and set-copy dialogs (driven through their controls while modal).

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "NLightTestSupport.h"
#include "settings/SetEditorTestSupport.h"
#include "ui/settings/lxSetCopy.h"
#include "ui/settings/lxSetName.h"

namespace {

class StudioSets : public NLightTest {
protected:
    // Presses a set-editor button; the popup's answer is the command (0: closed). Returns the
    // popup as the sink saw it (kind Message when none was shown).
    LXDialogRequest Edit(lxStudioDialog& d, int button, int command)
    {
        LXDialogAnswer a;
        a.accepted = command != 0;
        a.selection = command;
        m_dialogs.QueueAnswer(a);
        const std::size_t before = m_dialogs.Requests().size();
        wxCommandEvent e(wxEVT_BUTTON, button);
        d.GetEventHandler()->ProcessEvent(e);
        for (std::size_t i = before; i < m_dialogs.Requests().size(); ++i)
            if (m_dialogs.Requests()[i].kind == LXDialogKind::Popup)
                return m_dialogs.Requests()[i];
        return {};
    }

    // Panel 0 with entries +A .. +E in slots 0-4 (ratio[0] = 1..5 marks them), slots 5-9 free.
    std::unique_ptr<lxStudioDialog, void (*)(lxStudioDialog*)> OpenWithEntries(int named = 5)
    {
        LXApp& app = wxGetApp();
        for (int k = 0; k < kNLightSetsPerPanel; ++k) {
            NLightSet& e = app.m_nlightSets[k];
            LXStoreNarrow(e.name, k < named ? wxString::Format("+%c", 'A' + k) : wxString("none"));
            e.ratio[0] = k + 1;
        }
        return Open();
    }
    static std::string Names(const lxStudioDialog& d)
    {
        std::string out;
        for (int k = 0; k < kNLightSetsPerPanel; ++k)
            out += std::string(LXLoadNarrow(d.m_nlights[k].name).utf8_str()) + " ";
        return out;
    }
};

TEST_F(StudioSets, DeletingAnEntryMovesTheFollowingOnesUp)
{
    AttachPanels(1);
    const struct {
        const char* name;
        int named;   // entries named in slots 0..named-1
        int current;
        std::string names;
        int newCurrent;
        int lastSlotMark;  // ratio[0] of slot 9 afterwards: its data stays
    } cases[] = {
        {"the second of five", 5, 1, "+A +C +D +E none none none none none none ", 0, 10},
        {"slot 0 current", 5, 0, "+B +C +D +E none none none none none none ", 0, 10},
        {"the last slot only loses its name", 10, 9, "+A +B +C +D +E +F +G +H +I none ", 8, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = OpenWithEntries(c.named);
        d->m_nlightIndex = static_cast<std::int16_t>(c.current);
        const LXDialogRequest menu = Edit(*d, 7272, 22);
        EXPECT_EQ(menu.caption, "Sets Editor");
        wxArrayString items;
        for (const char* item : {"Sets Editor", "Change set name to", "Delete", "Close"})  // the title first
            items.Add(item);
        EXPECT_EQ(menu.choices, items);
        EXPECT_EQ(Names(*d), c.names);
        EXPECT_EQ(d->m_nlightIndex, c.newCurrent);
        EXPECT_EQ(d->m_nlightName, LXLoadNarrow(d->m_nlights[c.newCurrent].name));
        EXPECT_EQ(d->m_nlights[9].ratio[0], c.lastSlotMark);
        if (c.current < 9) {
            EXPECT_EQ(d->m_nlights[c.current].ratio[0], c.current + 2) << "the next entry moved up";
        }
        EXPECT_EQ(d->m_nlightChoice->GetString(static_cast<unsigned>(d->m_nlightChoice->GetSelection())),
                  d->m_nlightName);
        EXPECT_EQ(m_dialogs.Requests().size(), 1u) << "no dialog: the popup only";
        m_dialogs.Clear();
    }
}

TEST_F(StudioSets, RenamingAnEntry)
{
    AttachPanels(1);
    auto d = OpenWithEntries();
    d->m_nlightIndex = 2;
    LXNextDialogDriver<lxSetName> driver([](lxSetName& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Set Name");
        EXPECT_EQ(dialog.m_nameText->GetValue(), "+C");
        dialog.m_nameText->SetValue("+Warm");
        Press(dialog.m_okButton);
    });
    Edit(*d, 7272, 20);
    EXPECT_TRUE(driver.Acted());
    EXPECT_EQ(LXLoadNarrow(d->m_nlights[2].name), "+Warm");
    EXPECT_EQ(d->m_nlights[2].ratio[0], 3) << "the data stays";
    EXPECT_EQ(d->m_nlightIndex, 2);
    EXPECT_NE(d->m_nlightChoice->FindString("+Warm"), wxNOT_FOUND);
    bool listed = false;
    for (const auto& name : d->m_tables[d->m_tableIndex].colorChoice[0])
        listed = listed || LXLoadNarrow(name) == "+Warm";
    EXPECT_TRUE(listed) << "the panel's colour list names the new name";
}

// A protected name (non-zero offset 2) cannot be changed: the dialog says so and saves nothing.
TEST_F(StudioSets, AFixedNameStays)
{
    AttachPanels(1);
    wxGetApp().m_nlightSets[1].reserved2 = 1;
    auto d = OpenWithEntries();
    d->m_nlightIndex = 1;
    d->m_tables[d->m_tableIndex].reserved2 = 1;
    for (int button : {7272, 7337}) {
        LXNextDialogDriver<lxSetName> driver([](lxSetName& dialog) {
            EXPECT_FALSE(dialog.m_okButton->IsEnabled());
            EXPECT_EQ(dialog.m_fixedLabel->GetLabel(), "Value fixed; cannot be changed.");
            dialog.m_nameText->SetValue("Other");
            Press(dialog.m_cancelButton);
        });
        Edit(*d, button, 20);
        EXPECT_TRUE(driver.Acted()) << button;
    }
    EXPECT_EQ(LXLoadNarrow(d->m_nlights[1].name), "+B");
    EXPECT_EQ(LXLoadNarrow(d->m_tables[d->m_tableIndex].name), "Set  1");
}

// Without a current entry the entries' editor does nothing, not even its menu.
TEST_F(StudioSets, WithoutACurrentEntryTheEditorDoesNothing)
{
    AttachPanels(1);
    auto d = OpenWithEntries();
    d->m_nlightIndex = -1;
    const LXDialogRequest menu = Edit(*d, 7272, 22);
    EXPECT_NE(menu.kind, LXDialogKind::Popup);
    EXPECT_EQ(LXLoadNarrow(d->m_nlights[0].name), "+A");
}

TEST_F(StudioSets, RenamingATable)
{
    auto d = Open();
    d->m_tableIndex = 4;
    LXNextDialogDriver<lxSetName> driver([](lxSetName& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Studio Set Name");
        dialog.m_nameText->SetValue("Morning");
        Press(dialog.m_okButton);
    });
    const LXDialogRequest menu = Edit(*d, 7337, 20);
    EXPECT_EQ(menu.caption, "Studio Sets Editor");
    EXPECT_NE(menu.choices.Index("Copy set data to"), wxNOT_FOUND);
    EXPECT_EQ(menu.choices.Index("Delete"), wxNOT_FOUND);
    EXPECT_TRUE(driver.Acted());
    EXPECT_EQ(LXLoadNarrow(d->m_tables[4].name), "Morning");
    EXPECT_EQ(d->m_tableChoice->GetString(4), "Morning");
}

// Copying the edited table onto table 4: everything but the name and the current flag; a link
// to the next table that would name the target itself ends the sequence there. The copy list
// shows "(unavailable)" for the edited table and never the backup.
TEST_F(StudioSets, CopyingATable)
{
    auto d = Open();
    ASSERT_EQ(d->m_tableIndex, 0);
    NShotTable& source = d->m_tables[0];
    source.speed[2] = 4.5;
    source.viewingPower = 77;
    source.wheelPosition[1][2] = 3;
    source.nextTable = 4;  // table 4, the target
    wxArrayString listed;
    LXNextDialogDriver<lxSetCopy> driver([&](lxSetCopy& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Copy data FROM SET: 'Set  1'");
        listed = dialog.m_targetChoice->GetStrings();
        Choose(dialog.m_targetChoice, 3);
        Press(dialog.m_copyButton);
    });
    Edit(*d, 7337, 23);
    ASSERT_TRUE(driver.Acted());
    ASSERT_EQ(listed.size(), 25u) << "tables 1 to 25";
    EXPECT_EQ(listed[0], "(unavailable)");
    EXPECT_EQ(listed[24], "Set 25");
    const NShotTable& target = d->m_tables[3];
    EXPECT_EQ(target.speed[2], 4.5);
    EXPECT_EQ(target.viewingPower, 77);
    EXPECT_EQ(target.wheelPosition[1][2], 3);
    EXPECT_EQ(LXLoadNarrow(target.name), "Set  4");
    EXPECT_EQ(target.isCurrent, 0);
    EXPECT_EQ(target.nextTable, 0) << "the link named the target itself";
    EXPECT_EQ(source.nextTable, 4) << "the source keeps its link";

    // Another link is copied as it stands; the edited table itself chosen changes nothing.
    source.nextTable = 9;
    const std::vector<NShotTable> before(d->m_tables, d->m_tables + kNShotTableCount);
    LXNextDialogDriver<lxSetCopy> self([](lxSetCopy& dialog) {
        Choose(dialog.m_targetChoice, 0);
        Press(dialog.m_copyButton);
    });
    Edit(*d, 7337, 23);
    EXPECT_TRUE(self.Acted());
    EXPECT_EQ(std::memcmp(d->m_tables, before.data(), sizeof d->m_tables), 0);
    LXNextDialogDriver<lxSetCopy> other([](lxSetCopy& dialog) {
        Choose(dialog.m_targetChoice, 5);
        Press(dialog.m_copyButton);
    });
    Edit(*d, 7337, 23);
    EXPECT_EQ(d->m_tables[5].nextTable, 9);
}

}  // namespace

// The two editors' popups are the toolkit's own menus, shown over the editor on the screen:
// what is picked there reaches the editor.
class StudioRealSets : public StudioSets {
protected:
    void ShowOnScreen(lxStudioDialog& d)
    {
        d.Show();
        ASSERT_TRUE(LXWaitUntilMapped(d));
    }
    static std::function<void()> PressButton(lxStudioDialog& d, int button)
    {
        return [&d, button] {
            wxCommandEvent e(wxEVT_BUTTON, button);
            d.GetEventHandler()->ProcessEvent(e);
        };
    }
};

TEST_F(StudioRealSets, TheEntriesPopupDeletesTheCurrentEntry)
{
    AttachPanels(1);
    auto d = OpenWithEntries();
    ShowOnScreen(*d);
    d->m_nlightIndex = 1;
    ASSERT_TRUE(LXPickPopupItem(PressButton(*d, 7272), {"Delete"}));
    EXPECT_EQ(Names(*d), "+A +C +D +E none none none none none none ");
    EXPECT_EQ(d->m_nlightIndex, 0);
}

TEST_F(StudioRealSets, TheTablesPopupCopiesTheTable)
{
    auto d = Open();
    ShowOnScreen(*d);
    ASSERT_EQ(d->m_tableIndex, 0);
    d->m_tables[0].viewingPower = 77;
    ASSERT_TRUE(LXRealSetCommand<lxSetCopy>(PressButton(*d, 7337), "Copy set data to", [](lxSetCopy& dialog) {
        Choose(dialog.m_targetChoice, 3);
        Press(dialog.m_copyButton);
    }));
    EXPECT_EQ(d->m_tables[3].viewingPower, 77);
    EXPECT_EQ(LXLoadNarrow(d->m_tables[3].name), "Set  4");
}
