// The multispectral colour developer: its operations, their results and its state.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "common/LXTestSupport.h"
#include "engine/develop/LXTryAlloc.h"
#include "engine/develop/MultispectralDeveloper.h"

namespace {

// A calibration file of n bands with the given illuminant: Y levels of 1/n, band k's white level
// 1000 x (k + 1).
std::string Calibration(unsigned n, const char* illuminant)
{
    // Each band gets an equal share of the D50 white, so the sums reach it to within six-decimal
    // rounding whatever n is: for n = 3 the Y levels are 0.333333 each and add up to 0.999999.
    // These D50 sums are used for a D65 file too; just the illuminant line differs.
    std::string x, y, z, w;
    for (unsigned k = 0; k < n; ++k) {
        x += fmt::format(" {:f}", 0.96421 / n);
        y += fmt::format(" {:f}", 1.0 / n);
        z += fmt::format(" {:f}", 0.82519 / n);
        w += fmt::format(" {}", 1000 * (k + 1));
    }
    // The lists begin with a space of their own, which is why no space follows the colon of the
    // level lines.
    return fmt::format("COLOR-CALIBRATION DATA\nnote, line 1:\nnote, line 2: test\nilluminant: {}\nband count: {}\n"
                       "norm. levels to X:{}\nnorm. levels to Y:{}\nnorm. levels to Z:{}\nwhite levels:{}\n",
                       illuminant, n, x, y, z, w);
}

// Fixture for the developer tests: it writes input files into the temporary folder and reads the
// whole state back through getStatus.
class Developer : public LXTempDirTest {
protected:
    void TearDown() override
    {
        // The refusal is set through a free function and so outlives the test body. It is cleared
        // here because TearDown also runs after a failed ASSERT, and a refusal left in place would
        // reach later tests.
        LXSetAllocationRefusal({});
        LXTempDirTest::TearDown();
    }
    std::string Write(const char* name, const std::string& text)
    {
        const std::string path = std::string(TempPath(name).utf8_str());
        // Binary mode keeps the bytes as given, with no newline translation on any platform. If
        // the file cannot be opened the path is still returned, and the EXPECT above the write
        // marks the test as failed.
        std::FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
        return path;
    }
    // The start values differ from what the tests expect of getStatus, for example 99 bands or a
    // flag of 9, so an output that was not written shows up as a mismatch.
    struct Status {
        unsigned bands = 99;
        int space = 99;
        std::uint8_t matrix = 9, defaultWhite = 9, customWhite = 9;
        double scale = 0;
        char calib[769];
        char white[769];
        double levels[20];
    };
    // Calls getStatus with all outputs supplied. The check is an EXPECT because ASSERT returns
    // without a value, which does not compile in a function that returns a Status.
    static Status StatusOf(const MultispectralDeveloper& d)
    {
        Status s;
        // With no zero byte in the buffers beforehand, an empty path in the result must have been
        // written by getStatus.
        std::memset(s.calib, 'x', sizeof s.calib);
        std::memset(s.white, 'x', sizeof s.white);
        // The -1 marks let the tests see that entries beyond the band count are written as 0: with
        // 3 bands, levels[3] has to change from -1 to 0.
        std::fill(s.levels, s.levels + 20, -1.0);
        EXPECT_EQ(d.getStatus(s.bands, s.space, s.matrix, s.defaultWhite, s.customWhite, s.scale, s.calib, s.white,
                              s.levels)
                      .code,
                  0);
        return s;
    }
};

}  // namespace

