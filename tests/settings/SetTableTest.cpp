// The table engine and the built-in contents of each table's file.

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <random>

#include <wx/dir.h>

#include "engine/settings/LXCaptureSet.h"
#include "engine/settings/LXCropSet.h"
#include "engine/settings/LXCustomMeta.h"
#include "engine/settings/LXDeveloperSet.h"
#include "engine/settings/LXFolderSet.h"
#include "engine/settings/LXGraphicSet.h"
#include "engine/settings/LXIptcMetaList.h"
#include "engine/settings/LXMeasureSet.h"
#include "engine/settings/LXNShotTableList.h"
#include "engine/settings/LXRangeSet.h"
#include "engine/settings/LXSharpenSet.h"
#include "ground/platform/LXNarrowText.h"
#include "common/LXDamagedFiles.h"
#include "tests/settings/SetTestSupport.h"

namespace {

struct DefaultFileCase {
    const char* file;
    long long size;
    int count;
    // Loads a fresh table of the kind from the folder; returns Load's result and the count.
    std::function<std::pair<bool, int>(const wxString&)> load;
};

template <class Table>
std::pair<bool, int> LoadPlain(const wxString& folder)
{
    Table t(folder);
    const bool ok = t.Load();
    return {ok, static_cast<int>(t.Count())};
}

const DefaultFileCase kDefaultFiles[] = {
    {"ZP_Capture_V00Data.bin", 10422, 6, LoadPlain<LXCaptureSetList>},
    {"ZP_Factory_V00Data.bin", 7380, 30, LoadPlain<LXDeveloperSetList>},
    {"ZP_Custom_V00Data.bin", 6485, 5, LoadPlain<LXCustomMetaList>},
    {"ZP_IPTC_V00Data.bin", 3486, 1, LoadPlain<LXIptcMetaList>},
    {"ZP_Crop_V00Data.bin", 920, 10, LoadPlain<LXCropSetList>},
    {"ZP_Measure_V00Data.bin", 6520, 10, LoadPlain<LXMeasureSetList>},
    {"ZP_Sharpen_V00Data.bin", 132, 3, LoadPlain<LXSharpenSetList>},
    {"ZP_Meter_V00Data.bin", 2756, 26, LoadPlain<LXRangeSetList>},
    {"ZP_Overlay_V00Data.bin", 108, 1, LoadPlain<LXGraphicSetList>},
    {"ZP_NShot_V00Data.bin", 1155466, 26, LoadPlain<LXNShotTableList>},
    {"ZP_NLight_V00Data.bin", 285840, 120, LoadPlain<LXNLightSetList>},
    {"ZP_Folders_V00Data.bin", 292, 1,
     [](const wxString& f) {
         LXFolderSetList t(f);
         const bool ok = t.Load(kLXFileFolders);
         return std::make_pair(ok, static_cast<int>(t.Count()));
     }},
    {"ZP_Output_V00Data.bin", 292, 1,
     [](const wxString& f) {
         LXFolderSetList t(f);
         const bool ok = t.Load(kLXFileOutput);
         return std::make_pair(ok, static_cast<int>(t.Count()));
     }},
};

}  // namespace

TEST_F(SetFilesTest, MissingFilesAreCreatedWithTheirBuiltInSetsAndReadBack)
{
    for (const DefaultFileCase& c : kDefaultFiles) {
        SCOPED_TRACE(c.file);
        const auto [ok, count] = c.load(m_prefs);
        EXPECT_TRUE(ok);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(FileSize(PrefsFile(c.file)), c.size);
        LXKeepTestFile(PrefsFile(c.file));
        const std::vector<std::uint8_t> before = ReadBytes(PrefsFile(c.file));
        // The second load reads the file back; the tables that rewrite on release (developer,
        // graphic, range) write the same bytes.
        const auto [ok2, count2] = c.load(m_prefs);
        EXPECT_TRUE(ok2);
        EXPECT_EQ(count2, c.count);
        EXPECT_EQ(ReadBytes(PrefsFile(c.file)), before);
    }
    // Only N-shot re-initialisation and bad capture files talk to the user.
    EXPECT_TRUE(m_dialogs.Requests().empty());
    // No temporary file is left behind.
    wxArrayString files;
    wxDir::GetAllFiles(m_prefs, &files);
    for (const wxString& f : files)
        EXPECT_FALSE(f.Contains(".tmp")) << f;
}

