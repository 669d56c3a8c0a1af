#pragma once
// Developed pictures whose file carries a colour profile (TIFF tag 34675) are shown in sRGB, the
// space every display of the program draws in and colour-manages from: their pixels are
// converted from the profile into sRGB (grey pictures into grey of the sRGB curve) with
// LittleCMS before the view is made of them. Only the pixels in memory change, never the file.

#include <cstdint>
#include <string>
#include <vector>

#include "ground/records/LXPictureRecords.h"

// Converts the image's pixels (8-bit blue-green-red colour in m_colourPixels, or 8- or 16-bit
// grey in m_pixels, rows bytes / height apart) from the profile into sRGB, on the program's
// workers. Nothing happens for an empty profile, or one that leaves every colour as it is (an
// sRGB profile). An empty text when the pixels are in sRGB now; otherwise the words why the
// profile could not be used, and the pixels as they were.
std::string LXPixelsToSrgb(const std::vector<std::uint8_t>& profile, LXimage& image);

// The same for the pixels of a developed picture read from its file (a TIFF): the profile its
// file carries, if any.
std::string LXPictureToSrgb(const LXpicture& picture, LXimage& image);
