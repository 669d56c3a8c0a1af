/*
 * Collects the set's shown fields by ascending order number and looks an item up again by its
 * field number.
 */
#include "engine/metadata/LXEntryFieldList.h"

#include "ground/platform/LXNarrowText.h"

std::vector<LXEntryFieldItem> LXEntryFieldItems(const LXcustomField (&fields)[kLXIptcFieldCount])
{
    std::vector<LXEntryFieldItem> items;
    for (int k = 1; k <= kLXIptcFieldCount; ++k) {
        for (const LXcustomField& f : fields) {
            // Entries with a field number out of range are passed over, so a later entry of the
            // same order can still supply the item.
            if (f.Order == k && f.Indx >= 0 && f.Indx < kLXIptcFieldCount) {
                items.push_back({LXLoadNarrow(f.Label), f.Indx});
                break;
            }
        }
    }
    return items;
}

int LXEntryFieldItemOf(const std::vector<LXEntryFieldItem>& items, int field)
{
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].field == field)
            return static_cast<int>(i);
    return -1;
}
