// Identification and TIFF/DNG parsing of the automatic raw developer: the raw directory, the
// colour-filter word, the DNG colour tags, and the files it refuses.
#include <cmath>
#include <cstring>

#include "AutoTestUtil.h"
#include "formats/files/LXTiffWriter.h"

using namespace autotest;

namespace {

// The frames are flat because these tests look at what is read from the tags, not at the pictures:
// Parse and Identify fill a State, and the tests check its fields. Two of them go on to develop
// the file, to show that a refusal or a warning is reported and what it does to the result.
class AutoIdentify : public AutoTest {
protected:
    std::vector<std::uint16_t> Flat(int w = 32, int h = 24, std::uint16_t v = 1000)
    {
        return std::vector<std::uint16_t>(static_cast<std::size_t>(w) * h, v);
    }
    wxString Dng(const char* name, const std::function<void(TiffBuilder&, int)>& extra, MosaicShape recipe = {})
    {
        return Fixture(name, MosaicDng(recipe, Flat(recipe.width, recipe.height), extra));
    }
};

TEST_F(AutoIdentify, CfaPatternsGiveTheFilterWordAndTheSecondGreen)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> cfa;
        std::uint32_t parsed, identified;
    };
    // The word holds two bits a site, the first site lowest: RGGB is 0, 1, 1, 2, so its byte is
    // binary 10010100, or 0x94, repeated four times. Identification turns the green of the blue
    // row from 1 into 3, which makes 10110100, or 0xB4.
    const Case cases[] = {
        {"RGGB", {0, 1, 1, 2}, 0x94949494u, 0xB4B4B4B4u},
        {"GRBG", {1, 0, 2, 1}, 0x61616161u, 0xE1E1E1E1u},
        {"GBRG", {1, 2, 0, 1}, 0x49494949u, 0x4B4B4B4Bu},
        {"BGGR", {2, 1, 1, 0}, 0x16161616u, 0x1E1E1E1Eu},
    };
    for (const Case& c : cases) {
        MosaicShape recipe;
        recipe.cfa = c.cfa;
        const wxString path = Dng(c.name, {}, recipe);
        // Parsing alone leaves both greens as colour 1, and splitting them is identification's
        // work, so a State is used for each stage.
        lxauto::State parsed;
        Parse(parsed, path);
        EXPECT_EQ(parsed.filters, c.parsed) << c.name;
        lxauto::State s;
        Identify(s, path);
        EXPECT_EQ(s.filters, c.identified) << c.name;
        // colors stays at 3 although the word now uses four codes: the second green is a position
        // in the mosaic, not a colour of its own.
        EXPECT_EQ(s.colors, 3) << c.name;
        EXPECT_EQ(s.cdesc, "RGB") << c.name;
        EXPECT_EQ(s.is_raw, 1u) << c.name;
        // The four colours of a 2 x 2 block: red 0, green 1, blue 2, second green 3.
        int seen[4] = {};
        // Counting the colours of one 2 x 2 block ties the word to what cfa_color answers: with
        // the greens still joined, seen[1] would be 2 and seen[3] 0.
        for (int r = 0; r < 2; ++r)
            for (int col = 0; col < 2; ++col)
                ++seen[s.cfa_color(r, col)];
        EXPECT_EQ(seen[0] + seen[1] + seen[2] + seen[3], 4) << c.name;
        EXPECT_TRUE(seen[0] == 1 && seen[1] == 1 && seen[2] == 1 && seen[3] == 1) << c.name;
    }
}

TEST_F(AutoIdentify, AsShotNeutralGivesItsInverseAsCameraMultipliers)
{
    const wxString path = Dng("neutral.dng", [](TiffBuilder& b, int ifd) { b.Rationals(ifd, 50728, {0.5, 1, 0.8}, false); });
    lxauto::State s;
    Identify(s, path);
    // 1 / 0.5 = 2, 1 / 1 = 1 and 1 / 0.8 = 1.25; the file gives three values, so the fourth
    // multiplier stays 0.
    EXPECT_DOUBLE_EQ(s.cam_mul[0], 2.0);
    EXPECT_DOUBLE_EQ(s.cam_mul[1], 1.0);
    EXPECT_DOUBLE_EQ(s.cam_mul[2], 1.25);
    EXPECT_DOUBLE_EQ(s.cam_mul[3], 0.0);
}

