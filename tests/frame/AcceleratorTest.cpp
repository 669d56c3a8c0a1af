// The accelerator table and its commands. The keys are pressed for real on the virtual screen
// (XTest through the toolkit's input simulator), so the test sees which of the frame's table,
// the menu labels' shortcuts and the toolkit's own bindings (F10 opening the menu bar,
// mnemonics) takes each key.
#include <wx/uiaction.h>

#include <fstream>
#include <utility>

#include "FrameTestSupport.h"
#include "engine/app/LXDialogOpeners.h"
#include "engine/capture/LXCaptureSession.h"
#include "ui/frame/LXProgramOpeners.h"
#include "ui/frame/LXTiffHeaderCheck.h"
#include "ground/platform/LXNarrowText.h"
#include "formats/processing/LXDarkFrameIO.h"
#include "ui/viewer/lxSideThumb.h"
#include "ui/viewer/lxSideWindow.h"
#include "ui/viewer/lxViewWindow.h"

namespace {

struct KeyCase {
    int flags;
    int key;
    int command;
};

// The 32 keys in table order.
const KeyCase kKeys[] = {
    {7, WXK_HOME, 10345}, {0, WXK_F1, 10358},  {0, WXK_F2, 10359},  {0, WXK_F3, 10355}, {0, WXK_F4, 10350},
    {0, WXK_F5, 10351},   {0, WXK_F6, 10361},  {0, WXK_F7, 10360},  {0, WXK_F8, 10362}, {0, WXK_F9, 10354},
    {0, WXK_F10, 10352},  {0, WXK_F11, 10353}, {7, 'D', 10346},     {7, 'F', 10372},    {7, 'H', 10369},
    {7, 'L', 10348},      {7, 'M', 10347},     {7, 'S', 10373},     {7, 'T', 10368},    {7, 'V', 10374},
    {7, 'Y', 10370},      {7, 'X', 10371},     {7, WXK_END, 10349}, {2, 'A', 10363},    {2, 'P', 10366},
    {2, 'Q', 10365},      {2, 'R', 10367},     {1, 'F', 10093},     {1, 'C', 10091},    {1, 'G', 10356},
    {1, 'H', 10357},      {1, 'N', 10364},
};

wxKeyEvent KeyEvent(int flags, int key)
{
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = key;
    event.m_altDown = (flags & wxACCEL_ALT) != 0;
    event.m_controlDown = (flags & wxACCEL_CTRL) != 0;
    event.m_shiftDown = (flags & wxACCEL_SHIFT) != 0;
    return event;
}

int Modifiers(int flags)
{
    int m = wxMOD_NONE;
    if (flags & wxACCEL_ALT)
        m |= wxMOD_ALT;
    if (flags & wxACCEL_CTRL)
        m |= wxMOD_CONTROL;
    if (flags & wxACCEL_SHIFT)
        m |= wxMOD_SHIFT;
    return m;
}

} // namespace

class AcceleratorTest : public LXFrameTest {
protected:
    // Presses a key on the virtual screen and waits until a menu command of that id arrives.
    bool PressAndWait(int key, int flags, int expectId)
    {
        wxUIActionSimulator sim;
        sim.KeyDown(key, Modifiers(flags));
        sim.KeyUp(key, Modifiers(flags));
        return LXPumpEventsUntil([&] { return !HandlersFor(wxEVT_MENU, expectId).empty(); }, 10000);
    }

    // Shows and raises the frame as a user would see it; the toolkit gives the keyboard focus
    // to a window inside it.
    void ShowAndFocus()
    {
        MakeFrame(true, true);
        m_frame->Raise();
        LXPumpEventsUntil([&] { return wxWindow::FindFocus() != nullptr; }, 10000);
    }
};

TEST_F(AcceleratorTest, TableHoldsTheThirtyTwoKeys)
{
    MakeFrame();
    const wxAcceleratorTable* table = m_frame->GetAcceleratorTable();
    ASSERT_TRUE(table->IsOk());
    for (const KeyCase& k : kKeys) {
        EXPECT_EQ(table->GetCommand(KeyEvent(k.flags, k.key)), k.command) << k.command;
    }
    // Keys that are not in the table, and modifiers that do not match.
    EXPECT_EQ(table->GetCommand(KeyEvent(0, WXK_F12)), -1);
    EXPECT_EQ(table->GetCommand(KeyEvent(wxACCEL_ALT, 'X')), -1);
    EXPECT_EQ(table->GetCommand(KeyEvent(wxACCEL_CTRL, 'D')), -1);
    EXPECT_EQ(table->GetCommand(KeyEvent(0, 'D')), -1);
}

