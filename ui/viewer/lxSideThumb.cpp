#include "ui/viewer/lxSideThumb.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <list>
#include <unordered_map>
#include <vector>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "ground/records/PMTRS_STX.h"
#include "ground/platform/LXNarrowText.h"
#include "ui/viewer/LXDisplayColour.h"
#include "ui/viewer/LXFingerprint.h"

namespace {

const wxColour kBack(225, 225, 225);
const wxColour kCurrent(255, 128, 128);
const wxColour kMarked(128, 255, 128);
const wxColour kUndeveloped(0, 0, 255);
const wxColour kThumbLabelText(92, 92, 92);
const wxColour kNotSavedText(200, 0, 0);

bool Blocked()
{
    const LXApp& app = wxGetApp();
    return app.m_pictureRereading != 0 || app.m_pictureListLocked != 0;
}

// Edge of a stored square thumbnail: its buffer holds edge x edge x 3 bytes (grey thumbnails
// use the first edge x edge of them). 0 when the buffer fits no square.
int ThumbnailEdge(const LXpicture& p)
{
    if (p.m_thumbnail == nullptr || p.m_thumbBytes <= 0)
        return 0;
    const int edge = static_cast<int>(std::lround(std::sqrt(p.m_thumbBytes / 3.0)));
    if (edge > 0 && static_cast<std::int64_t>(edge) * edge * 3 <= p.m_thumbBytes)
        return edge;
    return 0;
}

bool IsUndeveloped(const LXpicture& p)
{
    if (!IsPictureName(LXLoadNarrow(p.m_extension)))
        return false;
    // A picture without a parameter record (a developed TIFF) has nothing to develop.
    if (p.m_header.m_params == nullptr || p.m_header.m_hasParams == 0)
        return false;
    const wxString processed = LXLoadNarrow(p.m_header.m_fileSettings.processedPath);
    return processed.empty() || !wxFileName::FileExists(processed);
}

// The picture's file is on the disk (else its caption says "not saved" or "missing").
bool Saved(const LXpicture& p)
{
    const wxString path = LXLoadNarrow(p.m_path);
    return !path.empty() && wxFileName::FileExists(path);
}

// A picture without its file is a capture not written yet when it still holds its frame (it
// could not be named or handed on), or when it is a capture and the saving thread still has work
// (it may wait there for disk space). Any other picture's file was there and has been removed or
// moved outside the program.
bool WaitsToBeSaved(const LXpicture& p)
{
    return p.m_frameImage != nullptr || (p.m_captureNumber > 0 && wxGetApp().m_savingPending != 0);
}

// A file name without its extension.
wxString BaseName(const LXpicture& p)
{
    wxString name = LXLoadNarrow(p.m_fileName);
    const std::size_t dot = name.rfind('.');
    if (dot != wxString::npos && dot > 0)
        name.Truncate(dot);
    return name;
}

}  // namespace

// The monochrome rule of the displays: grey for a monochrome camera, a monochrome develop or a
// diagnostic picture, unless it completes a three-shot colour capture.
bool LXShownGrey(const LXpicture& p)
{
    const PMTRS_STX* r = p.m_header.m_params;
    if (r == nullptr)
        return false;
    const bool triple = r->shotTotal == 3 && r->shotCount == 3 && r->tripleShot != 0;
    return (r->siCameraMono != 0 || r->siDevelopMono != 0 || r->diagBytes != 0) && !triple;
}

