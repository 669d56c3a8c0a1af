#pragma once
// LXtiffReader: reads TIFF and DNG files, this system's and other programs' (little- and
// big-endian, strips or lossless-JPEG tiles), into a picture header with its parameter record
// (tag 37407) and files-and-folders settings (tag 37408), and reads their samples. UpdateHeader
// rewrites the values that change after capture (files/LXHeaderUpdate.h).
//
// Every offset, count and size taken from a file is checked against the file and against the
// field it fills: texts and records are cut to their fields, a tile table smaller than the tile
// grid or a picture larger than the buffer is an error code, never an over-read.

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "ground/records/LXIptcMeta.h"
#include "ground/records/LXPictureRecords.h"
#include "formats/files/LXFileRanges.h"
#include "formats/files/LXFile_Tiff.h"
#include "formats/files/LXForeignDng.h"

class LXtiffReader : public LXtiffFile {
public:
    explicit LXtiffReader(const wxString& path, std::uint16_t* samples = nullptr);
    ~LXtiffReader();

    // Fills the header from the file's first directory. 0; 1 byte order or a LAB picture; 2
    // magic; 3 no entries; 5 a layout this layer does not hold (a reduced-resolution first
    // picture such as the preview most cameras' DNGs begin with, tiles of uncompressed samples,
    // samples and bits per pixel that do not fit together); 15 a DNG of other origin: one that
    // carries DefaultScale or none of this system's private tags (no failure); 39 open; 40 a
    // read or an extension that is neither DNG nor TIFF, or a value outside the file; 47 a file
    // whose strips or tiles cannot hold the picture its directory declares (so no caller makes
    // a buffer for it). Make and model are assigned from the sensor size (LXassignModel).
    // ".zep" files are read by the older strip reader (LXtiffFile::ReadHeader), whose result is
    // returned; ReadPicture and ReadSamples then read their strips.
    LXFileError ReadHeader(LXpicture& picture, LXheader& header);
    LXFileError ReadHeader(LXheader& header);
    // Reads the samples into the image's sample buffer (or the buffer given at construction),
    // which must hold at least the picture: 0, 6 when the buffer is missing or too small, 41 a
    // read, 5 a layout this reader does not take, 100 damaged tile data (the tiles before the
    // damaged one stay in the picture). Needs a successful ReadHeader first. ReadPicture shifts
    // 16-bit strip samples right by 4 when the picture's header asks for it (m_shiftedSamples),
    // unless the path names a flat field, and brings the picture of a DNG of other origin into
    // 16-bit words of this system's 12-bit range above black (ForeignColour); ReadSamples hands
    // out the samples as the file holds them.
    LXFileError ReadPicture(LXpicture& picture, LXimage& image);
    LXFileError ReadSamples(std::uint16_t* samples, std::size_t capacityBytes);
    // What ReadSamples would say of the layout alone, so that callers refuse a picture before
    // they make its buffer: 0; 40 without a header; 4 strips compressed by another program; 5
    // samples this reader does not take (tiles other than one 16-bit sample per pixel, strips
    // other than 8 or 16 bits per sample, a DNG of other origin whose tags ask for what is not
    // taken: Refusal names it).
    LXFileError SampleLayoutCode() const;
    // Why the last ReadHeader found the picture unreadable, in words that name what the file
    // holds that is not taken ("its samples are compressed with Deflate (...)"); empty otherwise.
    const std::string& Refusal() const { return m_refusal; }
    // True when the last ReadHeader took a DNG of other origin by its own colour tags: its
    // record holds develop settings made from them (LXForeignDevelopSettings), its header gives
    // 16-bit samples, and ReadPicture hands them out in this system's 12-bit range above black.
    bool ForeignColour() const { return m_foreignColour; }

    // Rewrites orientation, resolution, the two private records, the default crop and the
    // white balance of an existing file through the safe header update (LXApplyHeaderEdit): in
    // place when every value fits the slot the file holds for it; a private record larger than
    // its old slot (an older file's) goes behind the file's end in a copy that replaces the file
    // once its header reads back. Values without an entry are not added. 0; 1, 2, 3, 39, 40 of
    // the directory; 5 a file whose parts share bytes (LXRefuseSharedLayout); LXApplyHeaderEdit's
    // codes. The file is unchanged on every failure.
    LXFileError UpdateHeader(const wxString& path, const LXheader& header);

