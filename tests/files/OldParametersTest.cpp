// Conversion of old parameter blocks and calibration blocks, on files built byte by byte.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "LXFileTestUtil.h"
#include "ground/records/LXPictureRecords.h"
#include "ground/records/PMTRS_STX.h"
#include "common/LXTestSupport.h"
#include "formats/files/LXFile_Tiff.h"
#include "formats/processing/LXDevelopSettings.h"

namespace {

// The block starts past offset 0 because an m_offsZeph of 0 means no block at all, as
// NoBlockKeepsTheDirectorysGeometry checks. Its fields are addressed up to about byte 230, well
// short of kPictureEnd.
constexpr int kBlockAt = 8;      // the old parameter block
constexpr int kPictureEnd = 1000; // the calibration block follows the picture data

// The shifts fix the byte order whatever the machine: 300 (0x012C) is stored as 2C 01, or as 01 2C
// when big is true. Nothing checks the range, so the caller must have sized b to at least at + 2.
void Put16(std::vector<std::uint8_t>& b, std::size_t at, int v, bool big = false)
{
    b[at + (big ? 1 : 0)] = static_cast<std::uint8_t>(v & 0xFF);
    b[at + (big ? 0 : 1)] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

// The bytes are copied in the machine's own order and reversed for big, so this agrees with Put16
// only on a little-endian machine.
void PutDouble(std::vector<std::uint8_t>& b, std::size_t at, double v, bool big = false)
{
    std::uint8_t raw[8];
    std::memcpy(raw, &v, 8);
    for (int i = 0; i < 8; ++i)
        b[at + i] = raw[big ? 7 - i : i];
}

// No terminator is written; the text ends because NewFile fills the buffer with zeros.
void PutText(std::vector<std::uint8_t>& b, std::size_t at, const char* text)
{
    std::memcpy(&b[at], text, std::strlen(text));
}

// Each conversion test builds a file in memory, changes the bytes it cares about and hands them to
// Convert, which writes them to disk, runs the conversion and leaves the outcome in the caller's
// header.
class OldParametersTest : public LXTempDirTest {
protected:
    // A file of kPictureEnd bytes plus calibSize bytes of calibration; the block is added by
    // the test at kBlockAt.
    std::vector<std::uint8_t> NewFile(std::size_t calibSize) const
    {
        // Zero filling matters to the tests: a field they do not write reads as 0, and a text they
        // do write is terminated.
        return std::vector<std::uint8_t>(kPictureEnd + calibSize, 0);
    }

    // Width and height stand for what the TIFF directory would have given; the block's own
    // geometry is weighed against them. The return value is the conversion's error code, 0 for
    // success.
    int Convert(const std::vector<std::uint8_t>& bytes, LXheader& header, bool swap = false,
                std::int16_t width = 100, std::int16_t height = 60)
    {
        const wxString path = TempPath("old.zep");
        LXWriteWholeFile(path, bytes);
        LXtiffFile file;
        std::int32_t size = 0;
        // EXPECT rather than ASSERT, since gtest's fatal assertions need a function returning
        // void.
        EXPECT_TRUE(file.Open(path, true, 0, &size));
        // The bytes hold no TIFF directory, so the byte order and the two offsets that would come
        // from one are set by hand.
        file.m_swap = swap ? 1 : 0;
        file.m_offsZeph = kBlockAt;
        file.m_offsParam = kPictureEnd;
        header.m_fileSize = size;
        header.m_width = width;
        header.m_height = height;
        // A record the caller has already attached is kept, and a new one is made only when there
        // is none.
        if (!header.m_params)
            header.m_params = LXNewParams();
        const int rc = file.ConvertOldParameters(header);
        file.Close();
        return rc;
    }
};

// "TN" block, view 3 or 4 by byte 210; "CP" and "AM" blocks through view 1.
TEST_F(OldParametersTest, ToneSettingsFollowTheBlockKind)
{
    struct Case {
        const char* what;
        const char* sig;
        int colour;       // byte 210 of a "TN" block, 208 of a "CP"/"AM" block
        const char* name;
        const char* parColor;
        const char* parName;
        double parDens;
    };
    // For "TN" the colour byte picks the view: 0 and 4 give tone settings with "Nn" and "Ln",
    // while 6 gives none. "CP" with 3 gives "Sw", but a name without a V leaves parName empty.
    // "AM" gives no tone settings even though its name has a V.
    const Case cases[] = {
        {"TN view 3", "TN", 0, "Dev V2 Fine", "Nn", "2 Fine", 1.3},
        {"TN colour 4", "TN", 4, "XVab", "Ln", "ab", 1.3},
        {"TN view 4", "TN", 6, "Dev V2 Fine", "", "", 0.0},
        {"CP no V", "CP", 3, "Plain", "Sw", "", 1.3},
        {"AM never", "AM", 0, "Dev V2", "", "", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A "TN" block needs all 10,700 bytes of calibration or the conversion fails. For "CP" and
        // "AM" this length matches neither old layout, which is not an error.
        std::vector<std::uint8_t> b = NewFile(10700);
        const bool tn = std::string(c.sig) == "TN";
        PutText(b, kBlockAt, c.sig);
        Put16(b, kBlockAt + 10, 1);  // the block's own geometry (width 0: the header's is kept)
        // These fields of a "TN" block lie two bytes later than in "CP" and "AM" blocks: 210
        // against 208, 216 against 214, 154 against 152.
        const std::size_t toneAt = kBlockAt + (tn ? 210 : 208);
        b[toneAt] = static_cast<std::uint8_t>(c.colour);
        // The three bytes are table indices, not values. Gamma counts from 1.6 in steps of 0.1, so
        // 4 gives 1.6 + 0.4 = 2.0; density counts from 1.0 and push from 0.0.
        b[toneAt + 1] = 4;  // gamma 2.0
        b[toneAt + 2] = 3;  // density 1.3
        b[toneAt + 3] = 7;  // push 0.7
        PutText(b, kBlockAt + (tn ? 216 : 214), c.name);
        b[kBlockAt + (tn ? 154 : 152)] = 1;  // monochrome
        LXheader header;
        EXPECT_EQ(Convert(b, header), 0);
        const PMTRS_STX& r = *header.m_params;
        EXPECT_STREQ(r.parColor, c.parColor);
        EXPECT_STREQ(r.parName, c.parName);
        EXPECT_DOUBLE_EQ(r.parDens, c.parDens);
        // An expected density of 0.0 marks the cases without tone settings. The two checks after
        // this branch hold for those cases as well.
        if (c.parDens != 0.0) {
            EXPECT_NEAR(r.parGamma, 2.0, 1e-12);
            EXPECT_NEAR(r.parPush, 0.7, 1e-12);
        }
        EXPECT_EQ(r.darkDone, 1);
        EXPECT_EQ(r.siDevelopMono, 1);
    }
}

// Every index of the three tone tables gives the double nearest its decimal, so that a converted
// record compares equal to settings holding that value (records compare these exactly). Gammas
// 1.7, 1.9 and 2.4 once came out one step off; indices past a table give no value.
TEST_F(OldParametersTest, ToneTablesHoldTheDecimalsThemselves)
{
    struct Case {
        int index;
        double gamma, density, push;  // 0: no value
    };
    // The tables differ in length: gamma ends at index 10, density at 21 and push at 30. Density
    // leaves its 0.1 steps at the end, going from 3.0 at index 20 to 4.0 at 21. Push 0.0 is a real
    // entry at index 0 and also the result past the end. The rows sit on both sides of each limit.
    const Case cases[] = {
        {0, 1.6, 1.0, 0.0},  {1, 1.7, 1.1, 0.1},  {2, 1.8, 1.2, 0.2},  {3, 1.9, 1.3, 0.3},
        {4, 2.0, 1.4, 0.4},  {5, 2.1, 1.5, 0.5},  {6, 2.2, 1.6, 0.6},  {7, 2.3, 1.7, 0.7},
        {8, 2.4, 1.8, 0.8},  {9, 2.5, 1.9, 0.9},  {10, 2.6, 2.0, 1.0}, {11, 0.0, 2.1, 1.1},
        {17, 0.0, 2.7, 1.7}, {19, 0.0, 2.9, 1.9}, {20, 0.0, 3.0, 2.0}, {21, 0.0, 4.0, 2.1},
        {22, 0.0, 0.0, 2.2}, {29, 0.0, 0.0, 2.9}, {30, 0.0, 0.0, 3.0}, {31, 0.0, 0.0, 0.0},
        {255, 0.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        std::vector<std::uint8_t> b = NewFile(0);
        PutText(b, kBlockAt, "CP");
        // One index goes into the gamma, density and push bytes together, so each row tests the
        // three tables at once.
        b[kBlockAt + 209] = b[kBlockAt + 210] = b[kBlockAt + 211] = static_cast<std::uint8_t>(c.index);
        PutText(b, kBlockAt + 214, "Dev V1");
        LXheader header;
        ASSERT_EQ(Convert(b, header), 0);
        const PMTRS_STX& r = *header.m_params;
        // EXPECT_EQ compares exactly. EXPECT_DOUBLE_EQ allows a few units in the last place and
        // would let a value one step off pass.
        EXPECT_EQ(LXField(r.parGamma), c.gamma);
        EXPECT_EQ(LXField(r.parDens), c.density);
        EXPECT_EQ(LXField(r.parPush), c.push);
        // Starting from a copy keeps the other fields identical, so only the three tone values can
        // make the comparison fail.
        PMTRS_STX settings = r;
        settings.parGamma = c.gamma;
        settings.parDens = c.density;
        settings.parPush = c.push;
        EXPECT_TRUE(DevelopSettingsEqual(settings, r));
    }
}

TEST_F(OldParametersTest, ByteSwappedCpBlockGivesNoToneSettings)
{
    std::vector<std::uint8_t> b = NewFile(0);
    PutText(b, kBlockAt, "PC");  // 0x5043 once swapped
    // In machine order a "CP" block with this name and colour byte 0 does give tone settings, as
    // the table test shows, so the swap alone makes the difference here. darkDone still shows that
    // the conversion ran through.
    PutText(b, kBlockAt + 214, "Dev V1");
    LXheader header;
    EXPECT_EQ(Convert(b, header, true), 0);
    EXPECT_STREQ(header.m_params->parColor, "");
    EXPECT_EQ(header.m_params->darkDone, 1);
}

TEST_F(OldParametersTest, GeometryFromBlockOrHeader)
{
    // Kind 1 with the header's width: crop taken, but a crop past the right edge moves to x 0.
    std::vector<std::uint8_t> b = NewFile(0);
    PutText(b, kBlockAt, "TN");
    Put16(b, kBlockAt + 10, 1);
    Put16(b, kBlockAt + 12, 100);
    Put16(b, kBlockAt + 14, 60);
    // The crop would reach 50 + 80 = 130, past the width of 100, so x becomes 0 while the width of
    // 80 stays. Downwards 5 + 40 = 45 fits in 60, so y stays 5.
    Put16(b, kBlockAt + 16, 50);
    Put16(b, kBlockAt + 18, 5);
    Put16(b, kBlockAt + 20, 80);
    Put16(b, kBlockAt + 22, 40);
    PutText(b, kBlockAt + 156, "Model T");
    {
        LXheader header;
        Convert(b, header);
        EXPECT_EQ(header.m_width, 100);
        EXPECT_EQ(header.m_cropX, 0);
        EXPECT_EQ(header.m_cropY, 5);
        EXPECT_EQ(header.m_cropWidth, 80);
        EXPECT_EQ(header.m_cropHeight, 40);
        EXPECT_STREQ(header.m_model, "Model T");
        EXPECT_FLOAT_EQ(header.m_scale, 1.0f);
    }
    // A width that disagrees with the directory's: the header's, exchanged for a quarter turn.
    Put16(b, kBlockAt + 12, 300);
    // The turn makes 100 x 60 into 60 x 100. The block's crop is dropped along with its width, and
    // the crop becomes the whole turned picture.
    b[kBlockAt + 152] = 1;
    {
        LXheader header;
        Convert(b, header);
        EXPECT_EQ(header.m_width, 60);
        EXPECT_EQ(header.m_height, 100);
        EXPECT_EQ(header.m_orientation, 1);
        EXPECT_EQ(header.m_cropX, 0);
        EXPECT_EQ(header.m_cropWidth, 60);
        EXPECT_EQ(header.m_cropHeight, 100);
    }
    // No known signature: the header's geometry and the model text at byte 154.
    std::vector<std::uint8_t> none = NewFile(0);
    PutText(none, kBlockAt + 154, "Older");
    LXheader header;
    Convert(none, header);
    EXPECT_EQ(header.m_width, 100);
    EXPECT_EQ(header.m_cropWidth, 100);
    EXPECT_EQ(header.m_cropHeight, 60);
    EXPECT_STREQ(header.m_model, "Older");
}

// Calibration stored in the file's byte order at kPictureEnd in the 8,380/10,688 layouts.
void PutOldCalibration(std::vector<std::uint8_t>& b, bool big, bool sectors)
{
    // The layout adds up to the sizes that identify it: the tone table starts at 188 and takes 2 *
    // 4096 bytes, ending at 8,380. A 4-byte step and 288 doubles then end at 10,688. The buffer
    // must have that room before the call.
    const std::size_t p = kPictureEnd;
    Put16(b, p + 0, 1, big);
    Put16(b, p + 2, 0, big);
    Put16(b, p + 8, 123, big);
    // Two 3 x 3 matrices, stored row by row. Entry 8 of the first is 1.5 + 8 = 9.5 and lands in
    // [2][2]; entry 3 of the second is -0.75 and lands in [1][0].
    for (int i = 0; i < 9; ++i) {
        PutDouble(b, p + 12 + 8 * i, 1.5 + i, big);
        PutDouble(b, p + 84 + 8 * i, -0.25 * i, big);
    }
    for (int i = 0; i < 3; ++i)
        PutDouble(b, p + 156 + 8 * i, 0.5 + i, big);
    PutDouble(b, p + 180, 2.2, big);
    // An identity ramp, so an entry read from the wrong place or in the wrong byte order shows a
    // value other than its index.
    for (int i = 0; i < 4096; ++i)
        Put16(b, p + 188 + 2 * i, i, big);
    if (sectors) {
        Put16(b, p + 8380, 12, big);
        for (int i = 0; i < 288; ++i)
            PutDouble(b, p + 8384 + 8 * i, 0.125 * i, big);
    }
}

TEST_F(OldParametersTest, OldCalibrationLayoutsBySize)
{
    // Both byte orders must give the same record, so the expectations are shared.
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "swapped" : "machine order");
        std::vector<std::uint8_t> b = NewFile(10688);
        PutText(b, kBlockAt, "AM");
        PutOldCalibration(b, big, true);
        LXheader header;
        EXPECT_EQ(Convert(b, header, big), 0);
        const PMTRS_STX& r = *header.m_params;
        EXPECT_EQ(r.siXOfstMosaic, 1);
        EXPECT_EQ(r.siLit4095LvlDark, 123);
        EXPECT_DOUBLE_EQ(r.a2fdMatRGBmFromRGBf_Basic[2][2], 9.5);
        EXPECT_DOUBLE_EQ(r.a2fdMatXYZcieFromRGBm[1][0], -0.75);
        // The file holds a single white point, 0.5, 1.5, 2.5, and the conversion fills three
        // fields of the record from it.
        EXPECT_DOUBLE_EQ(r.afdWhtPtResetRGB[2], 2.5);
        EXPECT_DOUBLE_EQ(r.afdWhtPtCapturedRGBf[2], 2.5);
        EXPECT_DOUBLE_EQ(r.afdWhtPtChangedRGBf[0], 0.5);
        EXPECT_DOUBLE_EQ(r.fdGammaMntr, 2.2);
        EXPECT_EQ(r.asiToneLut[4095], 4095);
        EXPECT_EQ(r.siCntSect, 12);
        // Double 287 is the last of the 288, so this check also proves that the read reaches the
        // end of the layout.
        EXPECT_DOUBLE_EQ(r.afdSectLight[71], 0.125 * 287);
        int cells[2][2];
        // The mosaic cells are not in the file; they must match what GetUnitMosaic gives for the
        // stored offsets 1 and 0. The pixel counts below come from the header's size.
        GetUnitMosaic(1, 0, cells);
        EXPECT_EQ(std::memcmp(cells, r.a2ptypeUnitMosaic, sizeof cells), 0);
        EXPECT_EQ(r.siCntPxlsX, 100);
        EXPECT_EQ(r.siCntPxlsY, 60);
    }
    {
        // The short layout has no sectors, so default ones are made: 36 of them, 10 degrees apart.
        // The last hue is 35 * 10 = 350 and entry 36 stays 0.
        std::vector<std::uint8_t> b = NewFile(8380);
        PutOldCalibration(b, false, false);
        LXheader header;
        EXPECT_EQ(Convert(b, header), 0);
        const PMTRS_STX& r = *header.m_params;
        EXPECT_EQ(r.siLit4095LvlDark, 123);
        EXPECT_EQ(r.siCntSect, 36);
        EXPECT_DOUBLE_EQ(r.afdSectHue[35], 350.0);
        EXPECT_DOUBLE_EQ(r.afdSectHueShift[3], 0.0);
        EXPECT_DOUBLE_EQ(r.afdSectHue[36], 0.0);
    }
    {
        // A length that fits neither layout is passed over without an error, and the calibration
        // fields stay 0.
        std::vector<std::uint8_t> b = NewFile(9000);
        PutOldCalibration(b, false, false);
        LXheader header;
        EXPECT_EQ(Convert(b, header), 0);
        EXPECT_EQ(header.m_params->siLit4095LvlDark, 0);
        EXPECT_EQ(header.m_params->siCntSect, 0);
    }
}

TEST_F(OldParametersTest, TaggedCalibrationAndItsShortRead)
{
    std::vector<std::uint8_t> b = NewFile(10700);
    PutText(b, kBlockAt, "TN");
    const std::size_t p = kPictureEnd;
    // With a "TN" block the calibration fields lie 12 bytes later than in the old layout: 8
    // becomes 20, 180 becomes 192 and 8,380 becomes 8,392. The total grows likewise from 10,688 to
    // 10,700.
    Put16(b, p + 20, 77);
    PutDouble(b, p + 24, 3.25);
    PutDouble(b, p + 192, 1.8);
    Put16(b, p + 200 + 2 * 10, 999);
    Put16(b, p + 8392, 5);
    {
        LXheader header;
        EXPECT_EQ(Convert(b, header), 0);
        const PMTRS_STX& r = *header.m_params;
        EXPECT_EQ(r.siLit4095LvlDark, 77);
        EXPECT_DOUBLE_EQ(r.a2fdMatRGBmFromRGBf_Basic[0][0], 3.25);
        EXPECT_DOUBLE_EQ(r.fdGammaMntr, 1.8);
        EXPECT_EQ(r.asiToneLut[10], 999);
        EXPECT_EQ(r.siCntSect, 5);
    }
    // One byte too few must fail the whole read. The value 77 is still in the file, but no part of
    // the calibration may reach the record.
    b.resize(b.size() - 1);
    LXheader header;
    EXPECT_EQ(Convert(b, header), LXFE_FILE_ZEPH);
    EXPECT_EQ(header.m_params->siLit4095LvlDark, 0);
    EXPECT_EQ(+header.m_params->fdGammaMntr, 0.0);
}

TEST_F(OldParametersTest, CopyAfterV)
{
    // Eight bytes hold seven characters and the terminator, so "123456789" is cut to "1234567".
    char out[8];
    LXtiffFile::CopyAfterV("abcV123456789", 14, out, sizeof out);
    EXPECT_STREQ(out, "1234567");
    LXtiffFile::CopyAfterV("none", 5, out, sizeof out);
    EXPECT_STREQ(out, "");
    // With no terminator in the source, only the length passed in can stop the copy.
    const char unterminated[4] = {'x', 'V', 'y', 'z'};
    LXtiffFile::CopyAfterV(unterminated, sizeof unterminated, out, sizeof out);
    EXPECT_STREQ(out, "yz");
}

TEST_F(OldParametersTest, DamagedCopiesNeverCrash)
{
    std::vector<std::uint8_t> good = NewFile(10688);
    PutText(good, kBlockAt, "CP");
    PutText(good, kBlockAt + 154, "Model");
    PutText(good, kBlockAt + 214, "Dev V1");
    PutOldCalibration(good, false, true);
    // The fixed seed repeats the same damage on each run, so a failure can be reproduced.
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        std::vector<std::uint8_t> b = good;
        // The new length is always shorter than the original and may be 0. The loop below
        // therefore tests for an empty buffer, as a remainder by zero is undefined.
        b.resize(rng() % good.size());
        for (int i = 0; i < 20 && !b.empty(); ++i)
            b[rng() % b.size()] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
        // About one in sixteen of the block's first 300 bytes is replaced, which aims the damage
        // at the signature, geometry, indices and texts. The bit flips above are spread over the
        // whole file.
        for (std::size_t i = 0; i < 300 && kBlockAt + i < b.size(); ++i)
            if (rng() % 16 == 0)
                b[kBlockAt + i] = static_cast<std::uint8_t>(rng());
        LXheader header;
        const int rc = Convert(b, header, round % 2 == 1);
        EXPECT_TRUE(rc == 0 || rc == LXFE_FILE_ZEPH);
        EXPECT_LT(std::strlen(header.m_model), sizeof header.m_model);
        // strnlen returns the full array size when it finds no terminator, so a smaller result
        // proves the name ends inside its field.
        EXPECT_LT(strnlen(header.m_params->parName, sizeof header.m_params->parName),
                  sizeof header.m_params->parName);
    }
}

TEST_F(OldParametersTest, DefaultsCarryTheOldestSensorsGeometry)
{
    LXheader header;
    LXtiffFile file;
    // No file is opened here: the defaults do not depend on one, and the call itself must leave a
    // record in the header.
    ASSERT_EQ(file.SetDefaultParameters(header), 0);
    ASSERT_NE(LXField(header.m_params), nullptr);
    const PMTRS_STX& p = *header.m_params;
    EXPECT_EQ(LXField(p.siTypeCam), 3);
    EXPECT_EQ(LXField(p.siCntPxlsX), 2048);
    EXPECT_EQ(LXField(p.siCntPxlsY), 2048);
    EXPECT_EQ(LXField(p.siXBegGood), 11);
    EXPECT_EQ(LXField(p.siYBegGood), 9);
    EXPECT_EQ(LXField(p.siXEndGood), 2042);
    EXPECT_EQ(LXField(p.siYEndGood), 2041);
    // Mosaic offsets 0, 0: the cells 0 1 / 2 3.
    EXPECT_EQ(LXField(p.a2ptypeUnitMosaic[0][1]), 1);
    EXPECT_EQ(LXField(p.a2ptypeUnitMosaic[1][0]), 2);
    EXPECT_EQ(LXField(p.a2ptypeUnitMosaic[1][1]), 3);
}

TEST_F(OldParametersTest, NoBlockKeepsTheDirectorysGeometry)
{
    // m_offsZeph 0 means the file has no old block: the TIFF header at offset 0 is not taken
    // for one, so its bytes never become a model text or a geometry.
    std::vector<std::uint8_t> bytes = NewFile(8380);
    // Byte 154 is where the model text would be if a block without a known signature began at
    // offset 0, so reading one there would replace the model name.
    PutText(bytes, 154, "junk at byte 154");
    PutOldCalibration(bytes, false, false);
    const wxString path = TempPath("noblock.dng");
    LXWriteWholeFile(path, bytes);
    LXtiffFile file;
    std::int32_t size = 0;
    ASSERT_TRUE(file.Open(path, true, 0, &size));
    file.m_offsZeph = 0;
    file.m_offsParam = kPictureEnd;
    LXheader header;
    header.m_fileSize = size;
    header.m_width = 100;
    header.m_height = 60;
    // These values differ from the full-picture crop, x 0 and width 100, that a block's conversion
    // would set, so any overwriting would show.
    header.m_cropX = 3;
    header.m_cropWidth = 50;
    header.m_orientation = 2;
    std::strcpy(header.m_model, "From the directory");
    header.m_params = LXNewParams();
    EXPECT_EQ(file.ConvertOldParameters(header), 0);
    file.Close();
    EXPECT_STREQ(header.m_model, "From the directory");
    EXPECT_EQ(LXField(header.m_cropX), 3);
    EXPECT_EQ(LXField(header.m_cropWidth), 50);
    EXPECT_EQ(LXField(header.m_orientation), 2);
    EXPECT_EQ(header.m_params->darkDone, 1);
    EXPECT_EQ(LXField(header.m_params->siCntSect), 36);  // the calibration block was still read
}

}  // namespace
