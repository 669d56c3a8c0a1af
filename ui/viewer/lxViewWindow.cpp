// The central image view: construction, event table, geometry and zoom.

#include "ui/viewer/lxViewWindow.h"

#include <algorithm>
#include <cmath>

#include <wx/dcclient.h>
#include <wx/mstream.h>
#include <wx/statusbr.h>

#include "engine/app/LXApp.h"
#include "ui/frame/LXFrame.h"
#include "engine/resources/LXResources.h"
#include "ui/viewer/lxSideWindow.h"

// The eight scroll events share one handler, which tells them apart by their type.
wxBEGIN_EVENT_TABLE(lxViewWindow, wxSashLayoutWindow)
    EVT_SIZE(lxViewWindow::OnSize)
    EVT_PAINT(lxViewWindow::OnPaint)
    EVT_LEFT_DOWN(lxViewWindow::OnLeftDown)
    EVT_LEFT_DCLICK(lxViewWindow::OnLeftDClick)
    EVT_LEFT_UP(lxViewWindow::OnLeftUp)
    EVT_RIGHT_DOWN(lxViewWindow::OnRightDown)
    EVT_RIGHT_UP(lxViewWindow::OnRightUp)
    EVT_MIDDLE_DOWN(lxViewWindow::OnMiddleDown)
    EVT_MOUSEWHEEL(lxViewWindow::OnMouseWheel)
    EVT_MOTION(lxViewWindow::OnMotion)
    EVT_SCROLLWIN_TOP(lxViewWindow::OnScroll)
    EVT_SCROLLWIN_BOTTOM(lxViewWindow::OnScroll)
    EVT_SCROLLWIN_LINEUP(lxViewWindow::OnScroll)
    EVT_SCROLLWIN_LINEDOWN(lxViewWindow::OnScroll)
    EVT_SCROLLWIN_PAGEUP(lxViewWindow::OnScroll)
    EVT_SCROLLWIN_PAGEDOWN(lxViewWindow::OnScroll)
    EVT_SCROLLWIN_THUMBTRACK(lxViewWindow::OnScroll)
    EVT_SCROLLWIN_THUMBRELEASE(lxViewWindow::OnScroll)
    EVT_KEY_DOWN(lxViewWindow::OnKeyDown)
    EVT_KEY_UP(lxViewWindow::OnKeyUp)
    EVT_KILL_FOCUS(lxViewWindow::OnFocusLost)
wxEND_EVENT_TABLE()

namespace {

// The view-scale table of ScaleToWindow; entry 15 (1.0) is the one it selects.
constexpr double kViewScales[24] = {0.01,   0.015, 0.02, 0.0333, 0.04, 0.05, 0.0625, 0.0833,
                                    0.125,  0.1666, 0.25, 0.3333, 0.5,  0.6666, 0.75,  1.0,
                                    2.0,    3.0,   4.0,  5.0,    6.0,  7.0,  8.0,    12.0};
// An index into kViewScales, so it has to move with the 1.0 entry if the table changes.
constexpr int kScaleOne = 15;

}  // namespace

// The name is lowered and given its extension, so LXCURSOR_ZOOMUP is looked up as
// lxcursor_zoomup.png. A missing entry or an image that fails to load gives the standard arrow, so
// callers need no error path.
wxCursor LXLoadCursorResource(const wxString& name)
{
    const LXResourceEntry* entry = LXFindResource(name.Lower() + ".png");
    if (entry == nullptr)
        return wxCursor(wxCURSOR_ARROW);
    // PNG decoding needs a registered handler. The test keeps a second cursor from adding another
    // one; wxImage owns the handler and deletes it.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    wxMemoryInputStream stream(entry->data, entry->size);
    wxImage image;
    if (!image.LoadFile(stream, wxBITMAP_TYPE_PNG))
        return wxCursor(wxCURSOR_ARROW);
    // The hot spot is the middle of the image: a cursor 32 pixels wide points at column 16.
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, image.GetWidth() / 2);
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, image.GetHeight() / 2);
    return wxCursor(image);
}

