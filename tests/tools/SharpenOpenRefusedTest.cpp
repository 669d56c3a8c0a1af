// The sharpen tool of a picture window refuses to open without develop settings to work from (no
// current picture and no camera, or a current picture without settings), tells the user why, and
// leaves the window's picture as it was.

#include <cstring>

#include "ui/tools/LXImageSharp.h"
#include "tools/ToolsTestSupport.h"
#include "ui/viewer/lxPictFrame.h"

namespace {

class SharpenOpenRefusedTest : public LXToolsTest {
protected:
    void SetUp() override
    {
        LXToolsTest::SetUp();
        MakeMainWindowWithList();
    }
    void TearDown() override
    {
        ClosePictureWindows();
        wxGetApp().m_pictureWindowList.m_mode = 0;
        LXToolsTest::TearDown();
    }

    // A picture window of a 16 x 12 grey ramp that opens with the sharpen tool.
    lxPictFrame* OpenWindow(LXpicture* picture)
    {
        const int w = 16, h = 12;
        LXpictureWindowEntry* entry = NewColourEntry(10392, w, h);
        LXimage& image = entry->m_image;
        for (int i = 0; i < w * h * 3; ++i)
            image.m_colourPixels[i] = static_cast<std::uint8_t>(i);
        image.SetupBitmapInfo(false);
        m_image = &image;
        m_original.assign(image.m_colourPixels, image.m_colourPixels + image.m_colourBytes);
        return ShowPictureWindow(entry, "picture", picture);
    }

    LXimage* m_image = nullptr;
    std::vector<std::uint8_t> m_original;
};

}  // namespace

TEST_F(SharpenOpenRefusedTest, WithoutDevelopSettingsTheToolSaysWhyAndOpensNothing)
{
    LXApp& app = wxGetApp();
    ASSERT_EQ(app.GetCurrentCamera().second, nullptr) << "no camera attached";
    struct Case {
        const char* name;
        bool picture;        // a current picture is open
        bool params;         // it carries develop settings
        const char* reason;  // what the message says
        bool opens;
    };
    const Case cases[] = {
        {"no picture, no camera", false, false, "there is no current picture and no camera", false},
        {"a picture without develop settings", true, false, "the current picture has no develop settings", false},
        {"a picture with develop settings", true, true, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LXpicture* picture = nullptr;
        app.DestroyPictureList();
        app.CreatePictureList();
        if (c.picture) {
            picture = AddPicture("sharp_001.dng");
            if (!c.params) {
                LXFreeParams(picture->m_header.m_params);
                picture->m_header.m_params = nullptr;
            }
            app.m_currentPicture = 0;
        } else {
            app.m_currentPicture = -1;
        }
        m_dialogs.Clear();
        lxPictFrame* window = OpenWindow(picture);
        EXPECT_EQ(window->m_toolPane->m_sharpen != nullptr, c.opens);
        EXPECT_EQ(window->m_toolPane->IsShown(), c.opens);
        EXPECT_EQ(std::memcmp(m_image->m_colourPixels, m_original.data(), m_original.size()), 0);
        if (c.opens) {
            EXPECT_TRUE(m_dialogs.Requests().empty());
        } else {
            ASSERT_EQ(m_dialogs.Requests().size(), 1u);
            const LXDialogRequest& r = m_dialogs.Requests()[0];
            EXPECT_EQ(r.kind, LXDialogKind::Message);
            EXPECT_EQ(r.caption, "Sharpen");
            EXPECT_TRUE(r.text.Contains(c.reason)) << r.text;
            if (c.picture) {
                EXPECT_TRUE(r.text.Contains("sharp_001.dng")) << "names the picture: " << r.text;
            }
        }
        window->Destroy();
        Drain();
        wxTheApp->ProcessIdle();
    }
}
