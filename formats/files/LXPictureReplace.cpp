/*
 * Replaces a picture file by way of a checked temporary copy. LXWritePictureReplacing runs the
 * caller's writer on the temporary name, and ReadsBack then opens that result from disk before it
 * may take the target's place. WriteDngReplacing supplies WriteDng as the writer, and the same
 * header record serves both the writing and the check. The order of write, flush, check and rename
 * matters, because the old target must stay until the new bytes have proved readable.
 */
#include "formats/files/LXPictureReplace.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include <wx/filename.h>

#include "formats/files/LXFile.h"
#include "formats/files/LXTiffReader.h"
#include "formats/files/LXTiffWriter.h"
#include "ground/platform/LXSafeWrite.h"

namespace {

wxString Normalised(const wxString& path)
{
    wxFileName name(path);
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE | wxPATH_NORM_TILDE);
    return name.GetFullPath();
}

// The file as written must read back to the header's geometry and exactly the samples meant.
bool ReadsBack(const wxString& temporary, const LXreplaceCheck& check)
{
    LXimage image(true);
    LXheader header;
    const LXFileError rc = ReadPictureFile(temporary, &image, &header);
    // LXFE_FOREIGN_DNG counts as success here: the TIFF reader returns it after a complete header
    // read.
    if (rc != LXFE_OK && rc != LXFE_FOREIGN_DNG)
        return false;
    if (check.header != nullptr) {
        const LXheader& want = *check.header;
        if (header.m_width != want.m_width || header.m_height != want.m_height ||
            header.m_samplesPerPixel != want.m_samplesPerPixel || header.m_bytesPerSample != want.m_bytesPerSample)
            return false;
        // Samples are compared only when a header is given too, because the byte count comes from
        // its geometry. The picture read back may have a larger buffer, but not a smaller one.
        if (check.samples != nullptr) {
            const std::size_t bytes = static_cast<std::size_t>(std::max<int>(want.m_width, 0)) *
                                      static_cast<std::size_t>(std::max<int>(want.m_height, 0)) *
                                      static_cast<std::size_t>(std::max<int>(want.m_samplesPerPixel, 1)) *
                                      static_cast<std::size_t>(std::max<int>(want.m_bytesPerSample, 1));
            // The image record is packed: its byte count is read by value, never bound to a reference.
            const std::int32_t pixelBytes = image.m_pixelBytes;
            if (image.m_pixels == nullptr || static_cast<std::size_t>(std::max(pixelBytes, std::int32_t{0})) < bytes ||
                std::memcmp(image.m_pixels, check.samples, bytes) != 0)
                return false;
        }
    }
    if (check.trailingBytes >= 0) {
        // Exactly the block that was meant lies behind the picture data.
        LXpicture named;
        if (!LXNamePicture(named, temporary))
            return false;
        LXtiffReader reader(temporary);
        // The trailing check accepts LXFE_OK alone; any other code gives -1 and fails. With
        // picture data ending at 5000 and trailingBytes 300, the file size must be 5300.
        const std::int64_t end =
            reader.ReadHeader(named, named.m_header) == LXFE_OK ? reader.PictureDataEnd() : std::int64_t{-1};
        if (end <= 0 || named.m_header.m_fileSize != end + check.trailingBytes)
            return false;
    }
    return true;
}

}  // namespace

bool LXSameFile(const wxString& first, const wxString& second)
{
    if (first.empty() || second.empty())
        return false;
    if (Normalised(first) == Normalised(second))
        return true;
    struct stat a {};
    struct stat b {};
    // Device and inode numbers catch links that the path comparison misses. If either stat fails,
    // the paths count as different.
    return ::stat(first.fn_str(), &a) == 0 && ::stat(second.fn_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

LXFileError LXWritePictureReplacing(const wxString& path, const wxString& source, const LXreplaceCheck& check,
                                    const std::function<LXFileError(const wxString& temporary)>& write)
{
    // An empty source matches nothing, so a picture without a source file can still be written.
    if (path.empty() || LXSameFile(path, source))
        return LXFE_FILE_CREATE;
    // The safe-write helper gives the temporary name (with path's extension, which tells the
    // writers the kind of file), flushes it, and keeps the permissions of a file it replaces.
    LXReplacementFile out(path);
    if (!out.Ok())
        return LXFE_FILE_CREATE;
    const wxString temporary = out.TempPath();
    LXFileError rc = write(temporary);
    // Each step runs only while rc is LXFE_OK, so the first failure skips the rest and its code is
    // the one returned.
    if (rc == LXFE_OK && !out.Flush())
        rc = LXFE_PICTURE_WRITE;
    if (rc == LXFE_OK && !ReadsBack(temporary, check))
        rc = LXFE_FILE_DATA;
    if (rc == LXFE_OK && !out.Rename())
        rc = LXFE_FILE_OPEN;
    if (rc != LXFE_OK)
        out.Discard();
    return rc;
}

LXFileError WriteDngReplacing(const wxString& path, const wxString& source, LXimage* image, LXheader* header)
{
    if (path.empty() || image == nullptr || header == nullptr)
        return LXFE_FILE_BUFFER;
    // The first cast makes the product 64-bit: 4000 x 3000 x 1 x 2 gives 24000000. A negative
    // width or height becomes 0 and is refused below.
    const std::int64_t bytes = static_cast<std::int64_t>(std::max<int>(header->m_width, 0)) *
                               std::max<int>(header->m_height, 0) * std::max<int>(header->m_samplesPerPixel, 1) *
                               std::max<int>(header->m_bytesPerSample, 1);
    // The buffer must hold the full picture, since ReadsBack compares that many bytes of it.
    if (image->m_pixels == nullptr || bytes <= 0 || image->m_pixelBytes < bytes)
        return LXFE_FILE_BUFFER;
    LXheader written;
    // The compression is changed in a copy, so the caller's header keeps its own value.
    written.CopyFrom(*header);
    if (LXIsTiffNamed(path))
        written.m_compression = 1;
    LXreplaceCheck check;
    check.header = &written;
    check.samples = image->Samples16();
    return LXWritePictureReplacing(path, source, check,
                                   [&](const wxString& temporary) { return WriteDng(temporary, image, &written); });
}