TEST_F(AcceleratorTest, FrameTableWinsOverMenuShortcutsAndToolkitBindings)
{
    ShowAndFocus();
    ASSERT_NE(wxWindow::FindFocus(), nullptr) << "no window of the frame has the keyboard focus";
    Record(true);

    struct Press {
        const char* name;
        int key;
        int flags;
        int id;
        const char* handler;
        int notId; // a command that must not arrive (the menu label's shortcut), or 0
    };
    const Press presses[] = {
        {"F10", WXK_F10, 0, 10352, "LXFrame::OnAccelerator", 10019},
        // Had F10 opened the menu bar, the menu would now take the next key.
        {"F3 after F10", WXK_F3, 0, 10355, "LXFrame::OnAccelerator", 0},
        {"F4", WXK_F4, 0, 10350, "LXFrame::OnAccelerator", 10017},
        {"F11", WXK_F11, 0, 10353, "LXFrame::OnAccelerator", 10243},
        {"Alt+F", 'F', wxACCEL_ALT, 10093, "LXFrame::OnFileSetup", 0},
        {"Alt+C", 'C', wxACCEL_ALT, 10091, "LXFrame::OnCaptureControl", 0},
        {"Ctrl+Alt+Shift+D", 'D', 7, 10346, "LXFrame::OnAccelerator", 0},
        {"F8", WXK_F8, 0, 10362, "LXFrame::OnCaptureCommand", 0},
        {"Alt+X through the Exit item's label", 'X', wxACCEL_ALT, 10011, "LXFrame::OnQuit", 0},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(p.name);
        m_calls.clear();
        ASSERT_TRUE(PressAndWait(p.key, p.flags, p.id));
        EXPECT_EQ(HandlersFor(wxEVT_MENU, p.id), std::vector<std::string>{p.handler});
        if (p.notId != 0) {
            EXPECT_TRUE(HandlersFor(wxEVT_MENU, p.notId).empty());
        }
    }
}

// The picture view takes the keyboard focus after every capture and click; the keys it does not
// use itself must still reach the menu bar's shortcuts, so that Alt+X still ends the program.
TEST_F(AcceleratorTest, MenuShortcutWorksWithTheFocusInThePictureViewOrTheStrip)
{
    ShowAndFocus();
    ASSERT_NE(m_frame->m_sideWindow, nullptr);
    ASSERT_NE(m_frame->m_sideWindow->Thumbnails(), nullptr);
    const std::pair<const char*, wxWindow*> panes[] = {
        {"picture view", m_frame->m_viewWindow},
        {"thumbnail strip", m_frame->m_sideWindow->Thumbnails()},
    };
    for (const auto& [name, pane] : panes) {
        SCOPED_TRACE(name);
        pane->SetFocus();
        ASSERT_TRUE(LXPumpEventsUntil([&] { return wxWindow::FindFocus() == pane; }, 10000))
            << "the pane did not get the keyboard focus";
        Record(true);
        EXPECT_TRUE(PressAndWait('X', wxACCEL_ALT, 10011)) << "Alt+X did not reach the Exit item";
        EXPECT_EQ(HandlersFor(wxEVT_MENU, 10011), std::vector<std::string>{"LXFrame::OnQuit"});
    }
}

// The rotation and separation keys that the Overview menu's labels show, typed on the keyboard
// with the focus in the thumbnail strip: the toolkit may report Shift+1 as '!' and Ctrl+~ as the
// tilde key with Shift, and each must still send its command.
TEST_F(AcceleratorTest, RotationAndSeparationKeysFromTheKeyboard)
{
    ShowAndFocus();
    ASSERT_NE(m_frame->m_sideWindow, nullptr);
    wxWindow* strip = m_frame->m_sideWindow->Thumbnails();
    ASSERT_NE(strip, nullptr);
    strip->SetFocus();
    ASSERT_TRUE(LXPumpEventsUntil([&] { return wxWindow::FindFocus() == strip; }, 10000))
        << "the strip did not get the keyboard focus";
    struct Press {
        const char* name;
        int key;
        int modifiers;
        int id;
    };
    const Press presses[] = {
        {"Shift+1", '1', wxMOD_SHIFT, 10254},
        {"Shift+2", '2', wxMOD_SHIFT, 10255},
        {"Shift+3", '3', wxMOD_SHIFT, 10256},
        {"Ctrl+1", '1', wxMOD_CONTROL, 10246},
        {"Ctrl+4", '4', wxMOD_CONTROL, 10249},
        {"Ctrl+~ (Ctrl+Shift and the tilde key)", '`', wxMOD_CONTROL | wxMOD_SHIFT, 10245},
        {"Ctrl and the tilde key", '`', wxMOD_CONTROL, 10245},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(p.name);
        Record(true);
        wxUIActionSimulator sim;
        sim.KeyDown(p.key, p.modifiers);
        sim.KeyUp(p.key, p.modifiers);
        ASSERT_TRUE(LXPumpEventsUntil([&] { return !HandlersFor(wxEVT_MENU, p.id).empty(); }, 10000))
            << "the key sent no command " << p.id;
        EXPECT_EQ(HandlersFor(wxEVT_MENU, p.id), std::vector<std::string>{"LXFrame::OnViewCommand"});
    }
}

