// The raw-to-DNG conversion command and the Pictures menu.
#include <wx/filename.h>
#include <wx/utils.h>

#include "app/LXApp.h"
#include "app/LXApp_WUtils.h"
#include "batch/LXBatchJobs.h"
#include "batch/lxConvertDialog.h"
#include "files/LXFile.h"
#include "files/LXPictureReplace.h"
#include "app/LXFrameIds.h"
#include "dialogs/lxFileRename.h"
#include "dialogs/lxFileRenumb.h"
#include "frame/LXFrame.h"
#include "metadata/lxPropDialog.h"
#include "frame/LXFrameRecycle.h"
#include "frame/LXHorzZeph.h"
#include "frame/lxHorizWindow.h"
#include "viewer/lxSideWindow.h"
#include "frame/LXHandlerTrace.h"
#include "platform/LXUserDialogs.h"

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
    case 10037: if (pictures) post(10033); break;  // open or raise the picture window
    case 10038: if (pictures) LXRenameSelectedPictures(*this); break;
    case 10039: if (pictures) LXRenumberSelectedPictures(*this); break;
    case 10040: if (pictures) post(10199); break;  // balance and develop settings to the selected
    case 10041: if (pictures) lxPropDialog::Open(this); break;  // the File Properties dialog
    case 10042: if (pictures) post(10140); break;  // folder properties of the selected
    case 10043: if (pictures) post(10141); break;  // develop properties of the selected
    case 10044: if (pictures) post(10388); break;  // develop the selected
    case 10045: if (pictures) post(10387); break;  // develop the undeveloped
    case 10046: post(10145); break;                // halt developing
    case 10047: post(10142); break;                // convert zep to dng
    case 10049: if (pictures) post(10182); break;  // multispectral set-up, then its develop
    case 10050:
    case 10108:
    case 10051:
    case 10109:
        // The thumbnails are still being drawn over the open-picture list: nothing is deleted.
        if (app.m_contactRunning) {
            SetStatusField(8, "Pictures cannot be deleted while the thumbnails are being drawn");
            break;
        }
        if (id == 10051 || id == 10109)
            app.DeleteAllPictures(LXProgramRecycleHost());  // then offers to empty the recycle folder
        else
            app.DeleteSelectedPictures(LXProgramRecycleHost());  // the marked pictures and the current one
        app.RedisplayPicture(0);
        break;
    case 10193:
        // The light meter cycles only while the capture bar holds the horizontal pane.
        if (m_shownPanel == LXId::kCaptureBar && m_horizWindow != nullptr && m_horizWindow->CaptureBar() != nullptr)
            m_horizWindow->CaptureBar()->CycleLightMeter(event);
        break;
    case 10194:
        if (m_horizWindow != nullptr && m_horizWindow->CaptureBar() != nullptr) {
            wxCommandEvent command(wxEVT_MENU, 10194);
            m_horizWindow->CaptureBar()->OnButton(command);
        }
        break;
    case 10016:
        if (app.m_zoomLevel > 0 && m_sideWindow != nullptr)
            m_sideWindow->RefreshHistogram();
        break;
    default:  // 10195: nothing
        break;
    }
}
