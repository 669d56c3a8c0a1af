/*
 * Draws one picture, scaled, into a pane and lets mouse and keyboard zoom, scroll and pan it, read
 * pixel values and reshape the measuring grid laid over it. The view is a rung of the zoom ladder
 * plus an origin in image pixels: handlers change these, set m_redraw and call Refresh, and the
 * next OnPaint has RenderView build the off-screen bitmap that later paints just copy. m_scaleX
 * and m_scaleY are image pixels per window pixel, the inverse sense of m_zoom. As a press turns
 * into a drag, m_panState goes 0, 1, 3 and m_gridState 7, 8, 9. The grid corners are kept by the
 * metric panel in image pixels, while the handles a press is tested against are the window
 * positions recorded by the last outline drawing.
 */
#include "ui/viewer/lxPictImage.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "engine/app/LXApp.h"
#include "engine/develop/LabSampler.h"
#include "ui/frame/LXPngResource.h"
#include "ui/tools/LXImageMetric.h"
#include "ui/tools/LXImageSharp.h"
#include "ui/tools/LXImageTools.h"
#include "ui/viewer/LXBandWorkers.h"
#include "ui/viewer/lxPictFrame.h"

// Window pixels per image pixel, each rung about 1.23 times the one before, with 1.0 at index 22.
// The values must ascend, because LXPictFitRung stops at the first rung above its factor.
const double kLXPictLadder[kLXPictRungs] = {
    0.011, 0.013, 0.016, 0.02,  0.024, 0.03,  0.036, 0.045,  0.055,  0.068,  0.083,  0.103,  0.126, 0.155,
    0.191, 0.235, 0.289, 0.355, 0.437, 0.537, 0.661, 0.813,  1.0,    1.23,   1.513,  1.861,  2.288, 2.815,
    3.462, 4.259, 5.238, 6.443, 7.925, 9.747, 11.989, 14.747, 18.138, 22.31, 27.442, 33.753};

namespace {

const wxColour kFill(225, 225, 225);
// Reach in window pixels, to each side of a grid corner, within which a right click makes it the
// start corner.
constexpr int kCornerBoxReach = 90;
// A pointer closer than this to the pane's border is treated by OnMotion as if the left button had
// been released.
constexpr int kEdgeMargin = 5;
// Window pixels a band of a reduced view draws: enough that handing it to a worker costs little
// beside it, few enough that every worker gets some.
constexpr int kPictPixelsPerBand = 32768;

// Indexes into m_handlePos and m_handles. The first four also index the metric panel's corner
// arrays and equal its m_startCorner values; they run round the outline, so 0-1 and 3-2 are
// opposite sides. The next four are the middles of the sides between the two corners named by
// their digits.
enum Handle { kK0 = 0, kK1 = 1, kK2 = 2, kK3 = 3, kM01 = 4, kM32 = 5, kM03 = 6, kM12 = 7, kCentre = 8 };

// Falls back to the arrow when the resource does not load, so callers can set the result without a
// check.
wxCursor PngCursor(const char* name)
{
    wxBitmap bitmap = LXLoadPngResource(name);
    if (!bitmap.IsOk())
        return wxCursor(wxCURSOR_ARROW);
    wxImage image = bitmap.ConvertToImage();
    // The hot spot is the upper left pixel of the picture, so the cursor's drawing must point
    // there.
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, 0);
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, 0);
    return wxCursor(image);
}

// Shortens a move d of a handle at window position p so that it does not pass a low stop lo or a
// high stop hi (either may be absent); a handle beyond a stop does not move further that way.
int Stop(int p, int d, const int* lo, const int* hi)
{
    // With p = 20, d = -15 and a stop at 10 the move is cut to -10. At p = 8, already beyond that
    // stop, it becomes 0, while a move to the right is still allowed in full.
    if (d < 0 && lo != nullptr) {
        if (p <= *lo)
            return 0;
        if (p + d < *lo)
            return *lo - p;
    }
    if (d > 0 && hi != nullptr) {
        if (p >= *hi)
            return 0;
        if (p + d > *hi)
            return *hi - p;
    }
    return d;
}

}  // namespace

// The factor is slightly smaller than plain window over image, and the rung below it is taken, so
// the whole picture fits. A 4000 x 3000 picture in a 1000 x 800 window gives min(800/3799,
// 1000/4999) = 0.200; the first rung above is 0.235, so index 14 (0.191) is returned and the
// picture covers 764 x 573. A picture of at least one pixel never gets a factor above 1, so
// fitting does not enlarge it.
int LXPictFitRung(double imageWidth, double imageHeight, int clientWidth, int clientHeight)
{
    const double h = clientHeight, w = clientWidth;
    const double f = std::min(h / (h + imageHeight - 1), w / (w + imageWidth - 1));
    for (int i = 0; i < kLXPictRungs; ++i)
        if (f < kLXPictLadder[i])
            return std::max(i - 1, 0);  // below the first rung the smallest rung is used
    return kLXPictRungs - 1;
}

wxBEGIN_EVENT_TABLE(lxPictImage, wxSashLayoutWindow)
    EVT_PAINT(lxPictImage::OnPaint)
    EVT_SIZE(lxPictImage::OnSize)
    EVT_SCROLLWIN(lxPictImage::OnScroll)
    EVT_KEY_DOWN(lxPictImage::OnKeyDown)
    EVT_KEY_UP(lxPictImage::OnKeyUp)
    EVT_KILL_FOCUS(lxPictImage::OnKillFocus)
    EVT_MOUSEWHEEL(lxPictImage::OnMouseWheel)
    EVT_LEFT_DOWN(lxPictImage::OnLeftDown)
    EVT_LEFT_UP(lxPictImage::OnLeftUp)
    EVT_LEFT_DCLICK(lxPictImage::OnLeftDClick)
    EVT_MIDDLE_DOWN(lxPictImage::OnMiddleDown)
    EVT_RIGHT_DOWN(lxPictImage::OnRightDown)
    EVT_RIGHT_UP(lxPictImage::OnRightUp)
    EVT_MOTION(lxPictImage::OnMotion)
wxEND_EVENT_TABLE()

lxPictImage::lxPictImage(lxPictFrame* frame, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                         LXpicture* picture, LXimage* image)
    : wxSashLayoutWindow(frame, id, pos, size, style, "layoutWindow"),
      m_frame(frame),
      m_picture(picture != nullptr ? picture : frame->m_picture),
      m_image(image != nullptr ? image : (frame->m_entry != nullptr ? &frame->m_entry->m_image : nullptr))
{
    // OnPaint covers the whole client area with its bitmap, so the toolkit need not erase the
    // background first, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // These three pointers are a snapshot of the image's buffers. ImageUsable compares them with
    // the current ones, so that a buffer replaced since then is not read with sizes taken here.
    m_cachedColour = m_image != nullptr ? m_image->m_colourPixels : nullptr;
    m_cachedGrey = m_image != nullptr ? m_image->m_pixels : nullptr;
    m_cachedHeader = m_image != nullptr ? m_image->m_bitmapInfo : nullptr;
    m_imageWidth = m_image != nullptr ? m_image->m_width : 0;
    m_imageHeight = m_image != nullptr ? m_image->m_height : 0;
    m_aspect = m_imageHeight > 0 ? m_imageWidth / m_imageHeight : 1.0;
    if (m_image != nullptr && m_image->m_bitmapInfo != nullptr) {
        m_bitmapWidth = m_image->m_bitmapInfo->header.biWidth;
        // A bitmap header gives the height of a top-down picture as a negative number; the sign is
        // turned to get a row count.
        m_bitmapHeight = -m_image->m_bitmapInfo->header.biHeight;
    }

    // The window's tiling cell.
    LXApp& app = wxGetApp();
    // Without tiling the windows share cell 0. The index can be -1 when the frame is not in the
    // list, which also becomes cell 0.
    const int cell = app.m_multipleTiles != 0 ? std::max(frame->WindowIndex(), 0) : 0;
    const int columns = std::max(app.m_tileColumns, 1);
    // Cells fill row by row: with three columns, window 4 goes to column 1 of row 1. The column
    // count was raised to at least 1 above, so the division holds.
    const int column = cell % columns, row = cell / columns;
    frame->SetSize(column * app.m_tileWidth + app.m_tileOrigin[0] + 1, row * app.m_tileHeight + app.m_tileOrigin[1] + 1,
                   app.m_tileWidth, app.m_tileHeight - 60, wxSIZE_AUTO);
}

