/*
 * Divides a fresh capture by its flats picture and saves the quotient as a file of its own.
 * FlattenPicture drives the work: it checks the switches in the header, loads the flats picture,
 * compares the two layouts, settles the output path, divides into a new buffer and saves that
 * under a copied header. A step that fails ends the run through Finish with its own code, so each
 * later step can rely on the ones before it. The done mark in the caller's header is set last,
 * once the file is saved.
 */
#include "formats/files/LXFlatten.h"

#include <algorithm>

#include <wx/filename.h>

#include "ground/records/LXPaths.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXPictureReplace.h"
#include "ground/platform/LXNarrowText.h"
#include "formats/processing/LXCaptureCorrect.h"

namespace {

std::int64_t SampleBytes(const LXheader& h)
{
    // The first factor is widened to 64 bits so that the whole product is computed in 64 bits. A
    // negative width or height counts as 0, which gives 0 bytes and makes LXFlatsFit refuse the
    // picture; a missing sample count or size counts as 1. Example: 4000 x 3000 x 3 samples x 2
    // bytes = 72,000,000.
    return static_cast<std::int64_t>(std::max<int>(h.m_width, 0)) * std::max<int>(h.m_height, 0) *
           std::max<int>(h.m_samplesPerPixel, 1) * std::max<int>(h.m_bytesPerSample, 1);
}

LXFlattenResult Finish(const wxString& fileName, int code)
{
    // Success and failure both set done; a run that attempted nothing is the empty optional of
    // FlattenPicture instead.
    LXFlattenResult result;
    result.fileName = fileName;
    result.message = LXFlattenMessage(code);
    result.code = code;
    result.done = true;
    return result;
}

}  // namespace

wxString LXFlattenMessage(int code)
{
    switch (code) {
    case 0: return "successfully processed.";
    case 1: return "error on reading flattening file.";
    case 2: return "error in file sizes.";
    case 3: return "error on assigning memory for flattened file.";
    case 4: return "error on flattening file.";
    case 5: return "error on saving flattened file.";
    case 6: return "error, not enough diskspace.";
    default: return wxString();
    }
}

void PostStatusText(const LXStatusSink& status, const wxString& format, const wxString& text)
{
    if (!status)
        return;
    wxString shown = format;
    // Only the first "%s" is replaced, and the text is inserted as it is, so a percent sign in a
    // file name is not taken for a format.
    shown.Replace("%s", text, false);
    status(shown);
}

LXFileError ReadFlatsFile(const wxString& path, LXimage* image, LXheader* header)
{
    return ReadPictureFile(path, image, header);
}

bool LXFlatsFit(const LXimage& flats, const LXheader& flatsHeader, const LXimage& picture,
                const LXheader& pictureHeader)
{
    // Two bytes a sample are required because the division works on both buffers through
    // Samples16.
    if (flatsHeader.m_width != pictureHeader.m_width || flatsHeader.m_height != pictureHeader.m_height ||
        flatsHeader.m_samplesPerPixel != pictureHeader.m_samplesPerPixel ||
        flatsHeader.m_bytesPerSample != pictureHeader.m_bytesPerSample || pictureHeader.m_bytesPerSample != 2)
        return false;
    const std::int64_t bytes = SampleBytes(pictureHeader);
    return bytes > 0 && flats.m_pixels != nullptr && picture.m_pixels != nullptr && flats.m_pixelBytes >= bytes &&
           picture.m_pixelBytes >= bytes;
}

void LXMakeFlattenedHeader(LXheader& out, const LXheader& picture, const wxString& path, bool msb)
{
    // The copy comes first, since the two changes below must override what it brings; the
    // picture's own header keeps its values.
    out.CopyFrom(picture);
    out.m_fileSettings.flats.shiftedSamples = msb ? 1 : 0;
    if (GetExtension(path).Lower().StartsWith("tif"))
        out.m_compression = 1;
}

LXFileError SaveFlattened(const wxString& path, LXimage& image, LXheader& header, const wxString& source)
{
    if (!LXHasFreeSpace(path, 2 * static_cast<std::uint64_t>(std::max<std::int64_t>(SampleBytes(header), 0))))
        return LXFE_DISK_SPACE;
    return WriteDngReplacing(path, source, &image, &header);
}

