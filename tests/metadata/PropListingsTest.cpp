// The text listings of the File Properties dialog, on pictures written and read back by our own
// writers and readers, against golden listings and, where a file carries the item, exiftool.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <functional>
#include <memory>

#include <wx/dir.h>
#include <wx/filename.h>

#include "MetadataFixtures.h"
#include "engine/app/LXApp.h"
#include "common/LXTestSupport.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXFile_Tiff.h"
#include "formats/files/LXTiffReader.h"
#include "engine/metadata/LXPropListings.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/records/LXIptcMeta.h"
#include "ground/records/LXPictureRecords.h"
#include "ground/records/PMTRS_STX.h"

namespace {

// Every line, the last one included, gets a "\n", so two lines "a" and "b" give "a\nb\n" and an
// empty listing gives an empty string. A golden file must therefore end with a newline to match.
std::string Joined(const wxArrayString& lines)
{
    std::string text;
    for (const wxString& line : lines)
        text += line.utf8_string() + "\n";
    return text;
}

// LORVEX_TEST_DATA names the data root. Without it the path is the relative "tests/data", which
// resolves only when the tests run from the folder that holds it.
wxString DataPath(const wxString& name)
{
    const char* root = std::getenv("LORVEX_TEST_DATA");
    return wxString::FromUTF8(root != nullptr ? root : "tests/data") + "/metadata/" + name;
}

// Matches the whole line, case and trailing blanks included, and gives the first hit or
// wxNOT_FOUND. A line that occurs more than once is found at its earliest place.
int IndexOf(const wxArrayString& lines, const wxString& line)
{
    return lines.Index(line);
}

// Passed to LXFolderListing as the callback that turns an IPTC field number into text. The result
// of GetNameComponent is not looked at, so whatever it leaves in `text`, possibly nothing, is what
// the listing gets.
wxString FieldText(const LXiptcMeta& record, int n)
{
    wxString text;
    wxGetApp().GetNameComponent(record, n, text);
    return text;
}

// Gives each test the UTC time zone, the application's name tables and the helpers that write a
// full DNG and read it back. TearDown undoes the zone, since the environment belongs to the whole
// process and would reach later tests.
class PropListingsTest : public LXTempDirTest {
protected:
    void SetUp() override
    {
        // The base is set up first and torn down last, so its temporary folder is there for as
        // long as this class needs it.
        LXTempDirTest::SetUp();
        const char* tz = std::getenv("TZ");
        // An unset TZ and an empty TZ mean different things to the C library, so the flag records
        // whether the variable existed at all. The value is copied into a std::string because the
        // pointer from getenv may go stale once setenv runs.
        m_hadTz = tz != nullptr;
        if (m_hadTz)
            m_savedTz = tz;
        // Time texts in the golden listings must not depend on the zone of the machine that runs
        // the tests.
        setenv("TZ", "UTC", 1);
        // The intent names are copied only after SetupNames has succeeded. A failure here skips
        // the test body, but googletest still calls TearDown, and the saved zone is already
        // recorded by then.
        wxString err;
        ASSERT_TRUE(wxGetApp().SetupNames(err)) << err;
        m_intents = wxGetApp().m_renderingIntents;
    }
    void TearDown() override
    {
        if (m_hadTz)
            setenv("TZ", m_savedTz.c_str(), 1);
        else
            unsetenv("TZ");
        LXTempDirTest::TearDown();
    }

    // Compares a listing with its golden file; a difference leaves the listing beside the test
    // files for a look.
    void ExpectGolden(const wxArrayString& lines, const wxString& golden)
    {
        // The comparison is on the whole UTF-8 text, so a changed blank or a missing final newline
        // counts as a difference.
        const std::string actual = Joined(lines);
        const std::string expected = ReadAll(DataPath(golden));
        if (actual != expected) {
            const wxString out = TempPath(golden);
            std::ofstream(std::string(out.utf8_str()), std::ios::binary) << actual;
            LXKeepTestFile(out, golden);
            // ADD_FAILURE is not fatal: the checks that a test makes after the golden comparison
            // still run.
            ADD_FAILURE() << golden << " differs; listing written to " << out << "\n" << actual;
        }
    }

