/*
 * Gives a test its own folder for tables to load from and write to, and reads or plants file bytes
 * without going through the table code, so that a table's output can be compared independently.
 */
#pragma once
// Small helpers of the set-table tests: a preferences folder in the test's temporary root and
// raw file access for checking bytes at their offsets.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "common/LXTestSupport.h"

class SetFilesTest : public LXTempDirTest {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        m_prefs = TempPath("prefs");
        wxMkdir(m_prefs);
    }

    wxString PrefsFile(const wxString& name) const { return m_prefs + "/" + name; }

    // A file that cannot be opened gives an empty vector, just as an empty one does; FileSize
    // tells a missing file (-1) from an empty one (0).
    static std::vector<std::uint8_t> ReadBytes(const wxString& path)
    {
        std::ifstream in(std::string(path.fn_str()), std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    static void WriteBytes(const wxString& path, const std::vector<std::uint8_t>& bytes)
    {
        // Truncation matters when shorter bytes replace a longer file: no old tail stays behind
        // them.
        std::ofstream out(std::string(path.fn_str()), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    static long long FileSize(const wxString& path)
    {
        return wxFileName::FileExists(path) ? static_cast<long long>(wxFileName::GetSize(path).GetValue())
                                            : -1;
    }

    template <class T>
    static T At(const std::vector<std::uint8_t>& bytes, std::size_t offset)
    {
        T v{};
        // A value reaching past the end stays zero: 4 bytes at offset 6 of 8 need 10. The memcpy
        // allows unaligned offsets, but T must be trivially copyable.
        if (offset + sizeof v <= bytes.size())
            std::memcpy(&v, bytes.data() + offset, sizeof v);
        return v;
    }

    static std::string TextAt(const std::vector<std::uint8_t>& bytes, std::size_t offset,
                              std::size_t size)
    {
        std::string s;
        // Stops at the first zero byte, so a field filled to its full size needs no terminator.
        for (std::size_t i = offset; i < offset + size && i < bytes.size() && bytes[i]; ++i)
            s += static_cast<char>(bytes[i]);
        return s;
    }

    wxString m_prefs;
};
