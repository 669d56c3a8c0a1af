// The safe header update: values that fit their slots are written in place and read back; values
// that need room go through a copy that replaces the file. Every failure leaves the file, and the
// picture's records, as they were.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <wx/dir.h>

#include "LXFileTestUtil.h"
#include "common/LXTestSupport.h"
#include "ground/platform/LXFileOps.h"
#include "ground/platform/LXSafeWrite.h"
#include "ground/platform/LXSystem.h"
#include "ground/records/LXFileSettings.h"
#include "ground/records/LXPictureRecords.h"
#include "ground/records/PMTRS_STX.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXHeaderUpdate.h"
#include "formats/files/LXTiffReader.h"
#include "formats/files/LXTiffUpdate.h"
#include "formats/files/LXTiffWriter.h"

namespace {

ino_t InodeOf(const wxString& path)
{
    struct stat st {};
    return ::stat(path.fn_str(), &st) == 0 ? st.st_ino : 0;
}

int LeftoversIn(const wxString& folder)
{
    int n = 0;
    wxDir dir(folder);
    wxString name;
    for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN); more; more = dir.GetNext(&name))
        n += LXIsWriteLeftover(name) ? 1 : 0;
    return n;
}

// A raw picture of our own writer (a DNG of 16-bit samples in lossless-JPEG tiles).
struct RawDng {
    LXpicture picture;
    std::vector<std::uint16_t> samples;
    RawDng(const wxString& path, int w, int h)
    {
        LXheader& header = picture.m_header;
        header.Init(static_cast<std::int16_t>(w), static_cast<std::int16_t>(h));
        header.m_compression = 7;
        header.m_params = LXNewParams();
        header.m_params->siCameraHbin = 1;
        header.m_params->siCameraVbin = 1;
        header.m_params->a2ptypeUnitMosaic[1][1] = 3;
        header.m_settingsSize = kLXfileSettingsSize;
        header.m_fileSettings.versionMark = 1;
        EXPECT_TRUE(LXNamePicture(picture, path));
        samples.resize(static_cast<std::size_t>(w) * h);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::uint16_t>((i * 37) % 4096);
    }
    LXFileError Write()
    {
        LXtiffWriter w(picture.m_header, samples.data(), false);
        const wxString path = wxString::FromUTF8(picture.m_path);
        LXFileError rc = w.WriteHeader(path);
        return rc ? rc : w.WritePicture(path, nullptr, false);
    }
};

// Makes the 37408 slot of a written file the 1,086 bytes of older files (the count of its entry).
void ShrinkSettingsSlot(const wxString& path)
{
    std::vector<std::uint8_t> bytes = LXReadWholeFile(path);
    LXTestTiff t;
    ASSERT_TRUE(t.Parse(bytes));
    std::size_t index = 0;
    while (index < t.tags.size() && t.tags[index].tag != 37408)
        ++index;
    ASSERT_LT(index, t.tags.size());
    bytes[10 + 12 * index + 4] = 1086 & 0xFF;
    bytes[10 + 12 * index + 5] = 1086 >> 8;
    LXWriteWholeFile(path, bytes);
}

// A 16 x 8 16-bit grey ".zep" of an older version: no parameter record (tag 37407), no settings.
std::vector<std::uint8_t> OlderZep()
{
    TiffBuilder t;
    t.Short(256, 16);
    t.Short(257, 8);
    t.Short(258, 16);
    t.Short(259, 1);
    t.Short(262, 1);
    t.StripOffsets({0});
    t.Short(274, 1);
    t.Short(277, 1);
    t.Short(278, 8);
    t.Long(279, 16 * 8 * 2);
    for (int i = 0; i < 16 * 8; ++i) {
        t.pixels.push_back(static_cast<std::uint8_t>(i));
        t.pixels.push_back(static_cast<std::uint8_t>(i >> 4));
    }
    return t.Build();
}

