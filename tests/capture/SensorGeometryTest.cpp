// Sensor geometry of the known camera types.

#include <gtest/gtest.h>

#include "ground/records/LXSensorGeometry.h"
#include "ground/records/PMTRS_STX.h"

namespace {

TEST(SensorGeometry, KnownTypesFillFrameAndGoodArea)
{
    struct Case {
        int type;
        // The end values are the last good pixel's index, not a count: type 9540 is 2392 wide and
        // ends at 2391, while 9566 keeps columns 11 to 2042 of 2048.
        int width, height, xBeg, yBeg, xEnd, yEnd;
    };
    const Case cases[] = {
        {9566, 2048, 2048, 11, 9, 2042, 2041}, {9581, 3072, 2048, 4, 1, 3071, 2043},
        {8506, 3072, 2048, 4, 1, 3071, 2043},  {9540, 2392, 2048, 0, 0, 2391, 2043},
        {96784, 2392, 1722, 0, 0, 2391, 1721}, {9764, 4008, 2672, 0, 0, 4007, 2671},
        {9577, 4096, 4096, 0, 0, 4095, 4095},  {9573, 4096, 5440, 0, 0, 4095, 5439},
        {98086, 1600, 1200, 0, 0, 1599, 1199}, {92906, 8176, 6132, 0, 0, 8175, 6131},
    };
    for (const Case& c : cases) {
        PMTRS_STX r{};
        // Seven rows expect a left edge of 0, which a zeroed record would already hold, so only a
        // nonzero start shows that the call writes it.
        r.siXBegGood = 99; // overwritten
        ASSERT_EQ(SetSensorGeometry(c.type, &r), 0) << c.type;
        EXPECT_EQ(r.siTypeCam, 3);
        EXPECT_EQ(r.siCntPxlsX, c.width) << c.type;
        EXPECT_EQ(r.siCntPxlsY, c.height) << c.type;
        EXPECT_EQ(r.siXBegGood, c.xBeg) << c.type;
        EXPECT_EQ(r.siYBegGood, c.yBeg) << c.type;
        EXPECT_EQ(r.siXEndGood, c.xEnd) << c.type;
        EXPECT_EQ(r.siYEndGood, c.yEnd) << c.type;
    }
}

TEST(SensorGeometry, UnknownTypeAndMissingRecord)
{
    PMTRS_STX r{};
    r.siCntPxlsX = 123;
    // A failed lookup returns 2 and must leave the record alone, so siTypeCam keeps its initial 0
    // instead of becoming 3.
    EXPECT_EQ(SetSensorGeometry(1234, &r), 2);
    EXPECT_EQ(r.siCntPxlsX, 123); // left as it was
    EXPECT_EQ(r.siTypeCam, 0);
    // The type is a known one, so the result 1 can only come from the null record.
    EXPECT_EQ(SetSensorGeometry(9566, nullptr), 1);
}

} // namespace
