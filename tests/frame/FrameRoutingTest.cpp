// Every entry of the main window's event table, exercised with real events on a real frame.
#include <map>
#include <set>

#include <wx/button.h>
#include <wx/sashwin.h>

#include "FrameTestSupport.h"
#include "ui/viewer/lxViewWindow.h"

namespace {

// Checks which frame handler takes each event by comparing tables of expected routes with what a
// live frame records. Two builder functions write the routes out as rows of event type, id and
// handler name, and the tests turn those rows into posted, propagated or directly processed
// events. Every test builds the frame first and then calls Record, which points the handler trace
// at the fixture's m_calls. Recording is probe-only, so handlers are named but their work is not
// done. The remaining tests cover ids that must reach no handler, and the order in which queued
// commands arrive.
struct Route {
    wxEventType type;
    int id;
    // Points at a string literal, so copies of a Route stay valid. HandlersFor returns
    // std::string, so comparisons are by text and not by pointer.
    const char* handler;
};

// The routing as the main window's command table lays it out, written out id by id.
std::vector<Route> ExpectedCommandRoutes()
{
    std::vector<Route> r;
    auto menu = [&](int id, const char* h) { r.push_back({wxEVT_MENU, id, h}); };
    // Both ends are included: menus(10274, 10276, h) adds rows for 10274, 10275 and 10276.
    auto menus = [&](int first, int last, const char* h) {
        for (int id = first; id <= last; ++id)
            menu(id, h);
    };
    // The event type is part of the route, so an id that works from both a menu and a button needs
    // two rows, as 10017 does.
    auto button = [&](int id, const char* h) { r.push_back({wxEVT_BUTTON, id, h}); };

    menu(10010, "LXFrame::OnLayout");
    menu(10011, "LXFrame::OnQuit");
    menu(10015, "LXFrame::OnAbout");
    menu(10017, "LXFrame::OnFolderTree");
    button(10017, "LXFrame::OnFolderTree");
    for (int id : {10060, 10061, 10062, 10063, 10085})
        menu(id, "LXFrame::OnOpenPictureWindow");
    menu(10086, "LXFrame::OnPictureWindow");
    menu(10068, "LXFrame::OnTimerTick");
    menu(10070, "LXFrame::OnRefresh");
    menu(10082, "LXFrame::StartTimerThread");
    // The option ranges are split because the ids between them, such as 10273, 10277 and 10288,
    // have no row. Merging two ranges would demand a handler for the gap, and 10288 is tested
    // below as unrouted.
    menus(10262, 10272, "LXFrame::OnOption");
    menus(10274, 10276, "LXFrame::OnOption");
    menus(10278, 10283, "LXFrame::OnOption");
    menus(10285, 10287, "LXFrame::OnOption");
    menus(10290, 10294, "LXFrame::OnOption");
    menus(10296, 10299, "LXFrame::OnOption");
    menus(10300, 10301, "LXFrame::OnOption");
    menus(10303, 10307, "LXFrame::OnOption");
    menu(10396, "LXFrame::OnOption");
    for (int id : {10058, 10393, 10394}) {
        menu(id, "LXFrame::OnShowPanel");
        button(id, "LXFrame::OnShowPanel");
    }
    // This id is taken only from a menu and the next two only from buttons, which is why they stay
    // out of the loop above.
    menu(10395, "LXFrame::OnShowPanel");
    button(10136, "LXFrame::OnShowPanel");
    button(10138, "LXFrame::OnShowPanel");
    menu(10382, "LXFrame::OnClosePanel");
    button(10382, "LXFrame::OnClosePanel");
    menu(10373, "LXFrame::OnProgramLens");
    for (int id : {10239, 10240, 10243, 10244, 10245, 10246, 10247, 10248, 10249, 10250, 10251, 10252, 10254,
                   10255, 10256, 10257, 10258})
        menu(id, "LXFrame::OnViewCommand");
    // The accelerator ids skip 10360, 10362 and 10373, which go to OnLivePreview, OnCaptureCommand
    // and OnProgramLens instead.
    menus(10345, 10359, "LXFrame::OnAccelerator");
    menu(10361, "LXFrame::OnAccelerator");
    menus(10363, 10372, "LXFrame::OnAccelerator");
    menu(10374, "LXFrame::OnAccelerator");

    for (int id : {10019, 10020, 10021}) {
        menu(id, "LXFrame::OnViewMode");
        button(id, "LXFrame::OnViewMode");
    }
    menu(10023, "LXFrame::OnViewMode");
    menu(4, "LXFrame::OnThumbnailsMenu");
    for (int id = 10; id <= 100; id += 10)
        menu(id, "LXFrame::OnThumbnailsMenu");
    // Steps of 32 give 128, 160, 192, 224 and 256. None of them falls on the tens of the loops on
    // either side, so no id gets two rows.
    for (int id = 128; id <= 256; id += 32)
        menu(id, "LXFrame::OnThumbnailsMenu");
    for (int id = 210; id <= 300; id += 10)
        menu(id, "LXFrame::OnThumbnailsMenu");
    menus(10033, 10036, "LXFrame::OnThumbnailsMenu");
    menus(10037, 10046, "LXFrame::OnPicturesMenu");
    menus(10049, 10051, "LXFrame::OnPicturesMenu");
    for (int id : {10047, 10016, 10108, 10109, 10193, 10194, 10195})
        menu(id, "LXFrame::OnPicturesMenu");
    menu(10048, "LXFrame::OnFlattenSelected");
    menu(10147, "LXFrame::OnFlattenSelected");
    menu(10083, "LXFrame::OnReadFolder");
    menu(10089, "LXFrame::OnToggleFolderOption");
    for (int id : {10093, 10094, 10095, 10096, 10105, 10106})
        menu(id, "LXFrame::OnFileSetup");
    menu(10099, "LXFrame::OnSaveSelectedFiles");
    menu(10140, "LXFrame::OnChangeSelected");
    menu(10141, "LXFrame::OnChangeSelected");
    menu(10142, "LXFrame::OnConvertZepToDng");
    menu(10183, "LXFrame::OnDevelopMultispectral");
    for (int id : {10186, 10187, 10189, 10190, 10191, 10192, 10196, 10197, 10198, 10199, 10205})
        menu(id, "LXFrame::ApplyBalanceToSelected");
    menu(10091, "LXFrame::OnCaptureControl");
    menu(10165, "LXFrame::OnCaptureControl");
    menu(10092, "LXFrame::OnSetupNShotTable");
    menu(10166, "LXFrame::OnSetupNShotTable");
    menu(10162, "LXFrame::OnCaptureMenu");
    menus(10167, 10174, "LXFrame::OnCaptureMenu");
    menu(10163, "LXFrame::OnCaptureFlatField");
    menu(10159, "LXFrame::OnCancelQueuedCaptures");
    menu(10175, "LXFrame::OnCaptureCommand");
    button(10175, "LXFrame::OnCaptureCommand");
    menu(10362, "LXFrame::OnCaptureCommand");
    menu(10182, "LXFrame::OnMultispectralSetup");
    menu(10160, "LXFrame::OnCaptureDark");
    menu(10161, "LXFrame::OnCaptureDark");
    menu(10148, "LXFrame::OnZephCamera");
    menu(10149, "LXFrame::OnCameraReset");
    menu(10150, "LXFrame::OnCameraRemoved");
    menu(10154, "LXFrame::OnBackError");
    menu(10155, "LXFrame::OnCameraShutdown");
    menu(10178, "LXFrame::OnLiveFocus");
    menu(10188, "LXFrame::OnRequeueCapture");
    menu(10200, "LXFrame::OnBalanceSample");
    menu(10201, "LXFrame::OnToggleBalancePick");
    menu(10202, "LXFrame::OnToggleBalancePick");
    menu(10203, "LXFrame::OnLivePreview");
    button(10203, "LXFrame::OnLivePreview");
    menu(10360, "LXFrame::OnLivePreview");
    menu(10064, "LXFrame::OnDevelopDone");
    menu(10066, "LXFrame::StopDevelopThread");
    menu(10145, "LXFrame::OnHaltDevelop");
    menu(10146, "LXFrame::StartDevelopThread");
    menu(10387, "LXFrame::OnDevelopUndeveloped");
    menu(10388, "LXFrame::OnDevelopSelected");
    menu(10389, "LXFrame::OnDevelopFile");
    // The preference ids come in three blocks of twelve starting at 10309, 10321 and 10333. In
    // each block the second id goes to OnAllPreferences and the other eleven to the block's own
    // handler.
    menu(10309, "LXFrame::OnInitPreferences");
    menu(10310, "LXFrame::OnAllPreferences");
    menus(10311, 10320, "LXFrame::OnInitPreferences");
    menu(10321, "LXFrame::OnSavePreferences");
    menu(10322, "LXFrame::OnAllPreferences");
    menus(10323, 10332, "LXFrame::OnSavePreferences");
    menu(10333, "LXFrame::OnLoadPreferences");
    menu(10334, "LXFrame::OnAllPreferences");
    menus(10335, 10344, "LXFrame::OnLoadPreferences");
    return r;
}

// Rows for the queries that ask how an item should look. This table is not a mirror of the command
// table: 10238, 10242 and 10253 appear only here, while many commands have no row here.
std::vector<Route> ExpectedUpdateRoutes()
{
    std::vector<Route> r;
    auto ui = [&](int id, const char* h) { r.push_back({wxEVT_UPDATE_UI, id, h}); };
    auto uis = [&](int first, int last, const char* h) {
        for (int id = first; id <= last; ++id)
            ui(id, h);
    };
    ui(10017, "LXFrame::OnUpdateFolderTree");
    ui(10019, "LXFrame::OnUpdateViewMode");
    ui(10021, "LXFrame::OnUpdateViewMode");
    // The update handler can belong to another group than the command: 10093 is run by OnFileSetup
    // but updated by OnUpdateOptions.
    ui(10093, "LXFrame::OnUpdateOptions");
    // These eight ranges match the OnOption ranges in the command table, so a new option id has to
    // be added in both places. The separate option command 10396 has no update row.
    uis(10262, 10272, "LXFrame::OnUpdateOptions");
    uis(10274, 10276, "LXFrame::OnUpdateOptions");
    uis(10278, 10283, "LXFrame::OnUpdateOptions");
    uis(10285, 10287, "LXFrame::OnUpdateOptions");
    uis(10290, 10294, "LXFrame::OnUpdateOptions");
    uis(10296, 10299, "LXFrame::OnUpdateOptions");
    uis(10300, 10301, "LXFrame::OnUpdateOptions");
    uis(10303, 10307, "LXFrame::OnUpdateOptions");
    ui(4, "LXFrame::OnUpdateThumbnailsMenu");
    for (int id = 10; id <= 100; id += 10)
        ui(id, "LXFrame::OnUpdateThumbnailsMenu");
    for (int id = 210; id <= 300; id += 10)
        ui(id, "LXFrame::OnUpdateThumbnailsMenu");
    uis(10160, 10163, "LXFrame::OnUpdateCaptureMenu");
    uis(10165, 10174, "LXFrame::OnUpdateCaptureMenu");
    uis(10037, 10046, "LXFrame::OnUpdatePicturesMenu");
    ui(10048, "LXFrame::OnUpdatePicturesMenu");
    ui(10049, "LXFrame::OnUpdatePicturesMenu");
    for (int id : {10060, 10061, 10062, 10393, 10395})
        ui(id, "LXFrame::OnUpdateToolsMenu");
    for (int id : {10238, 10242, 10253})
        ui(id, "LXFrame::OnUpdateOverviewMenu");
    return r;
}

} // namespace

