// A crop saved with Tools > Setup Crop/Size ("Save crop/size to selected images") carries to the
// captures that follow, through the real main window: its menu, the crop panel's list and button,
// the capture bar that comes back after it, and the real capture road. The later capture's file
// holds the saved crop, switched on, and the program's developer crops it alike (ImageMagick
// reads the developed file's size); choosing another preset on the bar ends it. (The capture bar,
// shown again after the panel, applied its preset to the camera and switched the crop off: the
// next capture carried the box but developed uncropped.)
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dir.h>

#include "MainWindowFixture.h"
#include "ReceptionTestSupport.h"
#include "common/LXRealMenu.h"
#include "engine/develop/LXDevelop.h"
#include "formats/files/LXTiffReader.h"
#include "ui/frame/LXFrame.h"
#include "ui/frame/LXHorzZeph.h"
#include "ui/frame/lxHorizWindow.h"
#include "engine/settings/LXCaptureSet.h"
#include "ui/tools/LXImageCrop.h"

namespace {

// The parameter record a saved picture file holds.
PMTRS_STX SavedRecord(const wxString& path)
{
    LXpicture picture;
    LXNamePicture(picture, path);
    LXtiffReader reader(path);
    EXPECT_EQ(reader.ReadHeader(picture, picture.m_header), LXFE_OK) << path;
    PMTRS_STX record{};
    if (picture.m_header.m_params != nullptr)
        record = *picture.m_header.m_params;
    return record;
}

// The program's own develop of a picture file: the width and height of the TIFF it wrote below
// root, as ImageMagick reads it (0 x 0 when none was written).
std::pair<int, int> DevelopedSize(const wxString& path, const wxString& root)
{
    wxArrayString before;
    wxDir::GetAllFiles(root, &before, "*.tif");
    auto develop = std::make_shared<LXDevelop>(nullptr, false);
    develop->BeginRun();
    bool read = false;
    EXPECT_EQ(develop->DevelopPicture(path, read), 0);
    develop->EndRun();
    wxArrayString after;
    wxDir::GetAllFiles(root, &after, "*.tif");
    for (const wxString& f : after) {
        if (before.Index(f) != wxNOT_FOUND)
            continue;
        int w = 0, h = 0;
        std::istringstream(LXRunTool({"identify", "-ping", "-format", "%w %h", Utf8(f)}).output) >> w >> h;
        return {w, h};
    }
    ADD_FAILURE() << "nothing developed from " << Utf8(path);
    return {0, 0};
}

}  // namespace

class SavedCropCapture : public OnMainWindow<ReceptionTest> {
protected:
    void SetUp() override
    {
        ReceptionTest::SetUp();
        LXApp& app = wxGetApp();
        // The capture sets and the crop sets of a program's preferences folder.
        m_savedFolders = {app.m_prefsFolder, app.m_prefsSetsFolder};
        m_savedUnits = {LXField(app.m_dimensionUnit), LXField(app.m_resolutionUnit)};
        app.m_prefsFolder = m_root + "/prefs/";
        app.m_prefsSetsFolder = m_root + "/sets/";
        wxMkdir(app.m_prefsFolder);
        wxMkdir(app.m_prefsSetsFolder);
        app.m_dimensionUnit = 0;   // inches
        app.m_resolutionUnit = 0;  // pixels per inch
    }
    void TearDown() override
    {
        ReceptionTest::TearDown();
        LXApp& app = wxGetApp();
        app.m_prefsFolder = m_savedFolders.first;
        app.m_prefsSetsFolder = m_savedFolders.second;
        app.m_dimensionUnit = m_savedUnits.first;
        app.m_resolutionUnit = m_savedUnits.second;
    }

    LXHorzZeph* Bar() const
    {
        return m_frame->m_horizWindow != nullptr ? m_frame->m_horizWindow->CaptureBar() : nullptr;
    }

    // A real click in the middle of a control, once it is laid out on the screen.
    static void Click(wxWindow& control)
    {
        ASSERT_TRUE(LXPumpEventsUntil([&] { return control.GetClientSize().x > 1; }, 60000));
        const wxSize size = control.GetClientSize();
        ASSERT_TRUE(LXRealClickAt(control, wxPoint(size.x / 2, size.y / 2)));
    }

    std::pair<wxString, wxString> m_savedFolders;
    std::pair<decltype(LXApp::m_dimensionUnit), decltype(LXApp::m_resolutionUnit)> m_savedUnits;
};

