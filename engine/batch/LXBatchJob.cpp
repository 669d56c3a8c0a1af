/*
 * Carries a batch job from the choice of its pictures to its closing report. A job constructs the
 * object with its item count, which opens the progress dialog at 0, calls ItemDone after each item
 * and leaves its loop when that returns false, then calls ShowReport. The cancelled flag and the
 * overwrite answer live in the object, so one job's decisions do not reach the next.
 */
#include "engine/batch/LXBatchJob.h"

#include "engine/app/LXApp.h"
#include "engine/app/LXDialogOpeners.h"
#include "ground/platform/LXNotices.h"
#include "ground/platform/LXUserDialogs.h"

std::vector<int> LXBatchSelection(LXApp& app, bool all)
{
    std::vector<int> indices;
    const int count = app.PictureCount();
    for (int i = 0; i < count; ++i) {
        const LXpicture* picture = app.GetPicture(i);
        // With picture 2 current and only picture 0 selected the result is 0, 2; a picture that is
        // both current and selected is listed once.
        if (picture != nullptr && (all || i == app.m_currentPicture || picture->m_selected != 0))
            indices.push_back(i);
    }
    return indices;
}

bool LXHoldsDevelopSettings(const LXheader& header)
{
    return header.m_params != nullptr && header.m_hasParams != 0;
}

LXBatchJob::LXBatchJob(wxWindow* parent, const LXBatchTexts& texts, int maximum)
    : m_parent(parent), m_texts(texts), m_maximum(maximum)
{
    m_progress = std::make_unique<LXProgress>(texts.progressTitle, "Progress", maximum, parent, kLXBatchProgressStyle);
    m_progress->SetWidth(500);
    m_progress->Update(0);
    m_progress->CentreOnScreen();
}

LXBatchJob::~LXBatchJob() = default;

void LXBatchJob::CloseProgress()
{
    if (m_progress)
        m_progress->Close();
}

bool LXBatchJob::ItemDone(int handled, const wxString& itemText)
{
    if (m_cancelled)
        return false;
    const wxString message = handled == m_maximum ? wxString("Completed.") : itemText;
    if (m_progress && !m_progress->Update(handled, message.empty() ? wxString(" ") : message)) {
        // The program ends (a termination request): the job stops as after a confirmed cancel,
        // with nobody left to ask; also when the request came while the question was open (it
        // then ended the question unanswered).
        if (LXDialogsEndedForClose() ||
            LXMessageBox(m_texts.cancelText, m_texts.cancelCaption, wxYES_NO | wxICON_QUESTION, m_parent) == wxYES ||
            LXDialogsEndedForClose()) {
            // From here on the first test of ItemDone returns false, so the question is not asked
            // a second time.
            m_cancelled = true;
            return false;
        }
        m_progress->Resume();
    }
    return true;
}

bool LXBatchJob::KeepsExistingFiles(const wxString& caption)
{
    // Asked at the first existing file only, so a job that meets none never shows the question. No
    // is the default button, so a hasty Enter keeps the files.
    if (m_overwrite == 0)
        m_overwrite = LXMessageBox("Do you want to overwrite existing files?", caption, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION,
                                   m_parent) == wxYES
                          ? 1
                          : 2;
    return m_overwrite == 2;
}

void LXBatchJob::ShowReport(const wxString& title)
{
    CloseProgress();
    LXShowBatchReport(m_parent, m_cancelled ? title + " --- process cancelled" : title, m_report);
}

void LXShowBatchReport(wxWindow* parent, const wxString& title, const wxArrayString& lines)
{
    LXOpeners().report(parent, title, lines);
}
