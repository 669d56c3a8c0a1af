/*
 * Builds the pictures, input events and application state that the view tests run on. A scene
 * starts from a develop record, is mosaicked through that record's filter layout, written as a DNG
 * and then opened into the application's picture list, while InstallDisplay needs no file and
 * fills the display image directly. The fixture puts the application's view state to known values
 * before a test and drops the pictures and the frame pointer after it. MakeView has to run before
 * rendering or sending events, because these go through m_view, which is null until then.
 */
#include "ViewFixtures.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <wx/filename.h>
#include <wx/statusbr.h>

#include "common/LXRealMenu.h"
#include "engine/app/LXAppPrefs.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXTiffWriter.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSafeWrite.h"
#include "formats/processing/LXDevelopSettings.h"
#include "formats/processing/LXHueSectors.h"
#include "formats/processing/LXPreview.h"
#include "formats/processing/LXToneCurves.h"
#include "formats/processing/LXlutBlock.h"
#include "ui/viewer/lxViewWindow.h"

// Starts from a zeroed record, so a field not set here is 0. Sizes are narrowed to 16 bits, which
// limits width and height to 32767.
PMTRS_STX MakeViewRecord(int width, int height, int flip, bool mono)
{
    PMTRS_STX rec{};
    rec.siTypeCam = 3;
    rec.siCntPxlsX = static_cast<std::int16_t>(width);
    rec.siCntPxlsY = static_cast<std::int16_t>(height);
    // The last good column and row are inclusive indices: a width of 400 gives 399.
    rec.siXEndGood = static_cast<std::int16_t>(width - 1);
    rec.siYEndGood = static_cast<std::int16_t>(height - 1);
    rec.fdGammaMntr = 2.2;
    rec.parGamma = 2.2;
    for (int k = 0; k < 3; ++k) {
        rec.afdWhtPtResetRGB[k] = 1.0;
        // Together with the zeroed record this makes an identity matrix, as only the diagonal has
        // to be written.
        rec.a2fdMatRGBmFromRGBf_Basic[k][k] = 1.0;
    }
    // Linear sRGB primaries to XYZ with a D65 white. The middle row adds up to 1, so white gets Y
    // = 1.
    const double xyz[3][3] = {{0.4124, 0.3576, 0.1805}, {0.2126, 0.7152, 0.0722}, {0.0193, 0.1192, 0.9505}};
    std::memcpy(rec.a2fdMatXYZcieFromRGBm, xyz, sizeof xyz);
    rec.parDens = 2.5;
    rec.parPush = 0.0;
    // Density and push are inputs of the table, so they have to be set before this call.
    ComputeToneLut(rec.parDens, rec.parPush, rec.asiToneLut);
    SetNeutralHueSectors(rec);
    // Three bytes, so that the terminating zero is copied with the two letters.
    std::memcpy(rec.parColor, "Ln", 3);
    ComposeParName(rec);
    rec.xCropLen = static_cast<std::int16_t>(width);
    rec.yCropLen = static_cast<std::int16_t>(height);
    rec.xyScale = 1.0f;
    rec.siDevelopFlip = static_cast<std::uint8_t>(flip);
    rec.siCameraHbin = 1;
    rec.siCameraVbin = 1;
    // A mono record has a mosaic of zeros and the mono flag; a colour one has its 2 x 2 layout
    // filled in by UpdateUnitMosaic, which LXtestScene then reads to choose a colour for each
    // sample.
    if (mono) {
        std::memset(rec.a2ptypeUnitMosaic, 0, sizeof rec.a2ptypeUnitMosaic);
        rec.siCameraMono = 1;
    } else {
        UpdateUnitMosaic(rec);
    }
    return rec;
}

