/*
 * Rebuilds a pane's bitmap from the application's current state at each paint and turns clicks on
 * it into a zoom position. A paint calls Render, which replaces the bitmap with a plain grey one
 * and lets one of three drawing methods fill it; those methods need that bitmap to exist. Pixels
 * are written in a wxImage copy that is then turned back into the bitmap. DrawOverview also
 * records where the overview lies and how it is scaled, and the click handler relies on that
 * geometry, so a click is read against the last overview drawn.
 */
#include "ui/viewer/lxSideGraph.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "ground/records/PMTRS_STX.h"
#include "ground/platform/LXNarrowText.h"
#include "ui/viewer/LXDisplayColour.h"
#include "ui/viewer/lxSideThumb.h"

namespace {

// Holds off Render while the application quits, rereads a picture or has its list locked, since
// the drawing takes the current picture and its pixels straight from the application.
bool GraphBlocked()
{
    const LXApp& app = wxGetApp();
    return app.m_quitting != 0 || app.m_pictureRereading != 0 || app.m_pictureListLocked != 0;
}

// Pixel-exact drawing into the pane's picture.
struct Canvas {
    wxImage& image;
    void Put(int x, int y, unsigned char r, unsigned char g, unsigned char b)
    {
        // Points outside the image are dropped, so callers can draw the 256-pixel graph or a wide
        // overview into a smaller pane without clipping it themselves.
        if (x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight())
            return;
        // Three bytes per pixel, rows without padding; the cast comes first so that the product is
        // formed in size_t and not in int.
        unsigned char* q = image.GetData() + (static_cast<std::size_t>(y) * image.GetWidth() + x) * 3;
        q[0] = r;
        q[1] = g;
        q[2] = b;
    }
    // A horizontal line from x0 up to, not including, x1.
    void HLine(int x0, int x1, int y, unsigned char r, unsigned char g, unsigned char b)
    {
        for (int x = x0; x < x1; ++x)
            Put(x, y, r, g, b);
    }
    void Fill(int x, int y, int w, int h, unsigned char r, unsigned char g, unsigned char b)
    {
        for (int j = y; j < y + h; ++j)
            HLine(x, x + w, j, r, g, b);
    }
};

const LXpicture* CurrentPicture()
{
    LXApp& app = wxGetApp();
    return app.GetPicture(app.m_currentPicture);
}

}  // namespace

LXhistogram LXCountHistogram(const std::uint8_t* pixels, std::int64_t bufferBytes, std::int64_t stride,
                             int imageWidth, int x, int y, int width, int height)
{
    LXhistogram h;
    double s = 0.0, q = 0.0;
    if (pixels != nullptr && stride > 0 && bufferBytes > 0) {
        const std::int64_t rows = bufferBytes / stride;
        // A row can be padded, so its length may exceed the image width; the smaller of the two
        // keeps padding out of the counts.
        const std::int64_t columns = std::min<std::int64_t>(imageWidth, stride);
        const std::int64_t x0 = std::max(0, x), y0 = std::max(0, y);
        // The sum is widened to 64 bits before the addition, so a large x plus width cannot
        // overflow. A rectangle wholly outside, or with a negative size, gives an end before the
        // start and counts nothing.
        const std::int64_t x1 = std::min<std::int64_t>(static_cast<std::int64_t>(x) + width, columns);
        const std::int64_t y1 = std::min<std::int64_t>(static_cast<std::int64_t>(y) + height, rows);
        for (std::int64_t j = y0; j < y1; ++j) {
            const std::uint8_t* row = pixels + j * stride;
            for (std::int64_t i = x0; i < x1; ++i)
                ++h.counts[row[i]];
        }
    }
    for (int v = 0; v < 256; ++v) {
        const double c = h.counts[v];
        h.n += c;
        s += c * v;
        q += c * v * v;
        h.largest = std::max(h.largest, h.counts[v]);
    }
    double n = h.n;
    // An empty region would divide by zero below; 2 makes both divisors nonzero and yields mean 0
    // and deviation 0. Only the local copy changes, so h.n still reports 0.
    if (n == 0.0)
        n = 2.0;
    h.mean = s / n;
    // The sum of squared distances from the mean, expanded so that one pass over the counts is
    // enough. Values 10 and 20 give s = 30, q = 500 and mean 15, so 450 + 500 - 900 = 50, divided
    // by 1. The floor at 0 keeps a rounding error from reaching the square root as a negative
    // number.
    const double variance = std::max(0.0, n * h.mean * h.mean + q - 2.0 * h.mean * s) / (n - 1.0);
    h.deviation = std::sqrt(variance);
    return h;
}

