#pragma once
// The camera-back library: the calls the capture glue makes to find, open and capture from the
// maker's camera backs, and the records they exchange. Without real hardware the library drives
// the simulated backs of platform/LXZpdevSim.h through exactly these calls.
//
// Records are little-endian with the sizes and offsets asserted below. Texts are zero-terminated
// ASCII. Every call returns a result code (kZpdev...; 0 is success) and changes nothing it does
// not name when it fails.
//
// Threads and promises:
//  - ZpdevInitLibrary starts the library's own thread; ZpdevTerminateLibrary ends every
//    outstanding capture with kZpdevCancelled (live focus with kZpdevLiveCancelled) and joins
//    that thread before it returns. Calling Init on an initialised library keeps the thread and
//    what is outstanding.
//  - The three callbacks (capture, live focus, device notification) run only on the library's
//    thread, one at a time.
//  - A queued capture (request kind 0) starts at once when it asks for the auto shutter (flag
//    kZpdevFlagAutoShutter) or a timed shutter (shutterMs set); otherwise it waits until the
//    camera is released. After the exposure and the readout the library writes the frame into the
//    request's buffer (ZpdevFrameSize bytes: 16-bit samples, or the packed format of
//    ZpdevUnpackImage with kZpdevFlagPacked), fills the request's exposure, ISO, capture id and
//    library value, and calls the completion's callback with 0 (or 6, "double exposure", also with
//    a usable frame). A capture that fails calls back with its code and writes no frame.
//  - A synchronous capture (kind 1) has no callback: the library averages `frames` dark frames
//    behind the closed shutter into the buffer, writes the measured dark level into the request
//    (and no other field of it: the caller may read its exposure and frame count meanwhile),
//    counts `progress` up once per frame, then sets `result` and last `done` (read both with
//    std::atomic_ref; once `done` is set the library no longer touches request, completion or
//    buffers).
//  - Live focus (kind 3) writes frames of 16-bit samples into the three live buffers in turn and
//    calls back with 0 after each, the request telling which buffer is newest (liveIndex) and
//    whether it holds a valid frame (liveValid); it runs until ZpdevCancelLiveFocus, which ends it
//    with one last callback with kZpdevLiveCancelled.
//  - After ZpdevCancelIo returns, every capture of that device that had not called back has
//    called back with kZpdevCancelled (a synchronous one: done with that result), and the library
//    never touches its request, completion or buffer again; the same holds for a capture once its
//    callback has returned, and for live focus once ZpdevCancelLiveFocus has returned.
//  - A device that goes away first ends its outstanding captures and live focus with
//    kZpdevDeviceNotFound, then reports the removal through the notification callback
//    (arrived 0, its handle). A device that arrives is reported with arrived 1.
//  - Handles are small numbers from 0 that a device keeps while it is attached; a device that
//    arrives takes the lowest free one.
//  - The two cancel calls may be made from any thread, including from inside a callback;
//    ZpdevTerminateLibrary from any thread but the library's own (it answers kZpdevInUse there).
//    The other calls are made from one thread (the GUI thread).

#include <cstddef>
#include <cstdint>

// Result codes of the library.
enum : int {
    kZpdevOk = 0,
    kZpdevTimeout = 1,
    kZpdevNotAttached = 2,
    kZpdevInvalidParameters = 3,
    kZpdevSystemError = 4,
    kZpdevBufferTooSmall = 5,
    kZpdevDoubleExposure = 6,
    kZpdevCancelled = 7,
    kZpdevDeviceNotFound = 8,
    kZpdevHardwareFailure = 9,
    kZpdevNotOpen = 10,
    kZpdevAlreadyOpen = 11,
    kZpdevCannotOpen = 12,
    kZpdevInUse = 13,
    kZpdevNoMemory = 14,
    kZpdevInvalidHandle = 16,
    kZpdevNotInitialised = 18,
    kZpdevTransferError = 22,
    kZpdevLiveCancelled = 25,
};

// Capability bits of the device entry and the camera information.
enum : std::uint32_t {
    kZpdevCapAutoShutter = 1u << 0,
    kZpdevCapFlawData = 1u << 1,
    kZpdevCapMatrixData = 1u << 2,
    kZpdevCapBayerData = 1u << 3,
    kZpdevCapElecShutter = 1u << 7,
    kZpdevCapFullFrame = 1u << 8,
    kZpdevCapInterline = 1u << 9,
    kZpdevCapLiveFocus = 1u << 10,
    kZpdevCapInternalAutoShutter = 1u << 12,
    kZpdevCapAvgDarkData = 1u << 13,
    kZpdevCapTapGainsData = 1u << 14,
};

