#pragma once
// The N-shot table and N-light records: the application object's 26 capture sequences and 120
// light mixtures, and the contents of their set files ("ZP_NShot_V00Data.bin",
// "ZP_NLight_V00Data.bin"). The records are written and read as raw bytes, so the layout below
// is a file format: packed, little-endian, no padding.
//
// The N-shot editor's older description uses other names for some fields; they are the same
// bytes:
//   NShotTable::isCurrent      = current
//   NShotTable::reserved2      = fixed (the editor reads a non-zero value as "name cannot be
//                                 changed"; every built-in table holds 0)
//   NShotTable::shotLight      = shots
//   NShotTable::channel        = lightRecords
//   NShotTable::colorChoice    = colourNames
//   NShotTable::fStop          = fstop
//   NShotTable::wheelPositionName = wheelNames
//   NShotTable::viewingLight   = lightOn
//   NShotTable::viewingPower   = viewingLevel
//   NShotLighting::colorSelect = colour
//   NChannelRow::name/altName  = "channel text" / "band name"
//   NLightSet::isCurrent       = current, NLightSet::reserved2 = fixed, NLightSet::row = rows,
//   NLightSet::factor          = multiplier

#include <cstddef>
#include <cstdint>

constexpr int kNShotTableCount = 26;    // tables held by the application object
constexpr int kNLightSetCount = 120;    // N-light entries held by the application object
constexpr int kNLightSetsPerPanel = 10; // entries 10p .. 10p+9 belong to panel p
constexpr int kNShotShots = 20;
constexpr int kNShotPanels = 12;
constexpr int kNShotChannels = 32;
constexpr int kNShotWheels = 4;
constexpr int kNShotWheelSlots = 4;
constexpr int kNLightLitRows = 16;      // only rows 0..15 of an N-light take part in lighting

#pragma pack(push, 1)

// One LED channel of a light panel (68 bytes).
struct NChannelRow {
    char name[32];           // channel (band) name; "none" = empty row
    char altName[32];        // second copy of the name; every writer stores the same text
    std::int16_t byteIndex;  // which of the panel's four control bytes (0..3)
    std::int16_t bitMask;    // 1, 2, 4, ... 128; 0 or less = no channel
};

// The light of every panel in one shot (228 bytes).
struct NShotLighting {
    double duration[kNShotPanels];           // light-on time, seconds
    double power[kNShotPanels];              // percent 0..100
    std::int16_t colorSelect[kNShotPanels];  // index 0..31 into the panel's colorChoice list
    std::uint8_t reserved216[12];
};

// One N-shot sequence of up to 20 shots (44,441 bytes).
struct NShotTable {
    std::int16_t isCurrent;
    std::int16_t reserved2;
    char name[32];                                  // "Set %2d" in the built-in tables
    std::int16_t reserved36;                        // never read; 3 in the built-in tables
    std::uint8_t tripleShot;                        // three-shot mode switch
    std::uint8_t shotEnabled[kNShotShots];
    NShotLighting shotLight[kNShotShots];
    NChannelRow channel[kNShotPanels][kNShotChannels];
    char colorChoice[kNShotPanels][kNShotChannels][32];
    std::uint8_t panelChecked[kNShotPanels];
    double speed[kNShotShots];                      // exposure, seconds
    double delay[kNShotShots];                      // lights-on to exposure, seconds
    std::int16_t fStop[kNShotShots];                // aperture code
    std::int16_t wheelPosition[kNShotShots][kNShotWheels];
    char wheelPositionName[kNShotWheels][kNShotWheelSlots][8];
    std::uint8_t viewingLight[kNShotShots][kNShotPanels];
    double viewingPower;                            // percent
    std::int16_t nextTable;                         // 0 = end; n = 1..25 continue with table n
    std::uint8_t reserved43929[512];
};

// One named light mixture of a panel (2,382 bytes).
struct NLightSet {
    std::int16_t isCurrent;
    std::int16_t reserved2;
    std::int16_t panel;                    // 0..11, the entry's index / 10
    char name[32];                         // "+name" for an N-light, "none" for a free slot
    char comment[32];
    NChannelRow row[kNShotChannels];
    std::int32_t ratio[kNShotChannels];    // percent x 10,000; 0 = row not lit
    double factor;                         // multiplies every row's level
};

#pragma pack(pop)

static_assert(sizeof(NChannelRow) == 68);
static_assert(offsetof(NChannelRow, altName) == 32 && offsetof(NChannelRow, byteIndex) == 64 &&
              offsetof(NChannelRow, bitMask) == 66);

static_assert(sizeof(NShotLighting) == 228);
static_assert(offsetof(NShotLighting, power) == 96 && offsetof(NShotLighting, colorSelect) == 192 &&
              offsetof(NShotLighting, reserved216) == 216);

static_assert(sizeof(NShotTable) == 44441);
static_assert(offsetof(NShotTable, reserved2) == 2 && offsetof(NShotTable, name) == 4 &&
              offsetof(NShotTable, reserved36) == 36 && offsetof(NShotTable, tripleShot) == 38 &&
              offsetof(NShotTable, shotEnabled) == 39 && offsetof(NShotTable, shotLight) == 59 &&
              offsetof(NShotTable, channel) == 4619 && offsetof(NShotTable, colorChoice) == 30731 &&
              offsetof(NShotTable, panelChecked) == 43019 && offsetof(NShotTable, speed) == 43031 &&
              offsetof(NShotTable, delay) == 43191 && offsetof(NShotTable, fStop) == 43351 &&
              offsetof(NShotTable, wheelPosition) == 43391 &&
              offsetof(NShotTable, wheelPositionName) == 43551 &&
              offsetof(NShotTable, viewingLight) == 43679 &&
              offsetof(NShotTable, viewingPower) == 43919 && offsetof(NShotTable, nextTable) == 43927 &&
              offsetof(NShotTable, reserved43929) == 43929);

static_assert(sizeof(NLightSet) == 2382);
static_assert(offsetof(NLightSet, reserved2) == 2 && offsetof(NLightSet, panel) == 4 &&
              offsetof(NLightSet, name) == 6 && offsetof(NLightSet, comment) == 38 &&
              offsetof(NLightSet, row) == 70 && offsetof(NLightSet, ratio) == 2246 &&
              offsetof(NLightSet, factor) == 2374);

// The program's band list: the built-in channel names by row, also every panel's built-in
// colour-choice list.
extern const char* const kNShotBandNames[kNShotChannels];

// Fills a channel row r (0..31) with its built-in band name, byte and bit.
void LXFillDefaultChannelRow(NChannelRow& row, int r);

// Builds built-in table number 1..26 (isCurrent 0; the table list makes the first current).
void LXFillDefaultNShotTable(NShotTable& table, int number);

// Builds built-in N-light entry index 0..119 (named "none", panel index / 10).
void LXFillDefaultNLightSet(NLightSet& set, int index);
