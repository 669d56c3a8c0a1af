#pragma once
// Small raw pictures for the tests of flattening and conversion: a header with a parameter
// record and its 16-bit samples, written by the program's own writer, read back by its reader,
// and judged by the outside tools.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <wx/dir.h>
#include <wx/filename.h>

#include "ground/records/LXPictureRecords.h"
#include "ground/records/PMTRS_STX.h"
#include "common/LXTestSupport.h"
#include "formats/files/LXFile.h"
#include "ground/platform/LXSafeWrite.h"

struct LXRawFixture {
    LXheader header;
    LXimage image{true};

    // w x h pictures of spp planes; compression 7 (tiles) or 1 (strips).
    LXRawFixture(int w, int h, const std::vector<std::uint16_t>& samples, int compression = 7, int spp = 1)
    {
        header.Init(static_cast<std::int16_t>(w), static_cast<std::int16_t>(h));
        header.m_compression = static_cast<std::int16_t>(compression);
        header.m_samplesPerPixel = static_cast<std::int16_t>(spp);
        header.m_bitsPerPixel = static_cast<std::int16_t>(16 * spp);
        header.m_imageBytes = w * h * 2 * spp;
        header.m_kind = static_cast<std::int16_t>(spp == 1 ? 1 : 2);
        header.m_params = LXNewParams();
        PMTRS_STX& p = *header.m_params;
        p.siCameraHbin = p.siCameraVbin = 1;
        p.siCntPxlsX = static_cast<std::int16_t>(w);
        p.siCntPxlsY = static_cast<std::int16_t>(h);
        p.a2ptypeUnitMosaic[0][1] = 1;
        p.a2ptypeUnitMosaic[1][0] = 2;
        p.a2ptypeUnitMosaic[1][1] = 3;
        p.a2fdMatRGBmFromRGBf_Basic[0][0] = p.a2fdMatRGBmFromRGBf_Basic[1][1] = p.a2fdMatRGBmFromRGBf_Basic[2][2] = 1;
        p.afdWhtPtResetRGB[0] = p.afdWhtPtResetRGB[1] = p.afdWhtPtResetRGB[2] = 1;
        if (spp == 3) {
            p.shotCount = 3;
            p.shotTotal = 3;
            p.tripleShot = 1;
        }
        header.m_settingsSize = static_cast<std::int32_t>(kLXfileSettingsSize);
        header.m_fileSettings.versionMark = 1;
        std::strcpy(header.m_make, "Zephra");
        std::strcpy(header.m_model, "Test Back");
        EXPECT_EQ(image.SetupFromHeader(header, false, true), 0);
        const std::size_t n = static_cast<std::size_t>(w) * h * spp;
        EXPECT_EQ(samples.size(), n);
        std::memcpy(image.m_pixels, samples.data(), std::min(samples.size(), n) * 2);
    }

    // Written by the program's writer; strips for compression 1.
    LXFileError Write(const wxString& path) { return WriteDng(path, &image, &header); }
};

// The samples of a picture file as the program reads them; empty when it cannot be read.
inline std::vector<std::uint16_t> LXReadSamples(const wxString& path, LXheader* header = nullptr)
{
    LXimage image(true);
    const LXFileError rc = ReadPictureFile(path, &image, header);
    if (rc != LXFE_OK || image.m_pixels == nullptr)
        return {};
    const std::uint16_t* s = image.Samples16();
    return std::vector<std::uint16_t>(s, s + image.m_pixelBytes / 2);
}

// The bytes of a file (empty when it cannot be read), and a file made of bytes.
inline std::vector<std::uint8_t> LXFileBytes(const wxString& path)
{
    std::vector<std::uint8_t> bytes;
    if (std::FILE* f = std::fopen(path.fn_str(), "rb")) {
        std::uint8_t buffer[65536];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
    }
    return bytes;
}

