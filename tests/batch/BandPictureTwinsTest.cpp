// Band pictures beside the pictures developed from them. With "develop after capture" on (the
// default), every band of a set lies in the list as its raw picture followed by a developed TIFF
// of the same name and number, an 8-bit colour picture three pixels smaller. The jobs that read
// bands must read the captured band, not its developed twin.

#include <wx/filename.h>

#include "BalanceSetSupport.h"
#include "engine/batch/LXBalanceSampling.h"
#include "engine/develop/LXColorCalFiles.h"
#include "ground/records/LXPaths.h"

namespace {

constexpr int kTwinW = 32;
constexpr int kTwinH = 24;

// A flat level with the column added: a box's mean is the level plus its middle column.
std::vector<std::uint16_t> TwinFlat(int level, int w = kTwinW, int h = kTwinH, int spp = 1)
{
    std::vector<std::uint16_t> s(static_cast<std::size_t>(w) * h * spp);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<std::uint16_t>(level + static_cast<int>(i / spp) % w);
    return s;
}

class BandPictureTwinsTest : public LXBalanceSetTest {
protected:
    // A captured band: a one-sample raw picture (or, for a ".tif" name, an unprocessed 16-bit
    // TIFF as a QHYCCD camera saves it).
    void Band(const wxString& name, int level)
    {
        LXRawFixture raw(kTwinW, kTwinH, TwinFlat(level), name.EndsWith(".tif") ? 1 : 7);
        ASSERT_EQ(raw.Write(TempPath("set/" + name)), LXFE_OK);
        AddPicture(TempPath("set/" + name), false);
    }
    // The picture developed from a band: three samples a pixel, three pixels smaller.
    void Developed(const wxString& name, int level)
    {
        LXRawFixture rgb(kTwinW - 3, kTwinH - 3, TwinFlat(level, kTwinW - 3, kTwinH - 3, 3), 1, 3);
        ASSERT_EQ(rgb.Write(TempPath("set/" + name)), LXFE_OK);
        AddPicture(TempPath("set/" + name), false);
    }
    static wxString NameAt(int index)
    {
        const LXpicture* p = index >= 0 ? wxGetApp().GetPicture(index) : nullptr;
        return p != nullptr ? LXLoadNarrow(p->m_fileName) : wxString("(none)");
    }
};

TEST_F(BandPictureTwinsTest, TheBandIsTheCapturedPictureOfItsNumber)
{
    struct Case {
        const char* name;
        std::vector<const char*> list;  // in list order; "+" marks a developed picture
        const char* band1;
    };
    const Case cases[] = {
        {"raw then its developed twin", {"S_001.dng", "+S_001.tif", "S_002.dng"}, "S_001.dng"},
        {"developed twin listed first", {"+S_001.tif", "S_001.zep"}, "S_001.zep"},
        {"raw then its flattened copy", {"S_001.dng", "S_001_F.tif", "+S_001.tif"}, "S_001_F.tif"},
        {"unprocessed TIFF bands only", {"Q_001.tif", "Q_002.tif"}, "Q_001.tif"},
        {"no picture of the number", {"S_002.dng", "+S_002.tif"}, "(none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wxGetApp().DestroyPictureList();
        wxGetApp().CreatePictureList();
        for (const char* entry : c.list) {
            if (entry[0] == '+')
                Developed(entry + 1, 100);
            else
                Band(entry, 300);
        }
        EXPECT_EQ(NameAt(LXFindBandPicture(wxGetApp(), 1)).utf8_string(), std::string(c.band1));
    }
}

// The whitening run over a set whose bands were developed after capture samples the bands
// themselves: the levels are the raw bands', and no band is refused for its developed twin.
TEST_F(BandPictureTwinsTest, WhiteningReadsTheBandsNotTheirDevelopedTwins)
{
    LXApp& app = wxGetApp();
    Band("W_001.dng", 1100);
    Developed("W_001.tif", 40);
    Band("W_002.dng", 1200);
    Developed("W_002.tif", 50);
    Band("W_003.dng", 1300);
    Developed("W_003.tif", 60);
    app.m_currentPicture = 0;
    for (int k : {0, 1, 2})
        app.m_calibrateSettings.bandSelection[k] = 1;
    m_frame->CreateWhiteningFile(7, 5);

    EXPECT_TRUE(Messages().empty()) << Messages().front();
    unsigned n = 0;
    double levels[20] = {};
    ASSERT_EQ(ReadWhiteLevels(&n, levels, TempPath("white/set.txt").fn_str()).code, 0);
    ASSERT_EQ(n, 3u);
    // Box 3 wide around column 7: columns 5 to 7, middle 6.
    for (unsigned b = 0; b < 3; ++b)
        EXPECT_DOUBLE_EQ(levels[b], 1100 + 100 * b + 6) << b;
}

}  // namespace