lxPictImage::~lxPictImage() = default;

// Has to be asked before pixel data is touched. The null tests come first because the later ones
// read through the pointers. An 8-bit picture needs the grey buffer; any other depth needs the
// colour buffer.
bool lxPictImage::ImageUsable() const
{
    if (m_released || m_image == nullptr || m_image->m_bitmapInfo == nullptr ||
        m_image->m_bitmapInfo != m_cachedHeader || m_image->m_colourPixels != m_cachedColour ||
        m_image->m_pixels != m_cachedGrey)
        return false;
    const bool grey = m_image->m_bitmapInfo->header.biBitCount == 8;
    return grey ? m_cachedGrey != nullptr : m_cachedColour != nullptr;
}

// Null while no metric panel is open or the frame has no tool pane, so callers must test the
// result.
LXImageMetric* lxPictImage::Metric() const
{
    return m_frame->m_toolPane != nullptr ? m_frame->m_toolPane->m_metric : nullptr;
}

// Dividing by the scale goes from image to window. With an origin of 100, a scale of 2 and no
// margin, image x 300 lands at 150 - 50 = 100. The offset is truncated on its own before the sum
// is, so a trip through WindowToImage and back can be off by a pixel.
wxPoint lxPictImage::ImageToWindow(double x, double y) const
{
    return wxPoint(static_cast<int>(x / m_scaleX + static_cast<int>(m_destX - m_left / m_scaleX)),
                   static_cast<int>(y / m_scaleY + static_cast<int>(m_destY - m_top / m_scaleY)));
}

// The result is not limited to the picture: a pointer in the margin gives a negative position or
// one beyond the last pixel, and callers clamp it themselves.
wxPoint lxPictImage::WindowToImage(int u, int v) const
{
    return wxPoint(static_cast<int>((u - m_destX) * m_scaleX + m_left),
                   static_cast<int>((v - m_destY) * m_scaleY + m_top));
}

// Keeps the visible part inside the picture. The outer max decides last, so an axis that shows the
// whole picture gets origin 0.
void lxPictImage::ClampOrigin()
{
    m_left = std::max(0.0, std::min(m_left, m_imageWidth - m_visibleWidth));
    m_top = std::max(0.0, std::min(m_top, m_imageHeight - m_visibleHeight));
}

void lxPictImage::FitToWindow(bool force)
{
    const wxSize client = GetClientSize();
    // An unchanged client size leaves the user's zoom alone unless force is set.
    if (!force && client.x == m_clientWidth && client.y == m_clientHeight)
        return;
    // At least 1, since the scales below divide by these sizes and a minimised window can report
    // 0.
    m_clientWidth = m_destWidth = std::max(client.x, 1);
    m_clientHeight = m_destHeight = std::max(client.y, 1);
    // m_fitIndex stays as the limit for panning: the press handlers start a pan only on a rung
    // above it.
    m_zoomIndex = m_fitIndex = LXPictFitRung(m_imageWidth, m_imageHeight, m_clientWidth, m_clientHeight);
    m_zoom = kLXPictLadder[m_zoomIndex];
    m_centreX = m_imageWidth / 2;
    m_centreY = m_imageHeight / 2;
    // The image pixels that the window can hold at this zoom, but no more than there are: 1000
    // window pixels at 0.191 would hold 5235, so a width of 4000 is visible whole.
    m_visibleWidth = std::min(m_imageWidth, m_clientWidth / m_zoom);
    m_visibleHeight = std::min(m_imageHeight, m_clientHeight / m_zoom);
    m_left = m_centreX - m_visibleWidth / 2;
    m_top = m_centreY - m_visibleHeight / 2;
    ClampOrigin();
    m_scrollX = m_scrollY = m_rangeX = m_rangeY = 0;
    m_scaleX = m_visibleWidth / m_clientWidth;
    m_scaleY = m_visibleHeight / m_clientHeight;
    // Refresh alone would only copy the old bitmap again; the flag makes the next OnPaint render.
    m_redraw = true;
    Refresh(false);
}

// Carries out one pending request, in the order in, out, fit, and clears it, so a held flag cannot
// step twice. Steps stop at the two ends of the ladder.
void lxPictImage::ApplyZoomRequest()
{
    if (m_zoomInRequest) {
        m_zoomIndex = std::min(m_zoomIndex + 1, kLXPictRungs - 1);
        m_zoom = kLXPictLadder[m_zoomIndex];
        m_zoomInRequest = false;
    } else if (m_zoomOutRequest) {
        m_zoomIndex = std::max(m_zoomIndex - 1, 0);
        m_zoom = kLXPictLadder[m_zoomIndex];
        m_zoomOutRequest = false;
    } else if (m_fitRequest) {
        // Makes the stored height differ from the real one, so that FitToWindow(false) does not
        // return early; it then stores the real size again.
        --m_clientHeight;
        FitToWindow(false);
        m_redraw = true;
        Refresh(false);
        SetFocus();
        m_fitRequest = false;
    }
    UpdateCursor();
}

// The image point under the pointer becomes the middle of the view, as far as ClampOrigin lets it;
// it does not stay under the pointer. Without a pending request this only recentres. With
// keepCentre the current centre is used.
void lxPictImage::ZoomAtPointer(bool keepCentre)
{
    if (!keepCentre) {
        // Must be worked out before the layout changes, because it needs the origin and scale of
        // the view the user is pointing at. A fit request later replaces this centre by the middle
        // of the picture.
        const wxPoint p = WindowToImage(m_pointer.x, m_pointer.y);
        m_centreX = std::clamp<double>(p.x, 0, std::max(m_imageWidth - 1, 0.0));
        m_centreY = std::clamp<double>(p.y, 0, std::max(m_imageHeight - 1, 0.0));
    }
    ApplyZoomRequest();
    UpdateLayout();
    m_redraw = true;
    Refresh(true);
}

// Derives the visible part, origin, scroll values and scales from m_zoom and the centre, so both
// must be set before the call. At zoom 2.288 a 1000-pixel window shows 437 image pixels, centred
// on m_centreX unless the picture's border is nearer.
void lxPictImage::UpdateLayout()
{
    m_visibleHeight = std::min(m_imageHeight, m_clientHeight / m_zoom);
    m_visibleWidth = std::min(m_imageWidth, m_clientWidth / m_zoom);
    m_left = m_centreX - m_visibleWidth / 2;
    m_top = m_centreY - m_visibleHeight / 2;
    ClampOrigin();
    m_scrollX = static_cast<int>(m_centreX);
    m_scrollY = static_cast<int>(m_centreY);
    m_rangeX = static_cast<int>(m_imageWidth);
    m_rangeY = static_cast<int>(m_imageHeight);
    m_lineStepX = m_lineStepY = 50.0;
    // The destination size is still that of the last fit or drawing here; RenderView works out
    // both scales again for the size it draws.
    m_scaleX = m_visibleWidth / m_destWidth;
    m_scaleY = m_visibleHeight / m_destHeight;
    UpdateReadout();
}

