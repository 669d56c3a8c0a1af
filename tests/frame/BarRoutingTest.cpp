// The event tables of the horizontal pane and the capture control bar, exercised with the real
// event classes sent from real controls inside the pane.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/slider.h>

#include "FrameTestSupport.h"
#include "ui/frame/LXHorzZeph.h"
#include "ui/frame/lxHorizWindow.h"

namespace {

const wxEventType kScrollKinds[] = {wxEVT_SCROLL_TOP,        wxEVT_SCROLL_BOTTOM,       wxEVT_SCROLL_LINEUP,
                                    wxEVT_SCROLL_LINEDOWN,   wxEVT_SCROLL_PAGEUP,       wxEVT_SCROLL_PAGEDOWN,
                                    wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED};

struct BarRoute {
    wxEventType type;
    int id;
    const char* handler;
};

// The capture control bar's table as laid out for its controls, entry by entry.
std::vector<BarRoute> ExpectedBarRoutes()
{
    std::vector<BarRoute> r;
    auto button = [&](int id, const char* h) { r.push_back({wxEVT_BUTTON, id, h}); };
    for (int id : {6026, 6027, 6028, 6001, 6002, 10211, 10212, 10213, 6004})
        button(id, "LXHorzZeph::OnButton");
    r.push_back({wxEVT_RADIOBUTTON, 10225, "LXHorzZeph::OnButton"});
    r.push_back({wxEVT_RADIOBUTTON, 10226, "LXHorzZeph::OnButton"});
    button(6003, "LXHorzZeph::CycleLightMeter");
    button(6023, "LXHorzZeph::OnButton");
    button(6024, "LXHorzZeph::OnButton");
    // The final change of push and density reaches their own handlers (their entries come first).
    for (wxEventType kind : kScrollKinds) {
        r.push_back({kind, 6008, "LXHorzZeph::OnPushSlider"});
        r.push_back({kind, 6009, "LXHorzZeph::OnDensitySlider"});
    }
    for (int id : {6005, 6006, 6007})
        r.push_back({wxEVT_CHECKBOX, id, "LXHorzZeph::OnButton"});
    for (int id : {6032, 6010, 6013, 6014, 6015, 6012, 6016, 6019, 6020, 6021, 6018, 6030, 6031, 6036, 6029})
        button(id, "LXHorzZeph::OnButton");
    // The final change of the aperture and shutter sliders, and of any other slider, reaches
    // OnSliderChanged; the other eight kinds reach their own handlers.
    const std::pair<int, const char*> sliders[] = {{6033, "LXHorzZeph::OnFocusApertureSlider"},
                                                   {6034, "LXHorzZeph::OnCaptureApertureSlider"},
                                                   {6035, "LXHorzZeph::OnShutterSlider"}};
    for (const auto& [id, handler] : sliders) {
        for (wxEventType kind : kScrollKinds)
            r.push_back({kind, id, kind == wxEVT_SCROLL_CHANGED ? "LXHorzZeph::OnSliderChanged" : handler});
    }
    r.push_back({wxEVT_SCROLL_CHANGED, 6050, "LXHorzZeph::OnSliderChanged"});
    button(6038, "LXHorzZeph::OnBulbButton");
    r.push_back({wxEVT_TEXT_ENTER, 6039, "LXHorzZeph::OnEntryEnter"});
    r.push_back({wxEVT_TEXT_ENTER, 6040, "LXHorzZeph::OnEntryEnter"});
    r.push_back({wxEVT_TEXT, 6039, "LXHorzZeph::OnEntryText"});
    r.push_back({wxEVT_TEXT, 6040, "LXHorzZeph::OnEntryText"});
    button(6041, "LXHorzZeph::OnEntryFileButton");
    button(6042, "LXHorzZeph::OnEntryFileButton");
    return r;
}

} // namespace

class BarRoutingTest : public LXFrameTest {
protected:
    lxHorizWindow* Pane() const { return m_frame->m_horizWindow; }

