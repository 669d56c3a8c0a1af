/*
 * Makes raw pictures and colour profiles for tests, and measures the mean colour of a picture
 * area. For a DNG each patch colour goes from sRGB through linear light and XYZ to camera values
 * by the matrix of the description, then to integer samples laid out as strips or encoded tiles.
 * OutsideTiff gathers the directory entries by tag, and its Build, called last, places header,
 * directory, values and picture data and fixes the offsets. Entries given by the caller come after
 * the standard ones, so they can replace them, and omissions come after both. The small byte
 * helpers make values for such entries.
 */
#include "common/LXOutsideFiles.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

#include "formats/files/LXTileCoding.h"

namespace {

// sRGB's linear value of an 8-bit level.
double OutsideLinear(std::uint8_t v)
{
    // Level 10 is 0.0392, below the threshold, and gives about 0.00304; level 255 gives 1.
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// sRGB (D65) to XYZ.
constexpr double kSrgbToXyz[3][3] = {
    {0.412453, 0.357580, 0.180423}, {0.212671, 0.715160, 0.072169}, {0.019334, 0.119193, 0.950227}};

// Row i of the matrix gives camera channel i. Nothing is clipped, so a strong colour can come out
// negative; LXWriteOutsideDng checks for that.
std::array<double, 3> CameraOfXyz(const LXOutsideDng& dng, const double xyz[3])
{
    std::array<double, 3> c{};
    for (int i = 0; i < 3; ++i)
        c[i] = dng.matrix[i][0] * xyz[0] + dng.matrix[i][1] * xyz[1] + dng.matrix[i][2] * xyz[2];
    return c;
}

// The bytes of a directory and its values, in one byte order.
class OutsideTiff {
public:
    // One flag sets the byte order for the header, the entries and the samples the writer appends
    // with Put16; a file must not mix the two.
    explicit OutsideTiff(bool big) : m_big(big) {}

    // Only the low 16 bits are kept: 0x1234 becomes 12 34 in a big-endian file and 34 12 in a
    // little-endian one.
    void Put16(std::vector<std::uint8_t>& b, std::uint32_t v) const
    {
        if (m_big)
            b.insert(b.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
        else
            b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
    }
    void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) const
    {
        if (m_big)
            b.insert(b.end(),
                     {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)});
        else
            b.insert(b.end(),
                     {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)});
    }
    void Shorts(std::uint16_t tag, const std::vector<std::uint32_t>& values)
    {
        std::vector<std::uint8_t> b;
        for (std::uint32_t v : values)
            Put16(b, v);
        // Type 3 is TIFF's 16-bit SHORT, and the count is in values, not bytes: two shorts have
        // count 2 and 4 bytes.
        Entry(tag, 3, static_cast<std::uint32_t>(values.size()), b);
    }
    void Longs(std::uint16_t tag, const std::vector<std::uint32_t>& values)
    {
        std::vector<std::uint8_t> b;
        for (std::uint32_t v : values)
            Put32(b, v);
        Entry(tag, 4, static_cast<std::uint32_t>(values.size()), b);
    }
    // The count equals the number of bytes, so this fits only types whose values are one byte
    // long.
    void Bytes(std::uint16_t tag, std::uint16_t type, const std::vector<std::uint8_t>& values)
    {
        Entry(tag, type, static_cast<std::uint32_t>(values.size()), values);
    }
    void Text(std::uint16_t tag, const std::string& text)
    {
        std::vector<std::uint8_t> b(text.begin(), text.end());
        // The closing zero belongs to the value and is counted: "AB" has count 3.
        b.push_back(0);
        Entry(tag, 2, static_cast<std::uint32_t>(b.size()), b);
    }
    void Rationals(std::uint16_t tag, const std::vector<double>& values, bool isSigned)
    {
        std::vector<std::uint8_t> b;
        for (double v : values) {
            // Each value becomes a fraction over 1,000,000, which keeps six decimals: 0.5 is
            // 500000/1000000. A negative one keeps its sign only as type 10, the signed rational;
            // the count is the number of fractions, each 8 bytes long.
            const std::int64_t n = std::llround(v * 1000000.0);
            Put32(b, static_cast<std::uint32_t>(isSigned ? static_cast<std::int32_t>(n)
                                                         : static_cast<std::uint32_t>(n)));
            Put32(b, 1000000);
        }
        Entry(tag, isSigned ? 10 : 5, static_cast<std::uint32_t>(values.size()), b);
    }
    void Entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count,
               const std::vector<std::uint8_t>& bytes)
    {
        // A second entry with the same tag replaces the first; Build and the caller's extra
        // entries rely on it. The map also keeps the tags ascending, the order TIFF asks of a
        // directory.
        m_entries[tag] = LXTiffExtraEntry{tag, type, count, bytes};
    }
    // Leaving out a tag that was never entered does nothing.
    void Omit(std::uint16_t tag) { m_entries.erase(tag); }

    // Header, the directory at 8, its values behind it and the picture data behind them (whose
    // offsets the entry offsetsTag holds: stripOffsets gives each strip's or tile's place in
    // data).
    std::vector<std::uint8_t> Build(const std::vector<std::uint8_t>& data,
                                    const std::vector<std::uint32_t>& stripOffsets, std::uint16_t offsetsTag)
    {
        std::vector<std::uint8_t> file = {m_big ? std::uint8_t('M') : std::uint8_t('I'),
                                          m_big ? std::uint8_t('M') : std::uint8_t('I')};
        Put16(file, 42);
        Put32(file, 8);
        // The strip offsets point into the picture data behind the values; the entry is made
        // first with as many values, which fixes the size of what lies before the data.
        Longs(offsetsTag, stripOffsets);
        // Header 8 bytes, entry count 2, 12 for each entry and 4 for the link to a next directory:
        // with 20 entries the values start at 254.
        std::uint32_t dataAt = 8 + 2 + 12 * static_cast<std::uint32_t>(m_entries.size()) + 4;
        for (const auto& [tag, e] : m_entries)
            if (e.bytes.size() > 4)
                dataAt += static_cast<std::uint32_t>((e.bytes.size() + 1) & ~std::size_t{1});
        std::vector<std::uint32_t> offsets = stripOffsets;
        for (std::uint32_t& o : offsets)
            o += dataAt;
        // Same tag and same number of values, so the sizes summed above still hold.
        Longs(offsetsTag, offsets);

        // The outside values start right behind the directory, and the place of each is this plus
        // what the block holds so far.
        const std::uint32_t values = 8 + 2 + 12 * static_cast<std::uint32_t>(m_entries.size()) + 4;
        Put16(file, static_cast<std::uint32_t>(m_entries.size()));
        std::vector<std::uint8_t> block;
        for (const auto& [tag, e] : m_entries) {
            Put16(file, e.tag);
            Put16(file, e.type);
            Put32(file, e.count);
            if (e.bytes.size() <= 4) {
                // Short values sit in the entry itself, at the front of its 4 bytes: a big-endian
                // SHORT 3 is stored as 00 03 00 00.
                std::vector<std::uint8_t> v = e.bytes;
                v.resize(4, 0);
                file.insert(file.end(), v.begin(), v.end());
            } else {
                Put32(file, values + static_cast<std::uint32_t>(block.size()));
                block.insert(block.end(), e.bytes.begin(), e.bytes.end());
                if (block.size() & 1)
                    block.push_back(0);
            }
        }
        // A next-directory link of 0 ends the chain.
        Put32(file, 0);
        file.insert(file.end(), block.begin(), block.end());
        file.insert(file.end(), data.begin(), data.end());
        return file;
    }

