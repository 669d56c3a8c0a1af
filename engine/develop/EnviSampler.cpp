#include "engine/develop/EnviSampler.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <wx/filefn.h>

#include "engine/develop/LXTryAlloc.h"
#include "ground/platform/LXFileOps.h"
#include "ground/platform/LXNarrowText.h"
#include "formats/processing/LXDarkFrameIO.h"

namespace {

constexpr std::uint32_t kEnviMaxSide = 65535;

// Copies at most max bytes of text into field (which holds max + 1), never cutting a UTF-8
// character in two, with every comma replaced by a semicolon: a comma would split the header's
// list of band names.
void CopyName(char* field, std::size_t max, const char* text)
{
    std::size_t n = std::strlen(text);
    if (n > max) {
        n = max;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memset(field, 0, max + 1);
    for (std::size_t i = 0; i < n; ++i)
        field[i] = text[i] == ',' ? ';' : text[i];
}

// The calendar time of an EXIF date text in local time (daylight saving decided by the C
// library), or false for a text that is not one.
bool ReadCaptureTime(const char* text, std::int64_t& time)
{
    int year, month, day, hour, minute, second;
    if (std::sscanf(text, "%d:%d:%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second) != 6)
        return false;
    if (year < 1970 || year > 3000 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    ::tzset();
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1))
        return false;
    time = static_cast<std::int64_t>(t);
    return true;
}

std::string TimeText(std::int64_t time)
{
    if (time == EnviSampler::UndatedCaptureTime())
        return "\?\?\?\?-\?\?-\?\? \?\?:\?\?";  // "????-??-?? ??:??", escaped from trigraphs
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    return fmt::format("{:4}-{:02}-{:02} {:02}:{:02}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                       tm.tm_min);
}

}  // namespace

std::int64_t EnviSampler::UndatedCaptureTime()
{
    static const std::int64_t undated = [] {
        std::int64_t t = 0;
        ReadCaptureTime("3000:12:31 23:59:59", t);
        return t;
    }();
    return undated;
}

EnviSampler::EnviSampler() = default;

EnviSampler::~EnviSampler() = default;

void EnviSampler::Release()
{
    m_samples.reset();
    m_images.reset();
    m_writePos = nullptr;
}

int EnviSampler::Init(std::uint32_t maxImages, std::uint32_t width, std::uint32_t height, std::uint32_t x0,
                      std::uint32_t y0, std::uint32_t x1, std::uint32_t y1)
{
    m_initialised = 0;
    Release();
    if (maxImages == 0)
        return 7;
    if (width == 0 || width > kEnviMaxSide)
        return 8;
    if (height == 0 || height > kEnviMaxSide)
        return 9;
    if (x1 >= width)
        return 12;
    if (x1 < x0)
        return 10;
    if (y1 >= height)
        return 13;
    if (y1 < y0)
        return 11;
    const std::uint64_t perImage = std::uint64_t(y1 - y0 + 1) * (x1 - x0 + 1);
    const std::uint64_t total = perImage * maxImages;
    if (total > 4294967295u)
        return 4;
    m_samples = LXTryAllocate<std::uint16_t>(total);
    m_images = LXTryAllocate<EnviImageRecord>(maxImages);
    if (!m_samples || !m_images) {
        Release();
        return 4;
    }
    m_maxImages = maxImages;
    m_width = width;
    m_height = height;
    m_x0 = x0;
    m_y0 = y0;
    m_x1 = x1;
    m_y1 = y1;
    m_samplesPerImage = static_cast<std::uint32_t>(perImage);
    m_imageCount = 0;
    m_writePos = m_samples.get();
    m_initialised = 1;
    return 0;
}

int EnviSampler::AddImage(const std::uint16_t* pixels, const char* path, const char* dateText, const char* bandName)
{
    if (!m_initialised)
        return 1;
    if (!pixels)
        return 14;
    if (!path)
        return 15;
    if (!dateText)
        return 16;
    if (!bandName)
        return 17;
    if (m_imageCount == m_maxImages)
        return 2;
    EnviImageRecord& r = m_images[m_imageCount];
    r.data = m_writePos;
    const std::uint32_t columns = m_x1 - m_x0 + 1;
    for (std::uint32_t y = m_y0; y <= m_y1; ++y) {
        std::memcpy(m_writePos, pixels + std::size_t(y) * m_width + m_x0, columns * sizeof(std::uint16_t));
        m_writePos += columns;
    }
    // The file name follows the last separator of either platform's paths.
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    CopyName(r.fileName, 300, name);
    if (!ReadCaptureTime(dateText, r.captureTime))
        r.captureTime = UndatedCaptureTime();
    CopyName(r.bandName, 306, bandName);
    ++m_imageCount;
    return 0;
}

int EnviSampler::WriteEnvi(const char* rawPath, const char* headerPath)
{
    if (!m_initialised)
        return 1;
    if (m_imageCount == 0)
        return 3;
    if (!rawPath)
        return 14;
    if (!headerPath)
        return 15;
    // Equal capture times keep the order in which the pictures were added.
    std::stable_sort(m_images.get(), m_images.get() + m_imageCount,
                     [](const EnviImageRecord& a, const EnviImageRecord& b) { return a.captureTime < b.captureTime; });

    const wxString rawName = LXDecodeNarrow(rawPath, std::strlen(rawPath));
    LXReplacementFile raw(rawName);
    if (!raw.File())
        return 5;
    std::vector<std::uint16_t> little(m_samplesPerImage);
    for (std::uint32_t i = 0; i < m_imageCount; ++i) {
        const std::uint16_t* data = m_images[i].data;
        if constexpr (std::endian::native != std::endian::little) {
            for (std::uint32_t k = 0; k < m_samplesPerImage; ++k)
                little[k] = static_cast<std::uint16_t>(data[k] >> 8 | data[k] << 8);
            data = little.data();
        }
        if (std::fwrite(data, sizeof(std::uint16_t), m_samplesPerImage, raw.File()) != m_samplesPerImage)
            return 6;
    }

    std::string text = fmt::format(
        "ENVI\ndescription = {{\nExtracted from {} images, {} X {} }}\nx start = {}\ny start = {}\n"
        "samples = {}\nlines = {}\nbands = {}\nheader offset = 0\nfile type = ENVI Standard\n"
        "data type = 12\ninterleave = bsq\nbyte order = 0\nband names = {{\n",
        m_imageCount, m_width, m_height, m_x0, m_y0, m_x1 - m_x0 + 1, m_y1 - m_y0 + 1, m_imageCount);
    const std::int64_t undated = UndatedCaptureTime();
    const std::int64_t first = m_images[0].captureTime;
    std::vector<double> days(m_imageCount);
    for (std::uint32_t i = 0; i < m_imageCount; ++i) {
        const EnviImageRecord& r = m_images[i];
        const bool unknown = r.captureTime == undated || first == undated;
        days[i] = unknown ? -1.0 : double(r.captureTime - first) / 86400;
        const std::string daysText = unknown ? "? days" : fmt::format("{:3.1f} days", days[i]);
        text += fmt::format("{} | {} | {} | {}{}\n", r.fileName, r.bandName, TimeText(r.captureTime), daysText,
                            i + 1 < m_imageCount ? "," : " }");
    }
    text += "wavelength = {\n";
    for (std::uint32_t i = 0; i < m_imageCount; ++i)
        text += fmt::format("{:3.1f}{}\n", days[i], i + 1 < m_imageCount ? "," : " }");

    LXReplacementFile header(LXDecodeNarrow(headerPath, std::strlen(headerPath)));
    if (!header.File())
        return 5;
    if (std::fwrite(text.data(), 1, text.size(), header.File()) != text.size())
        return 6;
    // Both files are whole: only now do they replace older ones, both or neither. The old raw file
    // is kept aside until the new header is in place, and put back when it cannot be.
    const wxString kept = rawName + ".previous";
    const bool hadRaw = wxFileExists(rawName);
    if (hadRaw && !LXMoveFile(rawName, kept, true))
        return 6;
    const bool rawIn = raw.Commit();
    if (rawIn && header.Commit()) {
        if (hadRaw)
            std::remove(kept.fn_str());
        return 0;
    }
    if (rawIn)
        std::remove(rawName.fn_str());
    if (hadRaw)
        LXMoveFile(kept, rawName, true);
    return 6;
}

const char* EnviSampler::ErrorText(int code)
{
    static const char* const texts[] = {
        "No error",
        "Object not initialized",
        "No more image data accepted",
        "No image data",
        "Image allocation failure",
        "Unable to open file",
        "Error writing file",
        "Illegal value in 1st parameter",
        "Illegal value in 2nd parameter",
        "Illegal value in 3rd parameter",
        "Illegal value in 4th parameter",
        "Illegal value in 5th parameter",
        "Illegal value in 6th parameter",
        "Illegal value in 7th parameter",
        "Null pointer in 1st parameter",
        "Null pointer in 2nd parameter",
        "Null pointer in 3rd parameter",
        "Null pointer in 4th parameter",
    };
    if (code < 0 || code >= static_cast<int>(std::size(texts)))
        return "Undefined error code";
    return texts[code];
}
