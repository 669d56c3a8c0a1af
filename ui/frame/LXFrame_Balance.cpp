// The balance sample: a pick mode, switched by the capture bar's balance button or the B key, in
// which the next click on the view (10200) samples a white or neutral reference. A colour picture
// (or a Triple-Shot combined one) takes the sample's averages as its white balance, which then
// goes to the selected pictures; a monochrome picture opens the balance options instead, which
// lead to the light balance of the panels or to a whitening file.
#include <algorithm>

#include <wx/string.h>

#include "engine/app/LXApp.h"
#include "engine/capture/LXCameraGlue.h"
#include "ground/records/PMTRS_STX.h"
#include "ui/frame/LXFrame.h"
#include "ui/frame/LXHandlerTrace.h"
#include "ui/frame/LXHorzZeph.h"
#include "ui/frame/lxBalanceDialogs.h"
#include "ui/frame/lxHorizWindow.h"
#include "ground/platform/LXUserDialogs.h"
#include "formats/processing/LXDevelopSettings.h"
#include "formats/processing/LXSampleCheck.h"
#include "formats/processing/LXlutBlock.h"

namespace {

constexpr int kApplyBalanceCommand = LXId::kApplyBalanceSelected;

void UpdateBalanceButton(LXFrame& frame)
{
    if (frame.m_horizWindow != nullptr && frame.m_horizWindow->CaptureBar() != nullptr)
        frame.m_horizWindow->CaptureBar()->UpdateBalanceButton();
}

// What a failed sample check tells the user, by what the check found: a channel's pixels too
// dark or saturated, a channel absent, a channel's average too low or too high.
wxString SampleCheckText(int code)
{
    switch (code) {
    case 1:
        return "Red pixel values too low.";
    case 2:
        return "Green pixel values too low.";
    case 3:
        return "Blue pixel values too low.";
    case 5:
        return "Red pixel values too high.";
    case 6:
        return "Green pixel values too high.";
    case 7:
        return "Blue pixel values too high.";
    case 9:
        return "No red color in sample.";
    case 10:
        return "No green color in sample.";
    case 11:
        return "No blue color in sample.";
    case 13:
        return "Average red value too low.";
    case 14:
        return "Average green value too low.";
    case 15:
        return "Average blue value too low.";
    case 17:
        return "Average red value too high.";
    case 18:
        return "Average green value too high.";
    case 19:
        return "Average blue value too high.";
    default:
        return "Incorrect sample";
    }
}

// The sample box around a centre in the picture's reduced view: columns left .. right - 1 and
// rows top .. bottom - 1, kept from passing the far edges.
struct SampleBox {
    int left, right, top, bottom;
};

SampleBox PlaceSampleBox(int cx, int cy, int size, int reducedWidth, int reducedHeight)
{
    // A box of no size samples one pixel.
    const int h = std::max(size, 1);
    const int l = (h + 1) / 2;
    const int limitX = reducedWidth - l, limitY = reducedHeight - l;
    if (l != 1) {
        cx -= l;
        cy -= l;
    }
    SampleBox box{cx, cx + h, cy, cy + h};
    if (box.right > limitX) {
        box.right = limitX;
        box.left = limitX - h;
    }
    if (box.bottom > limitY) {
        box.bottom = limitY;
        box.top = limitY - h;
    }
    return box;
}

}  // namespace

void LXFrame::OnToggleBalancePick(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnToggleBalancePick", event);
    LXApp& app = wxGetApp();
    app.m_balancePick = app.m_balancePick ? 0 : 1;
    UpdateBalanceButton(*this);
    RefreshPanes();
}

