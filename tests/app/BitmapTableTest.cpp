// The bitmap table: every named slot holds its picture at the size of the control that shows
// it, empty slots stay invalid, names are found without regard to case, every picture is its
// own, and a variant's look follows from its letter.
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>

#include "engine/app/LXAppBitmaps.h"
#include "engine/app/LXBitmapArt.h"
#include "common/LXTestSupport.h"
#include "tests/app/BitmapTableSupport.h"

namespace {

const int kEmptySlots[] = {0, 7, 8, 9, 10, 13, 14, 109, 144, 147, 246, 247};

bool IsEmptySlot(int slot)
{
    return std::find(std::begin(kEmptySlots), std::end(kEmptySlots), slot) != std::end(kEmptySlots);
}

bool StartsWith(const wxString& s, const char* prefix)
{
    return s.Lower().StartsWith(prefix);
}

// The size of the control that shows a picture (busy pictures are checked apart).
wxSize ControlSize(const wxString& name)
{
    for (const char* p : {"dgcon", "dgbrt", "dgbdn", "dgbup"})
        if (StartsWith(name, p))
            return {20, 18};
    if (name.Lower() == "none1")
        return {20, 18};
    if (StartsWith(name, "dgbulb"))
        return {16, 16};
    if (StartsWith(name, "bupt") || StartsWith(name, "bdnt"))
        return {17, 11};
    if (StartsWith(name, "tile") || StartsWith(name, "dgloup"))
        return {13, 13};
    if (StartsWith(name, "samquad"))
        return {44, 44};
    return {20, 20};
}

std::string Pixels(const wxBitmap& bitmap)
{
    const wxImage img = bitmap.ConvertToImage();
    std::string key = std::to_string(img.GetWidth()) + "x" + std::to_string(img.GetHeight()) + ":";
    key.append(reinterpret_cast<const char*>(img.GetData()), img.GetWidth() * img.GetHeight() * 3);
    return key;
}

int Chroma(const unsigned char* p)
{
    return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
}

// Mean luminance of the face just inside the frame (the ring one pixel in from the edge).
double FaceLuminance(const wxImage& img)
{
    const int w = img.GetWidth(), h = img.GetHeight();
    double sum = 0;
    int n = 0;
    auto add = [&](int x, int y) {
        sum += 0.3 * img.GetRed(x, y) + 0.59 * img.GetGreen(x, y) + 0.11 * img.GetBlue(x, y);
        ++n;
    };
    for (int x = 1; x < w - 1; ++x) {
        add(x, 1);
        add(x, h - 2);
    }
    for (int y = 2; y < h - 2; ++y) {
        add(1, y);
        add(w - 2, y);
    }
    return sum / n;
}

double MeanLuminance(const wxImage& img)
{
    const unsigned char* d = img.GetData();
    const int n = img.GetWidth() * img.GetHeight();
    double sum = 0;
    for (int i = 0; i < n; ++i)
        sum += 0.3 * d[i * 3] + 0.59 * d[i * 3 + 1] + 0.11 * d[i * 3 + 2];
    return sum / n;
}

int DistinctColours(const wxImage& img)
{
    std::set<unsigned> colours;
    const unsigned char* d = img.GetData();
    for (int i = 0; i < img.GetWidth() * img.GetHeight(); ++i)
        colours.insert((d[i * 3] << 16) | (d[i * 3 + 1] << 8) | d[i * 3 + 2]);
    return static_cast<int>(colours.size());
}

// Collects the warnings and errors logged while it is installed.
class LogCollector : public wxLog {
public:
    LogCollector() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~LogCollector() override { wxLog::SetActiveTarget(m_previous); }
    std::vector<wxString> messages;

protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& msg) override
    {
        if (level <= wxLOG_Warning)
            messages.push_back(msg);
    }

private:
    wxLog* m_previous;
};


