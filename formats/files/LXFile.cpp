/*
 * Turns requests to read, write, update, list and compare picture files into calls on the format
 * classes, and decodes no pixels itself. A picture read runs in a fixed order: the path comes from
 * the picture record, the header is read, the image buffer is sized from that header, and the
 * pixels follow. Some services choose between LXtiffReader and LXtiffFile by extension, while
 * others use one of them for whatever path they are given. TIFF and DNG writes put the header down
 * first and then the pixels through the same object. Failures travel back as LXFileError codes,
 * and 15 marks a usable header. The last part lists a header as numbered texts, so that an
 * in-place update can be checked field by field.
 */
#include "formats/files/LXFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include <wx/dir.h>
#include <wx/filename.h>

#include "ground/records/LXDates.h"
#include "ground/records/LXFolderListing.h"
#include "ground/records/LXIptcMeta.h"
#include "formats/files/LXFile_Tiff.h"
#include "formats/files/LXJpegFile.h"
#include "ground/records/LXPictureBuffer.h"
#include "formats/files/LXTiffReader.h"
#include "formats/files/LXTiffRewrite.h"
#include "formats/files/LXTiffStripWriter.h"
#include "formats/files/LXTiffUpdate.h"
#include "formats/files/LXTiffWriter.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSystem.h"
#include "ground/platform/LXUserDialogs.h"

namespace {

wxString Utf8PathOf(const LXpicture& p)
{
    // The length is bounded by the array, so a path that fills m_path without a closing zero is
    // still read within the field.
    return wxString::FromUTF8(p.m_path, strnlen(p.m_path, sizeof(p.m_path)));
}

// A negative size counts as 0. Converted directly it would become a huge unsigned number, and the
// free-space checks that double it would refuse the write.
std::uint64_t ImageBytes(const LXheader& h)
{
    return h.m_imageBytes > 0 ? static_cast<std::uint64_t>(h.m_imageBytes) : 0;
}

// Copies at most 255 bytes and then closes the text with a zero, so the result is terminated even
// when the source is not. Bytes behind the zero keep their old content.
void CopyName(char (&to)[256], const char (&from)[256])
{
    const std::size_t n = strnlen(from, sizeof(from) - 1);
    std::memcpy(to, from, n);
    to[n] = 0;
}

// Smallest multiple of 768 not below v: 3000 gives 3767 / 768 = 4 and so 3072, while 768 gives
// 1535 / 768 = 1 and stays 768. Meant for sizes of 0 and up, because the division cuts toward
// zero.
std::int64_t RoundUp768(std::int64_t v)
{
    return (v + 767) / 768 * 768;
}

// DNG files are read by the reader that takes tiled pictures; TIFF and ".zep" files by the
// older strip reader.
bool IsDngFile(const wxString& path)
{
    // Tests for "dng" anywhere in the extension, in either case, not for an exact match.
    return wxFileName(path).GetExt().Lower().Contains("dng");
}

// A header read that produced a complete header (15: a DNG of other origin, no failure).
bool HeaderRead(LXFileError rc)
{
    return rc == LXFE_OK || rc == LXFE_FOREIGN_DNG;
}

// The one header read that every service starts with.
LXFileError ReadHeaderWith(LXtiffFile& older, LXpicture& picture, LXheader& header)
{
    // A DNG is read by a reader made here, and `older` is then left as it was. For other files the
    // header is read through the caller's own object. Code 15 is passed on as it comes, so callers
    // must not take every non-zero result for a failure.
    const wxString path = Utf8PathOf(picture);
    if (IsDngFile(path)) {
        LXtiffReader reader(path);
        return reader.ReadHeader(picture, header);
    }
    return older.ReadHeader(picture, header);
}

// The layouts of developed pictures: grey of 8 or 16 bits, RGB or LAB of 24 bits.
bool IsDevelopedLayout(const LXheader& h)
{
    // With one sample the kind is not looked at; with three samples it must be 2 or 8, and
    // ReadDevelopedInto reads kind 8 as LAB.
    if (h.m_samplesPerPixel == 1)
        return h.m_bitsPerPixel == 8 || h.m_bitsPerPixel == 16;
    return h.m_samplesPerPixel == 3 && h.m_bitsPerPixel == 24 && (h.m_kind == 2 || h.m_kind == 8);
}

// Header, model, plane layout and pixels of a developed (or LAB) picture, through the older
// strip reader. A picture whose pixels mean something else than grey levels, RGB or L*a*b*
// colours (palette indices, inverted grey, inks, YCbCr, alpha, ...) is refused, never read as
// one of those.
LXFileError ReadDevelopedInto(LXpicture& picture, LXimage& image, bool padRows, bool asLab)
{
    // An empty text means the layout is accepted. The text itself is dropped, and the caller
    // learns of the refusal through the code alone.
    if (!LXtiffFile().DevelopedLayoutRefusal(Utf8PathOf(picture)).empty())
        return LXFE_FILE_FORMAT;
    LXtiffFile older;
    LXheader& h = picture.m_header;
    // Here every non-zero code ends the read, 15 included, unlike the services that go through
    // HeaderRead.
    if (const LXFileError rc = older.ReadHeader(picture, h))
        return rc;
    // Checked before the image is set up, so that a refused layout leaves the caller's image as it
    // was.
    if (!IsDevelopedLayout(h))
        return LXFE_FILE_FORMAT;
    LXassignModel(h);
    if (const std::int32_t rc = image.SetupFromHeaderPlanes(h, padRows, true))
        return rc;
    CopyName(image.m_name, picture.m_path);
    // Kind 8 is read as LAB even when the caller did not ask for it; asLab forces the same for a
    // file whose header says otherwise.
    return older.ReadDevelopedPicture(h, image, asLab || h.m_kind == 8);
}

}  // namespace

