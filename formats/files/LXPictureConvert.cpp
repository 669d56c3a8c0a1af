/*
 * Runs the conversion, loading and dark-file services by chaining readers, developers and writers
 * and passing on their error codes. The conversion finishes its preview, development and thumbnail
 * in memory before it hands a writing callback to the replacing writer, so a failed view stage
 * leaves the file on disk alone. Loading treats the caller's image and settings as a cache and
 * renews only what no longer fits the picture. The dark-file check must read the header first,
 * because that tells the byte order of the samples.
 */
#include "formats/files/LXPictureConvert.h"

#include <cstring>
#include <memory>
#include <vector>

#include <wx/filename.h>

#include "ground/records/PMTRS_STX.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXFile_Tiff.h"
#include "formats/files/LXFile_View.h"
#include "formats/files/LXPictureReplace.h"
#include "formats/files/LXTiffReader.h"
#include "formats/files/LXTiffStripWriter.h"
#include "formats/files/LXTiffWriter.h"
#include "ground/platform/LXNarrowText.h"
#include "formats/processing/LXDarkSelect.h"
#include "formats/processing/LXDevelopSettings.h"
#include "formats/processing/LXPictureProcessing.h"
#include "formats/processing/LXPreview.h"
#include "formats/processing/LXSampleCheck.h"
#include "formats/processing/LXlutBlock.h"

namespace {

wxString PathOf(const LXpicture& picture)
{
    return LXLoadNarrow(picture.m_path);
}

// Empties an image whose read failed, so that the next call reads it again.
void EmptyImage(LXimage& image)
{
    // The buffer must come from new[]. Pointer and size are reset together, so nothing can release
    // or read the freed samples through the image.
    delete[] image.m_pixels;
    image.m_pixels = nullptr;
    image.m_pixelBytes = 0;
    image.m_name[0] = 0;
}

}  // namespace

LXFileError ConvertZepToDng(LXpicture* picture, LXimage* raw, const wxString& /*colorFolder*/,
                            const wxString& toneFolder, std::int16_t thumbSide, std::int16_t viewSide,
                            std::int16_t greyView)
{
    if (picture == nullptr || raw == nullptr)
        return LXFE_FILE_BUFFER;
    LXheader& header = picture->m_header;
    PMTRS_STX* record = header.m_params;
    if (record == nullptr)
        return LXFE_FILE_ZEPH;
    auto luts = std::make_unique<LXlutBlock>();

    // A monochrome or diagnostic capture is viewed grey, unless it is a three-shot colour picture.
    const bool grey = IsPreviewMono(*record);

    // The reduced view's header and the preview mosaic, of exactly the size the view looks for
    // behind the picture data.
    LXheader viewHeader;
    // The factor returned here must be the one used to make the preview, so that its pixels match
    // the view header.
    const int factor = picture->SetupPreview(viewHeader, grey, greyView, viewSide);
    std::memcpy(&viewHeader.m_exif, &header.m_exif, sizeof viewHeader.m_exif);
    viewHeader.m_exifSize = header.m_exifSize;
    std::memcpy(viewHeader.m_make, header.m_make, sizeof viewHeader.m_make);
    std::memcpy(viewHeader.m_model, header.m_model, sizeof viewHeader.m_model);
    const LXstoredViewGeometry geometry = StoredViewGeometry(header.m_width, header.m_height, viewSide, grey);

    LXimage preview(true);
    LXimage display;
    int stage = header.m_samplesPerPixel >= 3 ? MakePreviewRgb(*raw, *picture, preview, factor)
                                                : MakePreviewMosaic(*raw, *picture, preview, factor);
    // The size set up for the picture must equal the one computed from the geometry, and the
    // buffer must hold that many bytes, since exactly that many are appended to the file. The -1
    // only serves to skip the later stages and ends as LXFE_CONVERSION.
    if (stage == 0 && (picture->m_reducedBytes != geometry.bytes || preview.m_colourPixels == nullptr ||
                       preview.m_colourBytes < picture->m_reducedBytes))
        stage = -1;
    if (stage == 0)
        stage = display.SetupDisplay(viewHeader, nullptr, true);
    if (stage == 0) {
        LXStoreNarrow(display.m_name, LXLoadNarrow(picture->m_linkedPath));
        stage = DevelopPreview(display, *picture, preview, *record, *luts, 0);
    }
    if (stage == 0)
        stage = ReadToneFile(picture, display, toneFolder);
    if (stage == 0)
        stage = MakeThumbnail(*picture, display, thumbSide);
    if (stage != 0)
        return LXFE_CONVERSION;
    display.SetupBitmapInfo(greyView != 0 || grey);

    LXheader written;
    // The parameter flag and settings size are changed in a copy, so the picture's own header
    // keeps its values.
    written.CopyFrom(header);
    written.m_hasParams = 1;
    written.m_settingsSize = static_cast<std::int32_t>(kLXfileSettingsSize);
    const std::int64_t viewBytes = picture->m_reducedBytes;
    // Holds pointers to written and to the raw samples, so both must outlive the replacing call.
    LXreplaceCheck check;
    check.header = &written;
    check.samples = raw->Samples16();
    check.trailingBytes = viewBytes;
    // Two bytes per sample, multiplied in 64 bits: 4096 * 5440 * 1 * 2 = 44,564,480. Negative
    // sides count as 0 and a missing sample count as 1.
    const std::int64_t sampleBytes = static_cast<std::int64_t>(std::max<int>(header.m_width, 0)) *
                                     std::max<int>(header.m_height, 0) *
                                     std::max<int>(header.m_samplesPerPixel, 1) * 2;
    if (raw->m_pixels == nullptr || raw->m_pixelBytes < sampleBytes)
        return LXFE_FILE_BUFFER;
    // A file written again keeps the ICC profile it carries: the header read back from it
    // names no profile, or one made for the developed picture rather than for these samples.
    std::vector<std::uint8_t> keptProfile;
    if (wxFileExists(PathOf(*picture)))
        LXtiffReader(PathOf(*picture)).ReadEmbeddedProfile(keptProfile);
    return LXWritePictureReplacing(PathOf(*picture), wxString(), check, [&](const wxString& temporary) {
        // One writer does all three steps, because the view's position is its image offset plus
        // its image bytes. Each step runs only if the one before succeeded.
        LXtiffWriter writer(written, raw->Samples16(), false);
        writer.KeepIccProfile(keptProfile);
        LXFileError rc = writer.WriteHeader(temporary);
        if (rc == LXFE_OK)
            rc = writer.WritePicture(temporary, raw, false);
        // A picture whose samples could not be written gets no stored view.
        if (rc == LXFE_OK)
            rc = AppendData(writer, temporary, preview.m_colourPixels,
                            static_cast<std::int64_t>(writer.m_offsImage) + writer.ImageBytes(), viewBytes);
        return rc;
    });
}

