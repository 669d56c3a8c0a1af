// Outside judges on the files the developer reads: LibRaw's raw-identify (sizes, pattern,
// multipliers), unprocessed_raw (margins and raw samples), exiftool (black and white levels) and
// dcraw_emu with ImageMagick's compare (the developed picture, as PSNR).
#include <cmath>
#include <fstream>
#include <sstream>

#include "AutoTestUtil.h"

using namespace autotest;

namespace {

// Every judged file's camera colour is sRGB (an identity calibration, or no matrix at all), so
// that only arithmetic can tell the two developers' pictures apart.
struct Judged {
    std::string name;
    wxString path;
};

class AutoJudge : public AutoTest {
protected:
    // Builds the set afresh on each call: five DNGs through WriteWriterDng and one through
    // MosaicDng, whose 12-bit big-endian samples, margins and black level exercise paths of their
    // own.
    std::vector<Judged> Files()
    {
        std::vector<Judged> files;
        // The offsets x and y go both into the DNG's description and into the mosaic, so the
        // pattern the file names is the one its samples were laid out in.
        auto writer = [&](const char* name, int w, int h, int x, int y, int orientation = 0) {
            WriterDng d;
            d.width = w;
            d.height = h;
            d.xOffset = x;
            d.yOffset = y;
            d.orientation = orientation;
            // Red and blue get unequal values, so exchanged multipliers would show up in the
            // comparison.
            d.white[0] = 0.6;
            d.white[2] = 0.75;
            const wxString path = TempPath(name);
            WriteWriterDng(path, d, SceneMosaic(w, h, 21, x, y));
            files.push_back({name, path});
        };
        writer("rggb.dng", 200, 150, 0, 0);
        writer("grbg.dng", 200, 150, 1, 0);
        writer("gbrg.dng", 200, 150, 0, 1);
        writer("bggr-turned.dng", 200, 150, 1, 1, 2);
        writer("one-tile.dng", 32, 24, 0, 0);
        MosaicShape recipe;
        recipe.width = 64;
        recipe.height = 48;
        recipe.bits = 12;
        recipe.big = true;
        files.push_back({"area-12-bit-mm.dng", Fixture("area12mm.dng", MosaicDng(recipe, SceneMosaic(64, 48, 2), [](TiffBuilder& b, int ifd) {
                                                           // ActiveArea is top, left, bottom, right: of the 64
                                                           // x 48 frame, columns 4 to 59 and rows 2 to 45
                                                           // remain, a picture of 56 x 44.
                                                           b.Longs(ifd, 50829, {2, 4, 46, 60});
                                                           b.Shorts(ifd, 50714, {64});
                                                           b.Rationals(ifd, 50728, {0.5, 1, 0.8}, false);
                                                       }))});
        return files;
    }
    // Spells the pattern as sixteen letters, eight rows of two columns, the span that dcraw's
    // 32-bit filter word covers at two bits a site. Colours 1 and 3 both print as G.
    static std::string Pattern(const lxauto::State& s)
    {
        std::string p;
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 2; ++c)
                p += "RGBG"[s.cfa_color(r, c)];
        return p;
    }
    // Returns the rest of the line behind the first occurrence of label, without leading spaces:
    // "Image size:  200 x 150" gives "200 x 150". A missing label gives an empty string. On a last
    // line without a newline, end is npos and substr stops at the end of the text.
    static std::string After(const std::string& text, const std::string& label)
    {
        const std::size_t at = text.find(label);
        if (at == std::string::npos)
            return std::string();
        const std::size_t end = text.find('\n', at);
        std::string v = text.substr(at + label.size(), end - at - label.size());
        while (!v.empty() && v.front() == ' ')
            v.erase(0, 1);
        return v;
    }
    // The header promises 8-bit samples, so r.rgb has to hold three bytes a pixel in row order.
    // Binary mode keeps sample bytes equal to a newline from being translated.
    void WritePpm(const wxString& path, const Result& r)
    {
        std::ofstream f(path.fn_str(), std::ios::binary);
        f << "P6\n" << r.width << " " << r.height << "\n255\n";
        f.write(reinterpret_cast<const char*>(r.rgb.data()), static_cast<std::streamsize>(r.rgb.size()));
    }
};

TEST_F(AutoJudge, RawIdentifyAgreesOnSizesPatternAndMultipliers)
{
    LX_REQUIRE_TOOL("raw-identify");
    for (const Judged& f : Files()) {
        lxauto::State s;
        Identify(s, f.path);
        const LXToolResult r = LXRunTool({"raw-identify", "-v", std::string(f.path.utf8_str())});
        ASSERT_EQ(r.exitCode, 0) << f.name << r.output;
        EXPECT_EQ(After(r.output, "Full size:"), std::to_string(s.raw_width) + " x " + std::to_string(s.raw_height)) << f.name;
        EXPECT_EQ(After(r.output, "Image size:"), std::to_string(s.width) + " x " + std::to_string(s.height)) << f.name;
        EXPECT_EQ(After(r.output, "Filter pattern:"), Pattern(s)) << f.name;
        std::istringstream shot(After(r.output, "As shot"));
        for (int c = 0; c < 4; ++c) {
            // If the label is missing the stream is empty and the extraction leaves m at -1, which
            // then fails the comparison instead of passing unnoticed.
            double m = -1;
            shot >> m;
            EXPECT_NEAR(m, s.cam_mul[c], 1e-4) << f.name << " multiplier " << c;
        }
    }
}