TEST_F(Developer, InitChecksBandCountAndColourSpace)
{
    // The rows sit on both sides of the limits: 2 and 21 bands are refused while 3 and 20 are
    // taken, and colour space 5 is refused while 4 is taken.
    struct Case {
        unsigned bands, space;
        int code;
        const char* message;
    } cases[] = {
        {2, 0, 1, "Illegal value of band count"},  {21, 0, 1, "Illegal value of band count"},
        {3, 5, 1, "Illegal value of color-space code"}, {20, 4, 0, ""},
        {3, 0, 0, ""},
    };
    for (const auto& c : cases) {
        MultispectralDeveloper d;
        const DeveloperError rc = d.init(c.bands, c.space);
        EXPECT_EQ(rc.code, c.code) << c.bands << " " << c.space;
        EXPECT_EQ(rc.message, c.message) << c.bands << " " << c.space;
        // In the row with 3 bands and space 5 the count itself is legal, yet bandCount must stay
        // 0: init stores nothing until both arguments have passed.
        EXPECT_EQ(d.bandCount, c.code == 0 ? c.bands : 0u);
        EXPECT_EQ(d.transferTable != nullptr, c.code == 0);
    }
    // An unknown code must give an empty string and not a null pointer, since EXPECT_STREQ tells
    // the two apart.
    EXPECT_STREQ(MultispectralDeveloper::colorSpaceName(7), "");
    EXPECT_STREQ(MultispectralDeveloper::colorSpaceName(3), "Wide Gamut RGB (D50)");
    EXPECT_STREQ(MultispectralDeveloper::colorSpaceName(0), "CIELAB D50");
}

TEST_F(Developer, ATableThatCannotBeAllocatedChangesNothing)
{
    MultispectralDeveloper d;
    // This first setup is the state that has to survive the refused one below, so it uses another
    // band count and another colour space.
    ASSERT_EQ(d.init(5, 1).code, 0);
    // The ProPhoto table holds 66,001 doubles.
    LXSetAllocationRefusal([](std::size_t bytes) { return bytes == 66001 * sizeof(double); });
    // Just a request of exactly the ProPhoto table's size is refused; allocations of other sizes
    // still succeed, so the failure comes from the table.
    const DeveloperError rc = d.init(6, 4);
    EXPECT_EQ(rc.code, 5);
    EXPECT_EQ(rc.message, "Memory allocation failure");
    EXPECT_EQ(d.bandCount, 5u);
    EXPECT_EQ(d.colorSpace, 1);
    ASSERT_NE(d.transferTable, nullptr);
    // The sizes tell the tables apart: 60,001 entries belong to the table of space 1, 66,001 to
    // the one that was refused.
    EXPECT_EQ(d.transferTable->entryCount, 60001u);
    EXPECT_EQ(d.transferTable->curve, &SrgbCurve);
}

TEST_F(Developer, CalibrationIlluminantMustSuitTheColourSpace)
{
    const std::string d50 = Write("d50.txt", Calibration(5, "D50"));
    const std::string d65 = Write("d65.txt", Calibration(5, "D65"));
    // Spaces 0, 3 and 4 take a D50 file alone, while 1 and 2 take both kinds. d50Calibration
    // becomes 1 just for a D50 file in space 1 or 2; a D50 file in space 0, 3 or 4 leaves it 0.
    struct Case {
        unsigned space;
        bool useD65;
        int code;
        int d50Calibration;
    } cases[] = {
        {0, false, 0, 0}, {0, true, 3, 0}, {1, true, 0, 0}, {1, false, 0, 1}, {2, true, 0, 0},
        {2, false, 0, 1}, {3, true, 3, 0}, {3, false, 0, 0}, {4, true, 3, 0}, {4, false, 0, 0},
    };
    for (const auto& c : cases) {
        // A new developer for each row keeps an accepted file of one row from hiding a refusal in
        // the next: after a refusal the matrix flag must be 0 and the path empty.
        MultispectralDeveloper d;
        ASSERT_EQ(d.init(5, c.space).code, 0);
        const std::string& path = c.useD65 ? d65 : d50;
        const DeveloperError rc = d.setColorCalibration(path.c_str());
        EXPECT_EQ(rc.code, c.code) << c.space << " " << path;
        EXPECT_EQ(rc.message, c.code == 3 ? "Illuminant in " + path + " incompatible with current color-space setting"
                                          : std::string())
            << c.space;
        EXPECT_EQ(d.haveColorMatrix, c.code == 0 ? 1 : 0);
        EXPECT_EQ(d.d50Calibration, c.d50Calibration) << c.space << " " << path;
        EXPECT_STREQ(d.calibFile, c.code == 0 ? path.c_str() : "");
    }

    // A file for 5 bands given to a developer of 6 bands.
    MultispectralDeveloper six;
    // Space 0 accepts D50, as the table above shows, so the band count is the one thing left to
    // refuse.
    ASSERT_EQ(six.init(6, 0).code, 0);
    const DeveloperError rc = six.setColorCalibration(d50.c_str());
    EXPECT_EQ(rc.code, 3);
    EXPECT_EQ(rc.message, "Band count in " + d50 + " incompatible with current setting");
    EXPECT_EQ(six.haveColorMatrix, 0);

    // A reader's code 1 arrives as 5; its other results pass unchanged.
    EXPECT_EQ(six.setColorCalibration("").code, 5);
    EXPECT_EQ(six.setColorCalibration(nullptr).message, "");
    const DeveloperError missing = six.setColorCalibration(std::string(TempPath("none.txt").utf8_str()).c_str());
    EXPECT_EQ(missing.code, 3);
    EXPECT_EQ(missing.message, "Unable to open " + std::string(TempPath("none.txt").utf8_str()));
}

