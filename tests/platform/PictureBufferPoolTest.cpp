// The picture buffers kept between captures: several at once, each handed to the request it
// fits best, the one kept longest letting room for a newer one.

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "ground/records/LXPictureBuffer.h"

namespace {

constexpr std::size_t kPoolMiB = std::size_t{1} << 20;

std::uint8_t* KeptBlock(std::size_t bytes)
{
    auto* block = new std::uint8_t[bytes];
    LXKeepPictureBuffer(block);
    return block;
}

}  // namespace

// A capture gives back a readout and a picture a little smaller than it, and asks for both again:
// each request takes the smallest kept buffer that serves it, so that the larger stays for the
// larger request, in whichever order the two were given back.
TEST(PictureBufferPoolTest, EachRequestTakesTheSmallestKeptBufferThatServesIt)
{
    for (const bool readoutFirst : {true, false}) {
        SCOPED_TRACE(readoutFirst ? "readout given back first" : "picture given back first");
        LXFreeKeptPictureBuffer();
        std::uint8_t* readout = nullptr;
        std::uint8_t* picture = nullptr;
        if (readoutFirst) {
            readout = KeptBlock(40 * kPoolMiB);
            picture = KeptBlock(37 * kPoolMiB);
        } else {
            picture = KeptBlock(37 * kPoolMiB);
            readout = KeptBlock(40 * kPoolMiB);
        }
        std::uint8_t* forPicture = LXNewPictureBuffer(static_cast<std::int64_t>(37 * kPoolMiB));
        std::uint8_t* forReadout = LXNewPictureBuffer(static_cast<std::int64_t>(40 * kPoolMiB));
        EXPECT_EQ(forPicture, picture);
        EXPECT_EQ(forReadout, readout);
        EXPECT_EQ(LXKeptPictureBuffer(), nullptr);
        delete[] forPicture;
        delete[] forReadout;
    }
}

// Three buffers are kept; a fourth lets the one kept longest go. Each kept buffer is handed out
// once.
TEST(PictureBufferPoolTest, TheThreeGivenBackLastAreKept)
{
    LXFreeKeptPictureBuffer();
    std::vector<std::uint8_t*> kept;
    for (int k = 0; k < 4; ++k)
        kept.push_back(KeptBlock(24 * kPoolMiB));
    EXPECT_EQ(LXKeptPictureBuffer(), kept.back());
    const std::set<std::uint8_t*> newest(kept.begin() + 1, kept.end());
    std::set<std::uint8_t*> handed;
    for (int k = 0; k < 3; ++k)
        handed.insert(LXNewPictureBuffer(static_cast<std::int64_t>(24 * kPoolMiB)));
    EXPECT_EQ(handed, newest);
    EXPECT_EQ(LXKeptPictureBuffer(), nullptr);
    std::uint8_t* fresh = LXNewPictureBuffer(static_cast<std::int64_t>(24 * kPoolMiB));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(newest.count(fresh), 0u);
    delete[] fresh;
    for (std::uint8_t* block : handed)
        delete[] block;
}

// Blocks of a frame's size are counted however they were made, and only those: a kept buffer
// handed out again is no new block.
TEST(PictureBufferPoolTest, NewFrameBlocksAreCountedWhateverMadeThem)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps its own allocation functions, which count nothing";
#else
    LXFreeKeptPictureBuffer();
    struct Case {
        const char* what;
        std::size_t bytes;
        std::int64_t counted;
    } const cases[] = {
        {"a frame", 20 * kPoolMiB, 1},
        {"a block below a frame's size", 8 * kPoolMiB, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int64_t before = LXFrameBlocksMade();
        std::vector<std::uint8_t> samples(c.bytes);
        EXPECT_EQ(LXFrameBlocksMade() - before, c.counted);
        std::uint8_t* picture = LXNewPictureBuffer(static_cast<std::int64_t>(c.bytes));
        EXPECT_EQ(LXFrameBlocksMade() - before, 2 * c.counted);
        LXKeepPictureBuffer(picture);
        std::uint8_t* again = LXNewPictureBuffer(static_cast<std::int64_t>(c.bytes));
        EXPECT_EQ(LXFrameBlocksMade() - before, 2 * c.counted);
        delete[] again;
    }
    LXFreeKeptPictureBuffer();
#endif
}