    // The ICC profile embedded in the file (tag 34675) into profile, which is emptied first:
    // true when the file carries one.
    bool ReadEmbeddedProfile(std::vector<std::uint8_t>& profile);

    // Tiles are decoded on this many threads (0: as many as the processors this process may
    // run on).
    void SetThreads(int threads) { m_threads = threads; }
    bool Tiled() const { return m_tiled; }
    // Where the picture data end in the file after ReadHeader: the end of the last tile or
    // strip (0 before a header was read).
    std::int64_t PictureDataEnd() const;
    // Why the last ReadHeader refused the file with 5 because two of its parts share bytes (a
    // strip or tile running into the header, the directory, a private record or another strip
    // or tile); empty otherwise.
    const std::string& Overlap() const { return m_overlap; }
    // The whole layout an in-place update relies on, read from the file (ReadHeader included):
    // the header, the first directory and the EXIF directory it names (each with its
    // next-directory offset), every value either stores outside its entries (the two private
    // records among them), and the picture's strips or tiles (as the reader takes them, else as
    // the directory gives them). The first two of those parts that share a byte ("the value of
    // tag 282 at 2 and the header at 0"); empty when no two do, or when the file has no
    // directory to read (the updates refuse such a file on their own).
    std::string LayoutOverlap();

private:
    // What the older strip reader leaves after a ".zep" header: one run of contiguous strips.
    void TakeStripHeader(const LXheader& header);
    // A DNG of other origin whose picture LXReadForeignRaw reads (LXForeignRaw): its active area
    // as the picture, its parts as the strips.
    void TakeForeignRawParts(LXheader& header);
    // The picture's strips or tiles as the tables taken so far hold them.
    std::vector<LXFileRange> PictureParts() const;
    // For strips or tiles that cannot hold the picture (rc): 5 with the overlap named when two
    // of them share bytes (which they then hold once), else rc.
    LXFileError SharedPictureBytes(LXFileError rc);

    wxString m_readerPath;
    std::vector<std::uint32_t> m_tileOffsets;
    std::vector<std::uint32_t> m_tileByteCounts;
    std::uint32_t m_tileCount = 0;
    std::int32_t m_tileWidth = 0;
    std::int32_t m_tileHeight = 0;
    std::int32_t m_imageWidth = 0;
    std::int32_t m_imageHeight = 0;
    bool m_tiled = false;
    std::uint16_t* m_samples;
    int m_samplesPerPixel = 1;
    int m_bitsPerSample = 16;
    std::int64_t m_imageBytes = 0;
    int m_threads = 0;
    int m_compression = 1;  // of the file whose header was read; strips are read only uncompressed
    bool m_headerRead = false;
    std::string m_overlap;
    std::string m_refusal;
    LXForeignDngColour m_foreign;
    bool m_foreignColour = false;
};

// The one check of every in-place update of a TIFF or DNG file (UpdateHeader, UpdateZephParam,
// SetTiffOrientation), made before it writes a byte: true when two parts of the file's layout
// share bytes (LXtiffReader::LayoutOverlap), so that a value written into its slot would land
// on another part; the refusal then goes to the toolkit's log as a warning that names the file
// and the two parts.
bool LXRefuseSharedLayout(const wxString& path);

// The IPTC-IIM block of a TIFF (tag 33723) or JPEG file back into the IPTC record: the text
// datasets this system writes, urgency and up to twelve keywords. Each text is cut to its field.
// False when the block does not start with an IIM dataset.
bool LXParseIptcBlock(const std::uint8_t* block, std::size_t size, LXiptcMeta& record);

// Size of the files-and-folders block of older versions (tag 37408 with count 1,086).
constexpr std::size_t kLXoldFileSettingsSize = 1086;
// Converts an older 1,086-byte files-and-folders block into the current 14,516-byte record:
// texts up to their terminating zero, cut so that each destination field ends with a zero;
// numbers and flags to their new places. The rest of the record is left as it was.
void ConvertOldFileSettings(const std::uint8_t* block, std::uint8_t* settings);
