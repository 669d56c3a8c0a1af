#pragma once
// The report lines of the camera information dialog's read-only pages: the camera back as the
// camera library reported it when it was opened, its entry in the library's device list, and the
// stored identity of the serial lens/shutter. Each function only reads; the lines are aligned
// with blanks for a fixed-pitch font, so every blank is part of the output.
//
// The counts of ISO values, binning modes and flaws are limited to the tables that hold them
// (16, 16 and 128), so a damaged record never reads past them.

#include <wx/arrstr.h>

struct CameraRecord;
struct lxStatePrefs;

// "Camera Status": identity, sizes, version, capability flags, ISO values, binning modes and the
// calibration data of the camera head.
wxArrayString LXCameraStatusLines(const CameraRecord& record);
// "Interface Status": the device-list entry with its device, driver and library versions.
wxArrayString LXInterfaceStatusLines(const CameraRecord& record);
// "Shutter/Lens": the ten lines of the stored shutter and lens identity.
wxArrayString LXShutterLensLines(const lxStatePrefs& prefs);

// The major and minor number of a version text made with "%d.%d" (0 where a number is missing).
void LXSplitVersionText(const char* text, int& major, int& minor);
