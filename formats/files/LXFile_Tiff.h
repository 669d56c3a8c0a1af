#pragma once
// LXtiffFile: the object through which every reader and writer of the image-file layer touches
// a file. It owns one C stream, knows the byte order of the processor and of the file, swaps
// 16- and 32-bit values when they differ, and records where the data of the tags that matter
// were found. The primitives return plain success flags and never report anything themselves;
// their callers turn failures into LXFileError codes.
//
// Writes are checked to the end: Write fails on a short write, and Close/CloseWith flush and
// close the stream and report a failure there too. A file that this object created anew ("wb")
// and that ends with a failure code is removed, so that no partial new file is left behind.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <wx/string.h>

#include "ground/records/LXPictureRecords.h"
#include "formats/files/LXFileError.h"

// Flash value of a picture header when the file gave none ("flash fired, compulsory" in EXIF
// terms, which no reader of this layer takes from a file without a Flash tag): the writers
// leave the tag out for it, so that a file without Flash gains none.
constexpr std::int16_t kLXexifNoFlash = 9;

struct LXrational {
    std::uint32_t numerator = 0;
    std::uint32_t denominator = 0;
};

struct LXsrational {
    std::int32_t numerator = 0;
    std::int32_t denominator = 0;
};

// Bytes of one value of a TIFF type (0 for an unknown type).
std::size_t LXTiffTypeSize(unsigned type);

// A TIFF compression scheme in the words its users know ("LZW", "Deflate", "PackBits"); 7 is
// lossless JPEG in a DNG and JPEG in any other TIFF. A scheme without a name is "method n".
std::string LXTiffCompressionName(std::uint32_t compression, bool dng);

// The most entries an EXIF directory is read with.
constexpr std::uint32_t kLXtiffMaxExifEntries = 4096;

// One 12-byte directory entry: tag, type and count in host order; the value field as stored
// (its numbers are taken with Get16/Get32, which know the file's byte order).
struct LXtiffEntry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::uint8_t value[4] = {};
    std::int64_t position = 0;  // of the entry in the file
};

// A directory as the file stores it: where it starts, its entries (12 bytes each, in the file's
// byte order) and, when the file holds them, the four bytes of the next-directory offset.
struct LXtiffStoredDirectory {
    std::uint32_t offset = 0;
    std::uint32_t count = 0;
    std::vector<std::uint8_t> entries;
    bool hasNext = false;
    std::uint8_t next[4] = {};
};

// Reads n bytes at a position of the file a directory is read from; false when it cannot.
using LXtiffReadAt = std::function<bool(std::int64_t position, void* buffer, std::size_t n)>;

// What the first directory gives both TIFF readers: the numbers they take as they stand and the
// entries they read further. Of a tag given twice the last entry counts; of the default crop the
// last entry whose two values can be read.
struct LXtiffDirectory {
    std::uint32_t subfileType = 0;
    std::uint32_t compression = 1;  // a directory without a Compression entry holds uncompressed data
    std::uint32_t photometric = 0;
    bool hasPhotometric = false;                // the directory gives PhotometricInterpretation
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t tileWidth = 0;
    std::int32_t tileHeight = 0;
    std::uint32_t exifOffset = 0;
    const LXtiffEntry* bits = nullptr;
    const LXtiffEntry* make = nullptr;
    const LXtiffEntry* model = nullptr;
    const LXtiffEntry* software = nullptr;
    const LXtiffEntry* xres = nullptr;
    const LXtiffEntry* yres = nullptr;
    const LXtiffEntry* strips = nullptr;
    const LXtiffEntry* stripCounts = nullptr;
    const LXtiffEntry* tileOffsets = nullptr;
    const LXtiffEntry* tileCounts = nullptr;
    const LXtiffEntry* iptc = nullptr;
    const LXtiffEntry* oldCrop = nullptr;       // 37405, the crop of older files
    const LXtiffEntry* scale = nullptr;         // 37406
    const LXtiffEntry* params = nullptr;        // 37407, the parameter record
    const LXtiffEntry* settings = nullptr;      // 37408, the files-and-folders record
    const LXtiffEntry* defaultScale = nullptr;  // 50718
    const LXtiffEntry* neutral = nullptr;       // 50728
    const LXtiffEntry* extraSamples = nullptr;  // 338
    const LXtiffEntry* sampleFormat = nullptr;  // 339
    bool haveCropOrigin = false;                // 50719
    std::uint32_t cropX = 0;
    std::uint32_t cropY = 0;
    bool haveCropSize = false;                  // 50720
    std::uint32_t cropWidth = 0;
    std::uint32_t cropHeight = 0;
};