    // A raw picture with a parameter record that exercises every part of the listings, written
    // as DNG by our writer and read back by our reader, so that the listings see what a file holds.
    void WriteFixture(const wxString& path)
    {
        // `h` is filled field by field, then the image is set up from it and both go to the
        // writer. The helper returns void because the ASSERT macros leave it with a plain return.
        LXheader h;
        // Wider than the small-sensor camera, whose reading replaces model and profiles.
        h.Init(900, 4);
        h.m_compression = 1;
        LXStoreNarrow(h.m_make, "Zephra");
        // The bytes C3 84 C3 98 are two non-ASCII letters in UTF-8, so the model name also tests
        // the text conversion on its way through the file.
        LXStoreNarrow(h.m_model, wxString::FromUTF8("Z-48 \xC3\x84\xC3\x98"));
        std::strcpy(h.m_exif.m_exifDateTimeOriginal, "2024:05:06 07:08:09");
        h.m_exifSize = sizeof(LXheader::ExifBlock);
        // This is 12:53:20 UTC on the same day as the EXIF text, which says 07:08:09. The two
        // differ so that a listing that takes one time for the other is caught.
        h.m_shotTime = 1715000000;
        h.m_params = LXNewParams();
        PMTRS_STX& p = *h.m_params;
        p.siCameraHbin = p.siCameraVbin = 1;
        // The same 900 x 4 size as given to Init above; the record carries its own copy and the
        // listing shows it as "Chip X Size".
        p.siCntPxlsX = 900;
        p.siCntPxlsY = 4;
        // Four different numbers, listed as "Trim xo,yo,xf,yf:   1,2,14,6", so that swapped fields
        // show up.
        p.siXBegGood = 1;
        p.siYBegGood = 2;
        p.siXEndGood = 14;
        p.siYEndGood = 6;
        LXStoreNarrow(p.achCameraSN, "ZP123456");
        LXStoreNarrow(p.achFileCorDark, "dark_0001.tif");
        LXStoreNarrow(p.achFileCorGain, "gain_0001.tif");
        p.siXOfstMosaic = 1;
        p.a2ptypeUnitMosaic[0][0] = 1;
        p.a2ptypeUnitMosaic[0][1] = 2;
        p.a2ptypeUnitMosaic[1][0] = 2;
        p.a2ptypeUnitMosaic[1][1] = 3;
        p.siLit4095LvlDark = 256;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                // The first matrix is symmetric, 1.25 on the diagonal and -0.125 elsewhere. The
                // second runs from 0.1 to 0.9 with no value repeated, for instance 0.6 at row 1,
                // column 2, so a listing that swaps rows and columns fails.
                p.a2fdMatRGBmFromRGBf_Basic[r][c] = r == c ? 1.25 : -0.125;
                p.a2fdMatXYZcieFromRGBm[r][c] = 0.1 * (r * 3 + c + 1);
            }
        p.afdWhtPtResetRGB[0] = 2.0;
        p.afdWhtPtResetRGB[1] = 3.0;
        p.afdWhtPtResetRGB[2] = 5.0;
        // An identity table: each entry equals its index. The listing's row that starts at 4080
        // must therefore show 4080 to 4095, which the golden test checks as the last line.
        for (int i = 0; i < kPmtrsToneLutSize; ++i)
            p.asiToneLut[i] = static_cast<std::uint16_t>(i);
        // Three rows with hue shifts 0, 1.5 and 3 and chroma 0, -0.25 and -0.5. The count, not the
        // size of the arrays, says how many rows are listed.
        p.siCntSect = 3;
        for (int j = 0; j < 3; ++j) {
            p.afdSectHueShift[j] = 1.5 * j;
            p.afdSectChroma[j] = -0.25 * j;
        }
        // Shot 2 of 3 is listed as "2 of 3 (Triple Shot)" in the summary, while the mode line
        // still reads "Color". The edge case that sets shotCount to 3 gets "Triple shot" there.
        p.shotTotal = 3;
        p.shotCount = 2;
        p.tripleShot = 1;
        p.darkClamping = 1;
        p.wBalanceX = 40;
        p.wBalanceY = 30;
        p.siCameraIso = 100;
        p.siDevelopFlip = 1;
        LXStoreNarrow(p.parName, "Portrait");
        LXStoreNarrow(p.parColor, "Nn");
        p.parDens = 1.5;
        p.parPush = 1.25;
        p.parGamma = 2.2;
        p.parFactory = 0;
        // Two by two taps use the first four entries of siLit4095LvlDarkQ, filled below with 250
        // to 253. Their values differ from the plain average of 256, so the listing shows which
        // source it used.
        p.siXtaps = 2;
        p.siYtaps = 2;
        for (int i = 0; i < 4; ++i)
            p.siLit4095LvlDarkQ[i] = static_cast<std::int16_t>(250 + i);
        p.darkTime = 1700000000;
        LXautoDevelopOptions& a = p.AutoDevelopOptions;
        // Three bytes: the two letters and the terminating zero.
        std::memcpy(a.identify, "AU", 3);
        a.brightenessSet = 1;
        a.brightnessValue = 1.75;
        a.interpolationSet = 1;
        a.interpolationValue = 3;
        a.darknessValue = 64;
        a.thresholdSet = 1;
        a.thresholdValue = 120;
        LXStoreNarrow(p.pictProfile, "camera.icc");
        LXStoreNarrow(p.workProfile, "AdobeRGB1998.icc");
        p.workRender = 2;
        p.xCropOff = 2;
        p.yCropOff = 1;
        p.xCropLen = 12;
        p.yCropLen = 6;
        p.xyScale = 0.5f;
        p.xyResValue = 300;
        p.sixteenbits = 1;
        p.sharpBlur = 1;
        p.sharpSharp = 2;
        p.sharpGain = 300;
        p.sharpRadius = 3;
        p.darkDone = 1;
        p.gainDone = 1;
        h.m_settingsSize = sizeof(LXfileSettings);
        LXfileSettings& s = h.m_fileSettings;
        LXStoreNarrow(s.captureBase, "/data/captures");
        LXStoreNarrow(s.processedBase, "/data/processed");
        LXStoreNarrow(s.processedPath, "/data/processed/Client A/ZPDaily_20240506");
        LXStoreNarrow(s.lowresBase, "/data/lowres");
        LXStoreNarrow(s.lowresPath, "/data/lowres/Client A");
        LXStoreNarrow(s.flats.flatsBase, "/data/flats");
        LXStoreNarrow(s.flats.flatsFolderPath, "/data/flats/Flats");
        LXStoreNarrow(s.flats.m_flatsFile, "flat_0001.tif");
        LXStoreNarrow(s.flats.flattenedBase, "/data/flattened");
        LXStoreNarrow(s.flats.flattenedFolderPath, "/data/flattened/Flattened");
        LXStoreNarrow(s.flats.flattenedFileName, "A_0001_F.tif");
        s.flats.m_flattenDone = 1;
        s.m_flattenOnCapture = 1;
        // The level codes are numbers: the folder tests below show 1 listed as "Client", 2 as
        // "Daily" and 0 as an empty level. Which codes are valid depends on the group, as the 5
        // here shows.
        s.captureAuto = 1;
        s.captureParts[0] = 1;
        s.captureParts[1] = 2;
        s.captureParts[2] = 5;  // not a RAW level: listed without a name
        s.flats.flatsAuto = 1;
        s.flats.flatsParts[0] = 6;
        s.processedAuto = 1;
        s.processedParts[0] = 5;
        s.processedParts[1] = 2;
        s.m_lowResMode = 2;
        s.lowresAuto = 1;
        s.lowresParts[0] = 4;
        LXStoreNarrow(s.dailyFolderName, "ZPDaily_20240506");
        LXStoreNarrow(s.clientName, "Client A");
        LXStoreNarrow(s.iptcClientName, "Museum");
        s.clientNameSource = 1;
        s.clientIptcFields[0] = 4;   // object name
        s.clientIptcFields[1] = 15;  // a number, no text
        // The text stored in field 4 below, "Vase, blue", has 10 characters, more than the 6 here
        // and the 8 for the file name. The 200 belongs to a field that has no text.
        s.clientIptcLengths[0] = 6;
        s.clientIptcLengths[1] = 200;
        s.fileIptcSource = 1;
        s.fileIptcFields[0] = 4;
        s.fileIptcFields[1] = 30;    // beyond the fields
        s.fileIptcLengths[0] = 8;
        s.digitCount = 4;
        s.m_startTime = 1715000000;
        // 123 seconds after m_startTime, so the two times cannot be mistaken for each other.
        s.captureTime = 1715000123;
        s.lightingTag = 1;
        LXStoreNarrow(s.customSetName, "Museum set");
        h.m_iptcSize = sizeof(LXiptcMeta);
        // Slot pointer and slot size come from the same field number, 4. They must stay paired,
        // since the size bounds the copy. This is the field that both the client name and the file
        // name settings refer to.
        LXStoreNarrow(LXIptcFieldSlot(h.m_iptc, 4), kLXIptcFields[4].slot, "Vase, blue");
        LXimage image(true);
        ASSERT_EQ(image.SetupFromHeader(h, false, true), 0);
        // A ramp over 900 x 4 = 3600 samples. The mask keeps values within 12 bits, and as the
        // highest index is 3599 each sample simply equals its index.
        for (int i = 0; i < 900 * 4; ++i)
            image.Samples16()[i] = static_cast<std::uint16_t>(i & 0xFFF);
        ASSERT_EQ(WriteDng(path, &image, &h), LXFE_OK);
    }

