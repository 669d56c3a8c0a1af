// Light balance: the durations and powers of the light panels in the active N-shot table that
// would bring every shot of a sequence of a neutral target to one level, from the same sample box
// on every open picture.
#include <algorithm>
#include <cstring>

#include "engine/app/LXApp.h"
#include "engine/batch/LXBalanceSampling.h"
#include "engine/batch/LXBatchJob.h"
#include "engine/devices/LXLightSolver.h"
#include "ui/frame/LXFrame.h"
#include "engine/nshot/NShotRecords.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"
#include "formats/processing/LXSampleCheck.h"
#include "ground/records/PMTRS_STX.h"
#include "ui/settings/lxErrorDialog.h"

namespace {

// The exposure time a shot can be given (the N-shot editor's speed cell).
constexpr double kShortestSpeed = 0.01;
constexpr double kLongestSpeed = 60.0;

// The band text of each marked panel from a picture's lighting text: one group in parentheses per
// marked panel, in panel order, whose first comma-separated item names the band. A panel for which
// no group is left keeps the text it had (from the picture before).
void TakeBandTexts(const wxString& lighting, const NShotTable& table, int panels, wxString (&bands)[kNShotPanels])
{
    std::size_t at = 0;
    const std::string text(lighting.utf8_str());
    for (int p = 0; p < panels && p < kNShotPanels; ++p) {
        if (table.panelChecked[p] == 0)
            continue;
        const std::size_t open = text.find('(', at);
        const std::size_t close = open == std::string::npos ? std::string::npos : text.find(')', open);
        if (close == std::string::npos)
            break;
        const std::string inner = text.substr(open + 1, close - open - 1);
        bands[p] = wxString::FromUTF8(inner.substr(0, inner.find(',')).c_str());
        at = close + 1;
    }
}

// The first shot whose light of panel p names the band (an empty band matches the first shot); -1
// when none does.
int FindShot(const NShotTable& table, int p, const wxString& band)
{
    const std::string want(band.utf8_str());
    for (int k = 0; k < kNShotShots; ++k) {
        const int c = table.shotLight[k].colorSelect[p];
        if (c < 0 || c >= kNShotChannels)
            continue;
        const NChannelRow& row = table.channel[p][c];
        const std::string name(row.name, strnlen(row.name, sizeof row.name));
        if (name.find(want) != std::string::npos)
            return k;
    }
    return -1;
}

}  // namespace