// The colour state identification derives from a file's matrices.
struct Colour {
    // Three output colours by up to four camera colours. The shapes have to match State's arrays,
    // since the values are copied over by the size of these.
    double rgb_cam[3][4];
    double pre_mul[4];
    int raw_color;
};

TEST_F(AutoIdentify, ColourMatricesCalibrationAndValueTypes)
{
    const std::vector<double> matrixA = {1.2, -0.3, -0.1, -0.4, 1.5, 0.1, 0.0, -0.2, 1.1};
    const std::vector<double> matrixB = {0.9, 0.1, -0.2, -0.3, 1.2, 0.05, 0.1, -0.4, 1.4};
    // Identifies a new file in a new State each time and keeps a copy of the colour fields, so the
    // results can be compared after the States are gone.
    auto colour = [&](const char* name, const std::function<void(TiffBuilder&, int)>& extra) {
        lxauto::State s;
        Identify(s, Dng(name, extra));
        Colour c{};
        std::memcpy(c.rgb_cam, s.rgb_cam, sizeof(c.rgb_cam));
        std::memcpy(c.pre_mul, s.pre_mul, sizeof(c.pre_mul));
        c.raw_color = s.raw_color;
        return c;
    };
    auto same = [](const Colour& a, const Colour& b, double tolerance) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j)
                if (std::fabs(a.rgb_cam[i][j] - b.rgb_cam[i][j]) > tolerance)
                    return false;
        for (int c = 0; c < 4; ++c)
            if (std::fabs(a.pre_mul[c] - b.pre_mul[c]) > tolerance)
                return false;
        return a.raw_color == b.raw_color;
    };
    const Colour onlyA = colour("a.dng", [&](TiffBuilder& b, int ifd) { b.Rationals(ifd, 50721, matrixA, true); });
    const Colour onlyB = colour("b.dng", [&](TiffBuilder& b, int ifd) { b.Rationals(ifd, 50721, matrixB, true); });
    const Colour both = colour("ab.dng", [&](TiffBuilder& b, int ifd) {
        b.Rationals(ifd, 50721, matrixA, true);
        b.Rationals(ifd, 50722, matrixB, true);
    });
    EXPECT_EQ(onlyA.raw_color, 0);
    // The two matrices have to give different colours, or the equality with onlyB below would not
    // show which of them was used.
    EXPECT_FALSE(same(onlyA, onlyB, 1e-6));
    EXPECT_TRUE(same(both, onlyB, 0)) << "ColorMatrix2 comes later and wins";

    // The same matrix as IEEE singles: the same colour, to the singles' precision.
    const Colour floats = colour("float.dng", [&](TiffBuilder& b, int ifd) { b.Floats(ifd, 50721, matrixA); });
    EXPECT_TRUE(same(floats, onlyA, 1e-6));

    // Without a matrix, the multipliers are divided by the calibration's diagonal, each row of
    // which was first multiplied by the analog balance: (1 / 2, 1 / (1 x 0.5), 1 / (1 x 1)).
    lxauto::State s;
    Identify(s, Dng("calibrated.dng", [](TiffBuilder& b, int ifd) {
        b.Rationals(ifd, 50723, {2, 0, 0, 0, 1, 0, 0, 0, 1}, true);
        b.Rationals(ifd, 50727, {1, 0.5, 1}, false);
    }));
    EXPECT_DOUBLE_EQ(s.pre_mul[0], 0.5);
    EXPECT_DOUBLE_EQ(s.pre_mul[1], 2.0);
    EXPECT_DOUBLE_EQ(s.pre_mul[2], 1.0);
    EXPECT_EQ(s.raw_color, 1) << "no matrix: no colour conversion";
}