class FrameRoutingTest : public LXFrameTest {};

TEST_F(FrameRoutingTest, EveryPostedMenuCommandReachesItsHandler)
{
    MakeFrame(false);
    // Probe-only recording is essential here, since the loop posts ids such as 10011 for OnQuit
    // and 10146 for StartDevelopThread, whose work must not run.
    Record(true);
    int checked = 0;
    for (const Route& route : ExpectedCommandRoutes()) {
        if (route.type != wxEVT_MENU)
            continue;
        m_calls.clear();
        // PostMenu goes through the pending event queue and drains it before returning. The value
        // 7 differs from PostMenu's default of 0, so a lost integer would show.
        PostMenu(route.id, 7);
        const auto handlers = HandlersFor(wxEVT_MENU, route.id);
        // This must be an ASSERT because the next line reads handlers[0]. A missing route or a
        // second handler for the same event ends the test at that id.
        ASSERT_EQ(handlers.size(), 1u) << "menu id " << route.id;
        EXPECT_EQ(handlers[0], route.handler) << "menu id " << route.id;
        // The command's integer arrives with it.
        EXPECT_EQ(m_calls.back().integer, 7) << "menu id " << route.id;
        ++checked;
    }
    // Guards against a loop that passes because it checked almost nothing. The table yields 258
    // menu rows, so the limit leaves room for some to be removed.
    EXPECT_GT(checked, 200);
}

