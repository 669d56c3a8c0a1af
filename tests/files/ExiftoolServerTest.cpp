// exiftool's commands through LXRunTool, which hands them to one exiftool kept running, against
// exiftool run on its own: the same output, exit status and files, commands run at the same time
// kept apart, a kept exiftool that ends mid-command, and the commands it must leave to a run of
// their own.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <wx/filefn.h>

#include "common/LXTestSupport.h"

namespace {

// A little-endian TIFF of 2 x 1 grey pixels: Make "Lorvex", DNGPrivateData (50740), whose eight
// bytes hold zeros, line ends and 0xff, and a tag exiftool does not know (37407).
std::string ServerTestTiff()
{
    std::string b("II*\0", 4);
    auto u16 = [&](std::uint32_t v) {
        b += static_cast<char>(v & 0xff);
        b += static_cast<char>((v >> 8) & 0xff);
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xffff);
        u16(v >> 16);
    };
    const std::string make("Lorvex\0", 7);
    const std::string record("\0\n\xff\rA\0\n\x01", 8);
    const std::uint32_t entries = 10, makeAt = 8 + 2 + entries * 12 + 4, recordAt = makeAt + 7,
                        pixelsAt = recordAt + 8;
    u32(8);
    u16(entries);
    const std::uint32_t table[][4] = {{256, 3, 1, 2},         {257, 3, 1, 1}, {258, 3, 1, 8},
                                      {259, 3, 1, 1},         {262, 3, 1, 1}, {271, 2, 7, makeAt},
                                      {273, 4, 1, pixelsAt},  {279, 4, 1, 2}, {37407, 7, 4, 0x04030201},
                                      {50740, 1, 8, recordAt}};
    for (const auto& e : table) {
        u16(e[0]);
        u16(e[1]);
        u32(e[2]);
        u32(e[3]); // a single SHORT, or four bytes, sit in the field itself
    }
    u32(0);
    b += make + record + std::string("\x0a\xc8", 2);
    return b;
}

void ServerTestWrite(const wxString& path, const std::string& bytes)
{
    std::ofstream(path.utf8_string(), std::ios::binary) << bytes;
}

// exiftool run on its own through the shell, its standard output and error into one file.
LXToolResult ServerTestAlone(const std::vector<std::string>& argv, const wxString& folder)
{
    std::string command;
    for (const std::string& a : argv) {
        command += " '";
        for (char c : a)
            command += c == '\'' ? std::string("'\\''") : std::string(1, c);
        command += "'";
    }
    const std::string out = (folder + "/alone.out").utf8_string();
    const int status = std::system(("exec" + command + " >'" + out + "' 2>&1 </dev/null").c_str());
    LXToolResult r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.output = LXReadFileBytes(out);
    return r;
}

class ExiftoolServerTest : public LXTempDirTest {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        if (!LXHaveTool("exiftool"))
            GTEST_SKIP() << "outside tool 'exiftool' is not installed";
        m_picture = TempPath("a.tif").utf8_string();
        ServerTestWrite(TempPath("a.tif"), ServerTestTiff());
    }

    // Runs a command through LXRunTool and on its own; "{a}" names the picture, "{w}" a copy
    // each run writes its own of (mine.tif, theirs.tif). Returns LXRunTool's result; the run
    // of its own must agree.
    LXToolResult Both(const std::vector<std::string>& argv)
    {
        std::vector<std::string> mine{"exiftool"}, theirs{"exiftool"};
        for (const std::string& a : argv) {
            mine.push_back(a == "{a}" ? m_picture : a == "{w}" ? TempPath("mine.tif").utf8_string() : a);
            theirs.push_back(a == "{a}" ? m_picture : a == "{w}" ? TempPath("theirs.tif").utf8_string() : a);
        }
        const LXToolResult served = LXRunTool(mine);
        const LXToolResult alone = ServerTestAlone(theirs, m_root);
        EXPECT_EQ(served.output, alone.output);
        EXPECT_EQ(served.exitCode, alone.exitCode) << served.output;
        return served;
    }

    void ExpectSameCopies()
    {
        for (const char* suffix : {"", "_original"}) {
            const wxString mine = TempPath(wxString("mine.tif") + suffix),
                           theirs = TempPath(wxString("theirs.tif") + suffix);
            EXPECT_EQ(wxFileExists(mine), wxFileExists(theirs)) << suffix;
            EXPECT_EQ(LXReadFileBytes(mine.utf8_string()), LXReadFileBytes(theirs.utf8_string())) << suffix;
        }
    }

    std::string m_picture;
};

struct ServerCase {
    const char* what;
    std::vector<std::string> argv;
    bool served; // the kept exiftool runs it (else a run of its own)
    int exitCode;
    std::string contains; // a part of the output
};

