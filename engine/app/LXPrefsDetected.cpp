/*
 * Carries the detected device fields across a reload of the preference block: they are copied out,
 * the block is read again, and they are written back over what the file held. The stored aperture
 * and speed codes come from the reloaded block, are fitted to the restored lens and limits, and
 * then give the derived values anew.
 */
#include "engine/app/LXPrefsDetected.h"

#include <cstring>

#include "engine/app/LXApp.h"
#include "engine/devices/LXShutterProgram.h"
#include "engine/nshot/NShotApertures.h"

LXDetectedDevices LXTakeDetectedDevices(const lxStatePrefs& p)
{
    LXDetectedDevices d{};
    // Whole arrays are copied, whatever they hold after the terminating zero, with sizes taken
    // from the snapshot; the block's arrays must be at least as long.
    std::memcpy(d.shutterName, p.m_shutterName, sizeof d.shutterName);
    std::memcpy(d.shutterSerial, p.m_shutterSerial, sizeof d.shutterSerial);
    std::memcpy(d.lensName, p.m_lensName, sizeof d.lensName);
    std::memcpy(d.lensSerial, p.m_lensSerial, sizeof d.lensSerial);
    std::memcpy(d.lensMinFText, p.m_lensMinFText, sizeof d.lensMinFText);
    std::memcpy(d.lensMaxFText, p.m_lensMaxFText, sizeof d.lensMaxFText);
    d.lensMinFIndex = p.m_lensMinFIndex;
    d.lensMaxFIndex = p.m_lensMaxFIndex;
    d.lensMinF = p.m_lensMinF;
    d.lensMaxF = p.m_lensMaxF;
    d.lensFocal = p.m_lensFocal;
    d.irisMin = p.m_irisMin;
    d.irisMax = p.m_irisMax;
    d.shutterCount = p.shutterCount;
    d.lensInfoFlag = p.m_lensInfoFlag;
    return d;
}

// The lens indexes have to be back in place before the aperture lines at the end, which combine
// them with the stored positions.
void LXRestoreDetectedDevices(lxStatePrefs& p, const LXDetectedDevices& d)
{
    std::memcpy(p.m_shutterName, d.shutterName, sizeof d.shutterName);
    std::memcpy(p.m_shutterSerial, d.shutterSerial, sizeof d.shutterSerial);
    std::memcpy(p.m_lensName, d.lensName, sizeof d.lensName);
    std::memcpy(p.m_lensSerial, d.lensSerial, sizeof d.lensSerial);
    std::memcpy(p.m_lensMinFText, d.lensMinFText, sizeof d.lensMinFText);
    std::memcpy(p.m_lensMaxFText, d.lensMaxFText, sizeof d.lensMaxFText);
    p.m_lensMinFIndex = d.lensMinFIndex;
    p.m_lensMaxFIndex = d.lensMaxFIndex;
    p.m_lensMinF = d.lensMinF;
    p.m_lensMaxF = d.lensMaxF;
    p.m_lensFocal = d.lensFocal;
    p.m_irisMin = d.irisMin;
    p.m_irisMax = d.irisMax;
    p.shutterCount = d.shutterCount;
    p.m_lensInfoFlag = d.lensInfoFlag;

    // The aperture positions count from the lens's widest f-number: a file stored with another
    // lens may hold positions this one does not have.
    p.m_apertureCode = static_cast<std::int16_t>(LXLensAperture(p.m_apertureCode, d.lensMinFIndex, d.lensMaxFIndex));
    p.m_liveAperture = static_cast<std::int16_t>(LXLensAperture(p.m_liveAperture, d.lensMinFIndex, d.lensMaxFIndex));
    // The position is relative to the lens's first index: index 4 and position 3 look up f-number
    // text 7. It must follow the limiting above.
    p.m_apertureValue = LXProgramValue(LXFNumberText(p.m_lensMinFIndex + p.m_apertureCode));
    // As unsigned, a negative code becomes huge and ends at the upper limit: -1 turns into 120,
    // while 5 turns into 10.
    std::uint32_t code = static_cast<std::uint32_t>(p.m_speedCode);
    code = code > 120 ? 120 : (code < 10 ? 10 : code);
    p.m_speedCode = static_cast<std::int32_t>(code);
    // Uses the limited code, so that the stored code and time agree.
    p.m_shutterTimeMs = static_cast<std::int32_t>(LXSpeedCodeMs(kLXSpeedMs, code));
}

bool LXReloadPrefsKeepingDevices(LXApp& app, bool read, wxString& err)
{
    // Must come before the read, which overwrites these fields.
    const LXDetectedDevices devices = LXTakeDetectedDevices(app);
    const bool ok = read ? app.ReadPrefs(err) : app.LoadPrefs(err);
    // Runs after a failed read too, so the device fields survive either way.
    LXRestoreDetectedDevices(app, devices);
    return ok;
}

void LXReloadNShotTables(LXApp& app)
{
    // Loading comes first, since the marks are set in the tables it reads.
    app.LoadNShotTables();
    app.MarkAttachedPanels();
}
