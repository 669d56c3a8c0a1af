// The central image view: rendering into the off-screen bitmap and painting it.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <type_traits>
#include <vector>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include "engine/app/LXApp.h"
#include "ground/records/PMTRS_STX.h"
#include "ui/frame/LXFrame.h"
#include "formats/processing/LXPictureProcessing.h"
#include "formats/processing/LXDevelopRows.h"
#include "formats/processing/LXDisplayRender.h"
#include "formats/processing/LXPreview.h"
#include "ui/viewer/LXBandWorkers.h"
#include "ui/viewer/LXDisplayColour.h"
#include "ui/viewer/LXFingerprint.h"
#include "ui/viewer/lxViewWindow.h"

namespace {

constexpr std::uint32_t kBackground = LXPaintBitmap::Rgb(0xE1, 0xE1, 0xE1);

// Grey (8-bit) by the display's monochrome rule: a monochrome sensor, a monochrome develop or a
// diagnostic picture, unless it is a three-shot colour picture.
bool IsGreyPicture(const PMTRS_STX& record)
{
    return (record.siCameraMono != 0 || record.siDevelopMono != 0 || record.diagBytes != 0) && !IsTripleShot(record);
}

bool HasImage(const LXimage& image)
{
    return image.m_width > 0 && image.m_height > 0 && (image.m_pixels != nullptr || image.m_colourPixels != nullptr);
}

std::size_t Stride(std::int32_t bytes, int height)
{
    return height > 0 && bytes > 0 ? static_cast<std::size_t>(bytes) / height : 0;
}

// An 8-bit, one-sample image of w x h with a grey buffer of exactly w x h bytes (and, when
// asked, a 24-bit buffer of three times that). Buffers of another size are made anew; with
// clear, buffers kept are emptied (a render that fills only part of them leaves no old pixels).
void SetupEightBit(LXimage& image, int w, int h, bool withColour, bool clear)
{
    const std::int32_t bytes = w * h;
    image.m_samplesPerPixel = 1;
    image.m_bits = 8;
    image.m_bytesPerSample = 1;
    image.m_width = static_cast<std::int16_t>(w);
    image.m_height = static_cast<std::int16_t>(h);
    image.m_visX0 = 0;
    image.m_visY0 = 0;
    image.m_visX1 = static_cast<std::int16_t>(w - 1);
    image.m_visY1 = static_cast<std::int16_t>(h - 1);
    if (image.m_pixels == nullptr || image.m_pixelBytes != bytes) {
        delete[] image.m_pixels;
        image.m_pixels = new std::uint8_t[std::max(bytes, 1)]();
        image.m_pixelBytes = bytes;
    } else if (clear) {
        std::memset(image.m_pixels, 0, static_cast<std::size_t>(bytes));
    }
    if (!withColour)
        return;
    if (image.m_colourPixels == nullptr || image.m_colourBytes != 3 * bytes) {
        delete[] image.m_colourPixels;
        image.m_colourPixels = new std::uint8_t[std::max(3 * bytes, 1)]();
        image.m_colourBytes = 3 * bytes;
    } else if (clear) {
        std::memset(image.m_colourPixels, 0, static_cast<std::size_t>(3 * bytes));
    }
}

// Empties the pixels of a w x h buffer outside its top left coverW x coverH pixels.
void EmptyOutside(std::uint8_t* data, std::size_t stride, int pixelBytes, int w, int h, int coverW, int coverH)
{
    if (data == nullptr)
        return;
    coverW = std::clamp(coverW, 0, w);
    coverH = std::clamp(coverH, 0, h);
    const std::size_t cover = static_cast<std::size_t>(coverW) * pixelBytes;
    const std::size_t row = static_cast<std::size_t>(w) * pixelBytes;
    if (cover < row)
        for (int y = 0; y < coverH; ++y)
            std::memset(data + y * stride + cover, 0, row - cover);
    for (int y = coverH; y < h; ++y)
        std::memset(data + y * stride, 0, row);
}

// Renders a loupe in bands of source rows (the interpolating renders cost most of a zoomed
// paint), spread over the band workers. Each band walks its own rows and writes only its own
// rows, or for the quarter turns its own columns, of the loupe's buffers; render gets the
// band's views. The bands are small, so that a thread late to start finds the work done. Where
// the bands are rows of the loupe (no quarter turn), drawn(first, end) is then told in the same
// task which rows of the loupe the band wrote.
template <class Render>
void RenderInBands(const LXsampleView& source, const LXdisplayView& output, Render render,
                   const std::function<void(int, int)>& drawn = {})
{
    const int step = std::max(source.step, 1), zoom = std::max(source.zoom, 1);
    if (source.visX1 < source.visX0 || source.visY1 < source.visY0 || output.height <= 0)
        return;
    const int rows = (source.visY1 - source.visY0) / step + 1;
    const int orientation = source.orientation;
    const bool across = orientation == 1 || orientation == 2;  // source rows become columns
    const bool reversed = orientation == 2 || orientation == 4;
    const std::size_t colourRow = output.ColourRow(), greyRow = output.GreyRow();
    const int columns = (source.visX1 - source.visX0) / step + 1;
    // A band's work: its sites, and the blocks of zoom x zoom pixels they fill (which are most
    // of it at the deep rungs, where few sites fill the whole loupe).
    constexpr int kSitesPerBand = 4096, kPixelsPerBand = 32768;
    const std::int64_t sites = static_cast<std::int64_t>(rows) * columns;
    const int byWork = static_cast<int>(std::max(sites / kSitesPerBand, sites * zoom * zoom / kPixelsPerBand));
    const int parts = std::clamp(std::min(rows / std::max(8 / zoom, 1), byWork), 1, 256);
    const int each = (rows + parts - 1) / parts;
    std::vector<std::pair<LXsampleView, LXdisplayView>> bands;
    for (int first = 0; first < rows; first += each) {
        const int last = std::min(rows, first + each);
        LXsampleView band = source;
        band.visY0 = source.visY0 + first * step;
        band.visY1 = source.visY0 + (last - 1) * step;
        const int offset = (reversed ? rows - last : first) * zoom;
        LXdisplayView part = output;
        std::size_t start = 0;
        if (across) {
            part.width = std::min((last - first) * zoom, output.width - offset);
            start = static_cast<std::size_t>(offset);
        } else {
            part.height = std::min((last - first) * zoom, output.height - offset);
        }
        if (part.width <= 0 || part.height <= 0)
            continue;
        const std::size_t row = across ? 0 : static_cast<std::size_t>(offset);
        part.colour = output.colour ? output.colour + row * colourRow + start * 3 : nullptr;
        part.colourBytes = colourRow * part.height;
        part.grey = output.grey ? output.grey + row * greyRow + start : nullptr;
        part.greyBytes = greyRow * part.height;
        bands.emplace_back(band, part);
    }
    LXRunBands(static_cast<int>(bands.size()), [&](int i) {
        render(bands[i].first, bands[i].second);
        if (drawn && !across) {
            const std::size_t greyRow = output.GreyRow(), colourRow = output.ColourRow();
            const LXdisplayView& part = bands[i].second;
            const int first = static_cast<int>(output.grey ? (part.grey - output.grey) / std::max<std::size_t>(greyRow, 1)
                                                          : (part.colour - output.colour) / std::max<std::size_t>(colourRow, 1));
            drawn(first, first + part.height);
        }
    });
}

// Moves the loupe's pixels by (dx, dy) pixels (positive: towards the top left), as when its
// region moved right and down; what comes in stays as it was and is drawn anew by the caller.
void ShiftLoupe(LXimage& loupe, int dx, int dy)
{
    const int w = loupe.m_width, h = loupe.m_height;
    for (int k = 0; k < 2; ++k) {
        std::uint8_t* data = k == 0 ? loupe.m_pixels : loupe.m_colourPixels;
        const std::size_t row = Stride(k == 0 ? loupe.m_pixelBytes : loupe.m_colourBytes, h);
        const int bytes = k == 0 ? 1 : 3;
        if (data == nullptr || row < static_cast<std::size_t>(w) * bytes)
            continue;
        const std::size_t keep = static_cast<std::size_t>(w - std::abs(dx)) * bytes;
        const auto move = [&](int y) {
            const int from = y + dy;
            std::uint8_t* to = data + y * row + std::max(-dx, 0) * bytes;
            std::memmove(to, data + from * row + std::max(dx, 0) * bytes, keep);
        };
        if (dy >= 0)
            for (int y = 0; y + dy < h; ++y)
                move(y);
        else
            for (int y = h - 1; y + dy >= 0; --y)
                move(y);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Painting

void lxViewWindow::OnPaint(wxPaintEvent&)
{
    // A paint context is always opened, so that the paint cycle ends even when nothing is drawn.
    wxPaintDC dc(this);
    LXApp& app = wxGetApp();
    if (app.m_pictureRereading || app.m_pictureListLocked)
        return;
    if (PrepareBitmap())
        dc.DrawBitmap(m_paint.Bitmap(), 0, 0, false);
    DrawSashes(dc);
}

bool lxViewWindow::PrepareBitmap()
{
    LXApp& app = wxGetApp();
    // A live frame may arrive in the buffer it replaces: while live, every paint renders.
    const bool kept = !m_renderStale && !app.m_livePreview && m_paint.Bitmap().IsOk() && !app.m_quitting &&
                      RenderFingerprint(true) == m_renderedPrint;
    if (kept)
        return true;
    m_mayReuse = true;
    // The fitted view only: a zoomed one samples a region whose height follows the pane's.
    m_heightOnly = !m_renderStale && !app.m_livePreview && app.m_zoomLevel == 0 && m_paint.Bitmap().IsOk() &&
                   !app.m_quitting && RenderFingerprint(true, false) == m_renderedPrintAnyHeight;
    const bool drawn = RenderView();
    m_heightOnly = false;
    m_mayReuse = false;
    return drawn && m_paint.Bitmap().IsOk();
}

namespace {

void AddImage(LXFingerprint& f, const LXimage& image)
{
    // The image is a record packed on two bytes, so its wider fields are copied out before
    // they are hashed: a reference to one of them could be misaligned.
    f.Add(image.m_name);
    const void* const buffers[] = {image.m_pixels, image.m_colourPixels};
    const std::int32_t sizes[] = {image.m_pixelBytes, image.m_colourBytes};
    f.Add(buffers);
    f.Add(sizes);
    for (std::int16_t v : {image.m_width, image.m_height, image.m_bits, image.m_samplesPerPixel,
                           image.m_bytesPerSample, image.m_plane, image.m_kind})
        f.Add(v);
}

// The rows a region's sites read, from row `from` on: every step-th row from `first` to `last`,
// with the two rows on either side that the demosaic of a site reads (within the picture's
// `rows`); true for those.
std::vector<char> RowsRead(int first, int last, int step, int rows, int from)
{
    std::vector<char> read(static_cast<std::size_t>(std::max(std::min(last + 3, rows) - from, 0)), 0);
    for (int y = first; y <= last; y += std::max(step, 1))
        for (int d = -2; d <= 2; ++d)
            if (y + d >= from && y + d < from + static_cast<int>(read.size()))
                read[static_cast<std::size_t>(y + d - from)] = 1;
    return read;
}

}  // namespace

std::uint64_t lxViewWindow::KeptLoupeKey(const LXimage& full, int left, int top, int width, int height, int black)
{
    LXApp& app = wxGetApp();
    const LXsampleView source = LXSampleViewOf(full);
    if (source.samples == nullptr || source.width <= 0 || source.height <= 0)
        return 0;
    // The loupes of another picture are of no more use.
    if (m_keptLoupesOf != m_picture) {
        for (KeptLoupe& slot : m_keptLoupes)
            slot = KeptLoupe{};
        m_keptLoupesOf = m_picture;
    }
    LXFingerprint f;
    f.Add(RenderFingerprint(false));
    for (int v : {left, top, width, height, black, m_xDisplay, m_yDisplay, source.width, source.height,
                  source.samplesPerPixel})
        f.Add(v);
    f.Bytes(&app.m_developLuts, sizeof app.m_developLuts);
    // The samples: the rows the sites read, each from two columns left of the region to two
    // right of it, hashed in bands of rows side by side and the bands' prints in order.
    const int skip = std::max(app.m_zephSkip, 1);
    const int y0 = std::max(top - 2, 0);
    const std::vector<char> rows = RowsRead(top, top + height - 1, skip, source.height, y0);
    const int x0 = std::max(left - 2, 0), x1 = std::min(left + width + 2, source.width);
    if (x1 <= x0 || rows.empty())
        return 0;
    const std::size_t rowLength = static_cast<std::size_t>(source.width) * source.samplesPerPixel;
    const std::size_t spanFirst = static_cast<std::size_t>(x0) * source.samplesPerPixel;
    const std::size_t spanBytes = static_cast<std::size_t>(x1 - x0) * source.samplesPerPixel * 2;
    // Bands of about a quarter of a megabyte of samples.
    const int rowsPerBand = std::max(static_cast<int>((std::size_t{1} << 18) / std::max<std::size_t>(spanBytes, 1)), 1);
    const int bands = (static_cast<int>(rows.size()) + rowsPerBand - 1) / rowsPerBand;
    std::vector<std::uint64_t> prints(static_cast<std::size_t>(bands), 0);
    LXRunBands(bands, [&](int band) {
        LXFingerprint own;
        const int end = std::min(static_cast<int>(rows.size()), (band + 1) * rowsPerBand);
        for (int r = band * rowsPerBand; r < end; ++r)
            if (rows[static_cast<std::size_t>(r)])
                own.Bytes(source.samples + static_cast<std::size_t>(y0 + r) * rowLength + spanFirst, spanBytes);
        prints[static_cast<std::size_t>(band)] = own.Value();
    });
    for (std::uint64_t print : prints)
        f.Add(print);
    const std::uint64_t key = f.Value();
    return key != 0 ? key : 1;
}

void lxViewWindow::HoldLoupe(std::uint64_t key, const LXimage& loupe)
{
    m_loupeHolds = loupe.m_pixels != nullptr && loupe.m_colourPixels != nullptr ? key : 0;
    m_heldGrey = loupe.m_pixels;
    m_heldColour = loupe.m_colourPixels;
}

namespace {
// Two owned buffers change places: the loupe's (a packed record's fields) and a slot's.
void SwapBuffer(std::uint8_t*& field, std::int32_t& bytes, std::unique_ptr<std::uint8_t[]>& buffer,
                std::int32_t& bufferBytes)
{
    std::uint8_t* held = field;
    const std::int32_t heldBytes = bytes;
    field = buffer.release();
    bytes = field != nullptr ? bufferBytes : 0;
    buffer.reset(held);
    bufferBytes = held != nullptr ? heldBytes : 0;
}

void SwapLoupeBuffers(LXimage& loupe, std::unique_ptr<std::uint8_t[]>& grey, std::int32_t& greyBytes,
                      std::unique_ptr<std::uint8_t[]>& colour, std::int32_t& colourBytes)
{
    // The record is packed: its fields are read and written by value.
    std::uint8_t* pixels = loupe.m_pixels;
    std::int32_t pixelBytes = loupe.m_pixelBytes;
    SwapBuffer(pixels, pixelBytes, grey, greyBytes);
    loupe.m_pixels = pixels;
    loupe.m_pixelBytes = pixelBytes;
    std::uint8_t* colourPixels = loupe.m_colourPixels;
    std::int32_t colourPixelBytes = loupe.m_colourBytes;
    SwapBuffer(colourPixels, colourPixelBytes, colour, colourBytes);
    loupe.m_colourPixels = colourPixels;
    loupe.m_colourBytes = colourPixelBytes;
}
}  // namespace

void lxViewWindow::StashHeldLoupe(LXimage& loupe, const KeptLoupe* spare)
{
    const std::uint64_t key = m_loupeHolds;
    m_loupeHolds = 0;
    // Buffers set up anew since the hold are not the held loupe's.
    if (key == 0 || loupe.m_pixels == nullptr || loupe.m_colourPixels == nullptr || loupe.m_pixels != m_heldGrey ||
        loupe.m_colourPixels != m_heldColour)
        return;
    const auto free = [spare](const KeptLoupe& k) { return &k != spare && k.key == 0; };
    auto slot = std::find_if(m_keptLoupes.begin(), m_keptLoupes.end(),
                             [key, spare](const KeptLoupe& k) { return &k != spare && k.key == key; });
    if (slot == m_keptLoupes.end())
        slot = std::find_if(m_keptLoupes.begin(), m_keptLoupes.end(), free);
    if (slot == m_keptLoupes.end()) {
        // The one shown longest ago makes room.
        slot = std::min_element(m_keptLoupes.begin(), m_keptLoupes.end(), [spare](const KeptLoupe& a, const KeptLoupe& b) {
            if ((&a == spare) != (&b == spare))
                return &b == spare;
            return a.used < b.used;
        });
    }
    // The colour-managed pixels, when the stretch converted this loupe last.
    if (m_scratchOf.buffer == loupe.m_colourPixels && m_scratchOf.colour != nullptr) {
        slot->converted.swap(m_scratch);
        slot->convertedOf = m_scratchOf;
        m_scratchOf = ScratchOf{};
    } else {
        slot->convertedOf = ScratchOf{};
    }
    SwapLoupeBuffers(loupe, slot->grey, slot->greyBytes, slot->colour, slot->colourBytes);
    slot->key = key;
    slot->used = ++m_keptLoupeUses;
}

void lxViewWindow::TakeKeptLoupe(KeptLoupe& kept, LXimage& loupe)
{
    SwapLoupeBuffers(loupe, kept.grey, kept.greyBytes, kept.colour, kept.colourBytes);
    if (kept.convertedOf.colour != nullptr) {
        // Its converted pixels, made from the buffer that is the loupe's again.
        m_scratch.swap(kept.converted);
        m_scratchOf = kept.convertedOf;
        m_scratchRestored = true;
    }
    kept.convertedOf = ScratchOf{};
    kept.key = 0;
    ++m_keptLoupesTaken;
}

std::uint64_t lxViewWindow::RenderFingerprint(bool withCentre, bool withHeight)
{
    LXApp& app = wxGetApp();
    LXFingerprint f;
    const wxSize client = GetClientSize();
    f.Add(client.x);
    if (withHeight)
        f.Add(client.y);
    f.Add(static_cast<int>(app.m_livePreview));
    const LXpicture* picture = TakePicture();
    f.Add(picture);
    f.Add(app.m_currentPicture);
    if (picture != nullptr) {
        const LXheader& header = picture->m_header;
        for (std::int32_t v : {std::int32_t{header.m_width}, std::int32_t{header.m_height},
                               std::int32_t{header.m_orientation}, std::int32_t{header.m_kind},
                               std::int32_t{picture->m_previewWidth}, std::int32_t{picture->m_previewHeight}})
            f.Add(v);
        const PMTRS_STX* params = header.m_params;  // copied out of the packed header
        f.Add(params);
        if (params != nullptr)
            f.Add(*params);
    }
    AddImage(f, app.m_displayImage);
    AddImage(f, app.m_developImage);
    if (withCentre) {
        f.Add(app.m_zephZoomX);
        f.Add(app.m_zephZoomY);
    }
    for (int v : {app.m_zoomLevel, static_cast<int>(app.m_viewFit), app.m_zephSkip,
                  app.m_zephDupl, app.m_applPane, app.m_separationMode, static_cast<int>(m_applyIcm),
                  static_cast<int>(app.RangeMarksOn()), static_cast<int>(app.m_rangeOn),
                  static_cast<int>(app.m_meterBox), static_cast<int>(app.m_cropShown),
                  static_cast<int>(app.m_cropBoxShown), static_cast<int>(app.m_panelClosing),
                  static_cast<int>(app.m_gridShown), static_cast<int>(app.m_viewSwapping),
                  static_cast<int>(app.m_developBlackTaken)})
        f.Add(v);
    f.Add(app.m_viewZoomX);
    f.Add(app.m_viewZoomY);
    f.Add(app.m_meterRange);
    f.Add(app.m_meterRect);
    f.Add(app.m_displayMeterBox);
    for (const wxString& size : app.m_gridSizes)
        f.Add(size);
    f.Add(app.m_rgbProfileName);
    f.Add(app.m_colorFolder);
    // The preferences (grid size and colour, resolution, colour management, range panel).
    f.Add(static_cast<const lxStatePrefs&>(app));
    f.Add(app.RangePrefs());
    f.Add(m_cropTool);
    if (m_cropTool != nullptr) {
        int box[4] = {0, 0, 0, 0};
        f.Add(m_cropTool->GetCropBox(box[0], box[1], box[2], box[3]));
        f.Add(box);
        f.Add(m_cropTool->MaskOutside());
    }
    return f.Value();
}

bool lxViewWindow::RenderView()
{
    LXApp& app = wxGetApp();
    if (app.m_quitting || app.m_pictureRereading || app.m_viewPainting || app.m_pictureListLocked)
        return false;
    app.m_viewPainting = 1;
    struct Busy {
        LXApp& app;
        ~Busy() { app.m_viewPainting = 0; }
    } busy{app};

    GetClientSize(&m_xClient, &m_yClient);
    if (m_xClient <= 0 || m_yClient <= 0)
        return false;
    LXpicture* picture = TakePicture();
    const PMTRS_STX* liveRecord = app.m_livePreview ? app.GetCurrentCamera().second : nullptr;
    if (app.m_livePreview && liveRecord == nullptr)
        return false;
    // The canvas keeps the last render's pixels: the stretch may move them (a pan), and the
    // background is filled around what the stretch wrote. A change of the height alone (the
    // info bar shown or hidden below the view) keeps the rows both canvases have.
    if (!m_paint.Begin(m_xClient, m_yClient, this, true))
        return false;
    if (m_paint.KeptRows() == 0)
        m_drawnMap = StretchMap{};
    m_stretched = false;
    m_haveStoredCrop = false;
    m_sourceMoves = false;

    if (!app.m_livePreview) {
        if (picture != nullptr && HasImage(app.m_displayImage)) {
            m_fullWidth = picture->m_header.m_width;
            m_fullHeight = picture->m_header.m_height;
            m_viewWidth = picture->m_previewWidth > 0 ? picture->m_previewWidth : app.m_displayImage.m_width;
            m_viewHeight = picture->m_previewHeight > 0 ? picture->m_previewHeight : app.m_displayImage.m_height;
            m_viewStep = std::max((std::max(picture->m_header.m_width, picture->m_header.m_height) + app.m_applPane - 1) /
                                      std::max(app.m_applPane, 1),
                                  1);
            CopyMeterBox();
            if (app.m_zoomLevel == 0 || !RenderZoomed())
                RenderFit();
        }
    } else {
        const PMTRS_STX* record = liveRecord;
        if (picture != nullptr) {
            const LXimage& frame = *app.m_liveImage;
            m_fullWidth = frame.m_width;
            m_fullHeight = frame.m_height;
            const int P = std::max(app.m_applPane, 1);
            m_liveStep = std::max(1, static_cast<int>((std::max(m_fullWidth, m_fullHeight) + P - 1.0) / P));
            const int w = static_cast<int>(m_fullWidth / m_liveStep) / 4 * 4;
            const int h = static_cast<int>(m_fullHeight / m_liveStep) / 4 * 4;
            picture->m_previewWidth = static_cast<std::int16_t>(w);
            picture->m_previewHeight = static_cast<std::int16_t>(h);
            m_viewWidth = w;
            m_viewHeight = h;
            if (record->siDevelopFlip == 1 || record->siDevelopFlip == 2)
                std::swap(m_viewWidth, m_viewHeight);
            if (app.m_zoomLevel == 0)
                RenderLive();
            else if (app.GetQHYCamera() != nullptr)
                RenderQHYZoom();
            else
                RenderLiveZoom();
            CopyMeterBox();
        }
    }

    if (!m_stretched)
        m_drawnMap = StretchMap{};
    FillBackground();
    // Two lines across the top: the pane's edge.
    for (int row = 0; row < 2 && row < m_yClient; ++row)
        std::fill_n(m_paint.Row(row), m_xClient, row == 0 ? LXPaintBitmap::Rgb(0x9D, 0x9D, 0x9D)
                                                          : LXPaintBitmap::Rgb(0x6A, 0x6A, 0x6A));
    m_paint.End();
    ++m_renderCount;
    m_overlaysDrawn = false;
    if (picture != nullptr)
        DrawOverlays();
    // What this render was drawn with, taken after it: the render settles the zoom centre and
    // the geometry, which a later paint then finds as they are.
    m_renderStale = false;
    m_renderedPrint = RenderFingerprint(true);
    m_renderedPrintAnyHeight = RenderFingerprint(true, false);
    m_loupePrint = RenderFingerprint(false);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Render paths

void lxViewWindow::RenderFit()
{
    LXApp& app = wxGetApp();
    m_loupeRung = -1;
    LXpicture* picture = m_picture;
    if (picture == nullptr || picture->m_header.m_params == nullptr)
        return;
    const bool grey = IsGreyPicture(*picture->m_header.m_params);
    LXimage& view = app.m_displayImage;
    view.m_visX0 = 0;
    view.m_visY0 = 0;
    view.m_visX1 = static_cast<std::int16_t>(m_viewWidth);
    view.m_visY1 = static_cast<std::int16_t>(m_viewHeight);
    const wxSize client(m_xClient, m_yClient);
    if (app.m_viewFit) {
        FitGeometry(m_viewWidth, m_viewHeight, true);
    } else if (client != m_lastClient || !m_fittedLast) {
        // Also after a zoomed or live render, whose source rectangle is not the preview's.
        ScaleToWindow();
    }
    m_lastClient = client;
    m_fittedLast = true;
    m_dstXlen = static_cast<int>(app.m_viewZoomX * m_srcXlen);
    m_dstYlen = static_cast<int>(m_srcYlen * app.m_viewZoomY);
    m_dstYoff = 0;
    m_dstXoff = std::max((m_xClient - m_dstXlen + 1) / 2, 0);
    const bool eightBit = grey || app.m_separationMode != 0 || view.m_bits != 24;
    view.SetupBitmapInfo(eightBit);

    if (!app.m_meterBox && app.m_cropShown && m_cropTool != nullptr && !app.m_panelClosing) {
        int x = 0, y = 0, w = 0, h = 0;
        if (m_cropTool->GetCropBox(x, y, w, h))
            DrawCropOverlay(m_cropTool, x, y, w, h, eightBit);
        return;
    }
    if (app.m_cropBoxShown) {
        DrawStoredCrop();
        return;
    }
    if (eightBit) {
        PreparePalette(view);
        StretchGrey(view, view.m_pixels, Stride(view.m_pixelBytes, view.m_height), view.m_width, view.m_height);
    } else {
        SelectPictureProfile();
        StretchColour(view.m_colourPixels, Stride(view.m_colourBytes, view.m_height), view.m_width, view.m_height);
    }
}

void lxViewWindow::LoupeDestination(int regionWidth, int regionHeight)
{
    LXApp& app = wxGetApp();
    const int dupl = std::max(app.m_zephDupl, 1), skip = std::max(app.m_zephSkip, 1);
    const int d = std::min(m_xClient, m_yClient);
    m_dstXoff = std::max((m_xClient - d) / 2, 0);
    m_dstYoff = 0;
    // The square shows the whole loupe region; a picture smaller than it fills part of it.
    const int square = std::max(m_xWindow * dupl / skip, 1);
    int w = regionWidth * dupl / skip, h = regionHeight * dupl / skip;
    const int orientation = m_picture != nullptr ? m_picture->m_header.m_orientation : 0;
    if (orientation == 1 || orientation == 2)
        std::swap(w, h);
    m_srcXoff = 0;
    m_srcYoff = 0;
    m_srcXlen = w;
    m_srcYlen = h;
    app.m_viewZoomX = static_cast<double>(d) / square;
    app.m_viewZoomY = static_cast<double>(d) / square;
    m_dstXlen = static_cast<int>(m_srcXlen * app.m_viewZoomX);
    m_dstYlen = static_cast<int>(m_srcYlen * app.m_viewZoomY);
}

namespace {

// A loupe region of `window` pixels about `centre` on a side of `side` pixels with `usable`
// pixels usable: its first pixel and its length, always inside the picture.
void RegionSpan(int centre, int window, int side, int usable, int& first, int& length)
{
    length = window;
    first = std::max(centre - window / 2, 2);
    first = std::min(first, usable - window);
    if (first < 0) {
        // The picture is smaller than the loupe region: all of it is shown.
        length = std::min(window, side);
        first = std::max(0, (side - length) / 2);
    }
}

}  // namespace

void lxViewWindow::LoupeRegion()
{
    LXApp& app = wxGetApp();
    const LXheader& header = m_picture->m_header;
    m_xPicture = header.m_width;
    m_yPicture = header.m_height;
    m_xUsable = m_xPicture - 4;
    m_yUsable = m_yPicture - 4;
    if (app.m_zephZoomX < 0)
        app.m_zephZoomX = m_xPicture / 2;
    if (app.m_zephZoomY < 0)
        app.m_zephZoomY = m_yPicture / 2;
    const int P = app.m_applPane;
    m_xDisplay = m_yDisplay = P;
    app.ChooseZoomLevel(static_cast<int>(m_fullWidth), static_cast<int>(m_fullHeight));
    m_xWindow = m_yWindow = P * app.m_zephSkip / std::max(app.m_zephDupl, 1);
    // A centre closer to the edge than half the region is moved in.
    app.m_zephZoomX = std::max(app.m_zephZoomX, m_xWindow / 2);
    app.m_zephZoomY = std::max(app.m_zephZoomY, m_yWindow / 2);
    m_xLoupe = app.m_zephZoomX;
    m_yLoupe = app.m_zephZoomY;
}

bool lxViewWindow::RenderZoomed()
{
    LXApp& app = wxGetApp();
    LXimage& full = app.m_developImage;
    LXpicture* picture = m_picture;
    if ((full.m_pixels == nullptr && full.m_colourPixels == nullptr) || app.m_viewSwapping || picture == nullptr ||
        picture->m_header.m_params == nullptr)
        return false;
    if (!app.m_livePreview && !full.MatchesPicture(*picture))
        return false;
    PMTRS_STX& record = *picture->m_header.m_params;
    const bool grey = IsGreyPicture(record);
    const int orientation = picture->m_header.m_orientation;

    LoupeRegion();
    int left = 0, top = 0, width = 0, height = 0;
    RegionSpan(m_xLoupe, m_xWindow, m_xPicture, m_xUsable, left, width);
    RegionSpan(m_yLoupe, m_yWindow, m_yPicture, m_yUsable, top, height);
    m_zephXoff = left;
    m_zephYoff = top;
    LoupeDestination(width, height);

    m_fittedLast = false;
    LXimage& loupe = app.m_loupeImage;
    const bool raw = picture->IsRawOrFlattenedTiff();
    const bool eightBit = grey || app.m_separationMode != 0;
    // The renders that draw the loupe in bands of rows, pixel by pixel from the mosaic about it:
    // what they drew for the last region is moved when the region moves (a pan, a scroll) and
    // only what comes in is drawn.
    const bool banded = raw && !IsTripleShot(record) && !(eightBit && (record.siCameraMono != 0 || record.diagBytes != 0));
    const int skip = std::max(app.m_zephSkip, 1), dupl = std::max(app.m_zephDupl, 1);
    const int W = m_xDisplay, H = m_yDisplay;
    int shiftX = 0, shiftY = 0;
    std::uint64_t keptKey = 0;  // a loupe drawn in this render to keep, or 0
    bool reuse = m_mayReuse && m_loupeKept && !m_renderStale && banded && orientation == 0 && width == m_xWindow &&
                 height == m_yWindow && loupe.m_width == W && loupe.m_height == H && W % dupl == 0 && H % dupl == 0 &&
                 (left - m_loupeLeft) % skip == 0 && (top - m_loupeTop) % skip == 0 &&
                 RenderFingerprint(false) == m_loupePrint;
    if (reuse) {
        shiftX = (left - m_loupeLeft) / skip * dupl;
        shiftY = (top - m_loupeTop) / skip * dupl;
        reuse = std::abs(shiftX) < W && std::abs(shiftY) < H;
    }
    m_loupeKept = false;
    // The black level the samples (a mosaic's or a three-shot picture's planes) still hold, taken
    // off once: none when the capture's quick correction already took it off the develop image.
    const int black = app.m_developBlackTaken != 0 ? 0 : LXBlackLeftIn(record);
    // A loupe kept from an earlier paint of the same region with the same samples is taken as it
    // was drawn; otherwise it is drawn, and kept.
    KeptLoupe* kept = nullptr;
    if (!reuse && banded && m_mayReuse && app.m_zoomLevel != m_loupeRung) {
        keptKey = KeptLoupeKey(full, left, top, width, height, black);
        const auto found = std::find_if(m_keptLoupes.begin(), m_keptLoupes.end(), [keptKey, W, H](const KeptLoupe& k) {
            return keptKey != 0 && k.key == keptKey && k.greyBytes == W * H && k.colourBytes == 3 * W * H;
        });
        kept = found != m_keptLoupes.end() ? &*found : nullptr;
    }
    if (reuse)
        m_loupeHolds = 0;  // its pixels are moved along; they are no longer the loupe it held
    else
        StashHeldLoupe(loupe, kept);
    // What a render writes is not emptied before it: the banded renders write every grey pixel
    // of the loupe that the region's sites cover (from its top left corner, whatever the
    // orientation), the colour render every colour pixel there too; only the pixels outside are
    // emptied, rather than all 1.6 MB on the main thread before every render.
    SetupEightBit(loupe, W, H, true, false);
    if (!reuse) {
        const int sitesAcross = (width - 1) / skip + 1, sitesDown = (height - 1) / skip + 1;
        const bool across = orientation == 1 || orientation == 2;
        int coverW = 0, coverH = 0;
        if (banded) {
            coverW = std::min((across ? sitesDown : sitesAcross) * dupl, W);
            coverH = std::min((across ? sitesAcross : sitesDown) * dupl, H);
        }
        EmptyOutside(loupe.m_pixels, Stride(loupe.m_pixelBytes, H), 1, W, H, coverW, coverH);
        if (eightBit)
            coverW = coverH = 0;
        EmptyOutside(loupe.m_colourPixels, Stride(loupe.m_colourBytes, H), 3, W, H, coverW, coverH);
    }
    if (!grey) {
        loupe.m_bits = 24;
        loupe.m_samplesPerPixel = 3;
    }
    full.m_visX0 = static_cast<std::int16_t>(left);
    full.m_visY0 = static_cast<std::int16_t>(top);
    full.m_visX1 = static_cast<std::int16_t>(left + width - 1);
    full.m_visY1 = static_cast<std::int16_t>(top + height - 1);
    full.m_step = static_cast<std::int16_t>(app.m_zephSkip);
    full.m_zoom = static_cast<std::int16_t>(app.m_zephDupl);
    full.m_orientation = static_cast<std::int16_t>(orientation);
    loupe.SetupBitmapInfo(eightBit);

    const LXlutBlock& luts = app.m_developLuts;
    const int separation = app.m_separationMode;
    const auto drawBanded = [&](const LXsampleView& source, const LXdisplayView& output,
                                const std::function<void(int, int)>& drawn) {
        UpdateUnitMosaic(record);
        std::int32_t cells[2][2];
        std::memcpy(cells, record.a2ptypeUnitMosaic, sizeof cells);
        // The colour path's plan for these tables, made once for every band.
        const LXcolourRows plan = LXPlanColourRows(luts);
        RenderInBands(
            source, output,
            [&luts, &cells, &plan, eightBit, separation, black](LXsampleView band, LXdisplayView part) {
                RenderDisplayMosaic(band, part, cells, luts, !eightBit, eightBit ? separation : 0, black, &plan);
            },
            drawn);
    };
    // The loupe drawn afresh in bands of its rows (no quarter turn) is stretched onto the canvas
    // with them: in the task that drew a band, its rows are converted through the monitor's
    // profile and the canvas rows that show them are written, so that the render is one job of
    // the band workers rather than three, each waiting for its slowest worker.
    const bool colourStretch = loupe.m_bits == 24 && !eightBit;
    if (colourStretch) {
        SelectPictureProfile();
    } else {
        loupe.SetupBitmapInfo(true);
        PreparePalette(loupe);
    }
    StretchRun run;
    const bool stretchWithBands =
        raw && banded && !reuse && kept == nullptr && orientation != 1 && orientation != 2 &&
        (colourStretch ? PrepareColourStretch(loupe.m_colourPixels, Stride(loupe.m_colourBytes, H), W, H, true, run)
                       : PrepareGreyStretch(loupe, loupe.m_pixels, Stride(loupe.m_pixelBytes, H), W, H, run));
    const auto stretchRows = [this, &run](int first, int end) {
        if (m_colourRows.later)
            ConvertStretchRows(first, end);
        const std::vector<int>& rows = run.map.rows;
        StretchRows(run, static_cast<int>(std::lower_bound(rows.begin(), rows.end(), first) - rows.begin()),
                    static_cast<int>(std::lower_bound(rows.begin(), rows.end(), end) - rows.begin()));
    };
    if (reuse) {
        ShiftLoupe(loupe, shiftX, shiftY);
        // The columns, then the rows that came in: loupe pixels [first, first + count) of a
        // side show the samples from region pixel first / dupl x skip on.
        const LXsampleView whole = LXSampleViewOf(full);
        const LXdisplayView output = LXDisplayViewOf(loupe);
        const auto strip = [&](bool columns, int shift) {
            if (shift == 0)
                return;
            const int side = columns ? W : H;
            const int first = shift > 0 ? side - shift : 0, count = std::abs(shift);
            LXsampleView source = whole;
            LXdisplayView part = output;
            const std::size_t colourRow = output.ColourRow(), greyRow = output.GreyRow();
            const int start = (columns ? left : top) + first / dupl * skip;
            const int end = (columns ? left : top) + (first + count) / dupl * skip - 1;
            if (columns) {
                source.visX0 = start;
                source.visX1 = end;
                part.colour = output.colour ? output.colour + static_cast<std::size_t>(first) * 3 : nullptr;
                part.grey = output.grey ? output.grey + first : nullptr;
                part.width = count;
            } else {
                source.visY0 = start;
                source.visY1 = end;
                part.colour = output.colour ? output.colour + first * colourRow : nullptr;
                part.grey = output.grey ? output.grey + first * greyRow : nullptr;
                part.height = count;
                part.colourBytes = colourRow * count;
                part.greyBytes = greyRow * count;
            }
            drawBanded(source, part, {});
        };
        strip(true, shiftX);
        strip(false, shiftY);
        m_loupeKept = true;
        m_sourceMoves = true;
        m_sourceShiftX = shiftX;
        m_sourceShiftY = shiftY;
    } else if (!raw) {
        // A developed picture: its pixels are sampled as they are.
        if (!SampleLoupe(full, loupe))
            return false;
    } else if (banded) {
        if (kept != nullptr) {
            TakeKeptLoupe(*kept, loupe);
        } else if (stretchWithBands) {
            BeginStretch(run);
            const LXsampleView source = LXSampleViewOf(full);
            drawBanded(source, LXDisplayViewOf(loupe), stretchRows);
            // The rows below the bands (emptied before, where the region's sites end).
            const int drawnRows = std::min(((source.visY1 - source.visY0) / skip + 1) * dupl, H);
            stretchRows(std::max(drawnRows, 0), H);
            EndStretch(run);
            m_sourceMoves = false;
        } else {
            drawBanded(LXSampleViewOf(full), LXDisplayViewOf(loupe), {});
        }
        m_loupeKept = orientation == 0;
    } else if (!eightBit) {
        RenderDisplayRgbPlain(full, loupe, app.m_developLuts, black);
    } else if (IsTripleShot(record)) {
        RenderDisplaySeparation(full, loupe, app.m_developLuts, app.m_separationMode, black);
    } else {
        RenderDisplayMono(full, loupe, record, app.m_developLuts, black);
    }
    m_loupeLeft = left;
    m_loupeTop = top;
    if (!stretchWithBands) {
        if (colourStretch)
            StretchColour(loupe.m_colourPixels, Stride(loupe.m_colourBytes, loupe.m_height), loupe.m_width,
                          loupe.m_height);
        else
            StretchGrey(loupe, loupe.m_pixels, Stride(loupe.m_pixelBytes, loupe.m_height), loupe.m_width,
                        loupe.m_height);
    }
    m_scratchRestored = false;
    HoldLoupe(keptKey, loupe);
    m_loupeRung = app.m_zoomLevel;
    if (orientation != m_zephFlip) {
        ComputeGeometry();
        m_zephFlip = orientation;
        SyncScrollbars();
    }
    return true;
}

bool lxViewWindow::SampleLoupe(const LXimage& source, LXimage& loupe)
{
    const int spp = source.m_samplesPerPixel;
    const int bytes = std::max<int>(source.m_bytesPerSample, 1);
    const bool colour = spp == 3 && bytes == 1 && source.m_colourPixels != nullptr;
    const bool grey = spp == 1 && (bytes == 1 || bytes == 2) && source.m_pixels != nullptr;
    if (!colour && !grey)
        return false;
    const std::uint8_t* pixels = colour ? source.m_colourPixels : source.m_pixels;
    const std::size_t stride = Stride(colour ? source.m_colourBytes : source.m_pixelBytes, source.m_height);
    if (stride < static_cast<std::size_t>(source.m_width) * (colour ? 3 : bytes))
        return false;
    const int step = std::max<int>(source.m_step, 1), zoom = std::max<int>(source.m_zoom, 1);
    const int x0 = std::max<int>(source.m_visX0, 0), y0 = std::max<int>(source.m_visY0, 0);
    const int x1 = std::min<int>(source.m_visX1, source.m_width - 1), y1 = std::min<int>(source.m_visY1, source.m_height - 1);
    if (x1 < x0 || y1 < y0)
        return false;
    const int cols = (x1 - x0) / step + 1, rows = (y1 - y0) / step + 1;
    const std::size_t greyRow = Stride(loupe.m_pixelBytes, loupe.m_height);
    const std::size_t colourRow = Stride(loupe.m_colourBytes, loupe.m_height);
    if (grey) {
        loupe.m_bits = 8;
        loupe.m_samplesPerPixel = 1;
    }
    for (int i = 0; i < rows; ++i) {
        const std::uint8_t* row = pixels + static_cast<std::size_t>(y0 + i * step) * stride;
        for (int j = 0; j < cols; ++j) {
            int bx = 0, by = 0;
            LXOrientBlock(source.m_orientation, rows, cols, i, j, bx, by);
            const int ox = bx * zoom, oy = by * zoom;
            if (ox >= loupe.m_width || oy >= loupe.m_height)
                continue;
            const std::size_t at = static_cast<std::size_t>(x0 + j * step);
            std::uint8_t bgr[3];
            if (colour) {
                std::memcpy(bgr, row + at * 3, 3);
            } else {
                // 16-bit samples by their high byte, 8-bit ones as they are.
                bgr[0] = bgr[1] = bgr[2] = row[at * bytes + (bytes == 2 ? 1 : 0)];
            }
            const int w = std::min(zoom, loupe.m_width - ox), h = std::min(zoom, loupe.m_height - oy);
            for (int dy = 0; dy < h; ++dy) {
                std::uint8_t* g = loupe.m_pixels + (oy + dy) * greyRow + ox;
                std::uint8_t* c = loupe.m_colourPixels + (oy + dy) * colourRow + ox * 3;
                for (int dx = 0; dx < w; ++dx) {
                    g[dx] = colour ? static_cast<std::uint8_t>(0.59 * bgr[1] + 0.3 * bgr[2] + 0.11 * bgr[0]) : bgr[0];
                    std::memcpy(c + dx * 3, bgr, 3);
                }
            }
        }
    }
    return true;
}

bool lxViewWindow::RenderLive()
{
    LXApp& app = wxGetApp();
    LXimage* frame = app.m_liveImage;
    if (frame == nullptr || frame->m_pixels == nullptr)
        return false;
    const bool qhy = app.GetQHYCamera() != nullptr;
    PMTRS_STX* record = app.GetCurrentCamera().second;
    if (record == nullptr)
        return false;
    const int black = record->siLit4095LvlDark;
    m_fittedLast = false;
    FitGeometry(m_viewWidth, m_viewHeight, false);
    LXimage& view = app.m_displayImage;
    const int w = static_cast<int>(m_viewWidth), h = static_cast<int>(m_viewHeight);
    if (w <= 0 || h <= 0)
        return false;
    SetupEightBit(view, w, h, false, false);
    view.m_sampleStep = static_cast<std::int16_t>(m_liveStep);
    view.SetupBitmapInfo(true);
    if (!qhy) {
        if (!app.m_cameraLuts)
            return false;
        RenderDisplaySampled(view, *frame, *record, *app.m_cameraLuts, black);
    } else {
        // QHYCCD frames: one sample a pixel of 8 or 16 bits, every step-th of every step-th row.
        const int bytes = std::max<int>(frame->m_bytesPerSample, 1);
        if (frame->m_samplesPerPixel != 1 || (bytes != 1 && bytes != 2))
            return false;
        const int orientation = app.m_livePicture.m_header.m_orientation;
        const bool turned = orientation == 1 || orientation == 2;
        const int cols = turned ? h : w, rows = turned ? w : h;
        const std::size_t stride = static_cast<std::size_t>(frame->m_width) * bytes;
        for (int i = 0; i < rows; ++i) {
            const int fy = i * m_liveStep;
            if (fy >= frame->m_height)
                break;
            for (int j = 0; j < cols; ++j) {
                const int fx = j * m_liveStep;
                if (fx >= frame->m_width)
                    break;
                int bx = 0, by = 0;
                LXOrientBlock(orientation, rows, cols, i, j, bx, by);
                view.m_pixels[by * w + bx] = frame->m_pixels[fy * stride + fx * bytes + (bytes == 2 ? 1 : 0)];
            }
        }
    }
    PreparePalette(view);
    StretchGrey(view, view.m_pixels, static_cast<std::size_t>(w), w, h);
    return true;
}

bool lxViewWindow::LiveLoupeRegion(bool qhy)
{
    LXApp& app = wxGetApp();
    LXimage& frame = *app.m_liveImage;
    m_xPicture = qhy ? frame.m_width : static_cast<int>(m_fullWidth);
    m_yPicture = qhy ? frame.m_height : static_cast<int>(m_fullHeight);
    m_xUsable = m_xPicture - 4;
    m_yUsable = m_yPicture - 4;
    app.ChooseZoomLevel(m_xPicture, m_yPicture);
    const int P = app.m_applPane;
    m_xWindow = m_yWindow = std::max(app.m_zephSkip * P / std::max(app.m_zephDupl, 1), 1);
    m_xDisplay = m_yDisplay = P;
    if (app.m_zephZoomX < 0)
        app.m_zephZoomX = m_xPicture / 2;
    if (app.m_zephZoomY < 0)
        app.m_zephZoomY = m_yPicture / 2;
    // The region stays inside the frame, also when the frame is smaller than the region.
    int width = std::min(m_xWindow, m_xPicture), height = std::min(m_yWindow, m_yPicture);
    app.m_zephZoomX = std::clamp(app.m_zephZoomX, width / 2, std::max(m_xPicture - width / 2, width / 2));
    app.m_zephZoomY = std::clamp(app.m_zephZoomY, height / 2, std::max(m_yPicture - height / 2, height / 2));
    m_xLoupe = app.m_zephZoomX;
    m_yLoupe = app.m_zephZoomY;
    m_xBeg = std::clamp(m_xLoupe - width / 2, 0, std::max(m_xPicture - width, 0));
    m_yBeg = std::clamp(m_yLoupe - height / 2, 0, std::max(m_yPicture - height, 0));
    m_zephXoff = m_xBeg;
    m_zephYoff = m_yBeg;
    m_fittedLast = false;
    LoupeDestination(width, height);
    m_zephFlip = app.m_livePicture.m_header.m_orientation;
    frame.m_visX0 = static_cast<std::int16_t>(m_xBeg);
    frame.m_visY0 = static_cast<std::int16_t>(m_yBeg);
    frame.m_visX1 = static_cast<std::int16_t>(m_xBeg + width - 1);
    frame.m_visY1 = static_cast<std::int16_t>(m_yBeg + height - 1);
    frame.m_step = static_cast<std::int16_t>(app.m_zephSkip);
    frame.m_zoom = static_cast<std::int16_t>(app.m_zephDupl);
    return width > 0 && height > 0;
}

bool lxViewWindow::RenderLiveZoom()
{
    LXApp& app = wxGetApp();
    LXimage* frame = app.m_liveImage;
    PMTRS_STX* record = app.GetCurrentCamera().second;
    if (frame == nullptr || frame->m_pixels == nullptr || record == nullptr || !app.m_cameraLuts)
        return false;
    if (!LiveLoupeRegion(false))
        return false;
    frame->m_orientation = record->siDevelopFlip;
    m_loupeHolds = 0;  // the live frame is drawn into the loupe's buffers
    LXimage& loupe = app.m_loupeImage;
    SetupEightBit(loupe, m_xDisplay, m_yDisplay, true, true);

    // The overview: the camera's whole frame reduced to fit the loupe's side.
    LXimage& overview = app.m_overviewImage;
    m_cameraPixelsX = std::max<int>(record->siCntPxlsX, 1);
    m_cameraPixelsY = std::max<int>(record->siCntPxlsY, 1);
    m_overviewReduction =
        std::max(1, (std::max(m_cameraPixelsX, m_cameraPixelsY) + m_xDisplay - 1) / std::max(m_xDisplay, 1));
    const int ow = static_cast<int>(m_cameraPixelsX / m_overviewReduction) / 4 * 4;
    const int oh = static_cast<int>(m_cameraPixelsY / m_overviewReduction) / 4 * 4;
    SetupEightBit(overview, ow, oh, false, false);
    const bool turned = record->siDevelopFlip == 1 || record->siDevelopFlip == 2;
    app.m_livePicture.m_reducedWidth = static_cast<std::int16_t>(turned ? oh : ow);
    app.m_livePicture.m_reducedHeight = static_cast<std::int16_t>(turned ? ow : oh);
    loupe.SetupBitmapInfo(true);
    const bool drawOverview = app.m_overviewRefreshCount > 0;
    RenderDisplayZoomed(*frame, loupe, overview, *record, *app.m_cameraLuts, record->siLit4095LvlDark, drawOverview);
    if (app.m_overviewRefreshCount > 0 && !app.m_diagnosticRaw)
        --app.m_overviewRefreshCount;
    PreparePalette(loupe);
    StretchGrey(loupe, loupe.m_pixels, Stride(loupe.m_pixelBytes, loupe.m_height), loupe.m_width, loupe.m_height);
    ComputeGeometry();
    if (record->siDevelopFlip != m_zephFlip) {
        m_zephFlip = record->siDevelopFlip;
        SyncScrollbars();
    }
    return true;
}

bool lxViewWindow::RenderQHYZoom()
{
    LXApp& app = wxGetApp();
    LXimage* frame = app.m_liveImage;
    if (frame == nullptr || frame->m_pixels == nullptr)
        return false;
    if (!LiveLoupeRegion(true))
        return false;
    frame->m_orientation = app.m_livePicture.m_header.m_orientation;
    m_loupeHolds = 0;  // the live frame is drawn into the loupe's buffers
    LXimage& loupe = app.m_loupeImage;
    SetupEightBit(loupe, m_xDisplay, m_yDisplay, true, true);
    // The overview: the frame sampled by the live step, at the live preview's size.
    LXimage& overview = app.m_overviewImage;
    const int ow = static_cast<int>(m_viewWidth), oh = static_cast<int>(m_viewHeight);
    SetupEightBit(overview, std::max(ow, 1), std::max(oh, 1), false, false);
    const int bytes = std::max<int>(frame->m_bytesPerSample, 1);
    if (frame->m_samplesPerPixel == 1 && (bytes == 1 || bytes == 2)) {
        const std::size_t stride = static_cast<std::size_t>(frame->m_width) * bytes;
        for (int y = 0; y < oh; ++y)
            for (int x = 0; x < ow; ++x) {
                const int fx = x * m_liveStep, fy = y * m_liveStep;
                if (fx < frame->m_width && fy < frame->m_height)
                    overview.m_pixels[y * ow + x] = frame->m_pixels[fy * stride + fx * bytes + (bytes == 2 ? 1 : 0)];
            }
    }
    if (!SampleLoupe(*frame, loupe))
        return false;
    loupe.SetupBitmapInfo(true);
    PreparePalette(loupe);
    StretchGrey(loupe, loupe.m_pixels, Stride(loupe.m_pixelBytes, loupe.m_height), loupe.m_width, loupe.m_height);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Palette and colour

bool lxViewWindow::PreparePalette(LXimage& image)
{
    if (image.m_bitmapInfo == nullptr)
        return false;
    LXrgbQuad* colours = image.m_bitmapInfo->colors;
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        colours[i] = LXrgbQuad{v, v, v, 0};
    }
    LXApp& app = wxGetApp();
    if (!app.RangeMarksOn())
        return true;
    // The range set: seven first levels, seven last levels, then seven red, green, blue values.
    const std::uint16_t* r = app.m_meterRange;
    for (int k = 0; k < 7; ++k) {
        const int first = r[k], last = std::min<int>(r[7 + k], 255);
        for (int level = first; level <= last; ++level)
            colours[level] = LXrgbQuad{static_cast<std::uint8_t>(r[28 + k]), static_cast<std::uint8_t>(r[21 + k]),
                                       static_cast<std::uint8_t>(r[14 + k]), 0};
    }
    return true;
}

void lxViewWindow::SelectPictureProfile()
{
    const bool lab = m_picture != nullptr && m_picture->m_header.m_kind == 8;
    m_colour = m_applyIcm ? &LXAppDisplayColour(lab ? LXViewSpace::AdobeRgb : LXViewSpace::Srgb) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// The one stretch of a paint

namespace {

// Canvas pixels a band of the stretch writes: enough that handing a band to a worker costs
// little beside it, few enough that every worker gets some of a pane's rows.
constexpr int kStretchPixelsPerBand = 32768;

// The move t of a stretch's canvas for a source moved by s pixels: the canvas pixel c then shows
// what pixel c + t showed, map[c + t] == map[c] + s wherever both lie in the map. False when no
// such move keeps any pixel.
bool CanvasMove(const std::vector<int>& map, int s, int& t)
{
    t = 0;
    const int n = static_cast<int>(map.size());
    if (s == 0 || n == 0)
        return n > 0;
    const int a = std::abs(s);
    int step = 1;
    while (step < n && map[step] != map[0] + a)
        ++step;
    if (step >= n)
        return false;
    for (int c = 0; c + step < n; ++c)
        if (map[c + step] != map[c] + a)
            return false;
    t = s > 0 ? step : -step;
    return true;
}

}  // namespace

bool lxViewWindow::MakeStretchMap(int imageW, int imageH, StretchMap& map) const
{
    const double srcW = m_srcXlen, srcH = m_srcYlen;
    const int dstX = m_dstXoff, dstY = m_dstYoff, dstW = m_dstXlen, dstH = m_dstYlen;
    if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0 || imageW <= 0 || imageH <= 0)
        return false;
    map.dx0 = std::max(dstX, 0);
    map.dy0 = std::max(dstY, 0);
    const int dx1 = std::min(dstX + dstW, m_xClient), dy1 = std::min(dstY + dstH, m_yClient);
    map.dw = dx1 - map.dx0;
    map.dh = dy1 - map.dy0;
    if (map.dw <= 0 || map.dh <= 0)
        return false;
    map.columns.resize(map.dw);
    map.rows.resize(map.dh);
    const int sx0 = static_cast<int>(m_srcXoff), sy0 = static_cast<int>(m_srcYoff);
    const int sw = static_cast<int>(srcW), sh = static_cast<int>(srcH);
    for (int i = 0; i < map.dw; ++i) {
        const int s = sx0 + static_cast<int>(static_cast<std::int64_t>(map.dx0 + i - dstX) * sw / dstW);
        map.columns[i] = std::clamp(s, 0, imageW - 1);
    }
    for (int i = 0; i < map.dh; ++i) {
        const int s = sy0 + static_cast<int>(static_cast<std::int64_t>(map.dy0 + i - dstY) * sh / dstH);
        map.rows[i] = std::clamp(s, 0, imageH - 1);
    }
    return true;
}

void lxViewWindow::BeginStretch(StretchRun& run)
{
    // The canvas of the last render moves with the source when that render's stretch had the
    // same map and nothing was drawn over it; the two rows of the pane's edge at the top never
    // move into the picture.
    const StretchMap& map = run.map;
    // Only the height changed, and the last render's stretch wrote the same map into rows the
    // canvas kept: the picture is there as it is.
    if (m_heightOnly && !m_overlaysDrawn && map == m_drawnMap && m_paint.KeptRows() >= map.dy0 + map.dh) {
        run.moves = true;
        run.tx = run.ty = 0;
        return;
    }
    ++m_stretches;
    int tx = 0, ty = 0;
    run.moves = m_sourceMoves && m_paint.Kept() && !m_overlaysDrawn && map == m_drawnMap &&
                CanvasMove(map.columns, m_sourceShiftX, tx) && CanvasMove(map.rows, m_sourceShiftY, ty) &&
                std::abs(tx) < map.dw && std::abs(ty) < map.dh;
    run.tx = run.moves ? tx : 0;
    run.ty = run.moves ? ty : 0;
    if (!run.moves || (tx == 0 && ty == 0))
        return;
    const int from = std::max(tx, 0), to = std::max(-tx, 0);
    const std::size_t count = static_cast<std::size_t>(map.dw - std::abs(tx));
    const auto move = [&](int r) {
        const int was = r + ty;
        if (was >= 0 && was < map.dh && map.dy0 + was >= 2)
            std::memmove(m_paint.Row(map.dy0 + r) + map.dx0 + to, m_paint.Row(map.dy0 + was) + map.dx0 + from,
                         count * sizeof(std::uint32_t));
    };
    if (ty >= 0)
        for (int r = 0; r < map.dh; ++r)
            move(r);
    else
        for (int r = map.dh - 1; r >= 0; --r)
            move(r);
}

void lxViewWindow::StretchRows(const StretchRun& run, int first, int end)
{
    // A row moved along with the canvas gets only the columns that came in; any other row is
    // written whole, and a repeated source row is a copy of the row above (never the first row
    // given: the row above may be another thread's).
    const StretchMap& map = run.map;
    const auto keptRow = [&](int r) {
        const int was = r + run.ty;
        return run.moves && was >= 0 && was < map.dh && map.dy0 + was >= 2;
    };
    int lastWhole = -1;  // the last row written whole
    for (int r = first; r < end; ++r) {
        std::uint32_t* out = m_paint.Row(map.dy0 + r) + map.dx0;
        if (keptRow(r)) {
            if (run.tx > 0)
                run.span(map, r, out, map.dw - run.tx, map.dw);
            else if (run.tx < 0)
                run.span(map, r, out, 0, -run.tx);
            continue;
        }
        if (lastWhole == r - 1 && r > first && map.rows[r] == map.rows[r - 1])
            std::memcpy(out, m_paint.Row(map.dy0 + r - 1) + map.dx0, static_cast<std::size_t>(map.dw) * 4);
        else
            run.span(map, r, out, 0, map.dw);
        lastWhole = r;
    }
}

void lxViewWindow::EndStretch(const StretchRun& run)
{
    m_drawnMap = run.map;
    m_stretched = true;
}

void lxViewWindow::Stretch(StretchRun& run)
{
    BeginStretch(run);
    // The rows are written in bands of the canvas spread over the band workers.
    const int bandRows = std::max(kStretchPixelsPerBand / std::max(run.map.dw, 1), 1);
    LXRunBands((run.map.dh + bandRows - 1) / bandRows, [&](int band) {
        StretchRows(run, band * bandRows, std::min(run.map.dh, (band + 1) * bandRows));
    });
    EndStretch(run);
}

void lxViewWindow::FillBackground()
{
    const StretchMap& m = m_drawnMap;
    const bool drawn = m_stretched && m.dw > 0 && m.dh > 0;
    // Around the same rectangle of the last render, with nothing drawn over it since, the
    // background is still there.
    const std::array<int, 4> around = drawn ? std::array<int, 4>{m.dx0, m.dy0, m.dw, m.dh} : std::array<int, 4>{};
    // Kept rows of a canvas made taller or shorter have it too; the rows below them get it.
    const bool same = !m_overlaysDrawn && m_filledAround == around;
    const int from = !same ? 0 : m_paint.Kept() ? m_yClient : m_paint.KeptRows();
    m_filledAround = around;
    for (int y = from; y < m_yClient; ++y) {
        std::uint32_t* row = m_paint.Row(y);
        if (!drawn || y < m.dy0 || y >= m.dy0 + m.dh) {
            std::fill_n(row, m_xClient, kBackground);
            continue;
        }
        std::fill_n(row, m.dx0, kBackground);
        std::fill(row + m.dx0 + m.dw, row + m_xClient, kBackground);
    }
}

bool lxViewWindow::PrepareGreyStretch(const LXimage& image, const std::uint8_t* buffer, std::size_t stride, int width,
                                      int height, StretchRun& run)
{
    if (buffer == nullptr || image.m_bitmapInfo == nullptr || stride < static_cast<std::size_t>(width) ||
        !MakeStretchMap(width, height, run.map))
        return false;
    std::array<std::uint32_t, 256> palette;
    for (int i = 0; i < 256; ++i) {
        const LXrgbQuad& q = image.m_bitmapInfo->colors[i];
        palette[i] = LXPaintBitmap::Rgb(q.red, q.green, q.blue);
    }
    run.span = [buffer, stride, palette](const StretchMap& map, int r, std::uint32_t* out, int c0, int c1) {
        const std::uint8_t* in = buffer + map.rows[r] * stride;
        for (int c = c0; c < c1; ++c)
            out[c] = palette[in[map.columns[c]]];
    };
    return true;
}

void lxViewWindow::StretchGrey(const LXimage& image, const std::uint8_t* buffer, std::size_t stride, int width, int height)
{
    StretchRun run;
    if (!PrepareGreyStretch(image, buffer, stride, width, height, run))
        return;
    Stretch(run);
    m_sourceMoves = false;
}

bool lxViewWindow::PrepareColourStretch(const std::uint8_t* buffer, std::size_t stride, int width, int height,
                                        bool convertLater, StretchRun& run)
{
    m_colourRows = ColourRows{};
    StretchMap& map = run.map;
    if (buffer == nullptr || stride < static_cast<std::size_t>(width) * 3 || !MakeStretchMap(width, height, map))
        return false;
    // Colour management works on the source pixels that are drawn (at most the view's pane).
    const std::uint8_t* source = buffer;
    std::size_t sourceStride = stride;
    int firstColumn = 0, firstRow = 0;
    if (m_applyIcm && m_colour != nullptr && m_colour->Active()) {
        firstColumn = map.columns.front();
        firstRow = map.rows.front();
        const int w = map.columns.back() - firstColumn + 1, h = map.rows.back() - firstRow + 1;
        const std::size_t row = static_cast<std::size_t>(w) * 3;
        const ScratchOf of{buffer, stride, firstColumn, firstRow, w, h, m_colour};
        const int dx = m_sourceShiftX, dy = m_sourceShiftY;
        m_colourRows = ColourRows{buffer, stride, firstColumn, firstRow, w, h, false};
        if (m_sourceMoves && of == m_scratchOf && std::abs(dx) < w && std::abs(dy) < h) {
            // The source moved by (dx, dy) with the loupe: the converted pixels move along and
            // only the columns and rows that came in are converted.
            const std::size_t keep = static_cast<std::size_t>(w - std::abs(dx)) * 3;
            const auto move = [&](int y) {
                std::memmove(m_scratch.data() + y * row + std::max(-dx, 0) * 3,
                             m_scratch.data() + (y + dy) * row + std::max(dx, 0) * 3, keep);
            };
            if (dy >= 0)
                for (int y = 0; y + dy < h; ++y)
                    move(y);
            else
                for (int y = h - 1; y + dy >= 0; --y)
                    move(y);
            const std::uint8_t* in = buffer + firstRow * stride + firstColumn * 3;
            if (dx != 0) {
                const int x0 = dx > 0 ? w - dx : 0, n = std::abs(dx);
                m_colour->ApplyRows(in + x0 * 3, stride, m_scratch.data() + x0 * 3, row, n, h);
            }
            if (dy != 0) {
                const int y0 = dy > 0 ? h - dy : 0, n = std::abs(dy);
                m_colour->ApplyRows(in + y0 * stride, stride, m_scratch.data() + y0 * row, row, w, n);
            }
        } else if (m_scratchRestored && of == m_scratchOf && m_scratch.size() == static_cast<std::size_t>(h) * row) {
            // The kept loupe's pixels as they were converted then: the scratch holds them.
        } else {
            m_scratch.resize(static_cast<std::size_t>(h) * row);
            if (convertLater)
                m_colourRows.later = true;
            else
                ConvertStretchRows(firstRow, firstRow + h);
        }
        m_scratchOf = of;
        source = m_scratch.data();
        sourceStride = row;
    } else {
        m_scratchOf = ScratchOf{};
    }
    // Where each canvas column's pixel starts in a source row, worked out once.
    auto at = std::make_shared<std::vector<std::size_t>>(map.columns.size());
    for (std::size_t c = 0; c < at->size(); ++c)
        (*at)[c] = static_cast<std::size_t>(map.columns[c] - firstColumn) * 3;
    // The columns whose pixel is read as one four-byte word (blue, green, red and the next
    // pixel's first byte): all but those whose fourth byte would lie past the end of a source row.
    static_assert(std::endian::native == std::endian::little, "the source's pixels are read as little-endian words");
    const int wordColumns = sourceStride < 4 ? 0
                                             : static_cast<int>(std::upper_bound(at->begin(), at->end(), sourceStride - 4) -
                                                                at->begin());
    run.span = [source, sourceStride, firstRow, at, wordColumns](const StretchMap& map, int r, std::uint32_t* out,
                                                                 int c0, int c1) {
        const std::uint8_t* in = source + (map.rows[r] - firstRow) * sourceStride;
        const std::size_t* offsets = at->data();
        const int words = std::clamp(wordColumns, c0, c1);
        for (int c = c0; c < words; ++c) {
            // The word's low three bytes are blue, green and red, where the canvas holds them.
            std::uint32_t bgr;
            std::memcpy(&bgr, in + offsets[c], 4);
            out[c] = LXPaintBitmap::Rgb(0, 0, 0) | (bgr & 0xFFFFFFu);
        }
        for (int c = words; c < c1; ++c) {
            const std::uint8_t* p = in + offsets[c];
            out[c] = LXPaintBitmap::Rgb(p[2], p[1], p[0]);
        }
    };
    return true;
}

void lxViewWindow::ConvertStretchRows(int first, int end)
{
    const ColourRows& c = m_colourRows;
    first = std::max(first, c.firstRow);
    end = std::min(end, c.firstRow + c.height);
    if (first >= end || c.buffer == nullptr)
        return;
    const std::size_t row = static_cast<std::size_t>(c.width) * 3;
    m_colour->ApplyRows(c.buffer + first * c.stride + c.firstColumn * 3, c.stride,
                        m_scratch.data() + (first - c.firstRow) * row, row, c.width,
                        end - first);
}

void lxViewWindow::StretchColour(const std::uint8_t* buffer, std::size_t stride, int width, int height)
{
    StretchRun run;
    if (!PrepareColourStretch(buffer, stride, width, height, false, run))
        return;
    Stretch(run);
    m_sourceMoves = false;
}

// ---------------------------------------------------------------------------------------------
// Crop boxes

void lxViewWindow::DrawCropOverlay(LXCropBoxTool* tool, int x, int y, int width, int height, bool grey)
{
    LXApp& app = wxGetApp();
    const int x0 = static_cast<int>(x * app.m_viewZoomX) + m_dstXoff;
    const int y0 = static_cast<int>(y * app.m_viewZoomY) + m_dstYoff;
    const int w = std::min(static_cast<int>(width * app.m_viewZoomX), m_dstXlen - 1);
    const int h = std::min(static_cast<int>(height * app.m_viewZoomY), m_dstYlen - 1);
    const int x1 = x0 + w, y1 = y0 + h;
    m_cropHits = LXboxHits{x0, y0, x1, y1, (x0 + x1) / 2, (y0 + y1) / 2};
    m_haveStoredCrop = true;

    LXimage& view = app.m_displayImage;
    if (grey) {
        PreparePalette(view);
        StretchGrey(view, view.m_pixels, Stride(view.m_pixelBytes, view.m_height), view.m_width, view.m_height);
    } else {
        SelectPictureProfile();
        StretchColour(view.m_colourPixels, Stride(view.m_colourBytes, view.m_height), view.m_width, view.m_height);
    }
    if (tool == nullptr || !tool->MaskOutside())
        return;
    // Black outside the box, within the picture's rectangle.
    const std::uint32_t black = LXPaintBitmap::Rgb(0, 0, 0);
    const int left = std::max(m_dstXoff, 0), right = std::min(m_dstXoff + m_dstXlen, m_xClient);
    const int top = std::max(m_dstYoff, 0), bottom = std::min(m_dstYoff + m_dstYlen, m_yClient);
    for (int row = top; row < bottom; ++row) {
        std::uint32_t* line = m_paint.Row(row);
        if (row < y0 || row >= y1) {
            if (right > left)
                std::fill(line + left, line + right, black);
            continue;
        }
        const int a = std::clamp(x0, left, right), b = std::clamp(x1, left, right);
        std::fill(line + left, line + a, black);
        std::fill(line + b, line + right, black);
    }
}

void lxViewWindow::DrawStoredCrop()
{
    LXpicture* picture = m_picture;
    if (picture == nullptr || picture->m_header.m_params == nullptr)
        return;
    const PMTRS_STX& r = *picture->m_header.m_params;
    const double W = picture->m_header.m_width, H = picture->m_header.m_height;
    const double w = std::max(m_viewWidth, 1.0), h = std::max(m_viewHeight, 1.0);
    const bool turned = r.siDevelopFlip == 1 || r.siDevelopFlip == 2;
    const double sx = turned ? W / h : W / w, sy = turned ? H / w : H / h;
    int x = static_cast<int>(r.xCropOff / sx), y = static_cast<int>(r.yCropOff / sy);
    int width = static_cast<int>(r.xCropLen * r.xyScale / sx), height = static_cast<int>(r.yCropLen * r.xyScale / sy);
    const int vw = static_cast<int>(m_viewWidth), vh = static_cast<int>(m_viewHeight);
    switch (r.siDevelopFlip) {
    case 1: {
        const int nx = y, ny = vh - x - width;
        x = nx;
        y = ny;
        std::swap(width, height);
        break;
    }
    case 2: {
        const int nx = vw - y - height, ny = x;
        x = nx;
        y = ny;
        std::swap(width, height);
        break;
    }
    case 4:
        x = vw - x - width;
        y = vh - y - height;
        break;
    default:
        break;
    }
    x = std::max(x, 0);
    y = std::max(y, 0);
    const LXimage& view = wxGetApp().m_displayImage;
    const bool grey = IsGreyPicture(r) || wxGetApp().m_separationMode != 0 || view.m_bits != 24;
    DrawCropOverlay(m_cropTool, x, y, width, height, grey);
}

// ---------------------------------------------------------------------------------------------
// Overlays

void lxViewWindow::CopyMeterBox()
{
    LXApp& app = wxGetApp();
    const LXimage& view = app.m_displayImage;
    const int W = view.m_width, H = view.m_height;
    if (W <= 0 || H <= 0)
        return;
    LXcropRect box = app.m_meterRect;
    if (box.m_fullWidth <= 0 || box.m_fullHeight <= 0 || box.m_width <= 0 || box.m_height <= 0) {
        // No box placed yet: the middle half of the picture.
        box = LXcropRect{static_cast<std::int16_t>(W / 4), static_cast<std::int16_t>(H / 4),
                         static_cast<std::int16_t>(W / 2), static_cast<std::int16_t>(H / 2),
                         static_cast<std::int16_t>(W), static_cast<std::int16_t>(H), 0};
        app.m_meterRect = box;
    }
    int x = box.m_x * W / box.m_fullWidth, w = box.m_width * W / box.m_fullWidth;
    int y = box.m_y * H / box.m_fullHeight, h = box.m_height * H / box.m_fullHeight;
    w = std::min(w, W);
    h = std::min(h, H);
    if (x + w > W)
        x = W - w;
    if (y + h > H)
        y = H - h;
    x = std::max(x, 0);
    y = std::max(y, 0);
    app.m_displayMeterBox = LXcropRect{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                                       static_cast<std::int16_t>(w), static_cast<std::int16_t>(h),
                                       static_cast<std::int16_t>(W), static_cast<std::int16_t>(H), box.m_orientation};
}

void lxViewWindow::DrawOverlays()
{
    LXApp& app = wxGetApp();
    const bool meter = app.m_rangeOn && app.m_meterBox && app.m_zoomLevel == 0;
    const bool crop = (app.m_cropShown || (app.m_cropBoxShown && !app.m_rangeOn)) && app.m_zoomLevel == 0 &&
                      m_haveStoredCrop;
    if (!meter && !crop && !app.m_gridShown)
        return;
    m_overlaysDrawn = true;
    wxMemoryDC dc(m_paint.Bitmap());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetFont(wxFont(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
    dc.SetTextForeground(wxColour(225, 225, 225));
    dc.SetTextBackground(*wxBLACK);
    dc.SetPen(m_pens[0]);
    dc.SetBrush(m_brushes[0]);
    if (meter)
        DrawMeterBox(dc);
    if (crop) {
        const LXboxHits& b = m_cropHits;
        dc.SetPen(m_pens[1]);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(b.x0, b.y0, b.x1 - b.x0 + 1, b.y1 - b.y0 + 1);
        if (app.m_cropShown) {
            dc.SetBrush(m_brushes[1]);
            const int xs[3] = {b.x0, b.xMid - 4, b.x1 - 8};
            const int ys[3] = {b.y0, b.yMid - 4, b.y1 - 8};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    if (i != 1 || j != 1)
                        dc.DrawRectangle(xs[i], ys[j], 9, 9);
        }
    }
    if (app.m_gridShown)
        DrawGrid(dc);
    dc.SelectObject(wxNullBitmap);
}

void lxViewWindow::DrawMeterBox(wxDC& dc)
{
    LXApp& app = wxGetApp();
    const LXcropRect& box = app.m_displayMeterBox;
    const int x0 = static_cast<int>(box.m_x * app.m_viewZoomX + m_dstXoff);
    const int y0 = static_cast<int>(box.m_y * app.m_viewZoomY + m_dstYoff);
    const int x1 = x0 + static_cast<int>(box.m_width * app.m_viewZoomX);
    const int y1 = y0 + static_cast<int>(box.m_height * app.m_viewZoomY);
    dc.SetPen(m_pens[0]);
    dc.DrawLine(x0, y0, x1, y0);
    dc.DrawLine(x1, y0, x1, y1);
    dc.DrawLine(x1, y1, x0, y1);
    dc.DrawLine(x0, y1, x0, y0);
    dc.SetPen(m_pens[2]);
    dc.SetBrush(m_brushes[0]);
    const int midX = (x0 + x1 + 1) / 2 - 4, midY = (y0 + y1 + 1) / 2 - 4;
    const int xs[3] = {x0, midX, x1 - 8};
    const int ys[3] = {y0, midY, y1 - 8};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (i != 1 || j != 1)
                dc.DrawRectangle(xs[i], ys[j], 10, 10);
    m_meterHits = LXboxHits{x0, y0, x1, y1, midX + 4, midY + 4};
}

void lxViewWindow::DrawGrid(wxDC& dc)
{
    LXApp& app = wxGetApp();
    if (m_picture == nullptr)
        return;
    const int W = app.m_livePreview ? static_cast<int>(m_fullWidth) : m_picture->m_header.m_width;
    const int H = app.m_livePreview ? static_cast<int>(m_fullHeight) : m_picture->m_header.m_height;
    if (W <= 0 || H <= 0)
        return;
    // The spacing: an entry of the list of grid sizes, whole millimetres at the preferences'
    // resolution. An index outside the list draws no grid.
    const int index = app.m_gridSizeIndex;
    if (index < 0 || static_cast<std::size_t>(index) >= app.m_gridSizes.size())
        return;
    long millimetres = 0;
    if (!app.m_gridSizes[index].ToLong(&millimetres) || millimetres <= 0)
        return;
    const int f = app.LengthToPixels(static_cast<double>(millimetres), -1, 2);
    const int colour = app.m_gridColorIndex;
    const int solid = colour == 1 ? 3 : colour == 2 ? 4 : colour == 3 ? 5 : 2;

    if (app.m_zoomLevel == 0) {
        m_gridXinc = m_gridYinc = f * std::max(m_dstXlen, m_dstYlen) / std::max(W, H);
        m_gridXmid = m_dstXlen / 2;
        m_gridYmid = m_dstYlen / 2;
    } else {
        const double loupe = static_cast<double>(app.m_zephSkip) / std::max(app.m_zephDupl, 1);
        const double w = app.m_applPane * loupe;
        m_gridXinc = static_cast<int>(f * m_dstXlen / w);
        m_gridYinc = static_cast<int>(f * m_dstYlen / w);
        int mx = static_cast<int>(m_dstXlen / w * (W * 0.5 - m_zephXoff) + 0.5);
        int my = static_cast<int>(m_dstYlen / w * (H * 0.5 - m_zephYoff) + 0.5);
        switch (m_picture->m_header.m_orientation) {
        case 1: {
            const int nx = my, ny = m_dstXlen - mx;
            mx = nx;
            my = ny;
            break;
        }
        case 2: {
            const int nx = m_dstYlen - my, ny = mx;
            mx = nx;
            my = ny;
            break;
        }
        case 4:
            mx = m_dstXlen - mx;
            my = m_dstYlen - my;
            break;
        default:
            break;
        }
        m_gridXmid = mx;
        m_gridYmid = my;
    }
    if (app.m_livePreview && app.focusBinning > 1) {
        m_gridXinc /= app.focusBinning;
        m_gridYinc /= app.focusBinning;
    }
    if (m_dstXlen <= 0 || m_dstYlen <= 0 || m_gridXinc <= 0 || m_gridYinc <= 0)
        return;

    const int ox = m_dstXoff, oy = m_dstYoff, xl = m_dstXlen, yl = m_dstYlen;
    dc.SetPen(m_pens[solid]);
    for (int k = 1; m_gridYmid + k * m_gridYinc < yl; ++k)
        dc.DrawLine(ox, oy + m_gridYmid + k * m_gridYinc, ox + xl, oy + m_gridYmid + k * m_gridYinc);
    for (int k = 1; m_gridYmid - k * m_gridYinc >= 0; ++k)
        dc.DrawLine(ox, oy + m_gridYmid - k * m_gridYinc, ox + xl, oy + m_gridYmid - k * m_gridYinc);
    for (int k = 1; m_gridXmid + k * m_gridXinc < xl; ++k)
        dc.DrawLine(ox + m_gridXmid + k * m_gridXinc, oy, ox + m_gridXmid + k * m_gridXinc, oy + yl);
    for (int k = 1; m_gridXmid - k * m_gridXinc >= 0; ++k)
        dc.DrawLine(ox + m_gridXmid - k * m_gridXinc, oy, ox + m_gridXmid - k * m_gridXinc, oy + yl);
    // The centre lines: solid to one spacing from the middle, dotted across the middle.
    if (m_gridYmid >= 0 && m_gridYmid < yl) {
        const int y = oy + m_gridYmid;
        const int a = std::clamp(m_gridXmid - m_gridXinc, 0, xl), b = std::clamp(m_gridXmid + m_gridXinc, 0, xl);
        dc.SetPen(m_pens[solid]);
        dc.DrawLine(ox, y, ox + a, y);
        dc.DrawLine(ox + b, y, ox + xl, y);
        dc.SetPen(m_pens[solid + 4]);
        dc.DrawLine(ox + a, y, ox + b, y);
    }
    if (m_gridXmid >= 0 && m_gridXmid < xl) {
        const int x = ox + m_gridXmid;
        const int a = std::clamp(m_gridYmid - m_gridYinc, 0, yl), b = std::clamp(m_gridYmid + m_gridYinc, 0, yl);
        dc.SetPen(m_pens[solid]);
        dc.DrawLine(x, oy, x, oy + a);
        dc.DrawLine(x, oy + b, x, oy + yl);
        dc.SetPen(m_pens[solid + 4]);
        dc.DrawLine(x, oy + a, x, oy + b);
    }
}