// In this order, each command also shows that the options of the one before it were not kept, and
// the validation that the commands before it left exiftool's tag tables as they were.
TEST_F(ExiftoolServerTest, CommandsGiveWhatARunOfTheirOwnGives)
{
    ServerTestWrite(TempPath("mine.tif"), ServerTestTiff());
    ServerTestWrite(TempPath("theirs.tif"), ServerTestTiff());
    ServerTestWrite(TempPath("args.txt"), "-s3\n-Make\n" + m_picture + "\n");
    const std::string record("\0\n\xff\rA\0\n\x01", 8);
    const std::vector<ServerCase> cases = {
        {"a number", {"-n", "-s3", "-ImageWidth", "{a}"}, true, 0, "2\n"},
        {"a value with its name",
         {"-Compression", "{a}"},
         true,
         0,
         "Compression                     : Uncompressed\n"},
        {"a missing tag", {"-s3", "-Artist", "{a}"}, true, 0, ""},
        {"a missing file",
         {"-s3", "-Make", TempPath("none.tif").utf8_string()},
         true,
         1,
         "Error: File not found"},
        {"a write", {"-overwrite_original", "-Artist=Ann Author", "{w}"}, false, 0, "1 image files updated"},
        {"the written value", {"-s3", "-Artist", "{w}"}, true, 0, "Ann Author\n"},
        {"a copy between tags",
         {"-overwrite_original", "-TagsFromFile", "{a}", "-Make>Model", "{w}"},
         false,
         0,
         "1 image files updated"},
        {"a write keeping the original", {"-Copyright=Lorvex", "{w}"}, false, 0, "1 image files updated"},
        {"the copied value", {"-s3", "-Model", "{w}"}, true, 0, "Lorvex\n"},
        {"binary bytes", {"-b", "-DNGPrivateData", "{a}"}, true, 0, record},
        {"a value after them", {"-ImageWidth", "{a}"}, true, 0, "Image Width                     : 2\n"},
        {"JSON with groups",
         {"-j", "-a", "-G", "-Make", "-Artist", "{a}"},
         true,
         0,
         "\"EXIF:Make\": \"Lorvex\""},
        {"a value after JSON", {"-Make", "{a}"}, true, 0, "Make                            : Lorvex\n"},
        {"an error and a value",
         {"-s3", "-Make", "{a}", TempPath("none.tif").utf8_string()},
         true,
         1,
         "Lorvex\n"},
        {"options alone", {"-ver"}, false, 0, "."},
        {"unknown tags", {"-u", "-a", "-G1", "{a}"}, false, 0, "DNG Private Data"},
        {"a verbose listing", {"-v", "{a}"}, false, 0, "DNGPrivateData"},
        {"validation", {"-validate", "-warning", "-a", "{a}"}, true, 0, "Unknown IFD0 tag 0x921f"},
        {"a name on two lines", {"-s3", "-Make", "{a}", "two\nlines.tif"}, false, 1, "Lorvex\n"},
        {"a name starting with a space", {"-s3", "-Make", "{a}", " spaced.tif"}, false, 1, "Lorvex\n"},
        {"a name starting with '#'", {"-s3", "-Make", "{a}", "#1.tif"}, false, 1, "Lorvex\n"},
        {"a blank argument", {"-s3", "", "-Make", "{a}"}, false, 1, "Lorvex\n"},
        {"an argument file", {"-@", TempPath("args.txt").utf8_string()}, false, 0, "Lorvex\n"},
        {"the end of the options", {"-s3", "-Make", "--", "{a}"}, false, 0, "Lorvex\n"},
        {"after them", {"-Artist", "{w}"}, true, 0, "Artist                          : Ann Author\n"},
    };
    for (const ServerCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = LXExiftoolServedCommands();
        const LXToolResult r = Both(c.argv);
        EXPECT_EQ(LXExiftoolServedCommands() - before, c.served ? 1u : 0u);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        EXPECT_NE(r.output.find(c.contains), std::string::npos) << r.output;
        ExpectSameCopies();
    }
}

