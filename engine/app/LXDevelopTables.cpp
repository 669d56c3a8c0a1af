// The develop tables kept across pictures (LXDevelopTables.h).
#include "engine/app/LXDevelopTables.h"

#include <algorithm>
#include <utility>

#include "ground/records/PMTRS_STX.h"

// Searches the kept entries one by one. A hit moves to the front and a new block enters there, so
// the entry at the back is the one unused longest.
std::shared_ptr<const LXlutBlock> LXDevelopTables::Tables(const PMTRS_STX& record, std::int16_t* code)
{
    LXlutKey key = LXlutKey::Of(record);
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].key == key) {
            const auto at = m_entries.begin() + static_cast<std::ptrdiff_t>(i);
            // Rotating only the range up to the hit brings it to the front and shifts those before
            // it back by one: A B C D with a hit on C becomes C A B D.
            std::rotate(m_entries.begin(), at, at + 1);
            if (code != nullptr)
                *code = 0;
            return m_entries.front().block;
        }
    auto block = std::make_shared<LXlutBlock>();
    // Counted before the result is known, so failed builds count too.
    ++m_builds;
    const std::int16_t rc = BuildDevelopLuts(&record, block.get());
    if (code != nullptr)
        *code = rc;
    // A failed build is not kept, so the next call with the same setting builds again.
    if (rc != 0)
        return nullptr;
    // The block is shared with the caller, whose pointer stays valid after the entry is dropped
    // from the list.
    Put(std::move(key), block);
    return block;
}

void LXDevelopTables::Keep(const LXlutKey& key, std::shared_ptr<const LXlutBlock> block)
{
    if (!block)
        return;
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].key == key) {
            // The old entry goes first: this keeps one entry per key, and Put then has room and
            // drops no other setting.
            m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    Put(key, std::move(block));
}

std::int16_t LXDevelopTables::Fill(const PMTRS_STX& record, LXlutBlock& luts)
{
    const LXlutKey key = LXlutKey::Of(record);
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].key == key) {
            const auto at = m_entries.begin() + static_cast<std::ptrdiff_t>(i);
            std::rotate(m_entries.begin(), at, at + 1);
            luts = *m_entries.front().block;
            return 0;
        }
    // Built in place: the working block's pages are the program's already, a fresh block's are
    // not (a failing build leaves its earlier steps in luts, as it always did).
    ++m_builds;
    return BuildDevelopLuts(&record, &luts);
}

void LXDevelopTables::Put(LXlutKey key, std::shared_ptr<const LXlutBlock> block)
{
    // Dropping before inserting holds the list to m_kept entries. The constructor makes m_kept at
    // least 1, so there is an entry to drop here.
    if (m_entries.size() >= m_kept)
        m_entries.pop_back();
    m_entries.insert(m_entries.begin(), Entry{std::move(key), std::move(block)});
}

LXDevelopTables& LXKeptDevelopTables()
{
    static LXDevelopTables tables;
    return tables;
}
