// The N-shot table editor's events: each kind, sent to the ids of each family, reaches the
// handler its table names; the accelerators send their commands. And the editor as the Capture
// menu opens it.

#include <algorithm>

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "StudioTestSupport.h"
#include "engine/app/LXDialogOpeners.h"
#include "engine/capture/LXCaptureSession.h"
#include "ui/frame/LXProgramOpeners.h"
#include "frame/FrameTestSupport.h"
#include "ui/frame/LXHandlerTrace.h"

namespace {

// One row ties an event kind and a range of ids to the one handler that must answer. Only the two
// ends of the range are sent, so a table that breaks off in the middle of a family goes unnoticed
// here; a row whose ends are equal sends its id twice.
struct Route {
    wxEventType type;
    int first, last;  // the family's ids; both ends are sent
    // Compared as text with the name the trace records, so renaming a handler means changing its
    // rows too.
    const char* handler;
};

// The kind is part of the key: 7074 appears as a button and as a menu command, and 7116 to 7135 go
// to OnCellText or OnCellEnter depending on the event. Neighbouring ids can part ways as well:
// check box 7030 belongs to OnSelection, 7032 to OnViewShotCheck.
const Route kRoutes[] = {
    {wxEVT_BUTTON, 5100, 5100, "lxStudioDialog::OnOK"},
    {wxEVT_BUTTON, 7336, 7336, "lxStudioDialog::OnNShotMenuButton"},
    {wxEVT_BUTTON, 7337, 7337, "lxStudioDialog::OnSetsEditorButton"},
    {wxEVT_MENU, 7002, 7009, "lxStudioDialog::OnCommandButton"},
    {wxEVT_CHOICE, 7338, 7340, "lxStudioDialog::OnSelection"},
    {wxEVT_CHOICE, 7031, 7031, "lxStudioDialog::OnSelection"},
    {wxEVT_CHECKBOX, 7341, 7341, "lxStudioDialog::OnSelection"},
    {wxEVT_CHECKBOX, 7011, 7030, "lxStudioDialog::OnSelection"},
    {wxEVT_CHECKBOX, 7032, 7051, "lxStudioDialog::OnViewShotCheck"},
    {wxEVT_BUTTON, 7052, 7052, "lxStudioDialog::OnViewingLights"},
    {wxEVT_BUTTON, 7010, 7010, "lxStudioDialog::OnShowPanels"},
    {wxEVT_CHECKBOX, 7054, 7073, "lxStudioDialog::OnShotCheck"},
    {wxEVT_BUTTON, 7074, 7074, "lxStudioDialog::OnTestTiming"},
    {wxEVT_MENU, 7074, 7074, "lxStudioDialog::OnTestTiming"},
    {wxEVT_BUTTON, 7075, 7094, "lxStudioDialog::OnShotTest"},
    {wxEVT_BUTTON, 7136, 7142, "lxStudioDialog::OnEditAll"},
    {wxEVT_TEXT, 7116, 7135, "lxStudioDialog::OnCellText"},
    {wxEVT_TEXT, 7143, 7182, "lxStudioDialog::OnCellText"},
    {wxEVT_TEXT, 7223, 7242, "lxStudioDialog::OnCellText"},
    {wxEVT_TEXT, 7053, 7053, "lxStudioDialog::OnCellText"},
    {wxEVT_TEXT, 7264, 7267, "lxStudioDialog::OnCellText"},
    {wxEVT_TEXT_ENTER, 7116, 7135, "lxStudioDialog::OnCellEnter"},
    {wxEVT_TEXT_ENTER, 7143, 7182, "lxStudioDialog::OnCellEnter"},
    {wxEVT_TEXT_ENTER, 7223, 7242, "lxStudioDialog::OnCellEnter"},
    {wxEVT_TEXT_ENTER, 7053, 7053, "lxStudioDialog::OnCellEnter"},
    {wxEVT_TEXT_ENTER, 7264, 7267, "lxStudioDialog::OnCellEnter"},
    {wxEVT_CHOICE, 7096, 7115, "lxStudioDialog::OnColorChoice"},
    {wxEVT_CHOICE, 7183, 7222, "lxStudioDialog::OnStopChoice"},
    {wxEVT_CHOICE, 7243, 7243, "lxStudioDialog::OnWheelChoice"},
    {wxEVT_CHOICE, 7244, 7263, "lxStudioDialog::OnFilterChoice"},
    {wxEVT_BUTTON, 7268, 7268, "lxStudioDialog::OnSetupNLight"},
    {wxEVT_BUTTON, 7269, 7269, "lxStudioDialog::OnCloseNLight"},
    {wxEVT_SCROLL_CHANGED, 7308, 7323, "lxStudioDialog::OnBandSlider"},
    {wxEVT_CHOICE, 7274, 7274, "lxStudioDialog::OnNLightChoice"},
    {wxEVT_BUTTON, 7270, 7270, "lxStudioDialog::OnNLightReset"},
    {wxEVT_BUTTON, 7272, 7272, "lxStudioDialog::OnNLightSetsButton"},
    {wxEVT_TEXT, 7292, 7307, "lxStudioDialog::OnNLightText"},
    {wxEVT_TEXT, 7275, 7275, "lxStudioDialog::OnNLightText"},
    {wxEVT_TEXT_ENTER, 7292, 7307, "lxStudioDialog::OnBandValueEnter"},
    {wxEVT_TEXT_ENTER, 7275, 7275, "lxStudioDialog::OnFactorEnter"},
    {wxEVT_BUTTON, 7271, 7271, "lxStudioDialog::OnComboLight"},
};

// Sends an event of the kind to the dialog, as its control would.
void Send(lxStudioDialog& d, wxEventType type, int id)
{
    // The event starts at the control and climbs to the dialog as command events do, so the route
    // a real click takes is tested. An id without a window gives null, and the dialog then serves
    // as both source and receiver.
    wxWindow* control = d.FindWindow(id);
    if (type == wxEVT_SCROLL_CHANGED) {
        // Scroll handlers take a wxScrollEvent, so a plain wxCommandEvent of this type would not
        // do.
        wxScrollEvent e(type, id);
        e.SetEventObject(control ? control : &d);
        (control ? control : static_cast<wxWindow*>(&d))->GetEventHandler()->ProcessEvent(e);
        return;
    }
    wxCommandEvent e(type, id);
    e.SetEventObject(control ? control : &d);
    (control ? control : static_cast<wxWindow*>(&d))->GetEventHandler()->ProcessEvent(e);
}

class StudioRouting : public StudioTest {
protected:
    // Runs even when a fatal assertion leaves the test early. The trace was given the address of a
    // vector local to the test body, so it is removed before the base class tears down the rest.
    void TearDown() override
    {
        LXHandlerTrace::Uninstall();
        wxGetApp().m_statusObserver = nullptr;
        StudioTest::TearDown();
    }
};

TEST_F(StudioRouting, EveryFamilyReachesItsHandler)
{
    AttachPanels(12);  // every panel check box 7011-7022 exists
    auto d = Open();
    std::vector<LXHandlerCall> calls;
    LXHandlerTrace::Install(&calls, true);
    for (const Route& r : kRoutes)
        for (int id : {r.first, r.last}) {
            // Emptied before each send, so that the list holds only what this one event caused.
            calls.clear();
            Send(*d, r.type, id);
            std::vector<std::string> got;
            for (const LXHandlerCall& c : calls)
                got.push_back(c.handler);
            // The whole list is compared: no handler, a second handler or a wrong one each fail,
            // and the id tells which end of the range it was.
            EXPECT_EQ(got, std::vector<std::string>{r.handler}) << id;
        }
    // Cancel drops the typed values and puts the test light out, then passes on to the
    // toolkit's own handler, which ends the dialog with 5101 (StudioLife shows that end).
    calls.clear();
    Send(*d, wxEVT_BUTTON, wxID_CANCEL);
    std::vector<std::string> cancel;
    for (const LXHandlerCall& c : calls)
        cancel.push_back(c.handler);
    EXPECT_EQ(cancel, std::vector<std::string>{"lxStudioDialog::OnCancel"});
}

TEST_F(StudioRouting, TheAcceleratorsSendTheirCommands)
{
    // The table is asked directly and no command is sent. The commands 7002 to 7009 are the same
    // ids that the menu row of kRoutes follows to OnCommandButton.
    auto d = Open();
    const wxAcceleratorTable* table = d->GetAcceleratorTable();
    ASSERT_NE(table, nullptr);
    const std::pair<int, int> keys[] = {{'S', 7002}, {'A', 7003}, {'Z', 7004}, {'1', 7005},
                                        {'2', 7006}, {'3', 7007}, {'4', 7008}, {'5', 7009}};
    for (const auto& [key, command] : keys) {
        wxKeyEvent e(wxEVT_KEY_DOWN);
        e.m_keyCode = key;
        e.m_controlDown = true;
        EXPECT_EQ(table->GetCommand(e), command) << char(key);
        // The same event is asked again with only the Ctrl flag changed; -1 is the toolkit's
        // answer for no match. A plain 1 typed into a cell must therefore not become command 7005.
        e.m_controlDown = false;
        EXPECT_EQ(table->GetCommand(e), -1) << "without Ctrl " << char(key);
    }
}

// Texts the fills write are never taken for edits.
TEST_F(StudioRouting, FillsRaiseNoEdits)
{
    AttachPanels(3);
    auto d = Open();
    std::vector<LXHandlerCall> calls;
    // Installed after Open, so events raised while the dialog is built are not counted.
    LXHandlerTrace::Install(&calls, false);
    // Changed behind the control's back, so the fill has a new text to write: 3.5 must appear as
    // 3.50.
    d->m_tables[d->m_tableIndex].speed[2] = 3.5;
    ASSERT_TRUE(d->FillControls());
    d->FillNLightChoice();
    d->FillBandRows();
    for (const LXHandlerCall& c : calls)
        ADD_FAILURE() << c.handler << " " << c.id;
    // Guards against an empty success: a fill that wrote nothing would raise no events either.
    EXPECT_EQ(d->m_speedTexts[2]->GetValue(), "3.50");
}

// ---------------------------------------------------------------------------------------------
// Opened from the Capture menu.

// Ends the editor that the command opens, from inside its modal loop.
class EditorEnder : public wxTimer {
public:
    explicit EditorEnder(int button) : m_button(button) {}
    // The modal loop keeps timers running while the menu command is still waiting for the editor.
    // A tick that finds no modal editor does nothing and leaves the search to the next one.
    void Notify() override
    {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* d = dynamic_cast<lxStudioDialog*>(w);
            if (d == nullptr || !d->IsModal())
                continue;
            // Stopped before the press, so no further tick can press again or raise the count.
            Stop();
            ++shown;
            tableShown = d->m_tableIndex;
            // The edit goes into the dialog's m_tables; the test then looks for it in the
            // application's tables after OK.
            if (m_button == wxID_OK)
                d->m_tables[d->m_tableIndex].shotEnabled[9] = 1;  // a fourth shot
            Press(m_button == wxID_OK ? static_cast<wxWindow*>(d->m_okButton) : d->m_cancelButton);
            return;
        }
    }
    int shown = 0;
    int tableShown = -1;

private:
    int m_button;
};