// Turns the view state into m_offscreen, including the grid overlay. It also settles the
// destination rectangle and the scales that ImageToWindow and WindowToImage depend on, so these
// agree with what is on screen.
void lxPictImage::RenderView()
{
    if (wxGetApp().m_quitting != 0)
        return;
    const wxSize client = GetClientSize();
    m_clientWidth = std::max(client.x, 1);
    m_clientHeight = std::max(client.y, 1);
    // A 4000-pixel width at 0.191 becomes 764 window pixels, and in a 1000-pixel window the left
    // margin is (1000 - 764 + 1) / 2 = 118.
    m_destWidth = std::max(static_cast<int>(m_visibleWidth * m_zoom), 1);
    m_destHeight = std::max(static_cast<int>(m_visibleHeight * m_zoom), 1);
    m_destX = std::max((m_clientWidth - m_destWidth + 1) / 2, 0);
    m_destY = std::max((m_clientHeight - m_destHeight + 1) / 2, 0);
    m_sourceRow = std::max(static_cast<int>(m_imageHeight - m_visibleHeight - m_top + 1), 0);
    // Taken from the whole-pixel destination and not from 1 / m_zoom, so that the drawn columns
    // span exactly the visible part: 4000 / 764 = 5.236 image pixels each.
    m_scaleX = m_visibleWidth / m_destWidth;
    m_scaleY = m_visibleHeight / m_destHeight;

    wxImage canvas(m_clientWidth, m_clientHeight, false);
    unsigned char* out = canvas.GetData();
    // The canvas was created uncleared, so this fill gives the margins their grey. It is also the
    // entire result when the image is not usable.
    std::fill(out, out + static_cast<size_t>(m_clientWidth) * m_clientHeight * 3, 225);
    if (ImageUsable()) {
        // Nearest sampling: every destination pixel takes the source pixel it falls on, rows and
        // columns between are dropped, nothing is blended.
        const LXbitmapInfo& info = *m_image->m_bitmapInfo;
        const bool grey = info.header.biBitCount == 8;
        const int width = m_image->m_width, height = m_image->m_height;
        // Bytes per row come from the buffer size, so padding at the end of a row is counted. A
        // height of 0 gives 0 and avoids the division.
        const size_t stride = height > 0 ? static_cast<size_t>(grey ? m_image->m_pixelBytes : m_image->m_colourBytes) / height
                                         : 0;
        // Limits the drawing to the canvas; a destination wider than the window less its margin
        // would write past the row.
        const int drawWidth = std::min(m_destWidth, m_clientWidth - m_destX);
        const int drawHeight = std::min(m_destHeight, m_clientHeight - m_destY);
        // The source column of each window column is the same in every row, so it is worked out
        // once. The min keeps rounding at the right border from reaching past the last pixel.
        std::vector<int> columns(static_cast<size_t>(std::max(drawWidth, 0)));
        for (int dx = 0; dx < drawWidth; ++dx)
            columns[dx] = std::min(static_cast<int>(m_left + dx * m_scaleX), width - 1);
        const std::uint8_t* source = grey ? m_image->m_pixels : m_image->m_colourPixels;
        auto drawRows = [&](int firstRow, int endRow) {
            for (int dy = firstRow; dy < endRow; ++dy) {
                const int sy = std::min(static_cast<int>(m_top + dy * m_scaleY), height - 1);
                const std::uint8_t* row = source + stride * sy;
                unsigned char* dst = out + (static_cast<size_t>(m_destY + dy) * m_clientWidth + m_destX) * 3;
                if (grey) {
                    for (int dx = 0; dx < drawWidth; ++dx, dst += 3) {
                        // A grey byte is an index into the bitmap's colour table, not a level to
                        // copy directly.
                        const LXrgbQuad& c = info.colors[row[columns[dx]]];
                        dst[0] = c.red;
                        dst[1] = c.green;
                        dst[2] = c.blue;
                    }
                } else {
                    for (int dx = 0; dx < drawWidth; ++dx, dst += 3) {
                        const std::uint8_t* p = row + 3 * static_cast<size_t>(columns[dx]);
                        // The picture stores blue, green, red, while wxImage wants red, green,
                        // blue.
                        dst[0] = p[2];
                        dst[1] = p[1];
                        dst[2] = p[0];
                    }
                }
            }
        };
        // A reduced view of a large picture reads rows spread over the whole buffer: bands of
        // rows go to the band workers. Every band writes its own rows only.
        const long area = static_cast<long>(std::max(drawWidth, 0)) * std::max(drawHeight, 0);
        // Below 200000 window pixels one band takes all rows. A drawing of 764 x 573 is above
        // that: 32768 / 764 gives 42 rows a band, so 14 bands, the last with the remaining 27
        // rows.
        const int per = area >= 200000 ? std::max(kPictPixelsPerBand / std::max(drawWidth, 1), 1) : std::max(drawHeight, 1);
        // The lambdas refer to locals and the canvas is read right after this call, so the bands
        // have to be finished when it returns.
        LXRunBands((drawHeight + per - 1) / per,
                   [&](int band) { drawRows(band * per, std::min(drawHeight, (band + 1) * per)); });
    }
    m_offscreen = wxBitmap(canvas);
    if (wxGetApp().m_pictureWindowList.m_mode == LXPictId::kToolMetric && Metric() != nullptr && ImageUsable()) {
        // The overlay goes into the bitmap itself, so plain repaints copy it along and any change
        // to the grid needs m_redraw. Boxes come first, leaving the outline and its handles on
        // top.
        wxMemoryDC dc(m_offscreen);
        DrawSampleBoxes(dc);
        DrawGridOutline(dc);
    }
}

void lxPictImage::OnPaint(wxPaintEvent& /*event*/)
{
    // The paint DC has to exist in every paint handler, even if nothing is drawn, or the system
    // keeps asking for the same area.
    wxPaintDC dc(this);
    if (m_redraw) {
        RenderView();
        m_redraw = false;
    }
    if (m_offscreen.IsOk())
        dc.DrawBitmap(m_offscreen, 0, 0);
}

void lxPictImage::OnSize(wxSizeEvent& event)
{
    // Lets the base class see the size change as well.
    event.Skip();
    if (wxGetApp().m_quitting == 0)
        ZoomAtPointer(false);
}