TEST_F(AcceleratorTest, LayoutCycleKeyFollowsTheViewFlags)
{
    MakeFrame();
    LXApp& app = wxGetApp();
    const std::vector<std::pair<int, int>> sequence = {{0, 1}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& [overview, thumbs] : sequence) {
        PostMenu(10352);
        EXPECT_EQ(app.m_overviewShown, overview);
        EXPECT_EQ(app.m_thumbnailsShown, thumbs);
    }
    // With neither shown the cycle starts at thumbnails only.
    app.m_overviewShown = 0;
    app.m_thumbnailsShown = 0;
    PostMenu(10352);
    EXPECT_EQ(app.m_overviewShown, 0);
    EXPECT_EQ(app.m_thumbnailsShown, 1);
}

TEST_F(AcceleratorTest, ThumbsOverviewSwapKey)
{
    MakeFrame();
    LXApp& app = wxGetApp();
    PostMenu(10355); // from both: thumbnails only
    EXPECT_EQ(app.m_overviewShown, 0);
    EXPECT_EQ(app.m_thumbnailsShown, 1);
    PostMenu(10355);
    EXPECT_EQ(app.m_overviewShown, 1);
    EXPECT_EQ(app.m_thumbnailsShown, 0);
    PostMenu(10355);
    EXPECT_EQ(app.m_overviewShown, 0);
    EXPECT_EQ(app.m_thumbnailsShown, 1);
}

TEST_F(AcceleratorTest, DiagnosticRawSwitchAndBits)
{
    MakeFrame();
    LXApp& app = wxGetApp();
    // M and L while the switch is off change nothing.
    PostMenu(10347);
    PostMenu(10348);
    EXPECT_EQ(app.m_diagnosticRaw, 0);
    EXPECT_EQ(app.m_diagnosticBits, 0);
    PostMenu(10346);
    EXPECT_EQ(app.m_diagnosticRaw, 1);
    EXPECT_EQ(app.m_diagnosticBits, 2);
    PostMenu(10347);
    EXPECT_EQ(app.m_diagnosticBits, 4);
    PostMenu(10348);
    EXPECT_EQ(app.m_diagnosticBits, 2);
    PostMenu(10347);
    // Off again gives 0, not the selection made before.
    PostMenu(10346);
    EXPECT_EQ(app.m_diagnosticRaw, 0);
    EXPECT_EQ(app.m_diagnosticBits, 0);
}

// The three diagnostic keys bring the window title up to date, with or without a current
// picture (and whether or not the switch is on).
TEST_F(AcceleratorTest, DiagnosticKeysUpdateTheTitle)
{
    MakeFrame();
    LXApp& app = wxGetApp();
    app.m_frame = m_frame;  // the title is the application's frame's
    app.m_exeName = "lorvex";
    app.m_workingFolder = m_home + "/day/";
    app.CreatePictureList();
    for (const bool withPicture : {false, true}) {
        SCOPED_TRACE(withPicture ? "a current picture" : "no picture");
        if (withPicture) {
            LXpicture* picture = app.NewPicture();
            ASSERT_NE(picture, nullptr);
            LXStoreNarrow(picture->m_path, m_home + "/day/a.tif");
            app.m_currentPicture = 0;
        }
        const wxString expected = "lorvex - " + (withPicture ? m_home + "/day/a.tif" : m_home + "/day/");
        for (const int id : {10346, 10347, 10348, 10346, 10348}) {
            m_frame->SetTitle("stale");
            PostMenu(id);
            EXPECT_EQ(m_frame->GetTitle(), expected) << id;
        }
    }
    app.DestroyPictureList();
}

