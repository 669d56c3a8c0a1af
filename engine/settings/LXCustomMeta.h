#pragma once
// Custom metadata sets ("File Info" sets): which of the 28 IPTC text fields are offered, under
// which labels, in which order and with which checks ("ZP_Custom_V00Data.bin").

#include <cstddef>
#include <cstdint>

#include "ground/records/LXIptcMeta.h"
#include "engine/settings/LXSetChecks.h"
#include "engine/settings/LXSetTable.h"

#pragma pack(push, 1)
struct LXcustomField {
    std::int16_t Indx;    // the IPTC field (0..27, LXiptcMeta) that receives the entry's text
    std::int16_t Nchr;    // most characters the user may enter
    char Label[32];
    std::int16_t Order;   // display position from 1; 0 or less = hidden
    std::uint8_t Reqd;
    std::uint8_t Keep;
    std::uint8_t Date;
    std::uint8_t Phone;
    std::uint8_t State;
    std::uint8_t Radio;
    std::uint8_t Column;
};

struct LXcustomMeta {
    std::int16_t current;
    char Name[32];
    std::uint8_t builtIn;      // 1 on the five built-in sets
    std::uint8_t assignDate;
    std::uint8_t elapsedTime;
    LXcustomField fields[kLXIptcFieldCount];
};
#pragma pack(pop)

static_assert(sizeof(LXcustomField) == 45);
static_assert(offsetof(LXcustomField, Nchr) == 2 && offsetof(LXcustomField, Label) == 4 &&
              offsetof(LXcustomField, Order) == 36 && offsetof(LXcustomField, Reqd) == 38 &&
              offsetof(LXcustomField, Keep) == 39 && offsetof(LXcustomField, Date) == 40 &&
              offsetof(LXcustomField, Phone) == 41 && offsetof(LXcustomField, State) == 42 &&
              offsetof(LXcustomField, Radio) == 43 && offsetof(LXcustomField, Column) == 44);
static_assert(sizeof(LXcustomMeta) == 1297);
static_assert(offsetof(LXcustomMeta, Name) == 2 && offsetof(LXcustomMeta, builtIn) == 34 &&
              offsetof(LXcustomMeta, assignDate) == 35 && offsetof(LXcustomMeta, elapsedTime) == 36 &&
              offsetof(LXcustomMeta, fields) == 37);

class LXCustomMetaList : public LXSetTable<LXcustomMeta> {
public:
    explicit LXCustomMetaList(const wxString& folder) : LXSetTable(folder, kLXFileCustom) {}
    bool Load();
    // Appends the five built-in sets; the first is current.
    bool SetDefaults();
    wxString RecordFault(const LXcustomMeta& r) const override { return LXCustomMetaFault(r); }
};
