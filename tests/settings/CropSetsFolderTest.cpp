// The crop table that earlier versions wrote beside the saved whole sets is taken over into the
// preferences folder at the start: moved, with its records, and never over a file it would lose.

#include <wx/filename.h>

#include "common/LXTestSupport.h"
#include "engine/settings/LXCropSet.h"
#include "ground/platform/LXNarrowText.h"

namespace {

// Each test gets two empty folders side by side in its temporary directory, one for preferences
// and one for whole sets. WriteTable and FirstLabel go through LXCropSetList and use the label of
// entry 0 to tell whose table a file is. The test walks through a list of starting states, builds
// each with these helpers, calls LXAdoptStrayCropSets once, and then checks the returned path, the
// files left and their contents.
class CropSetsFolderTest : public LXTempDirTest {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        m_prefs = TempPath("ZPdataPrefs");
        m_sets = TempPath("ZPdataPrefsSets");
        ASSERT_TRUE(wxFileName::Mkdir(m_prefs, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        ASSERT_TRUE(wxFileName::Mkdir(m_sets, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    }

    // A crop table in folder whose first entry is labelled label.
    static void WriteTable(const wxString& folder, const char* label)
    {
        // The test deletes old tables first, so Load must provide entry 0 even when the folder
        // holds no file.
        LXCropSetList t(folder);
        ASSERT_TRUE(t.Load());
        LXStoreNarrow(t.Item(0)->label, label);
        ASSERT_TRUE(t.Write());
    }

    // Only the folder part of path is used, so this reads the table under its regular name and
    // cannot look into a ".old" copy. A table with no entries gives an empty string.
    static wxString FirstLabel(const wxString& path)
    {
        LXCropSetList t(wxFileName(path).GetPath());
        EXPECT_TRUE(t.Load());
        return t.Count() > 0 ? LXLoadNarrow(t.Item(0)->label) : wxString();
    }

    wxString m_prefs, m_sets;
};

}  // namespace

TEST_F(CropSetsFolderTest, AStrayTableIsMovedIntoThePreferencesFolderAndNothingIsLost)
{
    const wxString target = LXSetFilePath(m_prefs, kLXFileCrop);
    const wxString stray = LXSetFilePath(m_sets, kLXFileCrop);
    struct Case {
        const char* what;
        bool strayThere, targetThere, oldThere;
        const char* keptAs;  // where the preferences folder's own table went; null: nowhere
    };
    const Case cases[] = {
        {"no stray table: nothing happens", false, true, false, nullptr},
        {"only the stray table: moved", true, false, false, nullptr},
        {"both: the stray one is the tool's, the other is kept as .old", true, true, false, ".old"},
        {"both, and an .old kept before: the next number", true, true, true, ".old1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share both folders. Without this clearing, the table left by row one would
        // still be the target in row two, which expects none.
        for (const wxString& f : {target, stray, target + ".old", target + ".old1"})
            if (wxFileName::FileExists(f))
                wxRemoveFile(f);
        if (c.strayThere)
            WriteTable(m_sets, "the tool's sets");
        if (c.targetThere)
            WriteTable(m_prefs, "rebuilt by Init");
        if (c.oldThere) {
            // The copy needs an existing target, so a row with oldThere must also set targetThere.
            ASSERT_TRUE(wxCopyFile(target, target + ".old"));
        }
        // Taken before the call, because afterwards target holds the stray table's records.
        std::vector<std::uint8_t> ownBytes;
        if (c.targetThere) {
            ASSERT_EQ(LXReadWholeFile(target, ownBytes), LXSetReadResult::Ok);
        }

        const wxString moved = LXAdoptStrayCropSets(m_sets, m_prefs);

        EXPECT_FALSE(wxFileName::FileExists(stray)) << "the sets folder keeps no crop table";
        ASSERT_TRUE(wxFileName::FileExists(target));
        if (!c.strayThere) {
            EXPECT_TRUE(moved.empty());
            EXPECT_EQ(FirstLabel(target), "rebuilt by Init");
            continue;
        }
        EXPECT_EQ(moved, target);
        EXPECT_EQ(FirstLabel(target), "the tool's sets");
        if (c.keptAs != nullptr) {
            std::vector<std::uint8_t> kept;
            ASSERT_EQ(LXReadWholeFile(target + c.keptAs, kept), LXSetReadResult::Ok);
            EXPECT_EQ(kept, ownBytes) << "the preferences folder's own table, kept whole";
        }
    }
}
