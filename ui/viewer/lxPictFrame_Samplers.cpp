// The folder samplers of the picture window: every DNG file of a folder into one ENVI cube, and
// every LAB file (or one) into CGATS measurement files, one per picture and measurement set.

#include <algorithm>
#include <fstream>
#include <vector>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/app/LXHandlerYield.h"
#include "ground/records/LXDates.h"
#include "engine/develop/EnviSampler.h"
#include "engine/develop/LabSampler.h"
#include "formats/files/LXFile.h"
#include "ground/platform/LXClock.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXNotices.h"
#include "ground/platform/LXUserDialogs.h"
#include "engine/settings/LXMeasureSet.h"
#include "ui/settings/lxCheckDialog.h"
#include "ui/viewer/LXSamplerProgress.h"
#include "ui/viewer/lxPictFrame.h"

namespace {

LXSamplerProgressFactory g_progressFactory;

// The program's progress dialog: while it is up the sampler counts as a job under way, so that a
// close (Exit, the close box, a termination request) waits until the sampler has returned.
class DialogProgress : public LXSamplerProgress {
public:
    DialogProgress(const wxString& title, const wxString& message, int maximum, bool smooth, wxWindow* parent)
        : m_progress(title, message, maximum, parent,
                     wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_ELAPSED_TIME | wxPD_ESTIMATED_TIME | wxPD_REMAINING_TIME |
                         (smooth ? wxPD_SMOOTH : 0))
    {
        m_progress.SetWidth(500);
        m_progress.CentreOnScreen();
    }
    bool Update(int value, const wxString& message) override
    {
        const bool going = m_progress.Update(value, message);
        // The toolkit's dialog grows only in width with its message; a message of more lines
        // (the final "Error %d: folder" and file name) needs the height too.
        if (wxProgressDialog* dialog = m_progress.Dialog()) {
            const wxSize best = dialog->GetBestSize();
            const wxSize now = dialog->GetSize();
            if (best.y > now.y)
                dialog->SetSize(std::max(now.x, best.x), best.y);
        }
        return going;
    }
    void Resume() override { m_progress.Resume(); }

private:
    LXProgress m_progress;
};

// After a Cancel: asks whether to stop. True when the loop is to stop. When the program ends (a
// termination request, also one that came while the question was open) the sampler stops as
// after a confirmed cancel, with nobody left to ask.
bool ConfirmCancel(LXSamplerProgress& progress, bool going)
{
    if (going)
        return false;
    if (LXDialogsEndedForClose() ||
        LXMessageBox("Do you really want to cancel?", "Conversion in progress", wxYES_NO | wxICON_QUESTION) == wxYES ||
        LXDialogsEndedForClose())
        return true;
    progress.Resume();
    return false;
}

wxString FinalMessage(int code, const wxString& path)
{
    const wxString folder = FolderPart(path), name = FileNamePart(path);
    return code == 0 ? wxString::Format("Completed: %s\n%s", folder, name)
                     : wxString::Format("Error %d: %s\n%s", code, folder, name);
}

wxString WithTrailingSeparator(const wxString& folder)
{
    wxString f = folder;
    EnsureTrailingBackslash(f);
    return f;
}

}  // namespace

void LXSetSamplerProgressFactory(LXSamplerProgressFactory factory)
{
    g_progressFactory = std::move(factory);
}

std::unique_ptr<LXSamplerProgress> LXMakeSamplerProgress(const wxString& title, const wxString& message, int maximum,
                                                         bool smooth, wxWindow* parent)
{
    if (g_progressFactory)
        return g_progressFactory(title, message, maximum, smooth, parent);
    return std::make_unique<DialogProgress>(title, message, maximum, smooth, parent);
}

wxString LXSamplerBaseName(const wxString& base, bool addDate)
{
    if (!addDate)
        return base;
    char stamp[20];
    FormatExifDateTime(static_cast<std::uint32_t>(LXNowSeconds()), stamp);
    wxString suffix = wxString::FromUTF8(stamp);
    suffix.Replace(" ", "_");
    wxString out = base + "_" + suffix;
    out.Replace(":", "");
    return out;
}

