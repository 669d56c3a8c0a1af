#pragma once
// Graphic sets: the named sets of the graphic (sampling-layout) tool ("ZP_Overlay_V00Data.bin").
// Releasing a loaded table rewrites its file.

#include <cstddef>
#include <cstdint>

#include "settings/LXSetTable.h"

#pragma pack(push, 1)
struct LXgraphicSet {
    std::int16_t current;
    char name[32];
    std::int16_t value34;   // 480 in the default set
    std::int16_t value36;
    std::int32_t value38;
    std::uint8_t flag42;    // 1 in the default set
    std::uint8_t flag43;
    char text[64];          // "Default" in the default set
};
#pragma pack(pop)

static_assert(sizeof(LXgraphicSet) == 108);
static_assert(offsetof(LXgraphicSet, name) == 2 && offsetof(LXgraphicSet, value34) == 34 &&
              offsetof(LXgraphicSet, value36) == 36 && offsetof(LXgraphicSet, value38) == 38 &&
              offsetof(LXgraphicSet, flag42) == 42 && offsetof(LXgraphicSet, flag43) == 43 &&
              offsetof(LXgraphicSet, text) == 44);

class LXGraphicSetList : public LXSetTable<LXgraphicSet> {
public:
    explicit LXGraphicSetList(const wxString& folder) : LXSetTable(folder, kLXFileOverlay) {}
    // Rewrites the file when the table was loaded successfully.
    ~LXGraphicSetList() override;
    bool Load();
    bool SetDefaults();
};
