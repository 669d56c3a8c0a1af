// The lighting text of an N-shot picture read item by item, and the readings stored into an
// N-shot table's shot.

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/batch/LXChangeProps.h"
#include "engine/nshot/NShotRecords.h"

namespace {

// One lighting text, item by item.
struct ParseCase {
    const char* name;
    const char* text;
    int items;
    std::vector<double> durations;  // of lights 0, 1, ...; NAN: unreadable
    std::vector<double> powers;
};

}  // namespace

TEST(LightingTextTest, GroupsGiveDurationAndPowerByPosition)
{
    const ParseCase cases[] = {
        {"two lights, the second at full power", "(A, 0.500s, 50.0%) (B, 0.250s, Max) ", 3, {0.5, 0.25}, {50, 100}},
        {"empty text", "", 0, {}, {}},
        {"no blank after the last group", "(A, 1.000s, 10.0%)", 1, {1.0}, {10}},
        {"empty groups count", ")) ", 3, {0, 0}, {0, 0}},
        // An unreadable value never takes the reading of the token before it.
        {"unreadable duration", "(A, xs, 50.0%) ", 2, {NAN}, {50}},
        {"unreadable power", "(A, 0.5s, abc%) (B, 0.250s, 20.0%) ", 3, {0.5, 0.25}, {NAN, 20}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const LXshotLighting l = LXParseLighting(c.text);
        EXPECT_EQ(l.items, c.items);
        for (std::size_t i = 0; i < c.durations.size(); ++i) {
            EXPECT_EQ(l.durationBad[i], std::isnan(c.durations[i])) << i;
            if (!std::isnan(c.durations[i])) {
                EXPECT_DOUBLE_EQ(l.duration[i], c.durations[i]) << i;
            }
            EXPECT_EQ(l.powerBad[i], std::isnan(c.powers[i])) << i;
            if (!std::isnan(c.powers[i])) {
                EXPECT_DOUBLE_EQ(l.power[i], c.powers[i]) << i;
            }
        }
    }
    // More than twelve groups: the lights past the table's twelve are left out.
    wxString many;
    for (int i = 0; i < 14; ++i)
        many += wxString::Format("(L%d, %d.000s, 10.0%%) ", i, i + 1);
    const LXshotLighting l = LXParseLighting(many);
    EXPECT_EQ(l.items, 15);
    EXPECT_DOUBLE_EQ(l.duration[11], 12.0);
    auto table = std::make_unique<NShotTable>();
    std::memset(static_cast<void*>(table.get()), 0, sizeof *table);
    table->shotLight[1].colorSelect[0] = 5;
    LXStoreShotLighting(*table, 0, l.items - 1, l);
    EXPECT_DOUBLE_EQ(table->shotLight[0].duration[11], 12.0);
    EXPECT_EQ(LXField(table->shotLight[1].colorSelect[0]), 5);  // nothing written past the shot
    LXStoreShotLighting(*table, 20, 2, l);               // no such shot: ignored
}