// Fills the four name fields from one path: the whole path, the folder with its closing separator,
// the file name with extension, and the extension without its dot. The && chain stops at the first
// field that cannot be stored and leaves the later ones as they were, so after false the record
// must not be used.
bool LXNamePicture(LXpicture& picture, const wxString& path)
{
    const wxFileName name(path);
    return LXStoreNarrow(picture.m_path, path) && LXStoreNarrow(picture.m_folder, name.GetPathWithSep()) &&
           LXStoreNarrow(picture.m_fileName, name.GetFullName()) && LXStoreNarrow(picture.m_extension, name.GetExt());
}

// A bare file name has no folder part, and the current folder "." is measured instead. A folder
// that does not exist also gives false, so callers report LXFE_DISK_SPACE for a missing folder as
// well as for a full disk.
bool LXHasFreeSpace(const wxString& path, std::uint64_t required)
{
    const wxString folder = wxFileName(path).GetPath();
    if (!wxFileName::DirExists(folder.empty() ? wxString(".") : folder))
        return false;
    return LXFreeDiskBytes(folder.empty() ? wxString(".") : folder) >= required;
}

LXFile::LXFile(const wxString& workingFolder, const wxString& colorFolder, const wxString& toneFolder,
               std::int16_t thumbSide, std::int16_t previewSide, std::int16_t greyView, const LXViewImages& views)
    : m_workingFolder(workingFolder),
      m_colorFolder(colorFolder),
      m_toneFolder(toneFolder),
      m_thumbSide(thumbSide),
      m_previewSide(previewSide),
      m_greyView(greyView),
      m_views(views)
{
}

// The two null arguments have different codes: LXFE_FILE_BUFFER for the picture, LXFE_HEADER_READ
// for the header.
LXFileError LXFile::ReadHeader(LXpicture* picture, LXheader* header)
{
    if (!picture)
        return LXFE_FILE_BUFFER;
    if (!header)
        return LXFE_HEADER_READ;
    LXtiffFile older;
    return ReadHeaderWith(older, *picture, *header);
}

// Reads header and pixels with one LXtiffReader, whatever the extension. The picture's own header
// is overwritten on the way, and is filled even when a later step fails.
LXFileError LXFile::ReadPicture(LXpicture* picture, LXimage* image)
{
    if (!picture || !image)
        return LXFE_FILE_BUFFER;
    LXtiffReader reader(Utf8PathOf(*picture));
    LXFileError rc = reader.ReadHeader(*picture, picture->m_header);
    if (!HeaderRead(rc))
        return rc;
    LXassignModel(picture->m_header);
    // A layout the reader cannot take is refused before its buffer is made.
    if (const LXFileError layout = reader.SampleLayoutCode())
        return layout;
    if (const std::int32_t m = image->SetupFromHeader(picture->m_header, false, true))
        return m;
    CopyName(image->m_name, picture->m_path);
    const LXFileError pr = reader.ReadPicture(*picture, *image);
    // A pixel error comes first; otherwise the header's code is returned. The pixels of a DNG of
    // other origin are therefore complete although the result is 15 and not 0.
    return pr != LXFE_OK ? pr : rc;
}

