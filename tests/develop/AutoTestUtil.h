#pragma once
// Fixtures of the automatic raw developer's tests: TIFF/DNG files assembled byte by byte, a small
// lossless-JPEG encoder for their streams, DNGs written by the program's own writer, and a test
// base that points the diagnostic log into its temporary folder.

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <ctime>
#include <string>
#include <vector>

#include <wx/ffile.h>

#include "engine/app/LXLogs.h"
#include "ground/records/LXPictureRecords.h"
#include "ground/records/PMTRS_STX.h"
#include "common/LXTestSupport.h"
#include "engine/develop/LXAutoDevelop.h"
#include "engine/develop/LXAutoState.h"
#include "formats/files/LXFile.h"

namespace autotest {

enum Type : std::uint16_t { BYTE = 1, ASCII = 2, SHORT = 3, LONG = 4, RATIONAL = 5, SRATIONAL = 10, FLOAT = 11,
                            DOUBLE = 12 };

// One directory entry: its values as bytes in the file's order, or offsets of blobs.
struct Entry {
    std::uint16_t tag = 0, type = 0;
    std::uint32_t count = 0;
    std::vector<std::uint8_t> data;
    std::vector<int> blobs;  // LONG values: the file offsets of these blobs
};

// Assembles a TIFF: header, directories (chained in order), their values, then blobs.
class TiffBuilder {
public:
    explicit TiffBuilder(bool bigEndian = false) : m_big(bigEndian) {}

    int AddIfd()
    {
        m_ifds.emplace_back();
        return static_cast<int>(m_ifds.size()) - 1;
    }
    int AddBlob(std::vector<std::uint8_t> bytes)
    {
        m_blobs.push_back(std::move(bytes));
        return static_cast<int>(m_blobs.size()) - 1;
    }

    void Shorts(int ifd, std::uint16_t tag, std::vector<std::uint32_t> v) { Put(ifd, tag, SHORT, v, 2); }
    void Longs(int ifd, std::uint16_t tag, std::vector<std::uint32_t> v) { Put(ifd, tag, LONG, v, 4); }
    void Bytes(int ifd, std::uint16_t tag, std::vector<std::uint8_t> v, std::uint16_t type = BYTE)
    {
        Entry e{tag, type, static_cast<std::uint32_t>(v.size()), std::move(v), {}};
        m_ifds[ifd].push_back(e);
    }
    void Text(int ifd, std::uint16_t tag, const std::string& s)
    {
        std::vector<std::uint8_t> b(s.begin(), s.end());
        b.push_back(0);
        Bytes(ifd, tag, b, ASCII);
    }
    // Rationals (signed or not) of the given values, each as value x 10000 / 10000.
    void Rationals(int ifd, std::uint16_t tag, std::vector<double> v, bool isSigned)
    {
        Entry e{tag, static_cast<std::uint16_t>(isSigned ? SRATIONAL : RATIONAL), static_cast<std::uint32_t>(v.size()),
                {}, {}};
        for (double x : v) {
            const std::int64_t num = static_cast<std::int64_t>(x * 10000 + (x < 0 ? -0.5 : 0.5));
            Append32(e.data, static_cast<std::uint32_t>(num));
            Append32(e.data, 10000);
        }
        m_ifds[ifd].push_back(e);
    }
    void Floats(int ifd, std::uint16_t tag, std::vector<double> v)
    {
        Entry e{tag, FLOAT, static_cast<std::uint32_t>(v.size()), {}, {}};
        for (double x : v) {
            const float f = static_cast<float>(x);
            std::uint32_t bits;
            std::memcpy(&bits, &f, 4);
            Append32(e.data, bits);
        }
        m_ifds[ifd].push_back(e);
    }
    void BlobOffsets(int ifd, std::uint16_t tag, std::vector<int> blobs)
    {
        Entry e{tag, LONG, static_cast<std::uint32_t>(blobs.size()), {}, std::move(blobs)};
        m_ifds[ifd].push_back(e);
    }