namespace {

// The scene in linear 12-bit red, green and blue.
void SceneColour(int x, int y, int w, int h, int rgb[3])
{
    // The regions are tested in order and the first match returns, so this grey remains only in
    // the top fifth, around the marker. At 400 x 300 the marker covers x 16 to 55 and y 16 to 45,
    // clear of the patches, which begin at y = 60.
    rgb[0] = rgb[1] = rgb[2] = 900;
    if (x >= 16 && x < 16 + w / 10 && y >= 16 && y < 16 + h / 10) {  // the marker, top left
        rgb[0] = rgb[1] = rgb[2] = 3800;
        return;
    }
    if (y >= h * 3 / 4) {  // a grey ramp across the bottom
        // Runs from 0 in the first column to 4000 in the last; the max keeps a picture one pixel
        // wide from dividing by zero.
        rgb[0] = rgb[1] = rgb[2] = x * 4000 / std::max(w - 1, 1);
        return;
    }
    if (x < w / 2 && y >= h / 5) {  // six by three colour patches
        // At 400 x 300 the patches fill x 0 to 199 and y 60 to 224. The point (100, 120) gives col
        // = 600 / 200 = 3 and row = 180 / 165 = 1, hence patch 9.
        const int col = x * 6 / (w / 2), row = (y - h / 5) * 3 / std::max(h * 3 / 4 - h / 5, 1);
        static const int kPatches[18][3] = {
            {3000, 400, 300},  {400, 2800, 400}, {300, 500, 3200},  {3000, 2800, 300}, {2800, 400, 2600},
            {300, 2600, 2800}, {2400, 1400, 700}, {800, 1000, 2200}, {2600, 800, 900},  {700, 400, 1200},
            {1800, 2600, 600}, {3000, 1800, 300}, {600, 600, 2400},  {1000, 2200, 900}, {2400, 500, 500},
            {3400, 3000, 600}, {2600, 900, 2000}, {500, 1800, 2600}};
        const int* p = kPatches[(row * 6 + col) % 18];
        rgb[0] = p[0];
        rgb[1] = p[1];
        rgb[2] = p[2];
        return;
    }
    if (x >= w / 2 && y >= h / 5) {  // fine lines, narrowing to the right
        // With w = 400 the period falls from 16 at x = 200 to 2 at x = 399, so the stripes narrow
        // from 8 pixels to single columns.
        const int period = 2 + (w - x) * 14 / std::max(w / 2, 1);
        rgb[0] = rgb[1] = rgb[2] = (x / std::max(period / 2, 1)) % 2 ? 3300 : 300;
    }
}

}  // namespace

// Header and samples come from the same record, so the mosaic the samples follow is the one the
// header's parameters were made from.
LXtestScene::LXtestScene(int width, int height, int flip, bool mono)
{
    header.Init(static_cast<std::int16_t>(width), static_cast<std::int16_t>(height));
    header.m_compression = 7;
    const PMTRS_STX rec = MakeViewRecord(width, height, flip, mono);
    header.m_params = LXNewParams(&rec);
    header.m_orientation = static_cast<std::int16_t>(flip);
    header.m_xResolution = header.m_yResolution = 10.0;
    std::strcpy(header.m_make, "Zephra");
    std::strcpy(header.m_model, "View test");
    // The cast comes before the product, so the multiplication is not done in int.
    samples.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int rgb[3];
            SceneColour(x, y, width, height, rgb);
            int v = 0;
            if (mono) {
                // The weights add up to 10, so greys pass unchanged: 900 stays 900, and the patch
                // (3000, 400, 300) becomes 1170.
                v = (3 * rgb[0] + 6 * rgb[1] + rgb[2]) / 10;
            } else {
                // The layout repeats every two rows and columns. Cell 0 takes red, cell 3 blue,
                // and the other codes green.
                const int cell = rec.a2ptypeUnitMosaic[y & 1][x & 1];
                v = cell == 0 ? rgb[0] : cell == 3 ? rgb[2] : rgb[1];
            }
            // Scene values end at 4000, so the clamp matters only if a brighter colour is added.
            samples[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint16_t>(std::clamp(v, 0, 4095));
        }
}

// The writer is given a pointer into the scene's samples, so the scene is declared first and
// outlives it. A failed header stops the chain before the picture is written.
bool WriteSceneDng(const wxString& path, int width, int height, int flip, bool mono)
{
    LXtestScene scene(width, height, flip, mono);
    LXtiffWriter writer(scene.header, scene.samples.data(), false);
    return writer.WriteHeader(path) == LXFE_OK && writer.WritePicture(path, nullptr, false) == LXFE_OK;
}

