// The TIFF/DNG writer: directory, tiles, EXIF and IPTC, judged by our own parser and by
// exiftool, libtiff and LibRaw.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "LXFileTestUtil.h"
#include "ground/records/LXIptcMeta.h"
#include "ground/records/LXPictureRecords.h"
#include "ground/records/PMTRS_STX.h"
#include "common/LXTestSupport.h"
#include "formats/files/LXLosslessJpeg.h"
#include "formats/files/LXTiffWriter.h"

namespace {

// A captured CFA picture: 16-bit samples holding 12-bit values.
struct TestPicture {
    LXheader header;
    std::vector<std::uint16_t> samples;

    // Every sample stays within 12 bits because the sum is masked with 0x0FFF: x = 2000, y = 0
    // gives 6000 plus noise, which wraps to about 1904. The noise comes from a seeded mt19937, so
    // the same size and seed give the same picture on every run and a failure can be repeated.
    TestPicture(int w, int h, unsigned seed = 1)
    {
        header.Init(static_cast<std::int16_t>(w), static_cast<std::int16_t>(h));
        // With 7 the writer makes tiles (tags 322 to 325). The strip tests set this to 1 after
        // construction and get tags 273, 278 and 279 instead.
        header.m_compression = 7;
        // A header without this record is refused by WriteHeader with LXFE_FILE_ZEPH, as
        // FailedWritesRemoveTheFile shows with a header that has only been through Init.
        header.m_params = LXNewParams();
        PMTRS_STX& p = *header.m_params;
        // Each row adds up to 1. DirectoryTilesAndOffsets holds its own copy of these nine numbers
        // and multiplies with them, so a change here must be made there too.
        const double m[3][3] = {{1.6, -0.4, -0.2}, {-0.3, 1.5, -0.2}, {0.0, -0.5, 1.5}};
        std::memcpy(p.a2fdMatRGBmFromRGBf_Basic, m, sizeof(m));
        // The expected AsShotNeutral (50728) in DirectoryTilesAndOffsets follows from these three
        // numbers: 2.0, 1.0 and 1.5, each divided by 2.0, give 1.0, 0.5 and 0.75.
        p.afdWhtPtResetRGB[0] = 2.0;
        p.afdWhtPtResetRGB[1] = 1.0;
        p.afdWhtPtResetRGB[2] = 1.5;
        samples.resize(static_cast<std::size_t>(w) * h);
        std::mt19937 rng(seed);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                samples[static_cast<std::size_t>(y) * w + x] =
                    static_cast<std::uint16_t>((x * 3 + y * 5 + (rng() % 97)) & 0x0FFF);
    }
};

// Declared ahead of its definition because DirectoryTilesAndOffsets already calls it, long before
// the section with the outside tools.
void ExpectExiftoolValid(const wxString& path);

class TiffWriterTest : public LXTempDirTest {
protected:
    // Runs the two steps in the order the writer needs, header first and then samples, and returns
    // the code of the first step that fails. Each call makes a new writer that is handed a pointer
    // into pic.samples, so the vector must not be resized while the call runs.
    LXFileError Write(TestPicture& pic, const wxString& path, int threads = 0)
    {
        LXtiffWriter writer(pic.header, pic.samples.data(), false);
        writer.SetThreads(threads);
        LXFileError rc = writer.WriteHeader(path);
        if (rc == LXFE_OK)
            rc = writer.WritePicture(path, nullptr, false);
        // Read after both steps, and on failure too. After a successful write the number is the
        // size of the whole file, header included, which DirectoryTilesAndOffsets compares with
        // the bytes on disk.
        m_imageBytes = writer.ImageBytes();
        return rc;
    }
    std::int32_t m_imageBytes = 0;
};

// Asks for the tile grid straight after construction. No sample is read and no file is written, so
// a null sample pointer is enough here.
TEST(TiffWriterGeometry, TileSides)
{
    struct Case {
        int w, h, bytes, across, down, tw, th;
    };
    // In the 16-bit cases the column count is the width over 256, rounded up, and the tile side is
    // the width over that count, rounded up to a multiple of 16. So 257 gives 2 columns, 128.5 and
    // then 144. Rows work alike, but a tile may be taller than the picture: height 100 gives one
    // row of 112. The 8-bit case gets larger tiles: 1000 makes 3 columns of 336, not the 4 that
    // 256 would give.
    const Case cases[] = {
        {7500, 5000, 2, 30, 20, 256, 256}, {8000, 6000, 2, 32, 24, 256, 256},
        {256, 100, 2, 1, 1, 256, 112},     {256, 256, 2, 1, 1, 256, 256},
        // a single column would be wider than the picture: two columns instead
        {200, 100, 2, 2, 1, 112, 112},     {16, 16, 2, 1, 1, 16, 16},
        {257, 256, 2, 2, 1, 144, 256},     {1000, 1000, 1, 3, 3, 336, 336},
    };
    for (const Case& c : cases) {
        LXheader h;
        h.Init(static_cast<std::int16_t>(c.w), static_cast<std::int16_t>(c.h));
        // Set before the writer is built, since the grid depends on the sample size and is asked
        // for right after construction.
        h.m_bytesPerSample = static_cast<std::int16_t>(c.bytes);
        LXtiffWriter w(h, nullptr, false);
        EXPECT_EQ(w.TilesAcross(), c.across) << c.w;
        EXPECT_EQ(w.TilesDown(), c.down) << c.h;
        EXPECT_EQ(w.TileWidth(), c.tw) << c.w;
        EXPECT_EQ(w.TileHeight(), c.th) << c.h;
    }
}

// Decodes every tile of a written file with our decoder.
std::vector<std::uint16_t> DecodeFileTiles(const LXTestTiff& t, int w, int h)
{
    // The tile sides come from the file itself, not from the writer, so a wrong tag 322 or 323
    // shows up as a wrong picture. The file must have tiles: the result of Find(324) is used
    // without a null check.
    const int tw = static_cast<int>(t.Value(322)), th = static_cast<int>(t.Value(323));
    const std::size_t tiles = t.Find(324)->count;
    // The test pictures never go above 0x0FFF, so a position that no tile fills keeps 0xFFFF and
    // cannot pass for a correct sample.
    std::vector<std::uint16_t> out(static_cast<std::size_t>(w) * h, 0xFFFF);
    LXtileSink sink(out.data(), w, h, tw, th);
    // The tiles go to one shared sink in the order of the offset table, and no tile index is
    // passed along. Offset and byte count with the same index belong together.
    for (std::size_t i = 0; i < tiles; ++i) {
        const std::uint32_t off = t.Value(324, i), n = t.Value(325, i);
        LXDecodeTile(t.bytes.data() + off, n, sink, tw, th);
    }
    return out;
}

TEST_F(TiffWriterTest, DirectoryTilesAndOffsets)
{
    struct Case {
        const char* name;
        int w, h;
    };
    // The grids are 1 x 1 with a tile of 240 x 128, 3 x 2 with tiles of 208 x 160 that cover 624 x
    // 320 and so reach past the right and bottom edges, and 2 x 1 with tiles of 256 x 256 that fit
    // exactly.
    const Case cases[] = {{"one tile", 240, 120}, {"partial edge tiles", 600, 300}, {"exact tiles", 512, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPicture pic(c.w, c.h);
        const wxString path = TempPath(wxString::Format("%dx%d.dng", c.w, c.h));
        ASSERT_EQ(Write(pic, path), LXFE_OK);
        LXKeepTestFile(path);
        LXTestTiff t;
        ASSERT_TRUE(t.Parse(LXReadWholeFile(path)));
        EXPECT_EQ(m_imageBytes, static_cast<std::int32_t>(t.bytes.size()));

        // Collected in file order and compared as a whole, so the check covers the order as well
        // as the set of tags. TIFF wants the entries of a directory sorted by tag number.
        std::vector<std::uint16_t> tags;
        for (const auto& e : t.tags)
            tags.push_back(e.tag);
        // The EXIF pointer 34665 is there even though the picture has no metadata, while the IPTC
        // tag 33723 is absent because no record was set. A new tag in the writer must be added
        // here at its sorted place.
        const std::vector<std::uint16_t> expected = {
            254, 256, 257, 258, 259, 262, 271, 272, 274, 277, 282, 283, 284, 296, 322, 323, 324, 325,
            33421, 33422, 33432, 34665, 37407, 37408, 50706, 50707, 50708, 50714, 50717, 50719, 50720,
            50721, 50723, 50728, 50733, 50778};
        EXPECT_EQ(tags, expected);
        // Every data block starts at an even offset; values of four bytes or less are in the entry.
        for (const auto& e : t.tags) {
            // This holds for values inside an entry as well. Entries are 12 bytes long, start 2
            // bytes after the directory does and keep their value at byte 8, so an even directory
            // start makes each of these positions even.
            EXPECT_EQ(e.valuePosition % 2, 0u) << e.tag;
            EXPECT_LT(e.valuePosition, t.bytes.size()) << e.tag;
        }
        // The samples are stored as 16 bits although they hold only 12. The range really used is
        // told by the white level 4095 in tag 50717.
        EXPECT_EQ(t.Value(258), 16u);
        EXPECT_EQ(t.Find(258)->count, 1u);
        EXPECT_EQ(t.Value(262), 32803u);
        EXPECT_EQ(t.Text(271), "Zephra");
        // TIFF text counts include the closing zero: six letters and one zero make 7.
        EXPECT_EQ(t.Find(271)->count, 7u);
        // The picture sets no model, and the tag is still written, as one blank and its closing
        // zero, hence the count of 2.
        EXPECT_EQ(t.Text(272), " ");
        EXPECT_EQ(t.Find(272)->count, 2u);
        EXPECT_EQ(t.Text(50708), "Zephra") << "the maker alone where no model is known";
        EXPECT_EQ(t.Value(50717), 4095u);
        // Entries 0 and 3 of the 2 x 2 filter pattern are red (0) and blue (2), so the unshifted
        // mosaic reads 0 1 1 2, the string exiftool is expected to print later on.
        EXPECT_EQ(t.Value(33422, 0), 0u);
        EXPECT_EQ(t.Value(33422, 3), 2u);
        // ColorMatrix1 is the whole XYZ-to-camera matrix: the camera-to-monitor matrix M times
        // it gives back XYZ to linear sRGB (IEC 61966-2-1); CameraCalibration1 is the identity.
        const double srgb[9] = {3.2406, -1.5372, -0.4986, -0.9689, 1.8758, 0.0415, 0.0557, -0.2040, 1.0570};
        const double m[9] = {1.6, -0.4, -0.2, -0.3, 1.5, -0.2, 0.0, -0.5, 1.5};
        // Type 10 is the signed rational. The matrix has negative entries, which the unsigned type
        // 5 could not hold.
        EXPECT_EQ(t.Find(50721)->type, 10u);
        EXPECT_EQ(t.Find(50721)->count, 9u);
        EXPECT_EQ(t.Find(50723)->type, 10u);
        EXPECT_EQ(t.Find(50723)->count, 9u);
        // Multiplies M by the stored matrix, row by column, and compares with the sRGB table. For
        // r = 0 and c = 0 this is 1.6 * C[0] - 0.4 * C[3] - 0.2 * C[6], which must give 3.2406.
        // The tolerance is half a unit of the table's fourth decimal.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                double v = 0;
                for (int k = 0; k < 3; ++k)
                    v += m[3 * r + k] * t.Rational(50721, static_cast<std::size_t>(3 * k + c));
                EXPECT_NEAR(v, srgb[3 * r + c], 5e-5) << r << "," << c;
                EXPECT_DOUBLE_EQ(t.Rational(50723, static_cast<std::size_t>(3 * r + c)), r == c ? 1.0 : 0.0);
            }
        EXPECT_DOUBLE_EQ(t.Rational(50728, 0), 1.0);
        EXPECT_DOUBLE_EQ(t.Rational(50728, 1), 0.5);
        EXPECT_DOUBLE_EQ(t.Rational(50728, 2), 0.75);

        const std::size_t tiles = t.Find(324)->count;
        // Plain rounding up by 256 is right for these three sizes: 600 x 300 gives 3 x 2 = 6. It
        // would not do for a width such as 200, where the writer takes two columns instead of one.
        const std::size_t across = (c.w + 255) / 256, down = (c.h + 255) / 256;
        EXPECT_EQ(tiles, across * down);
        // The first tile starts right after the header data; tiles follow each other.
        std::uint32_t expectNext = t.Value(324, 0);
        // Only the first tile is sure to start at an even offset. The next one begins right where
        // the stream before it ends, without padding, so an odd stream length makes the following
        // offset odd.
        EXPECT_EQ(expectNext % 2, 0u);
        for (std::size_t i = 0; i < tiles; ++i) {
            EXPECT_EQ(t.Value(324, i), expectNext);
            expectNext += t.Value(325, i);
        }
        // After the loop this is the end of the last tile, so nothing may follow the tiles in the
        // file.
        EXPECT_EQ(expectNext, t.bytes.size());
        EXPECT_EQ(DecodeFileTiles(t, c.w, c.h), pic.samples);
        // Without exiftool the rest of the test still counts; only this extra check is left out.
        if (LXHaveTool("exiftool"))
            ExpectExiftoolValid(path);  // also a picture without any metadata
    }
}

TEST_F(TiffWriterTest, SingleTileTableLivesInTheEntry)
{
    TestPicture pic(96, 60);
    const wxString path = TempPath("one.dng");
    ASSERT_EQ(Write(pic, path), LXFE_OK);
    LXTestTiff t;
    ASSERT_TRUE(t.Parse(LXReadWholeFile(path)));
    // With one tile each table is a single value of four bytes, which fits into the directory
    // entry, so there is no outside block that an offset could point to.
    for (std::uint16_t tag : {std::uint16_t(324), std::uint16_t(325)}) {
        const LXTestTag* e = t.Find(tag);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->count, 1u);
        // The bound is the 8-byte file header, the 2-byte entry count and 12 bytes for each entry.
        // A value stored after the directory would lie at or beyond it.
        EXPECT_LT(e->valuePosition, 8u + 2 + 12 * t.tags.size());  // inside the directory
    }
    EXPECT_EQ(t.Value(324) + t.Value(325), t.bytes.size());
    EXPECT_EQ(DecodeFileTiles(t, 96, 60), pic.samples);
}

