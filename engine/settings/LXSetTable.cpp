/*
 * Turns a table's file id into its path, reads and writes settings files whole, and words the box
 * about a damaged one. Ordinary reads ask the settings writer first and go to the disk only when
 * no write of that path is waiting or under way, so a table sees the newest bytes even before they
 * land. Writes pass through the same writer and block until done, which keeps them in order with
 * those queued earlier.
 */
#include "engine/settings/LXSetTable.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "engine/settings/LXSettingsWriter.h"
#include "ground/platform/LXSafeWrite.h"
#include "ground/platform/LXUserDialogs.h"

// Two ids share the NShot name and so lead to one file. Ids without a case, such as
// kLXFileOptions, give an empty name, which becomes an empty path and makes LoadStandard fail
// before it touches the disk.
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
    // The folder must be known to be non-empty before Last() is called on its copy below.
    if (kind.empty() || folder.empty())
        return wxString();
    wxString path = folder;
    if (!wxFileName::IsPathSeparator(path.Last()))
        path += wxFileName::GetPathSeparator();
    return path + kind + "Data.bin";
}

bool LXSetFileExists(const wxString& path)
{
    // Anything at the path counts: a folder or other non-file there is an existing file that
    // cannot be read, never a missing one to be created over.
    std::vector<std::uint8_t> pending;
    // A queued write counts as existing: otherwise LoadStandard would take the file for missing
    // and write defaults in its place.
    return !path.empty() && (LXPendingSettingsBytes(path, pending) || wxFileName::Exists(path));
}

LXSetReadResult LXReadWholeFile(const wxString& path, std::vector<std::uint8_t>& bytes)
{
    if (LXPendingSettingsBytes(path, bytes))
        return LXSetReadResult::Ok;
    return LXReadFileOnDisk(path, bytes);
}

// The writing thread compares the disk with the bytes it is about to write through this function.
// Asking for pending bytes here would hand it those same bytes, and a write nobody waits for would
// be skipped as already held.
LXSetReadResult LXReadFileOnDisk(const wxString& path, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    std::FILE* f = std::fopen(path.fn_str(), "rb");
    if (!f)
        return LXSetReadResult::OpenFailed;
    // Size the buffer from the file's length, then read until the end (a file that grows
    // meanwhile is still read whole).
    struct stat st {};
    // The spare byte lets one read both fetch the file and prove its end: 100000 bytes asked for
    // with room for at least 100001 come back short, so the loop stops at once.
    if (::fstat(::fileno(f), &st) == 0 && st.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t have = 0;
    for (;;) {
        const std::size_t room = std::max<std::size_t>(bytes.capacity() - have, 65536);
        bytes.resize(have + room);
        const std::size_t got = std::fread(bytes.data() + have, 1, room, f);
        have += got;
        // A short count means either the end or an error; ferror tells them apart below, and must
        // be asked before fclose.
        if (got < room)
            break;
    }
    bytes.resize(have);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    return failed ? LXSetReadResult::ReadError : LXSetReadResult::Ok;
}

bool LXIsReplacementOf(const wxString& fileName, const wxString& base)
{
    const wxString prefix = base + ".tmp";
    // With the length fixed first, the loop below checks exactly six characters: "a.bin.tmpa1B2c3"
    // matches "a.bin", "a.bin.tmpa1B2" does not.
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
    return LXWriteSettingsNow(path, data, size);
}

void LXTellDamagedSetFile(const wxString& path, const wxString& kept, const LXSetDamage& damage,
                          const wxString& caption, const wxString& lead)
{
    // A file left as it is would be told of at every use of its table.
    static std::set<wxString> toldLeft;
    // insert gives false in second for a path already told of; a file that was kept aside skips
    // the test and is always reported.
    if (kept.empty() && !toldLeft.insert(path).second)
        return;
    std::vector<wxString> found;
    if (damage.unreadable)
        found.push_back("it could not be read");
    // Sets beyond a fixed count leave no fault text, so for 10 sound sets where 8 belong this is
    // the only reason given.
    if (damage.fixedCount != 0 && damage.found != damage.fixedCount)
        found.push_back(wxString::Format("it holds %zu whole sets where there are %zu", damage.found,
                                         damage.fixedCount));
    if (damage.partialBytes != 0)
        found.push_back(wxString::Format("it ends in part of a set (%zu bytes)", damage.partialBytes));
    if (!damage.fault.empty())
        found.push_back("it holds damaged settings (" + damage.fault + ")");
    wxString outcome;
    // An unreadable file also ends here, since its used count stays 0. Nothing lost is possible
    // too: 8 whole sets of a fixed 8 plus 5 stray bytes count as partial, not as a lost set.
    if (damage.used == 0)
        outcome = "None of its sets could be used: the built-in sets are used in its place.";
    else if (damage.lost == 0)
        outcome = wxString::Format("All %zu of its sets are used.", damage.used);
    else if (damage.fixedCount != 0)
        outcome = wxString::Format("%zu of its sets are used; %zu %s lost and the built-in ones take their places.",
                                   damage.used, damage.lost, damage.lost == 1 ? "was" : "were");
    else
        outcome = wxString::Format("%zu of its sets %s used; %zu %s lost.", damage.used,
                                   damage.used == 1 ? "is" : "are", damage.lost, damage.lost == 1 ? "was" : "were");
    wxString text;
    if (!lead.empty())
        text = lead + "\n\n";
    text += "The settings file\n" + path + "\ncannot be trusted: ";
    for (std::size_t i = 0; i < found.size(); ++i)
        text += (i == 0 ? "" : "; ") + found[i];
    text += ".\n\n" + outcome;
    text += kept.empty() ? wxString("\n\nIt could not be kept aside and is left as it is; nothing is written over it.")
                         : "\n\nThe file as it was is kept as\n" + kept;
    LXMessageBox(text, caption, wxOK | wxICON_INFORMATION | wxCENTRE);
}