namespace {

using PictureAt = std::function<const LXpicture*(int)>;

const LXpicture* ListPicture(int index)
{
    return wxGetApp().GetPicture(index);
}

wxString Label(int index, const PictureAt& at)
{
    const LXpicture* p = at(index);
    if (p == nullptr)
        return wxString();
    // A developed TIFF beside its raw picture has the same base name: both labels then carry
    // their extension. The list is sorted by name, so such twins are neighbours.
    const wxString name = BaseName(*p);
    for (const int other : {index - 1, index + 1}) {
        const LXpicture* q = other >= 0 ? at(other) : nullptr;
        if (q != nullptr && BaseName(*q) == name)
            return LXLoadNarrow(p->m_fileName);
    }
    return name;
}

wxString Caption(int index, int d, const std::function<int(const wxString&)>& measure, bool* saved,
                 const PictureAt& at)
{
    const LXpicture* p = at(index);
    if (saved != nullptr)
        *saved = true;
    if (p == nullptr)
        return wxString();
    const wxString name = Label(index, at);
    if (Saved(*p))
        return LXCutThumbnailLabel(name, measure(name), d);
    // A picture whose file is not on the disk never reads as a file: "not saved" (a capture still
    // waiting for the saving thread, or one that could not be written) or "missing" (a file gone
    // from the disk) leads, followed by as much of its name as still fits.
    if (saved != nullptr)
        *saved = false;
    const wxString word = WaitsToBeSaved(*p) ? "not saved" : "missing";
    const wxString marker = word + ": ";
    const int room = d - measure(marker);
    if (room <= 0)
        return word;
    return marker + LXCutThumbnailLabel(name, measure(name), room);
}

}  // namespace

wxString LXThumbnailLabel(int index)
{
    return Label(index, ListPicture);
}

wxString LXThumbnailCaption(int index, int d, const std::function<int(const wxString&)>& measure, bool* saved)
{
    return Caption(index, d, measure, saved, ListPicture);
}

wxString LXCutThumbnailLabel(const wxString& name, int width, int d)
{
    const int n = static_cast<int>(name.length());
    if (width < d || n == 0)
        return name;
    const double c = static_cast<double>(width) / n;
    const int cut = static_cast<int>((width - d) / c + 3.0);
    const int keep = n - cut;
    if (keep <= 0)
        return "...";
    const int head = keep / 2;
    const int tail = keep - head;
    return name.Left(head) + "..." + name.Right(tail);
}

wxBEGIN_EVENT_TABLE(lxSideThumb, wxWindow)
    EVT_PAINT(lxSideThumb::OnPaint)
    EVT_SIZE(lxSideThumb::OnSize)
    EVT_SCROLLWIN(lxSideThumb::OnScroll)
    EVT_MOUSEWHEEL(lxSideThumb::OnMouseWheel)
    EVT_KEY_DOWN(lxSideThumb::OnKeyDown)
    EVT_LEFT_DOWN(lxSideThumb::OnLeftDown)
    EVT_LEFT_DCLICK(lxSideThumb::OnLeftDClick)
    EVT_LEFT_UP(lxSideThumb::OnLeftUp)
    EVT_MOTION(lxSideThumb::OnMotion)
    EVT_RIGHT_DOWN(lxSideThumb::OnPictureFunctionsMenu)
    EVT_MENU_RANGE(lxSideThumb::kArrowLeft, lxSideThumb::kArrowDown, lxSideThumb::OnArrowCommand)
    EVT_MENU(lxSideThumb::kPopupOpenDeveloped, lxSideThumb::OnPictureFunction)
    EVT_MENU(lxSideThumb::kPopupProperties, lxSideThumb::OnPictureFunction)
    EVT_MENU_RANGE(lxSideThumb::kPopupAssignBalance, lxSideThumb::kPopupNothing2, lxSideThumb::OnPictureFunction)
    EVT_MENU(lxSideThumb::kPopupRename, lxSideThumb::OnRenamePictures)
    EVT_MENU(lxSideThumb::kPopupRenumber, lxSideThumb::OnRenumberPictures)
wxEND_EVENT_TABLE()

lxSideThumb::lxSideThumb(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                         const wxString& name)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, id, pos, size, style | wxVSCROLL | wxWANTS_CHARS, name);
    m_rowPitch = m_thumbSize * m_thumbScale / 100 + 12;
    wxAcceleratorEntry entries[4];
    entries[0].Set(wxACCEL_NORMAL, WXK_LEFT, kArrowLeft);
    entries[1].Set(wxACCEL_NORMAL, WXK_RIGHT, kArrowRight);
    entries[2].Set(wxACCEL_NORMAL, WXK_UP, kArrowUp);
    entries[3].Set(wxACCEL_NORMAL, WXK_DOWN, kArrowDown);
    SetAcceleratorTable(wxAcceleratorTable(4, entries));
}

