// The view's pixels at every zoom rung, at the middle and at the edges of the picture, in each
// orientation, colour and grey, with and without the monitor profile, against fingerprints of
// the bytes the view showed before its render was made faster: a faster render must show
// exactly the same pixels.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "ViewFixtures.h"
#include "ui/frame/LXFrame.h"
#include "ui/viewer/LXDisplayColour.h"
#include "ui/viewer/lxViewWindow.h"

namespace {

// FNV-1a over the image's red, green and blue bytes, after its size.
std::uint64_t Fingerprint(const wxImage& image, std::uint64_t value)
{
    const auto mix = [&value](std::uint8_t byte) {
        value ^= byte;
        value *= 1099511628211ull;
    };
    for (const int side : {image.GetWidth(), image.GetHeight()})
        for (int k = 0; k < 4; ++k)
            mix(static_cast<std::uint8_t>(side >> (8 * k)));
    const std::uint8_t* data = image.GetData();
    const std::size_t bytes = static_cast<std::size_t>(image.GetWidth()) * image.GetHeight() * 3;
    for (std::size_t i = 0; i < bytes; ++i)
        mix(data[i]);
    return value;
}

struct PictureCase {
    const char* name;
    int flip;   // the develop orientation the picture is written with
    bool mono;  // a grey picture (monochrome sensor)
    // The loupe's side: 640 (a large display) puts this picture's first rung at 100 % and
    // shrinks the loupe into the view; 240 starts the ladder at 25 % and enlarges it.
    int pane;
    // Per zoom level 0..10: the fingerprint of the views at the four centres, colour
    // management off then on.
    std::uint64_t expected[11];
};

// Fingerprints of the old render, made once with the render as it was before it drew in bands
// of the canvas and wrote its blocks row by row. The fitted view (level 0) of the colour pictures
// shows the reduced preview itself; its fingerprints were made again when the preview came to
// take each pixel from whole cells of the mosaic instead of one interpolated site.
const PictureCase kPictures[] = {
    {"upright", 0, false, 640, {
        0x1588fd1233a90305ull, 0x427e92d181639e39ull, 0x0b0e0335e6a1954eull, 0x71b4540f2ce33e6aull,
        0xd43b853fc3bd0993ull, 0x6d4bb10d35ec538bull, 0xb961ae5472c974c5ull, 0x21e16639edb6b255ull,
        0xe6a506fd770c40e3ull, 0xe6a506fd770c40e3ull, 0xe6a506fd770c40e3ull}},
    {"quarter counter-clockwise", 1, false, 640, {
        0x5e4d1786b2d42d65ull, 0xdcb754723a821826ull, 0x3b7915680db4eb7bull, 0x707bb9e5eb33c397ull,
        0x95384c9d27f611f5ull, 0xf6d18c2a13ff0321ull, 0x03e8be087a926bddull, 0xfa1b4ef357d62990ull,
        0xf9e5612ff8cf2f85ull, 0xf9e5612ff8cf2f85ull, 0xf9e5612ff8cf2f85ull}},
    {"quarter clockwise", 2, false, 640, {
        0xad2a5cdbd7efdcedull, 0xafb34d8c0cf62f26ull, 0xf2cd07d3e1075eaeull, 0xf65cb7e543217804ull,
        0x8b5a722d10edcfebull, 0xee61f2046bc09579ull, 0xf588493822851f70ull, 0x5b0ebbdda9972168ull,
        0x7a52ad319e273b0dull, 0x7a52ad319e273b0dull, 0x7a52ad319e273b0dull}},
    {"half turn", 4, false, 640, {
        0x9446b4d455f768adull, 0x3c2824f07ec48595ull, 0x6fa6a1d48b993f32ull, 0xe47c787b468fb12bull,
        0x20f2b3152dc1e4b5ull, 0xfc3ac8b65ca97ce9ull, 0x42fd71bbe298685aull, 0xc3e545b9e9a9f8b1ull,
        0x16310e8114dd01f5ull, 0x16310e8114dd01f5ull, 0x16310e8114dd01f5ull}},
    {"grey", 0, true, 640, {
        0x7dc109278b415275ull, 0x2216984ab10afae3ull, 0x125554240ccfa28full, 0x6b249eaf4238696dull,
        0x847336a703502efbull, 0xe2ad6348e307e7cfull, 0x7c3b28d0c88b0525ull, 0xe44e8ae3f5f8100full,
        0x49ee1dc94e9f5cffull, 0x49ee1dc94e9f5cffull, 0x49ee1dc94e9f5cffull}},
    {"upright", 0, false, 240, {
        0x17dd41219e4c1f55ull, 0x8df7ffd9299b060aull, 0xe96967664b925bfbull, 0xcb8a608c34892216ull,
        0xf1b3fcc22d674bdcull, 0x21e16639edb6b255ull, 0x17e5acfa2622a6a5ull, 0x2824bc497e30a5acull,
        0x09a003281c2b09b8ull, 0x5c99a31ab849a5e2ull, 0x24d2ed321cf92ffdull}},
    {"quarter counter-clockwise", 1, false, 240, {
        0x2ff3ab845cbd7535ull, 0xb5b4e913e5756cffull, 0x6ed1f5b5d9152298ull, 0x53704d460ee92900ull,
        0xaef5b3d60a703f14ull, 0xfa1b4ef357d62990ull, 0xf831145bd34db9adull, 0x3074943bc947e358ull,
        0x142cbacaaef095a8ull, 0x50ea5c738a007467ull, 0xa5d9c53db8efee2eull}},
    {"quarter clockwise", 2, false, 240, {
        0x2b68122cc3c362f5ull, 0xdec0eb6520a360ecull, 0x43d0919def96c2abull, 0x4644a67929555fdbull,
        0x88ad78ee6d5810dcull, 0x5b0ebbdda9972168ull, 0x8f253418792386f9ull, 0x019be0b8add53596ull,
        0x92a6185318fcc093ull, 0xbc1a0caf092aac78ull, 0xc4c1d6d5e958e601ull}},
    {"half turn", 4, false, 240, {
        0x4c28dea8d91a1e65ull, 0x0f2a93fc43e07084ull, 0xeb2548c8653e88e2ull, 0x1549cafd6f4145d7ull,
        0x047add91902303dbull, 0xc3e545b9e9a9f8b1ull, 0x12e01cbdc8c7a287ull, 0x564008fd7508ab6aull,
        0x1f637c9727206d1dull, 0xab1c58519e7a94c7ull, 0x634b9d7a6ec41fd6ull}},
    {"grey", 0, true, 240, {
        0x3dc3488563105a25ull, 0x66e628c2e265e1f1ull, 0x5a305b1ca0102a13ull, 0x8bd69f9d1ceb6f01ull,
        0x4e71060ef041cf37ull, 0xe44e8ae3f5f8100full, 0xc6a11b251b25e45full, 0x264d196f2b71b77full,
        0x20ca046eca2cb02full, 0x79e22f7cd4879d7full, 0xc8fa8a774d3e6fdfull}},
};

class ViewZoomPixelsTest : public LXViewTest {};

}  // namespace

