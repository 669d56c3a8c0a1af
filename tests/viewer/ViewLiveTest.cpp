// The live view, fed with test frames: a camera back's frames fitted and zoomed through its
// tables, a QHYCCD camera's frames sampled, and live paints without a camera or a frame.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ViewFixtures.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/QHYCamera.h"
#include "common/LXQhyTestCamera.h"
#include "ground/platform/LXQhySdk.h"
#include "ground/platform/LXZpdevSim.h"
#include "formats/processing/LXlutBlock.h"
#include "ui/viewer/lxViewWindow.h"

namespace {

// A live frame of 16-bit samples: dim, with a bright block at its top left.
struct LiveFrame {
    LXimage image;
    std::vector<std::uint16_t> samples;
    LiveFrame(int width, int height, int bytesPerSample = 2)
    {
        image.m_samplesPerPixel = 1;
        image.m_bytesPerSample = static_cast<std::int16_t>(bytesPerSample);
        image.m_bits = static_cast<std::int16_t>(8 * bytesPerSample);
        image.m_width = static_cast<std::int16_t>(width);
        image.m_height = static_cast<std::int16_t>(height);
        const std::size_t n = static_cast<std::size_t>(width) * height;
        image.m_pixelBytes = static_cast<std::int32_t>(n * bytesPerSample);
        image.m_pixels = new std::uint8_t[n * bytesPerSample];
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool bright = x < width / 4 && y < height / 4;
                const std::size_t at = static_cast<std::size_t>(y) * width + x;
                if (bytesPerSample == 2) {
                    const std::uint16_t v = bright ? 3800 << 4 : 200 << 4;  // 16-bit: high byte is the level
                    image.m_pixels[2 * at] = static_cast<std::uint8_t>(v & 0xFF);
                    image.m_pixels[2 * at + 1] = static_cast<std::uint8_t>(v >> 8);
                } else {
                    image.m_pixels[at] = bright ? 240 : 12;
                }
            }
    }
};

std::uint32_t Luma(std::uint32_t rgb)
{
    return ((rgb >> 16) + (rgb >> 8 & 0xFF) + (rgb & 0xFF)) / 3;
}

class ViewLiveTest : public LXViewTest {
protected:
    void SetUp() override
    {
        LXViewTest::SetUp();
        LXApp& app = wxGetApp();
        m_savedDataFolder = app.m_dataFolder;
        m_savedBaseFolder = app.m_baseFolder;
        app.m_dataFolder = m_root + "/ZP Data Files/";
        app.m_baseFolder = m_root + "/base/";
        LXZpSimReset();
    }

    void TearDown() override
    {
        LXApp& app = wxGetApp();
        app.m_livePreview = 0;
        app.m_liveImage = nullptr;
        app.SetQHYCamera(nullptr);
        LXQhyClearDevices();
        zpCloseFirewire();
        LXZpSimReset();
        app.m_dataFolder = m_savedDataFolder;
        app.m_baseFolder = m_savedBaseFolder;
        LXViewTest::TearDown();
    }

    // A simulated camera back of 1600 x 1200 pixels made current, its live frames drawn upright
    // or turned, through tables built from its parameters.
    void AttachBack(int flip)
    {
        LXApp& app = wxGetApp();
        if (!zpLibraryOpen()) {
            ASSERT_GE(LXZpSimAttach("R8068", "SIMLIVE"), 0);
            ASSERT_EQ(zpOpenCamera(), 0);
        }
        PMTRS_STX* params = app.GetCurrentCamera().second;
        ASSERT_NE(params, nullptr);
        // The back's own develop settings come with its parameter files; the live view needs
        // only a grey tone table, black 0 and the flip.
        *params = MakeViewRecord(1600, 1200, flip, true);  // the R8068's sensor
        if (!app.m_cameraLuts)
            app.m_cameraLuts = std::make_unique<LXlutBlock>();
        ASSERT_EQ(BuildDevelopLuts(params, app.m_cameraLuts.get()), 0);
        app.m_livePicture.m_header.m_orientation = static_cast<std::int16_t>(flip);
    }

private:
    wxString m_savedDataFolder;
    wxString m_savedBaseFolder;
};

}  // namespace

