#pragma once
// The colour calibration of the simulated rig's band set, as a studio's calibration describes its
// real rig: for each band, how much it adds to CIE X, Y and Z of a surface and the level a
// perfect white reaches in it (the "COLOR-CALIBRATION DATA" text the multispectral developer
// reads). It is made from the simulator's own curves (platform/LXSimSpectra.h), not from the
// chart: the band set is fitted to a target of smooth reflectances whose colours under the room
// light (a D65 simulator) are known, white held exact, as a colour target calibrates a rig; its
// colours are adapted to D50 (illuminant "D50"), which every output colour space takes.
//
// The band set is that of the built-in N-shot tables in the darkened studio: shot k lights
// channel k (ZL477RB, ZL470LB, ZL505CN, ZL530GN, ZL590AM, ZL627RD) of every panel at full level
// (63, 127 and 63 of 255), for 1 s at f/2.8 and ISO 100, with the studio's stray light. A colour
// back takes its bands binned (each pixel the mean of its colour cell), a monochrome back as they
// come. The white levels are those of the samples with the black level taken off. The file names
// the back ("back:") and the binning its pictures were taken at ("binning:" 2 for a colour back,
// 1 for a monochrome one), lines the developer's reader passes over and the develop checks.

#include <string>

// The bands of the set.
constexpr int kLXSimRigBands = 6;

// The name of a back model's calibration file ("Simulated rig R746.txt"), and its text; both
// empty for a model the catalogue does not hold.
std::string LXSimRigCalibrationName(const std::string& model);
std::string LXSimRigCalibrationText(const std::string& model);
// True when a calibration's text is one the simulated rig wrote for that model, of this version
// or an earlier one: it begins as LXSimRigCalibrationText does, up to its second line.
bool LXSimRigCalibrationIsTheRigs(const std::string& model, const std::string& text);
