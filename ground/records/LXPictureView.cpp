// The view header of a picture: its size reduced for the view and turned by its orientation.

#include <algorithm>

#include "ground/records/LXPictureRecords.h"

// Fills the header of a reduced view of the picture and returns the whole-number factor by which
// the picture is divided. The factor is the longer side over the side limit, rounded up, so that
// the longer side never exceeds the limit: 4096 x 5440 with a limit of 1000 gives 6 and a view of
// 682 x 906. A limit below 1 counts as 1, which keeps the division valid. Orientations 1 and 2
// swap width and height, in the header and in the picture's own preview size alike; the byte count
// is the same either way.
int LXpicture::SetupPreview(LXheader& preview, int grey, std::int16_t greyView, std::int16_t largestSide)
{
    const int w = m_header.m_width, h = m_header.m_height;
    const int side = std::max<int>(largestSide, 1);
    const int factor = std::max((std::max(w, h) + side - 1) / side, 1);
    m_previewWidth = static_cast<std::int16_t>(w / factor);
    m_previewHeight = static_cast<std::int16_t>(h / factor);

    const bool isGrey = grey != 0 || greyView != 0;
    preview.m_kind = isGrey ? 1 : 2;
    preview.m_samplesPerPixel = isGrey ? 1 : 3;
    preview.m_bitsPerPixel = isGrey ? 8 : 24;
    preview.m_bytesPerSample = 1;
    preview.m_planar = 1;
    preview.m_compression = 1;
    preview.m_resolutionUnit = m_header.m_resolutionUnit;
    preview.m_xResolution = m_header.m_xResolution;
    preview.m_yResolution = m_header.m_yResolution;
    preview.m_width = m_previewWidth;
    preview.m_height = m_previewHeight;
    preview.m_orientation = m_header.m_orientation;
    if (preview.m_orientation == 1 || preview.m_orientation == 2) {
        std::swap(preview.m_width, preview.m_height);
        m_previewWidth = preview.m_width;
        m_previewHeight = preview.m_height;
    }
    preview.m_cropX = static_cast<std::int16_t>(m_header.m_cropX / factor);
    preview.m_cropY = static_cast<std::int16_t>(m_header.m_cropY / factor);
    preview.m_cropWidth = static_cast<std::int16_t>(m_header.m_cropWidth / factor);
    preview.m_cropHeight = static_cast<std::int16_t>(m_header.m_cropHeight / factor);
    preview.m_imageBytes = preview.m_samplesPerPixel * preview.m_bytesPerSample * preview.m_width * preview.m_height;
    return factor;
}
