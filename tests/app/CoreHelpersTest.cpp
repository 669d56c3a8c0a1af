// Path, date, text and ICC helpers of the application core.
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>
#include <lcms2.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "common/LXTestSupport.h"
#include "engine/app/LXApp_WUtils.h"
#include "ground/records/LXDates.h"
#include "ground/records/LXIccHeader.h"
#include "ground/records/LXPictureRecords.h"
#include "ui/app/LXTextFields.h"
#include "ground/records/PMTRS_STX.h"
#include "ground/platform/LXClock.h"

namespace {

// Fixes the time zone and the clock for the duration of a test.
class FixedClock {
public:
    // The old zone is copied into a std::string before setenv runs, because the pointer from
    // getenv may no longer be valid once the environment changes. The tzset call makes the C
    // library take up the new zone for local time conversions.
    FixedClock(const char* tz, std::int64_t now)
    {
        const char* old = std::getenv("TZ");
        m_hadTz = old != nullptr;
        if (old)
            m_oldTz = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
        // The time is captured by value, so the provider does not depend on the constructor's
        // argument and gives the same second on each call.
        LXSetClockProvider([now] { return now; });
    }
    ~FixedClock()
    {
        // Without this the frozen time would leak into the tests that run afterwards in the same
        // process.
        LXSetClockProvider({});
        if (m_hadTz)
            ::setenv("TZ", m_oldTz.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Tells an unset TZ from one set to an empty string. Those mean different zones to the C
    // library, so the destructor has to unset the variable in the first case and not write back
    // "".
    bool m_hadTz = false;
    std::string m_oldTz;
};

// 9 December 2025 14:30:05 UTC.
constexpr std::int64_t kDec9 = 1765290605;

}  // namespace

TEST(CorePaths, TrailingSeparatorRules)
{
    // Trailing blanks are dropped before the separator is added: "/data/x  " becomes "/data/x/",
    // and a string of blanks ends up as "/", just like an empty one.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"/data/x  ", "/data/x/"}, {"/data/x/", "/data/x/"}, {"", "/"}, {"   ", "/"}, {"/a", "/a/"}};
    for (const auto& c : cases) {
        wxString s = c.in;
        EXPECT_EQ(EnsureTrailingBackslash(s), c.out) << c.in;
    }
    wxString s = "/a/";
    StripTrailingBackslash(s);
    EXPECT_EQ(s, "/a");
    // A second strip must change nothing, so callers need not know whether a separator is still
    // there.
    StripTrailingBackslash(s);
    EXPECT_EQ(s, "/a");
    wxString t = "base";
    EnsureTrailingUnderscore(t);
    // Called twice on purpose: "base" becomes "base_" and must not grow to "base__".
    EnsureTrailingUnderscore(t);
    EXPECT_EQ(t, "base_");
    wxString e;
    EnsureTrailingDot(e);
    EXPECT_EQ(e, ".");
}

TEST(CorePaths, ExtensionRulesLookAtTheFileNameOnly)
{
    // Only the last dot after the last slash counts, so "shot.tar.gz" yields "gz" and keeps
    // "shot.tar". The case of the extension is kept, and a name without one gives an empty string
    // and is not altered by stripping.
    struct Case {
        const char* path;
        const char* ext;
        const char* stripped;
    } cases[] = {
        {"/pics/shot.tif", "tif", "/pics/shot"},
        {"/old.x/name", "", "/old.x/name"},        // a dot in a folder is not an extension
        {"/a/b.c/shot.tar.gz", "gz", "/a/b.c/shot.tar"},
        {"shot", "", "shot"},
        {"/p/untitled_001.DNG", "DNG", "/p/untitled_001"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetExtension(c.path), c.ext) << c.path;
        EXPECT_EQ(StripExtension(c.path), c.stripped) << c.path;
    }
    // ReplaceExtension takes the extension with its dot, while GetExtension returns it without. A
    // name that has none gets it appended, and the dot in the folder "old.x" must not be taken for
    // the place to cut.
    wxString p = "/old.x/name";
    ReplaceExtension(p, ".jpg");
    EXPECT_EQ(p, "/old.x/name.jpg");
    p = "/pics/a_001.tif";
    ReplaceExtension(p, ".jpg");
    EXPECT_EQ(p, "/pics/a_001.jpg");
}

TEST(CorePaths, PictureNameTestsIgnoreFolders)
{
    // The folders carry misleading names such as "tiffs", "my.zep.d" and "dng", so a plain text
    // search over the path would fail here. Letter case is ignored ("a.TIF", "a.Zep"), and a jpg
    // does not count as a picture.
    struct Case {
        const char* path;
        bool dng, zep, tif, picture;
    } cases[] = {
        {"/x/tiffs/a.dng", true, false, false, true},
        {"/x/my.zep.d/a.jpg", false, false, false, false},
        {"/x/a.TIF", false, false, true, true},
        {"/x/a.Zep", false, true, false, true},
        {"/dng/zep/tif/readme.txt", false, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsDngName(c.path), c.dng) << c.path;
        EXPECT_EQ(IsZepName(c.path), c.zep) << c.path;
        EXPECT_EQ(IsTiffName(c.path), c.tif) << c.path;
        EXPECT_EQ(IsPictureName(c.path), c.picture) << c.path;
    }
}

TEST(CorePaths, LowResPathKeepsTheFolder)
{
    // The mark goes in before the last underscore of the file name: "a_b_002.jpg" becomes
    // "a_b_lo_002.jpg". A name without an underscore gets "_lo_" in front instead, even when the
    // folder, as in "my_pics", has one.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"/pics/untitled_001.tif", "/pics/untitled_lo_001.tif"},
        {"/my_pics/shot.tif", "/my_pics/_lo_shot.tif"},
        {"/my_pics/a_b_002.jpg", "/my_pics/a_b_lo_002.jpg"},
        {"shot.tif", "_lo_shot.tif"},
    };
    for (const auto& c : cases) {
        wxString p = c.in;
        LowResPath(p);
        EXPECT_EQ(p, c.out) << c.in;
    }
}

TEST(CorePaths, NumberedNames)
{
    // The name is split at its last underscore. Digits give the number and their count with
    // leading zeros, so "007" yields 7 and 3. A single letter yields its successor, B giving C,
    // but Z has none and leaves '-'. Without an underscore the base is empty.
    struct Case {
        const char* name;
        const char* base;
        int number, digits;
        char letter;
    } cases[] = {
        {"untitled_007.tif", "untitled", 7, 3, '-'},
        {"untitled_B.tif", "untitled", -1, -1, 'C'},
        {"untitled_Z.tif", "untitled", -1, -1, '-'},
        {"a_b_00123.dng", "a_b", 123, 5, '-'},
        {"plain.tif", "", -1, -1, '-'},
        {"x_.tif", "x", -1, -1, '-'},
    };
    for (const auto& c : cases) {
        // The "?" shows that the base is written even for "plain.tif". The other three start at
        // the values the table expects for no result, so those rows hold whether the function
        // leaves them alone or sets them itself.
        wxString base = "?";
        std::int16_t number = -1, digits = -1;
        char letter = '-';
        ParseNumberedName(c.name, base, number, digits, letter);
        EXPECT_EQ(base, c.base) << c.name;
        EXPECT_EQ(number, c.number) << c.name;
        EXPECT_EQ(digits, c.digits) << c.name;
        EXPECT_EQ(letter, c.letter) << c.name;
    }
    // The numbers are compared by value: "010" equals "10" although padding, base name and
    // extension differ. Equal letters do not count as a match.
    EXPECT_TRUE(CompareNumberedNames("a_010.tif", "b_10.dng"));
    EXPECT_FALSE(CompareNumberedNames("a_010.tif", "b_11.dng"));
    EXPECT_FALSE(CompareNumberedNames("a_B.tif", "b_B.dng"));
}

TEST(CorePaths, CopyLimitedAndSplitAtText)
{
    // Five characters plus the terminator, so the limit passed to CopyLimited excludes the
    // terminator and the buffer must be one larger.
    char out[6];
    CopyLimited(out, "abcdefgh", 5);
    EXPECT_STREQ(out, "abcde");
    // The shorter text goes over the old "abcde", so the terminator has to follow directly after
    // "ab".
    CopyLimited(out, "ab", 5);
    EXPECT_STREQ(out, "ab");

    wxString path = "/p/Flats/a/b.tif", base, full;
    // With false the path is left alone: base is the part before the marker including its leading
    // slash, "/p/", and full is the whole path.
    SplitAtText(path, "/Flats/", false, base, full);
    EXPECT_EQ(base, "/p/");
    EXPECT_EQ(full, "/p/Flats/a/b.tif");
    EXPECT_EQ(path, "/p/Flats/a/b.tif");
    // With true the path itself gains a trailing separator, and base becomes the whole path
    // instead of the part before the marker.
    SplitAtText(path, "/Flats/", true, base, full);
    EXPECT_EQ(path, "/p/Flats/a/b.tif/");
    EXPECT_EQ(base, path);
}

// A suite of its own is needed because GoogleTest does not let TEST and TEST_F share a suite name,
// and CorePaths uses plain TEST.
class CorePathFiles : public LXTempDirTest {};

TEST_F(CorePathFiles, MakeDirectoriesAndExistence)
{
    const wxString deep = TempPath("a/b/c");
    EXPECT_FALSE(FolderExists(deep));
    EXPECT_TRUE(MakeDirectories(deep));
    EXPECT_TRUE(FolderExists(deep));
    // Asking for a folder that already exists counts as success, with or without the trailing
    // slash.
    EXPECT_TRUE(MakeDirectories(deep + "/"));
    EXPECT_FALSE(FileExists(deep));
    // A relative path is refused, and the next check makes sure nothing was created in the working
    // directory on the way.
    EXPECT_FALSE(MakeDirectories("relative/folder"));
    EXPECT_FALSE(wxDirExists("relative"));
    EXPECT_TRUE(HasDrivePrefix("/x"));
    EXPECT_FALSE(HasDrivePrefix("x/y"));
    EXPECT_FALSE(HasDrivePrefix(""));

    // KeepDriveRoot discards the whole path and leaves the home folder with a slash.
    // ResolveSystemDriveRoot gives the same result only for a bare "/", and leaves "/x" as it is.
    wxString root = "/some/where/deep";
    KeepDriveRoot(root);
    EXPECT_EQ(root, m_home + "/");
    wxString sys = "/";
    ResolveSystemDriveRoot(sys);
    EXPECT_EQ(sys, m_home + "/");
    wxString other = "/x";
    ResolveSystemDriveRoot(other);
    EXPECT_EQ(other, "/x");
}

TEST_F(CorePathFiles, RelocateIfFolderMissing)
{
    const wxString base = m_programFolder + "/";
    wxString ok = TempPath("keep/here/pic.tif");
    // Returning 0 means the path can stay as it is. The missing folder "keep/here" is created as a
    // side effect, which the last check of this block confirms.
    EXPECT_EQ(RelocateIfFolderMissing(ok, base, "Saved"), 0);
    EXPECT_EQ(ok, TempPath("keep/here/pic.tif"));
    EXPECT_TRUE(FolderExists(TempPath("keep/here")));

    // A folder that cannot be made (below a file) moves the file to the drive root's sub-folder.
    const wxString blocker = TempPath("blocker");
    { std::ofstream(blocker.fn_str()) << "x"; }
    wxString moved = blocker + "/sub/pic.tif";
    // A result of 1 tells the caller that the path was rewritten. The file name "pic.tif"
    // survives, the old folders are dropped, and the new folder exists when the call returns.
    EXPECT_EQ(RelocateIfFolderMissing(moved, base, "Saved"), 1);
    EXPECT_EQ(moved, m_home + "/Saved/pic.tif");
    EXPECT_TRUE(FolderExists(m_home + "/Saved"));

    wxString text;
    PathNotFoundText("/x/y/", "/h/Saved/", text);
    EXPECT_TRUE(text.StartsWith("Path /x/y/ cannot be found.\nPlease check that local disks, removable drives, and/or remote connections are available.\n\nIf you select YES, image will be saved to /h/Saved/.\n\n"));
    EXPECT_TRUE(text.EndsWith("'Right Click > Change Folder Properties'.\n\n"));
}

TEST_F(CorePathFiles, ReadTextLine)
{
    const wxString path = TempPath("table.txt");
    {
        std::ofstream f(path.fn_str(), std::ios::binary);
        // The text mixes CR LF, bare LF, blank lines and a tab. Blank lines are skipped and a tab
        // ends a line as a line feed does, so four pieces are expected.
        f << "first line\r\n\r\n\nsecond\tafter tab\nlast without end";
    }
    std::FILE* f = std::fopen(path.fn_str(), "rb");
    ASSERT_NE(f, nullptr);
    char* buf = GetTextLineBuffer();
    EXPECT_EQ(ReadTextLine(f, buf), 0);
    EXPECT_STREQ(buf, "first line");
    EXPECT_EQ(ReadTextLine(f, buf), 0);
    EXPECT_STREQ(buf, "second");
    EXPECT_EQ(ReadTextLine(f, buf), 0);
    EXPECT_STREQ(buf, "after tab");
    // The return value -1 marks the end of the file but does not mean an empty buffer: the last
    // line has no line feed and arrives together with the -1. Callers have to use the buffer
    // before they stop.
    EXPECT_EQ(ReadTextLine(f, buf), -1);
    EXPECT_STREQ(buf, "last without end");
    std::fclose(f);

    // A line longer than the buffer comes back in pieces; nothing is lost.
    {
        std::ofstream g(path.fn_str(), std::ios::binary);
        g << std::string(3000, 'x') << "\n";
    }
    f = std::fopen(path.fn_str(), "rb");
    size_t total = 0;
    int rc;
    while ((rc = ReadTextLine(f, buf)) == 0)
        total += std::strlen(buf);
    // The call that ended the loop may have delivered text too, so its buffer is counted as well.
    // Here the file ends in a line feed, and the total of 3000 requires the buffer to be empty at
    // that point, not still holding the previous piece.
    total += std::strlen(buf);
    std::fclose(f);
    EXPECT_EQ(total, 3000u);
}

namespace {

// Writes bytes to a file.
void WriteBytes(const wxString& path, const std::vector<std::uint8_t>& bytes)
{
    // The stream is closed when the function returns, so a reader called next finds the complete
    // file.
    std::ofstream f(path.fn_str(), std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Takes over the profile handle and closes it, so a freshly created profile can be passed straight
// in and must not be used by the caller afterwards.
std::vector<std::uint8_t> MakeProfile(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    // With a null buffer LittleCMS only reports the number of bytes needed; the second call then
    // fills the vector of that size.
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<std::uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// ICC files store numbers with the most significant byte first, so 64 is written as 00 00 00 40.
// The caller must make sure that four bytes exist from the given position on.
void PutBigEndian32(std::vector<std::uint8_t>& b, size_t at, std::uint32_t v)
{
    b[at] = std::uint8_t(v >> 24);
    b[at + 1] = std::uint8_t(v >> 16);
    b[at + 2] = std::uint8_t(v >> 8);
    b[at + 3] = std::uint8_t(v);
}

}  // namespace

TEST_F(CorePathFiles, IccHeaderReaderChecksTheDeclaredSize)
{
    const std::vector<std::uint8_t> srgb = MakeProfile(cmsCreate_sRGBProfile());
    const wxString good = TempPath("srgb.icc");
    WriteBytes(good, srgb);

    // The size and the data start with wrong contents, so the checks below fail unless a
    // successful read replaces them.
    std::int32_t size = -5;
    std::uint8_t header[24] = {};
    std::vector<std::uint8_t> data = {1, 2, 3};
    ASSERT_EQ(ReadIccProfileHeader(good, size, header, &data, true), 0);
    EXPECT_EQ(size, static_cast<std::int32_t>(srgb.size()));
    // The colour space stands at byte 16 of an ICC file and is found at index 4 here, which fits
    // an excerpt starting at byte 12.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(header + 4), 4), "RGB ");
    EXPECT_EQ(data, srgb);
    // What was loaded is a profile LittleCMS accepts.
    cmsHPROFILE reopened = cmsOpenProfileFromMem(data.data(), static_cast<cmsUInt32Number>(data.size()));
    EXPECT_NE(reopened, nullptr);
    if (reopened)
        cmsCloseProfile(reopened);

    // Each row breaks one thing in a valid profile. The declared size is in the first four bytes
    // and must cover the 128-byte ICC header, so 64 is too small, and it may not exceed the file,
    // not even by one byte. The signature begins at byte 36. Cutting the file to 100 bytes leaves
    // less than a header.
    struct Bad {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    } bad[] = {
        {"lying size", [](auto& b) { PutBigEndian32(b, 0, 0x7fffffff); }},
        {"size below header", [](auto& b) { PutBigEndian32(b, 0, 64); }},
        {"size past end", [](auto& b) { PutBigEndian32(b, 0, std::uint32_t(b.size() + 1)); }},
        {"no signature", [](auto& b) { b[36] = 'x'; }},
        {"truncated", [](auto& b) { b.resize(100); }},
    };
    for (const auto& c : bad) {
        // A new copy for each row keeps one kind of damage from hiding the next.
        std::vector<std::uint8_t> bytes = srgb;
        c.damage(bytes);
        const wxString path = TempPath("bad.icc");
        WriteBytes(path, bytes);
        // Starts non-empty, to show that a failed read clears the vector and leaves no stale
        // profile behind. The header argument is null in the call below, so that output is
        // optional.
        std::vector<std::uint8_t> out = {9};
        EXPECT_EQ(ReadIccProfileHeader(path, size, nullptr, &out, true), -1) << c.name;
        EXPECT_EQ(size, 0) << c.name;
        EXPECT_TRUE(out.empty()) << c.name;
    }
    // A missing file gives the same -1 as a damaged one, also when both optional outputs are null.
    EXPECT_EQ(ReadIccProfileHeader(TempPath("missing.icc"), size, nullptr, nullptr, false), -1);

    // The in-memory check the image-file layer uses for embedded profiles.
    LXIccHeaderInfo info;
    EXPECT_EQ(LXParseIccHeader(srgb.data(), srgb.size(), info), 0);
    EXPECT_EQ(info.colourSpace, LXIccSig('R', 'G', 'B', ' '));
    // One byte less than the declared size is enough for a refusal.
    EXPECT_EQ(LXParseIccHeader(srgb.data(), srgb.size() - 1, info), -1);
}

TEST_F(CorePathFiles, ListIccProfiles)
{
    const wxString folder = TempPath("icc");
    ASSERT_TRUE(MakeDirectories(folder));
    WriteBytes(folder + "/b-srgb.icc", MakeProfile(cmsCreate_sRGBProfile()));
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    WriteBytes(folder + "/a-gray.icc", MakeProfile(cmsCreateGrayProfile(cmsD50_xyY(), gamma)));
    // The curve belongs to the caller and has to be freed here. MakeProfile has already saved and
    // closed the profile built from it.
    cmsFreeToneCurve(gamma);
    // This pair marks the length limit: 31 letters plus ".icc" are listed, one letter more is left
    // out although the profile is valid.
    WriteBytes(folder + "/" + wxString('n', 31) + ".icc", MakeProfile(cmsCreate_sRGBProfile()));  // 35 chars
    WriteBytes(folder + "/" + wxString('l', 32) + ".icc", MakeProfile(cmsCreate_sRGBProfile()));  // 36 chars
    // Long enough for an ICC header but without the signature, so the contents decide and not the
    // extension. The folder "dir.icc" likewise matches the pattern but must not be listed.
    WriteBytes(folder + "/junk.icc", std::vector<std::uint8_t>(200, 7));
    ASSERT_TRUE(MakeDirectories(folder + "/dir.icc"));

    wxArrayString list;
    // The given text becomes the first entry, followed by the profiles of the requested colour
    // space. The gray profile, the overlong name, the junk file and the folder drop out, which
    // leaves three.
    ListIccProfiles(folder + "/*.icc", list, "None", LXIccSig('R', 'G', 'B', ' '));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], "None");
    EXPECT_EQ(list[1], "b-srgb.icc");
    EXPECT_EQ(list[2], wxString('n', 31) + ".icc");

    // The list is reused as it is: its old entries must go, and an empty first text adds no entry.
    ListIccProfiles(folder + "/*.icc", list, wxString(), LXIccSig('G', 'R', 'A', 'Y'));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], "a-gray.icc");
}