void lxSideThumb::SyncSettings()
{
    const LXApp& app = wxGetApp();
    m_thumbSize = app.m_thumbMaxSize;
    m_thumbScale = app.m_thumbDisplayPercent;
    m_showNames = app.m_filenamesUnderThumbs;
    m_applyIcm = app.m_colorManagementOn;
}

int lxSideThumb::DisplayedEdge() const
{
    return wxGetApp().GetThumbnailSize();
}

int lxSideThumb::FirstVisibleRow() const
{
    return m_rowPitch > 0 ? (m_rowPitch + m_scrollPos - 4) / m_rowPitch : 0;
}

bool lxSideThumb::Layout()
{
    if (Blocked())
        return false;
    LXApp& app = wxGetApp();
    const wxSize client = GetClientSize();
    const int w = client.x;
    const int h = client.y;
    const int n = app.PictureCount();
    const int d = DisplayedEdge();

    m_hGap = 12;
    m_vGap = m_showNames ? 22 : 12;
    m_leftMargin = 16;
    m_topMargin = 10;
    int columns = (w - 16) / (d + 12);
    if (columns > 1)
        m_leftMargin = (w - columns * (d + 12)) / 2;
    else if (columns <= 0)
        columns = 1;
    if (app.UseAltThumbnailScale()) {
        const int m = m_leftMargin;
        const int e = w - (3 * m) / 4 - m - columns * (d + 12);
        if (e > 0)
            m_leftMargin = m + e / 2;
    }
    const int pitch = d + m_vGap;
    const int visible = std::max(1, (h + 2 - 11 + pitch) / pitch);
    const int rows = (n + columns) / columns;
    m_visibleRows = visible;
    m_pictureCount = n;
    m_columns = columns;
    m_bitmapWidth = w;
    m_bitmapHeight = h + 2;
    m_rowPitch = pitch;

    int most = rows * pitch - (h + 2);
    if (most <= 10) {
        most = 0;
        m_scrollPos = 0;
    }
    m_scrollMax = most;
    m_scrollPos = std::min(m_scrollPos, most);
    if (most != m_lastScrollMax) {
        SetScrollbar(wxVERTICAL, m_scrollPos, pitch, most + pitch, true);
        m_lastScrollMax = most;
    }
    // The rows and their frames are drawn from one gathering of the pictures.
    GatherShown();
    m_laying = true;
    if (DrawRows()) {
        if (m_dragState == 2)
            ComposeBitmap();  // DrawFrames draws nothing during a drag
        DrawFrames();
    }
    m_laying = false;
    return true;
}

void lxSideThumb::PasteThumbnail(int index, int x, int y)
{
    const LXpicture* p = Shown(index);
    if (p == nullptr)
        return;
    const int t0 = ThumbnailEdge(*p);
    if (t0 == 0)
        return;
    const int d = DisplayedEdge();
    if (d <= 0)
        return;
    const bool grey = LXShownGrey(*p);
    ++m_thumbnailsDrawn;
    // Nearest sampling: rows and columns are dropped or repeated, never blended. Only the part
    // of the thumbnail inside the strip's picture is drawn.
    const int width = m_paint.Width();
    const int height = m_paint.Height();
    const int c0 = std::clamp(-x, 0, d), c1 = std::clamp(width - x, 0, d);
    const int r0 = std::clamp(-y, 0, d), r1 = std::clamp(height - y, 0, d);
    if (c0 >= c1 || r0 >= r1)
        return;
    const int across = c1 - c0;
    std::vector<int> columns(static_cast<std::size_t>(across));
    for (int c = c0; c < c1; ++c)
        columns[c - c0] = static_cast<int>(static_cast<std::int64_t>(c) * t0 / d);
    // The colour pixels drawn, blue, green, red, a row of them at a time: colour thumbnails are
    // made for sRGB, and the monitor's profile gets the pixels drawn converted (a repeated row
    // or pixel once).
    LXDisplayColour* colour = nullptr;
    if (!grey && m_applyIcm) {
        LXDisplayColour& c = LXAppDisplayColour(LXViewSpace::Srgb);
        colour = c.Active() ? &c : nullptr;
    }
    std::vector<std::uint8_t> sampled, converted;
    if (!grey) {
        sampled.resize(static_cast<std::size_t>(across) * (r1 - r0) * 3);
        for (int r = r0; r < r1; ++r) {
            const std::uint8_t* in = p->m_thumbnail + static_cast<std::size_t>(r * static_cast<std::int64_t>(t0) / d) * t0 * 3;
            std::uint8_t* out = sampled.data() + static_cast<std::size_t>(r - r0) * across * 3;
            for (int i = 0; i < across; ++i)
                std::memcpy(out + i * 3, in + static_cast<std::size_t>(columns[i]) * 3, 3);
        }
        if (colour != nullptr) {
            converted.resize(sampled.size());
            const std::size_t row = static_cast<std::size_t>(across) * 3;
            colour->ApplyRows(sampled.data(), row, converted.data(), row, across, r1 - r0);
            sampled.swap(converted);
        }
    }
    for (int r = r0; r < r1; ++r) {
        std::uint32_t* out = m_paint.Row(y + r) + x + c0;
        if (grey) {
            const std::uint8_t* in = p->m_thumbnail + static_cast<std::size_t>(r * static_cast<std::int64_t>(t0) / d) * t0;
            for (int i = 0; i < across; ++i) {
                const std::uint8_t v = in[columns[i]];
                out[i] = LXPaintBitmap::Rgb(v, v, v);
            }
        } else {
            const std::uint8_t* s = sampled.data() + static_cast<std::size_t>(r - r0) * across * 3;
            for (int i = 0; i < across; ++i, s += 3)
                out[i] = LXPaintBitmap::Rgb(s[2], s[1], s[0]);  // stored blue, green, red
        }
    }
}

