#pragma once
// A picture window: one picture outside the main window, at a zoom of its own, with the pixel
// readout in its status bar and, above the picture, an optional tool panel (sharpen or metric).
// The application's picture-window list holds one entry per window, with the header and image
// the window shows; a window finds its index from its entry's place in that list, so closing an
// earlier window renumbers the later ones.
//
// GUI thread only.

#include <wx/frame.h>
#include <wx/laywin.h>

class LXImageMetric;
class LXImageParent;
class LXImageSharp;
class lxPictHoriz;
class lxPictImage;
struct LXpicture;
struct LXpictureWindowEntry;

namespace LXPictId {
constexpr int kToolPane = 500;
constexpr int kImagePane = 501;
constexpr int kExit = 503;
constexpr int kSetupSharp = 504;
constexpr int kSetupFiles = 505;
constexpr int kDngSampler = 506;
constexpr int kLabSampler = 507;
// The "Picture" menu: eight zoom entries (four in, four out) and a note.
constexpr int kZoomFirst = 511;
constexpr int kZoomNote = 519;
constexpr int kZoomLast = 519;
constexpr int kPanelRestore = 10377;
constexpr int kClosePanel = 10382;
constexpr int kToolSharpen = 10392;
constexpr int kToolMetric = 10394;
}  // namespace LXPictId

class lxPictFrame : public wxFrame {
public:
    lxPictFrame(wxWindow* parent, int windowIndex, const wxString& title, LXpicture* picture, int reduced);
    ~lxPictFrame() override;

    // Closes the open tool panel and opens the one of toolId; the id of the open tool closes it.
    void SwitchTool(int toolId);
    void CloseToolPanel() { SwitchTool(LXPictId::kClosePanel); }
    // Marks the picture for drawing again and repaints it.
    void RefreshImage();
    // Closes a tool panel that is still open, detaches the panes from the entry's image, has the
    // toolkit delete the window and removes the entry.
    bool Destroy() override;

    // The window's position in the application's picture-window list (-1 once removed).
    int WindowIndex() const;

    LXpicture* m_picture;
    LXpictureWindowEntry* m_entry;
    lxPictHoriz* m_toolPane = nullptr;
    lxPictImage* m_imagePane = nullptr;
    int m_constructionTool;
    int m_reduced;
    int m_currentTool = 0;
    wxMenu* m_pictureMenu = nullptr;
    wxMenu* m_zoomMenu = nullptr;
    wxMenu* m_processMenu = nullptr;
    bool m_destroying = false;

    // The folder samplers (commands 506 and 507).
    void OnDngSampler(wxCommandEvent& event);
    void OnLabSampler(wxCommandEvent& event);

private:
    void BuildMenus();
    void BuildPanes();
    void OnSize(wxSizeEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnExit(wxCommandEvent& event);
    void OnSetupSharp(wxCommandEvent& event);
    void OnSetupFiles(wxCommandEvent& event);
    void OnZoomItem(wxCommandEvent& event);

    wxDECLARE_EVENT_TABLE();
};

// One zoom step of an image pane: 1 in and 2 out about the pointer, 0 back to the fitted
// view; any other value redraws at the pointer without a step.
void LXPictZoom(lxPictImage* pane, int request);

// The tool pane along the top of a picture window; it hosts the open tool panel.
class lxPictHoriz : public wxSashLayoutWindow {
public:
    lxPictHoriz(lxPictFrame* frame, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);
    ~lxPictHoriz() override;

    void OpenTool(int toolId);
    void CloseTool(int toolId);
    // A tool panel that updates its host redraws the picture.
    void Update() override;

    lxPictFrame* m_frame;
    LXImageSharp* m_sharpen = nullptr;
    LXImageMetric* m_metric = nullptr;

private:
    void OnKeyDown(wxKeyEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnToolZoom(wxCommandEvent& event);
    void OnCloseButton(wxCommandEvent& event);
    void OnRestoreButton(wxCommandEvent& event);
    void Pop(LXImageParent* tool);

    wxDECLARE_EVENT_TABLE();
};

// Builds a picture window (the program's opener of picture windows).
wxFrame* LXCreatePictureWindow(wxWindow* parent, int windowIndex, const wxString& title, LXpicture* picture,
                               int reduced);
