/*
 * Turns a camera record, and the stored shutter and lens preferences, into arrays of text lines
 * for display. Each report starts with an empty wxArrayString and appends from top to bottom, so
 * the order of the Add calls is the order on the page and an empty string makes a separator line.
 * The camera report also parses the version text and copies the head record's calibration tables
 * into local arrays before printing them. Nothing is kept between calls, so the reports can be
 * built in any order.
 */
#include "ui/dialogs/lxBackReports.h"

#include <algorithm>
#include <cstdio>

#include "engine/app/LXPrefsBlocks.h"
#include "engine/capture/CameraRecord.h"
#include "ground/platform/LXNarrowText.h"

namespace {

// Any non-zero byte counts as set, so 1 and 255 both give "Yes".
const char* YesNo(std::uint8_t flag)
{
    return flag != 0 ? "Yes" : "No";
}

// Taking the field as an array reference keeps its size N in the type, so LXLoadNarrow receives
// the array itself and not a bare pointer.
template <std::size_t N>
wxString Text(const char (&field)[N])
{
    return LXLoadNarrow(field);
}

// Adds a block of four lines. "Device MAJ#:" has 12 characters, so the padding to 17 adds 5
// blanks; a label of more than 11 characters would push its DATE value out of the column.
void AddVersion(wxArrayString& lines, const char* label, const CameraVersionText& v)
{
    // The labels are padded so that every value starts in the same column.
    lines.Add(wxString::Format("%-17s%d", wxString(label) + " MAJ#:", v.major));
    lines.Add(wxString::Format("%-17s%d", wxString(label) + " MIN#:", v.minor));
    lines.Add(wxString::Format("%-17s%s", wxString(label) + " VER:", Text(v.text)));
    lines.Add(wxString::Format("%-17s%s", wxString(label) + " DATE:", Text(v.date)));
}

}  // namespace

// "2.05" gives 2 and 5, since the minor part is read as a number and loses its leading zero; "7"
// gives 7 and 0, and text without a leading number gives 0 and 0. The text must not be null.
void LXSplitVersionText(const char* text, int& major, int& minor)
{
    major = 0;
    minor = 0;
    int a = 0, b = 0;
    char field[41] = {};
    // The precision stops the read after 40 characters, so a field that fills its array without a
    // terminator is not overrun, and the 41st byte holds the terminator sscanf needs.
    std::snprintf(field, sizeof field, "%.40s", text);
    // The result is the count of numbers read, or negative for an empty text, so each output is
    // replaced only when its own number was found.
    const int n = std::sscanf(field, "%d.%d", &a, &b);
    if (n >= 1)
        major = a;
    if (n >= 2)
        minor = b;
}

