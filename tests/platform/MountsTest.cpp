// The drives of the folder tree: which mounts of the table are drives, how they are labelled and
// what kind each is, read from fixture tables; and the program's own mount table against
// findmnt's.

#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

#include <wx/filename.h>

#include "ground/platform/LXMounts.h"
#include "tests/common/LXTestSupport.h"

class MountsTest : public LXTempDirTest {
protected:
    void TearDown() override
    {
        LXSetMountSource(LXMountSource{});
        LXTempDirTest::TearDown();
    }

    // A fixture mount table, label links and block-device attributes under the temporary root.
    void UseTable(const std::string& table)
    {
        LXMountSource source;
        source.mountsFile = TempPath("mounts");
        source.labelsFolder = TempPath("by-label");
        source.blockFolder = TempPath("class");
        std::ofstream(source.mountsFile.fn_str()) << table;
        LXSetMountSource(source);
    }
};

TEST_F(MountsTest, OnlyDiskAndNetworkMountsAreDrivesWithTheirKindsAndLabels)
{
    // A removable disk sdb whose partition sdb1 is reached, as in sysfs, through a link.
    ASSERT_TRUE(wxFileName::Mkdir(TempPath("devices/sdb/sdb1"), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    std::ofstream(TempPath("devices/sdb/removable").fn_str()) << "1\n";
    ASSERT_TRUE(wxFileName::Mkdir(TempPath("class"), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    ASSERT_EQ(::symlink(TempPath("devices/sdb/sdb1").fn_str(), TempPath("class/sdb1").fn_str()), 0);
    // Labels: "DATA ONE" (with the escaped blank of the link name) on sda1, "My (old) disk" on sdc1.
    ASSERT_TRUE(wxFileName::Mkdir(TempPath("by-label")));
    ASSERT_EQ(::symlink("/dev/sda1", TempPath("by-label/DATA\\x20ONE").fn_str()), 0);
    ASSERT_EQ(::symlink("/dev/sdc1", TempPath("by-label/My\\x20(old)\\x20disk").fn_str()), 0);
    // A file bind-mounted like a container's /etc/hosts.
    const wxString boundFile = TempPath("hosts");
    std::ofstream(boundFile.fn_str()) << "x";

    UseTable("proc /proc proc rw 0 0\n"
             "sysfs /sys sysfs rw 0 0\n"
             "/dev/vda / ext4 rw 0 0\n"
             "tmpfs /run/user/0 tmpfs rw 0 0\n"
             "/dev/sda1 /mnt/x ext4 rw 0 0\n"
             "/dev/sda1 /mnt/with\\040blank ext4 rw 0 0\n"
             "/dev/sr0 /media/cd iso9660 ro 0 0\n"
             "/dev/sr1 /media/bd udf ro 0 0\n"
             "nas:/pics /net/pics nfs4 rw 0 0\n"
             "//srv/share /net/share cifs rw 0 0\n"
             "/dev/sdb1 /media/usb vfat rw 0 0\n"
             "/dev/sdc1 /media/old ext4 rw 0 0\n"
             "tmpfs /mnt/ram tmpfs rw 0 0\n"
             "/dev/vda " + std::string(boundFile.fn_str()) + " ext4 rw 0 0\n"
             "/dev/sdd1 /mnt/twice ext4 rw 0 0\n"
             "/dev/sde1 /mnt/twice xfs rw 0 0\n"
             "short line\n");

    struct Want {
        const char* mountPoint;
        const char* label;
        LXDriveKind kind;
        const char* fsType;
    };
    const Want want[] = {
        {"/mnt/x", "DATA ONE", LXDriveKind::Fixed, "ext4"},
        {"/mnt/with blank", "DATA ONE", LXDriveKind::Fixed, "ext4"},
        {"/media/cd", "", LXDriveKind::Optical, "iso9660"},
        {"/media/bd", "", LXDriveKind::Optical, "udf"},
        {"/net/pics", "", LXDriveKind::Network, "nfs4"},
        {"/net/share", "", LXDriveKind::Network, "cifs"},
        {"/media/usb", "", LXDriveKind::Removable, "vfat"},
        {"/media/old", "My (old) disk", LXDriveKind::Fixed, "ext4"},
        {"/mnt/twice", "", LXDriveKind::Fixed, "xfs"},  // a mount point listed twice keeps its last entry
    };
    const std::vector<LXDrive> drives = LXListMounts();
    ASSERT_EQ(drives.size(), std::size(want));
    for (size_t i = 0; i < drives.size(); ++i) {
        SCOPED_TRACE(want[i].mountPoint);
        EXPECT_EQ(drives[i].mountPoint, wxString::FromUTF8(want[i].mountPoint));
        EXPECT_EQ(drives[i].label, wxString::FromUTF8(want[i].label));
        EXPECT_EQ(drives[i].kind, want[i].kind);
        EXPECT_EQ(drives[i].fsType, want[i].fsType);
    }

    // The tree's list: home first, then the root, then the mounts.
    const std::vector<LXDrive> all = LXListDrives(m_home + "/");
    ASSERT_EQ(all.size(), drives.size() + 2);
    EXPECT_EQ(all[0].mountPoint, m_home);
    EXPECT_EQ(all[1].mountPoint, "/");
    EXPECT_EQ(all[2].mountPoint, "/mnt/x");
}

TEST_F(MountsTest, AMissingTableGivesNoMounts)
{
    LXMountSource source;
    source.mountsFile = TempPath("no-such-file");
    LXSetMountSource(source);
    EXPECT_TRUE(LXListMounts().empty());
    EXPECT_EQ(LXListDrives(wxString()).size(), 1u);  // only "/"
}

TEST_F(MountsTest, EveryMountOfTheSystemTableIsOneFindmntShows)
{
    LX_REQUIRE_TOOL("findmnt");
    const LXToolResult found = LXRunTool({"findmnt", "-rn", "-o", "TARGET"});
    ASSERT_EQ(found.exitCode, 0) << found.output;
    // findmnt escapes blanks and other bytes as \xHH.
    std::set<wxString> targets;
    std::istringstream lines(found.output);
    for (std::string line; std::getline(lines, line);) {
        std::string decoded;
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 3 < line.size() && line[i + 1] == 'x') {
                decoded += static_cast<char>(std::stoi(line.substr(i + 2, 2), nullptr, 16));
                i += 3;
            } else {
                decoded += line[i];
            }
        }
        targets.insert(wxString::FromUTF8(decoded));
    }
    ASSERT_TRUE(targets.count("/")) << found.output;
    for (const LXDrive& drive : LXListMounts())
        EXPECT_TRUE(targets.count(drive.mountPoint)) << drive.mountPoint << " is not mounted";
}
