// The saving thread's calibration cache and the trim of a raw frame to its good area.
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/capture/LXSaving.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"
#include "formats/processing/LXDarkFrameIO.h"
#include "formats/processing/LXDarkSelect.h"
#include "ground/records/LXPictureBuffer.h"

namespace {

// Modification time of a file in the file clock's ticks, -1 when it cannot be read.
std::int64_t ModificationTime(const wxString& path)
{
    // The error_code overload reports a missing or unreadable file through its argument instead of
    // throwing, so a failure becomes the -1 that m_gainFileTime also uses for "none read".
    std::error_code error;
    const auto time = std::filesystem::last_write_time(std::filesystem::path(std::string(path.utf8_str())), error);
    return error ? -1 : static_cast<std::int64_t>(time.time_since_epoch().count());
}

}  // namespace

// Remembers what was told as path plus modification time in m_toldCalibration; insert() reports
// whether the pair is new. A file that cannot be read for its time counts as -1, so it too is told
// once. The quiet check comes before the insert: a failure met while loading ahead must not use up
// the one notice.
void LXSaving::TellCalibrationOnce(const wxString& path, const wxString& caption, const wxString& text,
                                   const wxString& detail)
{
    // Loaded ahead of any capture: the first job that names the file tells of it.
    if (m_quietPriming)
        return;
    // A file rewritten since counts anew.
    if (!m_toldCalibration.insert(wxString::Format("%s\n%lld", path, static_cast<long long>(ModificationTime(path))))
             .second)
        return;
    // The detail goes to the log line only; the box below shows the plain text.
    WriteHardwareLine(text + (detail.empty() ? wxString() : " (" + detail + ")") + "\n");
    // Caption and text are captured by value, because the box opens on the GUI thread after this
    // call has returned.
    wxGetApp().CallAfter([caption, text] { LXMessageBox(text, caption, wxOK | wxICON_INFORMATION); });
}

