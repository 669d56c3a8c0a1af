/*
 * Treats each IPTC set as a flat block of bytes: the accessors turn a field index into an offset
 * and a slot size, then read or write the record in place. The list class adds the working set
 * "Current" and the searches by flag and by name. Changes stay in memory until the table is
 * written.
 */
#include "settings/LXIptcMetaList.h"

#include <cstring>

#include "platform/LXNarrowText.h"

std::size_t LXIptcFieldOffset(int index)
{
    // Each offset is the previous one plus its slot size, so this table and kSlots must change
    // together: 132 + 2000 = 2132.
    static const std::size_t kOffsets[16] = {68,   100,  132,  2132, 2164, 2228, 2356, 2364,
                                             2396, 2428, 2492, 2524, 2556, 2812, 3068, 3100};
    // 0 is also the offset of the custom set name, so the text accessors check the index
    // themselves before using the result.
    if (index < 0 || index >= kLXIptcFieldCount)
        return 0;
    if (index < 16)
        return kOffsets[index];
    // Fields from 16 on are 32 bytes each: index 27 starts at 3102 + 32 * 11 = 3454 and ends at
    // 3486, the record's end.
    return 3102 + 32 * static_cast<std::size_t>(index - 16);
}

std::size_t LXIptcFieldSlot(int index)
{
    static const std::size_t kSlots[16] = {32, 32, 2000, 32, 64, 128, 8, 32,
                                           32, 64, 32,   32, 256, 256, 32, 2};
    if (index < 0 || index >= kLXIptcFieldCount)
        return 0;
    return index < 16 ? kSlots[index] : 32;
}

static_assert(3102 + 32 * 12 == kLXIptcRecordSize);

void LXSetIptcField(LXiptcSetRecord& rec, int index, const wxString& text)
{
    if (index < 0 || index >= kLXIptcFieldCount || index == kLXIptcUrgencyIndex)
        return;
    std::uint8_t* slot = rec.bytes + LXIptcFieldOffset(index);
    const std::size_t size = LXIptcFieldSlot(index);
    const std::string bytes = LXToUtf8Cut(text, static_cast<std::size_t>(kLXIptcMaxLength[index]));
    // Clearing the whole slot first keeps the tail of a longer old value from surviving behind a
    // shorter one. The copy relies on the field's maximum length not exceeding its slot.
    std::memset(slot, 0, size);
    std::memcpy(slot, bytes.data(), bytes.size());
}

wxString LXGetIptcField(const LXiptcSetRecord& rec, int index)
{
    if (index < 0 || index >= kLXIptcFieldCount || index == kLXIptcUrgencyIndex)
        return wxString();
    const char* slot = reinterpret_cast<const char*>(rec.bytes + LXIptcFieldOffset(index));
    const std::size_t max = static_cast<std::size_t>(kLXIptcMaxLength[index]);
    std::size_t len = 0;
    // The length bound matters as much as the NUL: a value of maximum length may have no
    // terminator, and the scan would run into the next field.
    while (len < max && slot[len] != 0)
        ++len;
    return LXDecodeNarrow(slot, len);
}

void LXSetIptcUrgency(LXiptcSetRecord& rec, std::int16_t value)
{
    LXSetRecordInt16(rec.bytes, LXIptcFieldOffset(kLXIptcUrgencyIndex), value);
}

std::int16_t LXGetIptcUrgency(const LXiptcSetRecord& rec)
{
    return LXRecordInt16(rec.bytes, LXIptcFieldOffset(kLXIptcUrgencyIndex));
}

wxString LXIptcSetName(const LXiptcSetRecord& rec)
{
    return LXLoadNarrow(reinterpret_cast<const char*>(rec.bytes + kLXIptcNameOffset), 32);
}

void LXSetIptcSetName(LXiptcSetRecord& rec, const wxString& name)
{
    LXStoreNarrow(reinterpret_cast<char*>(rec.bytes + kLXIptcNameOffset), 32, name);
}

wxString LXIptcCustomName(const LXiptcSetRecord& rec)
{
    return LXLoadNarrow(reinterpret_cast<const char*>(rec.bytes + kLXIptcCustomNameOffset), 32);
}

void LXSetIptcCustomName(LXiptcSetRecord& rec, const wxString& name)
{
    LXStoreNarrow(reinterpret_cast<char*>(rec.bytes + kLXIptcCustomNameOffset), 32, name);
}

bool LXIptcMetaList::Load()
{
    // The callback uses this class's AppendNew, so a new file starts with a named and flagged
    // working set.
    return LoadStandard([this] { AppendNew(); });
}

LXiptcSetRecord* LXIptcMetaList::AppendNew()
{
    LXiptcSetRecord* rec = LXSetTable::AppendNew();
    LXSetRecordInt16(rec->bytes, kLXIptcCurrentOffset, 1);
    LXSetIptcSetName(*rec, "Current");
    LXSetRecordInt16(rec->bytes, kLXIptcSetFlagOffset, 1);
    return rec;
}

std::int16_t LXIptcMetaList::CurrentIndex()
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (LXRecordInt16(m_items[i]->bytes, kLXIptcCurrentOffset) != 0)
            return static_cast<std::int16_t>(i);
    if (!m_items.empty())
        LXSetRecordInt16(m_items[0]->bytes, kLXIptcCurrentOffset, 1);
    // An empty table also gives 0, so the caller must check that a record exists before using the
    // index.
    return 0;
}

std::int16_t LXIptcMetaList::FindByName(const char* name) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (LXFieldEquals(reinterpret_cast<const char*>(m_items[i]->bytes + kLXIptcNameOffset), 32,
                          name))
            return static_cast<std::int16_t>(i);
    return -1;
}