// Creates the list when there is none yet, so it also works after the list was dropped. The
// current index moves only once naming has succeeded.
LXpicture* OpenPicture(const wxString& path)
{
    LXApp& app = wxGetApp();
    if (!app.m_pictures)
        app.CreatePictureList();
    LXpicture& picture = app.m_pictures->emplace_back();
    if (!LXNamePicture(picture, path))
        return nullptr;
    app.m_currentPicture = static_cast<std::int32_t>(app.m_pictures->size()) - 1;
    return &picture;
}

// A picture of width x height view pixels (a full size k times that) whose display image the
// test fills itself: grey pictures through fill(x, y) into the 8-bit buffer, colour ones into
// the 24-bit buffer (blue, green, red).
LXpicture& InstallDisplay(int width, int height, bool grey,
                          const std::function<void(int x, int y, std::uint8_t bgr[3])>& fill, int k)
{
    // Relies on an existing picture list, which LXViewTest::SetUp creates; unlike OpenPicture it
    // does not make one.
    LXApp& app = wxGetApp();
    LXpicture& picture = app.m_pictures->emplace_back();
    LXNamePicture(picture, "/nowhere/display.dng");
    // Set after naming, so the size given here is the one that holds. With k = 4 a view of 200 x
    // 100 stands for a picture of 800 x 400; the products must fit 16 bits.
    picture.m_header.Init(static_cast<std::int16_t>(width * k), static_cast<std::int16_t>(height * k));
    const PMTRS_STX record = MakeViewRecord(width * k, height * k, 0, grey);
    picture.m_header.m_params = LXNewParams(&record);
    picture.m_previewWidth = static_cast<std::int16_t>(width);
    picture.m_previewHeight = static_cast<std::int16_t>(height);
    app.m_currentPicture = static_cast<std::int32_t>(app.m_pictures->size()) - 1;

    // A separate header describes the display buffers at view size, while the picture's own header
    // keeps the full size.
    LXheader header;
    header.Init(static_cast<std::int16_t>(width), static_cast<std::int16_t>(height));
    header.m_samplesPerPixel = grey ? 1 : 3;
    header.m_bitsPerPixel = grey ? 8 : 24;
    LXimage& view = app.m_displayImage;
    view.SetupDisplay(header, nullptr, true);
    // The row steps come from the buffer sizes, so any padding at the row ends is counted: 10 rows
    // in 320 bytes give a step of 32, though ten colour pixels use 30. They can be taken only
    // after SetupDisplay, and height must not be 0.
    const std::size_t colourRow = static_cast<std::size_t>(view.m_colourBytes) / height;
    const std::size_t greyRow = static_cast<std::size_t>(view.m_pixelBytes) / height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t bgr[3];
            // The three bytes are not initialised, so fill has to set them all, for grey pictures
            // too.
            fill(x, y, bgr);
            // Both buffers are written whatever grey says; the 8-bit one takes the green byte.
            std::memcpy(view.m_colourPixels + y * colourRow + x * 3, bgr, 3);
            view.m_pixels[y * greyRow + x] = bgr[1];
        }
    return picture;
}

// Does not render: it converts what the view last drew, and gives an invalid image when there is
// no frame or view.
wxImage RenderedImage()
{
    LXFrame* frame = LXAppFrame();
    if (frame == nullptr || frame->m_viewWindow == nullptr)
        return wxImage();
    return frame->m_viewWindow->Rendered().ConvertToImage();
}

// Red 255, green 128 and blue 0 give 0xFF8000. The point has to lie inside the image.
std::uint32_t PixelAt(const wxImage& image, int x, int y)
{
    return (static_cast<std::uint32_t>(image.GetRed(x, y)) << 16) | (image.GetGreen(x, y) << 8) | image.GetBlue(x, y);
}