TEST_F(ViewLiveTest, CameraBackFramesFittedAndTurned)
{
    MakeView(800, 600);
    LXApp& app = wxGetApp();
    // The camera back's samples are 12-bit levels in 16-bit words.
    LiveFrame frame(1600, 1200);
    for (std::size_t i = 0; i < 1600u * 1200u; ++i) {
        std::uint16_t* s = reinterpret_cast<std::uint16_t*>(frame.image.m_pixels) + i;
        *s = static_cast<std::uint16_t>(*s >> 4);
    }
    app.m_livePreview = 1;
    app.m_liveImage = &frame.image;

    // Without a current camera there is nothing to draw.
    EXPECT_FALSE(m_view->RenderView());

    for (int flip : {0, 1}) {
        AttachBack(flip);
        const wxImage shot = Render();
        ASSERT_TRUE(shot.IsOk()) << flip;
        EXPECT_EQ(m_view->m_liveStep, 3);
        EXPECT_EQ(app.m_livePicture.m_previewWidth, 532);
        EXPECT_EQ(app.m_livePicture.m_previewHeight, 400);
        EXPECT_EQ(app.m_displayImage.m_width, flip == 0 ? 532 : 400);
        EXPECT_EQ(app.m_displayImage.m_height, flip == 0 ? 400 : 532);
        // The bright corner of the frame: top left upright, bottom left turned a quarter.
        const int x = m_view->m_dstXoff + m_view->m_dstXlen / 16;
        const int top = m_view->m_dstYlen / 16 + 2, bottom = m_view->m_dstYlen - m_view->m_dstYlen / 16;
        const int bright = flip == 0 ? top : bottom, dim = flip == 0 ? bottom : top;
        EXPECT_GT(Luma(PixelAt(shot, x, bright)), Luma(PixelAt(shot, x, dim)) + 100) << "flip " << flip;
    }
}

TEST_F(ViewLiveTest, CameraBackFramesZoomedWithTheirOverview)
{
    MakeView(800, 600);
    LXApp& app = wxGetApp();
    LiveFrame frame(1600, 1200);
    for (std::size_t i = 0; i < 1600u * 1200u; ++i) {
        std::uint16_t* s = reinterpret_cast<std::uint16_t*>(frame.image.m_pixels) + i;
        *s = static_cast<std::uint16_t>(*s >> 4);
    }
    app.m_livePreview = 1;
    app.m_liveImage = &frame.image;
    AttachBack(0);
    app.m_zoomLevel = 2;
    app.m_zephZoomX = 100;  // inside the bright block, near its corner
    app.m_zephZoomY = 100;
    app.m_overviewRefreshCount = 2;
    const wxImage shot = Render();
    ASSERT_TRUE(shot.IsOk());
    // The region stays inside the frame, and its corner is at the frame's corner.
    EXPECT_EQ(m_view->m_xBeg, 0);
    EXPECT_EQ(m_view->m_yBeg, 0);
    EXPECT_EQ(app.m_overviewRefreshCount, 1);
    EXPECT_EQ(app.m_overviewImage.m_width, 532);
    EXPECT_EQ(app.m_overviewImage.m_height, 400);
    EXPECT_EQ(app.m_livePicture.m_reducedWidth, 532);
    EXPECT_GT(Luma(PixelAt(shot, m_view->m_dstXoff + 20, 20)), 150u);
}

TEST_F(ViewLiveTest, QhyFramesAreSampledFittedAndZoomed)
{
    MakeView(800, 600);
    LXApp& app = wxGetApp();
    LXQhyDevice device;
    device.id = "QHY268M-LIVE01";
    device.width = 1600;
    device.height = 1200;
    device.binningModes = {1, 2};
    LXQhyAddDevice(device);
    app.SetQHYCamera(LXOpenSimulatedQhy(device.id));
    ASSERT_NE(app.GetQHYCamera(), nullptr);
    app.m_livePicture.m_header.m_orientation = 0;
    for (int bytes : {2, 1}) {
        LiveFrame frame(1600, 1200, bytes);
        app.m_livePreview = 1;
        app.m_liveImage = &frame.image;
        app.m_zoomLevel = 0;
        wxImage shot = Render();
        ASSERT_TRUE(shot.IsOk()) << bytes;
        EXPECT_GT(Luma(PixelAt(shot, m_view->m_dstXoff + 20, 20)), 200u) << bytes;
        EXPECT_LT(Luma(PixelAt(shot, m_view->m_dstXoff + m_view->m_dstXlen - 20, m_view->m_dstYlen - 20)), 40u);

        app.m_zoomLevel = 2;
        app.m_zephZoomX = 1590;  // near the far corner: the region is moved inside the frame
        app.m_zephZoomY = 1190;
        shot = Render();
        ASSERT_TRUE(shot.IsOk()) << bytes;
        EXPECT_EQ(m_view->m_xBeg + m_view->m_xWindow, 1600);
        EXPECT_EQ(m_view->m_yBeg + m_view->m_yWindow, 1200);
        EXPECT_LT(Luma(PixelAt(shot, m_view->m_dstXoff + 50, 50)), 40u) << bytes;
        app.m_zephZoomX = 10;
        app.m_zephZoomY = 10;
        shot = Render();
        EXPECT_EQ(m_view->m_xBeg, 0);
        EXPECT_GT(Luma(PixelAt(shot, m_view->m_dstXoff + 50, 50)), 200u) << bytes;
    }
}
