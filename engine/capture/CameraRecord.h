#pragma once
// The per-camera record: two of them for the camera backs, kept by the camera glue
// (capture/LXCameraGlue.h) in a table beside its header CameraDevices, and one in every
// registered QHYCCD camera's holder, so that capture, develop and the dialogs treat both kinds of
// camera alike. The record lives in memory only; it is never written as a whole.
//
// Two fields are written by the camera library's thread while the GUI thread reads them:
// captureQueued and exposure. Access them through std::atomic_ref (LXRecordCaptureQueued,
// LXRecordExposure below).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "ground/records/PMTRS_STX.h"
#include "engine/capture/QHYCamera.h"

// Handle value of a record that holds no device.
constexpr std::int32_t kCameraNoDevice = 9999999;

// The table header: listed devices (0..2) and the index of the current one (negative: none).
struct CameraDevices {
    std::int16_t count;
    std::int16_t current;
};

// A version as the camera library reports it (device array, library version).
struct CameraVersionText {
    std::int32_t major;
    std::int32_t minor;
    char text[40];
    char date[40];
};

struct CameraRecord {
    std::uint8_t captureQueued;       // a queued capture is outstanding
    std::int16_t deviceStatus;        // -1 after reset, 0 once listed
    std::int32_t deviceHandle;        // the library's handle; kCameraNoDevice = none
    std::int32_t boxType;             // interface box (zpBoxName)
    std::int32_t deviceType;          // zpDeviceTypeName
    std::uint32_t cameraFlags;        // capability bits of the camera information

    // The device-array entry and the library version, as delivered.
    char deviceText[16];
    char deviceSerial[16];
    CameraVersionText deviceGroup[2];
    std::int32_t deviceValues[10];
    CameraVersionText libraryVersion;

    std::uint8_t largeSensor;         // one of the two large sensors
    std::int16_t packedSensor;        // unbinned captures travel packed (7216 x 5412 sensor)
    std::int16_t openStatus;          // -1 reset or no information, 2 listed, else the open result
    std::int32_t cameraType;          // camera type code of the camera information (zpModelName)

    // One byte per capability bit.
    std::uint8_t flagElecShutter;         // bit 7
    std::uint8_t flagAutoShutter;         // bit 0
    std::uint8_t flagInternalAutoShutter; // bit 12
    std::uint8_t flagFullFrame;           // bit 8
    std::uint8_t flagInterline;           // bit 9
    std::uint8_t flagLiveFocus;           // bit 10
    std::uint8_t flagFlawData;            // bit 1
    std::uint8_t flagMatrixData;          // bit 2
    std::uint8_t flagBayerData;           // bit 3
    std::uint8_t flagAvgDarkData;         // bit 13
    std::uint8_t flagTapGainsData;        // bit 14

    PMTRS_STX headRecord;             // the camera head's own data (rebuilt at every open)
    char make[16];                    // "Zephra" ("QHYCCD" for QHYCCD cameras)
    char model[16];
    char serial[16];
    std::int32_t width;               // frame size
    std::int32_t height;
    std::int32_t largeWidth;          // full-readout size
    std::int32_t largeHeight;
    // Readout regions of the large sensors (inclusive), filled by the camera connection.
    std::int32_t regionLeft[16];
    std::int32_t regionRight[16];
    std::int32_t regionTop[16];
    std::int32_t regionBottom[16];
    char versionText[40];             // "%d.%d" of the camera's version
    char infoText[40];
    char clearedText[40];
    char dateText[40];
    std::int32_t subtypeCode;         // zpSubtypeName
    std::int16_t isoCount;            // 0: ISO not programmable (QHYCCD: binning x 100)
    std::int16_t isoValues[16];
    std::int16_t binCount;            // binning modes
    std::int16_t binH[16];
    std::int16_t binV[16];
    std::int16_t liveBinMin;          // live-focus binning range
    std::int16_t liveBinMax;
    std::int32_t tapsX;               // readout taps across and down
    std::int32_t tapsY;
    std::int16_t paramStatus;         // parameter loading: 27 after reset, 0 loaded
    std::int16_t blockStatus;         // binary block and checks
    std::uint16_t* darkFrame;         // frame of the last synchronous dark capture (malloc), or null
    char boxName[16];
    char deviceTypeName[16];
    std::int32_t typeCode;            // numeric camera-type code checked against parameter files
    char modelName[16];               // "Camera Type"
    char subtypeName[16];             // "Camera Subtype"
    char paramFolder[256];            // folder of the parameter files, no trailing separator
    char paramTextName[32];
    char paramBlockName[32];
    std::int32_t frameBytes;          // bytes of one 16-bit frame
    PMTRS_STX params;                 // the working parameter record
    std::int32_t exposure;            // exposure of the last capture, as the library reports it
    std::int16_t darkFrameCount;      // frames a dark capture averages

    // Kept for a registered QHYCCD camera by its holder.
    std::uint8_t monoSensor;          // 1 for a one-channel sensor
    std::uint8_t cameraFlag;          // set for a registered QHYCCD camera
    std::int16_t levelTable[16];      // sixteen 16-bit levels
};
static_assert(std::is_trivially_copyable_v<CameraRecord> && std::is_standard_layout_v<CameraRecord>);
static_assert(offsetof(CameraRecord, captureQueued) % std::atomic_ref<std::uint8_t>::required_alignment == 0);
static_assert(offsetof(CameraRecord, exposure) % std::atomic_ref<std::int32_t>::required_alignment == 0);

inline std::atomic_ref<std::uint8_t> LXRecordCaptureQueued(CameraRecord& r)
{
    return std::atomic_ref<std::uint8_t>(r.captureQueued);
}
inline std::atomic_ref<std::int32_t> LXRecordExposure(CameraRecord& r)
{
    return std::atomic_ref<std::int32_t>(r.exposure);
}

// A registered QHYCCD camera: the camera it owns, then a per-camera record as the camera glue
// keeps for a camera back.
struct QHYCameraHolder {
    std::unique_ptr<QHYCamera> camera;
    CameraRecord record;

    // Takes the camera and fills the record from it; throws what the camera throws.
    explicit QHYCameraHolder(std::unique_ptr<QHYCamera> cam);
};
