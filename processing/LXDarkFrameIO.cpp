/*
 * Saves and loads 16-bit grey frames, and saves plain bytes, so that a failed save leaves the
 * earlier target in place. Frames pass through a picture record and the file services: saving sets
 * the header, writes the samples under a temporary name, syncs and renames, while loading needs
 * the header first because its sizes decide the sample buffer. Plain bytes pass through a
 * replacement object whose open file pointer marks it as pending; Commit and Discard both clear
 * that pointer, so whichever runs first settles the outcome.
 */
#include "processing/LXDarkFrameIO.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>

#include "records/LXPictureRecords.h"
#include "files/LXFile.h"
#include "files/LXFileError.h"
#include "platform/LXFileOps.h"

namespace {

// Flushes a finished file to the disk, so that the rename that follows never publishes a file
// whose data are still only in memory.
bool SyncFile(const wxString& path)
{
    const int fd = ::open(path.fn_str(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    // The close stands left of the && so that it runs even after a failed fsync; otherwise the
    // descriptor would leak.
    return ::close(fd) == 0 && ok;
}

// Calibration files name no folders of their own: the services need none.
LXFile Services()
{
    return LXFile(wxEmptyString, wxEmptyString, wxEmptyString, 0, 0, 0);
}

bool Fail(wxString& error, const wxString& path, LXFileError code)
{
    const wxString text = LXFileErrorText(code);
    error = wxString::Format("%s: %s", path, text.empty() ? wxString::Format("error %d", code) : text);
    return false;
}

}  // namespace

LXReplacementFile::LXReplacementFile(const wxString& path) : m_path(path)
{
    // Shared by all replacements in the process and atomic, so threads replacing one path draw
    // different numbers, the first being 1.
    static std::atomic<unsigned> counter{0};
    m_temp = wxString::Format("%s.%ld-%u.tmp", path, static_cast<long>(::getpid()), ++counter);
    // "x": never open a file that some other writer made under the same name.
    m_file = std::fopen(m_temp.fn_str(), "wbx");
}

LXReplacementFile::~LXReplacementFile()
{
    Discard();
}

void LXReplacementFile::Discard()
{
    // Null means that creation failed or Commit took the file over; m_temp is then not this
    // object's to remove.
    if (!m_file)
        return;
    std::fclose(m_file);
    m_file = nullptr;
    std::remove(m_temp.fn_str());
}

bool LXReplacementFile::Commit()
{
    if (!m_file)
        return false;
    std::FILE* f = m_file;
    // Cleared before any step can fail, so that the destructor's Discard cannot close f a second
    // time.
    m_file = nullptr;
    // fflush must come first: fsync reaches only data that have already left the stdio buffer.
    bool ok = std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0;
    ok = std::fclose(f) == 0 && ok;
    if (!ok || !LXMoveFile(m_temp, m_path, true)) {
        std::remove(m_temp.fn_str());
        return false;
    }
    return true;
}

bool LXReplaceFileBytes(const wxString& path, const void* data, std::size_t size)
{
    LXReplacementFile out(path);
    // A short write skips Commit, and the destructor of out then removes the temporary file.
    return out.File() && std::fwrite(data, 1, size, out.File()) == size && out.Commit();
}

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
    // The new file is written beside the old one and renamed over it when whole.
    const wxString temp = path + ".tmp";
    LXpicture picture;
    if (!LXNamePicture(picture, temp))
        return Fail(error, path, LXFE_FILE_CREATE);
    picture.m_header.Init(static_cast<std::int16_t>(frame.width), static_cast<std::int16_t>(frame.height));
    picture.m_header.m_kind = 1;
    LXFile services = Services();
    const LXFileError rc = services.WriteRawData(&picture, frame.samples.data(), static_cast<std::int64_t>(n * 2));
    if (rc != LXFE_OK) {
        std::remove(temp.fn_str());
        return Fail(error, path, rc);
    }
    if (!SyncFile(temp) || std::rename(temp.fn_str(), path.fn_str()) != 0) {
        std::remove(temp.fn_str());
        return Fail(error, path, LXFE_PICTURE_WRITE);
    }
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
    // Signs are checked before the casts below, where a negative size would become a huge one.
    if (h.m_width <= 0 || h.m_height <= 0 || h.m_samplesPerPixel != 1 || h.m_bytesPerSample != 2)
        return Fail(error, path, LXFE_FILE_FORMAT);
    std::vector<std::uint16_t> samples(static_cast<std::size_t>(h.m_width) * h.m_height);
    if (const LXFileError rc = services.ReadRawData(&picture, samples.data(), samples.size() * 2))
        return Fail(error, path, rc);
    frame.width = static_cast<std::uint32_t>(h.m_width);
    frame.height = static_cast<std::uint32_t>(h.m_height);
    // The caller's frame changes only after every read has succeeded.
    frame.samples = std::move(samples);
    return true;
}