// Our own DNGs carried the camera's colour in two layouts: ColorMatrix1 the XYZ-to-sRGB matrix
// with CameraCalibration1 the inverse of the camera-to-monitor matrix M (files written before),
// and ColorMatrix1 the whole XYZ-to-camera matrix with CameraCalibration1 the identity (files
// written now). Both give the same colour.
TEST_F(AutoIdentify, OurDngsOfBothColourLayoutsGiveTheSameColour)
{
    // Each row adds up to 1, so equal red, green and blue stay equal through M.
    const double m[3][3] = {{1.6, -0.4, -0.2}, {-0.3, 1.5, -0.2}, {0.0, -0.5, 1.5}};
    // M's inverse, worked out by hand.
    const double inverse[9] = {0.6656346749, 0.2167182663, 0.1176470588, 0.1393188854, 0.7430340557,
                               0.1176470588, 0.0464396285, 0.2476780186, 0.7058823529};
    const std::vector<double> srgb = {3.2406, -1.5372, -0.4986, -0.9689, 1.8758, 0.0415, 0.0557, -0.2040, 1.0570};

    // Written before: the layout as the writer laid it out then.
    const wxString before = Dng("before.dng", [&](TiffBuilder& b, int ifd) {
        b.Rationals(ifd, 50721, srgb, true);
        b.Rationals(ifd, 50723, std::vector<double>(inverse, inverse + 9), true);
        // The neutral is the writer's white point below, 2, 1 and 1.5, divided by its largest
        // value: 1, 0.5 and 0.75. That is what lets both files be held to the same camera
        // multipliers.
        b.Rationals(ifd, 50728, {1, 0.5, 0.75}, false);
    });
    // Written now, by the writer itself.
    const int w = 64, h = 48;
    LXheader header;
    header.Init(static_cast<std::int16_t>(w), static_cast<std::int16_t>(h));
    header.m_compression = 7;
    header.m_params = LXNewParams();
    std::memcpy(header.m_params->a2fdMatRGBmFromRGBf_Basic, m, sizeof(m));
    header.m_params->afdWhtPtResetRGB[0] = 2.0;
    header.m_params->afdWhtPtResetRGB[1] = 1.0;
    header.m_params->afdWhtPtResetRGB[2] = 1.5;
    const std::vector<std::uint16_t> samples(static_cast<std::size_t>(w) * h, 1000);
    const wxString now = TempPath("now.dng");
    LXtiffWriter writer(header, samples.data(), false);
    ASSERT_EQ(writer.WriteHeader(now), LXFE_OK);
    ASSERT_EQ(writer.WritePicture(now, nullptr, false), LXFE_OK);

    lxauto::State a, b;
    Identify(a, before);
    Identify(b, now);
    // Both files must have had their matrix accepted; with the camera's colour left unconverted,
    // the comparison of the matrices would say little.
    EXPECT_EQ(a.raw_color, 0);
    EXPECT_EQ(b.raw_color, 0);
    bool differs = false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(b.rgb_cam[i][j], a.rgb_cam[i][j], 1e-3) << i << "," << j;
            // The camera's matrix is far from the identity: a reader that dropped either
            // layout's calibration would show here.
            differs = differs || std::fabs(a.rgb_cam[i][j] - (i == j ? 1.0 : 0.0)) > 0.1;
        }
    EXPECT_TRUE(differs);
    for (int c = 0; c < 3; ++c) {
        // pre_mul is compared in proportion to its size, as the two files reach it through
        // differently rounded matrices; cam_mul comes from the neutral and is held tighter.
        EXPECT_NEAR(b.pre_mul[c], a.pre_mul[c], 1e-3 * a.pre_mul[c]) << c;
        EXPECT_NEAR(b.cam_mul[c], a.cam_mul[c], 1e-6) << c;
    }
}