wxArrayString LXCameraStatusLines(const CameraRecord& r)
{
    wxArrayString lines;
    // The braces in int{...} refuse a narrowing conversion: if a record field is ever made wider
    // than int, these lines stop compiling instead of printing a cut value for %d.
    lines.Add(wxString::Format("Camera Error:      %d", int{r.openStatus}));
    lines.Add(wxString::Format("Camera Type:       %s", Text(r.modelName)));
    lines.Add(wxString::Format("Camera Subtype:    %s", Text(r.subtypeName)));
    lines.Add(wxString::Format("Camera Make :      %s", Text(r.make)));
    lines.Add(wxString::Format("Camera Model :     %s", Text(r.model)));
    lines.Add(wxString::Format("Camera SN:         %s", Text(r.serial)));
    lines.Add(wxString());
    lines.Add(wxString::Format("Camera X Pixels:   %d", int{r.width}));
    lines.Add(wxString::Format("Camera Y Pixels:   %d", int{r.height}));
    lines.Add(wxString::Format("Camera X Large:    %d", int{r.largeWidth}));
    lines.Add(wxString::Format("Camera Y Large:    %d", int{r.largeHeight}));
    lines.Add(wxString::Format("Camera X Taps:     %d", int{r.tapsX}));
    lines.Add(wxString::Format("Camera Y Taps:     %d", int{r.tapsY}));
    lines.Add(wxString());
    int major = 0, minor = 0;
    LXSplitVersionText(r.versionText, major, minor);
    lines.Add(wxString::Format("Camera MAJ#:       %d", major));
    lines.Add(wxString::Format("Camera MIN#:       %d", minor));
    lines.Add(wxString::Format("Camera VER:        %s", Text(r.infoText)));
    lines.Add(wxString::Format("Camera DATE:       %s", Text(r.dateText)));
    lines.Add(wxString());

    // One row per capability: the padded label, the flag's value and the constant's name printed
    // beside it. A new flag needs only a row here, with its label padded to the same 25
    // characters.
    const struct {
        const char* label;
        std::uint8_t flag;
        const char* name;
    } flags[] = {
        {"Flag AutoShutter:        ", r.flagAutoShutter, "ZPDEV_CAMERA_FLAG_AUTOSHUTTER"},
        {"Flag Internal Shutter:   ", r.flagInternalAutoShutter, "ZPDEV_CAMERA_FLAG_INTERNAL_AUTOSHUTTER"},
        {"Flag Electronic Shutter: ", r.flagElecShutter, "ZPDEV_CAMERA_FLAG_ELECSHUTTER"},
        {"Flag Fullframe:          ", r.flagFullFrame, "ZPDEV_CAMERA_FLAG_FULL_FRAME"},
        {"Flag Interline:          ", r.flagInterline, "ZPDEV_CAMERA_FLAG_INTERLINE"},
        {"Flag Live Focus:         ", r.flagLiveFocus, "ZPDEV_CAMERA_FLAG_LIVE_FOCUS"},
        {"Flag Flaws:              ", r.flagFlawData, "ZPDEV_CAMERA_FLAG_FLAW_DATA"},
        {"Flag Matrix:             ", r.flagMatrixData, "ZPDEV_CAMERA_FLAG_XMATRIX_DATA"},
        {"Flag Bayer:              ", r.flagBayerData, "ZPDEV_CAMERA_FLAG_BAYER_DATA"},
        {"Flag Dark Average:       ", r.flagAvgDarkData, "ZPDEV_CAMERA_FLAG_AVG_DARK_DATA"},
        {"Flag Gain:               ", r.flagTapGainsData, "ZPDEV_CAMERA_FLAG_TAP_GAINS_DATA"},
    };
    for (const auto& f : flags)
        lines.Add(wxString::Format("%s%-3s %s", f.label, YesNo(f.flag), f.name));

    // Only the loop uses the limited count; the lines below print the stored one. A count of 20
    // shows "20" followed by 16 values, and -1 shows "-1", "Non-programmable" and no values.
    const int isoCount = std::clamp<int>(r.isoCount, 0, 16);
    lines.Add(r.isoCount > 0 ? "ISO:                     Programmable" : "ISO:                     Non-programmable");
    lines.Add(wxString::Format("ISO values:              %d", int{r.isoCount}));
    for (int i = 0; i < isoCount; ++i)
        lines.Add(wxString::Format("ISO value                - %d", int{r.isoValues[i]}));
    // Limited like the ISO count. Modes are numbered from 0, as they are indexed in binH and binV,
    // while the flaws further down are numbered from 1.
    const int modes = std::clamp<int>(r.binCount, 0, 16);
    lines.Add(wxString::Format("Binning modes:           %d", int{r.binCount}));
    for (int i = 0; i < modes; ++i)
        lines.Add(wxString::Format("Mode - H, V:             %d - %d,%d", i, int{r.binH[i]}, int{r.binV[i]}));
    lines.Add(wxString());
    // These repeat flags from the table above; they come from the camera record's own flags, not
    // from the head record printed next.
    lines.Add(wxString::Format("Camera Head Bayer:       %s", YesNo(r.flagBayerData)));
    lines.Add(wxString::Format("Camera Head Dark:        %s", YesNo(r.flagAvgDarkData)));
    lines.Add(wxString::Format("Camera Head Matrix:      %s", YesNo(r.flagMatrixData)));
    lines.Add(wxString::Format("Camera Head Gains:       %s", YesNo(r.flagTapGainsData)));
    lines.Add(wxString::Format("Camera Head Flaws:       %s", YesNo(r.flagFlawData)));
    lines.Add(wxString());

    const PMTRS_STX& h = r.headRecord;
    // The bytes are copied into plain 32-bit cells, row by row, so the printing does not depend on
    // the element type of the record's field. The field must hold at least the 16 bytes of the
    // local array; the matrix and the gains below follow the same rule with 72 and 8 bytes.
    std::int32_t cells[2][2];
    std::memcpy(cells, h.a2ptypeUnitMosaic, sizeof cells);
    lines.Add(wxString::Format("Offset Bayer:           %2d %2d ", int{h.siXOfstMosaic}, int{h.siYOfstMosaic}));
    lines.Add(wxString::Format("Unit   Bayer:           %2d %2d %2d %2d", cells[0][0], cells[0][1], cells[1][0], cells[1][1]));
    lines.Add(wxString::Format("Average dark:            %d", int{h.siLit4095LvlDark}));
    double matrix[3][3];
    std::memcpy(matrix, h.a2fdMatRGBmFromRGBf_Basic, sizeof matrix);
    for (int row = 0; row < 3; ++row)
        lines.Add(wxString::Format("Matrix line %d:       %14.8f %14.8f %14.8f", row + 1, matrix[row][0], matrix[row][1],
                                   matrix[row][2]));
    // Only the first two floats of afHeadParam are shown; they are widened to double for %g.
    float gains[2];
    std::memcpy(gains, h.afHeadParam, sizeof gains);
    lines.Add(wxString::Format("Gains per tap:      %6g %6g", double{gains[0]}, double{gains[1]}));
    lines.Add(wxString());
    const int flaws = std::clamp<int>(h.siCntFlaws, 0, kPmtrsMaxFlaws);
    lines.Add(wxString::Format("Number of flaws:    %d", int{h.siCntFlaws}));
    // Each line gives the type, then the begin point as X and Y, then the end point as X and Y.
    // Entry 0 is shown as flaw 1.
    for (int k = 0; k < flaws; ++k)
        lines.Add(wxString::Format("Flaw %2d:           %2d %6d %6d %6d %6d", k + 1, int{h.asiFlawType[k]},
                                   int{h.asiFlawXBeg[k]}, int{h.asiFlawYBeg[k]}, int{h.asiFlawXEnd[k]},
                                   int{h.asiFlawYEnd[k]}));
    return lines;
}