// Reads the samples into the caller's buffer, with no image record involved; capacityBytes is
// counted in bytes, not in 16-bit samples. The picture's header is overwritten by the one in the
// file.
LXFileError LXFile::ReadRawData(LXpicture* picture, std::uint16_t* buffer, std::size_t capacityBytes)
{
    if (!picture || !buffer)
        return LXFE_FILE_BUFFER;
    const wxString path = Utf8PathOf(*picture);
    LXheader& h = picture->m_header;
    if (IsDngFile(path)) {
        LXtiffReader reader(path);
        const LXFileError rc = reader.ReadHeader(*picture, h);
        if (!HeaderRead(rc))
            return rc;
        LXassignModel(h);
        // The result is that of the sample read alone, so a DNG of other origin does not show up
        // as 15 here.
        return reader.ReadSamples(buffer, capacityBytes);
    }
    LXtiffFile older;
    if (const LXFileError rc = older.ReadHeader(*picture, h))
        return rc;
    // Calibration frames are one plane of 16-bit samples; anything else would be misread.
    if (h.m_samplesPerPixel != 1 || h.m_bytesPerSample != 2)
        return LXFE_FILE_FORMAT;
    LXassignModel(h);
    return older.ReadRawRows(path, h, buffer, capacityBytes);
}

// Reads by the colour meaning the file gives: LAB for kind 8, otherwise grey or RGB. See
// ReadDevelopedInto for what is refused.
LXFileError LXFile::ReadDeveloped(LXpicture* picture, LXimage* image, bool padRows)
{
    if (!picture || !image)
        return LXFE_FILE_BUFFER;
    return ReadDevelopedInto(*picture, *image, padRows, false);
}

// Sets up the image by hand from the JPEG header instead of through SetupFromHeader. With padRows
// the picture is decoded into tight rows first and then copied to rows that are a multiple of 768
// bytes long: at width 1000 with three samples, 3000 bytes become 3072.
LXFileError LXFile::ReadJpeg(LXpicture* picture, LXimage* image, bool padRows)
{
    if (!picture || !image)
        return LXFE_FILE_BUFFER;
    const wxString path = Utf8PathOf(*picture);
    LXheader& h = picture->m_header;
    LXjpegFile jpeg;
    if (const LXFileError rc = jpeg.ReadJpegHeader(path, h))
        return rc;
    LXassignModel(h);
    const int n = h.m_samplesPerPixel;
    const std::int64_t row = static_cast<std::int64_t>(h.m_width) * n;
    const std::int64_t bytes = row * h.m_height;
    image->Clear();
    image->m_samplesPerPixel = static_cast<std::int16_t>(n);
    // The bits tell the bitmap description (and every window that draws from it) whether the
    // image is a grey plane or colour pixels.
    image->m_bits = static_cast<std::int16_t>(8 * n);
    image->m_width = h.m_width;
    image->m_height = h.m_height;
    image->m_bytesPerSample = 1;
    // Asks for twice the picture's size, since with padRows the tight and the padded copy exist
    // side by side for a while.
    if (LXFreeMemoryBytes() < static_cast<std::uint64_t>(bytes) * 2)
        return LXFE_FILE_BUFFER;
    std::uint8_t* buffer = LXNewPictureBuffer(bytes);
    if (!buffer)
        return LXFE_FILE_BUFFER;
    // Grey goes to m_pixels and colour to m_colourPixels, each with its own byte count. The buffer
    // has to be attached before ReadJpegPicture, which is handed the image and not the buffer.
    // After a failed read the image still holds it.
    if (n == 1) {
        image->m_pixels = buffer;
        image->m_pixelBytes = static_cast<std::int32_t>(bytes);
    } else {
        image->m_colourPixels = buffer;
        image->m_colourBytes = static_cast<std::int32_t>(bytes);
    }
    CopyName(image->m_name, picture->m_path);
    if (const LXFileError rc = jpeg.ReadJpegPicture(path, h, *image))
        return rc;
    if (padRows) {
        const std::int64_t padded = RoundUp768(row);
        // The closing () zeroes the new block, so the bytes behind each row are 0 rather than
        // leftovers. If the allocation fails, the image keeps its tight rows.
        std::uint8_t* out = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(padded * h.m_height)]();
        if (!out)
            return LXFE_FILE_BUFFER;
        for (int y = 0; y < h.m_height; ++y)
            std::memcpy(out + y * padded, buffer + y * row, static_cast<std::size_t>(row));
        // The image still points at this block until the branch below stores the new one, so no
        // early return may be put in between.
        delete[] buffer;
        if (n == 1) {
            image->m_pixels = out;
            image->m_pixelBytes = static_cast<std::int32_t>(padded * h.m_height);
        } else {
            image->m_colourPixels = out;
            image->m_colourBytes = static_cast<std::int32_t>(padded * h.m_height);
        }
    }
    return LXFE_OK;
}

