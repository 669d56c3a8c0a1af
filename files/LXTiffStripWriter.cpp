/*
 * Adds picture bytes to a file through an LXtiffFile, which each function opens and closes itself.
 * One function can convert the samples on the way and deletes the file when writing fails; the
 * other appends bytes as they are and cuts the file back to its former length.
 */
#include "files/LXTiffStripWriter.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <wx/filefn.h>

namespace {

constexpr std::size_t kChunkPixels = 1 << 16;

}  // namespace

// The length is in bytes, and zero is accepted. Dropping the fourth channel comes before shifting:
// with both asked for on 8- or 16-bit samples, only the drop is done.
LXFileError WriteTiffBuffer(LXtiffFile& file, const wxString& path, const void* data,
                            std::int64_t length, int bytesPerSample, bool dropFourth, bool shiftUp)
{
    if (!file.Open(path, false, 1))
        return LXFE_FILE_OPEN;
    if (!data || length < 0) {
        file.CloseWith(LXFE_OK);
        return LXFE_FILE_BUFFER;
    }
    const auto* src = static_cast<const std::uint8_t*>(data);
    bool ok = true;
    if (length == 0) {
        // nothing to append
    } else if (dropFourth && (bytesPerSample == 1 || bytesPerSample == 2)) {
        // With 16-bit samples each pixel shrinks from 8 bytes to 6, so 800 bytes hold 100 pixels
        // and 600 are written. Bytes of an incomplete last pixel are left out.
        const std::size_t pixelBytes = 4 * static_cast<std::size_t>(bytesPerSample);
        const std::size_t keep = 3 * static_cast<std::size_t>(bytesPerSample);
        const std::size_t pixels = static_cast<std::size_t>(length) / pixelBytes;
        std::vector<std::uint8_t> scratch(std::min(pixels, kChunkPixels) * keep);
        for (std::size_t p = 0; p < pixels && ok; p += kChunkPixels) {
            const std::size_t n = std::min(kChunkPixels, pixels - p);
            for (std::size_t i = 0; i < n; ++i)
                std::memcpy(&scratch[i * keep], src + (p + i) * pixelBytes, keep);
            ok = file.Write(scratch.data(), n * keep);
        }
    } else if (shiftUp) {
        const std::size_t values = static_cast<std::size_t>(length) / 2;
        std::vector<std::uint16_t> scratch(std::min(values, kChunkPixels));
        for (std::size_t v = 0; v < values && ok; v += kChunkPixels) {
            const std::size_t n = std::min(kChunkPixels, values - v);
            // Shifting in a scratch copy leaves the caller's samples unchanged. A 12-bit 4095
            // becomes 65520; bits above the twelfth are lost.
            std::memcpy(scratch.data(), src + 2 * v, 2 * n);
            for (std::size_t i = 0; i < n; ++i)
                scratch[i] = static_cast<std::uint16_t>(scratch[i] << 4);
            ok = file.Write(scratch.data(), 2 * n);
        }
        // An odd last byte is no whole sample and is written unshifted.
        if (ok && (length & 1))
            ok = file.Write(src + length - 1, 1);
    } else {
        ok = file.Write(src, static_cast<std::size_t>(length));
    }
    if (!ok) {
        file.CloseWith(LXFE_OK);
        wxRemoveFile(path);
        return LXFE_PICTURE_WRITE;
    }
    // Buffered bytes may reach the file only at the close, so its result counts as well.
    const LXFileError rc = file.CloseWith(LXFE_OK, LXFE_PICTURE_WRITE);
    if (rc != LXFE_OK)
        wxRemoveFile(path);
    return rc;
}

// Unlike WriteTiffBuffer, this refuses a length of zero. The offset plays no part: the data goes
// to the end.
LXFileError AppendData(LXtiffFile& file, const wxString& path, const void* data,
                       std::int64_t /*offset*/, std::int64_t length)
{
    if (!file.Open(path, false, 1))
        return LXFE_FILE_OPEN;
    if (!data || length <= 0) {
        file.CloseWith(LXFE_OK);
        return LXFE_FILE_BUFFER;
    }
    std::fseek(file.m_file, 0, SEEK_END);
    const long before = std::ftell(file.m_file);
    const bool ok = file.Write(data, static_cast<std::size_t>(length));
    const LXFileError rc = file.CloseWith(ok ? LXFE_OK : LXFE_PICTURE_WRITE, LXFE_PICTURE_WRITE);
    // The cut has to follow the close, or bytes still buffered could be written behind it.
    if (rc != LXFE_OK && before >= 0) {
        // Leave the file as it was before the append.
        if (::truncate(path.fn_str(), before) != 0) {
            // nothing more can be done; the code tells the caller
        }
    }
    return rc;
}
