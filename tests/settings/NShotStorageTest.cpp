// Storage of the 26 N-shot tables and the 120 N-light sets.
#include <sys/stat.h>

#include <utility>

#include "ground/platform/LXNarrowText.h"
#include "engine/settings/LXNShotTableList.h"
#include "tests/settings/SetTestSupport.h"

namespace {
// Drives the two settings lists against real files in the test's preferences folder and checks the
// bytes on disk as well as the messages shown. Load creates a missing file with the built-in
// contents and keeps a sound one; a damaged N-shot file is moved aside and rebuilt if it can be,
// otherwise Load fails. Messages pile up in m_dialogs until Clear, so a count of requests covers
// everything since the test or case began. Offsets are built from the record size, so a change to
// the layout of a record shows up here.
constexpr std::size_t kTable = sizeof(NShotTable);
}

TEST_F(SetFilesTest, NShotFileIsCreatedWithTheBuiltInTables)
{
    LXNShotTableList t(m_prefs);
    ASSERT_TRUE(t.Load());
    ASSERT_EQ(t.Count(), 26);
    const std::vector<std::uint8_t> f = ReadBytes(PrefsFile("ZP_NShot_V00Data.bin"));
    // 1155466 / 26 = 44441 bytes a table, with nothing before, between or after the tables; the
    // offsets kTable * i below depend on that.
    ASSERT_EQ(f.size(), 1155466u);
    for (int i = 0; i < 26; ++i) {
        // The number is padded to two places, so table 1 is named with two spaces and table 10
        // with one.
        EXPECT_EQ(TextAt(f, kTable * i + 4, 32), wxString::Format("Set %2d", i + 1).ToStdString());
        EXPECT_EQ(At<std::int16_t>(f, kTable * i), i == 0 ? 1 : 0);
    }
    EXPECT_EQ(TextAt(f, 4, 32), "Set  1");
    EXPECT_TRUE(m_dialogs.Requests().empty());
    // A second list reads back what the first one wrote; silence here shows that a freshly made
    // file passes the load's own check.
    LXNShotTableList again(m_prefs);
    EXPECT_TRUE(again.Load());
    EXPECT_TRUE(m_dialogs.Requests().empty());
}

TEST_F(SetFilesTest, NShotFileOfTwentySixTablesLoadsUnchanged)
{
    const wxString path = PrefsFile("ZP_NShot_V00Data.bin");
    {
        LXNShotTableList t(m_prefs);
        ASSERT_TRUE(t.Load());
        // Index 25 is the last table, so a file written or read one table short would lose this
        // change.
        LXStoreNarrow(t.Item(25)->name, "Mine");
        t.Item(25)->nextTable = 3;
        ASSERT_TRUE(t.Write());
    }
    const std::vector<std::uint8_t> before = ReadBytes(path);
    LXNShotTableList t(m_prefs);
    EXPECT_TRUE(t.Load());
    EXPECT_STREQ(t.Item(25)->name, "Mine");
    // The unary plus makes a promoted temporary, so the macro binds its reference to that and not
    // to the field inside the record.
    EXPECT_EQ(+t.Item(25)->nextTable, 3);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_FALSE(wxFileExists(path + ".bad"));
    EXPECT_TRUE(m_dialogs.Requests().empty());

    NShotTable rec{};
    // Valid indexes run from 0 to 25. One past the end and one below the start are both refused,
    // and the last table keeps its name.
    EXPECT_FALSE(t.Set(26, rec));
    EXPECT_FALSE(t.Set(-1, rec));
    EXPECT_STREQ(t.Item(25)->name, "Mine");
}

TEST_F(SetFilesTest, NShotFileOfAnotherCountIsSetAsideAndRebuiltOnce)
{
    const wxString path = PrefsFile("ZP_NShot_V00Data.bin");
    // The expected bytes come from a first load in the still empty folder. The lambda returns a
    // value, so it has to use EXPECT_TRUE: the ASSERT macros work only in functions returning
    // void.
    const std::vector<std::uint8_t> defaults = [&] {
        LXNShotTableList t(m_prefs);
        EXPECT_TRUE(t.Load());
        return ReadBytes(path);
    }();
    struct Case {
        const char* name;
        std::size_t bytes;
    };
    const Case cases[] = {
        {"25 tables", 25 * kTable},
        {"27 tables", 27 * kTable},
        {"empty file", 0},
        {"26 tables and a partial 27th", 26 * kTable + 100},
        {"one partial table", 1000},
    };
    // Every damaged file is kept: the first as ".bad", each later one under the next free
    // number, never over an earlier one.
    std::vector<std::pair<wxString, std::vector<std::uint8_t>>> kept;
    // The cases build on each other: the rebuilt file of one round is overwritten with the next
    // damaged one, while the files set aside stay in the folder. Reordering the cases changes
    // which of them gets which number.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the messages of earlier rounds would count too, and the check for exactly
        // one would fail from the second round on.
        m_dialogs.Clear();
        std::vector<std::uint8_t> old(c.bytes);
        // The pattern is shifted by one each round: the first file starts 0, 1, 2 and the second
        // 1, 2, 3. A kept file overwritten by a later one would therefore not match its bytes.
        for (std::size_t i = 0; i < old.size(); ++i)
            old[i] = static_cast<std::uint8_t>((i + kept.size()) % 251);
        WriteBytes(path, old);
        // The first round expects ".bad", the second ".bad1" and the fifth ".bad4", because kept
        // still holds just the earlier rounds at this point.
        const wxString bad = kept.empty() ? path + ".bad" : wxString::Format("%s.bad%zu", path, kept.size());
        {
            LXNShotTableList t(m_prefs);
            EXPECT_TRUE(t.Load());
            EXPECT_EQ(t.Count(), 26);
            EXPECT_EQ(t.BadPath(), bad);
        }
        kept.emplace_back(bad, old);
        // Nothing of the old file remains in the new one; the old one is kept aside.
        EXPECT_EQ(ReadBytes(path), defaults);
        // Goes through the files of the earlier rounds as well, so a later rescue that touched one
        // of them is caught.
        for (const auto& [keptPath, bytes] : kept)
            EXPECT_EQ(ReadBytes(keptPath), bytes) << keptPath;
        ASSERT_EQ(m_dialogs.Requests().size(), 1u);
        EXPECT_TRUE(m_dialogs.Requests()[0].text.StartsWith("File corrupted .... re-initialized\n\nThe settings file\n" +
                                                              path + "\n"));
        EXPECT_TRUE(m_dialogs.Requests()[0].text.EndsWith("\n\nThe file as it was is kept as\n" + bad));
        EXPECT_EQ(m_dialogs.Requests()[0].caption, "N-Shot Table");
        EXPECT_TRUE(m_dialogs.Requests()[0].style & wxICON_INFORMATION);
        // The next load finds 26 tables: no second message.
        LXNShotTableList again(m_prefs);
        EXPECT_TRUE(again.Load());
        EXPECT_EQ(m_dialogs.Requests().size(), 1u);
    }
}

