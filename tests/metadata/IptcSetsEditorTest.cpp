// The "File Info Editor" menu: the shown entries stored into, saved as and deleted from the
// stored IPTC sets.

#include <sys/stat.h>

#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include "MetadataFixtures.h"
#include "engine/metadata/LXFileInfoLayout.h"
#include "ui/metadata/LXMetadataSeams.h"
#include "ui/metadata/lxDataTabs.h"
#include "ui/metadata/lxIPTCDialog.h"
#include "settings/DialogTestSupport.h"
#include "settings/PrefsFolderSupport.h"
#include "ui/settings/lxSetName.h"
#include "common/LXRealMenu.h"
#include "common/LXTypeKeys.h"

namespace {

LXiptcMeta NamedSet(const char* name, const char* byline)
{
    LXiptcMeta r{};
    LXStoreNarrow(r.m_name, name);
    LXSetIptcField(r, 0, byline);
    return r;
}

}  // namespace

class IptcSetsEditorTest : public PrefsFolderTest {
protected:
    void SetUp() override
    {
        PrefsFolderTest::SetUp();
        LXIptcMetaList list(wxGetApp().SetsFolder());
        list.SetPath();
        LXiptcMeta current = NamedSet("Current", "current byline");
        current.m_current = 1;
        list.Append(current);
        list.Append(NamedSet("Alpha", "alpha byline"));
        list.Append(NamedSet("Beta", "beta byline"));
        ASSERT_TRUE(list.Write());
        m_path = list.Path();
        m_previousRunner = LXSetModalRunner({});
    }
    void TearDown() override
    {
        LXSetModalRunner(m_previousRunner);
        PrefsFolderTest::TearDown();
    }

    // Chooses command in the editor menu (noting which ids it offered) and types name into the
    // set name dialog, if one is shown.
    void Answer(int command, const wxString& name)
    {
        m_dialogs.Clear();
        LXDialogAnswer answer;
        answer.accepted = command != 0;
        answer.selection = command;
        m_dialogs.QueueAnswer(answer);
        AnswerNameDialog(name);
    }

    // Types name into the set name dialog, if one is shown, and confirms it: with real keys and
    // a real click when asked.
    void AnswerNameDialog(const wxString& name, bool real = false)
    {
        m_nameDialogs = 0;
        LXSetModalRunner([this, name, real](wxDialog& d) {
            auto* dialog = dynamic_cast<lxSetName*>(&d);
            if (!dialog)
                return static_cast<int>(kStillOpen);
            ++m_nameDialogs;
            return RunModal(d, [dialog, name, real] {
                if (!real) {
                    dialog->m_nameText->SetValue(name);
                    Press(dialog->m_okButton);
                    return;
                }
                EXPECT_EQ(LXTypeOver(dialog->m_nameText, name.ToStdString()), name);
                ASSERT_TRUE(LXRealClick(*dialog->m_okButton));
                LXPumpEventsUntil([dialog] { return !dialog->IsModal(); }, 20000);
            });
        });
    }

    // The command ids the editor's menu offered (the title line has none).
    std::vector<int> Offered() const
    {
        std::vector<int> ids;
        for (const LXDialogRequest& r : m_dialogs.Requests())
            if (r.kind == LXDialogKind::Popup)
                for (int id : r.ids)
                    if (id > 0)
                        ids.push_back(id);
        return ids;
    }

    std::vector<wxString> StoredNames()
    {
        LXIptcMetaList list(wxGetApp().SetsFolder());
        std::vector<wxString> names;
        if (list.Load())
            for (std::int16_t i = 0; i < list.Count(); ++i)
                names.push_back(LXLoadNarrow(list.Item(i)->m_name));
        return names;
    }

    wxString StoredByline(int n)
    {
        LXIptcMetaList list(wxGetApp().SetsFolder());
        return list.Load() && n < list.Count() ? LXGetIptcField(*list.Item(static_cast<std::int16_t>(n)), 0)
                                               : wxString("<none>");
    }

    wxString m_path;
    int m_nameDialogs = 0;
    LXModalRunner m_previousRunner;
};

