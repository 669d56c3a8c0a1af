#pragma once
// Writers that append to a TIFF file: the picture data of a strip TIFF after its header
// (WriteTiffBuffer) and a block behind a finished file (AppendData, the stored view behind the
// raw samples).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "ground/records/LXPictureRecords.h"
#include "formats/files/LXFile_Tiff.h"
#include "ground/platform/LXFlushBehind.h"

class LXtagList;

// True when an RGB ICC profile's colorants are those of sRGB, as adapted to the D50 connection
// space (within the rounding of the profiles that describe sRGB); false for a profile without
// them. A picture that carries another profile has other numbers than sRGB's: its EXIF colour
// space is uncalibrated, not sRGB.
bool LXHasSrgbColorants(const std::vector<std::uint8_t>& icc);

// Appends `length` bytes of picture data to the file whose header was just written. With
// dropFourth every 4-sample pixel loses its fourth sample (8- or 16-bit samples; three quarters
// of length are written); otherwise with shiftUp every 16-bit value is shifted left by 4 bits
// (12-bit to 16-bit). The caller's buffer is never changed: pixels are compacted and shifted in
// a scratch buffer. Otherwise the bytes go in pieces, flushed behind the writing (LXFlushBehind),
// so that a large picture's last flush finds little left. Returns 0, 39 when the file cannot be
// opened, 6 for a missing buffer, 44 when a write fails; on failure the file, made for this
// picture by the header writer, is removed.
LXFileError WriteTiffBuffer(LXtiffFile& file, const wxString& path, const void* data,
                            std::int64_t length, int bytesPerSample, bool dropFourth,
                            bool shiftUp);

// Appends the picture data of a strip TIFF whose header was just written, in pieces, while the
// rest of the picture is still being made. Where the file system allows it, the pieces go to the
// disk directly in whole blocks, past the page cache: the processor neither copies 300 MB into
// the cache nor frees those pages again when the file is replaced later; elsewhere through the
// cache. Either way the file is flushed behind the writing (LXFlushBehind), so that the flush
// that puts the file in place waits only for the last pieces. The file's bytes are the same either
// way. The writer's own file is never removed here: the caller owns it (a temporary file it
// discards on failure).
// Tests make a write fail part-way through LXSetWriteFaultInjector, which is asked with the
// file's path before every piece.
class LXTiffDataStream {
public:
    // Bytes gathered for one direct write (a multiple of the block size).
    static constexpr std::size_t kDirectChunk = std::size_t{4} << 20;

    LXTiffDataStream() = default;
    ~LXTiffDataStream();
    LXTiffDataStream(const LXTiffDataStream&) = delete;
    LXTiffDataStream& operator=(const LXTiffDataStream&) = delete;

    // Opens path for appending: 0, or 39 when it cannot be opened. direct: write past the page
    // cache where the file system allows it.
    LXFileError Open(const wxString& path, bool direct = true);
    // Appends n bytes; false once a write has failed (later pieces are refused too).
    bool Append(const void* data, std::size_t n);
    // Closes the file: 0, or 44 when a write or the close failed (or it was never opened).
    LXFileError Close();
    // True when the pieces go to the disk directly.
    bool Direct() const { return m_direct >= 0; }

private:
    bool WriteDirect(std::size_t bytes);

    wxString m_path;
    int m_fd = -1;
    int m_direct = -1;      // the same file opened for direct writes, when allowed
    std::int64_t m_end = 0; // the file's length so far: where the next piece lands
    // Direct writes: the block-aligned buffer, the file offset of its first byte, bytes held.
    std::uint8_t* m_chunk = nullptr;
    std::int64_t m_chunkAt = 0;
    std::size_t m_held = 0;
    bool m_failed = false;
    std::unique_ptr<LXFlushBehind> m_flushBehind;  // flushes what is on its way to the disk
};

// Appends a block at the end of the file (`offset` is the end the caller computed; the block
// lands at the real end). Returns 0, 39, 6 for a missing block, or 44 when the write fails; a failed append cuts the
// file back to its former length so that what was there stays intact.
LXFileError AppendData(LXtiffFile& file, const wxString& path, const void* data,
                       std::int64_t offset, std::int64_t length);

// Creates a baseline strip TIFF for a developed picture (8- or 16-bit grey, RGB or LAB) and
// writes everything but the picture data: the directory, texts, resolution, IPTC block, EXIF
// directory and the ICC profile named in the header (looked up in profileFolder). The data
// offset goes to the header, to file.m_offsImage and to dataOffset when given. 0, 39 when the
// file cannot be created, 43 when a write fails (the file is then removed).
LXFileError WriteTiffHeader(LXtiffFile& file, const wxString& path, LXheader& header,
                            const wxString& profileFolder, std::int32_t* dataOffset);
// As WriteTiffHeader; `extra`, when given, may add tags to the first directory, or change the
// values of its tags, before it is laid out.
LXFileError WriteTiffHeader(LXtiffFile& file, const wxString& path, LXheader& header,
                            const wxString& profileFolder, std::int32_t* dataOffset,
                            const std::function<void(LXtagList&)>& extra);

// Appends the rows of an image: one plane from its sample buffer, three planes from its 24-bit
// buffer with blue and red exchanged per pixel (display buffers are blue-green-red); LAB pixels
// are kept L, a, b in memory and are written as they are. Rows lie
// buffer size / height apart. 0, 39, 6 for a missing buffer or another plane count, 44 when a
// write fails (the file is then removed).
LXFileError WritePictureRows(LXtiffFile& file, const wxString& path, const LXheader& header,
                             const LXimage& image);