// A damaged file the user made read-only is left where it is: nothing is set aside and nothing
// written, the load fails, and the user is told once in a session, not at every load.
TEST_F(SetFilesTest, AReadOnlyDamagedNShotFileIsLeftAlone)
{
    const wxString path = PrefsFile("ZP_NShot_V00Data.bin");
    const std::vector<std::uint8_t> old(25 * kTable, 7);
    WriteBytes(path, old);
    ASSERT_EQ(::chmod(path.fn_str(), 0444), 0);
    LXNShotTableList t(m_prefs);
    EXPECT_FALSE(t.Load());
    EXPECT_TRUE(t.BadPath().empty());
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_FALSE(wxFileExists(path + ".bad"));
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_TRUE(m_dialogs.Requests()[0].text.Contains(path + "\n"));
    EXPECT_TRUE(m_dialogs.Requests()[0].text.EndsWith("It could not be kept aside and is left as it is; nothing is written over it."));
    // A new list object fails in the same way but adds no message, so the note that the user has
    // been told must outlive the list that told him.
    LXNShotTableList again(m_prefs);
    EXPECT_FALSE(again.Load());
    EXPECT_EQ(m_dialogs.Requests().size(), 1u);
}

TEST_F(SetFilesTest, AnUnreadableNShotFileIsSetAsideNotDeleted)
{
    const wxString path = PrefsFile("ZP_NShot_V00Data.bin");
    ASSERT_TRUE(wxMkdir(path));  // exists, cannot be read as a file
    LXNShotTableList t(m_prefs);
    EXPECT_TRUE(t.Load());
    // The directory itself was moved, which frees the path for the new file.
    EXPECT_TRUE(wxDirExists(path + ".bad"));
    EXPECT_EQ(FileSize(path), 1155466);
    EXPECT_EQ(m_dialogs.Requests().size(), 1u);
}

TEST_F(SetFilesTest, NLightFileIsCreatedWithTheBuiltInSets)
{
    LXNLightSetList t(m_prefs);
    ASSERT_TRUE(t.Load());
    const std::vector<std::uint8_t> f = ReadBytes(PrefsFile("ZP_NLight_V00Data.bin"));
    // 285840 = 120 sets of 2382 bytes, again without a header.
    ASSERT_EQ(f.size(), 285840u);
    constexpr std::size_t kSet = 2382;
    struct PanelCase {
        int record, panel;
    };
    // Ten sets in a row belong to one panel: set 9 is still on panel 0, set 10 is the first on
    // panel 1, and 119 / 10 gives panel 11.
    for (const PanelCase& c : {PanelCase{0, 0}, PanelCase{9, 0}, PanelCase{10, 1}, PanelCase{119, 11}})
        EXPECT_EQ(At<std::int16_t>(f, kSet * c.record + 4), c.panel) << c.record;
    // The first, one middle and the last set stand for all 120; an error in the record size would
    // grow with the index and show at 119.
    for (int rec : {0, 57, 119}) {
        const std::size_t base = kSet * rec;
        EXPECT_EQ(TextAt(f, base + 6, 32), "none");
        // Row 8: "ZL850IR", byte 1, bit 1; row 9: "none", byte 1, bit 2.
        EXPECT_EQ(TextAt(f, base + 70 + 68 * 8, 32), "ZL850IR");
        EXPECT_EQ(TextAt(f, base + 70 + 68 * 8 + 32, 32), "ZL850IR");
        EXPECT_EQ(At<std::int16_t>(f, base + 70 + 68 * 8 + 64), 1);
        EXPECT_EQ(At<std::int16_t>(f, base + 70 + 68 * 8 + 66), 1);
        EXPECT_EQ(TextAt(f, base + 70 + 68 * 9, 32), "none");
        EXPECT_EQ(At<std::int16_t>(f, base + 70 + 68 * 9 + 66), 2);
        // The eight ratios start at 2246, which is 70 + 32 * 68, right behind the 32nd row.
        const std::int32_t ratios[8] = {730000, 290000, 430000, 320000, 1000000, 0, 830000, 0};
        for (int r = 0; r < 8; ++r)
            EXPECT_EQ(At<std::int32_t>(f, base + 2246 + 4 * r), ratios[r]) << r;
        // These are the last eight bytes of the set: 2374 + 8 = 2382.
        EXPECT_EQ(At<double>(f, base + 2374), 0.45);
    }
}
