// Damaged and hostile files: seeded mutations and truncations of the fixtures (directories, tag
// values, tile sizes, Huffman and frame segments) through the whole developer. Every call must
// end with 0 or 1; the sanitizer build reports any read or write outside a buffer, and CTest's
// time-out catches a hang.
#include <random>

#include "AutoTestUtil.h"
#include "common/LXAddressLimit.h"

using namespace autotest;

namespace {

// A linear DNG without a mosaic, 32 x 24 samples of samplesPerPixel in one strip, whose tags
// claim width x height.
std::vector<std::uint8_t> LinearDng(std::uint32_t width, std::uint32_t height, int samplesPerPixel)
{
    TiffBuilder b;
    const int ifd = b.AddIfd();
    std::vector<std::uint16_t> values(32 * 24 * static_cast<std::size_t>(samplesPerPixel));
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<std::uint16_t>(i * 37 % 4096);
    b.Longs(ifd, 256, {width});
    b.Longs(ifd, 257, {height});
    b.Shorts(ifd, 258, std::vector<std::uint32_t>(static_cast<std::size_t>(samplesPerPixel), 16));
    b.Shorts(ifd, 259, {1});
    b.Shorts(ifd, 262, {34892});
    b.BlobOffsets(ifd, 273, {b.AddBlob(Pack16(b, values))});
    b.Shorts(ifd, 277, {static_cast<std::uint32_t>(samplesPerPixel)});
    b.Bytes(ifd, 50706, {1, 4, 0, 0});
    b.Longs(ifd, 50717, {4095});
    return b.Build();
}

class AutoRobust : public AutoTest {
protected:
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> Fixtures()
    {
        std::vector<std::pair<std::string, std::vector<std::uint8_t>>> out;
        {
            WriterDng d;
            d.width = 64;
            d.height = 48;
            d.white[0] = 0.6;
            const wxString path = TempPath("writer.dng");
            WriteWriterDng(path, d, SceneMosaic(64, 48, 1));
            out.emplace_back("writer", ReadBytes(path));
        }
        MosaicShape area;
        area.bits = 12;
        area.big = true;
        area.height = 28;
        out.emplace_back("12-bit MM with area", MosaicDng(area, SceneMosaic(32, 28, 2), [](TiffBuilder& b, int ifd) {
                             b.Longs(ifd, 50829, {2, 2, 26, 30});
                             b.Shorts(ifd, 50714, {16});
                             b.Rationals(ifd, 50721, {1.2, -0.3, -0.1, -0.4, 1.5, 0.1, 0.0, -0.2, 1.1}, true);
                             b.Rationals(ifd, 50728, {0.5, 1, 0.8}, false);
                             b.Rationals(ifd, 50718, {2, 1}, false);
                         }));
        MosaicShape staggered;
        out.emplace_back("staggered", MosaicDng(staggered, SceneMosaic(32, 24, 3), [](TiffBuilder& b, int ifd) {
                             b.Shorts(ifd, 50711, {2});
                             b.Text(ifd, 306, "2024:01:31 12:00:00");
                         }));
        MosaicShape four;
        four.cfa = {0, 1, 3, 2};
        out.emplace_back("four colours", MosaicDng(four, SceneMosaic(32, 24, 4), [](TiffBuilder& b, int ifd) {
                             b.Bytes(ifd, 50710, {0, 1, 2, 3});
                         }));
        MosaicShape two;
        two.cfa = {0, 1, 1, 0};
        out.emplace_back("two colours", MosaicDng(two, SceneMosaic(32, 24, 5)));
        MosaicShape plain;
        plain.dng = false;
        out.emplace_back("plain TIFF", MosaicDng(plain, SceneMosaic(32, 24, 6), [](TiffBuilder& b, int ifd) {
                             b.Shorts(ifd, 274, {8});
                             b.Bytes(ifd, 33422, {2, 1, 1, 0});
                         }));
        // Linear DNGs without a mosaic: grey, and RGB in one strip.
        out.emplace_back("linear grey", LinearDng(32, 24, 1));
        out.emplace_back("linear RGB", LinearDng(32, 24, 3));
        {
            Lj92Options o;
            o.bits = 12;
            o.restartPerRow = true;
            o.psv = 6;
            TiffBuilder b;
            const int ifd = b.AddIfd();
            b.Longs(ifd, 256, {32});
            b.Longs(ifd, 257, {24});
            b.Shorts(ifd, 258, {12});
            b.Shorts(ifd, 259, {7});
            b.Shorts(ifd, 277, {1});
            b.BlobOffsets(ifd, 273, {b.AddBlob(EncodeLj92(SceneMosaic(32, 24, 7), 16, 24, 2, o))});
            b.Bytes(ifd, 33422, {0, 1, 1, 2});
            b.Bytes(ifd, 50706, {1, 1, 0, 0});
            b.Longs(ifd, 50717, {4095});
            out.emplace_back("one stream with restarts", b.Build());
        }
        return out;
    }
};

// Positions of the first directory's entries (each 12 bytes), read as the file says.
std::vector<std::size_t> Entries(const std::vector<std::uint8_t>& f)
{
    std::vector<std::size_t> at;
    if (f.size() < 8)
        return at;
    const bool big = f[0] == 'M';
    auto u16 = [&](std::size_t p) { return big ? f[p] << 8 | f[p + 1] : f[p] | f[p + 1] << 8; };
    auto u32 = [&](std::size_t p) {
        return big ? static_cast<std::uint32_t>(u16(p)) << 16 | u16(p + 2) : u16(p) | static_cast<std::uint32_t>(u16(p + 2)) << 16;
    };
    const std::size_t ifd = u32(4);
    if (ifd + 2 > f.size())
        return at;
    const int n = u16(ifd);
    for (int k = 0; k < n && ifd + 2 + 12 * (k + 1) <= f.size(); ++k)
        at.push_back(ifd + 2 + 12 * static_cast<std::size_t>(k));
    return at;
}

// Start of every marker segment of the lossless-JPEG streams in the file.
std::vector<std::size_t> Segments(const std::vector<std::uint8_t>& f)
{
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i + 4 < f.size(); ++i)
        if (f[i] == 0xFF && (f[i + 1] == 0xC3 || f[i + 1] == 0xC4 || f[i + 1] == 0xDA || f[i + 1] == 0xDD || f[i + 1] == 0xD8))
            at.push_back(i);
    return at;
}

