// The main window's commands that carry a change of folders, file types and develop settings
// from the current picture to others, number pictures as the shots of one sequence, and read
// their lighting back into the active N-shot table.
#include <cstring>
#include <memory>

#include <wx/utils.h>

#include "engine/app/LXFrameIds.h"
#include "engine/app/LXApp.h"
#include "engine/batch/LXBatchJob.h"
#include "engine/batch/LXChangeProps.h"
#include "engine/batch/LXPictureUpdate.h"
#include "ui/batch/lxChangeDialog.h"
#include "formats/files/LXFile.h"
#include "ui/frame/LXFrame.h"
#include "ui/frame/LXHandlerTrace.h"
#include "engine/nshot/NShotRecords.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"

namespace {

wxString FileNameOf(const LXpicture& picture)
{
    return LXLoadNarrow(picture.m_fileName);
}

void Fail(wxArrayString& report, const LXpicture& picture, const wxString& why)
{
    report.Add(wxString::Format("%s: %s", FileNameOf(picture), why));
}

// Shows the pictures a job could not change, when there are any.
void ReportFailures(wxWindow* parent, const wxString& title, const wxArrayString& failures, bool cancelled)
{
    if (!failures.empty())
        LXShowBatchReport(parent, cancelled ? title + " --- process cancelled" : title, failures);
}

}  // namespace

void LXFrame::OnChangeSelected(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnChangeSelected", event);
    LXApp& app = wxGetApp();
    const int mode = event.GetId() == LXId::kChangeSelectedDevelop ? 2 : 1;
    int result = 0;
    bool layoutChanged = false;
    {
        lxChangeDialog dialog(this);
        if (!dialog.Init(mode))
            return;
        result = dialog.ShowModal();
        layoutChanged = dialog.m_layoutChanged != 0;
    }
    if (result != lxChangeDialog::kChangeSelected && result != lxChangeDialog::kChangeAllResult)
        return;
    const int current = app.m_currentPicture;
    LXpicture* currentPicture = app.PictureCount() > 0 ? app.GetPicture(current) : nullptr;
    if (currentPicture == nullptr)
        return;
    // The reference is the current picture as its file now holds it. A file without develop
    // settings (a developed TIFF) has none to pass on: the blank record its header holds would
    // give the others zero density and push.
    LXheader reference;
    if (ReadHeaderOnly(currentPicture, &reference) != LXFE_OK || !LXHoldsDevelopSettings(reference))
        return;
    const LXchangeReference carried = LXMakeChangeReference(reference);

    const std::vector<int> items = LXBatchSelection(app, result == lxChangeDialog::kChangeAllResult);
    wxArrayString failures;
    LXBatchTexts texts;
    texts.progressTitle = "Changing selected files";
    bool cancelled = false;
    {
        LXBatchJob job(this, texts, static_cast<int>(items.size()));
        int k = 0;
        for (const int index : items) {
            LXpicture* picture = app.GetPicture(index);
            if (picture == nullptr)
                continue;
            SetStatusField(8, wxString::Format("Reading: %s", FileNameOf(*picture)));
            // The header alone is read: the pixels are read only for a whole rewrite.
            LXheader header;
            const LXFileError read = ReadHeaderOnly(picture, &header);
            if (read != LXFE_OK) {
                Fail(failures, *picture, LXFileErrorText(read));
                continue;
            }
            // A developed picture has no develop settings to take: in the developer mode it is
            // passed over as an unreadable one is, without a progress step, and it is no failure.
            const bool developable = LXHoldsDevelopSettings(header);
            if (mode == 2 && !developable)
                continue;
            wxSafeYield(this, true);
            wxString why;
            LXheader asRead;
            asRead.CopyFrom(header);
            if (!LXCarryChange(carried, mode, layoutChanged, header, why)) {
                Fail(failures, *picture, why);
            } else if (!developable) {
                // Only its folders can change. Its view and thumbnail were made with the settings
                // the program shows it by, which the blank record read with the file's header
                // would replace (a colour picture then drawn as a grey one): only the folders are
                // taken over.
                if (std::memcmp(&header.m_fileSettings, &asRead.m_fileSettings, sizeof header.m_fileSettings) != 0) {
                    const LXFileError rc = UpdateFileHeader(LXLoadNarrow(picture->m_path), &header);
                    if (rc == LXFE_OK)
                        std::memcpy(&picture->m_header.m_fileSettings, &header.m_fileSettings,
                                    sizeof header.m_fileSettings);
                    else
                        Fail(failures, *picture, LXPictureWriteFailure(LXLoadNarrow(picture->m_path), rc));
                }
            } else {
                // The current picture's file already got a new layout whole from the dialog. A
                // picture the change leaves as its file holds it is not written at all.
                const bool whole = layoutChanged && index != current;
                const bool changed =
                    std::memcmp(&header.m_fileSettings, &asRead.m_fileSettings, sizeof header.m_fileSettings) != 0 ||
                    std::memcmp(header.m_params, asRead.m_params, sizeof(PMTRS_STX)) != 0;
                if (whole || changed) {
                    const LXFileError rc = LXWritePictureHeader(*picture, header, whole);
                    if (rc != LXFE_OK)
                        Fail(failures, *picture, LXPictureWriteFailure(LXLoadNarrow(picture->m_path), rc));
                } else {
                    picture->m_header.CopyFrom(asRead);
                }
            }
            if (!job.ItemDone(++k, FileNameOf(*picture)))
                break;
        }
        cancelled = job.Cancelled();
    }
    app.SetCurrentPicture(current);
    app.RedisplayPicture(1);
    ReportFailures(this, "Pictures not changed", failures, cancelled);
}