std::vector<std::uint16_t> OurSamples(const wxString& path, std::size_t count)
{
    LXheader h;
    LXtiffReader reader(path);
    const LXFileError rc = reader.ReadHeader(h);
    EXPECT_TRUE(rc == LXFE_OK || rc == LXFE_FOREIGN_DNG) << rc;
    std::vector<std::uint16_t> s(count);
    EXPECT_EQ(reader.ReadSamples(s.data(), s.size() * 2), LXFE_OK);
    return s;
}

class HeaderUpdateTest : public LXTempDirTest {
protected:
    void TearDown() override
    {
        LXSetWriteFaultInjector({});
        LXSetFreeDiskProvider({});
        LXSetRenameProvider({});
        LXTempDirTest::TearDown();
    }
};

TEST(HeaderEdit, AppendsAtEvenPositionsBehindTheFile)
{
    LXHeaderEdit edit(101);
    edit.Put(8, {1, 2});
    EXPECT_FALSE(edit.Grows());
    EXPECT_EQ(edit.Append({1, 2, 3}), 102);  // one padding byte for the odd size
    EXPECT_EQ(edit.Append({4}), 106);
    EXPECT_TRUE(edit.Grows());
    EXPECT_EQ(edit.NewSize(), 107);
}

// Each road of the update, with and without a fault: a fault leaves the file byte for byte and
// the record as they were, and no temporary file behind; a road that needs no room (in place)
// is not stopped by a full disk or a rename that would fail.
TEST_F(HeaderUpdateTest, EveryFaultLeavesFileAndRecordAsTheyWere)
{
    enum Fault { kNone, kTorn, kPartWay, kDiskFull, kReadOnly, kRenameFails };
    struct Road {
        const char* name;
        bool grows;
        bool oneWrite;                // a single write: a fault from the second write on misses it
        std::int32_t settingsSize;    // the record's settings size before the update
        // Prepares the file and returns the update to run (true when it reports success).
        std::function<std::function<bool()>(const wxString&, RawDng&)> make;
    };
    const std::int32_t full = static_cast<std::int32_t>(kLXfileSettingsSize);
    const Road roads[] = {
        // UpdateZephParam writes the whole settings record whatever the size says, and sets the
        // size only when it succeeded.
        {"records in place", false, false, 0,
         [](const wxString&, RawDng& raw) {
             return std::function<bool()>([&raw] {
                 LXtiffFile f;
                 return UpdateZephParam(f, &raw.picture) == LXFE_OK;
             });
         }},
        {"records in an older file's smaller slot", true, false, 0,
         [](const wxString& path, RawDng& raw) {
             ShrinkSettingsSlot(path);
             return std::function<bool()>([&raw] {
                 LXtiffFile f;
                 return UpdateZephParam(f, &raw.picture) == LXFE_OK;
             });
         }},
        {"header fields in place", false, false, full,
         [](const wxString& path, RawDng& raw) {
             return std::function<bool()>([path, &raw] { return UpdateFileHeader(path, &raw.picture.m_header) == LXFE_OK; });
         }},
        {"header of an older file's smaller slot", true, false, full,
         [](const wxString& path, RawDng& raw) {
             ShrinkSettingsSlot(path);
             return std::function<bool()>([&raw] {
                 LXFile services("", "", "", 128, 512, 0);
                 return services.UpdateHeader(&raw.picture) == LXFE_OK;
             });
         }},
        {"orientation in place", false, true, full,
         [](const wxString& path, RawDng&) {
             return std::function<bool()>([path] { return SetTiffOrientation(path, 6) == 0; });
         }},
        {"orientation in a new directory", true, false, full,
         [](const wxString& path, RawDng&) {
             // A plain TIFF without an Orientation entry, at the picture's path.
             TiffBuilder t;
             t.Short(256, 4);
             t.Short(257, 2);
             t.Short(258, 8);
             t.Short(262, 1);
             t.StripOffsets({0});
             t.Short(277, 1);
             t.Short(278, 2);
             t.Long(279, 8);
             t.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
             LXWriteWholeFile(path, t.Build());
             return std::function<bool()>([path] { return SetTiffOrientation(path, 6) == 1; });
         }},
    };
    const struct {
        const char* name;
        Fault fault;
    } faults[] = {{"no fault", kNone},
                  {"the first write is cut short", kTorn},
                  {"a later write fails", kPartWay},
                  {"the disk is full", kDiskFull},
                  {"the file is read-only", kReadOnly},
                  {"the rename fails", kRenameFails}};

    int n = 0;
    for (const Road& road : roads) {
        for (const auto& f : faults) {
            SCOPED_TRACE(std::string(road.name) + ", " + f.name);
            const wxString folder = TempPath(wxString::Format("case%d", n++));
            ASSERT_TRUE(wxMkdir(folder));
            const wxString path = folder + "/pic.dng";
            RawDng raw(path, 64, 32);
            ASSERT_EQ(raw.Write(), LXFE_OK);
            const std::function<bool()> update = road.make(path, raw);
            // New values for every road: records, orientation, crop.
            raw.picture.m_header.m_params->siDevelopFlip = 4;
            raw.picture.m_header.m_orientation = 2;
            raw.picture.m_header.m_cropX = 4;
            reinterpret_cast<std::uint8_t*>(&raw.picture.m_header.m_fileSettings)[300] = 0x5A;
            raw.picture.m_header.m_settingsSize = road.settingsSize;

            const std::vector<std::uint8_t> before = LXReadWholeFile(path);
            const ino_t inode = InodeOf(path);
            int calls = 0;
            switch (f.fault) {
            case kNone: break;
            case kTorn: LXSetWriteFaultInjector([](const wxString&) { return EIO; }); break;
            case kPartWay:
                // The first write goes through; the next one is cut short.
                LXSetWriteFaultInjector([&calls](const wxString&) { return ++calls >= 2 ? EIO : 0; });
                break;
            case kDiskFull: LXSetFreeDiskProvider([](const wxString&) { return std::uint64_t{0}; }); break;
            case kReadOnly: ASSERT_EQ(::chmod(path.fn_str(), 0444), 0); break;
            case kRenameFails:
                LXSetRenameProvider([](const wxString&, const wxString&) { return EIO; });
                break;
            }
            const bool ok = update();
            LXSetWriteFaultInjector({});
            LXSetFreeDiskProvider({});
            LXSetRenameProvider({});
            ::chmod(path.fn_str(), 0644);

            // The in-place roads need neither room nor a rename; the orientation road in place
            // makes a single write, which the part-way fault cuts.
            const bool mustSucceed = f.fault == kNone || (!road.grows && (f.fault == kDiskFull || f.fault == kRenameFails)) ||
                                     (road.oneWrite && f.fault == kPartWay);
            EXPECT_EQ(ok, mustSucceed);
            EXPECT_EQ(LeftoversIn(folder), 0);
            const std::vector<std::uint8_t> after = LXReadWholeFile(path);
            if (!ok) {
                EXPECT_TRUE(after == before) << "the file changed";
                EXPECT_EQ(InodeOf(path), inode);
                EXPECT_EQ(LXField(raw.picture.m_header.m_settingsSize), road.settingsSize);
                continue;
            }
            // In place: same file, same size; with room: a new file that only grew.
            if (road.grows) {
                EXPECT_NE(InodeOf(path), inode);
                EXPECT_GT(after.size(), before.size());
            } else {
                EXPECT_EQ(InodeOf(path), inode);
                EXPECT_EQ(after.size(), before.size());
            }
            if (std::string(road.name).rfind("orientation", 0) == 0) {
                LXTestTiff t;
                ASSERT_TRUE(t.Parse(after));
                EXPECT_EQ(t.Value(274), 6u);
                continue;
            }
            LXheader back;
            LXtiffReader reader(path);
            ASSERT_EQ(reader.ReadHeader(back), LXFE_OK);
            EXPECT_EQ(LXField(back.m_params->siDevelopFlip), 4);
            EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&back.m_fileSettings)[300], 0x5A);
            EXPECT_EQ(OurSamples(path, raw.samples.size()), raw.samples);
        }
    }
}

