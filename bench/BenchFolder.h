#pragma once
// Where the benchmark programs put the files they make: every path comes from one folder.
//
// LORVEX_BENCH_DIR names that folder (scripts/bench gives each run a folder of its own, so that
// two runs at once never meet). Without it, the first program that needs a folder makes a new
// one in the system's temporary folder and hands it on, through the same variable, to the
// programs it starts. Each program writes under a folder of its own name there.
//
// LORVEX_BENCH_KEEP (any value but empty or "0") keeps those files when the program ends, for a
// person or an outside tool to look at; a later run given the same folder reuses the files a
// program makes once (its pictures). Without it every program removes the files it made.

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

inline bool LXBenchKeep()
{
    const char* keep = std::getenv("LORVEX_BENCH_KEEP");
    return keep != nullptr && *keep != '\0' && std::strcmp(keep, "0") != 0;
}

namespace lxbench_detail {

// The folders of this process; the ones it made itself go when it ends (unless kept).
struct Folders {
    std::string root;  // LORVEX_BENCH_DIR, or the folder made for it
    std::string own;   // root/<program name>
    bool madeRoot = false;
    bool madeOwn = false;
    pid_t maker = 0;

    Folders()
    {
        maker = ::getpid();
        if (const char* given = std::getenv("LORVEX_BENCH_DIR"); given != nullptr && *given != '\0') {
            root = given;
            std::error_code error;
            std::filesystem::create_directories(root, error);
        } else {
            const char* tmp = std::getenv("TMPDIR");
            std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/lorvex-bench.XXXXXX";
            if (::mkdtemp(pattern.data()) != nullptr) {
                root = pattern;
                madeRoot = true;
                ::setenv("LORVEX_BENCH_DIR", root.c_str(), 1);  // for the programs this one starts
            } else {
                root = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
            }
        }
        own = root + "/" + program_invocation_short_name;
        madeOwn = ::mkdir(own.c_str(), 0755) == 0;
    }
    ~Folders()
    {
        // A process forked from the maker leaves the folders to it.
        if (LXBenchKeep() || ::getpid() != maker)
            return;
        std::error_code error;
        if (madeRoot)
            std::filesystem::remove_all(root, error);
        else if (madeOwn)
            std::filesystem::remove_all(own, error);
    }
};

inline const Folders& TheFolders()
{
    static const Folders folders;
    return folders;
}

}  // namespace lxbench_detail

// The folder of this program's files (made; no trailing separator).
inline const std::string& LXBenchDir()
{
    return lxbench_detail::TheFolders().own;
}

// A file of this program's folder.
inline std::string LXBenchFile(const std::string& name)
{
    return LXBenchDir() + "/" + name;
}