TEST_F(AutoJudge, UnprocessedRawAgreesOnMarginsAndSamples)
{
    LX_REQUIRE_TOOL("unprocessed_raw");
    LX_REQUIRE_TOOL("convert");
    for (const Judged& f : Files()) {
        lxauto::State s;
        ASSERT_TRUE(Load(s, f.path)) << f.name;
        const std::string file(f.path.utf8_str());
        const LXToolResult r = LXRunTool({"unprocessed_raw", "-T", file});
        ASSERT_EQ(r.exitCode, 0) << f.name << r.output;
        EXPECT_NE(r.output.find("Margins: top=" + std::to_string(s.top_margin) + ", left=" + std::to_string(s.left_margin)),
                  std::string::npos)
            << f.name << r.output;
        const std::string raw = file + ".raw";
        // Turns the tool's TIFF into headerless little-endian 16-bit samples, which the loop below
        // can index directly.
        ASSERT_EQ(LXRunTool({"convert", file + ".tiff", "-depth", "16", "-endian", "LSB", "gray:" + raw}).exitCode, 0);
        const std::vector<std::uint8_t> bytes = ReadBytes(wxString::FromUTF8(raw));
        // Stops the test before the loop if the frame has another size, since the indices below
        // rely on two bytes for each raw sample.
        ASSERT_EQ(bytes.size(), 2u * s.raw_width * s.raw_height) << f.name;
        long mismatches = 0;
        for (int row = 0; row < s.height; ++row)
            for (int col = 0; col < s.width; ++col) {
                // The tool's frame still has its margins, while image_buffer starts inside them.
                // With margins 2 and 4 and a raw width of 64, the first pixel is sample 2 * 64 + 4
                // = 132, at byte 264.
                const std::size_t at = 2 * (static_cast<std::size_t>(row + s.top_margin) * s.raw_width + col + s.left_margin);
                const int theirs = bytes[at] | bytes[at + 1] << 8;
                // Each comparison adds 0 or 1, so a file reports one total instead of a failure
                // for each pixel.
                mismatches += s.image_buffer[static_cast<std::size_t>(row) * s.iwidth + col][s.cfa_color(row, col)] != theirs;
            }
        EXPECT_EQ(mismatches, 0) << f.name;
    }
}

TEST_F(AutoJudge, ExiftoolAgreesOnBlackAndWhiteLevels)
{
    LX_REQUIRE_TOOL("exiftool");
    for (const Judged& f : Files()) {
        lxauto::State s;
        Identify(s, f.path);
        const LXToolResult r = LXRunTool({"exiftool", "-s3", "-BlackLevel", "-WhiteLevel", std::string(f.path.utf8_str())});
        ASSERT_EQ(r.exitCode, 0) << f.name;
        // With -s3 exiftool prints bare values, in the order the tags were asked for, so black is
        // read before white.
        std::istringstream levels(r.output);
        std::uint32_t black = 99999, white = 0;
        levels >> black >> white;
        EXPECT_EQ(black, s.black) << f.name;
        EXPECT_EQ(white, s.maximum) << f.name;
    }
}

TEST_F(AutoJudge, DcrawEmuDevelopsTheSamePicture)
{
    LX_REQUIRE_TOOL("dcraw_emu");
    LX_REQUIRE_TOOL("compare");
    for (const Judged& f : Files()) {
        // For dcraw_emu's -q, 0 is bilinear and 1 is VNG interpolation; the same number goes to
        // our developer as interpolationValue.
        for (int quality : {0, 1}) {
            LXautoDevelopOptions o = TaggedOptions();
            o.interpolationSet = 1;
            o.interpolationValue = static_cast<std::uint8_t>(quality);
            const Result ours = Develop(f.path, o);
            ASSERT_EQ(ours.rc, 0) << f.name;
            const std::string file(f.path.utf8_str());
            const std::string ppm = file + ".ours.ppm", reference = file + ".ref.tiff";
            WritePpm(wxString::FromUTF8(ppm), ours);
            // Camera white balance, sRGB output and four-colour interpolation; -c 0 keeps the tool
            // from lowering the white level to suit the data, which would change the brightness.
            const LXToolResult ref = LXRunTool({"dcraw_emu", "-T", "-w", "-o", "1", "-f", "-c", "0", "-q",
                                                std::to_string(quality), "-Z", reference, file});
            ASSERT_EQ(ref.exitCode, 0) << f.name << ref.output;
            const LXToolResult cmp = LXRunTool({"compare", "-metric", "PSNR", ppm, reference, "null:"});
            // compare exits with 1 when the pictures merely differ, which is expected here; 2
            // means that it could not compare them.
            ASSERT_NE(cmp.exitCode, 2) << f.name << cmp.output;
            // Identical pictures have no error and print as inf. Otherwise atof reads the leading
            // number and ignores what follows it.
            const double psnr = cmp.output.rfind("inf", 0) == 0 ? INFINITY : std::atof(cmp.output.c_str());
            std::printf("PSNR %-22s q%d: %s\n", f.name.c_str(), quality, cmp.output.c_str());
            // At 40 dB the root mean square error is a hundredth of full scale, about 2.55 of 255
            // levels, which leaves room for rounding but not for another pattern or white balance.
            EXPECT_GT(psnr, 40.0) << f.name << " quality " << quality;
            LXKeepTestFile(wxString::FromUTF8(ppm), wxString::Format("auto-%s-q%d.ppm", f.name, quality));
            LXKeepTestFile(wxString::FromUTF8(reference), wxString::Format("auto-%s-q%d-ref.tiff", f.name, quality));
        }
    }
}

}  // namespace
