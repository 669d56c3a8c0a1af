#pragma once
// Making a picture read from a file fit for a picture window: 16-bit samples reduced to 8 bits in
// place, colour put into the display order.

#include "ground/records/LXPictureRecords.h"

// Keeps the high byte of every sample: of the plane buffer for one sample per pixel, of the
// interleaved colour buffer otherwise, sample order unchanged (the first, second and third
// sample of each pixel stay first, second and third). Bits and buffer sizes are halved and the
// bytes per sample become 1. False, changing nothing, for an image without 16-bit samples.
bool LXReduceTo8Bits(LXimage& image);

// Exchanges the first and third byte of every pixel of an 8-bit colour picture, row by row
// (rows may be padded): red, green, blue becomes the display order blue, green, red. Nothing for
// other pictures.
void LXSwapRedAndBlue(LXimage& image);
