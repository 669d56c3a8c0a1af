/*
 * Creates, copies, swaps and frees the picture records: parameters, header, image, picture and
 * capture settings. Several of them are zeroed or copied as raw bytes, so pointer fields need
 * separate care: freed before they are overwritten, and duplicated or handed over after a copy.
 * The image set-ups take a header's geometry, check free memory, size the buffers and return 0 or
 * kLXmemoryError. The name tests at the end split file names into base, flattened ending and
 * number, and the picture's own name queries rest on them.
 */
#include "ground/records/LXPictureRecords.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include <wx/string.h>

#include "ground/records/PMTRS_STX.h"
#include "ground/records/LXPictureBuffer.h"
#include "ground/platform/LXSystem.h"

namespace {

// Pointer fields become null without being freed, so whatever the record owns has to be released
// first.
template <typename T>
void ZeroBytes(T& record)
{
    std::memset(static_cast<void*>(&record), 0, sizeof record);
}

// RoundUp(1000, 768) is 1767 / 768 = 2 rows of 768, thus 1536; an exact multiple stays as it is.
// Meant for values from 0 up.
std::int64_t RoundUp(std::int64_t value, std::int64_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

// True when free physical memory holds at least the given number of bytes; sizes that do not
// fit the records' 32-bit size fields never do.
bool MemoryFor(std::int64_t bytes)
{
    if (bytes < 0 || bytes > INT32_MAX)
        return false;
    return LXFreeMemoryBytes() >= static_cast<std::uint64_t>(bytes);
}

// Throws when memory runs out, unlike NewPictureBytes, which gives null; the contents are not
// initialised.
std::uint8_t* NewBytes(std::int64_t size)
{
    return size > 0 ? new std::uint8_t[static_cast<std::size_t>(size)] : nullptr;
}

// A picture buffer: null when the allocation fails (an address-space limit can refuse what
// free memory would allow), so that the set-ups report it instead of ending the process.
std::uint8_t* NewPictureBytes(std::int64_t size)
{
    return LXNewPictureBuffer(size);
}

// A null source gives null even with a positive size, so a copied record may state a byte count
// and have no buffer, just as its source did.
std::uint8_t* DuplicateBytes(const std::uint8_t* source, std::int64_t size)
{
    if (source == nullptr || size <= 0)
        return nullptr;
    std::uint8_t* copy = NewBytes(size);
    std::memcpy(copy, source, static_cast<std::size_t>(size));
    return copy;
}

// The records are packed, so their pointer fields may sit off their natural alignment: they are
// read and written by value, never bound to references.
#define LX_FREE_ARRAY(field) \
    do {                     \
        delete[] (field);    \
        (field) = nullptr;   \
    } while (0)

// Each argument is evaluated more than once, so pass plain fields without side effects.
#define LX_SWAP_FIELD(x, y)  \
    do {                     \
        auto held = (x);     \
        (x) = (y);           \
        (y) = held;          \
    } while (0)

// The view points into the record and is valid only while the record lives unchanged. The size
// limit covers a field filled to its end without a terminator.
std::string_view FieldText(const char* field, std::size_t size)
{
    return std::string_view(field, strnlen(field, size));
}

bool EndsWith(std::string_view text, std::string_view ending)
{
    return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

// A name without a dot gives an empty base, not the whole name; "a.b.tif" gives "a.b".
std::string_view BaseOf(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(0, dot);
}

// Palette entry i is the grey i, so 8-bit samples show as their own value. Apart from biSize the
// header stays zero until SetupBitmapInfo fills it.
void FillGreyPalette(LXbitmapInfo& info)
{
    std::memset(&info, 0, sizeof info);
    info.header.biSize = sizeof(LXbitmapInfoHeader);
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        info.colors[i] = LXrgbQuad{v, v, v, v};
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Parameter records

static_assert(sizeof(PMTRS_STX) == kLXparamsSize);

// Without a source the block is all zeros. The caller owns the result and gives it back through
// LXFreeParams.
PMTRS_STX* LXNewParams(const PMTRS_STX* source)
{
    auto* params = new PMTRS_STX;
    if (source != nullptr)
        std::memcpy(static_cast<void*>(params), static_cast<const void*>(source), sizeof(PMTRS_STX));
    else
        std::memset(static_cast<void*>(params), 0, sizeof(PMTRS_STX));
    return params;
}

void LXFreeParams(PMTRS_STX* params)
{
    delete params;
}

// ---------------------------------------------------------------------------------------------
// LXcropRect

void LXcropRect::Rotate()
{
    // The old values are copied first because each case reads them after it has begun to write.
    // With orientation 1, a 30 x 20 crop at (10, 5) in a 100 x 60 frame moves to x = 5, y = 100 -
    // 30 - 10 = 60, and the swaps below make it 20 x 30 in 60 x 100. The orientation field itself
    // does not change, so the caller has to know which frame the rectangle is in.
    const std::int16_t x = m_x, y = m_y, w = m_width, h = m_height;
    const std::int16_t W = m_fullWidth, H = m_fullHeight;
    switch (m_orientation) {
    case 1:
        m_x = y;
        m_y = static_cast<std::int16_t>(W - w - x);
        break;
    case 2:
        m_x = static_cast<std::int16_t>(H - h - y);
        m_y = x;
        break;
    case 4:
        m_x = static_cast<std::int16_t>(W - w - x);
        m_y = static_cast<std::int16_t>(H - h - y);
        // A half turn keeps width and height, so the swaps below are skipped.
        return;
    default:
        return;
    }
    std::swap(m_width, m_height);
    std::swap(m_fullWidth, m_fullHeight);
}

void LXcropRect::Unrotate()
{
    // Inverse of Rotate for the same orientation. The example there comes back: w = 20, h = 30, W
    // = 60, H = 100 at (5, 60) gives x = 100 - 30 - 60 = 10 and y = 5, then the sizes swap to 30 x
    // 20 in 100 x 60. Orientation 4 uses the same formula both ways, as a half turn undoes itself.
    const std::int16_t x = m_x, y = m_y, w = m_width, h = m_height;
    const std::int16_t W = m_fullWidth, H = m_fullHeight;
    switch (m_orientation) {
    case 1:
        m_x = static_cast<std::int16_t>(H - h - y);
        m_y = x;
        break;
    case 2:
        m_x = y;
        m_y = static_cast<std::int16_t>(W - w - x);
        break;
    case 4:
        m_x = static_cast<std::int16_t>(W - w - x);
        m_y = static_cast<std::int16_t>(H - h - y);
        return;
    default:
        return;
    }
    std::swap(m_width, m_height);
    std::swap(m_fullWidth, m_fullHeight);
}

// ---------------------------------------------------------------------------------------------
// LXheader

void LXheader::Zero()
{
    ZeroBytes(*this);
}

void LXheader::Init(std::int16_t width, std::int16_t height)
{
    // Must come before Zero, which would lose the owned pointers. The header therefore has to be
    // zeroed or valid already when Init is called.
    FreeOwned();
    Zero();
    m_kind = 1;
    m_planar = 1;
    m_layoutFlag = 1;
    m_compression = 1;
    m_samplesPerPixel = 1;
    // With one sample a pixel this gives (16 + 7) / 8 = 2 bytes a sample, which agrees with the
    // factor 2 in m_imageBytes.
    m_bitsPerPixel = 16;
    // Bytes per sample follow from the bits, so that a buffer sized from this header holds
    // the whole 16-bit frame.
    m_bytesPerSample = static_cast<std::int16_t>((m_bitsPerPixel / m_samplesPerPixel + 7) / 8);
    m_resolutionUnit = 12;
    m_xResolution = 72.0;
    m_yResolution = 72.0;
    m_width = width;
    m_height = height;
    m_cropX = 0;
    m_cropY = 0;
    m_cropWidth = width;
    m_cropHeight = height;
    m_scale = 1.0f;
    m_orientation = 0;
    // Fits 32 bits for any positive size: 32767 x 32767 x 2 is 2,147,352,578.
    m_imageBytes = static_cast<std::int32_t>(width) * height * 2;
}

void LXheader::SetSize(std::int16_t width, std::int16_t height)
{
    // The crop's origin, the bit depth and the resolution keep their values; the byte count
    // assumes one 16-bit sample a pixel, as in Init.
    m_width = width;
    m_height = height;
    m_cropWidth = width;
    m_cropHeight = height;
    m_imageBytes = static_cast<std::int32_t>(width) * height * 2;
}

void LXheader::CopyFrom(const LXheader& source)
{
    // Copying onto itself would free the very blocks it is about to duplicate.
    if (&source == this)
        return;
    FreeOwned();
    // For a moment both headers hold the same pointers; the next lines give this one its own
    // copies. m_pixelBuffer stays shared, because a header does not own it.
    std::memcpy(static_cast<void*>(this), static_cast<const void*>(&source), sizeof *this);
    m_params = source.m_params != nullptr ? LXNewParams(source.m_params) : nullptr;
    if (source.m_extra != nullptr && source.m_extraSize > 0) {
        m_extra = DuplicateBytes(source.m_extra, source.m_extraSize);
    } else {
        // Pointer and size are cleared together, so that neither claims data the other lacks.
        m_extra = nullptr;
        m_extraSize = 0;
    }
}

void LXheader::TakeFrom(LXheader& source)
{
    if (&source == this)
        return;
    FreeOwned();
    std::memcpy(static_cast<void*>(this), static_cast<const void*>(&source), sizeof *this);
    // Zeroed without freeing: the blocks now belong to this header, and a pointer left in the
    // source would free them a second time.
    source.Zero();
}

void LXheader::FreeOwned()
{
    if (m_params != nullptr) {
        LXFreeParams(m_params);
        m_params = nullptr;
    }
    if (m_extra != nullptr) {
        LX_FREE_ARRAY(m_extra);
        m_extraSize = 0;
    }
    // Only forgotten, not freed: the buffer belongs to someone else.
    m_pixelBuffer = nullptr;
}

// ---------------------------------------------------------------------------------------------
// LXimage

LXimage::LXimage(bool noBitmapInfo)
{
    // The later frees rely on null pointers here. With noBitmapInfo the palette is left out, and
    // SetupBitmapInfo makes it when first needed.
    ZeroBytes(*this);
    if (!noBitmapInfo) {
        m_bitmapInfo = new LXbitmapInfo;
        FillGreyPalette(*m_bitmapInfo);
    }
}

void LXimage::FreeImageBuffers()
{
    // The byte counts are left alone; callers set them to match what they allocate next.
    LX_FREE_ARRAY(m_colourPixels);
    LX_FREE_ARRAY(m_pixels);
}

void LXimage::Clear()
{
    // Geometry and byte counts keep their old values. As every freed pointer becomes null, calling
    // this twice does no harm.
    m_name[0] = 0;
    FreeImageBuffers();
    LX_FREE_ARRAY(m_third);
    delete m_bitmapInfo;
    m_bitmapInfo = nullptr;
}

namespace {
// The geometry fields, from samples per pixel through orientation, in record order.
void CopyGeometry(LXimage& to, const LXimage& from)
{
    // The name travels with the geometry. Buffers, byte counts, palette, m_sampleStep and
    // m_frameCount do not, so callers have to settle the buffers and counts themselves.
    std::memcpy(to.m_name, from.m_name, sizeof to.m_name);
    to.m_samplesPerPixel = from.m_samplesPerPixel;
    to.m_bits = from.m_bits;
    to.m_bytesPerSample = from.m_bytesPerSample;
    to.m_plane = from.m_plane;
    to.m_width = from.m_width;
    to.m_height = from.m_height;
    to.m_kind = from.m_kind;
    to.m_cropX = from.m_cropX;
    to.m_cropY = from.m_cropY;
    to.m_cropWidth = from.m_cropWidth;
    to.m_cropHeight = from.m_cropHeight;
    to.m_cropRect = from.m_cropRect;
    to.m_visX0 = from.m_visX0;
    to.m_visY0 = from.m_visY0;
    to.m_visX1 = from.m_visX1;
    to.m_visY1 = from.m_visY1;
    to.m_step = from.m_step;
    to.m_zoom = from.m_zoom;
    to.m_orientation = from.m_orientation;
}
}  // namespace

void LXimage::CopyFrom(const LXimage& source)
{
    if (&source == this)
        return;
    CopyGeometry(*this, source);
    FreeImageBuffers();
    // The counts come before the duplicates, which are sized by them. This image keeps its own
    // palette and m_third.
    m_colourBytes = source.m_colourBytes;
    m_pixelBytes = source.m_pixelBytes;
    m_colourPixels = DuplicateBytes(source.m_colourPixels, m_colourBytes);
    m_pixels = DuplicateBytes(source.m_pixels, m_pixelBytes);
}

void LXimage::CopyLayout(const LXimage& source)
{
    // Called on itself, the image keeps its geometry and loses just its pixels.
    if (&source != this)
        CopyGeometry(*this, source);
    FreeImageBuffers();
    m_colourBytes = 0;
    m_pixelBytes = 0;
}

void LXimage::Swap(LXimage& first, LXimage& second)
{
    if (&first == &second)
        return;
    // The name is a plain character array with no alignment need, so std::swap may bind to it even
    // in a packed record. Pixels change hands by pointer, without copying.
    std::swap(first.m_name, second.m_name);
    LX_SWAP_FIELD(first.m_samplesPerPixel, second.m_samplesPerPixel);
    LX_SWAP_FIELD(first.m_bits, second.m_bits);
    LX_SWAP_FIELD(first.m_bytesPerSample, second.m_bytesPerSample);
    LX_SWAP_FIELD(first.m_plane, second.m_plane);
    LX_SWAP_FIELD(first.m_width, second.m_width);
    LX_SWAP_FIELD(first.m_height, second.m_height);
    LX_SWAP_FIELD(first.m_kind, second.m_kind);
    LX_SWAP_FIELD(first.m_cropX, second.m_cropX);
    LX_SWAP_FIELD(first.m_cropY, second.m_cropY);
    LX_SWAP_FIELD(first.m_cropWidth, second.m_cropWidth);
    LX_SWAP_FIELD(first.m_cropHeight, second.m_cropHeight);
    LX_SWAP_FIELD(first.m_cropRect, second.m_cropRect);
    LX_SWAP_FIELD(first.m_visX0, second.m_visX0);
    LX_SWAP_FIELD(first.m_visY0, second.m_visY0);
    LX_SWAP_FIELD(first.m_visX1, second.m_visX1);
    LX_SWAP_FIELD(first.m_visY1, second.m_visY1);
    LX_SWAP_FIELD(first.m_step, second.m_step);
    LX_SWAP_FIELD(first.m_zoom, second.m_zoom);
    LX_SWAP_FIELD(first.m_orientation, second.m_orientation);
    LX_SWAP_FIELD(first.m_sampleStep, second.m_sampleStep);
    LX_SWAP_FIELD(first.m_frameCount, second.m_frameCount);
    LX_SWAP_FIELD(first.m_colourBytes, second.m_colourBytes);
    LX_SWAP_FIELD(first.m_pixelBytes, second.m_pixelBytes);
    LX_SWAP_FIELD(first.m_colourPixels, second.m_colourPixels);
    LX_SWAP_FIELD(first.m_pixels, second.m_pixels);
    LX_SWAP_FIELD(first.m_bitmapInfo, second.m_bitmapInfo);
}

std::int32_t LXimage::SetupBitmapInfo(bool forceGrey)
{
    if (m_bitmapInfo == nullptr) {
        m_bitmapInfo = new LXbitmapInfo;
        FillGreyPalette(*m_bitmapInfo);
    }
    LXbitmapInfoHeader& h = m_bitmapInfo->header;
    h.biSize = sizeof(LXbitmapInfoHeader);
    std::int32_t width = 0;
    // The width comes from the buffer, not from m_width, so that row padding is counted in. A
    // 1000-pixel colour row padded from 3000 to 3072 bytes gives 3072 / 3 = 1024. A height of 0
    // gives width 0 instead of a division by zero.
    if (!forceGrey && m_bits == 24) {
        h.biBitCount = 24;
        width = m_height > 0 ? m_colourBytes / (3 * m_height) : 0;
        h.biClrUsed = 0;
    } else {
        h.biBitCount = 8;
        width = m_height > 0 ? m_pixelBytes / m_height : 0;
        h.biClrUsed = 256;
    }
    h.biWidth = width;
    // A negative height marks the rows as stored top to bottom in this bitmap format.
    h.biHeight = -static_cast<std::int32_t>(m_height);
    h.biPlanes = 1;
    h.biCompression = 0;
    h.biXPelsPerMeter = 0;
    h.biYPelsPerMeter = 0;
    h.biClrImportant = 0;
    // Multiplied in 64 bits, since the bit count makes the product eight times or more the byte
    // size before the division.
    const std::int64_t size = static_cast<std::int64_t>(m_height) * h.biBitCount * width / 8;
    h.biSizeImage = static_cast<std::uint32_t>(size);
    return static_cast<std::int32_t>(size);
}

bool LXimage::MatchesPicture(const LXpicture& picture) const
{
    // Samples of one plane, or interleaved colour pixels.
    if (m_pixels == nullptr && m_colourPixels == nullptr)
        return false;
    // Both texts are read up to their field's size, as a full field may lack a terminator.
    const wxString name = wxString::FromUTF8(m_name, strnlen(m_name, sizeof m_name));
    const wxString path = wxString::FromUTF8(picture.m_path, strnlen(picture.m_path, sizeof picture.m_path));
    if (name.CmpNoCase(path) != 0)
        return false;
    const LXheader& h = picture.m_header;
    // Crop, orientation and zoom are not compared: an image that differs only in those still
    // matches.
    return m_width == h.m_width && m_height == h.m_height && m_bits == h.m_bitsPerPixel &&
           m_samplesPerPixel == h.m_samplesPerPixel;
}

void LXimage::ZeroGeometryOnFailure()
{
    // Frees nothing: the set-ups call this after TakeHeaderGeometry has let the old buffers go and
    // before new ones are stored. The image then describes no pixels at all.
    m_samplesPerPixel = 0;
    m_bits = 0;
    m_bytesPerSample = 0;
    m_width = 0;
    m_height = 0;
    m_colourBytes = 0;
    m_pixelBytes = 0;
    m_cropX = m_cropY = m_cropWidth = m_cropHeight = 0;
    m_visX0 = m_visY0 = m_visX1 = m_visY1 = 0;
    m_step = 1;
    m_orientation = 0;
}

void LXimage::TakeHeaderGeometry(const LXheader& header)
{
    // Old pixels go before the new ones are asked for, so that both need not be in memory at once.
    // Byte counts are left for the calling set-up to fill.
    FreeImageBuffers();
    m_samplesPerPixel = header.m_samplesPerPixel;
    m_bits = header.m_bitsPerPixel;
    m_bytesPerSample = header.m_bytesPerSample;
    m_width = header.m_width;
    m_height = header.m_height;
    m_cropX = header.m_cropX;
    m_cropY = header.m_cropY;
    m_cropWidth = header.m_cropWidth;
    m_cropHeight = header.m_cropHeight;
    m_visX0 = 0;
    m_visY0 = 0;
    // The visible area has inclusive corners: a width of 640 gives 0 to 639.
    m_visX1 = static_cast<std::int16_t>(m_width - 1);
    m_visY1 = static_cast<std::int16_t>(m_height - 1);
    m_step = 1;
}

std::int32_t LXimage::SetupFromHeader(const LXheader& header, bool padRows, bool allocate)
{
    TakeHeaderGeometry(header);
    m_orientation = 0;
    m_colourBytes = 0;

    // Bytes of one row of one plane; the samples of a pixel lie in separate planes here, all in
    // m_pixels. With padding, 1000 pixels of 2 bytes take 2304 bytes instead of 2000, and three
    // planes of 500 rows take 3 x 500 x 2304 = 3,456,000.
    std::int64_t rowBytes = static_cast<std::int64_t>(m_bytesPerSample) * m_width;
    if (padRows)
        rowBytes = RoundUp(rowBytes, 768);
    const std::int64_t planeBytes = static_cast<std::int64_t>(m_samplesPerPixel) * m_height * rowBytes;
    // Checked even when nothing is allocated, so a set-up for the size alone can fail too. Passing
    // it also guarantees that the cast to 32 bits below keeps the value.
    if (!MemoryFor(planeBytes)) {
        ZeroGeometryOnFailure();
        return kLXmemoryError;
    }
    m_pixelBytes = static_cast<std::int32_t>(planeBytes);
    // Without allocate, m_pixelBytes states the size needed while m_pixels stays null.
    if (allocate && planeBytes > 0 && !(m_pixels = NewPictureBytes(planeBytes))) {
        ZeroGeometryOnFailure();
        return kLXmemoryError;
    }
    return 0;
}

std::int32_t LXimage::SetupFromHeaderPlanes(const LXheader& header, bool padRows, bool allocate)
{
    // Unlike SetupFromHeader, this set-up takes over the header's kind and orientation and stores
    // colour interleaved.
    TakeHeaderGeometry(header);
    m_kind = header.m_kind;
    m_orientation = header.m_orientation;

    std::int64_t colourRow = 3LL * m_bytesPerSample * m_width;
    std::int64_t planeRow = static_cast<std::int64_t>(m_bytesPerSample) * m_width;
    if (padRows) {
        colourRow = RoundUp(colourRow, 768);
        planeRow = RoundUp(planeRow, 768);
    }
    // One sample a pixel goes to m_pixels; any other count goes to m_colourPixels with three
    // samples a pixel. The other buffer's byte count is 0, so needed covers the whole request.
    const bool onePlane = m_samplesPerPixel == 1;
    const std::int64_t colourBytes = onePlane ? 0 : m_height * colourRow;
    const std::int64_t planeBytes = onePlane ? m_height * planeRow : 0;
    const std::int64_t needed = onePlane ? planeBytes : colourBytes;
    if (!MemoryFor(needed)) {
        ZeroGeometryOnFailure();
        return kLXmemoryError;
    }
    m_colourBytes = static_cast<std::int32_t>(colourBytes);
    m_pixelBytes = static_cast<std::int32_t>(planeBytes);
    if (allocate && needed > 0) {
        std::uint8_t* buffer = NewPictureBytes(needed);
        if (!buffer) {
            ZeroGeometryOnFailure();
            return kLXmemoryError;
        }
        if (onePlane)  // each field by name: the record is packed
            m_pixels = buffer;
        else
            m_colourPixels = buffer;
    }
    return 0;
}

std::int32_t LXimage::SetupDisplay(const LXheader& header, LXcropRect* crop, bool padRows)
{
    TakeHeaderGeometry(header);
    // Display samples take one byte whatever the header's depth; m_bits still tells the source's
    // depth.
    m_bytesPerSample = 1;
    m_orientation = 0;
    m_cropRect.m_x = header.m_cropX;
    m_cropRect.m_y = header.m_cropY;
    m_cropRect.m_width = header.m_cropWidth;
    m_cropRect.m_height = header.m_cropHeight;
    m_cropRect.m_fullWidth = header.m_width;
    m_cropRect.m_fullHeight = header.m_height;
    m_cropRect.m_orientation = static_cast<std::uint16_t>(header.m_orientation);
    if (crop != nullptr) {
        // The crop works both ways: one with x from 0 up and a width of at least 10 replaces the
        // header's crop, any other is overwritten with the header's so that the caller sees what
        // is in force.
        if (crop->m_x >= 0 && crop->m_width >= 10)
            m_cropRect = *crop;
        else
            *crop = m_cropRect;
    }

    std::int64_t colourRow = 3LL * m_width;
    std::int64_t planeRow = m_width;
    if (padRows) {
        colourRow = RoundUp(colourRow, 768);
        // 256 for one byte a pixel and 768 for three pad both buffers to the same pixel width:
        // 1000 pixels become 1024 in each.
        planeRow = RoundUp(planeRow, 256);
    }
    const std::int64_t colourBytes = m_height * colourRow;
    const std::int64_t planeBytes = m_height * planeRow;
    // Both buffers are tested as one sum, because they are held together.
    if (!MemoryFor(colourBytes + planeBytes)) {
        ZeroGeometryOnFailure();
        // The crop is emptied with the rest, but the orientation survives a failure. The caller's
        // crop keeps what was settled above.
        m_cropRect = LXcropRect{};
        m_cropRect.m_orientation = static_cast<std::uint16_t>(header.m_orientation);
        return kLXmemoryError;
    }
    m_colourBytes = static_cast<std::int32_t>(colourBytes);
    m_pixelBytes = static_cast<std::int32_t>(planeBytes);
    m_colourPixels = NewBytes(colourBytes);
    m_pixels = NewBytes(planeBytes);
    // A light grey shows until real pixels are written. The pointer is null when the image has no
    // area.
    if (m_colourPixels != nullptr)
        std::memset(m_colourPixels, 230, static_cast<std::size_t>(colourBytes));
    if (m_pixels != nullptr)
        std::memset(m_pixels, 230, static_cast<std::size_t>(planeBytes));
    return 0;
}

void LXimage::InitFromPicture(const LXpicture& picture)
{
    // Copies a whole m_name's worth of bytes, so m_path must be at least that long; the last byte
    // is then forced to zero to end a longer path.
    std::memcpy(m_name, picture.m_path, sizeof m_name);
    m_name[sizeof m_name - 1] = 0;
    m_samplesPerPixel = 3;
    m_bits = 16;
    m_bytesPerSample = 2;
    m_width = picture.m_reducedWidth;
    m_height = picture.m_reducedHeight;
    m_cropX = 0;
    m_cropY = 0;
    // Here the crop size is the last index, width - 1, as in SetupPlaceholder, whereas
    // TakeHeaderGeometry takes over the header's full size.
    m_cropWidth = static_cast<std::int16_t>(m_width - 1);
    m_cropHeight = static_cast<std::int16_t>(m_height - 1);
    m_visX0 = 0;
    m_visY0 = 0;
    m_visX1 = static_cast<std::int16_t>(m_width - 1);
    m_visY1 = static_cast<std::int16_t>(m_height - 1);
    m_step = 0;
    m_zoom = 1;
    m_orientation = 1;
    FreeImageBuffers();
    m_pixelBytes = 0;
    const std::int32_t reducedBytes = picture.m_reducedBytes;
    // The size is the picture's own count, not computed from width and height; a negative count
    // becomes 0 and leaves no buffer.
    m_colourBytes = reducedBytes > 0 ? reducedBytes : 0;
    m_colourPixels = NewBytes(m_colourBytes);
    if (m_colourPixels != nullptr)
        std::memset(m_colourPixels, 0, static_cast<std::size_t>(m_colourBytes));
}

void LXimage::SetupPlaceholder()
{
    m_name[0] = 0;
    m_samplesPerPixel = 1;
    m_bits = 8;
    m_bytesPerSample = 1;
    m_width = 640;
    m_height = 480;
    m_cropX = 0;
    m_cropY = 0;
    m_cropWidth = 639;
    m_cropHeight = 479;
    m_visX0 = 0;
    m_visY0 = 0;
    m_visX1 = 639;
    m_visY1 = 479;
    m_step = 0;
    m_zoom = 1;
    m_orientation = 1;
    FreeImageBuffers();
    m_colourBytes = 0;
    m_pixelBytes = 640 * 480;
    // The size is a fixed 307,200 bytes, so NewBytes cannot return null here and the fill needs no
    // test.
    m_pixels = NewBytes(m_pixelBytes);
    std::memset(m_pixels, 225, static_cast<std::size_t>(m_pixelBytes));
}

// ---------------------------------------------------------------------------------------------
// LXpicture

LXpicture::LXpicture() : m_display(true)
{
    // The pointers must be null before Reset runs, since it frees the thumbnail. Reset ends each
    // text with a zero in its first byte only; the fills below clear the rest of the fields.
    m_thumbnail = nullptr;
    m_frameImage = nullptr;
    std::memset(m_path, 0, sizeof m_path);
    std::memset(m_folder, 0, sizeof m_folder);
    std::memset(m_fileName, 0, sizeof m_fileName);
    std::memset(m_extension, 0, sizeof m_extension);
    std::memset(m_text, 0, sizeof m_text);
    std::memset(m_linkedPath, 0, sizeof m_linkedPath);
    Reset();
}

LXpicture::~LXpicture()
{
    FreeBuffer();
    m_display.Clear();
    m_header.FreeOwned();
    // A frame image still set here is taken as the picture's own, so one that belongs to a
    // capture's settings has to be cleared before.
    delete m_frameImage;
    m_frameImage = nullptr;
}

void LXpicture::FreeBuffer()
{
    LX_FREE_ARRAY(m_thumbnail);
}

void LXpicture::Reset()
{
    // The header is not touched: its parameters and extra block stay until it is set up anew or
    // the picture ends.
    m_type = 0;
    m_state = 0;
    m_word = 0;
    m_path[0] = 0;
    m_folder[0] = 0;
    m_fileName[0] = 0;
    m_extension[0] = 0;
    m_text[0] = 0;
    m_linkedPath[0] = 0;
    m_captureNumber = 0;
    m_previewWidth = 0;
    m_previewHeight = 0;
    m_reducedBytes = 0;
    m_reducedWidth = 0;
    m_reducedHeight = 0;
    m_display.Clear();
    // The thumbnail is always owned: free it rather than lose it.
    FreeBuffer();
    m_thumbStep = 0;
    m_thumbExtent = 0;
    m_thumbBytes = 0;
    m_word2 = 0;
    m_marked = 0;
    m_paintByte = 0;
    m_byte2 = 0;
    // The frame image may belong to a capture's settings: cleared, never freed here.
    m_frameImage = nullptr;
    m_sourceCaptureNumber = 0;
}

void LXpicture::CopyFrom(const LXpicture& source)
{
    if (&source == this)
        return;
    // Frees the old thumbnail now, because its pointer is overwritten further down.
    FreeBuffer();
    m_type = source.m_type;
    m_state = source.m_state;
    m_word = source.m_word;
    m_header.CopyFrom(source.m_header);
    std::memcpy(m_path, source.m_path, sizeof m_path);
    std::memcpy(m_folder, source.m_folder, sizeof m_folder);
    std::memcpy(m_fileName, source.m_fileName, sizeof m_fileName);
    std::memcpy(m_extension, source.m_extension, sizeof m_extension);
    std::memcpy(m_text, source.m_text, sizeof m_text);
    m_captureNumber = source.m_captureNumber;
    std::memcpy(m_linkedPath, source.m_linkedPath, sizeof m_linkedPath);
    m_previewWidth = source.m_previewWidth;
    m_previewHeight = source.m_previewHeight;
    m_reducedBytes = source.m_reducedBytes;
    m_reducedWidth = source.m_reducedWidth;
    m_reducedHeight = source.m_reducedHeight;
    m_display.CopyFrom(source.m_display);
    m_thumbStep = source.m_thumbStep;
    m_thumbExtent = source.m_thumbExtent;
    m_thumbBytes = source.m_thumbBytes;
    m_thumbnail = DuplicateBytes(source.m_thumbnail, source.m_thumbBytes);
    m_word2 = source.m_word2;
    m_marked = source.m_marked;
    m_paintByte = source.m_paintByte;
    m_byte2 = source.m_byte2;
    // A stand-alone picture owns its frame image (CopyFrom is never applied to the picture
    // part of an LXcapture, whose frame image belongs to the capture's settings).
    delete m_frameImage;
    // Cleared before the new image is made, so that an exception from new leaves no dangling
    // pointer for the destructor.
    m_frameImage = nullptr;
    if (source.m_frameImage != nullptr) {
        m_frameImage = new LXimage(false);
        m_frameImage->CopyFrom(*source.m_frameImage);
    }
    m_sourceCaptureNumber = source.m_sourceCaptureNumber;
}

std::string LXpicture::NamePrefix() const
{
    return SplitNameNumber(*this).prefix;
}

std::int32_t LXpicture::NameNumber() const
{
    const std::string number = SplitNameNumber(*this).number;
    // Nine digits reach 999,999,999 and fit 32 bits; ten might not. "shot_0042.dng" gives 42,
    // while a missing number or one with other characters gives 0, the same as a real 0.
    if (number.empty() || number.size() > 9)
        return 0;
    std::int32_t value = 0;
    for (char c : number) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool LXpicture::IsFlattened() const
{
    // Also true for the "_FF" ending, which IsFlattenedName does not count.
    return SplitFlattenedName(FieldText(m_fileName, sizeof m_fileName)).flattened;
}

bool LXpicture::IsRawOrFlattenedTiff() const
{
    const std::string_view ext = FieldText(m_extension, sizeof m_extension);
    // Found anywhere in the extension, so a leading dot does not matter, but only in all-lower or
    // all-upper case: "Dng" is not matched.
    for (std::string_view raw : {"zep", "ZEP", "dng", "DNG"})
        if (ext.find(raw) != std::string_view::npos)
            return true;
    return IsTiffExtension(ext) && IsFlattenedName(FieldText(m_fileName, sizeof m_fileName));
}

bool LXpicture::IsPlainTiff() const
{
    return IsTiffExtension(FieldText(m_extension, sizeof m_extension)) &&
           !IsFlattenedName(FieldText(m_fileName, sizeof m_fileName));
}

// ---------------------------------------------------------------------------------------------
// LXcaptureSettings

LXcaptureSettings::LXcaptureSettings()
{
    // Has to come before the frame is made, or it would wipe the new pointer.
    ZeroBytes(*this);
    m_frame = new LXimage(false);
}

LXcaptureSettings::~LXcaptureSettings()
{
    // The camera glue allocates a queued capture's request and completion with calloc; they go
    // with the settings.
    std::free(m_request);
    std::free(m_completion);
    if (m_frame != nullptr) {
        // A capture dropped before its frame came (a press queues its own) gives its frame's
        // buffer back for the next capture's frame.
        LXKeepPictureBuffer(m_frame->m_pixels);
        // The buffer now belongs to the keeper; left in place, the pointer would make Clear free
        // it as well.
        m_frame->m_pixels = nullptr;
        m_frame->Clear();
        delete m_frame;
        m_frame = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Name tests

LXflattenedSplit SplitFlattenedName(std::string_view name)
{
    LXflattenedSplit result;
    std::string_view base = BaseOf(name);
    for (std::string_view ending : {"_F", "(F)", "_FF"}) {
        if (EndsWith(base, ending)) {
            base.remove_suffix(ending.size());
            result.flattened = true;
            // One ending at most is removed: "a_F_F.tif" gives the base "a_F".
            break;
        }
    }
    result.base = std::string(base);
    return result;
}

bool IsFlattenedName(std::string_view name)
{
    const std::string_view base = BaseOf(name);
    return EndsWith(base, "_F") || EndsWith(base, "(F)");
}

bool IsTiffExtension(std::string_view extension)
{
    std::string lower(extension);
    // Changes ASCII letters only, so the result does not depend on the locale. The extension has
    // to come without its dot.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower == "tif" || lower == "tiff";
}

LXnameNumberSplit SplitNameNumber(const LXpicture& picture)
{
    const std::string base =
        SplitFlattenedName(FieldText(picture.m_fileName, sizeof picture.m_fileName)).base;
    LXnameNumberSplit result;
    const std::size_t underscore = base.rfind('_');
    // An underscore in first place does not split, so that the prefix is not empty: "_0042.dng" is
    // all prefix. Otherwise the last one does: "shot_0042_F.dng" loses "_F" first, then gives
    // "shot" and "0042". The number part is not checked for digits here; NameNumber does that.
    if (underscore == std::string::npos || underscore == 0) {
        result.prefix = base;
        return result;
    }
    result.prefix = base.substr(0, underscore);
    result.number = base.substr(underscore + 1);
    return result;
}

#undef LX_SWAP_FIELD
#undef LX_FREE_ARRAY
