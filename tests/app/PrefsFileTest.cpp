// The preferences file: defaults, round trip, damaged files and the clamps applied after loading.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>
#include <wx/datetime.h>
#include <wx/dir.h>

#include "PrefsTestSupport.h"
#include "engine/app/LXInstanceLock.h"
#include "ground/platform/LXNarrowText.h"

namespace {

// Copies the bytes out with memcpy because file offsets need not be aligned for T: the double at
// 322, for one, is not on an 8-byte boundary. The value is read in the machine's own byte order.
// There is no bounds check, so a caller has to know first that offset + sizeof(T) lies inside the
// vector.
template <typename T>
T At(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    T v{};
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

// Reads a fixed-size text field: up to the first zero byte, or all of size when the field is full
// and has no terminator. The result is raw bytes, to be compared with UTF-8 text.
std::string TextAt(const std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t size)
{
    const char* p = reinterpret_cast<const char*>(bytes.data() + offset);
    return std::string(p, strnlen(p, size));
}

// The range is half open: the byte at to is not looked at, so an end offset can be the start of
// the next block.
bool AllZero(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i < to; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

}  // namespace

// Loads with no preferences file present, then checks the file that the load itself wrote, byte
// offset by byte offset. A change to the order or size of a stored field shows up here as a wrong
// value at a fixed place.
TEST_F(PrefsTest, MissingFileIsWrittenFromTheDefaults)
{
    wxString err;
    ASSERT_TRUE(wxGetApp().LoadPrefs(err)) << err;
    EXPECT_TRUE(err.empty());
    EXPECT_TRUE(m_dialogs.Requests().empty());

    const std::vector<std::uint8_t> file = ReadBytes(m_prefsPath);
    // This has to be an ASSERT, since the reads below index the vector unchecked. The size is the
    // state block of 59112 bytes plus the range block of 129 bytes.
    ASSERT_EQ(file.size(), 59241u);
    LXKeepTestFile(m_prefsPath, "default-ZP_Options_V03Data.bin");

    // Offsets are file offsets; the working Files and Folders block starts at 10,393.
    struct Spot {
        // The kind picks how many bytes are read, and the value is held as a double, which
        // represents each 8, 16 and 32-bit integer exactly, so one table serves four types.
        std::size_t offset;
        char kind;  // b byte, s int16, i int32, d double
        double value;
    };
    // Sums such as 10393 + 14256 are block start plus offset within the block. The same field in
    // the last-capture copy is 21470 bytes further on, at 31863 + 14256.
    const Spot spots[] = {
        {2, 'b', 0},       {3, 'b', 1},        {4, 'b', 0},         {5, 'b', 0},         {6, 'b', 0},
        {7, 'b', 0},       {8, 'b', 1},        {10, 'b', 0},        {11, 'b', 0},        {12, 's', 2},
        {14, 's', 4},      {16, 's', 0},       {28, 'b', 0},        {31, 'b', 1},        {32, 'b', 1},
        {33, 'b', 0},      {311, 'b', 1},      {314, 's', 2},       {316, 's', 2},       {318, 'i', 700},
        {322, 'd', 2.5},   {330, 'd', 0.0},    {344, 'd', 0.0},     {360, 'b', 0},       {4475, 'b', 0},
        {6012, 's', 1},    {6288, 's', 15},    {6287, 'b', 0},      {8340, 's', 1},      {10390, 's', 60},
        {10392, 'b', 0},   {54429, 's', 192},  {54431, 's', 50},    {54433, 's', 50},    {54435, 'b', 1},
        {54436, 's', 0},   {54438, 's', 10},   {54440, 's', 5},     {54442, 's', 2},     {54444, 's', 0},
        {54446, 's', 2},   {54448, 'd', 9.5},  {54456, 'b', 1},     {54457, 'b', 1},     {54458, 'i', 0},
        {54462, 's', 0},   {54464, 's', 0},    {54466, 'd', 100.0}, {54474, 'd', 1.0},   {54482, 's', 100},
        {54739, 'b', 0},   {54740, 's', 1},    {54742, 's', 0},     {54904, 's', 50},    {54906, 's', 110},
        {54978, 's', 0},   {54984, 'i', 10},   {54988, 's', 1},     {54990, 's', 1},     {54992, 'd', 2.0},
        {55004, 's', 0},   {55010, 'i', 3000000},
        // the working Files and Folders settings
        {10393 + 4103, 'b', 0}, {10393 + 4136, 'b', 0}, {10393 + 4142, 'b', 10}, {10393 + 10382, 's', 3},
        {10393 + 10600, 's', 1}, {10393 + 10602, 'b', 'A'}, {10393 + 14255, 'b', 1},
        {10393 + 14256, 's', 9900}, {10393 + 14500, 'b', 0}, {10393 + 14502, 'b', 1},
        {10393 + 14503, 'b', 1}, {10393 + 14504, 'b', 1}, {10393 + 14505, 'b', 1},
        // the last-capture copy carries the same defaults
        {31863 + 14256, 's', 9900}, {31863 + 4142, 'b', 10},
        // the range block
        {59112, 'b', 1}, {59113, 'b', 0},
    };
    for (const Spot& s : spots) {
        // A kind letter the switch does not know leaves 0 here, so a new kind needs its own case,
        // or rows expecting 0 would pass without reading the file.
        double got = 0;
        switch (s.kind) {
        case 'b': got = At<std::uint8_t>(file, s.offset); break;
        case 's': got = At<std::int16_t>(file, s.offset); break;
        case 'i': got = At<std::int32_t>(file, s.offset); break;
        case 'd': got = At<double>(file, s.offset); break;
        }
        EXPECT_EQ(got, s.value) << "offset " << s.offset;
    }
    // Twelve slots of 4 bytes, from 54744 up to 54792, each holding the text "00", a newline and a
    // terminating zero. The last slot starts at 54744 + 4 * 11 = 54788.
    for (int slot = 0; slot < 12; ++slot) {
        const std::size_t o = 54744 + 4 * slot;
        EXPECT_EQ(file[o], 0x30);
        EXPECT_EQ(file[o + 1], 0x30);
        EXPECT_EQ(file[o + 2], 0x0A);
        EXPECT_EQ(file[o + 3], 0x00) << "panel slot " << slot;
    }

    // The stored folder texts are compared as UTF-8 bytes, so the expected ones are converted the
    // same way.
    const std::string home(m_home.utf8_str());
    const std::string pictures = home + "/ZUZozorivo/";
    EXPECT_EQ(TextAt(file, 1402, 1024), pictures);  // L*a*b* measurement folder
    EXPECT_EQ(TextAt(file, 2426, 1024), std::string(m_programFolder.utf8_str()));
    EXPECT_EQ(TextAt(file, 8342, 2048), pictures);  // working folder = capture base
    EXPECT_EQ(TextAt(file, 10393 + 4358, 2008), pictures);
    EXPECT_EQ(TextAt(file, 10393 + 12651, 256), home + "/");  // flats base: the drive root
    EXPECT_EQ(TextAt(file, 28395, 256), home + "/");          // target base
    EXPECT_EQ(TextAt(file, 10393 + 10472, 64), "untitled");
    EXPECT_EQ(TextAt(file, 10393 + 4158, 64),
              "ZPDaily_" + std::string(wxDateTime::Now().Format("%Y%m%d").utf8_str()));
    EXPECT_EQ(TextAt(file, 31863 + 10603, 2048), pictures);  // last capture's working folder
    // The last-capture copies equal the working blocks; only the copy's capture folder differs,
    // holding the working folder.
    auto same = [&](std::size_t a, std::size_t b, std::size_t n) {
        // Compares n bytes starting at a with n bytes starting at b. Like At, it relies on the
        // size assertion above to stay inside the vector.
        return std::equal(file.begin() + a, file.begin() + a + n, file.begin() + b);
    };
    // The comparison leaves out one field: 10603 bytes are equal, the 2048 bytes of the capture
    // folder are skipped, and it resumes at 10603 + 2048 = 12651 and runs to the block's end at
    // 14516.
    EXPECT_TRUE(same(10393, 31863, 10603));
    EXPECT_TRUE(same(10393 + 12651, 31863 + 12651, 14516 - 12651));
    // Two neighbouring blocks in one go: 10393 + 14516 = 24909 starts the IPTC set of 3486 bytes,
    // and the 3468 bytes of target settings follow at 28395. Together they end at 31863, where the
    // copies begin.
    EXPECT_TRUE(same(24909, 46379, 3486 + 3468));
    EXPECT_TRUE(AllZero(file, 54, 311));
    EXPECT_TRUE(AllZero(file, 55014, 59112));
    EXPECT_TRUE(AllZero(file, 24909, 24909 + 3486));  // the working IPTC set
}

// Sets one value in several blocks, of different types and at array ends, then writes, wipes
// memory, loads and writes again. The final byte comparison catches anything in the file that does
// not come from the settings alone.
TEST_F(PrefsTest, WrittenValuesComeBackAndEqualSettingsGiveEqualBytes)
{
    LXApp& app = wxGetApp();
    wxString err;
    ASSERT_TRUE(app.LoadPrefs(err)) << err;

    app.m_thumbMaxSize = 256;
    app.m_displayResolution = 12.25;
    app.m_renderingIntent = 3;
    app.spiBitRate = 4000;
    // The accented letter takes two bytes in UTF-8, so this also checks that non-ASCII text
    // survives the narrow field.
    LXStoreNarrow(app.m_workingPath, wxString::FromUTF8("/data/Séance 7/"));
    LXStoreNarrow(app.m_iptcMeta.m_city, "Paris");
    app.m_iptcMeta.m_urgency = 5;
    app.m_calibrateSettings.bandSelection[63] = 1;
    app.m_fileSettings.captureTime = 1700000000;
    app.coloursOn = 0;
    app.m_rangeSettings[127] = 0x5A;
    app.reserved55016[4095] = 0x77;  // stretches nobody describes are kept too
    ASSERT_TRUE(app.WritePrefs(err)) << err;
    const std::vector<std::uint8_t> first = ReadBytes(m_prefsPath);
    ASSERT_EQ(first.size(), 59241u);
    // After a successful write the temporary name beside the file must be gone.
    EXPECT_FALSE(wxFileName::Exists(m_prefsPath + ".tmp"));

    // Wipes the values set above, so that the load has to bring them back from the file. The check
    // on 192 proves the wipe worked, otherwise the comparisons below could pass on leftovers.
    LXAppPrefs::FillFixedDefaults(app, app);
    ASSERT_EQ(+app.m_thumbMaxSize, 192);
    ASSERT_TRUE(app.LoadPrefs(err)) << err;
    // The unary plus passes a promoted copy: no reference to the field itself is taken, and a
    // byte-sized field is printed as a number instead of a character.
    EXPECT_EQ(+app.m_thumbMaxSize, 256);
    EXPECT_EQ(+app.m_displayResolution, 12.25);
    EXPECT_EQ(+app.m_renderingIntent, 3);
    EXPECT_EQ(+app.spiBitRate, 4000);
    EXPECT_EQ(LXLoadNarrow(app.m_workingPath), wxString::FromUTF8("/data/Séance 7/"));
    EXPECT_EQ(LXLoadNarrow(app.m_iptcMeta.m_city), "Paris");
    EXPECT_EQ(+app.m_iptcMeta.m_urgency, 5);
    EXPECT_EQ(+app.m_calibrateSettings.bandSelection[63], 1);
    EXPECT_EQ(+app.m_fileSettings.captureTime, 1700000000);
    EXPECT_EQ(+app.coloursOn, 0);
    EXPECT_EQ(+app.m_rangeSettings[127], 0x5A);
    EXPECT_EQ(+app.reserved55016[4095], 0x77);

    ASSERT_TRUE(app.WritePrefs(err)) << err;
    // Nothing was changed between the load and this write, so a time stamp or uninitialised
    // padding in the file would make the two differ.
    EXPECT_EQ(ReadBytes(m_prefsPath), first);
}

// A damaged (cut-short) preferences file would end every later start: it is kept beside the new
// one under a numbered ".bad" name (an earlier kept file is never replaced), the user is told its
// name under "Preferences", and the program goes on with the defaults, written anew.
TEST_F(PrefsTest, DamagedFilesAreKeptAsBadAndTheDefaultsLoad)
{
    LXApp& app = wxGetApp();
    wxString err;
    ASSERT_TRUE(app.LoadPrefs(err)) << err;
    // 160 is neither the default 192 nor the 224 set later, so the three possible sources of the
    // value can be told apart: file, defaults or untouched memory.
    app.m_thumbMaxSize = 160;
    ASSERT_TRUE(app.WritePrefs(err)) << err;
    const std::vector<std::uint8_t> whole = ReadBytes(m_prefsPath);

    struct Case {
        const char* name;
        std::size_t size;  // bytes of the good file kept
        const char* text;
    };
    // The state block is the first 59112 bytes and the range block follows. A file of exactly
    // 59112 bytes thus fails at the range block, and one of 59111 already fails at the state
    // block. The spacing after the arrow differs between the two messages and is compared exactly.
    const Case cases[] = {
        {"one byte short of the range block", 59240, "File Read Error --> lxRangePrefs"},
        {"range block missing", 59112, "File Read Error --> lxRangePrefs"},
        {"one byte short of the state block", 59111, "File Read Error -->  lxStatePrefs"},
        {"empty file", 0, "File Read Error -->  lxStatePrefs"},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> damaged(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.size));
        WriteBytes(m_prefsPath, damaged);
        // In the first two cases the state block is complete and holds 160, yet 192 is expected
        // below: a file with one bad block is given up as a whole, not used in part.
        app.m_thumbMaxSize = 224;
        m_dialogs.Clear();

        // The load counts as a success and leaves err empty, because the damage has been dealt
        // with and the user has already been told in the dialog.
        EXPECT_TRUE(app.LoadPrefs(err));
        EXPECT_EQ(err, "");
        // The kept names run ".bad", ".bad1", ".bad2", ".bad3". The files pile up over the loop on
        // purpose, so each round finds the earlier names taken.
        const wxString kept = number == 0 ? m_prefsPath + ".bad" : wxString::Format("%s.bad%d", m_prefsPath, number);
        ++number;
        // Needs to stop the test on failure, as element 0 is used right after it. The Clear above
        // makes the count that of this load alone.
        ASSERT_EQ(m_dialogs.Requests().size(), 1u);
        EXPECT_EQ(m_dialogs.Requests()[0].caption, "Preferences");
        EXPECT_EQ(m_dialogs.Requests()[0].text,
                  wxString(c.text) + "\n\nThe damaged preferences file was kept as\n" + kept +
                      "\nThe program starts with the default preferences.");
        EXPECT_EQ(ReadBytes(kept), damaged) << "the damaged file was not kept as it was";
        EXPECT_EQ(ReadBytes(m_prefsPath).size(), 59241u);
        EXPECT_EQ(+app.m_thumbMaxSize, 192) << "the defaults were not loaded";
    }
    // Every file kept earlier is still there, unchanged in number.
    for (int n = 1; n < number; ++n)
        EXPECT_TRUE(wxFileName::FileExists(wxString::Format("%s.bad%d", m_prefsPath, n)));
}

// A folder in the file's place is not a damaged file: the load fails without touching it or the
// settings in memory.
TEST_F(PrefsTest, AFolderInPlaceOfTheFileFailsWithoutDamage)
{
    LXApp& app = wxGetApp();
    wxString err;
    wxRemoveFile(m_prefsPath);
    ASSERT_TRUE(wxMkdir(m_prefsPath));
    // Marker values that a default or a partly read block would overwrite.
    app.m_thumbMaxSize = 224;
    app.coloursOn = 7;
    m_dialogs.Clear();
    // Unlike the damaged file, this one is a real failure: the result is false, err keeps the
    // message, and the dialog shows that same text with nothing about a kept file.
    EXPECT_FALSE(app.LoadPrefs(err));
    EXPECT_EQ(err, "File Read Error -->  lxStatePrefs");
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].text, err);
    EXPECT_EQ(+app.m_thumbMaxSize, 224) << "the blocks were partly overwritten";
    EXPECT_EQ(+app.coloursOn, 7);
    EXPECT_TRUE(wxDirExists(m_prefsPath));
    EXPECT_FALSE(wxFileName::Exists(m_prefsPath + ".bad"));
    // Removing a folder this way works only when it is empty, so this also shows that the load put
    // nothing inside.
    ASSERT_TRUE(wxRmdir(m_prefsPath));
}