wxArrayString LXReadResultLines(const wxString& path)
{
    wxArrayString lines;
    std::ifstream in(path.fn_str(), std::ios::binary);
    // Lines are read whole, however long; only what is shown is cut. The file's text is UTF-8
    // (the samplers write the observer's angle with a degree sign), or Windows-1252 in older
    // files: a line is shown up to its first control character, a tab as a blank.
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        wxString shown;
        for (const wxUniChar c : LXDecodeNarrow(line.data(), line.size())) {
            if (c == '\t')
                shown += ' ';
            else if (c >= 32 && c != 127 && !(c >= 0x80 && c < 0xA0))
                shown += c;
            else
                break;
        }
        lines.Add(shown.empty() ? wxString(" ") : shown);
    }
    return lines;
}

void lxPictFrame::OnDngSampler(wxCommandEvent& /*event*/)
{
    LXApp& app = wxGetApp();
    const LXmeasureSettings& s = app.m_measureSettings;
    const wxString caption = "DNG file sampler";
    const wxString input = WithTrailingSeparator(LXLoadNarrow(s.inputFolder));
    wxArrayString files;
    app.ListFiles(input, "*.dng", files);
    if (files.empty()) {
        LXMessageBox("No files in folder", caption, wxOK, this);
        return;
    }
    const wxString base = LXSamplerBaseName(LXLoadNarrow(s.outputName), s.appendDateTime != 0);
    const wxString output = WithTrailingSeparator(LXLoadNarrow(s.outputFolder));
    MakeDirectories(output);
    const wxString rawPath = output + base + ".raw", headerPath = output + base + ".hdr";
    // The cube is written beside the old files and renamed over them only when whole, so "Yes"
    // deletes nothing here.
    if ((wxFileExists(rawPath) || wxFileExists(headerPath)) &&
        LXMessageBox("One or both of the files exist. Overwrite?", caption, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) != wxYES)
        return;

    EnviSampler sampler;
    const int width = s.imageWidth, height = s.imageHeight;
    const int rc = sampler.Init(static_cast<std::uint32_t>(files.size()), width, height, s.areaLeft, s.areaTop,
                                s.areaRight, s.areaBottom);
    if (rc != 0) {
        LXMessageBox(EnviSampler::ErrorText(rc), "DNG file sampler error", wxOK | wxICON_ERROR, this);
        return;
    }
    auto progress = LXMakeSamplerProgress(wxString::Format("Writing to file: %s", base), "Progress",
                                          static_cast<int>(files.size()) + 1, false, this);
    int done = 0;
    bool cancelled = false;
    for (const wxString& name : files) {
        LXimage image(true);
        LXheader header;
        // A picture that cannot be read, or whose size is not the cube's, is skipped: the
        // sampler would read outside it.
        if (ReadPictureFile(input + name, &image, &header) == LXFE_OK && image.m_width == width &&
            image.m_height == height && image.m_samplesPerPixel == 1 && image.m_bytesPerSample == 2 &&
            image.m_pixels != nullptr &&
            static_cast<std::int64_t>(image.m_pixelBytes) >= 2LL * width * height) {
            sampler.AddImage(image.Samples16(), (input + name).utf8_string().c_str(),
                             header.m_exif.m_exifDateTimeOriginal, header.m_exif.m_exifSpectralLighting);
        }
        ++done;
        const bool going = progress->Update(done, name);
        LXYieldFromHandler();
        LXDeviceSleepMs(500);
        if (ConfirmCancel(*progress, going)) {
            cancelled = true;
            break;
        }
    }
    const int written = sampler.WriteEnvi(rawPath.utf8_string().c_str(), headerPath.utf8_string().c_str());
    progress->Update(cancelled ? done : done + 1, FinalMessage(written, rawPath));
}

