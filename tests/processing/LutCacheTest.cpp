#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DevelopFixtures.h"
#include "formats/processing/LXDevelopSettings.h"
#include "formats/processing/LXPreview.h"
#include "formats/processing/LXToneCurves.h"
#include "formats/processing/LXlutBlock.h"

namespace {

// A colour preview whose samples cover the whole 12-bit range and beyond (a value above the
// white levels is clipped by the colour path).
LXpreview RandomPreview(int w, int h, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> sample(0, 4600);
    LXpreview p;
    p.width = w;
    p.height = h;
    p.channels = 3;
    p.samples.resize(std::size_t(w) * h * 3);
    for (std::uint16_t& s : p.samples)
        s = static_cast<std::uint16_t>(sample(random));
    return p;
}


// Develop settings that pictures of one folder may carry, each changing what the tables hold.
struct Setting {
    const char* name;
    std::function<void(PMTRS_STX&)> apply;
};

const std::vector<Setting>& Settings()
{
    static const std::vector<Setting> settings = {
        {"camera", [](PMTRS_STX&) {}},
        {"other white balance", [](PMTRS_STX& r) { r.afdWhtPtResetRGB[2] = 3100.0; }},
        {"gamma 1.8", [](PMTRS_STX& r) { r.fdGammaMntr = 1.8; }},
        {"black 0", [](PMTRS_STX& r) { r.siLit4095LvlDark = 0; }},
        {"dense tone curve", [](PMTRS_STX& r) { ComputeToneLut(2.2, 0.5, r.asiToneLut); }},
        {"one tone entry", [](PMTRS_STX& r) { r.asiToneLut[4095] = 4000; }},
        {"vivid sectors", [](PMTRS_STX& r) { SetColorSectors("Sw", r); }},
        {"last sector's light", [](PMTRS_STX& r) { r.afdSectLight[35] = 0.2; }},
        {"matrix element", [](PMTRS_STX& r) { r.a2fdMatRGBmFromRGBf_Basic[1][2] = -0.31; }},
        {"luminance row", [](PMTRS_STX& r) { r.a2fdMatXYZcieFromRGBm[1][0] = 0.2500; }},
    };
    return settings;
}

PMTRS_STX RecordOf(const Setting& s)
{
    PMTRS_STX r = MakeCameraRecord();
    s.apply(r);
    return r;
}

} // namespace

// A folder whose pictures carry several develop settings, in an order that comes back to earlier
// ones and with fields of their own per capture: every view developed through the kept tables
// equals the view of tables built afresh for that picture, byte for byte, and the tables are
// built once per setting while the settings fit the cache.
TEST(LutCache, KeptTablesDevelopTheViewsOfFreshOnesAcrossSettings)
{
    const int w = 61, h = 37;
    const LXpreview preview = RandomPreview(w, h, 7);
    const std::vector<Setting>& settings = Settings();
    LXlutCache cache(settings.size());
    auto fresh = NewBlock();
    const int order[] = {0, 0, 1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 1, 9, 0, 5, 4, 6, 2, 3, 8, 7};
    for (int n = 0; n < static_cast<int>(std::size(order)); ++n) {
        const Setting& setting = settings[order[n]];
        PMTRS_STX rec = RecordOf(setting);
        // Fields of the capture, not of the develop setting.
        rec.darkTime = 1700000000 + n;
        rec.shotCount = static_cast<std::uint8_t>(n);
        std::snprintf(rec.parName, sizeof rec.parName, "set %d", n);

        std::int16_t code = -1;
        const std::shared_ptr<const LXlutBlock> kept = cache.Tables(rec, &code);
        ASSERT_TRUE(kept) << setting.name;
        EXPECT_EQ(code, 0);
        ASSERT_EQ(BuildDevelopLuts(&rec, fresh.get()), 0);
        EXPECT_TRUE(SameDevelopTables(*kept, *fresh)) << setting.name << " at picture " << n;

        for (const int orientation : {0, 1, 2, 4}) {
            const bool turned = orientation == 1 || orientation == 2;
            const int dw = turned ? h : w, dh = turned ? w : h;
            PreviewDisplay viaCache(dw, dh), viaFresh(dw, dh);
            DevelopPreviewWith(viaCache.view, PreviewView(preview), orientation, rec, *kept, 0);
            ASSERT_EQ(DevelopPreview(viaFresh.view, PreviewView(preview), orientation, rec, *fresh, 0), 0);
            ASSERT_EQ(viaCache.colour, viaFresh.colour) << setting.name << " orientation " << orientation;
            ASSERT_EQ(viaCache.grey, viaFresh.grey) << setting.name << " orientation " << orientation;
        }
    }
    EXPECT_EQ(cache.Builds(), settings.size());
}

