#pragma once
// The items of the "Data Entry Fields" choices: for each order 1 to 28 the first entry of the
// current custom set with that order, as its label and IPTC field number. A choice maps its
// items through this list, so a gap in the orders never shifts an item onto another field.

#include <vector>

#include <wx/string.h>

#include "engine/settings/LXCustomMeta.h"

struct LXEntryFieldItem {
    wxString label;
    int field = 0;  // IPTC field number 0-27
};

std::vector<LXEntryFieldItem> LXEntryFieldItems(const LXcustomField (&fields)[kLXIptcFieldCount]);

// The item showing an IPTC field number, or -1 when the set does not show it.
int LXEntryFieldItemOf(const std::vector<LXEntryFieldItem>& items, int field);
