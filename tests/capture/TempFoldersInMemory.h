#pragma once
// Temporary folders on the memory file system for tests that write gigabytes of calibration
// files.

#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

// While it lives, the temporary folders of tests are made on the memory file system
// (/dev/shm) when that has at least `room` bytes free, else where they always are. For tests that
// write gigabytes of calibration files: the program flushes each file to the disk before putting
// it in place, which on a disk costs as much time as everything the test checks.
class LXTempFoldersInMemory {
public:
    explicit LXTempFoldersInMemory(std::uint64_t room)
    {
        struct statfs fs {};
        if (::statfs("/dev/shm", &fs) != 0 || fs.f_type != TMPFS_MAGIC ||
            static_cast<std::uint64_t>(fs.f_bavail) * static_cast<std::uint64_t>(fs.f_bsize) < room ||
            ::access("/dev/shm", W_OK) != 0)
            return;
        if (const char* old = std::getenv("TMPDIR")) {
            m_had = true;
            m_old = old;
        }
        m_set = ::setenv("TMPDIR", "/dev/shm", 1) == 0;
    }
    ~LXTempFoldersInMemory()
    {
        if (!m_set)
            return;
        if (m_had)
            ::setenv("TMPDIR", m_old.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    LXTempFoldersInMemory(const LXTempFoldersInMemory&) = delete;
    LXTempFoldersInMemory& operator=(const LXTempFoldersInMemory&) = delete;

private:
    bool m_set = false;
    bool m_had = false;
    std::string m_old;
};
