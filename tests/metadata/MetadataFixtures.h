#pragma once
// Custom sets for the metadata tests: the built-in "File Info Default" and sets made from it.

#include <cstring>
#include <initializer_list>

#include "platform/LXNarrowText.h"
#include "settings/LXCustomMeta.h"

// The built-in default set: IPTC fields 0-27 in their own order under their own labels.
inline LXcustomMeta LXDefaultCustomSet()
{
    LXCustomMetaList list(wxString{});
    list.SetDefaults();
    LXcustomMeta set;
    std::memcpy(static_cast<void*>(&set), list.Item(0), sizeof set);
    return set;
}

// The default set with only the given IPTC fields shown, in the order given (orders 1, 2, ...).
inline LXcustomMeta LXSetShowing(std::initializer_list<int> shown)
{
    LXcustomMeta set = LXDefaultCustomSet();
    for (LXcustomField& f : set.fields)
        f.Order = 0;
    std::int16_t order = 1;
    for (int n : shown)
        set.fields[n].Order = order++;
    return set;
}

// One field entry of a given kind, for the formatting tables.
inline LXcustomField LXFieldOf(int indx, const char* label, int nchr, bool reqd = false)
{
    LXcustomField f{};
    f.Indx = static_cast<std::int16_t>(indx);
    f.Nchr = static_cast<std::int16_t>(nchr);
    LXStoreNarrow(f.Label, label);
    f.Order = 1;
    f.Reqd = reqd ? 1 : 0;
    return f;
}