// Values the file holds already are not written again (no write, no flush); a changed value
// makes one write, of the block that holds it.
TEST_F(HeaderUpdateTest, OnlyTheBlocksThatChangeAreWritten)
{
    const wxString path = TempPath("same.dng");
    RawDng raw(path, 64, 32);
    ASSERT_EQ(raw.Write(), LXFE_OK);
    LXtiffFile f;
    ASSERT_EQ(UpdateZephParam(f, &raw.picture), LXFE_OK);
    const std::vector<std::uint8_t> before = LXReadWholeFile(path);
    int writes = 0;
    LXSetWriteFaultInjector([&writes](const wxString&) {
        ++writes;
        return EIO;
    });
    EXPECT_EQ(UpdateZephParam(f, &raw.picture), LXFE_OK);
    EXPECT_EQ(writes, 0);
    raw.picture.m_header.m_params->wBalanceX = 9;
    EXPECT_EQ(UpdateZephParam(f, &raw.picture), LXFE_HEADER_WRITE);
    EXPECT_EQ(writes, 1);
    LXSetWriteFaultInjector({});
    EXPECT_TRUE(LXReadWholeFile(path) == before) << "the failed write was undone";
}

// A record that outgrows its slot lands behind the file; the picture data and every other value
// stay where they were, and outside readers find a sound file with the old samples.
TEST_F(HeaderUpdateTest, AGrownRecordKeepsThePictureAndPassesOutsideReaders)
{
    LX_REQUIRE_TOOL("tiffinfo");
    LX_REQUIRE_TOOL("exiftool");
    LX_REQUIRE_TOOL("unprocessed_raw");
    const wxString path = TempPath("older.dng");
    RawDng raw(path, 128, 64);
    ASSERT_EQ(raw.Write(), LXFE_OK);
    ShrinkSettingsSlot(path);
    const std::vector<std::uint8_t> before = LXReadWholeFile(path);
    auto warnings = [](const wxString& p) {
        const LXToolResult r = LXRunTool({"exiftool", "-validate", "-warning", "-a", std::string(p.utf8_str())});
        std::string out;
        for (std::size_t at = 0; (at = r.output.find("Warning", at)) != std::string::npos; ++at)
            out += r.output.substr(at, r.output.find('\n', at) - at) + "\n";
        return out;
    };
    const std::string warningsBefore = warnings(path);
    // unprocessed_raw writes the samples to "<file>.pgm".
    ASSERT_EQ(LXRunTool({"unprocessed_raw", std::string(path.utf8_str())}).exitCode, 0);
    const std::vector<std::uint8_t> pgm = LXReadWholeFile(path + ".pgm");
    ASSERT_FALSE(pgm.empty());

    std::memcpy(raw.picture.m_header.m_fileSettings.lowresPath, "/pictures/low", 14);
    LXtiffFile f;
    ASSERT_EQ(UpdateZephParam(f, &raw.picture), LXFE_OK);
    EXPECT_EQ(LXField(raw.picture.m_header.m_settingsSize), static_cast<std::int32_t>(kLXfileSettingsSize));

    const std::vector<std::uint8_t> after = LXReadWholeFile(path);
    ASSERT_GE(after.size(), before.size() + kLXfileSettingsSize);
    LXTestTiff t;
    ASSERT_TRUE(t.Parse(after));
    const LXTestTag* settings = t.Find(37408);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->count, kLXfileSettingsSize);
    EXPECT_GE(settings->valuePosition, before.size());
    EXPECT_EQ(settings->valuePosition % 2, 0u);
    // Outside the 37408 entry and the parameter record's slot nothing of the old file changed.
    const std::size_t entry = 10 + 12 * static_cast<std::size_t>(settings - t.tags.data());
    const std::size_t paramAt = t.Find(37407)->valuePosition;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i] == after[i])
            continue;
        EXPECT_TRUE((i >= entry + 2 && i < entry + 12) || (i >= paramAt && i < paramAt + kPmtrsRecordSize)) << "byte " << i;
    }
    LXheader back;
    LXtiffReader reader(path);
    ASSERT_EQ(reader.ReadHeader(back), LXFE_OK);
    EXPECT_STREQ(back.m_fileSettings.lowresPath, "/pictures/low");

    const LXToolResult info = LXRunTool({"tiffinfo", std::string(path.utf8_str())});
    EXPECT_EQ(info.exitCode, 0) << info.output;
    EXPECT_EQ(warnings(path), warningsBefore);
    ASSERT_EQ(LXRunTool({"unprocessed_raw", std::string(path.utf8_str())}).exitCode, 0);
    EXPECT_EQ(LXReadWholeFile(path + ".pgm"), pgm);
    EXPECT_EQ(OurSamples(path, raw.samples.size()), raw.samples);
}