TEST_F(PrefsTest, FileWithoutReadPermissionEndsWithItsPath)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser reads every file";
    LXApp& app = wxGetApp();
    wxString err;
    ASSERT_TRUE(app.LoadPrefs(err)) << err;
    // With all permission bits off the file exists but cannot be opened, which is reported with
    // its path instead of being treated as damage. The bits are given back at the end.
    ASSERT_EQ(::chmod(m_prefsPath.fn_str(), 0), 0);
    EXPECT_FALSE(app.LoadPrefs(err));
    EXPECT_TRUE(err.EndsWith(m_prefsPath)) << err;
    ::chmod(m_prefsPath.fn_str(), 0600);
}

TEST_F(PrefsTest, LongerFileLoadsAndItsExcessIsDroppedByTheNextWrite)
{
    LXApp& app = wxGetApp();
    wxString err;
    ASSERT_TRUE(app.LoadPrefs(err)) << err;
    app.m_sampleSize = 11;
    ASSERT_TRUE(app.WritePrefs(err)) << err;
    std::vector<std::uint8_t> longer = ReadBytes(m_prefsPath);
    // The file grows to 59341 bytes: both blocks are complete and 100 bytes follow that belong to
    // neither.
    longer.insert(longer.end(), 100, 0xEE);
    WriteBytes(m_prefsPath, longer);

    // Replaces the value in memory, so that 11 can only come from the file.
    app.m_sampleSize = 5;
    EXPECT_TRUE(app.LoadPrefs(err));
    EXPECT_TRUE(err.empty()) << err;
    EXPECT_EQ(+app.m_sampleSize, 11);
    ASSERT_TRUE(app.WritePrefs(err)) << err;
    EXPECT_EQ(ReadBytes(m_prefsPath).size(), 59241u);
}

