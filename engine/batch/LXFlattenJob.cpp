// The flattening of the current and selected pictures with the flats files of a folder, with
// its progress dialog, overwrite question and report.
#include <algorithm>
#include <cerrno>
#include <vector>

#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/app/LXDialogOpeners.h"
#include "engine/app/LXMainWindow.h"
#include "engine/batch/LXBatchJob.h"
#include "engine/batch/LXBatchJobs.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXFlatten.h"
#include "formats/files/LXPictureReplace.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSafeWrite.h"
#include "ground/platform/LXUserDialogs.h"
#include "formats/processing/LXCaptureCorrect.h"

namespace {

// The values are indices into the text table of FlattenStatusText, so both must keep the same
// order. A new status needs its text at the same place and a higher upper limit in the clamp
// there.
enum FlattenStatus {
    kFlattened = 0,
    kPictureUnread,
    kNoMatch,
    kFlatsUnread,
    kSizes,
    kNoMemory,
    kFlatKept,
    kDivision,
    kFlatSaveFailed,
    kFlatNoSpace
};

wxString FlattenStatusText(int status)
{
    static const char* const texts[] = {"successfully processed.",
                                        "error on reading image file.",
                                        "no associated flattening file.",
                                        "error on reading flattening file.",
                                        "error in file sizes.",
                                        "error on assigning memory for flattened file.",
                                        "flattening file exists.",
                                        "error on flattening file.",
                                        "error on saving flattened file.",
                                        "error, not enough diskspace"};
    // The table has ten texts, indices 0 to 9; a status outside that range shows the nearest one
    // instead of reading past the array.
    return texts[std::clamp(status, 0, 9)];
}

// Stores text in a field of the flats block; false (the field unchanged) when it does not fit.
template <std::size_t N>
bool StoreWhole(char (&field)[N], const wxString& text)
{
    // N counts the terminating zero, so the longest text that fits has N - 1 UTF-8 bytes.
    if (text.utf8_str().length() >= N)
        return false;
    LXStoreNarrow(field, text);
    return true;
}

// A read that gave a whole picture (15: a DNG of other origin, no failure).
bool ReadOk(LXFileError rc)
{
    return rc == LXFE_OK || rc == LXFE_FOREIGN_DNG;
}

}  // namespace

wxString LXFlattenedName(const LXpicture& picture)
{
    const wxString name = LXLoadNarrow(picture.m_fileName);
    const wxString ext = wxFileName(name).GetExt();
    // The extra 1 removes the dot: for "p7.tif" 6 - 3 - 1 leaves "p7", which becomes "p7_FF.tif"
    // when the picture is a plain TIFF. "p7.dng" becomes "p7_F.tif".
    const wxString stem = ext.empty() ? name : name.Left(name.length() - ext.length() - 1);
    return stem + (picture.IsPlainTiff() ? "_FF.tif" : "_F.tif");
}