void LXFrame::OnBalanceSample(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnBalanceSample", event);
    LXApp& app = wxGetApp();
    LXpicture* picture = app.PictureCount() > 0 ? app.GetPicture(app.m_currentPicture) : nullptr;
    if (picture == nullptr || picture->m_header.m_params == nullptr)
        return;
    PMTRS_STX& record = *picture->m_header.m_params;
    const bool mono = record.siCameraMono == 1 || record.siDevelopMono == 1;
    // The click in picture pixels and in the pixels of the view's preview.
    const int x = app.m_balancePoint[2], y = app.m_balancePoint[3];
    int px = app.m_balancePoint[0], py = app.m_balancePoint[1];

    if (mono && record.tripleShot == 0) {
        lxBalanceDialog options(this, 0);
        if (options.Init() && options.ShowModal() == kLXBalanceConfirmed) {
            if (app.balanceKind == 0) {
                lxWhiteDialog white(this);
                if (white.Init() && white.ShowModal() == kLXBalanceConfirmed)
                    CreateWhiteningFile(x, y);
            } else if (app.balanceKind == 1) {
                LightBalance(x, y);
            }
        }
        app.m_balancePick = 0;
        UpdateBalanceButton(*this);
        return;
    }

    ShowCurrentPicture(false);
    // The list may have changed while the picture was shown.
    picture = app.PictureCount() > 0 ? app.GetPicture(app.m_currentPicture) : nullptr;
    if (picture == nullptr || picture->m_header.m_params == nullptr || app.m_previewImage.m_colourPixels == nullptr)
        return;
    PMTRS_STX& pictureRecord = *picture->m_header.m_params;
    app.OrientPoint(&px, &py);

    const int longer = std::max<int>(picture->m_header.m_width, picture->m_header.m_height);
    const int reduced = picture->m_header.m_height < picture->m_header.m_width ? picture->m_reducedWidth
                                                                             : picture->m_reducedHeight;
    int cx = px, cy = py;
    if (app.m_balancePanelMode > 0) {
        const double factor = std::max(1.0, reduced > 0 ? static_cast<double>(longer) / reduced : 1.0);
        cx = static_cast<int>(app.m_balanceSamplePoint[0] / factor);
        cy = static_cast<int>(app.m_balanceSamplePoint[1] / factor);
    }
    const SampleBox box = PlaceSampleBox(cx, cy, app.m_sampleSize, picture->m_reducedWidth, picture->m_reducedHeight);
    double red = 0, green = 0, blue = 0;
    const int code =
        CheckSampleRgb(*picture, app.m_previewImage, box.left, box.right, box.top, box.bottom, red, green, blue);
    if (code != 0) {
        const int answer = LXMessageBox(SampleCheckText(code) + " \n\nSelect OK to continue sampling.",
                                        "White Balance Error", wxOK | wxCANCEL | wxICON_INFORMATION | wxCENTRE, this);
        if (answer == wxCANCEL) {
            app.m_balancePick = 0;
            UpdateBalanceButton(*this);
        }
        RefreshPanes();
        return;
    }

    app.m_balancePick = 0;
    UpdateBalanceButton(*this);
    PMTRS_STX& own = app.m_developParams;
    own.afdWhtPtResetRGB[0] = own.afdWhtPtChangedRGBf[0] = red;
    own.afdWhtPtResetRGB[1] = own.afdWhtPtChangedRGBf[1] = green;
    own.afdWhtPtResetRGB[2] = own.afdWhtPtChangedRGBf[2] = blue;
    own.wBalanceX = static_cast<std::uint16_t>(x);
    own.wBalanceY = static_cast<std::uint16_t>(y);
    PMTRS_STX* working = zpCurrentParams();
    if (working != nullptr) {
        working->wBalanceX = static_cast<std::uint16_t>(x);
        working->wBalanceY = static_cast<std::uint16_t>(y);
    }

    if (!app.m_cameraLuts)
        app.m_cameraLuts = std::make_unique<LXlutBlock>();
    if (SetWhiteBalance(&pictureRecord, app.m_cameraLuts.get(), red, green, blue) != 0)
        return;
    if (working != nullptr && app.m_deviceCount > 0 &&
        CopyWhitePoint(&pictureRecord, working, app.m_cameraLuts.get()) != 0) {
        LXMessageBox("Error in table calculation.", "Neutral Balance", wxOK | wxICON_INFORMATION | wxCENTRE, this);
        return;
    }
    app.m_balancePick = 0;
    wxCommandEvent apply(wxEVT_MENU, kApplyBalanceCommand);
    ApplyBalanceToSelected(apply);
}
