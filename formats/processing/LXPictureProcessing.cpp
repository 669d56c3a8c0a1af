/*
 * Connects picture and image records to the pixel functions that work on plain views. A wrapper
 * describes a record's buffers as a view and calls the overload of the same name, which the
 * argument types select. Views point at the record's own memory, so pixels land there directly,
 * but sizes are copies: StorePreview, MakeThumbnail and RenderDisplayZoomed write new geometry
 * back to the records. Previews run from MakePreviewMosaic or MakePreviewRgb through StorePreview
 * into the preview image's colour buffer, where PreviewSamples finds them for DevelopPreview and
 * DevelopPreviewWith. Sample and pixel views get null pointers when a size check fails.
 */
#include "formats/processing/LXPictureProcessing.h"

#include <algorithm>
#include <cstring>

#include "formats/processing/LXDisplayRender.h"
#include "formats/processing/LXPreview.h"

namespace {

// Both conditions count: an image with three samples per pixel but no colour buffer is read from
// m_pixels instead.
bool Interleaved(const LXimage& image)
{
    return image.m_samplesPerPixel >= 3 && image.m_colourPixels != nullptr;
}

} // namespace

LXsampleView LXSampleViewOf(const LXimage& image)
{
    LXsampleView v;
    const bool interleaved = Interleaved(image);
    const std::uint8_t* buffer = interleaved ? image.m_colourPixels : image.m_pixels;
    // Either mark of 8-bit data is enough. Exactly one of bytes and samples is set, and the depth
    // and size arithmetic below depend on which one.
    if (image.m_bytesPerSample == 1 || image.m_bits == 8)
        v.bytes = buffer;
    else
        v.samples = reinterpret_cast<const std::uint16_t*>(buffer);
    v.width = image.m_width;
    v.height = image.m_height;
    v.samplesPerPixel = image.m_samplesPerPixel > 0 ? image.m_samplesPerPixel : 1;
    v.bitsPerSample = v.bytes ? 8 : 16;
    v.visX0 = image.m_visX0;
    v.visY0 = image.m_visY0;
    v.visX1 = image.m_visX1;
    v.visY1 = image.m_visY1;
    v.step = image.m_step;
    v.zoom = image.m_zoom;
    v.orientation = image.m_orientation;
    v.plane = image.m_plane;
    // A negative count becomes 0 here, because converting it to std::size_t would give a huge
    // size.
    v.planeBytes = image.m_pixelBytes > 0 ? std::size_t(image.m_pixelBytes) : 0;
    // A buffer smaller than its geometry is not read at all.
    const std::int32_t have = interleaved ? image.m_colourBytes : image.m_pixelBytes;
    // Negative dimensions count as 0. A 100 x 50 image with three 16-bit samples per pixel needs
    // 100 * 50 * 3 * 2 = 30000 bytes.
    const std::size_t need = std::size_t(std::max<int>(v.width, 0)) * std::max<int>(v.height, 0) *
                             v.samplesPerPixel * (v.bytes ? 1 : 2);
    // The sign is tested before the conversion, since a negative count turned unsigned would pass
    // as large enough. The comparison is made only for plane 0.
    if (image.m_plane == 0 && (have < 0 || std::size_t(have) < need)) {
        v.samples = nullptr;
        v.bytes = nullptr;
    }
    return v;
}

// Makes no size check, unlike the other two view builders; negative byte counts become 0. Row
// lengths follow from bytes divided by height, so the byte counts must match the image's height.
// Fields that a render changes in the view do not reach the record unless the caller copies them
// back.
LXdisplayView LXDisplayViewOf(LXimage& image)
{
    LXdisplayView v;
    v.colour = image.m_colourPixels;
    v.colourBytes = image.m_colourBytes > 0 ? std::size_t(image.m_colourBytes) : 0;
    v.grey = image.m_pixels;
    v.greyBytes = image.m_pixelBytes > 0 ? std::size_t(image.m_pixelBytes) : 0;
    v.width = image.m_width;
    v.height = image.m_height;
    v.colourPixelBytes = 3;
    v.sampleStep = image.m_sampleStep;
    v.cropX1 = image.m_cropWidth;
    v.cropY1 = image.m_cropHeight;
    v.visX0 = image.m_visX0;
    v.visY0 = image.m_visY0;
    v.visX1 = image.m_visX1;
    v.visY1 = image.m_visY1;
    return v;
}