inline void LXPutFileBytes(const wxString& path, const std::vector<std::uint8_t>& bytes)
{
    std::FILE* f = std::fopen(path.fn_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// The samples LibRaw's unprocessed_raw decodes from a raw file (its 16-bit PGM beside the
// file); empty when it cannot decode it.
inline std::vector<std::uint16_t> LXLibRawSamples(const wxString& path, int& width, int& height)
{
    width = height = 0;
    const LXToolResult r = LXRunTool({"unprocessed_raw", std::string(path.utf8_str())});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::vector<std::uint8_t> pgm = LXFileBytes(path + ".pgm");
    // "P5\n<w> <h>\n<max>\n" then big-endian 16-bit samples.
    std::size_t at = 0;
    auto word = [&]() {
        while (at < pgm.size() && std::isspace(pgm[at]))
            ++at;
        std::string w;
        while (at < pgm.size() && !std::isspace(pgm[at]))
            w += static_cast<char>(pgm[at++]);
        return w;
    };
    if (word() != "P5")
        return {};
    width = std::atoi(word().c_str());
    height = std::atoi(word().c_str());
    word();
    ++at;
    const std::size_t n = static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0);
    if (pgm.size() < at + 2 * n)
        return {};
    std::vector<std::uint16_t> s(n);
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<std::uint16_t>(pgm[at + 2 * i] << 8 | pgm[at + 2 * i + 1]);
    return s;
}

// Samples w x h: a ramp with a per-site pattern.
inline std::vector<std::uint16_t> LXRampSamples(int w, int h, int spp = 1, int base = 300)
{
    std::vector<std::uint16_t> s(static_cast<std::size_t>(w) * h * spp);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<std::uint16_t>((base + i * 13 + (i % 7) * 101) % 4000 + 50);
    return s;
}

// Names of the temporary files the replacing writer left in a folder (none is expected).
inline std::vector<std::string> LXLeftTemporaryFiles(const wxString& folder)
{
    std::vector<std::string> left;
    wxDir dir(folder);
    wxString name;
    if (dir.IsOpened() && dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN)) {
        do
            if (LXIsWriteLeftover(name))
                left.emplace_back(name.utf8_str());
        while (dir.GetNext(&name));
    }
    return left;
}

// exiftool finds no error and no warning, except that it does not know the two private records
// (tags 0x921f and 0x9220) that every raw file of this system carries; tiffinfo reads the file
// without a complaint.
inline void LXExpectOutsideReadersAccept(const wxString& path)
{
    const std::string file(path.utf8_str());
    const bool tiffNamed = wxFileName(path).GetExt().Lower().StartsWith("tif");
    if (LXHaveTool("exiftool")) {
        const LXToolResult v = LXRunTool({"exiftool", "-validate", "-warning", "-a", file});
        EXPECT_EQ(v.exitCode, 0) << v.output;
        std::string line;
        for (char ch : v.output + "\n") {
            if (ch != '\n') {
                line += ch;
                continue;
            }
            // The picture writer gives a raw picture named ".tif" the DNG tags of its raw data;
            // exiftool then names the extension as the one complaint. Nothing else is accepted.
            const bool tiffNamedRaw = tiffNamed && line.find("File has wrong extension (should be DNG, not TIF)") !=
                                                        std::string::npos;
            if (line.rfind("Warning", 0) == 0 || line.rfind("Error", 0) == 0) {
                EXPECT_TRUE(line.find("Unknown IFD0 tag 0x921f") != std::string::npos ||
                            line.find("Unknown IFD0 tag 0x9220") != std::string::npos || tiffNamedRaw)
                    << file << ": " << line;
            }
            line.clear();
        }
        EXPECT_NE(v.output.find("Validate"), std::string::npos) << v.output;
    }
    if (LXHaveTool("tiffinfo")) {
        const LXToolResult t = LXRunTool({"tiffinfo", file});
        EXPECT_EQ(t.exitCode, 0) << t.output;
        EXPECT_EQ(t.output.find("rror"), std::string::npos) << t.output;
    }
}