// Request kinds and flags.
enum : std::int32_t {
    kZpdevKindQueued = 0,
    kZpdevKindSynchronous = 1,
    kZpdevKindLive = 3,
};
enum : std::uint32_t {
    kZpdevFlagQueued = 0x1,
    kZpdevFlagAutoShutter = 0x2,
    kZpdevFlagPacked = 0x8,
    kZpdevFlagFullFrame = 0x100,
    kZpdevFlagLiveFocus = 0x400,
};

// One entry of the device array (box type -1: no device in this entry).
struct zpDeviceEntry {
    struct Group {
        std::int32_t major;
        std::int32_t minor;
        char text[40];
        char date[40];
    };
    std::int32_t handle;
    std::int32_t boxType;
    std::int32_t deviceType;
    std::uint32_t flags;
    char text[40];
    char serial[40];
    Group group[2];
    std::int32_t values[10];
};
static_assert(sizeof(zpDeviceEntry) == 312);
static_assert(offsetof(zpDeviceEntry, text) == 16 && offsetof(zpDeviceEntry, serial) == 56);
static_assert(offsetof(zpDeviceEntry, group) == 96 && offsetof(zpDeviceEntry, values) == 272);

struct ZpdevDeviceArray {
    std::int32_t count;
    zpDeviceEntry* entries;
};

struct ZpdevVersion {
    std::int32_t major;
    std::int32_t minor;
    char text[40];
    char date[40];
};
static_assert(sizeof(ZpdevVersion) == 88);

struct zpCameraInfo {
    std::int16_t cameraType;
    std::uint8_t reserved2[2];
    char model[40];
    char serial[40];
    std::int32_t width;
    std::int32_t height;
    std::int32_t versionMajor;
    std::int32_t versionMinor;
    char text[40];
    char date[40];
    std::uint32_t flags;
    std::int32_t subtype;
    std::int32_t fullWidth;   // full readout; 0 when the sensor has none
    std::int32_t fullHeight;
};
static_assert(sizeof(zpCameraInfo) == 196);
static_assert(offsetof(zpCameraInfo, model) == 4 && offsetof(zpCameraInfo, serial) == 44);
static_assert(offsetof(zpCameraInfo, width) == 84 && offsetof(zpCameraInfo, versionMajor) == 92);
static_assert(offsetof(zpCameraInfo, text) == 100 && offsetof(zpCameraInfo, date) == 140);
static_assert(offsetof(zpCameraInfo, flags) == 180 && offsetof(zpCameraInfo, subtype) == 184);
static_assert(offsetof(zpCameraInfo, fullWidth) == 188 && offsetof(zpCameraInfo, fullHeight) == 192);

struct zpExtendedInfo {
    struct Binning {
        std::int32_t horizontal;
        std::int32_t vertical;
    };
    // Four 2-bit colour indices: bits 7-6 cell (0,0), 5-4 (0,1), 3-2 (1,0), 1-0 (1,1); 0 = none.
    std::int32_t bayer;
    std::int32_t iso[16];         // ended by 0
    Binning binning[16];          // ended by a horizontal 0
    float matrix[9];              // row by row
    std::int16_t darkLevel;       // average dark level
    std::uint8_t reserved234[2];
    float tapGains[2];
};
static_assert(sizeof(zpExtendedInfo) == 244);
static_assert(offsetof(zpExtendedInfo, iso) == 4 && offsetof(zpExtendedInfo, binning) == 68);
static_assert(offsetof(zpExtendedInfo, matrix) == 196 && offsetof(zpExtendedInfo, darkLevel) == 232);
static_assert(offsetof(zpExtendedInfo, tapGains) == 236);

struct zpFlawEntry {
    std::int32_t kind;  // 1 bad columns, 2 bad rows
    std::int32_t x0;
    std::int32_t y0;
    std::int32_t x1;    // inclusive
    std::int32_t y1;
};
static_assert(sizeof(zpFlawEntry) == 20);

