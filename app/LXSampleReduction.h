#pragma once
// Reducing a picture of 16-bit samples to 8 bits in place, for showing it in a picture window.

#include "records/LXPictureRecords.h"

// Keeps the high byte of every sample: of the plane buffer for one sample per pixel, of the
// interleaved colour buffer otherwise, sample order unchanged (the first, second and third
// sample of each pixel stay first, second and third). Bits and buffer sizes are halved and the
// bytes per sample become 1. False, changing nothing, for an image without 16-bit samples.
bool LXReduceTo8Bits(LXimage& image);