void lxSideThumb::GatherShown()
{
    // The shown pictures are walked once: a lookup by index walks the list from its start each
    // time.
    m_shown.clear();
    LXApp& app = wxGetApp();
    const int n = app.PictureCount();
    m_shownFirst = std::max(FirstVisibleRow() * m_columns - 1, 0);
    const int last = std::min(n, FirstVisibleRow() * m_columns + m_visibleRows * m_columns + 1);
    if (m_shownFirst >= last)
        return;
    auto it = PlaceInList(*app.m_pictures, m_shownFirst);
    for (int i = m_shownFirst; i < last; ++i, ++it)
        m_shown.push_back(&*it);
}

std::list<LXpicture>::iterator lxSideThumb::PlaceInList(std::list<LXpicture>& list, int index)
{
    const int n = static_cast<int>(list.size());
    const std::uint64_t changes = wxGetApp().PictureListChanges();
    const bool placeHolds = m_place.index >= 0 && m_place.list == &list && m_place.changes == changes &&
                            m_place.size == list.size() && m_place.front == &list.front() &&
                            m_place.back == &list.back();
    const int fromStart = index;
    const int fromEnd = n - index;
    const int fromPlace = placeHolds ? std::abs(index - m_place.index) : std::numeric_limits<int>::max();
    std::list<LXpicture>::iterator it;
    if (fromPlace < std::min(fromStart, fromEnd))
        it = std::next(m_place.at, index - m_place.index);
    else if (fromStart <= fromEnd)
        it = std::next(list.begin(), fromStart);
    else
        it = std::prev(list.end(), fromEnd);
    m_place = {&list, changes, list.size(), &list.front(), &list.back(), index, it};
    return it;
}

const LXpicture* lxSideThumb::Shown(int index) const
{
    const int at = index - m_shownFirst;
    if (at >= 0 && at < static_cast<int>(m_shown.size()))
        return m_shown[at];
    return wxGetApp().GetPicture(index);
}

std::uint64_t lxSideThumb::GridKey() const
{
    // The length of the list is not part of it: a picture added or removed changes only the
    // cells it reaches.
    LXFingerprint key;
    // Nor is the picture's height: a strip made shorter or taller keeps the cells it still shows
    // whole (DrawRows).
    for (int v : {m_paint.Width(), DisplayedEdge(), m_columns, m_leftMargin, m_topMargin, m_hGap, m_vGap,
                  static_cast<int>(m_showNames), static_cast<int>(m_applyIcm), m_dragSource})
        key.Add(v);
    // The conversion into the monitor's profile: whether there is one, and what it was made of.
    const LXApp& app = wxGetApp();
    key.Add(LXAppDisplayColour(LXViewSpace::Srgb).Active());
    key.Add(app.m_colorFolder);
    key.Add(app.m_rgbProfileName);
    key.Add(std::int32_t{app.m_renderingIntent});  // a copy: the preferences are a packed record
    return key.Value();
}