LXFileError LXFile::WriteTiff(const wxString& path, LXheader* header, LXimage* image)
{
    return LXWriteTiffWith(path, header, image, m_colorFolder, {});
}

// Header and rows go through the same LXtiffFile, the header first. `extra` is handed on to the
// header writer with the tag list, which is where a caller can add tags of its own; WriteTiff
// passes an empty one.
LXFileError LXWriteTiffWith(const wxString& path, LXheader* header, LXimage* image, const wxString& profileFolder,
                            const std::function<void(LXtagList&)>& extra)
{
    if (path.empty() || !header || !image)
        return LXFE_FILE_BUFFER;
    if (!LXHasFreeSpace(path, 2 * ImageBytes(*header)))
        return LXFE_DISK_SPACE;
    LXtiffFile file;
    if (const LXFileError rc = WriteTiffHeader(file, path, *header, profileFolder, nullptr, extra))
        return rc;
    return WritePictureRows(file, path, *header, *image);
}

// With padRows the caller's image is changed: its rows are closed up in place and its byte count
// shrinks to match. The image is then no longer padded, so a later call on it must pass padRows as
// false.
LXFileError LXFile::WriteJpeg(const wxString& path, LXheader* header, LXimage* image, int level, bool padRows)
{
    if (path.empty() || !header || !image)
        return LXFE_FILE_BUFFER;
    if (!LXHasFreeSpace(path, 2 * ImageBytes(*header)))
        return LXFE_DISK_SPACE;
    if (padRows) {
        const bool one = image->m_samplesPerPixel <= 1;
        std::uint8_t* buffer = one ? image->m_pixels : image->m_colourPixels;
        // Bytes of one row without padding. Colour is taken as three samples, and a sample size of
        // 0 counts as 1.
        const std::int64_t row = static_cast<std::int64_t>(header->m_width) * (one ? 1 : 3) *
                                 std::max<int>(header->m_bytesPerSample, 1);
        const std::int64_t padded = RoundUp768(row);
        const std::int64_t have = one ? image->m_pixelBytes : image->m_colourBytes;
        // The padded picture must fit in the bytes the image holds, or the moves below would read
        // past its end.
        if (!buffer || padded * header->m_height > have)
            return LXFE_FILE_BUFFER;
        // Row 0 is already in place. Going down from row 1, each row moves toward the start and
        // never onto one still to be moved. At 3000 and 3072 bytes, row 1 goes from 3072 to 3000
        // and overlaps itself, which is why this is memmove and not memcpy.
        for (int y = 1; y < header->m_height; ++y)
            std::memmove(buffer + y * row, buffer + y * padded, static_cast<std::size_t>(row));
        if (one)  // each field by name: the record is packed
            image->m_pixelBytes = static_cast<std::int32_t>(row * header->m_height);
        else
            image->m_colourBytes = static_cast<std::int32_t>(row * header->m_height);
    }
    LXjpegFile jpeg;
    return jpeg.WriteJpegPicture(path, *header, *image, m_colorFolder, level, false, false);
}

// Writes the header held in the picture record into the file that the same record names.
LXFileError LXFile::UpdateHeader(LXpicture* picture)
{
    if (!picture)
        return LXFE_FILE_BUFFER;
    const wxString path = Utf8PathOf(*picture);
    LXtiffReader updater(path);
    return updater.UpdateHeader(path, picture->m_header);
}

LXFileError LXFile::SaveZephParam(LXpicture* picture)
{
    if (!picture)
        return LXFE_FILE_BUFFER;
    LXtiffFile file;
    return UpdateZephParam(file, picture);
}