wxBEGIN_EVENT_TABLE(lxSideGraph, wxWindow)
    EVT_PAINT(lxSideGraph::OnPaint)
    EVT_SIZE(lxSideGraph::OnSize)
    EVT_LEFT_DOWN(lxSideGraph::OnLeftDown)
wxEND_EVENT_TABLE()

lxSideGraph::lxSideGraph(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                         const wxString& name)
{
    // The pane paints its own background, so the separate erase is switched off, before the window
    // is created, to avoid flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, id, pos, size, style, name);
    m_applyIcm = wxGetApp().m_colorManagementOn;
}

lxSideGraph::~lxSideGraph()
{
    delete m_bitmap;
}

void lxSideGraph::SyncSettings()
{
    // DrawOverview reads this copy of the setting, so a change shows at the next paint; no repaint
    // is requested here.
    m_applyIcm = wxGetApp().m_colorManagementOn;
}

bool lxSideGraph::Render()
{
    if (GraphBlocked())
        return false;
    const wxSize client = GetClientSize();
    // A window can be laid out with no area, but an image needs at least one pixel each way.
    m_width = std::max(1, client.x);
    m_height = std::max(1, client.y);
    delete m_bitmap;
    // The image is created without clearing, so the memset that follows must cover every byte.
    wxImage plain(m_width, m_height, false);
    std::memset(plain.GetData(), 225, static_cast<std::size_t>(m_width) * m_height * 3);
    m_bitmap = new wxBitmap(plain);
    LXApp& app = wxGetApp();
    // The order sets the priority: the histogram wins over a live preview, and that over the
    // zoomed picture's overview. If no case applies, or the chosen method finds nothing to draw,
    // the pane stays grey and Render still returns true.
    if (app.m_rangeOn && app.m_meterHistogram)
        DrawHistogram();
    else if (app.m_livePreview)
        DrawLiveOverview();
    else if (app.m_zoomLevel >= 1 && app.PictureCount() > 0)
        DrawPictureOverview();
    return true;
}

