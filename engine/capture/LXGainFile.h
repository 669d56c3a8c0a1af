#pragma once
// The camera's gain (flat-field) file: made from the camera head's own tap gains when its
// parameters are loaded, or measured from a saved gain calibration capture. The file lies in the
// camera's parameter folder, is named by the serial number followed by "g.tif", and holds the
// gain map of the camera's full frame in logarithmic units (0 = unity gain) as a one-plane 16-bit
// TIFF written through the calibration frame writer (processing/LXDarkFrameIO.h), which
// replaces an older file only once the new one is whole.

#include <wx/string.h>

struct LXpicture;

// Measures the saved flat picture and writes the current camera's gain file from it; on success
// the name goes into achFileCorGain of the working record. A picture of another size than the
// camera's frame gives 1 and no file. 0, or the first failing code of reading (the file
// layer's codes), measuring (the gain map's codes) or writing (LXFE_PICTURE_WRITE).
int zpMakeGainFile(LXpicture& picture);

// The name of the gain file of a serial number.
wxString LXGainFileName(const wxString& serial);
