// The whitening file: the mean level of the same box on every band picture of a multispectral set
// of a white target, written as a white-set file for the multispectral develop.
#include <type_traits>
#include <algorithm>
#include <cstring>

#include <wx/filename.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXLogs.h"
#include "engine/batch/LXBalanceSampling.h"
#include "engine/batch/LXBatchJob.h"
#include "engine/develop/LXColorCalFiles.h"
#include "ui/frame/LXFrame.h"
#include "ground/platform/LXSystem.h"
#include "ground/platform/LXUserDialogs.h"
#include "formats/processing/LXSampleCheck.h"
#include "ground/records/LXHeldBlack.h"
#include "ground/records/LXPaths.h"
#include "ground/records/PMTRS_STX.h"

namespace {

wxString Utf8FileNameOf(const LXpicture& picture)
{
    return wxString::FromUTF8(picture.m_fileName, strnlen(picture.m_fileName, sizeof picture.m_fileName));
}

wxString Utf8PathOf(const LXpicture& picture)
{
    return wxString::FromUTF8(picture.m_path, strnlen(picture.m_path, sizeof picture.m_path));
}

}  // namespace

void LXFrame::CreateWhiteningFile(int x, int y)
{
    LXApp& app = wxGetApp();
    LXcalibrateSettings& cal = app.m_calibrateSettings;
    const wxString caption = "Creating whitening file";
    const wxString whitePath = LXWhiteSetPath("Developing multispectral images");

    int m = 0;
    for (std::size_t b = 0; b < std::extent_v<decltype(cal.bandSelection)>; ++b)  // by index: the settings are packed
        m += cal.bandSelection[b] != 0 ? 1 : 0;
    if (m == 0) {
        LXMessageBox("No images selected - cancelled.", "Create Whitening File", wxOK | wxICON_INFORMATION, this);
        return;
    }
    const LXpicture* current = app.GetPicture(app.m_currentPicture);
    if (current == nullptr || current->m_header.m_params == nullptr) {
        LXMessageBox("No sampled image", "Create Whitening File", wxOK | wxICON_INFORMATION, this);
        return;
    }
    const bool logging = app.logData != 0;
    const LXSampleBox box = LXBalanceSampleBox(x, y, app.m_sampleSize, current->m_header.m_width, current->m_header.m_height);
    if (logging)
        WriteWhiteBalanceLog(wxString::Format("\n\nSample Box: (xo,xf)%4d %4d (yo,yf)%4d %4d (d)%-4d\n", box.xo, box.xf,
                                              box.yo, box.yf, static_cast<int>(app.m_sampleSize)));

    LXBatchTexts texts;
    texts.progressTitle = caption;
    LXBatchJob job(this, texts, m);
    double levels[64] = {};
    int sampled = 0;
    wxArrayString failed;  // the bands that gave no level
    for (int k = 0; k < 64; ++k) {
        if (cal.bandSelection[k] == 0)
            continue;
        // Flag k stands for band k + 1: the picture that carries that number, wherever it is in
        // the list.
        const int index = LXFindBandPicture(app, k + 1);
        LXpicture* picture = index >= 0 ? app.GetPicture(index) : nullptr;
        if (picture == nullptr) {
            failed.Add(wxString::Format("band %d: no picture", k + 1));
            continue;
        }
        if (picture->m_header.m_params == nullptr) {
            LXMessageBox("No picture parameters", caption, wxOK | wxICON_INFORMATION, this);
            failed.Add(Utf8FileNameOf(*picture));
            continue;
        }
        if (logging)
            WriteWhiteBalanceLog(wxString::Format("\nPicture: %s\n", Utf8PathOf(*picture)));
        double mean = 0;
        wxString error;
        const int code = LXSampleBandPicture(*picture, box, mean, error);
        wxString progress = Utf8FileNameOf(*picture);
        if (code < 0) {
            LXMessageBox(Utf8FileNameOf(*picture) + "\n" + error, "Error reading file", wxOK | wxICON_INFORMATION, this);
        } else if (code > 0) {
            wxString text;
            WhiteSampleErrorText(code, text);
            LXMessageBox(text, "Sampling error", wxOK | wxICON_INFORMATION, this);
        } else if (wxString why; !LXStoreBalancePoint(*picture, x, y, &why)) {
            LXMessageBox("The balance point could not be stored:\n" + why + ".", caption, wxOK | wxICON_INFORMATION,
                         this);
            failed.Add(Utf8FileNameOf(*picture));
        } else {
            // The level of white is the light's: the band's black level is taken off, as the
            // multispectral develop takes it off the band's samples.
            mean = std::max(1.0, mean - LXHeldBlackLevel(*picture->m_header.m_params));
            if (logging)
                WriteWhiteBalanceLog(wxString::Format("Sample: %2d %.2f %4d %4d\n", sampled, mean, x, y));
            levels[sampled++] = mean;
            if (auto camera = app.GetCurrentCamera(); camera.second != nullptr) {
                camera.second->wBalanceX = static_cast<std::uint16_t>(x);
                camera.second->wBalanceY = static_cast<std::uint16_t>(y);
            }
        }
        if (code != 0) {
            progress = "Light balance error " + Utf8FileNameOf(*picture);
            failed.Add(Utf8FileNameOf(*picture));
        }
        if (!job.ItemDone(sampled, progress))
            break;
    }

    // Levels belong to bands by their place in the file: a set with a band missing would give
    // every later band another band's level, so only a complete set is written.
    if (job.Cancelled() || !failed.empty() || sampled != m) {
        wxString text = wxString::Format("The whitening file was not written: %d of %d bands were sampled.", sampled, m);
        if (job.Cancelled())
            text += "\nThe run was cancelled.";
        for (const wxString& f : failed)
            text += "\nNot sampled: " + f;
        text += "\n\nThe old file is kept: " + whitePath;
        LXMessageBox(text, caption, wxOK | wxICON_INFORMATION, this);
        return;
    }
    const int rc = WriteWhiteLevels(whitePath.fn_str(), static_cast<unsigned>(sampled), levels);
    if (rc != 0) {
        LXMessageBox(wxString::Format("WriteWhiteLevels %d", rc), caption, wxOK | wxICON_INFORMATION, this);
        return;
    }
    // The preferences keep the levels of the file just written; the other bands' entries are 0.
    // (The record is packed, so its doubles are copied, not pointed at.)
    static_assert(sizeof levels == sizeof cal.whiteLevels);
    std::memcpy(cal.whiteLevels, levels, sizeof levels);
    if (logging) {
        const wxFileName name(whitePath);
        WriteWhiteBalanceLog(wxString::Format("\nWriteWhiteLevels: %s\n%s", name.GetFullName(), name.GetPath(wxPATH_GET_SEPARATOR)));
    }
}