// Every set file is checked as it is read. Damaged four ways (cut half a set short, lengthened by
// half a set, zeroed, random bytes of its length), each file is kept as it was under ".bad", one
// box names it and says how many sets were lost, and the table goes on with what it can trust:
// the whole sets before the cut, the sets before the added bytes, or its built-in sets when none
// is left (a table of a fixed count fills the places of lost sets with its built-in ones). What
// the table took is written in the file's place, so the next load is quiet. Once, meter and folder
// files of random bytes were taken as sets, and cut files silently dropped sets (a cut IPTC file
// left none).
TEST_F(SetFilesTest, EveryDamagedSetFileIsKeptAsideToldOnceAndReplacedByWhatCanBeTrusted)
{
    std::mt19937 rng(41);
    for (const DefaultFileCase& kind : kDefaultFiles) {
        if (wxString(kind.file).StartsWith("ZP_Factory"))
            continue;  // the developer sets are rebuilt at every load, never read
        const wxString path = PrefsFile(kind.file);
        const std::size_t record = static_cast<std::size_t>(kind.size) / static_cast<std::size_t>(kind.count);
        const bool fixed = wxString(kind.file).StartsWith("ZP_NShot") || wxString(kind.file).StartsWith("ZP_NLight");
        if (wxFileExists(path))
            wxRemoveFile(path);
        ASSERT_TRUE(kind.load(m_prefs).first) << kind.file;
        const std::vector<std::uint8_t> sound = ReadBytes(path);
        for (const LXFileDamageCase& c : kLXFileDamages) {
            SCOPED_TRACE(std::string(kind.file) + ", " + c.name);
            const std::vector<std::uint8_t> bad = LXDamagedBytes(sound, c.damage, record, rng);
            for (const wxString& old : {path + ".bad", path + ".bad1"})
                if (wxFileExists(old))
                    wxRemoveFile(old);
            WriteBytes(path, bad);
            m_dialogs.Clear();
            const auto [ok, count] = kind.load(m_prefs);
            EXPECT_TRUE(ok);
            ASSERT_EQ(m_dialogs.Requests().size(), 1u);
            const LXDialogRequest& told = m_dialogs.Requests()[0];
            EXPECT_TRUE(told.text.Contains(path + "\n")) << told.text;
            EXPECT_TRUE(told.text.Contains("kept as\n" + path + ".bad")) << told.text;
            EXPECT_EQ(told.caption, fixed && wxString(kind.file).StartsWith("ZP_NShot") ? "N-Shot Table" : "Settings File");
            EXPECT_EQ(ReadBytes(path + ".bad"), bad) << "the damaged file was not kept as it was";

            // What the table went on with, now in the file's place.
            std::vector<std::uint8_t> expected = sound;
            wxString outcome = "None of its sets could be used: the built-in sets are used in its place.";
            if (c.damage == LXFileDamage::Truncated && kind.count > 1) {
                const int whole = kind.count - 1;
                if (fixed) {
                    outcome = wxString::Format("%d of its sets are used; 1 was lost and the built-in ones take their places.", whole);
                } else {
                    expected.resize(static_cast<std::size_t>(whole) * record);
                    outcome = wxString::Format("%d of its sets %s used; 1 was lost.", whole, whole == 1 ? "is" : "are");
                }
            } else if (c.damage == LXFileDamage::Extended) {
                // Of a free count, the bytes after the last whole set may have been a set.
                outcome = fixed ? wxString::Format("All %d of its sets are used.", kind.count)
                                : wxString::Format("%d of its sets %s used; 1 was lost.", kind.count, kind.count == 1 ? "is" : "are");
            }
            EXPECT_TRUE(told.text.Contains(outcome)) << told.text;
            EXPECT_EQ(count, static_cast<int>(expected.size() / record));
            EXPECT_EQ(ReadBytes(path), expected);

            // The next load finds what was written: nothing more is said.
            m_dialogs.Clear();
            EXPECT_TRUE(kind.load(m_prefs).first);
            EXPECT_TRUE(m_dialogs.Requests().empty());
            EXPECT_EQ(ReadBytes(path), expected);
        }
        WriteBytes(path, sound);
    }
}

