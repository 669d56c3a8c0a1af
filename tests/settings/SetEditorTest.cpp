// The named-set editor on a real set file: the popup answered through the dialog sink, the name
// dialog driven through its controls, and the file's bytes compared with the table expected.

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"
#include "engine/settings/LXRangeSet.h"
#include "engine/settings/LXSetEditor.h"
#include "ui/settings/lxSetCopy.h"
#include "ui/settings/lxSetName.h"
#include "tests/settings/SetEditorTestSupport.h"
#include "tests/settings/SetTestSupport.h"

namespace {

// A set of the fixture: name, fixed flag, the first low level (the tool's values), current.
struct Set {
    const char* name;
    int fixed;
    int low0;
    int current;
};

using RangeSets = LXNamedSetTable<LXRangeSetList, 2, 32, 34>;

// The tool's working values that the editor stores into a set.
constexpr int kWorking = 77;

std::vector<std::uint8_t> BytesOf(const std::vector<Set>& sets)
{
    std::vector<std::uint8_t> bytes;
    for (const Set& s : sets) {
        LXrangeSet r{};
        r.current = static_cast<std::int16_t>(s.current);
        LXStoreNarrow(r.name, wxString::FromUTF8(s.name));
        r.fixed = static_cast<std::int16_t>(s.fixed);
        r.low[0] = static_cast<std::uint16_t>(s.low0);
        const auto* p = reinterpret_cast<const std::uint8_t*>(&r);
        bytes.insert(bytes.end(), p, p + sizeof r);
    }
    return bytes;
}

// Standard (built in), A, B, C; the first current.
const std::vector<Set> kStart = {{"Standard", 1, 1, 1}, {"A", 0, 2, 0}, {"B", 0, 3, 0}, {"C", 0, 4, 0}};

// What the user does in the name dialog.
struct Typing {
    const char* name = nullptr;  // typed into the name field (null: left as proposed)
    int position = -1;           // chosen in the position list (-1: left at the last entry)
    bool before = false;         // "Save before selection below"
    bool cancel = false;         // Cancel instead of the main button
};

// The command items of a popup request (its title, shown as an item without command, left out).
std::vector<int> Commands(const LXDialogRequest& popup)
{
    std::vector<int> ids;
    for (int id : popup.ids)
        if (id > 0)
            ids.push_back(id);
    return ids;
}

std::size_t Entry(const LXDialogRequest& popup, int id)
{
    const auto it = std::find(popup.ids.begin(), popup.ids.end(), id);
    return it == popup.ids.end() ? 0 : static_cast<std::size_t>(it - popup.ids.begin());
}

}  // namespace

class SetEditorTest : public SetFilesTest {
protected:
    void SetUp() override
    {
        SetFilesTest::SetUp();
        m_dialogs.Install();
        m_window = new wxFrame(nullptr, wxID_ANY, "host");
        m_window->Show();
    }
    void TearDown() override
    {
        m_window->Destroy();
        wxTheApp->ProcessIdle();
        m_dialogs.Uninstall();
        SetFilesTest::TearDown();
    }

    // Writes the fixture as the range-set file and loads it.
    void Start(LXRangeSetList& table, const std::vector<Set>& sets)
    {
        WriteBytes(LXSetFilePath(m_prefs, kLXFileMeter), BytesOf(sets));
        ASSERT_TRUE(table.Load());
    }

    LXSetEditorSetup Setup() const
    {
        LXSetEditorSetup setup;
        setup.window = m_window;
        setup.at = wxPoint(480, 55);
        setup.menuTitle = "Range Sets Editor";
        setup.dialogTitle = "Range Set Name";
        setup.offer = {true, true, true, false};
        return setup;
    }

    void ChoosePopup(int id)
    {
        LXDialogAnswer a;
        a.selection = id;
        a.accepted = id != 0;
        m_dialogs.QueueAnswer(a);
    }

    // Runs one command: the popup answers `command`, the dialog is driven by typing. Returns
    // the editor's result; m_leftOpen tells whether the dialog stayed open.
    int Run(LXRangeSetList& table, int command, const Typing& typing, int& current)
    {
        RangeSets sets(table, [](LXrangeSet& r) { r.low[0] = kWorking; });
        ChoosePopup(command);
        LXNextDialogDriver<lxSetName> driver([&](lxSetName& d) {
            if (typing.name != nullptr)
                d.m_nameText->SetValue(wxString::FromUTF8(typing.name));
            if (typing.position >= 0)
                Choose(d.m_positionChoice, typing.position);
            if (typing.before)
                Select(d.m_beforeRadio);
            Press(typing.cancel ? d.m_cancelButton : d.m_okButton);
        });
        const int done = LXEditNamedSets(Setup(), sets, current);
        m_leftOpen = driver.LeftOpen();
        return done;
    }