TEST(CoreDates, StampsInLocalTime)
{
    FixedClock clock("UTC", kDec9);
    EXPECT_EQ(DateStamp(), "20251209");
    // Nineteen characters and the terminator. The fill with 'x' makes a missing terminator show up
    // in the comparison.
    char exif[20];
    std::memset(exif, 'x', sizeof exif);
    FormatExifDateTime(static_cast<std::uint32_t>(kDec9), exif);
    EXPECT_STREQ(exif, "2025:12:09 14:30:05");
    wxString tag;
    DateTimeTags(static_cast<std::uint32_t>(kDec9), tag);
    // DateTimeTags puts day and month before the year, DateTimeTagsYmd the year first; the time
    // part is the same in both.
    EXPECT_EQ(tag, "D09122025-T143005");
    DateTimeTagsYmd(static_cast<std::uint32_t>(kDec9), tag);
    EXPECT_EQ(tag, "D20251209-T143005");
    // Time 0 means now (the fixed clock).
    DateTimeTagsYmd(0, tag);
    EXPECT_EQ(tag, "D20251209-T143005");
    DateTimeTags(0, tag);
    EXPECT_EQ(tag, "D09122025-T143005");
    EXPECT_EQ(GetTimeStamp(), static_cast<std::uint32_t>(kDec9));

    // Another zone moves the same moment to another local date.
    FixedClock east("Asia/Tokyo", kDec9 + 10 * 3600);
    EXPECT_EQ(DateStamp(), "20251210");
}