// Lengths the format admits are read as they are: an empty file is an empty table (but for the
// tables of a fixed count), and whole sound sets are kept with nothing said.
TEST_F(SetFilesTest, EmptyFilesLoadEmptyAndWholeSoundSetsLoadQuietly)
{
    for (const DefaultFileCase& kind : kDefaultFiles) {
        const wxString name = kind.file;
        if (name.StartsWith("ZP_Factory") || name.StartsWith("ZP_NShot") || name.StartsWith("ZP_NLight"))
            continue;
        SCOPED_TRACE(kind.file);
        const wxString path = PrefsFile(kind.file);
        if (wxFileExists(path))
            wxRemoveFile(path);
        ASSERT_TRUE(kind.load(m_prefs).first);
        const std::size_t record = static_cast<std::size_t>(kind.size) / static_cast<std::size_t>(kind.count);
        std::vector<std::uint8_t> first = ReadBytes(path);
        first.resize(record);
        for (const std::vector<std::uint8_t>& bytes : {std::vector<std::uint8_t>{}, first}) {
            WriteBytes(path, bytes);
            m_dialogs.Clear();
            const auto [ok, count] = kind.load(m_prefs);
            EXPECT_TRUE(ok);
            EXPECT_EQ(count, bytes.empty() ? 0 : 1);
            EXPECT_TRUE(m_dialogs.Requests().empty());
            EXPECT_EQ(ReadBytes(path), bytes);
            EXPECT_FALSE(wxFileExists(path + ".bad"));
        }
    }
}

namespace {

// A sharpen table of n records named "0", "1", ... (not written).
template <class Table>
void FillNamed(Table& t, int n)
{
    for (int i = 0; i < n; ++i)
        LXStoreNarrow(t.AppendNew()->name, wxString::Format("%d", i));
}

template <class Table>
std::string NamesOf(Table& t)
{
    std::string s;
    for (std::int16_t i = 0; i < t.Count(); ++i)
        s += t.Item(i)->name;
    return s;
}

}  // namespace

TEST_F(SetFilesTest, RemoveMovesTheCallersIndexOnlyWhenTheLastRecordGoes)
{
    struct Case {
        int records;
        std::int16_t n;
        bool result;
        std::int16_t nAfter;
        const char* namesAfter;
    };
    const Case cases[] = {
        {5, 4, true, 3, "0123"},    // last of five: n names the new last record
        {5, 2, true, 2, "0134"},
        {5, 0, true, 0, "1234"},
        {1, 0, true, 0, ""},        // only record: n stays 0
        {5, 5, false, 5, "01234"},  // out of range
        {5, -1, false, -1, "01234"},
        {0, 0, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.records << " records, Remove(" << c.n << ")");
        LXSharpenSetList t(m_prefs);
        FillNamed(t, c.records);
        std::int16_t n = c.n;
        EXPECT_EQ(t.Remove(n), c.result);
        EXPECT_EQ(n, c.nAfter);
        EXPECT_EQ(NamesOf(t), c.namesAfter);
    }
}

TEST_F(SetFilesTest, MovePlacesARecordDirectlyAfterAnother)
{
    struct Case {
        std::int16_t from, to;
        const char* after;
    };
    const Case cases[] = {
        {3, 0, "03124"},  // former record 3 lands at index 1
        {0, 3, "12304"},
        {0, 4, "12340"},
        {4, 2, "01243"},
        {1, 0, "01234"},  // already directly after
        {2, 2, "01234"},
        {5, 0, "01234"},
        {0, 5, "01234"},
        {-1, 2, "01234"},
        {2, -1, "01234"},  // nothing can move in front of record 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "Move(" << c.from << ", " << c.to << ")");
        LXSharpenSetList t(m_prefs);
        FillNamed(t, 5);
        t.Move(c.from, c.to);
        EXPECT_EQ(NamesOf(t), c.after);
    }
}