TEST_F(ViewZoomPixelsTest, EveryZoomShowsTheSamePixelsAsTheRenderBeforeIt)
{
    MakeView(800, 600);
    LXApp& app = wxGetApp();
    ASSERT_FALSE(InstallWideGamutMonitor().empty());
    // Zoom centres in picture pixels: the middle, an odd point, and past both corners (the
    // loupe region is then held inside the picture).
    const int centres[][2] = {{800, 500}, {613, 287}, {0, 0}, {1599, 999}};
    bool recorded = true;
    for (const PictureCase& c : kPictures) {
        app.m_applPane = c.pane;  // before the picture's view is made: it sets the view's size
        const wxString path = TempPath(wxString::Format("zoom-%d-%d-%d.dng", c.flip, c.mono ? 1 : 0, c.pane));
        ASSERT_TRUE(WriteSceneDng(path, 1600, 1000, c.flip, c.mono));
        LXpicture* picture = OpenPicture(path);
        ASSERT_NE(picture, nullptr);
        ASSERT_EQ(ShowPicture(*picture), 0);
        wxString found;
        bool same = true;
        for (int level = 0; level <= 10; ++level) {
            SCOPED_TRACE(testing::Message() << c.name << ", pane " << c.pane << ", level " << level);
            app.m_zoomLevel = level;
            app.m_viewFit = level == 0 ? 1 : 0;
            std::uint64_t print = 14695981039346656037ull;
            for (const auto& centre : centres) {
                for (const int managed : {0, 1}) {
                    app.m_colorManagementOn = static_cast<std::uint8_t>(managed);
                    m_view->SyncColorManagement();
                    if (managed) {
                        ASSERT_TRUE(LXAppDisplayColour(LXViewSpace::Srgb).Active());
                    }
                    app.m_zephZoomX = centre[0];
                    app.m_zephZoomY = centre[1];
                    m_view->ComputeGeometry();
                    const wxImage shown = Render();
                    ASSERT_TRUE(shown.IsOk());
                    print = Fingerprint(shown, print);
                }
            }
            found += wxString::Format("0x%016llxull, ", static_cast<unsigned long long>(print));
            if (c.expected[level] == 0)
                recorded = false;
            else
                EXPECT_EQ(print, c.expected[level]) << "the view's pixels changed";
            same = same && print == c.expected[level];
        }
        if (!same)  // the new fingerprints, for a table made again on purpose
            std::printf("%s, pane %d: %s\n", c.name, c.pane, static_cast<const char*>(found.utf8_str()));
    }
    app.m_colorManagementOn = 0;
    m_view->SyncColorManagement();
    EXPECT_TRUE(recorded) << "fingerprints missing from the table";
}