TEST_F(AutoIdentify, MatricesThatCannotServeLeaveCameraColour)
{
    struct Case {
        const char* name;
        std::vector<double> matrix;
    };
    // Zero rows sum to nothing; a denominator of 0 makes the values no numbers.
    const Case cases[] = {
        {"zero", {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"rank one", {1, 1, 1, 1, 1, 1, 1, 1, 1}},
    };
    // The zero matrix has rows that cannot be scaled by their sum. In the other one the rows sum
    // to 3 but are all alike, so there is no inverse. Both end without a colour conversion, with a
    // message and with finite numbers in the matrix and the multipliers.
    for (const Case& c : cases) {
        lxauto::State s;
        Identify(s, Dng(c.name, [&](TiffBuilder& b, int ifd) { b.Rationals(ifd, 50721, c.matrix, true); }));
        EXPECT_EQ(s.raw_color, 1) << c.name;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_TRUE(std::isfinite(s.rgb_cam[i][j])) << c.name;
        for (double m : s.pre_mul)
            EXPECT_TRUE(std::isfinite(m)) << c.name;
        EXPECT_NE(TakeLog().find("Colour matrix cannot be inverted"), std::string::npos) << c.name;
    }
    lxauto::State s;
    Identify(s, Dng("nan", [](TiffBuilder& b, int ifd) {
        // Written as raw bytes because a list of doubles cannot say 1 / 0: nine pairs of numerator
        // 1 and denominator 0, 72 bytes under the signed rational type.
        std::vector<std::uint8_t> v;
        for (int i = 0; i < 9; ++i) {
            b.Append32(v, 1);
            b.Append32(v, 0);  // x / 0
        }
        b.Bytes(ifd, 50721, v, SRATIONAL);
    }));
    EXPECT_EQ(s.raw_color, 1);
}

TEST_F(AutoIdentify, SoftwareOfOtherConvertersIsNotDecodable)
{
    struct Case {
        const char* software;
        std::uint32_t is_raw;
    };
    // The fifth and sixth texts differ by a trailing 4 and in their result, so that name counts
    // only when it is the whole text; the three before them are refused with a version behind the
    // name.
    const Case cases[] = {
        {"Adobe Photoshop Lightroom", 0}, {"dcraw v9.28", 0}, {"Bibble 5", 0}, {"Nikon Scan 4.0", 0},
        {"Digital Photo Professional", 0}, {"Digital Photo Professional 4", 1}, {"Lorvex 7.1", 1},
    };
    for (const Case& c : cases) {
        lxauto::State s;
        Identify(s, Dng("sw.dng", [&](TiffBuilder& b, int ifd) { b.Text(ifd, 305, c.software); }));
        EXPECT_EQ(s.is_raw, c.is_raw) << c.software;
    }
}

TEST_F(AutoIdentify, ActiveAreaSetsMarginsAndSize)
{
    MosaicShape recipe;
    recipe.width = 1504;
    recipe.height = 1002;
    lxauto::State s;
    // The four numbers are top, left, bottom and right, so height is 1002 - 2 = 1000 and width
    // 1504 - 4 = 1500. The raw size stays that of the stored frame.
    Identify(s, Dng("area.dng", [](TiffBuilder& b, int ifd) { b.Longs(ifd, 50829, {2, 4, 1002, 1504}); }, recipe));
    EXPECT_EQ(s.top_margin, 2);
    EXPECT_EQ(s.left_margin, 4);
    EXPECT_EQ(s.height, 1000);
    EXPECT_EQ(s.width, 1500);
    EXPECT_EQ(s.raw_height, 1002);
    EXPECT_EQ(s.raw_width, 1504);
    EXPECT_EQ(s.is_raw, 1u);
}

TEST_F(AutoIdentify, DateTimeIsLocalSecondsWhenAllSixNumbersAreThere)
{
    struct Case {
        const char* text;
        std::int64_t timestamp;
    };
    // The second text lacks the seconds: five numbers are not enough, and the time stays 0 as it
    // does for text without numbers.
    const Case cases[] = {
        {"2024:01:31 12:00:00", 1706702400},  // TZ is UTC in these tests
        {"2024:01:31 12:00", 0},
        {"nonsense", 0},
    };
    for (const Case& c : cases) {
        lxauto::State s;
        Identify(s, Dng("date.dng", [&](TiffBuilder& b, int ifd) { b.Text(ifd, 306, c.text); }));
        EXPECT_EQ(s.timestamp, c.timestamp) << c.text;
    }
}

TEST_F(AutoIdentify, BigEndianFilesReadAsLittleEndianOnes)
{
    auto extra = [](TiffBuilder& b, int ifd) {
        b.Rationals(ifd, 50728, {0.5, 1, 0.8}, false);
        b.Shorts(ifd, 50714, {64});
        b.Text(ifd, 271, "Zephra");
        b.Text(ifd, 272, "Zephra  S1 back");
    };
    lxauto::State le, be;
    MosaicShape recipe;
    Identify(le, Dng("le.dng", extra, recipe));
    // The same tags go into both files and only the byte order is switched, so a field that
    // differs was read in the wrong order.
    recipe.big = true;
    Identify(be, Dng("be.dng", extra, recipe));
    EXPECT_EQ(le.byte_order, 18761);
    EXPECT_EQ(be.byte_order, 19789);
    EXPECT_EQ(be.filters, le.filters);
    // A short read the wrong way round would show here: 64 is 0x0040 and would become 0x4000, or
    // 16384.
    EXPECT_EQ(be.black, 64u);
    EXPECT_EQ(be.maximum, le.maximum);
    EXPECT_EQ(be.width, le.width);
    EXPECT_EQ(be.height, le.height);
    EXPECT_DOUBLE_EQ(be.cam_mul[2], 1.25);
    EXPECT_EQ(be.make, "Zephra");
    EXPECT_EQ(be.model, " S1 back") << "the make and one blank are cut off the model";
}

TEST_F(AutoIdentify, FilesTheLoadersCannotHoldAreNotDecodable)
{
    const std::vector<std::uint16_t> flat = Flat();
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    MosaicShape five;
    // Colours 0 to 4 appear, five in all, more than the four that the multipliers have room for.
    five.cfa = {0, 1, 2, 3, 4, 0, 1, 2};
    MosaicShape plain8;
    plain8.dng = false;
    plain8.bits = 8;
    MosaicShape plain12 = plain8;
    plain12.bits = 12;
    MosaicShape plain16 = plain8;
    plain16.bits = 16;
    // The plain TIFFs name their pattern: only their depth leaves them without a loader.
    auto withPattern = [](TiffBuilder& b, int ifd) { b.Bytes(ifd, 33422, {0, 1, 1, 2}); };
    MosaicShape shallow;
    shallow.height = 21;
    MosaicShape adobe;
    TiffBuilder tiled;
    {
        const int ifd = tiled.AddIfd();
        // 16 columns of two components make the 32 samples of a row, so the stream itself fits the
        // frame and the tile width is what remains to refuse.
        const int blob = tiled.AddBlob(EncodeLj92(flat, 16, 24, 2));
        tiled.Longs(ifd, 256, {32});
        tiled.Longs(ifd, 257, {24});
        tiled.Shorts(ifd, 258, {16});
        tiled.Shorts(ifd, 259, {7});
        tiled.Shorts(ifd, 277, {1});
        tiled.Longs(ifd, 322, {0});  // a tile of no width
        tiled.Longs(ifd, 323, {24});
        tiled.BlobOffsets(ifd, 324, {blob});
        tiled.Bytes(ifd, 33422, {0, 1, 1, 2});
        tiled.Bytes(ifd, 50706, {1, 4, 0, 0});
    }
    TiffBuilder huge;
    {
        const int ifd = huge.AddIfd();
        // 40000 x 40000 samples of two bytes would take 3.2 billion bytes, in a file that holds
        // little more than its tags.
        huge.Longs(ifd, 256, {40000});
        huge.Longs(ifd, 257, {40000});
        huge.Shorts(ifd, 258, {16});
        huge.Shorts(ifd, 259, {1});
        huge.Longs(ifd, 273, {8});
        huge.Bytes(ifd, 33422, {0, 1, 1, 2});
        huge.Bytes(ifd, 50706, {1, 4, 0, 0});
    }
    // Tiles whose offsets all name one small stream: the frame has more samples than the file
    // has bits.
    TiffBuilder shared;
    {
        const int ifd = shared.AddIfd();
        const int blob = shared.AddBlob(EncodeLj92(flat, 16, 24, 2));
        // 256 x 192 is 49152 samples, cut into 8 x 8 tiles of 32 x 24, which makes the 64 offsets
        // below.
        shared.Longs(ifd, 256, {32 * 8});
        shared.Longs(ifd, 257, {24 * 8});
        shared.Shorts(ifd, 258, {16});
        shared.Shorts(ifd, 259, {7});
        shared.Shorts(ifd, 277, {1});
        shared.Longs(ifd, 322, {32});
        shared.Longs(ifd, 323, {24});
        shared.BlobOffsets(ifd, 324, std::vector<int>(64, blob));
        shared.Longs(ifd, 325, std::vector<std::uint32_t>(64, 0));
        shared.Bytes(ifd, 33422, {0, 1, 1, 2});
        shared.Bytes(ifd, 50706, {1, 4, 0, 0});
    }
    TiffBuilder linear;
    {
        const int ifd = linear.AddIfd();
        linear.Longs(ifd, 256, {32});
        linear.Longs(ifd, 257, {24});
        linear.Shorts(ifd, 258, {16, 16, 16, 16, 16});
        linear.Shorts(ifd, 259, {1});
        linear.Shorts(ifd, 277, {5});
        // 32 x 24 pixels of five 16-bit samples take 7680 bytes, which the strip holds in full, so
        // the file is refused for its sample count and not for its length.
        linear.BlobOffsets(ifd, 273, {linear.AddBlob(std::vector<std::uint8_t>(32 * 24 * 10, 1))});
        linear.Bytes(ifd, 50706, {1, 4, 0, 0});
    }
    const Case cases[] = {
        {"five colours", MosaicDng(five, flat)},
        {"plain 8-bit TIFF", MosaicDng(plain8, flat, withPattern)},
        {"plain 12-bit TIFF", MosaicDng(plain12, flat, withPattern)},
        {"plain 16-bit TIFF without a pattern", MosaicDng(plain16, flat)},
        {"21 rows", MosaicDng(shallow, Flat(32, 21))},
        {"area beyond the frame", MosaicDng({}, flat, [](TiffBuilder& b, int ifd) { b.Longs(ifd, 50829, {0, 0, 30, 32}); })},
        {"area inside out", MosaicDng({}, flat, [](TiffBuilder& b, int ifd) { b.Longs(ifd, 50829, {20, 0, 2, 32}); })},
        {"software", MosaicDng(adobe, flat, [](TiffBuilder& b, int ifd) { b.Text(ifd, 305, "Adobe DNG Converter"); })},
        {"tile of no width", tiled.Build()},
        {"frame the file cannot hold", huge.Build()},
        {"tiles sharing one stream", shared.Build()},
        {"five samples a pixel", linear.Build()},
        {"no TIFF header", std::vector<std::uint8_t>(200, 'x')},
        {"MMMM", {'M', 'M', 'M', 'M', 0, 0, 0, 8, 0, 0}},
        {"empty", {}},
    };
    // Each file goes through two checks: identification marks it as not decodable, and developing
    // it then returns 1, leaves the buffer's fill as it was and logs the same message whatever the
    // reason for the refusal.
    for (const Case& c : cases) {
        const wxString path = Fixture("refused.tif", c.bytes);
        lxauto::State s;
        Identify(s, path);
        EXPECT_EQ(s.is_raw, 0u) << c.name;
        std::vector<std::uint8_t> buffer(1 << 16, 0xAB);
        int w = -1, h = -1;
        LXautoDevelopOptions o = TaggedOptions();
        TakeLog();
        EXPECT_EQ(lxauto::Develop(s, path.utf8_str(), o, nullptr, buffer.data(), buffer.size(), w, h), 1) << c.name;
        EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0xAB), static_cast<long>(buffer.size())) << c.name;
        const std::string log = TakeLog();
        EXPECT_NE(log.find(std::string(path.utf8_str()) + ": \"-s 0\" requests a nonexistent image!"), std::string::npos)
            << c.name << "\n" << log.substr(0, 300);
    }
}

