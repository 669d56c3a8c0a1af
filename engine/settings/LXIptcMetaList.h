#pragma once
// IPTC metadata sets ("ZP_IPTC_V00Data.bin"): record 0 is the working set "Current" whose values
// go into new captures; further records are sets the user saved under a name. A record is one
// LXiptcMeta block.

#include <cstddef>
#include <cstdint>

#include "ground/records/LXIptcMeta.h"
#include "engine/settings/LXSetChecks.h"
#include "engine/settings/LXSetTable.h"

// Text field access following the slot rule: a value shorter than its slot ends with a NUL and
// is zero-padded; a value may fill the slot with no terminator; at most the field's maximum
// length is written or read. Urgency (15) is not a text field: these do nothing / give "".
void LXSetIptcField(LXiptcMeta& rec, int index, const wxString& text);
wxString LXGetIptcField(const LXiptcMeta& rec, int index);

class LXIptcMetaList : public LXSetTable<LXiptcMeta, offsetof(LXiptcMeta, m_current)> {
public:
    explicit LXIptcMetaList(const wxString& folder) : LXSetTable(folder, kLXFileIptc) {}

    // File present: Read. Missing: one working set "Current" is written.
    bool Load();
    // Appends the working set: current 1, name "Current", set flag 1, every field empty.
    LXiptcMeta* AppendNew();
    // Index of the first current set; when none is flagged in a non-empty table, flags set 0.
    std::int16_t CurrentIndex();
    // Index of the first set whose name equals name exactly, or -1.
    std::int16_t FindByName(const char* name) const;
    wxString RecordFault(const LXiptcMeta& r) const override { return LXIptcMetaFault(r); }
    // Set 0, the working set, is a fresh "Current" when the file's was lost.
    bool BuiltInAt(std::size_t index, LXiptcMeta& out) const override;
};