    wxString File() const { return LXSetFilePath(m_prefs, kLXFileMeter); }

    LXDialogRecorder m_dialogs;
    wxFrame* m_window = nullptr;
    bool m_leftOpen = false;
};

TEST_F(SetEditorTest, EachCommandChangesTheTableAndItsFileAsExpected)
{
    struct Case {
        const char* what;
        int current;
        int command;
        Typing typing;
        int result;
        int currentAfter;
        std::vector<Set> file;  // the file afterwards
    };
    const std::vector<Set> untouched = kStart;
    const Case cases[] = {
        {"Save As, default place: after the last set", 0, kLXSetSaveAs, {"New"}, kLXSetSaveAs, 4,
         {{"Standard", 1, 1, 0}, {"A", 0, 2, 0}, {"B", 0, 3, 0}, {"C", 0, 4, 0}, {"New", 0, kWorking, 1}}},
        {"Save As before the first set: index 0", 0, kLXSetSaveAs, {"New", 0, true}, kLXSetSaveAs, 0,
         {{"New", 0, kWorking, 1}, {"Standard", 1, 1, 0}, {"A", 0, 2, 0}, {"B", 0, 3, 0}, {"C", 0, 4, 0}}},
        {"Save As after a middle set", 2, kLXSetSaveAs, {"New", 1}, kLXSetSaveAs, 2,
         {{"Standard", 1, 1, 0}, {"A", 0, 2, 0}, {"New", 0, kWorking, 1}, {"B", 0, 3, 0}, {"C", 0, 4, 0}}},
        {"Save As before a middle set", 0, kLXSetSaveAs, {"New", 2, true}, kLXSetSaveAs, 2,
         {{"Standard", 1, 1, 0}, {"A", 0, 2, 0}, {"New", 0, kWorking, 1}, {"B", 0, 3, 0}, {"C", 0, 4, 0}}},
        {"Save As under the first set's name adds a second one", 1, kLXSetSaveAs, {"Standard"}, kLXSetSaveAs, 4,
         {{"Standard", 1, 1, 0}, {"A", 0, 2, 0}, {"B", 0, 3, 0}, {"C", 0, 4, 0}, {"Standard", 0, kWorking, 1}}},
        {"Save As under another set's name overwrites it in place", 0, kLXSetSaveAs, {"B"}, kLXSetSaveAs, 2,
         {{"Standard", 1, 1, 0}, {"A", 0, 2, 0}, {"B", 0, kWorking, 1}, {"C", 0, 4, 0}}},
        {"Change set name to: name and values, nothing moves", 1, kLXSetRename, {"Renamed"}, kLXSetRename, 1,
         {{"Standard", 1, 1, 1}, {"Renamed", 0, kWorking, 0}, {"B", 0, 3, 0}, {"C", 0, 4, 0}}},
        {"Change set name to no name is refused: a set keeps a name", 1, kLXSetRename, {""}, 0, 1, untouched},
        {"Delete of the current set: the next one follows", 2, kLXSetDelete, {"B"}, kLXSetDelete, 2,
         {{"Standard", 1, 1, 1}, {"A", 0, 2, 0}, {"C", 0, 4, 0}}},
        {"Delete of the last set: the new last one", 3, kLXSetDelete, {"C"}, kLXSetDelete, 2,
         {{"Standard", 1, 1, 1}, {"A", 0, 2, 0}, {"B", 0, 3, 0}}},
        {"Delete of another confirmed name removes that set, not the current one", 1, kLXSetDelete, {"C"},
         kLXSetDelete, 1, {{"Standard", 1, 1, 1}, {"A", 0, 2, 0}, {"B", 0, 3, 0}}},
        {"Delete of a set before the current one keeps the current set", 3, kLXSetDelete, {"A"}, kLXSetDelete, 2,
         {{"Standard", 1, 1, 1}, {"B", 0, 3, 0}, {"C", 0, 4, 0}}},
        {"Cancel changes nothing", 1, kLXSetSaveAs, {"New", -1, false, true}, 0, 1, untouched},
        {"Delete does not close on the first set's name", 1, kLXSetDelete, {"Standard"}, 0, 1, untouched},
        {"Delete does not close on an unknown name", 1, kLXSetDelete, {"Nobody"}, 0, 1, untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LXRangeSetList table(m_prefs);
        Start(table, kStart);
        int current = c.current;
        EXPECT_EQ(Run(table, c.command, c.typing, current), c.result);
        EXPECT_EQ(current, c.currentAfter);
        EXPECT_EQ(ReadBytes(File()), BytesOf(c.file));
        EXPECT_EQ(m_leftOpen, c.command == kLXSetDelete && c.result == 0) << "only a refused name to delete leaves the dialog open";
        // The delete marks its new current set in memory; the file gets it with the next write.
        if (c.command == kLXSetDelete && c.result != 0) {
            EXPECT_EQ(table.CurrentIndex(), current);
        }
    }
}

TEST_F(SetEditorTest, ClosingThePopupChangesAndWritesNothingAndItsItemsFollowTheOffer)
{
    for (int answer : {0, static_cast<int>(kLXSetClose)}) {
        LXRangeSetList table(m_prefs);
        Start(table, kStart);
        const auto before = ReadBytes(File());
        m_dialogs.Clear();
        int current = 2;
        EXPECT_EQ(Run(table, answer, {}, current), 0);
        EXPECT_EQ(current, 2);
        EXPECT_EQ(ReadBytes(File()), before);
        ASSERT_EQ(m_dialogs.Requests().size(), 1u);
        const LXDialogRequest& popup = m_dialogs.Requests()[0];
        EXPECT_EQ(popup.kind, LXDialogKind::Popup);
        EXPECT_EQ(Commands(popup), (std::vector<int>{20, 21, 22, 26}));
        EXPECT_EQ(popup.choices[Entry(popup, 21)], "Save As");
    }
    // A built-in set's editor offers only "Save As" and "Close".
    m_dialogs.Clear();
    ChoosePopup(0);
    LXSetEditMenu(m_window, wxPoint(480, 55), "Range Sets Editor", {false, true, false, false});
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(Commands(m_dialogs.Requests()[0]), (std::vector<int>{21, 26}));
}

TEST_F(SetEditorTest, AFileThatCannotBeWrittenIsNamedAndTheChangeStaysInMemory)
{
    // The table's folder is a plain file, so nothing can be written beneath it.
    const wxString blocked = TempPath("blocked");
    WriteBytes(blocked, {1});
    LXRangeSetList table(blocked);
    table.SetPath();
    for (const Set& s : kStart) {
        LXrangeSet r{};
        LXStoreNarrow(r.name, s.name);
        table.Append(r);
    }
    int current = 1;
    EXPECT_EQ(Run(table, kLXSetRename, {"Kept"}, current), kLXSetRename);
    EXPECT_EQ(LXLoadNarrow(table.Item(1)->name), "Kept");
    EXPECT_EQ(table.Item(1)->low[0], kWorking);
    bool named = false;
    for (const LXDialogRequest& r : m_dialogs.Requests())
        named |= r.kind == LXDialogKind::Message && r.text.Contains(table.Path()) && (r.style & wxICON_ERROR);
    EXPECT_TRUE(named);
}

TEST_F(SetEditorTest, TheNameFieldKeeps31CharactersAndTheCopyDialogReturnsItsChoice)
{
    LXRangeSetList table(m_prefs);
    Start(table, kStart);
    int current = 1;
    const std::string longName(40, 'x');
    EXPECT_EQ(Run(table, kLXSetRename, {longName.c_str()}, current), kLXSetRename);
    EXPECT_EQ(LXLoadNarrow(table.Item(1)->name), wxString(std::string(31, 'x')));

    wxArrayString names;
    for (const char* n : {"T1", "T2", "T3"})
        names.push_back(n);
    {
        LXNextDialogDriver<lxSetCopy> driver([](lxSetCopy& d) {
            Choose(d.m_targetChoice, 2);
            Press(d.m_copyButton);
        });
        EXPECT_EQ(LXAskSetCopy(m_window, "Copy data FROM SET: 'T1'", names), 2);
    }
    {
        LXNextDialogDriver<lxSetCopy> driver([](lxSetCopy& d) { Press(d.m_cancelButton); });
        EXPECT_EQ(LXAskSetCopy(m_window, "Copy data FROM SET: 'T1'", names), -1);
    }
}
