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

// After the preferences were read again (Init or Load of the preferences file): the dark of the
// attached camera back is chosen from the settings read as on connection, by the sensor's rule
// (LXDynamicDarkOfCamera), and prepared, but without offering a signature series: a missing
// signature is told once. app.dynamicDark takes the choice. False when no back is attached.
bool LXFollowCameraDarkChoice(LXApp& app);
