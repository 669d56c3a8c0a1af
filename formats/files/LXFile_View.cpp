/*
 * Turns a picture file into the reduced, oriented image that a window displays. ChangeZephView
 * picks the path: raw pictures go through UpdateView, which reads the preview stored behind the
 * picture data or makes it anew and develops it through cached tables, while developed TIFFs are
 * subsampled by MakeView. Once a raw preview is in memory, RenderView redraws from it. The
 * picture's develop record steers crop, colour and tone along the raw path, so it is repaired or
 * given neutral values before anything is drawn. A newly made preview is written back only to
 * files that carry this system's records.
 */
#include "formats/files/LXFile_View.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <lcms2.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "ground/records/PMTRS_STX.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXFileError.h"
#include "formats/files/LXTiffReader.h"
#include "formats/files/LXTiffStripWriter.h"
#include "formats/files/LXTiffWriter.h"
#include "formats/files/LXViewProfile.h"
#include "ground/platform/LXFileOps.h"
#include "ground/platform/LXNarrowText.h"
#include "formats/processing/LXDevelopSettings.h"
#include "formats/processing/LXPictureProcessing.h"
#include "formats/processing/LXPreview.h"
#include "formats/processing/LXSampleCheck.h"
#include "formats/processing/LXToneCurves.h"
#include "formats/processing/LXlutBlock.h"