std::vector<std::uint8_t> Mutate(const std::vector<std::uint8_t>& in, std::mt19937& rng)
{
    std::vector<std::uint8_t> f = in;
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % std::max<std::size_t>(n, 1)); };
    const std::uint32_t specials[] = {0, 1, 2, 3, 7, 16, 21, 22, 255, 256, 4095, 0x7FFF, 0x8000, 0xFFFF, 0x10000,
                                      0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits && !f.empty(); ++e) {
        const std::vector<std::size_t> entries = Entries(f);
        switch (rng() % 6) {
        case 0:  // any byte
            f[pick(f.size())] = static_cast<std::uint8_t>(rng());
            break;
        case 1:  // an entry's tag, type or count
            if (!entries.empty()) {
                const std::size_t at = entries[pick(entries.size())] + 2 + 2 * pick(3);
                f[at] = static_cast<std::uint8_t>(rng() % 2 ? rng() : rng() % 14);
            }
            break;
        case 2:  // an entry's value: a special number
            if (!entries.empty()) {
                const std::size_t at = entries[pick(entries.size())] + 8;
                const std::uint32_t v = specials[pick(std::size(specials))];
                const bool big = f[0] == 'M';
                for (int k = 0; k < 4; ++k)
                    f[at + k] = static_cast<std::uint8_t>(big ? v >> (24 - 8 * k) : v >> (8 * k));
            }
            break;
        case 3:  // a byte of a lossless-JPEG marker segment's header
        case 4: {
            const std::vector<std::size_t> segments = Segments(f);
            if (!segments.empty()) {
                const std::size_t at = segments[pick(segments.size())] + 2 + pick(20);
                if (at < f.size())
                    f[at] = static_cast<std::uint8_t>(rng() % 3 ? rng() : specials[pick(std::size(specials))]);
            }
            break;
        }
        case 5:  // cut the file
            f.resize(pick(f.size() + 1));
            break;
        }
    }
    return f;
}

