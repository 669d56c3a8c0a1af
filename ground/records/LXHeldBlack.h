#pragma once
// The black level the samples of a raw picture hold: the sensor's mean dark level, which the
// samples keep until a dark correction takes it off, and which its DNG states as BlackLevel so
// that a reader can take it off; 0 for samples a dark frame corrected (or that hold diagnostics),
// and for a record that knows no dark level.

#include "ground/records/PMTRS_STX.h"

inline int LXHeldBlackLevel(const PMTRS_STX& params)
{
    const int black = params.siLit4095LvlDark;
    return params.darkDone == 0 && params.diagBytes == 0 && black > 0 && black < 4095 ? black : 0;
}