LXpixelView LXPixelViewOf(LXimage& image)
{
    LXpixelView v;
    const bool colour = Interleaved(image) || image.m_bits == 24;
    v.data = colour ? image.m_colourPixels : image.m_pixels;
    v.width = image.m_width;
    v.height = image.m_height;
    const std::int32_t bytes = colour ? image.m_colourBytes : image.m_pixelBytes;
    // The row length comes from the buffer, so padding is kept: 15200 bytes over 50 rows give 304
    // per row, enough for 100 colour pixels of 3 bytes. With 14999 bytes the division gives 299,
    // below the 300 needed, and the data pointer is cleared.
    v.rowBytes = image.m_height > 0 && bytes > 0 ? std::size_t(bytes) / image.m_height : 0;
    v.bytesPerPixel = colour ? 3 : 1;
    if (v.rowBytes < std::size_t(std::max<int>(v.width, 0)) * v.bytesPerPixel)
        v.data = nullptr;  // a buffer too small for its geometry is not worked on
    return v;
}

namespace {

// Hands a finished preview to the records. The picture keeps the new sizes even when the preview
// buffer turns out missing or too small.
int StorePreview(const LXpreview& made, LXpicture& picture, LXimage& preview)
{
    picture.m_reducedWidth = static_cast<std::int16_t>(made.width);
    picture.m_reducedHeight = static_cast<std::int16_t>(made.height);
    picture.m_reducedBytes = static_cast<std::int32_t>(made.samples.size() * 2);
    // Must follow the three assignments above, because the preview image is set up from those
    // fields.
    preview.InitFromPicture(picture);
    // An empty preview counts as success: the sizes are stored and nothing is copied.
    if (made.samples.empty())
        return 0;
    if (!preview.m_colourPixels || preview.m_colourBytes < picture.m_reducedBytes)
        return kLXmemoryError;
    // The samples go into the colour buffer even with one channel, so this count is what tells
    // PreviewSamples how to read them.
    preview.m_samplesPerPixel = static_cast<std::int16_t>(made.channels);
    std::memcpy(preview.m_colourPixels, made.samples.data(), made.samples.size() * 2);
    return 0;
}

PMTRS_STX* ParamsOf(const LXpicture& picture)
{
    return picture.m_header.m_params;
}

} // namespace

int MakePreviewMosaic(const LXimage& raw, LXpicture& picture, LXimage& preview, int step)
{
    PMTRS_STX fallback{};
    // A picture without parameters is sampled with a zero-initialised record, so the reference
    // passed on is valid.
    PMTRS_STX* record = ParamsOf(picture) ? ParamsOf(picture) : &fallback;
    const int w = picture.m_header.m_width, h = picture.m_header.m_height;
    const std::size_t need = std::size_t(std::max(w, 0)) * std::max(h, 0) * 2;
    // A raw buffer shorter than two bytes per site is passed on as null. A header of 4000 x 3000
    // asks for 24000000 bytes.
    const bool enough = raw.m_pixels && raw.m_pixelBytes > 0 && std::size_t(raw.m_pixelBytes) >= need;
    LXpreview made;
    MakePreviewMosaic(enough ? raw.Samples16() : nullptr, w, h, *record, step, made);
    return StorePreview(made, picture, preview);
}

int MakePreviewRgb(const LXimage& capture, LXpicture& picture, LXimage& preview, int step)
{
    const LXsampleView v = LXSampleViewOf(capture);
    // Six bytes per pixel are three 16-bit samples. The view's own check is not enough here: it
    // uses the image's sample count, so a one-channel buffer of two bytes per pixel would pass it,
    // and it is skipped for planes other than 0. An 8-bit capture has no 16-bit samples and also
    // ends up as null.
    const std::size_t need = std::size_t(std::max<int>(capture.m_width, 0)) * std::max<int>(capture.m_height, 0) * 6;
    const std::int32_t have = Interleaved(capture) ? capture.m_colourBytes : capture.m_pixelBytes;
    const bool enough = v.samples && have > 0 && std::size_t(have) >= need;
    LXpreview made;
    MakePreviewRgb(enough ? v.samples : nullptr, capture.m_width, capture.m_height, step, made);
    // A three-shot picture's planes are raw samples: those no dark frame corrected still hold the
    // sensor's black level, which the preview takes off as a mosaic's preview does.
    const PMTRS_STX* record = picture.m_header.m_params;
    // Works on the reduced samples before they are stored, so the capture itself keeps its values.
    // Without a record, or with a black level of 0 or less, the samples stay as they are.
    if (record != nullptr && IsTripleShot(*record))
        if (const int black = LXBlackLeftIn(*record); black > 0)
            for (std::uint16_t& sample : made.samples)
                sample = static_cast<std::uint16_t>(LXPlaneAboveBlack(sample, black));
    return StorePreview(made, picture, preview);
}