// Ctrl+A marks every open picture; while the list is being changed it marks none.
TEST_F(AcceleratorTest, MarkAllKeyMarksEveryPicture)
{
    MakeFrame();
    LXApp& app = wxGetApp();
    app.CreatePictureList();
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(app.NewPicture(), nullptr);
    app.m_pictureListLocked = 1;
    PostMenu(10363);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(app.GetPicture(i)->m_marked, 0) << i;
    app.m_pictureListLocked = 0;
    PostMenu(10363);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(app.GetPicture(i)->m_marked, 1) << i;
    app.DestroyPictureList();
}

TEST_F(AcceleratorTest, SwitchKeysAndKeysWithoutEffect)
{
    MakeFrame();
    LXApp& app = wxGetApp();
    LXRunState& runState = LXSession().runState;
    PostMenu(10361);
    EXPECT_EQ(app.m_overviewHold, 1);
    EXPECT_EQ(app.m_overviewRefreshCount, 3);
    app.m_overviewRefreshCount = 0;
    PostMenu(10361);
    EXPECT_EQ(app.m_overviewHold, 0);
    EXPECT_EQ(app.m_overviewRefreshCount, 3);

    PostMenu(10366);
    EXPECT_EQ(runState.nshotPaused, 1);
    PostMenu(10367);
    EXPECT_EQ(runState.nshotPaused, 0);

    // Every accelerator command first clears the view's remembered Alt key.
    wxKeyEvent alt(wxEVT_KEY_DOWN);
    alt.m_keyCode = WXK_ALT;
    m_frame->m_viewWindow->OnKeyDown(alt);
    ASSERT_EQ(m_frame->m_viewWindow->KeyState(), 1);
    const int overviewBefore = app.m_overviewShown;
    const int fullScreenBefore = app.m_fullScreenState;
    PostMenu(10372);
    PostMenu(10349);
    EXPECT_EQ(m_frame->m_viewWindow->KeyState(), 0);
    EXPECT_EQ(app.m_overviewShown, overviewBefore);
    EXPECT_EQ(app.m_fullScreenState, fullScreenBefore);
    EXPECT_EQ(m_frame->m_controlPanel, 0);
    EXPECT_TRUE(m_dialogs.Requests().empty());
}

// The view remembers a held Alt for the F8 that follows (Alt+F8 switches the N-shot table
// instead of capturing). An Alt whose release the view never saw was remembered for ever, and
// the next plain F8 took no capture: a release at the main window itself, or on the keyboard
// after the focus had gone to another pane.
TEST_F(AcceleratorTest, TheViewForgetsAnAltReleasedWhereItDoesNotSeeIt)
{
    ShowAndFocus();
    lxViewWindow* view = m_frame->m_viewWindow;
    ASSERT_NE(view, nullptr);
    ASSERT_NE(m_frame->m_sideWindow->Thumbnails(), nullptr);

    // Pressed and released while the main window itself holds the keys.
    auto key = [&](wxEventType type) {
        wxKeyEvent alt(type);
        alt.m_keyCode = WXK_ALT;
        alt.m_altDown = type == wxEVT_KEY_DOWN;
        alt.SetId(m_frame->GetId());
        alt.SetEventObject(m_frame);
        m_frame->ProcessWindowEvent(alt);
    };
    key(wxEVT_KEY_DOWN);
    ASSERT_EQ(view->KeyState(), 1) << "the main window hands a pressed Alt to the view";
    key(wxEVT_KEY_UP);
    EXPECT_EQ(view->KeyState(), 0) << "the release at the main window was not handed on";

    // Pressed on the keyboard in the view, released after the focus went to the strip.
    view->SetFocus();
    ASSERT_TRUE(LXPumpEventsUntil([&] { return wxWindow::FindFocus() == view; }, 10000));
    wxUIActionSimulator sim;
    sim.KeyDown(WXK_ALT);
    const bool held = LXPumpEventsUntil([&] { return view->KeyState() != 0; }, 10000);
    wxWindow* strip = m_frame->m_sideWindow->Thumbnails();
    strip->SetFocus();
    const bool moved = LXPumpEventsUntil([&] { return wxWindow::FindFocus() == strip; }, 10000);
    sim.KeyUp(WXK_ALT);
    LXPumpPendingEvents();
    ASSERT_TRUE(held) << "the view did not see Alt pressed";
    ASSERT_TRUE(moved) << "the strip did not take the focus";
    EXPECT_EQ(view->KeyState(), 0) << "Alt released in the strip is still held for the view";
}