TEST_F(BitmapTableTest, LoadFillsEveryNamedSlotAndLeavesTheEmptyOnesInvalid)
{
    EXPECT_TRUE(s_err.empty()) << s_err;
    int valid = 0;
    for (int slot = 0; slot < LXAppBitmaps::kBitmapSlots; ++slot) {
        const wxString name = LXAppBitmaps::BitmapSlotName(slot);
        if (IsEmptySlot(slot)) {
            EXPECT_TRUE(name.empty()) << slot;
            EXPECT_FALSE(Slot(slot).IsOk()) << "empty slot " << slot << " holds a picture";
            continue;
        }
        ASSERT_FALSE(name.empty()) << slot;
        EXPECT_TRUE(Slot(slot).IsOk()) << slot << " " << name;
        if (Slot(slot).IsOk()) {
            ++valid;
            EXPECT_EQ(Slot(slot).GetDepth(), 24) << name;
        }
    }
    EXPECT_EQ(valid, 341);
    EXPECT_EQ(LXAppBitmaps::BitmapSlotName(1), "none");
    EXPECT_EQ(LXAppBitmaps::BitmapSlotName(298), "shutting");
    EXPECT_EQ(LXAppBitmaps::BitmapSlotName(352), "wrtfilenh");
    EXPECT_TRUE(LXAppBitmaps::BitmapSlotName(-1).empty());
    EXPECT_TRUE(LXAppBitmaps::BitmapSlotName(353).empty());
}

TEST_F(BitmapTableTest, EveryPictureHasTheSizeOfItsControl)
{
    wxSize busy;
    for (int slot = 0; slot < LXAppBitmaps::kBitmapSlots; ++slot) {
        if (IsEmptySlot(slot) || !Slot(slot).IsOk())
            continue;
        const wxString name = LXAppBitmaps::BitmapSlotName(slot);
        const wxSize size = Slot(slot).GetSize();
        if (IsBusySlot(slot)) {
            // A splash card: wide enough for its emblem and text, all of one size.
            EXPECT_GE(size.x, 240) << name;
            EXPECT_GE(size.y, 72) << name;
            if (busy == wxSize())
                busy = size;
            EXPECT_EQ(size, busy) << name;
            continue;
        }
        EXPECT_EQ(size, ControlSize(name)) << slot << " " << name;
    }
}

TEST_F(BitmapTableTest, NamesAreFoundWithoutRegardToCase)
{
    struct Case {
        const char* name;
        int slot;
    };
    const Case cases[] = {
        {"PCFRMS", 48},    {"dg100s", 164}, {"Dg100S", 164}, {"TILENORMAL", 253},
        {"tilenone", 256}, {"NONE", 1},     {"Brow", 250},   {"WrtFileNH", 352},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LXAppBitmaps::BitmapSlotOfName(c.name), c.slot) << c.name;
        const wxBitmap loaded = LXLoadBitmapResource(c.name);
        ASSERT_TRUE(loaded.IsOk()) << c.name;
        EXPECT_EQ(Pixels(loaded), Pixels(Slot(c.slot))) << c.name;
    }
    // Unknown names, a variant letter the family does not have, and a letter that is no variant.
    for (const char* name : {"nosuch", "", "pcfrmx", "dgmet1s", "tileNormalt", "dgwhat", "saving2"}) {
        EXPECT_EQ(LXAppBitmaps::BitmapSlotOfName(name), -1) << name;
        EXPECT_FALSE(LXLoadBitmapResource(name).IsOk()) << name;
        EXPECT_FALSE(LXFindBitmapResource(name)) << name;
    }
}