TEST_F(SavedCropCapture, ASavedCropCropsTheCapturesThatFollowUntilAnotherPresetIsChosen)
{
    LX_REQUIRE_TOOL("identify");
    Connect("R8068");
    LXApp& app = wxGetApp();
    app.m_cameraOpened = 1;
    m_frame->SetSize(wxRect(0, 0, 1280, 700));
    m_frame->Show();
    m_frame->InitLayout();  // the panes of a started program, with the capture bar
    ASSERT_NE(Bar(), nullptr);
    CaptureOne();
    const wxString first = LXLoadNarrow(app.GetPicture(0)->m_path);

    // The crop of an 8 x 10 inch print, saved into the picture and for the captures to come.
    ASSERT_TRUE(LXPickMenuBarItem(*m_frame, {"Tools", "Setup Crop/Size"}));
    auto* panel = dynamic_cast<LXImageCrop*>(m_frame->m_horizWindow->m_cropPanel);
    ASSERT_NE(panel, nullptr);
    int entry = -1;
    for (unsigned i = 0; i < panel->m_cropList->GetCount(); ++i)
        if (panel->m_cropList->GetString(i).StartsWith("8.00 x 10.00") && entry < 0)
            entry = static_cast<int>(i);
    ASSERT_GE(entry, 0);
    panel->m_cropList->SetSelection(entry);
    wxCommandEvent chosen(wxEVT_CHOICE, panel->m_cropList->GetId());
    chosen.SetEventObject(panel->m_cropList);
    chosen.SetInt(entry);
    panel->m_cropList->ProcessWindowEvent(chosen);
    Click(*panel->m_saveButton);
    ASSERT_TRUE(LXPumpEventsUntil([&] { return m_frame->m_horizWindow->m_cropPanel == nullptr && Bar() != nullptr; },
                                  60000))
        << "the panel did not give way to the capture bar";
    const PMTRS_STX saved = SavedRecord(first);
    ASSERT_EQ(saved.performCropSize, 1);
    ASSERT_GT(saved.xCropLen, 0);
    ASSERT_LT(saved.xCropLen, 1600) << "a crop narrower than the picture";

    // The next capture carries the crop, switched on, and develops cropped.
    CaptureOne();
    const wxString second = LXLoadNarrow(app.GetPicture(1)->m_path);
    const PMTRS_STX next = SavedRecord(second);
    EXPECT_EQ(next.performCropSize, 1) << "the crop was switched off";
    EXPECT_EQ(next.xCropOff, saved.xCropOff);
    EXPECT_EQ(next.yCropOff, saved.yCropOff);
    EXPECT_EQ(next.xCropLen, saved.xCropLen);
    EXPECT_EQ(next.yCropLen, saved.yCropLen);
    EXPECT_NEAR(next.xyResValue, saved.xyResValue, 1e-6);
    const auto [w, h] = DevelopedSize(second, m_root);

    // Another preset chosen on the bar brings its own crop setting.
    LXcaptureSet set{};
    ASSERT_TRUE(app.GetActiveCaptureSet(&set));
    const int other = set.activePreset == 1 ? 2 : 1;
    const std::uint8_t ownCrop = set.preset[other].useAssignedCrop;
    ASSERT_NE(Bar()->m_presetBox[other], nullptr);
    Click(*Bar()->m_presetBox[other]);
    ASSERT_TRUE(LXPumpEventsUntil([&] {
        LXcaptureSet now{};
        return app.GetActiveCaptureSet(&now) && now.activePreset == other;
    }, 60000));
    CaptureOne();
    const wxString third = LXLoadNarrow(app.GetPicture(2)->m_path);
    EXPECT_EQ(SavedRecord(third).performCropSize, ownCrop);

    // The developed sizes: the cropped capture as wide as the crop, and as high as the crop
    // where the developed picture (the uncropped one of the other preset) is higher.
    ASSERT_EQ(ownCrop, 0) << "the built-in presets develop uncropped";
    const auto [fullW, fullH] = DevelopedSize(third, m_root);
    EXPECT_GT(fullW, saved.xCropLen);
    EXPECT_EQ(w, saved.xCropLen) << "the capture after the saved crop developed uncropped";
    EXPECT_EQ(h, std::min<int>(saved.yCropLen, fullH));
}