TEST_F(AcceleratorTest, GridKeyPostsTheOppositeOfTheGridState)
{
    MakeFrame();
    Record(false);
    PostMenu(10356);
    ASSERT_EQ(HandlersFor(wxEVT_MENU, 10251), std::vector<std::string>{"LXFrame::OnViewCommand"});
    EXPECT_EQ(m_calls.back().integer, 1);
    wxGetApp().m_gridShown = 1;
    m_calls.clear();
    PostMenu(10356);
    ASSERT_EQ(HandlersFor(wxEVT_MENU, 10251).size(), 1u);
    EXPECT_EQ(m_calls.back().integer, 0);
}

TEST_F(AcceleratorTest, TiffHeaderKeyAsksForAFileAndACancelReadsNothing)
{
    MakeFrame();
    std::vector<std::pair<wxString, LXFileError>> reads;
    LXSetTiffHeaderObserver([&](const wxString& path, LXFileError result) { reads.emplace_back(path, result); });

    LXDialogAnswer cancel;
    cancel.accepted = false;
    m_dialogs.QueueAnswer(cancel);
    PostMenu(10357);
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    const LXDialogRequest& req = m_dialogs.Requests()[0];
    EXPECT_EQ(req.kind, LXDialogKind::FileOpen);
    EXPECT_EQ(req.caption, "Select file");
    EXPECT_EQ(req.wildcard, "Tiff File (*.tif)|*.tif");
    EXPECT_TRUE(req.defaultPath.empty());
    EXPECT_TRUE(req.defaultFile.empty());
    EXPECT_TRUE(req.style & wxFD_CHANGE_DIR);
    // Cancelled: the reader is given the empty path and refuses it; nothing is read or shown.
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_TRUE(reads[0].first.empty());
    EXPECT_EQ(reads[0].second, LXFE_FILE_OPEN);

    // A chosen TIFF has its header read; a file that is no TIFF is refused; neither shows
    // anything.
    const wxString tiff = TempPath("dark.tif");
    LXGreyFrame frame;
    frame.width = 8;
    frame.height = 4;
    frame.samples.assign(32, 100);
    wxString error;
    ASSERT_TRUE(LXTiffFrameIO().WriteFrame(tiff, frame, error)) << error;
    const wxString text = TempPath("notes.tif");
    std::ofstream(text.fn_str()) << "not a picture";
    for (const wxString& path : {tiff, text}) {
        LXDialogAnswer chosen;
        chosen.accepted = true;
        chosen.path = path;
        m_dialogs.QueueAnswer(chosen);
        PostMenu(10357);
    }
    ASSERT_EQ(reads.size(), 3u);
    EXPECT_EQ(reads[1].first, tiff);
    EXPECT_EQ(reads[1].second, LXFE_OK);
    EXPECT_EQ(reads[2].first, text);
    EXPECT_NE(reads[2].second, LXFE_OK);
    EXPECT_EQ(m_dialogs.Requests().size(), 3u) << "only the three file choosers";
    LXSetTiffHeaderObserver({});
}

TEST_F(AcceleratorTest, KeysThatRunMenuHandlersDirectly)
{
    MakeFrame();
    Record(false);
    // Alt+N opens the N-shot editor: a double ends it at once.
    LXOpeners().nshotEditor = [](LXMainWindow&) { return int{wxID_CANCEL}; };
    PostMenu(10364);
    LXInstallProgramOpeners();
    EXPECT_EQ(HandlersFor(wxEVT_MENU, 10364),
              (std::vector<std::string>{"LXFrame::OnAccelerator", "LXFrame::OnSetupNShotTable"}));
    PostMenu(10370);
    EXPECT_EQ(HandlersFor(wxEVT_MENU, 10370),
              (std::vector<std::string>{"LXFrame::OnAccelerator", "LXFrame::NumberSelectedFiles"}));
    PostMenu(10371);
    EXPECT_EQ(HandlersFor(wxEVT_MENU, 10371),
              (std::vector<std::string>{"LXFrame::OnAccelerator", "LXFrame::ExtractExifData"}));
    // F11 runs the full-screen cycle.
    PostMenu(10353);
    EXPECT_EQ(wxGetApp().m_fullScreenState, 1);
    PostMenu(10353);
    PostMenu(10353);
    EXPECT_EQ(wxGetApp().m_fullScreenState, 0);
}
