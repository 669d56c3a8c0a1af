/*
 * Creates and deletes the folder tree inside a sash pane and opens it at the application's working
 * folder. CreateTree replaces an earlier tree, and DestroyTree sets the pointer back to null,
 * which is how the other methods know that no tree is shown.
 */
#include "ui/viewer/lxControlWindow.h"

#include "engine/app/LXApp.h"
#include "ui/frame/LXFrame.h"
#include "engine/app/LXFrameIds.h"
#include "ui/viewer/LXFileTree.h"

namespace {
constexpr long kTreeStyle = wxTR_HAS_BUTTONS | wxTR_NO_LINES | wxTR_LINES_AT_ROOT | wxTR_TWIST_BUTTONS |
                            wxTR_HAS_VARIABLE_ROW_HEIGHT | wxTR_EDIT_LABELS | wxTR_FULL_ROW_HIGHLIGHT;
// Pins the combined value, so a toolkit whose flags have other values stops the build.
static_assert(kTreeStyle == 8861);
}  // namespace

lxControlWindow::lxControlWindow(LXFrame* frame, wxWindow* /*tree*/, wxWindowID id, const wxPoint& pos,
                                 const wxSize& size, long style)
    : wxSashLayoutWindow(frame, id, pos, size, style, "layoutWindow"), m_frame(frame)
{}

lxControlWindow::~lxControlWindow()
{
    // Deleting a child window takes it off its parent's list, so the base destructor does not
    // delete the tree a second time.
    delete m_tree;
    m_tree = nullptr;
}

void lxControlWindow::CreateTree(int id)
{
    if (id != LXId::kFolderTree)
        return;
    delete m_tree;
    m_tree = new LXFileTree(this, LXFileTree::kTreeId, wxDefaultPosition, wxSize(256, m_frame->GetClientSize().y),
                            kTreeStyle, "jpg,dng,tif,zep", true);
    m_frame->UpdateViewModeMenu(id);
    const wxString working = wxGetApp().m_workingFolder;
    m_tree->ExpandPath(working);
}

void lxControlWindow::DestroyTree(int id)
{
    if (id != LXId::kFolderTree)
        return;
    delete m_tree;
    m_tree = nullptr;
}

void lxControlWindow::ShowPane(bool show)
{
    Show(show);
    m_frame->LayoutPanes();
}

void lxControlWindow::RefreshTreeToFolder()
{
    if (m_tree == nullptr)
        return;
    m_tree->Refresh();
    const wxString working = wxGetApp().m_workingFolder;
    m_tree->ExpandPath(working);
}
