#pragma once
// The in-memory records of one picture: its header (LXheader), image buffers (LXimage), crop
// rectangle (LXcropRect), the open-picture record (LXpicture), and the capture record (LXcapture)
// made of a picture and its capture settings (LXcaptureSettings).
//
// The records are plain structures packed on 2-byte boundaries (the header holds raw copies of
// the stored settings blocks, which themselves have no padding). Every pointer field either owns
// its block (freed by the record's clear or destroy operation) or is marked as a reference.
// Copies are deep only through the CopyFrom operations; the implicit copies are deleted so that
// no owned block is ever freed twice.
//
// Narrow texts in the fixed fields are UTF-8 (platform/LXNarrowText.h).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ground/records/LXFileSettings.h"
#include "ground/records/LXIptcMeta.h"

class wxString;

struct PMTRS_STX;  // the 12,664-byte parameter and develop-settings record (records/PMTRS_STX.h)
struct LXpicture;

// Size of the parameter record that a header owns.
constexpr std::size_t kLXparamsSize = 12664;
// Sizes of the stored blocks that a header holds by value.
constexpr std::size_t kLXiptcMetaSize = 3486;
constexpr std::size_t kLXfileSettingsSize = 14516;
constexpr std::size_t kLXexifBlockSize = 1164;

// Allocates a parameter record that a header can own: a copy of source, or zero-filled.
PMTRS_STX* LXNewParams(const PMTRS_STX* source = nullptr);
// Frees a record made by LXNewParams (null is allowed).
void LXFreeParams(PMTRS_STX* params);

// Image-file layer code for a buffer that cannot be had (short memory).
constexpr std::int32_t kLXmemoryError = 6;

#pragma pack(push, 2)

// Windows-style bitmap description used by the display renderers: a 40-byte header and a
// 256-entry palette.
struct LXbitmapInfoHeader {
    std::uint32_t biSize;
    std::int32_t biWidth;
    std::int32_t biHeight;
    std::uint16_t biPlanes;
    std::uint16_t biBitCount;
    std::uint32_t biCompression;
    std::uint32_t biSizeImage;
    std::int32_t biXPelsPerMeter;
    std::int32_t biYPelsPerMeter;
    std::uint32_t biClrUsed;
    std::uint32_t biClrImportant;
};
static_assert(sizeof(LXbitmapInfoHeader) == 40);

struct LXrgbQuad {
    std::uint8_t blue, green, red, reserved;
};

struct LXbitmapInfo {
    LXbitmapInfoHeader header;
    LXrgbQuad colors[256];
};
static_assert(sizeof(LXbitmapInfo) == 1064);

// A crop rectangle with the full picture size and the orientation it is given in.
// Orientation codes: 0 upright, 1 a quarter turn counter-clockwise, 2 a quarter turn clockwise,
// 4 a half turn.
struct LXcropRect {
    std::int16_t m_x = 0;
    std::int16_t m_y = 0;
    std::int16_t m_width = 0;
    std::int16_t m_height = 0;
    std::int16_t m_fullWidth = 0;
    std::int16_t m_fullHeight = 0;
    std::uint16_t m_orientation = 0;

    // Upright picture coordinates -> coordinates of the picture shown in its orientation.
    void Rotate();
    // The reverse of Rotate.
    void Unrotate();
};
static_assert(sizeof(LXcropRect) == 14);

// The picture header.
struct LXheader {
    // The EXIF block: filled and written by the image readers and writers; its size field in
    // the header (m_exifSize) set to sizeof(ExifBlock) marks it as filled.
    struct ExifBlock {
        std::int16_t m_exifColorSpace;
        std::uint16_t m_exifPixelX;
        std::uint16_t m_exifPixelY;
        char m_exifDateTimeOriginal[20];
        char m_exifDateTimeDigitized[20];
        char m_exifSubSecOriginal[8];
        char m_exifSubSecDigitized[8];
        std::uint16_t m_exifIso;
        std::int16_t m_exifFlash;
        std::int32_t m_exifUniqueId;
        double m_exifExposureTime;
        double m_exifFNumber;
        double m_exifMaxAperture;
        char m_exifSpectralLighting[1024];  // EXIF tag 34852: the lighting of the shot
        std::int16_t m_exifFocalLength;
        std::int16_t m_exifSensingMethod;
        std::int16_t m_exifSensingMethod2;
        std::uint8_t m_exifReserved[40];
    };