namespace {

// The samples of a preview image; none when its buffer is smaller than its geometry.
LXsampleView PreviewSamples(const LXimage& preview)
{
    LXsampleView in;
    // StorePreview puts one-channel and three-channel samples alike into the colour buffer, so
    // m_pixels is not consulted.
    in.samples = reinterpret_cast<const std::uint16_t*>(preview.m_colourPixels);
    in.width = preview.m_width;
    in.height = preview.m_height;
    in.samplesPerPixel = preview.m_samplesPerPixel >= 3 ? 3 : 1;
    const std::size_t need = std::size_t(std::max<int>(in.width, 0)) * std::max<int>(in.height, 0) *
                             in.samplesPerPixel * 2;
    // A negative byte count has to be caught before the conversion to unsigned, where it would
    // look larger than any need.
    if (preview.m_colourBytes < 0 || std::size_t(preview.m_colourBytes) < need)
        in.samples = nullptr;
    return in;
}

} // namespace

int DevelopPreview(LXimage& display, const LXpicture& picture, const LXimage& preview, const PMTRS_STX& record,
                   LXlutBlock& luts, int separation)
{
    LXdisplayView out = LXDisplayViewOf(display);
    return DevelopPreview(out, PreviewSamples(preview), picture.m_header.m_orientation, record, luts, separation);
}

// The tables are const here, unlike in DevelopPreview, so they must be filled before the call.
int DevelopPreviewWith(LXimage& display, const LXpicture& picture, const LXimage& preview, const PMTRS_STX& record,
                       const LXlutBlock& luts, int separation, const LXrowRunner& runner)
{
    LXdisplayView out = LXDisplayViewOf(display);
    DevelopPreviewWith(out, PreviewSamples(preview), picture.m_header.m_orientation, record, luts, separation, runner);
    return 0;
}

int MakeThumbnail(LXpicture& picture, const LXimage& image, int side)
{
    // The cast is needed because LXDisplayViewOf takes a mutable image to hand out writable
    // pointers.
    LXimage& display = const_cast<LXimage&>(image);  // only read
    const LXdisplayView view = LXDisplayViewOf(display);
    const PMTRS_STX* record = ParamsOf(picture);
    const bool mono = record ? IsThumbnailMono(*record) : false;
    LXthumbnail thumb;
    // The thumbnail is built in a local object first, so a failure returns with the picture's old
    // thumbnail untouched.
    if (MakeThumbnail(view, picture.m_previewWidth, picture.m_previewHeight, mono, side, thumb) != 0)
        return -1;
    picture.FreeBuffer();
    // The picture holds this array through a raw pointer, so it has to be released with delete[].
    picture.m_thumbnail = new std::uint8_t[thumb.pixels.size()];
    std::memcpy(picture.m_thumbnail, thumb.pixels.data(), thumb.pixels.size());
    picture.m_thumbBytes = static_cast<std::int32_t>(thumb.pixels.size());
    picture.m_thumbStep = static_cast<std::int16_t>(thumb.width);
    picture.m_thumbExtent = static_cast<std::int16_t>(thumb.height);
    return 0;
}

int RenderDisplayRgb(const LXimage& source, LXimage& output, PMTRS_STX& record, const LXlutBlock& luts)
{
    LXdisplayView out = LXDisplayViewOf(output);
    return RenderDisplayRgb(LXSampleViewOf(source), out, record, luts);
}

int RenderDisplayRaw(const LXimage& source, LXimage& output, PMTRS_STX& record, const LXlutBlock& luts,
                     int separation)
{
    LXdisplayView out = LXDisplayViewOf(output);
    return RenderDisplayRaw(LXSampleViewOf(source), out, record, luts, separation);
}

int RenderDisplayRgbPlain(const LXimage& source, LXimage& output, const LXlutBlock& luts, int black)
{
    LXdisplayView out = LXDisplayViewOf(output);
    return RenderDisplayRgbPlain(LXSampleViewOf(source), out, luts, black);
}

