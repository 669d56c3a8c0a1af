/*
 * Looks a numeric sensor type up in a fixed table and copies that row's frame size and good-pixel
 * area into a parameter record. Nothing is written before a row matches.
 */
#include "ground/records/LXSensorGeometry.h"

#include "ground/records/PMTRS_STX.h"

namespace {

// The table rows are filled by position, so a change of member order must be made in each row too.
// Bounds count from 0 and are inclusive: a full width of 4096 ends at 4095.
struct SensorGeometry {
    int type;
    std::int16_t width, height;
    std::int16_t xBeg, yBeg, xEnd, yEnd;
};

// Frame sizes of the camera types; the two oldest sensors have margins outside their good area.
constexpr SensorGeometry kSensors[] = {
    {8506, 3072, 2048, 4, 1, 3071, 2043},  {9566, 2048, 2048, 11, 9, 2042, 2041},
    {9581, 3072, 2048, 4, 1, 3071, 2043},  {9577, 4096, 4096, 0, 0, 4095, 4095},
    {9573, 4096, 5440, 0, 0, 4095, 5439},  {9540, 2392, 2048, 0, 0, 2391, 2043},
    {9764, 4008, 2672, 0, 0, 4007, 2671},  {98086, 1600, 1200, 0, 0, 1599, 1199},
    {96784, 2392, 1722, 0, 0, 2391, 1721}, {94637, 7216, 5412, 0, 0, 7215, 5411},
    {92906, 8176, 6132, 0, 0, 8175, 6131},
};

} // namespace

int SetSensorGeometry(int sensorType, PMTRS_STX* record)
{
    if (!record)
        return 1;
    for (const SensorGeometry& s : kSensors) {
        if (s.type != sensorType)
            continue;
        record->siTypeCam = 3;
        record->siCntPxlsX = s.width;
        record->siCntPxlsY = s.height;
        record->siXBegGood = s.xBeg;
        record->siYBegGood = s.yBeg;
        record->siXEndGood = s.xEnd;
        record->siYEndGood = s.yEnd;
        return 0;
    }
    return 2;
}