    std::int16_t m_kind;              // photometric: 1 grey, 2 RGB, 8 CIELab
    std::int16_t m_planar;            // TIFF planar configuration (1 interleaved)
    std::int16_t m_layoutFlag;        // 1 after Init
    std::int16_t m_byteOrderDiffers;  // set by the TIFF reader
    std::int16_t m_compression;       // TIFF compression code (1 none, 7 lossless-JPEG tiles)
    std::int16_t m_readerWord;        // cleared by Init and by the TIFF reader
    std::int16_t m_samplesPerPixel;
    std::int16_t m_bitsPerPixel;      // all samples together
    std::int16_t m_bytesPerSample;
    std::int16_t m_resolutionUnit;    // TIFF resolution-unit code as read
    double m_xResolution;             // pixels per millimetre
    double m_yResolution;
    std::int16_t m_width;
    std::int16_t m_height;

    // Descriptive fields of the file side.
    std::int32_t m_shotTime;          // capture time, seconds since 1970 (low 32 bits)
    char m_model[128];
    char m_make[16];
    char m_rights[64];                // rights notice (TIFF tag 33432)
    char m_software[34];
    std::uint8_t m_flattened;         // the picture is a flattened one
    std::uint8_t m_shiftedSamples;    // 16-bit samples shifted right by 4 on reading
    char m_iccProfileName[36];        // file name of the ICC profile to embed
    std::int16_t m_spareWords[3];     // carried and compared, not interpreted here
    std::int32_t m_iptcSize;          // 3,486 when the IPTC block is held
    std::int32_t m_exifSize;          // sizeof(ExifBlock) when the EXIF block is filled
    std::int32_t m_settingsSize;      // 14,516 when the files settings are held
    ExifBlock m_exif;

    std::int16_t m_cropX;             // default crop origin and size
    std::int16_t m_cropY;
    std::int16_t m_cropWidth;
    std::int16_t m_cropHeight;
    float m_scale;
    std::int16_t m_orientation;       // 0 upright, 1, 2 quarter turns, 4 half turn
    std::int32_t m_dataOffset;        // where the picture data starts in its file
    std::int32_t m_fileSize;
    std::int32_t m_imageBytes;
    std::int16_t m_hasParams;         // 1 when the file carried a parameter record
    void* m_pixelBuffer;              // reference, never freed here; cleared by FreeOwned
    union {
        std::int32_t m_extraSize;     // byte size of m_extra
        std::int32_t m_iccSize;       // the extra block holds an embedded ICC profile
    };
    PMTRS_STX* m_params;              // owned, or null
    // The IPTC record and the files-and-folders settings in force when the picture was made;
    // the settings' path fields name the picture's derived files.
    LXiptcMeta m_iptc;
    LXfileSettings m_fileSettings;
    union {
        std::uint8_t* m_extra;        // owned extra data block of m_extraSize bytes, or null
        std::uint8_t* m_icc;
    };

    LXheader() { Zero(); }
    ~LXheader() { FreeOwned(); }
    LXheader(const LXheader&) = delete;
    LXheader& operator=(const LXheader&) = delete;

    // Prepares a fresh header for one plane of 16-bit samples. Owned blocks are freed first.
    void Init(std::int16_t width, std::int16_t height);
    // Every byte becomes zero; pointers become null without being freed.
    void Zero();
    // Sets width, height, crop size and the byte count (width x height x 2).
    void SetSize(std::int16_t width, std::int16_t height);
    // Copies every field of source and gives this header its own copies of the source's
    // parameter record and extra block. This header's previous blocks are freed first.
    void CopyFrom(const LXheader& source);
    // Takes every field of source with its parameter record and extra block (no copy of either:
    // a header made on another thread is installed without new memory); source is left zeroed.
    // This header's previous blocks are freed first.
    void TakeFrom(LXheader& source);
    // Frees the parameter record and the extra block; clears the pixel-buffer reference.
    void FreeOwned();
    // Number of the first field in which this header and other differ (0 when none), with both
    // values as text. Field numbers: 1-32 header, 35-61 IPTC, 62-76 EXIF. (File services.)
    int Compare(const LXheader& other, wxString& textThis, wxString& textOther) const;
};