    std::vector<std::uint8_t> Build() const
    {
        // Positions: header, directories, their outside values, blobs.
        std::uint32_t pos = 8;
        std::vector<std::uint32_t> ifdPos;
        for (const auto& ifd : m_ifds) {
            ifdPos.push_back(pos);
            pos += 2 + 12 * static_cast<std::uint32_t>(ifd.size()) + 4;
        }
        std::vector<std::vector<std::uint32_t>> valuePos(m_ifds.size());
        for (std::size_t i = 0; i < m_ifds.size(); ++i)
            for (const Entry& e : Sorted(i)) {
                const std::uint32_t size = ValueSize(e);
                valuePos[i].push_back(size > 4 ? pos : 0);
                if (size > 4)
                    pos += (size + 1) & ~1u;
            }
        std::vector<std::uint32_t> blobPos;
        for (const auto& b : m_blobs) {
            blobPos.push_back(pos);
            pos += (static_cast<std::uint32_t>(b.size()) + 1) & ~1u;
        }
        std::vector<std::uint8_t> out(pos, 0);
        auto put16 = [&](std::uint32_t at, std::uint32_t v) {
            std::vector<std::uint8_t> b;
            Append16(b, v);
            std::copy(b.begin(), b.end(), out.begin() + at);
        };
        auto put32 = [&](std::uint32_t at, std::uint32_t v) {
            std::vector<std::uint8_t> b;
            Append32(b, v);
            std::copy(b.begin(), b.end(), out.begin() + at);
        };
        out[0] = out[1] = m_big ? 'M' : 'I';
        put16(2, 42);
        put32(4, m_ifds.empty() ? 0 : ifdPos[0]);
        for (std::size_t i = 0; i < m_ifds.size(); ++i) {
            const std::vector<Entry> entries = Sorted(i);
            std::uint32_t at = ifdPos[i];
            put16(at, static_cast<std::uint32_t>(entries.size()));
            at += 2;
            for (std::size_t k = 0; k < entries.size(); ++k) {
                const Entry& e = entries[k];
                std::vector<std::uint8_t> bytes = e.data;
                for (int blob : e.blobs)
                    Append32(bytes, blobPos[blob]);
                put16(at, e.tag);
                put16(at + 2, e.type);
                put32(at + 4, e.count);
                if (valuePos[i][k]) {
                    put32(at + 8, valuePos[i][k]);
                    std::copy(bytes.begin(), bytes.end(), out.begin() + valuePos[i][k]);
                } else {
                    std::copy(bytes.begin(), bytes.end(), out.begin() + at + 8);
                }
                at += 12;
            }
            put32(at, i + 1 < m_ifds.size() ? ifdPos[i + 1] : 0);
        }
        for (std::size_t b = 0; b < m_blobs.size(); ++b)
            std::copy(m_blobs[b].begin(), m_blobs[b].end(), out.begin() + blobPos[b]);
        return out;
    }