    // Reads the fixture back as the folder read does: name and header.
    void ReadBack(const wxString& path, LXpicture& picture)
    {
        // The name has to come first: ReadHeaderOnly is given no path and can only learn from the
        // picture which file to open.
        ASSERT_TRUE(LXNamePicture(picture, path));
        ASSERT_EQ(ReadHeaderOnly(&picture, &picture.m_header), LXFE_OK);
        const PMTRS_STX* params = picture.m_header.m_params;  // a copy: the packed field may be misaligned
        ASSERT_NE(params, nullptr);
    }

    // Rendering intent names as the application set them up, handed to LXParamsListing by each
    // test.
    wxArrayString m_intents;
    bool m_hadTz = false;
    // Meaningful only while m_hadTz is true.
    std::string m_savedTz;
};

// ---- EXIF ----

TEST_F(PropListingsTest, ExifOfAnAllZeroHeaderAndOfNoPicture)
{
    // No picture gives no lines at all, whereas a picture whose header is all zero still gets a
    // listing, with whatever the golden file holds for absent values.
    EXPECT_TRUE(LXExifListing(nullptr).empty());
    LXpicture picture;
    picture.m_header.Zero();
    ExpectGolden(LXExifListing(&picture), "exif_zero.txt");
}

// Zero and negative numbers are both treated as "not recorded". The third row holds real values,
// which shows that the same lines do carry numbers when there are some.
TEST_F(PropListingsTest, ExifValuesAtOrBelowZeroAreUnknown)
{
    struct Case {
        double exposure, aperture, fnumber;
        std::int16_t focal;
        const char* exposureLine;
        const char* focalLine;
    };
    const Case cases[] = {
        {-1.0, -2.0, -0.5, -35, "       Exposure Time  Unknown", "        Focal Length  Unknown"},
        {0.0, 0.0, 0.0, 0, "       Exposure Time  Unknown", "        Focal Length  Unknown"},
        {0.004, 2.8, 8.0, 35, "       Exposure Time  0.0040", "        Focal Length  35"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exposureLine);
        LXpicture picture;
        LXheader::ExifBlock& e = picture.m_header.m_exif;
        e.m_exifExposureTime = c.exposure;
        e.m_exifMaxAperture = c.aperture;
        e.m_exifFNumber = c.fnumber;
        e.m_exifFocalLength = c.focal;
        const wxArrayString lines = LXExifListing(&picture);
        // The listing has 23 lines whether or not the values are known, so the tests may address
        // lines by index. The fatal check protects the indexing that follows.
        ASSERT_EQ(lines.size(), 23u);
        // Labels are right-aligned to 20 characters and followed by two blanks and the value, so
        // the padding in the expected texts is part of the check.
        EXPECT_EQ(lines[16], c.exposureLine);
        EXPECT_EQ(lines[17], c.focalLine);
        // One flag serves both lines because aperture and F number have the same sign in each row.
        // Known values are shown with four decimals, 2.8 as "2.8000".
        const bool known = c.aperture > 0;
        EXPECT_EQ(lines[18], known ? "        Max Aperture  2.8000" : "        Max Aperture  Unknown");
        EXPECT_EQ(lines[19], known ? "            F Number  8.0000" : "            F Number  Unknown");
    }
}