TEST_F(FrameRoutingTest, ButtonsTravelUpFromAChildPaneToTheFrame)
{
    MakeFrame(false);
    Record(true);
    std::set<int> buttonIds;
    for (const Route& route : ExpectedCommandRoutes()) {
        if (route.type != wxEVT_BUTTON)
            continue;
        buttonIds.insert(route.id);
        // The button is a child of the view window, not of the frame, so the click only reaches
        // the frame because command events propagate from child to parent.
        auto* button = new wxButton(m_frame->m_viewWindow, route.id, "b");
        m_calls.clear();
        wxCommandEvent click(wxEVT_BUTTON, route.id);
        click.SetEventObject(button);
        // Processed at once, so no Drain is needed before reading the record.
        button->ProcessWindowEvent(click);
        const auto handlers = HandlersFor(wxEVT_BUTTON, route.id);
        ASSERT_EQ(handlers.size(), 1u) << "button id " << route.id;
        EXPECT_EQ(handlers[0], route.handler) << "button id " << route.id;
        // Removes the child before the next id is tried. If the ASSERT above ends the test early,
        // the button is still owned by its parent and goes with the frame.
        button->Destroy();
    }
    // The twelve ids that the table takes as buttons.
    EXPECT_EQ(buttonIds, (std::set<int>{10017, 10019, 10020, 10021, 10058, 10136, 10138, 10175, 10203, 10382,
                                        10393, 10394}));
}