    void Append16(std::vector<std::uint8_t>& b, std::uint32_t v) const
    {
        if (m_big) {
            b.push_back(static_cast<std::uint8_t>(v >> 8));
            b.push_back(static_cast<std::uint8_t>(v));
        } else {
            b.push_back(static_cast<std::uint8_t>(v));
            b.push_back(static_cast<std::uint8_t>(v >> 8));
        }
    }
    void Append32(std::vector<std::uint8_t>& b, std::uint32_t v) const
    {
        if (m_big) {
            Append16(b, v >> 16);
            Append16(b, v & 0xFFFF);
        } else {
            Append16(b, v & 0xFFFF);
            Append16(b, v >> 16);
        }
    }
    bool BigEndian() const { return m_big; }

private:
    void Put(int ifd, std::uint16_t tag, std::uint16_t type, const std::vector<std::uint32_t>& v, int size)
    {
        Entry e{tag, type, static_cast<std::uint32_t>(v.size()), {}, {}};
        for (std::uint32_t x : v)
            size == 2 ? Append16(e.data, x) : Append32(e.data, x);
        m_ifds[ifd].push_back(e);
    }
    std::vector<Entry> Sorted(std::size_t i) const
    {
        std::vector<Entry> s = m_ifds[i];
        std::stable_sort(s.begin(), s.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
        return s;
    }
    static std::uint32_t ValueSize(const Entry& e)
    {
        return static_cast<std::uint32_t>(e.data.size() + 4 * e.blobs.size());
    }

    bool m_big;
    std::vector<std::vector<Entry>> m_ifds;
    std::vector<std::vector<std::uint8_t>> m_blobs;
};

// Lossless-JPEG streams as the developer reads them: one Huffman table per component (symbols 0
// to 16 with fixed code lengths), predictor `psv`, and with restartPerRow a restart marker before
// every row but the first (interval = one row).
struct Lj92Options {
    int bits = 16;
    int psv = 1;
    bool restartPerRow = false;
    int frameBitsOverride = -1;   // written as the frame's precision instead of bits
    int badSymbol = -1;           // >= 0: the table's last symbol is this value
    bool sixteenBitsFollow = false;  // a difference of length 16 carries its 16 bits (DNG 1.0)
};
std::vector<std::uint8_t> EncodeLj92(const std::vector<std::uint16_t>& samples, int wide, int high, int comps,
                                     const Lj92Options& o = {});

// A plain mosaic or grey frame packed as bytes: 16-bit in the builder's order, or packed
// big-endian bit fields of `bits` bits per sample, each row starting on a byte.
std::vector<std::uint8_t> Pack16(const TiffBuilder& b, const std::vector<std::uint16_t>& v);
std::vector<std::uint8_t> PackBits(const std::vector<std::uint16_t>& v, int width, int height, int bits);

// A mosaic DNG (or, with dng false, a plain TIFF) of uncompressed samples in one strip, with
// the tags the developer needs; `extra` adds entries to its directory.
struct MosaicShape {
    int width = 32, height = 24;
    int bits = 16;
    bool big = false;
    bool dng = true;
    std::vector<std::uint8_t> cfa = {0, 1, 1, 2};
    int white = 4095;  // WhiteLevel; 0 writes none
};
std::vector<std::uint8_t> MosaicDng(const MosaicShape& recipe, const std::vector<std::uint16_t>& samples,
                                    const std::function<void(TiffBuilder&, int)>& extra = {});

// A DNG as the program writes it (WriteDng: tiled lossless JPEG, identity camera matrix). The
// mosaic offsets pick RGGB (0, 0), GRBG (1, 0), GBRG (0, 1) or BGGR (1, 1); orientation is the
// picture header's code (0, 1, 2, 4); white the white point whose ratios give AsShotNeutral.
struct WriterDng {
    int width = 64, height = 48;
    int xOffset = 0, yOffset = 0;
    int orientation = 0;
    double white[3] = {1, 1, 1};
    const char* dateTime = nullptr;  // "YYYY:MM:DD HH:MM:SS"
    int compression = 7;
};
void WriteWriterDng(const wxString& path, const WriterDng& d, const std::vector<std::uint16_t>& samples);

// A smooth scene of 12-bit samples as an RGGB mosaic, colour channels scaled differently, seeded.
std::vector<std::uint16_t> SceneMosaic(int width, int height, unsigned seed = 1, int xOffset = 0, int yOffset = 0);

bool WriteBytes(const wxString& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadBytes(const wxString& path);

// The options block as the developer receives it: tagged "AU", all options off.
LXautoDevelopOptions TaggedOptions();

// Base of the developer's tests: diagnostic log in the temporary folder, TZ fixed to UTC.
class AutoTest : public LXTempDirTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The diagnostic log's text since the last call (and clears it).
    std::string TakeLog();
    // Develops path on a private state; the output buffer is sized generously.
    struct Result {
        int rc = -1;
        int width = 0, height = 0;
        std::vector<std::uint8_t> rgb;
    };
    Result Develop(lxauto::State& s, const wxString& path, LXautoDevelopOptions options);
    Result Develop(const wxString& path, LXautoDevelopOptions options = TaggedOptions())
    {
        lxauto::State s;
        return Develop(s, path, options);
    }
    // Reads a file into a state as the developer does; Identify then identifies it, Parse only
    // reads its TIFF structure, Load identifies it and loads its samples (threshold: shrink).
    void Read(lxauto::State& s, const wxString& path);
    void Identify(lxauto::State& s, const wxString& path);
    void Parse(lxauto::State& s, const wxString& path);
    bool Load(lxauto::State& s, const wxString& path, bool half = false);
    // A file of these bytes in the temporary folder.
    wxString Fixture(const wxString& name, const std::vector<std::uint8_t>& bytes);

    std::string m_savedTz;
    bool m_hadTz = false;
};

}  // namespace autotest