// Works in two passes: first decide whether the dark and the gain are due, then reload just those.
// The members keep what was last loaded, so they are compared with the record before they are
// overwritten. A file that fails to load has its member name cleared; the next job naming it then
// sees a changed name and tries again.
void LXSaving::PrimeCalibration(PMTRS_STX& record, AdaptiveDarkSignature& signature)
{
    // Names compare exactly, as the file system does.
    const wxString darkName = LXLoadNarrow(record.achFileCorDark);
    const wxString gainName = LXLoadNarrow(record.achFileCorGain);
    const bool folderChanged = m_jobCalibrationFolder != m_calibrationFolder;
    const bool darkChanged = darkName != m_darkName;
    const bool gainChanged = gainName != m_gainName;
    m_darkName = darkName;
    m_gainName = gainName;

    bool darkDue = darkChanged;
    bool gainDue = gainChanged;
    if (folderChanged) {
        m_calibrationFolder = m_jobCalibrationFolder;
        darkDue = true;
        gainDue = true;
    }
    // In standard mode an empty buffer means nothing is loaded, even if the name matches. With no
    // dark named, the pass below merely clears again.
    if (!m_dynamicMode && m_darkBuffer.empty())
        darkDue = true;
    // The same name is read as a signature in one mode and as a frame in the other, so a switch of
    // mode forces a reload.
    if (m_dynamicMode != m_previousDynamicMode)
        darkDue = true;
    else if (!darkDue)
        darkDue = record.darkTime != (m_dynamicMode ? m_signatureReference : m_darkTime);
    // Updated only after the comparison above, which needs the mode of the previous call.
    m_previousDynamicMode = m_dynamicMode;

    // The separator is added to a copy; m_calibrationFolder must stay equal to
    // m_jobCalibrationFolder, or every job would look like a change of folder.
    wxString folder = m_calibrationFolder;
    EnsureTrailingBackslash(folder);
    const wxString gainPath = folder + m_gainName;
    // The time is compared only while the file exists: a gain file that has gone leaves the map
    // already read in use.
    if (!gainDue && !m_gainName.empty() && FileExists(gainPath))
        gainDue = ModificationTime(gainPath) != m_gainFileTime;

    if (darkDue) {
        // Whatever was loaded before no longer applies: a dark that cannot be read is never
        // replaced by the previous one, nor by a blank stand-in.
        m_darkBuffer.clear();
        // clear() alone keeps the capacity; this asks for the memory back before the next frame is
        // read.
        m_darkBuffer.shrink_to_fit();
        m_darkTime = 0;
        m_signatureLoaded = false;
        m_signatureReference = 0;
        if (m_darkName.empty()) {
            // No dark is named: none is applied.
        } else if (m_dynamicMode) {
            ShowStatus("Reading adaptive dark");
            // The steps run in order and stop at the first that fails, so the signature counts as
            // loaded only when its tables, reference value and description were all taken.
            if (m_signatureLoader(signature, folder + m_darkName) == 0 &&
                signature.CopyTables(&m_signatureTables) == 0 &&
                signature.GetReferenceValue(m_signatureReference) == 0 &&
                signature.GetDescription(m_signatureText) == 0) {
                m_signatureLoaded = true;
            } else {
                // The reference may already have been filled in when a later step failed.
                m_signatureReference = 0;
                TellCalibrationOnce(folder + m_darkName, "Dark Correct file",
                                    wxString::Format("Error on reading dynamic dark: %s", m_darkName));
                m_darkName.clear();
            }
        } else {
            ShowStatus("Reading standard dark");
            LXGreyFrame frame;
            wxString error;
            if (m_frameReader->ReadFrame(folder + m_darkName, frame, error)) {
                // Dark and gain share these two fields: the file read last sets them.
                m_calibrationWidth = static_cast<int>(frame.width);
                m_calibrationHeight = static_cast<int>(frame.height);
                m_darkBuffer = std::move(frame.samples);
                LXDarkBlock block{};
                // The dark block is read out of the samples just moved into m_darkBuffer. Without
                // one m_darkTime stays 0, and a record with another dark time makes the next job
                // read the file again.
                if (LXReadDarkBlock(m_darkBuffer.data(), m_darkBuffer.size(), block))
                    m_darkTime = block.darkTime;
            } else {
                TellCalibrationOnce(folder + m_darkName, "Dark Correct file",
                                    wxString::Format("Error on reading file: %s", m_darkName), error);
                m_darkName.clear();
            }
        }
    }

    if (gainDue) {
        m_gainBuffer.clear();
        m_gainBuffer.shrink_to_fit();
        m_gainFileTime = -1;
        if (!m_gainName.empty()) {
            ShowStatus("Reading gain file");
            LXGreyFrame frame;
            wxString error;
            if (m_frameReader->ReadFrame(gainPath, frame, error)) {
                m_calibrationWidth = static_cast<int>(frame.width);
                m_calibrationHeight = static_cast<int>(frame.height);
                m_gainBuffer = std::move(frame.samples);
                m_gainFileTime = ModificationTime(gainPath);
            } else {
                // Not applied; the cleared name makes the next job that names it read it again.
                // No gain file made yet is no error; one that is there but unreadable is told,
                // once, and each capture saved without it says so.
                if (wxFileExists(gainPath)) {
                    // Set at each failed read, also when the box for this version of the file was
                    // already shown.
                    m_gainProblem = wxString::Format("the gain file %s cannot be read", m_gainName);
                    TellCalibrationOnce(gainPath, "Gain Correct file",
                                        wxString::Format("Gain file not applied: %s\n%s\n\nCaptures are saved "
                                                         "without gain correction until it is made again.",
                                                         m_gainName, error));
                }
                m_gainName.clear();
            }
        }
    }
}

