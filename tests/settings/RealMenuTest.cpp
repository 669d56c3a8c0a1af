// The real-menu helper: a menu bar and a popup of the toolkit, picked with real input.

#include <wx/frame.h>
#include <wx/menu.h>

#include "common/LXRealMenu.h"
#include "common/LXTestSupport.h"
#include "ground/platform/LXUserDialogs.h"

namespace {

enum : int { kAlpha = wxID_HIGHEST + 101, kBeta, kGamma, kDelta, kPopupFirst, kPopupLast, kPopupDeep, kPopupOff };

}  // namespace

class RealMenuTest : public LXTempDirTest {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        m_dialogs.Install();
        m_frame = new wxFrame(nullptr, wxID_ANY, "Real menus", wxPoint(40, 40), wxSize(400, 300));
        auto* file = new wxMenu;
        file->Append(kAlpha, "&Alpha\tCtrl+Shift+A");
        auto* sub = new wxMenu;
        sub->Append(kBeta, "Beta");
        sub->Append(kGamma, "Gamma");
        file->AppendSubMenu(sub, "Sub&menu");
        file->Append(kDelta, "Delta");
        file->Enable(kDelta, false);
        auto* bar = new wxMenuBar;
        bar->Append(new wxMenu, "&Edit");
        bar->Append(file, "&File");
        m_frame->SetMenuBar(bar);
        m_frame->Bind(wxEVT_MENU, [this](wxCommandEvent& e) { m_chosen.push_back(e.GetId()); });
        m_frame->Show();
        ASSERT_TRUE(LXWaitUntilMapped(*m_frame));
    }
    void TearDown() override
    {
        m_frame->Destroy();
        LXPumpPendingEvents();
        m_dialogs.Uninstall();
        LXTempDirTest::TearDown();
    }

    wxFrame* m_frame = nullptr;
    std::vector<int> m_chosen;
};

TEST_F(RealMenuTest, PicksMenuBarItemsAtEveryDepth)
{
    ASSERT_TRUE(LXPickMenuBarItem(*m_frame, {"File", "Alpha"}));
    ASSERT_TRUE(LXPickMenuBarItem(*m_frame, {"&File", "Submenu", "Gamma"}));
    EXPECT_EQ(m_chosen, (std::vector<int>{kAlpha, kGamma}));
}

TEST_F(RealMenuTest, DisabledOrMissingItemsFailAndLeaveNoMenuOpen)
{
    const ::testing::AssertionResult disabled = LXPickMenuBarItem(*m_frame, {"File", "Delta"});
    EXPECT_FALSE(disabled);
    EXPECT_NE(std::string(disabled.message()).find("disabled"), std::string::npos) << disabled.message();
    const ::testing::AssertionResult missing = LXPickMenuBarItem(*m_frame, {"File", "Epsilon"});
    EXPECT_FALSE(missing);
    EXPECT_NE(std::string(missing.message()).find("\"Alpha\""), std::string::npos) << missing.message();

    bool enabled = true;
    ASSERT_TRUE(LXMenuBarItemEnabled(*m_frame, {"File", "Delta"}, enabled));
    EXPECT_FALSE(enabled);
    ASSERT_TRUE(LXMenuBarItemEnabled(*m_frame, {"File", "Alpha"}, enabled));
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(m_chosen.empty());
    // Nothing was left open: a pick after the failures still works.
    ASSERT_TRUE(LXPickMenuBarItem(*m_frame, {"File", "Submenu", "Beta"}));
    EXPECT_EQ(m_chosen, std::vector<int>{kBeta});
}

TEST_F(RealMenuTest, PicksPopupItemsAndGivesTheSinkBack)
{
    // The popup's caller carries the choice out and then asks the user, as the editors do.
    int chosen = wxID_NONE;
    const auto open = [&] {
        wxMenu menu;
        menu.Append(kPopupFirst, "First");
        auto* sub = new wxMenu;
        sub->Append(kPopupDeep, "Deep");
        menu.AppendSubMenu(sub, "More");
        menu.Append(kPopupOff, "Off");
        menu.Enable(kPopupOff, false);
        menu.Append(kPopupLast, "Last");
        chosen = LXPopupMenu(m_frame, menu, wxPoint(30, 30));
        LXMessageBox("after the popup", "Popup");
    };
    ASSERT_TRUE(LXPickPopupItem(open, {"Last"}));
    EXPECT_EQ(chosen, kPopupLast);
    ASSERT_TRUE(LXPickPopupItem(open, {"More", "Deep"}));
    EXPECT_EQ(chosen, kPopupDeep);
    // The message box after each choice went to the sink, not to a window.
    ASSERT_EQ(m_dialogs.Requests().size(), 2u);
    EXPECT_EQ(m_dialogs.Requests()[1].text, "after the popup");

    const ::testing::AssertionResult off = LXPickPopupItem(open, {"Off"});
    EXPECT_FALSE(off);
    EXPECT_EQ(chosen, wxID_NONE);
    // The helper gave no answer through the sink: the popup itself was never a request.
    for (const LXDialogRequest& r : m_dialogs.Requests())
        EXPECT_NE(r.kind, LXDialogKind::Popup);
}