TEST_F(AutoRobust, MutatedAndTruncatedFilesEndWithZeroOrOne)
{
    // LORVEX_MUTATION_ROUNDS and LORVEX_MUTATION_SEED run a longer or another campaign by hand.
    const char* seed = std::getenv("LORVEX_MUTATION_SEED");
    const char* more = std::getenv("LORVEX_MUTATION_ROUNDS");
    std::mt19937 rng(seed ? static_cast<unsigned>(std::atol(seed)) : 20240131u);
    int developed = 0, refused = 0;
    const int rounds = more ? std::max(1, std::atoi(more)) : 250;
    for (const auto& [name, original] : Fixtures()) {
        for (int i = 0; i < rounds; ++i) {
            const std::vector<std::uint8_t> bytes = Mutate(original, rng);
            const wxString path = Fixture("m.dng", bytes);
            LXautoDevelopOptions o = TaggedOptions();
            o.interpolationSet = 1;
            o.interpolationValue = static_cast<std::uint8_t>(rng() % 4);
            if (rng() % 4 == 0) {
                o.thresholdSet = 1;
                o.thresholdValue = static_cast<std::int16_t>(rng() % 300);
            }
            if (rng() % 4 == 0) {
                o.medianFilter = 1;
                o.medianValue = static_cast<std::uint8_t>(rng() % 3);
            }
            lxauto::State s;
            // Now and then on several threads even for these small pictures.
            s.threads = 1 + static_cast<int>(rng() % 3);
            if (rng() % 4 == 0)
                s.thread_grain = 1;
            const Result r = Develop(s, path, o);
            ASSERT_TRUE(r.rc == 0 || r.rc == 1) << name << " round " << i;
            (r.rc == 0 ? developed : refused)++;
        }
        TakeLog();
    }
    // Both outcomes occur: the mutations reach past the parser and are also refused.
    EXPECT_GT(developed, 100);
    EXPECT_GT(refused, 100);
}

TEST_F(AutoRobust, EveryFixtureDevelopsUndamaged)
{
    for (const auto& [name, bytes] : Fixtures())
        for (int quality : {0, 1, 2, 3}) {
            LXautoDevelopOptions o = TaggedOptions();
            o.interpolationSet = 1;
            o.interpolationValue = static_cast<std::uint8_t>(quality);
            o.thresholdSet = 1;
            o.thresholdValue = 50;
            o.medianFilter = 1;
            o.medianValue = 1;
            const Result r = Develop(Fixture("ok.dng", bytes), o);
            EXPECT_EQ(r.rc, 0) << name << " quality " << quality;
            if (name == "linear grey") {
                // One colour: each pixel's value in all three bytes.
                bool grey = true;
                for (std::size_t i = 0; i + 2 < r.rgb.size(); i += 3)
                    grey = grey && r.rgb[i] == r.rgb[i + 1] && r.rgb[i] == r.rgb[i + 2];
                EXPECT_TRUE(grey);
            }
        }
}

// A grey DNG of 32 x 24 samples (1.5 KB of data) whose tags claim another size. The claim is
// checked, in 64 bits, against the file's length and the free memory, and a file that is not
// decodable is refused, before the working image is allocated from it (damaged files once asked
// for up to 34 GB, which ran out of memory here). Run in a child whose address space is 1 GiB:
// an abort or a crash shows as 128 + its signal.
TEST_F(AutoRobust, ClaimedSizesAreCheckedBeforeTheWorkingImageIsAllocated)
{
    struct Claim {
        const char* name;
        std::uint32_t width, height;
        int outcome;  // 0 developed; 1 refused before allocating; 2 failed otherwise (out of memory)
    };
    const Claim claims[] = {
        {"as written", 32, 24, 0},
        {"one pixel: fewer rows than the developer takes", 1, 1, 1},
        {"no pixels", 0, 0, 1},
        {"65535 wide", 65535, 24, 1},
        {"30000 x 30000", 30000, 30000, 1},
        {"20000 x 20000", 20000, 20000, 1},
    };
    for (const Claim& c : claims) {
        SCOPED_TRACE(c.name);
        const wxString path = Fixture("claim.dng", LinearDng(c.width, c.height, 1));
        TakeLog();
        const int outcome = LXRunWithAddressLimit(std::size_t{1} << 30, [&] {
            const Result r = Develop(path);
            if (r.rc != 1)
                return r.rc;
            // Refused from what the file says, before anything was allocated from it.
            const std::string log = TakeLog();
            return log.find("cannot come from a file of") != std::string::npos ||
                           log.find("requests a nonexistent image") != std::string::npos
                       ? 1
                       : 2;
        });
        EXPECT_EQ(outcome, c.outcome);
    }
}

}  // namespace