// These fields belong to the application, not to the fixture, so each is given a known value here.
// The empty picture list is needed by the helpers that append without checking for one.
void LXViewTest::SetUp()
{
    LXFrameTest::SetUp();
    LXApp& app = wxGetApp();
    app.CreatePictureList();
    app.m_zephZoomX = app.m_zephZoomY = -1;
    app.m_zephDupl = app.m_zephSkip = 1;
    app.m_viewZoomX = app.m_viewZoomY = 1.0;
    app.m_viewGeometry = LXcropRect{-1, -1, 0, 0, 0, 0, 0};
    app.m_meterRect = LXcropRect{};
    app.m_rgbProfileName.clear();
    app.m_colorManagementOn = 1;
    app.m_zoomInMode = app.m_zoomOutMode = 0;
    app.m_cropShown = app.m_panelClosing = 0;
    app.m_balancePick = 0;
    app.m_livePreview = 0;
    app.m_liveImage = nullptr;
    app.m_viewSwapping = 0;
    app.m_pictureListLocked = 0;
    app.m_pictureRereading = 0;
    app.m_viewPainting = 0;
    for (LXimage* image : {&app.m_displayImage, &app.m_developImage, &app.m_loupeImage, &app.m_previewImage,
                           &app.m_overviewImage}) {
        // Sizes and byte counts are zeroed as well as calling Clear, so a test starts with images
        // that report no content.
        image->Clear();
        image->m_width = image->m_height = 0;
        image->m_samplesPerPixel = 0;
        image->m_colourBytes = image->m_pixelBytes = 0;
    }
}

// The application lets go of the pictures and the frame before the base class tears down, so it
// holds no pointer to a frame that is going away.
void LXViewTest::TearDown()
{
    LXApp& app = wxGetApp();
    app.m_pictures.reset();
    app.m_currentPicture = 0;
    app.m_livePreview = 0;
    app.m_liveImage = nullptr;
    app.m_rgbProfileName.clear();
    app.m_frame = nullptr;
    LXFrameTest::TearDown();
}

// Sets m_view, which the render and event helpers use without a null check. The size is given
// last, after the frame has been made, so it is the one that stays.
lxViewWindow* LXViewTest::MakeView(int width, int height)
{
    MakeFrame(true, false);
    wxGetApp().m_frame = m_frame;
    m_view = m_frame->m_viewWindow;
    m_view->SetSize(0, 0, width, height);
    return m_view;
}

// Renders first, unlike RenderedImage; an invalid image means that RenderView failed.
wxImage LXViewTest::Render()
{
    if (!m_view->RenderView())
        return wxImage();
    return m_view->Rendered().ConvertToImage();
}

// ProcessEvent runs the handlers before it returns, so results can be checked at once. Modifiers
// are bit flags and may be combined, such as wxMOD_CONTROL | wxMOD_SHIFT.
void LXViewTest::PressKey(int keyCode, int modifiers)
{
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = keyCode;
    key.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
    key.m_shiftDown = (modifiers & wxMOD_SHIFT) != 0;
    key.m_altDown = (modifiers & wxMOD_ALT) != 0;
    key.SetEventObject(m_view);
    m_view->GetEventHandler()->ProcessEvent(key);
}

// PressKey sends no release, so a test of behaviour that ends with the key has to call this
// itself.
void LXViewTest::ReleaseKey(int keyCode, int modifiers)
{
    wxKeyEvent key(wxEVT_KEY_UP);
    key.m_keyCode = keyCode;
    key.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
    key.m_shiftDown = (modifiers & wxMOD_SHIFT) != 0;
    key.m_altDown = (modifiers & wxMOD_ALT) != 0;
    key.SetEventObject(m_view);
    m_view->GetEventHandler()->ProcessEvent(key);
}

// The button state is separate from the event type: a drag is wxEVT_MOTION with leftDown true.
void LXViewTest::Mouse(wxEventType type, int x, int y, bool leftDown, int modifiers)
{
    wxMouseEvent mouse(type);
    mouse.m_x = x;
    mouse.m_y = y;
    mouse.m_leftDown = leftDown;
    mouse.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
    mouse.m_shiftDown = (modifiers & wxMOD_SHIFT) != 0;
    mouse.m_altDown = (modifiers & wxMOD_ALT) != 0;
    mouse.SetEventObject(m_view);
    m_view->GetEventHandler()->ProcessEvent(mouse);
}

