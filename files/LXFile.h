#pragma once
// File services: the entry points through which the rest of the program reads and writes
// picture files. Each service builds the right file object for one call, runs it and passes
// its LXFileError back unchanged; nothing stays open between calls. Writing services check the
// free disk space first (46 without touching the file). No service shows a window: callers on
// the GUI thread show the codes with ShowFileError.

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "app/LXPictureRecords.h"
#include "files/LXFileError.h"

class LXFile {
public:
    LXFile(const wxString& workingFolder, const wxString& colorFolder, const wxString& toneFolder,
           std::int16_t thumbSide, std::int16_t previewSide, std::int16_t greyView);

    // Header of the picture's file (TIFF and DNG through the TIFF/DNG reader). 6 without a
    // picture.
    LXFileError ReadHeader(LXpicture* picture);
    // Header and samples of a raw picture; the image is set up from the header.
    LXFileError ReadPicture(LXpicture* picture, LXimage* image);
    // A JPEG into the picture's header and the image; with padRows the rows are laid out padded
    // to multiples of 768 bytes afterwards.
    LXFileError ReadJpeg(LXpicture* picture, LXimage* image, bool padRows);

    // A developed picture as strip TIFF (free space: twice the image bytes).
    LXFileError WriteTiff(const wxString& path, LXheader* header, LXimage* image);
    // A developed picture as JPEG; with padRows the image's padded rows are packed first.
    LXFileError WriteJpeg(const wxString& path, LXheader* header, LXimage* image, int level, bool padRows);
    // Rewrites the header fields of the picture's file in place.
    LXFileError UpdateHeader(LXpicture* picture);
    // Rewrites the parameter record, the settings and (plain TIFF) the orientation in place.
    LXFileError SaveZephParam(LXpicture* picture);

    wxString m_workingFolder;
    wxString m_colorFolder;
    wxString m_toneFolder;
    std::int16_t m_thumbSide;
    std::int16_t m_previewSide;
    std::int16_t m_greyView;
};

// True when the folder of path has at least `required` bytes free (injectable through
// LXSetFreeDiskProvider); a folder that does not exist has none.
bool LXHasFreeSpace(const wxString& path, std::uint64_t required);

// A raw picture as DNG (free space: twice the image bytes).
LXFileError WriteDng(const wxString& path, LXimage* image, LXheader* header);
// Header only, through the TIFF/DNG reader. 6 for an empty path.
LXFileError ReadHeaderOnly(LXpicture* picture, LXheader* header);
// The picture's samples into the caller's buffer of `capacity` bytes; a picture larger than the
// buffer is refused (6). With shift every 16-bit sample is shifted right by 4 bits.
LXFileError ReadPictureData(LXpicture* picture, std::uint16_t* buffer, std::size_t capacity, bool shift);
// The header of a named file in place.
LXFileError UpdateFileHeader(const wxString& path, LXheader* header);
// Names of the visible TIFF and DNG files in a folder (".tif", ".tiff", ".dng", any case), in
// name order; empty when the folder cannot be read.
std::vector<wxString> ListImageFiles(const wxString& folder);

// Number of the first field in which two headers differ (0 when none), with both values as
// text. Field numbers: 1-32 header, 35-61 IPTC, 62-76 EXIF.
int LXCompareHeaders(const LXheader& a, const LXheader& b, wxString& textA, wxString& textB);

// Writes the picture's header into its raw file in place (never moving data; an older file
// whose slots are too small is left unchanged) and reads it back: 6 without a picture, 1 for a
// file that is not raw or flattened, 11 when a step fails (stopping at the first), else the
// number of the first differing field (0 when equal), with both values as text. The caller
// shows the difference.
int CheckHeaderDifferences(LXpicture* picture, wxString* textPicture = nullptr, wxString* textFile = nullptr);
