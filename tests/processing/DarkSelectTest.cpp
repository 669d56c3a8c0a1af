/*
 * Checks how a standard dark frame or a dynamic dark signature is chosen for a camera, and what
 * that choice leaves in the record. The first tests take the pieces alone: file names, the nearest
 * exposure, tap levels and the block of levels stored over the frame's first samples. The
 * DarkSelection tests then run the selection on real files in a temporary folder. They share one
 * LXDarkContext that points at the fixture's record, camera and settings, so a test sets those
 * members, calls a selection function and reads the results from the same objects. Messages are
 * checked through m_dialogs or a swapped-in log target.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "CaptureCorrectFixtures.h"
#include "common/LXTestSupport.h"
#include "formats/files/LXFileError.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSafeWrite.h"
#include "formats/processing/LXDarkFrameIO.h"
#include "formats/processing/LXDarkSelect.h"
#include "ground/records/LXFolderListing.h"

TEST(DarkNames, BuiltFromSerialBinningIsoAndExposure)
{
    // The ISO is stored in hundreds, truncated, so 400 gives 4 and 50 gives 0. The exposure is
    // padded to at least five digits but not cut: 30 becomes 00030 and 123456 keeps its six
    // digits. The last argument picks the c ending over d.
    EXPECT_EQ(LXStandardDarkName("1234", 1, 400, 30, false), "1234_1_4_00030d.tif");
    EXPECT_EQ(LXStandardDarkName("1234", 2, 50, 123456, true), "1234_2_0_123456c.tif");
    EXPECT_EQ(LXDarkSignatureName("1234", 1, 400), "1234_1_4.ads");

    int bin = 0, iso = 0, exposure = 0;
    ASSERT_TRUE(LXParseDarkName("1234_1_4_00030d.tif", bin, iso, exposure));
    EXPECT_EQ(bin, 1);
    EXPECT_EQ(iso, 4);
    EXPECT_EQ(exposure, 30);
    // The serial may hold underscores itself, so the fields have to be counted from the end of the
    // name: A_B_2_2_01000D gives binning 2. The ending is accepted in upper case too.
    ASSERT_TRUE(LXParseDarkName("A_B_2_2_01000D.TIF", bin, iso, exposure));
    EXPECT_EQ(exposure, 1000);
    EXPECT_EQ(bin, 2);
    EXPECT_FALSE(LXParseDarkName("1234_x_4_00030d.tif", bin, iso, exposure)) << "binning not a number";
    EXPECT_FALSE(LXParseDarkName("flat_00030d.tif", bin, iso, exposure));
}

TEST(DarkNames, BestCandidateForAnExposure)
{
    struct Case {
        std::vector<const char*> names;
        int exposure;
        int want;
    };
    // The result is an index into the names, or -1. A dark qualifies within a quarter of its own
    // exposure: one of 1000 covers 750 to 1250. Measured by the exposure asked for, 750 would
    // allow only 187 and 1251 would be let in by 312.
    const Case cases[] = {
        {{"S_1_4_01000d.tif"}, 749, -1},
        {{"S_1_4_01000d.tif"}, 750, 0},
        {{"S_1_4_01000d.tif"}, 1000, 0},
        {{"S_1_4_01000d.tif"}, 1250, 0},
        {{"S_1_4_01000d.tif"}, 1251, -1},
        {{"S_1_4_00040d.tif"}, 70, 0},      // 30 away qualifies whatever the exposure
        {{"S_1_4_00040d.tif"}, 71, -1},
        {{"S_1_4_00040d.tif"}, 10, 0},
        {{"S_1_4_00900d.tif", "S_1_4_01100d.tif"}, 1000, 0},   // equal distance: the earlier
        {{"S_1_4_00900d.tif", "S_1_4_01050d.tif"}, 1000, 1},
        {{"S_1_2_01000d.tif", "S_2_4_01000d.tif", "S_1_4_01000d.tif"}, 1000, 2},  // ISO, binning
        {{"S_1_4_junkd.tif", "S_1_4_01000d.tif"}, 1000, 1},
    };
    for (const Case& c : cases) {
        wxArrayString names;
        for (const char* n : c.names)
            names.Add(n);
        EXPECT_EQ(LXBestDarkCandidate(names, 400, 1, c.exposure), c.want)
            << c.names.front() << " at " << c.exposure;
    }
}

TEST(DarkTaps, LevelsPerTapSlot)
{
    // 8 x 4 image, 2 x 2 taps of 4 x 2 samples: levels 10, 20, 30, 40.
    std::vector<std::uint16_t> s(32);
    // x / 4 and y / 2 are the tap's column and row, so the slots come out in row order: top left
    // 10, top right 20, bottom left 30, bottom right 40.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            s[static_cast<std::size_t>(y * 8 + x)] = static_cast<std::uint16_t>(10 + 10 * (x / 4) + 20 * (y / 2));
    s[0] = 14;  // the slot's mean is truncated: (14 + 7 x 10) / 8 = 10
    std::int16_t levels[17];
    ASSERT_TRUE(LXComputeTapLevels(s.data(), s.size(), 0, 8, 8, 4, 2, 2, levels));
    EXPECT_EQ(levels[1], 10);
    EXPECT_EQ(levels[2], 20);
    EXPECT_EQ(levels[3], 30);
    EXPECT_EQ(levels[4], 40);
    EXPECT_EQ(levels[5], 1) << "a slot outside the taps";
    EXPECT_EQ(levels[16], 1);
    // (10 + 20 + 30 + 40) / 4 = 25; counting the twelve unused slots, which hold 1, would give 112
    // / 16 = 7.
    EXPECT_EQ(levels[0], 25) << "mean of the filled slots only";

    // 3 taps across 8 columns: 2 columns per tap, the rest of the row is left out.
    ASSERT_TRUE(LXComputeTapLevels(s.data(), s.size(), 0, 8, 8, 4, 3, 1, levels));
    EXPECT_EQ(levels[3], (20 * 4 + 40 * 4) / 8);

    struct Bad {
        int tapsX, tapsY;
        std::size_t count;
    };
    // Refused are a zero tap count, more than 16 slots in all (17 x 1, and 4 x 5 = 20) and a
    // buffer one sample short of 8 x 4.
    for (const Bad& b : {Bad{0, 1, 32}, Bad{1, 0, 32}, Bad{17, 1, 32}, Bad{4, 5, 32}, Bad{2, 2, 31}}) {
        std::fill(levels, levels + 17, std::int16_t(-7));
        EXPECT_FALSE(LXComputeTapLevels(s.data(), b.count, 0, 8, 8, 4, b.tapsX, b.tapsY, levels))
            << b.tapsX << "x" << b.tapsY << " over " << b.count;
        EXPECT_EQ(levels[0], -7);
    }
}

TEST(DarkBlock, RecognisedByItsMark)
{
    std::vector<std::uint16_t> s(64, 0);
    LXDarkBlock block;
    EXPECT_FALSE(LXReadDarkBlock(s.data(), s.size(), block));
    // The mark lies at byte 68, where sample 34 starts. The black level comes from sample 0, so
    // the block shares its memory with the frame's first samples.
    std::memcpy(reinterpret_cast<char*>(s.data()) + 68, "ZEPH", 4);
    s[0] = 77;
    EXPECT_TRUE(LXReadDarkBlock(s.data(), s.size(), block));
    EXPECT_EQ(block.blackLevel, 77);
    // The mark still lies within 63 samples, so this refusal comes from the length: a block needs
    // 64 samples.
    EXPECT_FALSE(LXReadDarkBlock(s.data(), 63, block));
}

namespace {

class DarkSelection : public LXTempDirTest {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        folder = TempPath("ZP Data Files/1234");
        wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        camera.paramFolder = folder + "/";
        camera.serial = "1234";
        camera.sensorCode = "K9";
        camera.width = 16;
        camera.height = 8;
        camera.largeWidth = 20;
        camera.largeHeight = 10;
        camera.tapsX = 2;
        camera.tapsY = 2;
        camera.exposure = 1000;
        rec = PMTRS_STX{};
        rec.siCameraIso = 400;
        rec.siCameraHbin = 1;
        // The context holds pointers, so later changes to rec, camera and settings reach the code
        // under test without setting it up again, and these members must outlive the calls made
        // through ctx.
        ctx.params = &rec;
        ctx.camera = &camera;
        ctx.settings = &settings;
        ctx.io = &io;
        ctx.listFiles = [](const wxString& f, const wxString& p, const wxString& t, wxArrayString& n) {
            return LXListFilesContaining(f, p, t, n);
        };
        ctx.now = [] { return std::int32_t(1700000000); };
    }
    // A dark of 16 x 8 samples: taps at 10, 20 (top) and 30, 40 (bottom), plus delta.
    void WriteDark(const wxString& name, int delta = 0, int w = 16, int h = 8)
    {
        LXGreyFrame f;
        f.width = static_cast<std::uint32_t>(w);
        f.height = static_cast<std::uint32_t>(h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                f.samples.push_back(static_cast<std::uint16_t>(10 + 10 * (x / (w / 2)) + 20 * (y / (h / 2)) + delta));
        wxString error;
        ASSERT_TRUE(io.WriteFrame(folder + "/" + name, f, error)) << error;
    }
    LXGreyFrame ReadBack(const wxString& name)
    {
        LXGreyFrame f;
        wxString error;
        EXPECT_TRUE(io.ReadFrame(folder + "/" + name, f, error)) << error;
        return f;
    }

    wxString folder;
    LXDarkCamera camera;
    LXDarkSettings settings;
    PMTRS_STX rec{};
    LXTiffFrameIO io;
    LXDarkContext ctx;
};

}  // namespace

TEST_F(DarkSelection, FirstSelectionWritesTheBlockLaterOnesReadIt)
{
    WriteDark("1234_1_4_01000d.tif");
    LXStoreNarrow(rec.achFileCorDark, "1234_1_4_01000d.tif");
    rec.darkTime = 55;
    SelectStandardDark(ctx);
    EXPECT_EQ(rec.siLit4095LvlDark, 25);
    EXPECT_EQ(rec.siLit4095LvlDarkQ[0], 10);
    EXPECT_EQ(rec.siLit4095LvlDarkQ[1], 20);
    EXPECT_EQ(rec.siLit4095LvlDarkQ[2], 30);
    EXPECT_EQ(rec.siLit4095LvlDarkQ[3], 40);
    EXPECT_EQ(rec.siLit4095LvlDarkQ[4], 1);
    EXPECT_EQ(rec.darkTime, 0) << "a dark read from file has dark time 0";
    EXPECT_TRUE(camera.darkFrame.empty()) << "the frame is released";
    EXPECT_FALSE(wxFileName::FileExists(folder + "/1234_1_4_01000d.tif.tmp"));

    LXKeepTestFile(folder + "/1234_1_4_01000d.tif", "dark_with_level_block.tif");
    LXGreyFrame f = ReadBack("1234_1_4_01000d.tif");
    ASSERT_EQ(f.samples.size(), 128u);
    LXDarkBlock block;
    // Selecting has rewritten the file: the block now covers the first samples, so the tap levels
    // can no longer be worked out from the whole picture and have to be read from the block. Its
    // tapLevels start at index 0, while LXComputeTapLevels puts the first tap at 1.
    ASSERT_TRUE(LXReadDarkBlock(f.samples.data(), f.samples.size(), block));
    EXPECT_EQ(block.blackLevel, 25);
    EXPECT_EQ(block.tapLevels[3], 40);
    EXPECT_STREQ(block.name, "1234_1_4_01000d.tif");

    // The block now in the file gives the levels, whatever the samples after it say.
    f.samples[100] = 4000;
    // The samples would not give these values, so finding them in the record proves that they came
    // from the block: 11 instead of 10, and a dark time other than 0.
    block.darkTime = 1234567;
    block.tapLevels[0] = 11;
    std::memcpy(f.samples.data(), &block, sizeof block);
    wxString error;
    ASSERT_TRUE(io.WriteFrame(folder + "/1234_1_4_01000d.tif", f, error));
    SelectStandardDark(ctx);
    EXPECT_EQ(rec.siLit4095LvlDarkQ[0], 11);
    EXPECT_EQ(rec.darkTime, 1234567);
}

TEST_F(DarkSelection, FreshDarkGetsTheClockAndSingleTapKeepsItsSamples)
{
    camera.tapsX = camera.tapsY = 1;
    camera.darkFrame.assign(128, 0);
    // Sample i holds 100 + i, so an expected level names the sample it came from: 100 is sample 0
    // and 102 is sample 2. The mean of the frame would be 163, which shows that with one tap no
    // averaging takes place.
    for (std::size_t i = 0; i < 128; ++i)
        camera.darkFrame[i] = static_cast<std::uint16_t>(100 + i);
    LXStoreNarrow(rec.achFileCorDark, "1234_1_4_01000d.tif");
    ASSERT_TRUE(LoadStandardDark(ctx, false));
    EXPECT_EQ(rec.darkTime, 1700000000);
    EXPECT_EQ(rec.siLit4095LvlDark, 100);
    EXPECT_EQ(rec.siLit4095LvlDarkQ[0], 100) << "the first tap takes sample 0";
    EXPECT_EQ(rec.siLit4095LvlDarkQ[1], 102);
    EXPECT_EQ(camera.darkFrame.size(), 128u) << "a captured dark stays with the camera";
    LXDarkBlock block;
    ASSERT_TRUE(LXReadDarkBlock(camera.darkFrame.data(), camera.darkFrame.size(), block));
    EXPECT_EQ(block.darkTime, 1700000000);

    for (const auto& taps : {std::pair{17, 1}, std::pair{0, 1}, std::pair{1, 0}, std::pair{4, 5}}) {
        camera.tapsX = taps.first;
        camera.tapsY = taps.second;
        camera.darkFrame.assign(128, 5);
        rec.siLit4095LvlDark = -3;
        EXPECT_FALSE(LoadStandardDark(ctx, false)) << taps.first << "x" << taps.second;
        EXPECT_EQ(rec.siLit4095LvlDark, -3) << "a refused record keeps its levels";
    }
}

TEST_F(DarkSelection, NamesThatCannotBeUsed)
{
    // The field names a signature here, not a standard dark, so the selection clears it together
    // with the dark time; starting from 9 makes that reset visible.
    LXStoreNarrow(rec.achFileCorDark, "1234_1_4.ads");
    rec.darkTime = 9;
    SelectStandardDark(ctx);
    EXPECT_EQ(rec.achFileCorDark[0], 0);
    EXPECT_EQ(rec.darkTime, 0);

    // A dark never captured is dropped without a word (a fresh camera names one before it has
    // any); a dark that is there but unreadable is told.
    struct Case {
        const char* name;
        bool present;
    } cases[] = {{"1234_1_4_00500d.tif", false}, {"1234_1_4_00600d.tif", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stream is a temporary, so the text is flushed and the file closed at the end of this
        // statement, before the selection opens it.
        if (c.present)
            std::ofstream((folder + "/" + c.name).utf8_string()) << "not a picture";
        wxLogBuffer* buffer = new wxLogBuffer;
        wxLog* previous = wxLog::SetActiveTarget(buffer);
        LXStoreNarrow(rec.achFileCorDark, c.name);
        rec.darkTime = 9;
        SelectStandardDark(ctx);
        const wxString logged = buffer->GetBuffer();
        // The earlier target goes back before the buffer is deleted, or wxLog would keep a pointer
        // to freed memory. The text has to be copied out before that too.
        wxLog::SetActiveTarget(previous);
        delete buffer;
        EXPECT_EQ(rec.achFileCorDark[0], 0);
        EXPECT_EQ(rec.darkTime, 0);
        EXPECT_EQ(logged.Contains(c.name), c.present) << logged;
    }

    // With clamping on capture the full-frame dark ending in "c.tif" is opened.
    settings.clampOnCapture = 1;
    // Written in the large size of 20 x 10 instead of 16 x 8. The record names the d form; the
    // selection turns it into the c form and leaves that name in the record.
    WriteDark("1234_1_4_01000c.tif", 0, 20, 10);
    LXStoreNarrow(rec.achFileCorDark, "1234_1_4_01000d.tif");
    SelectStandardDark(ctx);
    EXPECT_EQ(LXLoadNarrow(rec.achFileCorDark), "1234_1_4_01000c.tif");
    EXPECT_NE(rec.siLit4095LvlDark, 0);
}

TEST_F(DarkSelection, FindLatestDarkFileStoresAndSelects)
{
    // At 1000 the 700 dark is 300 away, over its limit of 175, and the 1100 dark is 100 away,
    // within 275. The two files at exactly 1000 are ruled out by ISO 2 and by the c ending. The
    // deltas tell the files apart: 10 + 5 = 15 in the first tap means the 1100 dark was loaded.
    WriteDark("1234_1_4_00700d.tif", 0);
    WriteDark("1234_1_4_01100d.tif", 5);
    WriteDark("1234_1_2_01000d.tif", 100);
    WriteDark("1234_1_4_01000c.tif", 200);
    camera.exposure = 1000;
    wxString name;
    ASSERT_TRUE(FindLatestDarkFile(ctx, name, false));
    EXPECT_EQ(name, "1234_1_4_01100d.tif");
    EXPECT_EQ(rec.achFileCorDark[0], 0) << "store false only reports";
    ASSERT_TRUE(FindLatestDarkFile(ctx, name, true));
    EXPECT_EQ(LXLoadNarrow(rec.achFileCorDark), "1234_1_4_01100d.tif");
    EXPECT_EQ(rec.siLit4095LvlDarkQ[0], 15) << "the found dark is selected";

    // This is 400 away from the 1100 dark, beyond its 275. A miss also empties the name, so the
    // earlier find cannot be taken for a new one.
    camera.exposure = 1500;
    EXPECT_FALSE(FindLatestDarkFile(ctx, name, true));
    EXPECT_TRUE(name.empty());
    ctx.params = nullptr;
    EXPECT_FALSE(FindLatestDarkFile(ctx, name, true));
}

TEST_F(DarkSelection, DynamicDarkFallsBackWithoutASignature)
{
    WriteDark("1234_1_4_01000d.tif");
    LXStoreNarrow(rec.achFileCorDark, "1234_1_4_01000d.tif");
    camera.sensorCode = "K0";
    camera.largeSensor = 0;
    settings.dynamicDark = 1;
    int offered = 0;
    // The callback returns false and leaves no signature file, so the selection has to go on
    // without one. The counter shows that the offer is made just once.
    ctx.captureSignature = [&] { ++offered; return false; };
    int refreshed = 0;
    ctx.refreshPanes = [&] { ++refreshed; };
    EXPECT_TRUE(SelectDarkSignature(ctx));
    EXPECT_EQ(settings.dynamicDark, 1) << "K0 keeps the dynamic choice without the large-sensor flag";
    EXPECT_EQ(offered, 1);
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(rec.darkDynamic, 0) << "falls back to the standard dark";
    EXPECT_EQ(rec.siLit4095LvlDark, 25);
    // One message, saying that the standard dark is used; nothing claims that captures are
    // refused.
    const wxString fallback =
        "Lorvex did not find a calibration signature for the attached camera.\n"
        "Until one exists, captures are corrected with the standard dark frame.\n"
        "Please select Capture Dynamic Signature from Capture menu.";
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "Dynamic Dark");
    EXPECT_EQ(m_dialogs.Requests()[0].text, fallback);

    // Without the offer to capture, the same single message.
    m_dialogs.Clear();
    rec.darkDynamic = 1;
    EXPECT_TRUE(SelectDynamicDark(ctx, false));
    EXPECT_EQ(rec.darkDynamic, 0);
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "Dynamic Dark");
    EXPECT_EQ(m_dialogs.Requests()[0].text, fallback);
    EXPECT_EQ(refreshed, 2);

    camera.sensorCode = "K746";
    camera.largeSensor = 1;
    settings.dynamicDark = 1;
    m_dialogs.Clear();
    EXPECT_TRUE(SelectDarkSignature(ctx));
    EXPECT_EQ(settings.dynamicDark, 0) << "K746 uses the standard dark";
    EXPECT_TRUE(m_dialogs.Requests().empty());
}

// Without a signature the captures fall back on the standard dark frame only where the camera's
// folder holds the one its record names (in the form the clamping asks for); the box says what
// they fall back on, and the prediction the start's question makes agrees with the selection.
TEST_F(DarkSelection, TheMissingSignatureBoxSaysWhatTheCapturesFallBackOn)
{
    struct Case {
        const char* name;
        const char* sensor;
        const char* file;   // written in the camera's folder; null: none
        const char* named;  // the record's dark name
        bool clamp;
        bool standardDark;
        const char* said;
    };
    const Case cases[] = {
        {"dark there", "K0", "1234_1_4_01000d.tif", "1234_1_4_01000d.tif", false, true,
         "captures are corrected with the standard dark frame."},
        {"dark named, file missing", "K0", nullptr, "1234_1_4_01000d.tif", false, false,
         "captures are not dark-corrected\n(there is no standard dark frame either)."},
        {"K4 without a dark", "K4", nullptr, "", false, false,
         "captures are corrected with the dark level of the sensor's masked columns\n(there is no standard dark "
         "frame either)."},
        {"record names the signature", "K0", nullptr, "1234_1_4.ads", false, false,
         "(there is no standard dark frame either)."},
        {"clamping takes the c form", "K0", "1234_1_4_01000c.tif", "1234_1_4_01000d.tif", true, true,
         "captures are corrected with the standard dark frame."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Files of earlier cases stay in the folder, and one left behind would turn a missing dark
        // into a present one.
        for (const char* stale : {"1234_1_4_01000d.tif", "1234_1_4_01000c.tif"})
            wxRemoveFile(folder + "/" + stale);
        if (c.file != nullptr)
            WriteDark(c.file, 0, camera.width, camera.height);
        camera.sensorCode = c.sensor;
        settings.clampOnCapture = c.clamp ? 1 : 0;
        settings.dynamicDark = 1;
        settings.dynamicDarkName.clear();
        // Assigning into rec keeps its address, so ctx.params stays valid; the fresh record drops
        // the name and levels of the case before.
        rec = PMTRS_STX{};
        rec.siCameraIso = 400;
        rec.siCameraHbin = 1;
        LXStoreNarrow(rec.achFileCorDark, c.named);
        // Asked before the selection, which empties the dark name in the record when there is no
        // dark to use; afterwards the prediction would no longer work from the same input.
        EXPECT_EQ(LXHasStandardDark(ctx), c.standardDark);
        m_dialogs.Clear();
        EXPECT_TRUE(SelectDynamicDark(ctx, false));
        EXPECT_EQ(rec.achFileCorDark[0] != 0, c.standardDark) << "the dark the captures take";
        ASSERT_EQ(m_dialogs.Requests().size(), 1u);
        EXPECT_TRUE(m_dialogs.Requests()[0].text.Contains(c.said)) << m_dialogs.Requests()[0].text;
    }
    settings.clampOnCapture = 0;
}

TEST_F(DarkSelection, SignatureThatFailsToLoad)
{
    camera.sensorCode = "K0";
    settings.dynamicDark = 1;
    std::FILE* f = std::fopen((folder + "/1234_1_4.ads").fn_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a signature", f);
    std::fclose(f);

    // Already registered under this name: nothing is loaded.
    settings.dynamicDarkName = "1234_1_4.ads";
    EXPECT_TRUE(SelectDynamicDark(ctx, true));
    EXPECT_TRUE(m_dialogs.Requests().empty());

    // Without the registered name the bad file is really opened. Two boxes follow, one on loading
    // and then one on reading. A failed load must leave the name empty, or the next selection
    // would take the signature as already registered.
    settings.dynamicDarkName.clear();
    EXPECT_FALSE(SelectDarkSignature(ctx));
    ASSERT_EQ(m_dialogs.Requests().size(), 2u);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "Dark Correct file");
    EXPECT_TRUE(m_dialogs.Requests()[0].text.StartsWith("Error on loading dark signature: "));
    EXPECT_TRUE(m_dialogs.Requests()[0].text.EndsWith(
        "Error:  there was a problem opening, reading, or writing a file."));
    EXPECT_TRUE(m_dialogs.Requests()[1].text.StartsWith("Error on reading dynamic dark: "));
    EXPECT_EQ(LoadDynamicDark(ctx), 2);
    EXPECT_TRUE(settings.dynamicDarkName.empty());
}

TEST_F(DarkSelection, ReplacingAFileNeverLosesTheOldOne)
{
    const wxString path = folder + "/keep.tif";
    WriteDark("keep.tif", 3);
    LXGreyFrame f;
    f.width = 2;
    f.height = 1;
    f.samples = {1, 2};
    wxString error;
    // The disk is full when the new file is to be put in place: the write fails and the old
    // file stays whole.
    LXSetWriteFaultInjector([&](const wxString& target) { return target == path ? ENOSPC : 0; });
    // Only EXPECT is used until the injector is cleared: a failing ASSERT would return early and
    // leave behind a callback that refers to the local path.
    EXPECT_FALSE(io.WriteFrame(path, f, error));
    LXSetWriteFaultInjector(nullptr);
    EXPECT_FALSE(error.empty());
    LXGreyFrame back = ReadBack("keep.tif");
    EXPECT_EQ(back.width, 16u);
    // This is 10 in the first tap plus the delta of 3; the refused frame would have given 1.
    EXPECT_EQ(back.samples[0], 13);
    // A file one sample short of what its header claims is refused before the samples are
    // allocated.
    ASSERT_EQ(::truncate(path.fn_str(), static_cast<off_t>(wxFileName::GetSize(path).GetValue()) - 2), 0);
    EXPECT_FALSE(io.ReadFrame(path, back, error));
    EXPECT_NE(error.Find(LXFileErrorText(LXFE_FILE_SIZE)), wxNOT_FOUND) << error;
}

TEST_F(DarkSelection, PlainTiffIsReadableByOutsideTools)
{
    LX_REQUIRE_TOOL("tiffinfo");
    WriteDark("look.tif");
    const LXToolResult r = LXRunTool({"tiffinfo", (folder + "/look.tif").ToStdString()});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("Image Width: 16 Image Length: 8"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Bits/Sample: 16"), std::string::npos) << r.output;
}