// Each command of the menu does what its item says. Save As adds a set at the end and changes no
// other (once it also copied the new set over set 0, so that "Current" was gone after a restart);
// "Change set name to" asks for the name and changes only the name (once it asked nothing and
// stored the shown entries); set 0, the working set, is neither renamed nor deleted.
TEST_F(IptcSetsEditorTest, EveryCommandOfTheMenu)
{
    lxIPTCDialog dialog(nullptr, 0);
    ASSERT_TRUE(dialog.Init()) << dialog.InitError();
    dialog.Show();
    auto* byline = wxDynamicCast(dialog.FindWindow(LXTextBoxId(1)), wxTextCtrl);
    ASSERT_NE(byline, nullptr);
    EXPECT_EQ(byline->GetValue(), "current byline");

    // Set 0 chosen: Save As and Close only. Save As with a new name adds a set and chooses it.
    byline->SetValue("typed");
    Answer(lxSetEdit::kSaveAs, "Gamma");
    Press(dialog.m_editSets);
    EXPECT_EQ(Offered(), (std::vector<int>{21, 26}));
    EXPECT_EQ(StoredNames(), (std::vector<wxString>{"Current", "Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(StoredByline(3), "typed");
    EXPECT_EQ(StoredByline(0), "current byline");
    EXPECT_EQ(dialog.m_dataSets->GetCount(), 4u);
    EXPECT_EQ(dialog.m_dataSets->GetSelection(), 3);

    // Beta chosen: every command offered. Save As under another set's name replaces its entries.
    Choose(dialog.m_dataSets, 2);
    EXPECT_EQ(byline->GetValue(), "beta byline");
    byline->SetValue("replaces alpha");
    Answer(lxSetEdit::kSaveAs, "Alpha");
    Press(dialog.m_editSets);
    EXPECT_EQ(Offered(), (std::vector<int>{20, 21, 22, 26}));
    EXPECT_EQ(StoredNames(), (std::vector<wxString>{"Current", "Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(StoredByline(1), "replaces alpha");
    EXPECT_EQ(StoredByline(2), "beta byline");
    EXPECT_EQ(dialog.m_tabs->m_dataSet, 2);

    // "Change set name to" asks for the name and keeps the set's stored entries.
    byline->SetValue("not stored");
    Answer(lxSetEdit::kRename, "Delta");
    Press(dialog.m_editSets);
    EXPECT_EQ(m_nameDialogs, 1);
    EXPECT_EQ(StoredNames(), (std::vector<wxString>{"Current", "Alpha", "Delta", "Gamma"}));
    EXPECT_EQ(StoredByline(2), "beta byline");
    EXPECT_EQ(dialog.m_dataSets->GetString(2), "Delta");
    EXPECT_EQ(dialog.m_dataSets->GetSelection(), 2);

    // A name another set has, or none, is refused with a message; nothing changes.
    for (const char* name : {"Alpha", "Current", ""}) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> before = ReadBytes(m_path);
        Answer(lxSetEdit::kRename, name);
        Press(dialog.m_editSets);
        EXPECT_EQ(ReadBytes(m_path), before);
        std::size_t messages = 0;
        for (const LXDialogRequest& r : m_dialogs.Requests())
            messages += r.kind == LXDialogKind::Message;
        EXPECT_EQ(messages, 1u);
    }

    // Delete removes the set named in the dialog; set 0 is chosen and shown.
    Answer(lxSetEdit::kDelete, "Alpha");
    Press(dialog.m_editSets);
    EXPECT_EQ(StoredNames(), (std::vector<wxString>{"Current", "Delta", "Gamma"}));
    EXPECT_EQ(dialog.m_dataSets->GetCount(), 3u);
    EXPECT_EQ(dialog.m_dataSets->GetSelection(), 0);
    EXPECT_EQ(byline->GetValue(), "current byline");

    // Save As under the working set's own name stores the entries into it; it stays "Current".
    byline->SetValue("into the working set");
    Answer(lxSetEdit::kSaveAs, "Current");
    Press(dialog.m_editSets);
    EXPECT_EQ(StoredNames(), (std::vector<wxString>{"Current", "Delta", "Gamma"}));
    EXPECT_EQ(StoredByline(0), "into the working set");

    // Close, or a dismissed menu, changes nothing.
    const std::vector<std::uint8_t> before = ReadBytes(m_path);
    for (int command : {static_cast<int>(lxSetEdit::kClose), 0}) {
        Answer(command, "");
        Press(dialog.m_editSets);
        EXPECT_EQ(ReadBytes(m_path), before);
    }
}

TEST_F(IptcSetsEditorTest, FailedWriteIsShownAndTheSetsStayAsStored)
{
    lxIPTCDialog dialog(nullptr, 0);
    ASSERT_TRUE(dialog.Init());
    dialog.Show();
    const std::vector<std::uint8_t> before = ReadBytes(m_path);
    ASSERT_EQ(::chmod(m_path.utf8_string().c_str(), 0444), 0);
    Answer(lxSetEdit::kSaveAs, "Gamma");
    m_dialogs.Clear();
    Press(dialog.m_editSets);
    std::vector<wxString> messages;
    for (const LXDialogRequest& r : m_dialogs.Requests())
        if (r.kind == LXDialogKind::Message)
            messages.push_back(r.text);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(m_path), wxString::npos);
    EXPECT_EQ(ReadBytes(m_path), before);
    EXPECT_EQ(dialog.m_tabs->m_iptcSets->Count(), 3);
    EXPECT_EQ(dialog.m_dataSets->GetCount(), 3u);
}

// The "File Info Editor" popup is the toolkit's own menu: its "Save As" reaches the editor.
TEST_F(IptcSetsEditorTest, TheRealPopupSavesASet)
{
    lxIPTCDialog dialog(nullptr, 0);
    ASSERT_TRUE(dialog.Init()) << dialog.InitError();
    dialog.Show();
    ASSERT_TRUE(LXWaitUntilMapped(dialog));
    auto* byline = wxDynamicCast(dialog.FindWindow(LXTextBoxId(1)), wxTextCtrl);
    ASSERT_NE(byline, nullptr);
    byline->SetValue("typed for real");
    AnswerNameDialog("Gamma");
    ASSERT_TRUE(LXPickPopupItem([&] { Press(dialog.m_editSets); }, {"Save As"}));
    EXPECT_EQ(m_nameDialogs, 1);
    EXPECT_EQ(StoredNames(), (std::vector<wxString>{"Current", "Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(StoredByline(3), "typed for real");
}

// The user's road through the real editor: entries typed with real keys, "Save As" and then
// "Change set name to" picked in the toolkit's own popup, each name typed into the set name dialog
// and confirmed with a real click, then OK. Read back as a restart reads it (a dialog opened
// afresh, the file itself): "Current" is still set 0 and holds the typed entries, the saved set
// sits once at the end under its new name, and the other sets are as they were. Once, Save As
// also copied the new set over set 0 (the new set twice, "Current" gone), and the rename asked no
// name.
TEST_F(IptcSetsEditorTest, SaveAsAndRenameThroughTheRealEditorSurviveARestart)
{
    {
        lxIPTCDialog dialog(nullptr, 0);
        ASSERT_TRUE(dialog.Init()) << dialog.InitError();
        dialog.Show();
        ASSERT_TRUE(LXWaitUntilMapped(dialog));
        auto* byline = wxDynamicCast(dialog.FindWindow(LXTextBoxId(1)), wxTextCtrl);
        ASSERT_NE(byline, nullptr);
        ASSERT_EQ(LXTypeOver(byline, "lab byline"), "lab byline");

        AnswerNameDialog("lab set", true);
        ASSERT_TRUE(LXPickPopupItem([&] { Press(dialog.m_editSets); }, {"Save As"}));
        EXPECT_EQ(m_nameDialogs, 1);
        EXPECT_EQ(dialog.m_dataSets->GetStringSelection(), "lab set");

        AnswerNameDialog("lab plate", true);
        ASSERT_TRUE(LXPickPopupItem([&] { Press(dialog.m_editSets); }, {"Change set name to"}));
        EXPECT_EQ(m_nameDialogs, 1) << "the rename asks for the name";
        EXPECT_EQ(dialog.m_dataSets->GetStringSelection(), "lab plate");

        ASSERT_TRUE(LXRealClick(*dialog.m_okButton));
        ASSERT_TRUE(LXPumpEventsUntil([&] { return !dialog.IsShown(); }, 20000)) << "OK ends the dialog";
    }
    EXPECT_EQ(StoredNames(), (std::vector<wxString>{"Current", "Alpha", "Beta", "lab plate"}));
    EXPECT_EQ(StoredByline(0), "lab byline");
    EXPECT_EQ(StoredByline(1), "alpha byline");
    EXPECT_EQ(StoredByline(2), "beta byline");
    EXPECT_EQ(StoredByline(3), "lab byline");

    lxIPTCDialog again(nullptr, 0);
    ASSERT_TRUE(again.Init()) << again.InitError();
    std::vector<wxString> listed;
    for (unsigned i = 0; i < again.m_dataSets->GetCount(); ++i)
        listed.push_back(again.m_dataSets->GetString(i));
    EXPECT_EQ(listed, (std::vector<wxString>{"Current", "Alpha", "Beta", "lab plate"}));
    EXPECT_EQ(again.m_dataSets->GetSelection(), 0);
    auto* shown = wxDynamicCast(again.FindWindow(LXTextBoxId(1)), wxTextCtrl);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetValue(), "lab byline");
}