// An older ".zep" keeps its parameters in the maker's block and has no entry for the record:
// the record gets one in a new directory, so that the changed parameters are read back.
TEST_F(HeaderUpdateTest, AnOlderZepGainsItsParameterRecord)
{
    const wxString path = TempPath("Pic_0001.zep");
    LXWriteWholeFile(path, OlderZep());
    LXpicture picture;
    ASSERT_TRUE(LXNamePicture(picture, path));
    LXtiffReader first(path);
    ASSERT_EQ(first.ReadHeader(picture, picture.m_header), LXFE_OK);
    ASSERT_NE(LXField(picture.m_header.m_params), nullptr);
    picture.m_header.m_params->siDevelopFlip = 2;
    const std::vector<std::uint8_t> before = LXReadWholeFile(path);
    LXtiffFile f;
    ASSERT_EQ(UpdateZephParam(f, &picture), LXFE_OK);
    const std::vector<std::uint8_t> after = LXReadWholeFile(path);
    // Only the directory pointer changed in the old bytes.
    ASSERT_GT(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i] != after[i]) {
            EXPECT_TRUE(i >= 4 && i < 8) << "byte " << i;
        }
    }
    LXheader back;
    LXtiffReader reader(path);
    ASSERT_EQ(reader.ReadHeader(picture, back), LXFE_OK);
    EXPECT_EQ(LXField(back.m_params->siDevelopFlip), 2);
    std::vector<std::uint16_t> samples(16 * 8);
    ASSERT_EQ(reader.ReadSamples(samples.data(), samples.size() * 2), LXFE_OK);
    for (std::size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(samples[i], static_cast<std::uint16_t>((i & 0xFF) | ((i >> 4) << 8))) << i;
    if (LXHaveTool("tiffinfo")) {
        const LXToolResult r = LXRunTool({"tiffinfo", std::string(path.utf8_str())});
        EXPECT_EQ(r.exitCode, 0) << r.output;
    }
}