TEST_F(BitmapTableTest, TheResourcesAreExactlyTheNamesOfTheTable)
{
    std::vector<wxString> fromTable;
    for (int slot = 0; slot < LXAppBitmaps::kBitmapSlots; ++slot)
        if (!LXAppBitmaps::BitmapSlotName(slot).empty())
            fromTable.push_back(LXAppBitmaps::BitmapSlotName(slot).Lower());
    std::vector<wxString> resources = LXBitmapResourceNames();
    std::sort(fromTable.begin(), fromTable.end());
    std::sort(resources.begin(), resources.end());
    EXPECT_EQ(std::adjacent_find(fromTable.begin(), fromTable.end()), fromTable.end()) << "a name used twice";
    EXPECT_EQ(resources, fromTable);
}

TEST_F(BitmapTableTest, EveryPictureIsItsOwnAndNotBlank)
{
    std::map<std::string, wxString> seen;
    for (int slot = 0; slot < LXAppBitmaps::kBitmapSlots; ++slot) {
        if (!Slot(slot).IsOk())
            continue;
        const wxString name = LXAppBitmaps::BitmapSlotName(slot);
        const std::string key = Pixels(Slot(slot));
        const auto [it, inserted] = seen.emplace(key, name);
        EXPECT_TRUE(inserted) << name << " looks exactly like " << it->second;

        const wxImage img = Slot(slot).ConvertToImage();
        const wxString lower = name.Lower();
        if (lower == "tilenone") {
            // The disabled tile: a plain light-grey square.
            EXPECT_EQ(DistinctColours(img), 1);
            EXPECT_GT(MeanLuminance(img), 160);
        } else if (lower == "none" || lower == "none1") {
            // The empty button face shown by disabled buttons: a frame on a flat face.
            EXPECT_GE(DistinctColours(img), 2) << name;
        } else {
            EXPECT_GE(DistinctColours(img), 6) << name << " has no glyph";
        }
    }
    EXPECT_EQ(seen.size(), 341u);
}

TEST_F(BitmapTableTest, TilesShowTheirStates)
{
    const wxImage normal = Slot(253).ConvertToImage(), check = Slot(254).ConvertToImage();
    const wxImage done = Slot(255).ConvertToImage();
    auto at = [](const wxImage& img, int x, int y) {
        return 0.3 * img.GetRed(x, y) + 0.59 * img.GetGreen(x, y) + 0.11 * img.GetBlue(x, y);
    };
    // An empty framed box: dark frame, light inside.
    EXPECT_LT(at(normal, 6, 0), 120);
    EXPECT_GT(at(normal, 6, 6), 200);
    // Done: a filled dark square inside the frame.
    EXPECT_LT(at(done, 6, 6), 100);
    // Selected: a tick, coloured, where the empty box is plain.
    int ticked = 0;
    for (int y = 2; y < 11; ++y)
        for (int x = 2; x < 11; ++x)
            ticked += check.GetGreen(x, y) > check.GetRed(x, y) + 40;
    EXPECT_GT(ticked, 8);
}

