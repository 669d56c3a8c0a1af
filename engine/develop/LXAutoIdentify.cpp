// Identification of the raw file: the TIFF structure, the raw directory, the DNG colour tags and
// the loader. Nothing here knows a camera model: a file is decodable only through its tags.
#include "engine/develop/LXAutoState.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

namespace lxauto {

// The tags the identification reads, named as in the TIFF, TIFF/EP, EXIF and DNG specifications
// (the small numbers are a Panasonic raw file's own tags).
namespace idtag {
constexpr int kPanasonicSensorWidth = 2;  // Panasonic raw: sensor width
constexpr int kPanasonicSensorHeight = 3;  // Panasonic raw: sensor height
// The red and blue balance numbers must stay adjacent: the reader turns them into multiplier slots
// with (tag - 17) * 2, so 17 gives slot 0 and 18 gives slot 2.
constexpr int kPanasonicRedBalance = 17;
constexpr int kPanasonicBlueBalance = 18;
constexpr int kPanasonicIso = 23;
// The three level tags must stay consecutive, because the tag minus this one is used directly as
// the multiplier index 0, 1 or 2.
constexpr int kPanasonicWbRedLevel = 36;
constexpr int kPanasonicWbGreenLevel = 37;
constexpr int kPanasonicWbBlueLevel = 38;
constexpr int kPanasonicWbInfo2 = 39;
constexpr int kImageWidth = 256;
constexpr int kImageLength = 257;
constexpr int kBitsPerSample = 258;
constexpr int kCompression = 259;
constexpr int kImageDescription = 270;
constexpr int kMake = 271;
constexpr int kModel = 272;
constexpr int kStripOffsets = 273;
constexpr int kOrientation = 274;
constexpr int kSamplesPerPixel = 277;
constexpr int kGrayResponseCurve = 291;
constexpr int kSoftware = 305;
constexpr int kDateTime = 306;
constexpr int kArtist = 315;
constexpr int kTileWidth = 322;
constexpr int kTileLength = 323;
constexpr int kTileOffsets = 324;
constexpr int kJpegInterchangeFormat = 513;
constexpr int kWhiteBalanceLevels = 29443;  // private: four white-balance levels
constexpr int kModel2 = 33405;
constexpr int kCfaPattern = 33422;  // TIFF/EP
constexpr int kExposureTime = 33434;
constexpr int kFNumber = 33437;
constexpr int kLeafWhiteBalance = 34306;  // private: four reciprocal white-balance words
constexpr int kIccProfile = 34675;  // InterColorProfile
constexpr int kCompressedBitsPerPixel = 37122;
constexpr int kFocalLength = 37386;
constexpr int kImageNumber = 37393;
constexpr int kDngVersion = 50706;
constexpr int kCfaPlaneColor = 50710;
constexpr int kCfaLayout = 50711;
constexpr int kBlackLevel = 50714;
constexpr int kBlackLevelDeltaH = 50715;
constexpr int kBlackLevelDeltaV = 50716;
constexpr int kWhiteLevel = 50717;
constexpr int kDefaultScale = 50718;
constexpr int kColorMatrix1 = 50721;
constexpr int kColorMatrix2 = 50722;
constexpr int kCameraCalibration1 = 50723;
constexpr int kCameraCalibration2 = 50724;
constexpr int kAnalogBalance = 50727;
constexpr int kAsShotNeutral = 50728;
constexpr int kAsShotWhiteXY = 50729;
constexpr int kActiveArea = 50829;
constexpr int kAsShotIccProfile = 50831;
constexpr int kKodakCfaPattern = 64777;  // Kodak
} // namespace idtag

// Linear sRGB to XYZ for a D65 white: rows are X, Y, Z and columns R, G, B. Each row sums to the
// matching entry of kD65White (0.412453 + 0.357580 + 0.180423 = 0.950456), so the two tables must
// change together.
const double kXyzRgb[3][3] = {{0.412453, 0.357580, 0.180423},
                              {0.212671, 0.715160, 0.072169},
                              {0.019334, 0.119193, 0.950227}};
const double kD65White[3] = {0.950456, 1.0, 1.088754};

namespace {

// Default for both tile sizes. A tile length still at this value means that no tag gave one, which
// the checks at the end of identification rely on.
constexpr std::uint32_t kNoTiles = 2147483647u;

// Bytes per value of each TIFF type ("11124811248488"; types 14 and above count as type 0).
int TypeSize(int type)
{
    // Indexed by the type number, one digit each: type 3 (short) gives 2 bytes and type 5
    // (rational) gives 8.
    static const char sizes[] = "11124811248488";
    return sizes[type >= 0 && type < 14 ? type : 0] - '0';
}

bool Finite(double x) { return std::isfinite(x); }

// A real from the file made an unsigned 32-bit integer: non-finite and negative values give 0,
// values beyond the range its largest value.
std::uint32_t ToU32(double x)
{
    // Written as a negated test so that a NaN, which fails every comparison, also ends here.
    if (!(x > 0))
        return 0;
    // Must come before the cast, since converting a double outside the target range is undefined
    // behaviour. Positive infinity is caught here too.
    if (x >= 4294967295.0)
        return 4294967295u;
    return static_cast<std::uint32_t>(x);
}

// With a start position of 0, rfind can match only at the beginning, so the rest of the string is
// not searched.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool StartsWithNoCase(const std::string& s, const std::string& prefix)
{
    if (s.size() < prefix.size())
        return false;
    // The casts to unsigned char matter: tolower is undefined for negative values, which a plain
    // char above 127 may have.
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

}  // namespace

// Reads two bytes in the file's order: 01 02 gives 0x0201 for "II" and 0x0102 for any other
// byte_order. A byte that cannot be read counts as 0xFF, so callers get 0xFFFF at the end of the
// file and no error.
std::uint32_t State::read_u16()
{
    const int a = input_file.get(), b = input_file.get();
    const std::uint32_t x = a < 0 ? 0xFF : a, y = b < 0 ? 0xFF : b;
    return byte_order == 0x4949 ? x | y << 8 : x << 8 | y;
}

// Joins two 16-bit halves, so the byte order is applied twice: 78 56 34 12 in an "II" file gives
// 0x5678 and 0x1234, hence 0x12345678. When nothing is left to read the result is 0xFFFFFFFF, not
// 0.
std::uint32_t State::read_u32()
{
    const std::uint32_t a = read_u16(), b = read_u16();
    return byte_order == 0x4949 ? a | b << 16 : a << 16 | b;
}

// For tags that may be stored as short or long. Any type but 3 consumes four bytes.
std::uint32_t State::read_tiff_int(int type) { return type == 3 ? read_u16() : read_u32(); }

// Reads one value and moves the stream past it, so lists are read by repeated calls. A rational
// with a zero denominator comes back as infinity or NaN; callers that calculate with the result
// have to test it.
double State::read_tiff_value(int type)
{
    switch (type) {
    case 3: return read_u16();
    case 4: return read_u32();
    case 5: {
        // The numerator is read in its own statement because the order in which the operands of a
        // division are evaluated is not fixed.
        const double num = read_u32();
        return num / read_u32();
    }
    case 8: return static_cast<std::int16_t>(read_u16());
    case 9: return static_cast<std::int32_t>(read_u32());
    case 10: {
        const double num = static_cast<std::int32_t>(read_u32());
        return num / static_cast<std::int32_t>(read_u32());
    }
    case 11: {
        // The bits are copied, not converted: the file holds an IEEE float whose four bytes
        // read_u32 has already put in order.
        const std::uint32_t bits = read_u32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    case 12: {
        const std::uint64_t hi = read_u32(), lo = read_u32();
        // In the file's byte order: the first four bytes read are the high word for "MM".
        const std::uint64_t bits = byte_order == 0x4949 ? lo << 32 | hi : hi << 32 | lo;
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    default: return static_cast<std::uint8_t>(input_file.get());
    }
}

// Fills the state from the file's tags and leaves the verdict in is_raw, where 0 means not
// decodable. It resets everything first, lets read_tiff_file collect the tags, then fills gaps
// with defaults, picks the DNG loader and checks the geometry. Once the tags have cleared is_raw,
// nothing here sets it again.
void State::identify_raw_file()
{
    // 1. Reset what identification derives from the file.
    tile_width = tile_length = kNoTiles;
    iso_speed = shutter = aperture = focal_len = 0;
    // All ones means that no tag gave a pattern. It differs from 0, which means there is no
    // mosaic, and the two are handled differently below.
    filters = 0xFFFFFFFFu;
    // -1 stands for "not given"; the last step turns it into 0.
    flip = tiff_flip = -1;
    fuji_width = raw_width = raw_height = top_margin = left_margin = width = height = 0;
    maximum = black = 0;
    pixel_aspect = 1.0;
    make.clear();
    model.clear();
    second_model.clear();
    artist.clear();
    desc.clear();
    cdesc.clear();
    raw_loader = RawLoader::none;
    tiff_compress = 0;
    data_offset = 0;
    dng_version = 0;
    zero_after_ff = 0;
    kodak_cbpp = 0;
    tiff_samples = 0;
    shot_order = 0;
    timestamp = 0;
    data_error = 0;
    profile_length = 0;
    mix_green = 0;
    use_gamma = raw_color = 1;
    is_raw = 1;
    // The zero in cam_mul[0] doubles as "no white balance read yet", which the Panasonic tag 39
    // tests before it writes.
    const double camMul[4] = {0, 1, 0, 0}, preMul[4] = {1, 1, 1, 0};
    std::copy(camMul, camMul + 4, cam_mul);
    std::copy(preMul, preMul + 4, pre_mul);
    // Identity over three rows of four: the fourth camera colour adds nothing until a colour
    // matrix is set.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            rgb_cam[i][j] = i == j;
    // Needed before the tags are read: the colour tags take their number of values from it, and a
    // file without a CFA tag keeps the three.
    colors = 3;
    tiff_bps = 12;
    cfa_refused = area_refused = false;
    tile_offsets_count = 0;

    // 2. Byte order and the first 32 bytes.
    input_file.seek(0);
    {
        const int a = input_file.get(), b = input_file.get();
        // Both bytes of a valid mark are equal, so "II" gives 0x4949 and "MM" gives 0x4D4D however
        // they are packed.
        byte_order = (a < 0 ? 0xFF : a) | (b < 0 ? 0xFF : b) << 8;
    }
    input_file.skip(4);
    std::uint8_t head[32];
    std::memset(head, 0, sizeof(head));
    input_file.seek(0);
    const std::size_t headLength = input_file.read(head, sizeof(head));

    // 3. A file starting with four M or I bytes is nothing this developer reads; a TIFF header is.
    auto find = [&](std::uint8_t letter) -> long {
        for (std::size_t i = 0; i + 4 <= headLength; ++i)
            if (head[i] == letter && head[i + 1] == letter && head[i + 2] == letter && head[i + 3] == letter)
                return static_cast<long>(i);
        return -1;
    };
    long at = find(0x4D);
    if (at < 0)
        at = find(0x49);
    // A run at position 0 is rejected. A run further on passes here whatever the first two bytes
    // are, but read_tiff_file tests the byte order again and returns early if it is neither mark.
    if (at > 0 || (at < 0 && (byte_order == 0x4949 || byte_order == 0x4D4D)))
        read_tiff_file(0);

    // 4. Texts.
    auto trimRight = [](std::string& s) {
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
    };
    trimRight(make);
    trimRight(model);
    // Drops the maker's name from the model: make "Foo" and model "FOO 12" leave "12". The space
    // is required so that a model which merely begins with the same letters stays whole. Trailing
    // spaces have to be gone from make first, or the comparison would fail.
    if (!make.empty() && StartsWithNoCase(model, make) && model.size() > make.size() && model[make.size()] == ' ')
        model.erase(0, make.size() + 1);
    if (StartsWith(model, "Digital Camera "))
        model.erase(0, 15);
    if (desc.size() > 511)
        desc.resize(511);
    for (std::string* s : {&make, &model, &second_model, &artist, &cdesc})
        if (s->size() > 63)
            s->resize(63);

    // 5. Sizes, colours and the loader.
    if (is_raw) {
        // Without a white level tag the largest sample value is assumed: 14 bits give 16383.
        // Depths of 32 and more are handled apart because a shift by 64 or more is undefined.
        if (maximum == 0)
            maximum = tiff_bps >= 32 ? 0xFFFFFFFFu : static_cast<std::uint32_t>((1ull << tiff_bps) - 1);
        if (height == 0)
            height = raw_height;
        if (width == 0)
            width = raw_width;
        if (dng_version) {
            // A DNG without any pattern tag holds complete pixels, so the "not given" mark becomes
            // "no mosaic".
            if (filters == 0xFFFFFFFFu)
                filters = 0;
            // With a mosaic, the samples per pixel count as separate raw images; without one they
            // are the colours of each pixel.
            if (filters)
                is_raw = tiff_samples;
            else
                colors = static_cast<std::int32_t>(tiff_samples);
            // Replaces the choice of read_tiff_file, which accepts only 14 and 16 bits for
            // uncompressed data. Other compressions keep what was chosen there.
            if (tiff_compress == 1)
                raw_loader = RawLoader::adobe_dng_load_raw_nc;
            else if (tiff_compress == 7)
                raw_loader = RawLoader::tiled_ljpeg_load_raw;
        }
        // Runs after the defaults above, so height is already the final one; pictures of fewer
        // than 22 rows are refused.
        if (raw_loader == RawLoader::none || height < 22)
            is_raw = 0;
        if (cdesc.empty())
            cdesc = colors == 3 ? "RGB" : "GMCY";
        if (raw_height == 0)
            raw_height = height;
        if (raw_width == 0)
            raw_width = width;
        // Tells the two greens apart. Each group of four bits holds two neighbouring sites, and a
        // 1 (green) next to a 2 (blue) becomes 3, while green next to red stays 1. For R G / G B,
        // 0x94949494 becomes 0xB4B4B4B4. The "not given" value has only groups of 15 and passes
        // unchanged, so the test below still recognises it.
        if (filters && colors == 3)
            for (int g = 0; g < 8; ++g) {
                const std::uint32_t group = filters >> (4 * g) & 15;
                const std::uint32_t low = group & 3, high = group >> 2;
                std::uint32_t repl = group;
                if (low == 1 && high == 2)
                    repl = (high << 2) | 3;
                else if (low == 2 && high == 1)
                    repl = (3u << 2) | low;
                filters = (filters & ~(15u << (4 * g))) | repl << (4 * g);
            }

        // What the file says must also be something the loaders can hold: refuse geometry and
        // layouts they would misread, rather than read outside a buffer or never end.
        if (is_raw) {
            // The flags collected while reading tags take effect only here, after every directory
            // has been read.
            bool refuse = cfa_refused || area_refused || width == 0;
            // A mosaic whose pattern no tag gives (a raw TIFF without DNG or CFA tags) would take
            // every site for the same colour and come out as one colour channel: not decodable.
            if (filters == 0xFFFFFFFFu)
                refuse = true;
            if (filters == 0 && (tiff_samples < 1 || tiff_samples > 4))
                refuse = true;
            if (filters && (is_raw < 1 || is_raw > 4 || colors < 1 || colors > 4))
                refuse = true;
            // The visible area has to lie inside the raw frame: a top margin of 20 with 3000 rows
            // does not fit in 3010 raw rows.
            if (static_cast<std::uint32_t>(top_margin) + height > raw_height ||
                static_cast<std::uint32_t>(left_margin) + width > raw_width)
                refuse = true;
            if (raw_loader == RawLoader::adobe_dng_load_raw_nc && (tiff_bps < 1 || tiff_bps > 16))
                refuse = true;
            // A tile of zero size would never advance through the frame, and a tiled file needs at
            // least one offset to start from. An untiled stream keeps kNoTiles and passes.
            if (raw_loader == RawLoader::tiled_ljpeg_load_raw &&
                (tile_width == 0 || tile_length == 0 || (tile_length < kNoTiles && tile_offsets_count == 0)))
                refuse = true;
            // No sample takes less than a bit of the file (the shortest code of a lossless
            // stream): a frame of more samples than the file has bits is not this file's, and
            // no buffer is made for it.
            const std::uint64_t frame = static_cast<std::uint64_t>(raw_width) * raw_height;
            // For example, 6000 by 4000 sites are 24,000,000 samples, so a file below 3,000,000
            // bytes is refused.
            if (frame > 8 * static_cast<std::uint64_t>(input_file.size))
                refuse = true;
            if (refuse)
                is_raw = 0;
        }
    }

    // 6. Orientation.
    if (flip == -1)
        flip = tiff_flip == -1 ? 0 : tiff_flip;
}

// Walks the chain of directories, then copies the one chosen as raw into the state. Tags stored
// directly in the state (texts, colours, pattern, white balance) come from whichever directory
// held them; sizes, depth, compression and offset are kept per directory until the choice is made.
void State::read_tiff_file(std::int64_t base)
{
    input_file.seek(base);
    {
        const int a = input_file.get(), b = input_file.get();
        byte_order = (a < 0 ? 0xFF : a) | (b < 0 ? 0xFF : b) << 8;
    }
    // Without a valid mark no directory is read: the loader stays at none and identification then
    // clears is_raw.
    if (byte_order != 0x4949 && byte_order != 0x4D4D)
        return;
    read_u16();
    // The table outlives one development, so records of an earlier file must not take part in the
    // choice below.
    for (IfdRecord& r : ifd_table)
        r = IfdRecord();
    std::fill(std::begin(ifd_tile_count), std::end(ifd_tile_count), 0u);
    tiff_nifds = 0;
    for (;;) {
        // Works for later rounds too: read_tiff_ifd leaves the stream just after its last entry,
        // where TIFF stores the offset of the next directory.
        const std::uint32_t offset = read_u32();
        if (offset == 0)
            break;
        input_file.seek(base + offset);
        // Also what ends a chain that points back to itself, since no more than ten directories
        // are accepted.
        if (read_tiff_ifd(base))
            break;
    }

    // The raw directory: the largest one that is not a three-sample JPEG (a preview).
    int chosen = -1;
    // Starting from 0 with a strict comparison means that a directory without a size is never
    // chosen, and that the first of two equal ones wins.
    std::uint64_t best = 0;
    for (std::uint32_t i = 0; i < tiff_nifds && i < 10; ++i) {
        const IfdRecord& d = ifd_table[i];
        if (d.compression == 6 && d.samples == 3)
            continue;
        const std::uint64_t area = static_cast<std::uint64_t>(d.width) * d.height;
        if (area > best) {
            best = area;
            chosen = static_cast<int>(i);
        }
    }
    if (chosen >= 0) {
        const IfdRecord& d = ifd_table[chosen];
        // Sizes are 16-bit: a larger frame is none this developer can hold.
        if (d.width > 65535 || d.height > 65535)
            is_raw = 0;
        // Clamped so that an oversized value cannot wrap to a small, plausible one; is_raw is
        // already cleared in that case.
        raw_width = static_cast<std::uint16_t>(std::min<std::uint32_t>(d.width, 65535));
        raw_height = static_cast<std::uint16_t>(std::min<std::uint32_t>(d.height, 65535));
        tiff_bps = d.bps;
        tiff_compress = d.compression;
        data_offset = static_cast<std::int32_t>(d.offset);
        // data_offset is a signed 32-bit field, so a position beyond it could not be represented.
        if (d.offset < 0 || d.offset > 0x7FFFFFFF)
            is_raw = 0;
        tiff_samples = d.samples;
        tile_offsets_count = ifd_tile_count[chosen];
    }
    // Until now fuji_width is only a flag of 0 or 1, set by the CFA layout tag. It becomes half
    // the raw width, rounded up (4001 gives 2001), so raw_width has to be set first.
    fuji_width = static_cast<std::uint16_t>(fuji_width * ((raw_width + 1) / 2));
    // The first directory's orientation takes precedence; the raw directory's own is a fallback,
    // and 0 counts as missing in both.
    if (ifd_table[0].orientation)
        tiff_flip = ifd_table[0].orientation;
    else if (chosen >= 0 && ifd_table[chosen].orientation)
        tiff_flip = ifd_table[chosen].orientation;
    if (chosen < 0)
        return;
    // A missing compression tag leaves 0 and is treated as uncompressed.
    if (tiff_compress == 0 || tiff_compress == 1) {
        raw_loader = tiff_bps == 14 || tiff_bps == 16 ? RawLoader::unpacked_load_raw : RawLoader::none;
    } else if (!(dng_version && filters != 0 && filters != 0xFFFFFFFFu)) {
        // A compressed DNG with a mosaic gets its loader in identification; nothing else does.
        is_raw = 0;
    }
}

// Reads one directory into the next free table record and into the state. Returns 0 when the chain
// may go on and 1 to stop it. Tags are handled in file order, so a later one sees the effects of
// an earlier one; the colour tags are only gathered in locals and combined after the last entry.
int State::read_tiff_ifd(std::int64_t base)
{
    if (tiff_nifds >= 10)
        return 1;
    // The record is claimed before the entry count is checked. A directory refused below stays
    // behind with no size and so is not chosen.
    const int ifd = static_cast<int>(tiff_nifds++);
    IfdRecord& dir = ifd_table[ifd];
    const std::uint32_t entries = read_u16();
    if (entries > 512)
        return 1;

    // Calibration, matrix, balance and neutral are local to this directory, with defaults that
    // change nothing where a tag is absent.
    double cc[4][4], cm[4][3], cam_xyz[4][3];
    double analog_balance[4] = {1, 1, 1, 1}, as_shot_neutral[4] = {}, white_xyz[3] = {1, 1, 1};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            cc[i][j] = i == j;
    std::memset(cm, 0, sizeof(cm));
    bool has_color_matrix = false;
    // Maps a colour index to the colour code used in the CFA pattern; the default fits codes 0, 1
    // and 2 for red, green and blue.
    std::uint8_t plane_color[4] = {0, 1, 2, 3};
    std::uint8_t cfa_pat[16] = {};
    int plen = 16;
    // No loop below runs longer than the file has values to give.
    const std::uint64_t valueCap = static_cast<std::uint64_t>(std::max<std::int64_t>(input_file.size, 1));
    // Evaluated anew at each use because tags change colors on the way. The clamp protects the
    // four-element arrays, as a CFA pattern may set colors as high as 16.
    auto nc = [&] { return std::clamp(colors, 0, 4); };

    // Filters from the pattern through the plane colours.
    auto applyPattern = [&] {
        if (plen <= 0)
            return;
        // Inverts plane_color, from code to index. Codes that belong to no plane fall to index 0.
        std::uint8_t table[256] = {};
        for (int k = 0; k < nc(); ++k)
            table[plane_color[k]] = static_cast<std::uint8_t>(k);
        // Runs backwards so that cell 0 ends in the lowest two bits. Sixteen cells fill all 32
        // bits and push out the old value; a shorter pattern repeats. Cells 0, 1, 1, 2 give 0x94
        // four times, that is 0x94949494.
        for (int i = 15; i >= 0; --i)
            filters = filters << 2 | table[cfa_pat[i % plen]];
    };
    auto readText = [&](std::uint32_t count, std::size_t limit) {
        std::string s;
        const std::size_t n = std::min<std::uint64_t>(count, limit);
        for (std::size_t i = 0; i < n; ++i) {
            const int c = input_file.get();
            if (c <= 0 || c == '\n')
                break;
            s.push_back(static_cast<char>(c));
        }
        return s;
    };

    for (std::uint32_t e = 0; e < entries; ++e) {
        const int tag = static_cast<int>(read_u16());
        const int type = static_cast<int>(read_u16());
        const std::uint32_t count = read_u32();
        // Eight of the entry's twelve bytes are read by now, so four more lead to the next entry,
        // wherever the value itself is stored.
        const std::int64_t save = input_file.tell() + 4;
        // Values of up to four bytes sit in the entry itself; longer ones are replaced by an
        // offset. Two shorts stay in place, three (6 bytes) are looked up. The 64-bit product
        // keeps a huge count from wrapping to a small size.
        if (static_cast<std::uint64_t>(count) * TypeSize(type) > 4)
            input_file.seek(base + read_u32());
        const std::uint32_t values = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, valueCap));

        switch (tag) {
        case idtag::kPanasonicSensorWidth:
        case idtag::kImageWidth: dir.width = read_tiff_int(type); break;
        case idtag::kPanasonicSensorHeight:
        case idtag::kImageLength: dir.height = read_tiff_int(type); break;
        case idtag::kPanasonicRedBalance:
        case idtag::kPanasonicBlueBalance:
            // Stored in units of 1/256: a value of 512 becomes a multiplier of 2.0.
            if (type == 3 && count == 1)
                cam_mul[(tag - idtag::kPanasonicRedBalance) * 2] = read_u16() / 256.0;
            break;
        case idtag::kPanasonicIso:
            if (type == 3)
                iso_speed = read_u16();
            break;
        case idtag::kPanasonicWbRedLevel:
        case idtag::kPanasonicWbGreenLevel:
        case idtag::kPanasonicWbBlueLevel: cam_mul[tag - idtag::kPanasonicWbRedLevel] = read_u16(); break;
        case idtag::kPanasonicWbInfo2:
            // Used only while no red multiplier is known, so levels from the tags above are not
            // overwritten.
            if (count >= 50 && cam_mul[0] == 0) {
                input_file.skip(12);
                for (int c = 0; c < 3; ++c)
                    cam_mul[c] = read_u16();
            }
            break;
        case idtag::kBitsPerSample:
            // BitsPerSample has one value per sample, so its count gives the samples until the
            // SamplesPerPixel tag sets them. The depth of the first sample is taken for all of
            // them.
            dir.samples = count & 7;
            dir.bps = read_u16();
            break;
        case idtag::kCompression: dir.compression = read_u16(); break;
        case idtag::kImageDescription: desc = readText(count, 511); break;
        case idtag::kMake: make = readText(count, 63); break;
        case idtag::kModel: model = readText(count, 63); break;
        case idtag::kModel2: second_model = readText(count, 63); break;
        case idtag::kStripOffsets:
        case idtag::kJpegInterchangeFormat:
            dir.offset = base + read_u32();
            // No depth seen so far: the data may be a JPEG stream that describes itself. If a
            // header is found, its values fill the record, and compression 6 lets read_tiff_file
            // pass over three-sample previews.
            if (dir.bps == 0) {
                LjpegStream s;
                s.in = input_file;
                s.in.seek(dir.offset);
                if (ljpeg_start(s, true)) {
                    dir.compression = 6;
                    // A two-component header counts pairs of samples across, so 1500 stands for
                    // 3000 sites.
                    dir.width = static_cast<std::uint32_t>(s.jh.wide) << (s.jh.clrs == 2);
                    dir.height = static_cast<std::uint32_t>(s.jh.high);
                    dir.bps = static_cast<std::uint32_t>(s.jh.bits);
                    dir.samples = static_cast<std::uint32_t>(s.jh.clrs);
                }
            }
            break;
        case idtag::kOrientation: dir.orientation = static_cast<int>(read_u16()); break;
        case idtag::kSamplesPerPixel: dir.samples = read_tiff_int(type) & 7; break;
        case idtag::kGrayResponseCurve:
        case idtag::kBlackLevel:
        case idtag::kBlackLevelDeltaH:
        case idtag::kBlackLevelDeltaV:
            // Each of these tags adds its mean to the black level so far, rounded to nearest.
            // Levels 512, 512, 514, 514 give 513; a delta tag with a mean of 2 then makes it 515.
            // An empty list is skipped, which avoids dividing by zero, and a mean that is not
            // finite leaves black as it was.
            if (values) {
                double sum = 0;
                for (std::uint32_t i = 0; i < values; ++i)
                    sum += read_tiff_value(type);
                const double level = black + sum / values + 0.5;
                if (Finite(level))
                    black = ToU32(level);
            }
            break;
        case idtag::kSoftware: {
            const std::string software = readText(count, 63);
            // Files naming one of these programs are refused whatever their other tags say.
            if (StartsWith(software, "Adobe") || StartsWith(software, "dcraw") || StartsWith(software, "Bibble") ||
                StartsWith(software, "Nikon Scan") || software == "Digital Photo Professional")
                is_raw = 0;
            break;
        }
        case idtag::kDateTime: {
            // Nineteen characters, as in "2004:05:06 07:08:09", plus the terminating zero that
            // sscanf needs.
            char text[20] = {};
            for (int i = 0; i < 19; ++i) {
                const int c = input_file.get();
                text[i] = static_cast<char>(c < 0 ? 0 : c);
            }
            std::tm t{};
            if (std::sscanf(text, "%d:%d:%d %d:%d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
                            &t.tm_sec) == 6) {
                // std::tm counts years from 1900 and months from 0, so 2004:05 becomes 104 and 4.
                // mktime then reads the fields as local time, here without daylight saving.
                t.tm_year -= 1900;
                t.tm_mon -= 1;
                t.tm_isdst = 0;
                const std::time_t when = std::mktime(&t);
                // mktime reports failure as -1; the timestamp then keeps its earlier value.
                if (when > 0)
                    timestamp = when;
            }
            break;
        }
        case idtag::kArtist: artist = readText(count, 63); break;
        case idtag::kTileWidth: tile_width = read_tiff_int(type); break;
        case idtag::kTileLength: tile_length = read_tiff_int(type); break;
        case idtag::kTileOffsets:
            // The offsets are always read from their list, which for a single tile is the
            // entry's own value field.
            dir.offset = input_file.tell();
            ifd_tile_count[ifd] = count;
            break;
        case idtag::kWhiteBalanceLevels:
            // The file stores the second multiplier before the first, so these reads must keep
            // their order.
            cam_mul[1] = read_u16();
            cam_mul[0] = read_u16();
            cam_mul[2] = read_u16();
            cam_mul[3] = read_u16();
            break;
        case idtag::kCfaPattern:
        case idtag::kKodakCfaPattern: {
            if (count == 0)
                break;
            plen = static_cast<int>(std::min<std::uint32_t>(count, 16));
            // A set of 256 bits, one for each possible code: the upper three bits select the word,
            // the lower five the bit.
            std::uint32_t seen[8] = {};
            int distinct = 0;
            for (int i = 0; i < plen; ++i) {
                const int c = input_file.get();
                cfa_pat[i] = static_cast<std::uint8_t>(c < 0 ? 0xFF : c);
                if (!(seen[cfa_pat[i] >> 5] & 1u << (cfa_pat[i] & 31))) {
                    seen[cfa_pat[i] >> 5] |= 1u << (cfa_pat[i] & 31);
                    ++distinct;
                }
            }
            // The pattern itself tells how many colours there are. More than four cannot be
            // expressed in two bits per site, so the file is marked for refusal.
            colors = distinct;
            cfa_refused = distinct > 4;
            // True when the pattern uses exactly the codes of the set, no more and no fewer.
            auto only = [&](std::initializer_list<int> set) {
                int n = 0;
                for (int v : set)
                    if (seen[v >> 5] & 1u << (v & 31))
                        ++n;
                return n == static_cast<int>(set.size()) && n == distinct;
            };
            // Patterns with codes 3, 4 and 5 (cyan, magenta, yellow) need their own mapping, or
            // they would fall to index 0 in applyPattern. With green present as well, codes 5, 3,
            // 4, 1 become colours 0, 1, 2, 3.
            if (only({3, 4, 5})) {
                const std::uint8_t pc[3] = {3, 4, 5};
                std::copy(pc, pc + 3, plane_color);
            } else if (only({1, 3, 4, 5})) {
                const std::uint8_t pc[4] = {5, 3, 4, 1};
                std::copy(pc, pc + 4, plane_color);
            }
            applyPattern();
            break;
        }
        case idtag::kExposureTime: shutter = read_tiff_value(type); break;
        case idtag::kFNumber: aperture = read_tiff_value(type); break;
        case idtag::kLeafWhiteBalance: {
            // A zero word is no multiplier: it leaves a zero, which counts as no white balance.
            const int slot[4] = {1, 0, 3, 2};
            // The words are reciprocals scaled by 4096, so 2048 gives 2.0, and they arrive in the
            // order of slots 1, 0, 3, 2.
            for (int s : slot) {
                const std::uint32_t v = read_u16();
                cam_mul[s] = v ? 4096.0 / v : 0.0;
            }
            break;
        }
        case idtag::kIccProfile:
        case idtag::kAsShotIccProfile:
            // Only the position and length are noted here; the profile's bytes are not read.
            profile_offset = static_cast<std::int32_t>(input_file.tell());
            profile_length = static_cast<std::int32_t>(count);
            break;
        case idtag::kCompressedBitsPerPixel: kodak_cbpp = static_cast<std::int32_t>(read_u32()); break;
        case idtag::kFocalLength: focal_len = read_tiff_value(type); break;
        case idtag::kImageNumber: shot_order = static_cast<std::int32_t>(read_tiff_int(type)); break;
        case idtag::kDngVersion:
            dng_version = 0;
            // Packed byte by byte, independent of the file's byte order: 1, 4, 0, 0 becomes
            // 0x01040000. Any nonzero result marks the file as a DNG.
            for (int i = 0; i < 4; ++i) {
                const int c = input_file.get();
                dng_version = dng_version << 8 | static_cast<std::uint32_t>(c < 0 ? 0xFF : c);
            }
            break;
        case idtag::kCfaPlaneColor:
            if (count == 0)
                break;
            colors = static_cast<std::int32_t>(std::min<std::uint32_t>(count, 4));
            for (int c = 0; c < colors; ++c) {
                const int v = input_file.get();
                plane_color[c] = static_cast<std::uint8_t>(v < 0 ? 0xFF : v);
            }
            // Rebuilds the filters from the pattern already read with the new plane colours. TIFF
            // sorts entries by tag number, so the pattern (33422) comes before this tag (50710).
            applyPattern();
            break;
        case idtag::kCfaLayout:
            if (read_tiff_int(type) == 2) {
                // Only a flag for now; read_tiff_file turns it into a width once the raw directory
                // is known. The fixed filters replace whatever the pattern tag produced.
                fuji_width = 1;
                filters = 0x49494949u;
            }
            break;
        case idtag::kWhiteLevel: maximum = read_tiff_int(type); break;
        case idtag::kDefaultScale: {
            const double across = read_tiff_value(type);
            const double down = read_tiff_value(type);
            const double aspect = across / down;
            // A ratio that is no positive number leaves square pixels.
            if (Finite(aspect) && aspect > 0)
                pixel_aspect = aspect;
            break;
        }
        case idtag::kColorMatrix1:
        case idtag::kColorMatrix2:
            // The number of rows depends on colors, so the CFA tags must come earlier in the
            // directory, as they do in tag order. A second matrix overwrites the first.
            for (int c = 0; c < nc(); ++c)
                for (int j = 0; j < 3; ++j)
                    cm[c][j] = read_tiff_value(type);
            has_color_matrix = true;
            break;
        case idtag::kCameraCalibration1:
        case idtag::kCameraCalibration2:
            for (int i = 0; i < nc(); ++i)
                for (int c = 0; c < nc(); ++c)
                    cc[i][c] = read_tiff_value(type);
            break;
        case idtag::kAnalogBalance:
            for (int c = 0; c < nc(); ++c)
                analog_balance[c] = read_tiff_value(type);
            break;
        case idtag::kAsShotNeutral:
            for (int c = 0; c < nc(); ++c)
                as_shot_neutral[c] = read_tiff_value(type);
            break;
        case idtag::kAsShotWhiteXY: {
            const double x = read_tiff_value(type), y = read_tiff_value(type);
            // Turns the white's chromaticity into X, Y, Z relative to D65. For D65 itself (0.3127,
            // 0.3290) all three come out near 0.329, and such a common factor cancels when
            // set_camera_color normalises the rows.
            white_xyz[0] = x / kD65White[0];
            white_xyz[1] = y / kD65White[1];
            white_xyz[2] = (1 - x - y) / kD65White[2];
            break;
        }
        case idtag::kActiveArea: {
            const std::uint32_t top = read_tiff_int(type), left = read_tiff_int(type);
            const std::uint32_t bottom = read_tiff_int(type), right = read_tiff_int(type);
            // An area that is empty, inside out or beyond 16 bits describes no picture.
            if (bottom <= top || right <= left || bottom > 65535 || right > 65535) {
                area_refused = true;
                break;
            }
            // Corners become margins and a size: top 20, left 40, bottom 3020, right 4040 give
            // 3000 rows of 4000 pixels.
            top_margin = static_cast<std::uint16_t>(top);
            left_margin = static_cast<std::uint16_t>(left);
            height = static_cast<std::uint16_t>(bottom - top);
            width = static_cast<std::uint16_t>(right - left);
            break;
        }
        default: break;
        }
        // Undoes any jump to an offset and any partial read, so the cases above may leave the
        // stream wherever they like.
        input_file.seek(save);
    }

    // Colour: calibration times analog balance, the camera matrix, the white balance.
    for (int i = 0; i < nc(); ++i)
        for (int c = 0; c < nc(); ++c)
            cc[i][c] *= analog_balance[i];
    if (has_color_matrix) {
        // Combines calibration, matrix and white for each camera colour. This has to wait until
        // all entries are read, because the tags involved may be spread over the directory.
        std::memset(cam_xyz, 0, sizeof(cam_xyz));
        for (int c = 0; c < nc(); ++c)
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < nc(); ++j)
                    cam_xyz[c][i] += cc[c][j] * cm[j][i] * white_xyz[i];
        set_camera_color(cam_xyz);
    }
    // A first neutral of 0 means that the tag is absent. Otherwise multipliers are the
    // reciprocals: 0.5, 1, 0.625 give 2, 1, 1.6. Slot 3 is cleared first so that a three-colour
    // file keeps no value from another tag.
    if (as_shot_neutral[0] != 0) {
        cam_mul[3] = 0;
        // A neutral of zero, below zero or not a number gives no multiplier (0): no white balance.
        for (int c = 0; c < nc(); ++c) {
            const double m = 1 / as_shot_neutral[c];
            cam_mul[c] = Finite(m) && m > 0 ? m : 0.0;
        }
    }
    if (!has_color_matrix)
        for (int c = 0; c < nc(); ++c) {
            // Without a matrix the calibration's diagonal alone corrects the multipliers. With no
            // calibration tags it is 1 and nothing changes.
            const double m = pre_mul[c] / cc[c][c];
            if (Finite(m) && m > 0)
                pre_mul[c] = m;
        }
    return 0;
}

// Derives the daylight multipliers pre_mul and the camera-to-sRGB matrix rgb_cam from an
// XYZ-to-camera matrix. First it expresses each camera colour as a response to linear sRGB, then
// scales and inverts. The two results can fail independently: pre_mul may be set although the
// inversion is given up.
void State::set_camera_color(const double cam_xyz[4][3])
{
    const int n = std::clamp(colors, 0, 4);
    double camera_rgb[4][3] = {}, inverse[4][3] = {};
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                camera_rgb[i][j] += cam_xyz[i][k] * kXyzRgb[k][j];
    // Each row is normalised so that camera white maps to sRGB white; its sum is the inverse of
    // the colour's multiplier. A row that sums to zero gives no multipliers at all.
    bool sums = true;
    // Held apart until all rows have passed, so that pre_mul is never a mix of old and new values.
    double mul[4] = {};
    for (int i = 0; i < n; ++i) {
        double s = 0;
        for (int j = 0; j < 3; ++j)
            s += camera_rgb[i][j];
        // The last test catches a sum so small that its reciprocal overflows.
        if (!Finite(s) || s == 0 || !Finite(1 / s)) {
            sums = false;
            continue;
        }
        for (int j = 0; j < 3; ++j)
            camera_rgb[i][j] /= s;
        mul[i] = 1 / s;
    }
    if (sums)
        for (int i = 0; i < n; ++i)
            pre_mul[i] = mul[i];
    else
        message("%s: Colour matrix gives no white balance.\n", input_path.c_str());
    pseudo_inverse(camera_rgb, inverse, n);
    // With no colours there is nothing to invert, and the loops below would otherwise find no
    // fault.
    bool finite = n > 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < 3; ++j)
            finite = finite && Finite(inverse[i][j]);
    if (!finite) {
        message("%s: Colour matrix cannot be inverted; camera colours pass unchanged.\n", input_path.c_str());
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j)
                rgb_cam[i][j] = i == j;
        // Tells later steps that rgb_cam is only the identity; a usable matrix sets it to 0 at the
        // end.
        raw_color = 1;
        return;
    }
    // The pseudo-inverse comes out with one row per camera colour, so it is transposed here to
    // output rows by camera columns.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < n; ++j)
            rgb_cam[i][j] = inverse[j][i];
    raw_color = 0;
}

