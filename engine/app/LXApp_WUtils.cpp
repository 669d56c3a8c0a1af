#include "engine/app/LXApp_WUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "ground/records/LXIccHeader.h"
#include "ground/platform/LXSystem.h"

bool HasDrivePrefix(const wxString& path)
{
    return !path.empty() && path[0] == kLXSep;
}

void KeepDriveRoot(wxString& path)
{
    path = LXHomeFolder();
    EnsureTrailingBackslash(path);
}

void ResolveSystemDriveRoot(wxString& path)
{
    if (path == wxString(kLXSep))
        KeepDriveRoot(path);
}

void EnsureTrailingDot(wxString& text)
{
    if (text.empty() || text.Last() != '.')
        text += '.';
}

void EnsureTrailingUnderscore(wxString& text)
{
    if (text.empty() || text.Last() != '_')
        text += '_';
}

namespace {

bool NameContains(const wxString& path, const char* letters)
{
    return FileNamePart(path).Lower().Contains(letters);
}

// The tail of a numbered name: after the last "_" (the whole name when none), cut at its first ".".
wxString NumberTail(const wxString& name)
{
    const size_t us = name.rfind('_');
    wxString tail = us == wxString::npos ? name : name.Mid(us + 1);
    const size_t dot = tail.find('.');
    if (dot != wxString::npos)
        tail.Truncate(dot);
    return tail;
}

// The tail read as a decimal number: every non-digit counts as a blank, leading blanks are
// allowed, nothing may follow the digits.
bool TailNumber(const wxString& tail, long& value)
{
    size_t i = 0;
    const size_t n = tail.length();
    auto isDigit = [](wxUniChar c) { return c >= '0' && c <= '9'; };
    while (i < n && !isDigit(tail[i]))
        ++i;
    if (i == n)
        return false;
    long v = 0;
    for (; i < n; ++i) {
        if (!isDigit(tail[i]))
            return false;
        if (v < 1000000000L)
            v = v * 10 + (tail[i].GetValue() - '0');
    }
    value = v;
    return true;
}

}  // namespace

bool IsDngName(const wxString& path) { return NameContains(path, "dng"); }
bool IsZepName(const wxString& path) { return NameContains(path, "zep"); }
bool IsTiffName(const wxString& path) { return NameContains(path, "tif"); }
bool IsPictureName(const wxString& path)
{
    return IsDngName(path) || IsZepName(path) || IsTiffName(path);
}

void CopyLimited(char* out, const char* text, int n)
{
    if (!out)
        return;
    if (n < 0)
        n = 0;
    size_t len = text ? std::strlen(text) : 0;
    len = std::min(len, static_cast<size_t>(n));
    if (len)
        std::memcpy(out, text, len);
    out[len] = '\0';
}

void LowResPath(wxString& path)
{
    const size_t start = FolderPart(path).length();
    const wxString name = path.Mid(start);
    const size_t us = name.rfind('_');
    wxString lowName;
    if (us == wxString::npos)
        lowName = "_lo_" + name;
    else
        lowName = name.Left(us) + "_lo_" + name.Mid(us + 1);
    path = path.Left(start) + lowName;
}

void ParseNumberedName(const wxString& name, wxString& base, std::int16_t& number,
                       std::int16_t& digits, char& letter)
{
    const size_t us = name.rfind('_');
    base = us == wxString::npos ? wxString() : name.Left(us);
    const wxString tail = NumberTail(name);
    if (tail.empty())
        return;
    long value = 0;
    if (TailNumber(tail, value)) {
        number = static_cast<std::int16_t>(std::min<long>(value, 32767));
        digits = static_cast<std::int16_t>(tail.length());
        return;
    }
    if (tail.length() == 1) {
        const wxUniChar c = tail[0];
        if ((c >= 'A' && c <= 'Y') || (c >= 'a' && c <= 'y'))
            letter = static_cast<char>(c.GetValue() + 1);
    }
}

bool CompareNumberedNames(const wxString& a, const wxString& b)
{
    long va = 0, vb = 0;
    if (!TailNumber(NumberTail(FileNamePart(a)), va) || !TailNumber(NumberTail(FileNamePart(b)), vb))
        return false;
    return va == vb;
}

void SplitAtText(wxString& path, const wxString& marker, bool keepWhole, wxString& base, wxString& full)
{
    const size_t at = marker.empty() ? wxString::npos : path.find(marker);
    wxString folder = (at == wxString::npos || keepWhole) ? path : path.Left(at);
    EnsureTrailingBackslash(folder);
    base = folder;
    if (keepWhole)
        path = folder;
    else
        full = path;
}

