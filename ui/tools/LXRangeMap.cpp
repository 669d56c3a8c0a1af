/*
 * Draws the range legend and turns mouse steps into changes of the panel's range record. The event
 * handlers pass positions to LXRangeDrag, which keeps the state of the gesture between events and
 * answers with effect bits; Apply turns those bits into calls on the panel. A press has to come
 * before a movement, because it records the bounds and the midpoint the movement is tested
 * against, and a release returns both the end drag and the whole-range shift to idle.
 */
#include "ui/tools/LXRangeMap.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include "engine/app/LXApp.h"
#include "ui/tools/LXImageRange.h"

int LXRangeAt(const LXrangeSet& ranges, int x)
{
    for (int k = 0; k < kLXRangeCount; ++k)
        if (ranges.low[k] <= x && x <= ranges.high[k])
            return k;
    return -1;
}

// If range 1 ends at 40 and range 3 starts at 90, range 2 gets 41 and 89, and since Move compares
// strictly it accepts 42 to 88. An index outside 0-6 gives 0 and 0, between which no level lies.
LXRangeBounds LXRangeBoundsOf(const LXrangeSet& ranges, int k)
{
    LXRangeBounds b;
    if (k < 0 || k >= kLXRangeCount)
        return b;
    b.minLevel = k == 0 ? 0 : ranges.high[k - 1] + 1;
    b.maxLevel = k == kLXRangeCount - 1 ? 255 : ranges.low[k + 1] - 1;
    return b;
}

void LXRangeLegendColumns(const LXrangeSet& ranges, std::uint32_t columns[kLXLegendWidth])
{
    for (int c = 0; c < kLXLegendWidth; ++c)
        columns[c] = 0;
    for (int k = 0; k < kLXRangeCount; ++k) {
        // Each part is cut to 8 bits so that it cannot spill into its neighbour: red 255, green
        // 128 and blue 0 pack to 0xFF8000.
        const std::uint32_t colour = (static_cast<std::uint32_t>(ranges.red[k] & 0xFF) << 16) |
                                     (static_cast<std::uint32_t>(ranges.green[k] & 0xFF) << 8) |
                                     static_cast<std::uint32_t>(ranges.blue[k] & 0xFF);
        // Levels are 0-255, so a bar never reaches the right border column.
        for (int v = ranges.low[k]; v <= ranges.high[k] && v <= 255; ++v)
            columns[v + 1] = colour;
    }
}

// ---- The drag ------------------------------------------------------------------------------

int LXRangeDrag::Press(const LXrangeSet& ranges, std::int16_t& current, int x, bool alt)
{
    int effect = kNothing;
    // The bounds are taken once, at the press. They hold for the whole gesture because Move writes
    // only the current range and leaves the neighbours alone.
    auto select = [&](int k) {
        current = static_cast<std::int16_t>(k);
        const LXRangeBounds b = LXRangeBoundsOf(ranges, k);
        minLevel = static_cast<std::int16_t>(b.minLevel);
        maxLevel = static_cast<std::int16_t>(b.maxLevel);
        effect |= kSelected;
    };
    if (dragState == 0 && !alt) {
        dragState = 1;
        if (const int k = LXRangeAt(ranges, x); k >= 0) {
            // Decides later which end is dragged: a range of 40 to 90 gives 65, so a first
            // movement to 50 takes the low end and one to 70 the high end.
            midpoint = static_cast<std::int16_t>((ranges.low[k] + ranges.high[k]) / 2);
            select(k);
        }
    }
    // An Alt press starts only from idle and leaves dragState alone, so one press begins either an
    // end drag or a shift.
    if (shiftMode == 3 && alt) {
        shiftMode = 4;
        if (const int k = LXRangeAt(ranges, x); k >= 0)
            select(k);
    }
    return effect;
}

int LXRangeDrag::Move(LXrangeSet& ranges, std::int16_t current, int x, bool buttonDown)
{
    if (current < 0 || current >= kLXRangeCount)
        return kNothing;
    // The range's ends are moved as copies and written back: the set is a packed record, whose
    // fields are not bound to references.
    std::uint16_t low = ranges.low[current];
    std::uint16_t high = ranges.high[current];
    // The steps sit in a lambda so that each can return early while the write-back below still
    // runs.
    const int effect = [&] {
        if (buttonDown && dragState == 2) {
            // A position on or beyond a bound is ignored, which leaves the end at the last level
            // it accepted.
            if (!(minLevel < x && x < maxLevel))
                return kNothing;
            // The strict comparison with the other end keeps a drag from making the two ends meet
            // or cross.
            if (moveLow != 0 && x < high)
                low = static_cast<std::uint16_t>(x);
            if (moveHigh != 0 && x > low)
                high = static_cast<std::uint16_t>(x);
            midpoint = static_cast<std::int16_t>((low + high) / 2);
            return kChanged;
        }
        // The first movement after a plain press only picks the end and changes no level; the
        // levels follow from the next movement on.
        if (dragState == 1) {
            dragState = 2;
            if (x < midpoint) {
                moveLow = 1;
                moveHigh = 0;
            } else if (x > midpoint) {
                moveHigh = 1;
                moveLow = 0;
            }
            return kNothing;
        }
        if (buttonDown && shiftMode == 5) {
            // The distance from the range's middle to the pointer. With 40 to 60 and x at 55 it is
            // 5, giving 45 to 65; both ends move or neither does, so the width is kept.
            const auto d = static_cast<std::int16_t>(x - (low + high) / 2);
            if (low + d > minLevel && high + d < maxLevel) {
                low = static_cast<std::uint16_t>(low + d);
                high = static_cast<std::uint16_t>(high + d);
            }
            return kChanged;
        }
        // As with the end drag, the first movement after an Alt press only advances the state.
        if (shiftMode == 4)
            shiftMode = 5;
        return kNothing;
    }();
    ranges.low[current] = low;
    ranges.high[current] = high;
    return effect;
}

