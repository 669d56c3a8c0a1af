#pragma once
// What the simulated rig puts between the chart and the simulated camera backs: the lens's
// aperture, the light of the panels and lasers, and the filters of the wheels in the light path.
// The rig's simulators register where their state can be read and note its changes; a simulated
// back gathers it over its exposure, so a frame follows the rig as a real one follows the studio.
//
// Without a rig (nothing published) the chart is lit and seen as its reference: f/8, full light,
// no filter. All functions may be called from any thread.

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXSimSpectra.h"

class LXLensSimulator;
class LXMcp2210Sim;
class LXSimWheel;

struct LXSimRigLight {
    double fNumber = 0.0;  // the lens's aperture; 0: no rig lens (f/8)
    double light = 1.0;    // the strength of the light on the chart, 1 = the reference
    // The chart as the sensors see it through the filters, per unit of the light's strength
    // (platform/LXSimSpectra.h): under the room light without a filter, the reference.
    LXSimChartSeen seen = LXSimReferenceSeen();
};

// A light on the chart: its strength (1 = the reference, the room light of a lit studio being
// kLXSimRoomLight) and its spectrum (the sum of its parts' spectra at their strengths). Room
// light alone (roomOnly) is seen as the reference.
struct LXSimLight {
    double strength = 0.0;
    LXSimSpectrum spectrum{};
    bool roomOnly = true;
};
// The room's light of that strength.
LXSimLight LXSimRoomLightOf(double strength);

// The f-number at which the chart's reference exposure is given.
constexpr double kLXSimReferenceFNumber = 8.0;

// The rig's simulators, asked at each note of the rig (null: that part is not there):
// the lens's f-number now; the light on the chart now (a number: the room's light of that
// strength); the slot a wheel (0 or 1) stands at now, whose filter is
// LXSimFilterTransmission(slot) (slot 0 clear; 1, 2 and 3 the red, green and blue filters).
void LXSimRigSetLensSource(std::function<double()> fNumber);
void LXSimRigSetLightSource(std::function<double()> light);
void LXSimRigSetLightSource(std::function<LXSimLight()> light);
// A light that changes by itself (a panel switched on for a set time goes dark when its time is
// up): the light on the chart at a moment of device time, as the simulator's state now says it
// is then. Its simulator announces each such change with LXSimRigNoteChangeAt.
void LXSimRigSetTimedLightSource(std::function<LXSimLight(LXDeviceTimePoint)> light);
void LXSimRigSetWheelSource(int wheel, std::function<int()> slot);
// The rig as a back sees it now.
LXSimRigLight LXSimRigLightNow();
// Forgets everything published (no rig) and every note of the rig's past.
void LXSimRigReset();

// The light over an exposure. The rig's simulators note every change of what they put on the
// chart (a light bridge each transfer) with LXSimRigNoteChange, which keeps the rig as it then
// stands, with the device time; a back notes the rig when its exposure starts and when it ends.
// LXSimRigLightOver integrates these notes over an exposure: the light counts for the time it
// fell, the chart as seen weighted by the light's strength, the f-number as at the start. A change
// that no simulator noted counts from the next note. Times after the last note keep the rig as it
// stands at the last note.
void LXSimRigNoteChange();
// The same as at a moment of device time just passed (a back's shutter opening then); a note is
// never earlier than the one before it.
void LXSimRigNoteChange(LXDeviceTimePoint at);
// A change a simulator's device will make by itself at a later moment (a timed light's end): the
// rig is noted as it stands then once that moment has passed, before any later note. A
// simulator whose state changes calls LXSimRigSettle first, so that what it announced is noted
// as it was before the change.
void LXSimRigNoteChangeAt(LXDeviceTimePoint at);
void LXSimRigSettle();
LXSimRigLight LXSimRigLightOver(LXDeviceTimePoint from, LXDeviceTimePoint to);

// The studio around the chart. Lit (the default): the room's light is on, and lights the chart
// well at f/2.8 and 1/30 s whatever the bridges hold; the rig's lights add theirs. Dark: where the
// bridges hold lights (a panel or a laser) the rig stands in a darkened studio, as multispectral
// work is done, and the room gives only a dim stray light (without such lights the room stays
// lit). The environment variable names the studio of a started program ("dark" or "lit"); tests
// in-process set it with LXSimRigSetStudio.
enum class LXSimStudio { Lit, Dark };
inline constexpr const char* kLXSimStudioVariable = "LORVEX_SIM_STUDIO";
// The studio in force: the one set, else the environment's (lit unless it says "dark").
LXSimStudio LXSimRigStudio();
void LXSimRigSetStudio(LXSimStudio studio);
// Forgets the studio set: the environment's counts again.
void LXSimRigStudioFromEnvironment();

// Registers the simulated rig's devices as the sources above: the lens (widest f-number given,
// ten aperture steps a stop), up to two wheels, and the light bridges (null: none). The chart's
// light is the room's plus that of every lit light channel, each channel with its own spectrum
// (LXSimChannelSpectrum: a narrow band at the wavelength its name gives, narrower on a laser).
// In the dark studio the room gives three hundredths of one channel's light, which leaves the
// chart nearly black even in a shot of 1 s at f/2.8 with every light off. The lights are as
// bright as a studio's narrow-band panels: a channel at full level (255) gives an eightieth of
// the chart's reference light (f/8, 100 ms) in the sensor channel that sees its band best. A
// shot of the built-in N-shot tables (1 s at f/2.8, one channel of each panel at full power: 63
// of 255 on the 64-level panels, 127 on the 128-level one) lit throughout exposes the chart's
// white at up to about four fifths of the backs' 12-bit range, unclipped. A back gathers the
// light that falls while its shutter is open (LXSimRigLightOver). Four channels lit throughout a
// shot of 1 s at f/10 put the white at up to about a quarter of the range. The room's light
// exposes the chart's white at about two thirds of the range at f/2.8 and 1/30 s. The devices
// must outlive the registration (LXSimRigReset ends it).
void LXSimRigWire(const LXLensSimulator* lens, double widestFNumber,
                  const std::vector<std::shared_ptr<LXSimWheel>>& wheels, const LXMcp2210Sim* lights);
// The room's light on the chart (the lit studio, or a rig without lights).
constexpr double kLXSimRoomLight = 0.3;
// The stray light on the chart in the darkened studio of a rig with lights.
constexpr double kLXSimStrayLight = 0.000375;
// The light of one channel of a rig light at full level.
constexpr double kLXSimChannelLight = 0.0125;
// The levels of one channel of each of the simulated rig's three panels at full power, summed:
// 63 of 255 on the 64-level panels, 127 on the 128-level one.
constexpr int kLXSimRigPanelsFullLevel = 63 + 127 + 63;
