// The raw-to-DNG conversion command and the Pictures menu.
#include <wx/filename.h>
#include <wx/utils.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/batch/LXBatchJobs.h"
#include "ui/batch/lxConvertDialog.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXPictureReplace.h"
#include "engine/app/LXFrameIds.h"
#include "ui/dialogs/lxFileRename.h"
#include "ui/dialogs/lxFileRenumb.h"
#include "ui/frame/LXFrame.h"
#include "ui/metadata/lxPropDialog.h"
#include "ui/frame/LXFrameRecycle.h"
#include "ui/frame/LXHorzZeph.h"
#include "ui/frame/lxHorizWindow.h"
#include "ui/viewer/lxSideWindow.h"
#include "ui/frame/LXHandlerTrace.h"
#include "ground/platform/LXUserDialogs.h"

void LXFrame::OnConvertZepToDng(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnConvertZepToDng", event);
    {
        lxConvertDialog dialog(this, "Zep-to-Dng Conversion");
        dialog.CreateControls();
        if (dialog.ShowModal() != 5100)
            return;
    }
    LXConvertZepFolder(*this);
}

void LXFrame::OnPicturesMenu(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnPicturesMenu", event);
    LXApp& app = wxGetApp();
    const int id = event.GetId();
    const bool pictures = app.PictureCount() > 0;
    // Most rows pass the work on as another command, handled after this one returns.
    auto post = [this](int command) {
        wxCommandEvent next(wxEVT_MENU, command);
        next.SetEventObject(this);
        wxPostEvent(this, next);
    };
    switch (id) {
    case LXId::kOpenDevelopedPicture: if (pictures) post(LXId::kPictureWindowCurrent); break;  // open or raise the picture window
    case LXId::kRenamePictures: if (pictures) LXRenameSelectedPictures(*this); break;
    case LXId::kRenumberPictures: if (pictures) LXRenumberSelectedPictures(*this); break;
    case LXId::kAssignBalance: if (pictures) post(LXId::kApplyBalanceSelected); break;  // balance and develop settings to the selected
    case LXId::kPictureProperties: if (pictures) lxPropDialog::Open(this); break;  // the File Properties dialog
    case LXId::kChangeFolderProperties: if (pictures) post(LXId::kChangeSelectedFolder); break;  // folder properties of the selected
    case LXId::kChangeDevelopProperties: if (pictures) post(LXId::kChangeSelectedDevelop); break;  // develop properties of the selected
    case LXId::kDevelopSelectedPictures: if (pictures) post(LXId::kDevelopSelected); break;  // develop the selected
    case LXId::kDevelopUndevelopedPictures: if (pictures) post(LXId::kDevelopUndeveloped); break;  // develop the undeveloped
    case LXId::kHaltPictureDeveloping: post(LXId::kDevelopHalt); break;                // halt developing
    case LXId::kConvertZepToDng: post(LXId::kConvertToDng); break;                // convert zep to dng
    case LXId::kDevelopMultispectralColor: if (pictures) post(LXId::kMultispectralSetup); break;  // multispectral set-up, then its develop
    case LXId::kDeleteSelectedPictures:
    case LXId::kDeleteSelected:
    case LXId::kDeleteAllPictures:
    case LXId::kDeleteAllAndReset:
        // The thumbnails are still being drawn over the open-picture list: nothing is deleted.
        if (app.m_contactRunning) {
            SetStatusField(8, "Pictures cannot be deleted while the thumbnails are being drawn");
            break;
        }
        if (id == LXId::kDeleteAllPictures || id == LXId::kDeleteAllAndReset)
            app.DeleteAllPictures(LXProgramRecycleHost());  // then offers to empty the recycle folder
        else
            app.DeleteSelectedPictures(LXProgramRecycleHost());  // the marked pictures and the current one
        app.RedisplayPicture(0);
        break;
    case LXId::kCycleLightMeter:
        // The light meter cycles only while the capture bar holds the horizontal pane.
        if (m_shownPanel == LXId::kCaptureBar && m_horizWindow != nullptr && m_horizWindow->CaptureBar() != nullptr)
            m_horizWindow->CaptureBar()->CycleLightMeter(event);
        break;
    case LXId::kBarPassOn:
        if (m_horizWindow != nullptr && m_horizWindow->CaptureBar() != nullptr) {
            wxCommandEvent command(wxEVT_MENU, LXId::kBarPassOn);
            m_horizWindow->CaptureBar()->OnButton(command);
        }
        break;
    case LXId::kSideHistogramRefresh:
        if (app.m_zoomLevel > 0 && m_sideWindow != nullptr)
            m_sideWindow->RefreshHistogram();
        break;
    default:  // 10195: nothing
        break;
    }
}
