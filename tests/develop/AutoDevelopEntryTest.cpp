// The developer's entry: options, user levels, the buffer's capacity, failures, and the state
// dump it writes after every call.
#include <cstdio>

#include <wx/filename.h>

#include "AutoTestUtil.h"

using namespace autotest;

namespace {

// The whole log of one successful call, compared character for character, so names, padding and
// order all count; the path is put in for @PATH@ at run time. Some values are derived: black 64
// leaves maximum at 4095 - 64 = 4031, filters is the word 0xB4B4B4B4 read as signed, and height
// and width are those of the turned picture while iheight and iwidth are not.
const char kGoldenDump[] = R"(Filename:          @PATH@  18761
cdesc:             RGB
desc:              Grid target
make:              Zephra
model:             S1
artist:            Tester
strip_offset:      0
data_offset:       516
thumb_offset:      0
meta_offset:       0
profile_offset:    0
timestamp:         1706702400
flip:              2
tiff_flip:         6
colors:            3
filters:           -1263225676
half_size:         0
four_color_rgb:    1
use_auto_wb:       0
use_camera_wb:     1
use_camera_matrix: 1
output_color:      1
output_bps:        8
output_tiff:       1
med_passes:        2
no_auto_bright:    1
shot_order:        7
raw_height:        24
raw_width:         32
height:            32
width:             24
top_margin:        0
left_margin:       0
shrink:            0
iheight:           24
iwidth:            32
fuji_width:        0
kodak_cbpp:        0
exif_cfa:          0
unique_id:         0
meta_length:       0
profile_length:    0
*oprof:            0
fuji_layout:       0
shot_select:       0
tiff_nifds:        1
tiff_samples:      1
tiff_bps:          16
tiff_compress:     1
black:             64
maximum:           4031
mix_green:         1
raw_color:         0
use_gamma:         1
zero_is_bad:       0
zero_after_ff:     0
is_raw:            1
dng_version:       17039360
data_error:        0
tile_width:        2147483647
tile_length:       2147483647
flash_used:        0.000000
canon_ev:          0.000000
iso_speed:         0.000000
shutter:           0.008000
aperture:          8.000000
focal_len:         50.000000
pixel_aspect:      1.000000
bright:            1.500000
threshold:         0.000000
aber:              0 1.000000
aber:              1 1.000000
aber:              2 1.000000
aber:              3 1.000000
user_mul:          0 0.000000
user_mul:          1 0.000000
user_mul:          2 0.000000
user_mul:          3 0.000000
cam_mul:           0 2.000000
cam_mul:           1 1.000000
cam_mul:           2 1.250000
cam_mul:           3 0.000000
pre_mul:           0 2.000000
pre_mul:           1 1.000000
pre_mul:           2 1.250000
pre_mul:           3 1.000000
sraw_mul:          0 0
sraw_mul:          1 0
sraw_mul:          2 0
sraw_mul:          3 0
greybox:           0 -1
greybox:           1 0
greybox:           2 -1
greybox:           3 -1
cmatrix:           0 0 0.000000
cmatrix:           0 1 0.000000
cmatrix:           0 2 0.000000
cmatrix:           0 3 0.000000
cmatrix:           1 0 0.000000
cmatrix:           1 1 0.000000
cmatrix:           1 2 0.000000
cmatrix:           1 3 0.000000
cmatrix:           2 0 0.000000
cmatrix:           2 1 0.000000
cmatrix:           2 2 0.000000
cmatrix:           2 3 0.000000
rgb_cam:           0 0 1.843065
rgb_cam:           0 1 -0.668741
rgb_cam:           0 2 -0.174324
rgb_cam:           0 3 0.000000
rgb_cam:           1 0 -0.310056
rgb_cam:           1 1 1.415265
rgb_cam:           1 2 -0.105209
rgb_cam:           1 3 0.000000
rgb_cam:           2 0 0.034439
rgb_cam:           2 1 0.002568
rgb_cam:           2 2 0.962993
rgb_cam:           2 3 0.000000)";