TEST_F(Developer, CoefficientsFoldTheWhiteLevelsIn)
{
    MultispectralDeveloper d;
    ASSERT_EQ(d.init(4, 0).code, 0);
    // The levels differ between bands, as do the white levels, so a coefficient taken from the
    // wrong band or divided by the wrong white level gives another number.
    const std::string path = Write("cal.txt",
                                   "COLOR-CALIBRATION DATA\nnote, line 1: a\nnote, line 2: b\nilluminant: D50\n"
                                   "band count: 4\nnorm. levels to X: 0.25 0.25 0.25 0.21421\n"
                                   "norm. levels to Y: 0.25 0.25 0.25 0.25\nnorm. levels to Z: 0.2 0.2 0.2 0.22519\n"
                                   "white levels: 1000 2000 4000 8000\n");
    ASSERT_EQ(d.setColorCalibration(path.c_str()).code, 0);
    // A coefficient is the normalised level divided by the band's white level: 0.25 / 1000 =
    // 0.00025 for band 0, and 0.25 / 8000 for band 3.
    EXPECT_DOUBLE_EQ(d.yCoef[0], 0.00025);
    EXPECT_DOUBLE_EQ(d.yCoef[3], 0.25 / 8000);
    EXPECT_DOUBLE_EQ(d.xCoef[3], 0.21421 / 8000);
    EXPECT_DOUBLE_EQ(d.zCoef[1], 0.2 / 2000);

    // White levels set directly: checked in order, each 1..65534.
    struct Case {
        // The first row shows the order of the checks: 2 differs from the current 4 bands too, but
        // the illegal count is reported first. In the third row both 0.5 and 70000 are out of
        // range, and the message names the first, counted from 0.
        unsigned count;
        std::vector<double> levels;
        int code;
        const char* message;
    } cases[] = {
        {2, {1, 1}, 1, "Illegal value of band count"},
        {5, {1, 1, 1, 1, 1}, 1, "Band count incompatible with current setting"},
        {4, {500, 0.5, 500, 70000}, 1, "Illegal value of white level indexed by 1"},
        {4, {500, 500, 500, 65535}, 1, "Illegal value of white level indexed by 3"},
        {4, {500, 500, 500, 500}, 0, ""},
    };
    for (const auto& c : cases) {
        const DeveloperError rc = d.setCustomWhiteLevels(c.count, c.levels.data());
        EXPECT_EQ(rc.code, c.code) << c.message;
        EXPECT_EQ(rc.message, c.message);
    }
    EXPECT_EQ(d.setCustomWhiteLevels(4, nullptr).message, "Null pointer for input array");
    // The coefficient is worked out again from the file's normalised level, 0.25 / 500 = 0.0005.
    // Dividing the earlier coefficient once more would give 0.25 / 8000 / 500. The refused null
    // call just before must leave this value alone.
    EXPECT_DOUBLE_EQ(d.yCoef[3], 0.25 / 500);
    EXPECT_EQ(d.haveCustomWhite, 1);
    EXPECT_EQ(d.haveDefaultWhite, 0);
}

