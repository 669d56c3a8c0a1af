// The N-Shot Table Menu of the N-shot dialog, popped up by its button and answered through the
// dialog sink: its items in order, the six run options written to their preference bytes at
// once, the commands each item sends, and the backup table.

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/textctrl.h>

#include "StudioEditSupport.h"
#include "ui/frame/LXHandlerTrace.h"
#include "ui/nshot/lxNshotMenu.h"

namespace {

class StudioMenu : public StudioTest {
protected:
    void TearDown() override
    {
        LXHandlerTrace::Uninstall();
        wxGetApp().m_statusObserver = nullptr;
        StudioTest::TearDown();
    }

    // Pops the menu up with its button; the sink picks the item with id `choose` (0: none).
    // Returns the menu as the sink saw it.
    LXDialogRequest PopUp(lxStudioDialog& d, int choose)
    {
        LXDialogAnswer a;
        a.accepted = choose != 0;
        a.selection = choose;
        m_dialogs.QueueAnswer(a);
        const std::size_t before = m_dialogs.Requests().size();
        Press(d.m_menuButton);
        for (std::size_t i = before; i < m_dialogs.Requests().size(); ++i)
            if (m_dialogs.Requests()[i].kind == LXDialogKind::Popup)
                return m_dialogs.Requests()[i];
        ADD_FAILURE() << "no popup menu";
        return {};
    }

    static std::uint8_t* OptionBytes() { return &wxGetApp().m_appendWavelength; }

    // The flags of the item with the id, as the sink saw them (-1: not in the menu).
    static int Flags(const LXDialogRequest& r, int id)
    {
        for (std::size_t i = 0; i < r.ids.size(); ++i)
            if (r.ids[i] == id)
                return r.itemFlags[i];
        return -1;
    }
};

const int kOptionIds[] = {7101, 7102, 7103, 7104, 7105, 7106};
// The preference byte of each option, as an offset in the state block.
const std::size_t kOptionOffsets[] = {29, 24, 25, 26, 27, 28};

TEST_F(StudioMenu, ItemsInOrderWithTheHotKeySubmenu)
{
    // The menu's own structure: items, separators and the submenu, in order.
    lxNshotMenu menu("N-Shot Menu");
    menu.AppendItems();
    std::vector<std::string> top;
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator())
            top.push_back("-");
        else if (item->IsSubMenu())
            top.push_back(wxString::Format(">%s", item->GetItemLabelText()).utf8_string());
        else
            top.push_back(wxString::Format("%d%s %s", item->GetId(), item->IsCheckable() ? "c" : "",
                                           item->GetItemLabelText())
                              .utf8_string());
    }
    // The toolkit shows the title as a first, disabled item.
    const std::vector<std::string> expected = {
        "-3 N-Shot Menu",
        "-",
        "7101c Apply shutter change to checked panels",
        "7102c Append 1st wavelength to filename",
        "7103c Pause between sets on capture (Ctrl-R resume)",
        "7104c Prompt after each filter wheel turn",
        "7105c Turn on viewing light after capture",
        "7106c Tolm diagnostics log",
        ">N-Shot Table Hot Keys",
        "-",
        "7107 Save N-Shot Data to a text file",
        "7108 Save Lighting Data to a text file",
        "7109 Save Exposure Data to a text file",
        "7110 Save Filters Data to a text file",
        "7111 Save N-Light Data to a text file",
        "-",
        "7112 Load N-Shot Data from a text file",
        "7113 Load Lighting Data from a text file",
        "7114 Load Exposure Data from a text file",
        "7115 Load Filters Data from a text file",
        "7117 Load N-Light Data from a text file",
        "-",
        "7118 Save current set as backup set",
        "7119 Load backup set as current set",
        "-",
        "7120 Close",
    };
    EXPECT_EQ(top, expected);
    std::vector<std::string> keys;
    for (const wxMenuItem* item : menu.FindItem(menu.FindItem("N-Shot Table Hot Keys"))->GetSubMenu()->GetMenuItems())
        keys.push_back(item->GetItemLabelText().utf8_string());
    EXPECT_EQ(keys, (std::vector<std::string>{"Ctrl-S - save current changes", "Ctrl-A - select all shots",
                                             "Ctrl-Z - de-select all shots"}));

    // As the button pops it up: titled, every option checked from its byte.
    const std::uint8_t pattern[] = {1, 0, 1, 0, 0, 1};
    for (int i = 0; i < 6; ++i)
        reinterpret_cast<std::uint8_t*>(&wxGetApp().StatePrefs())[kOptionOffsets[i]] = pattern[i];
    auto d = Open();
    const LXDialogRequest r = PopUp(*d, 0);
    EXPECT_EQ(r.caption, "N-Shot Menu");
    EXPECT_EQ(r.ids.size(), 1u + 6u + 3u + 5u + 5u + 2u + 1u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Flags(r, kOptionIds[i]), LXPopupEnabled | (pattern[i] ? LXPopupChecked : 0)) << kOptionIds[i];
}

