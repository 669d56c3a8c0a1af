#pragma once
// IPTC metadata sets ("ZP_IPTC_V00Data.bin"): record 0 is the working set "Current" whose values
// go into new captures; further records are sets the user saved under a name.
//
// A record is the 3,486-byte IPTC block whose fields the preferences also keep (LXiptcMeta).
// The table works on it through the offsets below, which are the block's layout.

#include <cstddef>
#include <cstdint>

#include "settings/LXCustomMeta.h"
#include "settings/LXSetTable.h"

constexpr std::size_t kLXIptcRecordSize = 3486;
constexpr std::size_t kLXIptcCustomNameOffset = 0;   // char[32]
constexpr std::size_t kLXIptcCurrentOffset = 32;     // int16
constexpr std::size_t kLXIptcNameOffset = 34;        // char[32]
constexpr std::size_t kLXIptcSetFlagOffset = 66;     // int16
constexpr int kLXIptcUrgencyIndex = 15;              // the one numeric field (int16)

// The 3,486 bytes of one IPTC set.
struct LXiptcSetRecord {
    std::uint8_t bytes[kLXIptcRecordSize];
};
static_assert(sizeof(LXiptcSetRecord) == 3486);

// Offset and slot size of IPTC field 0..27 within the record.
std::size_t LXIptcFieldOffset(int index);
std::size_t LXIptcFieldSlot(int index);

// Text field access following the slot rule: a value shorter than its slot ends with a NUL and
// is zero-padded; a value may fill the slot with no terminator; at most the field's maximum
// length is written or read. Urgency (15) is not a text field: these do nothing / give "".
void LXSetIptcField(LXiptcSetRecord& rec, int index, const wxString& text);
wxString LXGetIptcField(const LXiptcSetRecord& rec, int index);
void LXSetIptcUrgency(LXiptcSetRecord& rec, std::int16_t value);
std::int16_t LXGetIptcUrgency(const LXiptcSetRecord& rec);

// The set name (offset 34), the custom set name (offset 0) and the two flags.
wxString LXIptcSetName(const LXiptcSetRecord& rec);
void LXSetIptcSetName(LXiptcSetRecord& rec, const wxString& name);
wxString LXIptcCustomName(const LXiptcSetRecord& rec);
void LXSetIptcCustomName(LXiptcSetRecord& rec, const wxString& name);

class LXIptcMetaList : public LXSetTable<LXiptcSetRecord, kLXIptcCurrentOffset> {
public:
    explicit LXIptcMetaList(const wxString& folder) : LXSetTable(folder, kLXFileIptc) {}

    // File present: Read. Missing: one working set "Current" is written.
    bool Load();
    // Appends the working set: current 1, name "Current", set flag 1, every field empty.
    LXiptcSetRecord* AppendNew();
    // Index of the first current set; when none is flagged in a non-empty table, flags set 0.
    std::int16_t CurrentIndex();
    // Index of the first set whose name equals name exactly, or -1.
    std::int16_t FindByName(const char* name) const;
};
