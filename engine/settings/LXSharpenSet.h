#pragma once
// Sharpen sets: named unsharp-masking parameters of the sharpen tool ("ZP_Sharpen_V00Data.bin").

#include <cstddef>
#include <cstdint>

#include "engine/settings/LXSetChecks.h"
#include "engine/settings/LXSetTable.h"

#pragma pack(push, 1)
struct LXsharpenSet {
    std::int16_t current;
    char name[32];
    std::int16_t blur;
    std::int16_t sharp;
    std::int16_t gain;    // gain x 10
    std::int16_t kernel;
    std::int16_t fixed;   // 1: the set keeps its name and is never deleted
};
#pragma pack(pop)

static_assert(sizeof(LXsharpenSet) == 44);
static_assert(offsetof(LXsharpenSet, name) == 2 && offsetof(LXsharpenSet, blur) == 34 &&
              offsetof(LXsharpenSet, sharp) == 36 && offsetof(LXsharpenSet, gain) == 38 &&
              offsetof(LXsharpenSet, kernel) == 40 && offsetof(LXsharpenSet, fixed) == 42);

class LXSharpenSetList : public LXSetTable<LXsharpenSet> {
public:
    explicit LXSharpenSetList(const wxString& folder) : LXSetTable(folder, kLXFileSharpen) {}
    bool Load();
    bool SetDefaults();
    wxString RecordFault(const LXsharpenSet& r) const override { return LXSharpenSetFault(r); }
};