    // Sends an event from a control of the right class, created inside the pane.
    void SendFromControl(wxEventType type, int id)
    {
        wxWindow* control = nullptr;
        if (type == wxEVT_BUTTON)
            control = new wxButton(Pane(), id, "b");
        else if (type == wxEVT_CHECKBOX)
            control = new wxCheckBox(Pane(), id, "c");
        else if (type == wxEVT_RADIOBUTTON)
            control = new wxRadioButton(Pane(), id, "r");
        else if (type == wxEVT_TEXT || type == wxEVT_TEXT_ENTER)
            control = new lxZephCombo(Pane(), id);
        else
            control = new wxSlider(Pane(), id, 5, 0, 20);

        if (dynamic_cast<wxSlider*>(control) != nullptr) {
            wxScrollEvent event(type, id, 7, wxHORIZONTAL);
            event.SetEventObject(control);
            control->ProcessWindowEvent(event);
        } else {
            wxCommandEvent event(type, id);
            event.SetEventObject(control);
            control->ProcessWindowEvent(event);
        }
        control->Destroy();
    }

    void PostToPane(int id)
    {
        Pane()->GetEventHandler()->AddPendingEvent(wxCommandEvent(wxEVT_MENU, id));
        Drain();
    }
};

TEST_F(BarRoutingTest, EveryControlOfTheBarReachesItsHandler)
{
    MakeFrame();
    ASSERT_NE(Pane()->CaptureBar(), nullptr);
    Record(true);
    for (const BarRoute& route : ExpectedBarRoutes()) {
        m_calls.clear();
        SendFromControl(route.type, route.id);
        const auto handlers = HandlersFor(route.type, route.id);
        ASSERT_EQ(handlers.size(), 1u) << "id " << route.id << " kind " << route.type;
        EXPECT_EQ(handlers[0], route.handler) << "id " << route.id << " kind " << route.type;
    }
}

TEST_F(BarRoutingTest, CommandsPostedToThePaneReachBarAndPane)
{
    MakeFrame();
    Record(true);
    const std::pair<int, const char*> posted[] = {
        {10208, "LXHorzZeph::OnButton"},       {10210, "LXHorzZeph::OnButton"},
        {6040, "LXHorzZeph::OnEntryEnter"},    {10377, "lxHorizWindow::OnPanelRestore"},
        {10206, "lxHorizWindow::OnBarButton"}, {10211, "lxHorizWindow::OnBarButton"},
        {10212, "lxHorizWindow::OnBarButton"}, {10213, "lxHorizWindow::OnBarButton"},
        {10224, "lxHorizWindow::OnBarButton"}};
    for (const auto& [id, handler] : posted) {
        m_calls.clear();
        PostToPane(id);
        const auto handlers = HandlersFor(wxEVT_MENU, id);
        ASSERT_EQ(handlers.size(), 1u) << id;
        EXPECT_EQ(handlers[0], handler) << id;
    }
    // The pane's size events go to the bar.
    m_calls.clear();
    wxSizeEvent size(wxSize(900, 60), Pane()->GetId());
    Pane()->ProcessWindowEvent(size);
    EXPECT_EQ(HandlersFor(wxEVT_SIZE, Pane()->GetId()), std::vector<std::string>{"LXHorzZeph::OnSize"});
    // Mouse presses on the pane are taken by its own empty handlers.
    for (wxEventType kind : {wxEVT_LEFT_DOWN, wxEVT_RIGHT_DOWN}) {
        m_calls.clear();
        wxMouseEvent press(kind);
        press.SetId(Pane()->GetId());
        press.SetEventObject(Pane());
        Pane()->ProcessWindowEvent(press);
        EXPECT_EQ(HandlersFor(kind, Pane()->GetId()),
                  std::vector<std::string>{kind == wxEVT_LEFT_DOWN ? "lxHorizWindow::OnLeftDown"
                                                                   : "lxHorizWindow::OnRightDown"});
    }
}

