/*
 * Checks the functions that fill, derive and tidy a PMTRS_STX parameter record, and the byte
 * layout that lets the record be stored raw. Tests that must show which bytes a call leaves alone
 * start from MarkedRecord, run the function and then look at the record through Bytes, by file
 * offset rather than by field name. The others start from a zeroed record and look at the result
 * by field. Many offsets are written out as plain numbers, so moving or resizing a field breaks
 * these tests, just as it would break records already stored.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "ground/records/PMTRS_STX.h"
#include "ground/platform/LXNarrowText.h"

namespace {

// A record whose every byte is a marker, so that a test sees each byte a function touches.
PMTRS_STX MarkedRecord(std::uint8_t marker)
{
    PMTRS_STX rec;
    // sizeof covers the whole object, so reserved bytes get the marker as well as the named
    // fields.
    std::memset(&rec, marker, sizeof rec);
    return rec;
}

const std::uint8_t* Bytes(const PMTRS_STX& rec)
{
    // C++ allows any object to be read as unsigned char, so index n here is byte n of the stored
    // record. The pointer is good only while the record passed in lives.
    return reinterpret_cast<const std::uint8_t*>(&rec);
}

} // namespace

TEST(PmtrsRecord, UnitMosaicFromOffsets)
{
    struct Case {
        std::int16_t x, y;
        std::int32_t cells[2][2];
    };
    // Each cell is 2 * (row xor y) + (column xor x). With x = 1 and y = 0, row 0, column 0 gives 0
    // + 1 = 1, and row 1, column 1 gives 2 + 0 = 2.
    const Case cases[] = {
        {0, 0, {{0, 1}, {2, 3}}},
        {1, 0, {{1, 0}, {3, 2}}},
        {0, 1, {{2, 3}, {0, 1}}},
        {1, 1, {{3, 2}, {1, 0}}},
    };
    for (const Case& c : cases) {
        // -1 is not a cell value, so a cell that the call forgets to write fails the comparison.
        std::int32_t cells[2][2] = {{-1, -1}, {-1, -1}};
        ASSERT_EQ(GetUnitMosaic(c.x, c.y, cells), 0);
        for (int r = 0; r < 2; ++r)
            for (int col = 0; col < 2; ++col)
                EXPECT_EQ(cells[r][col], c.cells[r][col]) << c.x << "," << c.y << " [" << r << "][" << col << "]";
    }

    // Offsets above 1 as unsigned numbers (so -1 too) are refused and leave the cells alone.
    const std::int16_t bad[][2] = {{2, 0}, {0, -1}, {-1, 1}, {0, 2}};
    for (const auto& b : bad) {
        std::int32_t cells[2][2] = {{7, 7}, {7, 7}};
        EXPECT_EQ(GetUnitMosaic(b[0], b[1], cells), 10) << b[0] << "," << b[1];
        EXPECT_EQ(cells[0][0], 7);
        EXPECT_EQ(cells[1][1], 7);
    }
}

TEST(PmtrsRecord, MonochromeIsDerivedFromTheFirstMosaicRow)
{
    struct Case {
        std::int32_t cells[2][2];
        std::uint8_t mono;
    };
    // Row 0 alone decides: 0 0 over 2 3 counts as monochrome, while 1 0 and 0 1 do not, since one
    // cell of the pair is not 0.
    const Case cases[] = {
        {{{0, 0}, {0, 0}}, 1},
        {{{0, 0}, {2, 3}}, 1},
        {{{1, 0}, {3, 2}}, 0},
        {{{0, 1}, {2, 3}}, 0},
    };
    for (const Case& c : cases) {
        PMTRS_STX rec{};
        std::memcpy(rec.a2ptypeUnitMosaic, c.cells, sizeof c.cells);
        EXPECT_EQ(DeriveCameraMono(rec), c.mono);
    }
}

TEST(PmtrsRecord, FieldsLandOnTheirFileBytes)
{
    // The record is stored raw: values must sit little-endian at their fixed offsets, including
    // the 16-bit fields at odd offsets.
    PMTRS_STX rec{};
    // The two-byte values have different low and high bytes, so a swapped order shows: 0x0190 must
    // be stored as 0x90, 0x01 and -2 as 0xFE, 0xFF.
    rec.siCntPxlsX = 0x1234;
    rec.siCameraIso = 0x0190;
    rec.sharpGain = -2;
    rec.AutoDevelopOptions.darknessValue = 0x0102;
    rec.AutoDevelopOptions.parFactory = 0x0A0B;
    rec.parFactory = 2;
    rec.asiToneLut[4095] = 0x0FFF;
    rec.adapTolerance = 100;
    rec.afHeadParam[15] = 1.0f;

    const std::uint8_t* b = Bytes(rec);
    EXPECT_EQ(b[4], 0x34);
    EXPECT_EQ(b[5], 0x12);
    EXPECT_EQ(b[12305], 0x90);
    EXPECT_EQ(b[12306], 0x01);
    EXPECT_EQ(b[12629], 0xFE);
    EXPECT_EQ(b[12630], 0xFF);
    // The options block starts at byte 12434, so these two fields sit 29 and 44 bytes into it.
    EXPECT_EQ(b[12463], 0x02);
    EXPECT_EQ(b[12464], 0x01);
    EXPECT_EQ(b[12478], 0x0B);
    EXPECT_EQ(b[12479], 0x0A);
    EXPECT_EQ(b[12386], 2);
    // The tone table starts at byte 486 with two bytes an entry, so entry 4095 lies at 486 + 8190
    // = 8676.
    EXPECT_EQ(b[486 + 2 * 4095], 0xFF);
    EXPECT_EQ(b[486 + 2 * 4095 + 1], 0x0F);
    EXPECT_EQ(b[12663], 100);
    const std::uint8_t oneFloat[4] = {0x00, 0x00, 0x80, 0x3F};
    // Head factor 15 lies 15 * 4 = 60 bytes into an array that starts at byte 16. The comment text
    // shares that storage, so writing the factors overwrites the text.
    EXPECT_EQ(std::memcmp(b + 16 + 60, oneFloat, 4), 0);
    // The length is passed because the expected text begins with zero bytes, where a plain C
    // string would end.
    EXPECT_EQ(std::string(rec.achComments + 60, 4), std::string("\0\0\x80\x3F", 4));

    // A record built from scratch is all zeros, reserved bytes included.
    const PMTRS_STX empty{};
    for (int i = 0; i < kPmtrsRecordSize; ++i)
        ASSERT_EQ(Bytes(empty)[i], 0) << "byte " << i;
}

TEST(PmtrsRecord, TextFieldKeepsRoomForItsTerminator)
{
    PMTRS_STX rec{};
    // With its terminator this text needs 33 bytes, one more than the field holds. The store keeps
    // 31 characters and reports the cut by returning false.
    const wxString text(wxString('N', 32));
    EXPECT_FALSE(LXStoreNarrow(rec.achNoteA, text));
    EXPECT_EQ(std::strlen(rec.achNoteA), 31u);
    EXPECT_EQ(rec.achNoteB[0], 0);  // the next field is not touched
    EXPECT_EQ(LXLoadNarrow(rec.achNoteA), wxString('N', 31));
}

TEST(PmtrsRecord, NeutralHueSectors)
{
    // The marker is not 0, so the zeros expected in the shift, chroma and light tables prove that
    // the call wrote them.
    PMTRS_STX rec = MarkedRecord(0x33);
    SetNeutralHueSectors(rec);
    EXPECT_EQ(rec.siCntSect, 36);
    for (int i = 0; i < 36; ++i) {
        // Unary plus passes a copy of the value. EXPECT_EQ takes references, and the first hue
        // sits at byte 9964, which is not a multiple of 8 as a reference to a double may require.
        EXPECT_EQ(+rec.afdSectHue[i], 10.0 * i);
        EXPECT_EQ(+rec.afdSectHueShift[i], 0.0);
        EXPECT_EQ(+rec.afdSectChroma[i], 0.0);
        EXPECT_EQ(+rec.afdSectLight[i], 0.0);
    }
    // Sectors past the 36 and the reserved pair before the table are left as they were.
    EXPECT_EQ(Bytes(rec)[offsetof(PMTRS_STX, afdSectHue) + 8 * 36], 0x33);
    EXPECT_EQ(Bytes(rec)[9962], 0x33);
    EXPECT_EQ(Bytes(rec)[9963], 0x33);
}

TEST(PmtrsRecord, CaptureAndDevelopDefaults)
{
    PMTRS_STX rec = MarkedRecord(0x5A);
    rec.siXBegGood = 10;
    rec.siXEndGood = 7369;
    rec.siYBegGood = 4;
    rec.siYEndGood = 5523;
    rec.siLit4095LvlDark = 256;
    rec.afdWhtPtResetRGB[0] = 1800.5;
    rec.afdWhtPtResetRGB[1] = 2000.0;
    rec.afdWhtPtResetRGB[2] = 1500.25;
    // This copy must be taken before the call, since it is what the untouched bytes are compared
    // with at the end.
    const PMTRS_STX before = rec;

    SetCaptureDevelopDefaults(rec, 2, 1);

    EXPECT_EQ(rec.siXtaps, 2);
    EXPECT_EQ(rec.siYtaps, 1);
    EXPECT_EQ(LXField(rec.siCameraIso), 100);
    EXPECT_EQ(rec.siCameraOrder, 0);
    EXPECT_EQ(rec.sharp[0], 0);
    EXPECT_EQ(rec.siCameraHbin, 1);
    EXPECT_EQ(rec.siCameraVbin, 1);
    EXPECT_EQ(rec.siDevelopFlip, 0);
    EXPECT_EQ(rec.siDevelopMono, 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(rec.siLit4095LvlDarkQ[i], 256);
    EXPECT_EQ(+rec.darkTime, 0);
    EXPECT_EQ(rec.cameraType, 0);
    EXPECT_EQ(rec.tripleShot, 0);
    EXPECT_EQ(rec.parFactory, 0);
    for (std::size_t i = 0; i < sizeof rec.AutoDevelopOptions; ++i)
        EXPECT_EQ(Bytes(rec)[12434 + i], 0) << "options byte " << i;
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(+rec.afdWhtPtCapturedRGBf[k], +before.afdWhtPtResetRGB[k]);
        EXPECT_EQ(+rec.afdWhtPtChangedRGBf[k], +before.afdWhtPtResetRGB[k]);
    }
    EXPECT_EQ(rec.pictProfile[0], 0);
    EXPECT_EQ(rec.workProfile[0], 0);
    EXPECT_EQ(rec.workRender, 0);
    EXPECT_EQ(rec.darkDynamic, 0);
    EXPECT_EQ(rec.xCropOff, 0);
    EXPECT_EQ(rec.yCropOff, 0);
    // Both ends of the good area are inclusive: 7369 - 10 + 1 = 7360 and 5523 - 4 + 1 = 5520. The
    // crop offsets stay 0 although that area starts at 10 and 4.
    EXPECT_EQ(rec.xCropLen, 7360);
    EXPECT_EQ(rec.yCropLen, 5520);
    EXPECT_EQ(+rec.xyScale, 1.0f);
    EXPECT_EQ(+rec.xyResValue, 12.0);
    EXPECT_EQ(rec.xyResUnit, 2);
    EXPECT_EQ(rec.diagBytes, 0);
    EXPECT_EQ(rec.sixteenbits, 0);
    EXPECT_EQ(rec.sharpBlur, 0);
    EXPECT_EQ(rec.sharpSharp, 4);
    EXPECT_EQ(LXField(rec.sharpGain), 200);
    EXPECT_EQ(rec.sharpRadius, 4);
    EXPECT_EQ(rec.toneFilename[0], 0);
    EXPECT_EQ(rec.sharpFilter, 0);
    EXPECT_EQ(rec.gainDone, 0);
    EXPECT_EQ(rec.darkDone, 0);
    EXPECT_EQ(rec.flawDone, 0);
    EXPECT_EQ(rec.adapTolerance, 0);

    // Everything the parameter file fills, the per-capture state and the reserved bytes stay.
    struct Span {
        std::size_t begin, end;
    };
    // The end of a span is exclusive, so 12422 to 12424 means bytes 12422 and 12423.
    const Span kept[] = {
        {0, offsetof(PMTRS_STX, siCameraIso)},  // header .. capture state, model and mono flag
        {offsetof(PMTRS_STX, parName), offsetof(PMTRS_STX, parFactory)},  // name, colour, dens, push, gamma
        {12422, 12424},  // reserved
        {12659, 12660},  // reserved
        {12661, 12663},  // reserved
    };
    for (const Span& s : kept)
        for (std::size_t i = s.begin; i < s.end; ++i)
            ASSERT_EQ(Bytes(rec)[i], Bytes(before)[i]) << "byte " << i;
}

TEST(PmtrsRecord, RulesForARecordReadFromAFile)
{
    struct Case {
        std::uint8_t hbin, vbin, sixteen;
        std::uint8_t wantH, wantV, wantSixteen;
    };
    // A horizontal binning of 0 takes the vertical value, so 0/2 becomes 2/2. A vertical 0 becomes
    // 1 and does not copy the other axis, so 3/0 becomes 3/1. The sixteen-bit flag stays only when
    // it is exactly 1; 7 and 2 become 0.
    const Case cases[] = {
        {0, 2, 1, 2, 2, 1},
        {0, 0, 0, 1, 1, 0},
        {3, 0, 7, 3, 1, 0},
        {2, 4, 2, 2, 4, 0},
        {1, 1, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        PMTRS_STX rec{};
        rec.siCameraHbin = c.hbin;
        rec.siCameraVbin = c.vbin;
        rec.sixteenbits = c.sixteen;
        ApplyStoredRecordRules(rec);
        EXPECT_EQ(rec.siCameraHbin, c.wantH) << int(c.hbin) << "/" << int(c.vbin);
        EXPECT_EQ(rec.siCameraVbin, c.wantV) << int(c.hbin) << "/" << int(c.vbin);
        EXPECT_EQ(rec.sixteenbits, c.wantSixteen) << int(c.sixteen);
    }

    // siCameraMono is derived again, never taken over.
    PMTRS_STX colour{};
    std::int32_t cells[2][2];
    GetUnitMosaic(1, 0, cells);
    std::memcpy(colour.a2ptypeUnitMosaic, cells, sizeof cells);
    // The flag is set against its cells, whose first row is 1 0, so only a fresh derivation can
    // turn it to 0.
    colour.siCameraMono = 1;
    ApplyStoredRecordRules(colour);
    EXPECT_EQ(colour.siCameraMono, 0);
    PMTRS_STX mono{};
    ApplyStoredRecordRules(mono);
    EXPECT_EQ(mono.siCameraMono, 1);

    // The raw-developer options survive only with their tag 'A', 'U', 0 (the fourth byte is free).
    struct TagCase {
        char tag[4];
        bool kept;
    };
    const TagCase tags[] = {
        {{'A', 'U', 0, 0}, true},
        {{'A', 'U', 0, 'Q'}, true},
        {{'A', 'U', 'X', 0}, false},
        {{'A', 'V', 0, 0}, false},
        {{0, 0, 0, 0}, false},
    };
    for (const TagCase& t : tags) {
        PMTRS_STX rec = MarkedRecord(0x11);
        std::memcpy(rec.AutoDevelopOptions.identify, t.tag, 4);
        rec.siCameraHbin = 1;
        rec.siCameraVbin = 1;
        rec.sixteenbits = 1;
        const PMTRS_STX before = rec;
        ApplyStoredRecordRules(rec);
        // The block is the 46 bytes 12434 to 12479. Without the tag all of it is zeroed, the tag
        // bytes included.
        for (int i = 12434; i < 12480; ++i)
            ASSERT_EQ(Bytes(rec)[i], t.kept ? Bytes(before)[i] : 0) << "byte " << i;
        // The bytes around the block are not touched.
        EXPECT_EQ(Bytes(rec)[12433], 0x11);
        EXPECT_EQ(Bytes(rec)[12480], 0x11);
    }
}