TEST(CoreDates, DateStampBefore1970)
{
    // A negative time gives eight zeros, which keeps the stamp at its usual width.
    FixedClock clock("UTC", -10);
    EXPECT_EQ(DateStamp(), "00000000");
}

TEST(CoreDates, FormatElapsed)
{
    // 854 - 100 is 754 seconds, or 12 minutes 34. An end before the start gives zero and no huge
    // unsigned difference. The largest span shown is 5940 seconds, 99:00; one second more falls
    // back to zero.
    struct Case {
        std::uint32_t start, end;
        const char* text;
    } cases[] = {{100, 854, "12:34.0"}, {100, 50, "00:00.0"}, {0, 5940, "99:00.0"},
                 {0, 5941, "00:00.0"}, {7, 7, "00:00.0"},   {0, 59, "00:59.0"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatElapsed(c.start, c.end), c.text) << c.start << " " << c.end;
    FixedClock clock("UTC", 1000);
    EXPECT_EQ(FormatElapsedSince(940), "01:00.0");
}

TEST(CoreTextHelpers, SmallHelpers)
{
    EXPECT_TRUE(AllFourEqual(3, 3, 3, 3));
    EXPECT_FALSE(AllFourEqual(3, 3, 3, 4));

    // The entries without a value are zero. Non-zero entries are listed by position counted from 1
    // with two digits, so indexes 0 and 2 give "01" and "03"; the value 5 at index 11 counts the
    // same as a 1.
    std::int16_t values[12] = {1, 0, 1};
    wxString tag;
    FormatIndexListTag(12, values, tag);
    EXPECT_EQ(tag, "W-01-03");
    values[11] = 5;
    FormatIndexListTag(12, values, tag);
    EXPECT_EQ(tag, "W-01-03-12");
    FormatIndexListTag(0, values, tag);
    EXPECT_EQ(tag, "W");

    // "MLMR" and "MRML" both give "LR", so the order of the pairs does not matter there. "MLRL"
    // leaves the old characters in place, which is why that row starts with "ab". Fewer than two
    // characters give "00".
    struct Case {
        const char* codes;
        const char* before;
        const char* after;
    } cases[] = {{"MLMLML", "xx", "ML"}, {"MLMR", "xx", "LR"}, {"MRML", "xx", "LR"},
                 {"MLRL", "ab", "ab"},   {"M", "xx", "00"},     {"", "xx", "00"},
                 {"RR", "xx", "RR"}};
    for (const auto& c : cases) {
        char out[3] = {c.before[0], c.before[1], '#'};  // unterminated on entry
        CopyTwoChars(c.codes, out);
        // The terminator has to be written in each row, including the one that keeps its two
        // characters.
        EXPECT_EQ(out[2], '\0') << c.codes;
        EXPECT_STREQ(out, c.after) << c.codes;
    }

    wxString text;
    // Both amounts are printed with eight decimals, and the advice passed in comes last, after a
    // blank line.
    MemoryErrorText(12.5, 300, text, "Close some pictures.");
    EXPECT_EQ(text, "Not enough memory.\n\nMemory available:      12.50000000\n"
                    "Memory required:      300.00000000\n\nClose some pictures.");
}

// Gives each test a new frame with one text control. The control is a child of the frame, so
// destroying the frame removes it as well and it must not be deleted separately.
class CoreTextFields : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "fields");
        m_text = new wxTextCtrl(m_frame, wxID_ANY);
    }
    void TearDown() override { m_frame->Destroy(); }
    wxFrame* m_frame = nullptr;
    wxTextCtrl* m_text = nullptr;
};