// Shows the values at m_pointerX, m_pointerY, which OnMotion keeps inside the picture. Nothing is
// shown before the first rendering or once the image has become unusable.
void lxPictImage::UpdateReadout()
{
    if (!m_offscreen.IsOk() || !ImageUsable())
        return;
    LXApp& app = wxGetApp();
    m_red = m_green = m_blue = m_grey = 0;
    const int s = app.m_sampleSize;
    // Distance from the pointer to the start of the averaging square: a sample size of 5 gives 3,
    // a size of 1 gives 1.
    const int half = std::max(1, (s + 1) / 2);
    const LXbitmapInfoHeader& h = m_image->m_bitmapInfo->header;
    const int width = m_image->m_width, height = m_image->m_height;
    int L = 0, A = 0, B = 0;
    if (h.biBitCount == 8) {
        const size_t stride = height > 0 ? static_cast<size_t>(m_image->m_pixelBytes) / height : 0;
        const size_t offset = stride * m_pointerY + m_pointerX;
        if (offset < static_cast<size_t>(m_image->m_pixelBytes))
            m_grey = m_image->m_pixels[offset];
    } else {
        const size_t stride = height > 0 ? static_cast<size_t>(m_image->m_colourBytes) / height : 0;
        const size_t offset = stride * m_pointerY + 3 * static_cast<size_t>(m_pointerX);
        // All three bytes of the pixel must lie in the buffer, hence the test on the last one;
        // otherwise the readout stays at zero.
        if (offset + 2 < static_cast<size_t>(m_image->m_colourBytes)) {
            m_red = m_image->m_colourPixels[offset + 2];
            m_green = m_image->m_colourPixels[offset + 1];
            m_blue = m_image->m_colourPixels[offset];
            // Luminance of the colour, with the usual weights of the three primaries.
            m_grey = static_cast<int>(0.3 * m_red + 0.59 * m_green + 0.11 * m_blue + 0.5);
            if (app.m_sampler != nullptr && m_image->m_third != nullptr) {
                // With s = 5 and half = 3, x = 100 averages from 97 to 102. Near the right border
                // the square is pushed back: in a width of 1000, x = 999 would end at 1001, so it
                // becomes 992 to 997.
                int x0 = m_pointerX - half, x1 = x0 + s;
                if (x1 > width - half) {
                    x1 = width - half;
                    x0 = x1 - s;
                }
                int y0 = m_pointerY - half, y1 = y0 + s;
                if (y1 > height - half) {
                    y1 = height - half;
                    y0 = y1 - s;
                }
                // A square that starts before the picture is not passed to the sampler, and a
                // sampler error is handled alike: L, A and B read 0.
                if (x0 < 0 || y0 < 0 ||
                    app.m_sampler->AverageLab(m_image->m_third, x0, x1, y0, y1, L, A, B) != 0)
                    L = A = B = 0;
            }
        }
    }
    wxString x, y, r, g, b, grey;
    app.FormatLength(m_pointerX, -1, -1, x);
    app.FormatLength(m_pointerY, -1, -1, y);
    app.FormatLevel(m_grey, grey);
    if (h.biBitCount == 8) {
        m_readout = wxString::Format("x,y (%s,%s)   gry (%s)", x, y, grey);
    } else if (h.biBitCount == 24) {
        app.FormatLevel(m_red, r);
        app.FormatLevel(m_green, g);
        app.FormatLevel(m_blue, b);
        m_readout = wxString::Format("x,y (%s,%s)   r,g,b (%s,%s,%s) L,A,B (%d,%d,%d)  lum (%s)", x, y, r, g, b, L,
                                     A, B, grey);
    }
    // The percentage is truncated, so the rung 0.191 reads 19%.
    m_frame->SetStatusText(m_readout + wxString::Format("  zoom (%d%%)", static_cast<int>(m_zoom * 100)), 0);
}

void lxPictImage::UpdateCursor()
{
    if (m_zoomInRequest)
        SetCursor(PngCursor("lxcursor_zoomup"));
    else if (m_zoomOutRequest)
        SetCursor(PngCursor("lxcursor_zoomdn"));
    else
        SetCursor(wxCursor(wxCURSOR_ARROW));
}

// Moves the view by d image pixels, not window pixels: 50 at zoom 0.191 shifts the drawing by less
// than 10. The scroll position and the origin are limited separately, each to its own range.
void lxPictImage::ScrollBy(int orientation, int d)
{
    if (d == 0)
        return;
    if (orientation == wxHORIZONTAL) {
        m_scrollX = std::clamp(m_scrollX + d, 0, m_rangeX);
        m_left = std::clamp(m_left + d, 0.0, std::max(m_imageWidth - m_visibleWidth, 0.0));
    } else {
        m_scrollY = std::clamp(m_scrollY + d, 0, m_rangeY);
        m_top = std::max(m_top + d, 0.0);
        // Within the last row the view is set flush with the lower border; with the whole height
        // visible this gives origin 0.
        if (m_top + m_visibleHeight > m_imageHeight - 1)
            m_top = m_imageHeight - m_visibleHeight;
    }
    m_redraw = true;
    Refresh(false);
}

void lxPictImage::OnScroll(wxScrollWinEvent& event)
{
    if (wxGetApp().m_quitting != 0)
        return;
    const int orientation = event.GetOrientation();
    const int p = orientation == wxHORIZONTAL ? m_scrollX : m_scrollY;
    const int n = orientation == wxHORIZONTAL ? m_rangeX : m_rangeY;
    const wxEventType type = event.GetEventType();
    int d = 0;
    // A page step goes all the way to the start or end. For the thumb, the event's position is
    // turned into a distance from the current one, as ScrollBy takes moves only.
    if (type == wxEVT_SCROLLWIN_TOP || type == wxEVT_SCROLLWIN_PAGEUP)
        d = -p;
    else if (type == wxEVT_SCROLLWIN_BOTTOM || type == wxEVT_SCROLLWIN_PAGEDOWN)
        d = n - p;
    else if (type == wxEVT_SCROLLWIN_LINEUP)
        d = -50;
    else if (type == wxEVT_SCROLLWIN_LINEDOWN)
        d = 50;
    else
        d = event.GetPosition() - p;
    ScrollBy(orientation, d);
}

void lxPictImage::OnKeyDown(wxKeyEvent& event)
{
    // A key that arrives while another is being handled is dropped. The flag is cleared at the
    // single way out below, so a return added in between would leave the keyboard dead.
    if (m_keyGuard)
        return;
    m_keyGuard = true;
    SetFocus();
    m_zoomInRequest = m_zoomOutRequest = false;
    m_ctrlDown = event.ControlDown();
    m_altDown = event.AltDown();
    m_shiftDown = event.ShiftDown();
    const bool plain = !m_ctrlDown && !m_shiftDown && !m_altDown;
    const int code = event.GetKeyCode();
    bool used = true;
    switch (code) {
    case WXK_ADD:
    case WXK_NUMPAD_ADD:
    case '+':
        // With a modifier held the request stays false, and the call only recentres the view on
        // the pointer.
        m_zoomInRequest = plain;
        ZoomAtPointer(false);
        break;
    case WXK_SUBTRACT:
    case WXK_NUMPAD_SUBTRACT:
    case '-':
        m_zoomOutRequest = plain;
        ZoomAtPointer(false);
        break;
    case WXK_SPACE:
        // Ctrl+Space asks for a zoom in, Alt+Space for a zoom out; Ctrl+Alt+Space too, for the
        // desktops that keep Alt+Space (the window menu) for themselves.
        m_spaceDown = true;
        // No step happens here. The flags pick the cursor, and OnLeftDown decides from the held
        // keys which way a click zooms. Space alone sets neither and lets a left drag pan.
        m_zoomInRequest = m_ctrlDown && !m_altDown;
        m_zoomOutRequest = m_altDown;
        break;
    case 'W':
        if (m_ctrlDown)
            m_fitRequest = true;
        ZoomAtPointer(false);
        break;
    case 'Z':
        if (plain)
            m_zoomInRequest = true;
        else if (m_altDown && !m_ctrlDown && !m_shiftDown)
            m_zoomOutRequest = true;
        ZoomAtPointer(false);
        break;
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT:
        ScrollBy(wxHORIZONTAL, -50);
        break;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT:
        ScrollBy(wxHORIZONTAL, 50);
        break;
    case WXK_UP:
    case WXK_NUMPAD_UP:
        ScrollBy(wxVERTICAL, -50);
        break;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
        ScrollBy(wxVERTICAL, 50);
        break;
    case WXK_PAGEUP:
        // Page keys work as Home and End would: the distance is the whole way back to 0 or on to
        // the range, sideways with Ctrl.
        if (m_ctrlDown)
            ScrollBy(wxHORIZONTAL, -m_scrollX);
        else
            ScrollBy(wxVERTICAL, -m_scrollY);
        break;
    case WXK_PAGEDOWN:
        if (m_ctrlDown)
            ScrollBy(wxHORIZONTAL, m_rangeX - m_scrollX);
        else
            ScrollBy(wxVERTICAL, m_rangeY - m_scrollY);
        break;
    default:
        used = false;
        break;
    }
    UpdateCursor();
    m_keyGuard = false;
    // A key the pane has no use for goes on to the toolkit, which hands it to the menu bar's
    // shortcuts (Alt+X closes the window while the pane has the keyboard focus).
    if (!used)
        event.Skip();
}