// The request of one capture (unused fields zero).
struct zpCaptureRequest {
    std::int32_t kind;            // kZpdevKind...
    std::uint32_t flags;          // kZpdevFlag...
    std::int32_t binX;            // 0: unbinned
    std::int32_t binY;
    std::int32_t exposure;        // ms; synchronous: asked; queued: reported after the capture
    std::int32_t iso;             // the library's ISO units; reported after the capture
    std::int32_t reserved24[2];
    std::int32_t liveValid;       // live focus: nonzero while the newest live buffer is valid
    std::int32_t reserved36;
    std::uint16_t* buffer;        // frame buffer
    std::int32_t frames;          // synchronous: frames to average; queued: the capture id
    std::int32_t libraryValue;    // reported after a capture
    union {
        std::uint32_t* workBuffer;  // synchronous: 4 bytes a pixel
        struct {
            std::int16_t liveIndex;    // live focus: 0..2, the newest live buffer
            std::int16_t reserved58;
            std::int32_t liveValue;    // live focus: the caller's live value
        };
    };
    union {
        std::uint16_t* liveBuffer0;
        std::int16_t darkLevel;     // synchronous: the dark level measured
    };
    std::uint16_t* liveBuffer1;
    std::uint16_t* liveBuffer2;
    std::int32_t liveShutterMs;   // live focus: shutter time of a camera without interline
    std::int32_t shutterMs;       // shutter time of an interline camera (timed shutter)
    std::uint8_t reserved96[32];
};
static_assert(sizeof(zpCaptureRequest) == 128);
static_assert(offsetof(zpCaptureRequest, liveValid) == 32 && offsetof(zpCaptureRequest, buffer) == 40);
static_assert(offsetof(zpCaptureRequest, frames) == 48 && offsetof(zpCaptureRequest, libraryValue) == 52);
static_assert(offsetof(zpCaptureRequest, workBuffer) == 56 && offsetof(zpCaptureRequest, liveIndex) == 56);
static_assert(offsetof(zpCaptureRequest, liveValue) == 60 && offsetof(zpCaptureRequest, liveBuffer0) == 64);
static_assert(offsetof(zpCaptureRequest, liveBuffer1) == 72 && offsetof(zpCaptureRequest, liveBuffer2) == 80);
static_assert(offsetof(zpCaptureRequest, liveShutterMs) == 88 && offsetof(zpCaptureRequest, shutterMs) == 92);

using ZpdevCaptureCallback = void (*)(int result, void* user);
using ZpdevNotificationCallback = void (*)(int arrived, int handle);

struct zpCompletion {
    std::int32_t done;            // synchronous: set when the capture has ended
    std::int32_t progress;        // synchronous: frames taken
    std::int32_t result;          // synchronous: its result
    std::int32_t zero;
    ZpdevCaptureCallback callback;  // null for synchronous captures
    void* user;
};
static_assert(sizeof(zpCompletion) == 32);
static_assert(offsetof(zpCompletion, callback) == 16 && offsetof(zpCompletion, user) == 24);

// Library start-up and end (see the promises above).
int ZpdevInitLibrary();
int ZpdevTerminateLibrary();
// Registers the device-notification callback (null: none). The context is not used.
int ZpdevRegisterNotification(ZpdevNotificationCallback callback, void* context);
int ZpdevLibraryVersion(ZpdevVersion* version);

// The attached devices; the array is the caller's until ZpdevDestroyDeviceArray.
int ZpdevCreateDeviceArray(ZpdevDeviceArray** array);
int ZpdevDestroyDeviceArray(ZpdevDeviceArray* array);

// Opens a listed device (kZpdevCannotOpen when it refuses). Devices end with the library.
int ZpdevOpenDevice(int handle);
int ZpdevCameraInfo(int handle, zpCameraInfo* info);
int ZpdevExtendedCameraInfo(int handle, zpExtendedInfo* info);
// The device's flaw table: count receives the number of flaws the device knows, of which the
// first `capacity` are written to entries.
int ZpdevReadFlaws(int handle, std::int32_t* count, zpFlawEntry* entries, int capacity);

// Bytes of the frame (one live buffer for kind 3) that the request would deliver.
int ZpdevFrameSize(int handle, const zpCaptureRequest* request, std::uint32_t* bytes);
// Queues a capture or starts a synchronous capture or live focus (see the promises above).
// Request, completion and buffers stay the caller's and must stay valid until the library has
// let go of them.
int ZpdevCaptureImage(int handle, zpCaptureRequest* request, zpCompletion* completion);
// State of a queued capture: state[0] 0 waiting for the release, 1 exposing, 2 reading out,
// 3 delivered or ended; state[1] its exposure in ms. kZpdevInvalidParameters for an unknown id.
int ZpdevGetCaptureState(int handle, int captureId, std::int32_t state[8]);
int ZpdevCancelIo(int handle);
int ZpdevCancelLiveFocus(int handle);
// Exposure in ms of the device's last capture.
int ZpdevGetIntegrationTime(int handle, std::int32_t* milliseconds);

// The packed transfer format: 12-bit samples, two in three bytes (sample a, sample b:
// a & 0xFF; (a >> 8) | (b & 0x0F) << 4; b >> 4); an odd last sample is paired with 0.
std::size_t ZpdevPackedBytes(std::size_t samples);
void ZpdevPackSamples(const std::uint16_t* samples, std::size_t count, std::uint8_t* packed);
// Unpacks *bytes / 2 samples from packed (ZpdevPackedBytes of them) into unpacked; *bytes is the
// unpacked buffer's size on entry and the bytes written on return. flags must be 0.
int ZpdevUnpackImage(const void* packed, void* unpacked, std::uint32_t* bytes, int flags);