TEST_F(CoreTextFields, GetTextInt)
{
    // The function returns the number and also corrects the field. "250" is cut to 100 in both,
    // and text without a number gives the minimum. "12 5" is the exception: the result is 12 but
    // the field keeps its text.
    struct Case {
        const char* in;
        int min, max;
        int result;
        const char* field;
    } cases[] = {
        {"12a", 1, 100, 12, "12"}, {"250", 1, 100, 100, "100"}, {"", 1, 100, 1, "1"},
        {"0", 1, 100, 1, "1"},     {"12 5", 1, 100, 12, "12 5"}, {"abc", 3, 9, 3, "3"},
        {"-7", -10, 10, -7, "-7"},
    };
    for (const auto& c : cases) {
        // ChangeValue sets the text without sending a text event, unlike SetValue.
        m_text->ChangeValue(c.in);
        EXPECT_EQ(GetTextInt(m_text, c.min, c.max), c.result) << c.in;
        EXPECT_EQ(m_text->GetValue(), c.field) << c.in;
    }
}

TEST_F(CoreTextFields, GetTextIntClampedAndDouble)
{
    m_text->ChangeValue("250");
    EXPECT_EQ(GetTextIntClamped(m_text, 1, 100), 100);
    EXPECT_EQ(m_text->GetValue(), "100");
    // The clamped variant rewrites the field only for the value out of range; "42x" gives 42 and
    // stays as typed, where GetTextInt turns "12a" into "12".
    m_text->ChangeValue("42x");
    EXPECT_EQ(GetTextIntClamped(m_text, 1, 100), 42);
    EXPECT_EQ(m_text->GetValue(), "42x");

    // A trailing letter rejects the whole entry here: "12.5x" gives the minimum, not 12.5. The
    // format is applied only when the value is replaced, so "50" is not turned into "50.00".
    struct Case {
        const char* in;
        double result;
        const char* field;
    } cases[] = {{"abc", 1.0, "1.00"}, {"50", 50.0, "50"}, {"150", 99.0, "99.00"},
                 {"0.5", 1.0, "1.00"}, {"12.5x", 1.0, "1.00"}, {"2.25", 2.25, "2.25"}};
    for (const auto& c : cases) {
        m_text->ChangeValue(c.in);
        EXPECT_DOUBLE_EQ(GetTextDouble(m_text, 1, 99, "%.2f"), c.result) << c.in;
        EXPECT_EQ(m_text->GetValue(), c.field) << c.in;
    }
}