private:
    bool m_big;
    std::map<std::uint16_t, LXTiffExtraEntry> m_entries;
};

// Takes over the profile and closes it whether or not the saving works. A null profile, from a
// creation that failed, gives false, so the callers need no check of their own.
bool SaveProfile(cmsHPROFILE profile, const wxString& path, const char* description)
{
    if (profile == nullptr)
        return false;
    cmsMLU* text = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(text, "en", "US", description);
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
    // cmsWriteTag stores its own copy of the text, so this one is released here.
    cmsMLUfree(text);
    const bool saved = cmsSaveProfileToFile(profile, path.fn_str()) != 0;
    cmsCloseProfile(profile);
    return saved;
}

} // namespace

LXPatchScene LXChartScene(int side)
{
    LXPatchScene scene;
    scene.side = side;
    // The order matters: the index that PatchAt gives picks from this list. The last six of the 24
    // are greys, from light to dark.
    scene.colours = {
        {115, 82, 68},   {194, 150, 130}, {98, 122, 157},  {87, 108, 67},   {133, 128, 177}, {103, 189, 170},
        {214, 126, 44},  {80, 91, 166},   {193, 90, 99},   {94, 60, 108},   {157, 188, 64},  {224, 163, 46},
        {56, 61, 150},   {70, 148, 73},   {175, 54, 60},   {231, 199, 31},  {187, 86, 149},  {8, 133, 161},
        {243, 243, 242}, {200, 200, 200}, {160, 160, 160}, {122, 122, 121}, {85, 85, 85},    {52, 52, 52},
    };
    return scene;
}

