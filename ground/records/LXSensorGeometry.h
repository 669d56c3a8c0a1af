#pragma once
// Sensor geometry of the camera types this system knows: the frame a camera delivers and the
// good-pixel area inside it, filled into a parameter record.

#include <cstdint>

struct PMTRS_STX;

// The sensor type whose geometry files of the oldest versions get (2048 x 2048).
constexpr int kLXdefaultSensorType = 9566;

// Fills siTypeCam (the class code 3 of every generated record), siCntPxlsX and siCntPxlsY and
// the good-pixel area (inclusive bounds) of the record for a numeric sensor type. Returns 1 for
// a null record, 2 for a type not in the table (the record is left as it was), else 0.
int SetSensorGeometry(int sensorType, PMTRS_STX* record);
