// Pictures of the crop panel and of the set editor's name dialog for a person to look
// at: with LORVEX_KEEP_TEST_FILES set they are kept as PNG files. What they show is checked by
// the other tests; here only that each was drawn.

#include <cstring>


#include "engine/capture/LXCameraGlue.h"
#include "common/LXScreenShots.h"
#include "ui/frame/lxHorizWindow.h"
#include "ground/platform/LXZpdevSim.h"
#include "engine/settings/LXSetEditor.h"
#include "ui/settings/lxSetName.h"
#include "tests/settings/SetEditorTestSupport.h"
#include "ui/tools/LXImageCrop.h"
#include "tests/viewer/ViewFixtures.h"

class CropScreenshotsTest : public LXViewTest {
protected:
    wxString m_savedSetsFolder;

    void SetUp() override
    {
        LXViewTest::SetUp();
        LXApp& app = wxGetApp();
        // The crop table lives in the preferences folder with the other set tables.
        m_savedSetsFolder = app.m_setsEnv.folder;
        app.m_setsEnv.folder = TempPath("prefs");
        wxMkdir(app.m_setsEnv.folder);
        app.m_dimensionUnit = 0;
        app.m_resolutionUnit = 0;
        zpCloseFirewire();
        LXZpSimReset();
        MakeView();
        m_frame->SetSize(0, 0, 1200, 800);
        m_frame->Show();
        Drain();
    }
    void TearDown() override
    {
        DestroyFrame();
        wxGetApp().m_setsEnv.folder = m_savedSetsFolder;
        zpCloseFirewire();
        LXZpSimReset();
        LXViewTest::TearDown();
    }

    // Photographs the screen once the part within rect has settled and keeps that part.
    wxImage Shoot(const wxString& name, wxRect rect)
    {
        const wxImage whole = LXShootSettled([rect] { return rect; });
        if (!whole.IsOk())
            return wxImage();
        rect.Intersect(wxRect(0, 0, whole.GetWidth(), whole.GetHeight()));
        const wxImage cut = whole.GetSubImage(rect);
        const wxString path = TempPath(name + ".png");
        cut.SaveFile(path, wxBITMAP_TYPE_PNG);
        LXKeepTestFile(path, "crop-" + name + ".png");
        return cut;
    }

    wxImage ShootFrame(const wxString& name)
    {
        m_frame->Raise();
        m_frame->Refresh();
        m_frame->Update();
        return Shoot(name, m_frame->GetScreenRect());
    }

    LXImageCrop* Panel() const { return dynamic_cast<LXImageCrop*>(m_frame->m_horizWindow->m_cropPanel); }
};

TEST_F(CropScreenshotsTest, ThePanelInInchesAndPixelsWithAPictureAndWithTheCameraOnly)
{
    const wxString path = TempPath("scene.dng");
    ASSERT_TRUE(WriteSceneDng(path, 4000, 3000));
    LXpicture* picture = OpenPicture(path);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(ShowPicture(*picture), 0);
    m_frame->ShowHorizPanel(10393);
    Drain();
    LXImageCrop* p = Panel();
    ASSERT_NE(p, nullptr);
    p->m_widthText->SetValue("10");
    wxCommandEvent enter(wxEVT_TEXT_ENTER, p->m_widthText->GetId());
    enter.SetEventObject(p->m_widthText);
    p->m_widthText->ProcessWindowEvent(enter);
    EXPECT_TRUE(ShootFrame("inches-box").IsOk());
    p->m_maskCheck->SetValue(true);
    wxCommandEvent mask(wxEVT_CHECKBOX, p->m_maskCheck->GetId());
    mask.SetEventObject(p->m_maskCheck);
    mask.SetInt(1);
    p->m_maskCheck->ProcessWindowEvent(mask);
    EXPECT_TRUE(ShootFrame("inches-mask").IsOk());
    PostMenu(10283);
    EXPECT_TRUE(ShootFrame("pixels-mask").IsOk());

    // The camera's record only: no picture, no box.
    m_frame->ShowHorizPanel(10058);
    Drain();
    wxTheApp->ProcessIdle();
    wxGetApp().m_pictures->clear();
    ASSERT_GE(LXZpSimAttach("R746", "SN1"), 0);
    ASSERT_EQ(zpOpenCamera(), 0);
    {
        // The sensor size the camera's set-up gives its record (this back: 4000 x 3000).
        PMTRS_STX* camera = wxGetApp().GetCurrentCamera().second;
        ASSERT_NE(camera, nullptr);
        camera->siCntPxlsX = 4000;
        camera->siCntPxlsY = 3000;
        camera->xyResValue = 12;
    }
    m_frame->ShowHorizPanel(10393);
    Drain();
    ASSERT_NE(Panel(), nullptr);
    EXPECT_FALSE(Panel()->m_maskCheck->IsEnabled());
    EXPECT_TRUE(ShootFrame("camera-only").IsOk());
}

TEST_F(CropScreenshotsTest, TheSetEditorsNameDialog)
{
    wxWindow* host = m_frame->m_horizWindow;
    wxArrayString names;
    for (const char* n : {"Standard", "Commercial", "World Wide Web"})
        names.push_back(n);
    wxImage dialogShot;
    LXNextDialogDriver<lxSetName> driver([&](lxSetName& d) {
        dialogShot = ShootDialog(d, TempPath(""), "name-dialog");
        Press(d.m_cancelButton);
    });
    const LXSetNameAnswer answer = LXAskSetName(host, "Range Set Name", kLXSetSaveAs, "Commercial", 1, 0, names);
    EXPECT_FALSE(answer.accepted);
    EXPECT_TRUE(dialogShot.IsOk());
}