TEST_F(CoreTextFields, GetTextCounter)
{
    // In letter mode the first character decides and is moved to the nearest letter: '7' lies
    // below 'A', '^' between 'Z' and 'a', '~' above 'z'. Empty text or a leading blank gives 0 and
    // leaves the field alone. The number keeps its -1.
    struct Case {
        const char* in;
        char letter;
        const char* field;
    } cases[] = {{"7", 'A', "A"}, {"^", 'Z', "Z"}, {"~", 'z', "z"}, {"q5", 'q', "q"},
                 {"", 0, ""},     {" b", 0, " b"}, {"G", 'G', "G"}};
    for (const auto& c : cases) {
        m_text->ChangeValue(c.in);
        char letter = '?';
        std::int16_t number = -1;
        EXPECT_EQ(GetTextCounter(m_text, true, 3, letter, number), 0);
        EXPECT_EQ(letter, c.letter) << c.in;
        EXPECT_EQ(number, -1) << c.in;
        EXPECT_EQ(m_text->GetValue(), c.field) << c.in;
    }
    // The digit count sets the upper limit: one digit allows 9, two allow 99. With five digits the
    // limit is 32767, the largest 16-bit value, and seven digits must not overflow it. The letter
    // is not touched in this mode.
    struct Num {
        const char* in;
        std::int16_t digits;
        int number;
    } nums[] = {{"123", 2, 99}, {"123", 3, 123}, {"99999", 5, 32767}, {"5", 7, 5}, {"12", 1, 9}};
    for (const auto& n : nums) {
        m_text->ChangeValue(n.in);
        char letter = 'k';
        std::int16_t number = 0;
        GetTextCounter(m_text, false, n.digits, letter, number);
        EXPECT_EQ(number, n.number) << n.in << " digits " << n.digits;
        EXPECT_EQ(letter, 'k');
    }
}

