#pragma once
// The simulated camera backs behind the camera-back library (platform/LXZpdevLibrary.h), and the
// control block through which tests attach, detach, release and break them.
//
// The catalogue holds one entry per sensor the capture glue tells apart. Each back answers every
// query of the library from its entry: camera information, Bayer pattern, ISO list, binning
// modes, colour matrix, dark level, tap gains and flaws.
//
// Frames (LXZpSimRenderFrame) come from a small physical model, the same for every caller:
//  - the scene: colour patches, a grey ramp, fine lines and a marker that moves with the frame
//    number; or a flat white field with a fall-off towards the corners (each channel at its own
//    response to white, as the white point states it). It is sampled through the
//    sensor's Bayer pattern (binned frames are grey) and scaled by ISO and exposure (a level of
//    the scene is reached at ISO 100 and 100 ms); each colour channel gathers the light on the
//    chart over wavelength with its own sensitivity (platform/LXSimSpectra.h), so that narrow-band
//    lights and the wheels' filters give each their own picture;
//  - a second readout tap (the right half) responds with 1 / its tap gain: the tap gains the back
//    reports are the factors that even the taps out (the head gain file applies them);
//  - shot noise and read noise from the back's own std::mt19937, seeded by the back's seed and
//    the frame number: the same seed and frame number always give the same frame;
//  - a dark level per tap that grows with exposure, and much faster at the flaws (hot pixels);
//  - a fixed pattern of the sensor (platform/LXZpdevSimPattern.h): each pixel's own offset and
//    dark-current rate, the same in every frame of the back;
//  - in a full readout, masked columns and rows around the frame that hold only dark signal,
//    and, on the "K0" sensor, a level that wanders from row to row, separately in each half;
//  - everything clipped to 12 bits.
//
// Simulated backs attach by LORVEX_DEVICES and LORVEX_CAMERA_SIM (platform/LXSimSwitches.h) when
// the library is first initialised: each model of the comma-separated list ("R746,K4") attaches
// with a serial number of its own model, counted among the backs of that model (LXZpSimSerial:
// "R746-0001", "K4-0001"; a second R746 "R746-0002"), so that no back's parameter, dark and gain
// files (kept by serial) are taken for another's. Tests start with none and attach their own.
//
// All functions may be called from any thread.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ground/platform/LXSimSpectra.h"
#include "ground/platform/LXZpdevLibrary.h"

enum class LXZpScene {
    Chart,     // patches, ramp, lines, moving marker
    Flat,      // an even field with fall-off
    Diffuser,  // a diffuser in front of the lens: an even field, the same light on every pixel
};

// One sensor of the catalogue.
struct LXZpSimModel {
    const char* key;              // name in LORVEX_CAMERA_SIM
    std::int16_t cameraType;      // camera information's type code
    std::int32_t subtype;
    std::int32_t deviceType;
    std::int32_t boxType;
    std::int32_t width, height;   // the frame
    std::int32_t fullWidth, fullHeight;  // full readout; 0 when none
    std::int32_t activeX, activeY;       // the frame's origin inside the full readout
    std::int32_t bayer;           // zpExtendedInfo::bayer
    std::int32_t iso[8];          // the library's ISO units, ended by 0
    std::int32_t binning[8];      // square binning modes, ended by 0
    float matrix[9];
    std::int16_t darkLevel;       // dark level of the first tap at no exposure
    float tapGains[2];            // the factor that evens each tap out: tap k responds with 1 / tapGains[k]
    std::int32_t taps;            // readout taps across (1 or 2)
    std::uint32_t flags;          // capability bits
    // ISO 300 in the library's units is a gain of 4 (the "K0" sensor's unit of ISO 400).
    bool iso300IsFour;
    // A monochrome sensor: no colour pattern, every site the monochrome channel of the spectra
    // (platform/LXSimSpectra.h); its matrix is the wheel's filter set's.
    bool monochrome;
};

// The catalogue, and one entry by key (null when unknown).
const std::vector<LXZpSimModel>& LXZpSimCatalogue();
const LXZpSimModel* LXZpSimFindModel(const std::string& key);

