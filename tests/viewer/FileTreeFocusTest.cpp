// The folder tree and the keyboard focus, with real keys through the window manager: the window's
// keys and the menus' shortcuts act while the tree has the focus, and a box the tree asked gives
// the focus back to the tree, whatever the main window's idle work does meanwhile (the picture
// view taking it there sent the next Delete to the current picture, which went to the recycle
// folder without a question).
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "FileTreeSupport.h"
#include "common/LXBoxAnswers.h"
#include "common/LXRealMenu.h"
#include "common/LXTypeKeys.h"
#include "ui/viewer/lxViewWindow.h"

class FileTreeFocus : public LXFileTreeTest {
protected:
    LXFileTree* ShowFocusedTree()
    {
        MakeDir("home/Shoot");
        LXFileTree* tree = ShowTree(TempPath("home") + "/");
        if (tree == nullptr)
            return nullptr;
        m_frame->Show();
        EXPECT_TRUE(LXWaitUntilPlaced(*m_frame));
        tree->SelectItem(ItemOf(tree, TempPath("home/Shoot")));
        EXPECT_TRUE(LXFocusOn(tree));
        return tree;
    }
};

TEST_F(FileTreeFocus, WindowKeysAndMenuShortcutsActFromTheTree)
{
    LXFileTree* tree = ShowFocusedTree();
    ASSERT_NE(tree, nullptr);
    struct Press {
        const char* name;
        int key;
        int modifiers;
        int id;
        const char* handler;
    };
    const Press presses[] = {
        {"Alt+X", 'X', wxMOD_ALT, 10011, "LXFrame::OnQuit"},
        {"Alt+F", 'F', wxMOD_ALT, 10093, "LXFrame::OnFileSetup"},
        {"F8", WXK_F8, wxMOD_NONE, 10362, "LXFrame::OnCaptureCommand"},
        {"F7", WXK_F7, wxMOD_NONE, 10360, "LXFrame::OnLivePreview"},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(p.name);
        ASSERT_TRUE(LXFocusOn(tree));
        Record(true);
        wxUIActionSimulator sim;
        sim.KeyDown(p.key, p.modifiers);
        sim.KeyUp(p.key, p.modifiers);
        EXPECT_TRUE(LXPumpEventsUntil([&] { return !HandlersFor(wxEVT_MENU, p.id).empty(); }, 10000))
            << "the key did not act from the tree";
        EXPECT_EQ(HandlersFor(wxEVT_MENU, p.id), std::vector<std::string>{p.handler});
        LXHandlerTrace::Uninstall();
    }
}

// After No on "Delete <folder>" (Escape, the close box, Return), the tree has the focus again and
// keeps it: the next Delete asks about the folder again. The focus is watched on every turn of the
// event loop from the box's end, so that a pane taking it for a moment is seen.
TEST_F(FileTreeFocus, TheTreeHasTheFocusBackAfterItsDeleteBox)
{
    LXFileTree* tree = ShowFocusedTree();
    ASSERT_NE(tree, nullptr);
    wxWindow* view = m_frame->m_viewWindow;
    ASSERT_NE(view, nullptr);
    const wxString folder = TempPath("home/Shoot");
    for (const LXBoxAction action : {LXBoxAction::Escape, LXBoxAction::CloseBox, LXBoxAction::Return}) {
        SCOPED_TRACE(LXBoxActionName(action));
        ASSERT_TRUE(LXFocusOn(tree));
        LXRealBox seen;
        ASSERT_TRUE(LXAnswerRealBox([&] { LXPressKey(WXK_DELETE); }, action, &seen));
        EXPECT_EQ(seen.caption, "Delete     " + folder);
        EXPECT_FALSE(seen.text.Contains("ENTER key the")) << "Return answers No: " << seen.text;
        EXPECT_TRUE(seen.text.Contains("NO, the ENTER key and the ESCAPE key keep it.")) << seen.text;
        bool viewHadIt = false;
        LXPumpEventsUntil(
            [&] {
                viewHadIt = viewHadIt || wxWindow::FindFocus() == view;
                return false;
            },
            1500);
        EXPECT_FALSE(viewHadIt) << "the picture view took the focus after the box";
        EXPECT_EQ(wxWindow::FindFocus(), tree);
        EXPECT_TRUE(wxDirExists(folder));
    }
    // A modal box disables the main window while it shows, which takes the focus from the tree;
    // the window comes back active with the focus nowhere until the toolkit gives it back. The
    // same without a box, so that the moment cannot pass unseen on a quick machine: the tree
    // takes the focus again, not the picture view.
    ASSERT_TRUE(LXFocusOn(tree));
    {
        wxWindowDisabler modal;
        LXPumpEventsUntil([] { return false; }, 300);
    }
    bool viewHadIt = false;
    LXPumpEventsUntil(
        [&] {
            viewHadIt = viewHadIt || wxWindow::FindFocus() == view;
            return false;
        },
        1500);
    EXPECT_FALSE(viewHadIt) << "the picture view took the focus after the window was enabled again";
    EXPECT_EQ(wxWindow::FindFocus(), tree);

    // The next Delete is the tree's: it asks again.
    LXRealBox again;
    ASSERT_TRUE(LXAnswerRealBox([&] { LXPressKey(WXK_DELETE); }, LXBoxAction::Escape, &again));
    EXPECT_EQ(again.caption, "Delete     " + folder);
    EXPECT_TRUE(wxDirExists(folder));
}
