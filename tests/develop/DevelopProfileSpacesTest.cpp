// The developed file's pixels are in the space of the profile it carries, for every pair of
// picture profile and working space the develop dialogs offer (the RGB profiles of the colour
// folder, and "None"): LittleCMS's tificc turns each file into sRGB through the profile the file
// carries, and the colours of its patches must be LibRaw's (dcraw_emu) of the same raw file.
// A picture profile without a working space used to name the picture profile over sRGB numbers
// (over-saturated under Adobe RGB), and a picture profile other than sRGB with a working space
// was converted from the wrong space.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "DevelopPictureFixture.h"
#include "common/LXColourDifference.h"
#include "common/LXRawFixtures.h"
#include "engine/app/LXMonitorProfile.h"

namespace {

constexpr int kPatch = 64;
constexpr int kColumns = 14, kRows = 2;
constexpr int kWidth = kPatch * kColumns, kHeight = kPatch * kRows;

// The camera levels (12 bits, above a black of 0) of each patch: greys, saturated and pale
// colours, dark ones.
std::array<int, 3> PatchLevels(int p)
{
    static const int levels[kColumns * kRows][3] = {
        {3000, 3000, 3000}, {1200, 1200, 1200}, {400, 400, 400},    {3400, 300, 250},  {300, 2800, 260},
        {250, 320, 3300},   {3200, 3000, 300},  {300, 2900, 3000},  {3100, 400, 3000}, {2600, 1500, 700},
        {800, 1900, 2600},  {1900, 2600, 900},  {2400, 1700, 1900}, {150, 600, 200},   {900, 120, 110},
        {140, 160, 900},    {3600, 2200, 2000}, {1500, 3300, 1500}, {1700, 1700, 3400}, {600, 500, 150},
        {2000, 700, 2900},  {200, 1200, 1300},  {3500, 3500, 500},  {700, 700, 700},   {2200, 2100, 2300},
        {3300, 1000, 1000}, {1000, 3300, 1000}, {1000, 1000, 3300}};
    return {levels[p][0], levels[p][1], levels[p][2]};
}

// The mean sRGB colour (0..1) of a box at the centre of each patch of an 8-bit RGB picture of
// width w, whose first column and row stand at (x0, y0) of the raw frame.
std::vector<std::array<double, 3>> PatchColours(const std::vector<std::uint8_t>& rgb, int w, int h, int x0, int y0)
{
    std::vector<std::array<double, 3>> out;
    const int box = 24;
    for (int p = 0; p < kColumns * kRows; ++p) {
        const int cx = (p % kColumns) * kPatch + kPatch / 2 - x0, cy = (p / kColumns) * kPatch + kPatch / 2 - y0;
        std::array<double, 3> sum{};
        int n = 0;
        for (int y = cy - box / 2; y < cy + box / 2; ++y)
            for (int x = cx - box / 2; x < cx + box / 2; ++x) {
                if (x < 0 || y < 0 || x >= w || y >= h)
                    continue;
                for (int c = 0; c < 3; ++c)
                    sum[c] += rgb[(std::size_t(y) * w + x) * 3 + c] / 255.0;
                ++n;
            }
        for (double& v : sum)
            v /= std::max(n, 1);
        out.push_back(sum);
    }
    return out;
}

class DevelopProfileSpacesTest : public LXDevelopPictureTest {
protected:
    void SetUp() override
    {
        LXDevelopPictureTest::SetUp();
        // The working spaces a user installs in the colour folder, beside the standard ones.
        LXEnsureStandardProfiles(m_colorFolder);
        const std::pair<const char*, std::vector<std::uint8_t> (*)()> installed[] = {
            {kLXAdobeRgbProfileName, LXMakeAdobeRgbProfile},
            {kLXWideGamutProfileName, LXMakeWideGamutProfile},
            {kLXProPhotoProfileName, LXMakeProPhotoProfile}};
        for (const auto& [name, make] : installed)
            LXPutFileBytes(m_colorFolder + name, make());
    }

    wxString Raw(const wxString& stem, const wxString& picture, const wxString& work, bool sixteen)
    {
        return WriteRaw(stem, {.width = kWidth,
                               .height = kHeight,
                               .params = [&](PMTRS_STX& p) {
                                   LXStoreNarrow(p.pictProfile, picture);
                                   LXStoreNarrow(p.workProfile, work);
                                   p.sixteenbits = sixteen ? 1 : 0;
                               },
                               .scene = [](int x, int y, int) {
                                   const std::array<int, 3> l = PatchLevels(y / kPatch * kColumns + x / kPatch);
                                   const int site = 2 * (y % 2) + x % 2;
                                   return static_cast<std::uint16_t>(site == 0 ? l[0] : site == 3 ? l[2] : l[1]);
                               }});
    }

    // The 8-bit RGB pixels of a picture file and its size, as ImageMagick reads it (no colour
    // management of its own).
    std::vector<std::uint8_t> Pixels(const wxString& path, int& w, int& h)
    {
        std::istringstream(Tool({"identify", "-quiet", "-ping", "-format", "%w %h", U8(path)})) >> w >> h;
        const wxString raw = path + ".rgb";
        Tool({"convert", "-quiet", U8(path), "-depth", "8", "rgb:" + U8(raw)});
        std::vector<std::uint8_t> bytes = LXReadBytes(raw);
        std::remove(raw.fn_str());
        return bytes;
    }

