#pragma once
// LXtiffWriter: writes one picture (an LXheader and its 16-bit samples) as a little-endian
// TIFF/DNG file with one image directory: the tag directory with its EXIF directory and IPTC
// block, the two private records (tag 37407 the parameter record, tag 37408 the files-and-
// folders settings), and the samples as lossless-JPEG tiles (compression 7) or uncompressed
// strips.
//
// Writing takes two calls, WriteHeader then WritePicture, each of which opens and closes the
// file. Every write is checked; a failed write returns 43 (header) or 44 (picture) and removes
// the file that WriteHeader created. The writer works on its own deep copy of the header, so
// the caller's header is never changed.

#include <cstdint>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "ground/records/LXPictureRecords.h"
#include "formats/files/LXFile_Tiff.h"
#include "formats/files/LXTagList.h"

class LXtiffWriter : public LXtiffFile {
public:
    // samples may be null: WritePicture then takes the image's samples.
    LXtiffWriter(const LXheader& header, const std::uint16_t* samples, bool update);
    ~LXtiffWriter();

    // Writes the TIFF header, the directory and every tag's data. 0, 39 when the file cannot
    // be opened, 10 when the header has no parameter record, 43 when a write fails.
    LXFileError WriteHeader(const wxString& path);
    // Appends the samples: tiles for compression 7, else strips through WriteTiffBuffer (with
    // `shifted`: 12-bit samples shifted up to 16 bits). 0, 39, 6 without samples, 44 when a
    // write fails.
    LXFileError WritePicture(const wxString& path, LXimage* image, bool shifted);
    // The header copy's image byte count: after a tiled WritePicture, the file's end.
    std::int32_t ImageBytes() const { return m_header.m_imageBytes; }

    // The ICC profile that the file being replaced carries now. It is embedded when the header
    // names no profile that can be loaded for this picture (a header read back from its file
    // names none), so that rewriting a file never drops its profile.
    void KeepIccProfile(std::vector<std::uint8_t> profile) { m_keptIcc = std::move(profile); }

    // Tiles are coded on this many threads (0: all processors); the file is the same.
    void SetThreads(int threads) { m_threads = threads; }

    int TileWidth() const { return m_tileWidth; }
    int TileHeight() const { return m_tileHeight; }
    int TilesAcross() const { return m_tilesAcross; }
    int TilesDown() const { return m_tilesDown; }
    const LXtagList& Tags() const { return m_tags; }
    const std::vector<std::uint32_t>& TileOffsets() const { return m_tileOffsets; }
    const std::vector<std::uint32_t>& TileByteCounts() const { return m_tileByteCounts; }

    // Adds the EXIF entries of a header to a list; returns the directory's size in bytes.
    std::uint32_t BuildExifIfd(const LXheader& header, LXtagList& exif);
    // Builds the IPTC block from the header's IPTC record and adds entry 33723; nothing when
    // the header carries no IPTC record.
    void BuildIptcBlock(const LXheader& header);
    const std::vector<std::uint8_t>& IptcBlock() const { return m_iptc; }

private:
    enum class Kind { ThreeShot, TiffNamed, Monochrome, Cfa };
    void LoadIccProfile();
    LXFileError Fail(LXFileError code, const wxString& path);

    const std::uint16_t* m_samples;
    std::int16_t m_precision = 16;
    std::int32_t m_tileWidth = 0;
    std::int32_t m_tileHeight = 0;
    std::int32_t m_tilesAcross = 0;
    std::int32_t m_tilesDown = 0;
    std::int32_t m_bayerGreenSplit = 2000;
    std::vector<std::uint32_t> m_tileOffsets;
    std::vector<std::uint32_t> m_tileByteCounts;
    std::vector<std::uint8_t> m_iptc;
    std::vector<std::uint8_t> m_keptIcc;
    LXheader m_header;
    LXtagList m_tags;
    LXtagList m_exif;
    bool m_update;
    Kind m_kind = Kind::Cfa;
    int m_threads = 0;
    bool m_madeFile = false;
};

// The EXIF directory entries of a header (developed: the variant of the developed-picture
// writer, without the raw-file defaults). Flash 9 is the readers' "no flash value given" and is
// never written; TIFF files also leave out Flash 0, JPEG files (jpeg set) keep it. Returns the
// directory's size in bytes.
std::uint32_t LXBuildExifIfd(const LXheader& header, LXtagList& exif, bool developed, bool jpeg = false);
// The IPTC-IIM block of a header's IPTC record, padded with zeros to a multiple of four bytes;
// empty when the header carries no IPTC record or one with nothing in it (no text, keyword or
// urgency to write). Empty keywords are left out, urgency only 1-9.
std::vector<std::uint8_t> LXBuildIptcBlock(const LXheader& header);
// Adds tag 33432, the picture's rights notice: the header's rights text, else the copyright of
// its IPTC record (File Info's "Copyright"), else "Zephra".
void LXAddRightsNotice(const LXheader& header, LXtagList& tags);

// True when the path's extension is ".tif" or ".tiff" (any case): such raw files are written
// as plain TIFF without the colour-filter tags.
bool LXIsTiffNamed(const wxString& path);
