// Carrying the application's develop settings, neutral balance or orientation to the current
// and the selected pictures (commands 10186-10205, sent by the capture bar's develop controls,
// the balance commands and the orientation buttons).
#include <cstring>
#include <memory>
#include <optional>

#include "engine/app/LXFrameIds.h"
#include "engine/app/LXApp.h"
#include "engine/batch/LXApplySettings.h"
#include "engine/batch/LXBatchJob.h"
#include "engine/batch/LXPictureUpdate.h"
#include "engine/capture/LXCameraGlue.h"
#include "formats/files/LXFile.h"
#include "ui/frame/LXFrame.h"
#include "ui/frame/LXHandlerTrace.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"  // LXProgress, which the batch job closes inline
#include "formats/processing/LXDevelopSettings.h"
#include "formats/processing/LXToneCurves.h"

void LXFrame::ApplyBalanceToSelected(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::ApplyBalanceToSelected", event);
    LXApp& app = wxGetApp();
    const int id = event.GetId();
    if (app.m_livePreview != 0 || app.PictureCount() <= 0)
        return;
    // A snapshot: the settings may change while the job yields to the progress dialog.
    const auto settings = std::make_unique<PMTRS_STX>(app.m_developParams);
    if (id == LXId::kApplyBalancePoint || id == LXId::kApplyBalanceSelected) {
        if (PMTRS_STX* camera = zpCurrentParams()) {
            camera->wBalanceX = settings->wBalanceX;
            camera->wBalanceY = settings->wBalanceY;
        }
    }
    // A picture without develop settings (a developed TIFF) is passed over: the blank record
    // its header holds is none to change, and its view would be made anew from it.
    std::vector<int> items;
    for (const int index : LXBatchSelection(app, id == LXId::kApplyPresetAll))
        if (LXHoldsDevelopSettings(app.GetPicture(index)->m_header))
            items.push_back(index);
    const int n = static_cast<int>(items.size());
    wxArrayString failures;
    bool cancelled = false;
    {
        std::optional<LXBatchJob> job;
        if (n >= 2) {
            LXBatchTexts texts;
            texts.progressTitle = "Changing selected files";
            job.emplace(this, texts, n);
        }
        LXFile services = app.FileServices();
        int k = 0;
        for (const int index : items) {
            LXpicture* picture = app.GetPicture(index);
            // The picture keeps its old records unless its file took the new ones.
            LXheader old;
            old.CopyFrom(picture->m_header);
            LXApplySettingsGroup(id, *settings, picture->m_header);
            const LXFileError rc = services.SaveZephParam(picture);
            if (rc != LXFE_OK) {
                picture->m_header.CopyFrom(old);
                failures.Add(wxString::Format("%s: %s", LXLoadNarrow(picture->m_fileName),
                                              LXPictureWriteFailure(LXLoadNarrow(picture->m_path), rc)));
            } else {
                // The picture's view and its thumbnail follow the new record, so that the strip
                // shows the change on every picture; the current one is read again at the end.
                services.ChangeZephView(picture);
            }
            if (job && !job->ItemDone(++k, LXLoadNarrow(picture->m_fileName)))
                break;
        }
        cancelled = job && job->Cancelled();
    }
    app.RedisplayPicture(1);
    if (!failures.empty())
        LXShowBatchReport(this, cancelled ? wxString("Pictures not changed --- process cancelled")
                                          : wxString("Pictures not changed"),
                          failures);
}