std::uint64_t lxSideThumb::CellKey(int index) const
{
    const LXpicture* p = Shown(index);
    LXFingerprint key;
    key.Add(p);
    if (p == nullptr)
        return key.Value();
    // The thumbnail's pixels themselves: a new thumbnail may take the place of the one before it
    // in memory, or be written over it.
    const int edge = ThumbnailEdge(*p);
    key.Add(edge);
    if (edge == 0)
        return key.Value();  // no thumbnail: an empty cell, without frames or caption
    key.Bytes(p->m_thumbnail, static_cast<std::size_t>(edge) * edge * (LXShownGrey(*p) ? 1 : 3));
    key.Add(LXShownGrey(*p));
    // The frames: the outer one tells an undeveloped raw picture, the inner one the current or a
    // marked picture. None is drawn while a picture is dragged.
    if (m_dragState != 2) {
        key.Add(IsUndeveloped(*p));
        key.Add(index == wxGetApp().m_currentPicture);
        key.Add(p->m_marked != 0);  // a value: the record is packed
    }
    if (!m_showNames)
        return key.Value();
    // The caption follows from the label and whether the file is saved, or waits to be (the cut
    // from the label's measured width at the grid's edge).
    key.Add(Label(index, [this](int i) { return Shown(i); }));
    const bool saved = Saved(*p);
    key.Add(saved);
    if (!saved)
        key.Add(WaitsToBeSaved(*p));
    return key.Value();
}

wxRect lxSideThumb::CellArea(int s) const
{
    const int d = DisplayedEdge();
    const int columns = std::max(1, m_columns);
    const int x = m_leftMargin + (s % columns) * (d + m_hGap);
    const int y = m_topMargin + (s / columns) * (d + m_vGap);
    // The frames reach 5 pixels left of the thumbnail and 2 above its cell; the caption lies
    // below it, within the row's gap.
    return wxRect(x - m_hGap / 2, y - 2, d + m_hGap, d + m_vGap);
}

void lxSideThumb::DrawCell(int s, int first)
{
    ++m_counts.cellsDrawn;
    m_cellsDrawn[s] = true;
    const wxRect area = CellArea(s).Intersect(wxRect(0, 0, m_paint.Width(), m_paint.Height()));
    const std::uint32_t back = LXPaintBitmap::Rgb(kBack.Red(), kBack.Green(), kBack.Blue());
    for (int y = area.y; y < area.GetBottom() + 1; ++y)
        std::fill_n(m_paint.Row(y) + area.x, area.width, back);
    const int i = first + s;
    if (i >= m_pictureCount || (m_dragSource >= 0 && i == m_dragSource))
        return;
    const int d = DisplayedEdge();
    const int columns = std::max(1, m_columns);
    PasteThumbnail(i, m_leftMargin + (s % columns) * (d + m_hGap), m_topMargin + (s / columns) * (d + m_vGap) + 3);
    if (m_dragState == 2)
        return;  // no frames while a picture is dragged
    const LXpicture* p = Shown(i);
    if (p == nullptr || ThumbnailEdge(*p) == 0 || !GetCellRect(s))
        return;
    const LXApp& app = wxGetApp();
    DrawFrame(m_cellLeft, m_cellTop, m_cellRight, m_cellBottom, 3, IsUndeveloped(*p) ? kUndeveloped : kBack);
    const wxColour inner = i == app.m_currentPicture ? kCurrent : p->m_marked ? kMarked : kBack;
    DrawFrame(m_cellLeft, m_cellTop, m_cellRight, m_cellBottom, 1, inner);
}

