#pragma once
// The per-camera record of the camera glue (26,984 bytes, two of them for the camera backs, one
// in every registered QHYCCD camera's holder), and the QHYCCD camera holder.
//
// Only the fields that the application object fills are named here; the regions between them
// are kept at their size and are laid out by the camera glue.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "capture/PMTRS_STX.h"
#include "capture/QHYCamera.h"

struct CameraRecord {
    std::uint8_t openByte;                         // 1 while the camera is open
    std::uint8_t reservedHead[583];               // device identity, capability bytes (camera glue)
    PMTRS_STX headRecord;                          // the camera head's own develop-settings record
    char make[16];                                 // maker ("QHYCCD" for QHYCCD cameras)
    char model[16];
    char serial[16];
    std::int32_t width;
    std::int32_t height;
    std::uint8_t reservedInfo[428];                // readout regions, version and date texts
    std::int16_t isoCount;                         // first list: ISO values (binning x 100 for QHYCCD)
    std::int16_t isoValues[16];
    std::int16_t binCount;                         // shared count of the two binning lists
    std::int16_t binH[16];
    std::int16_t binV[16];
    std::int16_t liveBinMin;                       // lowest binning factor
    std::int16_t liveBinMax;                       // highest binning factor
    std::uint8_t monoSensor;                       // 1 for a one-channel sensor
    std::uint8_t cameraFlag;                       // set for a registered QHYCCD camera
    std::int16_t levelTable[16];                   // sixteen 16-bit levels
    std::uint8_t reservedFiles[442];               // parameter folder and file names, dark frame
    PMTRS_STX params;                              // the working develop-settings record
    std::uint8_t reservedTail[8];                  // exposure and dark frame count
};
static_assert(sizeof(CameraRecord) == 26984, "CameraRecord is 26,984 bytes");
static_assert(offsetof(CameraRecord, headRecord) % 8 == 0 && offsetof(CameraRecord, params) % 8 == 0,
              "develop-settings records are 8-byte aligned");

// A registered QHYCCD camera: the camera it owns, then a per-camera record as the camera glue
// keeps for a camera back, so that capture, develop and dialogs treat both kinds alike.
struct QHYCameraHolder {
    std::unique_ptr<QHYCamera> camera;
    CameraRecord record;

    // Takes the camera and fills the record from it; throws what the camera throws.
    explicit QHYCameraHolder(std::unique_ptr<QHYCamera> cam);
};