// Stamps the picture's header with the current time before writing it, so the caller's record
// changes too, and keeps the change when the write fails.
LXFileError LXFile::WriteRawData(LXpicture* picture, const void* data, std::int64_t length)
{
    if (!picture || !data || length <= 0)
        return LXFE_FILE_BUFFER;
    LXheader& h = picture->m_header;
    LXassignModel(h);
    h.m_shotTime = GetTimeStamp();
    const wxString path = Utf8PathOf(*picture);
    LXtiffFile file;
    if (const LXFileError rc = WriteTiffHeader(file, path, h, m_colorFolder, nullptr))
        return rc;
    return WriteTiffBuffer(file, path, data, length, h.m_bytesPerSample, false, false);
}

// Stores the raw data and then a reduced view behind it in the same file. The view's size comes
// from m_reducedBytes, not from the view image; at 0 or below, the file is written without a view.
// All checks come before the first write.
LXFileError LXFile::WriteRawWithView(LXpicture* picture, const void* data, std::int64_t length, LXimage* view)
{
    if (!picture || !data || !view || length <= 0)
        return LXFE_FILE_BUFFER;
    const std::int64_t viewBytes = std::max<std::int64_t>(picture->m_reducedBytes, 0);
    // Colour pixels are taken when the view has more than one sample and holds them, otherwise the
    // grey plane. The bytes held are then read from the count that belongs to the chosen pointer.
    const std::uint8_t* viewData = view->m_samplesPerPixel > 1 && view->m_colourPixels ? view->m_colourPixels : view->m_pixels;
    const std::int64_t viewHeld = viewData == view->m_colourPixels ? view->m_colourBytes : view->m_pixelBytes;
    if (viewBytes > 0 && (!viewData || viewHeld < viewBytes))
        return LXFE_FILE_BUFFER;  // the view image does not hold the stored view
    const wxString path = Utf8PathOf(*picture);
    if (!LXHasFreeSpace(path, static_cast<std::uint64_t>(viewBytes) + 2 * static_cast<std::uint64_t>(length)))
        return LXFE_DISK_SPACE;
    LXheader& h = picture->m_header;
    LXassignModel(h);
    h.m_shotTime = GetTimeStamp();
    FormatExifDateTime(h.m_shotTime, h.m_exif.m_exifDateTimeDigitized);
    LXtiffFile file;
    if (const LXFileError rc = WriteTiffHeader(file, path, h, m_colorFolder, nullptr))
        return rc;
    if (const LXFileError rc = WriteTiffBuffer(file, path, data, length, h.m_bytesPerSample, false, false))
        return rc;
    if (viewBytes == 0)
        return LXFE_OK;
    // The position is reckoned from the header, after the header has been written: data at 4096
    // with 1000 image bytes puts the view at 5096. It uses m_imageBytes and not `length`, so the
    // two must agree for the view to start right behind the data.
    return AppendData(file, path, viewData, static_cast<std::int64_t>(h.m_dataOffset) + h.m_imageBytes, viewBytes);
}

// The writer takes the header and the image's 16-bit samples when it is made, so both must be
// complete by then. WriteHeader has to succeed before the pixels are written.
LXFileError WriteDng(const wxString& path, LXimage* image, LXheader* header)
{
    if (path.empty() || !image || !header)
        return LXFE_FILE_BUFFER;
    if (!LXHasFreeSpace(path, 2 * ImageBytes(*header)))
        return LXFE_DISK_SPACE;
    LXtiffWriter writer(*header, image->Samples16(), false);
    if (const LXFileError rc = writer.WriteHeader(path))
        return rc;
    return writer.WritePicture(path, image, false);
}

// Unlike LXFile::ReadHeader this uses LXtiffReader for every extension, and it refuses an empty
// path before trying to open anything.
LXFileError ReadHeaderOnly(LXpicture* picture, LXheader* header)
{
    if (!picture || !header || picture->m_path[0] == 0)
        return LXFE_FILE_BUFFER;
    LXtiffReader reader(Utf8PathOf(*picture));
    return reader.ReadHeader(*picture, *header);
}