bool lxSideThumb::DrawRows()
{
    LXApp& app = wxGetApp();
    if (app.m_quitting || Blocked() || app.m_thumbPainting)
        return false;
    if (!m_laying)
        GatherShown();
    const int w = std::max(1, m_bitmapWidth);
    const int h = std::max(1, m_bitmapHeight);
    // Cells drawn but not yet given their captions are drawn again whole, captions and all.
    const bool pending = m_writing;
    // A change of height alone (the info bar shown or hidden below the side pane) keeps the rows
    // the strip's pictures share.
    if (!m_paint.Begin(w, h, this, true))
        return false;
    app.m_thumbPainting = 1;
    m_writing = true;
    ++m_counts.layouts;
    const int firstRow = FirstVisibleRow();
    const int first = firstRow * m_columns;
    const int slots = std::max(m_visibleRows, 0) * std::max(m_columns, 0);
    const std::uint64_t grid = GridKey();
    // A drag draws its picture across cells: then every cell is drawn.
    const int keptRows = m_paint.KeptRows();
    const bool reuse = keptRows > 0 && !pending && !m_redrawAll && m_dragSource < 0 && m_drawnFirstRow >= 0 &&
                       grid == m_drawnGrid;
    if (reuse && (keptRows < h || m_drawnHeight != h || m_drawnCells.size() != static_cast<std::size_t>(slots))) {
        // The height changed: the cells the last picture held whole stay in their slots (the
        // slots' places do not depend on the height); those it cut at its lower edge, and the
        // slots it did not have, are drawn anew, empty ones too. Rows the last picture did not
        // have get the background of the margins and gaps.
        constexpr std::uint64_t kUnknown = ~std::uint64_t{0};  // no cell's key: drawn anew
        m_drawnCells.resize(static_cast<std::size_t>(slots), kUnknown);
        for (int t = 0; t < slots; ++t) {
            const int bottom = CellArea(t).GetBottom();
            if (bottom >= m_drawnHeight || std::min(bottom, h - 1) >= keptRows)
                m_drawnCells[t] = kUnknown;
        }
        const std::uint32_t back = LXPaintBitmap::Rgb(kBack.Red(), kBack.Green(), kBack.Blue());
        for (int y = keptRows; y < h; ++y)
            std::fill_n(m_paint.Row(y), w, back);
    }

    // The keys of the visible slots only: the work of a layout follows what is shown, not the
    // length of the list.
    std::vector<std::uint64_t> cells(static_cast<std::size_t>(slots), 0);
    for (int s = 0; s < slots && first + s < m_pictureCount; ++s) {
        cells[s] = CellKey(first + s);
        ++m_counts.keysComputed;
    }
    // Where each slot's pixels come from: -1, drawn anew; s, left as they are; another slot, the
    // place its cell was drawn at (a scroll, a picture added or removed before it). A cell is
    // copied only from a place wholly inside the picture: one cut by its lower edge lacks pixels.
    std::vector<int> from(static_cast<std::size_t>(slots), -1);
    bool moves = false;
    const wxRect whole(0, 0, w, h);
    if (reuse) {
        std::unordered_map<std::uint64_t, int> drawnAt;
        for (int t = 0; t < slots; ++t)
            if (m_drawnCells[t] != 0 && whole.Contains(CellArea(t)))
                drawnAt.emplace(m_drawnCells[t], t);
        for (int s = 0; s < slots; ++s) {
            if (cells[s] == m_drawnCells[s]) {
                from[s] = s;
            } else if (cells[s] != 0) {
                const auto at = drawnAt.find(cells[s]);
                if (at != drawnAt.end()) {
                    from[s] = at->second;
                    moves = true;
                }
            }
        }
    }
    if (moves) {
        // Cells move from the pixels as they were, whatever order they are copied in.
        m_before.resize(static_cast<std::size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            std::memcpy(m_before.data() + static_cast<std::size_t>(y) * w, m_paint.Row(y), static_cast<std::size_t>(w) * 4);
        for (int s = 0; s < slots; ++s) {
            if (from[s] < 0 || from[s] == s)
                continue;
            ++m_counts.cellsMoved;
            const wxRect to = CellArea(s);
            const wxRect was = CellArea(from[s]);
            const wxRect shown = to.Intersect(whole);
            for (int y = shown.y; y < shown.y + shown.height; ++y)
                std::memcpy(m_paint.Row(y) + shown.x,
                            m_before.data() + static_cast<std::size_t>(y - to.y + was.y) * w + (shown.x - to.x + was.x),
                            static_cast<std::size_t>(shown.width) * 4);
        }
    }
    if (!reuse) {
        const std::uint32_t back = LXPaintBitmap::Rgb(kBack.Red(), kBack.Green(), kBack.Blue());
        for (int y = 0; y < h; ++y)
            std::fill_n(m_paint.Row(y), w, back);
    }
    m_cellsDrawn.assign(static_cast<std::size_t>(slots), false);
    for (int s = 0; s < slots; ++s)
        if (from[s] < 0)
            DrawCell(s, first);
    if (m_dragSource >= 0)
        PasteThumbnail(m_dragSource, m_dragMouseX + m_dragCellLeft - m_dragStartX,
                       m_dragMouseY + m_dragCellTop - m_dragStartY);
    m_drawnFirstRow = m_dragSource >= 0 ? -1 : firstRow;
    m_drawnGrid = grid;
    m_drawnHeight = h;
    m_drawnCells = std::move(cells);
    m_redrawAll = false;
    app.m_thumbPainting = 0;
    return true;
}

void lxSideThumb::ComposeBitmap()
{
    if (!m_writing)
        return;
    m_paint.End();
    m_writing = false;
    if (m_showNames && std::find(m_cellsDrawn.begin(), m_cellsDrawn.end(), true) != m_cellsDrawn.end()) {
        wxMemoryDC dc(m_paint.Bitmap());
        DrawLabels(dc);
        dc.SelectObject(wxNullBitmap);
    }
    m_cellsDrawn.clear();
}

void lxSideThumb::DrawLabels(wxDC& dc)
{
    if (!m_showNames)
        return;
    const int d = DisplayedEdge();
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetFont(wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    dc.SetTextForeground(kThumbLabelText);
    const int first = FirstVisibleRow() * m_columns;
    const int slots = static_cast<int>(m_cellsDrawn.size());
    for (int s = 0; s < slots && first + s < m_pictureCount; ++s) {
        // Cells kept or moved from the last picture keep their captions.
        const int i = first + s;
        if (!m_cellsDrawn[s] || (m_dragSource >= 0 && i == m_dragSource))
            continue;
        const LXpicture* p = Shown(i);
        if (p == nullptr || ThumbnailEdge(*p) == 0)
            continue;
        if (!GetCellRect(s))
            continue;
        bool saved = true;
        const wxString caption =
            Caption(i, d, [this](const wxString& text) { return GetTextExtent(text).x; }, &saved,
                    [this](int index) { return Shown(index); });
        dc.SetTextForeground(saved ? kThumbLabelText : kNotSavedText);
        // A caption stays within its cell, whose pixels are its own when the cell is kept or moved.
        dc.SetClippingRegion(CellArea(s));
        dc.DrawText(caption, m_cellLeft + 2, m_cellBottom + 2);
        dc.DestroyClippingRegion();
    }
}

void lxSideThumb::DrawFrame(int left, int top, int right, int bottom, int a, const wxColour& colour)
{
    // A two-pixel line at coordinate v covers v - 1 and v.
    const int width = m_paint.Width();
    const int height = m_paint.Height();
    const std::uint32_t rgb = LXPaintBitmap::Rgb(colour.Red(), colour.Green(), colour.Blue());
    auto put = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        m_paint.Row(y)[x] = rgb;
    };
    const int l = left - a, t = top - a, r = right + a, b = bottom + a;
    for (int x = l - 1; x <= r; ++x)
        for (int y : {t - 1, t, b - 1, b})
            put(x, y);
    for (int y = t - 1; y <= b; ++y)
        for (int x : {l - 1, l, r - 1, r})
            put(x, y);
}

void lxSideThumb::DrawFrames()
{
    if (m_dragState == 2)
        return;
    LXApp& app = wxGetApp();
    const int n = app.PictureCount();
    if (n == 0) {
        app.UpdateFrameTitle();
        if (m_writing || DrawRows())
            ComposeBitmap();
        return;
    }
    // Called on its own, the cells whose frames changed are drawn anew (their keys hold the
    // frames), the others stay as they are.
    if (!m_writing && !DrawRows())
        return;
    const int first = FirstVisibleRow() * m_columns;
    const int last = std::min(n, first + m_visibleRows * m_columns);
    const int current = app.m_currentPicture;
    if (current >= first && current < last) {
        const LXpicture* p = Shown(current);
        if (p != nullptr && ThumbnailEdge(*p) != 0)
            app.UpdateFrameTitle();
    }
    ComposeBitmap();
}

bool lxSideThumb::GetCellRect(int r)
{
    m_cellRow = m_cellColumn = m_cellLeft = m_cellTop = m_cellRight = m_cellBottom = 0;
    if (wxGetApp().PictureCount() == 0)
        return false;
    const int d = DisplayedEdge();
    m_cellRow = m_columns != 0 ? r / m_columns : 0;
    m_cellColumn = std::max(0, r - m_cellRow * m_columns);
    const int x = m_cellColumn * (d + m_hGap) + m_leftMargin;
    const int y = m_cellRow * (d + m_vGap) + m_topMargin;
    m_cellLeft = x - 1;
    m_cellRight = x + d;
    m_cellTop = y + 2;
    m_cellBottom = y + 3 + d;
    return true;
}

int lxSideThumb::HitTest(int x, int y) const
{
    const int n = wxGetApp().PictureCount();
    const int d = DisplayedEdge();
    if (n == 0 || d + m_hGap == 0 || d + m_vGap == 0)
        return -1;
    const int index = (FirstVisibleRow() + std::max(0, y - m_topMargin) / (d + m_vGap)) * m_columns +
                      std::max(0, x - m_leftMargin) / (d + m_hGap);
    return index < n ? index : -1;
}

void lxSideThumb::ScrollBy(int d)
{
    m_scrollPos = std::clamp(m_scrollPos + d, 0, std::max(0, m_scrollMax));
    SetScrollPos(wxVERTICAL, m_scrollPos, true);
    Refresh(false);
}

void lxSideThumb::ScrollToEnd()
{
    ScrollBy(m_scrollMax - m_scrollPos);
}

void lxSideThumb::ScrollToTop()
{
    ScrollBy(-m_scrollPos);
}

void lxSideThumb::RedrawNow(bool toEnd)
{
    if (Blocked())
        return;
    const int was = m_scrollPos;
    if (toEnd)
        m_scrollPos = std::numeric_limits<int>::max();  // the layout holds it to the new range
    if (!Layout()) {
        m_scrollPos = was;
        return;
    }
    if (m_scrollPos != was) {
        SetScrollPos(wxVERTICAL, m_scrollPos, true);
        Refresh(false);
    }
    if (!m_paint.Bitmap().IsOk() || !IsShownOnScreen())
        return;
    wxClientDC dc(this);
    dc.DrawBitmap(m_paint.Bitmap(), 0, 0, false);
}

void lxSideThumb::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (Blocked() || wxGetApp().m_quitting)
        return;
    Layout();
    if (m_paint.Bitmap().IsOk())
        dc.DrawBitmap(m_paint.Bitmap(), 0, 0, false);
}