std::array<double, 3> LXCameraValues(const LXOutsideDng& dng, const std::array<std::uint8_t, 3>& srgb)
{
    const double lin[3] = {OutsideLinear(srgb[0]), OutsideLinear(srgb[1]), OutsideLinear(srgb[2])};
    double xyz[3];
    // White has all three linear values at 1, so its XYZ is the row sums: 0.950456, 1 and
    // 1.088754.
    for (int i = 0; i < 3; ++i)
        xyz[i] = kSrgbToXyz[i][0] * lin[0] + kSrgbToXyz[i][1] * lin[1] + kSrgbToXyz[i][2] * lin[2];
    return CameraOfXyz(dng, xyz);
}

std::array<double, 3> LXAsShotNeutral(const LXOutsideDng& dng)
{
    const std::array<double, 3> w = LXCameraValues(dng, {255, 255, 255});
    // Dividing by the largest channel makes that one 1: a white of 0.4, 0.8, 0.6 gives 0.5, 1,
    // 0.75.
    const double m = std::max({w[0], w[1], w[2]});
    return {w[0] / m, w[1] / m, w[2] / m};
}

bool LXWriteOutsideDng(const wxString& path, const LXPatchScene& scene, const LXOutsideDng& dng)
{
    const int width = scene.Width(), height = scene.Height();
    const int spp = dng.linearRaw ? 3 : 1;
    const std::array<double, 3> white = LXCameraValues(dng, {255, 255, 255});
    // Camera values are scaled by the strongest channel of white, so at exposure 1 that channel
    // just reaches the white level and the other two stay at or below it.
    const double top = std::max({white[0], white[1], white[2]});
    // The stored value of a camera value for a sample whose black is b: the level, or its
    // square root in steps of the white level (4,095 of them, or 255 for 8-bit samples).
    const int steps = dng.bits == 8 ? 255 : 4095;
    const auto stored = [&](double v, int b) {
        // With black 100, white 1100 and exposure 1, a value of half `top` gives level 600. With
        // linearization a level of a quarter of white has the root 0.5 and is stored as 2048 of
        // 4,095 steps.
        const double level = b + (dng.white - b) * dng.exposure * v / top;
        if (dng.linearization)
            return static_cast<std::uint32_t>(std::lround(steps * std::sqrt(level / dng.white)));
        return static_cast<std::uint32_t>(std::lround(level));
    };
    const auto colourAt = [&](int x, int y) { // 0 red, 1 green, 2 blue of the mosaic
        // The pattern lists the 2 x 2 cell row by row: for "RGGB" even x and y is red, odd x and y
        // is blue. Letters other than R and G count as blue.
        const char c = dng.pattern[static_cast<std::size_t>((y & 1) * 2 + (x & 1))];
        return c == 'R' ? 0 : (c == 'G' ? 1 : 2);
    };
    std::vector<std::array<double, 3>> camera;
    for (const auto& c : scene.colours) {
        camera.push_back(LXCameraValues(dng, c));
        // A negative camera value has no unsigned sample to stand for it; the refusal comes before
        // the file is opened, so nothing is written.
        for (double v : camera.back())
            if (v < 0)
                return false;
    }

    OutsideTiff tiff(dng.bigEndian);
    std::vector<std::uint16_t> samples;
    samples.reserve(static_cast<std::size_t>(width) * height * spp);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::array<double, 3>& cam = camera[static_cast<std::size_t>(scene.PatchAt(x, y))];
            for (int s = 0; s < spp; ++s) {
                const int colour = dng.linearRaw ? s : colourAt(x, y);
                // The index of the black level: the channel for linear pictures, the place 0 to 3
                // in the 2 x 2 cell for a mosaic. Without levels per site the first one serves
                // everywhere.
                const int site = dng.linearRaw ? s : (y & 1) * 2 + (x & 1);
                const int b = dng.blackPerSite ? dng.black[static_cast<std::size_t>(site)] : dng.black[0];
                samples.push_back(
                    static_cast<std::uint16_t>(stored(cam[static_cast<std::size_t>(colour)], b)));
            }
        }
    std::vector<std::uint8_t> data;
    std::vector<std::uint32_t> offsets, counts;
    if (dng.tile > 0) {
        std::vector<std::vector<std::uint8_t>> streams;
        // Tiles are written for a mosaic only; a linear picture with a tile size is refused.
        if (dng.linearRaw ||
            !LXEncodeTiles(samples.data(), width, height, dng.tile, dng.tile, dng.bits, 0, streams))
            return false;
        for (const auto& t : streams) {
            offsets.push_back(static_cast<std::uint32_t>(data.size()));
            counts.push_back(static_cast<std::uint32_t>(t.size()));
            data.insert(data.end(), t.begin(), t.end());
            // The filler byte makes the next stream start at an even offset but is not in the
            // count: after a first stream of 101 bytes the next begins at 102, and the count stays
            // 101.
            if (data.size() & 1)
                data.push_back(0);
        }
    } else {
        const std::size_t row = static_cast<std::size_t>(width) * spp;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // A new strip starts with each row, which the entry 278 of value 1 declares further
            // down. A row of 100 pixels with 3 samples of 16 bits has 600 bytes.
            if (i % row == 0) {
                offsets.push_back(static_cast<std::uint32_t>(data.size()));
                counts.push_back(static_cast<std::uint32_t>(row * static_cast<std::size_t>(dng.bits / 8)));
            }
            if (dng.bits == 8)
                data.push_back(static_cast<std::uint8_t>(samples[i]));
            else
                tiff.Put16(data, samples[i]);
        }
    }

    tiff.Longs(254, {0});
    tiff.Longs(256, {static_cast<std::uint32_t>(width)});
    tiff.Longs(257, {static_cast<std::uint32_t>(height)});
    tiff.Shorts(
        258, std::vector<std::uint32_t>(static_cast<std::size_t>(spp), static_cast<std::uint32_t>(dng.bits)));
    // Compression 7 is JPEG, for the encoded tiles, and 1 is uncompressed, for the strips; it has
    // to match how `data` was filled above.
    tiff.Shorts(259, {dng.tile > 0 ? 7u : 1u});
    tiff.Shorts(262, {dng.linearRaw ? 34892u : 32803u});
    tiff.Text(271, "Outside Optics");
    tiff.Text(272, "Test Camera 1");
    tiff.Shorts(274, {static_cast<std::uint32_t>(dng.orientation)});
    tiff.Shorts(277, {static_cast<std::uint32_t>(spp)});
    if (dng.tile > 0) {
        tiff.Longs(322, {static_cast<std::uint32_t>(dng.tile)});
        tiff.Longs(323, {static_cast<std::uint32_t>(dng.tile)});
        tiff.Longs(325, counts);
    } else {
        tiff.Longs(278, {1});
        tiff.Longs(279, counts);
    }
    tiff.Shorts(284, {1});
    tiff.Text(305, "outside writer 1.0");
    if (!dng.linearRaw) {
        tiff.Shorts(33421, {2, 2});
        std::vector<std::uint8_t> pattern;
        // The same letters and codes as in colourAt, so the declared mosaic agrees with the
        // samples.
        for (char c : dng.pattern)
            pattern.push_back(c == 'R' ? 0 : (c == 'G' ? 1 : 2));
        tiff.Bytes(33422, 1, pattern);
    }
    tiff.Bytes(50706, 1, {1, 4, 0, 0});
    tiff.Bytes(50707, 1, {1, 1, 0, 0});
    tiff.Text(50708, "Outside Optics Test Camera 1");
    if (!dng.linearRaw) {
        tiff.Bytes(50710, 1, {0, 1, 2});
        tiff.Shorts(50711, {1});
    }
    if (dng.linearization) {
        std::vector<std::uint32_t> table;
        const int steps = dng.bits == 8 ? 255 : 4095;
        // The table undoes the square root of `stored`: entry i is white times (i / steps)
        // squared, so the last entry is white itself. Entry 2048 of 4,095 gives about a quarter of
        // white, the level that was stored there. The steps must be the same in both places.
        for (int i = 0; i <= steps; ++i)
            table.push_back(static_cast<std::uint32_t>(
                std::lround(dng.white * (double(i) / steps) * (double(i) / steps))));
        tiff.Shorts(50712, table);
    }
    if (dng.blackPerSite) {
        // The cell the levels repeat over: one pixel with a level for each of the 3 channels, or 2
        // x 2 pixels with one level each, row by row. These are levels after the table, not stored
        // values.
        tiff.Shorts(50713,
                    dng.linearRaw ? std::vector<std::uint32_t>{1, 1} : std::vector<std::uint32_t>{2, 2});
        std::vector<std::uint32_t> levels;
        for (int i = 0; i < (dng.linearRaw ? 3 : 4); ++i)
            levels.push_back(static_cast<std::uint32_t>(dng.black[static_cast<std::size_t>(i)]));
        tiff.Longs(50714, levels);
    } else {
        tiff.Longs(50714, {static_cast<std::uint32_t>(dng.black[0])});
    }
    tiff.Longs(50717, {static_cast<std::uint32_t>(dng.white)});
    std::vector<double> matrix;
    for (const auto& row : dng.matrix)
        matrix.insert(matrix.end(), row, row + 3);
    // Nine values, row by row, signed because a colour matrix usually has negative entries.
    tiff.Rationals(50721, matrix, true);
    const std::array<double, 3> neutral = LXAsShotNeutral(dng);
    tiff.Rationals(50728, {neutral[0], neutral[1], neutral[2]}, false);
    tiff.Shorts(50778, {21});
    // Extra entries go in as given, with bytes already in the file's order, and take the place of
    // any entry above with the same tag. The omissions follow, so a tag in both lists ends up
    // absent.
    for (const LXTiffExtraEntry& e : dng.extra)
        tiff.Entry(e.tag, e.type, e.count, e.bytes);
    for (std::uint16_t tag : dng.omit)
        tiff.Omit(tag);

    // Build enters the offsets itself, as 324 for tiles or 273 for strips, after the extras and
    // omissions; neither list can therefore change that tag.
    const std::vector<std::uint8_t> file = tiff.Build(data, offsets, dng.tile > 0 ? 324 : 273);
    std::ofstream out(std::string(path.utf8_str()), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    // A file that could not be opened leaves the stream in error, so that case ends here as false
    // too.
    return static_cast<bool>(out);
}

