#pragma once
// Synchronous dark captures of the current camera back: one averaged dark frame for the dark
// calibration command, and the two dark series of an adaptive dark signature.
//
// Each blocks the thread that runs it (the dark frame the GUI thread, the signature series a
// thread beside the window): every capture is a synchronous capture of the camera library (no
// callback), whose completion is polled on the device clock. A capture that does not
// end within its frames x exposure + 30 s (counted again from every frame the library reports
// done) is cancelled and reported as a time-out (1); its buffers are released only after the
// library has let go of them.
//
// Results are the glue's codes (capture/LXCameraGlue.h): 100 no current device, 101 its record
// holds no device, the library's codes, 113 an accumulation file that could not be written, or
// the adaptive signature's own codes from its build.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include <wx/string.h>

#include <vector>

struct CameraRecord;
struct LXcaptureSettings;
struct PMTRS_STX;

// A dark read out whole (clamping on capture asks for the sensor's full readout) is cut to the
// picture of its binning where the saving thread cuts each capture's readout before the dark is
// taken off, so that the dark and the captures of its binning have one size. The "K0" and "K4"
// backs are left as they are (the correction places their readouts itself; the "K4" dark is cut
// by its notes). True when the dark is now the picture's size (or already was); false when the
// readout cannot be placed, and the dark is left as it was.
bool LXCutDarkToPicture(std::vector<std::uint16_t>& dark, int& width, int& height, const CameraRecord& record,
                        const PMTRS_STX& params, const std::string& sensorCode);

// One averaged dark frame of the settings' camera (the current one for camera 0): 100 for a
// negative index, 101 when its record holds no device, 0 without capturing while the library is
// closed; otherwise zpCaptureDark.
int zpDarkFrame(LXcaptureSettings& settings);
// The averaged dark frame of the current camera, left in its record's darkFrame (which the caller
// takes over) with the library's measured dark level as its whole first sample. Settings used:
// iso, binX, altDarkMode (full readout), skipExposureQuery, frameCount (clamped to 1..16). A
// failure leaves the record's darkFrame as it was. 2 without a current device, 10 when its record
// holds no device, else the library's result.
int zpCaptureDark(LXcaptureSettings& settings);

// The adaptive dark signature of the current camera: 100 / 101 as zpDarkFrame, 0 without
// capturing while the library is closed; otherwise zpBuildDarkSignature.
// progress, when given, is told after each frame of the two series: frames done, frames in all
// (on the thread that runs the series). stop, when given and set (from any thread), ends the
// series at once: the capture under way is cancelled, nothing is written or built, the files of
// an earlier series stay as they were, and the result is kZpdevCancelled.
using LXSeriesProgress = std::function<void(int done, int total)>;
int zpDarkSignature(const std::string& sensorCode, bool clamp, const LXSeriesProgress& progress = {},
                    const std::atomic<bool>* stop = nullptr);
// Runs the minimum- and reference-exposure series of the sensor (row-clamped first when clamp is
// asked and the row clamp knows the sensor), writes both accumulation files once both series are
// complete and builds the three signature files from them. Any failure stops the run before the
// build and leaves every existing file as it was. 2 without a current device, 10 when its record
// holds no device, else 0 or the first failure's code.
int zpBuildDarkSignature(const std::string& sensorCode, bool clamp, const LXSeriesProgress& progress = {},
                         const std::atomic<bool>* stop = nullptr);

// Names of the accumulation files in a camera's parameter folder.
wxString LXMinExposureAccumName(const wxString& serial);
wxString LXRefExposureAccumName(const wxString& serial);