// An older ".zep" with the 1,086-byte settings block of its time and no parameter record: both
// records need room, and the new directory carries the settings entry that points at the moved
// block (a directory copied from the file's old entries pointed at the old block, and the new
// settings were lost while success was reported).
TEST_F(HeaderUpdateTest, AnOlderZepsMovedSettingsAndNewRecordShareTheNewDirectory)
{
    const wxString path = TempPath("Pic_0002.zep");
    std::vector<std::uint8_t> old;
    {
        TiffBuilder t;
        t.Short(256, 16);
        t.Short(257, 8);
        t.Short(258, 16);
        t.Short(259, 1);
        t.Short(262, 1);
        t.StripOffsets({0});
        t.Short(274, 1);
        t.Short(277, 1);
        t.Short(278, 8);
        t.Long(279, 16 * 8 * 2);
        t.Raw(37408, 7, 1086, std::vector<std::uint8_t>(1086, 0));
        for (int i = 0; i < 16 * 8; ++i) {
            t.pixels.push_back(static_cast<std::uint8_t>(i));
            t.pixels.push_back(static_cast<std::uint8_t>(i >> 4));
        }
        old = t.Build();
    }
    LXWriteWholeFile(path, old);
    LXpicture picture;
    ASSERT_TRUE(LXNamePicture(picture, path));
    LXtiffReader first(path);
    ASSERT_EQ(first.ReadHeader(picture, picture.m_header), LXFE_OK);
    ASSERT_NE(LXField(picture.m_header.m_params), nullptr);
    picture.m_header.m_params->siDevelopFlip = 2;
    reinterpret_cast<std::uint8_t*>(&picture.m_header.m_fileSettings)[300] = 0x5A;
    LXtiffFile f;
    ASSERT_EQ(UpdateZephParam(f, &picture), LXFE_OK);

    LXheader back;
    LXtiffReader reader(path);
    ASSERT_EQ(reader.ReadHeader(picture, back), LXFE_OK);
    EXPECT_EQ(LXField(back.m_params->siDevelopFlip), 2);
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&back.m_fileSettings)[300], 0x5A);
    LXTestTiff t;
    ASSERT_TRUE(t.Parse(LXReadWholeFile(path)));
    ASSERT_NE(t.Find(37408), nullptr);
    EXPECT_EQ(t.Find(37408)->count, kLXfileSettingsSize);
    if (LXHaveTool("tiffinfo")) {
        const LXToolResult r = LXRunTool({"tiffinfo", std::string(path.utf8_str())});
        EXPECT_EQ(r.exitCode, 0) << r.output;
    }
}

