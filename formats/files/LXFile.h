#pragma once
// File services: the entry points through which the rest of the program reads and writes
// picture files. Each service builds the right file object for one call, runs it and passes
// its LXFileError back unchanged; nothing stays open between calls. Writing services check the
// free disk space first (46 without touching the file). No service shows a window: callers on
// the GUI thread show the codes with ShowFileError.

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "ground/records/LXMemoryGate.h"
#include "ground/records/LXPictureRecords.h"
#include "formats/files/LXFileError.h"
#include "formats/processing/LXPreview.h"
#include "formats/processing/LXlutBlock.h"

class LXFile {
public:
    // The working, colour and tone folders, the thumbnail size, the view side and the grey-view
    // switch, given by the caller (worker threads pass their own copies). views are the images
    // the view services show the current picture in; without them those services fail. The
    // application's values and images come with LXApp::FileServices (GUI thread).
    LXFile(const wxString& workingFolder, const wxString& colorFolder, const wxString& toneFolder,
           std::int16_t thumbSide, std::int16_t previewSide, std::int16_t greyView,
           const LXViewImages& views = {});

    // Reading. Each returns 6 without its records; DNG files go through the reader that takes
    // tiled files, other files (TIFF, ".zep") through the older strip reader. The camera model is
    // assigned from the sensor size after each header read.
    //
    // The header of the picture's file into its header (40 without a header record).
    LXFileError ReadHeader(LXpicture* picture, LXheader* header);
    LXFileError ReadHeader(LXpicture* picture) { return ReadHeader(picture, picture ? &picture->m_header : nullptr); }
    // Header and samples of a raw picture; the image is set up from the header and named with
    // the path.
    LXFileError ReadPicture(LXpicture* picture, LXimage* image);
    // Header and the one-plane 16-bit samples of a calibration file (dark frames, gain maps)
    // into the caller's buffer of capacityBytes; a picture larger than the buffer gives 6.
    LXFileError ReadRawData(LXpicture* picture, std::uint16_t* buffer, std::size_t capacityBytes);
    // A developed picture: grey of 8 or 16 bits, RGB or LAB of 24 bits (anything else: 5). The
    // image is set up with the header's plane layout (rows padded to 768 bytes when asked);
    // colour rows arrive blue-green-red as the display buffers keep them, LAB as stored.
    LXFileError ReadDeveloped(LXpicture* picture, LXimage* image, bool padRows);
    // A JPEG into the picture's header and the image; with padRows the rows are laid out padded
    // to multiples of 768 bytes afterwards.
    LXFileError ReadJpeg(LXpicture* picture, LXimage* image, bool padRows);

    // Writing. Every write but WriteRawData checks the free disk space first (46, no file made).
    //
    // A developed picture as strip TIFF (free space: twice the image bytes).
    LXFileError WriteTiff(const wxString& path, LXheader* header, LXimage* image);
    // A developed picture as JPEG; with padRows the image's padded rows are packed first.
    LXFileError WriteJpeg(const wxString& path, LXheader* header, LXimage* image, int level, bool padRows);
    // A calibration file: the picture's header (time set to now) and `length` bytes of samples
    // as strip TIFF. 6 without a picture or data or for length 0.
    LXFileError WriteRawData(LXpicture* picture, const void* data, std::int64_t length);
    // A raw picture as strip TIFF with its stored view (the view image's first buffer, the
    // picture's stored view size in bytes) appended behind the samples. Free space: the view
    // size plus twice the data length. The capture time goes into EXIF DateTimeDigitized.
    LXFileError WriteRawWithView(LXpicture* picture, const void* data, std::int64_t length, LXimage* view);
    // Rewrites the header fields of the picture's file (LXtiffReader::UpdateHeader: the safe
    // header update, in place when the values fit their slots).
    LXFileError UpdateHeader(LXpicture* picture);
    // Rewrites the parameter record, the settings and (plain TIFF) the orientation
    // (UpdateZephParam, through the safe header update).
    LXFileError SaveZephParam(LXpicture* picture);

    // Views (files/LXFile_View.h). ChangeZephView brings the current picture's view up to date in
    // the display images of m_views: a raw picture through its stored preview, a plain TIFF
    // sampled from its pixels. rect, when given, is the caller's view rectangle: one with x 0 or
    // more and a width above 9 is mapped onto the view, any other receives the view's. 0, an
    // LXFileError, or -1 when no view can be made (logged).
    int ChangeZephView(LXpicture* picture, LXcropRect* rect = nullptr);
    // The view of a raw picture from its file into display (and its mosaic into preview, the
    // frame into full when it had to be read). backMode replaces a diagnostic picture's byte
    // selection when non-zero.
    LXFileError UpdateView(LXpicture* picture, LXimage* preview, LXimage* display, LXimage* full,
                           LXcropRect* rect, int backMode);
    // The view of a raw picture whose own display image holds its preview mosaic, into the
    // display image of m_views; nothing is read or written. 0, a failure code, -1.
    int RenderView(LXpicture* picture, LXcropRect* rect);
    // Sets a view image up for a view header (SetupPreview's) of the picture: size, layout,
    // view rectangle from the picture's crop (or the caller's), and both buffers. 0, or 6 when
    // memory is short (the image then has no layout).
    std::int32_t SetupViewImage(LXpicture* picture, LXimage* image, const LXheader* header, LXcropRect* rect,
                                bool padRows);
    // The developed file linked to the picture (its second path) into the display image. 6
    // without records, 39 when that file does not exist.
    LXFileError ReadLinked(LXpicture* picture, LXimage* display, LXcropRect* rect, bool padRows);
    // DevelopPreview through the kept tables and the row runner: 0, or -1 when the record's
    // tables cannot be built.
    int DevelopCachedPreview(LXimage& display, const LXpicture& picture, const LXimage& preview,
                             const PMTRS_STX& record);

