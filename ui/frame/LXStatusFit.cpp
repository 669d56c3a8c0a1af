#include "ui/frame/LXStatusFit.h"

#include <algorithm>
#include <vector>

#include <wx/statusbr.h>

namespace {

// Room the theme takes around the text of a field (its border and padding).
constexpr int kFieldPadding = 14;
constexpr int kMessageField = 7;
constexpr int kLineFields = 9;

}  // namespace

int LXStatusFieldNeed(const wxStatusBar& status, const wxString& text, bool last)
{
    // The last field also holds the size grip, a square as high as the line.
    const int grip = last && status.HasFlag(wxSTB_SIZEGRIP) ? status.GetSize().y : 0;
    return status.GetTextExtent(text).x + kFieldPadding + grip;
}

int LXMessageFieldWidth(int given, int room, int need7, int need8)
{
    if (room <= 0)
        return given;
    // Both texts whole: field 7 as near its width at rest as the two texts allow.
    if (need7 + need8 <= room)
        return std::clamp(given, need7, room - need8);
    // Not both whole: a text that needs at most half of the room is shown whole, the other
    // takes the rest; two long texts share the room.
    if (need7 <= room / 2)
        return need7;
    if (need8 <= room / 2)
        return room - need8;
    return room / 2;
}

void LXFitMessageFields(wxStatusBar& status, int given)
{
    if (status.GetFieldsCount() != kLineFields || given <= 0)
        return;
    std::vector<int> widths(kLineFields);
    for (int i = 0; i < kLineFields; ++i)
        widths[static_cast<std::size_t>(i)] = status.GetStatusWidth(i);
    wxRect field7, field8;
    if (!status.GetFieldRect(kMessageField, field7) || !status.GetFieldRect(kMessageField + 1, field8))
        return;
    // The two fields' share of the line, in the units of the widths set (each field's width less
    // the gap the line leaves before the next).
    const int gap = widths[kMessageField] - field7.width;
    const int room = widths[kMessageField] + field8.width + gap;
    const int width = LXMessageFieldWidth(given, room, LXStatusFieldNeed(status, status.GetStatusText(kMessageField)),
                                          LXStatusFieldNeed(status, status.GetStatusText(kMessageField + 1), true));
    if (width == widths[kMessageField])
        return;
    widths[kMessageField] = width;
    status.SetStatusWidths(kLineFields, widths.data());
}

void LXKeepMessageFieldsFitted(wxStatusBar& status, int given)
{
    status.Bind(wxEVT_SIZE, [&status, given](wxSizeEvent& event) {
        event.Skip();
        LXFitMessageFields(status, given);
    });
}
