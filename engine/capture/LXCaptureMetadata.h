#pragma once
// The description of a received capture before it is corrected and saved: its header, file
// settings, EXIF and IPTC blocks and its own copy of the camera's parameter record, and the
// flats file that belongs to it with the name of its flattened file. What the main window
// knows of the capture (the capture bar's timer and entry fields, the step of an N-shot run)
// comes in as arguments.

#include <cstdint>
#include <functional>

struct LXcapture;
struct LXheader;
struct LXiptcMeta;
struct PMTRS_STX;

struct LXCaptureDescription {
    // The capture bar's timer runs, and the time it was started.
    bool timerRuns = false;
    std::int32_t timerStart = 0;
    // The shot steps made in the current N-shot run.
    int nshotStepCount = 0;
    // Writes the capture bar's IPTC entry fields into the capture's record (empty: the bar's
    // entry panel is not shown).
    std::function<void(LXiptcMeta&)> applyEntryFields;
};

// Fills the capture's header, file settings, EXIF, IPTC and parameter record from the current
// camera and the application's settings. Does nothing without a capture or a current camera.
void LXDescribeCapture(LXcapture* capture, const LXCaptureDescription& description);

// The crop rectangle and resolution of a picture's header, from the camera's parameter record,
// for a readout binned binX x binY (values below 1 count as 1): each axis of the crop divided by
// its own binning, the scale, the resolution unit and both resolutions as the record has them.
// The description of a capture and the header of the live frame both take them from here.
void LXSetCropAndResolution(LXheader& header, const PMTRS_STX& params, int binX, int binY);

// Assigns the capture's flats file and its flattened file's name. False when no flats file
// could be given to a capture that asks to be flattened (the user has been told), or without a
// capture or during a Triple-Shot run.
bool LXAssignCaptureFlats(LXcapture* capture);
