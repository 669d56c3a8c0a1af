#pragma once
// Measurement sets: the colour-target sampling layouts of the measurement tool and the LAB file
// sampler ("ZP_Measure_V00Data.bin"). Corners are stored as fractions of the picture's width
// and height, so one set fits pictures of any size.

#include <cstddef>
#include <cstdint>

#include "engine/settings/LXSetChecks.h"
#include "engine/settings/LXSetTable.h"

#pragma pack(push, 1)
struct LXmeasureSet {
    std::int16_t current;
    char name[48];
    std::int16_t startCorner;  // 0 upper left, 1 upper right, 2 lower right, 3 lower left
    std::int16_t nextSet;      // 0 none, n: the set at index n - 1 is measured next
    double ax, ay;             // corner A (upper left in the default sets)
    double bx, by;             // corner B (lower left)
    double cx, cy;             // corner C (upper right)
    double dx, dy;             // corner D (lower right)
    std::int16_t columns;
    std::int16_t rows;
    double columnPixels;
    double rowPixels;
    std::int16_t mode;         // 1 = one line of samples, else a grid
    std::uint8_t reserved140[512];
};
#pragma pack(pop)

static_assert(sizeof(LXmeasureSet) == 652);
static_assert(offsetof(LXmeasureSet, name) == 2 && offsetof(LXmeasureSet, startCorner) == 50 &&
              offsetof(LXmeasureSet, nextSet) == 52 && offsetof(LXmeasureSet, ax) == 54 &&
              offsetof(LXmeasureSet, ay) == 62 && offsetof(LXmeasureSet, bx) == 70 &&
              offsetof(LXmeasureSet, by) == 78 && offsetof(LXmeasureSet, cx) == 86 &&
              offsetof(LXmeasureSet, cy) == 94 && offsetof(LXmeasureSet, dx) == 102 &&
              offsetof(LXmeasureSet, dy) == 110 && offsetof(LXmeasureSet, columns) == 118 &&
              offsetof(LXmeasureSet, rows) == 120 && offsetof(LXmeasureSet, columnPixels) == 122 &&
              offsetof(LXmeasureSet, rowPixels) == 130 && offsetof(LXmeasureSet, mode) == 138 &&
              offsetof(LXmeasureSet, reserved140) == 140);

constexpr int kLXNoNextSet = -1;

class LXMeasureSetList : public LXSetTable<LXmeasureSet> {
public:
    explicit LXMeasureSetList(const wxString& folder) : LXSetTable(folder, kLXFileMeasure) {}
    bool Load();
    bool SetDefaults();
    wxString RecordFault(const LXmeasureSet& r) const override { return LXMeasureSetFault(r); }

    // The corners of set n in pixels of a width x height picture, in the order A, C, D, B
    // (around the area from A). Returns the index of the set measured after it (its next-set
    // value less one), or kLXNoNextSet when it names none (0 or below). An index out of range
    // leaves the outputs untouched and returns kLXNoNextSet.
    int GetGridCorners(std::int16_t n, int width, int height, std::int32_t xs[4],
                       std::int32_t ys[4]) const;
};
