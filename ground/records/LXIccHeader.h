#pragma once
// The one reader of ICC profile headers in the program: the monitor-profile set-up, the profile
// lists of the dialogs and the image-file layer (embedded profiles) all check headers here.
//
// A header is accepted only when the signature at 36 is "acsp" and the declared profile size
// (big-endian at 0) is at least 128 bytes, no larger than the bytes really present and no larger
// than kLXIccMaxProfileSize; nothing is allocated before these checks.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <wx/string.h>

constexpr std::uint32_t kLXIccHeaderSize = 128;
constexpr std::uint32_t kLXIccMaxProfileSize = 64u * 1024u * 1024u;

struct LXIccHeaderInfo {
    std::uint32_t size = 0;          // declared profile size (bytes 0-3)
    std::uint32_t deviceClass = 0;   // bytes 12-15, e.g. 'mntr'
    std::uint32_t colourSpace = 0;   // bytes 16-19, e.g. 'RGB '
    std::uint32_t connection = 0;    // bytes 20-23, e.g. 'XYZ '
    std::uint8_t fields[24] = {};    // bytes 12-35 as stored (big-endian)
};

// Checks a profile held in memory (an embedded profile or a file's first bytes). available is
// the number of bytes present from the start of the profile. Returns 0 and fills info when the
// header is sound, -1 otherwise.
int LXParseIccHeader(const std::uint8_t* bytes, std::size_t available, LXIccHeaderInfo& info);

// Reads and checks the header of a profile file. 0 on success, -1 when the file cannot be read
// or its header is not sound.
int ReadIccHeaderInfo(const wxString& path, LXIccHeaderInfo& info);

// Reads a profile file's header: size = the declared profile size (0 on failure); header, when
// given, receives the 24 bytes at 12 as stored. With loadWhole, data receives the whole profile
// (replacing what it held; emptied on failure). Returns 0 on success, -1 on failure.
int ReadIccProfileHeader(const wxString& path, std::int32_t& size, std::uint8_t* header,
                         std::vector<std::uint8_t>* data, bool loadWhole);
