#pragma once
// The develop view of a stored capture preset: what the develop-settings functions read.

#include "formats/processing/LXDevelopSettings.h"
#include "engine/settings/LXCaptureSet.h"

// Takes the preset's mode, ISO and binning, the developer set's tone-curve name, colour code,
// density, push, gamma, tone source and input RGB profile, the automatic develop options (laid
// out in the preset as in the develop record), crop, resolution, sharpening, output RGB profile,
// rendering intent and tone file.
LXdevelopPreset LXDevelopPresetFromCapture(const LXcapturePreset& preset);
