// Current-picture helpers of the central view: the zoom ladder rung, points mapped through the
// picture's orientation, and the level texts of the pixel readout.

#include <algorithm>

#include "engine/app/LXApp.h"

namespace {

// The zoom ladder: rung i shows every kSkip[i]-th pixel, repeated kDupl[i] times.
constexpr int kZoomRungs = 12;
constexpr int kDupl[kZoomRungs] = {1, 1, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9};
constexpr int kSkip[kZoomRungs] = {4, 3, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// Display to stored orientation for a picture shown at width W, height H (orientation codes:
// 1 and 2 the quarter turns, 4 the half turn; any other value leaves the point).
template <typename T>
void Orient(int code, T W, T H, T& x, T& y)
{
    const T px = x, py = y;
    switch (code) {
    case 1:
        x = H - py;
        y = px;
        break;
    case 2:
        x = py;
        y = W - px;
        break;
    case 4:
        x = W - px;
        y = H - py;
        break;
    default:
        break;
    }
}

}  // namespace

void LXApp::ChooseZoomLevel(int width, int height)
{
    const int a = std::min(width, height);
    const int p = m_applPane;
    int base = -1;
    for (int i = 0; i < 4 && base < 0; ++i)
        if (p * kSkip[i] < a)
            base = i;
    for (int i = 4; i < kZoomRungs && base < 0; ++i)
        if (p / kDupl[i] <= a)
            base = i;
    if (base < 0)
        base = 0;
    const int z = m_zoomLevel;
    int index = base;
    if (z > 1) {
        index = base + z;
        if (m_livePreview)
            --index;
    }
    index = std::clamp(index, 0, kZoomRungs - 1);
    m_zephDupl = kDupl[index];
    m_zephSkip = kSkip[index];
}

namespace {

// The picture the helpers work on: the live picture while live, else the current one.
const LXpicture* HelperPicture(LXApp& app)
{
    if (app.m_livePreview)
        return &app.m_livePicture;
    return app.GetPicture(std::max(app.m_currentPicture, 0));
}

}  // namespace

bool LXApp::OrientPoint(int* x, int* y)
{
    const LXpicture* picture = HelperPicture(*this);
    if (picture == nullptr || x == nullptr || y == nullptr)
        return false;
    Orient<int>(picture->m_header.m_orientation, picture->m_previewWidth, picture->m_previewHeight, *x, *y);
    return true;
}

bool LXApp::OrientPointF(double* x, double* y)
{
    const LXpicture* picture = HelperPicture(*this);
    if (picture == nullptr || x == nullptr || y == nullptr)
        return false;
    Orient<double>(picture->m_header.m_orientation, picture->m_previewWidth, picture->m_previewHeight, *x, *y);
    return true;
}

bool LXApp::ReadPicturePixel(int x, int y, wxString& red, wxString& green, wxString& blue, wxString& grey)
{
    const LXimage& image = m_loupeImage;
    const bool colour = image.m_bits == 24;
    const std::uint8_t* buffer = colour ? image.m_colourPixels : image.m_pixels;
    const std::int32_t bytes = colour ? image.m_colourBytes : image.m_pixelBytes;
    if (image.m_samplesPerPixel == 0 || buffer == nullptr || image.m_height <= 0 || image.m_bitmapInfo == nullptr ||
        bytes <= 0)
        return false;
    const int W = image.m_width, H = image.m_height;
    const std::size_t stride = static_cast<std::size_t>(bytes) / H;
    const int pixelBytes = colour ? 3 : 1;

    // The readout square: n pixels on a side, kept inside the image.
    const int n = std::max<int>(m_sampleSize, 1);
    const int reach = (n + 1) / 2;
    const int half = std::max(reach, 1);
    auto span = [&](int at, int size, int& first, int& last) {
        first = reach > 1 ? at - half : at;
        last = first + n;
        if (last > size - half) {
            first = size - half - n;
            last = size - half;
        }
        first = std::max(first, 0);
    };
    int x0, x1, y0, y1;
    span(x, W, x0, x1);
    span(y, H, y0, y1);
    x1 = std::min<int>(x1, static_cast<int>(stride / pixelBytes));
    y1 = std::min(y1, H);

    long sums[3] = {0, 0, 0};
    long count = 0;
    for (int row = y0; row < y1; ++row) {
        const std::uint8_t* p = buffer + row * stride;
        for (int col = x0; col < x1; ++col, ++count)
            for (int c = 0; c < pixelBytes; ++c)
                sums[c] += p[col * pixelBytes + c];
    }
    auto mean = [&](int c) { return count > 0 ? static_cast<int>(sums[c] / count) : 0; };
    red.clear();
    green.clear();
    blue.clear();
    grey.clear();
    if (colour) {
        FormatLevel(mean(2), red);
        FormatLevel(mean(1), green);
        FormatLevel(mean(0), blue);
    } else {
        FormatLevel(mean(0), grey);
    }
    return true;
}

bool LXApp::ReadLivePixel(int x, int y, wxString& red, wxString& green, wxString& blue, wxString& grey)
{
    const LXimage& image = m_displayImage;
    if (image.m_samplesPerPixel == 0 || image.m_height <= 0 || x < 0 || y < 0 || x >= image.m_width ||
        y >= image.m_height)
        return false;
    red.clear();
    green.clear();
    blue.clear();
    grey.clear();
    if (image.m_pixels != nullptr && image.m_pixelBytes > 0) {
        const std::size_t stride = static_cast<std::size_t>(image.m_pixelBytes) / image.m_height;
        if (static_cast<std::size_t>(x) < stride)
            FormatLevel(image.m_pixels[y * stride + x], grey);
    }
    if (image.m_bits != 8 && image.m_colourPixels != nullptr && image.m_colourBytes > 0) {
        const std::size_t stride = static_cast<std::size_t>(image.m_colourBytes) / image.m_height;
        if (static_cast<std::size_t>(x) * 3 + 2 < stride) {
            const std::uint8_t* p = image.m_colourPixels + y * stride + x * 3;
            FormatLevel(p[2], red);
            FormatLevel(p[1], green);
            FormatLevel(p[0], blue);
        }
    }
    return true;
}

void LXApp::RefreshPixelReadout()
{
    if (m_frame != nullptr)
        MainWindow()->RedoReadout();
}