// Everything a frame depends on.
struct LXZpSimFrameShape {
    std::string model;
    std::uint32_t seed = 1;
    std::uint32_t frameNumber = 0;
    int binX = 1;
    int binY = 1;
    int iso = 0;               // the library's units (0: not programmable, gain 1)
    int exposureMs = 100;
    bool fullReadout = false;
    bool closedShutter = false;  // a dark frame
    LXZpScene scene = LXZpScene::Chart;
    std::vector<zpFlawEntry> flaws;
    // Without noise the frame is its expected value: signal, dark level and the sensor's fixed
    // pattern, without shot and read noise (which come from the seed when on).
    bool noise = true;
    // The simulated rig over the exposure (platform/LXSimRigLight.h): the lens's
    // f-number (0: the reference f/8), the strength of the light on the chart (1: the reference)
    // and the chart as the sensor channels see it through the filters per unit of that strength
    // (platform/LXSimSpectra.h). The signal scales with exposure time, ISO gain, light and
    // (8 / f-number) squared; each camera channel is its own mix of the reference channels.
    double fNumber = 0.0;
    double light = 1.0;
    LXSimChartSeen seen = LXSimReferenceSeen();
    // The sensor's fall-off: the share of the light its frame's corners lose, growing with the
    // square of the distance from the frame's centre (a pixel at (u, v), each -1 .. 1 across the
    // frame, gets 1 - falloff (u^2 + v^2) / 2 of its light). 0: none, as by default.
    double falloff = 0.0;
};

// Live focus of a model reads the whole sensor (masked borders included) rather than the frame.
bool LXZpSimLiveFullReadout(const LXZpSimModel& model);
// Live focus meters the scene: a live frame takes its frame time (ms) to come, but its signal is
// never exposed longer than the scene needs (its level at 100 ms), so that a slow live frame
// rate does not wash the view out.
int LXZpSimLiveSignalMs(int frameMs);

// Size of the frame of a shape; false for an unknown model or a binning below 1.
bool LXZpSimFrameSize(const LXZpSimFrameShape& shape, int& width, int& height);
// The frame of a shape (empty for an unknown model).
std::vector<std::uint16_t> LXZpSimRenderFrame(const LXZpSimFrameShape& shape);
// The same into `out`, whose memory is reused when it already has the frame's size (a simulated
// back renders frame after frame of one size).
void LXZpSimRenderFrame(const LXZpSimFrameShape& shape, std::vector<std::uint16_t>& out);
// Runs band(first, last) over the rows [0, rows) in bands on every processor, with at least
// leastRows rows a thread; returns when every band is done. The bands never overlap, so work
// whose rows are independent gives the same result whatever the number of processors.
void LXZpSimForBands(int rows, int leastRows, const std::function<void(int, int)>& band);
// Frames are rendered eight samples at a time on processors with AVX2, with the same samples as
// one at a time; tests turn that off to compare the two (on by default).
void LXZpSimSetVectorRendering(bool on);
// The signal gain of an ISO in the library's units.
double LXZpSimIsoGain(const LXZpSimModel& model, int iso);

