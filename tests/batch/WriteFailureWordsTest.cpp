// A job that cannot write its file says so in words: which file, and why (the disk is full, the
// folder cannot be written), as a capture that could not be saved does; nothing is left behind.

#include <wx/filename.h>

#include "ConvertJobSupport.h"
#include "FlattenJobSupport.h"
#include "JobCloseSupport.h"
#include "TestDisks.h"

namespace {

// Runs the convert job and the flatten job into a folder that is a mounted disk, once full and
// once read-only, and checks that the report gives the target's path and the system's reason. Both
// tests walk the same table of disks. A disk lives for one pass of the loop, and its destructor
// unmounts it, so the next pass can mount on the same folder.
struct DiskCase {
    const char* name;
    LXTestDisk::Kind kind;
    const char* why;  // the system's words the job must show
};

// These are the system's texts for ENOSPC and EROFS; the closing full stop is added in the checks.
const DiskCase kDisks[] = {
    {"a full disk", LXTestDisk::Full, "could not be written (No space left on device)"},
    {"a read-only disk", LXTestDisk::ReadOnly, "could not be written (Read-only file system)"},
};

using ConvertWordsTest = LXConvertFixture<LXBatchJobTest>;

TEST_F(ConvertWordsTest, AFileThatCannotBeWrittenIsNamedWithTheReason)
{
    WriteZep("A.zep", 1);
    for (const DiskCase& c : kDisks) {
        SCOPED_TRACE(c.name);
        const LXTestDisk disk(TempPath("dng"), c.kind);
        // Mounting needs special rights. The skip leaves the whole test, so the second disk is not
        // tried either.
        if (!disk.Mounted())
            GTEST_SKIP() << "no file system can be mounted here";
        const LXShownReport report = Run();
        ASSERT_EQ(report.lines.size(), 1u);
        const wxString target = TempPath("dng") + "/A.dng";
        EXPECT_TRUE(report.lines[0].Contains(target + " " + c.why + ".")) << report.lines[0];
        // Checked while the disk is still mounted; after the unmount the folder beneath would show
        // nothing and the check would prove nothing.
        EXPECT_FALSE(wxFileName::Exists(target));
        EXPECT_TRUE(LXLeftTemporaryFiles(TempPath("dng")).empty());
    }
}

using FlattenWordsTest = LXFlattenFixture<LXBatchJobTest>;

TEST_F(FlattenWordsTest, AFileThatCannotBeWrittenIsNamedWithTheReason)
{
    Picture("Shot_001.dng", true);
    Flats("Flat_9.tif");
    for (const DiskCase& c : kDisks) {
        SCOPED_TRACE(c.name);
        const LXTestDisk disk(TempPath("out"), c.kind);
        if (!disk.Mounted())
            GTEST_SKIP() << "no file system can be mounted here";
        // Boxes of the first disk would otherwise be counted with those of the second.
        m_requests.clear();
        const LXShownReport report = Run();
        const wxString target = TempPath("out") + "/Shot_001_F.tif";
        std::vector<wxString> boxes;
        for (const LXDialogRequest& r : Requests(LXDialogKind::Message))
            boxes.push_back(r.caption + ": " + r.text);
        // Comparing the whole list also proves that exactly one box came up. The box sets path and
        // reason on lines of their own, while the report line joins them with a space.
        EXPECT_EQ(boxes, std::vector<wxString>{"Flattening error: The flattened file\n" + target + "\n" + c.why + "."});
        ASSERT_EQ(report.lines.size(), 1u);
        EXPECT_TRUE(report.lines[0].Contains(target + " " + c.why + ".")) << report.lines[0];
        EXPECT_FALSE(wxFileName::Exists(target));
        EXPECT_TRUE(LXLeftTemporaryFiles(TempPath("out")).empty());
    }
}

}  // namespace
