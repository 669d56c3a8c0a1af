// The raw-to-DNG conversion command.
#include <wx/filename.h>
#include <wx/utils.h>

#include "app/LXApp.h"
#include "app/LXApp_WUtils.h"
#include "batch/LXBatchJob.h"
#include "batch/LXBatchJobs.h"
#include "batch/lxConvertDialog.h"
#include "files/LXFile.h"
#include "files/LXPictureReplace.h"
#include "app/LXFrameIds.h"
#include "dialogs/lxFileRename.h"
#include "dialogs/lxFileRenumb.h"
#include "frame/LXFrame.h"
#include "frame/LXFrameRecycle.h"
#include "frame/LXHorzZeph.h"
#include "frame/lxHorizWindow.h"
#include "viewer/lxSideWindow.h"
#include "frame/LXHandlerTrace.h"
#include "platform/LXUserDialogs.h"

namespace {

enum ConvertStatus { kConverted = 0, kReadFailed, kKept, kSaveFailed, kNoSpace };

wxString ConvertStatusText(int status)
{
    switch (status) {
    case kConverted: return "successfully processed.";
    case kReadFailed: return "error on reading file.";
    case kKept: return "file exists.";
    case kSaveFailed: return "error on saving file.";
    default: return "error, not enough diskspace";
    }
}

// Lets the status line and the progress dialog repaint.
void Pause()
{
    wxTheApp->Yield(true);
    wxMilliSleep(100);
}

}  // namespace

wxString LXZepToDngName(const wxString& name)
{
    const wxFileName file(name);
    if (file.GetExt().Lower() == "zep")
        return name.Left(name.length() - file.GetExt().length()) + "dng";
    return name + ".dng";
}

void LXConvertZepFolder(LXFrame& frame)
{
    LXApp& app = wxGetApp();
    wxString zepFolder = app.m_zepFolder;
    EnsureTrailingBackslash(zepFolder);
    app.ListFiles(zepFolder, "*.zep", app.m_fileList);
    const wxArrayString files = app.m_fileList;
    if (files.empty())
        return;

    LXheader header;
    LXimage image(true);
    int answer = 0;  // 0 not asked, 1 overwrite, 2 keep
    LXBatchTexts texts;
    texts.progressTitle = "Converting selected files";
    LXBatchJob job(&frame, texts, static_cast<int>(files.size()));
    for (std::size_t i = 0; i < files.size(); ++i) {
        int status = kConverted;
        const wxString& name = files[i];
        const wxString source = zepFolder + name;
        const wxString targetName = LXZepToDngName(name);
        frame.SetStatusField(8, wxString::Format("Reading: %s", name));
        // A path too long for the picture record is refused by the read, never cut.
        const LXFileError read = ReadPictureFile(source, &image, &header);
        if (read != LXFE_OK && read != LXFE_FOREIGN_DNG)
            status = kReadFailed;
        Pause();
        if (status == kConverted) {
            wxString targetFolder = app.m_dngFolder;
            EnsureTrailingBackslash(targetFolder);
            const wxString target = targetFolder + targetName;
            if (!MakeDirectories(targetFolder)) {
                status = kSaveFailed;
            } else if (FileExists(target)) {
                if (answer == 0)
                    answer = LXMessageBox("Do you want to overwrite existing files?", "Dng file exists",
                                          wxYES_NO | wxICON_QUESTION, &frame) == wxYES
                                 ? 1
                                 : 2;
                if (answer == 2)
                    status = kKept;
            }
            if (status == kConverted) {
                frame.SetStatusField(8, wxString::Format("Saving: %s", targetName));
                const LXFileError rc = WriteDngReplacing(target, source, &image, &header);
                status = rc == LXFE_OK ? kConverted : rc == LXFE_DISK_SPACE ? kNoSpace : kSaveFailed;
            }
            Pause();
        }
        job.m_report.Add(wxString::Format("File: %-32s ===> ", targetName) + ConvertStatusText(status));
        if (!job.ItemDone(static_cast<int>(i) + 1, targetName))
            break;
    }
    frame.SetStatusField(8, wxString());
    job.ShowReport("Conversion Results");
}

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
    case 10041:
        if (pictures)
            SetStatusField(8, "File Properties: not yet supported");
        break;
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
