// What the view paints: background, fitted and zoomed pictures, the palette and its range marks,
// colour management, and the paints it skips.

#include <gtest/gtest.h>

#include "ViewFixtures.h"
#include "viewer/lxViewWindow.h"

TEST_F(LXViewTest, EmptyViewShowsTheBackgroundAndTheEdgeLines)
{
    MakeView(400, 300);
    const wxImage shot = Render();
    ASSERT_TRUE(shot.IsOk());
    EXPECT_EQ(shot.GetWidth(), 400);
    EXPECT_EQ(PixelAt(shot, 10, 0), 0x9D9D9Du);
    EXPECT_EQ(PixelAt(shot, 399, 1), 0x6A6A6Au);
    EXPECT_EQ(PixelAt(shot, 200, 150), 0xE1E1E1u);
    EXPECT_EQ(PixelAt(shot, 0, 299), 0xE1E1E1u);
}

TEST_F(LXViewTest, FittedColourPictureIsCentredAtTheTop)
{
    MakeView(800, 600);
    const wxString path = TempPath("scene.dng");
    ASSERT_TRUE(WriteSceneDng(path, 2000, 1000));
    LXpicture* picture = OpenPicture(path);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(ShowPicture(*picture), 0);
    const wxImage shot = Render();
    shot.SaveFile(TempPath("fitted.png"), wxBITMAP_TYPE_PNG);
    LXKeepTestFile(TempPath("fitted.png"));
    EXPECT_EQ(m_view->m_dstYoff, 0);
    EXPECT_EQ(m_view->m_dstXoff, 0);
}
