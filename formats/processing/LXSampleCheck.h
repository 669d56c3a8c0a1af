#pragma once
// White-balance sample checks and tone files.
//
// Before a white or neutral sample balances lights or colours, the box of pixels under it is
// averaged and checked for values too dark or saturated to trust: CheckSampleRgb on a picture's
// colour preview, CheckSampleRaw on its raw samples. ReadToneFile applies a picture's ".amp" tone
// file (five 256-byte curves) to its display buffers.
//
// Boxes are columns x0 .. x1 - 1 and rows y0 .. y1 - 1; the part of a box outside the image (or
// its buffer) is not visited.

#include <wx/string.h>

struct LXpicture;
struct LXimage;

constexpr int kLXToneFileSize = 1280;

// A box of the raw samples (pixels, row length width). 0 good; 4 too low; 8 too high; 12 absent;
// 20 average too high.
int CheckSampleRaw(const LXpicture& picture, const LXimage& raw, int x0, int x1, int y0, int y1,
                   double& mean);

// The most a white balance raises one colour against the strongest: a sample whose weakest
// average is below the strongest's share of this cannot be balanced.
constexpr double kLXBalanceRange = 8.0;

// A box of the colour preview (colourPixels: three 16-bit samples per pixel, row length the
// picture's preview width). Means set to 0 first. 0 good; 1..3 too low; 5..7 too high; 9 absent;
// 17..19 average too high; 13..15 the red, green or blue average too low against the strongest
// (kLXBalanceRange) to balance.
int CheckSampleRgb(const LXpicture& picture, const LXimage& preview, int x0, int x1, int y0, int y1,
                   double& red, double& green, double& blue);

// "Undefined", or the text of codes 1 .. 20.
void WhiteSampleErrorText(int code, wxString& text);

// Applies the picture's tone file (folder followed directly by toneFilename) to the display
// image's grey and colour buffers. Always 0: a missing, unreadable or short file changes nothing.
int ReadToneFile(const LXpicture* picture, LXimage& display, const wxString& toneFolder);