int RelocateIfFolderMissing(wxString& path, const wxString& fallbackBase, const wxString& subFolder)
{
    const wxString folder = FolderPart(path);
    const wxString name = FileNamePart(path);
    if (!folder.empty() && MakeDirectories(folder))
        return 0;
    wxString moved;
    KeepDriveRoot(moved);
    moved += subFolder;
    EnsureTrailingBackslash(moved);
    if (!MakeDirectories(moved)) {
        moved = fallbackBase;
        EnsureTrailingBackslash(moved);
    }
    path = moved + name;
    return 1;
}

void PathNotFoundText(const wxString& given, const wxString& moved, wxString& out)
{
    out = "Path " + given + " cannot be found.\n" +
          "Please check that local disks, removable drives," +
          " and/or remote connections are available.\n\n" +
          "If you select YES, image will be saved to " + moved + ".\n\n" +
          "Select NO, to choose another path now.\n\n" +
          "If you select CANCEL, the path may be set later using 'Right Click > Change Folder Properties'.\n\n";
}

namespace {

// Reads the header of a profile that is a regular file. The file is opened without waiting, so a
// named pipe or a device in the folder can never hold the caller up; anything but a regular file
// is refused after the open.
bool ReadRegularIccHeader(const wxString& path, LXIccHeaderInfo& info)
{
    const int fd = ::open(path.fn_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st {};
    std::uint8_t head[kLXIccHeaderSize];
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= static_cast<off_t>(sizeof head);
    std::size_t got = 0;
    while (ok && got < sizeof head) {
        const ssize_t n = ::read(fd, head + got, sizeof head - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
            got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return ok && LXParseIccHeader(head, static_cast<std::size_t>(st.st_size), info) == 0;
}

}  // namespace

void ListIccProfiles(const wxString& pattern, wxArrayString& list, const wxString& first,
                     std::uint32_t colourSpace)
{
    static const std::uint32_t kClasses[] = {
        LXIccSig('m', 'n', 't', 'r'), LXIccSig('l', 'i', 'n', 'k'), LXIccSig('s', 'p', 'a', 'c'),
        LXIccSig('s', 'c', 'n', 'r'), LXIccSig('a', 'b', 's', 't'), LXIccSig('n', 'm', 'c', 'l'),
        LXIccSig('p', 'r', 't', 'r')};
    list.clear();
    if (!first.empty())
        list.Add(first);

    const wxString folder = FolderPart(pattern);
    const wxString namePattern = FileNamePart(pattern);
    wxDir dir(folder.empty() ? wxString(".") : folder);
    if (!dir.IsOpened())
        return;
    std::vector<wxString> names;
    wxString name;
    for (bool ok = dir.GetFirst(&name, namePattern, wxDIR_FILES); ok; ok = dir.GetNext(&name))
        names.push_back(name);
    std::sort(names.begin(), names.end());

    for (const wxString& n : names) {
        LXIccHeaderInfo info;
        if (!ReadRegularIccHeader(folder + n, info))
            continue;
        if (std::find(std::begin(kClasses), std::end(kClasses), info.deviceClass) == std::end(kClasses))
            continue;
        if (info.colourSpace != colourSpace)
            continue;
        // The name must fit a 36-byte record field with its terminating zero.
        if (n.utf8_str().length() > 35)
            continue;
        list.Add(n);
    }
    for (const char* dots : {".", ".."}) {
        const int at = list.Index(dots);
        if (at != wxNOT_FOUND)
            list.RemoveAt(at);
    }
}

char* GetTextLineBuffer()
{
    thread_local char buffer[kLXTextLineSize];
    return buffer;
}

int ReadTextLine(std::FILE* file, char* buffer)
{
    int len = 0;
    for (;;) {
        const int c = std::fgetc(file);
        if (c == EOF) {
            buffer[len] = '\0';
            return std::ferror(file) ? -2 : -1;
        }
        if (c < 32 || c > 126) {
            buffer[len] = '\0';
            break;
        }
        buffer[len++] = static_cast<char>(c);
        if (len == kLXTextLineSize - 1) {
            // A line longer than the buffer continues as the next line; nothing is dropped.
            buffer[len] = '\0';
            return 0;
        }
    }
    int c;
    while ((c = std::fgetc(file)) == '\r' || c == '\n') {
    }
    if (c != EOF)
        std::ungetc(c, file);
    return 0;
}

void RemoveFileIfExists(const wxString& path)
{
    if (FileExists(path))
        wxRemoveFile(path);
}
