#pragma once
// How the develop routines see a developed picture (an LXimage): grey pictures keep their
// samples in the sample buffer, RGB pictures in the colour buffer, rows packed without padding.
// An 8-bit RGB pixel is 3 bytes, or 4 (R, G, B and a byte no step reads) while a colour
// transform is in place; a 16-bit RGB pixel is 6 bytes.

#include <cstddef>
#include <cstdint>

#include "ground/records/LXPictureRecords.h"

inline std::uint8_t* LXDevelopedData(LXimage& picture)
{
    return picture.m_samplesPerPixel == 1 ? picture.m_pixels : picture.m_colourPixels;
}

inline const std::uint8_t* LXDevelopedData(const LXimage& picture)
{
    return picture.m_samplesPerPixel == 1 ? picture.m_pixels : picture.m_colourPixels;
}

inline std::int64_t LXDevelopedBytes(const LXimage& picture)
{
    return picture.m_samplesPerPixel == 1 ? picture.m_pixelBytes : picture.m_colourBytes;
}

// Bytes of one pixel; 0 for an empty picture.
inline int LXDevelopedPixelBytes(const LXimage& picture)
{
    const std::int64_t pixels = std::int64_t(picture.m_width) * picture.m_height;
    if (pixels <= 0)
        return 0;
    return static_cast<int>(LXDevelopedBytes(picture) / pixels);
}