void LXFrame::NumberSelectedFiles(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::NumberSelectedFiles", event);
    LXApp& app = wxGetApp();
    const std::vector<int> items = LXBatchSelection(app);
    const int n = static_cast<int>(items.size());
    if (n == 0)
        return;
    // Shot numbers and totals are single bytes in the record.
    if (n > 255) {
        LXMessageBox(wxString::Format("%d pictures are chosen; at most 255 can be numbered.", n),
                     "Numbers in selected files", wxOK | wxICON_ERROR | wxCENTRE, this);
        return;
    }
    wxArrayString failures;
    LXBatchTexts texts;
    texts.progressTitle = "Numbers in selected files";
    bool cancelled = false;
    {
        LXBatchJob job(this, texts, n);
        int k = 0;
        for (const int index : items) {
            LXpicture* picture = app.GetPicture(index);
            if (picture == nullptr || picture->m_header.m_params == nullptr)
                continue;
            ++k;
            LXheader header;
            header.CopyFrom(picture->m_header);
            header.m_params->shotTotal = static_cast<std::uint8_t>(n);
            header.m_params->shotCount = static_cast<std::uint8_t>(k);
            const LXFileError rc = LXWritePictureHeader(*picture, header, false);
            if (rc != LXFE_OK)
                Fail(failures, *picture, LXPictureWriteFailure(LXLoadNarrow(picture->m_path), rc));
            if (!job.ItemDone(k, FileNameOf(*picture)))
                break;
        }
        cancelled = job.Cancelled();
    }
    ReportFailures(this, "Pictures not numbered", failures, cancelled);
}

void LXFrame::ExtractExifData(wxWindow* parent, wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::ExtractExifData", event);
    LXApp& app = wxGetApp();
    auto table = std::make_unique<NShotTable>();
    if (!app.CopyActiveNShotTable(table.get()))
        return;
    wxArrayString choices;
    choices.Add("All files");
    choices.Add("Selected files");
    const int choice =
        LXChooseSingle("Choose files", "Extract Exif data from files", choices, 0, wxDefaultSize, parent);
    if (choice < 0)
        return;
    const bool selectedOnly = choice == 1;

    // Each picture's lighting, by its list position (the shot it belongs to).
    std::vector<std::pair<int, LXshotLighting>> parsed;
    const int count = app.PictureCount();
    for (int i = 0; i < count; ++i) {
        const LXpicture* picture = app.GetPicture(i);
        if (picture == nullptr)
            continue;
        if (selectedOnly && i != app.m_currentPicture && picture->m_selected == 0)
            continue;
        parsed.emplace_back(i, LXParseLighting(LXLoadNarrow(picture->m_header.m_exif.m_exifSpectralLighting)));
    }
    if (parsed.empty())
        return;
    // The lights of every shot are counted from the last picture read, less the blank that
    // follows its last group. Only the shots of the pictures read change; positions past the
    // table's shots are left out.
    const int lights = parsed.back().second.items - 1;
    for (const auto& [shot, lighting] : parsed)
        LXStoreShotLighting(*table, shot, lights, lighting);
    app.StoreActiveNShotTable(table.get());
}