// Reads a picture by path alone, through a temporary picture record. `header` may be null; it is
// replaced when the read ends with 0 or 15, and stays untouched after any other code.
LXFileError ReadPictureFile(const wxString& path, LXimage* image, LXheader* header)
{
    if (path.empty() || !image)
        return LXFE_FILE_BUFFER;
    LXpicture picture;
    if (!LXNamePicture(picture, path))
        return LXFE_FILE_OPEN;
    // Empty folders and zero sizes will do, because ReadPicture uses none of these settings.
    LXFile services(wxEmptyString, wxEmptyString, wxEmptyString, 0, 0, 0);
    const LXFileError rc = services.ReadPicture(&picture, image);
    if (HeaderRead(rc) && header) {
        header->FreeOwned();
        header->CopyFrom(picture.m_header);
    }
    return rc;
}

// The header lands in a temporary record and is dropped; the caller gets just the code, where 15
// still means a readable DNG.
LXFileError ReadFileHeader(const wxString& path)
{
    if (path.empty())
        return LXFE_FILE_BUFFER;
    LXpicture picture;
    if (!LXNamePicture(picture, path))
        return LXFE_FILE_OPEN;
    LXtiffFile older;
    return ReadHeaderWith(older, picture, picture.m_header);
}

// Reads the file as LAB whatever kind its header gives, with tight rows. The layout must still be
// one that IsDevelopedLayout accepts.
LXFileError ReadLabPicture(const wxString& path, LXimage* image)
{
    if (!image)
        return LXFE_FILE_BUFFER;
    LXpicture picture;
    if (path.empty() || !LXNamePicture(picture, path))
        return LXFE_FILE_OPEN;
    return ReadDevelopedInto(picture, *image, false, true);
}

// True for a file with the extension "tif", in either case, whose header reads with code 0 and has
// kind 8. Other extensions, "tiff" included, give false without the file being opened, and so does
// a failed read.
bool IsLabFile(const wxString& path)
{
    if (wxFileName(path).GetExt().Lower() != "tif")
        return false;
    LXpicture picture;
    if (!LXNamePicture(picture, path))
        return false;
    LXtiffFile older;
    return older.ReadHeader(picture, picture.m_header) == LXFE_OK && picture.m_header.m_kind == 8;
}

// Reads the samples into the caller's buffer and keeps the header in a local record, so
// picture->m_header stays as it was. `capacity` is in bytes. Code 15 from the header read is
// accepted and comes back as 0.
LXFileError ReadPictureData(LXpicture* picture, std::uint16_t* buffer, std::size_t capacity, bool shift)
{
    if (!picture || !buffer)
        return LXFE_FILE_BUFFER;
    LXheader header;
    LXtiffReader reader(Utf8PathOf(*picture));
    LXFileError rc = reader.ReadHeader(*picture, header);
    if (rc != LXFE_OK && rc != LXFE_FOREIGN_DNG)
        return rc;
    // The braces make a copy for std::max, which takes its arguments by reference.
    if (static_cast<std::size_t>(std::max(std::int32_t{header.m_imageBytes}, 0)) > capacity)
        return LXFE_FILE_BUFFER;
    if ((rc = reader.ReadSamples(buffer, capacity)) != LXFE_OK)
        return rc;
    // Moves each 16-bit sample down by four bits, so 65520 becomes 4095. The count is bytes
    // divided by 2.
    if (shift)
        for (std::size_t i = 0; i < static_cast<std::size_t>(header.m_imageBytes) / 2; ++i)
            buffer[i] = static_cast<std::uint16_t>(buffer[i] >> 4);
    return LXFE_OK;
}

LXFileError UpdateFileHeader(const wxString& path, LXheader* header)
{
    if (path.empty() || !header)
        return LXFE_FILE_BUFFER;
    LXtiffReader updater(path);
    return updater.UpdateHeader(path, *header);
}

// Returns bare file names, without the folder, in the order of CompareFileNames. A folder that is
// missing or cannot be opened gives an empty list, just as an empty folder does. Files ending in
// ".zep" are not listed.
std::vector<wxString> ListImageFiles(const wxString& folder)
{
    std::vector<wxString> names;
    wxDir dir;
    if (!wxDir::Exists(folder) || !dir.Open(folder))
        return names;
    wxString name;
    for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES); more; more = dir.GetNext(&name)) {
        const wxString lower = name.Lower();
        if (lower.EndsWith(".tif") || lower.EndsWith(".tiff") || lower.EndsWith(".dng"))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const wxString& a, const wxString& b) { return CompareFileNames(a, b) < 0; });
    return names;
}

