#pragma once
// LXjpegFile: reads and writes baseline JPEG files through libjpeg and carries the picture's
// metadata across: APP1 "Exif" (make, model, resolution, the EXIF directory), APP2
// "ICC_PROFILE" chunks (the colour profile) and APP13 "Photoshop 3.0" (the IPTC record).
//
// libjpeg's fatal errors return to a recovery point (setjmp) whose scope holds only plain
// data; every C++ object of an operation lives outside it, so no destructor is ever skipped.

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "ground/records/LXPictureRecords.h"
#include "formats/files/LXFile_Tiff.h"

class LXjpegFile : public LXtiffFile {
public:
    LXjpegFile();

    // Size, samples and resolution from the JPEG header (the markers are not read). 0; 1 for a
    // JPEG that is neither grey nor RGB; 39; 40 when libjpeg fails.
    LXFileError ReadJpegHeader(const wxString& path, LXheader& header);
    // The markers into the header and the picture into the image's buffer (sample buffer for
    // one plane, 24-bit buffer otherwise), which must hold the whole picture: 0; 6 missing or
    // too small buffer; 39; 41 when libjpeg fails.
    LXFileError ReadJpegPicture(const wxString& path, LXheader& header, LXimage& image);
    // Writes the image with the header's metadata; quality from level ((20 - level) x level, at
    // most 100). The header is not changed. 0; 6 missing buffer; 39; 44 when a write or libjpeg
    // fails (the partial file is removed).
    LXFileError WriteJpegPicture(const wxString& path, const LXheader& header, const LXimage& image,
                                 const wxString& profileFolder, int level, bool extraChannel,
                                 bool bgrOrder);

    const char* Message() const { return m_message; }

    // The APP1 payload ("Exif\0\0" and a little-endian TIFF directory) of a header. The EXIF
    // colour space of an RGB picture is sRGB unless the profile the file carries (profile, when
    // not empty) has other colorants: its numbers are then that profile's, and it is
    // uncalibrated.
    static std::vector<std::uint8_t> BuildExifMarker(const LXheader& header,
                                                     const std::vector<std::uint8_t>& profile = {});
    // The APP2 payloads of a profile: chunks of at most 65,517 bytes, numbered from 1.
    static std::vector<std::vector<std::uint8_t>> BuildIccMarkers(const std::vector<std::uint8_t>& profile);
    // Joins APP2 payloads by their sequence numbers; empty when a chunk is missing or repeated
    // or the counts disagree.
    static std::vector<std::uint8_t> JoinIccMarkers(const std::vector<std::vector<std::uint8_t>>& markers);
    // Takes an APP1 payload into the header: false when it is no EXIF block of this kind.
    bool ParseExifMarker(const std::uint8_t* data, std::size_t size, LXheader& header);

private:
    void SetMessage(const char* text);
    char m_message[1024];
};

// Quality of a level: (20 - level) x level, at most 100.
int LXJpegQuality(int level);
