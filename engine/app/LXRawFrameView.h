#pragma once
// A raw picture shown in a measurement window. The window's picture is developed by the
// program's developers with the picture's develop settings, but upright and neither cropped nor
// sized: it keeps the sensor frame's width and height, the developed good area in its place and
// the border around it black, so that a pixel of the window is the same pixel of the raw samples
// (the DNG file sampler cuts the rectangle drawn in the window out of every raw file of a folder).
//
// GUI thread.

#include <wx/string.h>

struct LXimage;
struct PMTRS_STX;

// Develops the raw file at path into image: 8-bit samples, three per pixel in the blue-green-red
// order the picture window draws (or one for a grey picture), rows padded as the window reads
// them. settings: the develop settings to use, or null for the record stored in the file. False,
// with the reason in why and the image untouched, when the file cannot be read or developed.
bool LXDevelopRawFrame(const wxString& path, const PMTRS_STX* settings, LXimage& image, wxString& why);