// Most tests go through lxauto::main, as a caller does: path or open file, options block, output
// buffer with its capacity, and the picture's size handed back. They judge a call by its return
// value, the bytes of the buffer and the log; the user-level test reads the State instead.
class AutoDevelopEntry : public AutoTest {
protected:
    // The dump fixture: a DNG with texts, date, exposure, black level, a colour matrix and a
    // white balance, turned a quarter clockwise.
    wxString GoldenFile()
    {
        // These tags come back in the golden dump, so the two change together: 0.008 is the
        // shutter, the date is timestamp 1706702400, and {0.5, 1, 0.8} turns into the multipliers
        // 2, 1 and 1.25. The model loses the make in front of it and shows as S1.
        return Fixture("golden.dng", MosaicDng({}, SceneMosaic(32, 24, 9), [](TiffBuilder& b, int ifd) {
                           b.Text(ifd, 270, "Grid target");
                           b.Text(ifd, 271, "Zephra");
                           b.Text(ifd, 272, "Zephra S1");
                           b.Shorts(ifd, 274, {6});
                           b.Text(ifd, 306, "2024:01:31 12:00:00");
                           b.Text(ifd, 315, "Tester");
                           b.Rationals(ifd, 33434, {0.008}, false);
                           b.Rationals(ifd, 33437, {8}, false);
                           b.Rationals(ifd, 37386, {50}, false);
                           b.Longs(ifd, 37393, {7});
                           b.Shorts(ifd, 50714, {64});
                           b.Rationals(ifd, 50721, {1.2, -0.3, -0.1, -0.4, 1.5, 0.1, 0.0, -0.2, 1.1}, true);
                           b.Rationals(ifd, 50728, {0.5, 1, 0.8}, false);
                       }));
    }
    int Main(const wxString& path, LXautoDevelopOptions& o, std::vector<std::uint8_t>& buffer, int& w, int& h)
    {
        return lxauto::main(path.utf8_str(), o, nullptr, buffer.data(), buffer.size(), w, h);
    }
    static std::string Replace(std::string text, const std::string& from, const std::string& to)
    {
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    }
};

TEST_F(AutoDevelopEntry, TheDumpListsTheStateInItsOrderAndValuesCarryOver)
{
    const wxString path = GoldenFile();
    const std::string narrow(path.utf8_str());
    LXautoDevelopOptions o = TaggedOptions();
    // These options are set away from what a plain block gives, so that the dump shows them
    // arriving: no_auto_bright 1, bright 1.5 and med_passes 2, against 0, 1.0 and 0 in the second
    // call.
    o.nobrightenAuto = 1;
    o.brightenessSet = 1;
    o.brightnessValue = 1.5;
    o.interpolationSet = 1;
    o.interpolationValue = 0;
    o.medianFilter = 1;
    o.medianValue = 2;
    std::vector<std::uint8_t> buffer(1 << 20);
    int w = 0, h = 0;
    // Empties the log first, so that the comparison below sees this call's lines alone. It is
    // exact, so a successful call may log nothing but its dump.
    TakeLog();
    ASSERT_EQ(Main(path, o, buffer, w, h), 0);
    EXPECT_EQ(TakeLog(), Replace(kGoldenDump, "@PATH@", narrow) + "\n");

    // A call that cannot open its file still dumps: what no step of it reset is the last call's.
    const std::string missing = std::string(TempPath("missing.dng").utf8_str());
    LXautoDevelopOptions plain = TaggedOptions();
    EXPECT_EQ(lxauto::main(missing.c_str(), plain, nullptr, buffer.data(), buffer.size(), w, h), 1);
    const std::string log = TakeLog();
    // A newline on both sides makes a line match whole: neither a longer name with the same end
    // nor a longer value counts. The error line stands before the dump, so the dump's first line
    // has a newline in front too.
    for (const std::string& line : {
             "Filename:          " + missing + "  18761",  // the byte order is the last file's
             std::string("make:              Zephra"),
             std::string("data_offset:       516"),
             std::string("timestamp:         1706702400"),
             std::string("height:            32"),
             std::string("cam_mul:           0 2.000000"),
             std::string("med_passes:        0"),  // options are this call's
             std::string("no_auto_bright:    0"),
             std::string("bright:            1.000000"),
         })
        EXPECT_NE(log.find("\n" + line + "\n"), std::string::npos) << line << "\n" << log.substr(0, 600);
    EXPECT_NE(log.find(missing + ": No such file or directory"), std::string::npos);
    EXPECT_EQ(log.find("Filename:"), log.find('\n') + 1) << "the error line, then the dump";

    // A big-endian file's dump names its order.
    MosaicShape big;
    big.big = true;
    const wxString bigPath = Fixture("big.dng", MosaicDng(big, SceneMosaic(32, 24, 1)));
    ASSERT_EQ(Main(bigPath, plain, buffer, w, h), 0);
    // 19789 is 0x4D4D, the MM at the head of a big-endian TIFF; 18761 above is 0x4949, or II.
    EXPECT_NE(TakeLog().find("Filename:          " + std::string(bigPath.utf8_str()) + "  19789\n"), std::string::npos);
}