// ---- The scene as truth --------------------------------------------------------------------
// The chart is a scene of known colours, and every back's records describe how it renders them,
// as a real camera's calibration describes the camera:
//  - the back's matrix (camera channels to linear sRGB) and the white point of its new parameter
//    files agree: M w = max(w) (1, 1, 1);
//  - a scene colour s (linear sRGB, white 1) gives the camera levels k M^-1 s above the dark
//    level, white reaching 3000 levels in its largest channel at ISO 100 and 100 ms.
// So a developer that balances by the white point and applies the matrix gets s back.
//
// Chart layout in a W x H frame (unbinned frame pixels), by band = y * 4 / H:
//   0: six colour patches across, patch = x * 6 / W (LXZpSimPatchSrgb);
//   1: a grey ramp from dark at the left to white at the right;
//   2: lines of 1, 2 and 4 pixels in the left, middle and right third;
//   3: an even mid grey (LXZpSimMidGrey); the moving marker crosses its middle rows
//      (from y = 3H/4 + (H/4 - max(8, W/32)) / 2, max(8, W/32) rows high).
struct LXZpSimWhite {
    double rgb[3];
};
// The camera's response to white, as every new parameter file of a back states it.
LXZpSimWhite LXZpSimWhitePoint();
// A monochrome back's filter factors for a three-shot colour capture under the room light: the
// exposure of the red, green and blue filter's shot, each as a share of the exposure that brings
// the unfiltered white to the back's full level of white. So exposed, the planes of white stand
// to each other as the back's white point does (and the largest reaches the full level): the
// balanced exposures a user takes from the white point. The back's matrix is the filter set's for
// planes taken at one exposure; a Triple-Shot's record balances its planes by the exposures
// actually taken, so these and any others render alike.
std::array<double, 3> LXZpSimFilterFactors();
// The spectral sensitivity of a back's colour channel (0 red, 1 green, 2 blue): a surface of
// reflectance R under a light of spectrum E (platform/LXSimSpectra.h; the room light at strength 1
// is the reference) gives the sum over the grid of E R S levels above the dark level at ISO 100,
// 100 ms and f/8 (a channel whose sum falls below zero gives none). Each is the back's own mix of
// the reference channels: the inverse of its matrix, scaled so that white under the reference
// light reaches 3000 levels in its largest channel. A monochrome back has one channel, whatever
// the channel asked for: the monochrome sensor channel, white reaching 3000 levels.
LXSimSpectrum LXZpSimChannelSensitivity(const LXZpSimModel& model, int channel);
// The scene's colour (linear sRGB, white 1) at frame pixel (x, y) of a W x H frame, marker aside.
std::array<double, 3> LXZpSimChartColour(int x, int y, int width, int height);
// The chart at frame pixel (x, y) of a W x H frame (marker aside) as the sensor channels see it
// under a light, per unit of its strength (platform/LXSimSpectra.h): a colour patch by its own
// reflectance, the neutral parts by their level of white. Under the reference light the
// reference channels see LXZpSimChartColour.
std::array<double, kLXSimSensorChannels> LXZpSimChartSeenAt(int x, int y, int width, int height,
                                                           const LXSimChartSeen& seen);
// A colour patch's 8-bit sRGB value (0 red, 1 green, 2 blue, 3 cyan, 4 magenta, 5 yellow).
std::array<double, 3> LXZpSimPatchSrgb(int patch);
// The linear level of the chart's even mid-grey band.
double LXZpSimMidGrey();
// Where the frame's picture lies in what a shape delivers (the active area of a full readout,
// else the whole frame), in delivered pixels. False for an unknown model.
bool LXZpSimActiveArea(const LXZpSimFrameShape& shape, int& x, int& y, int& width, int& height);
// Standard deviation of the noise of a sample whose signal (above dark) is `signal` levels.
double LXZpSimNoiseSd(const LXZpSimFrameShape& shape, double signal);

// ---- Frames noted for a test that runs the program ----------------------------------------
// A program started by a test notes every capture frame its backs deliver, one line a frame,
// in the file this variable names (when it is set), so that the test can render the same frame.
inline constexpr const char* kLXSimFrameLogVariable = "LORVEX_SIM_FRAME_LOG";
// One line (without its line end) holding every field of a shape, and the shape read back from
// such a line (false when the line is not one).
std::string LXZpSimShapeLine(const LXZpSimFrameShape& shape);
bool LXZpSimParseShapeLine(const std::string& line, LXZpSimFrameShape& shape);

// ---- The simulated scene of a started program -----------------------------------------------
// Backs attached by the switches show the scene this variable names: "chart" (the default),
// "flat" (LXZpScene::Flat) or "diffuser" (LXZpScene::Diffuser), with the sensor fall-off the
// second names (a share from 0 to 0.9; 0 by default).
inline constexpr const char* kLXSimSceneVariable = "LORVEX_SIM_SCENE";
inline constexpr const char* kLXSimFalloffVariable = "LORVEX_SIM_FALLOFF";
struct LXZpSimSceneSettings {
    LXZpScene scene = LXZpScene::Chart;
    double falloff = 0.0;
};
// The settings of the two texts (null: unset); an unknown scene is the chart, a fall-off that is
// not a number from 0 to 0.9 is none.
LXZpSimSceneSettings LXZpSimParseSceneSettings(const char* scene, const char* falloff);

