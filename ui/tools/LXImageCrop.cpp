/*
 * Turns what is typed, picked or dragged into a crop box, an output size and a resolution, and
 * writes them into picture headers and records on saving. The box is kept in working pixels (raw
 * pixels divided by a whole step) and in the view's orientation; LoadFromRecord and
 * ToViewOrientation bring it there, and OnSave takes it back through ToRecordOrientation. Three
 * locks decide, through CurrentMode, what a mouse drag changes. Open must run before the rest, and
 * KeepRecordCurrent before the record is used. The m_setting flags keep the panel's own writes to
 * its fields from passing as typing.
 */
#include "ui/tools/LXImageCrop.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "engine/app/LXApp.h"
#include "formats/files/LXFile.h"
#include "ui/frame/LXFrame.h"
#include "ui/frame/LXPngResource.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"
#include "ground/records/PMTRS_STX.h"
#include "engine/settings/LXCaptureSet.h"
#include "engine/settings/LXCropSet.h"

namespace {

// The smallest output side a mouse resize leaves, in working pixels.
constexpr double kLeast = 30.0;
// The resolution a record without a usable one is given, pixels per millimetre.
constexpr double kDefaultResolution = 12.0;

// The crop panel that is shown; a panel that goes later (its deletion waits for the event in
// progress) gives the application's flags back only while it is still the shown one.
LXImageCrop* g_shown = nullptr;

// Moves an origin by d against a size, keeping the size inside the side.
void MoveOrigin(double& origin, double d, double size, double side)
{
    // With origin 90, d 20, size 50 and side 120 the origin goes to 110, where the box would end
    // at 160, so it is set back to 70. A size larger than the side leaves the origin at 0.
    origin = std::max(origin + d, 0.0);
    if (origin + size > side)
        origin = std::max(side - size, 0.0);
}

double Trunc(double v)
{
    return std::trunc(v);
}

// Null while the application has no frame, so callers test the result before they use it.
lxViewWindow* View()
{
    LXFrame* frame = LXAppFrame();
    return frame != nullptr ? frame->m_viewWindow : nullptr;
}

// Window pixels per working pixel of the view; 1 when the view has not said.
double Zoom(double z)
{
    // MoveCropBox divides by this, so a zoom of zero, below zero or not a number must not get
    // through.
    return std::isfinite(z) && z > 0 ? z : 1.0;
}

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(LXImageCrop, LXImageParent)
    EVT_BUTTON(LXImageCrop::kSave, LXImageCrop::OnSave)
    EVT_BUTTON(LXImageCrop::kCancel, LXImageCrop::OnCancel)
    EVT_CHOICE(LXImageCrop::kCropList, LXImageCrop::OnCropList)
    EVT_BUTTON(LXImageCrop::kResolutionLock, LXImageCrop::OnLock)
    EVT_BUTTON(LXImageCrop::kAspectLock, LXImageCrop::OnLock)
    EVT_BUTTON(LXImageCrop::kScaleLock, LXImageCrop::OnLock)
    EVT_TEXT(LXImageCrop::kWidth, LXImageCrop::OnTextChanged)
    EVT_TEXT(LXImageCrop::kHeight, LXImageCrop::OnTextChanged)
    EVT_TEXT(LXImageCrop::kResolution, LXImageCrop::OnTextChanged)
    EVT_TEXT(LXImageCrop::kAspect, LXImageCrop::OnTextChanged)
    EVT_TEXT(LXImageCrop::kScale, LXImageCrop::OnTextChanged)
    EVT_TEXT_ENTER(LXImageCrop::kWidth, LXImageCrop::OnWidthEnter)
    EVT_TEXT_ENTER(LXImageCrop::kHeight, LXImageCrop::OnHeightEnter)
    EVT_TEXT_ENTER(LXImageCrop::kResolution, LXImageCrop::OnResolutionEnter)
    EVT_TEXT_ENTER(LXImageCrop::kAspect, LXImageCrop::OnAspectEnter)
    EVT_TEXT_ENTER(LXImageCrop::kScale, LXImageCrop::OnScaleEnter)
    EVT_CHECKBOX(LXImageCrop::kMask, LXImageCrop::OnMask)
wxEND_EVENT_TABLE()
// clang-format on

LXImageCrop::LXImageCrop(wxWindow* host, LXpicture* picture, LXimage* image)
    : LXImageParent(host, picture, image, "Crop"),
      m_curPicture(picture),
      m_workWidth(wxGetApp().m_applPane),
      m_workHeight(wxGetApp().m_applPane)
{
    // OnCancel and OnSave raise this flag when a panel goes; a new panel lowers it again.
    wxGetApp().m_panelClosing = 0;
    // A panel shown again before the last one went takes over what that one keeps to give back.
    if (g_shown != nullptr)
        m_savedShowCropBox = g_shown->m_savedShowCropBox;
    // From here on the destructor of an earlier panel no longer matches g_shown and leaves the
    // application's flags to this one.
    g_shown = this;
}

// Gives back the flags and the view's tool where they still belong to this panel, since a newer
// panel may already have taken both over. The panel owns m_cropSets and deletes it last.
LXImageCrop::~LXImageCrop()
{
    LXApp& app = wxGetApp();
    if (g_shown == this) {
        app.m_cropShown = 0;
        app.m_cropBoxShown = m_savedShowCropBox;
        g_shown = nullptr;
    }
    // The comparison matters: clearing the tool unconditionally would detach a newer panel that
    // has already registered itself.
    if (lxViewWindow* view = View(); view != nullptr && view->CropTool() == this)
        view->SetCropTool(nullptr);
    RemoveControls();
    delete m_cropSets;
}

// ---------------------------------------------------------------------------------------------
// Life

bool LXImageCrop::Open()
{
    // A repeated Open replaces the old list instead of leaking it; the first time the pointer is
    // null and the delete does nothing.
    delete m_cropSets;
    m_cropSets = new LXCropSetList(wxGetApp().SetsFolder());
    m_cropSets->Load();
    // The sets are loaded and the controls made before UpdateFromPicture, because that fills the
    // controls and the list from them.
    CreateControls();
    if (lxViewWindow* view = View())
        view->SetCropTool(this);
    // False means that neither the current picture nor the camera has a usable record. The
    // controls and the tool registration stay in place all the same, and the commands do nothing
    // until a record turns up.
    const bool loaded = UpdateFromPicture();
    RefreshView(false);
    return loaded;
}

// Drops the pointers without touching what they point to. With m_record null, KeepRecordCurrent
// returns false at once, so the handlers and GetCropBox leave early until UpdateFromPicture
// succeeds.
void LXImageCrop::Forget()
{
    m_record = nullptr;
    m_curPicture = nullptr;
    m_noPicture = 1;
    wxGetApp().m_cropShown = 0;
}

// Reloads the whole panel from the current picture or, without one, from the current camera's
// record. Returns false after Forget when there is no record with a raw size.
bool LXImageCrop::UpdateFromPicture()
{
    LXApp& app = wxGetApp();
    // A value is saved only when it is non-zero: this method itself clears m_cropBoxShown, so a
    // second run would otherwise replace the saved value with 0 and the destructor would have
    // nothing to give back.
    app.m_cropShown = 0;
    if (app.m_cropBoxShown != 0)
        m_savedShowCropBox = app.m_cropBoxShown;
    app.m_cropBoxShown = 0;

    m_pictureIndex = app.m_currentPicture;
    LXpicture* picture = app.GetPicture(m_pictureIndex);
    // The camera's record is the fallback; a current picture replaces it even when that picture's
    // own record pointer is null, which then ends in Forget.
    PMTRS_STX* record = app.GetCurrentCamera().second;
    if (picture != nullptr)
        record = picture->m_header.m_params;
    // A record without a raw size describes no picture the panel could crop.
    if (record == nullptr || record->siCntPxlsX <= 0 || record->siCntPxlsY <= 0) {
        Forget();
        RefreshView(false);
        return false;
    }
    m_curPicture = picture;
    m_noPicture = picture == nullptr ? 1 : 0;
    m_orientation = 0;
    m_listSel = 0;
    m_record = record;
    if (picture != nullptr)
        app.m_cropShown = 1;

    // The order counts. FillCropList measures the box against m_fullWidth and m_fullHeight, so it
    // must run while the box still lies as in the record. ToViewOrientation then turns the box,
    // and the fields are written from the turned size.
    LoadFromRecord();
    FillCropList();
    ToViewOrientation();
    FillControls();
    ShowScale();
    ShowAspect();
    ShowFileSize();
    if (m_maskCheck != nullptr) {
        m_maskCheck->SetValue(false);
        m_maskCheck->Enable(picture != nullptr);
    }
    RefreshView(false);
    return true;
}

// Tells whether m_record is still held by the application and reloads the panel if not. Callers
// run it before they use the record or the box, because pictures can go or be replaced while the
// panel is open. False means there is nothing to work on.
bool LXImageCrop::KeepRecordCurrent()
{
    if (m_record == nullptr)
        return false;
    LXApp& app = wxGetApp();
    bool held = false;
    if (m_noPicture != 0) {
        // A panel working on the camera's record is out of date as soon as a current picture
        // exists, even if the camera's record is the same one.
        held = app.GetPicture(app.m_currentPicture) == nullptr && app.GetCurrentCamera().second == m_record;
    } else {
        // m_curPicture is compared as a plain pointer first and followed only after it was found
        // in the application's list, so a picture that has been deleted is not read.
        for (std::int32_t i = 0; i < app.PictureCount() && !held; ++i)
            held = app.GetPicture(i) == m_curPicture && m_curPicture->m_header.m_params == m_record;
    }
    return held || UpdateFromPicture();
}

// Starts with RemoveControls, so a second call replaces the controls instead of stacking new ones
// over them. The lock buttons take their first image from the lock flags and so match the state
// the panel is in.
void LXImageCrop::CreateControls()
{
    RemoveControls();
    wxWindow* h = m_host;
    // Without wxTE_PROCESS_ENTER a text field sends no wxEVT_TEXT_ENTER and the Enter handlers
    // would not run.
    const long field = wxTE_PROCESS_ENTER | wxBORDER_SIMPLE;
    const wxBitmap locked = LXLoadPngResource("cropchkt");
    const wxBitmap none = LXLoadPngResource("none");
    auto lockButton = [&](int id, const wxPoint& at, const char* pressed, bool isLocked) {
        auto* b = Own(new wxBitmapButton(h, id, isLocked ? locked : LXLoadPngResource("cropfixt"), at, wxSize(20, 20),
                                         wxBORDER_NONE));
        b->SetBitmapPressed(LXLoadPngResource(pressed));
        b->SetBitmapDisabled(none);
        return b;
    };
    m_saveButton = Own(new wxButton(h, kSave, "Save crop/size to selected images", wxPoint(4, 4), wxSize(190, 22),
                                    wxBORDER_NONE));
    m_cancelButton = Own(new wxButton(h, kCancel, "Cancel", wxPoint(4, 30), wxSize(190, 22), wxBORDER_NONE));
    m_resolutionLabel = Own(new wxStaticText(h, wxID_ANY, "Resolution", wxPoint(202, 2), wxSize(94, -1),
                                             wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE));
    m_resolutionUnitLabel = Own(new wxStaticText(h, wxID_ANY, "pixels/in", wxPoint(202, 16), wxSize(94, -1),
                                                 wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE));
    m_resolutionText = Own(new wxTextCtrl(h, kResolution, wxString(), wxPoint(202, 32), wxSize(70, 20), field));
    m_resolutionLockButton = lockButton(kResolutionLock, wxPoint(275, 32), "cropfix", m_resolutionLocked != 0);
    m_scaleLabel = Own(new wxStaticText(h, wxID_ANY, "Scale %", wxPoint(300, 2), wxSize(84, -1),
                                        wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE));
    m_scaleText = Own(new wxTextCtrl(h, kScale, wxString(), wxPoint(300, 32), wxSize(60, 20), field));
    m_scaleLockButton = lockButton(kScaleLock, wxPoint(363, 32), "cropfix", m_scaleLocked != 0);
    m_widthLabel = Own(new wxStaticText(h, wxID_ANY, " Width", wxPoint(390, 8), wxSize(44, -1),
                                        wxALIGN_RIGHT | wxST_NO_AUTORESIZE));
    m_widthText = Own(new wxTextCtrl(h, kWidth, wxString(), wxPoint(438, 5), wxSize(70, 20), field));
    m_widthText->SetToolTip("Cropping Width");
    m_widthUnitLabel = Own(new wxStaticText(h, wxID_ANY, "ins", wxPoint(510, 8), wxSize(40, -1),
                                            wxALIGN_RIGHT | wxST_NO_AUTORESIZE));
    m_heightLabel = Own(new wxStaticText(h, wxID_ANY, " Height", wxPoint(390, 34), wxSize(44, -1),
                                         wxALIGN_RIGHT | wxST_NO_AUTORESIZE));
    m_heightText = Own(new wxTextCtrl(h, kHeight, wxString(), wxPoint(438, 31), wxSize(70, 20), field));
    m_heightText->SetToolTip("Cropping Height");
    m_heightUnitLabel = Own(new wxStaticText(h, wxID_ANY, "ins", wxPoint(510, 34), wxSize(40, -1),
                                             wxALIGN_RIGHT | wxST_NO_AUTORESIZE));
    m_aspectLabel = Own(new wxStaticText(h, wxID_ANY, "Aspect", wxPoint(560, 8)));
    m_aspectText = Own(new wxTextCtrl(h, kAspect, wxString(), wxPoint(556, 31), wxSize(56, 20), field));
    m_aspectLockButton = lockButton(kAspectLock, wxPoint(615, 31), "cropchk", m_aspectLocked != 0);
    m_unitsNote = Own(new wxStaticText(h, wxID_ANY, "(Choose units in Setup Menu)", wxPoint(642, 2), wxSize(200, -1),
                                       wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE));
    m_unitsSummary = Own(new wxStaticText(h, wxID_ANY, wxString(), wxPoint(642, 16), wxSize(200, -1),
                                          wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE));
    m_cropList = Own(new wxChoice(h, kCropList, wxPoint(642, 30), wxSize(200, -1)));
    m_maskCheck = Own(new wxCheckBox(h, kMask, "Mask", wxPoint(852, 6)));
    m_maskCheck->SetToolTip("Cropping Mask");
    m_fileSizeText = Own(new wxStaticText(h, wxID_ANY, wxString(), wxPoint(852, 34), wxSize(80, -1)));
}

// The pointers are cleared along with the controls because the other methods test them for null to
// learn whether there is anything to write to.
void LXImageCrop::RemoveControls()
{
    DeleteControls();
    m_saveButton = m_cancelButton = nullptr;
    m_resolutionLabel = m_resolutionUnitLabel = m_scaleLabel = m_widthLabel = m_widthUnitLabel = nullptr;
    m_heightLabel = m_heightUnitLabel = m_aspectLabel = m_unitsNote = m_unitsSummary = m_fileSizeText = nullptr;
    m_resolutionText = m_scaleText = m_widthText = m_heightText = m_aspectText = nullptr;
    m_resolutionLockButton = m_scaleLockButton = m_aspectLockButton = nullptr;
    m_maskCheck = nullptr;
    m_cropList = nullptr;
}

void LXImageCrop::RefreshView(bool focus)
{
    if (LXMainWindow* frame = wxGetApp().MainWindow())
        frame->RefreshImageView(focus);
}

void LXImageCrop::Status(const wxString& text)
{
    wxGetApp().ShowStatus(8, text);
}

// ---------------------------------------------------------------------------------------------
// Geometry

void LXImageCrop::RecomputePhysical()
{
    // Full pixels divided by pixels per millimetre: a factor of 4, a width of 300 and a resolution
    // of 12 give 1200 / 12 = 100 mm. It must follow a change of size at a given resolution. The
    // Size branch of MoveCropBox and OnResolutionEnter leave it out on purpose, as they hold the
    // physical width and move the resolution.
    m_widthMm = m_factorX * m_width / m_resolution;
    m_heightMm = m_factorY * m_height / m_resolution;
}

// Takes the box over in the record's own orientation; ToViewOrientation has to follow before the
// view uses it. Unusable values are replaced on the way, the crop and the resolution in the record
// itself, the scale only in the panel.
void LXImageCrop::LoadFromRecord()
{
    PMTRS_STX& r = *m_record;
    m_fullWidth = r.siCntPxlsX;
    m_fullHeight = r.siCntPxlsY;
    m_orientation = r.siDevelopFlip;
    // A stored crop counts when both sides are at least 100 pixels, the origin is not negative and
    // neither side exceeds the picture. Anything else, such as an all-zero crop, becomes the whole
    // picture.
    const bool valid = r.xCropLen >= 100 && r.yCropLen >= 100 && r.xCropOff >= 0 && r.yCropOff >= 0;
    if (!valid || r.xCropLen > m_fullWidth || r.yCropLen > m_fullHeight) {
        r.xCropOff = r.yCropOff = 0;
        r.xCropLen = static_cast<std::int16_t>(m_fullWidth);
        r.yCropLen = static_cast<std::int16_t>(m_fullHeight);
    }
    const int pane = std::max(wxGetApp().m_applPane, 1);
    // The longer side divided by the pane and rounded up, so that the work area fits the pane. For
    // a pane of 1000, a picture of 4000 x 3000 gives 4999 / 1000 = 4 and a work area of 1000 x
    // 750, while a side of 4001 gives 5.
    m_step = std::max((pane + std::max(m_fullWidth, m_fullHeight) - 1) / pane, 1);
    m_workWidth = static_cast<double>(m_fullWidth) / m_step;
    m_workHeight = static_cast<double>(m_fullHeight) / m_step;
    // Both factors come out as m_step; multiplying by them turns working pixels into raw ones.
    m_factorX = m_fullWidth / m_workWidth;
    m_factorY = m_fullHeight / m_workHeight;
    // A scale too small to mean anything (or not a number) is taken as 1; the record keeps it.
    const double scale = r.xyScale;
    m_scale = std::isfinite(scale) && scale >= 0.00001 ? scale : 1.0;
    // The record keeps the output size without the scale. The area it covers in the picture is
    // this size times m_scale, which is why the edge tests below multiply by it.
    m_width = r.xCropLen / m_factorX;
    m_height = r.yCropLen / m_factorY;
    m_x = std::max(r.xCropOff / m_factorX, 0.0);
    m_y = std::max(r.yCropOff / m_factorY, 0.0);
    // A box that sticks out is moved back, not shrunk. If the scaled box is larger than the area
    // the origin drops below 0 here; ToViewOrientation puts a floor of 0 under the turned origin.
    if (m_x + m_scale * m_width > m_workWidth)
        m_x = m_workWidth - m_scale * m_width;
    if (m_y + m_scale * m_height > m_workHeight)
        m_y = m_workHeight - m_scale * m_height;
    // A resolution of 0, below 0 or not a number would make every length infinite.
    if (!(std::isfinite(r.xyResValue) && r.xyResValue > 0))
        r.xyResValue = kDefaultResolution;
    // Read after the repair above, because RecomputePhysical divides by it.
    m_resolution = r.xyResValue;
    // The pending size is what the mouse changes in Size mode; it starts equal to the real one.
    m_pendWidth = m_width;
    m_pendHeight = m_height;
    RecomputePhysical();
    // Three shots of three with tripleShot set count as colour even if the record says mono, so
    // ShowFileSize reckons with three channels instead of one.
    const bool tripleColour = r.shotCount == 3 && r.shotTotal == 3 && r.tripleShot != 0;
    m_mono = (r.siCameraMono != 0 || r.diagBytes != 0) && !tripleColour ? 1 : 0;
    m_sixteen = r.sixteenbits;
}

// Turns the box from the record's orientation into the view's. Orientations 1 and 2 swap the
// sides, 4 mirrors both origins, and other values change nothing. It works on the members in
// place, so it must not run twice without ToRecordOrientation in between, or the box would be
// turned again.
void LXImageCrop::ToViewOrientation()
{
    const int o = m_orientation;
    // The sides are worked out afresh from the raw size because m_workWidth and m_workHeight may
    // already be swapped.
    const double ww = static_cast<double>(m_fullWidth) / m_step, wh = static_cast<double>(m_fullHeight) / m_step;
    const double K = m_scale;
    m_factorX = m_fullWidth / ww;
    m_factorY = m_fullHeight / wh;
    const bool turned = o == 1 || o == 2;
    m_workWidth = turned ? wh : ww;
    m_workHeight = turned ? ww : wh;
    const double BW = m_workWidth, BH = m_workHeight;
    // Copies, because the cases below overwrite the members they still need to read.
    const double X = m_x, Y = m_y, W = m_width, H = m_height;
    switch (o) {
    case 1:
        // A raw area of 1000 x 750 holding a box at 100, 50 of 400 x 300 with scale 1 becomes an
        // area of 750 x 1000 with the box at 50, 1000 - 100 - 400 = 500 and a size of 300 x 400.
        m_x = Y;
        m_y = BH - X - W * K;
        m_width = H;
        m_height = W;
        break;
    case 2:
        // The same box in orientation 2 goes to 750 - 50 - 300 = 400, 100 and again measures 300 x
        // 400. The scaled side is subtracted because the opposite edge becomes the new origin.
        m_x = BW - Y - H * K;
        m_y = X;
        m_width = H;
        m_height = W;
        break;
    case 4:
        m_x = BW - X - W * K;
        m_y = BH - Y - H * K;
        break;
    default:
        break;
    }
    // Rounding in the subtractions, or a box larger than the area, can leave values slightly or
    // clearly outside; they are cut to the area before the physical size is taken from them.
    m_x = std::max(m_x, 0.0);
    m_y = std::max(m_y, 0.0);
    m_width = std::min(m_width, BW);
    m_height = std::min(m_height, BH);
    RecomputePhysical();
}

// The exact inverse of ToViewOrientation for a box inside the area, using the same m_orientation.
// OnSave needs it to write raw coordinates, and GetCropBox to turn the box when the record's
// orientation has changed.
void LXImageCrop::ToRecordOrientation()
{
    const int o = m_orientation;
    const double ww = static_cast<double>(m_fullWidth) / m_step, wh = static_cast<double>(m_fullHeight) / m_step;
    const double K = m_scale;
    m_factorX = m_fullWidth / ww;
    m_factorY = m_fullHeight / wh;
    const bool turned = o == 1 || o == 2;
    const double VW = turned ? wh : ww, VH = turned ? ww : wh;
    m_workWidth = ww;
    m_workHeight = wh;
    const double X = m_x, Y = m_y, W = m_width, H = m_height;
    switch (o) {
    case 1:
        // Undoes the example given for orientation 1: a box at 50, 500 of 300 x 400 in an area of
        // 750 x 1000 goes back to 1000 - 500 - 400 = 100, 50 and 400 x 300.
        m_x = VH - Y - H * K;
        m_y = X;
        m_width = H;
        m_height = W;
        break;
    case 2:
        m_x = Y;
        m_y = VW - X - W * K;
        m_width = H;
        m_height = W;
        break;
    case 4:
        m_x = VW - X - W * K;
        m_y = VH - Y - H * K;
        break;
    default:
        break;
    }
    m_x = std::max(m_x, 0.0);
    m_y = std::max(m_y, 0.0);
    m_width = std::min(m_width, ww);
    m_height = std::min(m_height, wh);
    RecomputePhysical();
}

// Translates the locks into what a drag does: all closed gives Box, only aspect open FreeBox, only
// resolution open Size, only scale open Scale. Two or more open locks give Undefined, in which
// GetCropBox reports no box and MoveCropBox moves nothing.
LXImageCrop::Mode LXImageCrop::CurrentMode() const
{
    const int unlocked = (m_resolutionLocked ? 0 : 1) + (m_scaleLocked ? 0 : 1) + (m_aspectLocked ? 0 : 1);
    if (unlocked > 1)
        return Mode::Undefined;
    if (!m_resolutionLocked)
        return Mode::Size;
    if (!m_scaleLocked)
        return Mode::Scale;
    return m_aspectLocked ? Mode::Box : Mode::FreeBox;
}

// Gives the box in working pixels in the view's orientation, with the scale applied: a width of
// 400 at scale 0.5 comes out as 200. False means there is no box, and the four results are then
// left untouched.
bool LXImageCrop::GetCropBox(int& x, int& y, int& width, int& height)
{
    if (!KeepRecordCurrent())
        return false;
    const Mode mode = CurrentMode();
    if (mode == Mode::Undefined)
        return false;
    if (m_orientation != m_record->siDevelopFlip) {
        // The picture was turned since the panel loaded: the box turns with it.
        if (mode == Mode::Size) {
            // The turning methods work on m_width and m_height alone, so in Size mode the pending
            // size is carried through them and copied back afterwards.
            m_width = m_pendWidth;
            m_height = m_pendHeight;
        }
        // The box goes back with the orientation it was loaded in; only then may m_orientation
        // change, so that the second turn uses the new one.
        ToRecordOrientation();
        m_orientation = m_record->siDevelopFlip;
        ToViewOrientation();
        // Scale mode drags m_boxWidth and m_boxHeight, which the turn does not touch, so they are
        // rebuilt from the turned size.
        if (mode == Mode::Scale) {
            m_boxWidth = m_width * m_scale;
            m_boxHeight = m_height * m_scale;
        }
        m_aspect = m_width / m_height;
        if (mode == Mode::Size) {
            m_pendWidth = m_width;
            m_pendHeight = m_height;
        }
    }
    x = static_cast<int>(Trunc(m_x));
    y = static_cast<int>(Trunc(m_y));
    // Size mode shows the size being dragged, which is not in m_width until CommitPending runs.
    const double w = mode == Mode::Size ? m_pendWidth : m_width;
    const double h = mode == Mode::Size ? m_pendHeight : m_height;
    width = static_cast<int>(Trunc(w * m_scale));
    height = static_cast<int>(Trunc(h * m_scale));
    return true;
}

// Applies a mouse move and resize, first the shift and then the growth, and keeps the box inside
// the work area. The mode decides which quantity gives way: the output size (Box, FreeBox), the
// resolution (Size) or the scale (Scale).
void LXImageCrop::MoveCropBox(int dx, int dy, int dwidth, int dheight)
{
    if (!KeepRecordCurrent())
        return;
    // The view moves in window pixels; the box lives in working pixels.
    const LXApp& app = wxGetApp();
    const double zx = Zoom(app.m_viewZoomX), zy = Zoom(app.m_viewZoomY);
    const double mx = dx / zx, my = dy / zy, mw = dwidth / zx, mh = dheight / zy;
    const double PW = m_workWidth, PH = m_workHeight, K = m_scale, A = m_aspect;
    // Size and Scale keep the proportion, so one growth figure is enough there; the other side is
    // derived from it through A.
    const double g = std::max(mw, mh);
    switch (CurrentMode()) {
    case Mode::Box:
    case Mode::FreeBox: {
        const bool box = m_aspectLocked != 0;
        MoveOrigin(m_x, mx, m_width * K, PW);
        MoveOrigin(m_y, my, m_height * K, PH);
        // Moves the box back from the far edge, and when it is wider than the whole area starts it
        // at 0 with the width PW / K, which covers exactly PW once scaled.
        auto fitWidth = [&] {
            if (m_x + m_width * K > PW)
                m_x = PW - m_width * K;
            if (m_x < 0) {
                m_x = 0;
                m_width = PW / K;
            }
        };
        auto fitHeight = [&] {
            if (m_y + m_height * K > PH)
                m_y = PH - m_height * K;
            if (m_y < 0) {
                m_y = 0;
                m_height = PH / K;
            }
        };
        if (dwidth != 0) {
            m_width = std::max(m_width + mw, kLeast);
            fitWidth();
            if (box) {
                // With the aspect locked the height follows the width and may then be the side
                // that does not fit. In an area of 1000 x 750 with aspect 1, a width of 900 asks
                // for a height of 900; that is cut to 750 and the width follows to 750.
                m_height = m_width / A;
                if (m_y + m_height * K > PH)
                    m_y = PH - m_height * K;
                if (m_y < 0) {
                    m_y = 0;
                    m_height = PH / K;
                    m_width = m_height * A;
                }
            }
        }
        if (dheight != 0) {
            m_height = std::max(m_height + mh, kLeast);
            fitHeight();
            if (box) {
                // The same with the roles changed: the width follows the height, and if it reaches
                // past the area it is cut and the height derived again.
                m_width = m_height * A;
                if (m_x + m_width * K > PW)
                    m_x = PW - m_width * K;
                if (m_x < 0) {
                    m_x = 0;
                    m_width = PW / K;
                    m_height = m_width / A;
                }
            }
        }
        // Keeps the pending size in step, so that opening the resolution lock starts from the box
        // as it now stands.
        m_pendWidth = m_width;
        m_pendHeight = m_height;
        RecomputePhysical();
        WriteLength(m_widthText, m_settingWidth, m_factorX * m_width);
        WriteLength(m_heightText, m_settingHeight, m_factorY * m_height);
        // m_aspect is not changed while the aspect is open; SetLocks takes it from the sides when
        // that lock closes.
        if (!box)
            ShowAspect();
        // Must come after the fields are written, since it builds the list's first entry from
        // their texts.
        UpdateCurrentEntry();
        break;
    }
    case Mode::Size: {
        MoveOrigin(m_x, mx, m_pendWidth * K, PW);
        MoveOrigin(m_y, my, m_pendHeight * K, PH);
        m_pendWidth = std::max(m_pendWidth + g, kLeast);
        // Here the origin stays and the size is trimmed at the edge, first by width and then by
        // height, with the other side derived again through A.
        if (m_x + m_pendWidth * K > PW)
            m_pendWidth = (PW - m_x) / K;
        m_pendHeight = m_pendWidth / A;
        if (m_y + m_pendHeight * K > PH) {
            m_pendHeight = (PH - m_y) / K;
            m_pendWidth = m_pendHeight * A;
        }
        // The physical width is fixed, so the resolution follows the pixels: 400 working pixels at
        // a factor of 4 over 100 mm give 1600 / 100 = 16 pixels per millimetre.
        m_resolution = m_pendWidth * m_factorX / m_widthMm;
        wxString text;
        wxGetApp().FormatResolutionValue(m_resolution, -1, text);
        WriteField(m_resolutionText, m_settingResolution, text);
        UpdateCurrentEntry();
        break;
    }
    case Mode::Scale: {
        MoveOrigin(m_x, mx, m_boxWidth, PW);
        MoveOrigin(m_y, my, m_boxHeight, PH);
        // The mouse drags the covered area while the output size in m_width stays.
        m_boxWidth = std::max(m_boxWidth + g, kLeast);
        if (m_x + m_boxWidth > PW)
            m_boxWidth = PW - m_x;
        m_boxHeight = m_boxWidth / A;
        if (m_y + m_boxHeight > PH) {
            m_boxHeight = PH - m_y;
            m_boxWidth = m_boxHeight * A;
        }
        // A covered width of 300 for an output width of 600 gives a scale of 0.5, which ShowScale
        // displays as 200.0.
        m_scale = m_boxWidth / m_width;
        ShowScale();
        break;
    }
    case Mode::Undefined:
        break;
    }
    ShowFileSize();
}

// ---------------------------------------------------------------------------------------------
// Texts

void LXImageCrop::WriteField(wxTextCtrl* field, std::uint8_t& flag, const wxString& text)
{
    // Writes a field without its change being taken for typing: SetValue sends wxEVT_TEXT, and
    // OnTextChanged ignores it while the flag is up.
    if (field == nullptr)
        return;
    // The earlier value is put back instead of 0, because an Enter handler may have raised the
    // flag for a longer stretch and still rely on it.
    const std::uint8_t before = flag;
    flag = 1;
    field->SetValue(text);
    field->SetInsertionPointEnd();
    flag = before;
}

// Takes raw pixels, not working ones, and converts them at m_resolution, so a new resolution has
// to be set before the lengths are written.
void LXImageCrop::WriteLength(wxTextCtrl* field, std::uint8_t& flag, double fullPixels)
{
    wxString text;
    wxGetApp().FormatLength(fullPixels, m_resolution, -1, text);
    WriteField(field, flag, text);
}

void LXImageCrop::ShowFileSize()
{
    if (m_fileSizeText == nullptr)
        return;
    // Rounded to whole raw pixels and kept as doubles: 30000 x 30000 pixels at 6 bytes would not
    // fit a 32-bit integer.
    const double H = Trunc(m_height * m_factorY + 0.5), W = Trunc(m_width * m_factorX + 0.5);
    // One or three channels of one or two bytes. A colour picture of 4000 x 3000 in 16 bits comes
    // to 72,000,000 bytes, shown as 68.7 MB.
    const double bytes = H * W * (m_mono ? 1 : 3) * (m_sixteen ? 2 : 1);
    m_fileSizeText->SetLabel(wxString::Format("%.1f MB", bytes / 1048576.0));
}

// The aspect is shown as the width in percent of the height, so 400 x 300 reads 133.3.
// OnAspectEnter multiplies by 0.01 to get back to the ratio.
void LXImageCrop::ShowAspect()
{
    WriteField(m_aspectText, m_settingAspect, wxString::Format("%3.1f", m_width * 100 / m_height));
}

// The field shows the enlargement, the inverse of m_scale: taking half the width from the picture
// for the same output is scale 0.5 and reads 200.0.
void LXImageCrop::ShowScale()
{
    WriteField(m_scaleText, m_settingScale, wxString::Format("%.1f", 100 / m_scale));
}

void LXImageCrop::FillControls()
{
    if (m_cropList == nullptr || m_widthText == nullptr || m_heightText == nullptr || m_resolutionText == nullptr ||
        m_aspectText == nullptr || m_scaleText == nullptr)
        return;
    const LXApp& app = wxGetApp();
    // Raised for the whole fill. WriteField puts back the 1 it finds, so the guards stay up until
    // the last line lowers them.
    m_settingWidth = m_settingHeight = m_settingResolution = 1;
    WriteLength(m_widthText, m_settingWidth, m_factorX * m_width);
    WriteLength(m_heightText, m_settingHeight, m_factorY * m_height);
    wxString text;
    app.FormatResolutionValue(m_resolution, -1, text);
    WriteField(m_resolutionText, m_settingResolution, text);
    wxString unit, resolutionUnit;
    app.UnitName(unit);
    app.ResolutionUnitName(resolutionUnit);
    m_widthUnitLabel->SetLabel(unit);
    m_heightUnitLabel->SetLabel(unit);
    m_resolutionUnitLabel->SetLabel(resolutionUnit);
    m_unitsSummary->SetLabel(unit + " x " + unit + " @ " + resolutionUnit);
    // Reads the three fields just written and brings set 0 up to date, so that the rebuilt list
    // below describes the current size correctly.
    UpdateCurrentEntry();
    if (m_cropSets != nullptr) {
        m_cropList->Clear();
        for (std::int32_t n = 0; n < m_cropSets->Count(); ++n) {
            wxString entry = Describe(n);
            if (n == 0)
                entry += " (Current)";
            else if (n == 1)
                entry += " (Uncropped)";
            m_cropList->Append(entry);
        }
        if (m_listSel >= 0 && m_listSel < static_cast<int>(m_cropList->GetCount()))
            m_cropList->SetSelection(m_listSel);
    }
    m_settingWidth = m_settingHeight = m_settingResolution = 0;
}

// ---------------------------------------------------------------------------------------------
// The crop list

wxString LXImageCrop::Describe(int n) const
{
    const LXcropSet* s = m_cropSets != nullptr ? m_cropSets->Item(n) : nullptr;
    if (s == nullptr)
        return wxString();
    wxString text;
    wxGetApp().FormatSize(s->cropWidth, s->cropHeight, s->resolution, text);
    return text;
}

namespace {

// Pixels divided by pixels per inch: 3600 pixels at 12 per millimetre are 3600 / 304.8, about
// 11.81 inches. The resolution must not be 0.
void SetInches(LXcropSet& s)
{
    s.widthLength = s.cropWidth / (s.resolution * 25.4);
    s.heightLength = s.cropHeight / (s.resolution * 25.4);
}

}  // namespace

// Fits the sets to the loaded picture. Entries 0 and 1 are made anew as the current and the
// uncropped size; the later ones keep their print size and get pixels and a resolution to match.
// Expects m_width and m_height in the record's orientation.
void LXImageCrop::FillCropList()
{
    if (m_cropSets == nullptr)
        return;
    const std::int32_t count = m_cropSets->Count();
    for (std::int32_t n = 0; n < count; ++n) {
        LXcropSet& s = *m_cropSets->Item(n);
        s.fullWidth = static_cast<std::int16_t>(m_fullWidth);
        s.fullHeight = static_cast<std::int16_t>(m_fullHeight);
        if (n <= 1) {
            const bool current = n == 0;
            s.cropWidth = static_cast<std::int16_t>(current ? Trunc(m_factorX * m_width) : m_fullWidth);
            s.cropHeight = static_cast<std::int16_t>(current ? Trunc(m_factorY * m_height) : m_fullHeight);
            // The margins that centre the crop in the picture; the uncropped entry has none.
            s.cropValue1 = current ? (m_fullWidth - s.cropWidth) / 2 : 0;
            s.cropValue2 = current ? (m_fullHeight - s.cropHeight) / 2 : 0;
            s.resolution = m_resolution;
            SetInches(s);
        } else {
            // A stored print size fitted to the picture at the panel's resolution. When it does
            // not fit, the side that binds takes the picture's size and sets the resolution.
            double wi = s.widthLength, hi = s.heightLength;
            // An entry without a usable print size takes the picture's own sides as if they were
            // inches. At ordinary resolutions that is far too large, so the fitting below shrinks
            // it to the whole picture, give or take a pixel of rounding.
            if (wi <= 0 || hi <= 0 || !std::isfinite(wi) || !std::isfinite(hi)) {
                wi = m_fullWidth;
                hi = m_fullHeight;
            }
            // A print of 10 x 8 inches at 12 pixels per millimetre needs 3048 x 2438 pixels. That
            // fits a picture of 4000 x 3000, so the size is kept and the resolution comes out at
            // 12 again.
            double w = Trunc(m_resolution * wi * 25.4), h = Trunc(m_resolution * hi * 25.4);
            const bool wide = w > m_fullWidth, tall = h > m_fullHeight;
            bool heightBinds = hi >= wi;
            if (wide || tall) {
                // The side with the smaller ratio of available to wanted pixels binds. For 16 x 16
                // inches at 12, 4876 pixels are wanted each way; 3000 / 4876 is less than 4000 /
                // 4876, so the height binds and the crop becomes 3000 x 3000.
                heightBinds = m_fullHeight / h <= m_fullWidth / w;
                if (heightBinds) {
                    h = m_fullHeight;
                    w = Trunc(m_fullHeight / (hi / wi));
                } else {
                    w = m_fullWidth;
                    h = Trunc(m_fullWidth / (wi / hi));
                }
            }
            // Taken from the binding side, so the print size holds: 3000 pixels over 16 inches are
            // 3000 / 406.4, about 7.38 pixels per millimetre.
            s.resolution = heightBinds ? h / (hi * 25.4) : w / (wi * 25.4);
            s.cropWidth = static_cast<std::int16_t>(w);
            s.cropHeight = static_cast<std::int16_t>(h);
            s.cropValue1 = std::max(Trunc((m_fullWidth - w) / 2), 0.0);
            s.cropValue2 = std::max(Trunc((m_fullHeight - h) / 2), 0.0);
        }
        // The label is made last because Describe reads the size and resolution set just above.
        const wxString label = Describe(n);
        LXStoreNarrow(s.label, label);
    }
    if (m_cropList == nullptr)
        return;
    m_cropList->Clear();
    for (std::int32_t n = 0; n < count; ++n)
        m_cropList->Append(Describe(n) + (n == 0 ? " (Current)" : n == 1 ? " (Uncropped)" : ""));
    if (m_listSel >= 0 && m_listSel < count)
        m_cropList->SetSelection(m_listSel);
}

// Makes a listed size the panel's current one: centred, at scale 1 and with the entry's own
// resolution. Entry 0 is refused because it already is the current size, and a negative index,
// which means no selection, is refused by the same test.
void LXImageCrop::ApplyListEntry(int n)
{
    if (m_cropSets == nullptr || n < 1 || n >= m_cropSets->Count() || m_cropList == nullptr ||
        m_widthText == nullptr || m_heightText == nullptr || m_resolutionText == nullptr || m_aspectText == nullptr ||
        m_scaleText == nullptr)
        return;
    const LXcropSet& s = *m_cropSets->Item(n);
    m_listSel = n;
    m_width = s.cropWidth / m_factorX;
    m_height = s.cropHeight / m_factorY;
    // Set before the physical size and the length fields, which are both worked out from it.
    m_resolution = s.resolution;
    m_x = std::max((m_workWidth - m_width) / 2, 0.0);
    m_y = std::max((m_workHeight - m_height) / 2, 0.0);
    RecomputePhysical();
    m_aspect = m_width / m_height;
    // Both working copies, the pending size and the scaled box, start from the new size, so that a
    // later drag in Size or Scale mode does not jump back to the old one.
    m_pendWidth = m_boxWidth = m_width;
    m_pendHeight = m_boxHeight = m_height;
    m_scale = 1;
    m_settingWidth = m_settingHeight = m_settingResolution = m_settingAspect = m_settingScale = 1;
    const LXApp& app = wxGetApp();
    wxString unit, resolutionUnit, text;
    app.UnitName(unit);
    app.ResolutionUnitName(resolutionUnit);
    m_widthUnitLabel->SetLabel(unit);
    m_heightUnitLabel->SetLabel(unit);
    m_resolutionUnitLabel->SetLabel(resolutionUnit);
    WriteLength(m_widthText, m_settingWidth, s.cropWidth);
    WriteLength(m_heightText, m_settingHeight, s.cropHeight);
    app.FormatResolutionValue(m_resolution, -1, text);
    WriteField(m_resolutionText, m_settingResolution, text);
    WriteField(m_scaleText, m_settingScale, wxString::Format("%.1f", 100 / m_scale));
    WriteField(m_aspectText, m_settingAspect, wxString::Format("%3.1f", m_aspect * 100));
    m_settingWidth = m_settingHeight = m_settingResolution = m_settingAspect = m_settingScale = 0;
    // The chosen size now is the current one, so the selection belongs on entry 0; OnCropList
    // calls UpdateCurrentEntry next, which copies the new values into that entry.
    m_listSel = 0;
    ShowFileSize();
}

// Rebuilds the first list entry and set 0 from the texts of the fields, not from the members, so
// it has to be called after the fields were written.
void LXImageCrop::UpdateCurrentEntry()
{
    if (m_cropList == nullptr || m_widthText == nullptr || m_heightText == nullptr || m_resolutionText == nullptr ||
        m_aspectText == nullptr || m_scaleText == nullptr || m_cropSets == nullptr || m_cropSets->Count() == 0)
        return;
    const wxString w = m_widthText->GetValue(), h = m_heightText->GetValue(), r = m_resolutionText->GetValue();
    const wxString entry = w + " x " + h + " @ " + r + " (Current)";
    if (m_cropList->GetCount() == 0)
        m_cropList->Append(entry);
    else
        m_cropList->SetString(0, entry);
    m_cropList->SetSelection(0);
    double width = 0, height = 0, resolution = 0;
    // The list already shows the typed texts at this point; when one of them is not a plain
    // number, set 0 simply keeps its last values. ToCDouble expects a point as the decimal sign,
    // whatever the locale.
    if (!w.ToCDouble(&width) || !h.ToCDouble(&height) || !r.ToCDouble(&resolution))
        return;
    // Converts the three values from the user's units, so that the set receives pixels and pixels
    // per millimetre.
    wxGetApp().SizeToPixels(width, height, resolution);
    // SetInches divides by the resolution, so zero, negative and non-finite values stop here.
    if (!(resolution > 0) || !std::isfinite(resolution))
        return;
    LXcropSet& s = *m_cropSets->Item(0);
    s.resolution = resolution;
    s.cropWidth = static_cast<std::int16_t>(Trunc(width));
    s.cropHeight = static_cast<std::int16_t>(Trunc(height));
    SetInches(s);
    LXStoreNarrow(s.label, Describe(0));
}

// Stores the panel's members into a set without going through the field texts, as
// UpdateCurrentEntry does. A missing list or entry is skipped.
void LXImageCrop::StoreIntoSet(int n)
{
    LXcropSet* s = m_cropSets != nullptr ? m_cropSets->Item(n) : nullptr;
    if (s == nullptr)
        return;
    s->resolution = m_resolution;
    s->cropWidth = static_cast<std::int16_t>(Trunc(m_factorX * m_width));
    s->cropHeight = static_cast<std::int16_t>(Trunc(m_factorY * m_height));
    SetInches(*s);
    LXStoreNarrow(s->label, Describe(n));
}

// ---------------------------------------------------------------------------------------------
// Locks

void LXImageCrop::SetLockBitmap(wxBitmapButton* button, bool locked)
{
    if (button == nullptr)
        return;
    button->SetBitmapLabel(LXLoadPngResource(locked ? "cropchkt" : "cropfixt"));
    button->Refresh();
}

// Makes the size dragged in Size mode the real one. SetLocks calls it when the resolution lock
// closes, because the other modes work from m_width and m_height and would otherwise fall back to
// the size before the drag.
void LXImageCrop::CommitPending()
{
    m_width = m_pendWidth;
    m_height = m_pendHeight;
    RecomputePhysical();
}

// The first three arguments name the locks that shall be open, and a lock is touched only if its
// state differs. leaveAspect keeps the aspect lock as it is, for a typed width or height. Without
// all three buttons nothing changes.
void LXImageCrop::SetLocks(bool unlockResolution, bool unlockAspect, bool unlockScale, bool leaveAspect)
{
    if (m_resolutionLockButton == nullptr || m_aspectLockButton == nullptr || m_scaleLockButton == nullptr)
        return;
    // The resolution goes first: closing it commits the pending size, and the aspect step below
    // may take its ratio from that size.
    if ((m_resolutionLocked == 0) != unlockResolution) {
        m_resolutionLocked = unlockResolution ? 0 : 1;
        SetLockBitmap(m_resolutionLockButton, m_resolutionLocked != 0);
        if (m_resolutionLocked)
            CommitPending();
    }
    if (!leaveAspect && (m_aspectLocked == 0) != unlockAspect) {
        m_aspectLocked = unlockAspect ? 0 : 1;
        SetLockBitmap(m_aspectLockButton, m_aspectLocked != 0);
        // While the aspect was open the sides changed freely, so closing the lock freezes the
        // proportion they have now.
        if (m_aspectLocked)
            m_aspect = m_width / m_height;
    }
    if ((m_scaleLocked == 0) != unlockScale) {
        m_scaleLocked = unlockScale ? 0 : 1;
        SetLockBitmap(m_scaleLockButton, m_scaleLocked != 0);
    }
}

// A click toggles one lock. Closing a lock leaves the others alone, while opening one closes the
// other two, so these buttons do not lead from a defined mode into Undefined.
void LXImageCrop::OnLock(wxCommandEvent& event)
{
    if (m_resolutionLockButton == nullptr || m_aspectLockButton == nullptr || m_scaleLockButton == nullptr)
        return;
    switch (event.GetId()) {
    case kResolutionLock:
        if (!m_resolutionLocked) {
            SetLocks(false, !m_aspectLocked, !m_scaleLocked, false);
        } else {
            // Unlocked, the output size follows the mouse at a fixed physical size.
            SetLocks(true, false, false, false);
            m_pendWidth = m_width;
            m_pendHeight = m_height;
            RecomputePhysical();
        }
        StoreIntoSet(0);
        break;
    case kScaleLock:
        if (!m_scaleLocked) {
            SetLocks(false, !m_aspectLocked, false, false);
        } else {
            SetLocks(false, false, true, false);
            // Scale mode starts from the area now covered, so that the first drag continues from
            // the visible box.
            m_boxWidth = m_scale * m_width;
            m_boxHeight = m_boxWidth / m_aspect;
        }
        break;
    case kAspectLock:
        if (!m_aspectLocked)
            SetLocks(false, false, false, false);
        else
            SetLocks(false, true, false, false);
        StoreIntoSet(0);
        break;
    default:
        return;
    }
    RefreshView(false);
}

// ---------------------------------------------------------------------------------------------
// Number fields

void LXImageCrop::OnTextChanged(wxCommandEvent& event)
{
    // A raised flag means the panel is writing the field itself. What the user types gets the
    // edited colour, which stays until Enter runs Confirmed.
    std::uint8_t flag = 0;
    wxTextCtrl* field = nullptr;
    switch (event.GetId()) {
    case kWidth: flag = m_settingWidth; field = m_widthText; break;
    case kHeight: flag = m_settingHeight; field = m_heightText; break;
    case kResolution: flag = m_settingResolution; field = m_resolutionText; break;
    case kAspect: flag = m_settingAspect; field = m_aspectText; break;
    case kScale: flag = m_settingScale; field = m_scaleText; break;
    default: return;
    }
    if (flag != 0 || field == nullptr)
        return;
    field->SetForegroundColour(EditedTextColour());
    field->Refresh();
}

// Repairs text before it is parsed. Empty text and "0" become "1", and one trailing character that
// is neither a digit nor a point is dropped: "12x" becomes "12", but "12xy" only "12x". A single
// wrong character is left for ReadPositive to refuse.
void LXImageCrop::NormalizeNumber(wxTextCtrl* field)
{
    if (field == nullptr)
        return;
    wxString text = field->GetValue();
    if (text.empty() || text == "0") {
        // ChangeValue sends no text event, so the colour set by Confirmed is not undone.
        field->ChangeValue("1");
        field->SetInsertionPointEnd();
        return;
    }
    const wxUniChar last = text.Last();
    if (text.length() > 1 && !(last >= '0' && last <= '9') && last != '.') {
        text.RemoveLast();
        field->ChangeValue(text);
        field->SetInsertionPointEnd();
    }
}

// Accepts a finite number above 0 with spaces around it. The whole text must be a number, so "12x"
// fails; value is then left alone and the status line says why.
bool LXImageCrop::ReadPositive(wxTextCtrl* field, const wxString& what, double& value)
{
    wxString text = field->GetValue();
    text.Trim(true).Trim(false);
    double v = 0;
    if (!text.ToCDouble(&v) || !std::isfinite(v) || v <= 0) {
        Status(wxString::Format("%s: \"%s\" is not a number above 0; the value stays", what, field->GetValue()));
        return false;
    }
    value = v;
    return true;
}

namespace {

// Sets the field's text back to the panel's colour (Enter confirms what was typed).
void Confirmed(wxTextCtrl* field)
{
    field->SetForegroundColour(LXImageParent::TextColour());
    field->Refresh();
}

}  // namespace

// Closes the resolution and scale locks, reads the width and lets the height follow when the
// aspect is locked. CentreTypedSize finishes the work and lowers the guards raised here, so the
// failing path has to lower them itself.
void LXImageCrop::OnWidthEnter(wxCommandEvent&)
{
    if (m_settingWidth || m_widthText == nullptr)
        return;
    if (!KeepRecordCurrent())
        return;
    m_settingWidth = m_settingHeight = m_settingResolution = 1;
    Confirmed(m_widthText);
    // Must precede the reading of the field: closing the resolution lock commits the pending size
    // into m_width and would overwrite a new width.
    SetLocks(false, false, false, true);
    NormalizeNumber(m_widthText);
    double typed = 0, pixels = 0;
    // typed serves only as a check that the text is a positive number; the length itself comes
    // from ParseLength, which takes the user's unit and the resolution into account.
    if (!ReadPositive(m_widthText, "Width", typed) ||
        !wxGetApp().ParseLength(m_widthText->GetValue(), pixels, m_resolution)) {
        WriteLength(m_widthText, m_settingWidth, m_factorX * m_width);
        m_settingWidth = m_settingHeight = m_settingResolution = 0;
        return;
    }
    bool rewriteWidth = false, rewriteHeight = false;
    m_width = pixels / m_factorX;
    if (m_width > m_workWidth) {
        m_width = m_workWidth;
        rewriteWidth = true;
    }
    // In a work area of 1000 x 750 with aspect 1, a typed width of 900 asks for a height of 900.
    // The height is cut to 750, the width follows to 750, and both fields are rewritten.
    if (m_aspectLocked) {
        m_height = m_width / m_aspect;
        rewriteHeight = true;
        if (m_height > m_workHeight) {
            m_height = m_workHeight;
            m_width = m_workHeight * m_aspect;
            rewriteWidth = true;
        }
    }
    CentreTypedSize(rewriteWidth, rewriteHeight);
}

// After a typed width or height: the box centred in the work area, the other field rewritten
// where the aspect lock changed it, and everything that follows the new size brought up to date.
void LXImageCrop::CentreTypedSize(bool rewriteWidth, bool rewriteHeight)
{
    m_x = std::max((m_workWidth - m_width) / 2, 0.0);
    m_y = std::max((m_workHeight - m_height) / 2, 0.0);
    if (rewriteWidth)
        WriteLength(m_widthText, m_settingWidth, m_width * m_factorX);
    if (rewriteHeight)
        WriteLength(m_heightText, m_settingHeight, m_height * m_factorY);
    // Taken again from the final sides, since with an open aspect lock the typed side has changed
    // the proportion.
    m_aspect = m_width / m_height;
    m_pendWidth = m_width;
    m_pendHeight = m_height;
    RecomputePhysical();
    // The aspect field shows the new proportion (it would otherwise keep the old one).
    ShowAspect();
    // Comes after the rewriting of the fields, whose texts it reads.
    UpdateCurrentEntry();
    ShowFileSize();
    RefreshView(true);
    // Ends the guard that OnWidthEnter and OnHeightEnter raised before calling.
    m_settingWidth = m_settingHeight = m_settingResolution = 0;
}

// The counterpart of OnWidthEnter: the height is typed and, with the aspect locked, the width
// follows.
void LXImageCrop::OnHeightEnter(wxCommandEvent&)
{
    if (m_settingHeight || m_heightText == nullptr)
        return;
    if (!KeepRecordCurrent())
        return;
    m_settingWidth = m_settingHeight = m_settingResolution = 1;
    Confirmed(m_heightText);
    SetLocks(false, false, false, true);
    NormalizeNumber(m_heightText);
    double typed = 0, pixels = 0;
    if (!ReadPositive(m_heightText, "Height", typed) ||
        !wxGetApp().ParseLength(m_heightText->GetValue(), pixels, m_resolution)) {
        WriteLength(m_heightText, m_settingHeight, m_factorY * m_height);
        m_settingWidth = m_settingHeight = m_settingResolution = 0;
        return;
    }
    bool rewriteWidth = false;
    m_height = pixels / m_factorY;
    // In an area 1000 wide with aspect 1.5, a height of 750 asks for a width of 1125. The width is
    // cut to 1000 and the height becomes about 666.7.
    if (m_aspectLocked) {
        m_width = m_height * m_aspect;
        rewriteWidth = true;
        if (m_width > m_workWidth) {
            m_width = m_workWidth;
            m_height = m_workWidth / m_aspect;
            // Written here because CentreTypedSize is told below not to rewrite the height.
            WriteLength(m_heightText, m_settingHeight, m_height * m_factorY);
        }
    }
    CentreTypedSize(rewriteWidth, false);
}

// Opens the resolution lock and changes the pixel size so that the physical width is kept. If the
// picture has too few pixels for the typed value, the resolution is lowered to what can be
// reached.
void LXImageCrop::OnResolutionEnter(wxCommandEvent&)
{
    if (m_settingResolution || m_resolutionText == nullptr)
        return;
    if (!KeepRecordCurrent())
        return;
    m_settingResolution = 1;
    Confirmed(m_resolutionText);
    SetLocks(true, false, false, false);
    NormalizeNumber(m_resolutionText);
    double typed = 0, resolution = m_resolution;
    if (!ReadPositive(m_resolutionText, "Resolution", typed) ||
        !wxGetApp().ParseResolution(m_resolutionText->GetValue(), resolution) || !(resolution > 0)) {
        wxString text;
        wxGetApp().FormatResolutionValue(m_resolution, -1, text);
        WriteField(m_resolutionText, m_settingResolution, text);
        m_settingResolution = 0;
        return;
    }
    m_resolution = resolution;
    const double K = m_scale;
    // The physical width stays; the pixel size follows the resolution as far as it fits.
    m_pendWidth = m_widthMm * m_resolution / m_factorX;
    // The origin stays where it is, so the room to the right of it and below it limits the size,
    // width first and then height.
    if (m_x + m_pendWidth * K > m_workWidth)
        m_pendWidth = (m_workWidth - m_x) / K;
    m_pendWidth = std::max(m_pendWidth, kLeast);
    m_pendHeight = m_pendWidth / m_aspect;
    if (m_y + m_pendHeight * K > m_workHeight) {
        m_pendHeight = (m_workHeight - m_y) / K;
        m_pendWidth = m_pendHeight * m_aspect;
    }
    // The resolution the trimmed size really gives. With 100 mm, a factor of 4 and room for 1000
    // working pixels, a typed 50 would need 1250; 1000 yields 4000 / 100 = 40, and the field is
    // rewritten. Differences beyond the second decimal leave the typed value alone.
    const double reached = m_factorX * m_pendWidth / m_widthMm;
    if (Trunc(reached * 100) != Trunc(m_resolution * 100)) {
        m_resolution = reached;
        wxString text;
        wxGetApp().FormatResolutionValue(m_resolution, -1, text);
        WriteField(m_resolutionText, m_settingResolution, text);
    }
    // The size is taken over at once, without RecomputePhysical, so m_widthMm remains the width
    // that further changes of resolution refer to.
    m_width = m_pendWidth;
    m_height = m_pendHeight;
    UpdateCurrentEntry();
    ShowFileSize();
    RefreshView(true);
    m_settingResolution = 0;
}

// Leaves the aspect lock open and reshapes the box to the typed percentage, centred in the work
// area.
void LXImageCrop::OnAspectEnter(wxCommandEvent&)
{
    if (m_settingAspect || m_aspectText == nullptr)
        return;
    if (!KeepRecordCurrent())
        return;
    m_settingAspect = 1;
    Confirmed(m_aspectText);
    SetLocks(false, true, false, false);
    // Taken from the sides first, so that m_aspect still matches the box if the typed text is
    // refused.
    m_aspect = m_width / m_height;
    NormalizeNumber(m_aspectText);
    double percent = 0;
    if (!ReadPositive(m_aspectText, "Aspect", percent)) {
        m_settingAspect = 0;
        ShowAspect();
        return;
    }
    m_aspect = percent * 0.01;
    // From 100 percent up the width is kept and the height shrinks or grows; below that the height
    // is kept. A box of 600 x 600 becomes 600 x 400 for 150 and 300 x 600 for 50. If the derived
    // side exceeds the area, it is cut and the other side follows.
    if (m_aspect >= 1) {
        m_height = m_width / m_aspect;
        if (m_height > m_workHeight) {
            m_height = m_workHeight;
            m_width = m_workHeight * m_aspect;
        }
    } else {
        m_width = m_aspect * m_height;
        if (m_width > m_workWidth) {
            m_width = m_workWidth;
            m_height = m_workWidth / m_aspect;
        }
    }
    m_x = std::max((m_workWidth - m_width) / 2, 0.0);
    m_y = std::max((m_workHeight - m_height) / 2, 0.0);
    m_pendWidth = m_width;
    m_pendHeight = m_height;
    RecomputePhysical();
    WriteLength(m_widthText, m_settingWidth, m_width * m_factorX);
    WriteLength(m_heightText, m_settingHeight, m_height * m_factorY);
    UpdateCurrentEntry();
    ShowFileSize();
    RefreshView(true);
    m_settingAspect = 0;
}

// Opens the scale lock and changes the area covered while the output size stays. The box is first
// moved to make room, and the scale is reduced only when even the whole area is too small.
void LXImageCrop::OnScaleEnter(wxCommandEvent&)
{
    if (m_settingScale || m_scaleText == nullptr)
        return;
    if (!KeepRecordCurrent())
        return;
    m_settingScale = 1;
    Confirmed(m_scaleText);
    SetLocks(false, false, true, false);
    NormalizeNumber(m_scaleText);
    double percent = 0;
    if (!ReadPositive(m_scaleText, "Scale %", percent)) {
        m_settingScale = 0;
        ShowScale();
        return;
    }
    // 200 percent means half the width is taken from the picture, a scale of 0.5; 50 percent means
    // twice the width, a scale of 2.
    const double wanted = 100 / percent;
    m_scale = wanted;
    m_boxWidth = m_width * m_scale;
    // In an area 1000 wide, an output width of 600 at scale 2 needs 1200. The origin goes to 0 and
    // the scale is cut to 1000 / 600, about 1.667, which the field then shows as 60.0.
    if (m_x + m_boxWidth > m_workWidth) {
        m_x = std::max(m_workWidth - m_boxWidth, 0.0);
        if (m_x == 0 && m_boxWidth > m_workWidth)
            m_scale = m_workWidth / m_width;
    }
    // Uses the scale as the width test left it, so the height can only reduce it further.
    m_boxHeight = m_height * m_scale;
    if (m_y + m_boxHeight > m_workHeight) {
        m_y = std::max(m_workHeight - m_boxHeight, 0.0);
        if (m_y == 0 && m_boxHeight > m_workHeight)
            m_scale = m_workHeight / m_height;
    }
    // Both sides are worked out again because either test may have lowered the scale after its
    // side was computed.
    m_boxWidth = m_width * m_scale;
    m_boxHeight = m_height * m_scale;
    m_settingScale = 0;
    if (m_scale != wanted)
        ShowScale();
    RefreshView(true);
}

// ---------------------------------------------------------------------------------------------
// Commands

void LXImageCrop::OnCropList(wxCommandEvent& event)
{
    if (!KeepRecordCurrent())
        return;
    // Writes the fields from the chosen entry; UpdateCurrentEntry then reads them, so the two
    // calls cannot change places.
    ApplyListEntry(event.GetSelection());
    UpdateCurrentEntry();
    RefreshView(true);
}

void LXImageCrop::OnMask(wxCommandEvent& event)
{
    m_mask = event.IsChecked() ? 1 : 0;
    RefreshView(true);
}

void LXImageCrop::OnCancel(wxCommandEvent&)
{
    wxGetApp().m_panelClosing = 1;
    PostRestore();
}

// Writes the box into the panel's picture, the selected pictures of the same raw size and the
// current camera's record. A picture whose file cannot be updated gets its old values back, and
// the failures are reported together at the end.
void LXImageCrop::OnSave(wxCommandEvent&)
{
    if (!KeepRecordCurrent())
        return;
    wxBusyCursor busy;
    LXApp& app = wxGetApp();
    // The box is turned to the record's orientation just long enough to compute the raw values.
    // ToViewOrientation below brings it back before a message box can appear, as GetCropBox
    // expects it in the view's orientation.
    ToRecordOrientation();
    const double K = m_scale;
    const auto x = static_cast<std::int16_t>(std::max(Trunc(m_factorX * m_x + 0.5), 0.0));
    const auto y = static_cast<std::int16_t>(std::max(Trunc(m_factorY * m_y + 0.5), 0.0));
    // The stored size is the output size without the scale, but the area it covers must stay
    // inside the picture: at scale 2 a width of 2400 would cover 4800 of 4000 pixels, so it is cut
    // to 2000.
    double w = std::min(Trunc(m_factorX * m_width + 0.5), static_cast<double>(m_fullWidth));
    if (w * K > m_fullWidth)
        w = Trunc(m_fullWidth / K);
    double h = std::min(Trunc(m_factorY * m_height + 0.5), static_cast<double>(m_fullHeight));
    if (h * K > m_fullHeight)
        h = Trunc(m_fullHeight / K);
    const auto width = static_cast<std::int16_t>(w), height = static_cast<std::int16_t>(h);
    ToViewOrientation();

    // One place for the record's values, so that pictures and camera get the same crop.
    auto apply = [&](PMTRS_STX& r) {
        r.xCropOff = x;
        r.yCropOff = y;
        r.xCropLen = width;
        r.yCropLen = height;
        r.xyScale = static_cast<float>(K);
        r.xyResValue = m_resolution;
        r.performCropSize = 1;
    };
    wxArrayString failed;
    LXFile files = app.FileServices();
    for (std::int32_t i = 0; i < app.PictureCount(); ++i) {
        LXpicture* p = app.GetPicture(i);
        // The panel's own picture is saved even if it is not selected; the others have to be.
        if (p == nullptr || p->m_header.m_params == nullptr || (i != m_pictureIndex && p->m_selected == 0))
            continue;
        PMTRS_STX& r = *p->m_header.m_params;
        // The values are raw pixels worked out for this size and orientation of sensor data, so a
        // picture of another size is left out with a message and the loop goes on.
        if (r.siCntPxlsX != m_fullWidth || r.siCntPxlsY != m_fullHeight) {
            LXMessageBox(LXLoadNarrow(p->m_fileName), "File not of same size - skipping", wxOK | wxICON_INFORMATION,
                         m_host);
            continue;
        }
        // The picture keeps its old crop, in memory as on disk, unless its file took the new one.
        LXheader& hd = p->m_header;
        // Header and record both carry the crop, so both are copied before the change and both are
        // put back on failure.
        const std::int16_t before[4] = {hd.m_cropX, hd.m_cropY, hd.m_cropWidth, hd.m_cropHeight};
        const float beforeScale = hd.m_scale;
        const double beforeResolution = hd.m_xResolution;
        const PMTRS_STX beforeRecord = r;
        hd.m_cropX = x;
        hd.m_cropY = y;
        hd.m_cropWidth = width;
        hd.m_cropHeight = height;
        hd.m_scale = static_cast<float>(K);
        hd.m_xResolution = m_resolution;
        apply(r);
        // Anything but 0 counts as failure. The record is then reached through hd.m_params again,
        // so the old values go into the record the header holds after the call.
        if (files.UpdateHeader(p) != 0) {
            PMTRS_STX* own = hd.m_params;
            hd.m_cropX = before[0];
            hd.m_cropY = before[1];
            hd.m_cropWidth = before[2];
            hd.m_cropHeight = before[3];
            hd.m_scale = beforeScale;
            hd.m_xResolution = beforeResolution;
            *own = beforeRecord;
            failed.push_back(LXLoadNarrow(p->m_path));
        }
    }
    // Done whatever became of the pictures; without a camera record the capture preset is left
    // alone too.
    if (PMTRS_STX* camera = app.GetCurrentCamera().second) {
        apply(*camera);
        // Later captures are cropped alike: the active capture preset, which the capture bar
        // applies to the camera again whenever it shows its presets, now uses the crop and size
        // assigned, at this resolution, until another preset is chosen or another crop saved.
        LXcaptureSet set{};
        // activePreset is an index into set.preset, so a value outside 0 to 2 must not reach it.
        if (app.GetActiveCaptureSet(&set) && set.activePreset >= 0 && set.activePreset <= 2) {
            LXcapturePreset& preset = set.preset[set.activePreset];
            preset.useAssignedCrop = 1;
            // Asks what one unit of the preset's resolution is in pixels per millimetre and
            // divides by it. For pixels per inch that is 1 / 25.4, so a resolution of 12 is stored
            // as 304.8. The test keeps a zero from dividing.
            const double perMmOfUnit = app.ResolutionPerMm(1.0, preset.units);
            if (perMmOfUnit > 0 && m_resolution > 0)
                preset.resolution = m_resolution / perMmOfUnit;
            app.StoreActiveCaptureSet(&set, false);
        }
    }
    if (!failed.empty()) {
        wxString text = "The crop could not be saved into these pictures; they keep their old crop:";
        for (const wxString& f : failed)
            text += "\n" + f;
        LXMessageBox(text, "Save crop/size", wxOK | wxICON_ERROR, m_host);
    }
    // Reached even after failures, which have been reported by now; the panel closes the same way
    // as in OnCancel.
    app.m_panelClosing = 1;
    PostRestore();
}