lxViewWindow::lxViewWindow(LXFrame* frame, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxSashLayoutWindow(frame, id, pos, size, style, "layoutWindow"), m_frame(frame)
{
    LXApp& app = wxGetApp();
    // A copy of the setting at construction; later changes arrive only through
    // SyncColorManagement.
    m_applyIcm = app.m_colorManagementOn;
    // The whole window is drawn at every paint; the toolkit never erases it first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    const wxColour red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255), grey(0x80, 0x80, 0x80);
    // Pens 0 and 1 are two pixels wide. Pens 2 to 5 are thin solid lines in red, green, blue and
    // grey, and 6 to 9 repeat those colours dotted, so a solid thin pen's index plus 4 gives its
    // dotted twin.
    m_pens[0] = wxPen(red, 2);
    m_pens[1] = wxPen(green, 2);
    m_pens[2] = wxPen(red, 1);
    m_pens[3] = wxPen(green, 1);
    m_pens[4] = wxPen(blue, 1);
    m_pens[5] = wxPen(grey, 1);
    m_pens[6] = wxPen(red, 1, wxPENSTYLE_DOT);
    m_pens[7] = wxPen(green, 1, wxPENSTYLE_DOT);
    m_pens[8] = wxPen(blue, 1, wxPENSTYLE_DOT);
    m_pens[9] = wxPen(grey, 1, wxPENSTYLE_DOT);
    m_brushes[0] = wxBrush(grey);
    m_brushes[1] = wxBrush(red);
    m_zoomUp = LXLoadCursorResource("LXCURSOR_ZOOMUP");
    m_zoomDown = LXLoadCursorResource("LXCURSOR_ZOOMDN");
    m_balance = LXLoadCursorResource("LXCURSOR_BALAN");

    app.m_viewFit = 1;
    app.m_viewZoomX = 1.0;
    app.m_viewZoomY = 1.0;
    // A range of 0 leaves nothing to scroll, which fits a view that starts at zoom level 0
    // handling.
    SetScrollbar(wxHORIZONTAL, 0, m_xClient, 0);
    SetScrollbar(wxVERTICAL, 0, m_yClient, 0);
}

lxViewWindow::~lxViewWindow() = default;

// ---------------------------------------------------------------------------------------------
// The picture and its sizes

LXpicture* lxViewWindow::TakePicture()
{
    // Sets m_picture anew on each call, which is why the methods that need a picture call this
    // first and stop on null. In live preview the picture counts only once a live image exists,
    // and m_currentIndex keeps its old value.
    LXApp& app = wxGetApp();
    if (app.m_livePreview) {
        m_picture = app.m_liveImage != nullptr ? &app.m_livePicture : nullptr;
        return m_picture;
    }
    // A negative current picture is taken as index 0.
    m_currentIndex = std::max(app.m_currentPicture, 0);
    m_picture = app.GetPicture(m_currentIndex);
    return m_picture;
}

namespace {

// Full-resolution size of what the view shows: the live frame's while live, else the header's.
void FullSize(const lxViewWindow& view, const LXpicture& picture, int& w, int& h)
{
    if (wxGetApp().m_livePreview) {
        w = static_cast<int>(view.m_fullWidth);
        h = static_cast<int>(view.m_fullHeight);
    } else {
        w = picture.m_header.m_width;
        h = picture.m_header.m_height;
    }
}

// The smallest whole step at which the longer side fits the pane, rounded up: with a pane of 1000,
// a side of 6000 gives 6, 6001 gives 7 and 800 gives 1. The result is never below 1, so callers
// can divide by it.
int DecimationStep(int w, int h, int pane)
{
    pane = std::max(pane, 1);
    return std::max((std::max(w, h) + pane - 1) / pane, 1);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Geometry

void lxViewWindow::FitGeometry(double viewWidth, double viewHeight, bool evenSource)
{
    LXApp& app = wxGetApp();
    // Sizes below 1 are raised so that the divisions that follow cannot fail.
    viewWidth = std::max(viewWidth, 1.0);
    viewHeight = std::max(viewHeight, 1.0);
    // The tighter axis decides. A view of 1000 by 1000 in a client area of 1000 by 500 gets
    // min(0.5, 1.0) = 0.5 and is drawn 500 by 500.
    const double s = std::min(m_yClient / viewHeight, m_xClient / viewWidth);
    app.m_viewZoomX = s;
    app.m_viewZoomY = s;
    if (!app.m_livePreview)
        app.m_viewZoomP = static_cast<int>(100.0 / m_viewStep);
    m_srcXoff = 0;
    m_srcYoff = 0;
    // An even source drops an odd last column or row, so 1001 becomes 1000. The scale above still
    // comes from the unrounded size.
    m_srcXlen = evenSource ? static_cast<int>(viewWidth) / 2 * 2 : viewWidth;
    m_srcYlen = evenSource ? static_cast<int>(viewHeight) / 2 * 2 : viewHeight;
    m_scrollXpos = m_scrollYpos = 0;
    m_scrollXlen = m_scrollYlen = 0;
    // The middle of the picture becomes the reference point until a mouse position replaces it.
    m_screenXcrd = m_srcXlen / 2;
    m_screenYcrd = m_srcYlen / 2;
    m_dstXlen = static_cast<int>(s * m_srcXlen);
    m_dstYlen = static_cast<int>(m_srcYlen * s);
    // Room left below stays below, while room at the sides is shared: 500 drawn pixels in a client
    // width of 1000 start at 250.
    m_dstYoff = 0;
    m_dstXoff = std::max((m_xClient - m_dstXlen + 1) / 2, 0);
}

void lxViewWindow::ScaleToWindow()
{
    LXApp& app = wxGetApp();
    // The scroll lengths are the view size times the zoom. Both view sizes must be above zero,
    // since they are divisors further down.
    m_scrollXlen = static_cast<int>(m_viewWidth * app.m_viewZoomX);
    m_scrollYlen = static_cast<int>(m_viewHeight * app.m_viewZoomY);
    // A scaled length under the view size means a zoom below 1, so 0.5 is replaced by 1.0 and the
    // lengths are worked out again. The scroll lengths would otherwise belong to the rejected
    // zoom.
    if (m_viewWidth > m_scrollXlen || m_viewHeight > m_scrollYlen) {
        m_viewScaleIndex = kScaleOne;
        app.m_viewZoomX = app.m_viewZoomY = kViewScales[kScaleOne];
        SetScrollbar(wxHORIZONTAL, 0, m_xClient, 0);
        SetScrollbar(wxVERTICAL, 0, m_yClient, 0);
        m_scrollXlen = static_cast<int>(m_viewWidth * app.m_viewZoomX);
        m_scrollYlen = static_cast<int>(m_viewHeight * app.m_viewZoomY);
    }
    // The part of the source that fits the window: 800 client pixels at zoom 2 show 400 source
    // pixels, but never more than the view has.
    m_srcYlen = std::min(m_yClient / app.m_viewZoomY, m_viewHeight);
    m_srcXlen = std::min(m_xClient / app.m_viewZoomX, m_viewWidth);
    // Centred on the reference point, then pushed back inside. With a view 1000 wide, 400 shown
    // and the point at 900, the offset 700 becomes 600.
    m_srcXoff = std::min(std::max(m_screenXcrd - m_srcXlen / 2, 0.0), m_viewWidth - m_srcXlen);
    m_srcYoff = std::min(std::max(m_screenYcrd - m_srcYlen / 2, 0.0), m_viewHeight - m_srcYlen);
    m_scrollXwin = m_xClient;
    m_scrollYwin = m_yClient;
    m_scrollYpos = static_cast<int>(m_screenYcrd * m_scrollYlen / m_viewHeight);
    m_scrollXpos = static_cast<int>(m_screenXcrd * m_scrollXlen / m_viewWidth);
    if (app.m_viewZoomX > 0.01) {
        SetScrollbar(wxHORIZONTAL, m_scrollXpos, m_xClient, m_scrollXlen);
        SetScrollbar(wxVERTICAL, m_scrollYpos, m_yClient, m_scrollYlen);
    } else {
        SetScrollbar(wxHORIZONTAL, 0, m_xClient, 0);
        SetScrollbar(wxVERTICAL, 0, m_yClient, 0);
    }
}

void lxViewWindow::ComputeGeometry()
{
    // Without a picture the old geometry, bars and status fields stay as they are.
    LXpicture* picture = TakePicture();
    if (picture == nullptr)
        return;
    LXApp& app = wxGetApp();
    int W = 0, H = 0;
    FullSize(*this, *picture, W, H);
    if (app.m_zoomLevel == 0) {
        SetScrollbar(wxHORIZONTAL, 0, m_xClient, 0);
        SetScrollbar(wxVERTICAL, 0, m_yClient, 0);
    } else {
        app.ChooseZoomLevel(W, H);
        // Full-resolution pixels per pane pixel, used to size the loupe region.
        m_zephLoupeF = static_cast<double>(app.m_zephSkip) / app.m_zephDupl;
        // Half the loupe region in full-resolution pixels, the nearest its centre may come to an
        // edge. A pane of 1000 with skip 1 and dupl 2 gives 250, so in a picture 6000 wide the
        // centre runs from 250 to 5750 and the bar's travel is 5500.
        const double b = app.m_applPane * 0.5 * m_zephLoupeF;
        m_zephXmin = m_zephYmin = static_cast<int>(b);
        m_zephXmax = static_cast<int>(W - b);
        m_zephYmax = static_cast<int>(H - b);
        // A picture smaller than the loupe region has nothing to scroll.
        app.m_zephZoomW = std::max(m_zephXmax - m_zephXmin, 0);
        app.m_zephZoomH = std::max(m_zephYmax - m_zephYmin, 0);
        m_zephXwin = m_xClient;
        m_zephYwin = m_yClient;
        const int orientation = picture->m_header.m_orientation;
        // In these orientations the stored axes lie crosswise on the screen, so travel and thumb
        // sizes change places. This comes before PlaceScrollThumbs, which reads the travel by
        // screen axis.
        if (orientation == 1 || orientation == 2) {
            std::swap(app.m_zephZoomW, app.m_zephZoomH);
            std::swap(m_zephXwin, m_zephYwin);
        }
        // The bars' positions, ranges and thumbs set at once (their positions alone first would
        // move and draw them twice).
        PlaceScrollThumbs();
        // The toolkit's highest position is the range minus the thumb, so adding the thumb to the
        // travel lets the bar reach the full travel.
        SetScrollbar(wxHORIZONTAL, m_scrollXpos, m_zephXwin, app.m_zephZoomW + m_zephXwin);
        SetScrollbar(wxVERTICAL, m_scrollYpos, m_zephYwin, app.m_zephZoomH + m_zephYwin);
    }
    m_viewStep = DecimationStep(W, H, app.m_applPane);
    // At level 0 the percentage follows the step, so step 6 shows 16%. Zoomed in it is dupl over
    // skip, so 2 over 1 shows 200%.
    app.m_viewZoomP = app.m_zoomLevel == 0 ? static_cast<int>(100.0 / m_viewStep)
                                            : static_cast<int>(app.m_zephDupl * 100.0 / app.m_zephSkip);
    // The fields are drawn with the paint that follows, not at once: the toolkit's line would
    // draw the whole window, the view with its new zoom among it, before the command has asked
    // for its one render.
    const LXStatusFieldsBatch oneDrawing(m_frame->GetStatusBar());
    m_frame->SetStatusField(2, m_statusText);
    m_frame->SetStatusField(0, wxString::Format("Z: %d%%", app.m_viewZoomP));
}

void lxViewWindow::SyncScrollbars()
{
    // Moves only the thumbs; their ranges stay as ComputeGeometry set them, so it has to have run
    // for the current zoom.
    if (!PlaceScrollThumbs())
        return;
    SetScrollPos(wxHORIZONTAL, m_scrollXpos, true);
    SetScrollPos(wxVERTICAL, m_scrollYpos, true);
}

bool lxViewWindow::PlaceScrollThumbs()
{
    if (m_picture == nullptr)
        return false;
    LXApp& app = wxGetApp();
    const int cx = app.m_zephZoomX, cy = app.m_zephZoomY;
    int x = 0, y = 0;
    // Turns the loupe centre, kept in stored coordinates, into thumb positions on the screen. With
    // a travel of 5500 and a lower limit of 250, a centre at 1000 gives 750 in the default case
    // and 4750 in case 4, where both axes run backwards. In cases 1 and 2 the horizontal bar
    // follows the stored y.
    switch (m_picture->m_header.m_orientation) {
    case 1:
        x = cy - m_zephYmin;
        y = app.m_zephZoomH + m_zephXmin - cx;
        break;
    case 2:
        x = app.m_zephZoomW + m_zephYmin - cy;
        y = cx - m_zephXmin;
        break;
    case 4:
        x = app.m_zephZoomW + m_zephXmin - cx;
        y = app.m_zephZoomH + m_zephYmin - cy;
        break;
    default:
        x = cx - m_zephXmin;
        y = cy - m_zephYmin;
        break;
    }
    // The upper bound is kept at 0 or more because std::clamp requires its limits in order.
    m_scrollXpos = std::clamp(x, 0, std::max(app.m_zephZoomW, 0));
    m_scrollYpos = std::clamp(y, 0, std::max(app.m_zephZoomH, 0));
    return true;
}

void lxViewWindow::ZoomStep(bool in)
{
    if (TakePicture() == nullptr)
        return;
    LXApp& app = wxGetApp();
    if (in) {
        // Only the step out of level 0 picks a new centre; deeper steps keep the one already
        // shown.
        if (app.m_zoomLevel == 0) {
            // The zoom centre becomes the point under the mouse.
            double x = m_screenXcrd, y = m_screenYcrd;
            // The loupe centre is kept in stored coordinates, so the point is turned back before
            // it is scaled. A view x of 500 at step 6 then becomes 3000 in full resolution.
            ToStoredOrientation(x, y);
            const int step = app.m_livePreview ? m_liveStep : m_viewStep;
            app.m_zephZoomX = static_cast<int>(x * step);
            app.m_zephZoomY = static_cast<int>(y * step);
        }
        // Levels run from 0, the fitted view, to 10. Further steps in stay at 10.
        app.m_zoomLevel = std::min(app.m_zoomLevel + 1, 10);
        app.m_viewFit = 0;
    } else {
        app.m_zoomLevel -= 1;
        if (app.m_zoomLevel <= 0) {
            app.m_zoomLevel = 0;
            app.m_viewFit = 1;
            app.m_zoomOutMode = 0;
        }
    }
    // Only the geometry is brought up to date here; the callers ask for the redraw through
    // ShowViewChange.
    ComputeGeometry();
}

void lxViewWindow::ZoomAtCentre(int in)
{
    // A made-up mouse event in the middle of the client area lets the usual mapping set the zoom
    // point.
    wxMouseEvent centre(wxEVT_MOTION);
    centre.m_x = m_xClient / 2;
    centre.m_y = m_yClient / 2;
    // The order of this test matters: MapMouseToPicture refreshes m_cropMode, which is read right
    // after it. While the crop is shown, nothing zooms.
    if (!MapMouseToPicture(false, &centre) || m_cropMode)
        return;
    ZoomStep(in != 0);
    ShowViewChange();
}

void lxViewWindow::ResetZoom()
{
    LXApp& app = wxGetApp();
    // At level 0 nothing is recomputed or redrawn.
    if (app.m_zoomLevel == 0)
        return;
    app.m_viewFit = 1;
    app.m_zoomLevel = 0;
    app.m_zoomOutMode = 0;
    ComputeGeometry();
    Refresh(true);
    ShowViewChange(true);
}

void lxViewWindow::ShowViewChange(bool refreshPanes)
{
    if (m_frame == nullptr) {
        if (!refreshPanes)
            wxGetApp().RedisplayPicture(0);
        return;
    }
    // Has to live through the refresh below, because its end closes the record the side pane
    // checks. A null side window is accepted.
    const lxSideWindow::ViewChange change(m_frame->m_sideWindow);
    // Clears the flag on every way out, including an exception. It is destroyed before the
    // ViewChange, so the flag falls first.
    struct Scope {
        bool& flag;
        ~Scope() { flag = false; }
    } scope{m_inViewChange};
    m_inViewChange = true;
    if (refreshPanes)
        m_frame->RefreshPanes();
    else
        wxGetApp().RedisplayPicture(0);
}

bool lxViewWindow::MapMouseToPicture(bool setCursor, const wxMouseEvent* event)
{
    LXpicture* picture = TakePicture();
    if (picture == nullptr)
        return false;
    LXApp& app = wxGetApp();
    // The fields up to the cursor update are refreshed even for a null event, so a caller can use
    // this without a mouse position.
    m_cropMode = app.m_cropShown;
    int W = 0, H = 0;
    FullSize(*this, *picture, W, H);
    m_viewStep = DecimationStep(W, H, app.m_applPane);
    m_zephLoupeF = static_cast<double>(app.m_zephSkip) / std::max(app.m_zephDupl, 1);
    if (setCursor)
        UpdateCursor();
    if (event != nullptr) {
        // A zoom that is not positive would spoil the division, so it counts as 1.
        const double zx = app.m_viewZoomX > 0 ? app.m_viewZoomX : 1.0;
        const double zy = app.m_viewZoomY > 0 ? app.m_viewZoomY : 1.0;
        // Takes off the margin, undoes the scale and adds the source offset. With a margin of 250,
        // zoom 0.5 and no source offset, mouse x 650 gives 800. For a source 1000 wide, x 900
        // gives 1300 and is held at 999, and a point in the left margin is held at 0.
        m_screenXcrd = (event->GetX() - m_dstXoff) / zx + m_srcXoff;
        m_screenYcrd = (event->GetY() - m_dstYoff) / zy + m_srcYoff;
        if (m_screenXcrd < 0)
            m_screenXcrd = 0;
        if (m_screenXcrd >= m_srcXlen)
            m_screenXcrd = std::max(m_srcXlen - 1, 0.0);
        if (m_screenYcrd < 0)
            m_screenYcrd = 0;
        if (m_screenYcrd >= m_srcYlen)
            m_screenYcrd = std::max(m_srcYlen - 1, 0.0);
    }
    return true;
}

bool lxViewWindow::ToStoredOrientation(double& x, double& y)
{
    if (m_picture == nullptr && TakePicture() == nullptr)
        return false;
    // The point is held inside the shown source area before it is turned. When no picture exists
    // the method returns false and leaves x and y untouched.
    x = std::clamp(x, m_srcXoff, m_srcXoff + m_srcXlen);
    y = std::clamp(y, m_srcYoff, m_srcYoff + m_srcYlen);
    const double L = m_srcXlen, M = m_srcYlen;
    // Copies are needed because x is overwritten before y is worked out from it.
    const double px = x, py = y;
    // The reverse of the turn from stored to shown axes. In case 1 with a shown height of 600, the
    // point (100, 50) becomes (550, 100).
    switch (m_picture->m_header.m_orientation) {
    case 1:
        x = M - py;
        y = px;
        break;
    case 2:
        x = py;
        y = L - px;
        break;
    case 4:
        x = L - px;
        y = M - py;
        break;
    default:
        break;
    }
    return true;
}

void lxViewWindow::OnScroll(wxScrollWinEvent& event)
{
    LXpicture* picture = TakePicture();
    if (picture == nullptr)
        return;
    LXApp& app = wxGetApp();
    m_cropMode = app.m_cropShown;
    int W = 0, H = 0;
    FullSize(*this, *picture, W, H);
    m_viewStep = DecimationStep(W, H, app.m_applPane);
    m_zephLoupeF = static_cast<double>(app.m_zephSkip) / std::max(app.m_zephDupl, 1);
    UpdateCursor();
    // Replaces whatever UpdateCursor has just chosen, so the arrow is shown during scrolling.
    SetViewCursor(wxCursor(wxCURSOR_ARROW));

    const bool horizontal = event.GetOrientation() == wxHORIZONTAL;
    const wxEventType type = event.GetEventType();
    int move = 0;
    if (type == wxEVT_SCROLLWIN_TOP)
        move = horizontal ? m_zephXmin - app.m_zephZoomX : m_zephYmin - app.m_zephZoomY;
    else if (type == wxEVT_SCROLLWIN_BOTTOM)
        move = horizontal ? m_zephXmax - app.m_zephZoomX : m_zephYmax - app.m_zephZoomY;
    else if (type == wxEVT_SCROLLWIN_LINEUP)
        move = -(horizontal ? m_lineStepX : m_lineStepY);
    else if (type == wxEVT_SCROLLWIN_LINEDOWN)
        move = horizontal ? m_lineStepX : m_lineStepY;
    else if (type == wxEVT_SCROLLWIN_PAGEUP)
        move = -(horizontal ? m_xClient : m_yClient);
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        move = horizontal ? m_xClient : m_yClient;
    else if (type == wxEVT_SCROLLWIN_THUMBTRACK || type == wxEVT_SCROLLWIN_THUMBRELEASE)
        move = event.GetPosition() - (horizontal ? m_scrollXpos : m_scrollYpos);
    // The movement is along one screen axis, so one of the two is 0. The switch applies it to the
    // stored axes with the signs PlaceScrollThumbs uses: in case 1 moving right by 100 raises the
    // stored y by 100, and moving down by 100 lowers the stored x.
    const int d = horizontal ? move : 0;
    const int e = horizontal ? 0 : move;
    switch (picture->m_header.m_orientation) {
    case 1:
        app.m_zephZoomY += d;
        app.m_zephZoomX -= e;
        break;
    case 2:
        app.m_zephZoomY -= d;
        app.m_zephZoomX += e;
        break;
    case 4:
        app.m_zephZoomX -= d;
        app.m_zephZoomY -= e;
        break;
    default:
        app.m_zephZoomX += d;
        app.m_zephZoomY += e;
        break;
    }
    // The centre stays where the loupe region can follow it.
    if (app.m_zoomLevel > 0 && m_zephXmax >= m_zephXmin && m_zephYmax >= m_zephYmin) {
        // With limits of 250 and 5750, a move of 1000 from 5200 stops at 5750. Limits out of
        // order, as for a small picture, are left out because std::clamp does not allow them.
        app.m_zephZoomX = std::clamp(app.m_zephZoomX, m_zephXmin, m_zephXmax);
        app.m_zephZoomY = std::clamp(app.m_zephZoomY, m_zephYmin, m_zephYmax);
    }
    // Also stores the new thumb positions, from which the next thumb event measures its movement.
    SyncScrollbars();
    ShowViewChange();
}

void lxViewWindow::OnMouseWheel(wxMouseEvent& event)
{
    // Wheel events that arrive while an earlier one is still being handled are dropped, so zoom
    // steps do not nest.
    if (TakePicture() == nullptr || m_wheelBusy)
        return;
    LXApp& app = wxGetApp();
    m_cropMode = app.m_cropShown;
    int W = 0, H = 0;
    FullSize(*this, *m_picture, W, H);
    m_viewStep = DecimationStep(W, H, app.m_applPane);
    m_zephLoupeF = static_cast<double>(app.m_zephSkip) / std::max(app.m_zephDupl, 1);
    m_wheelBusy = true;
    if (!m_cropMode)
        ZoomStep(event.GetWheelRotation() >= 0);
    ShowViewChange();
    m_wheelBusy = false;
}

void lxViewWindow::RefreshView()
{
    // Refresh only queues a paint, so the flag is already set when OnPaint runs.
    m_renderStale = true;
    Refresh(true);
}

void lxViewWindow::SyncColorManagement()
{
    // Asks for no repaint itself; a caller that wants the change drawn has to request one.
    m_applyIcm = wxGetApp().m_colorManagementOn;
}