TEST(CoreTextHelpers, AssignModelFromTheSensorSize)
{
    // The size is compared with the binning multiplied back in: 1024 lines at vertical binning 2
    // are 2048. Binning 0 must not spoil the match for 7216 x 5412. An unknown large size takes
    // the make as its model if that is empty, while a small one replaces even a model already set.
    struct Case {
        int width, height, hbin, vbin;
        const char* make;
        const char* modelBefore;
        const char* model;
        bool smallSensor;
    } cases[] = {
        {2048, 1024, 1, 2, "Zephra", "K4", "K4", false},      // 2048 x 2048 row
        {7216, 5412, 0, 0, "Zephra", "", "", false},          // known size keeps an empty model
        {800, 600, 0, 0, "Zephra", "K4", kLXSmallSensorModel, true},
        {3000, 2000, 1, 1, "Zephra", "", "Zephra", false},
        {3000, 2000, 1, 1, "Zephra", "Custom", "Custom", false},
    };
    for (const auto& c : cases) {
        LXheader h;
        h.m_width = static_cast<std::int16_t>(c.width);
        h.m_height = static_cast<std::int16_t>(c.height);
        std::strcpy(h.m_model, c.modelBefore);
        h.m_params = LXNewParams();
        h.m_params->siCntPxlsX = 1;
        h.m_params->siCameraHbin = static_cast<std::uint8_t>(c.hbin);
        h.m_params->siCameraVbin = static_cast<std::uint8_t>(c.vbin);
        // Set beforehand so that the clearing can be seen: only a small sensor empties the profile
        // name and marks the dark as done.
        std::strcpy(h.m_params->pictProfile, "sRGB.icc");
        LXassignModel(h);
        EXPECT_STREQ(h.m_make, c.make) << c.width << "x" << c.height;
        EXPECT_STREQ(h.m_model, c.model) << c.width << "x" << c.height;
        EXPECT_EQ(h.m_params->pictProfile[0] == '\0', c.smallSensor);
        EXPECT_EQ(h.m_params->darkDone, c.smallSensor ? 1 : 0);
    }
    // QHYCCD headers and headers without a sensor size are left alone.
    LXheader q;
    std::strcpy(q.m_make, "QHYCCD");
    q.m_width = 800;
    q.m_height = 600;
    q.m_params = LXNewParams();
    // The size equals the small-sensor row above and siCntPxlsX is filled in, so only the make can
    // be what keeps this header unchanged.
    q.m_params->siCntPxlsX = 800;
    LXassignModel(q);
    EXPECT_STREQ(q.m_make, "QHYCCD");
    EXPECT_STREQ(q.m_model, "");
    LXheader none;
    none.m_width = 800;
    none.m_height = 600;
    none.m_params = LXNewParams();
    LXassignModel(none);
    EXPECT_STREQ(none.m_make, "");
}
