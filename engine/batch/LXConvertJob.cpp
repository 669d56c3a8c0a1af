// The raw-to-DNG conversion of the raw-file folder, with its progress dialog, overwrite
// question and report.
#include <cerrno>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/app/LXMainWindow.h"
#include "engine/batch/LXBatchJob.h"
#include "engine/batch/LXBatchJobs.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXPictureReplace.h"
#include "ground/platform/LXSafeWrite.h"
#include "ground/platform/LXUserDialogs.h"

namespace {

// kConverted also means "no failure so far": each later step for a file runs only while the status
// still has this value.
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
    // With true, a call made while another yield is running returns quietly instead of raising an
    // assertion.
    wxTheApp->Yield(true);
    wxMilliSleep(100);
}

}  // namespace

wxString LXZepToDngName(const wxString& name)
{
    const wxFileName file(name);
    // The dot stays with the left part: "p12.ZEP" has 7 characters, less 3 leaves "p12.", and
    // "dng" completes "p12.dng". "p12.raw" becomes "p12.raw.dng".
    if (file.GetExt().Lower() == "zep")
        return name.Left(name.length() - file.GetExt().length()) + "dng";
    return name + ".dng";
}

void LXConvertZepFolder(LXMainWindow& frame)
{
    LXApp& app = wxGetApp();
    wxString zepFolder = app.m_zepFolder;
    EnsureTrailingBackslash(zepFolder);
    app.ListFiles(zepFolder, "*.zep", app.m_fileList);
    // The loop runs on its own copy, so a new listing made while Pause lets events through changes
    // neither the names nor the count given to the progress dialog.
    const wxArrayString files = app.m_fileList;
    if (files.empty())
        return;

    // Header and image are reused for every file. What a failed read leaves in them is not
    // written, since saving requires kConverted.
    LXheader header;
    LXimage image(true);
    LXBatchTexts texts;
    texts.progressTitle = "Converting selected files";
    LXBatchJob job(&frame.Frame(), texts, static_cast<int>(files.size()));
    for (std::size_t i = 0; i < files.size(); ++i) {
        int status = kConverted;
        wxString why;  // a write that failed: what and why, in words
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
            // The folder is made only after a successful read, so a run in which no file can be
            // read creates none. It comes before the test for an existing file, and the overwrite
            // question is reached only when the target is there.
            if (!MakeDirectories(targetFolder)) {
                status = kSaveFailed;
                why = " " + target + " " + LXCouldNotBeWritten(LXWriteErrorOf(target, 0)) + ".";
            } else if (FileExists(target) && job.KeepsExistingFiles("Dng file exists")) {
                status = kKept;
            }
            if (status == kConverted) {
                frame.SetStatusField(8, wxString::Format("Saving: %s", targetName));
                const LXFileError rc = WriteDngReplacing(target, source, &image, &header);
                // A full disk keeps a status of its own, because the report has a separate text
                // for it.
                status = rc == LXFE_OK ? kConverted : rc == LXFE_DISK_SPACE ? kNoSpace : kSaveFailed;
                // The report says in words why the file could not be written, and where.
                if (rc != LXFE_OK)
                    why = " " + target + " " +
                          LXCouldNotBeWritten(LXWriteErrorOf(target, rc == LXFE_DISK_SPACE ? ENOSPC : 0,
                                                             static_cast<long long>(image.m_pixelBytes))) +
                          ".";
            }
            Pause();
        }
        // The line is added before ItemDone can end the loop, so the file after which the user
        // cancels is still reported.
        job.m_report.Add(wxString::Format("File: %-32s ===> ", targetName) + ConvertStatusText(status) + why);
        // Failed and kept files count as handled too; i + 1 makes the last file reach the maximum,
        // where the dialog shows its closing text.
        if (!job.ItemDone(static_cast<int>(i) + 1, targetName))
            break;
    }
    frame.SetStatusField(8, wxString());
    job.ShowReport("Conversion Results");
}
