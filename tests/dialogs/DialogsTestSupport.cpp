/*
 * Reads a file's bytes and inode straight from disk, so a test can tell whether a save changed the
 * content or replaced the file.
 */
#include "DialogsTestSupport.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

std::vector<char> LXReadBytes(const wxString& path)
{
    std::ifstream in(path.fn_str(), std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

unsigned long long LXInodeOf(const wxString& path)
{
    struct stat st {};
    return ::stat(path.fn_str(), &st) == 0 ? static_cast<unsigned long long>(st.st_ino) : 0;
}
