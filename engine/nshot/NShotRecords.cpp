/*
 * Builds the built-in N-shot tables and N-light entries. Each filler first zeroes the whole
 * record, so that reserved fields and bytes not set later hold zero when the record is written
 * raw. The table and N-light fillers both get their channel rows from LXFillDefaultChannelRow,
 * which names them from the one band list. A table's colour choices come from the same list, so a
 * colour index and a channel row of the same number name the same band.
 */
#include "engine/nshot/NShotRecords.h"

#include <cstring>

#include <wx/string.h>

#include "ground/platform/LXNarrowText.h"

const char* const kNShotBandNames[kNShotChannels] = {
    "ZL477RB", "ZL470LB", "ZL505CN", "ZL530GN", "ZL590AM", "ZL627RD", "ZL655DR", "ZL365UV",
    "ZL850IR", "none",    "none",    "none",    "none",    "none",    "none",    "none",
    "none",    "none",    "none",    "none",    "none",    "none",    "none",    "none",
    "none",    "none",    "none",    "none",    "none",    "none",    "none",    "none"};

void LXFillDefaultChannelRow(NChannelRow& row, int r)
{
    std::memset(&row, 0, sizeof row);
    LXStoreNarrow(row.name, kNShotBandNames[r]);
    LXStoreNarrow(row.altName, kNShotBandNames[r]);
    row.byteIndex = static_cast<std::int16_t>(r / 8);
    // Eight rows share a control byte: row 11 gets byte 1 and mask 1 << 3 = 8.
    row.bitMask = static_cast<std::int16_t>(1 << (r % 8));
}

void LXFillDefaultNShotTable(NShotTable& table, int number)
{
    std::memset(&table, 0, sizeof table);
    LXStoreNarrow(table.name, wxString::Format("Set %2d", number));
    table.reserved36 = 3;
    for (int s = 0; s < kNShotShots; ++s) {
        table.shotEnabled[s] = s < 6 ? 1 : 0;
        NShotLighting& light = table.shotLight[s];
        for (int p = 0; p < kNShotPanels; ++p) {
            light.duration[p] = 1.0;
            light.power[p] = 100.0;
            // The six enabled shots take bands 0..5; the others take entry 31, named "none".
            light.colorSelect[p] = static_cast<std::int16_t>(s < 6 ? s : 31);
        }
        table.speed[s] = 1.0;
        table.delay[s] = 0.0;
    }
    for (int p = 0; p < kNShotPanels; ++p) {
        for (int r = 0; r < kNShotChannels; ++r) {
            LXFillDefaultChannelRow(table.channel[p][r], r);
            LXStoreNarrow(table.colorChoice[p][r], kNShotBandNames[r]);
        }
    }
    static const char* const kWheelNames[kNShotWheelSlots] = {"none", "R25", "G61", "B47"};
    for (int w = 0; w < kNShotWheels; ++w)
        for (int k = 0; k < kNShotWheelSlots; ++k)
            LXStoreNarrow(table.wheelPositionName[w][k], kWheelNames[k]);
    table.viewingPower = 50.0;
    table.nextTable = 0;
}

void LXFillDefaultNLightSet(NLightSet& set, int index)
{
    std::memset(&set, 0, sizeof set);
    LXStoreNarrow(set.name, "none");
    set.panel = static_cast<std::int16_t>(index / kNLightSetsPerPanel);
    for (int r = 0; r < kNShotChannels; ++r)
        LXFillDefaultChannelRow(set.row[r], r);
    // Percent times 10,000, so 730000 is 73 percent; rows 7..31 keep ratio 0 and are not lit.
    static const std::int32_t kRatios[7] = {730000, 290000, 430000, 320000, 1000000, 0, 830000};
    for (int r = 0; r < 7; ++r)
        set.ratio[r] = kRatios[r];
    set.factor = 0.45;
}
