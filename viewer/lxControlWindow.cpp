/*
 * Tracks whether the pane holds a tree separately from whether the pane is visible; ShowPane
 * leaves the tree flag alone.
 */
#include "viewer/lxControlWindow.h"

#include "frame/LXFrame.h"
#include "frame/LXFrameIds.h"

lxControlWindow::lxControlWindow(LXFrame* frame, wxWindow* tree, wxWindowID id, const wxPoint& pos,
                                 const wxSize& size, long style)
    : wxSashLayoutWindow(frame, id, pos, size, style, "layoutWindow"), m_frame(frame), m_tree(tree)
{}

lxControlWindow::~lxControlWindow() = default;

void lxControlWindow::CreateTree(int id)
{
    if (id != LXId::kFolderTree)
        return;
    m_treeShown = true;
    // The flag is already set here, so a menu update that reads TreeShown() sees the new state.
    m_frame->UpdateViewModeMenu(id);
}

void lxControlWindow::DestroyTree(int id)
{
    if (id != LXId::kFolderTree)
        return;
    m_treeShown = false;
}

void lxControlWindow::ShowPane(bool show)
{
    Show(show);
    // Show() alone does not rearrange sibling panes, so the layout must follow it.
    m_frame->LayoutPanes();
}