void LXViewTest::Wheel(bool in, int x, int y)
{
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.m_x = x;
    wheel.m_y = y;
    // Rotation divided by delta gives the notches: 120 / 120 is one in, -120 / 120 one out.
    wheel.m_wheelRotation = in ? 120 : -120;
    wheel.m_wheelDelta = 120;
    wheel.SetEventObject(m_view);
    m_view->GetEventHandler()->ProcessEvent(wheel);
}

// Returns 0 on success, otherwise the code of the step that failed, or -2 when the develop tables
// could not be built. Later steps are then skipped.
int LXViewTest::ShowPicture(LXpicture& picture)
{
    LXApp& app = wxGetApp();
    LXFile files = wxGetApp().FileServices();
    const int rc = files.ChangeZephView(&picture, &app.m_viewGeometry);
    if (rc != 0)
        return rc;
    if (picture.IsRawOrFlattenedTiff()) {
        // The samples are read through a second picture of the same path, so reading does not work
        // on the listed one, whose record feeds the tables below.
        LXpicture copy;
        LXNamePicture(copy, LXLoadNarrow(picture.m_path));
        if (const LXFileError read = files.ReadPicture(&copy, &app.m_developImage))
            return read;
        if (BuildDevelopLuts(picture.m_header.m_params, &app.m_developLuts) != 0)
            return -2;
    }
    return 0;
}

// An ASSERT here leaves only this function, so a caller that must not go on has to check
// HasFatalFailure. At least one name is needed, since picture 0 is shown.
void LXViewTest::ShowScenes(std::initializer_list<const char*> names)
{
    LXApp& app = wxGetApp();
    app.m_colorManagementOn = 0;
    app.m_meterHistogram = 0;
    MakeView(700, 600);
    for (const char* name : names) {
        const wxString path = TempPath(name);
        ASSERT_TRUE(WriteSceneDng(path, 400, 300));
        ASSERT_NE(OpenPicture(path), nullptr);
    }
    // OpenPicture made the last scene current, so the index goes back to the first.
    app.m_currentPicture = 0;
    ASSERT_EQ(ShowPicture(*app.GetPicture(0)), 0);
    m_frame->SetSize(1200, 900);
    m_frame->Show();
    m_frame->RefreshPanes();
    ASSERT_TRUE(LXWaitUntilPlaced(*m_frame));
}

// Without a status bar the text is empty, the same as for an empty field.
wxString LXViewTest::Status(int field)
{
    wxStatusBar* bar = m_frame->GetStatusBar();
    return bar != nullptr ? bar->GetStatusText(field) : wxString();
}

// A matrix-shaper monitor profile that is not sRGB: wide primaries, gamma 1.8, D50 white.
std::vector<std::uint8_t> WideGamutMonitorProfile()
{
    cmsCIExyY white;
    // D50 corresponds to about 5003 K.
    cmsWhitePointFromTemp(&white, 5003);
    const cmsCIExyYTRIPLE primaries = {{0.7347, 0.2653, 1.0}, {0.1152, 0.8264, 1.0}, {0.1566, 0.0177, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.8);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    // The three channels share one curve, so it is freed once, after the profile has taken its own
    // copy.
    cmsFreeToneCurve(gamma);
    cmsUInt32Number size = 0;
    // The first call, without a buffer, only reports the size; the second fills the vector.
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<std::uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// The application's settings change only after the folder and the file were written, so on failure
// the earlier profile stays. Colour management itself is not switched on here, which matters after
// ShowScenes has turned it off.
wxString LXViewTest::InstallWideGamutMonitor()
{
    const wxString folder = TempPath("icc");
    const std::vector<std::uint8_t> profile = WideGamutMonitorProfile();
    if (!wxFileName::Mkdir(folder, 0755, wxPATH_MKDIR_FULL) ||
        !LXWriteFileReplacing(folder + "/monitor.icc", profile.data(), profile.size()))
        return wxString();
    LXApp& app = wxGetApp();
    app.m_colorFolder = folder + "/";
    app.m_rgbProfileName = "monitor.icc";
    return folder;
}