// One image and its pixel buffers.
struct LXimage {
    char m_name[256];                 // path of the picture whose pixels it holds
    std::int16_t m_samplesPerPixel;
    std::int16_t m_bits;              // 8 grey, 24 colour for display images
    std::int16_t m_bytesPerSample;
    std::int16_t m_plane;             // which of several frames in m_pixels is shown
    std::int16_t m_width;
    std::int16_t m_height;
    std::int16_t m_kind;              // the header's photometric kind
    std::int16_t m_cropX;
    std::int16_t m_cropY;
    std::int16_t m_cropWidth;
    std::int16_t m_cropHeight;
    LXcropRect m_cropRect;            // crop in force for a display image
    std::int16_t m_visX0;             // visible rectangle, inclusive
    std::int16_t m_visY0;
    std::int16_t m_visX1;
    std::int16_t m_visY1;
    std::int16_t m_step;              // renderers' sampling step
    std::int16_t m_zoom;              // renderers' replication
    std::int16_t m_orientation;
    std::int16_t m_sampleStep;        // sampling step of the fitted live view
    std::int16_t m_frameCount;        // live frames copied since set-up
    std::int32_t m_colourBytes;
    std::int32_t m_pixelBytes;
    std::uint8_t* m_colourPixels;     // owned: interleaved samples (24-bit BGR for display)
    std::uint8_t* m_pixels;           // owned: plane samples (8-bit grey or 16-bit samples)
    std::uint8_t* m_third;            // owned: used by other parts, freed here
    LXbitmapInfo* m_bitmapInfo;       // owned, or null

    // Every field zero; unless noBitmapInfo, a grey bitmap info is allocated.
    explicit LXimage(bool noBitmapInfo = false);
    ~LXimage() { Clear(); }
    LXimage(const LXimage&) = delete;
    LXimage& operator=(const LXimage&) = delete;

    // Empties the name, frees every buffer and the bitmap info; geometry stays.
    void Clear();
    // Deep copy of name, geometry and both pixel buffers (not the third buffer nor bitmap info).
    void CopyFrom(const LXimage& source);
    // Name and geometry as CopyFrom, own pixel buffers freed, no pixels copied.
    void CopyLayout(const LXimage& source);
    // Exchanges everything except the third buffer.
    static void Swap(LXimage& first, LXimage& second);
    // Fills the bitmap info for drawing; returns its image byte size.
    std::int32_t SetupBitmapInfo(bool forceGrey);
    // True when this image holds the pixels of the picture's file at its header's geometry.
    bool MatchesPicture(const LXpicture& picture) const;
    // Set-ups from a header: 0, or kLXmemoryError when free memory is short.
    std::int32_t SetupFromHeader(const LXheader& header, bool padRows, bool allocate);
    std::int32_t SetupFromHeaderPlanes(const LXheader& header, bool padRows, bool allocate);
    std::int32_t SetupDisplay(const LXheader& header, LXcropRect* crop, bool padRows);
    // The reduced working copy of a picture (three 16-bit samples per pixel).
    void InitFromPicture(const LXpicture& picture);
    // A 640 x 480 grey placeholder.
    void SetupPlaceholder();

    std::uint16_t* Samples16() { return reinterpret_cast<std::uint16_t*>(m_pixels); }
    const std::uint16_t* Samples16() const { return reinterpret_cast<const std::uint16_t*>(m_pixels); }

private:
    void FreeImageBuffers();
    void ZeroGeometryOnFailure();
    // Frees the buffers and takes size, sample layout, crop and the whole visible rectangle
    // from the header (step 1); orientation and kind are left to the caller.
    void TakeHeaderGeometry(const LXheader& header);
};

// Turns a developed CIELAB picture (8 bits, three samples, rows without padding) into Adobe RGB
// in place; throws std::runtime_error when it cannot. The converter lives above the records and
// is handed in by the caller.
using LXLabToRgb = void (*)(LXimage& source);

