#pragma once
// The group of develop settings that each of the commands 10186-10205 carries from the
// application's settings into a picture's records.

#include "ground/records/LXPictureRecords.h"
#include "ground/records/PMTRS_STX.h"

// Applies the group of command id from app to the header's parameter record (and, for the
// orientation, to the header), then names the tone curve again from colour, density and push.
// False, with nothing changed, without a parameter record or for another id.
bool LXApplySettingsGroup(int id, const PMTRS_STX& app, LXheader& header);
