#pragma once
// Helpers shared by the image-file tests.

#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>

// While alive, the process may not write files beyond `limit` bytes: a write past it fails as
// on a full disk (EFBIG), without the signal that would end the process.
class LXFileSizeLimit {
public:
    explicit LXFileSizeLimit(rlim_t limit)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit r = m_old;
        r.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~LXFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    LXFileSizeLimit(const LXFileSizeLimit&) = delete;
    LXFileSizeLimit& operator=(const LXFileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

std::vector<std::uint8_t> LXReadWholeFile(const wxString& path);
void LXWriteWholeFile(const wxString& path, const std::vector<std::uint8_t>& bytes);

// A little-endian or big-endian TIFF directory as read from file bytes, for checking what the
// writers produced.
struct LXTestTag {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::uint32_t valueField = 0;   // the raw value field
    std::size_t valuePosition = 0;  // where the value bytes are: the entry or the offset
};

struct LXTestTiff {
    bool bigEndian = false;
    std::vector<LXTestTag> tags;    // in file order
    std::vector<std::uint8_t> bytes;

    bool Parse(const std::vector<std::uint8_t>& file, std::size_t ifdOffset = 0);
    const LXTestTag* Find(std::uint16_t tag) const;
    std::uint32_t U16(std::size_t p) const;
    std::uint32_t U32(std::size_t p) const;
    // The i-th value of a SHORT/LONG/BYTE tag.
    std::uint32_t Value(std::uint16_t tag, std::size_t i = 0) const;
    // Numerator / denominator of the i-th (S)RATIONAL.
    double Rational(std::uint16_t tag, std::size_t i = 0) const;
    std::string Text(std::uint16_t tag) const;
};

// Parses the 16-bit big-endian PGM that LibRaw's unprocessed_raw writes (P5).
bool LXReadPgm16(const wxString& path, int& width, int& height, std::vector<std::uint16_t>& samples);