// A change to any field the builder reads is a new setting: the cache builds again and never
// hands out the tables of the setting before. A record whose every other byte is changed keeps
// its tables, and they are those a fresh build gives: the builder reads nothing outside the key.
TEST(LutCache, AChangedSettingIsNeverServedTheTablesBefore)
{
    LXlutCache cache(2);
    const PMTRS_STX base = MakeCameraRecord();
    const std::shared_ptr<const LXlutBlock> first = cache.Tables(base);
    ASSERT_TRUE(first);
    for (const Setting& setting : Settings()) {
        if (std::string(setting.name) == "camera")
            continue;
        const PMTRS_STX changed = RecordOf(setting);
        ASSERT_FALSE(LXlutKey::Of(changed) == LXlutKey::Of(base)) << setting.name;
        const std::size_t builds = cache.Builds();
        const std::shared_ptr<const LXlutBlock> tables = cache.Tables(changed);
        ASSERT_TRUE(tables) << setting.name;
        EXPECT_EQ(cache.Builds(), builds + 1) << setting.name;
        EXPECT_NE(tables.get(), first.get()) << setting.name;
        EXPECT_FALSE(SameDevelopTables(*tables, *first)) << setting.name;
    }
    // The first block was handed out and is unchanged by the builds after it.
    auto fresh = NewBlock();
    ASSERT_EQ(BuildDevelopLuts(&base, fresh.get()), 0);
    EXPECT_TRUE(SameDevelopTables(*first, *fresh));

    // Every byte outside the key scrambled.
    const LXlutKey key = LXlutKey::Of(base);
    std::mt19937 random(11);
    for (int trial = 0; trial < 3; ++trial) {
        PMTRS_STX scrambled = base;
        auto* bytes = reinterpret_cast<std::uint8_t*>(&scrambled);
        const auto* kept = reinterpret_cast<const std::uint8_t*>(&base);
        for (std::size_t i = 0; i < sizeof scrambled; ++i) {
            PMTRS_STX probe = base;
            reinterpret_cast<std::uint8_t*>(&probe)[i] ^= 0x5A;
            if (LXlutKey::Of(probe) == key)
                bytes[i] = static_cast<std::uint8_t>(random());
            else
                bytes[i] = kept[i];
        }
        ASSERT_TRUE(LXlutKey::Of(scrambled) == key);
        ASSERT_EQ(BuildDevelopLuts(&scrambled, fresh.get()), 0) << trial;
        EXPECT_TRUE(SameDevelopTables(*fresh, *first)) << trial;
    }
}

// A setting the builder refuses gives no tables and is not kept; the setting before it is still
// served.
TEST(LutCache, ARefusedSettingGivesNoTables)
{
    LXlutCache cache;
    PMTRS_STX good = MakeCameraRecord();
    const auto tables = cache.Tables(good);
    ASSERT_TRUE(tables);
    PMTRS_STX bad = good;
    bad.fdGammaMntr = 9.0;
    for (int i = 0; i < 2; ++i) {
        std::int16_t code = 0;
        EXPECT_FALSE(cache.Tables(bad, &code));
        EXPECT_EQ(code, 20);
    }
    EXPECT_EQ(cache.Builds(), 3u);  // a refused setting is tried again each time
    EXPECT_EQ(cache.Tables(good).get(), tables.get());
    EXPECT_EQ(cache.Builds(), 3u);
}

// Kept tables are read by several threads at once (the rows of one view on the band workers)
// while the cache's thread serves the next settings: each view is the one of fresh tables.
TEST(LutCache, RowsDevelopedOnSeveralThreadsGiveTheSameView)
{
    const int w = 90, h = 140;
    const LXpreview preview = RandomPreview(w, h, 3);
    LXlutCache cache(1);
    // Bands run on their own threads, last band first.
    const LXrowRunner threads = [](int count, const std::function<void(int)>& task) {
        std::vector<std::thread> running;
        for (int i = count - 1; i >= 0; --i)
            running.emplace_back([&task, i] { task(i); });
        for (std::thread& t : running)
            t.join();
    };
    auto fresh = NewBlock();
    for (const Setting& setting : Settings()) {
        const PMTRS_STX rec = RecordOf(setting);
        const auto tables = cache.Tables(rec);
        ASSERT_TRUE(tables);
        for (const int separation : {0, 2}) {
            PreviewDisplay banded(w, h), plain(w, h);
            DevelopPreviewWith(banded.view, PreviewView(preview), 4, rec, *tables, separation, threads);
            ASSERT_EQ(DevelopPreview(plain.view, PreviewView(preview), 4, rec, *fresh, separation), 0);
            ASSERT_EQ(banded.colour, plain.colour) << setting.name;
            ASSERT_EQ(banded.grey, plain.grey) << setting.name;
        }
    }
}