namespace {

wxString PicturePath(const LXpicture& picture)
{
    return LXLoadNarrow(picture.m_path);
}

// At most 255 bytes are copied, so the closing zero lands at index 255 at the latest, even when
// path fills its array without a terminator. m_name must hold as many bytes as path.
void NameImage(LXimage& image, const char (&path)[256])
{
    const std::size_t n = strnlen(path, sizeof path - 1);
    std::memcpy(image.m_name, path, n);
    image.m_name[n] = 0;
}

// The record's text fields have a fixed size and may lack a terminator, so strnlen bounds the
// read. The match is case-sensitive and may lie anywhere in the field: "a.icc.old" contains
// ".icc".
bool Contains(const char* field, std::size_t size, const char* text)
{
    return std::string(field, strnlen(field, size)).find(text) != std::string::npos;
}

bool IsText(const char* field, std::size_t size, const char* text)
{
    return std::string(field, strnlen(field, size)) == text;
}

// The whole field is cleared first, so nothing of a longer earlier text remains behind the new
// one. Text that is too long is cut to size - 1 bytes, which keeps the last byte zero; size must
// be at least 1.
void SetText(char* field, std::size_t size, const char* text)
{
    std::memset(field, 0, size);
    std::memcpy(field, text, std::min(std::strlen(text), size - 1));
}

// The picture's view size before its orientation: its stored preview size turned back.
void UnturnedPreviewSize(const LXpicture& picture, int orientation, int& w, int& h)
{
    w = picture.m_previewWidth;
    h = picture.m_previewHeight;
    // Orientations 1 and 2 are the quarter turns, which exchange the sides: a stored 600 x 900
    // becomes 900 x 600. With any other value the stored size already is the unturned one.
    if (orientation == 1 || orientation == 2)
        std::swap(w, h);
}

// Makes the display image's bitmap description: 8 bits for a grey view, else 24.
void DescribeView(LXimage& display, bool grey)
{
    display.m_bits = static_cast<std::int16_t>(grey ? 8 : 24);
    display.SetupBitmapInfo(grey);
}

// Reads exactly n bytes at offset of a file.
bool ReadBlock(const wxString& path, std::int64_t offset, void* buffer, std::size_t n)
{
    LXtiffFile file;
    return file.ReadFileBlock(path, buffer, offset, n) == LXFE_OK;
}

// Flushes a written file to the disk.
bool SyncFile(const wxString& path)
{
    // A descriptor opened for reading is enough for fsync, which flushes the file's data whichever
    // descriptor wrote it.
    const int fd = ::open(path.fn_str(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    // The close stands first in the condition so that the descriptor is released even when fsync
    // has failed; success needs both.
    return ::close(fd) == 0 && ok;
}

// Writes the picture (header, samples of full, the preview bytes behind them) to a temporary file
// beside it and puts that in its place. 0, or the code of the step that failed (nothing of the
// original file is touched then).
LXFileError RewriteWithView(const LXpicture& picture, LXimage& full, const std::uint8_t* view, std::int64_t viewBytes)
{
    const wxString path = PicturePath(picture);
    const wxFileName name(path);
    // The temporary file keeps the picture's extension, which decides how it is written and read.
    const wxString extension = "." + name.GetExt();
    // For /p/a.dng the pattern is /p/.a.view-XXXXXX.dng. Staying in the picture's own folder keeps
    // the temporary file on the same file system, so the final move need not copy the data.
    std::string pattern(wxString(name.GetPathWithSep() + "." + name.GetName() + ".view-XXXXXX" + extension).utf8_str());
    // mkstemps wants the number of bytes behind the six X, counted in UTF-8 and with the dot: 4
    // for ".dng", 1 for a name without extension, where only the dot is left.
    const std::size_t suffix = strlen(extension.utf8_str());
    const int fd = ::mkstemps(pattern.data(), static_cast<int>(suffix));
    if (fd < 0)
        return LXFE_FILE_OPEN;
    // mkstemps creates the file with access for its owner alone. Without copying the original's
    // permission bits, a picture that others could read would lose that access once it is
    // replaced. The mask drops the file type bits.
    struct stat st {};
    if (::stat(path.fn_str(), &st) == 0)
        ::fchmod(fd, st.st_mode & 07777);
    ::close(fd);
    const wxString temp = wxString::FromUTF8(pattern);
    // Room is asked for twice the image bytes plus the view: 40,000,000 and 3,000,000 ask for
    // 83,000,000. A negative image size counts as 0. The unary plus makes a temporary value for
    // std::max to refer to, in place of the header field itself.
    if (!LXHasFreeSpace(temp, 2 * static_cast<std::uint64_t>(std::max<std::int32_t>(+picture.m_header.m_imageBytes, 0)) +
                                  static_cast<std::uint64_t>(viewBytes))) {
        // The temporary file exists since mkstemps, and this return does not pass the common
        // clean-up at the end, so it is removed here.
        wxRemoveFile(temp);
        return LXFE_DISK_SPACE;
    }

    // The parameter flag and the settings size are changed on this copy; the picture's own values
    // stay as they are if a step fails.
    LXheader header;
    header.CopyFrom(picture.m_header);
    header.m_hasParams = 1;
    header.m_settingsSize = static_cast<std::int32_t>(kLXfileSettingsSize);
    const std::uint8_t shifted = reinterpret_cast<const std::uint8_t*>(&header.m_fileSettings)[14253];
    LXtiffWriter writer(header, nullptr, false);
    LXFileError rc = writer.WriteHeader(temp);
    // Each step from here on runs only while rc is still LXFE_OK, so rc keeps the code of the
    // first failure. The view is appended last because readers look for it directly behind the
    // picture data.
    if (rc == LXFE_OK)
        rc = writer.WritePicture(temp, &full, shifted != 0);
    if (rc == LXFE_OK) {
        LXtiffFile file;
        rc = AppendData(file, temp, view, 0, viewBytes);
    }
    // The data must be on the disk before the move gives it the picture's name; otherwise a power
    // failure could leave that name on a file whose contents never arrived.
    if (rc == LXFE_OK && !SyncFile(temp))
        rc = LXFE_PICTURE_WRITE;
    if (rc == LXFE_OK) {
        // Only a file that reads back whole, with exactly its view behind its data, replaces the
        // picture.
        LXpicture check;
        LXNamePicture(check, temp);
        LXtiffReader reader(temp);
        const LXFileError read = reader.ReadHeader(check, check.m_header);
        const std::int64_t end = reader.PictureDataEnd();
        // The same difference of file size and data end tells UpdateView later that a view is
        // stored, so it must come out exact: data ending at 40,000,000 with a view of 3,960,000
        // bytes needs a file of 43,960,000. Width and height must also match the picture in
        // memory.
        if (read != LXFE_OK || end <= 0 || check.m_header.m_fileSize != end + viewBytes ||
            check.m_header.m_width != picture.m_header.m_width || check.m_header.m_height != picture.m_header.m_height)
            rc = LXFE_FILE_DATA;
    }
    // This is the only step that touches the original, and it comes after all checks.
    if (rc == LXFE_OK && !LXMoveFile(temp, path, true))
        rc = LXFE_FILE_OPEN;
    // One clean-up serves every failure since the header was written, a failed move included.
    if (rc != LXFE_OK)
        wxRemoveFile(temp);
    return rc;
}

// A picture of other origin carries no develop settings of ours (the reader gives it a zeroed
// record): its view is developed with neutral ones, a colour-filter picture in colour. Only the
// record in memory changes; the file is never written.
void NeutralDevelopSettings(const LXheader& header, PMTRS_STX& r)
{
    // Both gammas get the same value, as SanitizeDevelopSettings also does when it repairs a
    // record.
    r.fdGammaMntr = r.parGamma = 2.2;
    for (int k = 0; k < 3; ++k) {
        r.afdWhtPtResetRGB[k] = 1.0;
        for (int j = 0; j < 3; ++j)
            r.a2fdMatRGBmFromRGBf_Basic[k][j] = k == j ? 1.0 : 0.0;
    }
    // This is the usual matrix from linear sRGB to XYZ for D65 white. Its middle row gives the
    // luminance and sums to 1, so white keeps a luminance of 1.
    const double xyz[3][3] = {{0.4124, 0.3576, 0.1805}, {0.2126, 0.7152, 0.0722}, {0.0193, 0.1192, 0.9505}};
    std::memcpy(r.a2fdMatXYZcieFromRGBm, xyz, sizeof xyz);
    r.parDens = 2.5;
    r.parPush = 0.0;
    // The table is computed from the density and push just set, so those two assignments must come
    // first.
    ComputeToneLut(r.parDens, r.parPush, r.asiToneLut);
    SetColorSectors("Ln", r);
    // Three bytes are the two letters and their closing zero.
    std::memcpy(r.parColor, "Ln", 3);
    // Sensor size and crop are the whole picture at scale 1, so SetupViewImage works out a crop
    // that covers the whole view.
    r.siCntPxlsX = header.m_width;
    r.siCntPxlsY = header.m_height;
    r.xCropLen = header.m_width;
    r.yCropLen = header.m_height;
    r.xyScale = 1.0f;
    // The cast turns 32803 into -32733, the value it has in a signed 16-bit field. Clearing
    // siCameraMono keeps such a picture out of RenderView's grey case as long as diagBytes and
    // siDevelopMono are zero too.
    if (header.m_kind == static_cast<std::int16_t>(32803) && header.m_samplesPerPixel == 1) {
        r.siCameraMono = 0;
        UpdateUnitMosaic(r);
    }
}

// Rows of blue, green and red pixels from Adobe RGB (1998) (D65 white, its primaries, gamma
// 563/256) into sRGB, in place.
void AdobeRgbViewToSrgb(std::uint8_t* pixels, std::int64_t stride, int width, int height)
{
    // One transform for every thread (made once, without its cache, which is not shared safely).
    static void* const transform = [] {
        const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
        const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
        cmsToneCurve* gamma = cmsBuildGamma(nullptr, 563.0 / 256.0);
        // All three channels share one curve, so it is freed once below. The profile keeps its own
        // copy of the curve, and the finished transform needs neither profile, so all of them can
        // be released before the lambda returns.
        cmsToneCurve* curves[3] = {gamma, gamma, gamma};
        cmsHPROFILE adobe = gamma != nullptr ? cmsCreateRGBProfile(&d65, &primaries, curves) : nullptr;
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        cmsHTRANSFORM t = adobe != nullptr && srgb != nullptr
                              ? cmsCreateTransform(adobe, TYPE_BGR_8, srgb, TYPE_BGR_8, INTENT_RELATIVE_COLORIMETRIC,
                                                   cmsFLAGS_NOCACHE)
                              : nullptr;
        if (gamma != nullptr)
            cmsFreeToneCurve(gamma);
        if (adobe != nullptr)
            cmsCloseProfile(adobe);
        if (srgb != nullptr)
            cmsCloseProfile(srgb);
        return static_cast<void*>(t);
    }();
    // The static is set once per process. If the transform could not be made, null stays and every
    // later call throws as well; no new attempt is made.
    if (transform == nullptr || pixels == nullptr)
        throw std::runtime_error("Failed to create thumbnail");
    // Converting row by row leaves the padding at the row ends alone. Source and target may be the
    // same row because both formats take three bytes per pixel.
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = pixels + y * stride;
        cmsDoTransform(transform, row, row, static_cast<cmsUInt32Number>(width));
    }
}

// Maps the caller's view rectangle onto the display image's (ChangeZephView's last step).
void MapViewRectangle(const LXpicture& picture, LXimage& display, LXcropRect& rect)
{
    // The mapping is done in unturned coordinates: both rectangles are turned back, the caller's
    // is scaled to the preview size and pushed inside it, and the result is turned again for the
    // display and the caller.
    LXcropRect view = display.m_cropRect;
    rect.Unrotate();
    view.Unrotate();
    int w = 0, h = 0;
    UnturnedPreviewSize(picture, picture.m_header.m_orientation, w, h);
    view.m_fullWidth = static_cast<std::int16_t>(w);
    view.m_fullHeight = static_cast<std::int16_t>(h);
    // The factor converts from the size the caller's rectangle refers to: a full width of 1200 on
    // a view 600 wide gives 0.5, so x 400 and width 500 become 200 and 250. An unknown full size
    // leaves the values unscaled and avoids a division by zero.
    const double fx = rect.m_fullWidth > 0 ? static_cast<double>(w) / rect.m_fullWidth : 1.0;
    const double fy = rect.m_fullHeight > 0 ? static_cast<double>(h) / rect.m_fullHeight : 1.0;
    int x = static_cast<int>(rect.m_x * fx);
    int y = static_cast<int>(rect.m_y * fy);
    int width = static_cast<int>(rect.m_width * fx);
    int height = static_cast<int>(rect.m_height * fy);
    // The size is limited before the position, so w - width cannot be negative. A rectangle that
    // sticks out is then moved and keeps its size: in a view 600 wide, x 500 with width 250
    // becomes x 350.
    width = std::min(width, w);
    height = std::min(height, h);
    if (x + width > w)
        x = w - width;
    if (y + height > h)
        y = h - height;
    x = std::max(x, 0);
    y = std::max(y, 0);
    if (x + width > w)
        width = w - x;
    if (y + height > h)
        height = h - y;
    view.m_x = static_cast<std::int16_t>(x);
    view.m_y = static_cast<std::int16_t>(y);
    view.m_width = static_cast<std::int16_t>(width);
    view.m_height = static_cast<std::int16_t>(height);
    const PMTRS_STX* record = picture.m_header.m_params;
    // The turn comes from the record's siDevelopFlip here, not from the header, and is 0 without a
    // record. It must be set before Rotate is called.
    view.m_orientation = record != nullptr ? record->siDevelopFlip : 0;
    view.Rotate();
    // Display and caller receive the same rectangle, so what is marked in the window and what the
    // caller holds agree.
    display.m_cropRect = view;
    rect = view;
}

}  // namespace

// An empty result means that no reason is known: the extension contains neither "dng" nor "tif",
// or the reader names nothing. ReadHeader's code is not looked at, since the refusal text alone is
// the answer.
wxString LXViewRefusal(const wxString& path)
{
    const wxString extension = wxFileName(path).GetExt().Lower();
    if (!extension.Contains("dng") && !extension.Contains("tif"))
        return wxString();
    LXtiffReader reader(path);
    LXheader header;
    reader.ReadHeader(header);
    return wxString::FromUTF8(reader.Refusal());
}

// The reasons are tried from the most specific to the most general: the layout of a developed
// TIFF, the reader's own refusal, the compression, the sample size, and last the plain text for
// the code.
wxString LXWhyNotShown(const wxString& path, int code)
{
    const wxString extension = wxFileName(path).GetExt().Lower();
    const bool dng = extension.Contains("dng");
    const bool tiff = !dng && extension.Contains("tif");
    // A TIFF is shown as a developed picture: what its pixels hold that is not taken is named
    // whatever the reader's code (a bilevel picture fails its size check, a compressed one its
    // header read).
    if (tiff && code > 0) {
        const std::string layout = LXtiffFile().DevelopedLayoutRefusal(path);
        if (!layout.empty())
            return wxString::FromUTF8(layout);
    }
    if (code == LXFE_FILE_FORMAT || code == LXFE_COMPRESSION || code == LXFE_FILE_SIZE) {
        const wxString refusal = LXViewRefusal(path);
        if (!refusal.empty())
            return refusal;
        LXheader header;
        const LXFileError read = LXtiffReader(path).ReadHeader(header);
        // At least 1, because the bits per pixel are divided by it below: 48 bits with 3 samples
        // are reported as 16 bits each.
        const int spp = std::max<int>(header.m_samplesPerPixel, 1);
        // TIFF compression codes are unsigned 16-bit numbers; the cast keeps one above 32767
        // positive for the comparison and the name.
        const auto compression = static_cast<std::uint16_t>(header.m_compression);
        // LXFE_FILE_SIZE is left out because neither compression nor sample depth explains a wrong
        // file size; it falls through to the general text.
        if ((read == LXFE_OK || read == LXFE_FOREIGN_DNG) && code != LXFE_FILE_SIZE) {
            // In TIFF, compression 1 means uncompressed samples, so any other value is named as
            // the reason, as it is when the code itself says compression.
            if (code == LXFE_COMPRESSION || compression != 1)
                return wxString::FromUTF8("its samples are compressed with " + LXTiffCompressionName(compression, dng) +
                                          (dng ? " (the view shows uncompressed samples and tiles of lossless JPEG)"
                                               : " (the view shows uncompressed samples)"));
            return wxString::Format(
                "its pixels of %d sample%s of %d bits are not shown (the view shows 8- and "
                "16-bit grey and 8-bit colour)",
                spp, spp == 1 ? "" : "s", header.m_bitsPerPixel / spp);
        }
    }
    // A code without a text of its own still gives a message, such as "error 77".
    const wxString text = LXFileErrorText(static_cast<LXFileError>(code));
    return text.empty() ? wxString::Format("error %d", code) : text;
}

// ---------------------------------------------------------------------------------------------
// Geometry

LXstoredViewGeometry StoredViewGeometry(int width, int height, int side, bool grey)
{
    // The factor is the longer side divided by the wanted side, rounded up, so the reduced picture
    // does not exceed that side: 6000 x 4000 with side 1024 gives 7023 / 1024 = 6. A picture
    // smaller than the side keeps factor 1, and the outer maximum keeps it at 1 for an empty
    // picture too.
    LXstoredViewGeometry g;
    side = std::max(side, 1);
    g.factor = std::max((std::max(width, height) + side - 1) / side, 1);
    const LXpreviewGrid grid = PreviewGrid(width, height, g.factor);
    g.border = grid.border;
    g.width = grid.width;
    g.height = grid.height;
    // Two bytes for each sample, one sample for grey and three for colour: 1000 x 660 in colour
    // takes 3,960,000 bytes. The first cast makes the product 64 bits wide. UpdateView recognises
    // a stored view by this number alone, so a change to the geometry makes it treat the views
    // already in files as missing.
    g.bytes = static_cast<std::int64_t>(g.width) * g.height * (grey ? 2 : 6);
    return g;
}

// Gives the byte offset of unturned pixel column j, row i in the turned buffer as start + j *
// column + i * row. n and m are the unturned columns and rows, s is the byte stride of the turned
// buffer and p the bytes per pixel.
LXviewSteps MakeViewSteps(int orientation, int n, int m, std::int64_t s, int p)
{
    switch (orientation) {
    // With n = 3, m = 2, s = 8 and p = 3 this is start 16, column -8, row 3. Pixel (0, 0) lands at
    // the start of the last row and (2, 1) at 16 - 16 + 3 = 3, the second pixel of the first row:
    // a quarter turn counterclockwise.
    case 1: return {s * (n - 1), -s, p};
    // The clockwise quarter turn: the first source row fills the last column of the buffer from
    // its first row on.
    case 2: return {static_cast<std::int64_t>(p) * (m - 1), s, -p};
    // The half turn starts at the last pixel of the last row and walks backwards in both
    // directions.
    case 4: return {static_cast<std::int64_t>(p) * (n - 1) + s * (m - 1), -p, -s};
    default: return {0, p, s};
    }
}

// ---------------------------------------------------------------------------------------------
// Develop settings of raw pictures

bool SanitizeDevelopSettings(LXpicture& picture)
{
    // Repairs the record in place. False tells UpdateView to make the stored preview anew, because
    // colour, tone or crop were not as the record claimed; a replaced profile or tone file name
    // alone does not lead to false.
    PMTRS_STX* r = picture.m_header.m_params;
    if (r == nullptr)
        return false;
    // An empty pictProfile is set to "None" too, while the next two fields may stay empty. The
    // tests look only at the text of the name, not at whether such a file exists.
    if (!IsText(r->pictProfile, sizeof r->pictProfile, "None") && !Contains(r->pictProfile, sizeof r->pictProfile, ".icc") &&
        !Contains(r->pictProfile, sizeof r->pictProfile, ".icm"))
        SetText(r->pictProfile, sizeof r->pictProfile, "None");
    if (r->workProfile[0] != 0 && !IsText(r->workProfile, sizeof r->workProfile, "None") &&
        !Contains(r->workProfile, sizeof r->workProfile, ".icc") && !Contains(r->workProfile, sizeof r->workProfile, ".icm"))
        SetText(r->workProfile, sizeof r->workProfile, "None");
    if (r->toneFilename[0] != 0 && !IsText(r->toneFilename, sizeof r->toneFilename, "None") &&
        !Contains(r->toneFilename, sizeof r->toneFilename, ".amp"))
        SetText(r->toneFilename, sizeof r->toneFilename, "");

    bool standard = true;
    if (!IsStandardColorSetting(*r) || !IsStandardToneCurve(*r)) {
        standard = false;
        // Colour and tone are matched first, so the table is computed from the density and push
        // that the record holds afterwards.
        MatchColorSetting(*r);
        MatchToneCurveName(*r);
        ComputeToneLut(r->parDens, r->parPush, r->asiToneLut);
        r->parGamma = r->fdGammaMntr;
    }

    LXheader& h = picture.m_header;
    // Missing sensor sizes are filled from the header before the header is limited by them; in the
    // other order a zero would cut the picture to nothing. A header width of 6016 with a record of
    // 6000 ends as 6000.
    if (r->siCntPxlsX == 0)
        r->siCntPxlsX = h.m_width;
    if (r->siCntPxlsY == 0)
        r->siCntPxlsY = h.m_height;
    if (h.m_width > r->siCntPxlsX)
        h.m_width = r->siCntPxlsX;
    if (h.m_height > r->siCntPxlsY)
        h.m_height = r->siCntPxlsY;

    // The crop as read is kept, to tell at the end whether the corrections below changed it.
    const std::int16_t x = r->xCropOff, y = r->yCropOff, cw = r->xCropLen, ch = r->yCropLen;
    // A crop side under 64 pixels or longer than the sensor is widened to the whole sensor side.
    // Lengths are settled before offsets, so the offsets computed from them cannot become
    // negative.
    if (r->xCropLen < 64 || r->xCropLen > r->siCntPxlsX)
        r->xCropLen = r->siCntPxlsX;
    if (r->yCropLen < 64 || r->yCropLen > r->siCntPxlsY)
        r->yCropLen = r->siCntPxlsY;
    // The crop is moved back inside and keeps its length: on a sensor 6000 wide, offset 3000 with
    // length 4000 becomes offset 2000.
    if (r->xCropOff + r->xCropLen > r->siCntPxlsX)
        r->xCropOff = static_cast<std::int16_t>(r->siCntPxlsX - r->xCropLen);
    if (r->yCropOff + r->yCropLen > r->siCntPxlsY)
        r->yCropOff = static_cast<std::int16_t>(r->siCntPxlsY - r->yCropLen);
    const bool cropKept = x == r->xCropOff && y == r->yCropOff && cw == r->xCropLen && ch == r->yCropLen;
    return standard && cropKept;
}

// Returns true when the composed name came out unchanged. The comparison covers the whole field,
// so different bytes behind the closing zero count as a change as well.
bool RefreshZepSettings(PMTRS_STX& record)
{
    char before[sizeof record.parName];
    std::memcpy(before, record.parName, sizeof before);
    MatchColorSetting(record);
    ToneCurveFromDensity(record);
    ComposeParName(record);
    record.parFactory = 0;
    return std::memcmp(before, record.parName, sizeof before) == 0;
}

// ---------------------------------------------------------------------------------------------
// The view image

std::int32_t LXFile::SetupViewImage(LXpicture* picture, LXimage* image, const LXheader* header, LXcropRect* rect,
                                    bool padRows)
{
    if (picture == nullptr || image == nullptr || header == nullptr)
        return kLXmemoryError;
    // The view rectangle: the picture's crop in view pixels, turned by the orientation.
    int w = 0, h = 0;
    UnturnedPreviewSize(*picture, header->m_orientation, w, h);
    LXcropRect view{};
    view.m_width = static_cast<std::int16_t>(w);
    view.m_height = static_cast<std::int16_t>(h);
    if (const PMTRS_STX* r = picture->m_header.m_params; r != nullptr && w > 0 && h > 0) {
        // Picture pixels per view pixel: a picture 6000 wide on a view 1000 wide gives 6, so a
        // crop offset of 1200 becomes 200 and a length of 3000 at scale 1 becomes 500.
        const double sx = static_cast<double>(picture->m_header.m_width) / w;
        const double sy = static_cast<double>(picture->m_header.m_height) / h;
        view.m_x = static_cast<std::int16_t>(r->xCropOff / sx);
        view.m_y = static_cast<std::int16_t>(r->yCropOff / sy);
        view.m_width = static_cast<std::int16_t>(r->xCropLen * r->xyScale / sx);
        view.m_height = static_cast<std::int16_t>(r->yCropLen * r->xyScale / sy);
        // A crop so small that it rounds to nothing shows the whole side instead of an empty view.
        if (view.m_width == 0)
            view.m_width = static_cast<std::int16_t>(w);
        if (view.m_height == 0)
            view.m_height = static_cast<std::int16_t>(h);
    }
    view.m_fullWidth = static_cast<std::int16_t>(w);
    view.m_fullHeight = static_cast<std::int16_t>(h);
    view.m_orientation = static_cast<std::uint16_t>(header->m_orientation);
    view.Rotate();
    // rect works both ways. One with x of at least 0 and a width of at least 10 is the caller's
    // choice and replaces the computed crop; any other is filled with that crop. It is read after
    // Rotate, so its coordinates are those of the turned view.
    if (rect != nullptr) {
        if (rect->m_x >= 0 && rect->m_width >= 10)
            view = *rect;
        else
            *rect = view;
    }
    // SetupDisplay works on a copy, so m_cropRect below receives the rectangle as chosen here,
    // whatever is done to the copy.
    LXcropRect keep = view;
    const std::int32_t rc = image->SetupDisplay(*header, &keep, padRows);
    image->m_orientation = header->m_orientation;
    if (rc != 0)
        return rc;
    image->m_cropRect = view;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Raw pictures

int LXFile::DevelopCachedPreview(LXimage& display, const LXpicture& picture, const LXimage& preview,
                                 const PMTRS_STX& record)
{
    // The shared pointer keeps the tables alive until the drawing is done, even if the cache lets
    // go of them meanwhile.
    const std::shared_ptr<const LXlutBlock> luts = m_lutCache.Tables(record);
    if (!luts)
        return -1;
    return DevelopPreviewWith(display, picture, preview, record, *luts, m_views.separation, m_rowRunner);
}

// Returns the code of the first step that fails. Trouble with storing the view in the file is only
// logged, since the display image is complete by then. full is filled only when the preview has to
// be made anew.
LXFileError LXFile::UpdateView(LXpicture* picture, LXimage* preview, LXimage* display, LXimage* full,
                               LXcropRect* rect, int backMode)
{
    if (picture == nullptr || preview == nullptr || display == nullptr || full == nullptr)
        return LXFE_FILE_BUFFER;
    const wxString path = PicturePath(*picture);

    LXtiffReader reader(path);
    // Cleared before reading, so that the tests below speak of this file; a flag left from an
    // earlier read could mark another origin's picture as one to be written back.
    picture->m_header.m_hasParams = 0;
    LXFileError rc = reader.ReadHeader(*picture, picture->m_header);
    bool rebuild = false;
    if (rc == LXFE_OK) {
        if (!SanitizeDevelopSettings(*picture))
            rebuild = true;
    } else if (rc == LXFE_FOREIGN_DNG) {
        // For this function a DNG of other origin is not an error, but its preview is always made
        // from the samples.
        rebuild = true;
        rc = LXFE_OK;
    } else {
        return rc;
    }
    LXheader& header = picture->m_header;
    PMTRS_STX* record = header.m_params;
    if (record == nullptr)
        return LXFE_FILE_ZEPH;
    // Only a file that carries this system's records is ever written back; any other keeps its
    // bytes, and its view is made anew each time it is shown. A DNG of other origin comes with
    // the develop settings of its own colour tags; another raw file without a record of ours
    // is developed with neutral ones.
    const bool ours = header.m_hasParams != 0 && reader.PictureDataEnd() > 0;
    if (header.m_hasParams == 0 && !reader.ForeignColour())
        NeutralDevelopSettings(header, *record);
    if (reader.ForeignColour()) {
        // The tools of the shown picture take its sensor to be the whole picture.
        record->siCntPxlsX = header.m_width;
        record->siCntPxlsY = header.m_height;
    }

    const bool grey = IsPreviewMono(*record);
    // backMode only exchanges one nonzero mode for another; a record with diagBytes 0 is not
    // switched on by it.
    if (record->diagBytes != 0 && backMode != 0)
        record->diagBytes = static_cast<std::uint8_t>(backMode);
    if (wxFileName(path).GetExt().Lower() == "zep")
        RefreshZepSettings(*record);

    // The stored preview mosaic: right behind the picture data, exactly the preview's size.
    const LXstoredViewGeometry g = StoredViewGeometry(header.m_width, header.m_height, m_previewSide, grey);
    // InitFromPicture is handed nothing but the picture, so the reduced sizes must be in it before
    // that call.
    picture->m_reducedWidth = static_cast<std::int16_t>(g.width);
    picture->m_reducedHeight = static_cast<std::int16_t>(g.height);
    picture->m_reducedBytes = static_cast<std::int32_t>(g.bytes);
    preview->InitFromPicture(*picture);
    preview->m_samplesPerPixel = static_cast<std::int16_t>(grey ? 1 : 3);
    const std::int64_t dataEnd = reader.PictureDataEnd();
    // Whatever lies behind the picture data counts as the stored view: a file of 43,960,000 bytes
    // with data ending at 40,000,000 has 3,960,000, which fits a colour view of 1000 x 660. An
    // unknown data end gives -1, which no positive size equals.
    const std::int64_t stored = dataEnd > 0 ? static_cast<std::int64_t>(header.m_fileSize) - dataEnd : -1;

    bool write = false;
    // Size is the only test of the stored bytes; their contents are not examined. Changed settings
    // therefore need the rebuild flag, and the last condition keeps an empty view from matching
    // zero stored bytes.
    if (stored != g.bytes || rebuild || g.bytes <= 0) {
        // A picture whose samples the reader does not take is refused before its buffer is made.
        if (const LXFileError layout = reader.SampleLayoutCode())
            return layout;
        // The hold is taken before the large buffer is made, at two bytes per sample: 6000 x 4000
        // with one sample holds 48,000,000. UpdateView gives it back on no path;
        // ReleaseWholePicture does that.
        HoldWholePicture(static_cast<std::uint64_t>(std::max<int>(header.m_width, 0)) *
                         static_cast<std::uint64_t>(std::max<int>(header.m_height, 0)) *
                         static_cast<std::uint64_t>(std::max<int>(header.m_samplesPerPixel, 1)) * 2);
        if (const std::int32_t m = full->SetupFromHeader(header, false, true))
            return m;
        NameImage(*full, picture->m_path);
        if (header.m_settingsSize == 0)
            record->sixteenbits = 0;
        if ((rc = reader.ReadPicture(*picture, *full)) != LXFE_OK)
            return rc;
        // Both ways reduce by g.factor, the factor from which the preview's size and the stored
        // byte count were worked out, so the result fits them.
        const int m = header.m_samplesPerPixel >= 3 ? MakePreviewRgb(*full, *picture, *preview, g.factor)
                                                     : MakePreviewMosaic(*full, *picture, *preview, g.factor);
        if (m != 0)
            return static_cast<LXFileError>(m);
        // Set only after a new preview was made, so showing a picture with a usable stored view
        // never rewrites its file.
        write = ours;
    } else if (!preview->m_colourPixels || !ReadBlock(path, dataEnd, preview->m_colourPixels, static_cast<std::size_t>(g.bytes))) {
        return LXFE_PICTURE_READ;
    }

    LXheader viewHeader;
    picture->SetupPreview(viewHeader, grey, m_greyView, m_previewSide);
    if (const std::int32_t m = SetupViewImage(picture, display, &viewHeader, rect, true))
        return m;
    NameImage(*display, picture->m_path);
    int result = DevelopCachedPreview(*display, *picture, *preview, *record);
    if (result == 0)
        result = ReadToneFile(picture, *display, m_toneFolder);
    if (result == 0)
        result = MakeThumbnail(*picture, *display, m_thumbSide);
    // Done whatever the result, so the display image has its bitmap description even when
    // developing or the thumbnail failed.
    DescribeView(*display, m_greyView != 0 || grey);
    if (result != 0)
        return static_cast<LXFileError>(result);

    if (write) {
        const LXFileError w = RewriteWithView(*picture, *full, preview->m_colourPixels, g.bytes);
        // After a successful rewrite the header is read again, because the file size and data
        // positions in memory still describe the replaced file.
        if (w != LXFE_OK)
            wxLogWarning("The view of \"%s\" could not be stored in the file (code %d); it is shown all the same",
                         path, static_cast<int>(w));
        else if (LXtiffReader again(path); again.ReadHeader(*picture, picture->m_header) != LXFE_OK)
            wxLogWarning("The rewritten file \"%s\" could not be read back", path);
    }
    return LXFE_OK;
}

// An LXFile has at most one hold at a time: a second call before the release does nothing, even
// for a larger picture.
void LXFile::HoldWholePicture(std::uint64_t bytes)
{
    if (m_wholeGate == nullptr || m_wholeHeld != 0)
        return;
    // At least 1, because m_wholeHeld uses 0 for "no hold"; an entry of 0 bytes would never be
    // taken back.
    bytes = std::max<std::uint64_t>(bytes, 1);
    m_wholeGate->Enter(bytes);
    m_wholeHeld = bytes;
}

void LXFile::ReleaseWholePicture()
{
    if (m_wholeGate == nullptr || m_wholeHeld == 0)
        return;
    // The remembered amount is returned, not one computed anew, so Enter and Leave balance even if
    // the picture has changed since. Setting it to 0 lets a second release do nothing.
    m_wholeGate->Leave(m_wholeHeld);
    m_wholeHeld = 0;
}

// Redraws from the preview in picture->m_display without reading the header or the samples again,
// so changed settings in the record show at once. UpdateView's repairs of the record are not
// repeated here.
int LXFile::RenderView(LXpicture* picture, LXcropRect* rect)
{
    if (picture == nullptr || m_views.display == nullptr)
        return -1;
    PMTRS_STX* record = picture->m_header.m_params;
    if (record == nullptr)
        return LXFE_FILE_ZEPH;
    const bool grey = record->siCameraMono != 0 || record->diagBytes != 0 || record->siDevelopMono != 0;

    LXheader viewHeader;
    picture->SetupPreview(viewHeader, grey, m_greyView, m_previewSide);
    std::memcpy(&viewHeader.m_exif, &picture->m_header.m_exif, sizeof viewHeader.m_exif);
    std::memcpy(viewHeader.m_make, picture->m_header.m_make, sizeof viewHeader.m_make);
    std::memcpy(viewHeader.m_model, picture->m_header.m_model, sizeof viewHeader.m_model);

    LXimage view;
    if (SetupViewImage(picture, &view, &viewHeader, rect, true) != 0 || view.m_width <= 0 || view.m_height <= 0)
        return -1;
    NameImage(view, picture->m_path);
    int result = DevelopCachedPreview(view, *picture, picture->m_display, *record);
    if (result == 0)
        result = ReadToneFile(picture, view, m_toneFolder);
    if (result == 0)
        result = MakeThumbnail(*picture, view, m_thumbSide);
    DescribeView(view, m_greyView != 0 || grey);
    // The view is built in a local image and exchanged at the end, so the early returns above
    // leave the displayed one as it was. The exchange takes place even when a later step failed;
    // the old image goes away with the local variable.
    LXimage::Swap(view, *m_views.display);
    return result;
}

// Shows the developed picture named by m_linkedPath in place of the picture itself. The header of
// the picture is read first, but if that fails the linked file is still tried.
LXFileError LXFile::ReadLinked(LXpicture* picture, LXimage* display, LXcropRect* rect, bool padRows)
{
    if (picture == nullptr || display == nullptr)
        return LXFE_FILE_BUFFER;
    LXtiffFile older;
    const LXFileError first = older.ReadHeader(*picture, picture->m_header);
    const wxString linked = LXLoadNarrow(picture->m_linkedPath);
    if (linked.empty() || !wxFileName::FileExists(linked))
        return LXFE_FILE_OPEN;
    LXpicture developed;
    if (!LXNamePicture(developed, linked))
        return LXFE_FILE_OPEN;
    LXtiffFile reader;
    if (const LXFileError rc = reader.ReadHeader(developed, developed.m_header))
        return rc;
    LXheader& h = developed.m_header;
    if (first == LXFE_OK) {
        // The display is filled with the developed picture at its full size, so that size becomes
        // the preview size from which SetupViewImage works out its rectangle.
        picture->m_previewWidth = h.m_width;
        picture->m_previewHeight = h.m_height;
    }
    if (const std::int32_t m = SetupViewImage(picture, display, &h, rect, padRows))
        return m;
    NameImage(*display, picture->m_linkedPath);
    return reader.ReadDevelopedPicture(h, *display, false);
}

// ---------------------------------------------------------------------------------------------
// Developed pictures

void LXpicture::MakeView(LXimage& source, LXimage& view, LXcropRect* viewRect, std::int16_t side,
                         std::int16_t greyView, std::int16_t thumbSide, LXLabToRgb labToRgb)
{
    // Failures in this method are thrown as std::runtime_error, not returned. The conversion
    // changes source while m_kind stays 8, so a second call with the same source would convert it
    // again.
    if (m_header.m_kind == 8) {
        // A LAB picture is shown as Adobe RGB (its pixels converted in place of the LAB ones).
        if (labToRgb == nullptr)
            throw std::runtime_error("Failed to convert LAB file: no converter");
        labToRgb(source);
    }
    const PMTRS_STX* record = m_header.m_params;
    LXheader viewHeader;
    // k is the sampling step: with k = 4, view pixel (10, 5) is taken from source pixel (40, 20).
    // No averaging is done. (n - 1) * k must stay below the source width and (m - 1) * k below its
    // height.
    const int k = SetupPreview(viewHeader, record != nullptr && record->siCameraMono != 0, greyView, side);
    std::memcpy(&viewHeader.m_exif, &m_header.m_exif, sizeof viewHeader.m_exif);
    std::memcpy(viewHeader.m_make, m_header.m_make, sizeof viewHeader.m_make);
    std::memcpy(viewHeader.m_model, m_header.m_model, sizeof viewHeader.m_model);
    LXcropRect unused{-1, -1, 0, 0, 0, 0, 0};
    if (view.SetupDisplay(viewHeader, viewRect != nullptr ? viewRect : &unused, true) != 0 || view.m_height <= 0 ||
        view.m_colourPixels == nullptr)
        throw std::runtime_error("Failed to allocate view memory");
    view.m_orientation = m_header.m_orientation;

    const int orientation = m_header.m_orientation;
    const bool turned = orientation == 1 || orientation == 2;
    // The loops below run in the source's order, so the columns and rows are the unturned ones: a
    // turned view 400 wide and 600 high gives n = 600 and m = 400.
    const int n = turned ? view.m_height : view.m_width;
    const int m = turned ? view.m_width : view.m_height;
    // Dividing the buffer size by the rows gives the stride with its padding. The height was
    // checked to be positive just above.
    const std::int64_t colourStride = view.m_colourBytes / view.m_height;
    const LXviewSteps colour = MakeViewSteps(orientation, n, m, colourStride, 3);

    const int spp = source.m_samplesPerPixel;
    const int height = std::max<int>(source.m_height, 1);
    if (spp == 1) {
        const std::int64_t greyStride = view.m_pixelBytes / view.m_height;
        const LXviewSteps grey = MakeViewSteps(orientation, n, m, greyStride, 1);
        const int bytes = std::max<int>(source.m_bytesPerSample, 1);
        const std::uint8_t* samples = source.m_pixels;
        const std::int64_t sourceRow = source.m_pixelBytes / height;
        if (samples == nullptr || sourceRow < static_cast<std::int64_t>(source.m_width) * bytes)
            throw std::runtime_error("Unsupported number of channels: 0");
        const std::int64_t rowStep = sourceRow * k;  // rows of odd byte length too
        // The high byte of a 16-bit sample (little-endian in memory), the byte of an 8-bit one.
        const int high = bytes == 2 ? 1 : 0;
        for (int i = 0; i < m; ++i) {
            const std::uint8_t* row = samples + i * rowStep;
            for (int j = 0; j < n; ++j) {
                // With k = 4 and 2 bytes per sample, column 10 is read at byte 10 * 4 * 2 + 1 =
                // 81; a sample of 0xABCD gives 0xAB.
                const std::uint8_t v = row[static_cast<std::int64_t>(j) * k * bytes + high];
                std::uint8_t* c = view.m_colourPixels + colour.start + j * colour.column + i * colour.row;
                c[0] = c[1] = c[2] = v;
                view.m_pixels[grey.start + j * grey.column + i * grey.row] = v;
            }
        }
    } else if (spp == 3) {
        const LXviewSteps grey = MakeViewSteps(orientation, n, m, view.m_pixelBytes / view.m_height, 1);
        const std::uint8_t* pixels = source.m_colourPixels;
        const std::int64_t sourceRow = source.m_colourBytes / height;
        if (pixels == nullptr || sourceRow < static_cast<std::int64_t>(source.m_width) * 3)
            throw std::runtime_error("Unsupported number of channels: 3");
        const std::int64_t rowStep = sourceRow * k;  // rows of odd byte length too
        for (int i = 0; i < m; ++i) {
            const std::uint8_t* row = pixels + i * rowStep;
            for (int j = 0; j < n; ++j) {
                const std::uint8_t* s = row + static_cast<std::int64_t>(j) * k * 3;
                std::uint8_t* c = view.m_colourPixels + colour.start + j * colour.column + i * colour.row;
                // The bytes are blue, green, red, which is why the weights below apply 0.59 to
                // s[1] and 0.3 to s[2]. Blue 50, green 100, red 200 give 59 + 60 + 5.5 = 124.5,
                // stored as 124.
                c[0] = s[0];
                c[1] = s[1];
                c[2] = s[2];
                // The grey buffer holds the luminance, which the readout shows as the level.
                view.m_pixels[grey.start + j * grey.column + i * grey.row] =
                    static_cast<std::uint8_t>(0.59 * s[1] + 0.3 * s[2] + 0.11 * s[0]);
            }
        }
    } else {
        throw std::runtime_error(fmt::format("Unsupported number of channels: {}", spp));
    }
    view.SetupBitmapInfo(view.m_bits != 24);
    int thumbnail = 0;
    if (m_header.m_kind == 8) {
        // The view of a LAB picture holds Adobe RGB, which its painter draws from; thumbnails
        // are drawn as sRGB, so the thumbnail is cut from the view's colours in sRGB.
        const std::vector<std::uint8_t> adobe(view.m_colourPixels, view.m_colourPixels + view.m_colourBytes);
        AdobeRgbViewToSrgb(view.m_colourPixels, colourStride, view.m_width, view.m_height);
        thumbnail = MakeThumbnail(*this, view, thumbSide);
        // The colours are put back before the thumbnail's result is tested, so a failed thumbnail
        // does not leave sRGB values in the view.
        std::memcpy(view.m_colourPixels, adobe.data(), adobe.size());
    } else {
        thumbnail = MakeThumbnail(*this, view, thumbSide);
    }
    if (thumbnail != 0)
        throw std::runtime_error("Failed to create thumbnail");
}

void LXpicture::MakeView(LXimage& source, LXimage& view, const LXViewImages& images)
{
    MakeView(source, view, images.geometry, images.side, images.greyView, images.thumbSide, images.labToRgb);
}

void LXpicture::ShowView(LXimage& source, const LXViewImages& images)
{
    if (images.develop == nullptr || images.display == nullptr)
        throw std::runtime_error("No display images");
    LXimage view;
    // If MakeView throws, neither exchange below has happened and the shown images stay. After
    // success the caller's source holds the former develop image.
    MakeView(source, view, images);
    LXimage::Swap(source, *images.develop);
    LXimage::Swap(view, *images.display);
}

// ---------------------------------------------------------------------------------------------
// The current picture's view

int LXFile::ChangeZephView(LXpicture* picture, LXcropRect* rect)
{
    if (picture == nullptr || m_views.display == nullptr || m_views.develop == nullptr || m_views.preview == nullptr)
        return LXFE_FILE_BUFFER;
    const LXViewImages& images = m_views;
    // The caller's rectangle is mapped onto the view only when it holds one (the view fills a
    // rectangle that does not).
    const bool mapRect = rect != nullptr && rect->m_x >= 0 && rect->m_width > 9;
    int result = 0;
    if (picture->IsRawOrFlattenedTiff()) {
        // A name in m_display marks a preview that is already loaded. Its redraw returns directly,
        // without the rectangle mapping at the end.
        if (picture->m_display.m_name[0] != 0)
            return RenderView(picture, rect);
        LXimage full;
        result = UpdateView(picture, images.preview, images.display, &full, rect, images.backMode);
        if (result > 0) {
            wxLogError("\"%s\" cannot be shown: %s.", PicturePath(*picture),
                       LXWhyNotShown(PicturePath(*picture), result));
            return result;
        }
    } else if (picture->IsPlainTiff()) {
        LXimage source;
        if (const LXFileError rc = ReadDeveloped(picture, &source, false)) {
            wxLogError("\"%s\" cannot be shown: %s.", PicturePath(*picture),
                       LXWhyNotShown(PicturePath(*picture), rc));
            return rc;
        }
        // Shown in sRGB whatever profile its file carries; a profile that cannot be used is told.
        // A LAB picture's pixels are colours of their own (MakeView converts them).
        const std::string profile = picture->m_header.m_kind == 8 ? std::string() : LXPictureToSrgb(*picture, source);
        if (!profile.empty())
            wxLogWarning("The colours of \"%s\" are shown as sRGB: %s.", PicturePath(*picture),
                         wxString::FromUTF8(profile));
        LXimage view;
        // MakeView reports by exception; it becomes a log entry and -1 here, and the images on
        // display are untouched because the exchanges come after it.
        try {
            picture->MakeView(source, view, images);
        } catch (const std::exception& e) {
            wxLogError("Error updating overview: %s", e.what());
            return -1;
        }
        LXimage::Swap(source, *images.develop);
        LXimage::Swap(view, *images.display);
    } else {
        wxLogError("Image file \"%s\" uses unsupported format.", PicturePath(*picture));
        return -1;
    }
    // mapRect was settled before the view was made: on the raw path SetupViewImage may have filled
    // rect since, and testing it now would take that for a rectangle of the caller's. The mapping
    // starts from the display's m_cropRect, so the display image must be in place first.
    if (mapRect && result == 0)
        MapViewRectangle(*picture, *images.display, *rect);
    return result;
}
