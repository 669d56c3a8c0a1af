// The tool-panel base and the main window's horizontal pane as its host: a panel of the test's
// own is made through the pane's factory, pushed, opened, sent its controls' events and taken
// off again, and it ends itself only through a posted command.

#include <wx/button.h>

#include "frame/FrameTestSupport.h"
#include "ui/frame/LXHorzZeph.h"
#include "ui/frame/lxHorizWindow.h"
#include "ui/tools/LXImageParent.h"

namespace {

constexpr int kOwnButton = 9001;
constexpr int kCancelButton = 9002;

// Counts what reaches it; Open builds two buttons of its own and one that restores.
class TestPanel : public LXImageParent {
public:
    TestPanel(wxWindow* host, LXimage* image, bool opens, int* deleted)
        : LXImageParent(host, nullptr, image, "Test"), m_opens(opens), m_deleted(deleted)
    {}
    ~TestPanel() override { ++*m_deleted; }

    bool Open() override
    {
        m_own = Own(new wxButton(m_host, kOwnButton, "own"));
        m_cancel = Own(new wxButton(m_host, kCancelButton, "Cancel"));
        m_restore = Own(new wxButton(m_host, kPanelRestoreId, "restore"));
        return m_opens;
    }

    void OnOwn(wxCommandEvent&) { ++m_ownClicks; }
    // Ends the panel as a Cancel button does, then goes on using the panel's own fields: the
    // panel must outlive its handler.
    void OnCancel(wxCommandEvent&)
    {
        PostRestore();
        m_afterCancel = m_ownClicks + 1;
    }

    bool m_opens;
    int* m_deleted;
    int m_ownClicks = 0;
    int m_afterCancel = 0;
    wxButton* m_own = nullptr;
    wxButton* m_cancel = nullptr;
    wxButton* m_restore = nullptr;

    wxDECLARE_EVENT_TABLE();
};

// clang-format off
wxBEGIN_EVENT_TABLE(TestPanel, LXImageParent)
    EVT_BUTTON(kOwnButton, TestPanel::OnOwn)
    EVT_BUTTON(kCancelButton, TestPanel::OnCancel)
wxEND_EVENT_TABLE()
// clang-format on

void Click(wxButton* button)
{
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

}  // namespace

class ToolPanelBaseTest : public LXFrameTest {
protected:
    void SetUp() override
    {
        LXFrameTest::SetUp();
        LXSetToolPanelFactory([this](int id, wxWindow* host, LXimage* image) -> LXImageParent* {
            if (id != 10393)
                return nullptr;
            m_panel = new TestPanel(host, image, m_opens, &m_deleted);
            return m_panel;
        });
        MakeFrame();
    }
    void TearDown() override
    {
        LXSetToolPanelFactory({});
        LXFrameTest::TearDown();
    }

    lxHorizWindow* Pane() const { return m_frame->m_horizWindow; }
    void Idle()
    {
        Drain();
        wxTheApp->ProcessIdle();
    }

