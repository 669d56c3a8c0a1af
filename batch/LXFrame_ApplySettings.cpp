// Carrying the application's develop settings, neutral balance or orientation to the current
// and the selected pictures (commands 10186-10205, sent by the capture bar's develop controls,
// the balance commands and the orientation buttons).
#include <cstring>
#include <memory>
#include <optional>

#include "app/LXApp.h"
#include "batch/LXApplySettings.h"
#include "batch/LXBatchJob.h"
#include "capture/LXCameraGlue.h"
#include "files/LXFile.h"
#include "frame/LXFrame.h"
#include "frame/LXHandlerTrace.h"
#include "platform/LXNarrowText.h"
#include "platform/LXUserDialogs.h"  // LXProgress, which the batch job closes inline
#include "processing/LXDevelopSettings.h"
#include "processing/LXToneCurves.h"

bool LXApplySettingsGroup(int id, const PMTRS_STX& app, LXheader& header)
{
    if (header.m_params == nullptr)
        return false;
    PMTRS_STX& p = *header.m_params;
    const bool densityPush = p.parFactory == kToneFromDensityPush;
    switch (id) {
    case 10189:
        if (densityPush) {
            p.parDens = app.parDens;
            ComputeToneLut(p.parDens, p.parPush, p.asiToneLut);
        }
        break;
    case 10190:
    case 10191:
        if (densityPush) {
            p.parDens = app.parDens;
            p.parPush = app.parPush;
            ComputeToneLut(p.parDens, p.parPush, p.asiToneLut);
        }
        break;
    case 10196:
    case 10197:
        p.siDevelopMono = app.siDevelopMono;
        // Profiles are for colour or for one plane: a monochrome camera's picture keeps its own.
        if (p.siCameraMono == app.siCameraMono) {
            std::memcpy(p.pictProfile, app.pictProfile, sizeof p.pictProfile);
            std::memcpy(p.workProfile, app.workProfile, sizeof p.workProfile);
        }
        std::memcpy(p.parColor, app.parColor, sizeof p.parColor);
        SetColorSectors(p.parColor, p);
        p.parDens = app.parDens;
        p.parPush = app.parPush;
        p.parGamma = app.parGamma;
        p.fdGammaMntr = app.parGamma;
        ComputeToneLut(p.parDens, p.parPush, p.asiToneLut);
        p.performCropSize = app.performCropSize == 1 ? 1 : 0;
        break;
    case 10198:
    case 10199:
        std::memcpy(p.afdWhtPtResetRGB, app.afdWhtPtResetRGB, sizeof p.afdWhtPtResetRGB);
        std::memcpy(p.afdWhtPtChangedRGBf, app.afdWhtPtChangedRGBf, sizeof p.afdWhtPtChangedRGBf);
        p.wBalanceX = app.wBalanceX;
        p.wBalanceY = app.wBalanceY;
        break;
    case 10205:
        p.siDevelopFlip = app.siDevelopFlip;
        header.m_orientation = app.siDevelopFlip;
        break;
    case 10186:
        if (p.parFactory == kToneStoredCurve) {
            ToneCurveFromDensity(p);
            BuildToneLut(p.parName, p.asiToneLut);
        }
        break;
    case 10187:
        if (densityPush) {
            ParseToneCurveName(p);
            ComputeToneLut(p.parDens, p.parPush, p.asiToneLut);
        }
        break;
    case 10192:
        std::memcpy(p.parName, app.parName, sizeof p.parName);
        BuildToneLut(p.parName, p.asiToneLut);
        break;
    default: return false;
    }
    // The tone-curve name always follows the record's colour, density and push.
    ComposeParName(p);
    return true;
}

void LXFrame::ApplyBalanceToSelected(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::ApplyBalanceToSelected", event);
    LXApp& app = wxGetApp();
    const int id = event.GetId();
    if (app.m_livePreview != 0 || app.PictureCount() <= 0)
        return;
    // A snapshot: the settings may change while the job yields to the progress dialog.
    const auto settings = std::make_unique<PMTRS_STX>(app.m_developParams);
    if (id == 10198 || id == 10199) {
        if (PMTRS_STX* camera = zpCurrentParams()) {
            camera->wBalanceX = settings->wBalanceX;
            camera->wBalanceY = settings->wBalanceY;
        }
    }
    std::vector<int> items;
    for (const int index : LXBatchSelection(app, id == 10197))
        if (app.GetPicture(index)->m_header.m_params != nullptr)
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
                failures.Add(wxString::Format("%s: %s", LXLoadNarrow(picture->m_fileName), LXFileErrorText(rc)));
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
