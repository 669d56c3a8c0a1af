// The safe-write helper: a file is whole under its name or not there at all, whatever fails or
// whoever kills the writer; start-up removes the writer's leftovers and nothing else.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filename.h>

#include "common/LXTestSupport.h"
#include "ground/platform/LXFileOps.h"
#include "ground/platform/LXSafeWrite.h"

namespace {

std::string ReadText(const wxString& path)
{
    std::ifstream in(std::string(path.fn_str()), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

void WriteText(const wxString& path, const std::string& text)
{
    std::ofstream(std::string(path.fn_str()), std::ios::binary) << text;
}

// The names in folder (files and folders, hidden ones too), sorted.
std::vector<wxString> NamesIn(const wxString& folder)
{
    std::vector<wxString> names;
    wxDir dir(folder);
    wxString name;
    for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_DEFAULT); more; more = dir.GetNext(&name))
        names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

mode_t ModeOf(const wxString& path)
{
    struct stat st {};
    return ::stat(path.fn_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

class SafeWrite : public LXTempDirTest {
protected:
    void TearDown() override
    {
        LXSetWriteFaultInjector(nullptr);
        LXSetRenameProvider(nullptr);
        LXTempDirTest::TearDown();
    }
};

// A new file and a replacement: the bytes arrive whole, the folder holds nothing else, and a
// replaced file keeps its permissions while a new one gets those of an ordinary new file.
TEST_F(SafeWrite, WritesAndReplacesWhole)
{
    const wxString folder = TempPath("out");
    ASSERT_TRUE(wxFileName::Mkdir(folder));
    const wxString path = folder + "/picture.dng";
    ASSERT_TRUE(LXReplaceFileBytes(path, "first", 5));
    EXPECT_EQ(ReadText(path), "first");
    const mode_t mask = ::umask(022);
    ::umask(mask);
    EXPECT_EQ(ModeOf(path), 0666 & ~mask);

    ASSERT_EQ(::chmod(path.fn_str(), 0640), 0);
    ASSERT_TRUE(LXReplaceFileWith(path, [](const wxString& temp) {
        // Writers that take a name may write, close and append again.
        WriteText(temp, "sec");
        std::ofstream(std::string(temp.fn_str()), std::ios::binary | std::ios::app) << "ond";
        return true;
    }));
    EXPECT_EQ(ReadText(path), "second");
    EXPECT_EQ(ModeOf(path), 0640u);
    EXPECT_EQ(NamesIn(folder), std::vector<wxString>{"picture.dng"});
}

// Every way a write can fail leaves the old file as it was and no temporary file behind, and
// says why.
TEST_F(SafeWrite, AFailedWriteLeavesTheOldFile)
{
    struct Case {
        const char* name;
        int injected;        // errno the commit is made to fail with (0: none)
        bool readOnly;       // the user made the target read-only
        bool writerFails;    // the writer reports a failure
        int renameError;     // errno the rename answers (0: the system's rename)
        int expectedError;
    };
    const Case cases[] = {
        {"the disk is full", ENOSPC, false, false, 0, ENOSPC},
        {"an input/output error", EIO, false, false, 0, EIO},
        {"a read-only target is never replaced", 0, true, false, 0, EACCES},
        {"the writer fails", 0, false, true, 0, EIO},
        {"the rename fails", 0, false, false, EXDEV, EXDEV},
    };
    const wxString folder = TempPath("out");
    ASSERT_TRUE(wxFileName::Mkdir(folder));
    const wxString path = folder + "/kept.tif";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(path, "old and whole");
        ::chmod(path.fn_str(), c.readOnly ? 0444 : 0644);
        LXSetWriteFaultInjector(c.injected ? std::function<int(const wxString&)>([&](const wxString& target) {
            return target == path ? c.injected : 0;
        })
                                           : nullptr);
        LXSetRenameProvider(c.renameError ? LXRenameProvider([&](const wxString&, const wxString&) {
            return c.renameError;
        })
                                          : nullptr);
        int error = 0;
        EXPECT_FALSE(LXReplaceFileWith(
            path,
            [&](const wxString& temp) {
                WriteText(temp, "new");
                return !c.writerFails;
            },
            &error));
        EXPECT_EQ(error, c.expectedError);
        EXPECT_EQ(ReadText(path), "old and whole");
        EXPECT_EQ(NamesIn(folder), std::vector<wxString>{"kept.tif"});
        LXSetWriteFaultInjector(nullptr);
        LXSetRenameProvider(nullptr);
        ::chmod(path.fn_str(), 0644);
    }
    // A missing folder: nothing is made anywhere.
    int error = 0;
    EXPECT_FALSE(LXReplaceFileBytes(folder + "/none/x.tif", "x", 1, &error));
    EXPECT_EQ(error, ENOENT);
}

// A writer killed at any moment: the target holds its old bytes (or does not exist), the only
// trace is a temporary file under the writer's pattern, and the start-up removal takes it and
// nothing of the user's.
TEST_F(SafeWrite, AKilledWriterLeavesOnlyALeftoverThatIsRemoved)
{
    const wxString folder = TempPath("pictures");
    ASSERT_TRUE(wxFileName::Mkdir(folder + "/day", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    const wxString path = folder + "/day/IMG_0001.dng";
    WriteText(path, "the earlier picture");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        LXReplacementFile out(path);
        const std::string half(100000, 'x');
        out.Write(half.data(), half.size());
        ::kill(::getpid(), SIGKILL);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadText(path), "the earlier picture");
    const std::vector<wxString> names = NamesIn(folder + "/day");
    ASSERT_EQ(names.size(), 2u);
    const wxString leftover = names[0] == "IMG_0001.dng" ? names[1] : names[0];
    EXPECT_TRUE(LXIsWriteLeftover(leftover)) << leftover;
    EXPECT_TRUE(leftover.EndsWith("-IMG_0001.dng")) << "the leftover keeps the target's name";

    // The user's files that only look alike stay.
    const std::vector<wxString> users = {"notes.tmp", "IMG_0001.dng.tmp", ".lxtmp", ".lxtmpABCDEF", ".lxtmpAB_DEF-x.dng",
                                         "lxtmpABCDEF-x.dng", "x.lxtmpABCDEF"};
    for (const wxString& name : users)
        WriteText(folder + "/" + name, "mine");
    WriteText(folder + "/.lxtmpQ1w2E3-top.tif", "cut short");
    EXPECT_EQ(LXRemoveWriteLeftovers(folder, false), 1) << "only the folder's own files without recursive";
    EXPECT_EQ(LXRemoveWriteLeftovers(folder, true), 1);
    for (const wxString& name : users)
        EXPECT_EQ(ReadText(folder + "/" + name), "mine") << name;
    EXPECT_EQ(NamesIn(folder + "/day"), std::vector<wxString>{"IMG_0001.dng"});
}

// Files that belong together are put in place together: when the second cannot be, the first
// gets its old file back.
TEST_F(SafeWrite, APairIsPutInPlaceTogetherOrNotAtAll)
{
    const wxString a = TempPath("min.raw");
    const wxString b = TempPath("ref.raw");
    WriteText(a, "old min");
    WriteText(b, "old ref");
    auto writePair = [&](const std::string& suffix) {
        LXReplacementFile fa(a), fb(b);
        const std::string ta = "new min" + suffix, tb = "new ref" + suffix;
        EXPECT_TRUE(fa.Write(ta.data(), ta.size()));
        EXPECT_TRUE(fb.Write(tb.data(), tb.size()));
        return LXCommitTogether({&fa, &fb});
    };
    LXSetRenameProvider([&](const wxString& from, const wxString& to) {
        if (to == b && from.Contains(".lxtmp"))
            return EIO;
        return ::rename(from.fn_str(), to.fn_str()) == 0 ? 0 : errno;
    });
    EXPECT_FALSE(writePair(""));
    LXSetRenameProvider(nullptr);
    EXPECT_EQ(ReadText(a), "old min");
    EXPECT_EQ(ReadText(b), "old ref");
    for (const wxString& name : NamesIn(m_root))
        EXPECT_FALSE(LXIsWriteLeftover(name)) << name;

    EXPECT_TRUE(writePair("!"));
    EXPECT_EQ(ReadText(a), "new min!");
    EXPECT_EQ(ReadText(b), "new ref!");
    for (const wxString& name : NamesIn(m_root))
        EXPECT_FALSE(LXIsWriteLeftover(name)) << name;
}

// An unreadable file is kept under the first free numbered ".bad" name; earlier ones stay.
TEST_F(SafeWrite, BadFilesAreNumberedAndNeverReplaced)
{
    const wxString path = TempPath("camera.txt");
    for (int n = 0; n < 3; ++n) {
        WriteText(path, "broken " + std::to_string(n));
        const wxString kept = LXSetAsideBadFile(path);
        EXPECT_EQ(kept, n == 0 ? path + ".bad" : wxString::Format("%s.bad%d", path, n));
        EXPECT_FALSE(wxFileName::Exists(path));
    }
    EXPECT_EQ(ReadText(path + ".bad"), "broken 0");
    EXPECT_EQ(ReadText(path + ".bad2"), "broken 2");
}