LXFileError ReadDevelopPicture(LXpicture* picture, LXimage* image, PMTRS_STX* settings, LXlutBlock* luts)
{
    if (picture == nullptr)
        return LXFE_FILE_ZEPH;
    LXFileError read = LXFE_OK;
    // The null test must stand before MatchesPicture, which is called through the pointer.
    if (picture->IsRawOrFlattenedTiff() || image == nullptr || !image->MatchesPicture(*picture)) {
        if (image == nullptr) {
            read = LXFE_FILE_BUFFER;
        } else {
            read = ReadPictureFile(PathOf(*picture), image);
            // A foreign DNG is still a successful read here, so its samples are kept.
            if (read == LXFE_FOREIGN_DNG)
                read = LXFE_OK;
            if (read != LXFE_OK)
                EmptyImage(*image);
        }
    }
    const PMTRS_STX* own = picture->m_header.m_params;
    // Equal settings mean that the tables are taken as current and not rebuilt. A caller that
    // changes luts on its own must therefore not leave settings equal to the picture's.
    if (own == nullptr || settings == nullptr || luts == nullptr || DevelopSettingsEqual(*settings, *own))
        return read;
    // The copy comes first, since the tables are built from settings. This happens even after a
    // failed read.
    std::memcpy(static_cast<void*>(settings), own, kLXparamsSize);
    const LXFileError built = BuildDevelopLuts(settings, luts);
    // A failed read is never hidden behind a successful table build.
    return read != LXFE_OK ? read : built;
}

// The signature is checked even when params is null; then only missing reports the result.
LXFileError CheckZephSignature(const wxString& name, PMTRS_STX* params, bool& missing)
{
    missing = false;
    LXpicture picture;
    if (!LXNamePicture(picture, name))
        return LXFE_FILE_OPEN;
    LXStoreNarrow(picture.m_extension, "tif");
    LXtiffFile older;
    if (const LXFileError rc = older.ReadHeader(picture, picture.m_header))
        return rc;
    std::uint16_t samples[kLXDarkBlockSamples] = {};
    if (const LXFileError rc = older.ReadDataStart(name, samples, sizeof samples))
        return rc;
    // The samples arrive in the file's byte order, and the block must be in the machine's order
    // before it is examined: 0x1234 becomes 0x3412.
    if (older.m_swap)
        for (std::uint16_t& s : samples)
            s = static_cast<std::uint16_t>((s << 8) | (s >> 8));
    LXDarkBlock block;
    if (LXReadDarkBlock(samples, kLXDarkBlockSamples, block)) {
        if (params != nullptr)
            LXTakeDarkBlockLevels(*params, block);
    } else {
        missing = true;
    }
    return LXFE_OK;
}
