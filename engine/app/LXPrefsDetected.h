#pragma once
// What the start-up's device detection learnt of the attached devices and keeps in the
// preference block or the N-shot tables, so that reading the preferences or the tables again
// (Init, Load, Load all) leaves the devices as they are.
//
// Fields that the detection fills (a fresh start first resets them, then the serial lens and
// shutter's program fills them):
//   the shutter and lens block: m_shutterName, m_shutterSerial, m_lensName, m_lensSerial,
//   m_lensMinFText, m_lensMaxFText, m_lensMinFIndex, m_lensMaxFIndex, m_lensMinF, m_lensMaxF,
//   m_lensFocal, m_irisMin, m_irisMax, shutterCount, m_lensInfoFlag; m_apertureValue and
//   m_shutterTimeMs follow from them and the stored aperture and speed codes.
// The N-shot tables' panelChecked marks (the bridge scan ticks the attached panels in every
// table) and the camera's dark choice (dynamicDark by the sensor's rule) are taken again by
// LXReloadNShotTables and LXFollowCameraDarkChoice (engine/capture/LXCaptureDarkContext.h).

#include <cstdint>

#include <wx/string.h>

#include "engine/app/LXPrefsBlocks.h"

class LXApp;

struct LXDetectedDevices {
    char shutterName[32];
    char shutterSerial[16];
    char lensName[32];
    char lensSerial[16];
    char lensMinFText[8];
    char lensMaxFText[8];
    std::int16_t lensMinFIndex;
    std::int16_t lensMaxFIndex;
    double lensMinF;
    double lensMaxF;
    double lensFocal;
    std::uint16_t irisMin;
    std::uint16_t irisMax;
    std::int32_t shutterCount;
    std::int16_t lensInfoFlag;
};

// The detection's fields as the block holds them now.
LXDetectedDevices LXTakeDetectedDevices(const lxStatePrefs& prefs);
// Puts them back into a block read from a file or rebuilt from the defaults. The block's own
// aperture positions are kept within the lens's range, and the values derived from the lens
// (the aperture value, the shutter time) are worked out again.
void LXRestoreDetectedDevices(lxStatePrefs& prefs, const LXDetectedDevices& devices);

// Reads the preferences file again (read: ReadPrefs, after a single load; otherwise LoadPrefs,
// which rebuilds a missing file), keeping what the detection learnt. False as the read.
bool LXReloadPrefsKeepingDevices(LXApp& app, bool read, wxString& err);
// Reads the N-shot tables again, and ticks the attached light panels in each, as the bridge
// scan does at the start.
void LXReloadNShotTables(LXApp& app);