TEST_F(AutoDevelopEntry, AnUntaggedBlockIsClearedTaggedAndDevelopsWithAllOptionsOff)
{
    const wxString path = GoldenFile();
    LXautoDevelopOptions untagged;
    // Fills the block with non-zero bytes, so an option left uncleared would be on. The tag starts
    // with A but goes on with V instead of U, so one matching byte must not be enough.
    std::memset(&untagged, 0x5A, sizeof(untagged));
    untagged.identify[0] = 'A';
    untagged.identify[1] = 'V';
    std::vector<std::uint8_t> a(1 << 20), b(1 << 20);
    int w = 0, h = 0;
    ASSERT_EQ(Main(path, untagged, a, w, h), 0);
    const std::uint8_t* bytes = reinterpret_cast<const std::uint8_t*>(&untagged);
    for (std::size_t i = 0; i < sizeof(untagged); ++i)
        EXPECT_EQ(bytes[i], i == 16 ? 'A' : i == 17 ? 'U' : 0) << i;
    LXautoDevelopOptions clean = TaggedOptions();
    ASSERT_EQ(Main(path, clean, b, w, h), 0);
    EXPECT_EQ(a, b);

    // A tagged block is kept as it is, its fourth tag byte included.
    LXautoDevelopOptions tagged = TaggedOptions();
    tagged.identify[3] = 'x';
    // An option that is on shows whether the block was cleared: the comparison would find the
    // median fields back at 0.
    tagged.medianFilter = 1;
    tagged.medianValue = 1;
    const LXautoDevelopOptions before = tagged;
    ASSERT_EQ(Main(path, tagged, a, w, h), 0);
    EXPECT_EQ(std::memcmp(&tagged, &before, sizeof(tagged)), 0);
}

TEST_F(AutoDevelopEntry, UserLevelsReplaceTheFilesOnes)
{
    struct Case {
        const char* name;
        // The flags, not the values, say whether a level is given, which is what lets 0 be a valid
        // black level.
        bool darkSet;
        int dark;
        bool whiteSet;
        int white;
        std::uint32_t black, maximum;  // as scaling leaves them
    };
    const Case cases[] = {
        {"file's levels", false, 0, false, 0, 64, 4095 - 64},
        {"black 0 over the file's 64", true, 0, false, 0, 0, 4095},
        {"white 3000", false, 0, true, 3000, 64, 3000 - 64},
        {"both, read as unsigned", true, 40000, true, 50000, 40000, 10000},
    };
    for (const Case& c : cases) {
        LXautoDevelopOptions o = TaggedOptions();
        o.darknessSet = c.darkSet;
        // The field is a signed 16-bit number. 40000 goes in as -25536 and has to come back as
        // 40000, since the developer takes the level as unsigned.
        o.darknessValue = static_cast<std::int16_t>(static_cast<std::uint16_t>(c.dark));
        o.saturationSet = c.whiteSet;
        o.saturationValue = static_cast<std::int16_t>(static_cast<std::uint16_t>(c.white));
        lxauto::State s;
        ASSERT_EQ(Develop(s, GoldenFile(), o).rc, 0) << c.name;
        EXPECT_EQ(s.black, c.black) << c.name;
        // Scaling takes the black level off the white one: 3000 - 64 = 2936 for the third case and
        // 50000 - 40000 = 10000 for the last.
        EXPECT_EQ(s.maximum, c.maximum) << c.name;
    }
}

TEST_F(AutoDevelopEntry, AWhiteLevelNotAboveTheBlackLevelFails)
{
    struct Case {
        const char* name;
        // -1 leaves a level to the file, whose black is 64 and white 4095. So 5000 fails against
        // the file's white, and a white of 0 against the file's black.
        int dark, white;
    };
    const Case cases[] = {{"black above white", 5000, -1}, {"equal", 64, 64}, {"white 0", -1, 0}};
    for (const Case& c : cases) {
        LXautoDevelopOptions o = TaggedOptions();
        if (c.dark >= 0) {
            o.darknessSet = 1;
            o.darknessValue = static_cast<std::int16_t>(c.dark);
        }
        if (c.white >= 0) {
            o.saturationSet = 1;
            o.saturationValue = static_cast<std::int16_t>(c.white);
        }
        const wxString path = GoldenFile();
        std::vector<std::uint8_t> buffer(1 << 20, 0x77);
        int w = -1, h = -1;
        TakeLog();
        EXPECT_EQ(Main(path, o, buffer, w, h), 1) << c.name;
        EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0x77), static_cast<long>(buffer.size())) << c.name;
        // w starts at -1, so 0 shows that the call set it. This failure gives no size, unlike a
        // buffer that is too small, which reports the size needed.
        EXPECT_EQ(w, 0) << c.name;
        EXPECT_NE(TakeLog().find(std::string(path.utf8_str()) + ": White level "), std::string::npos) << c.name;
    }
}