TEST_F(SetFilesTest, MoveBeforePlacesARecordDirectlyInFrontOfAnother)
{
    struct Case {
        std::int16_t before, from;
        const char* after;
    };
    const Case cases[] = {
        {0, 4, "40123"},  // the last record to the very front, which Move cannot do
        {2, 4, "01423"},  // takes the former index of the record it goes before
        {3, 0, "12034"},  // forward: directly in front of the former record 3
        {4, 3, "01234"},  // already directly in front
        {4, 4, "01234"},
        {5, 0, "01234"},
        {0, 5, "01234"},
        {-1, 2, "01234"},
        {2, -1, "01234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "MoveBefore(" << c.before << ", " << c.from << ")");
        LXGraphicSetList t(m_prefs);
        FillNamed(t, 5);
        t.MoveBefore(c.before, c.from);
        EXPECT_EQ(NamesOf(t), c.after);
    }
}

TEST_F(SetFilesTest, CurrentIndexAndSetCurrent)
{
    LXSharpenSetList t(m_prefs);
    EXPECT_EQ(t.CurrentIndex(), 0);  // empty table
    FillNamed(t, 4);
    EXPECT_EQ(t.CurrentIndex(), 0);  // nothing flagged
    t.Item(2)->current = 5;
    t.Item(3)->current = 1;
    EXPECT_EQ(t.CurrentIndex(), 2);  // the first non-zero flag wins
    for (std::int16_t bad : {std::int16_t(-1), std::int16_t(4)}) {
        t.SetCurrent(bad);
        EXPECT_EQ(+t.Item(2)->current, 5);
        EXPECT_EQ(+t.Item(3)->current, 1);
    }
    t.SetCurrent(1);
    for (std::int16_t i = 0; i < 4; ++i)
        EXPECT_EQ(+t.Item(i)->current, i == 1 ? 1 : 0);
    EXPECT_EQ(t.CurrentIndex(), 1);
    EXPECT_EQ(t.Item(-1), nullptr);
    EXPECT_EQ(t.Item(4), nullptr);
    LXsharpenSet copy{};
    EXPECT_FALSE(t.Set(4, copy));
    EXPECT_FALSE(t.Set(-1, copy));
}

TEST_F(SetFilesTest, WriteOfAnEmptyTableLeavesAnEmptyFileAndReportsFalse)
{
    {
        LXSharpenSetList t(m_prefs);
        ASSERT_TRUE(t.Load());
        std::int16_t n = 0;
        while (t.Count() > 0)
            t.Remove(n);
        EXPECT_FALSE(t.Write());
    }
    EXPECT_EQ(FileSize(PrefsFile("ZP_Sharpen_V00Data.bin")), 0);
}

namespace {

// Makes writes beyond limit bytes fail (EFBIG) for as long as it lives; works for root too.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = m_old;
        r.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

}  // namespace

TEST_F(SetFilesTest, AFailedWriteLeavesTheOldFileWhole)
{
    const wxString path = PrefsFile("ZP_NLight_V00Data.bin");
    LXNLightSetList t(m_prefs);
    ASSERT_TRUE(t.Load());
    const std::vector<std::uint8_t> before = ReadBytes(path);
    LXStoreNarrow(t.Item(0)->name, "+changed");
    {
        FileSizeLimit limit(4096);  // the write stops part-way, as on a full disk
        EXPECT_FALSE(t.Write());
    }
    EXPECT_EQ(ReadBytes(path), before);
    wxArrayString files;
    wxDir::GetAllFiles(m_prefs, &files);
    EXPECT_EQ(files.size(), 1u);  // no temporary file left
    EXPECT_TRUE(t.Write());
    EXPECT_EQ(FileSize(path), 285840);
}

TEST_F(SetFilesTest, ARewrittenFileKeepsItsPermissions)
{
    const wxString path = PrefsFile("ZP_Sharpen_V00Data.bin");
    LXSharpenSetList t(m_prefs);
    ASSERT_TRUE(t.Load());
    ASSERT_EQ(::chmod(path.fn_str(), 0640), 0);
    t.Item(0)->blur = 3;
    ASSERT_TRUE(t.Write());
    struct stat st {};
    ASSERT_EQ(::stat(path.fn_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A set file the user made read-only is protected as the read-only mark promises: writes fail
// and the file stays byte for byte, also for the tables that rewrite their file on release.
TEST_F(SetFilesTest, AReadOnlySetFileIsNeverReplaced)
{
    const wxString sharpen = PrefsFile("ZP_Sharpen_V00Data.bin");
    const wxString meter = PrefsFile("ZP_Meter_V00Data.bin");
    {
        LXSharpenSetList s(m_prefs);
        ASSERT_TRUE(s.Load());
        LXRangeSetList r(m_prefs);
        ASSERT_TRUE(r.Load());
    }
    for (const wxString& path : {sharpen, meter})
        ASSERT_EQ(::chmod(path.fn_str(), 0444), 0);
    const std::vector<std::uint8_t> sharpenBefore = ReadBytes(sharpen);
    const std::vector<std::uint8_t> meterBefore = ReadBytes(meter);
    {
        LXSharpenSetList s(m_prefs);
        ASSERT_TRUE(s.Load());
        s.Item(0)->blur = 7;
        EXPECT_FALSE(s.Write());
        LXRangeSetList r(m_prefs);
        ASSERT_TRUE(r.Load());
        LXStoreNarrow(r.Item(0)->name, "changed");
    }  // the range table writes on release
    EXPECT_EQ(ReadBytes(sharpen), sharpenBefore);
    EXPECT_EQ(ReadBytes(meter), meterBefore);
    wxArrayString files;
    wxDir::GetAllFiles(m_prefs, &files, "*.tmp*");
    EXPECT_TRUE(files.IsEmpty()) << "no temporary file is left behind";

    // Writable again, the same write goes through.
    ASSERT_EQ(::chmod(sharpen.fn_str(), 0644), 0);
    LXSharpenSetList s(m_prefs);
    ASSERT_TRUE(s.Load());
    s.Item(0)->blur = 7;
    EXPECT_TRUE(s.Write());
    EXPECT_NE(ReadBytes(sharpen), sharpenBefore);
}

TEST_F(SetFilesTest, AWriteIntoAReadOnlyFolderFailsAndLeavesTheOldFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root: a read-only folder does not stop writes "
                        "(AFailedWriteLeavesTheOldFileWhole covers the failed write)";
    const wxString path = PrefsFile("ZP_Sharpen_V00Data.bin");
    LXSharpenSetList t(m_prefs);
    ASSERT_TRUE(t.Load());
    const std::vector<std::uint8_t> before = ReadBytes(path);
    t.Item(0)->blur = 9;
    ASSERT_EQ(::chmod(m_prefs.fn_str(), 0555), 0);
    EXPECT_FALSE(t.Write());
    ::chmod(m_prefs.fn_str(), 0755);
    EXPECT_EQ(ReadBytes(path), before);
}

TEST_F(SetFilesTest, TablesThatWriteOnReleaseDoNotAfterAFailedLoad)
{
    // The file is a link to a folder: it exists but cannot be read. A write on release would
    // replace the link with a file of defaults.
    const wxString target = TempPath("not-a-file");
    ASSERT_TRUE(wxMkdir(target));
    for (const char* file : {"ZP_Meter_V00Data.bin", "ZP_Overlay_V00Data.bin"}) {
        SCOPED_TRACE(file);
        const wxString path = PrefsFile(file);
        ASSERT_EQ(::symlink(target.fn_str(), path.fn_str()), 0);
        if (wxString(file).StartsWith("ZP_Meter")) {
            LXRangeSetList t(m_prefs);
            EXPECT_FALSE(t.Load());
            EXPECT_EQ(t.Count(), 0);
        } else {
            LXGraphicSetList t(m_prefs);
            EXPECT_FALSE(t.Load());
        }
        struct stat st {};
        ASSERT_EQ(::lstat(path.fn_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
    }
}