// Each option turns its byte over at once; the dialog's Cancel keeps it, the next popup shows
// it, and the preferences file holds it at its place.
TEST_F(StudioMenu, OptionsWriteTheirPreferenceBytesAtOnce)
{
    LXApp& app = wxGetApp();
    const wxString savedProgram = app.m_programFolder;
    const wxString savedPrefs = app.m_prefsFolder;
    app.m_programFolder = m_programFolder;
    app.m_prefsFolder = m_programFolder + "/prefs/";
    ASSERT_TRUE(wxFileName::Mkdir(app.m_prefsFolder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    const std::uint8_t* state = reinterpret_cast<const std::uint8_t*>(&app.StatePrefs());
    std::fill(OptionBytes(), OptionBytes() + 6, 0);

    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(kOptionIds[i]);
        auto d = Open();
        const std::vector<std::uint8_t> before(state, state + kLXStatePrefsSize);
        const NShotTable table = d->m_tables[d->m_tableIndex];
        RunModal(*d, [&] {
            PopUp(*d, kOptionIds[i]);
            EXPECT_EQ(state[kOptionOffsets[i]], 1) << "written at once";
            Press(d->m_cancelButton);
        });
        EXPECT_EQ(state[kOptionOffsets[i]], 1) << "Cancel keeps it";
        for (std::size_t k = 0; k < kLXStatePrefsSize; ++k) {
            if (k != kOptionOffsets[i]) {
                ASSERT_EQ(state[k], before[k]) << "byte " << k << " of the block";
            }
        }
        EXPECT_EQ(std::memcmp(&d->m_tables[d->m_tableIndex], &table, sizeof table), 0);
        auto again = Open();
        const LXDialogRequest r = PopUp(*again, 0);
        EXPECT_EQ(Flags(r, kOptionIds[i]), LXPopupEnabled | LXPopupChecked) << "the next popup shows it";
    }
    wxString err;
    ASSERT_TRUE(app.WritePrefs(err)) << err;
    const std::vector<std::uint8_t> file = Bytes(app.PrefsFilePath());
    ASSERT_GE(file.size(), 30u);
    for (std::size_t off : kOptionOffsets)
        EXPECT_EQ(file[off], 1) << "file byte " << off;
    std::fill(OptionBytes(), OptionBytes() + 6, 0);
    ASSERT_TRUE(app.ReadPrefs(err)) << err;
    for (std::size_t off : kOptionOffsets)
        EXPECT_EQ(state[off], 1) << "read back " << off;

    // Chosen again: off.
    auto d = Open();
    PopUp(*d, 7106);
    EXPECT_EQ(+app.m_tolmLog, 0);
    app.m_programFolder = savedProgram;
    app.m_prefsFolder = savedPrefs;
}

// Each item reaches the dialog's command handler with the command it stands for; the options,
// the hot-key reminders, "Close" and a dismissal send 0, which does nothing.
TEST_F(StudioMenu, EachItemSendsItsCommand)
{
    struct Case {
        int item;  // -1: the first hot-key reminder
        int command;
    } cases[] = {{7107, 7335}, {7108, 7327}, {7109, 7329}, {7110, 7331}, {7111, 7333}, {7112, 7334},
                 {7113, 7326}, {7114, 7328}, {7115, 7330}, {7117, 7332}, {7118, 7324}, {7119, 7325},
                 {7120, 0},    {7101, 0},    {-1, 0},      {0, 0}};
    auto d = Open();
    std::vector<LXHandlerCall> calls;
    LXHandlerTrace::Install(&calls, false);
    const LXDialogRequest shown = PopUp(*d, 0);
    int firstKey = 0;
    for (std::size_t i = 0; i < shown.choices.size(); ++i)
        if (shown.choices[i] == "Ctrl-S - save current changes")
            firstKey = shown.ids[i];
    ASSERT_NE(firstKey, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        calls.clear();
        PopUp(*d, c.item == -1 ? firstKey : c.item);
        std::vector<int> commands;
        for (const LXHandlerCall& call : calls)
            if (call.handler == "lxStudioDialog::OnTableCommand")
                commands.push_back(call.id);
        EXPECT_EQ(commands, std::vector<int>{c.command});
    }
    wxGetApp().m_shutterToCheckedPanels = 0;
}

// Each file item of the menu opens the chooser of its kind, in the kind's folder; a cancelled
// chooser loads and writes nothing.
TEST_F(StudioMenu, TextFileItemsOpenTheirKindsChooser)
{
    AttachPanels(2);
    LXApp& app = wxGetApp();
    const wxString savedFolder = app.m_textFolder;
    app.m_textFolder = m_programFolder + "/text/";
    auto d = Open();
    const std::vector<NShotTable> tables(d->m_tables, d->m_tables + kNShotTableCount);
    const std::vector<NLightSet> entries(d->m_nlights, d->m_nlights + kNLightSetCount);
    const struct {
        int item;
        LXDialogKind chooser;
        const char* kind;
    } cases[] = {
        {7107, LXDialogKind::FileSave, "ZP NShot"},    {7108, LXDialogKind::FileSave, "ZP Panels"},
        {7109, LXDialogKind::FileSave, "ZP Exposure"}, {7110, LXDialogKind::FileSave, "ZP Filters"},
        {7111, LXDialogKind::FileSave, "ZP NLight"},   {7112, LXDialogKind::FileOpen, "ZP NShot"},
        {7113, LXDialogKind::FileOpen, "ZP Panels"},   {7114, LXDialogKind::FileOpen, "ZP Exposure"},
        {7115, LXDialogKind::FileOpen, "ZP Filters"},  {7117, LXDialogKind::FileOpen, "ZP NLight"},
    };
    for (const auto& c : cases) {
        m_dialogs.Clear();
        // The sink answers the chooser as cancelled when it has no answer queued.
        PopUp(*d, c.item);
        const std::vector<LXDialogRequest>& asked = m_dialogs.Requests();
        ASSERT_EQ(asked.size(), 2u) << c.item << ": the popup, then the chooser";
        EXPECT_EQ(asked[1].kind, c.chooser) << c.item;
        EXPECT_EQ(asked[1].defaultPath, app.m_textFolder + c.kind) << c.item;
    }
    app.m_textFolder = savedFolder;
    EXPECT_EQ(std::memcmp(d->m_tables, tables.data(), sizeof d->m_tables), 0);
    EXPECT_EQ(std::memcmp(d->m_nlights, entries.data(), sizeof d->m_nlights), 0);
}

// "Save current set as backup set" and "Load backup set as current set": the whole table either
// way, except that the edited table keeps its name, current flag and next table; the cells show
// what was loaded. With the backup itself edited nothing happens; a dismissed menu does nothing.
TEST_F(StudioMenu, TheBackupTable)
{
    LXApp& app = wxGetApp();
    auto d = Open();
    const int e = d->m_tableIndex;
    ASSERT_NE(e, kNShotTableCount - 1);
    NShotTable& edited = d->m_tables[e];
    NShotTable& backup = d->m_tables[kNShotTableCount - 1];
    edited.speed[2] = 4.5;
    edited.nextTable = 6;

    PopUp(*d, 0);
    EXPECT_NE(std::memcmp(&backup, &edited, sizeof backup), 0) << "a dismissed menu does nothing";

    PopUp(*d, 7118);
    EXPECT_EQ(std::memcmp(&backup, &edited, sizeof backup), 0);

    // Another backup: loaded into the edited table, which keeps name, flag and next table.
    LXStoreNarrow(backup.name, "Backup");
    backup.isCurrent = 0;
    backup.nextTable = 2;
    backup.speed[2] = 0.25;
    backup.shotEnabled[17] = 1;
    edited.isCurrent = 1;
    const std::string name = edited.name;
    PopUp(*d, 7119);
    EXPECT_EQ(LXField(edited.speed[2]), 0.25);
    EXPECT_EQ(edited.shotEnabled[17], 1);
    EXPECT_EQ(std::string(edited.name), name);
    EXPECT_EQ(LXField(edited.isCurrent), 1);
    EXPECT_EQ(LXField(edited.nextTable), 6);
    EXPECT_EQ(d->m_speedTexts[2]->GetValue(), "0.25") << "the dialog is refilled";
    EXPECT_TRUE(d->m_shotChecks[17]->GetValue());
    EXPECT_EQ(d->m_tableIndex, e);

    // The backup itself as the edited table: neither command does anything.
    for (NShotTable& t : app.m_nshotTables)
        t.isCurrent = 0;
    app.m_nshotTables[kNShotTableCount - 1].isCurrent = 1;
    app.m_nshotTables[0].speed[0] = 9.5;
    auto b = Open();
    ASSERT_EQ(b->m_tableIndex, kNShotTableCount - 1);
    const std::vector<NShotTable> before(b->m_tables, b->m_tables + kNShotTableCount);
    for (int item : {7118, 7119}) {
        PopUp(*b, item);
        EXPECT_EQ(std::memcmp(b->m_tables, before.data(), sizeof b->m_tables), 0) << item;
    }
}

}  // namespace