void LXFrame::LightBalance(int x, int y)
{
    LXApp& app = wxGetApp();
    NShotTable table;
    if (!app.CopyActiveNShotTable(&table))
        return;
    if (app.m_panelCount == 0) {
        LXMessageBox("No light panels are attached.", "Light Balance", wxOK | wxCENTRE, this);
        return;
    }
    const LXpicture* current = app.GetPicture(app.m_currentPicture);
    if (current == nullptr || current->m_header.m_params == nullptr) {
        LXMessageBox("No sampled image", "Light Energy Setting", wxOK | wxICON_INFORMATION, this);
        return;
    }
    const bool logging = app.logData != 0;
    auto log = [logging](const wxString& text) {
        if (logging)
            WriteLightBalanceLog(text);
    };
    const int d = app.m_sampleSize;
    const LXSampleBox box = LXBalanceSampleBox(x, y, d, current->m_header.m_width, current->m_header.m_height);
    log(wxString::Format("\n\nSample Box: (xo,xf)%4d %4d (yo,yf)%4d %4d (d)%-4d\n", box.xo, box.xf, box.yo, box.yf, d));

    const int panels = std::min<int>(app.m_panelCount, kNShotPanels);
    const double requiredD = app.balanceDuration;
    const double requiredP = app.balancePower / 100.0;
    const double targetZ = (app.balanceLightLevel * 4095.0) / 100.0;
    const int method = app.balanceAdjust;

    double newDuration[kNShotShots][kNShotPanels] = {};
    double newPower[kNShotShots][kNShotPanels] = {};
    std::uint8_t changed[kNShotShots][kNShotPanels] = {};
    wxString bands[kNShotPanels];
    int failures = 0;

    LXBatchTexts texts;
    texts.progressTitle = "Performing light balance";
    const int count = app.PictureCount();
    LXBatchJob job(this, texts, count);
    for (int i = 0; i < count; ++i) {
        LXpicture* picture = app.GetPicture(i);
        if (picture == nullptr || picture->m_header.m_params == nullptr)
            continue;
        const wxString name = LXLoadNarrow(picture->m_fileName);
        log(wxString::Format("\nPicture: %s\n", LXLoadNarrow(picture->m_path)));
        TakeBandTexts(LXLoadNarrow(picture->m_header.m_exif.m_exifSpectralLighting), table, panels, bands);
        for (int p = 0; p < panels; ++p)
            if (table.panelChecked[p] != 0)
                log(wxString::Format("Panel: %d Wavelength: %s\n", p, bands[p]));

        double mean = 0;
        wxString readError;
        const int code = LXSampleBandPicture(*picture, box, mean, readError);
        if (code != 0) {
            wxString text = readError;
            if (code > 0)
                WhiteSampleErrorText(code, text);
            LXMessageBox(text, "Sampling error", wxOK | wxICON_INFORMATION, this);
            continue;
        }

        int error = 0;
        int lastShot = -1;
        wxString status;
        for (int p = 0; p < panels; ++p) {
            if (table.panelChecked[p] == 0)
                continue;
            log(wxString::Format("Panel: %d\n", p));
            const int k = FindShot(table, p, bands[p]);
            if (k < 0) {
                status = wxString::Format("No matching color   %s %s panel=%d", name, bands[p], p + 1);
                error = 2;
                continue;
            }
            lastShot = k;
            if (error == 0) {
                const double priorD = table.shotLight[k].duration[p];
                const double priorP = table.shotLight[k].power[p] / 100.0;
                double recommendedD = priorD, recommendedP = priorP;
                const int rc = SolveLightPower(&recommendedD, &recommendedP, priorD, priorP, mean, requiredD, requiredP,
                                               targetZ, method);
                log("AutoAdjust()  begins.\n");
                log("Input values: \n");
                log(wxString::Format("   Prior duration,     priorD         = %g \n", priorD));
                log(wxString::Format("   Prior power,        priorP         = %g \n", priorP));
                log(wxString::Format("   Prior image level,  priorZ         = %g \n", mean));
                log(wxString::Format("   Target image level, targetZ        = %g \n", targetZ));
                log("Output values: \n");
                log(wxString::Format("   Recommended duration, recommendedD = %g \n", recommendedD));
                log(wxString::Format("   Recommended power,    recommendedP = %g \n", recommendedP));
                log("Plausibiliity check: \n");
                log(wxString::Format("   targetZ / priorZ                                  = %g \n", targetZ / mean));
                log(wxString::Format("   (recommendedD * recommendedP) / (priorD * priorP) = %g \n",
                                     (recommendedD * recommendedP) / (priorD * priorP)));
                log("AutoAdjust()  ends.\n");
                if (rc == 0) {
                    newDuration[k][p] = recommendedD;
                    newPower[k][p] = recommendedP * 100.0;
                    changed[k][p] = 1;
                    continue;
                }
                error = rc;
            }
            if (status.empty()) {
                status = wxString::Format("Calculation Error %d %s", error, name);
                error = 3;
            }
        }
        if (error != 0) {
            ++failures;
        } else {
            status = "OK                  " + name;
            // The balance point goes into the picture's file too; a file that cannot take it keeps
            // its old point and says so here.
            if (wxString why; !LXStoreBalancePoint(*picture, x, y, &why))
                status = "Header not written  " + why;
            if (auto camera = app.GetCurrentCamera(); camera.second != nullptr) {
                camera.second->wBalanceX = static_cast<std::uint16_t>(x);
                camera.second->wBalanceY = static_cast<std::uint16_t>(y);
            }
        }
        job.m_report.Add(wxString::Format("Shot=%2d %s", lastShot >= 0 ? lastShot + 1 : 1, status));
        if (!job.ItemDone(i + 1, name))
            break;
    }

    job.CloseProgress();
    const wxString title =
        wxString("Light Balance Results") + (job.Cancelled() ? " --- process cancelled" : " --- cancel if incorrect");
    lxErrorDialog report(this, title, &job.m_report);
    const int answer = report.CreateControls(title, failures) ? report.ShowModal() : wxID_CANCEL;
    if (answer == wxID_OK && failures == 0) {
        for (int k = 0; k < kNShotShots; ++k) {
            double longest = 0;
            bool any = false;
            for (int p = 0; p < panels; ++p) {
                if (table.panelChecked[p] == 0 || changed[k][p] == 0)
                    continue;
                table.shotLight[k].duration[p] = newDuration[k][p];
                table.shotLight[k].power[p] = newPower[k][p];
                longest = std::max(longest, newDuration[k][p]);
                any = true;
            }
            // The exposure follows the longest light, as the N-shot editor sets a light to speed +
            // 2 x delay; a shot no panel of which was measured keeps its speed.
            if (any)
                table.speed[k] = std::clamp(longest - 2 * table.delay[k], kShortestSpeed, kLongestSpeed);
        }
    }
    app.StoreActiveNShotTable(&table);
}