TEST_F(TiffWriterTest, PictureKindsAndValues)
{
    struct Case {
        const char* name;
        const char* file;
        // setup changes a fresh picture before it is written; check sees only the parsed file.
        std::function<void(TestPicture&)> setup;
        std::function<void(const LXTestTiff&)> check;
    };
    const Case cases[] = {
        {"TIFF by extension", "a.TIF", [](TestPicture&) {},
         [](const LXTestTiff& t) {
             // The extension alone decides, in capitals too: the same picture becomes a plain grey
             // TIFF, without the filter pattern, colour matrix and neutral of a DNG.
             EXPECT_EQ(t.Value(262), 1u);
             EXPECT_EQ(t.Find(33422), nullptr);
             EXPECT_EQ(t.Find(50721), nullptr);
             EXPECT_EQ(t.Find(50728), nullptr);
         }},
        {"\".tif\" in a folder name is no TIFF", "x.tif2/a.dng", [](TestPicture&) {},
         [](const LXTestTiff& t) {
             EXPECT_EQ(t.Value(262), 32803u);
             EXPECT_NE(t.Find(33422), nullptr);
         }},
        {"monochrome", "m.dng", [](TestPicture& p) { p.header.m_params->siCameraMono = 1; },
         [](const LXTestTiff& t) {
             // 34892 is LinearRaw. Without a colour filter, the tags that describe the mosaic
             // (33421 and 50733) must be gone.
             EXPECT_EQ(t.Value(262), 34892u);
             EXPECT_EQ(t.Find(33421), nullptr);
             EXPECT_EQ(t.Find(50733), nullptr);
         }},
        {"singular calibration matrix", "s.dng",
         [](TestPicture& p) { std::memset(p.header.m_params->a2fdMatRGBmFromRGBf_Basic, 0, 72); },
         [](const LXTestTiff& t) {
             // Indices 0, 4 and 8 are the diagonal of a 3 x 3 matrix stored by rows, so this
             // expects the identity. The setup clears 72 bytes, which is nine doubles.
             for (int i = 0; i < 9; ++i)
                 EXPECT_DOUBLE_EQ(t.Rational(50723, i), i % 4 == 0 ? 1.0 : 0.0) << i;
             EXPECT_NEAR(t.Rational(50721, 0), 3.2406, 1e-9) << "the sRGB matrix alone";
             EXPECT_NEAR(t.Rational(50721, 7), -0.2040, 1e-9);
             // The white point values are still 2.0, 1.0 and 1.5 here, yet with a matrix that has
             // no inverse the neutral is expected to be 1.0 throughout.
             for (int i = 0; i < 3; ++i)
                 EXPECT_DOUBLE_EQ(t.Rational(50728, i), 1.0);
         }},
        {"inverse calibration and neutral", "i.dng",
         [](TestPicture& p) {
             // A diagonal matrix has the reciprocals as its inverse, so the expected values can be
             // worked out by hand.
             const double m[3][3] = {{2, 0, 0}, {0, 4, 0}, {0, 0, 0.5}};
             std::memcpy(p.header.m_params->a2fdMatRGBmFromRGBf_Basic, m, sizeof(m));
             p.header.m_params->afdWhtPtResetRGB[0] = 0;  // no division by zero
         },
         [](const LXTestTiff& t) {
             // Each row of the sRGB matrix scaled by the inverse's diagonal: 0.5, 0.25, 2.
             EXPECT_DOUBLE_EQ(t.Rational(50721, 0), 1.6203);
             EXPECT_DOUBLE_EQ(t.Rational(50721, 4), 0.46895);
             EXPECT_DOUBLE_EQ(t.Rational(50721, 8), 2.114);
             // An entry off the diagonal shows which side the inverse is applied from: -1.5372
             // times the row's 0.5 is -0.7686, whereas the column's 0.25 would give -0.3843.
             EXPECT_DOUBLE_EQ(t.Rational(50721, 1), -0.7686);
             EXPECT_DOUBLE_EQ(t.Rational(50723, 0), 1.0);
             EXPECT_DOUBLE_EQ(t.Rational(50723, 4), 1.0);
             EXPECT_DOUBLE_EQ(t.Rational(50723, 1), 0.0);
             // With the first white point value at 0, the second entry comes out as 1.0 and not as
             // the 0.5 it has when that value is 2.0.
             EXPECT_DOUBLE_EQ(t.Rational(50728, 1), 1.0);
         }},
        {"mosaic offsets and texts", "o.dng",
         [](TestPicture& p) {
             p.header.m_params->siXOfstMosaic = 1;
             std::strcpy(p.header.m_make, "Maker");
             // Leaves no closing zero in the field, so the writer has to stop at the field's size.
             // The file then holds the 128 letters plus a zero of its own, 129 in all.
             std::memset(p.header.m_model, 'M', sizeof(p.header.m_model));  // fills the field
             std::strcpy(p.header.m_rights, "(c) me");
             p.header.m_orientation = 3;
         },
         [](const LXTestTiff& t) {
             // Moving the mosaic by one column turns the first row 0 1 into 1 0 and the second row
             // 1 2 into 2 1.
             EXPECT_EQ(t.Value(33422, 0), 1u);
             EXPECT_EQ(t.Value(33422, 1), 0u);
             EXPECT_EQ(t.Value(33422, 2), 2u);
             EXPECT_EQ(t.Text(271), "Maker");
             EXPECT_EQ(t.Find(271)->count, 6u);
             EXPECT_EQ(t.Text(272), std::string(128, 'M'));  // cut to its field
             EXPECT_EQ(t.Find(272)->count, 129u);
             std::string unique = "Maker ";
             unique.append(128, 'M');
             EXPECT_EQ(t.Text(50708), unique);
             EXPECT_EQ(t.Text(33432), "(c) me");
             EXPECT_EQ(t.Find(33432)->count, 7u);
             // The orientation 3 set above is not one of the codes that
             // OrientationTurnsTheRightWay turns (1, 2 and 4). It is written as TIFF orientation
             // 1, not turned.
             EXPECT_EQ(t.Value(274), 1u);
         }},
        // File Info's copyright is the picture's rights notice; without it, the maker's name.
        {"the IPTC record's copyright", "c.dng",
         [](TestPicture& p) {
             LXiptcMeta meta{};
             std::strcpy(meta.m_copyright, "(c) 2026 Studio Nord");
             std::memcpy(&p.header.m_iptc, &meta, sizeof(meta));
             // The size tells the writer that there is a record. A picture that never sets it
             // gives an empty block, as the end of the IptcBlock test shows.
             p.header.m_iptcSize = sizeof(meta);
         },
         [](const LXTestTiff& t) {
             EXPECT_EQ(t.Text(33432), "(c) 2026 Studio Nord");
             EXPECT_EQ(t.Find(33432)->count, 21u);
         }},
        {"an IPTC record without a copyright", "d.dng",
         [](TestPicture& p) {
             LXiptcMeta meta{};
             std::strcpy(meta.m_city, "Tromso");
             std::memcpy(&p.header.m_iptc, &meta, sizeof(meta));
             p.header.m_iptcSize = sizeof(meta);
         },
         [](const LXTestTiff& t) { EXPECT_EQ(t.Text(33432), "Zephra"); }},
        {"the camera's model alone in UniqueCameraModel", "u.dng",
         [](TestPicture& p) {
             // This long text goes into tag 272 unchanged, while 50708 takes the short model from
             // the parameter record: "Zephra R746" is 11 characters and a zero, 12 in all.
             std::strcpy(p.header.m_model, "R746 SN: SIM0001/Lens: Sim 80 (1.0000 secs)");
             std::strcpy(p.header.m_params->achCameraModel, "R746");
         },
         [](const LXTestTiff& t) {
             EXPECT_EQ(t.Text(272), "R746 SN: SIM0001/Lens: Sim 80 (1.0000 secs)");
             EXPECT_EQ(t.Text(50708), "Zephra R746");
             EXPECT_EQ(t.Find(50708)->count, 12u);
         }},
        {"a model text without a record's model", "v.dng",
         [](TestPicture& p) {
             std::strcpy(p.header.m_make, "Maker");
             // The record's model is not set, so the name is taken from the text in front of "
             // SN:", which leaves "K4".
             std::strcpy(p.header.m_model, "K4 SN: 77/Lens: L (0.5000 secs)");
         },
         [](const LXTestTiff& t) { EXPECT_EQ(t.Text(50708), "Maker K4"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPicture pic(64, 32);
        c.setup(pic);
        const wxString path = TempPath(c.file);
        // One case lies in a subfolder that does not exist yet. For the others the folder is
        // already there.
        wxFileName::Mkdir(wxFileName(path).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        // A byte copy taken before the write shows that the writer leaves the caller's header
        // alone, although it substitutes defaults in the file. It covers the header's own bytes,
        // not the record behind m_params.
        std::vector<std::uint8_t> before(sizeof(LXheader));
        std::memcpy(before.data(), &pic.header, sizeof(LXheader));
        ASSERT_EQ(Write(pic, path), LXFE_OK);
        EXPECT_EQ(std::memcmp(before.data(), &pic.header, sizeof(LXheader)), 0);  // header untouched
        LXTestTiff t;
        ASSERT_TRUE(t.Parse(LXReadWholeFile(path)));
        c.check(t);
    }
}

TEST_F(TiffWriterTest, StripPicturesAndBitsPerSample)
{
    TestPicture pic(40, 10);
    pic.header.m_compression = 1;
    const wxString path = TempPath("strip.dng");
    ASSERT_EQ(Write(pic, path), LXFE_OK);
    LXTestTiff t;
    ASSERT_TRUE(t.Parse(LXReadWholeFile(path)));
    EXPECT_EQ(t.Find(322), nullptr);
    EXPECT_EQ(t.Value(278), 10u);
    // 40 x 10 samples of two bytes make 800 bytes, and with 10 rows per strip the whole picture is
    // a single strip.
    EXPECT_EQ(t.Value(279), 800u);
    const std::uint32_t offset = t.Value(273);
    EXPECT_EQ(offset % 2, 0u);
    // Must stop the test on failure, since the comparison below reads 800 bytes from this offset.
    // It also shows that nothing follows the strip.
    ASSERT_EQ(t.bytes.size(), offset + 800u);
    EXPECT_EQ(std::memcmp(&t.bytes[offset], pic.samples.data(), 800), 0);

    // Three planes, one after another: one BitsPerSample, StripOffset and count per plane.
    TestPicture rgb(20, 10);
    rgb.header.m_compression = 1;
    rgb.header.m_samplesPerPixel = 3;
    rgb.header.m_bitsPerPixel = 48;
    rgb.header.m_planar = 2;
    rgb.header.m_kind = 2;
    // The constructor made 200 samples, one plane. The resize keeps them and adds two planes
    // filled with 7.
    rgb.samples.resize(20 * 10 * 3, 7);
    const wxString rgbPath = TempPath("planes.tif");
    ASSERT_EQ(Write(rgb, rgbPath), LXFE_OK);
    ASSERT_TRUE(t.Parse(LXReadWholeFile(rgbPath)));
    EXPECT_EQ(t.Find(258)->count, 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(t.Value(258, i), 16u);
        EXPECT_EQ(t.Value(279, i), 400u);
        // Each plane takes 20 * 10 * 2 = 400 bytes, so the second starts 400 and the third 800
        // bytes after the first.
        EXPECT_EQ(t.Value(273, i), t.Value(273, 0) + 400u * i);
    }
}

TEST_F(TiffWriterTest, FailedWritesRemoveTheFile)
{
    TestPicture pic(600, 400);
    const wxString path = TempPath("full.dng");
    for (rlim_t limit : {rlim_t(20000), rlim_t(100000)}) {  // inside the header; inside the tiles
        LXtiffWriter writer(pic.header, pic.samples.data(), false);
        LXFileError rc;
        {
            // The limit object lives only in this inner block, so it covers the two writes and is
            // gone before the results are checked. For that reason rc is declared outside.
            LXFileSizeLimit full(limit);
            rc = writer.WriteHeader(path);
            if (rc == LXFE_OK)
                rc = writer.WritePicture(path, nullptr, false);
        }
        // 40000 is no limit of the writer; it only tells the two cases apart. At 20000 the header
        // step must fail, at 100000 the header fits and the picture step fails.
        EXPECT_EQ(rc, limit < 40000 ? LXFE_HEADER_WRITE : LXFE_PICTURE_WRITE) << limit;
        EXPECT_FALSE(wxFileExists(path)) << limit;
    }
    LXtiffWriter writer(pic.header, pic.samples.data(), false);
    EXPECT_EQ(writer.WriteHeader(TempPath("missing/x.dng")), LXFE_FILE_OPEN);
    LXheader noParams;
    noParams.Init(10, 10);
    LXtiffWriter bare(noParams, pic.samples.data(), false);
    // The same path is used again on purpose: the loop above left no file there, so one found
    // afterwards would come from this refused header.
    EXPECT_EQ(bare.WriteHeader(path), LXFE_FILE_ZEPH);
    EXPECT_FALSE(wxFileExists(path));
}

TEST_F(TiffWriterTest, ExifDirectory)
{
    TestPicture pic(32, 32);
    LXtiffWriter writer(pic.header, pic.samples.data(), false);
    LXtagList empty;
    // Nothing set: 34852 "  ", ExifVersion, ColorSpace and SensingMethod.
    EXPECT_EQ(writer.BuildExifIfd(pic.header, empty), 2u + 4 * 12 + 4);
    std::vector<std::uint16_t> tags;
    for (const auto& e : empty.Entries())
        tags.push_back(e.tag);
    EXPECT_EQ(tags, (std::vector<std::uint16_t>{34852, 36864, 40960, 40961}));

    LXheader::ExifBlock& e = pic.header.m_exif;
    e.m_exifUniqueId = 12345;
    e.m_exifExposureTime = 0.004;
    // Zero stands for an unknown aperture here: the entry 33437 must be missing, not written as 0.
    e.m_exifFNumber = 0;
    std::memset(e.m_exifSubSecOriginal, '9', sizeof(e.m_exifSubSecOriginal));  // not terminated
    LXtagList list;
    writer.BuildExifIfd(pic.header, list);
    // Offsets are given out as if the directory stood at position 1000 of a file, so this has to
    // come before Serialize. The 1000 zero bytes put in front make each offset a direct index into
    // the buffer, and Parse is told to start at the same place.
    list.Layout(1000);
    std::vector<std::uint8_t> bytes(1000, 0);
    list.Serialize(bytes);
    LXTestTiff t;
    ASSERT_TRUE(t.Parse(bytes, 1000));
    EXPECT_EQ(t.Find(33437), nullptr);
    EXPECT_DOUBLE_EQ(t.Rational(33434), 0.004);
    // Value reads the numerator. 400 for 0.004 means a denominator of 100000.
    EXPECT_EQ(t.Value(33434 ) , 400u);
    const LXTestTag* id = t.Find(42016);
    ASSERT_NE(id, nullptr);
    // The number is written as text, filled up with blanks to 32 characters and closed with a
    // zero. The loop below checks the blanks from position 5, after "12345".
    EXPECT_EQ(id->count, 33u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[id->valuePosition]), 5), "12345");
    for (int i = 5; i < 32; ++i)
        EXPECT_EQ(bytes[id->valuePosition + i], ' ');
    EXPECT_EQ(bytes[id->valuePosition + 32], 0);
    EXPECT_EQ(t.Text(37521), "9999999");  // cut to the field with its terminator
}

TEST_F(TiffWriterTest, IptcBlock)
{
    struct Case {
        const char* name;
        std::function<void(LXiptcMeta&)> fill;
        std::vector<std::uint8_t> expected;
    };
    const std::vector<std::uint8_t> head = {0x1C, 0x02, 0x00, 0x00, 0x02, 0x00, 0x02};
    // Joins the expected parts and fills them with zeros to a multiple of four, as the writer
    // does: 7 bytes of head and 8 of byline make 15, so one zero follows. The first part is taken
    // by value, which keeps head intact for the next case.
    auto cat = [&](std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        a.resize((a.size() + 3) / 4 * 4, 0);
        return a;
    };
    const Case cases[] = {
        {"byline only", [](LXiptcMeta& m) { std::strcpy(m.m_byline, "abc"); },
         cat(head, {0x1C, 0x02, 0x50, 0x00, 0x03, 'a', 'b', 'c'})},
        {"urgency 3", [](LXiptcMeta& m) { m.m_urgency = 3; }, cat(head, {0x1C, 0x02, 0x0A, 0x00, 0x01, '3'})},
        // A record with nothing to write gives no block, not the record version alone.
        {"urgency out of range and nothing else", [](LXiptcMeta& m) { m.m_urgency = 12; }, {}},
        {"an empty record", [](LXiptcMeta&) {}, {}},
        {"blank keywords only", [](LXiptcMeta& m) { std::strcpy(m.m_keywords[0], "  "); }, {}},
        {"keywords: empty and blank ones are left out", [](LXiptcMeta& m) {
             // Slot 0 stays empty, so the writer must pass over unused slots and not stop at the
             // first one.
             std::strcpy(m.m_keywords[1], "sky");
             std::strcpy(m.m_keywords[4], " ");
         },
         cat(head, {0x1C, 0x02, 0x19, 0x00, 0x03, 's', 'k', 'y'})},
        {"field order and a full slot", [](LXiptcMeta& m) {
             // Filled in the order city, date, byline but expected as byline, date, city. The
             // order is the writer's own and does not follow the dataset numbers, which run 0x50,
             // 0x37, 0x5A.
             std::strcpy(m.m_city, "Oslo");
             std::memcpy(m.m_dayEntered, "20260102", 8);  // fills its slot
             std::strcpy(m.m_byline, "B");
         },
         cat(head, {0x1C, 0x02, 0x50, 0x00, 0x01, 'B', 0x1C, 0x02, 0x37, 0x00, 0x08, '2', '0', '2', '6', '0', '1',
                    '0', '2', 0x1C, 0x02, 0x5A, 0x00, 0x04, 'O', 's', 'l', 'o'})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPicture pic(16, 16);
        LXiptcMeta meta{};
        c.fill(meta);
        std::memcpy(&pic.header.m_iptc, &meta, sizeof(meta));
        pic.header.m_iptcSize = sizeof(meta);
        LXtiffWriter writer(pic.header, pic.samples.data(), false);
        // Can be called on its own: no file has been opened and no header written. IptcBlock then
        // returns what this call has built.
        writer.BuildIptcBlock(pic.header);
        EXPECT_EQ(writer.IptcBlock(), c.expected);
        EXPECT_EQ(std::memcmp(&pic.header.m_iptc, &meta, sizeof(meta)), 0);  // record untouched
    }
    TestPicture none(16, 16);
    LXtiffWriter writer(none.header, none.samples.data(), false);
    writer.BuildIptcBlock(none.header);
    EXPECT_TRUE(writer.IptcBlock().empty());
}

// ---------------------------------------------------------------------------------------------
// Outside judges

void FillMetadata(TestPicture& pic)
{
    std::strcpy(pic.header.m_make, "Zephra");
    std::strcpy(pic.header.m_model, "ZX 5000");
    std::strcpy(pic.header.m_rights, "Test Studio");
    LXheader::ExifBlock& e = pic.header.m_exif;
    std::strcpy(e.m_exifDateTimeOriginal, "2026:03:04 05:06:07");
    std::strcpy(e.m_exifDateTimeDigitized, "2026:03:04 05:06:07");
    std::strcpy(e.m_exifSubSecOriginal, "25");
    e.m_exifIso = 200;
    e.m_exifExposureTime = 0.004;
    e.m_exifFNumber = 8;
    e.m_exifFocalLength = 80;
    e.m_exifColorSpace = 1;
    e.m_exifSensingMethod = 2;
    e.m_exifUniqueId = 4711;
    e.m_exifPixelX = static_cast<std::uint16_t>(pic.header.m_width);
    e.m_exifPixelY = static_cast<std::uint16_t>(pic.header.m_height);
    LXiptcMeta meta{};
    std::strcpy(meta.m_byline, "Ann Photographer");
    std::strcpy(meta.m_caption, "A test frame");
    std::strcpy(meta.m_city, "Bergen");
    std::strcpy(meta.m_keywords[0], "calibration");
    std::strcpy(meta.m_keywords[1], "target");
    meta.m_urgency = 5;
    std::memcpy(&pic.header.m_iptc, &meta, sizeof(meta));
    pic.header.m_iptcSize = sizeof(meta);
}

// exiftool finds no error and no warning except that it does not know the two private records
// (tags 0x921f and 0x9220), which every raw file of this system carries.
void ExpectExiftoolValid(const wxString& path)
{
    // The -a option makes exiftool print repeated tags as well, so that each warning shows up and
    // not just one of them.
    const LXToolResult v = LXRunTool({"exiftool", "-validate", "-warning", "-a", std::string(path.utf8_str())});
    EXPECT_EQ(v.exitCode, 0) << v.output;
    std::size_t lines = 0;
    std::string line;
    // The extra line end makes sure that a last line without one is still looked at.
    for (char ch : v.output + "\n") {
        if (ch != '\n') {
            line += ch;
            continue;
        }
        // rfind with start 0 can match only at the beginning, so this asks whether the line starts
        // with the word.
        if (line.rfind("Warning", 0) == 0 || line.rfind("Error", 0) == 0) {
            ++lines;
            EXPECT_TRUE(line.find("Unknown IFD0 tag 0x921f") != std::string::npos ||
                        line.find("Unknown IFD0 tag 0x9220") != std::string::npos)
                << line;
        }
        line.clear();
    }
    // One warning for each private record at most; the same one reported twice for a record would
    // go over the limit.
    EXPECT_LE(lines, 2u) << v.output;
    // Without this, a run that printed nothing would pass, since the loop above finds no fault in
    // empty output.
    EXPECT_NE(v.output.find("Validate"), std::string::npos) << v.output;
}

// The three -s options leave only the bare value, and -n turns off the conversion for display, so
// an exposure time reads 0.004 and not 1/250. The exit code is not looked at; a failed run shows
// as text that does not match.
std::string Exif(const wxString& path, const std::string& tag)
{
    LXToolResult r = LXRunTool({"exiftool", "-s", "-s", "-s", "-n", "-" + tag, std::string(path.utf8_str())});
    while (!r.output.empty() && (r.output.back() == '\n' || r.output.back() == '\r'))
        r.output.pop_back();
    return r.output;
}

TEST_F(TiffWriterTest, ExiftoolFindsNoFaultAndReadsTheValues)
{
    LX_REQUIRE_TOOL("exiftool");
    TestPicture pic(600, 300);
    FillMetadata(pic);
    const wxString path = TempPath("meta.dng");
    ASSERT_EQ(Write(pic, path), LXFE_OK);
    LXKeepTestFile(path);
    ExpectExiftoolValid(path);

    EXPECT_EQ(Exif(path, "Make"), "Zephra");
    EXPECT_EQ(Exif(path, "Model"), "ZX 5000");
    EXPECT_EQ(Exif(path, "ISO"), "200");
    EXPECT_EQ(Exif(path, "ExposureTime"), "0.004");
    EXPECT_EQ(Exif(path, "FNumber"), "8");
    EXPECT_EQ(Exif(path, "FocalLength"), "80");
    EXPECT_EQ(Exif(path, "DateTimeOriginal"), "2026:03:04 05:06:07");
    EXPECT_EQ(Exif(path, "ImageUniqueID"), "4711");
    EXPECT_EQ(Exif(path, "By-line"), "Ann Photographer");
    EXPECT_EQ(Exif(path, "Caption-Abstract"), "A test frame");
    EXPECT_EQ(Exif(path, "City"), "Bergen");
    EXPECT_EQ(Exif(path, "Keywords"), "calibration, target");
    EXPECT_EQ(Exif(path, "Urgency"), "5");
    EXPECT_EQ(Exif(path, "Copyright"), "Test Studio");
    EXPECT_EQ(Exif(path, "DNGVersion"), "1 1 0 0");
    EXPECT_EQ(Exif(path, "CFAPattern2"), "0 1 1 2");
}

TEST_F(TiffWriterTest, LibtiffReadsTheDirectory)
{
    LX_REQUIRE_TOOL("tiffinfo");
    LX_REQUIRE_TOOL("tiffdump");
    TestPicture pic(600, 300);
    FillMetadata(pic);
    const wxString path = TempPath("lib.dng");
    ASSERT_EQ(Write(pic, path), LXFE_OK);
    const LXToolResult info = LXRunTool({"tiffinfo", std::string(path.utf8_str())});
    EXPECT_EQ(info.exitCode, 0) << info.output;
    EXPECT_NE(info.output.find("Image Width: 600 Image Length: 300"), std::string::npos) << info.output;
    // 600 over 3 columns is 200, rounded up to 208; 300 over 2 rows is 150, rounded up to 160.
    EXPECT_NE(info.output.find("Tile Width: 208 Tile Length: 160"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Make: Zephra"), std::string::npos) << info.output;
    // Leaving out the first letter catches both "Error" and "error".
    EXPECT_EQ(info.output.find("rror"), std::string::npos) << info.output;
    // Its only warnings are about the two private records it does not know.
    for (std::size_t p = info.output.find("Warning"); p != std::string::npos; p = info.output.find("Warning", p + 1)) {
        // If the last line has no line end, find returns npos and the length is still so large
        // that substr takes the rest of the text.
        const std::string line = info.output.substr(p, info.output.find('\n', p) - p);
        EXPECT_TRUE(line.find("Unknown field with tag 37407") != std::string::npos ||
                    line.find("Unknown field with tag 37408") != std::string::npos)
            << line;
    }
    const LXToolResult dump = LXRunTool({"tiffdump", std::string(path.utf8_str())});
    EXPECT_EQ(dump.exitCode, 0) << dump.output;
    EXPECT_NE(dump.output.find("TileOffsets (324) LONG (4) 6<"), std::string::npos) << dump.output;
}

// LibRaw decodes the raw samples; they must be the ones written.
void CheckLibRawSamples(const wxString& path, const TestPicture& pic)
{
    const LXToolResult id = LXRunTool({"raw-identify", "-v", std::string(path.utf8_str())});
    EXPECT_EQ(id.exitCode, 0) << id.output;
    EXPECT_NE(id.output.find("Zephra"), std::string::npos) << id.output;
    const LXToolResult raw = LXRunTool({"unprocessed_raw", std::string(path.utf8_str())});
    // An ASSERT in this helper leaves only the helper; the calling test goes on with its next
    // picture.
    ASSERT_EQ(raw.exitCode, 0) << raw.output;
    int w = 0, h = 0;
    std::vector<std::uint16_t> samples;
    ASSERT_TRUE(LXReadPgm16(path + ".pgm", w, h, samples)) << raw.output;
    ASSERT_EQ(w, pic.header.m_width);
    // Both sides must match before the comparison, because the loop uses one index for both sample
    // vectors.
    ASSERT_EQ(h, pic.header.m_height);
    std::size_t differing = 0;
    // The size stands for "no difference found". The message below relies on it to avoid reading
    // past the end of either vector.
    std::size_t first = samples.size();
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (samples[i] != pic.samples[i]) {
            first = std::min(first, i);
            ++differing;
        }
    EXPECT_EQ(differing, 0u) << "first at x " << first % w << " y " << first / w << ": "
                             << (first < samples.size() ? samples[first] : 0) << " instead of "
                             << (first < samples.size() ? pic.samples[first] : 0);
}

TEST_F(TiffWriterTest, LibRawDecodesTheSamplesWritten)
{
    LX_REQUIRE_TOOL("unprocessed_raw");
    LX_REQUIRE_TOOL("raw-identify");
    // These give two columns of 112 for a narrow picture, a single tile, and six tiles that reach
    // past the edges. The width also serves as seed, so the noise differs between the pictures.
    for (auto [w, h] : {std::pair{200, 120}, std::pair{96, 64}, std::pair{600, 300}}) {
        TestPicture pic(w, h, static_cast<unsigned>(w));
        FillMetadata(pic);
        const wxString path = TempPath(wxString::Format("libraw%d.dng", w));
        ASSERT_EQ(Write(pic, path), LXFE_OK);
        CheckLibRawSamples(path, pic);
    }
}

TEST_F(TiffWriterTest, FullSizeFrameOfThirtyByTwentyTiles)
{
    // 30 x 20 tiles of 256 cover 7680 x 5120, so the last column and the last row are only partly
    // filled by the picture.
    TestPicture pic(7500, 5000, 3);
    const wxString path = TempPath("big.dng");
    ASSERT_EQ(Write(pic, path), LXFE_OK);
    LXTestTiff t;
    ASSERT_TRUE(t.Parse(LXReadWholeFile(path)));
    EXPECT_EQ(t.Value(322), 256u);
    EXPECT_EQ(t.Value(323), 256u);
    ASSERT_EQ(t.Find(324)->count, 600u);
    ASSERT_EQ(t.Find(325)->count, 600u);
    EXPECT_EQ(t.Value(324, 0) % 2, 0u);
    // Stops at the first break in the chain, which would otherwise tend to be followed by many
    // more failures of the same kind.
    for (std::size_t i = 1; i < 600; ++i)
        ASSERT_EQ(t.Value(324, i), t.Value(324, i - 1) + t.Value(325, i - 1));
    EXPECT_EQ(DecodeFileTiles(t, 7500, 5000), pic.samples);
    if (LXHaveTool("unprocessed_raw"))
        CheckLibRawSamples(path, pic);
}

TEST_F(TiffWriterTest, OrientationTurnsTheRightWay)
{
    LX_REQUIRE_TOOL("convert");
    // A 3 x 2 grey strip picture with one bright sample at the top left, written as a raw TIFF.
    struct Case {
        int code;
        int outW, outH, brightX, brightY;  // after -auto-orient
    };
    // Code 1, a quarter turn counter-clockwise: the top-left corner goes to the bottom left.
    const Case cases[] = {{0, 3, 2, 0, 0}, {1, 2, 3, 0, 2}, {2, 2, 3, 1, 0}, {4, 3, 2, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        TestPicture pic(3, 2);
        pic.header.m_compression = 1;
        pic.header.m_orientation = static_cast<std::int16_t>(c.code);
        std::fill(pic.samples.begin(), pic.samples.end(), 0);
        // The other samples are 0, so the largest value marks this corner even if the conversion
        // scales the samples.
        pic.samples[0] = 60000;
        // The .tif extension makes it an ordinary grey picture without a filter pattern, which
        // convert can read as it stands.
        const wxString path = TempPath(wxString::Format("o%d.tif", c.code));
        ASSERT_EQ(Write(pic, path), LXFE_OK);
        const wxString out = TempPath(wxString::Format("o%d.pgm", c.code));
        const LXToolResult r = LXRunTool({"convert", std::string(path.utf8_str()), "-auto-orient",
                                          "-depth", "16", std::string(out.utf8_str())});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        int w = 0, h = 0;
        std::vector<std::uint16_t> s;
        ASSERT_TRUE(LXReadPgm16(out, w, h, s));
        ASSERT_EQ(w, c.outW);
        ASSERT_EQ(h, c.outH);
        const auto bright = std::max_element(s.begin(), s.end()) - s.begin();
        // Turns the index back into a position: for code 1 the output is 2 wide and index 4 gives
        // x = 4 % 2 = 0 and y = 4 / 2 = 2.
        EXPECT_EQ(bright % w, c.brightX);
        EXPECT_EQ(bright / w, c.brightY);
    }
}

}  // namespace