// The images that show the current picture and how they show it: what the view services write
// into and read their sizes from. The caller hands in its own (the application's on the GUI
// thread).
struct LXViewImages {
    LXimage* preview = nullptr;      // the preview mosaic of the current raw picture
    LXimage* display = nullptr;      // the current picture developed at view size
    LXimage* develop = nullptr;      // the current picture at full resolution
    LXcropRect* geometry = nullptr;  // the view rectangle
    std::int16_t side = 0;           // the view's side
    std::int16_t greyView = 0;       // non-zero: views are grey
    std::int16_t thumbSide = 0;      // the thumbnail's side
    std::int32_t backMode = 0;       // replaces a diagnostic picture's byte selection when non-zero
    LXLabToRgb labToRgb = nullptr;   // for LAB pictures
    // The channel a raw picture's view holds in its grey buffer, which the view shows while a
    // separation is chosen: 0 and 4 luminance, 1 red, 2 green, 3 blue.
    std::int16_t separation = 0;
};

// One open picture.
struct LXpicture {
    std::uint8_t m_type;              // carried for its users
    std::uint8_t m_state;             // carried for its users; cleared by the lister and undelete
    std::int16_t m_word;              // carried for its users
    LXheader m_header;
    char m_path[256];                 // full file path
    char m_folder[128];               // folder of the file, with its trailing separator
    union {
        char m_fileName[64];          // file name with its extension
        char m_name[64];
    };
    char m_extension[8];              // text after the last "." of the file name
    char m_text[32];
    std::int16_t m_captureNumber;
    char m_linkedPath[256];           // a second file that belongs to the picture
    std::int16_t m_previewWidth;      // reduced display preview after orientation
    std::int16_t m_previewHeight;
    std::int32_t m_reducedBytes;      // reduced working copy of the samples
    std::int16_t m_reducedWidth;
    std::int16_t m_reducedHeight;
    LXimage m_display;
    std::int16_t m_thumbStep;
    std::int16_t m_thumbExtent;
    std::int32_t m_thumbBytes;
    std::uint8_t* m_thumbnail;        // owned square RGB thumbnail, or null
    std::int16_t m_word2;             // carried for its users
    union {
        std::int16_t m_marked;        // non-zero: selected for a multi-picture command
        std::int16_t m_selected;
    };
    std::uint8_t m_paintByte;         // read by the thumbnail painter
    std::uint8_t m_byte2;
    LXimage* m_frameImage;            // full captured frame: a reference inside an LXcapture,
                                      // owned in a copy made by CopyFrom
    std::int16_t m_sourceCaptureNumber;

    LXpicture();
    ~LXpicture();
    LXpicture(const LXpicture&) = delete;
    LXpicture& operator=(const LXpicture&) = delete;

    // Empties the record (frees the display image's buffers).
    void Reset();
    // Deep copy of source into this (normally fresh) record.
    void CopyFrom(const LXpicture& source);
    // Frees the thumbnail pixels.
    void FreeBuffer();
    // The header of the picture's view, reduced by the factor that brings its larger side to
    // largestSide (returned, at least 1): grey (8 bits) when either grey flag is set, else RGB
    // (24 bits); turned by the orientation, whose size is also stored as the picture's preview
    // size. The crop is the picture's divided by the factor.
    int SetupPreview(LXheader& preview, int grey, std::int16_t greyView, std::int16_t largestSide);
    // The view of a developed picture (8- or 16-bit grey, RGB or LAB) sampled from its pixels
    // (source) into view, turned by its orientation, and its thumbnail. viewRect is the caller's
    // view rectangle (the view fills it when its x is negative). The view side, grey-view switch,
    // thumbnail side and LAB converter are given, so that a worker thread reads no shared state;
    // the short form takes them from the images' settings. Throws std::runtime_error.
    void MakeView(LXimage& source, LXimage& view, LXcropRect* viewRect, std::int16_t side,
                  std::int16_t greyView, std::int16_t thumbSide, LXLabToRgb labToRgb);
    void MakeView(LXimage& source, LXimage& view, const LXViewImages& images);
    // Makes the view of a freshly captured picture and puts both into the images' display
    // (source into the develop image, the view into the display image). Throws what MakeView
    // throws.
    void ShowView(LXimage& source, const LXViewImages& images);