TEST_F(Developer, StatusAfterCalibrationAndAfterAWhiteSet)
{
    MultispectralDeveloper d;
    ASSERT_EQ(d.init(3, 2).code, 0);
    Status s = StatusOf(d);
    EXPECT_EQ(s.bands, 3u);
    EXPECT_EQ(s.space, 2);
    EXPECT_EQ(s.matrix, 0);
    EXPECT_STREQ(s.calib, "");
    EXPECT_EQ(s.levels[0], 0.0);

    const std::string cal = Write("cal.txt", Calibration(3, "D65"));
    ASSERT_EQ(d.setColorCalibration(cal.c_str()).code, 0);
    s = StatusOf(d);
    EXPECT_EQ(s.matrix, 1);
    EXPECT_EQ(s.defaultWhite, 1);
    EXPECT_EQ(s.customWhite, 0);
    EXPECT_EQ(s.scale, 1.0);
    EXPECT_STREQ(s.calib, cal.c_str());
    EXPECT_STREQ(s.white, "");
    // Four entries are compared for three bands, so the zero after the last band is checked as
    // well.
    EXPECT_EQ(std::vector<double>(s.levels, s.levels + 4), (std::vector<double>{1000, 2000, 3000, 0}));

    const std::string white = Write("white.txt", "WHITE-SET DATA\nband count: 3\nwhite levels: 1500 2500 3500\n");
    ASSERT_EQ(d.setWhiteLevels(white.c_str()).code, 0);
    s = StatusOf(d);
    EXPECT_EQ(s.defaultWhite, 0);
    EXPECT_EQ(s.customWhite, 1);
    EXPECT_STREQ(s.white, white.c_str());
    EXPECT_EQ(std::vector<double>(s.levels, s.levels + 4), (std::vector<double>{1500, 2500, 3500, 0}));
    EXPECT_DOUBLE_EQ(d.yCoef[0], 0.333333 / 1500);  // the file holds 1/3 to six places

    // Without a white-path output the rest is still filled; without the others nothing is.
    unsigned bands = 0;
    int space = 0;
    std::uint8_t m = 0, dw = 0, cw = 0;
    double scale = 0, levels[20];
    char calib[769];
    EXPECT_EQ(d.getStatus(bands, space, m, dw, cw, scale, calib, nullptr, levels).code, 0);
    EXPECT_EQ(bands, 3u);
    EXPECT_EQ(levels[2], 3500.0);
    EXPECT_EQ(d.getStatus(bands, space, m, dw, cw, scale, nullptr, nullptr, levels).code, 1);
    EXPECT_EQ(d.getStatus(bands, space, m, dw, cw, scale, calib, nullptr, nullptr).code, 1);

    // A later calibration brings the file's white levels back.
    ASSERT_EQ(d.setColorCalibration(cal.c_str()).code, 0);
    s = StatusOf(d);
    EXPECT_EQ(s.defaultWhite, 1);
    EXPECT_EQ(s.customWhite, 0);
    EXPECT_EQ(s.levels[0], 1000.0);
    EXPECT_STREQ(s.white, white.c_str());  // the white-set path stays

    // White sets that do not suit: another band count (passed up as 5), no file, no path.
    const std::string four = Write("four.txt", "WHITE-SET DATA\nband count: 4\nwhite levels: 1 2 3 4\n");
    DeveloperError rc = d.setWhiteLevels(four.c_str());
    EXPECT_EQ(rc.code, 5);
    EXPECT_EQ(rc.message, "Band count incompatible with current setting");
    rc = d.setWhiteLevels(nullptr);
    EXPECT_EQ(rc.code, 5);
    EXPECT_EQ(rc.message, "");
    rc = d.setWhiteLevels(std::string(TempPath("none.txt").utf8_str()).c_str());
    EXPECT_EQ(rc.code, 3);
    // None of the three refused white sets may disturb the default levels that the calibration
    // brought back.
    EXPECT_EQ(d.haveDefaultWhite, 1);
}