TEST_F(FrameRoutingTest, UpdateUiQueriesReachTheirHandlers)
{
    MakeFrame(false);
    Record(true);
    for (const Route& route : ExpectedUpdateRoutes()) {
        m_calls.clear();
        wxUpdateUIEvent query(route.id);
        query.SetEventObject(m_frame);
        // Sent straight to the frame, without the queue or a child window, so this covers the
        // frame's own table and not propagation.
        m_frame->ProcessWindowEvent(query);
        const auto handlers = HandlersFor(wxEVT_UPDATE_UI, route.id);
        ASSERT_EQ(handlers.size(), 1u) << "update id " << route.id;
        EXPECT_EQ(handlers[0], route.handler) << "update id " << route.id;
    }
    // Items without an update rule are not routed.
    for (int id : {10047, 10050, 10051, 128, 256, 10243, 10251}) {
        // Each id in this list does have a menu row in the command table, so an empty result shows
        // that a command can exist without an update handler.
        m_calls.clear();
        wxUpdateUIEvent query(id);
        m_frame->ProcessWindowEvent(query);
        EXPECT_TRUE(HandlersFor(wxEVT_UPDATE_UI, id).empty()) << "update id " << id;
    }
}

TEST_F(FrameRoutingTest, WindowEventsReachTheirHandlers)
{
    MakeFrame(false);
    Record(true);

    // Size, idle, key and close events do not propagate to parents as commands do, so they are
    // processed on the frame itself. m_calls is not cleared between them, because HandlersFor
    // separates them by type and id.
    wxSizeEvent size(wxSize(800, 600), m_frame->GetId());
    size.SetEventObject(m_frame);
    m_frame->ProcessWindowEvent(size);
    EXPECT_EQ(HandlersFor(wxEVT_SIZE, m_frame->GetId()), std::vector<std::string>{"LXFrame::OnSize"});

    wxIdleEvent idle;
    // The event is built without an id, and HandlersFor matches on the id as well as the type, so
    // the frame's id is set by hand here and on the key events.
    idle.SetId(m_frame->GetId());
    m_frame->ProcessWindowEvent(idle);
    EXPECT_EQ(HandlersFor(wxEVT_IDLE, m_frame->GetId()), std::vector<std::string>{"LXFrame::OnIdle"});

    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.SetId(m_frame->GetId());
    key.m_keyCode = 'K';
    m_frame->ProcessWindowEvent(key);
    EXPECT_EQ(HandlersFor(wxEVT_KEY_DOWN, m_frame->GetId()), std::vector<std::string>{"LXFrame::OnKeyDown"});
    wxKeyEvent release(wxEVT_KEY_UP);
    release.SetId(m_frame->GetId());
    release.m_keyCode = 'K';
    m_frame->ProcessWindowEvent(release);
    EXPECT_EQ(HandlersFor(wxEVT_KEY_UP, m_frame->GetId()), std::vector<std::string>{"LXFrame::OnKeyUp"});

    // Sash drags are routed by the sash window's id: 10007 and 10008 have an entry, while 10005
    // and 10006 in the next loop must reach no handler.
    for (int id : {10007, 10008}) {
        wxSashEvent sash(id, wxSASH_LEFT);
        sash.SetDragStatus(wxSASH_STATUS_OK);
        sash.SetEventObject(m_frame);
        m_frame->ProcessWindowEvent(sash);
        EXPECT_EQ(HandlersFor(wxEVT_SASH_DRAGGED, id), std::vector<std::string>{"LXFrame::OnSashDrag"});
    }
    for (int id : {10005, 10006}) {
        wxSashEvent sash(id, wxSASH_BOTTOM);
        sash.SetDragStatus(wxSASH_STATUS_OK);
        m_frame->ProcessWindowEvent(sash);
        EXPECT_TRUE(HandlersFor(wxEVT_SASH_DRAGGED, id).empty()) << id;
    }

    // Closing relies on the probe, since m_frame must still be alive for the GetId call below and
    // for DestroyFrame, which deletes it in TearDown.
    wxCloseEvent close(wxEVT_CLOSE_WINDOW, m_frame->GetId());
    close.SetEventObject(m_frame);
    m_frame->ProcessWindowEvent(close);
    EXPECT_EQ(HandlersFor(wxEVT_CLOSE_WINDOW, m_frame->GetId()),
              std::vector<std::string>{"LXFrame::OnClose"});
}