    std::string EmbeddedProfile(const wxString& path)
    {
        std::string s = LXRunTool({"exiftool", "-s3", "-ProfileDescription", U8(path)}).output;
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        return s;
    }
};

TEST_F(DevelopProfileSpacesTest, EveryPairOfProfilesGivesLibRawsColours)
{
    LX_REQUIRE_TOOL("dcraw_emu");
    LX_REQUIRE_TOOL("tificc");
    LX_REQUIRE_TOOL("convert");
    LX_REQUIRE_TOOL("exiftool");
    // The names the dialogs list for an RGB picture ("None" and the colour folder's RGB
    // profiles), with the description each embeds.
    const std::pair<const char*, const char*> offered[] = {{"None", ""},
                                                           {kLXSrgbProfileName, "sRGB Color Space Profile"},
                                                           {kLXAdobeRgbProfileName, "Adobe RGB (1998)"},
                                                           {kLXWideGamutProfileName, "Wide Gamut RGB"},
                                                           {kLXProPhotoProfileName, "ProPhoto RGB"}};

    // LibRaw's rendering of the raw file: the file's white balance and matrices, sRGB's curve,
    // no brightening.
    ASSERT_EQ(Develop(Raw("reference", "None", "None", false)), 0);
    const wxString libraw = m_root + "/libraw.tif";
    const LXToolResult made = LXRunTool({"sh", "-c",
                                         fmt::format("dcraw_emu -w -W -o 1 -g 2.4 12.92 -T -Z - '{}' > '{}'",
                                                     U8(m_root + "/raw/reference.dng"), U8(libraw))});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    int lw = 0, lh = 0;
    const std::vector<std::uint8_t> librawPixels = Pixels(libraw, lw, lh);
    ASSERT_EQ(librawPixels.size(), std::size_t(lw) * lh * 3);
    auto want = PatchColours(librawPixels, lw, lh, 0, 0);
    // LibRaw scales the levels to its own white: its exposure is matched to the develop's on the
    // middle grey patch of the develop without profiles, once for all pairs.
    {
        int w = 0, h = 0;
        const wxString plain = m_outFolder + "reference.tif";
        ASSERT_EQ(EmbeddedProfile(plain), "");
        const std::vector<std::uint8_t> pixels = Pixels(plain, w, h);
        const auto ours = PatchColours(pixels, w, h, 2, 2);
        const double k = LXSrgbToLinear(ours[1][1]) / LXSrgbToLinear(want[1][1]);
        ASSERT_GT(k, 0.5);
        ASSERT_LT(k, 2.0);
        for (auto& colour : want)
            for (double& v : colour) {
                const double l = std::min(1.0, k * LXSrgbToLinear(v));
                v = l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
            }
    }

    int index = 0;
    for (bool sixteen : {false, true})
        for (const auto& [picture, pictureText] : offered)
            for (const auto& [work, workText] : offered) {
                // 16 bits: the working spaces with the picture profiles that matter most.
                if (sixteen && std::string(picture) != "None" && std::string(work) != "None" &&
                    std::string(picture) != kLXSrgbProfileName && std::string(work) != kLXAdobeRgbProfileName)
                    continue;
                const std::string name = fmt::format("{} -> {}, {} bits", picture, work, sixteen ? 16 : 8);
                SCOPED_TRACE(name);
                const wxString stem = wxString::Format("pair%d", index++);
                ASSERT_EQ(Develop(Raw(stem, picture, work, sixteen)), 0);
                const wxString out = m_outFolder + stem + ".tif";
                // The file carries the working space when both are there, else the picture profile.
                const bool hasPicture = *pictureText != 0;
                const std::string carried = hasPicture ? (*workText ? workText : pictureText) : "";
                EXPECT_EQ(EmbeddedProfile(out), carried);
                // Into sRGB through the profile the file carries (sRGB for a file that carries none).
                const wxString srgb = m_root + "/" + stem + "_srgb.tif";
                Tool({"tificc", "-t1", U8(out), U8(srgb)});
                int w = 0, h = 0;
                const std::vector<std::uint8_t> pixels = Pixels(srgb, w, h);
                ASSERT_EQ(pixels.size(), std::size_t(w) * h * 3);
                // The develop starts two sites in from the frame's edges.
                const auto seen = PatchColours(pixels, w, h, 2, 2);
                double total = 0, worst = 0;
                int worstPatch = 0;
                for (std::size_t p = 0; p < seen.size(); ++p) {
                    const double d = DeltaE2000(LabOf(want[p]), LabOf(seen[p]));
                    total += d;
                    if (d > worst) {
                        worst = d;
                        worstPatch = static_cast<int>(p);
                    }
                }
                const double mean = total / seen.size();
                EXPECT_LE(mean, 0.6) << "mean ΔE2000 against LibRaw";
                EXPECT_LE(worst, 1.5) << "patch " << worstPatch << ": ours " << seen[worstPatch][0] * 255 << ","
                                      << seen[worstPatch][1] * 255 << "," << seen[worstPatch][2] * 255 << ", LibRaw "
                                      << want[worstPatch][0] * 255 << "," << want[worstPatch][1] * 255 << ","
                                      << want[worstPatch][2] * 255;
                std::printf("%-60s mean %.2f max %.2f\n", name.c_str(), mean, worst);
            }
}

}  // namespace
