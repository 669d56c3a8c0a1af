/*
 * Reads and writes text in the fixed slots of IPTC records and keeps the list of such records. The
 * working set is built in one place, BuiltInAt, which AppendNew uses to fill each record it adds.
 */
#include "engine/settings/LXIptcMetaList.h"

#include <cstring>

#include "ground/platform/LXNarrowText.h"

void LXSetIptcField(LXiptcMeta& rec, int index, const wxString& text)
{
    char* slot = LXIptcFieldSlot(rec, index);
    if (!slot)
        return;
    const LXiptcFieldInfo& info = kLXIptcFields[index];
    const std::string bytes = LXToUtf8Cut(text, info.maxChars);
    // Clearing the whole slot removes the rest of a longer old value and gives a shorter one its
    // terminator.
    std::memset(slot, 0, info.slot);
    std::memcpy(slot, bytes.data(), bytes.size());
}

wxString LXGetIptcField(const LXiptcMeta& rec, int index)
{
    const char* slot = LXIptcFieldSlot(rec, index);
    if (!slot)
        return wxString();
    const std::size_t max = kLXIptcFields[index].maxChars;
    std::size_t len = 0;
    // The length limit ends the scan when a value fills its slot without a NUL.
    while (len < max && slot[len] != 0)
        ++len;
    return LXDecodeNarrow(slot, len);
}

bool LXIptcMetaList::Load()
{
    return LoadStandard([this] { AppendNew(); });
}

LXiptcMeta* LXIptcMetaList::AppendNew()
{
    // The qualified name calls the base method, which this one hides; unqualified, it would call
    // itself.
    LXiptcMeta* rec = LXSetTable::AppendNew();
    BuiltInAt(0, *rec);
    return rec;
}

bool LXIptcMetaList::BuiltInAt(std::size_t index, LXiptcMeta& out) const
{
    if (index != 0)
        return false;
    out = LXiptcMeta{};
    out.m_current = 1;
    LXStoreNarrow(out.m_name, "Current");
    out.m_setFlag = 1;
    return true;
}

std::int16_t LXIptcMetaList::CurrentIndex()
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->m_current != 0)
            return static_cast<std::int16_t>(i);
    if (!m_items.empty())
        m_items[0]->m_current = 1;
    // An empty table gives 0 as well, so callers must check that a record exists.
    return 0;
}

std::int16_t LXIptcMetaList::FindByName(const char* name) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (LXFieldEquals(m_items[i]->m_name, name))
            return static_cast<std::int16_t>(i);
    return -1;
}
