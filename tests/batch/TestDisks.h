#pragma once
// A folder on a file system of its own that cannot take a file: a small one filled to its last
// byte (a full disk), or one mounted read-only; either made so at once, or once files lie on it.
// Needs the right to mount (the tests run as root in their container); Mounted() says whether it
// could be made.

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <wx/string.h>

class LXTestDisk {
public:
    // Writable: a small empty disk, for files that are to lie on it before it becomes full or
    // read-only (Fill, MakeReadOnly).
    enum Kind { Full, ReadOnly, Writable };

    LXTestDisk(const wxString& folder, Kind kind) : m_path(folder.fn_str())
    {
        std::error_code ec;
        std::filesystem::create_directories(m_path, ec);
        m_mounted = ::mount("lorvex-test", m_path.c_str(), "tmpfs", kind == ReadOnly ? MS_RDONLY : 0, "size=1m") == 0;
        if (m_mounted && kind == Full)
            Fill();
    }

    // Fills the disk until it refuses another byte.
    void Fill()
    {
        const int fd = ::open((m_path + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::vector<char> block(4096, 'x');
        while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
        }
        while (fd >= 0 && ::write(fd, block.data(), 1) > 0) {
        }
        if (fd >= 0)
            ::close(fd);
    }

    // Mounts the disk again read-only, with the files it holds. False when that failed.
    bool MakeReadOnly()
    {
        return m_mounted && ::mount(nullptr, m_path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

    ~LXTestDisk()
    {
        if (m_mounted)
            ::umount2(m_path.c_str(), MNT_DETACH);
    }

    LXTestDisk(const LXTestDisk&) = delete;
    LXTestDisk& operator=(const LXTestDisk&) = delete;

    bool Mounted() const { return m_mounted; }

private:
    std::string m_path;
    bool m_mounted = false;
};