    bool m_opens = true;
    int m_deleted = 0;
    TestPanel* m_panel = nullptr;
};

TEST_F(ToolPanelBaseTest, AShownPanelSeesItsControlsFirstAndLeavesTheRestToTheHost)
{
    const int shownBefore = m_frame->m_shownPanel;
    ASSERT_EQ(shownBefore, 10058) << "start-up shows the capture bar";
    m_frame->ShowHorizPanel(10393);
    ASSERT_NE(m_panel, nullptr);
    EXPECT_EQ(Pane()->m_cropPanel, m_panel);
    EXPECT_EQ(Pane()->GetEventHandler(), m_panel) << "pushed onto the pane alone";
    EXPECT_EQ(m_panel->GetNextHandler(), Pane());
    EXPECT_EQ(m_panel->m_own->GetParent(), Pane()) << "controls are children of the host";
    EXPECT_EQ(m_panel->ControlCount(), 3);
    EXPECT_EQ(m_panel->m_own->GetBackgroundColour(), wxColour(225, 225, 225));
    EXPECT_EQ(m_panel->m_own->GetForegroundColour(), wxColour(92, 92, 92));

    Click(m_panel->m_own);
    EXPECT_EQ(m_panel->m_ownClicks, 1) << "the panel's table takes its own control's command";

    // A restore button of the panel is not in the panel's table: it goes on to the pane, which
    // hides the panel and shows the capture bar again. The panel goes once the event is done.
    TestPanel* panel = m_panel;
    wxWindow* restore = panel->m_restore;
    Click(panel->m_restore);
    EXPECT_EQ(Pane()->m_cropPanel, nullptr);
    EXPECT_EQ(m_frame->m_shownPanel, 10058);
    EXPECT_EQ(m_frame->m_previousPanel, 10393);
    EXPECT_NE(Pane()->CaptureBar(), nullptr);
    EXPECT_EQ(Pane()->GetEventHandler(), static_cast<wxEvtHandler*>(Pane()->CaptureBar()));
    EXPECT_FALSE(restore->IsShown()) << "the panel's controls leave the pane at once";
    Idle();
    EXPECT_EQ(m_deleted, 1);
    EXPECT_EQ(Pane()->FindWindow(kOwnButton), nullptr) << "the controls went with the panel";
    EXPECT_EQ(Pane()->FindWindow(LXImageParent::kPanelRestoreId), nullptr);

    // Asking for the shown panel again hides it and the bar; the capture bar is gone too.
    m_frame->ShowHorizPanel(10393);
    m_frame->ShowHorizPanel(10393);
    Idle();
    EXPECT_EQ(m_deleted, 2);
    EXPECT_EQ(m_frame->m_shownPanel, 0);
    EXPECT_FALSE(Pane()->IsShown());
    EXPECT_EQ(Pane()->GetEventHandler(), Pane());
}

TEST_F(ToolPanelBaseTest, APanelThatCannotOpenIsTakenOffAndThePreviousPanelComesBack)
{
    m_opens = false;
    m_frame->ShowHorizPanel(10393);
    EXPECT_EQ(Pane()->m_cropPanel, nullptr);
    EXPECT_EQ(m_frame->m_shownPanel, 10058);
    EXPECT_EQ(m_frame->m_previousPanel, 10393);
    ASSERT_NE(Pane()->CaptureBar(), nullptr);
    EXPECT_EQ(Pane()->GetEventHandler(), static_cast<wxEvtHandler*>(Pane()->CaptureBar()));
    EXPECT_EQ(Pane()->CaptureBar()->GetNextHandler(), Pane());
    Idle();
    EXPECT_EQ(m_deleted, 1);
    EXPECT_EQ(Pane()->FindWindow(kOwnButton), nullptr) << "controls made before the failure are gone";

    // After ID_CLOSE_PANEL nothing is remembered, so a restore shows nothing.
    PostMenu(10382);
    EXPECT_EQ(m_frame->m_shownPanel, 0);
    m_frame->RestoreHorizPanel();
    EXPECT_EQ(m_frame->m_shownPanel, 0);
    EXPECT_EQ(Pane()->GetEventHandler(), Pane());
}

TEST_F(ToolPanelBaseTest, CancelEndsThePanelOnlyAfterItsHandlerHasReturned)
{
    m_frame->ShowHorizPanel(10393);
    ASSERT_NE(m_panel, nullptr);
    Click(m_panel->m_cancel);
    // Still shown and usable: the restore is only queued.
    EXPECT_EQ(Pane()->m_cropPanel, m_panel);
    EXPECT_EQ(m_panel->m_afterCancel, 1);
    EXPECT_EQ(m_deleted, 0);
    Idle();
    EXPECT_EQ(Pane()->m_cropPanel, nullptr);
    EXPECT_EQ(m_deleted, 1);
    EXPECT_EQ(m_frame->m_shownPanel, 10058);
    EXPECT_NE(Pane()->CaptureBar(), nullptr);
}

TEST_F(ToolPanelBaseTest, ThePostedCommandsGoToTheHostWindowAndNothingWithoutHost)
{
    int restores = 0;
    wxWindow host(m_frame, wxID_ANY);
    host.Bind(wxEVT_MENU, [&](wxCommandEvent&) { ++restores; }, LXImageParent::kPanelRestoreId);
    int exits = 0;
    host.Bind(wxEVT_MENU, [&](wxCommandEvent&) { ++exits; }, LXImageParent::kPictureExitId);
    int deleted = 0;
    auto* panel = new TestPanel(&host, nullptr, true, &deleted);
    host.PushEventHandler(panel);
    panel->PostRestore();
    panel->PostExit();
    EXPECT_EQ(restores + exits, 0) << "queued, not sent";
    Drain();
    EXPECT_EQ(restores, 1);
    EXPECT_EQ(exits, 1);
    host.RemoveEventHandler(panel);
    delete panel;

    TestPanel orphan(nullptr, nullptr, true, &deleted);
    orphan.PostExit();
    orphan.PostRestore();
    EXPECT_FALSE(wxTheApp->HasPendingEvents());
}
