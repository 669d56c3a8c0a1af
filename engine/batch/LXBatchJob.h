#pragma once
// The frame that the main window's batch jobs share: which pictures take part, the modal
// progress dialog with its cancel question, and the report of one line per item shown at the
// end. Each job does its own work per item between these steps. GUI thread only.

#include <memory>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "ground/records/LXPictureRecords.h"

class LXApp;
class LXProgress;
class wxWindow;

// Indices of the pictures that take part, in list order: every picture with a record that is the
// current picture or is selected; with all, every picture with a record.
std::vector<int> LXBatchSelection(LXApp& app, bool all = false);

// True when the header was read from a file that carries develop settings (a raw picture of this
// system). A developed TIFF or JPEG, or another program's file, carries none: its header holds a
// blank record in their place, which is no setting to carry, change or write.
bool LXHoldsDevelopSettings(const LXheader& header);

// The texts of one job's progress dialog and cancel question.
struct LXBatchTexts {
    wxString progressTitle;
    wxString cancelText = "Do you really want to cancel?";
    wxString cancelCaption = "Conversion in progress";
};

// Style of the progress dialog: can abort, application-modal, auto-hide, elapsed, estimated and
// remaining time.
constexpr long kLXBatchProgressStyle = 95;

class LXBatchJob {
public:
    // Opens the progress dialog (caption the title, first message "Progress", the item count as
    // maximum, 500 pixels wide, updated once with 0, centred on the screen).
    LXBatchJob(wxWindow* parent, const LXBatchTexts& texts, int maximum);
    ~LXBatchJob();
    LXBatchJob(const LXBatchJob&) = delete;
    LXBatchJob& operator=(const LXBatchJob&) = delete;

    // After an item: the dialog shows the number of items handled and "Completed." when that is
    // the maximum, else itemText. When the user pressed the cancel button the cancel question is
    // asked: Yes ends the job (false from here on), No lets it go on.
    bool ItemDone(int handled, const wxString& itemText);
    // Closes the progress dialog before a job shows its failure (ItemDone then shows nothing).
    // The job still counts as under way until it is destroyed: a close waits for it.
    void CloseProgress();
    // True once the user confirmed the cancel question, or the program ends (a termination
    // request) and the job stopped for it.
    bool Cancelled() const { return m_cancelled; }
    // For an item whose output file exists: asks "Do you want to overwrite existing files?" under
    // caption the first time, and keeps the answer for the rest of the job. True when the
    // existing files are kept, false when they are overwritten.
    bool KeepsExistingFiles(const wxString& caption);

    // Closes the progress dialog and shows the report under title, followed by " --- process
    // cancelled" after a confirmed cancel.
    void ShowReport(const wxString& title);

    wxArrayString m_report;

private:
    wxWindow* m_parent;
    LXBatchTexts m_texts;
    int m_maximum;
    bool m_cancelled = false;
    int m_overwrite = 0;  // 0 not asked yet, 1 overwrite, 2 keep
    std::unique_ptr<LXProgress> m_progress;
};

// Shows report lines in the report dialog (lxErrorDialog) under title, modally.
void LXShowBatchReport(wxWindow* parent, const wxString& title, const wxArrayString& lines);