class LXtiffFile {
public:
    LXtiffFile();
    ~LXtiffFile();
    LXtiffFile(const LXtiffFile&) = delete;
    LXtiffFile& operator=(const LXtiffFile&) = delete;

    // Opens the stream: "rb" when readOnly, else "a+b" for mode 1, "wb" for mode 0 and "r+b"
    // for other modes (2 for in-place updates). With readOnly and a size out-parameter the file
    // size is found and the stream put back at 0. An empty path returns false and leaves m_file
    // as it was.
    bool Open(const wxString& path, bool readOnly, int mode, std::int32_t* size = nullptr);
    // Flushes and closes the stream; false when the flush or close failed on a written stream.
    bool Close();
    // Closes and returns code. When code is 0 but closing a written stream failed, returns
    // writeFailCode instead. A file created by Open mode 0 is removed when the result is a
    // failure.
    LXFileError CloseWith(LXFileError code, LXFileError writeFailCode = LXFE_PICTURE_WRITE);
    // Keeps the file created by Open mode 0 even when CloseWith is given a failure (the caller
    // owns a file it goes on writing later).
    void KeepOnFailure() { m_created = false; }

    bool Seek(std::int64_t offset);
    std::int64_t Tell();
    bool Read(void* buffer, std::size_t n);
    bool ReadAt(std::int64_t offset, void* buffer, std::size_t n);
    bool Write(const void* data, std::size_t n);
    bool WriteAt(std::int64_t offset, const void* data, std::size_t n);

    // Byte-order rule: "II" sets m_order 1, "MM" 2, anything else is false (file type error);
    // then m_swap is set.
    bool SetByteOrder(const std::uint8_t mark[2]);

    std::uint16_t Swap16(std::uint16_t& v) const;
    std::int16_t Swap16(std::int16_t& v) const;
    std::uint32_t Swap32(std::uint32_t& v) const;
    std::int32_t Swap32(std::int32_t& v) const;
    // Values taken from bytes in the file's byte order (no alignment needed).
    std::uint16_t Get16(const std::uint8_t* p) const;
    std::uint32_t Get32(const std::uint8_t* p) const;

    // Numerator x * 100000 truncated, denominator 100000; x <= 0 (or NaN) leaves r unchanged.
    static void SetRational(double x, LXrational& r);
    static void SetRational(double x, LXsrational& r);
    // numerator / denominator; 0 when the denominator is 0.
    static double RationalValue(std::uint32_t numerator, std::uint32_t denominator);

    // Parses an EXIF directory held in memory: block[0..blockSize) is an APP1 payload that
    // begins with "Exif\0\0" and a TIFF header (offsets count from block position 6); the
    // directory of `count` entries starts at block position `first`. Byte order is the
    // object's (SetByteOrder). Every offset and count is checked against the block; entries
    // whose data lie outside are skipped. Returns false when the directory itself does not fit.
    bool ParseExifIfd(int count, LXheader::ExifBlock& exif, const std::uint8_t* block,
                      std::size_t blockSize, std::size_t first) const;
    // Takes the value of one EXIF entry (data: its bytes * count in the file's byte order).
    void ApplyExifEntry(unsigned tag, unsigned type, const std::uint8_t* data, std::size_t bytes,
                        LXheader::ExifBlock& exif) const;
    // True for the EXIF tags that the picture header keeps.
    static bool IsExifTag(unsigned tag);