void lxPictImage::OnKeyUp(wxKeyEvent& event)
{
    // Letting any key go drops a pending zoom, so the cursor returns to the arrow.
    m_zoomInRequest = m_zoomOutRequest = false;
    const int code = event.GetKeyCode();
    if (code == WXK_SPACE || code == WXK_SHIFT || code == WXK_ALT || code == WXK_CONTROL) {
        if (code == WXK_SPACE) {
            // Releasing Space in the middle of a pan ends it at once, with the mouse button still
            // down.
            if (m_panState == 3) {
                m_panState = 0;
                SetCursor(wxCursor(wxCURSOR_ARROW));
                Refresh(false);
            }
            m_spaceDown = false;
        }
        // Only the released key is let go: the keys still held stay held, as the event's state
        // says. Letting Alt go out of Ctrl+Alt+Space leaves Ctrl+Space, whose next click zooms in
        // (it forgot Space and Ctrl, and the click did nothing).
        m_ctrlDown = event.ControlDown() && code != WXK_CONTROL;
        m_altDown = event.AltDown() && code != WXK_ALT;
        m_shiftDown = event.ShiftDown() && code != WXK_SHIFT;
    }
    UpdateCursor();
}

void lxPictImage::OnKillFocus(wxFocusEvent& event)
{
    // The toolkit does focus work of its own in the base handler, so the event must be passed on.
    event.Skip();
    // Keys let go while another window (or the window manager's menu) has the keyboard never
    // reach the pane: what it saw held is forgotten, so that a plain click on coming back
    // does not zoom or pan as if Space were still down.
    m_altDown = m_shiftDown = m_ctrlDown = m_spaceDown = false;
    m_zoomInRequest = m_zoomOutRequest = false;
    UpdateCursor();
}

void lxPictImage::OnMouseWheel(wxMouseEvent& event)
{
    // Keeps a wheel event that arrives during the handling of another from stepping the zoom
    // twice.
    if (m_wheelGuard)
        return;
    m_wheelGuard = true;
    const int rotation = event.GetWheelRotation();
    if (event.ControlDown()) {
        ScrollBy(wxHORIZONTAL, rotation > 0 ? 50 : -50);
    } else if (event.ShiftDown()) {
        ScrollBy(wxVERTICAL, rotation > 0 ? 50 : -50);
    } else if (rotation != 0) {
        // One event is one rung, whatever the size of the rotation.
        m_zoomInRequest = rotation > 0;
        m_zoomOutRequest = rotation < 0;
        ZoomAtPointer(false);
    }
    m_wheelGuard = false;
}

void lxPictImage::OnLeftDown(wxMouseEvent& event)
{
    if (wxGetApp().m_quitting != 0)
        return;
    SetFocus();
    m_buttonUp = false;
    const wxPoint at = event.GetPosition();
    // Turns the click into the image point the zoom branch centres on, limited to the picture. At
    // zoom 2.288, origin 100 and no margin, a click at 300 gives 301.288 / 2.288 + 100 = 231.7.
    m_centreX = std::clamp((at.x - m_destX + m_zoom - 1) / m_zoom + m_left, 0.0, std::max(m_imageWidth - 1, 0.0));
    m_centreY = std::clamp((at.y - m_destY + m_zoom - 1) / m_zoom + m_top, 0.0, std::max(m_imageHeight - 1, 0.0));
    LXImageMetric* metric = Metric();
    if (m_spaceDown && (m_ctrlDown || m_altDown)) {
        m_zoomInRequest = m_zoomOutRequest = false;
        // Alt decides, so Ctrl+Alt+Space zooms out just as Alt+Space does.
        if (!m_altDown)
            m_zoomIndex = std::min(m_zoomIndex + 1, kLXPictRungs - 1);
        else
            m_zoomIndex = std::max(m_zoomIndex - 1, 0);
        m_zoom = kLXPictLadder[m_zoomIndex];
        UpdateCursor();
        // The centre is already set from the click, so the layout is renewed directly;
        // ZoomAtPointer would take the last motion position instead.
        UpdateLayout();
        m_redraw = true;
        Refresh(false);
    } else if (wxGetApp().m_pictureWindowList.m_mode == LXPictId::kToolMetric && !m_spaceDown && m_gridState == 7 &&
               metric != nullptr) {
        m_gridState = 8;
        m_dragPosition = at;
        // The reach is the sample width in window pixels: 40 image pixels at scale 2 give 20. On a
        // small grid several handles may lie within it, and all of them are picked and dragged
        // together. A press away from the handles picks none.
        const int t = static_cast<int>(metric->m_sampleWidth / m_scaleY);
        for (int i = 0; i < 9; ++i)
            m_handles[i] = std::abs(at.x - m_handlePos[i].x) <= t && std::abs(at.y - m_handlePos[i].y) <= t;
    } else if (m_spaceDown && m_zoomIndex > m_fitIndex && m_panState == 0) {
        // Only armed here; OnMotion starts the pan. At the fitted rung or below there is nothing
        // to pan.
        m_panState = 1;
        m_panAnchor = at;
    }
}

// Also called by OnMotion with a made-up event when the pointer nears the border, so it must not
// rely on the event's contents.
void lxPictImage::OnLeftUp(wxMouseEvent& /*event*/)
{
    m_buttonUp = true;
    if (m_panState != 0) {
        m_panState = 0;
        SetCursor(wxCursor(wxCURSOR_ARROW));
        Refresh(false);
    }
    if (m_gridState != 7) {
        m_gridState = 7;
        m_dragPosition = wxPoint(0, 0);
        SetCursor(wxCursor(wxCURSOR_ARROW));
        m_redraw = true;
        Refresh(false);
    }
}

void lxPictImage::OnLeftDClick(wxMouseEvent& event)
{
    // The toolkit delivers the second press of a quick pair of clicks as a double click, not as a
    // press: with Space held it is one more zoom (or pan) click, as the first one was.
    if (m_spaceDown) {
        OnLeftDown(event);
        return;
    }
    SetFocus();
}

void lxPictImage::OnMiddleDown(wxMouseEvent& /*event*/) {}