TEST_F(ViewZoomPixelsTest, ALoupeThePictureDoesNotFillKeepsNothingOfTheLastRender)
{
    // The loupe holds what the histogram counts and the readout reads. A picture lower than the
    // loupe's region (lower than the pane at the deepest zoom) fills only part of it, its rows
    // or, turned a quarter, its columns: the rest is empty, not what the zoomed render of a
    // larger picture left there.
    MakeView(800, 600);
    LXApp& app = wxGetApp();
    app.m_applPane = 640;
    app.m_colorManagementOn = 0;
    m_view->SyncColorManagement();
    struct Shown {
        const char* name;
        int width, height;
    };
    for (const int flip : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "orientation " << flip);
        for (const Shown& s : {Shown{"large", 1600, 1000}, Shown{"low", 1600, 60}}) {
            const wxString path = TempPath(wxString::Format("%s-%d.dng", s.name, flip));
            ASSERT_TRUE(WriteSceneDng(path, s.width, s.height, flip));
            LXpicture* picture = OpenPicture(path);
            ASSERT_NE(picture, nullptr);
            ASSERT_EQ(ShowPicture(*picture), 0);
            app.m_zoomLevel = 1;
            app.m_viewFit = 0;
            app.m_zephZoomX = s.width / 2;
            app.m_zephZoomY = s.height / 2;
            m_view->ComputeGeometry();
            ASSERT_TRUE(Render().IsOk()) << s.name;
        }
        const LXimage& loupe = app.m_loupeImage;
        ASSERT_EQ(loupe.m_width, 640);
        ASSERT_EQ(loupe.m_height, 640);
        ASSERT_EQ(loupe.m_pixelBytes, 640 * 640);
        ASSERT_EQ(loupe.m_colourBytes, 3 * 640 * 640);
        // The low picture's sites from the loupe's top left corner, along its rows and down.
        const int skip = std::max(app.m_zephSkip, 1), dupl = std::max(app.m_zephDupl, 1);
        const int along = std::min(((std::min(1600, 640 * skip / dupl) - 1) / skip + 1) * dupl, 640);
        const int down = ((60 - 1) / skip + 1) * dupl;
        ASSERT_LT(down, 640) << "the picture fills the loupe at this zoom";
        const int filledWidth = flip == 1 ? down : along, filledHeight = flip == 1 ? along : down;
        int leftOver = 0, drawn = 0;
        for (int y = 0; y < 640; ++y)
            for (int x = 0; x < 640; ++x) {
                const std::size_t at = static_cast<std::size_t>(y) * 640 + x;
                const std::uint8_t* c = loupe.m_colourPixels + at * 3;
                const bool empty = loupe.m_pixels[at] == 0 && c[0] == 0 && c[1] == 0 && c[2] == 0;
                if (x < filledWidth && y < filledHeight)
                    drawn += empty ? 0 : 1;
                else
                    leftOver += empty ? 0 : 1;
            }
        EXPECT_GT(drawn, filledWidth * filledHeight / 2) << "the picture is not where it was looked for";
        EXPECT_EQ(leftOver, 0) << "loupe pixels outside the picture kept the last render";
    }
}