namespace {

// Reads up to the first zero or to the field's size, whichever comes first, so a field filled to
// its last byte needs no closing zero.
wxString Narrow(const char* field, std::size_t size)
{
    return wxString::FromUTF8(field, strnlen(field, size));
}

}  // namespace

namespace {

// The number is what the comparisons return and what HeaderDifferenceText sorts into its groups,
// so changing one changes the warning. The numbers have gaps and are not positions in the list.
struct LXHeaderFieldText {
    int number;
    wxString text;
};

// The compared fields of a header in their order, each with its number and its value as text
// ("%d" for whole numbers, "%f" for real ones, the text itself for strings).
std::vector<LXHeaderFieldText> HeaderFieldTexts(const LXheader& a)
{
    // Every header gives the same number of entries in the same order, empty fields included. The
    // callers match lists by index and rely on this, so no entry may be left out depending on its
    // value.
    std::vector<LXHeaderFieldText> f;
    // Unless `real` is set the value is cut to an int, so a fraction does not count as a
    // difference.
    auto num = [&](int n, double x, bool real = false) {
        f.push_back({n, real ? wxString::Format("%f", x) : wxString::Format("%d", static_cast<int>(x))});
    };
    auto txt = [&](int n, const wxString& x) { f.push_back({n, x}); };
    num(1, a.m_kind);
    num(2, a.m_planar);
    num(3, a.m_byteOrderDiffers);
    num(4, a.m_compression);
    num(5, a.m_readerWord);
    num(6, a.m_samplesPerPixel);
    num(7, a.m_bitsPerPixel);
    num(8, a.m_bytesPerSample);
    num(9, a.m_resolutionUnit);
    num(12, a.m_width);
    num(13, a.m_height);
    num(14, a.m_shotTime);
    txt(15, Narrow(a.m_model, sizeof(a.m_model)));
    txt(16, Narrow(a.m_make, sizeof(a.m_make)));
    txt(17, Narrow(a.m_rights, sizeof(a.m_rights)));
    txt(18, Narrow(a.m_software, sizeof(a.m_software)));
    num(20, a.m_cropX);
    num(21, a.m_cropY);
    num(22, a.m_cropWidth);
    num(23, a.m_cropHeight);
    num(24, a.m_orientation);
    num(27, a.m_imageBytes);
    num(29, a.m_hasParams);
    num(30, a.m_iptcSize);
    num(31, a.m_exifSize);
    num(32, a.m_settingsSize);
    LXiptcMeta ia;
    // Copies the raw bytes of the IPTC block, so m_iptc must be laid out like LXiptcMeta and be at
    // least as large.
    std::memcpy(&ia, &a.m_iptc, sizeof(ia));
    for (int i = 0; i < 15; ++i) {
        wxString x = Narrow(LXIptcFieldSlot(ia, i), kLXIptcFields[i].maxChars);
        // Blanks around this one field, number 47, do not count as a difference.
        if (i == 12)
            x.Trim(true).Trim(false);
        txt(35 + i, x);
    }
    for (int k = 0; k < 12; ++k) {
        wxString x = Narrow(ia.m_keywords[k], 32);
        // A keyword of a single blank is the same as an empty one.
        if (x == " ")
            x.clear();
        txt(50 + k, x);
    }
    const LXheader::ExifBlock& ea = a.m_exif;
    num(62, ea.m_exifColorSpace);
    txt(65, Narrow(ea.m_exifDateTimeOriginal, 20));
    txt(66, Narrow(ea.m_exifDateTimeDigitized, 20));
    txt(67, Narrow(ea.m_exifSubSecOriginal, 8));
    txt(68, Narrow(ea.m_exifSubSecDigitized, 8));
    num(69, ea.m_exifIso);
    num(70, ea.m_exifFlash);
    num(71, ea.m_exifUniqueId);
    // Exposure time is compared in whole thousandths: 0.008 and 0.0085 both give 8 and count as
    // equal.
    num(72, std::floor(ea.m_exifExposureTime * 1000));
    // The small addition keeps rounding noise from dropping a value to the next lower step:
    // 2.79999 would give 2799, but with 0.00005 added it gives 2800, the same as 2.8.
    num(73, std::floor((ea.m_exifFNumber + 0.00005) * 1000));
    num(74, std::floor((ea.m_exifMaxAperture + 0.00005) * 1000));
    txt(75, Narrow(ea.m_exifSpectralLighting, 1024));
    num(76, ea.m_exifFocalLength);
    return f;
}

}  // namespace