int LXRangeDrag::Release()
{
    int effect = kNothing;
    // Clearing both end flags lets the next gesture choose its end afresh. A release with nothing
    // under way returns kNothing, so the panel is not asked to refresh.
    if (dragState != 0) {
        dragState = 0;
        moveLow = moveHigh = 0;
        effect |= kEnded;
    }
    if (shiftMode != 3) {
        shiftMode = 3;
        effect |= kEnded;
    }
    return effect;
}

// ---- The window ------------------------------------------------------------------------------

// clang-format off
wxBEGIN_EVENT_TABLE(LXRangeMap, wxWindow)
    EVT_PAINT(LXRangeMap::OnPaint)
    EVT_LEFT_DCLICK(LXRangeMap::OnLeftDClick)
    EVT_LEFT_DOWN(LXRangeMap::OnLeftDown)
    EVT_LEFT_UP(LXRangeMap::OnLeftUp)
    EVT_MOTION(LXRangeMap::OnMotion)
    EVT_KEY_DOWN(LXRangeMap::OnKey)
    EVT_KEY_UP(LXRangeMap::OnKey)
wxEND_EVENT_TABLE()
// clang-format on

LXRangeMap::LXRangeMap(LXImageRange* tool, wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : m_tool(tool)
{
    // The window is created in two steps so that the style is set before the native window exists.
    // With it the background is not erased before a paint event, so OnPaint has to cover the area
    // itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, id, pos, size, 0, wxString());
}

LXRangeMap::~LXRangeMap()
{
    delete m_bitmap;
}

void LXRangeMap::Draw()
{
    if (m_bitmap == nullptr)
        m_bitmap = new wxBitmap(kLXLegendWidth, kLXLegendHeight);
    const LXrangeSet* ranges = m_tool != nullptr ? m_tool->m_record.get() : nullptr;
    wxMemoryDC dc(*m_bitmap);
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.DrawRectangle(0, 0, kLXLegendWidth, kLXLegendHeight);
    if (ranges != nullptr) {
        std::uint32_t columns[kLXLegendWidth];
        LXRangeLegendColumns(*ranges, columns);
        for (int c = 1; c < kLXLegendWidth - 1; ++c) {
            if (columns[c] == 0)
                continue;  // black, as the ground
            const wxColour colour((columns[c] >> 16) & 0xFF, (columns[c] >> 8) & 0xFF, columns[c] & 0xFF);
            dc.SetPen(wxPen(colour, 1, wxPENSTYLE_SOLID));
            dc.SetBrush(wxBrush(colour, wxBRUSHSTYLE_SOLID));
            dc.DrawRectangle(c, 1, 1, kLXLegendHeight - 2);
        }
    }
    // A bitmap must not stay selected in a memory DC while another DC draws it, as OnPaint does
    // right after this.
    dc.SelectObject(wxNullBitmap);
}

void LXRangeMap::OnPaint(wxPaintEvent& /*event*/)
{
    wxPaintDC dc(this);
    Draw();
    dc.DrawBitmap(*m_bitmap, 0, 0, false);
}

void LXRangeMap::Apply(int effect)
{
    if (m_tool == nullptr)
        return;
    // A selection or the end of a gesture refreshes the whole panel; a change in mid-drag only
    // marks the set and repaints this legend, as it may come with every mouse movement.
    if ((effect & (LXRangeDrag::kSelected | LXRangeDrag::kEnded)) != 0) {
        m_tool->RefreshAll();
        m_tool->MarkUntitled();
    }
    if ((effect & LXRangeDrag::kChanged) != 0) {
        m_tool->MarkUntitled();
        Refresh(false);
    }
}

void LXRangeMap::PressAt(int x, bool alt)
{
    if (wxGetApp().m_quitting != 0 || m_tool == nullptr || !m_tool->m_record)
        return;
    // The panel's current range goes in by reference, so Press changes the selection directly,
    // before Apply refreshes the panel.
    Apply(m_drag.Press(*m_tool->m_record, m_tool->m_currentRange, x, alt));
}

void LXRangeMap::MoveTo(int x, bool buttonDown)
{
    if (m_tool == nullptr || !m_tool->m_record)
        return;
    const int effect = m_drag.Move(*m_tool->m_record, m_tool->m_currentRange, x, buttonDown);
    // Chosen after the step, so that the cursor follows the state this movement has just reached.
    SetCursor(m_drag.Active() || m_drag.dragState == 1 ? wxCursor(wxCURSOR_HAND) : *wxSTANDARD_CURSOR);
    Apply(effect);
}

void LXRangeMap::Release()
{
    const int effect = m_drag.Release();
    if (effect != 0)
        SetCursor(*wxSTANDARD_CURSOR);
    Apply(effect);
}

void LXRangeMap::OnLeftDown(wxMouseEvent& event)
{
    PressAt(event.GetX(), event.AltDown());
    // Skipping lets the default handling of the press go on, such as giving the window the focus.
    event.Skip();
}

void LXRangeMap::OnMotion(wxMouseEvent& event)
{
    MoveTo(event.GetX(), event.ButtonIsDown(wxMOUSE_BTN_ANY));
}

void LXRangeMap::OnLeftUp(wxMouseEvent& /*event*/)
{
    Release();
}

void LXRangeMap::OnLeftDClick(wxMouseEvent& /*event*/)
{
    if (m_tool != nullptr)
        m_tool->ChooseColour(this);
}

// Without Skip the key events end here and get no default handling.
void LXRangeMap::OnKey(wxKeyEvent& /*event*/) {}