TEST_F(AutoIdentify, UnusableMultipliersCountAsNoWhiteBalance)
{
    struct Case {
        const char* name;
        std::function<void(TiffBuilder&, int)> extra;
    };
    // The inverse of 0 would be infinite and that of -0.8 negative, so neither can serve as a
    // multiplier. The last entry has no white-balance tag, and its empty function adds nothing to
    // the file.
    const Case cases[] = {
        {"neutral with a zero", [](TiffBuilder& b, int ifd) { b.Rationals(ifd, 50728, {0.5, 0, 0.8}, false); }},
        {"neutral below zero", [](TiffBuilder& b, int ifd) { b.Rationals(ifd, 50728, {0.5, 1, -0.8}, true); }},
        {"zero white-balance word", [](TiffBuilder& b, int ifd) { b.Shorts(ifd, 34306, {4096, 0, 4096, 4096}); }},
        {"none at all", {}},
    };
    for (const Case& c : cases) {
        const wxString path = Dng("wb.dng", c.extra);
        lxauto::State s;
        Identify(s, path);
        for (double m : s.cam_mul)
            EXPECT_TRUE(std::isfinite(m)) << c.name;
        TakeLog();
        const Result r = Develop(path);
        // A missing white balance is a warning: the picture is still developed and the call
        // succeeds.
        EXPECT_EQ(r.rc, 0) << c.name;
        EXPECT_NE(TakeLog().find(std::string(path.utf8_str()) + ": Cannot use camera white balance."), std::string::npos)
            << c.name;
    }
}

}  // namespace
