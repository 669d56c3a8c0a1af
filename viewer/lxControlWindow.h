#pragma once
// The control pane of the main window, left of the overview: it holds the folder tree while
// the tree is shown. The frame creates it hidden and shows it through the folder-tree toggle;
// the tree itself comes with the folder browsing code.

#include <wx/laywin.h>

class LXFrame;

class lxControlWindow : public wxSashLayoutWindow {
public:
    // The frame passes itself and an empty tree.
    lxControlWindow(LXFrame* frame, wxWindow* tree, wxWindowID id, const wxPoint& pos, const wxSize& size,
                    long style);
    ~lxControlWindow() override;

    // For 10017: creates the folder tree and updates the frame's menu marks. Not yet supported:
    // the tree itself; the pane records that it shows one.
    void CreateTree(int id);
    // For 10017: deletes the tree.
    void DestroyTree(int id);
    // Shows or hides the pane and has the frame lay its panes out again.
    void ShowPane(bool show);
    // Rebuilds the tree at the working folder when it is shown. Not yet supported.
    void RefreshTreeToFolder() {}

    bool TreeShown() const { return m_treeShown; }

private:
    LXFrame* m_frame;
    wxWindow* m_tree;
    bool m_treeShown = false;
};