// A change of working folder or time zone since exiftool started would give a kept exiftool
// other files and dates than a run of its own: such commands run alone.
TEST_F(ExiftoolServerTest, OtherFolderOrTimeZoneRunsAlone)
{
    ASSERT_EQ(Both({"-s3", "-Make", "{a}"}).output, "Lorvex\n");
    const std::string folder = std::filesystem::current_path().string();
    ASSERT_EQ(::chdir(m_root.utf8_string().c_str()), 0);
    std::size_t before = LXExiftoolServedCommands();
    const LXToolResult relative = LXRunTool({"exiftool", "-s3", "-Make", "a.tif"});
    ASSERT_EQ(::chdir(folder.c_str()), 0);
    EXPECT_EQ(relative.output, "Lorvex\n");
    EXPECT_EQ(LXExiftoolServedCommands(), before);

    const char* zone = std::getenv("TZ");
    const std::string saved = zone ? zone : "";
    ::setenv("TZ", "Pacific/Kiritimati", 1);
    before = LXExiftoolServedCommands();
    const std::string date = Both({"-s3", "-FileModifyDate", "{a}"}).output;
    EXPECT_EQ(LXExiftoolServedCommands(), before);
    EXPECT_NE(date.find("+14:00"), std::string::npos) << date;
    if (zone)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    before = LXExiftoolServedCommands();
    Both({"-s3", "-FileModifyDate", "{a}"});
    EXPECT_EQ(LXExiftoolServedCommands(), before + 1);
}

TEST_F(ExiftoolServerTest, CommandsAtTheSameTimeGetTheirOwnAnswers)
{
    const std::string record("\0\n\xff\rA\0\n\x01", 8);
    ASSERT_EQ(LXRunTool({"exiftool", "-n", "-s3", "-ImageWidth", m_picture}).output, "2\n");
    const std::size_t before = LXExiftoolServedCommands();
    const int rounds = 20;
    std::atomic<int> wrong{0};
    auto ask = [&](std::vector<std::string> argv, const std::string& expected) {
        for (int i = 0; i < rounds; ++i) {
            const LXToolResult r = LXRunTool(argv);
            if (r.exitCode != 0 || r.output != expected)
                ++wrong;
        }
    };
    std::thread binary(ask, std::vector<std::string>{"exiftool", "-b", "-DNGPrivateData", m_picture}, record);
    std::thread text(ask, std::vector<std::string>{"exiftool", "-n", "-s3", "-ImageWidth", m_picture}, "2\n");
    binary.join();
    text.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(LXExiftoolServedCommands() - before, 2u * rounds);
}

// The kept exiftool ends between commands and in the middle of one: the command gets what a run
// of its own gives, and the next is served by a new exiftool.
TEST_F(ExiftoolServerTest, AnEndedExiftoolIsReplaced)
{
    ASSERT_EQ(LXRunTool({"exiftool", "-s3", "-Make", m_picture}).output, "Lorvex\n");
    pid_t first = LXExiftoolServerProcess();
    ASSERT_GT(first, 0);
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    std::size_t before = LXExiftoolServedCommands();
    LXToolResult r = LXRunTool({"exiftool", "-s3", "-Make", m_picture});
    EXPECT_EQ(r.output, "Lorvex\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(LXExiftoolServedCommands(), before);
    r = LXRunTool({"exiftool", "-s3", "-Make", m_picture});
    EXPECT_EQ(r.output, "Lorvex\n");
    EXPECT_EQ(LXExiftoolServedCommands(), before + 1);
    const pid_t second = LXExiftoolServerProcess();
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first);

    // A condition that takes a second holds the command while its exiftool is ended.
    std::atomic<bool> done{false};
    LXToolResult slow;
    before = LXExiftoolServedCommands();
    std::thread asker([&] {
        slow = LXRunTool({"exiftool", "-if", "sleep 1; 1", "-s3", "-Make", m_picture});
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const bool midCommand = !done;
    ::kill(second, SIGKILL);
    asker.join();
    EXPECT_TRUE(midCommand);
    EXPECT_EQ(slow.output, "Lorvex\n");
    EXPECT_EQ(slow.exitCode, 0);
    EXPECT_EQ(LXExiftoolServedCommands(), before);
    EXPECT_EQ(LXRunTool({"exiftool", "-s3", "-Make", m_picture}).output, "Lorvex\n");
    EXPECT_EQ(LXExiftoolServedCommands(), before + 1);
}

// A forked child runs exiftool on its own and leaves its parent's exiftool alone.
TEST_F(ExiftoolServerTest, ForkedChildRunsAlone)
{
    ASSERT_EQ(LXRunTool({"exiftool", "-s3", "-Make", m_picture}).output, "Lorvex\n");
    const pid_t server = LXExiftoolServerProcess();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::size_t before = LXExiftoolServedCommands();
        const LXToolResult r = LXRunTool({"exiftool", "-s3", "-Make", m_picture});
        ::_exit(r.output == "Lorvex\n" && r.exitCode == 0 && LXExiftoolServedCommands() == before ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::size_t before = LXExiftoolServedCommands();
    EXPECT_EQ(LXRunTool({"exiftool", "-n", "-s3", "-ImageWidth", m_picture}).output, "2\n");
    EXPECT_EQ(LXExiftoolServedCommands(), before + 1);
    EXPECT_EQ(LXExiftoolServerProcess(), server);
}

} // namespace