// A raw file of another program has no place for the record: nothing is written and the caller
// hears so, instead of a success that saved nothing.
TEST_F(HeaderUpdateTest, AForeignRawFileIsRefused)
{
    const wxString path = TempPath("foreign.dng");
    TiffBuilder t;
    t.Short(256, 4);
    t.Short(257, 2);
    t.Short(258, 16);
    t.Short(262, 32803);
    t.StripOffsets({0});
    t.Short(277, 1);
    t.Short(278, 2);
    t.Long(279, 16);
    t.Raw(50706, 1, 4, {1, 1, 0, 0});
    t.pixels.assign(16, 7);
    const std::vector<std::uint8_t> bytes = t.Build();
    LXWriteWholeFile(path, bytes);
    LXpicture picture;
    ASSERT_TRUE(LXNamePicture(picture, path));
    picture.m_header.m_params = LXNewParams();
    LXtiffFile f;
    EXPECT_EQ(UpdateZephParam(f, &picture), LXFE_FILE_TYPE);
    EXPECT_EQ(LXReadWholeFile(path), bytes);
}

// The header check writes through the same update: a failed write is the check's failure, with
// the file unchanged.
TEST_F(HeaderUpdateTest, CheckHeaderDifferencesLeavesAFileItCannotUpdate)
{
    const wxString path = TempPath("check.dng");
    RawDng raw(path, 64, 32);
    ASSERT_EQ(raw.Write(), LXFE_OK);
    // The picture's header as its file gives it, so that only the crop differs.
    LXtiffReader first(path);
    ASSERT_EQ(first.ReadHeader(raw.picture, raw.picture.m_header), LXFE_OK);
    raw.picture.m_header.m_cropX = 8;
    raw.picture.m_header.m_cropWidth = 56;  // the crop stays inside the picture
    const std::vector<std::uint8_t> before = LXReadWholeFile(path);
    LXSetWriteFaultInjector([](const wxString&) { return EIO; });
    EXPECT_EQ(CheckHeaderDifferences(&raw.picture), LXFE_FILE_DATA);
    LXSetWriteFaultInjector({});
    EXPECT_EQ(LXReadWholeFile(path), before);
    EXPECT_EQ(CheckHeaderDifferences(&raw.picture), 0);
    LXTestTiff t;
    ASSERT_TRUE(t.Parse(LXReadWholeFile(path)));
    EXPECT_EQ(t.Value(50719, 0), 8u);
}

