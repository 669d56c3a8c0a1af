/*
 * Lists the places a user can browse to: the home folder, the root and the mounted drives, each
 * drive with its kind and label. The mount table is read line by line, system and virtual mounts
 * are dropped, and the rest are classified from their file system type and the block device's
 * attributes. Where the table, labels and attributes are read from is set by a shared source,
 * which is copied under a lock for each listing.
 */
#include "ground/platform/LXMounts.h"

#include <sys/stat.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cctype>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>

#include <wx/dir.h>
#include <wx/filename.h>

namespace {

std::mutex g_mountsLock;
LXMountSource g_source;

bool IsNetworkType(const wxString& type)
{
    static const char* const kTypes[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs",
                                         "9p", "ceph", "glusterfs", "fuse.sshfs", "davfs", "fuse.davfs2"};
    for (const char* t : kTypes)
        if (type == t)
            return true;
    return false;
}

// The added slash keeps the match to whole folder names: /dev/shm is under /dev, /devices is not.
bool UnderSystemFolder(const wxString& mountPoint)
{
    for (const char* root : {"/proc", "/sys", "/dev", "/run"})
        if (mountPoint == root || mountPoint.StartsWith(wxString(root) + "/"))
            return true;
    return false;
}

wxString Resolve(const wxString& path)
{
    char buffer[PATH_MAX];
    // A path that does not exist comes back unchanged, so LabelOf can still compare names.
    if (::realpath(path.fn_str(), buffer) != nullptr)
        return wxString::FromUTF8(buffer);
    return path;
}

// Label links name the label with \xHH escapes for characters a file name cannot hold.
wxString DecodeLabel(const wxString& name)
{
    const std::string in = name.utf8_string();
    std::string out;
    // Works on bytes, so a UTF-8 character written as several escapes is put together again:
    // My\x20Disk becomes "My Disk", and \xc3\xa9 becomes one letter. An incomplete escape is
    // copied as it stands.
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '\\' && i + 3 < in.size() && in[i + 1] == 'x' &&
            std::isxdigit(static_cast<unsigned char>(in[i + 2])) && std::isxdigit(static_cast<unsigned char>(in[i + 3]))) {
            out += static_cast<char>(std::stoi(in.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += in[i];
        }
    }
    return wxString::FromUTF8(out);
}

wxString LabelOf(const LXMountSource& source, const wxString& device)
{
    wxDir dir;
    if (!device.StartsWith("/dev/") || !wxDirExists(source.labelsFolder) || !dir.Open(source.labelsFolder))
        return {};
    const wxString target = Resolve(device);
    wxString name;
    for (bool more = dir.GetFirst(&name); more; more = dir.GetNext(&name)) {
        // The links point at the device node, mostly as a relative path.
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink((source.labelsFolder + "/" + name).fn_str(), buffer, sizeof buffer - 1);
        if (n <= 0)
            continue;
        // readlink writes no terminator, so the length has to be passed.
        wxString linked = wxString::FromUTF8(buffer, static_cast<size_t>(n));
        if (!linked.StartsWith("/"))
            linked = source.labelsFolder + "/" + linked;
        wxFileName normal(linked);
        normal.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
        // The second comparison works on the text alone and matches when the device node does not
        // exist: ../../sda1 in /dev/disk/by-label becomes /dev/sda1.
        if (Resolve(linked) == target || normal.GetFullPath() == target)
            return DecodeLabel(name);
    }
    return {};
}

bool ReadFlag(const wxString& path)
{
    std::ifstream in(path.fn_str());
    int value = 0;
    // A missing or unreadable file counts as not set.
    return in && (in >> value) && value == 1;
}

// A partition is removable when its disk is: the disk's attribute sits one folder up.
bool IsRemovable(const LXMountSource& source, const wxString& device)
{
    if (!device.StartsWith("/dev/"))
        return false;
    // Resolved first, because the device may be given by a link whose name has no entry in the
    // block folder.
    const wxString name = wxFileName(Resolve(device)).GetFullName();
    const wxString base = source.blockFolder + "/" + name;
    // Where the entry is a link, as in /sys/class/block, the system takes ".." from the link's
    // target, so sdb1/.. is the folder of sdb. A whole disk is answered by the first path.
    return ReadFlag(base + "/removable") || ReadFlag(base + "/../removable");
}

}  // namespace

void LXSetMountSource(const LXMountSource& source)
{
    std::lock_guard<std::mutex> lock(g_mountsLock);
    g_source = source;
}

LXMountSource LXGetMountSource()
{
    std::lock_guard<std::mutex> lock(g_mountsLock);
    return g_source;
}

// Spaces and the like are octal escapes in the mount table, since spaces separate its fields:
// /mnt/My\040Disk becomes "/mnt/My Disk". Three octal digits must follow the backslash, else it is
// kept.
wxString LXDecodeMountField(const std::string& field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() &&
            std::all_of(field.begin() + i + 1, field.begin() + i + 4, [](char c) { return c >= '0' && c <= '7'; })) {
            out += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return wxString::FromUTF8(out);
}

std::vector<LXDrive> LXListMounts()
{
    // A copy, so the lock is not held during the file access below. If the table cannot be opened
    // the list is empty.
    const LXMountSource source = LXGetMountSource();
    std::vector<LXDrive> drives;
    std::ifstream in(source.mountsFile.fn_str());
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint, type;
        if (!(fields >> device >> mountPoint >> type))
            continue;
        LXDrive drive;
        drive.device = LXDecodeMountField(device);
        drive.mountPoint = LXDecodeMountField(mountPoint);
        drive.fsType = wxString::FromUTF8(type);
        const bool network = IsNetworkType(drive.fsType);
        if (drive.mountPoint == "/" || UnderSystemFolder(drive.mountPoint))
            continue;
        // Drops virtual file systems such as tmpfs, which have no device node; network shares have
        // none either but are kept.
        if (!network && !drive.device.StartsWith("/dev/"))
            continue;
        // Bind mounts of single files (such as a container's /etc/hosts) are no drives.
        struct stat st;
        // A mount point that cannot be examined stays in the list.
        if (::stat(drive.mountPoint.fn_str(), &st) == 0 && !S_ISDIR(st.st_mode))
            continue;
        if (network)
            drive.kind = LXDriveKind::Network;
        else if (drive.fsType == "iso9660" || drive.fsType == "udf")
            drive.kind = LXDriveKind::Optical;
        else if (IsRemovable(source, drive.device))
            drive.kind = LXDriveKind::Removable;
        if (!network)
            drive.label = LabelOf(source, drive.device);
        // A later mount on the same point hides the earlier one, so it takes its place, at the end
        // of the list.
        drives.erase(std::remove_if(drives.begin(), drives.end(),
                                    [&](const LXDrive& d) { return d.mountPoint == drive.mountPoint; }),
                     drives.end());
        drives.push_back(drive);
    }
    return drives;
}

std::vector<LXDrive> LXListDrives(const wxString& home)
{
    std::vector<LXDrive> drives;
    if (!home.empty()) {
        LXDrive h;
        h.mountPoint = home;
        // "/home/user//" becomes "/home/user", while a home of "/" keeps its one slash.
        while (h.mountPoint.size() > 1 && h.mountPoint.EndsWith("/"))
            h.mountPoint.RemoveLast();
        drives.push_back(h);
    }
    // Added by hand because LXListMounts leaves "/" out.
    LXDrive root;
    root.mountPoint = "/";
    drives.push_back(root);
    for (LXDrive& d : LXListMounts())
        drives.push_back(std::move(d));
    return drives;
}