int RenderDisplaySeparation(const LXimage& source, LXimage& output, const LXlutBlock& luts, int separation, int black)
{
    LXdisplayView out = LXDisplayViewOf(output);
    return RenderDisplaySeparation(LXSampleViewOf(source), out, luts, separation, black);
}

int RenderDisplayMono(const LXimage& source, LXimage& output, const PMTRS_STX& record, const LXlutBlock& luts, int black)
{
    LXsampleView in = LXSampleViewOf(source);
    // Replaces the depth chosen by LXSampleViewOf with one taken from m_bytesPerSample alone: 1
    // gives 8, 2 gives 16, and any other value gives 0 rather than a default of 16.
    in.bitsPerSample = source.m_bytesPerSample == 1 ? 8 : (source.m_bytesPerSample == 2 ? 16 : 0);
    LXdisplayView out = LXDisplayViewOf(output);
    return RenderDisplayMono(in, out, record, luts, black);
}

int RenderDisplayZoomed(const LXimage& source, LXimage& output, LXimage& overview, const PMTRS_STX& record,
                        const LXlutBlock& luts, int black, bool drawOverview)
{
    LXdisplayView out = LXDisplayViewOf(output);
    LXdisplayView ov = LXDisplayViewOf(overview);
    const int result = RenderDisplayZoomed(LXSampleViewOf(source), out, ov, record, luts, black, drawOverview);
    // An overview without a grey buffer keeps its old geometry; otherwise the fields are written
    // back whatever the result code or drawOverview says.
    if (!overview.m_pixels)
        return result;
    overview.m_width = static_cast<std::int16_t>(ov.width);
    overview.m_height = static_cast<std::int16_t>(ov.height);
    overview.m_cropX = 0;
    overview.m_cropY = 0;
    // The crop end goes into the width field, the reverse of the mapping in LXDisplayViewOf; with
    // the crop origin at 0 the two are the same number.
    overview.m_cropWidth = static_cast<std::int16_t>(ov.cropX1);
    overview.m_cropHeight = static_cast<std::int16_t>(ov.cropY1);
    overview.m_visX0 = 0;
    overview.m_visY0 = 0;
    overview.m_visX1 = static_cast<std::int16_t>(ov.visX1);
    overview.m_visY1 = static_cast<std::int16_t>(ov.visY1);
    // The byte count must change together with the height, since the next view divides one by the
    // other: 19200 bytes over 120 rows give rows of 160.
    overview.m_pixelBytes = static_cast<std::int32_t>(ov.greyBytes);
    return result;
}

// The output comes first here, unlike in the renders above. Both are LXimage, so two swapped
// mutable images would still compile.
int RenderDisplaySampled(LXimage& output, const LXimage& source, const PMTRS_STX& record, const LXlutBlock& luts,
                         int black)
{
    LXdisplayView out = LXDisplayViewOf(output);
    return RenderDisplaySampled(out, LXSampleViewOf(source), record, luts, black);
}

int SharpenMask(SharpenBuffers& buffers, LXimage& picture, int kernelSize)
{
    return SharpenMask(buffers, LXPixelViewOf(picture), kernelSize);
}

int SharpenApply(SharpenBuffers& buffers, LXimage& picture, int blurThreshold, int sharpThreshold, int gain)
{
    // The view points into the picture, so pixels written through it change the picture in place.
    LXpixelView v = LXPixelViewOf(picture);
    return SharpenApply(buffers, v, blurThreshold, sharpThreshold, gain);
}

int SharpenCompare(SharpenBuffers& buffers, LXimage& picture, LXimage& output, int blurThreshold,
                   int sharpThreshold, int gain)
{
    // The two views are described independently, so one image may be grey with 1 byte per pixel
    // and the other colour with 3.
    LXpixelView out = LXPixelViewOf(output);
    return SharpenCompare(buffers, LXPixelViewOf(picture), out, blurThreshold, sharpThreshold, gain);
}

int NeighbourhoodFilter(int radius, LXimage& source, LXimage& destination)
{
    // Source and destination each pass their own size check, and either may arrive with a null
    // data pointer.
    LXpixelView dst = LXPixelViewOf(destination);
    return NeighbourhoodFilter(radius, LXPixelViewOf(source), dst);
}