// Pins the text for each code, including codes outside the known ones: unit 7 lists an empty text,
// sensing method 0 "Unknown", sensing method -1 the one-chip text, and a colour space other than 1
// "Uncalibrated".
TEST_F(PropListingsTest, ExifCodesAndTheirTexts)
{
    struct Case {
        std::int16_t flash, unit, sensing, colorSpace;
        const char* flashText;
        const char* unitText;
        const char* sensingText;
        const char* spaceText;
    };
    // Flash 24 has its lowest bit clear and is still listed as "Fired", while 0 and kLXexifNoFlash
    // are "Not Fired". A plain test of bit 0 would therefore not give these results.
    const Case cases[] = {
        {1, 1, 2, 1, "Fired", "Undefined", "One-chip color area sensor", "sRGB"},
        {kLXexifNoFlash, 3, 5, 2, "Not Fired", "Cms", "Color sequential area sensor", "Uncalibrated"},
        {0, 2, 0, 0, "Not Fired", "Inches", "Unknown", "Uncalibrated"},
        {24, 7, -1, -1, "Fired", "", "One-chip color area sensor", "Uncalibrated"},
        // A monochrome sensor's pictures: EXIF's "not defined", never a colour sensor.
        {1, 1, 1, 1, "Fired", "Undefined", "Not defined", "sRGB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flash);
        LXpicture picture;
        picture.m_header.m_exif.m_exifFlash = c.flash;
        // The resolution unit is a field of the header itself; the other three codes are in its
        // EXIF block.
        picture.m_header.m_resolutionUnit = c.unit;
        picture.m_header.m_exif.m_exifSensingMethod = c.sensing;
        picture.m_header.m_exif.m_exifColorSpace = c.colorSpace;
        const wxArrayString lines = LXExifListing(&picture);
        ASSERT_EQ(lines.size(), 23u);
        EXPECT_EQ(lines[10], wxString("               Flash  ") + c.flashText);
        EXPECT_EQ(lines[4], wxString("     Resolution Unit  ") + c.unitText);
        EXPECT_EQ(lines[14], wxString("      Sensing Method  ") + c.sensingText);
        EXPECT_EQ(lines[11], wxString("         Color Space  ") + c.spaceText);
    }
}

// Here the TIFFs come from ImageMagick rather than from our writer, so reader and listing are
// checked against a file made independently.
TEST_F(PropListingsTest, ExifOfTiffsReadByOurReaderMatchesExiftool)
{
    LX_REQUIRE_TOOL("convert");
    LX_REQUIRE_TOOL("exiftool");
    // The `xres` and `yres` texts serve twice, as the density given to convert and as the values
    // exiftool must print. They differ from each other so that swapped axes are noticed.
    struct Case {
        const char* name;
        const char* units;
        const char* golden;
        const char* xres;
        const char* yres;
    };
    // A centimetre TIFF of 120 x 60 pixels per centimetre is 304.8 x 152.4 pixels per inch.
    const Case cases[] = {
        {"inch.tif", "PixelsPerInch", "exif_inch_tiff.txt", "300", "150"},
        {"cm.tif", "PixelsPerCentimeter", "exif_cm_tiff.txt", "120", "60"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = TempPath(c.name).utf8_string();
        const std::string density = std::string(c.xres) + "x" + c.yres;
        const LXToolResult made =
            LXRunTool({"convert", "-size", "8x4", "xc:gray", "-depth", "16", "-density", density, "-units", c.units,
                       "-compress", "none", path});
        ASSERT_EQ(made.exitCode, 0) << made.output;
        // The file carries its resolution but no Flash tag: the listing says "Not Fired".
        const LXToolResult exif = LXRunTool({"exiftool", "-s3", "-XResolution", "-YResolution", "-Flash", path});
        ASSERT_EQ(exif.exitCode, 0);
        // With -s3 exiftool prints bare values, one a line, and leaves out tags the file lacks.
        // Exactly two lines, such as "300\n150\n", thus also prove that there is no Flash tag.
        EXPECT_EQ(exif.output, std::string(c.xres) + "\n" + c.yres + "\n");

        LXpicture picture;
        // Name and header are filled in two steps, as in ReadBack, but the header comes from
        // LXtiffReader directly.
        ASSERT_TRUE(LXNamePicture(picture, TempPath(c.name)));
        LXtiffReader reader(TempPath(c.name));
        ASSERT_EQ(reader.ReadHeader(picture, picture.m_header), LXFE_OK);
        ExpectGolden(LXExifListing(&picture), c.golden);
    }
}

// ---- parameter record ----

TEST_F(PropListingsTest, ParamsOfAWrittenPictureMatchTheGoldenListing)
{
    const wxString path = TempPath("A_0001.dng");
    WriteFixture(path);
    LXpicture picture;
    ReadBack(path, picture);
    const wxArrayString lines = LXParamsListing(&picture, m_intents);
    ExpectGolden(lines, "params_fixture.txt");
    // The tone table alone accounts for this number: 4096 entries at 16 a row are 256 rows, the
    // last of which starts at 255 * 16 = 4080.
    ASSERT_GE(lines.size(), 256u);
    EXPECT_EQ(lines.Last(), wxString::Format("4080 > 4080 4081 4082 4083 4084 4085 4086 4087 4088 4089 4090 4091 "
                                             "4092 4093 4094 4095"));
}

// A picture without a parameter record is treated like no picture: the result is an empty listing,
// not one of blank values. The folder listing behaves the same for a picture that never got its
// settings.
TEST_F(PropListingsTest, ParamsWithoutARecordOrPictureAreEmpty)
{
    EXPECT_TRUE(LXParamsListing(nullptr, m_intents).empty());
    LXpicture picture;
    EXPECT_TRUE(LXParamsListing(&picture, m_intents).empty());
    EXPECT_TRUE(LXFolderListing(&picture, FieldText).empty());
}

// Each row changes the fixture's record after reading and checks the lines that must follow.
TEST_F(PropListingsTest, ParamsEdgeCases)
{
    // The file is written once and read again for each row, so a row's change to the record in
    // memory never reaches the next row.
    const wxString path = TempPath("A_0001.dng");
    WriteFixture(path);
    // `change` edits the header just read back. `present` is compared as a run of neighbouring
    // lines, so it also proves that nothing was listed between them; `absent` is searched for in
    // the whole listing.
    struct Case {
        const char* what;
        std::function<void(LXheader&)> change;
        std::vector<const char*> present;  // lines that must appear, in this order, one after another
        std::vector<const char*> absent;   // lines that must not appear
    };
    const Case cases[] = {
        {"empty preset name lists no developer block",
         [](LXheader& h) { h.m_params->parName[0] = 0; },
         {"Balance Coords:     40,30", "", "Develop bits:       16"},
         {"ZEPHRA DEVELOPER", "AUTO DEVELOP:       Yes"}},
        {"factory 2 replaces the preset lines",
         [](LXheader& h) { h.m_params->parFactory = 2; },
         {"ZEPHRA DEVELOPER", "Factory:            None", "", "AUTO DEVELOP:       Yes"},
         {"Name:               Portrait"}},
        {"flip 3 lists no flip line",
         [](LXheader& h) { h.m_params->siDevelopFlip = 3; },
         {"Resolution:         300", "Mode:               Color"},
         {}},
        {"flip codes follow the orientation rule",
         [](LXheader& h) { h.m_params->siDevelopFlip = 2; },
         {"Flip:               90 CW"},
         {}},
        {"a dark time of 0 is blank", [](LXheader& h) { h.m_params->darkTime = 0; }, {"Dark File Time:           "}, {}},
        {"a negative dark time is blank", [](LXheader& h) { h.m_params->darkTime = -5; }, {"Dark File Time:           "}, {}},
        {"a dark time in 2009 is blank",
         [](LXheader& h) { h.m_params->darkTime = 1250000000; },
         {"Dark File Time:           "},
         {}},
        {"taps above 4 list a plain average",
         [](LXheader& h) { h.m_params->siXtaps = 5; },
         {"Average dark:       256"},
         {}},
        {"taps of 0 list a plain average and no tap lines",
         [](LXheader& h) { h.m_params->siYtaps = 0; },
         {"Chip X Taps:        2", "Trim xo,yo,xf,yf:   1,2,14,6"},
         {"Chip Y Taps:        0"}},
        {"taps walk row by row",
         [](LXheader& h) {
             // Three taps across and two down give six values, stored without gaps. The expected
             // ":10 11 12 13 14 15 " proves that a row is siXtaps long: with a fixed row length of
             // 4 the second row would start at 14 and 13 would be lost.
             PMTRS_STX& p = *h.m_params;
             p.siXtaps = 3;
             p.siYtaps = 2;
             for (int i = 0; i < 6; ++i)
                 p.siLit4095LvlDarkQ[i] = static_cast<std::int16_t>(10 + i);
         },
         {"Average dark:       256 :10 11 12 13 14 15 "},
         {}},
        {"80 colour rows list the 72 the table holds",
         [](LXheader& h) {
             // The count is beyond the table, so the listing must cap it at 72 instead of reading
             // past the arrays. Index 71, the last valid one, gets values of its own to show that
             // the cap does not drop it; the empty line expected next shows that the rows end
             // there.
             h.m_params->siCntSect = 80;
             h.m_params->afdSectHueShift[71] = 7.125;
             h.m_params->afdSectChroma[71] = -1.5;
         },
         {"  71    7.125   -1.500", "", "LUMINANCE"},
         {"  72    0.000    0.000"}},
        {"a negative row count lists none",
         [](LXheader& h) { h.m_params->siCntSect = -4; },
         {"COLOR", "", "LUMINANCE"},
         {}},
        {"an unknown rendering intent",
         [](LXheader& h) { h.m_params->workRender = 7; },
         {"Workspace:          AdobeRGB1998.icc", "Unknown"},
         {"Relative Colorimetric"}},
        {"a white point without red",
         [](LXheader& h) { h.m_params->afdWhtPtResetRGB[0] = 0; },
         {"Balance:            0.00,0.00,0.00 (0.0,3.0,5.0)"},
         {}},
        {"a negative shot time lists no header time",
         [](LXheader& h) { h.m_shotTime = -1; },
         {"Exif Shot Time:     2024:05:06 07:08:09", "Chip X Size:        900"},
         {}},
        {"triple shot mode",
         [](LXheader& h) { h.m_params->shotCount = 3; },
         {"Mode:               Triple shot"},
         {}},
        {"8-bit develop names its tone file",
         [](LXheader& h) {
             // The tone file name appears only in the 8-bit case. Filling the whole field leaves
             // no terminating zero, so the listing has to stop at the field's size rather than run
             // on into whatever follows it.
             h.m_params->sixteenbits = 0;
             std::memset(h.m_params->toneFilename, 'T', sizeof h.m_params->toneFilename);  // no terminator
         },
         {"Develop bits:       8", "Tone Mapping:       TTTTTTTTTTTTTTTTTTTTTTTT", ""},
         {}},
        {"serial without a terminator stays within its field",
         [](LXheader& h) { std::memset(h.m_params->achCameraSN, 'S', sizeof h.m_params->achCameraSN); },
         {"Parameter File:     SSSSSSSSSSSSSSSS", "Dark File:          dark_0001.tif"},
         {}},
        {"diagnostic picture",
         [](LXheader& h) { h.m_params->diagBytes = 1; },
         {"Trim xo,yo,xf,yf:   1,2,14,6", "************      DIAGNOSTIC IMAGE", "ISO value:          100"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LXpicture picture;
        // A fresh picture and record for each row; see the note on the file above.
        ReadBack(path, picture);
        c.change(picture.m_header);
        const wxArrayString lines = LXParamsListing(&picture, m_intents);
        // The first entry anchors the run, so a row without one could check nothing.
        ASSERT_FALSE(c.present.empty());
        const int first = IndexOf(lines, c.present[0]);
        ASSERT_NE(first, wxNOT_FOUND) << c.present[0] << "\n" << Joined(lines);
        for (std::size_t k = 1; k < c.present.size(); ++k) {
            // A listing that ends too early must fail here, before the next statement indexes
            // beyond its end.
            ASSERT_LT(first + k, lines.size());
            EXPECT_EQ(lines[first + k], c.present[k]) << k;
        }
        for (const char* line : c.absent)
            EXPECT_EQ(IndexOf(lines, line), wxNOT_FOUND) << line;
    }
}

// ---- folder settings ----

TEST_F(PropListingsTest, FoldersOfAWrittenPictureMatchTheGoldenListing)
{
    const wxString path = TempPath("A_0001.dng");
    WriteFixture(path);
    LXpicture picture;
    ReadBack(path, picture);
    wxArrayString lines = LXFolderListing(&picture, FieldText);
    ASSERT_GE(lines.size(), 2u);
    // The capture path lies in the temporary folder and changes from run to run. It is checked
    // against the real path, then replaced by a fixed text so that the rest can be compared with
    // the golden file.
    EXPECT_EQ(lines[1], "Capture Path:    " + path);
    lines[1] = "Capture Path:    <picture>";
    ExpectGolden(lines, "folders_fixture.txt");
}

TEST_F(PropListingsTest, FoldersWithEveryGroupOffAndTheirMarks)
{
    const wxString path = TempPath("A_0001.dng");
    WriteFixture(path);
    LXpicture picture;
    ReadBack(path, picture);
    // A reference into the picture, so the changes below show in the next listing. They add up:
    // the second half of the test starts from the state the first half leaves.
    LXfileSettings& s = picture.m_header.m_fileSettings;
    s.captureAuto = s.processedAuto = s.lowresAuto = s.flats.flatsAuto = s.flats.flattenedAuto = 0;
    s.clientNameSource = 0;
    s.fileIptcSource = 0;
    s.m_lowResMode = 3;
    // The flag value 1 is expected to be listed as "No" further down.
    s.flats.m_flattenMatch = 1;
    wxArrayString lines = LXFolderListing(&picture, FieldText);
    // The last folder line before the groups serves as anchor. What follows it must be exactly
    // `tail`.
    const int at = IndexOf(lines, "Low res Path:    /data/lowres/Client A");
    ASSERT_NE(at, wxNOT_FOUND);
    const std::vector<wxString> tail = {"",
                                        "RAW FILES:       No autofolders",
                                        "FLATS FILES:     No autofolders",
                                        "FLATTENED FILES: No autofolders",
                                        "PICTURE FILES:   No autofolders",
                                        "LOWRES  FILES:   Always",
                                        "                 No autofolders",
                                        "",
                                        "",
                                        "IPTC template:   Museum set",
                                        "",
                                        "File digits:     4",
                                        ""};
    // The exact count rules out extra lines after the tail, such as a client or daily folder line,
    // and keeps the loop within the listing.
    ASSERT_EQ(lines.size(), at + 1 + tail.size()) << Joined(lines);
    for (std::size_t k = 0; k < tail.size(); ++k)
        EXPECT_EQ(lines[at + 1 + k], tail[k]) << k;
    EXPECT_NE(IndexOf(lines, "Flatten Match:   No"), wxNOT_FOUND);

    // Mode 2: the typed client folder and the derivation block; "Client" in the low-res levels
    // alone brings the folder lines once; "Daily" twice brings one daily line.
    s.clientNameSource = 2;
    s.lowresAuto = 1;
    // Levels 1, 0, 2 list as "Client", an empty level and "Daily": a zero between two levels takes
    // a number of its own and does not end the list.
    s.lowresParts[0] = 1;
    s.lowresParts[1] = 0;
    s.lowresParts[2] = 2;
    s.processedAuto = 1;
    // The processed levels now name "Daily" as well as the low-res ones, which is what the count
    // at the end of the test relies on.
    s.processedParts[0] = 2;
    lines = LXFolderListing(&picture, FieldText);
    const int low = IndexOf(lines, "LOWRES  FILES:   Always");
    ASSERT_NE(low, wxNOT_FOUND);
    const std::vector<wxString> levels = {"                 Autofolders", "                 1: Client",
                                          "                 2: ", "                 3: Daily", "",
                                          "DAILY   FOLDER:  ZPDaily_20240506", "DERIVED FOLDER:  No",
                                          "CLIENT  FOLDER:  Client A", ""};
    for (std::size_t k = 0; k < levels.size(); ++k)
        EXPECT_EQ(lines[low + 1 + k], levels[k]) << k;
    EXPECT_NE(IndexOf(lines, "Derive folder name as follows:"), wxNOT_FOUND);
    // StartsWith yields a bool, so the sum is the number of daily lines. It has to be one however
    // many levels ask for the daily folder.
    int daily = 0;
    for (const wxString& line : lines)
        daily += line.StartsWith("DAILY");
    EXPECT_EQ(daily, 1);
}

// ---- metadata summary ----

class MetaSummaryTest : public PropListingsTest {
protected:
    // Writes three equal pictures into one folder and reads them back, then makes the third
    // differ. The tests address them by index: 0 is a.dng, 1 is b.dng, 2 is c.dng.
    void SetUp() override
    {
        PropListingsTest::SetUp();
        for (const char* name : {"a.dng", "b.dng", "c.dng"}) {
            const wxString path = TempPath(wxString("pics/") + name);
            // Must come before WriteFixture, which needs the folder. With wxPATH_MKDIR_FULL a
            // folder that already exists is no error, so repeating it for each picture does no
            // harm.
            wxFileName::Mkdir(TempPath("pics"), 0777, wxPATH_MKDIR_FULL);
            WriteFixture(path);
            auto picture = std::make_unique<LXpicture>();
            ReadBack(path, *picture);
            m_pictures.push_back(std::move(picture));
        }
        // Only c.dng is selected. Flip 3 takes away its flip line and the zero Y tap makes its tap
        // pair incomplete; the camera line test below relies on both.
        m_pictures[2]->m_selected = 1;
        m_pictures[2]->m_header.m_params->siDevelopFlip = 3;
        m_pictures[2]->m_header.m_params->siXtaps = 2;
        m_pictures[2]->m_header.m_params->siYtaps = 0;
    }
    // Borrowed pointers in file order, valid as long as m_pictures keeps its entries. Tests may
    // alter the returned vector, for example to insert a null, without touching the pictures.
    std::vector<const LXpicture*> Pictures() const
    {
        std::vector<const LXpicture*> out;
        for (const auto& p : m_pictures)
            out.push_back(p.get());
        return out;
    }
    // Held by pointer so that the addresses handed out stay the same when the vector grows.
    std::vector<std::unique_ptr<LXpicture>> m_pictures;
};

TEST_F(MetaSummaryTest, GoldenSummaryOfAllFilesAndAllKinds)
{
    LXMetaChoice all;
    // The current file is the default range, so it has to be switched off before another range is
    // chosen.
    all.currentFile = false;
    all.allFiles = true;
    all.cameraData = all.filesData = all.processData = true;
    wxArrayString lines = LXMetaSummary(Pictures(), 1, all);
    // The paths differ from run to run; the golden listing names the folder <pics>.
    for (wxString& line : lines)
        line.Replace(TempPath("pics"), "<pics>");
    ExpectGolden(lines, "meta_all.txt");
}

TEST_F(MetaSummaryTest, RangesAndKinds)
{
    const wxString a = TempPath("pics/a.dng"), b = TempPath("pics/b.dng"), c = TempPath("pics/c.dng");
    struct Case {
        const char* what;
        LXMetaChoice choice;
        int current;
        std::vector<wxString> lines;
    };
    // Three ranges: the default one (current file), the selected files, and, by clearing that flag
    // again, no range at all. None of them asks for a kind of data.
    LXMetaChoice current;
    LXMetaChoice selected;
    selected.currentFile = false;
    selected.selectedFiles = true;
    LXMetaChoice none = selected;
    none.selectedFiles = false;
    // With no kinds chosen a picture contributes just its path and a line of two blanks. In the
    // second row the current picture is a.dng, which is not selected, yet it is listed beside
    // c.dng.
    const Case cases[] = {
        {"current file, no kinds", current, 1, {b, "  "}},
        {"selected files include the current one", selected, 0, {a, "  ", c, "  "}},
        {"no range byte lists every picture", none, 2, {a, "  ", b, "  ", c, "  "}},
        {"no current picture under current file", current, -1, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const wxArrayString lines = LXMetaSummary(Pictures(), k.current, k.choice);
        ASSERT_EQ(lines.size(), k.lines.size()) << Joined(lines);
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i], k.lines[i]);
    }
}

// Leaves the summary three things to pass over: a null pointer, a picture whose file is gone, and
// a picture without a parameter record. Only the last still gets its path line.
TEST_F(MetaSummaryTest, MissingFilesAndRecordsAndCameraLines)
{
    LXMetaChoice choice;
    choice.currentFile = false;
    choice.allFiles = true;
    choice.cameraData = choice.processData = true;
    // The picture stays in memory with its record; only the file on disk goes, and that alone must
    // keep it out of the summary.
    ASSERT_TRUE(wxRemoveFile(TempPath("pics/a.dng")));
    LXFreeParams(m_pictures[1]->m_header.m_params);
    // The pointer is cleared right after the record is freed, so that neither the summary nor the
    // picture's later clean-up meets a dangling one.
    m_pictures[1]->m_header.m_params = nullptr;
    std::vector<const LXpicture*> pictures = Pictures();
    // The null moves each picture up by one index, and the current index 0 passed below now refers
    // to the null.
    pictures.insert(pictures.begin(), nullptr);
    const wxArrayString lines = LXMetaSummary(pictures, 0, choice);
    ASSERT_GE(lines.size(), 3u);
    // Neither the null nor a.dng has left a line, so b.dng comes first. Having no record, it has
    // nothing between its path and the closing two blanks.
    EXPECT_EQ(lines[0], TempPath("pics/b.dng"));
    EXPECT_EQ(lines[1], "  ");
    EXPECT_EQ(lines[2], TempPath("pics/c.dng"));
    EXPECT_NE(IndexOf(lines, "Shot Count:         2 of 3 (Triple Shot)"), wxNOT_FOUND);
    // Taps of 2 and 0 were set for c.dng. As one of them is not usable, the pair is listed as 1,1
    // rather than 2,0.
    EXPECT_NE(IndexOf(lines, "Chip X,Y Taps:      1,1"), wxNOT_FOUND);
    const int res = IndexOf(lines, "Resolution:         300");
    ASSERT_NE(res, wxNOT_FOUND);
    // With flip 3 there is no flip line, so the sharpening factors follow the resolution directly.
    EXPECT_EQ(lines[res + 1], "Sharpening Factors: 1,2,300,3");
    EXPECT_EQ(lines.Last(), "  ");
}

// Saves several times to the same path and reads the bytes back, to see line ends, replacement of
// the earlier text and what stays behind after an interrupted save.
TEST_F(MetaSummaryTest, SavedTextIsCrLfAndReplacedWhole)
{
    const wxString path = LXMetadataTextPath(*m_pictures[0]);
    EXPECT_EQ(path, TempPath("pics/metadata.txt"));
    wxArrayString lines;
    lines.Add(wxString::FromUTF8("first \xC3\x84"));
    lines.Add("");
    lines.Add("  ");
    wxString error;
    ASSERT_TRUE(LXSaveMetadataText(path, lines, {}, error)) << error;
    // Each line ends in CR LF, the empty one and the last one too, and the text is stored as
    // UTF-8.
    EXPECT_EQ(ReadAll(path), "first \xC3\x84\r\n\r\n  \r\n");
    wxArrayString shorter;
    shorter.Add("second");
    ASSERT_TRUE(LXSaveMetadataText(path, shorter, {}, error)) << error;
    // The new text is shorter than the old one, so any remainder of the first save would show up
    // after it.
    EXPECT_EQ(ReadAll(path), "second\r\n");
    // An empty summary makes an empty file.
    ASSERT_TRUE(LXSaveMetadataText(path, wxArrayString(), {}, error)) << error;
    EXPECT_EQ(ReadAll(path), "");

    // Stopped after the first line: the earlier file stays.
    ASSERT_TRUE(LXSaveMetadataText(path, shorter, {}, error));
    // The callback decides line by line whether to go on: it is true for index 0 and false for 1,
    // so this three-line save stops after its first line. An empty callback, as in the other
    // calls, never stops it.
    EXPECT_FALSE(LXSaveMetadataText(path, lines, [](std::size_t i) { return i < 1; }, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadAll(path), "second\r\n");
    wxArrayString left;
    // Hidden files are included and the pattern allows text on both sides of the name, so a partly
    // written helper file named after the target would be counted as well.
    wxDir::GetAllFiles(TempPath("pics"), &left, "*metadata*", wxDIR_FILES | wxDIR_HIDDEN);
    EXPECT_EQ(left.size(), 1u);
}

TEST_F(MetaSummaryTest, SavingIntoAFolderThatIsAFileFails)
{
    LXRemoveTree(TempPath("gone"));
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // save is tried. "gone" is now a file, and no path below it can be created.
    std::ofstream(std::string(TempPath("gone").utf8_str())) << "not a folder";
    wxString error;
    wxArrayString lines;
    lines.Add("x");
    EXPECT_FALSE(LXSaveMetadataText(TempPath("gone/metadata.txt"), lines, {}, error));
    EXPECT_FALSE(error.empty());
    // The failed save must not have replaced or emptied the file that stands in the folder's
    // place.
    EXPECT_EQ(ReadAll(TempPath("gone")), "not a folder");
}

}  // namespace

namespace {

// The extension is cut only in the last path component: "/s/x.dng/a.tif" keeps its folder name. A
// name without an extension gets ".txt" appended. For a target that already ends in ".txt" the
// report would have the target's own path, so the result is empty.
TEST(ToolReportTest, ReportPathReplacesTheLastExtensionOnly)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/s/A_0001.DNG", "/s/A_0001.txt"},
        {"/s/s.zep", "/s/s.txt"},
        {"/s/a.TIF", "/s/a.txt"},
        {"/s/x.dng/a.tif", "/s/x.dng/a.txt"},
        {"/s/my pics; a&b/A.Dng", "/s/my pics; a&b/A.txt"},
        {"/s/plain", "/s/plain.txt"},
        {"/s/report.txt", ""},
    };
    for (const auto& [target, report] : cases)
        EXPECT_EQ(LXToolReportPath(target), report) << target;
}

class ToolReportFileTest : public LXTempDirTest {};

// Reads one file that mixes CR LF and LF ends, non-ASCII text, a very long line, an empty line and
// a last line without an end. None may be split, dropped or joined.
TEST_F(ToolReportFileTest, ReportLinesAreWholeAndTheLastOneStays)
{
    const wxString path = TempPath("r.txt");
    // Long enough to show a reader that works with a small fixed line buffer: such a reader would
    // return this line in pieces.
    const std::string longLine(3000, 'x');
    // The escape \x84 ends before "rger" because r is not a hexadecimal digit; a letter from a to
    // f there would be taken into the escape.
    std::ofstream(std::string(path.utf8_str()), std::ios::binary)
        << "first\r\n\xC3\x84rger \xE2\x82\xAC end\n" << longLine << "\n\nlast without end";
    wxArrayString lines;
    ASSERT_TRUE(LXReadReportLines(path, lines));
    // Five lines: the doubled "\n" gives one empty line, and the unfinished text at the end counts
    // as a line of its own.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "first");
    EXPECT_EQ(lines[1], wxString::FromUTF8("\xC3\x84rger \xE2\x82\xAC end"));
    EXPECT_EQ(lines[2].length(), 3000u);
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "last without end");
    // A file that does not exist is reported by the return value, unlike an empty line or a
    // missing final line end, which are normal input.
    EXPECT_FALSE(LXReadReportLines(TempPath("none.txt"), lines));
}

}  // namespace
