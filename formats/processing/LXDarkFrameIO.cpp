/*
 * Moves one-plane 16-bit frames between memory and picture files, turning each failure into a text
 * that names the file. Both directions build a short-lived LXpicture, attach the path to it and
 * pass it to a fresh LXFile, so no state is kept between calls. Writing fills in the header itself
 * and goes to a temporary path; reading takes the header from the file and checks it before any
 * sample memory is allocated.
 */
#include "formats/processing/LXDarkFrameIO.h"

#include <sys/stat.h>


#include <algorithm>
#include <cstdio>
#include <memory>

#include "ground/records/LXPictureRecords.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXFileError.h"

namespace {

// Calibration files name no folders of their own: the services need none.
LXFile Services()
{
    return LXFile(wxEmptyString, wxEmptyString, wxEmptyString, 0, 0, 0);
}

// Returns false in every case, so callers can return its result directly; a code without a text
// shows as its number.
bool Fail(wxString& error, const wxString& path, LXFileError code)
{
    const wxString text = LXFileErrorText(code);
    error = wxString::Format("%s: %s", path, text.empty() ? wxString::Format("error %d", code) : text);
    return false;
}

}  // namespace

bool LXTiffFrameIO::WriteFrame(const wxString& path, const LXGreyFrame& frame, wxString& error)
{
    const std::uint64_t n = static_cast<std::uint64_t>(frame.width) * frame.height;
    // The picture header keeps widths and heights as 16-bit values.
    if (frame.width == 0 || frame.height == 0 || frame.width > 32767 || frame.height > 32767 ||
        frame.samples.size() != n) {
        error = wxString::Format("%s: a %ux%u frame with %zu samples cannot be written", path,
                                 frame.width, frame.height, frame.samples.size());
        return false;
    }
    // Declared outside the lambda so that the cause of a failure outlives it; if it is still
    // LXFE_OK when the replacement fails, a general write error is reported.
    LXFileError rc = LXFE_OK;
    const bool written = LXReplaceFileWith(path, [&](const wxString& temp) {
        LXpicture picture;
        if (!LXNamePicture(picture, temp)) {
            rc = LXFE_FILE_CREATE;
            return false;
        }
        picture.m_header.Init(static_cast<std::int16_t>(frame.width), static_cast<std::int16_t>(frame.height));
        picture.m_header.m_kind = 1;
        LXFile services = Services();
        rc = services.WriteRawData(&picture, frame.samples.data(), static_cast<std::int64_t>(n * 2));
        return rc == LXFE_OK;
    });
    if (!written)
        return Fail(error, path, rc != LXFE_OK ? rc : LXFE_PICTURE_WRITE);
    return true;
}

bool LXTiffFrameIO::ReadFrame(const wxString& path, LXGreyFrame& frame, wxString& error)
{
    LXpicture picture;
    if (!LXNamePicture(picture, path))
        return Fail(error, path, LXFE_FILE_OPEN);
    LXFile services = Services();
    if (const LXFileError rc = services.ReadHeader(&picture))
        return Fail(error, path, rc);
    const LXheader& h = picture.m_header;
    // The signs are tested before the casts below, where a negative size would become a huge
    // unsigned one.
    if (h.m_width <= 0 || h.m_height <= 0 || h.m_samplesPerPixel != 1 || h.m_bytesPerSample != 2)
        return Fail(error, path, LXFE_FILE_FORMAT);
    // The samples must lie in the file: its length bounds what is allocated for them.
    const std::uint64_t bytes = static_cast<std::uint64_t>(h.m_width) * static_cast<std::uint64_t>(h.m_height) * 2;
    struct stat st {};
    // A negative offset counts as 0. A 4000x3000 frame at offset 8 needs a file of at least
    // 24,000,008 bytes.
    const std::uint64_t offset = static_cast<std::uint64_t>(std::max<std::int64_t>(h.m_dataOffset, 0));
    if (::stat(path.fn_str(), &st) != 0 || offset + bytes > static_cast<std::uint64_t>(st.st_size))
        return Fail(error, path, LXFE_FILE_SIZE);
    std::vector<std::uint16_t> samples(static_cast<std::size_t>(h.m_width) * h.m_height);
    if (const LXFileError rc = services.ReadRawData(&picture, samples.data(), samples.size() * 2))
        return Fail(error, path, rc);
    // The caller's frame is changed only from here on, so a failed read leaves it as it was.
    frame.width = static_cast<std::uint32_t>(h.m_width);
    frame.height = static_cast<std::uint32_t>(h.m_height);
    frame.samples = std::move(samples);
    return true;
}