// The serial number of the number-th simulated back (from 1) of a model: "<model>-<number>",
// the number in four digits.
std::string LXZpSimSerial(const std::string& model, int number);

// ---- Control block (tests) -----------------------------------------------------------------
// Attaches a back of a catalogue model; returns its handle, or -1 for an unknown model. With the
// library initialised and a notification callback registered, the arrival is reported.
int LXZpSimAttach(const std::string& model, const std::string& serial, std::uint32_t seed = 1);
// Detaches a back: its outstanding captures end with kZpdevDeviceNotFound, then the removal is
// reported. False when no back has that handle.
bool LXZpSimDetach(int handle);
// Detaches every back without any report, clears every fault and lets the switches attach their
// backs again at the next initialisation. The library must not be initialised.
void LXZpSimReset();
// Releases the camera: the oldest capture that waits for a release exposes for exposureMs.
// kZpdevDeviceNotFound when no back has that handle.
int LXZpSimRelease(int handle, int exposureMs);
// The release of a shutter wired to every back of the rig: each attached back's oldest capture
// that waits for a release exposes for exposureMs. The number of captures released.
int LXZpSimReleaseAll(int exposureMs);
// A hanging back accepts requests but never exposes, reads out or ends them by itself.
void LXZpSimSetHang(int handle, bool hang);
// The next ZpdevOpenDevice / ZpdevCameraInfo of the back fails with that code.
void LXZpSimFailNextOpen(int handle, int code);
void LXZpSimFailNextInfo(int handle, int code);
// The next queued capture of the back ends with that result (6 still delivers its frame).
void LXZpSimFailNextCapture(int handle, int result);
// The next ZpdevUnpackImage fails with kZpdevTransferError.
void LXZpSimCorruptNextUnpack();
// Live frames of the back are marked as not valid.
void LXZpSimSetLiveInvalid(int handle, bool invalid);
void LXZpSimSetScene(int handle, LXZpScene scene);
// The back's sensor fall-off (LXZpSimFrameShape::falloff) in its frames from now on.
void LXZpSimSetFalloff(int handle, double falloff);
// Replaces the back's flaw table (its hot pixels follow).
void LXZpSimSetFlaws(int handle, const std::vector<zpFlawEntry>& flaws);
// The device array starts with that many entries that hold no device (box type -1).
void LXZpSimSetEmptyEntries(int count);
// What the back's last delivered frame was made from; false when it has delivered none.
bool LXZpSimLastFrame(int handle, LXZpSimFrameShape& shape);
// Number of frames the back has made (captures, dark frames and live frames).
std::uint32_t LXZpSimFramesMade(int handle);
// True while the library's own thread runs.
bool LXZpLibraryThreadRunning();

// ---- Dark-capture faults (tests) -----------------------------------------------------------
// After `after` more synchronous (dark) frames of the back have been made, the next one ends its
// capture with `result` (0 clears the fault). Synchronous captures also heed LXZpSimSetHang and
// end with kZpdevDeviceNotFound when the back is detached.
void LXZpSimFailDarkCapture(int handle, int result, int after = 0);

// Exposures of synchronous (dark) captures wait at most `realMs` milliseconds of real time (tests
// only; negative: no limit, as after LXZpSimReset; 0: none at all). While every capture the
// library holds is a synchronous capture in its exposure, on a back that does not hang, and the
// soonest exposure has waited that long (its device time so far at the clock's present pace), the
// library moves the device clock to that exposure's end (LXDeviceAdvanceTo) instead of waiting on.
// The program sees each exposure's whole device time pass, and its time-outs count it, without
// the real wait; the frames are the same. Any other capture, a hanging back, or a removal or end
// still to be reported keeps the clock at its pace.
void LXZpSimSetDarkExposureWait(int realMs);
// A program started by a test takes that limit from this variable (milliseconds of real time)
// when the library is first initialised, honoured only with LORVEX_DEVICES=sim.
inline constexpr const char* kLXSimDarkExposureWaitVariable = "LORVEX_SIM_DARK_EXPOSURE_WAIT";
