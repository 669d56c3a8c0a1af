#pragma once
// The QHYCCD SDK as this program calls it, over simulated cameras.
//
// The C functions carry the SDK's names with the arguments and answers the camera wrapper
// relies on: 0 is success and any other answer a failure code; IsQHYCCDControlAvailable answers
// kQhyNotAvailable for a control the camera lacks and GetQHYCCDParam kQhyNoValue for a value it
// cannot give. No vendor library is linked: the functions serve the cameras added with
// LXQhyAddDevice (tests add their own; LORVEX_QHY_SIM names one that the first scan attaches).
//
// A simulated camera has an id ("<model>-<serial>"), a sensor size and depth, a colour or grey
// sensor, the controls the wrapper uses, read modes and a temperature. A single frame is exposed
// on the device clock for the exposure set with control 8 and read out as noisy synthetic
// samples at the resolution, depth and binning in force, of the light that fell on the chart
// while it exposed. In live mode it streams frames at its frame rate, of the rig as it stands;
// each one differs from the one before and carries its frame number (little-endian, 64 bits) in
// its first bytes. Every call a camera receives is written to its call log (all but
// the live-frame polls). Fault switches make a call fail, a camera refuse to open, another depth
// or read mode stay in force, frames come with a wrong format or the stream pause.
//
// One handle may be used from two threads at once (the capture worker and a temperature poll):
// each camera's state is guarded by its own lock, and an exposure waits without holding it.
// A handle keeps its camera alive after the camera was removed from the list.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXSimRigLight.h"

struct LXQhyHandle;

constexpr std::uint32_t kQhySuccess = 0;
constexpr std::uint32_t kQhyError = 0xFFFFFFFFu;
constexpr std::uint32_t kQhyNotAvailable = 0xFFFFFFFFu;
constexpr double kQhyNoValue = 4294967295.0;

// Control ids as this program uses them.
enum LXQhyControl : int {
    kQhyControlGain = 6,
    kQhyControlOffset = 7,
    kQhyControlExposure = 8,      // microseconds
    kQhyControlTransferBits = 10,
    kQhyControlUsbTraffic = 12,
    kQhyControlTemperature = 14,  // current sensor temperature
    kQhyControlCoolerTarget = 18,
    kQhyControlColour = 20,       // answers the Bayer pattern (1 to 4) on a colour sensor
    kQhyControlBin1x1 = 21,
    kQhyControlBin2x2 = 22,
    kQhyControlBin3x3 = 23,
    kQhyControlBin4x4 = 24,
};

extern "C" {
std::uint32_t InitQHYCCDResource();
std::uint32_t ReleaseQHYCCDResource();
void SetQHYCCDLogLevel(std::uint8_t level);
std::uint32_t ScanQHYCCD();
std::uint32_t GetQHYCCDId(std::uint32_t index, char* id);
LXQhyHandle* OpenQHYCCD(char* id);
std::uint32_t CloseQHYCCD(LXQhyHandle* handle);
std::uint32_t SetQHYCCDReadMode(LXQhyHandle* handle, std::uint32_t mode);
std::uint32_t SetQHYCCDStreamMode(LXQhyHandle* handle, std::uint8_t mode);
std::uint32_t InitQHYCCD(LXQhyHandle* handle);
std::uint32_t GetQHYCCDReadMode(LXQhyHandle* handle, std::uint32_t* mode);
std::uint32_t IsQHYCCDControlAvailable(LXQhyHandle* handle, int control);
std::uint32_t SetQHYCCDParam(LXQhyHandle* handle, int control, double value);
double GetQHYCCDParam(LXQhyHandle* handle, int control);
std::uint32_t GetQHYCCDChipInfo(LXQhyHandle* handle, double* chipWidth, double* chipHeight,
                                std::uint32_t* imageWidth, std::uint32_t* imageHeight, double* pixelWidth,
                                double* pixelHeight, std::uint32_t* bitsPerPixel);
std::uint32_t SetQHYCCDBinMode(LXQhyHandle* handle, std::uint32_t binX, std::uint32_t binY);
std::uint32_t SetQHYCCDResolution(LXQhyHandle* handle, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                  std::uint32_t height);
std::uint32_t ExpQHYCCDSingleFrame(LXQhyHandle* handle);
std::uint32_t GetQHYCCDSingleFrame(LXQhyHandle* handle, std::uint32_t* width, std::uint32_t* height,
                                   std::uint32_t* bits, std::uint32_t* channels, std::uint8_t* data);
std::uint32_t BeginQHYCCDLive(LXQhyHandle* handle);
std::uint32_t GetQHYCCDLiveFrame(LXQhyHandle* handle, std::uint32_t* width, std::uint32_t* height,
                                 std::uint32_t* bits, std::uint32_t* channels, std::uint8_t* data);
std::uint32_t StopQHYCCDLive(LXQhyHandle* handle);
}