    std::string NamePrefix() const;   // UTF-8
    std::int32_t NameNumber() const;
    bool IsFlattened() const;
    bool IsRawOrFlattenedTiff() const;
    bool IsPlainTiff() const;
};

// The capture half of an LXcapture.
struct LXcaptureSettings {
    union {
        std::int16_t m_captureNumber;
        std::int16_t m_liveIndex;     // live focus: index of the newest live buffer
    };
    std::int16_t m_camera;            // which camera-back record the capture uses
    std::int16_t m_iso;
    std::int16_t m_binX;              // at least 1
    std::int16_t m_binY;
    std::int32_t m_exposure;          // integration time reported with the frame
    std::int32_t m_libraryValue;      // second value reported with the frame
    std::int32_t m_receivedTime;      // seconds since 1970, low 32 bits
    std::int16_t m_received;          // 0 queued, 1 frame arrived
    std::int16_t m_adaptiveDark;      // capture-mode flags: either asks for the reduced frame size
    std::int16_t m_altDarkMode;
    std::int16_t m_timedShutter;      // the camera library times the exposure itself
    std::int32_t m_shutterMs;
    std::int16_t m_result;            // completion code of the frame
    std::int16_t m_liveValue;
    std::int16_t m_skipExposureQuery;
    std::int16_t m_frameCount;
    LXimage* m_frame;                 // owned: receives the frame
    void* m_request;                  // owned by the camera glue
    void* m_completion;               // owned by the camera glue

    LXcaptureSettings();
    ~LXcaptureSettings();
    LXcaptureSettings(const LXcaptureSettings&) = delete;
    LXcaptureSettings& operator=(const LXcaptureSettings&) = delete;
};

// One queued or received capture.
struct LXcapture {
    LXpicture m_picture;
    LXcaptureSettings m_settings;
    std::int16_t m_listIndex = 0;     // position in the capture list when appended

    LXcapture() = default;
    // The settings are destroyed before the picture part; the picture part never frees the
    // settings' frame image.
    ~LXcapture() { m_picture.m_frameImage = nullptr; }
    LXcapture(const LXcapture&) = delete;
    LXcapture& operator=(const LXcapture&) = delete;
};

#pragma pack(pop)

static_assert(sizeof(LXheader::ExifBlock) == kLXexifBlockSize);
static_assert(sizeof(LXheader) == 19564);
static_assert(sizeof(LXimage) == 350);
static_assert(sizeof(LXpicture) == 20708);
static_assert(offsetof(LXheader, m_xResolution) == 20);
static_assert(offsetof(LXheader, m_model) == 44);
static_assert(offsetof(LXheader, m_exif) == 342);
static_assert(offsetof(LXheader, m_cropX) == 1506);
static_assert(offsetof(LXheader, m_params) == 1546);
static_assert(offsetof(LXheader, m_iptc) == 1554);
static_assert(sizeof(LXiptcMeta) == kLXiptcMetaSize);
static_assert(sizeof(LXfileSettings) == kLXfileSettingsSize);
static_assert(offsetof(LXheader, m_iptc) + kLXiptcMetaSize == offsetof(LXheader, m_fileSettings));
static_assert(offsetof(LXheader, m_extra) == 19556);
static_assert(offsetof(LXpicture, m_header) == 4);
static_assert(offsetof(LXpicture, m_path) == 4 + sizeof(LXheader));
static_assert(offsetof(LXpicture, m_frameImage) == 20698);

// Name tests (narrow text of a file name with its extension).
struct LXflattenedSplit {
    std::string base;        // the name before its last "." (empty without "."), ending removed
    bool flattened = false;  // it ended in "_F", "(F)" or "_FF"
};
LXflattenedSplit SplitFlattenedName(std::string_view name);
bool IsFlattenedName(std::string_view name);
bool IsTiffExtension(std::string_view extension);
struct LXnameNumberSplit {
    std::string prefix;
    std::string number;
};
LXnameNumberSplit SplitNameNumber(const LXpicture& picture);
