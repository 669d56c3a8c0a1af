/*
 * Implements the QHYCCD camera calls in software: a program-wide list of simulated cameras,
 * handles that each share one of them, and frames computed from a scene function, the rig's light
 * and noise. Calls on a handle log themselves and most can be made to fail by the device's fault
 * switches. A single frame is exposed by one call, which notes the light, and rendered by the
 * next; a live stream needs stream mode 1 and is then polled against the clock. The library's lock
 * guards the list and counters, a camera's lock its state; the functions here take them one after
 * the other, not nested.
 */
#include "ground/platform/LXQhySdk.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include <fmt/format.h>

#include "ground/platform/LXSimSwitches.h"
#include "ground/platform/LXZpdevSim.h"

namespace {

// Largest single frame kept for LXQhyLastSingleFrame. A 3000 x 2000 frame of one 16-bit channel
// takes 12,000,000 bytes and is kept; one of 9576 x 6388 takes about 122 million and is not.
constexpr std::size_t kKeptFrameBytes = 16u << 20;

// One simulated camera: its description and everything a handle changes.
struct SimCamera {
    // Guards the members below. Handles opened on the same id share one SimCamera, so a setting
    // made through one is seen by the other.
    std::mutex lock;
    LXQhyDevice device;
    std::vector<std::string> calls;

    // Survives OpenQHYCCD, unlike the stream mode, the controls, the binning and the resolution.
    std::uint32_t readMode = 0;
    int streamMode = 0;
    std::map<int, double> params;
    std::uint32_t binX = 1, binY = 1;
    // 0 means no resolution was set; the frame size then follows from the sensor and the binning.
    std::uint32_t resWidth = 0, resHeight = 0;
    std::uint64_t singleFrames = 0;
    std::vector<std::uint8_t> lastSingle;
    // The rig over the last single exposure.
    LXSimRigLight exposedRig;

    bool live = false;
    LXDeviceTimePoint liveStart{};
    LXDeviceClockDuration liveInterval{};
    // Number of the newest frame handed out; frames count from 1, so 0 means none yet.
    std::uint64_t liveDelivered = 0;
    std::vector<std::uint8_t> liveFrame;  // the scene as the stream's sensor sees it
    LXSimRigLight liveRig;                // the rig the live frame shows

    // Writes the call to the log; true when the fault switches make it fail.
    bool Call(const std::string& name, const std::string& text, int control = -1)
    {
        // Logged before the switches are looked at, so a call made to fail is in the log too.
        calls.push_back(text);
        LXQhyDevice& d = device;
        if (d.failCall != name || d.failCode == 0 || d.failTimes == 0)
            return false;
        // A negative failControl matches every call of the name. With a control given, calls that
        // have none pass -1 and do not match.
        if (d.failControl >= 0 && control != d.failControl)
            return false;
        // A positive failTimes counts down: with 2, the first two matching calls fail and the
        // third succeeds. A negative one is left alone, so the call keeps failing.
        if (d.failTimes > 0)
            --d.failTimes;
        return true;
    }

    std::uint32_t FailCode() const { return static_cast<std::uint32_t>(device.failCode); }

    bool ControlAvailable(int control) const
    {
        const LXQhyDevice& d = device;
        switch (control) {
        case kQhyControlGain:
        case kQhyControlOffset:
        case kQhyControlExposure:
        case kQhyControlTransferBits:
        case kQhyControlUsbTraffic:
            return true;
        case kQhyControlTemperature:
            return d.hasTemperature;
        case kQhyControlCoolerTarget:
            return d.hasCooler;
        case kQhyControlColour:
            return d.channels == 3;
        case kQhyControlBin1x1:
        case kQhyControlBin2x2:
        case kQhyControlBin3x3:
        case kQhyControlBin4x4:
            // Turns the control into its binning factor, which needs the four bin controls to be
            // numbered in a row: kQhyControlBin3x3 gives 3.
            return std::find(d.binningModes.begin(), d.binningModes.end(), control - kQhyControlBin1x1 + 1) !=
                   d.binningModes.end();
        default:
            return false;
        }
    }

    // Bits per sample of a delivered frame. A nonzero bitsInForce overrides what the caller set,
    // so a device can deliver another depth than asked for; with neither, it is 16.
    int TransferBits() const
    {
        if (device.bitsInForce != 0)
            return device.bitsInForce;
        const auto it = params.find(kQhyControlTransferBits);
        return it != params.end() ? static_cast<int>(it->second) : 16;
    }