TEST_F(BarRoutingTest, LiveAndCaptureButtonsGoOnToTheFrame)
{
    MakeFrame();
    Record(true);
    SendFromControl(wxEVT_BUTTON, 10203);
    EXPECT_EQ(HandlersFor(wxEVT_BUTTON, 10203), std::vector<std::string>{"LXFrame::OnLivePreview"});
    SendFromControl(wxEVT_BUTTON, 10175);
    EXPECT_EQ(HandlersFor(wxEVT_BUTTON, 10175), std::vector<std::string>{"LXFrame::OnCaptureCommand"});
    // A button the bar does not know goes on to the frame's table.
    SendFromControl(wxEVT_BUTTON, 10017);
    EXPECT_EQ(HandlersFor(wxEVT_BUTTON, 10017), std::vector<std::string>{"LXFrame::OnFolderTree"});
}

TEST_F(BarRoutingTest, BarCommandsPassToTheBarOnlyWhileItExists)
{
    MakeFrame();
    Record(false);
    PostToPane(10224);
    EXPECT_EQ(HandlersFor(wxEVT_MENU, 10224),
              (std::vector<std::string>{"lxHorizWindow::OnBarButton", "LXHorzZeph::OnButton"}));

    m_frame->ShowHorizPanel(10058); // hides the bar
    ASSERT_EQ(Pane()->CaptureBar(), nullptr);
    for (int id : {10206, 10211, 10212, 10213, 10224}) {
        m_calls.clear();
        PostToPane(id);
        EXPECT_EQ(HandlersFor(wxEVT_MENU, id), std::vector<std::string>{"lxHorizWindow::OnBarButton"}) << id;
    }
    // Without the bar, its controls' ids find no handler in the pane.
    m_calls.clear();
    SendFromControl(wxEVT_BUTTON, 6001);
    EXPECT_TRUE(HandlersFor(wxEVT_BUTTON, 6001).empty());
}

TEST_F(BarRoutingTest, PanelRestoreFromButtonOrPostedCommand)
{
    MakeFrame();
    m_frame->ShowHorizPanel(10058);
    ASSERT_EQ(m_frame->m_shownPanel, 0);
    ASSERT_EQ(m_frame->m_previousPanel, 10058);
    PostToPane(10377);
    EXPECT_EQ(m_frame->m_shownPanel, 10058);
    EXPECT_NE(Pane()->CaptureBar(), nullptr);
    EXPECT_TRUE(Pane()->IsShown());

    m_frame->ShowHorizPanel(10058);
    SendFromControl(wxEVT_BUTTON, 10377);
    EXPECT_EQ(m_frame->m_shownPanel, 10058);
    EXPECT_NE(Pane()->CaptureBar(), nullptr);

    // A restore that arrives through the shown bar removes that bar while its own dispatch is
    // still on the stack.
    SendFromControl(wxEVT_BUTTON, 10377);
    EXPECT_EQ(Pane()->CaptureBar(), nullptr);
    EXPECT_EQ(Pane()->GetEventHandler(), Pane());
    wxTheApp->ProcessIdle();
}

TEST_F(BarRoutingTest, EntryFieldKeysReachTheBar)
{
    MakeFrame();
    LXHorzZeph* bar = Pane()->CaptureBar();
    ASSERT_NE(bar, nullptr);
    const wxColour warning = wxGetApp().m_warningColour;
    // F2 marks entry 2 alone as pending, F1 both.
    PostMenu(10359);
    EXPECT_EQ(bar->m_entryCombo[1]->GetForegroundColour(), warning);
    EXPECT_NE(bar->m_entryCombo[0]->GetForegroundColour(), warning);
    PostMenu(10358);
    EXPECT_EQ(bar->m_entryCombo[0]->GetForegroundColour(), warning);
    EXPECT_EQ(bar->m_entryCombo[1]->GetForegroundColour(), warning);
    // Without the bar the keys change nothing.
    m_frame->ShowHorizPanel(10058);
    PostMenu(10358);
    EXPECT_EQ(Pane()->CaptureBar(), nullptr);
}