TEST_F(FrameRoutingTest, IdsWithoutAnEntryChangeNothing)
{
    MakeFrame(false);
    Record(true);
    // The four disabled File items, a Thumbnails id sent as a button, a submenu entry and an
    // unused id in the middle of the range.
    for (int id : {10097, 10098, 10101, 10102, 10103, 10261, 10288, 10241, 10259}) {
        m_calls.clear();
        PostMenu(id);
        EXPECT_TRUE(HandlersFor(wxEVT_MENU, id).empty()) << id;
    }
    m_calls.clear();
    // Id 50 is a valid menu command for OnThumbnailsMenu, so this shows that a match on the id
    // alone is not enough when the event type differs.
    wxCommandEvent click(wxEVT_BUTTON, 50);
    m_frame->ProcessWindowEvent(click);
    EXPECT_TRUE(HandlersFor(wxEVT_BUTTON, 50).empty());
}

TEST_F(FrameRoutingTest, PostedCommandsAreHandledInPostingOrder)
{
    MakeFrame(false);
    Record(true);
    for (int id : {10148, 10083, 10148, 10148})
        m_frame->GetEventHandler()->AddPendingEvent(wxCommandEvent(wxEVT_MENU, id));
    Drain();
    std::vector<std::string> seen;
    for (const LXHandlerCall& c : m_calls)
        if (c.type == wxEVT_MENU)
            seen.push_back(c.handler);
    EXPECT_EQ(seen, (std::vector<std::string>{"LXFrame::OnZephCamera", "LXFrame::OnReadFolder",
                                              "LXFrame::OnZephCamera", "LXFrame::OnZephCamera"}));
}

TEST_F(FrameRoutingTest, CameraScanRequestPostsScanThenFolderRead)
{
    MakeFrame(false);
    Record(true);
    m_frame->RequestCameraScan();
    EXPECT_TRUE(m_calls.empty()) << "the requests are posted, not handled at once";
    Drain();
    // Counts every recorded call, of whatever type, so the request must cause exactly these two
    // events. The order matters too: the scan comes before the folder read.
    ASSERT_EQ(m_calls.size(), 2u);
    EXPECT_EQ(m_calls[0].id, 10148);
    EXPECT_EQ(m_calls[1].id, 10083);

    // With a capture queued a camera is open already: only the folder is read.
    LXApp& app = wxGetApp();
    // The queued capture is the only condition changed for the second request, so the missing scan
    // event is due to it.
    app.CreateCaptureList();
    ASSERT_NE(app.NewCapture(), nullptr);
    m_calls.clear();
    m_frame->RequestCameraScan();
    Drain();
    ASSERT_EQ(m_calls.size(), 1u);
    EXPECT_EQ(m_calls[0].id, 10083);
    // TearDown has no step that destroys the capture list, so the test that creates it also
    // removes it.
    app.DestroyCaptureList();
}