// A plain TIFF whose directory has no Orientation entry: its records and its orientation go into
// one update, so the new directory's failure is the update's (it was only logged, with the
// records already written and success reported).
TEST_F(HeaderUpdateTest, APlainTiffsRecordsAndOrientationSucceedOrFailTogether)
{
    for (const bool renameFails : {false, true}) {
        SCOPED_TRACE(renameFails ? "the new directory cannot take the file's place" : "written");
        const wxString path = TempPath(renameFails ? "refused.tif" : "plain.tif");
        TiffBuilder t;
        Baseline(t, 4, 2, 1, 8);
        t.Raw(37407, 7, kPmtrsRecordSize, std::vector<std::uint8_t>(kPmtrsRecordSize, 0));
        t.Raw(37408, 7, kLXfileSettingsSize, std::vector<std::uint8_t>(kLXfileSettingsSize, 0));
        const std::vector<std::uint8_t> before = t.Build();
        LXWriteWholeFile(path, before);
        const ino_t inode = InodeOf(path);

        LXpicture picture;
        ASSERT_TRUE(LXNamePicture(picture, path));
        ASSERT_TRUE(picture.IsPlainTiff());
        LXheader& header = picture.m_header;
        header.m_params = LXNewParams();
        header.m_params->siDevelopFlip = 2;
        header.m_params->wBalanceX = 77;
        header.m_orientation = 2;  // a quarter turn clockwise: Orientation 6
        reinterpret_cast<std::uint8_t*>(&header.m_fileSettings)[10] = 0x42;
        header.m_settingsSize = 0;
        if (renameFails)
            LXSetRenameProvider([](const wxString&, const wxString&) { return EIO; });
        LXtiffFile f;
        const LXFileError rc = UpdateZephParam(f, &picture);
        LXSetRenameProvider({});
        EXPECT_EQ(LeftoversIn(TempPath("")), 0);
        if (renameFails) {
            EXPECT_NE(rc, LXFE_OK);
            EXPECT_TRUE(LXReadWholeFile(path) == before) << "the file changed";
            EXPECT_EQ(InodeOf(path), inode);
            EXPECT_EQ(LXField(header.m_settingsSize), 0);
            continue;
        }
        ASSERT_EQ(rc, LXFE_OK);
        EXPECT_EQ(LXField(header.m_settingsSize), static_cast<std::int32_t>(kLXfileSettingsSize));
        const std::vector<std::uint8_t> after = LXReadWholeFile(path);
        LXTestTiff parsed;
        ASSERT_TRUE(parsed.Parse(after));
        EXPECT_EQ(parsed.Value(274), 6u);
        const LXTestTag* params = parsed.Find(37407);
        const LXTestTag* settings = parsed.Find(37408);
        ASSERT_TRUE(params != nullptr && settings != nullptr);
        ASSERT_LE(params->valuePosition + kPmtrsRecordSize, after.size());
        EXPECT_EQ(std::memcmp(&after[params->valuePosition], header.m_params, kPmtrsRecordSize), 0);
        ASSERT_LE(settings->valuePosition + kLXfileSettingsSize, after.size());
        EXPECT_EQ(std::memcmp(&after[settings->valuePosition], &header.m_fileSettings, kLXfileSettingsSize), 0);
        // The picture's bytes are where they were.
        ASSERT_GE(after.size(), before.size());
        EXPECT_TRUE(std::equal(before.begin() + t.pixelStart, before.end(), after.begin() + t.pixelStart));
        if (LXHaveTool("tiffinfo")) {
            const LXToolResult info = LXRunTool({"tiffinfo", std::string(path.utf8_str())});
            EXPECT_NE(info.output.find("Orientation: row 0 rhs, col 0 top"), std::string::npos) << info.output;
        }
        if (LXHaveTool("exiftool")) {
            EXPECT_EQ(LXExiftoolValue(path, "Orientation"), "6");
        }
    }
}

}  // namespace