// Leaves table index 3 as the only current one, with three shots and no following table. The
// expected index 3 and the total of 4 in the test below rest on these values.
class StudioOpening : public LXFrameTest {
protected:
    void SetUp() override
    {
        LXFrameTest::SetUp();
        LXApp& app = wxGetApp();
        wxString err;
        app.LoadBitmaps(err);
        app.InitShutterTables(err);
        app.m_baseFolder = m_programFolder + "/";
        // The application object outlives the fixture, so the old folder is kept for TearDown to
        // put back. The new one is set and created before the tables and sets are loaded.
        m_savedSetsFolder = app.m_setsEnv.folder;
        app.m_setsEnv.folder = m_programFolder + "/sets";
        wxFileName::Mkdir(app.m_setsEnv.folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        app.LoadNShotTables();
        app.LoadNLightSets();
        for (NShotTable& t : app.m_nshotTables)
            t.isCurrent = 0;
        app.m_nshotTables[3].isCurrent = 1;
        // All shots are cleared first, so exactly 0, 4 and 8 are on, whatever was loaded; shot 9,
        // switched on by EditorEnder, is then the fourth.
        std::fill(std::begin(app.m_nshotTables[3].shotEnabled), std::end(app.m_nshotTables[3].shotEnabled), 0);
        for (int s : {0, 4, 8})
            app.m_nshotTables[3].shotEnabled[s] = 1;
        app.m_nshotTables[3].nextTable = 0;
        MakeFrame(true);
        LXInstallProgramOpeners();
    }
    void TearDown() override
    {
        wxGetApp().m_setsEnv.folder = m_savedSetsFolder;
        LXFrameTest::TearDown();
    }
    wxString m_savedSetsFolder;
};

TEST_F(StudioOpening, TheCaptureMenuOpensTheEditorAndOkReplans)
{
    LXApp& app = wxGetApp();
    LXRunState& runState = LXSession().runState;
    // 10166 and 10092 are the menu items, 10364 the Alt+N accelerator.
    for (int id : {10166, 10092, 10364})
        for (int button : {int{wxID_CANCEL}, int{wxID_OK}}) {
            SCOPED_TRACE(testing::Message() << id << " " << button);
            // An OK pass leaves shot 9 on. Without this reset the next id would start with four
            // shots and its OK pass would prove nothing.
            app.m_nshotTables[3].shotEnabled[9] = 0;
            ASSERT_TRUE(app.SaveNShotTables());
            // Taken after the reset, so the byte comparison in the Cancel case sees only what the
            // editor changed.
            const std::vector<NShotTable> before(app.m_nshotTables, app.m_nshotTables + kNShotTableCount);
            // A marker that planning table 3 cannot give, since it has three or four shots: 99
            // afterwards means that nothing was planned, 4 that the edited table was.
            runState.nshotTotal = 99;
            EditorEnder ender(button);
            ender.Start(20);
            PostMenu(id);
            // Notify has already stopped the timer if it met the editor; this covers the case
            // where none opened, and shown is then still 0.
            ender.Stop();
            EXPECT_EQ(ender.shown, 1);
            EXPECT_EQ(ender.tableShown, 3);
            if (button == wxID_OK) {
                EXPECT_EQ(runState.nshotTotal, 4) << "the run is planned again with the edited table";
                EXPECT_EQ(app.m_nshotTables[3].shotEnabled[9], 1);
            } else {
                EXPECT_EQ(runState.nshotTotal, 99) << "Cancel plans nothing";
                EXPECT_EQ(std::memcmp(app.m_nshotTables, before.data(), sizeof app.m_nshotTables), 0);
            }
        }
}

}  // namespace