TEST_F(PrefsTest, FailedWriteLeavesTheOldFileWhole)
{
    LXApp& app = wxGetApp();
    wxString err;
    ASSERT_TRUE(app.LoadPrefs(err)) << err;
    const std::vector<std::uint8_t> before = ReadBytes(m_prefsPath);

    // The user made the file read-only: it is not replaced, and no temporary file is left.
    ASSERT_EQ(::chmod(m_prefsPath.fn_str(), 0444), 0);
    // Makes memory differ from the file. Without a change, a write that wrongly went through would
    // leave equal bytes and pass the comparison below.
    app.m_sampleSize = 21;
    // On POSIX a rename depends on the folder's permissions, not on those of the file replaced, so
    // a read-only file is protected only if the write looks at the file's own mode.
    EXPECT_FALSE(app.WritePrefs(err));
    EXPECT_EQ(err, "File Write Error -->  " + m_prefsPath);
    EXPECT_EQ(ReadBytes(m_prefsPath), before);
    wxArrayString left;
    wxDir::GetAllFiles(m_prefsFolder, &left, "*.tmp*");
    EXPECT_TRUE(left.IsEmpty());
    // Writable again, the same write goes through.
    ASSERT_EQ(::chmod(m_prefsPath.fn_str(), 0644), 0);
    EXPECT_TRUE(app.WritePrefs(err)) << err;
    EXPECT_NE(ReadBytes(m_prefsPath), before);

    // A missing preferences folder: nothing can be created.
    LXRemoveTree(m_prefsFolder);
    EXPECT_FALSE(app.WritePrefs(err));
    EXPECT_EQ(err, "File Write Error -->  " + m_prefsPath);

    // No program folder: no path, nothing written, nothing reported.
    app.m_programFolder.clear();
    // The old text shows that err is cleared even when the write gives up for want of a path. The
    // caller then has only the false result to go by.
    err = "stale";
    EXPECT_FALSE(app.WritePrefs(err));
    EXPECT_TRUE(err.empty());
}

