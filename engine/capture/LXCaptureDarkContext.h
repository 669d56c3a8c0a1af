#pragma once
// The dark selection's view of the current camera back: its values and the program's services
// (file listing, pane refresh, clock, signature capture) gathered into an LXDarkContext whose
// pointers stay valid as long as this object lives.

#include "engine/capture/CameraRecord.h"
#include "formats/processing/LXDarkFrameIO.h"
#include "formats/processing/LXDarkSelect.h"

class LXApp;

struct CaptureDarkContext {
    LXDarkCamera camera;
    LXDarkSettings settings;
    LXTiffFrameIO io;
    LXDarkContext ctx;

    CaptureDarkContext(LXApp& app, CameraRecord& record, PMTRS_STX& params);
    CaptureDarkContext(const CaptureDarkContext&) = delete;
    CaptureDarkContext& operator=(const CaptureDarkContext&) = delete;
};
