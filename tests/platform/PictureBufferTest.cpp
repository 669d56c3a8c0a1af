// Large blocks backed by large pages, and the picture buffer kept for the next one.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ground/records/LXPictureBuffer.h"

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// The flags of the mapping of this process that holds address (VmFlags of /proc/self/smaps),
// empty when none does.
std::string MappingFlags(const void* address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t begin = 0, end = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> begin >> dash >> end && dash == '-' && line.find(':') > line.find(' ')) {
            inside = at >= begin && at < end;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0)
            return line.substr(8) + " ";
    }
    return std::string();
}

bool AdvisedToLargePages(const void* address)
{
    return MappingFlags(address).find(" hg ") != std::string::npos;
}

// Where the system has no transparent large pages, there is nothing to ask for.
bool SystemHasLargePages()
{
    return std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled").good();
}

}  // namespace

// A frame's buffer made anywhere in the program (new[], a container, the picture buffer) is
// asked to be backed by large pages by the program itself, without any setting of the C library
// in its environment: a fault fills 2 MiB instead of 4 KiB.
TEST(PictureBufferTest, LargeBlocksAreBackedByLargePagesWhateverMadeThem)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps its own allocation functions";
#else
    if (!SystemHasLargePages())
        GTEST_SKIP() << "the system has no transparent large pages";
    const std::unique_ptr<std::uint8_t[]> array(new std::uint8_t[64 * kMiB]);
    const std::vector<std::uint16_t> samples(32 * kMiB);
    const std::unique_ptr<std::uint8_t[]> picture(LXNewPictureBuffer(static_cast<std::int64_t>(48 * kMiB)));
    ASSERT_TRUE(picture);
    struct Case {
        const char* what;
        const void* address;  // inside the block, past its first large page
    } const cases[] = {
        {"new[]", array.get() + 32 * kMiB},
        {"std::vector", samples.data() + 16 * kMiB},
        {"LXNewPictureBuffer", picture.get() + 24 * kMiB},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(AdvisedToLargePages(c.address)) << c.what << ": " << MappingFlags(c.address);
#endif
}

// A large buffer let go with LXKeepPictureBuffer is handed out again, already mapped, to the next
// request it holds and does not exceed by much; any other request gets a buffer of its own and
// leaves it kept. A small buffer is not kept.
TEST(PictureBufferTest, AKeptBufferServesTheNextRequestOfAboutItsSize)
{
    struct Case {
        std::size_t kept;
        std::size_t asked;
        bool reused;
    } const cases[] = {
        {40 * kMiB, 40 * kMiB, true},
        {40 * kMiB, 38 * kMiB, true},  // a frame's readout serves the picture cut from it
        {40 * kMiB, 41 * kMiB, false}, // too small
        {40 * kMiB, 20 * kMiB, false}, // far larger than asked: stays kept for its own size
        {1 * kMiB, 1 * kMiB, false},   // small: freed at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kept / kMiB << " MiB kept, " << c.asked / kMiB << " MiB asked");
        LXFreeKeptPictureBuffer();
        auto* kept = new std::uint8_t[c.kept];
        std::memset(kept, 0x5A, c.kept);
        LXKeepPictureBuffer(kept);
        const bool stillKept = LXKeptPictureBuffer() == kept;
        EXPECT_EQ(stillKept, c.kept >= 16 * kMiB);
        if (!stillKept) {
            // Freed: a new buffer may well lie where it lay.
            EXPECT_EQ(LXKeptPictureBuffer(), nullptr);
            continue;
        }
        std::uint8_t* got = LXNewPictureBuffer(static_cast<std::int64_t>(c.asked));
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got == kept, c.reused);
        if (c.reused) {
            // Handed out once: the next request of that size gets a buffer of its own.
            EXPECT_EQ(LXKeptPictureBuffer(), nullptr);
            std::unique_ptr<std::uint8_t[]> other(LXNewPictureBuffer(static_cast<std::int64_t>(c.asked)));
            EXPECT_NE(other.get(), got);
            // Its bytes are as they were left (nobody zeroes a buffer that is filled whole).
            EXPECT_EQ(got[c.asked - 1], 0x5A);
        } else {
            EXPECT_EQ(LXKeptPictureBuffer(), kept);
        }
        delete[] got;
    }
    LXFreeKeptPictureBuffer();
    EXPECT_EQ(LXKeptPictureBuffer(), nullptr);
}