void lxPictImage::OnRightDown(wxMouseEvent& event)
{
    if (wxGetApp().m_quitting != 0)
        return;
    const wxPoint at = event.GetPosition();
    LXImageMetric* metric = Metric();
    if (wxGetApp().m_pictureWindowList.m_mode == LXPictId::kToolMetric && metric != nullptr) {
        // A right press ends a grid drag that is under way.
        m_gridState = 7;
        m_dragPosition = at;
        // The last match wins, so the order settles overlapping reaches: on a grid smaller than
        // the reach, a click near all four corners selects corner 2. If none is near, the start
        // corner stays.
        for (int corner : {0, 1, 3, 2})
            if (std::abs(at.x - m_handlePos[corner].x) <= kCornerBoxReach &&
                std::abs(at.y - m_handlePos[corner].y) <= kCornerBoxReach)
                metric->m_startCorner = corner;
        metric->UpdateButtons();
        m_redraw = true;
        Refresh(false);
    }
    // The same press can both choose a start corner and arm a pan, which with the right button
    // needs no Space.
    if (m_zoomIndex > m_fitIndex && m_panState == 0) {
        m_panState = 1;
        m_panAnchor = at;
    }
}

void lxPictImage::OnRightUp(wxMouseEvent& /*event*/)
{
    if (m_panState != 0) {
        m_panState = 0;
        SetCursor(wxCursor(wxCURSOR_ARROW));
        Refresh(false);
    }
}

void lxPictImage::OnMotion(wxMouseEvent& event)
{
    const wxPoint at = event.GetPosition();
    const wxSize size = GetSize();
    m_previousPointer = m_pointer;
    m_pointer = at;
    // Once the pointer is outside, the pane may not get the button's release, so pans and grid
    // drags end just before the border.
    if (at.x < kEdgeMargin || at.y < kEdgeMargin || at.x > size.x - kEdgeMargin || at.y > size.y - kEdgeMargin) {
        wxMouseEvent up(wxEVT_LEFT_UP);
        OnLeftUp(up);
        return;
    }
    if (m_panState == 1)
        SetCursor(wxCursor(wxCURSOR_HAND));
    if (at == m_previousPointer)
        return;
    const wxPoint p = WindowToImage(at.x, at.y);
    // Positions outside 0 to 32767 read pixel 0, others are cut to the last pixel: in a width of
    // 4000, 4100 gives 3999. An empty picture would give -1, which the max below turns into 0.
    m_pointerX = p.x < 0 || p.x >= 32768 ? 0 : std::min(p.x, static_cast<int>(m_imageWidth) - 1);
    m_pointerY = p.y < 0 || p.y >= 32768 ? 0 : std::min(p.y, static_cast<int>(m_imageHeight) - 1);
    m_pointerX = std::max(m_pointerX, 0);
    m_pointerY = std::max(m_pointerY, 0);
    UpdateReadout();
    if (event.ButtonIsDown(wxMOUSE_BTN_ANY) || event.Dragging()) {
        LXImageMetric* metric = Metric();
        if (m_panState == 3) {
            SetCursor(wxCursor(wxCURSOR_HAND));
            // The origin moves against the pointer, so the picture follows it. A move of 10 window
            // pixels at zoom 2.288 shifts the origin by 4 image pixels.
            m_left -= static_cast<int>((at.x - m_panAnchor.x) / m_zoom);
            m_top -= static_cast<int>((at.y - m_panAnchor.y) / m_zoom);
            ClampOrigin();
            m_panAnchor = at;
            m_redraw = true;
            Refresh(false);
        } else if (m_panState == 1) {
            // The first motion only turns the press into a pan. The anchor stays at the press, so
            // the next motion covers the whole distance.
            m_panState = 3;
        } else if (m_gridState == 9 && metric != nullptr) {
            if (metric->m_dngMode == 0)
                DragGridCorner(at.x, at.y);
            // Corners go first. A corner that moved has already set m_dragPosition to the pointer
            // on that axis, so an edge handle picked by the same press does not add the distance
            // again.
            DragGridEdge(at.x, at.y);
            metric->FillControls();
            m_redraw = true;
            Refresh(false);
        } else if (m_gridState == 8) {
            m_gridState = 9;
        }
    }
    // UpdateLayout leaves the view's centre in the scroll position; from here on it is the origin,
    // which scroll keys and the thumb then count from.
    m_scrollX = static_cast<int>(m_left);
    m_scrollY = static_cast<int>(m_top);
}

// ---- Metric grid --------------------------------------------------------------------------------

void lxPictImage::DrawSampleBoxes(wxDC& dc)
{
    // Has the sampler lay out the samples for the current corners, stores the rectangles in the
    // metric panel and draws them. The panel's arrays are thus renewed with each rendering.
    LXApp& app = wxGetApp();
    LXImageMetric* m = Metric();
    if (m == nullptr || app.m_sampler == nullptr)
        return;
    std::uint32_t xs[4], ys[4];
    for (int i = 0; i < 4; ++i) {
        // The sampler takes unsigned positions, so a corner left of or above the picture becomes 0
        // and does not wrap to a huge value.
        xs[i] = static_cast<std::uint32_t>(std::max(m->m_cornerX[i], 0));
        ys[i] = static_cast<std::uint32_t>(std::max(m->m_cornerY[i], 0));
    }
    const int rc = m->m_lineFlag == 1
                       ? app.m_sampler->SetLineSamples(xs, ys, m->m_startCorner, m->m_countA, m->m_sampleWidth,
                                                       m->m_sampleHeight)
                       : app.m_sampler->SetGridSamples(xs, ys, m->m_startCorner, m->m_countB, m->m_countA,
                                                       m->m_sampleWidth, m->m_sampleHeight);
    // When the sampler refuses the layout, the panel keeps its earlier rectangles and no boxes are
    // drawn.
    if (rc != 0)
        return;
    // Cut to kMaxSamples, and the same cut count is passed to GetSamples, so count and arrays
    // agree.
    m->m_sampleCount = static_cast<int>(std::min<std::uint32_t>(app.m_sampler->SampleCount(), LXImageMetric::kMaxSamples));
    app.m_sampler->GetSamples(m->m_rowStart.data(), m->m_x0.data(), m->m_y0.data(), m->m_x1.data(), m->m_y1.data(),
                              static_cast<std::uint32_t>(m->m_sampleCount));
    // In this mode the rectangles are still worked out and stored, just not drawn.
    if (m->m_dngMode != 0)
        return;
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const wxPen orange(wxColour(255, 128, 0), 2), green(wxColour(0, 255, 0), 2);
    for (int i = 0; i < m->m_sampleCount; ++i) {
        dc.SetPen(m->m_rowStart[i] != 0 ? orange : green);
        const wxPoint a = ImageToWindow(m->m_x0[i], m->m_y0[i]);
        const wxPoint b = ImageToWindow(m->m_x1[i], m->m_y1[i]);
        dc.DrawLine(a.x, a.y, b.x, a.y);
        dc.DrawLine(b.x, a.y, b.x, b.y);
        dc.DrawLine(b.x, b.y, a.x, b.y);
        // DrawLine leaves out its end point, so the last side runs one pixel further to close the
        // corner.
        dc.DrawLine(a.x, b.y, a.x, a.y - 1);
    }
}