TEST_F(BitmapTableTest, VariantsFollowFromTheirLetter)
{
    // The plain name is the picture under the pointer in a family that has a "t" picture, and
    // the normal picture otherwise.
    struct RoleCase {
        const char* name;
        LXBitmapRole role;
    };
    const RoleCase roles[] = {
        {"pcfrmt", LXBitmapRole::Normal},     {"pcfrm", LXBitmapRole::Hover},
        {"pcfrms", LXBitmapRole::Pressed},    {"laser", LXBitmapRole::Normal},
        {"laserh", LXBitmapRole::Hover},      {"laserd", LXBitmapRole::Disabled},
        {"uppleftb", LXBitmapRole::Selected}, {"dg100S", LXBitmapRole::Pressed},
        {"dgwhatt", LXBitmapRole::Normal},    {"lamp", LXBitmapRole::Normal},
    };
    for (const RoleCase& c : roles) {
        LXBitmapResourceInfo info;
        ASSERT_TRUE(LXFindBitmapResource(c.name, &info)) << c.name;
        EXPECT_EQ(info.role, c.role) << c.name;
    }

    // Group the table's pictures by family and role, then check every family alike.
    std::map<wxString, std::map<LXBitmapRole, wxImage>> families;
    for (int slot = 0; slot < LXAppBitmaps::kBitmapSlots; ++slot) {
        LXBitmapResourceInfo info;
        if (IsBusySlot(slot) || !Slot(slot).IsOk() ||
            !LXFindBitmapResource(LXAppBitmaps::BitmapSlotName(slot), &info))
            continue;
        families[info.family][info.role] = Slot(slot).ConvertToImage();
    }
    int pressedPairs = 0, disabled = 0, hovers = 0, selected = 0;
    for (const auto& [family, pics] : families) {
        const auto normal = pics.find(LXBitmapRole::Normal);
        const auto has = [&](LXBitmapRole r) { return pics.count(r) != 0; };
        if (normal != pics.end() && has(LXBitmapRole::Pressed)) {
            // Pressed: a darker, sunken face.
            EXPECT_LT(FaceLuminance(pics.at(LXBitmapRole::Pressed)), FaceLuminance(normal->second) - 20)
                << family;
            ++pressedPairs;
        }
        if (has(LXBitmapRole::Disabled)) {
            // Disabled: grey only, and fainter than the normal picture.
            const wxImage& img = pics.at(LXBitmapRole::Disabled);
            int maxChroma = 0;
            for (int i = 0; i < img.GetWidth() * img.GetHeight(); ++i)
                maxChroma = std::max(maxChroma, Chroma(img.GetData() + i * 3));
            EXPECT_LE(maxChroma, 6) << family;
            if (normal != pics.end()) {
                EXPECT_GT(DistinctColours(normal->second), DistinctColours(img) / 2) << family;
            }
            ++disabled;
        }
        for (LXBitmapRole r : {LXBitmapRole::Hover, LXBitmapRole::Selected}) {
            if (!has(r) || normal == pics.end())
                continue;
            // Under the pointer and selected: the frame takes the family's colour, where the
            // normal picture's frame is grey.
            const wxImage& img = pics.at(r);
            const int x = img.GetWidth() / 2;
            EXPECT_GT(Chroma(img.GetData() + x * 3), 40) << family;
            EXPECT_LT(Chroma(normal->second.GetData() + x * 3), 5) << family;
            ++(r == LXBitmapRole::Hover ? hovers : selected);
        }
    }
    EXPECT_GT(pressedPairs, 60);
    EXPECT_EQ(disabled, 7); // laser, lamp, the four corners, wrtfile
    EXPECT_GT(hovers, 60);
    EXPECT_EQ(selected, 6); // the four corners, linbeg, linend
}

TEST_F(BitmapTableTest, AMissingResourceLeavesOnlyItsSlotInvalidAndIsLogged)
{
    auto table = std::make_unique<wxBitmap[]>(LXAppBitmaps::kBitmapSlots);
    LogCollector log;
    LXAppBitmaps::FillBitmapTable(table.get(), [](const wxString& name) {
        return name == "saving" ? wxBitmap() : LXLoadBitmapResource(name);
    });
    int valid = 0;
    for (int slot = 0; slot < LXAppBitmaps::kBitmapSlots; ++slot)
        valid += table[slot].IsOk();
    EXPECT_EQ(valid, 340);
    EXPECT_FALSE(table[288].IsOk());
    EXPECT_TRUE(table[287].IsOk());
    EXPECT_TRUE(table[289].IsOk());
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_NE(log.messages[0].Find("saving"), wxNOT_FOUND);
}

TEST_F(BitmapTableTest, ReleaseEmptiesEverySlot)
{
    LXAppBitmaps table;
    wxString err;
    table.LoadBitmaps(err);
    ASSERT_TRUE(table.m_bitmaps[1].IsOk());
    table.ReleaseBitmaps();
    for (const wxBitmap& b : table.m_bitmaps)
        EXPECT_FALSE(b.IsOk());
}

} // namespace