bool LXSaveAdobeRgbProfile(const wxString& path)
{
    const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.6400, 0.3300, 1.0}, {0.2100, 0.7100, 1.0}, {0.1500, 0.0600, 1.0}};
    // An exponent of 563 / 256, which is 2.19921875, shared by all three channels.
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 563.0 / 256.0);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE profile = cmsCreateRGBProfile(&d65, &primaries, curves);
    // The profile holds its own copy of the curve, which is freed once although the array names it
    // three times.
    cmsFreeToneCurve(gamma);
    return SaveProfile(profile, path, "Adobe RGB (1998) made by LittleCMS");
}

bool LXSaveSrgbProfile(const wxString& path)
{
    return SaveProfile(cmsCreate_sRGBProfile(), path, "sRGB made by LittleCMS");
}

bool LXSaveLinearGreyProfile(const wxString& path)
{
    // A gamma of 1 leaves the grey values proportional to light.
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), linear);
    cmsFreeToneCurve(linear);
    return SaveProfile(profile, path, "Linear grey made by LittleCMS");
}

std::array<double, 3> LXMeanColour(const std::uint8_t* pixels, std::size_t stride, int x0, int y0, int x1,
                                   int y1, bool bgr)
{
    double sum[3] = {0, 0, 0};
    int n = 0;
    // Both corners belong to the area: x0 = 10 and x1 = 19 cover ten columns. The caller keeps
    // them inside the picture, as nothing here checks.
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const std::uint8_t* p =
                pixels + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 3;
            for (int c = 0; c < 3; ++c)
                sum[c] += p[bgr ? 2 - c : c];
            ++n;
        }
    // An area whose end lies before its start has no pixels; black is returned instead of dividing
    // by 0.
    if (n == 0)
        return {0, 0, 0};
    return {sum[0] / n / 255.0, sum[1] / n / 255.0, sum[2] / n / 255.0};
}

// Always low byte first, whatever the DNG's byte order. Entries are copied unchanged, so these
// bytes suit a file written with bigEndian off.
std::vector<std::uint8_t> LXLittleShorts(const std::vector<std::uint32_t>& values)
{
    std::vector<std::uint8_t> b;
    for (std::uint32_t v : values)
        b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
    return b;
}

std::vector<std::uint8_t> LXLittleLongs(const std::vector<std::uint32_t>& values)
{
    std::vector<std::uint8_t> b;
    // 0x01020304 becomes 04 03 02 01.
    for (std::uint32_t v : values)
        b.insert(b.end(),
                 {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)});
    return b;
}

std::vector<std::uint8_t>
LXLittleRationals(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& values)
{
    std::vector<std::uint8_t> b;
    for (const auto& [n, d] : values) {
        // The numerator comes first, 8 bytes for each pair: 1/50 becomes 01 00 00 00 32 00 00 00.
        // The entry's count is the number of pairs.
        const std::vector<std::uint8_t> pair = LXLittleLongs({n, d});
        b.insert(b.end(), pair.begin(), pair.end());
    }
    return b;
}