    // The older strip reader. ReadHeader reads the first directory of a TIFF, DNG or ".zep"
    // file named by the picture into the header, with the private tags 37405 to 37408, the EXIF
    // directory and the IPTC block; pictures must be uncompressed strips (our own tiled DNGs are
    // accepted for header reads). A ".zep" file without tag 37407 (an older version) gets its
    // old parameter block converted, or default parameters, and default file names. Results: 0;
    // 1 byte order, or a DNG without tag 37407 (the TIFF/DNG reader takes those); 2 magic; 3 no
    // entries; 4 a compression other than none (nothing is shown: callers show the code); 5
    // strips that do not follow one another, a size beyond the header's fields; 39 open; 40 a
    // directory or strip table outside the file; 47 a file shorter than its picture.
    //
    // The pixel readers below need a successful ReadHeader on the same object (they use
    // m_offsImage and m_swap; 40 without one); each opens its file itself (39), closes it on
    // every path, refuses a missing buffer or one smaller than the picture (6) and tiled
    // pictures (4), and reports a failed read with 41.
    LXFileError ReadHeader(LXpicture& picture, LXheader& header);
    // What the first picture of a TIFF holds that the readers of developed pictures do not take
    // (they take uncompressed strips of 8- or 16-bit grey stored black as zero, and of 8-bit
    // RGB or CIELab with the three samples of a pixel together), in words that name it and what
    // is taken ("its pixels are indices into a colour palette (...)"); empty when the layout is
    // taken or the file's directory cannot be read (the readers' codes then tell).
    std::string DevelopedLayoutRefusal(const wxString& path);
    // The same for a file named by its path.
    LXFileError ReadStripHeader(const wxString& path, LXheader& header);
    // The samples of the file named by the image (else the picture) into its sample buffer,
    // which is allocated with the picture's size when the image has none. 16-bit samples are
    // brought into host order and, when the header's shifted-samples flag is set and the path
    // holds no "flat", shifted from 16 to 12 bits.
    LXFileError ReadStrips(LXpicture& picture, LXheader& header, LXimage& image);
    // Height rows of width 16-bit samples into a caller's buffer of capacityBytes.
    LXFileError ReadRawRows(const wxString& path, const LXheader& header, std::uint16_t* samples,
                            std::size_t capacityBytes);
    // A developed picture (grey 8/16 bits, RGB or LAB 24 bits, interleaved) of the file named by
    // the image into its buffer (grey: m_pixels, colour: m_colourPixels), rows placed buffer
    // size / height apart; colour rows become BGR unless keepRgb is set. 5 for other layouts.
    LXFileError ReadDevelopedPicture(const LXheader& header, LXimage& image, bool keepRgb);
    // n bytes at an offset of a named file, and n bytes at m_offsImage of a named file.
    LXFileError ReadFileBlock(const wxString& path, void* buffer, std::int64_t offset, std::size_t n);
    LXFileError ReadDataStart(const wxString& path, void* buffer, std::size_t n);