bool lxSideGraph::DrawHistogram()
{
    LXApp& app = wxGetApp();
    if (app.m_quitting || m_bitmap == nullptr)
        return false;
    const LXimage& view = app.m_displayImage;
    // Having no picture is not a failure: the pane is left blank and m_last keeps the previous
    // histogram.
    if (view.m_pixels == nullptr || app.PictureCount() == 0)
        return true;
    if (app.m_zoomLevel == 0) {
        const LXcropRect& box = app.m_displayMeterBox;
        // The row length is derived from the buffer size, so padding at the row ends is included.
        const std::int64_t stride = view.m_height > 0 ? view.m_pixelBytes / view.m_height : 0;
        m_last = LXCountHistogram(view.m_pixels, view.m_pixelBytes, stride, view.m_width, box.m_x, box.m_y,
                                  box.m_width, box.m_height);
    } else {
        const LXimage& loupe = app.m_loupeImage;
        // The loupe buffer is counted whole, with its width as the row length; the rows are
        // limited to those its bytes can fill, even if the stated height is larger.
        const int rows = loupe.m_width > 0 ? static_cast<int>(loupe.m_pixelBytes / loupe.m_width) : 0;
        m_last = LXCountHistogram(loupe.m_pixels, loupe.m_pixelBytes, loupe.m_width, loupe.m_width, 0, 0,
                                  loupe.m_width, std::min<int>(rows, loupe.m_height > 0 ? loupe.m_height : rows));
    }
    const LXhistogram& h = m_last;
    // Centres the 256-pixel graph: a pane 300 wide gives x0 = 22. A smaller pane starts at 0 and
    // loses the right and lower parts.
    const int x0 = std::max(0, (m_width - 256) / 2);
    const int y0 = std::max(0, (m_height - 256) / 2);

    wxImage image = m_bitmap->ConvertToImage();
    Canvas c{image};
    c.Fill(x0, y0, 256, 256, 255, 255, 255);
    for (int k = 0; k < 7; ++k) {
        // The table holds five runs of seven values: start, end (exclusive), red, green and blue.
        // Range 2 therefore uses entries 2, 9, 16, 23 and 30.
        const int a = app.m_meterRange[k];
        const int b = app.m_meterRange[7 + k];
        const auto r = static_cast<unsigned char>(app.m_meterRange[14 + k] & 0xFF);
        const auto g = static_cast<unsigned char>(app.m_meterRange[21 + k] & 0xFF);
        const auto bl = static_cast<unsigned char>(app.m_meterRange[28 + k] & 0xFF);
        for (int y = y0 + 220; y <= y0 + 227; ++y)
            c.HLine(x0 + a, x0 + b, y, r, g, bl);
    }
    // Drawn after the coloured ranges, as these two lines cover the top and bottom rows of their
    // band.
    c.HLine(x0, x0 + 255, y0 + 220, 20, 0, 0);
    c.HLine(x0, x0 + 255, y0 + 227, 20, 0, 0);
    // Scales the tallest bar to 220 pixels. With a largest count of 880 the scale is 0.25, and a
    // count of 400 becomes a bar of 100 pixels.
    const double scale = h.largest == 0 ? 220.0 : 220.0 / h.largest;
    for (int j = 0; j < 256; ++j) {
        const int length = static_cast<int>(h.counts[j] * scale);
        // The line from the base up to its end point, which is not drawn.
        for (int y = y0 + 220; y > y0 + 220 - length; --y)
            c.Put(x0 + j, y, 0, 0, 0);
    }
    c.Fill(x0 + static_cast<int>(h.mean) - 2, 227, 3, 8, 0, 0, 0);
    *m_bitmap = wxBitmap(image);

    m_lastText = wxString::Format("Average %5.1f  StdDev %5.1f", h.mean, h.deviation);
    wxMemoryDC dc(*m_bitmap);
    dc.SetFont(wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    dc.SetTextForeground(wxColour(92, 92, 92));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.DrawText(m_lastText, x0 + 50, 240);
    // The bitmap must be released from the memory DC before the paint handler draws it.
    dc.SelectObject(wxNullBitmap);
    return true;
}

// Scales the source to the pane's full height, keeping the proportions of pw by ph, the preview
// size in which clicks are later measured. The geometry is stored before the pixel buffers are
// checked, so it changes even when false is returned for a missing buffer.
bool lxSideGraph::DrawOverview(const LXimage& source, int pw, int ph, bool grey)
{
    if (pw <= 0 || ph <= 0 || m_height <= 0)
        return false;
    m_srcXoff = m_srcYoff = 0;
    m_zoomFactor = m_height;
    // Preview pixels per pane pixel. For a 600 x 400 preview in a pane 320 x 200 this is 2.0, the
    // overview is 300 wide and it starts at x = 10.
    m_viewFactor = static_cast<double>(ph) / m_height;
    m_srcXlen = pw;
    m_srcYlen = ph;
    m_srcYbeg = static_cast<int>(ph - m_srcYlen - m_srcYoff + 1);
    m_overviewHeight = m_height;
    m_overviewY = 0;
    m_overviewWidth = static_cast<int>(static_cast<double>(m_height) * pw / ph);
    m_overviewX = std::max(0, (m_width - m_overviewWidth + 1) / 2);

    const int sw = std::min<int>(pw, source.m_width);
    const int sh = std::min<int>(ph, source.m_height);
    if (sw <= 0 || sh <= 0)
        return false;
    const std::int64_t greyStride = source.m_height > 0 ? source.m_pixelBytes / source.m_height : 0;
    const std::int64_t colourStride = source.m_height > 0 ? source.m_colourBytes / source.m_height : 0;
    // Colour needs three bytes for each pixel of a row; without them the grey buffer is used
    // instead, and it must pass its own check next.
    if (!grey && (source.m_colourPixels == nullptr || colourStride < static_cast<std::int64_t>(sw) * 3))
        grey = true;
    if (grey && (source.m_pixels == nullptr || greyStride < sw))
        return false;
    const LXDisplayColour* colour = nullptr;
    if (!grey && m_applyIcm) {
        const LXpicture* p = CurrentPicture();
        const bool lab = p != nullptr && p->m_header.m_kind == 8;
        LXDisplayColour& c = LXAppDisplayColour(lab ? LXViewSpace::AdobeRgb : LXViewSpace::Srgb);
        // An inactive conversion leaves the pointer null, and the stored pixels are then drawn
        // unchanged.
        if (c.Active())
            colour = &c;
    }
    wxImage image = m_bitmap->ConvertToImage();
    Canvas canvas{image};
    // Converted pixels go into this one-row buffer, so the application's own image stays
    // untouched.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(sw) * 3);
    for (int y = 0; y < m_overviewHeight; ++y) {
        // Nearest sampling with a 64-bit product: 400 source rows shown in 200 take row 398 for y
        // = 199.
        const int sy = std::min(sh - 1, static_cast<int>(static_cast<std::int64_t>(y) * sh / m_overviewHeight));
        if (grey) {
            const std::uint8_t* s = source.m_pixels + sy * greyStride;
            for (int x = 0; x < m_overviewWidth; ++x) {
                const std::uint8_t v = s[std::min(sw - 1, static_cast<int>(static_cast<std::int64_t>(x) * sw / m_overviewWidth))];
                canvas.Put(m_overviewX + x, m_overviewY + y, v, v, v);
            }
            continue;
        }
        const std::uint8_t* s = source.m_colourPixels + sy * colourStride;
        if (colour != nullptr) {
            colour->Apply(s, row.data(), static_cast<std::size_t>(sw));
            s = row.data();
        }
        for (int x = 0; x < m_overviewWidth; ++x) {
            const std::uint8_t* px = s + std::min(sw - 1, static_cast<int>(static_cast<std::int64_t>(x) * sw / m_overviewWidth)) * 3;
            // Pixels are stored blue, green, red, while Put takes red first.
            canvas.Put(m_overviewX + x, m_overviewY + y, px[2], px[1], px[0]);
        }
    }
    *m_bitmap = wxBitmap(image);
    return true;
}

bool lxSideGraph::DrawPictureOverview()
{
    LXApp& app = wxGetApp();
    if (app.m_quitting || m_bitmap == nullptr)
        return false;
    const LXpicture* p = CurrentPicture();
    if (p == nullptr || p->m_header.m_params == nullptr)
        return false;
    const LXimage& view = app.m_displayImage;
    if (view.m_pixels == nullptr || view.m_samplesPerPixel == 0)
        return false;
    // Positions follow the picture's preview size, while the pixels come from the displayed image;
    // a missing colour buffer forces grey.
    return DrawOverview(view, p->m_previewWidth, p->m_previewHeight, LXShownGrey(*p) || view.m_colourPixels == nullptr);
}

bool lxSideGraph::DrawLiveOverview()
{
    LXApp& app = wxGetApp();
    if (app.m_quitting || m_bitmap == nullptr)
        return false;
    const LXimage& live = app.m_overviewImage;
    if (live.m_pixels == nullptr || live.m_samplesPerPixel == 0)
        return false;
    return DrawOverview(live, live.m_width, live.m_height, true);
}

void lxSideGraph::OnPaint(wxPaintEvent&)
{
    // The paint DC is created even if nothing gets drawn, because without it Windows would keep
    // sending paint events.
    wxPaintDC dc(this);
    if (!Render() || m_bitmap == nullptr || !m_bitmap->IsOk())
        return;
    dc.DrawBitmap(*m_bitmap, 0, 0, false);
}

void lxSideGraph::OnSize(wxSizeEvent& event)
{
    if (!wxGetApp().m_quitting && m_bitmap != nullptr)
        Refresh(false);
    event.Skip();
}

void lxSideGraph::OnLeftDown(wxMouseEvent& event)
{
    LXApp& app = wxGetApp();
    if (app.m_quitting || app.m_zoomLevel < 1)
        return;
    const LXpicture* p = app.m_livePreview ? &app.m_livePicture : CurrentPicture();
    if (p == nullptr || app.m_applPane <= 0 || m_height <= 0)
        return;
    const int largest = std::max<int>(p->m_header.m_width, p->m_header.m_height);
    // Full-size pixels per preview pixel, rounded up: a longer side of 4500 with m_applPane at
    // 1000 gives 5.
    const int step = (app.m_applPane - 1 + largest) / app.m_applPane;
    m_zoomFactor = m_height;
    m_viewFactor = static_cast<double>(p->m_previewHeight) / m_height;
    if (!IsPictureName(LXLoadNarrow(p->m_extension)))
        return;
    double x = static_cast<std::int16_t>(static_cast<int>((event.GetX() - m_overviewX) * m_viewFactor));
    double y = static_cast<std::int16_t>(static_cast<int>((event.GetY() - m_overviewY) * m_viewFactor));
    // A click beside the overview is moved to its nearest edge.
    x = std::min(std::max(x, m_srcXoff), m_srcXoff + m_srcXlen);
    y = std::min(std::max(y, m_srcYoff), m_srcYoff + m_srcYlen);
    double sx = x, sy = y;
    // Turns the position back from the shown orientation to the picture's own axes. With lengths
    // 400 x 600 and a click at (100, 50), case 1 gives (550, 100), case 2 gives (50, 300) and case
    // 4 gives (300, 550); other values keep the position.
    switch (p->m_header.m_orientation) {
    case 1:
        sx = m_srcYlen - y;
        sy = x;
        break;
    case 2:
        sx = y;
        sy = m_srcXlen - x;
        break;
    case 4:
        sx = m_srcXlen - x;
        sy = m_srcYlen - y;
        break;
    default:
        break;
    }
    // The step brings the preview position to full size, and both coordinates must be set before
    // the view is refreshed.
    app.m_zephZoomX = static_cast<int>(sx * step);
    app.m_zephZoomY = static_cast<int>(sy * step);
    app.RefreshFrameView();
}
