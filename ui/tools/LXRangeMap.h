#pragma once
// The legend of the range panel: the seven ranges of the panel's working copy drawn as coloured
// bars on black, one pixel column per display level (level v in column v + 1; columns 0 and 257
// are the border), and the mouse work on it: a press selects the range under the pointer, a drag
// moves the nearer end of the selected range between its neighbours, an Alt-drag shifts the
// whole range, and a double-click chooses its colour.
//
// The arithmetic lives in free functions, so that it is checked without a window; the window
// only turns events into calls of them and asks the panel to refresh.
//
// GUI thread only.

#include <cstdint>

#include <wx/bitmap.h>
#include <wx/window.h>

#include "engine/settings/LXRangeSet.h"

class LXImageRange;

constexpr int kLXRangeCount = 7;
constexpr int kLXLegendWidth = 258;
constexpr int kLXLegendHeight = 22;

// The first range (0-6) whose lowest level <= x <= highest level; -1 when none.
int LXRangeAt(const LXrangeSet& ranges, int x);

// The levels a drag of range k stays strictly between: the previous range's highest + 1 (0 for
// the first range) and the next range's lowest - 1 (255 for the seventh).
struct LXRangeBounds {
    int minLevel = 0;
    int maxLevel = 0;
};
LXRangeBounds LXRangeBoundsOf(const LXrangeSet& ranges, int k);

// The colour of every legend column (0x00RRGGBB), black where no range lies; a later range wins
// where ranges overlap; a range whose lowest level is above its highest draws nothing.
void LXRangeLegendColumns(const LXrangeSet& ranges, std::uint32_t columns[kLXLegendWidth]);

// The state of a press-and-drag on the legend.
struct LXRangeDrag {
    std::int16_t dragState = 0;   // 0 idle, 1 pressed, 2 dragging an end
    std::int16_t midpoint = 0;    // middle level of the selected range
    std::uint8_t moveLow = 0;
    std::uint8_t moveHigh = 0;
    std::int16_t shiftMode = 3;   // 3 idle, 4 pressed with Alt, 5 shifting the whole range
    std::int16_t minLevel = 0;    // exclusive bounds of the drag
    std::int16_t maxLevel = 0;

    // What a step asks of the owner.
    enum Effect : int { kNothing = 0, kSelected = 1, kChanged = 2, kEnded = 4 };

    // A press at x. current is the panel's current range; a range under the pointer becomes it.
    int Press(const LXrangeSet& ranges, std::int16_t& current, int x, bool alt);
    // A movement to x with buttonDown; may change the current range's levels.
    int Move(LXrangeSet& ranges, std::int16_t current, int x, bool buttonDown);
    // The release of the button.
    int Release();
    // True while the hand cursor shows.
    bool Active() const { return dragState == 2 || shiftMode == 5; }
};

class LXRangeMap : public wxWindow {
public:
    LXRangeMap(LXImageRange* tool, wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);
    ~LXRangeMap() override;

    // Draws the legend into its bitmap (made on first use).
    void Draw();
    const wxBitmap* Bitmap() const { return m_bitmap; }

    // The mouse steps, as the events deliver them (also called by tests).
    void PressAt(int x, bool alt);
    void MoveTo(int x, bool buttonDown);
    void Release();

    LXImageRange* m_tool;
    wxBitmap* m_bitmap = nullptr;
    LXRangeDrag m_drag;

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDClick(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);
    void Apply(int effect);

    wxDECLARE_EVENT_TABLE();
};