TEST_F(PrefsTest, LoadingClampsOneShotRequestsAndDeviceValues)
{
    LXApp& app = wxGetApp();
    wxString err;
    ASSERT_TRUE(app.LoadPrefs(err)) << err;
    // Each value tests one rule: the two one-shot flags go back to 0, a bit rate of 0 becomes
    // 3000000, delays of 101 and 65535 come down to 100, and 100 itself, the upper limit, stays.
    app.m_fileSettings.flatsCapture = 1;
    app.m_fileSettings.targetCapture = 1;
    app.spiBitRate = 0;
    app.spiCsToDataDelay = 101;
    app.spiDataDelay = 65535;
    app.spiDataToCsDelay = 100;
    ASSERT_TRUE(app.WritePrefs(err)) << err;

    LXAppPrefs::FillFixedDefaults(app, app);
    ASSERT_TRUE(app.LoadPrefs(err)) << err;
    EXPECT_EQ(+app.m_fileSettings.flatsCapture, 0);
    EXPECT_EQ(+app.m_fileSettings.targetCapture, 0);
    EXPECT_EQ(+app.spiBitRate, 3000000);
    EXPECT_EQ(+app.spiCsToDataDelay, 100);
    EXPECT_EQ(+app.spiDataDelay, 100);
    EXPECT_EQ(+app.spiDataToCsDelay, 100);

    // The clamps apply whatever happened, a failed read included (a folder in the file's place).
    wxRemoveFile(m_prefsPath);
    ASSERT_TRUE(wxMkdir(m_prefsPath));
    // Set in memory only, as there is no file to read them from. The clamps therefore work on the
    // settings in memory after the read attempt, not on the bytes read.
    app.m_fileSettings.flatsCapture = 1;
    app.spiBitRate = 0;
    EXPECT_FALSE(app.LoadPrefs(err));
    EXPECT_EQ(+app.m_fileSettings.flatsCapture, 0);
    EXPECT_EQ(+app.spiBitRate, 3000000);
    wxRmdir(m_prefsPath);
}

TEST_F(PrefsTest, LongProgramFolderIsCutToFitTheDngFolderText)
{
    LXApp& app = wxGetApp();
    wxString longFolder = m_programFolder + "/";
    // Adds ten ASCII characters at a time until the path has at least 1100, well beyond the
    // 1024-byte field.
    while (longFolder.length() < 1100)
        longFolder += "abcdefghij";
    app.m_programFolder = longFolder;
    app.SetPrefsDefaults();
    // 1023 characters plus the terminator fill the field, and the overlong text is cut silently.
    EXPECT_EQ(LXLoadNarrow(app.m_measureSettings.dngFolder), longFolder.Left(1023));
    EXPECT_EQ(+app.m_measureSettings.dngFolder[1023], 0);
}