// Half the side of a corner box in window pixels, small enough not to hide neighbouring samples.
// It reads the first four m_handlePos entries, so these must be set first. A 400 x 300 outline
// with counts 10 and 5 gives 40 and 60; samples of 40 image pixels at scale 2 lower both to 10,
// and the result is 5.
int lxPictImage::HandleBoxSize() const
{
    LXImageMetric* m = Metric();
    if (m == nullptr)
        return 0;
    const wxPoint* k = m_handlePos;
    int w = std::max({std::abs(k[kK1].x - k[kK0].x), std::abs(k[kK2].x - k[kK3].x), 1}) / std::max<int>(m->m_countA, 1);
    int h = std::max({std::abs(k[kK3].y - k[kK0].y), std::abs(k[kK2].y - k[kK1].y), 1}) / std::max<int>(m->m_countB, 1);
    w = std::min(w, static_cast<int>(m->m_sampleWidth / m_scaleX * 0.5));
    h = std::min(h, static_cast<int>(m->m_sampleHeight / m_scaleY * 0.5));
    return static_cast<int>(0.5 * std::min(w, h));
}

// Besides drawing, this records all nine handle positions for the hit tests in OnLeftDown and
// OnRightDown. After a zoom or pan they hold again only once the view has been rendered.
void lxPictImage::DrawGridOutline(wxDC& dc)
{
    LXImageMetric* m = Metric();
    if (m == nullptr)
        return;
    const wxPen red(wxColour(255, 0, 0), 1), grey(wxColour(178, 178, 178), 1), orange(wxColour(255, 128, 0), 1);
    const wxBrush greyBrush(wxColour(128, 128, 128)), light(wxColour(225, 225, 225));
    dc.SetPen(red);
    dc.SetBrush(greyBrush);
    for (int i = 0; i < 4; ++i)
        m_handlePos[i] = ImageToWindow(m->m_cornerX[i], m->m_cornerY[i]);
    const wxPoint* k = m_handlePos;
    if (m->m_lineFlag == 1) {
        dc.DrawLine(k[kK0], k[kK1]);
    } else {
        dc.DrawLine(k[kK0], k[kK1]);
        dc.DrawLine(k[kK1], k[kK2]);
        dc.DrawLine(k[kK2], k[kK3]);
        dc.DrawLine(k[kK3], wxPoint(k[kK0].x, k[kK0].y - 1));
    }
    const int h = HandleBoxSize();
    // Draws a hatched box with a red cross. The inset shrinks hatching and cross, not the frame,
    // so the start corner stands out by a fuller, orange hatch.
    auto box = [&](const wxPoint& c, bool start, int inset) {
        dc.SetPen(grey);
        dc.SetBrush(light);
        dc.DrawRectangle(c.x - h, c.y - h, 2 * h, 2 * h);
        dc.SetPen(start ? orange : grey);
        for (int y = c.y - h + inset; y <= c.y + h - inset; y += 2)
            dc.DrawLine(c.x - h + inset, y, c.x + h - inset, y);
        dc.SetPen(red);
        dc.DrawLine(c.x, c.y - h + inset, c.x, c.y + h - inset);
        dc.DrawLine(c.x - h + inset, c.y, c.x + h - inset, c.y);
    };
    if (m->m_dngMode == 0) {
        if (m->m_lineFlag == 0) {
            for (int corner : {kK0, kK1, kK3, kK2})
                box(k[corner], m->m_startCorner == corner, m->m_startCorner == corner ? 0 : 3);
        } else {
            box(k[kK0], m->m_startCorner == 0, 4);
            dc.SetPen(grey);
            dc.SetBrush(light);
            dc.DrawRectangle(k[kK1].x - h, k[kK1].y - h, 2 * h, 2 * h);
            // This pen stays selected for the square at the middle of the line further down, which
            // therefore also shows whether corner 1 is the start.
            dc.SetPen(m->m_startCorner == 1 ? orange : grey);
        }
    }
    // Halves are rounded up: ends at 10 and 15 give 13.
    auto mid = [](const wxPoint& a, const wxPoint& b) {
        const int x = std::min(a.x, b.x) + static_cast<int>(std::lround(std::abs(b.x - a.x) / 2.0));
        const int y = a.y + static_cast<int>((b.y - a.y) / 2.0 + 0.5);
        return wxPoint(x, y);
    };
    m_handlePos[kM01] = mid(k[kK0], k[kK1]);
    m_handlePos[kM32] = mid(k[kK3], k[kK2]);
    m_handlePos[kM03] = mid(k[kK0], k[kK3]);
    m_handlePos[kM12] = mid(k[kK1], k[kK2]);
    // Takes x from the middles of sides 0-1 and 3-2 and y from the other two, so the centre also
    // fits a skewed outline.
    m_handlePos[kCentre] = wxPoint((m_handlePos[kM01].x + m_handlePos[kM32].x) / 2,
                                   (m_handlePos[kM12].y + m_handlePos[kM03].y) / 2);
    // Samples 40 wide at scale 2 give squares of side 5. The reach for picking them is 20, so a
    // press need not hit the mark itself.
    const int q = static_cast<int>(m->m_sampleWidth * 0.5 / m_scaleY) / 2;
    auto square = [&](const wxPoint& c) { dc.DrawRectangle(c.x - q / 2, c.y - q / 2, q, q); };
    square(m_handlePos[kM01]);
    if (m->m_lineFlag == 0) {
        dc.SetPen(red);
        for (int handle : {kM03, kM12, kM32, kCentre})
            square(m_handlePos[handle]);
    }
}

// Moves each picked corner on its own, writing straight into the metric panel's arrays. All checks
// are done in window pixels, and the accepted move is then converted to image pixels.
void lxPictImage::DragGridCorner(int u, int v)
{
    LXImageMetric* m = Metric();
    if (m == nullptr)
        return;
    const int dx = u - m_dragPosition.x, dy = v - m_dragPosition.y;
    const bool line = m->m_lineFlag == 1;
    // Half a sample in window pixels. Stops at this distance from the border keep a sample centred
    // on the corner inside the drawn picture.
    const int hu = static_cast<int>(m->m_sampleWidth / m_scaleX * 0.5);
    const int hv = static_cast<int>(m->m_sampleHeight / m_scaleY * 0.5);
    const int right = m_destWidth - hu, bottom = m_destHeight - hv;
    int cA = m->m_countA, cB = m->m_countB;
    if (m->m_startCorner == 1 || (m->m_startCorner == 3 && !line))
        std::swap(cA, cB);
    // The least width and height at which the samples still fit side by side: 10 samples of 40
    // image pixels at scale 2 need 200 window pixels. The counts change places for the start
    // corners tested above.
    const int mw = static_cast<int>(cA * m->m_sampleWidth / m_scaleX);
    const int mh = static_cast<int>(cB * m->m_sampleHeight / m_scaleY);
    // The min drops the margin round a reduced picture, so positions count from the picture's own
    // left edge, as the stops right and bottom do. Zoomed in, the offset is negative: an origin of
    // 500 at scale 0.437 gives -1144.
    const int ox = std::min(0, static_cast<int>(m_destX - m_left / m_scaleX));
    const int oy = std::min(0, static_cast<int>(m_destY - m_top / m_scaleY));
    auto wx = [&](int x) { return ox + static_cast<int>(x / m_scaleX); };
    auto wy = [&](int y) { return oy + static_cast<int>(y / m_scaleY); };
    int* X = m->m_cornerX;
    int* Y = m->m_cornerY;
    bool movedX = false, movedY = false;
    // Per corner: which stops apply, and which distance shrinks when it moves which way.
    struct Rule {
        int corner;
        bool left, right, top, bottom;
        int xOther;  // the corner whose horizontal distance the narrowing check watches
        int yOther;
    };
    // A grid corner is stopped only at its two outer sides, since the narrowing check holds it off
    // the others. An end of a line has no such check and so gets all four stops.
    const Rule rules[] = {{kK0, true, line, true, line, kK1, kK3},
                          {kK1, line, true, true, line, kK0, kK2},
                          {kK3, true, false, false, true, kK2, kK0},
                          {kK2, false, true, false, true, kK3, kK1}};
    for (const Rule& r : rules) {
        if (!m_handles[r.corner])
            continue;
        int mx = Stop(wx(X[r.corner]), dx, r.left ? &hu : nullptr, r.right ? &right : nullptr);
        int my = Stop(wy(Y[r.corner]), dy, r.top ? &hv : nullptr, r.bottom ? &bottom : nullptr);
        if (!line) {
            // Only a move towards the opposite corner is blocked: with corners at 100 and 300 and
            // a least width of 200, corner 0 cannot go right but can still go left.
            const int distX = std::abs(wx(X[r.xOther]) - wx(X[r.corner]));
            const bool closerX = (wx(X[r.xOther]) > wx(X[r.corner])) ? mx > 0 : mx < 0;
            if (closerX && distX <= mw)
                mx = 0;
            const int distY = std::abs(wy(Y[r.yOther]) - wy(Y[r.corner]));
            const bool closerY = (wy(Y[r.yOther]) > wy(Y[r.corner])) ? my > 0 : my < 0;
            if (closerY && distY <= mh)
                my = 0;
        }
        if (mx != 0) {
            X[r.corner] = static_cast<int>(mx * m_scaleX + X[r.corner]);
            // The truncation to whole image pixels may land one window pixel past a stop.
            while (r.left && mx < 0 && wx(X[r.corner]) < hu)
                ++X[r.corner];
            // The same correction for the high stop, stepping back one image pixel at a time.
            while (r.right && mx > 0 && wx(X[r.corner]) > right)
                --X[r.corner];
            movedX = true;
        }
        if (my != 0) {
            Y[r.corner] = static_cast<int>(my * m_scaleY + Y[r.corner]);
            while (r.top && my < 0 && wy(Y[r.corner]) < hv)
                ++Y[r.corner];
            while (r.bottom && my > 0 && wy(Y[r.corner]) > bottom)
                --Y[r.corner];
            movedY = true;
        }
    }
    // The anchor advances only on an axis that moved. On a blocked axis the distance keeps
    // counting from the old anchor, so the corner stays put until the pointer has come back past
    // it.
    if (movedX)
        m_dragPosition.x = u;
    if (movedY)
        m_dragPosition.y = v;
}

