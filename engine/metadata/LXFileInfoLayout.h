#pragma once
// Where the File Info notebook puts each field of a custom set: the fields of IPTC numbers 0 to
// 24 whose order is 1 to 25 flow, in order, down two columns a page (x = 5 and x = 325, rows from
// y = 25 to 330) and on to further pages. A field with its column flag ends its column; a tall
// (multi-line) field that would pass the column's foot starts the next column.
//
// Every laid-out field owns its controls by its place in the layout, so two entries of the same
// order are two fields with their own boxes, and every two-choice field has its own radio pair.
// Only laid-out fields are counted, so the last page is never empty.

#include <vector>

#include "engine/settings/LXCustomMeta.h"

enum class LXFieldControl { Text, Urgency, Choice };

struct LXLaidField {
    int entry = 0;         // index of the entry in the set's field table (its IPTC number, 0-24)
    int place = 0;         // 1-based place in the layout
    int page = 0;          // 0 for "Page 1"
    int x = 0, y = 0;      // the row's left edge and top on its page
    int boxWidth = 190, boxHeight = 18;
    bool multiLine = false;
    LXFieldControl control = LXFieldControl::Text;
    int firstId = 0;       // text: first box (then +1, +2); urgency: the choice; choice: first radio (+1 second)
};

struct LXFileInfoLayout {
    std::vector<LXLaidField> fields;  // in layout order
    int pages = 1;
};

inline constexpr int kLXUrgencyChoiceId = 3093;
inline constexpr int kLXFirstRadioId = 3094;

// Ids of a text field's boxes at a place: 3006 + 3 x place and the two after it.
inline constexpr int LXTextBoxId(int place)
{
    return 3006 + 3 * place;
}
// The first button of the k-th two-choice field (k from 0): 3094 for the first, then 3096, ...
inline constexpr int LXRadioId(int k)
{
    return kLXFirstRadioId + 2 * k;
}

LXFileInfoLayout LXLayoutFileInfo(const LXcustomField (&fields)[kLXIptcFieldCount]);