// Seven identity lines come first, then three version blocks of four lines each, with a blank line
// before each block.
wxArrayString LXInterfaceStatusLines(const CameraRecord& r)
{
    wxArrayString lines;
    lines.Add(wxString::Format("Device Error:    %d", int{r.deviceStatus}));
    lines.Add(wxString::Format("Device Number:   %d", int{r.deviceHandle}));
    lines.Add(wxString::Format("Device Type:     %s", Text(r.boxName)));
    lines.Add(wxString::Format("Device Subtype:  %s", Text(r.deviceTypeName)));
    // Unlike the braces used elsewhere, this cast accepts a conversion that changes the value.
    lines.Add(wxString::Format("Device Flags:    %d", static_cast<int>(r.cameraFlags)));
    lines.Add(wxString::Format("Device Name :    %s", Text(r.deviceText)));
    lines.Add(wxString::Format("Device SN:       %s", Text(r.deviceSerial)));
    lines.Add(wxString());
    // The device-list entry carries the driver's version first and the device's second.
    AddVersion(lines, "Device", r.deviceGroup[1]);
    lines.Add(wxString());
    AddVersion(lines, "Driver", r.deviceGroup[0]);
    lines.Add(wxString());
    AddVersion(lines, "Library", r.libraryVersion);
    return lines;
}

// Reads only the preferences and asks no device, so the lines show what was last stored there.
wxArrayString LXShutterLensLines(const lxStatePrefs& p)
{
    wxArrayString lines;
    // The locals give the values the types that %g, %u and %ld expect, whatever width the
    // preference fields have.
    const double minF = p.m_lensMinF, maxF = p.m_lensMaxF, focal = p.m_lensFocal;
    const unsigned irisMin = p.m_irisMin, irisMax = p.m_irisMax;
    const long count = p.shutterCount;
    lines.Add(wxString::Format("Shutter Name:       %s", Text(p.m_shutterName)));
    lines.Add(wxString::Format("Shutter Serial#:    %s", Text(p.m_shutterSerial)));
    lines.Add(wxString::Format("Min Shutter:        %g %s ", minF, Text(p.m_lensMinFText)));
    lines.Add(wxString::Format("Max Shutter:        %g %s ", maxF, Text(p.m_lensMaxFText)));
    lines.Add(wxString::Format("Min Aperture:       %u", irisMin));
    lines.Add(wxString::Format("Max Aperture:       %u", irisMax));
    lines.Add(wxString::Format("Lens Name:          %s", Text(p.m_lensName)));
    lines.Add(wxString::Format("Lens Serial#:       %s", Text(p.m_lensSerial)));
    lines.Add(wxString::Format("Lens Focal Length:  %g", focal));
    lines.Add(wxString::Format("Lens Shutter Count: %ld (At launch of Lorvex)", count));
    return lines;
}
