#pragma once
// The camera glue's module state, shared by its source files (capture/LXCamera*.cpp) and by
// nothing else: other code reaches the records through capture/LXCameraGlue.h.

#include <cstdint>

#include <wx/string.h>

#include "engine/capture/CameraRecord.h"

struct LXCameraTable {
    std::uint8_t libraryOpen = 0;     // initialised and a device connected (zpOpenCamera)
    bool libraryInitialised = false;  // ZpdevInitLibrary succeeded and was not yet undone
    std::uint32_t currentHandle = 0;  // handle of the last library call
    std::int32_t captureId = 0;       // id of the last queued capture
    CameraDevices devices{0, -1};
    CameraRecord records[2];
};

// The one table (GUI thread; the callbacks touch only what capture/LXCameraGlue.h names).
LXCameraTable& zpTable();

// Frees a record's dark frame, zero-fills it and gives it the reset values (a vacated record).
void zpVacateRecord(CameraRecord& record);

// Waits on the device clock (tests speed it up).
void zpWaitMs(int milliseconds);

// Writes a printf-style line to the hardware log.
void zpHardwareLog(const wxString& text);
