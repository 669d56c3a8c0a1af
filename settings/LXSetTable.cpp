/*
 * Names the set files, reads them whole and handles their replacement or setting aside. An unknown
 * file id gives an empty kind name, which becomes an empty path, which LXSetFileExists reports as
 * absent. Reading returns a status apart from the bytes, so callers can tell an empty file from a
 * failed read.
 */
#include "settings/LXSetTable.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "platform/LXSafeWrite.h"
#include "platform/LXUserDialogs.h"

wxString LXSetKindName(int fileId)
{
    switch (fileId) {
    case kLXFileNShotAlias:
    case kLXFileNShot: return "ZP_NShot_V00";
    case kLXFileNLight: return "ZP_NLight_V00";
    case kLXFileCapture: return "ZP_Capture_V00";
    case kLXFileFactory: return "ZP_Factory_V00";
    case kLXFileCustom: return "ZP_Custom_V00";
    case kLXFileIptc: return "ZP_IPTC_V00";
    case kLXFileCrop: return "ZP_Crop_V00";
    case kLXFileMeasure: return "ZP_Measure_V00";
    case kLXFileSharpen: return "ZP_Sharpen_V00";
    case kLXFileMeter: return "ZP_Meter_V00";
    case kLXFileOverlay: return "ZP_Overlay_V00";
    case kLXFileOutput: return "ZP_Output_V00";
    case kLXFileFolders: return "ZP_Folders_V00";
    default: return wxString();
    }
}

wxString LXSetFilePath(const wxString& folder, int fileId)
{
    const wxString kind = LXSetKindName(fileId);
    if (kind.empty() || folder.empty())
        return wxString();
    // The separator is added just when missing: "/sets" and "/sets/" both give
    // "/sets/ZP_Crop_V00Data.bin" for kLXFileCrop.
    wxString path = folder;
    if (!wxFileName::IsPathSeparator(path.Last()))
        path += wxFileName::GetPathSeparator();
    return path + kind + "Data.bin";
}

bool LXSetFileExists(const wxString& path)
{
    // Anything at the path counts: a folder or other non-file there is an existing file that
    // cannot be read, never a missing one to be created over.
    return !path.empty() && wxFileName::Exists(path);
}

LXSetReadResult LXReadWholeFile(const wxString& path, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    std::FILE* f = std::fopen(path.fn_str(), "rb");
    if (!f)
        return LXSetReadResult::OpenFailed;
    // Size the buffer from the file's length, then read until the end (a file that grows
    // meanwhile is still read whole).
    struct stat st {};
    // The extra byte lets one fread come up short and end the loop: a 100000-byte file is asked
    // for at least 100001. If fstat fails, the loop still works and merely grows the buffer as it
    // goes.
    if (::fstat(::fileno(f), &st) == 0 && st.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t have = 0;
    for (;;) {
        // The minimum of 65536 keeps room above zero once the reserved capacity is used up.
        const std::size_t room = std::max<std::size_t>(bytes.capacity() - have, 65536);
        bytes.resize(have + room);
        const std::size_t got = std::fread(bytes.data() + have, 1, room, f);
        have += got;
        if (got < room)
            break;
    }
    bytes.resize(have);
    // A short count means end of file or an error, and ferror tells them apart; it must be asked
    // before fclose. After an error the bytes read so far stay in the buffer, so the caller must
    // check the result.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    return failed ? LXSetReadResult::ReadError : LXSetReadResult::Ok;
}

bool LXIsReplacementOf(const wxString& fileName, const wxString& base)
{
    const wxString prefix = base + ".tmp";
    // Exactly six ASCII letters or digits must follow ".tmp": "a.bin.tmpx1Y2z3" matches base
    // "a.bin", while "a.bin.tmp12345" is one character short.
    if (fileName.length() != prefix.length() + 6 || !fileName.StartsWith(prefix))
        return false;
    for (std::size_t i = prefix.length(); i < fileName.length(); ++i) {
        const wxUniChar c = fileName[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

bool LXWriteFileReplacing(const wxString& path, const void* data, std::size_t size)
{
    return LXReplaceFileBytes(path, data, size);
}


wxString LXSetAsideDamagedFile(const wxString& path, const wxString& fault)
{
    const wxString kept = LXSetAsideBadFile(path);
    // An empty result means the file could not be set aside. No box is shown then, and
    // LXNShotTableList::Load returns false on it before writing any defaults over the user's file.
    if (!kept.empty())
        LXMessageBox(wxString::Format("The settings file\n%s\nholds damaged settings (%s).\n\n"
                                      "It was kept as\n%s\nand the built-in settings are used in its place.",
                                      path, fault, kept),
                     "Settings File", wxOK | wxICON_INFORMATION | wxCENTRE);
    return kept;
}