    wxString m_workingFolder;
    wxString m_colorFolder;
    wxString m_toneFolder;
    std::int16_t m_thumbSide;
    std::int16_t m_previewSide;
    std::int16_t m_greyView;
    LXViewImages m_views;
    // The views of raw pictures develop through tables kept here across the pictures this object
    // serves (one thread's: the contact sheet makes a folder's views through one object), and
    // their rows go through this runner (on the calling thread alone when it is empty).
    LXlutCache m_lutCache;
    LXrowRunner m_rowRunner;
    // Threads that make views side by side share a gate: a view that must be made from the whole
    // picture enters it with the picture's bytes (UpdateView) and stays in until its caller has
    // freed them and calls ReleaseWholePicture. Without a gate nothing waits.
    LXMemoryGate* m_wholeGate = nullptr;
    void HoldWholePicture(std::uint64_t bytes);
    void ReleaseWholePicture();

private:
    std::uint64_t m_wholeHeld = 0;
};

// True when the folder of path has at least `required` bytes free (injectable through
// LXSetFreeDiskProvider); a folder that does not exist has none.
bool LXHasFreeSpace(const wxString& path, std::uint64_t required);

// Fills the path, folder, file name and extension of a record naming one file; false when a
// text does not fit its field (the record must then not be used).
bool LXNamePicture(LXpicture& picture, const wxString& path);

// A raw picture as DNG (free space: twice the image bytes).
LXFileError WriteDng(const wxString& path, LXimage* image, LXheader* header);
// Header only, through the TIFF/DNG reader. 6 for an empty path.
LXFileError ReadHeaderOnly(LXpicture* picture, LXheader* header);
// A picture file by name into the image (as LXFile::ReadPicture); on full success, and when
// header is given, that record receives a deep copy of the header read (it is untouched on
// failure).
LXFileError ReadPictureFile(const wxString& path, LXimage* image, LXheader* header = nullptr);
// Reads the header of a named file (to test a file chosen in a dialog) and returns the code.
LXFileError ReadFileHeader(const wxString& path);
// A LAB picture (24 bits, three samples) into the image, as stored. 6 without an image.
LXFileError ReadLabPicture(const wxString& path, LXimage* image);
// True when the file's extension is "tif" (any case) and its header says LAB (kind 8).
bool IsLabFile(const wxString& path);
// The picture's samples into the caller's buffer of `capacity` bytes; a picture larger than the
// buffer is refused (6). With shift every 16-bit sample is shifted right by 4 bits.
LXFileError ReadPictureData(LXpicture* picture, std::uint16_t* buffer, std::size_t capacity, bool shift);
// The header of a named file, as LXFile::UpdateHeader.
LXFileError UpdateFileHeader(const wxString& path, LXheader* header);
// Names of the visible TIFF and DNG files in a folder (".tif", ".tiff", ".dng", any case), in
// the picture-name order (CompareFileNames); empty when the folder cannot be read.
std::vector<wxString> ListImageFiles(const wxString& folder);

// Writes the picture's header into its raw file through the safe header update (never moving
// picture data; a record larger than an older file's slot goes behind the file's end through a
// copy) and reads it back: 6 without a picture, 1 for a
// file that is not raw or flattened, 11 when a step fails (stopping at the first), else the
// number of the first field that the update left reading otherwise than the file read before it
// and otherwise than the picture holds it (0 when none), with the picture's and the file's value
// as text. A field the picture held otherwise than its file from the start, and that the update
// did not change, is no difference. The caller shows the difference.
int CheckHeaderDifferences(LXpicture* picture, wxString* textPicture = nullptr, wxString* textFile = nullptr);
// The warning text for a field that differs after such a check: "Header: %d =>Data differences
// %s,%s" for fields 1 to 32, "IPTC:%d =>..." for 33 to 61 and "EXIF:%d =>..." for 62 to 76, with
// the field number, the picture's value and the file's value. Empty for 0 and other numbers.
wxString HeaderDifferenceText(int field, const wxString& textPicture, const wxString& textFile);
// CheckHeaderDifferences for callers on the GUI thread: a differing field is shown to the user
// under "Header Update Warning" (OK button), and the check's result returned.
int CheckHeaderDifferencesAndWarn(LXpicture* picture);