// Takes each picture through reading, choosing and reading its flats file, setting up the output,
// dividing and saving. status is the gate: a step runs only while it is kFlattened, and the first
// failure keeps its code until the report line. The three images are reused from picture to
// picture. flats refers to the open picture's own header, so what is written there stays in memory
// even when a later step fails.
void LXFlattenSelected(LXMainWindow& frame, const wxString& flatsFolderIn, const wxString& flattenedFolderIn,
                       std::uint8_t msb)
{
    LXApp& app = wxGetApp();
    LXBusyScope busy;
    wxString flatsFolder = flatsFolderIn;
    wxString flattenedFolder = flattenedFolderIn;
    LXimage pictureImage(true);
    LXimage flatsImage(true);
    LXimage result(true);

    const std::vector<wxString> flatsFiles = ListImageFiles(flatsFolder);
    if (flatsFiles.empty()) {
        LXMessageBox("No flats found", "Flattening error", wxOK | wxICON_INFORMATION, &frame.Frame());
        return;
    }
    const std::vector<int> selection = LXBatchSelection(app);
    LXBatchTexts texts;
    texts.progressTitle = "Flattening selected files";
    texts.cancelText = "Do you really want to cancel flattening files?";
    texts.cancelCaption = "Flattening in progress";
    LXBatchJob job(&frame.Frame(), texts, static_cast<int>(selection.size()));
    int handled = 0;
    for (const int index : selection) {
        LXpicture* picture = app.GetPicture(index);
        // LXBatchSelection already left out empty entries, so this catches a picture that is gone
        // since then. It gets no report line and does not count as handled.
        if (picture == nullptr)
            continue;
        LXheader& header = picture->m_header;
        LXflatsSettings& flats = header.m_fileSettings.flats;
        const wxString pictureName = LXLoadNarrow(picture->m_fileName);
        const wxString picturePath = LXLoadNarrow(picture->m_path);
        wxString flatsName;
        wxString outputName;
        wxString outputPath;
        wxString headerNote;
        int status = kFlattened;

        frame.SetStatusField(8, wxString::Format("Reading: %s", pictureName));
        // Only the samples are asked for, not the file's header. The output is set up from the
        // header in memory, which is why the sizes are compared again further down.
        if (!ReadOk(ReadPictureFile(picturePath, &pictureImage)))
            status = kPictureUnread;
        // Kept apart from status, so that the flats name is still recorded for a picture that was
        // read but failed in a later step.
        const bool read = status == kFlattened;
        if (read) {
            flats.m_flatsMsb = msb;
            flats.m_flatsOptionA = 1;
            flats.m_flatsOptionB = 1;
            // Cleared for every picture that was read and set to 1 below only when no flats file
            // matches, so the result of an earlier run does not linger.
            flats.m_flattenMatch = 0;
            // Folders too long for their fields fail the picture; nothing is cut.
            if (!StoreWhole(flats.flatsBase, flatsFolder) || !StoreWhole(flats.flatsFolderPath, flatsFolder))
                status = kFlatsUnread;
            else if (!StoreWhole(flats.flattenedFolderPath, flattenedFolder))
                status = kFlatSaveFailed;
        }
        if (status == kFlattened) {
            // A single flats file serves every picture without any comparison of names. With
            // several, the first in list order that CompareNumberedNames accepts is taken.
            if (flatsFiles.size() == 1) {
                flatsName = flatsFiles.front();
            } else {
                const auto match = std::find_if(flatsFiles.begin(), flatsFiles.end(), [&](const wxString& f) {
                    return CompareNumberedNames(pictureName, f);
                });
                if (match != flatsFiles.end()) {
                    flatsName = *match;
                } else {
                    flats.m_flattenMatch = 1;
                    status = kNoMatch;
                }
            }
        }
        // The order of the tests matters: the name is stored for any picture that was read, even
        // without a match, when it is still empty and replaces an older one. The status test comes
        // last, so an earlier failure keeps its own code.
        if (read && !StoreWhole(flats.m_flatsFile, flatsName) && status == kFlattened)
            status = kFlatsUnread;
        if (status == kFlattened) {
            frame.SetStatusField(8, wxString::Format("Reading: %s", flatsName));
            wxString folder = flatsFolder;
            // The separator is added to a copy, so flatsFolder keeps the form stored in each
            // picture's record. The flats must agree with the picture in width, height, samples
            // per pixel and bytes per sample, because the division uses the picture's dimensions
            // for both; its buffer may be larger but not smaller.
            if (!ReadOk(ReadPictureFile(EnsureTrailingBackslash(folder) + flatsName, &flatsImage)))
                status = kFlatsUnread;
            else if (flatsImage.m_width != pictureImage.m_width || flatsImage.m_height != pictureImage.m_height ||
                     flatsImage.m_samplesPerPixel != pictureImage.m_samplesPerPixel ||
                     flatsImage.m_bytesPerSample != pictureImage.m_bytesPerSample ||
                     flatsImage.m_pixelBytes < pictureImage.m_pixelBytes)
                status = kSizes;
        }
        if (status == kFlattened) {
            wxString folder = flattenedFolder;
            EnsureTrailingBackslash(folder);
            outputName = LXFlattenedName(*picture);
            outputPath = folder + outputName;
            // Folder and name lengths are checked before the result image is set up, so a path
            // that does not fit stops here. m_pixels is tested before the size comparison, which
            // keeps a failed set-up apart from a header that gives too small a buffer.
            if (!MakeDirectories(folder) || outputPath.utf8_str().length() >= sizeof result.m_name ||
                outputName.utf8_str().length() >= sizeof flats.flattenedFileName)
                status = kFlatSaveFailed;
            else if (result.SetupFromHeader(header, false, true) != 0 || result.m_pixels == nullptr)
                status = kNoMemory;
            else if (result.m_pixelBytes < pictureImage.m_pixelBytes)
                status = kSizes;  // the header in memory no longer describes the file
            else
                LXStoreNarrow(result.m_name, outputPath);
        }
        // Asked only once all checks have passed, so a picture that would fail anyway does not
        // bring up the overwrite question, and before the division, so a kept file costs no
        // computing.
        if (status == kFlattened && FileExists(outputPath) && job.KeepsExistingFiles("Flattening file exists"))
            status = kFlatKept;
        if (status == kFlattened) {
            frame.SetStatusField(8, wxString::Format("Flattened file %s", outputName));
            int overflow = 0;
            // The row length is in samples: 4000 pixels of 3 samples give 12000, and a sample
            // count of 0 is taken as 1. The reflectance is stored in hundredths of a percent, so
            // 9950 is passed as 0.995.
            if (FlatFieldDivide(overflow, result.Samples16(), pictureImage.Samples16(), flatsImage.Samples16(),
                                pictureImage.m_width * std::max<int>(pictureImage.m_samplesPerPixel, 1),
                                pictureImage.m_height, flats.m_flatsMsb == 1, flats.m_spectralReflectance != 0,
                                flats.m_reflectancePercent / 10000.0) != 0)
                status = kDivision;
        }
        if (status == kFlattened) {
            frame.SetStatusField(8, wxString::Format("Saving: %s", outputName));
            // Set before the header goes into LXMakeFlattenedHeader. The length was checked when
            // the output was set up, so the name is stored whole.
            LXStoreNarrow(flats.flattenedFileName, outputName);
            // The shifted-samples byte describes the flattened file only; the picture keeps its own.
            LXheader written;
            LXMakeFlattenedHeader(written, header, outputPath, flats.m_flatsMsb == 1);
            const LXFileError rc = WriteDngReplacing(outputPath, picturePath, &result, &written);
            if (rc != LXFE_OK) {
                status = rc == LXFE_DISK_SPACE ? kFlatNoSpace : kFlatSaveFailed;
                const std::int64_t bytes = static_cast<std::int64_t>(result.m_pixelBytes);
                const int why = LXWriteErrorOf(outputPath, rc == LXFE_DISK_SPACE ? ENOSPC : 0, bytes);
                // Shown at once for each failed save; the job then goes on, and the report repeats
                // the reason through headerNote.
                LXMessageBox(wxString::Format("The flattened file\n%s\n%s.", outputPath, LXCouldNotBeWritten(why)),
                             "Flattening error", wxOK | wxICON_INFORMATION, &frame.Frame());
                headerNote = " " + outputPath + " " + LXCouldNotBeWritten(why) + ".";
            } else {
                // Marked done only after the flattened file is written, and then saved into the
                // picture's own file. If that update fails the status remains a success with a
                // note added, because the flattened file itself exists.
                flats.m_flattenDone = 1;
                const LXFileError updated = UpdateFileHeader(picturePath, &header);
                if (updated != LXFE_OK)
                    headerNote = wxString::Format(" The picture's own header could not be updated (error %d).",
                                                  static_cast<int>(updated));
            }
        }
        // The report names the file its status is about: the picture when it could not be read,
        // the flats file when it was unreadable or of another size, otherwise the output. Without
        // a match the name stays blank, as does one not yet decided when the step failed.
        wxString shownName;
        if (status == kPictureUnread)
            shownName = pictureName;
        else if (status == kFlatsUnread || status == kSizes)
            shownName = flatsName;
        else if (status != kNoMatch)
            shownName = outputName;
        job.m_report.Add(wxString::Format("File: %32s ===> ", shownName) + FlattenStatusText(status) + headerNote);
        ++handled;
        // The count includes failed and kept pictures, so the last one reaches the maximum unless
        // an entry was skipped above.
        if (!job.ItemDone(handled, wxString::Format("%s + %s = \n%s", pictureName, flatsName, outputName)))
            break;
    }
    // Also reached after a cancel; the report then lists the pictures handled up to that point,
    // the last one included.
    frame.SetStatusField(8, wxString());
    job.ShowReport("Flattening Results");
}
