#pragma once
// The drives of the folder tree: the user's home folder, the file-system root and the mounted
// block-device and network file systems, read from the mount table. System mounts (proc, sysfs,
// cgroups, tmpfs and the like, and anything mounted under /proc, /sys, /dev or /run) are left
// out. Tests point the reader at fixture files.

#include <vector>

#include <wx/string.h>

// Kind of a drive, as the tree's icons show it.
enum class LXDriveKind { Fixed = 1, Network = 2, Optical = 3, Removable = 4 };

struct LXDrive {
    wxString mountPoint;  // the folder the drive is reached at (no trailing separator but "/")
    wxString label;       // file-system label, empty when it has none
    wxString device;      // the mount table's source field
    wxString fsType;
    LXDriveKind kind = LXDriveKind::Fixed;
};

// Where the mount table, the label links and the block-device attributes are read.
struct LXMountSource {
    wxString mountsFile = "/proc/self/mounts";
    wxString labelsFolder = "/dev/disk/by-label";
    wxString blockFolder = "/sys/class/block";
};

// Replaces the source for the whole program (tests); the default restores the system's.
void LXSetMountSource(const LXMountSource& source);
LXMountSource LXGetMountSource();

// The mounted block-device and network file systems of the mount table, in table order, without
// "/", system mounts and mounts of single files; a mount point listed twice keeps its last entry.
std::vector<LXDrive> LXListMounts();

// The drives the tree shows under "My Computer": home (when given), then "/", then LXListMounts.
std::vector<LXDrive> LXListDrives(const wxString& home);

// A mount-table field with its octal escapes (\040 for a blank) decoded.
wxString LXDecodeMountField(const std::string& field);