// Least-squares inverse for three or four camera colours: forms the 3 by 3 product of the
// transposed input with itself, inverts it by Gauss-Jordan elimination and multiplies the input by
// the result. There is no row exchange and no test for a zero pivot; infinities or NaNs then reach
// the output, and the caller has to check for them.
void State::pseudo_inverse(const double in[4][3], double out[4][3], int rows)
{
    double work[3][6];
    // The left half starts at zero and collects the product; the right half starts as the identity
    // and becomes the inverse.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 6; ++j)
            work[i][j] = j == i + 3;
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < rows; ++k)
                work[i][j] += in[k][i] * in[k][j];
    }
    for (int i = 0; i < 3; ++i) {
        // Copied first because the loop overwrites the pivot itself on the way, and later columns
        // would be divided by 1. The factor below is copied for the same reason.
        const double pivot = work[i][i];
        for (int j = 0; j < 6; ++j)
            work[i][j] /= pivot;
        for (int k = 0; k < 3; ++k) {
            if (k == i)
                continue;
            const double factor = work[k][i];
            for (int j = 0; j < 6; ++j)
                work[k][j] -= work[i][j] * factor;
        }
    }
    // Writes only the first `rows` rows; the remaining ones keep what the caller put there.
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < 3; ++j) {
            out[i][j] = 0;
            for (int k = 0; k < 3; ++k)
                out[i][j] += work[j][k + 3] * in[i][k];
        }
}

}  // namespace lxauto
