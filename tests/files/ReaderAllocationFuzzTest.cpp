// The readers of every kind of file the view takes (this system's DNGs in tiles and strips, other
// programs' DNGs of a mosaic or linear samples, in strips or lossless-JPEG tiles, and developed
// TIFFs of grey, RGB and L*a*b*), given damaged copies of small files: none asks for more memory
// than the file's data can fill. A directory may claim any picture; only bytes of the file, each
// counted once, can hold it. Under AddressSanitizer the same watch sees the allocations through
// the sanitizer's own hooks, so the test holds there too.

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/log.h>

#include "LXFileTestUtil.h"
#include "common/LXOutsideFiles.h"
#include "common/LXTestSupport.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXFile_View.h"
#include "formats/files/LXTiffReader.h"
#include "formats/files/LXTiffWriter.h"
#include "ground/records/PMTRS_STX.h"

namespace {

// The most any read of these small files may ask for at once.
constexpr std::size_t kFuzzAllocationCap = std::size_t{256} << 20;

std::uint32_t FuzzLittle(const std::vector<std::uint8_t>& b, std::size_t at, int n)
{
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = v << 8 | (at + i < b.size() ? b[at + i] : 0);
    return v;
}

void FuzzPut(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v, int n)
{
    for (int i = 0; i < n && at + i < b.size(); ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Where the entries of the first directory of a little-endian file lie.
std::vector<std::size_t> FuzzEntries(const std::vector<std::uint8_t>& b)
{
    std::vector<std::size_t> entries;
    const std::size_t first = FuzzLittle(b, 4, 4);
    if (first + 2 > b.size())
        return entries;
    const std::size_t count = FuzzLittle(b, first, 2);
    for (std::size_t i = 0; i < count && first + 2 + 12 * (i + 1) <= b.size(); ++i)
        entries.push_back(first + 2 + 12 * i);
    return entries;
}

// The entry of a tag in the first directory, or 0.
std::size_t FuzzEntryOf(const std::vector<std::uint8_t>& b, std::uint16_t tag)
{
    for (std::size_t e : FuzzEntries(b))
        if (FuzzLittle(b, e, 2) == tag)
            return e;
    return 0;
}

class ReaderAllocationFuzzTest : public LXTempDirTest {
protected:
    // Reads the file the ways the view and the contact run read it: the raw view (header,
    // samples, preview mosaic and its development) and the developed picture, and the file
    // services' whole read. The largest allocation any of them asked for.
    std::size_t LargestAllocationReading(const wxString& path)
    {
        wxLogNull quiet;
        LXAllocationWatch watch(kFuzzAllocationCap);
        {
            LXFile file(m_root, m_root, m_root, 64, 256, 0);
            LXpicture picture;
            LXNamePicture(picture, path);
            LXimage preview, display, full;
            file.UpdateView(&picture, &preview, &display, &full, nullptr, 0);
        }
        {
            LXFile file(m_root, m_root, m_root, 64, 256, 0);
            LXpicture picture;
            LXNamePicture(picture, path);
            LXimage image;
            file.ReadDeveloped(&picture, &image, false);
        }
        {
            LXpicture picture;
            LXNamePicture(picture, path);
            LXimage image;
            LXFile(wxEmptyString, wxEmptyString, wxEmptyString, 0, 0, 0).ReadPicture(&picture, &image);
        }
        return watch.Largest();
    }

    // One of this system's raw DNGs of a mosaic: lossless-JPEG tiles (7) or one strip (1).
    wxString OwnDng(const char* name, int compression)
    {
        LXheader header;
        header.Init(48, 32);
        header.m_compression = static_cast<std::int16_t>(compression);
        header.m_params = LXNewParams();
        for (int k = 0; k < 3; ++k)
            header.m_params->a2fdMatRGBmFromRGBf_Basic[k][k] = 1;
        std::vector<std::uint16_t> samples(48 * 32);
        std::mt19937 rng(11);
        for (std::uint16_t& s : samples)
            s = static_cast<std::uint16_t>(rng() & 0x0FFF);
        const wxString path = TempPath(name);
        LXtiffWriter writer(header, samples.data(), false);
        EXPECT_EQ(writer.WriteHeader(path), LXFE_OK);
        EXPECT_EQ(writer.WritePicture(path, nullptr, false), LXFE_OK);
        return path;
    }

    // A developed TIFF of grey, RGB or L*a*b* in one strip.
    wxString DevelopedTiff(const char* name, int spp, int bits, int photometric)
    {
        TiffBuilder t;
        Baseline(t, 40, 24, spp, bits);
        t.Short(262, static_cast<std::uint32_t>(photometric));
        const wxString path = TempPath(name);
        LXWriteWholeFile(path, t.Build());
        return path;
    }
};

}  // namespace

// A DNG of 35 KB that claims a mosaic of 32,000 x 32,000 in 3,969 lossless-JPEG tiles, every one
// at the same stream of 33 KB with a byte count of 0: each zero count was taken as reaching the
// end of the file, so the tiles seemed to hold the picture and the view asked for its 2 GB.
TEST_F(ReaderAllocationFuzzTest, TilesThatShareOneStreamHoldItsBytesOnce)
{
    struct Case {
        const char* name;
        std::uint32_t count;  // every tile's byte count
        LXFileError code;     // 47: too little data for the picture; 5: tiles that share bytes
    };
    for (const Case& c : {Case{"zero counts", 0, LXFE_FILE_SIZE},
                          Case{"counts of the whole stream", 33 * 1024, LXFE_FILE_FORMAT}}) {
        SCOPED_TRACE(c.name);
        TiffBuilder t;
        t.Long(254, 0);
        t.Long(256, 32000);
        t.Long(257, 32000);
        t.Short(258, 16);
        t.Short(259, 7);
        t.Short(262, 32803);
        t.Short(277, 1);
        t.Long(322, 512);
        t.Long(323, 512);
        const std::uint32_t tiles = 63 * 63;
        t.pixels.assign(33 * 1024, 0x5A);
        t.pixels[0] = 0xFF;
        t.pixels[1] = 0xD8;
        t.StripOffsets({0});  // placed as the strip table is, then moved to the tile table below
        t.Longs(325, std::vector<std::uint32_t>(tiles, c.count));
        t.Shorts(33421, {2, 2});
        t.Raw(33422, 1, 4, {0, 1, 1, 2});
        t.Raw(50706, 1, 4, {1, 4, 0, 0});
        std::vector<std::uint8_t> bytes = t.Build();
        // Every tile offset names the one stream.
        const std::size_t strip = FuzzEntryOf(bytes, 273);
        ASSERT_NE(strip, 0u);
        const std::uint32_t stream = FuzzLittle(bytes, strip + 8, 4);
        FuzzPut(bytes, strip, 324, 2);
        FuzzPut(bytes, strip + 2, 4, 2);
        FuzzPut(bytes, strip + 4, tiles, 4);
        const std::uint32_t table = static_cast<std::uint32_t>(bytes.size());
        FuzzPut(bytes, strip + 8, table, 4);
        for (std::uint32_t i = 0; i < tiles; ++i)
            bytes.insert(bytes.end(), {static_cast<std::uint8_t>(stream), static_cast<std::uint8_t>(stream >> 8),
                                       static_cast<std::uint8_t>(stream >> 16), static_cast<std::uint8_t>(stream >> 24)});
        // Entries in tag order: 324 now stands where 273 stood, before 325.
        const wxString path = TempPath("shared-stream.dng");
        LXWriteWholeFile(path, bytes);

        LXheader header;
        LXtiffReader reader(path);
        EXPECT_EQ(reader.ReadHeader(header), c.code);
        const std::size_t largest = LargestAllocationReading(path);
        EXPECT_LT(largest, std::size_t{8} << 20) << "an allocation for the picture the tiles cannot hold";
    }
}

// Damaged copies of every kind of file the view takes: structural values set to extremes (sizes,
// counts, offsets, tile sides, bits), bytes changed at random, files cut short.
TEST_F(ReaderAllocationFuzzTest, DamagedFilesOfEveryKindAllocateNoMoreThanTheirDataCanFill)
{
    std::vector<wxString> seeds = {
        OwnDng("own-tiles.dng", 7),
        OwnDng("own-strip.dng", 1),
        DevelopedTiff("grey8.tif", 1, 8, 1),
        DevelopedTiff("grey16.tif", 1, 16, 1),
        DevelopedTiff("rgb.tif", 3, 8, 2),
        DevelopedTiff("lab.tif", 3, 8, 8),
    };
    LXPatchScene scene = LXChartScene(8);
    {
        const wxString path = TempPath("outside-mosaic.dng");
        ASSERT_TRUE(LXWriteOutsideDng(path, scene, LXOutsideDng{}));
        seeds.push_back(path);
    }
    {
        LXOutsideDng tiled;
        tiled.tile = 16;
        const wxString path = TempPath("outside-tiles.dng");
        ASSERT_TRUE(LXWriteOutsideDng(path, scene, tiled));
        seeds.push_back(path);
    }
    {
        LXOutsideDng linear;
        linear.linearRaw = true;
        const wxString path = TempPath("outside-linear.dng");
        ASSERT_TRUE(LXWriteOutsideDng(path, scene, linear));
        seeds.push_back(path);
    }

    const std::uint32_t extremes[] = {0, 1, 2, 7, 255, 0x7FFF, 0x8000, 32000, 0xFFFF, 0x10000, 0x7FFFFFFF, 0xFFFFFFFF};
    const std::uint16_t structural[] = {256, 257, 258, 259, 262, 273, 277, 278, 279, 284, 322, 323, 324, 325, 338, 339};
    std::mt19937 rng(107);
    int trials = 0;
    for (const wxString& seed : seeds) {
        const std::vector<std::uint8_t> good = LXReadWholeFile(seed);
        ASSERT_FALSE(good.empty());
        const wxString extension = seed.AfterLast('.');
        const wxString path = TempPath("damaged." + extension);
        for (int round = 0; round < 300; ++round, ++trials) {
            std::vector<std::uint8_t> bad = good;
            const int how = round % 5;
            if (how == 4) {
                // Every strip or tile named at the first one's bytes with a count of 0 or of the
                // first one's, the picture claimed many times larger.
                const std::uint32_t count = rng() % 2 == 0 ? 0 : 0xFFFFFFFF;
                for (std::uint16_t tag : {273, 324}) {
                    const std::size_t e = FuzzEntryOf(bad, tag);
                    const std::size_t counts = FuzzEntryOf(bad, tag == 273 ? 279 : 325);
                    if (e == 0 || counts == 0)
                        continue;
                    const std::uint32_t n = FuzzLittle(bad, e + 4, 4);
                    const int unit = FuzzLittle(bad, e + 2, 2) == 3 ? 2 : 4;
                    const int countUnit = FuzzLittle(bad, counts + 2, 2) == 3 ? 2 : 4;
                    const std::size_t table = n * unit <= 4 ? e + 8 : FuzzLittle(bad, e + 8, 4);
                    const std::size_t countTable = n * countUnit <= 4 ? counts + 8 : FuzzLittle(bad, counts + 8, 4);
                    const std::uint32_t first = FuzzLittle(bad, table, unit);
                    const std::uint32_t firstCount = FuzzLittle(bad, countTable, countUnit);
                    for (std::uint32_t i = 0; i < n; ++i) {
                        FuzzPut(bad, table + i * unit, first, unit);
                        FuzzPut(bad, countTable + i * countUnit, count == 0 ? 0 : firstCount, countUnit);
                    }
                }
                const std::uint32_t grow = 2 + rng() % 200;
                for (std::uint16_t tag : {256, 257}) {
                    const std::size_t e = FuzzEntryOf(bad, tag);
                    const int unit = e != 0 && FuzzLittle(bad, e + 2, 2) == 3 ? 2 : 4;
                    if (e != 0)
                        FuzzPut(bad, e + 8, std::min<std::uint32_t>(FuzzLittle(bad, e + 8, unit) * grow, 32000), unit);
                }
            } else if (how == 0 || how == 1) {
                // One or two structural entries: a value, a count or both set to an extreme.
                for (int k = 0; k <= how; ++k) {
                    const std::uint16_t tag = structural[rng() % std::size(structural)];
                    const std::size_t e = FuzzEntryOf(bad, tag);
                    if (e == 0)
                        continue;
                    const std::uint32_t v = rng() % 3 == 0 ? static_cast<std::uint32_t>(rng()) : extremes[rng() % std::size(extremes)];
                    switch (rng() % 3) {
                    case 0: FuzzPut(bad, e + 8, v, FuzzLittle(bad, e + 2, 2) == 3 ? 2 : 4); break;
                    case 1: FuzzPut(bad, e + 4, v, 4); break;
                    default:
                        FuzzPut(bad, e + 4, v, 4);
                        FuzzPut(bad, e + 8, extremes[rng() % std::size(extremes)], 4);
                        break;
                    }
                }
            } else if (how == 2) {
                for (int k = 0, n = 1 + static_cast<int>(rng() % 8); k < n; ++k)
                    bad[rng() % bad.size()] = static_cast<std::uint8_t>(rng());
            } else {
                bad.resize(rng() % bad.size());
            }
            LXWriteWholeFile(path, bad);
            const std::size_t largest = LargestAllocationReading(path);
            // The file's bytes, each a lossless-JPEG code of at least one bit for a 16-bit sample
            // (16 bytes of picture a byte of file), and the view's own buffers of its fixed side.
            const std::size_t fills = 16 * bad.size() + (std::size_t{8} << 20);
            EXPECT_LE(largest, std::min(fills, kFuzzAllocationCap))
                << "round " << round << " of " << seed << " (" << bad.size() << " bytes)";
            if (largest > fills) {
                LXWriteWholeFile(TempPath(wxString::Format("failed-%d.", trials) + extension), bad);
                LXKeepTestFile(TempPath(wxString::Format("failed-%d.", trials) + extension));
            }
        }
    }
    std::printf("%d damaged files read\n", trials);
}
