#pragma once
// Range sets: seven luminance ranges with display colours for the range tool and the light
// meter ("ZP_Meter_V00Data.bin"). Releasing a loaded table rewrites its file, so a selection
// made with SelectByName is stored then.

#include <cstddef>
#include <cstdint>

#include "engine/settings/LXSetChecks.h"
#include "engine/settings/LXSetTable.h"

#pragma pack(push, 1)
struct LXrangeSet {
    std::int16_t current;
    char name[32];
    std::int16_t fixed;      // 1 on the built-in sets: name kept, never deleted
    std::uint16_t low[7];
    std::uint16_t high[7];
    std::uint16_t red[7];
    std::uint16_t green[7];
    std::uint16_t blue[7];
};
#pragma pack(pop)

static_assert(sizeof(LXrangeSet) == 106);
static_assert(offsetof(LXrangeSet, name) == 2 && offsetof(LXrangeSet, fixed) == 34 &&
              offsetof(LXrangeSet, low) == 36 && offsetof(LXrangeSet, high) == 50 &&
              offsetof(LXrangeSet, red) == 64 && offsetof(LXrangeSet, green) == 78 &&
              offsetof(LXrangeSet, blue) == 92);

// The five arrays of a range set as the application object keeps them (35 values).
constexpr int kLXMeterRangeValues = 35;

class LXRangeSetList : public LXSetTable<LXrangeSet> {
public:
    explicit LXRangeSetList(const wxString& folder) : LXSetTable(folder, kLXFileMeter) {}
    // Rewrites the file when the table was loaded successfully.
    ~LXRangeSetList() override;
    bool Load();
    void SetDefaults();
    wxString RecordFault(const LXrangeSet& r) const override { return LXRangeSetFault(r); }
    // Makes the first set of that name current and copies its five arrays into out. False for
    // an empty name or when no set has it (nothing changes then).
    bool SelectByName(const char* name, std::uint16_t out[kLXMeterRangeValues]);
};