TEST_F(Developer, DevelopChecksInOrderAndWritesNothingOnFailure)
{
    MultispectralDeveloper d;
    ASSERT_EQ(d.init(3, 0).code, 0);
    // Twelve samples make one 4 x 3 plane. The outputs below hold 36 values, three for each pixel.
    std::vector<std::uint16_t> plane(12, 100);
    // As many plane pointers as each call's band count says.
    std::vector<const std::uint16_t*> pointers(21, plane.data());
    const std::uint16_t* const* planes = pointers.data();
    const std::uint16_t* holed[3] = {plane.data(), nullptr, plane.data()};
    // The fill patterns and the 77s for width and height make a write by a refused call visible.
    std::vector<std::uint8_t> out(36, 0xAB);
    std::vector<std::uint16_t> out16(36, 0xABCD);
    unsigned w = 77, h = 77;

    // Freshly initialised: no calibration yet.
    DeveloperError rc = d.develop8bpp(out.data(), w, h, planes, 3, 4, 3, 0);
    EXPECT_EQ(rc.code, 4);
    EXPECT_EQ(rc.message, "Color calibration data missing");
    rc = d.develop16bpp(out16.data(), w, h, planes, 3, 4, 3, 0);
    EXPECT_EQ(rc.code, 4);
    ASSERT_EQ(d.setColorCalibration(Write("cal.txt", Calibration(3, "D50")).c_str()).code, 0);

    // Rows with 2 bands and a bad size must report the size, which shows that it is checked before
    // the band count. The limit of 1,431,655,765 pixels times three samples is 4,294,967,295, the
    // largest 32-bit value; 65536 x 65536 would be 0 in 32-bit arithmetic.
    struct Case {
        const char* name;
        bool nullOut;
        const std::uint16_t* const* planes;
        unsigned bands, width, height;
        int orientation;
        const char* message;
    } cases[] = {
        {"no planes", false, nullptr, 3, 4, 3, 0, "Null pointer for input array"},
        {"a plane missing", false, holed, 3, 4, 3, 0, "Null pointer for input array"},
        {"no output", true, planes, 3, 4, 3, 0, "Null pointer for input array"},
        {"width 0", false, planes, 3, 0, 3, 0, "Illegal image size"},
        {"height 0", false, planes, 3, 4, 0, 0, "Illegal image size"},
        // 1,431,655,765 pixels pass the size test (the band count stops them next); one more does not.
        {"largest size", false, planes, 2, 65537, 21845, 0, "Illegal value of band count"},
        {"one pixel more", false, planes, 2, 2, 715827883, 0, "Illegal image size"},
        {"a product of 2^32", false, planes, 2, 65536, 65536, 0, "Illegal image size"},
        {"band count 21", false, planes, 21, 4, 3, 0, "Illegal value of band count"},
        {"another band count", false, planes, 4, 4, 3, 0, "Band count incompatible with current setting"},
        {"orientation 4", false, planes, 3, 4, 3, 4, "Illegal value of orientation"},
    };
    for (const auto& c : cases) {
        // Both depths run through the same rows and must give the same messages.
        rc = d.develop8bpp(c.nullOut ? nullptr : out.data(), w, h, c.planes, c.bands, c.width, c.height, c.orientation);
        EXPECT_EQ(rc.code, 1) << c.name;
        EXPECT_EQ(rc.message, c.message) << c.name;
        rc = d.develop16bpp(c.nullOut ? nullptr : out16.data(), w, h, c.planes, c.bands, c.width, c.height,
                            c.orientation);
        EXPECT_EQ(rc.message, c.message) << c.name;
    }
    EXPECT_EQ(w, 77u);
    EXPECT_EQ(h, 77u);
    EXPECT_EQ(out, std::vector<std::uint8_t>(36, 0xAB));
    EXPECT_EQ(out16, std::vector<std::uint16_t>(36, 0xABCD));

    // A quarter turn of a 4 x 3 picture gives 3 x 4.
    ASSERT_EQ(d.develop8bpp(out.data(), w, h, planes, 3, 4, 3, 1).code, 0);
    EXPECT_EQ(w, 3u);
    EXPECT_EQ(h, 4u);
    // Orientation 2 keeps the 4 x 3 shape. The variables still hold 3 and 4 from the quarter turn,
    // so both have to be written again.
    ASSERT_EQ(d.develop16bpp(out16.data(), w, h, planes, 3, 4, 3, 2).code, 0);
    EXPECT_EQ(w, 4u);
    EXPECT_EQ(h, 3u);
}