    // Directory helpers shared by both TIFF readers. They bound every offset and count by
    // m_fileSize (the size of the file being read, set by the readers after Open).
    //
    // The entry normaliser: tag, type and count of the 12 stored bytes in host order.
    void SwapEntry(const std::uint8_t raw[12], LXtiffEntry& entry) const;
    // The one reader of stored directories, for the readers and the in-place updaters alike:
    // the file is read through `read` and is fileSize bytes long.
    //
    // The header: its byte order becomes this object's; the first directory's offset. 0; 1
    // neither "II" nor "MM"; 2 another magic than 42; 40 a file shorter than its header, a read
    // that fails or a first directory before byte 8.
    LXFileError ReadTiffHeader(const LXtiffReadAt& read, std::int64_t fileSize, std::uint32_t& first);
    // The directory at offset, in one read when it has at most 96 entries. 0; 3 a directory
    // without entries; 40 a count or entries outside the file, more than maxEntries entries or a
    // read that fails. The next-directory offset is taken when the file holds its four bytes.
    LXFileError ReadStoredDirectory(const LXtiffReadAt& read, std::int64_t fileSize, std::uint32_t offset,
                                    LXtiffStoredDirectory& dir, std::uint32_t maxEntries = 0xFFFF) const;
    // The header and the first directory (the codes of both).
    LXFileError ReadFirstStoredDirectory(const LXtiffReadAt& read, std::int64_t fileSize,
                                         LXtiffStoredDirectory& dir);
    // The entries of a stored directory, normalised, with their positions in the file.
    std::vector<LXtiffEntry> DirectoryEntries(const LXtiffStoredDirectory& dir) const;
    // The first directory of the open file: byte order (1), magic (2), an empty directory (3),
    // anything that cannot be read or lies outside the file (40).
    LXFileError ReadDirectory(std::vector<LXtiffEntry>& entries);
    // The first directory of the open file (ReadDirectory's codes), with the file size, the
    // byte order and an orientation of 0 (until the directory gives one) in the header; every
    // data offset and the strip table the readers record are reset.
    LXFileError StartDirectory(std::vector<LXtiffEntry>& entries, LXheader& header);
    // Walks the first directory's entries (which must outlive dir) in file order. The header
    // takes compression (1 when there is none), photometric interpretation as its kind,
    // orientation, samples per pixel, planar configuration and resolution unit;
    // m_rowsPerStrip, m_stripByteCounts, m_offsIptc, m_offsScale, m_offsParam and m_offsFile
    // are set from their entries; everything else either reader takes goes into dir.
    void WalkDirectory(const std::vector<LXtiffEntry>& entries, LXtiffDirectory& dir, LXheader& header);
    // The picture the directory describes into the header: a reduced-resolution picture (a
    // preview whose full picture lies elsewhere) and sides outside 1 to 32,767 are 5; then width,
    // height, the whole picture as the crop when the directory gives no default crop size, and
    // the sample layout (TakeSampleLayout).
    LXFileError TakePictureGeometry(const LXtiffDirectory& dir, LXheader& header);
    // The entry's first value as a number (SHORT, LONG, BYTE).
    std::uint32_t EntryNumber(const LXtiffEntry& e) const;
    // Where the entry's value bytes lie: in the entry itself when they fit in four bytes (as
    // TIFF requires), else at the offset its value field holds.
    std::int64_t EntryDataPosition(const LXtiffEntry& e) const;
    // The value bytes cut to maxBytes; false when they lie outside the file.
    bool EntryBytes(const LXtiffEntry& e, std::vector<std::uint8_t>& out, std::size_t maxBytes);
    // The index-th value of a BYTE, SHORT or LONG entry.
    bool EntryNumberAt(const LXtiffEntry& e, std::size_t index, std::uint32_t& v);
    // Every value of a BYTE, SHORT or LONG entry, read in one request; false when the table
    // does not lie in the file.
    bool ReadEntryNumbers(const LXtiffEntry& e, std::vector<std::uint32_t>& out);
    // A text entry into a field of size bytes, cut so that the field ends with a NUL.
    bool ReadEntryText(const LXtiffEntry& e, char* field, std::size_t size);
    // 8 bytes in the file's byte order as numerator / denominator (0 for a zero denominator).
    double ReadRational(const std::uint8_t bytes[8]) const;
    // Bits per pixel from a BitsPerSample entry (samplesPerPixel 1 to 4): a count of 1 is the
    // bits of the whole pixel in this system's files (m_ourFile) and of every one sample in
    // other programs' files, as TIFF 6.0 reads it; a count of samplesPerPixel gives one value
    // per sample. 0 and out set; 40 when a value cannot be read; 5 for another count, a sample
    // of 0 or more than 32 bits, or bits that the samples do not share out evenly.
    LXFileError ReadBitsPerPixel(const LXtiffEntry& bits, int samplesPerPixel, std::int16_t& out);
    // Samples and bits per pixel of the header checked against each other and against what a
    // picture of this layer can hold (1 to 4 samples, 1 to 32 bits each), bytes per sample set:
    // 0, 40 (an unreadable BitsPerSample) or 5. A missing BitsPerSample gives 16 bits per
    // sample.
    LXFileError TakeSampleLayout(const LXtiffEntry* bits, LXheader& header);
    // True when the directory holds one of this system's private tags (37405 to 37408).
    static bool CarriesPrivateTags(const std::vector<LXtiffEntry>& entries);
    // The strip table (StripOffsets and StripByteCounts, found in any order) into
    // m_stripOffsets and m_stripCounts; m_offsImage, m_stripOffset and, for three or four
    // planes one after another, the plane offsets. A single strip without its byte count runs
    // to the end of the file; a byte count of zero holds nothing. 0; 40 a table outside the
    // file; 5 tables that disagree.
    LXFileError TakeStripTable(const LXtiffEntry& offsets, const LXtiffEntry* counts, const LXheader& header);
    // 0 when the strips hold imageBytes within the file, each byte of the file counted once
    // however many strips name it, else 47 (the file is shorter than its directory says).
    // Checked before any buffer for the picture is made.
    LXFileError CheckStripsHoldPicture(std::int64_t imageBytes) const;
    // The tile table of a tiled picture (tile sides and the two arrays, the grid of the picture
    // in tiles) into offsets and counts, one value per tile of the grid. In this system's files a
    // table of one tile may lie at the offset its entry holds (the earlier writer stored every
    // block at an offset): the tile's first bytes tell. 0; 40 a table that cannot be read or is
    // smaller than the grid.
    LXFileError TakeTileTable(const LXtiffEntry& offsets, const LXtiffEntry& counts, int tileWidth,
                              int tileHeight, int width, int height, std::vector<std::uint32_t>& tileOffsets,
                              std::vector<std::uint32_t>& tileCounts);
    // 0 when every tile starts within the file and the tiles' data can hold the picture: each
    // lossless-JPEG sample takes at least one bit, so tiles of n samples need n / 8 bytes of the
    // file, each byte counted once however many tiles name it, a zero byte count holding
    // nothing and one past the end what the file has; else 47. Checked before any buffer for
    // the picture is made.
    LXFileError CheckTilesHoldPicture(const std::vector<std::uint32_t>& tileOffsets,
                                      const std::vector<std::uint32_t>& tileCounts, std::int64_t samples) const;
    // Bytes [from, from + n) of the picture as its strips hold them one after another (the
    // stream must be open and m_stripOffsets filled); false when they lie outside the file.
    bool ReadPictureBytes(std::uint64_t from, void* out, std::size_t n);
    // Keeps the default crop within the picture; a crop of no size is the whole picture.
    static void ClampCropToPicture(LXheader& header);
    // Pixels per millimetre from an X/YResolution RATIONAL in inches (unit 2) or centimetres
    // (unit 3); other units give the value as it is. False when the value cannot be read.
    bool ReadResolution(const LXtiffEntry& resolution, int unit, double& out);
    // The EXIF directory at offset into the header's EXIF block (defaults only for offset 0).
    bool ReadExifIfd(std::uint32_t offset, LXheader& header);
    // The IPTC block of an entry (tag 33723) into the header's IPTC record; a block not
    // written in this system's way is ignored. False only when it lies outside the file.
    bool ReadIptc(const LXtiffEntry& e, LXheader& header);
    // The files-and-folders record of tag 37408 (count bytes at offset): a 1,086-byte block of
    // an older version is converted, any other is read straight (cut to the record); then the
    // version fix-up. False when the block lies outside the file or cannot be read.
    bool ReadFileSettings(std::int32_t offset, std::size_t count, LXheader& header);
    // The crop of tag 37405 of older files: four SHORTs (x, y, width, height) at its data.
    bool ReadOldCrop(const LXtiffEntry& e, LXheader& header);
    // A raw file of an older version (no tag 37407): the old parameter block at m_offsZeph (0:
    // none) and the calibration block behind the picture are converted when the file goes on
    // after the picture, else the record gets its defaults; then the orientation, the make and
    // model and the default file names. The stream must be open; m_offsImage set.
    void ReadOldVersionRecord(const wxString& path, LXheader& header);

