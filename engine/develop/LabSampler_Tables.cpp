// The Lab-to-Adobe-RGB tables of LabSampler: computing them, and the table file that keeps them.
//
// File "LabToAdobeRGB.tbl" (50,331,661 bytes): the 13 characters "LabToAdobeRGB", then the red,
// green and blue tables of 16,777,216 bytes each in index order. A file is valid when it has
// exactly that length and begins with the tag; any other file is replaced by freshly built tables.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "engine/app/LXLogs.h"
#include "engine/develop/LXRowBands.h"
#include "engine/develop/LXTryAlloc.h"
#include "engine/develop/LabSampler.h"
#include "ground/platform/LXFileCloser.h"
#include "ground/platform/LXSystem.h"
#include "formats/processing/LXDarkFrameIO.h"

struct LabRgbTables {
    std::unique_ptr<std::uint8_t[]> red, green, blue;
};

namespace {

constexpr std::size_t kTableSize = 16777216;
constexpr char kTag[] = "LabToAdobeRGB";
constexpr std::size_t kTagSize = sizeof kTag - 1;
constexpr long kFileSize = static_cast<long>(kTagSize + 3 * kTableSize);

// The process's one table set, made under the lock by the first sampler that needs it.
std::mutex g_tablesLock;
std::shared_ptr<const LabRgbTables> g_tables;

using FilePtr = std::unique_ptr<std::FILE, LXFileCloser>;

// The CIE 1976 inverse f^-1(x + 16/116), 0 for a negative argument.
double InverseLab(double x)
{
    if (x < 0)
        return 0;
    if (x <= 2.0 / 29.0)
        return 3.0 / ((29.0 / 6.0) * (29.0 / 6.0)) * x;
    const double c = x + 4.0 / 29.0;
    return c * c * c;
}

// Adobe RGB (1998) encoding of a linear value, clamped to 0..1 first.
std::uint8_t Encode(double v)
{
    v = std::clamp(v, 0.0, 1.0);
    const double e = std::pow(v, 0.4547069271758437);
    return static_cast<std::uint8_t>(255 * e + 0.5);
}

enum class FileState { Valid, Invalid, ReadError };

// Reads a valid table file into the tables; Invalid for a missing file, another length or tag.
FileState ReadTableFile(const wxString& path, LabRgbTables& t)
{
    FilePtr f(std::fopen(path.fn_str(), "rb"));
    if (!f)
        return FileState::Invalid;
    if (std::fseek(f.get(), 0, SEEK_END) != 0)
        return FileState::ReadError;
    if (std::ftell(f.get()) != kFileSize)
        return FileState::Invalid;
    char tag[kTagSize];
    if (std::fseek(f.get(), 0, SEEK_SET) != 0 || std::fread(tag, 1, kTagSize, f.get()) != kTagSize)
        return FileState::ReadError;
    if (std::memcmp(tag, kTag, kTagSize) != 0)
        return FileState::Invalid;
    for (std::uint8_t* table : {t.red.get(), t.green.get(), t.blue.get()})
        if (std::fread(table, 1, kTableSize, f.get()) != kTableSize)
            return FileState::ReadError;
    return FileState::Valid;
}

bool WriteTableFile(const wxString& path, const LabRgbTables& t)
{
    LXReplacementFile out(path);
    if (!out.File() || std::fwrite(kTag, 1, kTagSize, out.File()) != kTagSize)
        return false;
    for (const std::uint8_t* table : {t.red.get(), t.green.get(), t.blue.get()})
        if (std::fwrite(table, 1, kTableSize, out.File()) != kTableSize)
            return false;
    return out.Commit();
}

}  // namespace

wxString LabSampler::TableFilePath()
{
    return LXProgramDataRoot() + "/LabToAdobeRGB.tbl";
}

void LabSampler::ReleaseSharedTables()
{
    std::lock_guard<std::mutex> lock(g_tablesLock);
    g_tables.reset();
}

void LabSampler::BuildTables(std::uint8_t* red, std::uint8_t* green, std::uint8_t* blue)
{
    // One band of L bytes per thread; every entry is computed the same way on any thread.
    LXForEachBand(256, 16, [&](std::size_t firstL, std::size_t endL) {
        for (std::size_t L = firstL; L < endL; ++L) {
            const double t = (L * 100.0 / 255.0) / 116.0;
            const double Y = InverseLab(t);
            std::size_t index = L << 16;
            for (int ab = 0; ab < 256; ++ab) {
                const double aStar = static_cast<std::int8_t>(ab);
                const double X = 0.96421 * InverseLab(t + aStar * 0.002);
                for (int bb = 0; bb < 256; ++bb, ++index) {
                    const double bStar = static_cast<std::int8_t>(bb);
                    const double Z = 0.82519 * InverseLab(t - bStar * 0.005);
                    red[index] = Encode(1.9624274 * X - 0.6105343 * Y - 0.3413404 * Z);
                    green[index] = Encode(-0.9787684 * X + 1.9161415 * Y + 0.0334540 * Z);
                    blue[index] = Encode(0.0286869 * X - 0.1406752 * Y + 1.3487655 * Z);
                }
            }
        }
    });
}

int LabSampler::LoadTables()
{
    std::lock_guard<std::mutex> lock(g_tablesLock);
    if (!g_tables) {
        auto t = std::make_shared<LabRgbTables>();
        t->red = LXTryAllocate<std::uint8_t>(kTableSize);
        t->green = LXTryAllocate<std::uint8_t>(kTableSize);
        t->blue = LXTryAllocate<std::uint8_t>(kTableSize);
        if (!t->red || !t->green || !t->blue)
            return 22;
        const wxString path = TableFilePath();
        switch (ReadTableFile(path, *t)) {
        case FileState::Valid:
            break;
        case FileState::ReadError:
            return 24;
        case FileState::Invalid:
            BuildTables(t->red.get(), t->green.get(), t->blue.get());
            // The tables in memory are whole: a file that cannot be written only means the next
            // process builds them again.
            if (!WriteTableFile(path, *t))
                LogDiagnostic("Lab to Adobe RGB tables: %s could not be written", path);
            break;
        }
        g_tables = std::move(t);
    }
    m_tables = g_tables;
    m_tableR = m_tables->red.get();
    m_tableG = m_tables->green.get();
    m_tableB = m_tables->blue.get();
    return 0;
}
