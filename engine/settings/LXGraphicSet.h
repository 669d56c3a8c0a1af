#pragma once
// Graphic sets: the named sets of the graphic (sampling-layout) tool ("ZP_Overlay_V00Data.bin").
// Releasing a loaded table rewrites its file.

#include <cstddef>
#include <cstdint>

#include "engine/settings/LXSetChecks.h"
#include "engine/settings/LXSetTable.h"

#pragma pack(push, 1)
struct LXgraphicSet {
    std::int16_t current;
    char name[32];
    std::int16_t parameterA;   // 480 in the default set
    std::int16_t parameterB;
    std::int32_t parameterC;
    std::uint8_t option;    // 1 in the default set
    std::uint8_t reserved43;
    char text[64];          // "Default" in the default set
};
#pragma pack(pop)

static_assert(sizeof(LXgraphicSet) == 108);
static_assert(offsetof(LXgraphicSet, name) == 2 && offsetof(LXgraphicSet, parameterA) == 34 &&
              offsetof(LXgraphicSet, parameterB) == 36 && offsetof(LXgraphicSet, parameterC) == 38 &&
              offsetof(LXgraphicSet, option) == 42 && offsetof(LXgraphicSet, reserved43) == 43 &&
              offsetof(LXgraphicSet, text) == 44);

class LXGraphicSetList : public LXSetTable<LXgraphicSet> {
public:
    explicit LXGraphicSetList(const wxString& folder) : LXSetTable(folder, kLXFileOverlay) {}
    // Rewrites the file when the table was loaded successfully.
    ~LXGraphicSetList() override;
    bool Load();
    bool SetDefaults();
    wxString RecordFault(const LXgraphicSet& r) const override { return LXGraphicSetFault(r); }
};