    // Files of older versions: the old parameter block at m_offsZeph and the calibration block
    // at m_offsParam are turned into the header and its PMTRS_STX (which the header must hold).
    // The caller has the stream open and has set m_swap, m_offsZeph and m_offsParam; an
    // m_offsZeph of 0 means the file has no old block (the header then keeps the geometry,
    // orientation and model its directory gave). Returns 0,
    // or LXFE_FILE_ZEPH when the calibration block could not be read (its fields then stay 0).
    int ConvertOldParameters(LXheader& header);
    // Gives the header a zeroed PMTRS_STX (allocated when missing) with the geometry of the
    // default sensor type and the mosaic defaults.
    int SetDefaultParameters(LXheader& header);
    // The calibration block in its 8,380 and 10,688-byte layouts (chosen by the file size) and
    // in its 10,700-byte layout. Nothing happens when the header holds no PMTRS_STX.
    int ReadOldCalibration(LXheader& header);
    int ReadTaggedCalibration(LXheader& header);
    // Copies the part of text after its first 'V' into out (outSize bytes with the NUL); out
    // is empty when text holds no 'V'. text is read up to textSize bytes or its NUL.
    static void CopyAfterV(const char* text, std::size_t textSize, char* out, std::size_t outSize);
    // Byte swappers of the old block views and of the 8,380/10,688-byte calibration layouts.
    static void SwapOldBlock(std::uint8_t* view1);
    static void SwapOldGeometry(std::uint8_t* view2);
    static void SwapOldCalibration(std::uint8_t* block, std::size_t size);

