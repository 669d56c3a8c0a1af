/*
 * Works out a picture's unbinned sensor size from its header and sets the make, and sometimes the
 * model, from that size. Headers with one particular make, without parameters or with both pixel
 * counts zero stay unchanged. A listed size keeps its model; other sizes go on to the small-sensor
 * and empty-model cases.
 */
#include <cstring>

#include "ground/records/LXDates.h"
#include "ground/records/LXPictureRecords.h"
#include "ground/records/PMTRS_STX.h"
#include "ground/platform/LXNarrowText.h"

namespace {

struct SensorSize {
    int width, height;
};
const SensorSize kKnownSensors[] = {{4096, 5440}, {4096, 4096}, {3072, 2048}, {2048, 2048}, {2392, 2048},
                                    {2392, 1722}, {4008, 2672}, {1600, 1200}, {7216, 5412}};

}  // namespace

void LXassignModel(LXheader& header)
{
    if (std::strncmp(header.m_make, "QHYCCD", sizeof header.m_make) == 0)
        return;
    PMTRS_STX* params = header.m_params;
    if (!params || (params->siCntPxlsX == 0 && params->siCntPxlsY == 0))
        return;
    // Zero binning counts as 1. A 2048 x 2720 picture binned 2 x 2 gives 4096 x 5440, a listed
    // size.
    const int hbin = params->siCameraHbin ? params->siCameraHbin : 1;
    const int vbin = params->siCameraVbin ? params->siCameraVbin : 1;
    const int width = header.m_width * hbin;
    const int height = header.m_height * vbin;
    for (const SensorSize& s : kKnownSensors) {
        // Orientation matters: 5440 x 4096 does not match.
        if (s.width == width && s.height == height) {
            LXStoreNarrow(header.m_make, "Zephra");
            return;
        }
    }
    LXStoreNarrow(header.m_make, "Zephra");
    // Both sides must be below 850, so 850 x 600 is not small.
    if (width < 850 && height < 850) {
        LXStoreNarrow(header.m_model, kLXSmallSensorModel);
        LXStoreNarrow(params->pictProfile, wxString());
        LXStoreNarrow(params->workProfile, wxString());
        params->gainDone = 1;
        params->darkDone = 1;
        params->flawDone = 1;
        return;
    }
    if (header.m_model[0] == '\0')
        LXStoreNarrow(header.m_model, "Zephra");
}
