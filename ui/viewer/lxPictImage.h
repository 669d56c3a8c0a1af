#pragma once
// The image pane of a picture window: draws the entry's 8-bit picture (grey, or BGR colour) on a
// ladder of 40 zoom factors, fits it to the window, scrolls, pans and zooms about the pointer,
// writes the pixel readout with the zoom into the window's status bar, and, while the metric
// tool is open, draws its sample grid and lets the mouse move its corners, edges and centre.
//
// The pane never reads the image after it has been released (the metric tool frees the entry's
// image when it closes) or detached (the window is being destroyed).

#include <cstdint>

#include <wx/bitmap.h>
#include <wx/laywin.h>

class LXImageMetric;
class lxPictFrame;
struct LXimage;
struct LXpicture;

// The zoom ladder: rung 22 is 1.0.
constexpr int kLXPictRungs = 40;
extern const double kLXPictLadder[kLXPictRungs];
// The rung a picture fits at in a client area: the largest rung not above the fit factor
// min(h / (h + H - 1), w / (w + W - 1)); rung 0 when the factor lies below every rung.
int LXPictFitRung(double imageWidth, double imageHeight, int clientWidth, int clientHeight);

class lxPictImage : public wxSashLayoutWindow {
public:
    lxPictImage(lxPictFrame* frame, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                LXpicture* picture, LXimage* image);
    ~lxPictImage() override;

    void FitToWindow(bool force);
    void ZoomAtPointer(bool keepCentre);
    void UpdateLayout();
    void ApplyZoomRequest();
    void RenderView();
    void UpdateReadout();
    void UpdateCursor();

    // The image's buffers are gone (released by the metric tool, or the window is closing): the
    // pane draws only its background from now on and writes no readout.
    void ReleaseImage() { m_released = true; }
    bool ImageUsable() const;

    // Metric grid (while the metric tool is open).
    void DrawSampleBoxes(wxDC& dc);
    void DrawGridOutline(wxDC& dc);
    int HandleBoxSize() const;
    void DragGridCorner(int u, int v);
    void DragGridEdge(int u, int v);
    LXImageMetric* Metric() const;

    // Window <-> image coordinates.
    wxPoint ImageToWindow(double x, double y) const;
    wxPoint WindowToImage(int u, int v) const;

    lxPictFrame* m_frame;
    LXpicture* m_picture;
    LXimage* m_image;
    bool m_released = false;
    const std::uint8_t* m_cachedColour;
    const std::uint8_t* m_cachedGrey;
    const void* m_cachedHeader;
    double m_imageWidth;
    double m_imageHeight;
    double m_aspect;
    int m_bitmapWidth = 0;
    int m_bitmapHeight = 0;
    bool m_redraw = true;
    wxBitmap m_offscreen;
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    double m_zoom = 1.0;
    int m_zoomIndex = 0;
    int m_fitIndex = 0;
    double m_centreX = 0;
    double m_centreY = 0;
    double m_left = 0;
    double m_top = 0;
    double m_visibleWidth = 1.0;
    double m_visibleHeight = 1.0;
    int m_sourceRow = 0;
    int m_destX = 0;
    int m_destY = 0;
    int m_destWidth = 1;
    int m_destHeight = 1;
    double m_scaleX = 1.0;
    double m_scaleY = 1.0;
    wxPoint m_pointer{0, 0};
    wxPoint m_previousPointer{-1, -1};
    int m_pointerX = 0;  // image pixel under the mouse
    int m_pointerY = 0;
    int m_red = 0, m_green = 0, m_blue = 0, m_grey = 0;
    int m_scrollX = 0;
    int m_scrollY = 0;
    int m_rangeX = 0;
    int m_rangeY = 0;
    double m_lineStepX = 50.0;
    double m_lineStepY = 50.0;
    bool m_fitRequest = true;
    bool m_zoomInRequest = false;
    bool m_zoomOutRequest = false;
    bool m_altDown = false, m_shiftDown = false, m_ctrlDown = false, m_spaceDown = false;
    bool m_keyGuard = false;
    bool m_wheelGuard = false;
    int m_panState = 0;  // 0 none, 1 armed, 3 panning
    wxPoint m_panAnchor{0, 0};
    bool m_buttonUp = false;
    int m_gridState = 7;  // 7 idle, 8 armed, 9 dragging
    wxPoint m_dragPosition{0, 0};
    bool m_handles[9] = {};
    wxPoint m_handlePos[9];  // K0, K1, K2, K3, M01, M32, M03, M12, C
    wxString m_readout;

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnLeftDClick(wxMouseEvent& event);
    void OnMiddleDown(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);

private:
    void ClampOrigin();
    void ScrollBy(int orientation, int d);

    wxDECLARE_EVENT_TABLE();
};