std::optional<LXFlattenResult> FlattenPicture(LXimage& frame, LXheader& header, const LXStatusSink& status)
{
    LXfileSettings& settings = header.m_fileSettings;
    LXflatsSettings& flats = settings.flats;
    if (header.m_params == nullptr || settings.flatsCapture != 0 || settings.targetCapture != 0 ||
        settings.m_flattenOnCapture == 0 || flats.m_flattenMatch != 0 || flats.m_flatsFile[0] == 0)
        return std::nullopt;

    const wxString flatsName = LXLoadNarrow(flats.m_flatsFile);
    const wxString outputName = LXLoadNarrow(flats.flattenedFileName);
    wxString flatsFolder = LXLoadNarrow(flats.flatsFolderPath);
    const wxString flatsPath = EnsureTrailingBackslash(flatsFolder) + flatsName;
    PostStatusText(status, "Flattening: %s", flatsName);

    LXimage flatsImage(true);
    LXheader flatsHeader;
    const LXFileError read = ReadFlatsFile(flatsPath, &flatsImage, &flatsHeader);
    // A flats picture reported as a foreign DNG still counts as read; the size check that follows
    // decides whether it can be used.
    if (read != LXFE_OK && read != LXFE_FOREIGN_DNG)
        return Finish(outputName, 1);
    if (!LXFlatsFit(flatsImage, flatsHeader, frame, header))
        return Finish(outputName, 2);

    // The flattened file goes into the folder of the recorded path.
    wxString folder = wxFileName(LXLoadNarrow(flats.flattenedFolderPath)).GetPath();
    // Called for its effect on folder, which is joined with the file name right after.
    EnsureTrailingBackslash(folder);
    const wxString outputPath = folder + outputName;
    // The capture's path serves twice: it guards against writing over the capture here, and it is
    // the source handed to SaveFlattened below.
    const wxString capturePath = LXLoadNarrow(frame.m_name);
    // A name that is missing or would not fit the image's name field, or an output that would
    // take the capture's own place, is not saved.
    if (outputName.empty() || outputPath.utf8_str().length() >= sizeof frame.m_name ||
        LXSameFile(outputPath, capturePath))
        return Finish(outputName, 5);
    if (!MakeDirectories(folder))
        return Finish(outputName, 5);

    LXimage output(true);
    if (output.SetupFromHeader(header, false, true) != 0 || output.m_pixels == nullptr)
        return Finish(outputName, 3);
    LXStoreNarrow(output.m_name, outputPath);

    // FlatFieldDivide and the written header get the same flag, so the header agrees with the way
    // the samples were stored. The row length passed to the division counts samples, not pixels:
    // 4000 pixels of 3 samples make a row of 12,000. The reflectance is scaled by 10,000, so 9950
    // becomes 0.995.
    const bool msb = flats.m_flatsMsb == 1;
    int overflow = 0;
    // Every plane of the picture is divided by the same plane of the flats picture.
    if (FlatFieldDivide(overflow, output.Samples16(), frame.Samples16(), flatsImage.Samples16(),
                        header.m_width * std::max<int>(header.m_samplesPerPixel, 1), header.m_height, msb, flats.m_spectralReflectance != 0,
                        flats.m_reflectancePercent / 10000.0) != 0)
        return Finish(outputName, 4);

    // The shifted-samples byte describes the file it is stored in: only the flattened file's.
    LXheader flattened;
    LXMakeFlattenedHeader(flattened, header, outputPath, msb);
    PostStatusText(status, "Saving: %s", outputName);
    const LXFileError rc = SaveFlattened(outputPath, output, flattened, capturePath);
    // Lack of space keeps its own code, 6; all other write errors become 5.
    if (rc == LXFE_DISK_SPACE)
        return Finish(outputName, 6);
    if (rc != LXFE_OK)
        return Finish(outputName, 5);
    flats.m_flattenDone = 1;
    return Finish(outputName, 0);
}
