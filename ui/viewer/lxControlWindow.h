#pragma once
// The control pane of the main window, left of the overview: it holds the folder tree while
// the tree is shown. The frame creates it hidden and shows it through the folder-tree toggle
// (10017), which builds the tree afresh each time and deletes it when turned off.

#include <wx/laywin.h>

class LXFrame;
class LXFileTree;

class lxControlWindow : public wxSashLayoutWindow {
public:
    // The frame passes itself and no tree (the tree exists only while it is shown).
    lxControlWindow(LXFrame* frame, wxWindow* tree, wxWindowID id, const wxPoint& pos, const wxSize& size,
                    long style);
    ~lxControlWindow() override;

    // For 10017: creates the folder tree, updates the frame's menu marks and expands the tree to
    // the working folder.
    void CreateTree(int id);
    // For 10017: deletes the tree.
    void DestroyTree(int id);
    // Shows or hides the pane and has the frame lay its panes out again.
    void ShowPane(bool show);
    // Re-reads the tree and expands it to the working folder (when the tree is shown).
    void RefreshTreeToFolder();

    bool TreeShown() const { return m_tree != nullptr; }
    LXFileTree* Tree() const { return m_tree; }

private:
    LXFrame* m_frame;
    LXFileTree* m_tree = nullptr;
};