// A simulated camera and its fault switches.
struct LXQhyDevice {
    std::string id;                 // "<model>-<serial>"
    std::uint32_t width = 0;        // full sensor size
    std::uint32_t height = 0;
    std::uint32_t bitsPerPixel = 16;  // the sensor's native depth (chip info)
    std::uint32_t channels = 1;     // 3: a colour sensor (control 20 available)
    std::vector<int> binningModes;  // factors 1 to 4 (controls 21 to 24)
    bool hasTemperature = true;     // control 14
    double temperature = -10.0;     // degrees Celsius
    bool hasCooler = true;          // control 18
    std::uint32_t readModes = 16;   // read modes 0 to readModes - 1 are accepted
    double liveFps = 25.0;          // frames per second of the live stream

    // Fault switches.
    std::string failCall;           // SDK function that answers failCode ("OpenQHYCCD": no handle)
    int failCode = 0;               // the failing answer (non-zero)
    int failControl = -1;           // with SetQHYCCDParam: only this control fails (-1: any)
    int failTimes = -1;             // calls that fail before the call works again (-1: every one)
    int bitsInForce = 0;            // control 10 reads back this depth whatever was set (0: none)
    int readModeInForce = -1;       // GetQHYCCDReadMode answers this mode (-1: the one set)
    bool wrongFrameFormat = false;  // single frames come one column narrower than asked
    double liveStallMs = 0;         // no live frame for this long after the stream began
};

// Adds a simulated camera, or removes every one (open handles keep theirs).
void LXQhyAddDevice(const LXQhyDevice& device);
void LXQhyClearDevices();
// Ids of the attached cameras, in the order the SDK lists them.
std::vector<std::string> LXQhyListDevices();
// Changes an attached camera's description or fault switches while it may be in use; false
// when no camera has that id.
bool LXQhyUpdateDevice(const std::string& id, const std::function<void(LXQhyDevice&)>& change);

// The calls the camera received, oldest first ("SetQHYCCDParam 8 2500000"), and clearing them.
std::vector<std::string> LXQhyCallLog(const std::string& id);
void LXQhyClearCallLog(const std::string& id);

// The samples of the camera's last single frame as written into the caller's buffer (kept for
// frames up to 16 MB; empty otherwise).
std::vector<std::uint8_t> LXQhyLastSingleFrame(const std::string& id);

// The live stream of a camera: when it began and its frame interval (device time), and how many
// frames it has made ready so far. False when the camera is not streaming.
struct LXQhyLiveTiming {
    LXDeviceTimePoint start;
    LXDeviceClockDuration interval{};
    std::uint64_t framesReady = 0;
};
bool LXQhyGetLiveTiming(const std::string& id, LXQhyLiveTiming& timing);

// The log level last given to SetQHYCCDLogLevel (-1: never), and how many times the SDK was
// initialised and released.
int LXQhyLogLevel();
int LXQhyInitCount();

// The scene a simulated camera's single frames show, without their noise (0 to 63 levels added
// on top, from the frame's own seed): the chart of the simulated camera backs spread over the
// frame, lit and seen as the simulated rig puts it before the lens (platform/LXSimRigLight.h:
// the lens's aperture, the light on the chart, the wheels' filters), as the backs see it. A grey
// camera (channel -1) sees the luminance of the reference channels (the eye's), a colour camera's
// channels 0, 1 and 2 the reference red, green and blue. White under the reference light (f/8,
// strength 1) reaches kLXQhySimWhite levels above the dark level in 100 ms, as far up the range
// as the backs' white; the light counts with its strength and (8 / f-number) squared, so that
// the studio's room light at f/2.8 and 1/30 s puts white at about three fifths of the range, as
// on the backs. The dark level is 300 and grows by a level every 10 ms of exposure (up to 2 s).
// 16-bit levels, clipped at 65535; 8-bit frames carry the top byte.
constexpr double kLXQhySimWhite = 48000.0;
std::uint32_t LXQhySimSceneLevel(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height, int channel,
                                 double exposureUs, const LXSimRigLight& rig = {});

// The description of the simulated camera that LORVEX_QHY_SIM attaches for an id: the sensor of
// its model (QHY600M: 9576 x 6388 grey; QHY268C: 6280 x 4210 colour; others 3000 x 2000 grey),
// 16 bits, binning 1 to 4.
LXQhyDevice LXQhySimulatedDevice(const std::string& id);