    std::FILE* m_file = nullptr;
    std::int16_t m_cpu = 1;
    std::int16_t m_order = 1;
    std::uint8_t m_swap = 0;
    std::int32_t m_offsParam = 0;
    std::int32_t m_monochrome = 0;
    std::int32_t m_offsCrop = 0;
    std::int32_t m_offsScale = 0;
    std::int32_t m_offsFile = 0;
    std::int32_t m_stripCount = 0;
    std::int32_t m_offsRed = 0;
    std::int32_t m_offsGrn = 0;
    std::int32_t m_offsBlu = 0;
    std::int32_t m_offsImage = 0;
    std::int32_t m_offsCyn = 0;
    std::int32_t m_offsMag = 0;
    std::int32_t m_offsYel = 0;
    std::int32_t m_offsBlk = 0;
    std::int32_t m_offsZeph = 0;
    std::int32_t m_offsIcc = 0;
    std::int32_t m_offsIptc = 0;
    std::int32_t m_tagIptc = 0;
    std::int32_t m_stripOffset = 0;
    std::int32_t m_rowsPerStrip = 0;
    std::int32_t m_stripByteCounts = 0;
    std::int32_t m_orientation = 0;
    std::int32_t m_offsNeut = 0;
    std::vector<std::uint8_t> m_icc;  // ICC profile read from or to be written into the file
    std::int32_t m_iccSize = 0;
    // Set by the readers: the file carries this system's private tags, or is a ".zep" file.
    bool m_ourFile = false;
    // Every strip of the picture, as the directory gives them (filled by the readers).
    std::vector<std::uint32_t> m_stripOffsets;
    std::vector<std::uint32_t> m_stripCounts;
    // The directory gave no StripByteCounts: its single strip runs to the end of the file. A
    // count of zero in a table holds nothing.
    bool m_stripsToEnd = false;

protected:
    std::int32_t m_fileSize = 0;  // size of the file being read

private:
    wxString m_path;
    bool m_writing = false;  // the stream was opened for writing
    bool m_created = false;  // the stream created the file ("wb")
    bool m_writeFailed = false;
};

// Loads an ICC profile file through the program's one ICC reader (ReadIccProfileHeader): sets
// size to 0, checks the signature "acsp" at byte 36 and the big-endian size at byte 0, copies
// the 24 bytes at 12 into header when given, and when load is set reads the whole profile into
// profile. Returns 0 on success, -1 on any failure (the profile is then left empty).
int ReadIccProfileFile(const wxString& path, std::int32_t& size, std::uint8_t* header,
                       std::vector<std::uint8_t>* profile, bool load);
// Whether a loaded profile describes pictures of that many colour samples: a grey picture takes
// only a grey profile ("GRAY" at byte 16), an RGB one an RGB profile, a LAB one a LAB profile.
// Readers reject a picture tagged with a profile of another colour space.
bool LXIccFitsSamples(const std::vector<std::uint8_t>& profile, int samplesPerPixel, int kind);
