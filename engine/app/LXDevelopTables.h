#pragma once
// The develop tables of the pictures shown and captured, kept across pictures on the GUI thread.
//
// Each capture, and each picture the capture bar takes its settings from, wants the lookup-table
// block of its record's develop setting in the application's working block (m_developLuts). A
// block made afresh is a megabyte the system must map and clear (milliseconds, tens of them on a
// loaded machine) before the build fills it; copying a kept block into the working one takes a
// tenth of a millisecond, and most pictures share their setting with the one before. Here the
// blocks of the settings met lately are kept: taken over finished from the thread that built
// them for a preview, or built when a setting is applied; the working block is filled from them
// as the one build gave it, or, for a setting not kept, built in place as before.
//
// A kept block is never changed: a setting not kept gets a block of its own. The working block
// itself is another matter: other code rebuilds it in place, so it is filled from a kept block
// every time, never assumed to still hold what was copied into it last.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "formats/processing/LXlutBlock.h"

struct PMTRS_STX;

class LXDevelopTables {
public:
    explicit LXDevelopTables(std::size_t kept = 4) : m_kept(kept > 0 ? kept : 1) {}

    // The block of the record's develop setting: a kept one, else one built now and kept. Null when
    // the build fails; code, when given, receives the build's result (0 for a kept block).
    std::shared_ptr<const LXlutBlock> Tables(const PMTRS_STX& record, std::int16_t* code = nullptr);
    // Keeps a block another thread built for the setting of key and handed over finished (it is
    // never changed again): the next record of that setting takes it instead of a build.
    void Keep(const LXlutKey& key, std::shared_ptr<const LXlutBlock> block);
    // Makes luts what BuildDevelopLuts(&record, &luts) makes it: the kept block's bytes when the
    // record's setting is kept, else the build itself, in luts (no block is made or kept). The
    // build's result (0 for a kept block).
    std::int16_t Fill(const PMTRS_STX& record, LXlutBlock& luts);
    // How many builds were made here (blocks and fills).
    std::size_t Builds() const { return m_builds; }
    // Forgets every kept block.
    void Clear() { m_entries.clear(); }

private:
    struct Entry {
        LXlutKey key;
        std::shared_ptr<const LXlutBlock> block;
    };
    void Put(LXlutKey key, std::shared_ptr<const LXlutBlock> block);

    std::vector<Entry> m_entries;  // most recently used first
    std::size_t m_kept;
    std::size_t m_builds = 0;
};

// The program's kept develop tables. GUI thread only.
LXDevelopTables& LXKeptDevelopTables();