// Returns the number of the first field whose texts differ, or 0. ta and tb are overwritten at
// each step, so after 0 they hold the texts of the last field and no difference.
int LXheader::Compare(const LXheader& b, wxString& ta, wxString& tb) const
{
    const std::vector<LXHeaderFieldText> x = HeaderFieldTexts(*this), y = HeaderFieldTexts(b);
    for (std::size_t i = 0; i < x.size(); ++i) {
        ta = x[i].text;
        tb = y[i].text;
        if (ta != tb)
            return x[i].number;
    }
    return 0;
}

// Despite its name this writes to the file: it reads the header, updates it from the picture,
// reads it again and compares. The result is 0, a field number or an error code, all in the same
// int. Both text pointers may be null.
int CheckHeaderDifferences(LXpicture* picture, wxString* textPicture, wxString* textFile)
{
    if (!picture)
        return LXFE_FILE_BUFFER;
    if (!picture->IsRawOrFlattenedTiff())
        return LXFE_FILE_TYPE;
    const wxString path = Utf8PathOf(*picture);
    LXheader before;
    {
        // The block ends this reader's life before the update below starts.
        LXtiffReader reader(path);
        const LXFileError rc = reader.ReadHeader(*picture, before);
        if (rc != LXFE_OK && rc != LXFE_FOREIGN_DNG)
            return LXFE_FILE_DATA;  // stop at the first failed read
    }
    // The header goes in place, into the slots the file holds; data never move.
    LXtiffReader updater(path);
    if (updater.UpdateHeader(path, picture->m_header) != LXFE_OK)
        return LXFE_FILE_DATA;
    LXheader after;
    LXtiffReader reader(path);
    const LXFileError rc = reader.ReadHeader(*picture, after);
    if (rc != LXFE_OK && rc != LXFE_FOREIGN_DNG)
        return LXFE_FILE_DATA;
    // A difference is a field the update left reading otherwise than it read before and otherwise
    // than the picture holds it. The update writes the picture's records, orientation, crop and
    // resolution and nothing else; a field that the picture held otherwise than its file from the
    // start (a fresh capture keeps the kind it was made as, 1, where the reader takes the file's
    // CFA code) is none of the update's doing, and once warned of every picture of a light balance.
    const std::vector<LXHeaderFieldText> was = HeaderFieldTexts(before), wanted = HeaderFieldTexts(picture->m_header),
                                         now = HeaderFieldTexts(after);
    // The three lists match by index. Take an orientation that was 1 with 6 wanted: if the file
    // now reads 6 or still 1, the field passes; if it reads 3, the result is 24 with the texts "6"
    // and "3". The first such field ends the search.
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (now[i].text == was[i].text || now[i].text == wanted[i].text)
            continue;
        if (textPicture)
            *textPicture = wanted[i].text;
        if (textFile)
            *textFile = now[i].text;
        return now[i].number;
    }
    return 0;
}

// Field 24 with "6" and "3" gives "Header: 24 =>Data differences 6,3". A number outside 1 to 76,
// such as 0 for no difference, gives an empty text, which keeps the warning below from showing.
wxString HeaderDifferenceText(int field, const wxString& textPicture, const wxString& textFile)
{
    const char* format = field >= 1 && field <= 32    ? "Header: %d =>Data differences %s,%s"
                         : field >= 33 && field <= 61 ? "IPTC:%d =>Data differences %s,%s"
                         : field >= 62 && field <= 76 ? "EXIF:%d =>Data differences %s,%s"
                                                      : nullptr;
    return format ? wxString::Format(format, field, textPicture, textFile) : wxString();
}

// Shows a message for a difference and returns the result of the check unchanged. The picture and
// its type are tested again here because the codes 6 and 1 are also field numbers and would
// otherwise be shown as differences in those fields.
int CheckHeaderDifferencesAndWarn(LXpicture* picture)
{
    wxString a, b;
    const int field = CheckHeaderDifferences(picture, &a, &b);
    // Failures of the check itself (6, 1, 11) come back as codes before any comparison.
    if (picture && picture->IsRawOrFlattenedTiff() && field != LXFE_FILE_DATA) {
        const wxString text = HeaderDifferenceText(field, a, b);
        if (!text.empty())
            LXMessageBox(text, "Header Update Warning", wxOK | wxCENTRE);
    }
    return field;
}