// Moves whole sides, or the whole grid by its centre, under the same stops and least sizes as
// DragGridCorner. Corners of one side get the same move, so its slant is kept.
void lxPictImage::DragGridEdge(int u, int v)
{
    LXImageMetric* m = Metric();
    if (m == nullptr)
        return;
    const int dx = u - m_dragPosition.x, dy = v - m_dragPosition.y;
    const bool line = m->m_lineFlag == 1;
    const int hu = static_cast<int>(m->m_sampleWidth / m_scaleX * 0.5);
    const int hv = static_cast<int>(m->m_sampleHeight / m_scaleY * 0.5);
    const int right = m_destWidth - hu, bottom = m_destHeight - hv;
    int cA = m->m_countA, cB = m->m_countB;
    if (m->m_startCorner == 1 || (m->m_startCorner == 3 && !line))
        std::swap(cA, cB);
    const int mw = static_cast<int>(cA * m->m_sampleWidth / m_scaleX);
    const int mh = static_cast<int>(cB * m->m_sampleHeight / m_scaleY);
    const int ox = std::min(0, static_cast<int>(m_destX - m_left / m_scaleX));
    const int oy = std::min(0, static_cast<int>(m_destY - m_top / m_scaleY));
    auto wx = [&](int x) { return ox + static_cast<int>(x / m_scaleX); };
    auto wy = [&](int y) { return oy + static_cast<int>(y / m_scaleY); };
    int* X = m->m_cornerX;
    int* Y = m->m_cornerY;
    // The longer of the two opposite sides counts, so a skewed grid may still be narrowed while
    // one of them exceeds the least size.
    const int width = std::max(wx(X[kK1]) - wx(X[kK0]), wx(X[kK2]) - wx(X[kK3])) + 1;
    const int height = std::max(wy(Y[kK3]) - wy(Y[kK0]), wy(Y[kK2]) - wy(Y[kK1])) + 1;
    auto moveX = [&](std::initializer_list<int> corners, int d) {
        for (int c : corners)
            X[c] = static_cast<int>(d * m_scaleX + X[c]);
    };
    auto moveY = [&](std::initializer_list<int> corners, int d) {
        for (int c : corners)
            Y[c] = static_cast<int>(d * m_scaleY + Y[c]);
    };
    int mx = 0, my = 0;
    if (m_handles[kM03]) {
        // The corner nearer to the border limits the move for both.
        mx = Stop(std::min(wx(X[kK0]), wx(X[kK3])), dx, &hu, nullptr);
        if (!line && mx > 0 && width <= mw)
            mx = 0;
        moveX({kK0, kK3}, mx);
    }
    if (m_handles[kM12]) {
        mx = Stop(std::max(wx(X[kK1]), wx(X[kK2])), dx, nullptr, &right);
        if (!line && mx < 0 && width <= mw)
            mx = 0;
        moveX({kK1, kK2}, mx);
    }
    if (m_handles[kM01]) {
        if (line) {
            // Each Stop shortens the result of the one before, so the final move suits both ends.
            // Either end is tested against both borders, because a line may run in either
            // direction.
            mx = Stop(std::min(wx(X[kK0]), wx(X[kK3])), dx, &hu, nullptr);
            mx = Stop(wx(X[kK1]), mx, &hu, nullptr);
            mx = Stop(std::max(wx(X[kK1]), wx(X[kK2])), mx, nullptr, &right);
            mx = Stop(wx(X[kK0]), mx, nullptr, &right);
            my = Stop(std::min(wy(Y[kK0]), wy(Y[kK1])), dy, &hv, nullptr);
            my = Stop(std::max(wy(Y[kK0]), wy(Y[kK1])), my, nullptr, &bottom);
            moveX({kK0, kK1}, mx);
            // The two corners that a line does not show follow it vertically.
            moveY({kK0, kK1, kK2, kK3}, my);
        } else {
            my = Stop(std::min(wy(Y[kK0]), wy(Y[kK1])), dy, &hv, nullptr);
            if (my > 0 && height <= mh)
                my = 0;
            moveY({kK0, kK1}, my);
        }
    }
    if (m_handles[kM32]) {
        my = Stop(std::max(wy(Y[kK3]), wy(Y[kK2])), dy, nullptr, &bottom);
        if (!line && my < 0 && height <= mh)
            my = 0;
        moveY({kK3, kK2}, my);
    }
    if (m_handles[kCentre]) {
        // The outermost corner on each side limits the move and all four get the same distance, so
        // the grid keeps its shape. No least size is tested, as nothing narrows.
        mx = Stop(std::min(wx(X[kK0]), wx(X[kK3])), dx, &hu, nullptr);
        mx = Stop(std::max(wx(X[kK1]), wx(X[kK2])), mx, nullptr, &right);
        my = Stop(std::min(wy(Y[kK0]), wy(Y[kK1])), dy, &hv, nullptr);
        my = Stop(std::max(wy(Y[kK2]), wy(Y[kK3])), my, nullptr, &bottom);
        moveX({kK0, kK1, kK2, kK3}, mx);
        moveY({kK0, kK1, kK2, kK3}, my);
    }
    if (mx != 0)
        m_dragPosition.x = u;
    if (my != 0)
        m_dragPosition.y = v;
}