TEST_F(AutoDevelopEntry, APictureThatDoesNotFitTheBufferFailsAndSaysWhatItNeeds)
{
    const wxString path = GoldenFile();  // 32 x 24, turned: 24 wide, 32 high
    const std::size_t needed = 24 * 32 * 3;
    struct Case {
        std::size_t capacity;
        int rc;
    };
    for (const Case& c : {Case{needed - 1, 1}, Case{0, 1}, Case{needed, 0}, Case{needed + 100, 0}}) {
        // The memory is 2404 bytes whatever capacity is passed, so a write past the stated
        // capacity lands in the fill and is counted rather than running off the end.
        std::vector<std::uint8_t> buffer(needed + 100, 0x33);
        int w = -1, h = -1;
        LXautoDevelopOptions o = TaggedOptions();
        TakeLog();
        EXPECT_EQ(lxauto::main(path.utf8_str(), o, nullptr, buffer.data(), c.capacity, w, h), c.rc) << c.capacity;
        // The size is given on success and failure alike, so a caller can allocate w * h * 3 bytes
        // and call again.
        EXPECT_EQ(w, 24) << c.capacity;
        EXPECT_EQ(h, 32) << c.capacity;
        // Nothing beyond what the call may use is written; a failed call writes nothing.
        const std::size_t used = c.rc == 0 ? needed : 0;
        EXPECT_EQ(std::count(buffer.begin() + static_cast<long>(used), buffer.end(), 0x33),
                  static_cast<long>(buffer.size() - used))
            << c.capacity;
        if (c.rc) {
            EXPECT_NE(TakeLog().find("does not fit a buffer of " + std::to_string(c.capacity) + " bytes"),
                      std::string::npos)
                << c.capacity;
        }
    }
}

TEST_F(AutoDevelopEntry, AnOpenFileIsDevelopedAndLeftOpen)
{
    const wxString path = GoldenFile();
    std::FILE* f = std::fopen(path.fn_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Leaves the file away from its start: the developer has to find the beginning by itself and
    // may not rely on the position it is handed.
    std::fseek(f, 100, SEEK_SET);
    std::vector<std::uint8_t> a(1 << 20), b(1 << 20);
    int w = 0, h = 0;
    LXautoDevelopOptions o = TaggedOptions();
    // The name is not the file's, so the right picture can come only from f.
    EXPECT_EQ(lxauto::main("named elsewhere", o, f, a.data(), a.size(), w, h), 0);
    EXPECT_EQ(std::fseek(f, 0, SEEK_SET), 0) << "still open";
    EXPECT_EQ(std::fclose(f), 0);
    EXPECT_EQ(Main(path, o, b, w, h), 0);
    EXPECT_EQ(a, b);
}

TEST_F(AutoDevelopEntry, TheBadPixelSearchStartsAtTheWorkingFolderGiven)
{
    std::vector<std::uint16_t> frame = SceneMosaic(32, 24, 3);
    frame[12 * 32 + 12] = 4095;  // a hot red site
    const wxString path = Fixture("hot.dng", MosaicDng({}, frame));
    wxFileName::Mkdir(TempPath("pictures/day"), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // The list names site 12, 12 and lies one folder above the working folder, so it is found only
    // if the search climbs to the parent.
    ASSERT_TRUE(WriteBytes(TempPath("pictures/.badpixels"), {'1', '2', ' ', '1', '2', ' ', '0', '\n'}));
    const wxString before = wxGetCwd();
    std::vector<std::uint8_t> withList(1 << 20), without(1 << 20);
    int w = 0, h = 0;
    LXautoDevelopOptions o = TaggedOptions();
    lxauto::SetWorkingFolder(TempPath("pictures/day").utf8_str());
    ASSERT_EQ(Main(path, o, withList, w, h), 0);
    // From the folder above, the list lies further down, where the search does not go; the hot
    // site stays and the two pictures differ.
    lxauto::SetWorkingFolder(m_root.utf8_str());
    ASSERT_EQ(Main(path, o, without, w, h), 0);
    // The working folder is kept outside any State, so it is cleared here for the calls that
    // follow.
    lxauto::SetWorkingFolder(nullptr);
    EXPECT_NE(withList, without);
    EXPECT_EQ(wxGetCwd(), before) << "the current folder is never changed";
}

}  // namespace