void lxSideThumb::OnSize(wxSizeEvent& event)
{
    if (!wxGetApp().m_quitting)
        Refresh(false);
    event.Skip();
}

void lxSideThumb::OnScroll(wxScrollWinEvent& event)
{
    const wxEventType type = event.GetEventType();
    int d = 0;
    if (type == wxEVT_SCROLLWIN_TOP)
        d = -m_scrollPos;
    else if (type == wxEVT_SCROLLWIN_BOTTOM)
        d = m_scrollMax - m_scrollPos;
    else if (type == wxEVT_SCROLLWIN_LINEUP || type == wxEVT_SCROLLWIN_PAGEUP)
        d = -m_rowPitch;
    else if (type == wxEVT_SCROLLWIN_LINEDOWN || type == wxEVT_SCROLLWIN_PAGEDOWN)
        d = m_rowPitch;
    else if (type == wxEVT_SCROLLWIN_THUMBTRACK || type == wxEVT_SCROLLWIN_THUMBRELEASE)
        d = event.GetPosition() - m_scrollPos;
    if (d != 0)
        ScrollBy(d);
}

void lxSideThumb::OnMouseWheel(wxMouseEvent& event)
{
    // One row per wheel event, whatever its amount.
    ScrollBy(event.GetWheelRotation() < 0 ? m_rowPitch : -m_rowPitch);
}