// Picks a rectangle and a source frame size, checks them, copies the rows into a new buffer, then
// rewrites image, header and record to match. Nothing is changed before the check and the
// allocation have succeeded; a header without a record and a lack of memory also give 2. The old
// sample buffer is given away here, so the job's frameRead must be ready before the call.
int LXSaving::TrimCapture(LXimage& image, LXheader& header, bool notes)
{
    if (header.m_params == nullptr)
        return 2;
    PMTRS_STX& rec = *header.m_params;
    long x0, y0, width, height, rowLength, sourceHeight;
    if (!notes) {
        // Clearing the lowest bit makes origin and size even: a good area from 8 to 108 gives x0 8
        // and a width of 101, cut to 100; a begin of 5 becomes 4.
        x0 = rec.siXBegGood & ~1L;
        y0 = rec.siYBegGood & ~1L;
        width = (static_cast<long>(rec.siXEndGood) - rec.siXBegGood + 1) & ~1L;
        height = (static_cast<long>(rec.siYEndGood) - rec.siYBegGood + 1) & ~1L;
        rowLength = rec.siCntPxlsX;
        sourceHeight = rec.siCntPxlsY;
    } else {
        // Here the roles are reversed: the notes hold the origin and the size of the source frame,
        // and the record's pixel counts are the size to cut to.
        x0 = static_cast<long>(LXNoteInteger(rec.achNoteA));
        y0 = static_cast<long>(LXNoteInteger(rec.achNoteB));
        rowLength = static_cast<long>(LXNoteInteger(rec.achNoteC));
        sourceHeight = static_cast<long>(LXNoteInteger(rec.achNoteD));
        width = rec.siCntPxlsX;
        height = rec.siCntPxlsY;
    }
    // Comparing sizes is enough, since a rectangle as large as the frame can only start at 0,0.
    if (width == rowLength && height == sourceHeight)
        return 1;

    // Every rectangle is checked against the frame before a sample is read.
    const std::size_t samples = image.m_pixels != nullptr && image.m_pixelBytes > 0
                                    ? static_cast<std::size_t>(image.m_pixelBytes) / 2
                                    : 0;
    // The signs are tested first, so the later casts to size_t cannot turn a negative into a huge
    // number. 32767 is the limit of the 16-bit size fields, and the last term holds the claimed
    // frame against the samples really there.
    const bool fits = x0 >= 0 && y0 >= 0 && width > 0 && height > 0 && rowLength > 0 && sourceHeight > 0 &&
                      width <= 32767 && height <= 32767 && x0 + width <= rowLength && y0 + height <= sourceHeight &&
                      static_cast<std::size_t>(rowLength) * static_cast<std::size_t>(sourceHeight) <= samples;
    if (!fits) {
        wxLogWarning("Trim of %ldx%ld at %ld,%ld does not fit the %ldx%ld frame of %zu samples: not trimmed", width,
                     height, x0, y0, rowLength, sourceHeight, samples);
        return 2;
    }

    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    auto* trimmed = LXNewPictureBuffer(static_cast<std::int64_t>(count * 2));
    if (trimmed == nullptr) {
        wxLogWarning("No memory for the trimmed %ldx%ld picture: not trimmed", width, height);
        return 2;
    }
    const std::uint16_t* from = image.Samples16();
    auto* to = reinterpret_cast<std::uint16_t*>(trimmed);
    // With x0 8, y0 2 and rows of 100 samples, the first row is copied from sample 208 and the
    // second from 308.
    for (long y = 0; y < height; ++y)
        std::memcpy(to + static_cast<std::size_t>(y) * width,
                    from + static_cast<std::size_t>(y0 + y) * rowLength + x0, static_cast<std::size_t>(width) * 2);
    // Only now, after the copy, since the source pointer leads into this buffer.
    LXKeepPictureBuffer(image.m_pixels);  // the next capture's picture buffer
    image.m_pixels = trimmed;

    const auto w = static_cast<std::int16_t>(width);
    const auto h = static_cast<std::int16_t>(height);
    image.m_width = w;
    image.m_height = h;
    // Fits 32 bits even at the largest size allowed above: 32767 x 32767 x 2 is 2147352578.
    image.m_pixelBytes = static_cast<std::int32_t>(count * 2);
    image.m_cropX = 0;
    image.m_cropY = 0;
    // The image keeps its crop size less one, the header below the full size: 99 and 100 for a
    // width of 100.
    image.m_cropWidth = static_cast<std::int16_t>(w - 1);
    image.m_cropHeight = static_cast<std::int16_t>(h - 1);

    header.m_width = w;
    header.m_height = h;
    header.m_cropX = 0;
    header.m_cropY = 0;
    header.m_cropWidth = w;
    header.m_cropHeight = h;
    header.m_scale = 1.0f;
    header.m_imageBytes = static_cast<std::int32_t>(count * 2);
    header.m_exif.m_exifPixelX = static_cast<std::uint16_t>(w);
    header.m_exif.m_exifPixelY = static_cast<std::uint16_t>(h);

    // The good area becomes the whole new frame, so a second trim to the good area after this one
    // finds equal sizes and returns 1.
    rec.siCntPxlsX = w;
    rec.siCntPxlsY = h;
    rec.siXBegGood = 0;
    rec.siYBegGood = 0;
    rec.siXEndGood = static_cast<std::int16_t>(w - 1);
    rec.siYEndGood = static_cast<std::int16_t>(h - 1);
    rec.bTrim = 0;
    // Crop offsets move to the new origin and stop at 0: with x0 8, an offset of 20 becomes 12 and
    // one of 5 becomes 0.
    rec.xCropOff = static_cast<std::int16_t>(std::max<long>(rec.xCropOff - x0, 0));
    rec.yCropOff = static_cast<std::int16_t>(std::max<long>(rec.yCropOff - y0, 0));
    // A scale below 1 counts as 1, which also keeps the divisions below away from zero. At scale 2
    // and width 100, a crop length of 60 would span 120 and is cut to 50.
    const double s = std::max<double>(rec.xyScale, 1.0);
    if (rec.xCropLen * s > width)
        rec.xCropLen = static_cast<std::int16_t>(width / s);
    if (rec.yCropLen * s > height)
        rec.yCropLen = static_cast<std::int16_t>(height / s);
    return 0;
}