void lxPictFrame::OnLabSampler(wxCommandEvent& event)
{
    LXApp& app = wxGetApp();
    const LXmeasureSettings& s = app.m_measureSettings;
    const wxString caption = "LAB file sampler";
    const wxString input = WithTrailingSeparator(LXLoadNarrow(s.inputFolder));
    const bool folderMode = event.GetInt() == 1;
    wxArrayString files;
    if (folderMode) {
        app.ListFiles(input, "*_LXC.tif", files);
        if (files.empty()) {
            LXMessageBox("No files in folder", caption, wxOK, this);
            return;
        }
    } else {
        files.Add(event.GetString());
    }
    LXMeasureSetList sets(app.SetsFolder());
    sets.Load();
    if (app.m_sampler == nullptr)
        app.m_sampler = std::make_unique<LabSampler>();
    LabSampler& sampler = *app.m_sampler;

    auto progress =
        LXMakeSamplerProgress("Writing to output file", "Progress", static_cast<int>(files.size()), true, this);
    wxString lastPath;
    for (size_t i = 0; i < files.size(); ++i) {
        const wxString& name = files[i];
        LXimage image(true);
        int code = ReadLabPicture(input + name, &image);
        const int width = image.m_width, height = image.m_height;
        // In a batch each picture's output is named by its own name up to its last "_" (the
        // "_LXC.tif" of the colour develop): pictures whose names share a first part (Target_A_,
        // Target_B_) each keep their own file.
        wxString base = LXLoadNarrow(s.outputName);
        if (folderMode)
            base = name.BeforeLast('_');
        base = LXSamplerBaseName(base, s.appendDateTime != 0);
        if (code == 0) {
            // The current set, then the chain of next sets; a set already measured for this
            // picture ends the chain, so a chain that loops back ends too.
            std::vector<bool> measured(static_cast<std::size_t>(std::max<int>(sets.Count(), 0)), false);
            int n = sets.CurrentIndex();
            do {
                if (n < 0 || n >= sets.Count() || measured[static_cast<std::size_t>(n)])
                    break;
                measured[static_cast<std::size_t>(n)] = true;
                const LXmeasureSet* set = sets.Item(static_cast<std::int16_t>(n));
                if (set == nullptr)
                    break;
                sampler.SetImageSize(width, height);
                std::int32_t xs[4], ys[4];
                const int next = sets.GetGridCorners(static_cast<std::int16_t>(n), width, height, xs, ys);
                std::uint32_t ux[4], uy[4];
                for (int k = 0; k < 4; ++k) {
                    ux[k] = static_cast<std::uint32_t>(std::max(xs[k], 0));
                    uy[k] = static_cast<std::uint32_t>(std::max(ys[k], 0));
                }
                const auto sw = static_cast<std::uint32_t>(set->columnPixels);
                const auto sh = static_cast<std::uint32_t>(set->rowPixels);
                // A line's sample count is the set's column count (its rows are 1).
                if (set->mode == 1)
                    sampler.SetLineSamples(ux, uy, set->startCorner, set->columns, sw, sh);
                else
                    sampler.SetGridSamples(ux, uy, set->startCorner, set->columns, set->rows, sw, sh);

                wxString output = WithTrailingSeparator(LXLoadNarrow(s.outputFolder));
                if (!MakeDirectories(output)) {
                    // As a fixed drive stands in for an unreachable one: the same path below the
                    // program's data folder, for this run only.
                    wxString fallback = app.m_baseFolder + output;
                    if (!MakeDirectories(fallback))
                        LXMessageBox(output, "The output folder does not exist.", wxOK | wxCENTRE, this);
                    else
                        output = fallback;
                }
                const wxString path = output + base + "_" + LXLoadNarrow(set->name) + ".txt";
                lastPath = path;
                if (wxFileExists(path) &&
                    LXMessageBox("The output file exists. Overwrite?", caption, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) != wxYES)
                    return;
                // Written beside the old output and renamed over it only when complete.
                const wxString tmp = path + ".lxtmp";
                const std::uint8_t* lab = image.m_colourPixels != nullptr ? image.m_colourPixels : image.m_pixels;
                code = sampler.WriteLabCgats(tmp.utf8_string().c_str(), lab,
                                             (input + name).utf8_string().c_str());
                if (code == 0 && !wxRenameFile(tmp, path, true))
                    code = 25;  // the sampler's "Error writing file"
                if (code != 0)
                    wxRemoveFile(tmp);
                n = next;
            } while (n != kLXNoNextSet && code == 0);
            LXDeviceSleepMs(200);
        } else {
            lastPath = input + name;
        }
        const bool last = i + 1 == files.size();
        const bool going = progress->Update(static_cast<int>(i) + 1, last ? FinalMessage(code, lastPath) : name);
        if (ConfirmCancel(*progress, going))
            break;
    }
    // Nobody is left to read the results once the program ends.
    if (s.displayResults != 0 && !LXDialogsEndedForClose() && !lastPath.empty() && wxFileExists(lastPath)) {
        lxCheckDialog dialog(this, wxString::Format("FILE: %s", lastPath), wxString());
        if (dialog.CreateControls(wxString()) && dialog.SetLines(LXReadResultLines(lastPath)))
            dialog.ShowModal();
    }
}