    // Without a set resolution, a sensor 3000 wide at binning 2 gives 1500. The max keeps the
    // divisor from being 0.
    std::uint32_t FrameWidth() const { return resWidth != 0 ? resWidth : device.width / std::max(binX, 1u); }
    std::uint32_t FrameHeight() const { return resHeight != 0 ? resHeight : device.height / std::max(binY, 1u); }
};

// What an LXQhyHandle pointer really points to. The shared pointer keeps the camera alive for an
// open handle even after LXQhyClearDevices has emptied the list.
struct LXQhyHandleData {
    std::shared_ptr<SimCamera> camera;
};

struct QhyLibrary {
    std::mutex lock;
    std::vector<std::shared_ptr<SimCamera>> cameras;
    // -1 until SetQHYCCDLogLevel is called.
    int logLevel = -1;
    int inits = 0;
    int releases = 0;
    bool simAttached = false;
};

// The static is built on first use, so cameras can be added before InitQHYCCDResource is called.
QhyLibrary& QhyLib()
{
    static QhyLibrary library;
    return library;
}

// Takes the library lock itself, so it must not be called with that lock held. The lock is free
// again on return, and the shared pointer keeps the camera valid while the caller takes the
// camera's own lock. Of several cameras with the same id the first added is found.
std::shared_ptr<SimCamera> Find(const std::string& id)
{
    QhyLibrary& lib = QhyLib();
    std::lock_guard<std::mutex> guard(lib.lock);
    for (const auto& c : lib.cameras)
        if (c->device.id == id)
            return c;
    return nullptr;
}

std::string Number(double value)
{
    return fmt::format("{}", value);
}

// A small fast generator for the sensor noise.
struct Noise {
    std::uint64_t state;
    // The + 1 gives seed 0 a nonzero state; from 0 the shifts and xors in Next would yield 0 for
    // ever.
    explicit Noise(std::uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<std::uint32_t>(state);
    }
};

// A single frame: the scene (LXQhySimSceneLevel) under the rig with up to 63 levels of noise on
// top.
void FillSingleFrame(std::uint8_t* data, std::uint32_t width, std::uint32_t height, std::uint32_t channels, int bits,
                     double exposureUs, std::uint64_t seed, const LXSimRigLight& rig)
{
    // The noise depends on the seed alone, so equal arguments give an equal frame.
    Noise noise(seed);
    const std::uint32_t maxValue = bits == 8 ? 255u : 65535u;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            for (std::uint32_t c = 0; c < channels; ++c) {
                // A sensor without three channels passes -1 and gets the weighted mix of the three
                // colours.
                std::uint32_t v = LXQhySimSceneLevel(x, y, width, height, channels == 3 ? static_cast<int>(c) : -1,
                                                     exposureUs, rig) +
                                  (noise.Next() & 63);
                // Keeps the high byte of the 16-bit level: 12863 becomes 50.
                if (bits == 8)
                    v >>= 8;
                // The scene reaches 65535 and the noise adds up to 63. Uncapped, 65598 would wrap
                // to a dark value in 16 bits, and its 256 after the shift to 0 in 8 bits.
                v = std::min(v, maxValue);
                const std::size_t i = (static_cast<std::size_t>(y) * width + x) * channels + c;
                if (bits == 8) {
                    data[i] = static_cast<std::uint8_t>(v);
                } else {
                    // Low byte first, whatever the byte order of the host.
                    data[2 * i] = static_cast<std::uint8_t>(v & 0xFF);
                    data[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
                }
            }
}

// The frame a live stream delivers: the scene of the camera's single frames at the stream's
// exposure under the rig as it stands, with noise of its own, so that a live frame and a capture
// of the same settings in the same studio differ only by their noise (lock held).
void RenderLiveFrame(SimCamera& cam, const LXSimRigLight& rig)
{
    const std::uint32_t w = cam.FrameWidth(), h = cam.FrameHeight(), ch = cam.device.channels;
    const int b = cam.TransferBits();
    const auto exposure = cam.params.find(kQhyControlExposure);
    cam.liveFrame.resize(static_cast<std::size_t>(w) * h * ch * static_cast<std::size_t>(b / 8));
    // The seed changes only with the count of single frames, so rendering again with unchanged
    // settings repeats the same noise.
    FillSingleFrame(cam.liveFrame.data(), w, h, ch, b, exposure != cam.params.end() ? exposure->second : 0.0,
                    0x4C495645u + cam.singleFrames, rig);
    // Remembered so that GetQHYCCDLiveFrame renders again only when the rig has changed.
    cam.liveRig = rig;
}

bool SameRigLight(const LXSimRigLight& a, const LXSimRigLight& b)
{
    // Compared exactly, not within a tolerance: the smallest change of the rig counts as a new
    // picture.
    return a.fNumber == b.fNumber && a.light == b.light && a.seen == b.seen;
}

// Adds the camera named by the simulation switches to the list. The caller holds lib.lock.
void AttachSimulatedOnce(QhyLibrary& lib)
{
    if (lib.simAttached)
        return;
    // Set before the switches are read, so they count at the first initialisation only, even when
    // that attaches nothing.
    lib.simAttached = true;
    const LXSimSwitchValues sw = LXSimSwitches();
    if (sw.qhySimId.empty() || !LXUseSimulated(false))
        return;
    // A camera already added under this id stays as it is, and no second one joins it.
    for (const auto& c : lib.cameras)
        if (c->device.id == sw.qhySimId)
            return;
    auto cam = std::make_shared<SimCamera>();
    cam->device = LXQhySimulatedDevice(sw.qhySimId);
    lib.cameras.push_back(cam);
}

// The plain pointer is valid only while the handle stays open. A null handle gives null, which the
// callers answer with an error.
SimCamera* Cam(LXQhyHandle* handle)
{
    auto* data = reinterpret_cast<LXQhyHandleData*>(handle);
    return data != nullptr ? data->camera.get() : nullptr;
}

// A delivered frame's size, into those of the caller's fields it gave.
void ReportFrameSize(std::uint32_t w, std::uint32_t h, int b, std::uint32_t ch, std::uint32_t* width,
                     std::uint32_t* height, std::uint32_t* bits, std::uint32_t* channels)
{
    if (width)
        *width = w;
    if (height)
        *height = h;
    if (bits)
        *bits = static_cast<std::uint32_t>(b);
    if (channels)
        *channels = ch;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Library

extern "C" std::uint32_t InitQHYCCDResource()
{
    QhyLibrary& lib = QhyLib();
    std::lock_guard<std::mutex> guard(lib.lock);
    ++lib.inits;
    AttachSimulatedOnce(lib);
    return kQhySuccess;
}

// Only counts the call. The cameras stay listed and open handles stay usable.
extern "C" std::uint32_t ReleaseQHYCCDResource()
{
    QhyLibrary& lib = QhyLib();
    std::lock_guard<std::mutex> guard(lib.lock);
    ++lib.releases;
    return kQhySuccess;
}

extern "C" void SetQHYCCDLogLevel(std::uint8_t level)
{
    QhyLibrary& lib = QhyLib();
    std::lock_guard<std::mutex> guard(lib.lock);
    lib.logLevel = level;
}

// The count bounds the indices GetQHYCCDId accepts: 0 to count - 1.
extern "C" std::uint32_t ScanQHYCCD()
{
    QhyLibrary& lib = QhyLib();
    std::lock_guard<std::mutex> guard(lib.lock);
    return static_cast<std::uint32_t>(lib.cameras.size());
}

extern "C" std::uint32_t GetQHYCCDId(std::uint32_t index, char* id)
{
    QhyLibrary& lib = QhyLib();
    std::lock_guard<std::mutex> guard(lib.lock);
    if (id == nullptr || index >= lib.cameras.size())
        return kQhyError;
    const std::string& text = lib.cameras[index]->device.id;
    // Writes at most 255 characters and the zero, so a buffer of 256 bytes holds any id.
    const std::size_t n = std::min<std::size_t>(text.size(), 255);
    std::memcpy(id, text.data(), n);
    id[n] = 0;
    return kQhySuccess;
}

extern "C" LXQhyHandle* OpenQHYCCD(char* id)
{
    if (id == nullptr)
        return nullptr;
    std::shared_ptr<SimCamera> cam = Find(id);
    if (!cam)
        return nullptr;
    {
        std::lock_guard<std::mutex> guard(cam->lock);
        // The only answer here is a pointer, so a forced failure shows as null and the fail code
        // is not passed on.
        if (cam->Call("OpenQHYCCD", "OpenQHYCCD"))
            return nullptr;
        // Every opening starts from default settings. As the state is the camera's and not the
        // handle's, a second opening also resets it for a handle already open, and ends its
        // stream.
        cam->streamMode = 0;
        cam->live = false;
        cam->params.clear();
        cam->binX = cam->binY = 1;
        cam->resWidth = cam->resHeight = 0;
    }
    // The caller owns the handle until CloseQHYCCD deletes it.
    return reinterpret_cast<LXQhyHandle*>(new LXQhyHandleData{cam});
}

extern "C" std::uint32_t CloseQHYCCD(LXQhyHandle* handle)
{
    auto* data = reinterpret_cast<LXQhyHandleData*>(handle);
    if (data == nullptr)
        return kQhyError;
    {
        // The block ends the guard before the delete: the handle may hold the last reference, and
        // the mutex must not be destroyed while locked.
        std::lock_guard<std::mutex> guard(data->camera->lock);
        // Written straight to the log, not through Call, so the fault switches cannot make closing
        // fail.
        data->camera->calls.push_back("CloseQHYCCD");
        data->camera->live = false;
    }
    delete data;
    return kQhySuccess;
}

// ---------------------------------------------------------------------------------------------
// Modes and controls

extern "C" std::uint32_t SetQHYCCDReadMode(LXQhyHandle* handle, std::uint32_t mode)
{
    SimCamera* cam = Cam(handle);
    if (cam == nullptr)
        return kQhyError;
    std::lock_guard<std::mutex> guard(cam->lock);
    if (cam->Call("SetQHYCCDReadMode", "SetQHYCCDReadMode " + std::to_string(mode)))
        return cam->FailCode();
    // Modes run from 0 to readModes - 1; a refused mode leaves the old one in force.
    if (mode >= cam->device.readModes)
        return kQhyError;
    cam->readMode = mode;
    return kQhySuccess;
}

extern "C" std::uint32_t SetQHYCCDStreamMode(LXQhyHandle* handle, std::uint8_t mode)
{
    SimCamera* cam = Cam(handle);
    if (cam == nullptr)
        return kQhyError;
    std::lock_guard<std::mutex> guard(cam->lock);
    if (cam->Call("SetQHYCCDStreamMode", "SetQHYCCDStreamMode " + std::to_string(mode)))
        return cam->FailCode();
    // 0 is for single frames, 1 for the live stream; ExpQHYCCDSingleFrame and BeginQHYCCDLive each
    // refuse the other mode.
    if (mode > 1)
        return kQhyError;
    cam->streamMode = mode;
    return kQhySuccess;
}

// Ends a running stream but keeps modes, controls, binning and resolution as they were set.
extern "C" std::uint32_t InitQHYCCD(LXQhyHandle* handle)
{
    SimCamera* cam = Cam(handle);
    if (cam == nullptr)
        return kQhyError;
    std::lock_guard<std::mutex> guard(cam->lock);
    if (cam->Call("InitQHYCCD", "InitQHYCCD"))
        return cam->FailCode();
    cam->live = false;
    return kQhySuccess;
}

// Answers readModeInForce when it is 0 or above, else the mode last set, so a device can report
// another mode than the one asked for.
extern "C" std::uint32_t GetQHYCCDReadMode(LXQhyHandle* handle, std::uint32_t* mode)
{
    SimCamera* cam = Cam(handle);
    if (cam == nullptr || mode == nullptr)
        return kQhyError;
    std::lock_guard<std::mutex> guard(cam->lock);
    if (cam->Call("GetQHYCCDReadMode", "GetQHYCCDReadMode"))
        return cam->FailCode();
    *mode = cam->device.readModeInForce >= 0 ? static_cast<std::uint32_t>(cam->device.readModeInForce)
                                              : cam->readMode;
    return kQhySuccess;
}

extern "C" std::uint32_t IsQHYCCDControlAvailable(LXQhyHandle* handle, int control)
{
    SimCamera* cam = Cam(handle);
    if (cam == nullptr)
        return kQhyNotAvailable;
    std::lock_guard<std::mutex> guard(cam->lock);
    if (cam->Call("IsQHYCCDControlAvailable", "IsQHYCCDControlAvailable " + std::to_string(control), control))
        return cam->FailCode();
    if (!cam->ControlAvailable(control))
        return kQhyNotAvailable;
    // The colour control answers the Bayer pattern (2: GBRG); the others answer success.
    return control == kQhyControlColour ? 2u : kQhySuccess;
}

extern "C" std::uint32_t SetQHYCCDParam(LXQhyHandle* handle, int control, double value)
{
    SimCamera* cam = Cam(handle);
    if (cam == nullptr)
        return kQhyError;
    std::lock_guard<std::mutex> guard(cam->lock);
    if (cam->Call("SetQHYCCDParam", "SetQHYCCDParam " + std::to_string(control) + " " + Number(value), control))
        return cam->FailCode();
    if (!cam->ControlAvailable(control))
        return kQhyError;
    // Frame sizes are reckoned with bits / 8 whole bytes a sample, so only 8 and 16 are taken.
    if (control == kQhyControlTransferBits && value != 8.0 && value != 16.0)
        return kQhyError;
    cam->params[control] = value;
    // A running stream's exposure changes its next frames.
    if (cam->live && control == kQhyControlExposure)
        RenderLiveFrame(*cam, cam->liveRig);
    return kQhySuccess;
}

// The return value is the reading itself, so a null handle, a forced failure and an absent control
// all answer kQhyNoValue instead of an error code.
extern "C" double GetQHYCCDParam(LXQhyHandle* handle, int control)
{
    SimCamera* cam = Cam(handle);
    if (cam == nullptr)
        return kQhyNoValue;
    std::lock_guard<std::mutex> guard(cam->lock);
    if (cam->Call("GetQHYCCDParam", "GetQHYCCDParam " + std::to_string(control), control))
        return kQhyNoValue;
    if (!cam->ControlAvailable(control))
        return kQhyNoValue;
    switch (control) {
    case kQhyControlTemperature:
        // Comes from the device description; a cooler target that was set does not move it.
        return cam->device.temperature;
    case kQhyControlTransferBits:
        return cam->TransferBits();
    default: {
        const auto it = cam->params.find(control);
        // An available control that was never set reads 0.
        return it != cam->params.end() ? it->second : 0.0;
    }
    }
}

extern "C" std::uint32_t GetQHYCCDChipInfo(LXQhyHandle* handle, double* chipWidth, double* chipHeight,
                                           std::uint32_t* imageWidth, std::uint32_t* imageHeight, double* pixelWidth,
                                           double* pixelHeight, std::uint32_t* bitsPerPixel)
{
    SimCamera* cam = Cam(handle);
    if (cam == nullptr)
        return kQhyError;
    std::lock_guard<std::mutex> guard(cam->lock);
    if (cam->Call("GetQHYCCDChipInfo", "GetQHYCCDChipInfo"))
        return cam->FailCode();
    const LXQhyDevice& d = cam->device;
    // The pixel pitch of 3.76 micrometres, in millimetres: 9576 pixels give about 36.0. All sizes
    // here are of the whole sensor, whatever the binning or resolution.
    if (chipWidth)
        *chipWidth = d.width * 0.00376;
    if (chipHeight)
        *chipHeight = d.height * 0.00376;
    if (imageWidth)
        *imageWidth = d.width;
    if (imageHeight)
        *imageHeight = d.height;
    if (pixelWidth)
        *pixelWidth = 3.76;
    if (pixelHeight)
        *pixelHeight = 3.76;
    if (bitsPerPixel)
        *bitsPerPixel = d.bitsPerPixel;
    return kQhySuccess;
}

extern "C" std::uint32_t SetQHYCCDBinMode(LXQhyHandle* handle, std::uint32_t binX, std::uint32_t binY)
{
    SimCamera* cam = Cam(handle);
    if (cam == nullptr)
        return kQhyError;
    std::lock_guard<std::mutex> guard(cam->lock);
    if (cam->Call("SetQHYCCDBinMode", fmt::format("SetQHYCCDBinMode {} {}", binX, binY)))
        return cam->FailCode();
    if (binX < 1 || binX > 4 || binY < 1 || binY > 4)
        return kQhyError;
    // Set the binning before the resolution: a resolution already set is kept unchanged and goes
    // on deciding the frame size.
    cam->binX = binX;
    cam->binY = binY;
    return kQhySuccess;
}

extern "C" std::uint32_t SetQHYCCDResolution(LXQhyHandle* handle, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                             std::uint32_t height)
{
    SimCamera* cam = Cam(handle);
    if (cam == nullptr)
        return kQhyError;
    std::lock_guard<std::mutex> guard(cam->lock);
    if (cam->Call("SetQHYCCDResolution", fmt::format("SetQHYCCDResolution {} {} {} {}", x, y, width, height)))
        return cam->FailCode();
    const LXQhyDevice& d = cam->device;
    // The limits are in binned pixels. For a 3000 x 2000 sensor at 2 x 2 they are 1500 x 1000, so
    // x 500 with width 1000 just fits and width 1001 is refused.
    if (width == 0 || height == 0 || x + width > d.width / cam->binX || y + height > d.height / cam->binY)
        return kQhyError;
    // Only the size is kept; x and y serve the check and the log.
    cam->resWidth = width;
    cam->resHeight = height;
    return kQhySuccess;
}

// ---------------------------------------------------------------------------------------------
// Single frames

extern "C" std::uint32_t ExpQHYCCDSingleFrame(LXQhyHandle* handle)
{
    // Blocks for the whole exposure. The handle must stay open until it returns, since the camera
    // is used again after the wait.
    SimCamera* cam = Cam(handle);
    if (cam == nullptr)
        return kQhyError;
    double exposureUs = 0;
    {
        std::lock_guard<std::mutex> guard(cam->lock);
        if (cam->Call("ExpQHYCCDSingleFrame", "ExpQHYCCDSingleFrame"))
            return cam->FailCode();
        if (cam->streamMode != 0)
            return kQhyError;
        // Copied under the lock, so a change of the control during the exposure does not alter the
        // wait.
        const auto it = cam->params.find(kQhyControlExposure);
        exposureUs = it != cam->params.end() ? it->second : 0.0;
    }
    // The exposure runs without the lock, so that the temperature can be read meanwhile. The
    // rig is noted as the shutter opens; the frame shows the light that fell until it closed.
    LXSimRigNoteChange();
    const LXDeviceTimePoint opened = LXDeviceNow();
    // The control is in microseconds: 20000 waits 20 ms.
    LXDeviceSleepMs(exposureUs / 1000.0);
    const LXSimRigLight rig = LXSimRigLightOver(opened, LXDeviceNow());
    // Locked again only to store the light, which GetQHYCCDSingleFrame renders with.
    std::lock_guard<std::mutex> guard(cam->lock);
    cam->exposedRig = rig;
    return kQhySuccess;
}

extern "C" std::uint32_t GetQHYCCDSingleFrame(LXQhyHandle* handle, std::uint32_t* width, std::uint32_t* height,
                                              std::uint32_t* bits, std::uint32_t* channels, std::uint8_t* data)
{
    SimCamera* cam = Cam(handle);
    if (cam == nullptr || data == nullptr)
        return kQhyError;
    std::lock_guard<std::mutex> guard(cam->lock);
    if (cam->Call("GetQHYCCDSingleFrame", "GetQHYCCDSingleFrame"))
        return cam->FailCode();
    const std::uint32_t w = cam->FrameWidth(), h = cam->FrameHeight(), ch = cam->device.channels;
    const int b = cam->TransferBits();
    const auto it = cam->params.find(kQhyControlExposure);
    const double exposureUs = it != cam->params.end() ? it->second : 0.0;
    // A wrong format is reported one column narrower and written so, within the asked size.
    const std::uint32_t written = cam->device.wrongFrameFormat && w > 1 ? w - 1 : w;
    // The picture is made here, with the size, depth and exposure set now and the light noted by
    // the exposure. The raised count is the seed, so successive captures differ in their noise.
    // The buffer must hold width x height x channels x bits / 8 bytes.
    FillSingleFrame(data, written, h, ch, b, exposureUs, ++cam->singleFrames, cam->exposedRig);
    const std::size_t bytes = static_cast<std::size_t>(written) * h * ch * (b / 8);
    // A frame too large to keep clears the copy, so that LXQhyLastSingleFrame does not answer with
    // an older one.
    if (bytes <= kKeptFrameBytes)
        cam->lastSingle.assign(data, data + bytes);
    else
        cam->lastSingle.clear();
    ReportFrameSize(written, h, b, ch, width, height, bits, channels);
    return kQhySuccess;
}

// ---------------------------------------------------------------------------------------------
// Live stream

extern "C" std::uint32_t BeginQHYCCDLive(LXQhyHandle* handle)
{
    SimCamera* cam = Cam(handle);
    if (cam == nullptr)
        return kQhyError;
    std::lock_guard<std::mutex> guard(cam->lock);
    if (cam->Call("BeginQHYCCDLive", "BeginQHYCCDLive"))
        return cam->FailCode();
    if (cam->streamMode != 1)
        return kQhyError;
    // Rendered before the start time is taken, so the time spent on it does not count as elapsed
    // frames.
    RenderLiveFrame(*cam, LXSimRigLightNow());
    // A rate of 0 or less means 25 frames a second, an interval of 40 ms.
    const double fps = cam->device.liveFps > 0 ? cam->device.liveFps : 25.0;
    cam->liveInterval = std::chrono::duration_cast<LXDeviceClockDuration>(std::chrono::duration<double>(1.0 / fps));
    cam->liveStart = LXDeviceNow();
    cam->liveDelivered = 0;
    cam->live = true;
    return kQhySuccess;
}

extern "C" std::uint32_t GetQHYCCDLiveFrame(LXQhyHandle* handle, std::uint32_t* width, std::uint32_t* height,
                                            std::uint32_t* bits, std::uint32_t* channels, std::uint8_t* data)
{
    SimCamera* cam = Cam(handle);
    if (cam == nullptr || data == nullptr)
        return kQhyError;
    std::lock_guard<std::mutex> guard(cam->lock);
    // Goes to the log only when the fault switches name this call; otherwise each poll of the
    // stream would add a line.
    if (cam->device.failCall == "GetQHYCCDLiveFrame" && cam->Call("GetQHYCCDLiveFrame", "GetQHYCCDLiveFrame"))
        return cam->FailCode();
    // The test of the interval also protects the division below.
    if (!cam->live || cam->liveInterval.count() <= 0)
        return kQhyError;
    const auto elapsed = LXDeviceNow() - cam->liveStart;
    // No frame comes until liveStallMs after the start. The start itself does not move, so at 25
    // frames a second a stall of 1000 ms makes the first frame number 25 or later.
    if (elapsed < std::chrono::duration_cast<LXDeviceClockDuration>(
                      std::chrono::duration<double, std::milli>(cam->device.liveStallMs)))
        return kQhyError;
    // The newest frame the sensor has finished; frames the caller did not fetch in time are lost.
    const auto ready = static_cast<std::uint64_t>(elapsed / cam->liveInterval);
    // At 40 ms a frame, a call 130 ms after the start gets number 3, and 1 and 2 are lost if not
    // fetched. Another call before 160 ms finds 3 again and answers the error, which here means no
    // new frame.
    if (ready == 0 || ready <= cam->liveDelivered)
        return kQhyError;
    cam->liveDelivered = ready;
    // A change in the studio (a light switched, the aperture turned) shows in the next frame.
    if (const LXSimRigLight now = LXSimRigLightNow(); !SameRigLight(now, cam->liveRig))
        RenderLiveFrame(*cam, now);
    // The buffer must hold a whole frame. The number then overwrites the copy, low byte first, and
    // not liveFrame: 300 is written as 0x2C, 0x01 and six zeros.
    std::memcpy(data, cam->liveFrame.data(), cam->liveFrame.size());
    // The frame's number in its first eight bytes, as the stream counts its frames.
    for (std::size_t i = 0; i < 8 && i < cam->liveFrame.size(); ++i)
        data[i] = static_cast<std::uint8_t>(ready >> (8 * i));
    ReportFrameSize(cam->FrameWidth(), cam->FrameHeight(), cam->TransferBits(), cam->device.channels, width, height,
                    bits, channels);
    return kQhySuccess;
}

// A forced failure leaves the stream running.
extern "C" std::uint32_t StopQHYCCDLive(LXQhyHandle* handle)
{
    SimCamera* cam = Cam(handle);
    if (cam == nullptr)
        return kQhyError;
    std::lock_guard<std::mutex> guard(cam->lock);
    if (cam->Call("StopQHYCCDLive", "StopQHYCCDLive"))
        return cam->FailCode();
    cam->live = false;
    return kQhySuccess;
}

// ---------------------------------------------------------------------------------------------
// The simulated cameras

void LXQhyAddDevice(const LXQhyDevice& device)
{
    // An id already in the list is not refused; the functions that look up by id go on finding the
    // earlier camera.
    auto cam = std::make_shared<SimCamera>();
    cam->device = device;
    QhyLibrary& lib = QhyLib();
    std::lock_guard<std::mutex> guard(lib.lock);
    lib.cameras.push_back(std::move(cam));
}

// Empties the list only. Open handles keep their cameras, the counters stay, and the camera of the
// simulation switches is not attached a second time.
void LXQhyClearDevices()
{
    QhyLibrary& lib = QhyLib();
    std::lock_guard<std::mutex> guard(lib.lock);
    lib.cameras.clear();
}

std::vector<std::string> LXQhyListDevices()
{
    QhyLibrary& lib = QhyLib();
    std::lock_guard<std::mutex> guard(lib.lock);
    std::vector<std::string> ids;
    for (const auto& c : lib.cameras)
        ids.push_back(c->device.id);
    return ids;
}

bool LXQhyUpdateDevice(const std::string& id, const std::function<void(LXQhyDevice&)>& change)
{
    std::shared_ptr<SimCamera> cam = Find(id);
    if (!cam)
        return false;
    // The function runs under the camera's lock, so it must not call anything that locks the same
    // camera, such as LXQhyCallLog with this id.
    std::lock_guard<std::mutex> guard(cam->lock);
    change(cam->device);
    return true;
}

std::vector<std::string> LXQhyCallLog(const std::string& id)
{
    std::shared_ptr<SimCamera> cam = Find(id);
    if (!cam)
        return {};
    std::lock_guard<std::mutex> guard(cam->lock);
    return cam->calls;
}

void LXQhyClearCallLog(const std::string& id)
{
    if (std::shared_ptr<SimCamera> cam = Find(id)) {
        std::lock_guard<std::mutex> guard(cam->lock);
        cam->calls.clear();
    }
}

// Empty for an unknown id, before the first frame was fetched, and when the last one exceeded
// kKeptFrameBytes.
std::vector<std::uint8_t> LXQhyLastSingleFrame(const std::string& id)
{
    std::shared_ptr<SimCamera> cam = Find(id);
    if (!cam)
        return {};
    std::lock_guard<std::mutex> guard(cam->lock);
    return cam->lastSingle;
}

// Answers false and leaves timing untouched for an unknown id or when no stream runs.
bool LXQhyGetLiveTiming(const std::string& id, LXQhyLiveTiming& timing)
{
    std::shared_ptr<SimCamera> cam = Find(id);
    if (!cam)
        return false;
    std::lock_guard<std::mutex> guard(cam->lock);
    if (!cam->live)
        return false;
    timing.start = cam->liveStart;
    timing.interval = cam->liveInterval;
    // Counts frames by the clock as GetQHYCCDLiveFrame does, but regardless of a stall and of what
    // was fetched.
    timing.framesReady = static_cast<std::uint64_t>((LXDeviceNow() - cam->liveStart) / cam->liveInterval);
    return true;
}

int LXQhyLogLevel()
{
    QhyLibrary& lib = QhyLib();
    std::lock_guard<std::mutex> guard(lib.lock);
    return lib.logLevel;
}

int LXQhyInitCount()
{
    QhyLibrary& lib = QhyLib();
    std::lock_guard<std::mutex> guard(lib.lock);
    return lib.inits;
}

LXQhyDevice LXQhySimulatedDevice(const std::string& id)
{
    LXQhyDevice d;
    d.id = id;
    d.binningModes = {1, 2, 3, 4};
    d.bitsPerPixel = 16;
    // rfind from position 0 tests for a prefix, so an id with a serial number after the model name
    // matches. Any other id gets a 3000 x 2000 sensor.
    if (id.rfind("QHY600", 0) == 0) {
        d.width = 9576;
        d.height = 6388;
    } else if (id.rfind("QHY268C", 0) == 0) {
        d.width = 6280;
        d.height = 4210;
        d.channels = 3;
    } else {
        d.width = 3000;
        d.height = 2000;
    }
    return d;
}

std::uint32_t LXQhySimSceneLevel(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height, int channel,
                                 double exposureUs, const LXSimRigLight& rig)
{
    // Exposures above 2000 ms are treated as 2000 ms and brighten the scene no further.
    const double ms = std::clamp(exposureUs / 1000.0, 0.0, 2000.0);
    // The dark level rises by 1 for each full 10 ms, from 300 up to 500 at the longest exposure.
    const double dark = 300.0 + std::floor(ms / 10.0);
    const std::array<double, kLXSimSensorChannels> seen = LXZpSimChartSeenAt(
        static_cast<int>(x), static_cast<int>(y), static_cast<int>(width), static_cast<int>(height), rig.seen);
    // Any channel outside 0 to 2 gets the Rec. 709 luminance weights. They add up to 1, so a
    // neutral grey has the same level on a mono sensor as in each colour channel.
    const double colour = channel >= 0 && channel < 3 ? seen[static_cast<std::size_t>(channel)]
                                                      : 0.2126 * seen[0] + 0.7152 * seen[1] + 0.0722 * seen[2];
    // Squared below, since light goes with the aperture's area: twice the reference f-number gives
    // a quarter. An f-number of 0 or less counts as the reference.
    const double aperture = rig.fNumber > 0 ? kLXSimReferenceFNumber / rig.fNumber : 1.0;
    const double light = std::max(0.0, rig.light) * aperture * aperture;
    // At 100 ms, with colour and light 1 at the reference aperture, the level is 310 +
    // kLXQhySimWhite.
    const double level = dark + std::max(0.0, colour) * light * kLXQhySimWhite * ms / 100.0;
    return static_cast<std::uint32_t>(std::min(65535.0, std::round(level)));
}
