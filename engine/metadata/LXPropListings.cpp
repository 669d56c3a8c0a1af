/*
 * Turns what a picture carries in its header, parameter record and folder settings into
 * label-and-value lines, and writes and reads line files. Texts go through Text, while the small
 * helpers at the top fix the label widths and the wording that several listings share.
 * LXMetaSummary filters the open pictures and lets the LXAdd functions append to one array;
 * LXSaveMetadataText can then write such an array to the path LXMetadataTextPath gives. Nothing is
 * kept between calls, so the listings may be made in any order.
 */
#include "engine/metadata/LXPropListings.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <wx/filename.h>

#include "formats/files/LXFile_Tiff.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSafeWrite.h"
#include "ground/records/LXDates.h"
#include "ground/records/LXPictureRecords.h"
#include "ground/records/PMTRS_STX.h"

namespace {

// Records come from files: every text is read within its own field.
template <std::size_t N>
wxString Text(const char (&field)[N])
{
    // The field is still an array here, so its size is part of its type. A plain char pointer does
    // not match the template and fails to compile.
    return LXLoadNarrow(field);
}

const char* YesNo(bool on) { return on ? "Yes" : "No"; }
const char* TrueFalse(bool on) { return on ? "true" : "false"; }

// The label is set flush right in 20 columns, so "Make" gets 16 blanks before it. A longer label
// is not cut; it pushes its value to the right.
wxString Exif(const char* label, const wxString& value) { return wxString::Format("%20s  %s", label, value); }
wxString ExifInt(const char* label, long value) { return wxString::Format("%20s  %ld", label, value); }
wxString ExifReal(const char* label, double value, bool fourDigits)
{
    // Four digits are for small values: an exposure of 0.004 prints as 0.0040, where two digits
    // would show 0.00.
    return wxString::Format(fourDigits ? "%20s  %.4f" : "%20s  %.2f", label, value);
}

wxString ExifTime(std::int64_t seconds)
{
    char text[24] = {};
    // Negative times are raised to 0 before the cast; otherwise -1 would wrap round to 4294967295
    // and print as a date far in the future.
    FormatExifDateTime(static_cast<std::uint32_t>(std::max<std::int64_t>(seconds, 0)), text);
    return wxString::FromUTF8(text);
}

// The orientation of a developed picture; codes without a name give no line.
void AddFlip(std::uint8_t flip, wxArrayString& lines)
{
    // These are the record's own codes, not the values of the EXIF Orientation tag, where 1 means
    // unrotated.
    switch (flip) {
    case 0: lines.Add("Flip:               None"); break;
    case 1: lines.Add("Flip:               90 CCW"); break;
    case 2: lines.Add("Flip:               90 CW"); break;
    case 4: lines.Add("Flip:               180 CW"); break;
    default: break;
    }
}

void AddScaleAndResolution(const PMTRS_STX& p, wxArrayString& lines)
{
    // A scale below 1 is shown as 1, which also covers a record whose scale was left at 0: 0 and
    // 0.5 both print 1, 2.5 prints 2.5.
    lines.Add(wxString::Format("Scale:              %g", p.xyScale < 1.0f ? 1.0 : double(p.xyScale)));
    lines.Add(wxString::Format("Resolution:         %g", p.xyResValue));
}

wxString CameraChip(const PMTRS_STX& p)
{
    return p.siCameraMono != 0 ? "Camera Chip:        Monochrome" : "Camera Chip:        Color";
}

}  // namespace

wxArrayString LXExifListing(const LXpicture* picture)
{
    wxArrayString lines;
    if (picture == nullptr)
        return lines;
    const LXheader& h = picture->m_header;
    const LXheader::ExifBlock& e = h.m_exif;
    lines.Add(Exif("Make", Text(h.m_make)));
    lines.Add(Exif("Model", Text(h.m_model)));
    // The factor turns a value per millimetre into one per inch: a stored 10 prints as 254.00. It
    // is applied whatever the unit code below says.
    lines.Add(ExifReal("X resolution", h.m_xResolution * 25.4, false));
    lines.Add(ExifReal("Y resolution", h.m_yResolution * 25.4, false));
    // TIFF resolution-unit codes as the readers store them.
    const char* unit = "";
    // A code above 3 leaves the unit text empty, but the line is still added, so the listing keeps
    // its number of lines.
    switch (h.m_resolutionUnit) {
    case 0:
    case 1: unit = "Undefined"; break;
    case 2: unit = "Inches"; break;
    case 3: unit = "Cms"; break;
    default: break;
    }
    lines.Add(Exif("Resolution Unit", unit));
    lines.Add(Exif("Date Time", Text(e.m_exifDateTimeDigitized)));
    lines.Add(e.m_exifIso != 0 ? ExifInt("ISO Speed Ratings", e.m_exifIso) : Exif("ISO Speed Ratings", "Unknown"));
    // Fixed text, not read from the header; File Source and Scene Type below are fixed in the same
    // way.
    lines.Add(Exif("Exif Version", "0220"));
    lines.Add(Exif("Date Time Original", Text(e.m_exifDateTimeOriginal)));
    // Reads the same field as the line above, so the two times are always equal.
    lines.Add(Exif("Date Time Captured", Text(e.m_exifDateTimeOriginal)));
    // The readers mark a file without a Flash tag with their own value: nothing fired then.
    const bool fired = e.m_exifFlash != 0 && e.m_exifFlash != kLXexifNoFlash;
    lines.Add(Exif("Flash", fired ? "Fired" : "Not Fired"));
    // 1 is the EXIF code for sRGB; every other value, 0 included, counts as uncalibrated.
    lines.Add(Exif("Color Space", e.m_exifColorSpace == 1 ? "sRGB" : "Uncalibrated"));
    lines.Add(ExifInt("Pixel X Dimension", e.m_exifPixelX));
    lines.Add(ExifInt("Pixel Y Dimension", e.m_exifPixelY));
    // 1 is what a monochrome sensor's pictures say (EXIF has no value for one).
    const char* sensing = e.m_exifSensingMethod == 0   ? "Unknown"
                          : e.m_exifSensingMethod == 1 ? "Not defined"
                          : e.m_exifSensingMethod == 5 ? "Color sequential area sensor"
                                                       : "One-chip color area sensor";
    lines.Add(Exif("Sensing Method", sensing));
    // Our writer stores an unknown lighting as two blanks (the tag is always present): blanks
    // read back from a file are as unknown as an empty text.
    wxString lighting = Text(e.m_exifSpectralLighting);
    // Trims the right end, then the left, both in place. Two stored blanks become an empty text
    // and so print "Unknown" on the next line.
    lighting.Trim(true).Trim(false);
    // The literal is wrapped so that both arms of the choice are a wxString.
    lines.Add(Exif("Spectral Lighting", lighting.empty() ? wxString("Unknown") : lighting));
    // Zero or less means the value was not recorded. The focal length, aperture and F number below
    // follow the same rule, so none of them prints a zero as if it had been measured.
    lines.Add(e.m_exifExposureTime > 0 ? ExifReal("Exposure Time", e.m_exifExposureTime, true)
                                       : Exif("Exposure Time", "Unknown"));
    lines.Add(e.m_exifFocalLength > 0 ? ExifInt("Focal Length", e.m_exifFocalLength) : Exif("Focal Length", "Unknown"));
    lines.Add(e.m_exifMaxAperture > 0 ? ExifReal("Max Aperture", e.m_exifMaxAperture, true)
                                      : Exif("Max Aperture", "Unknown"));
    lines.Add(e.m_exifFNumber > 0 ? ExifReal("F Number", e.m_exifFNumber, true) : Exif("F Number", "Unknown"));
    lines.Add(Exif("File Source", "DSC"));
    lines.Add(Exif("Scene Type", "Direct Photographed Image"));
    lines.Add(e.m_exifUniqueId != 0 ? ExifInt("Unique ID", e.m_exifUniqueId) : Exif("Unique ID", "Unknown"));
    return lines;
}

wxArrayString LXParamsListing(const LXpicture* picture, const wxArrayString& intentNames)
{
    wxArrayString lines;
    if (picture == nullptr || picture->m_header.m_params == nullptr)
        return lines;
    const LXheader& h = picture->m_header;
    const PMTRS_STX& p = *h.m_params;
    const LXautoDevelopOptions& a = p.AutoDevelopOptions;
    // All three must hold: a triple-shot record that has taken only 2 of its 3 shots is listed as
    // grayscale or color.
    const bool tripleMode = p.shotTotal == 3 && p.shotCount == 3 && p.tripleShot != 0;
    // A diagnostic image counts as grayscale even when it comes from a color camera.
    const bool greyMode = p.siDevelopMono != 0 || p.siCameraMono != 0 || p.diagBytes != 0;

    lines.Add("Camera Make:        " + Text(h.m_make));
    lines.Add("Camera Model:       " + Text(h.m_model));
    lines.Add(CameraChip(p));
    lines.Add("Parameter File:     " + Text(p.achCameraSN));
    lines.Add("Dark File:          " + Text(p.achFileCorDark));
    lines.Add(wxString::Format("Dynamic Dark:       %s", TrueFalse(p.darkDynamic != 0)));
    lines.Add(wxString::Format("Dark Clamping:      %s", TrueFalse(p.darkClamping != 0)));
    // A dark file time before 2010 is no real one.
    wxString darkTime = "      ";
    if (p.darkTime > 0) {
        const wxString formatted = ExifTime(p.darkTime);
        long year = 0;
        // The year is read from the first four characters of the formatted text, so this relies on
        // ExifTime putting the year first. "2009:12:31" fails the test and leaves the blanks,
        // "2010:01:01" passes; text that is not a number fails too.
        if (formatted.Left(4).ToLong(&year) && year >= 2010)
            darkTime = formatted;
    }
    lines.Add("Dark File Time:     " + darkTime);
    lines.Add("Gain File:          " + Text(p.achFileCorGain));
    lines.Add("");
    lines.Add("Exif Shot Time:     " + Text(h.m_exif.m_exifDateTimeOriginal));
    // Unlike the dark file time, which keeps its line when unknown, a missing header time gives no
    // line.
    if (h.m_shotTime > 0)
        lines.Add("Header Shot Time:   " + ExifTime(h.m_shotTime));
    lines.Add(wxString::Format("Chip X Size:        %d", p.siCntPxlsX));
    lines.Add(wxString::Format("Chip Y Size:        %d", p.siCntPxlsY));
    if (p.siXtaps != 0)
        lines.Add(wxString::Format("Chip X Taps:        %d", p.siXtaps));
    if (p.siYtaps != 0)
        lines.Add(wxString::Format("Chip Y Taps:        %d", p.siYtaps));
    lines.Add(wxString::Format("Trim xo,yo,xf,yf:   %d,%d,%d,%d", p.siXBegGood, p.siYBegGood, p.siXEndGood,
                               p.siYEndGood));
    if (p.diagBytes != 0)
        lines.Add("************      DIAGNOSTIC IMAGE");
    lines.Add(wxString::Format("ISO value:          %d", p.siCameraIso));
    lines.Add(wxString::Format("Binning:            %d", p.siCameraHbin));
    wxString dark = wxString::Format("Average dark:       %d", p.siLit4095LvlDark);
    // The tap counts come from a file and index the array below. With both held to 1 to 4 the
    // highest index is 3 * 4 + 3 = 15. The row length is siXtaps, not a fixed 4, so a 2 by 2 chip
    // reads entries 0 to 3. Counts out of range leave only the average.
    if (p.siXtaps >= 1 && p.siXtaps <= 4 && p.siYtaps >= 1 && p.siYtaps <= 4) {
        // The taps row by row, as the record stores them.
        dark += " :";
        for (int ty = 0; ty < p.siYtaps; ++ty)
            for (int tx = 0; tx < p.siXtaps; ++tx)
                dark += wxString::Format("%d ", p.siLit4095LvlDarkQ[ty * p.siXtaps + tx]);
    }
    lines.Add(dark);
    lines.Add(wxString::Format("Dark Done:          %d", p.darkDone));
    lines.Add(wxString::Format("Gain Done:          %d", p.gainDone));
    lines.Add(wxString::Format("Flaw Done:          %d", p.flawDone));
    lines.Add("");
    lines.Add(wxString::Format("Crop X Beg:         %d", p.xCropOff));
    lines.Add(wxString::Format("Crop Y Beg:         %d", p.yCropOff));
    lines.Add(wxString::Format("Crop X Len:         %d", p.xCropLen));
    lines.Add(wxString::Format("Crop Y Len:         %d", p.yCropLen));
    AddScaleAndResolution(p, lines);
    AddFlip(p.siDevelopFlip, lines);
    // Triple shot is tested first, so a finished triple shot from a monochrome camera shows as
    // "Triple shot", not "Grayscale".
    lines.Add(tripleMode  ? "Mode:               Triple shot"
              : greyMode ? "Mode:               Grayscale"
                         : "Mode:               Color");
    lines.Add(wxString::Format("Image offset:       %d", h.m_dataOffset));
    lines.Add(wxString::Format("Image size:         %d", h.m_imageBytes));
    lines.Add(wxString::Format("Image samples:      %d", h.m_samplesPerPixel));
    lines.Add(wxString::Format("Image bytes:        %d", h.m_bytesPerSample));
    // 1 is TIFF's code for no compression. Any other value, 0 included, prints true.
    lines.Add(wxString::Format("Image compressed:   %s", TrueFalse(h.m_compression != 1)));
    lines.Add(wxString::Format("Append wavelength:  %s", TrueFalse(h.m_fileSettings.lightingTag == 1)));
    lines.Add("");
    lines.Add(wxString::Format("Start time:         %d", h.m_fileSettings.m_startTime));
    lines.Add(wxString::Format("Capture time:       %d", h.m_fileSettings.captureTime));
    lines.Add("");
    lines.Add(wxString::Format("Offset Mosaic:      %1d %1d", p.siXOfstMosaic, p.siYOfstMosaic));
    lines.Add(wxString::Format("Unit   Mosaic:      %1d %1d %1d %1d", p.a2ptypeUnitMosaic[0][0],
                               p.a2ptypeUnitMosaic[0][1], p.a2ptypeUnitMosaic[1][0], p.a2ptypeUnitMosaic[1][1]));
    lines.Add("");
    // The parameter record is packed: its matrices and white point are copied out before use.
    double matrices[2][3][3];
    // The byte count is that of the local array, nine doubles, so the record's matrix must stay a
    // 3 by 3 of doubles. If its type changes, this copy has to change with it.
    std::memcpy(matrices[0], p.a2fdMatRGBmFromRGBf_Basic, sizeof matrices[0]);
    std::memcpy(matrices[1], p.a2fdMatXYZcieFromRGBm, sizeof matrices[1]);
    // Gives six lines: three rows labelled "Matrix 1" for the first matrix copied, then three
    // labelled "Matrix 2" for the second.
    for (int m = 0; m < 2; ++m)
        for (const auto& row : matrices[m])
            lines.Add(wxString::Format("Matrix %d:           %6.4f %6.4f %6.4f", m + 1, row[0], row[1], row[2]));
    lines.Add("");
    double w[3];
    std::memcpy(w, p.afdWhtPtResetRGB, sizeof w);
    // Relative to red; a white point without red has no relative values.
    const bool hasRed = w[0] > 0;
    // The stored values follow in brackets. A white point of 2, 1, 3 prints "1.00,0.50,1.50
    // (2.0,1.0,3.0)"; with red at 0 the first three are 0.00, which avoids a division by zero, and
    // the stored ones still show.
    lines.Add(wxString::Format("Balance:            %3.2f,%3.2f,%3.2f (%3.1f,%3.1f,%3.1f)", hasRed ? 1.0 : 0.0,
                               hasRed ? w[1] / w[0] : 0.0, hasRed ? w[2] / w[0] : 0.0, w[0], w[1], w[2]));
    // Both coordinates must be set; a 0 in either one drops the line.
    if (p.wBalanceX != 0 && p.wBalanceY != 0)
        lines.Add(wxString::Format("Balance Coords:     %d,%d", p.wBalanceX, p.wBalanceY));
    lines.Add("");
    // An empty parameter name drops this whole block, with the automatic develop settings, the
    // profiles and the rendering intent, and the listing goes on at the develop bits.
    if (!Text(p.parName).empty()) {
        lines.Add("ZEPHRA DEVELOPER");
        // Factory code 2 replaces only the name, color and curve lines; the automatic develop
        // lines still follow.
        if (p.parFactory == 2) {
            lines.Add("Factory:            None");
        } else {
            lines.Add("Name:               " + Text(p.parName));
            lines.Add("Color:              " + Text(p.parColor));
            lines.Add(wxString::Format("Density:            %3.1f", p.parDens));
            // The push is stored one higher than it is shown: 1.0 prints as 0.0 and 1.5 as 0.5.
            lines.Add(wxString::Format("Push:               %3.1f", p.parPush - 1.0));
            lines.Add(wxString::Format("Gamma:              %3.1f", p.parGamma));
            lines.Add(wxString::Format("Factory:            %d", p.parFactory));
        }
        lines.Add("");
        // The mark must be exactly "AU" and its closing zero; "AUX" or a blank record gives "No".
        // The settings below are printed either way, so values can appear although automatic
        // develop is off.
        const bool automatic = a.identify[0] == 'A' && a.identify[1] == 'U' && a.identify[2] == 0;
        lines.Add(wxString::Format("AUTO DEVELOP:       %s", YesNo(automatic)));
        lines.Add(wxString::Format("Set darkness:       %s", YesNo(a.brightenessSet != 0)));
        lines.Add(wxString::Format("Darkness value:     %.2f", a.brightnessValue));
        lines.Add(wxString::Format("Set saturation:     %s", YesNo(a.darknessSet != 0)));
        lines.Add(wxString::Format("Saturation value:   %d", a.darknessValue));
        // The stored flag switches brightening off, so 0 prints "Yes".
        lines.Add(wxString::Format("Auto brighten:      %s", YesNo(a.nobrightenAuto == 0)));
        lines.Add(wxString::Format("Set wavelet thresh: %s", YesNo(a.thresholdSet != 0)));
        lines.Add(wxString::Format("Threshold value:    %d", a.thresholdValue));
        lines.Add(wxString::Format("Set interpolation   %s", YesNo(a.interpolationSet != 0)));
        lines.Add(wxString::Format("Interpolation       %d", a.interpolationValue));
        lines.Add(wxString::Format("Median Filter       %s", YesNo(a.medianFilter != 0)));
        lines.Add("");
        lines.Add("Profile:            " + Text(p.pictProfile));
        lines.Add("Workspace:          " + Text(p.workProfile));
        // The code is checked against the list handed in as well as against 3, so a caller with
        // fewer than four names gets "Unknown" instead of a read past the end. The name stands
        // alone on its line, without a label.
        lines.Add(p.workRender < intentNames.size() && p.workRender <= 3 ? intentNames[p.workRender]
                                                                          : wxString("Unknown"));
    }
    // Tone mapping is listed for 8-bit output only.
    if (p.sixteenbits != 0) {
        lines.Add("Develop bits:       16");
    } else {
        lines.Add("Develop bits:       8");
        lines.Add("Tone Mapping:       " + Text(p.toneFilename));
    }
    lines.Add("");
    lines.Add("SHARPEN");
    lines.Add(wxString::Format("Sharp Blur:         %d", p.sharpBlur));
    lines.Add(wxString::Format("Sharp Sharp:        %d", p.sharpSharp));
    lines.Add(wxString::Format("Sharp Gain:         %d", p.sharpGain));
    lines.Add(wxString::Format("Sharp Kernel:       %d", p.sharpRadius));
    lines.Add("");
    lines.Add("COLOR");
    // The count comes from a file: a negative one gives no rows and one that is too large stops at
    // kPmtrsMaxSectors, which bounds the reads of the hue and chroma arrays.
    const int rows = std::clamp<int>(p.siCntSect, 0, kPmtrsMaxSectors);
    for (int j = 0; j < rows; ++j)
        lines.Add(wxString::Format("%4d %8.3f %8.3f", j, p.afdSectHueShift[j], p.afdSectChroma[j]));
    lines.Add("");
    lines.Add("LUMINANCE");
    // Each line starts with the index of its first entry, so the second begins "  16 >". The inner
    // loop always reads 16 entries, which is why kPmtrsToneLutSize must remain a multiple of 16.
    for (int n = 0; n < kPmtrsToneLutSize; n += 16) {
        wxString line = wxString::Format("%4d >", n);
        for (int k = 0; k < 16; ++k)
            line += wxString::Format(" %4d", p.asiToneLut[n + k]);
        lines.Add(line);
    }
    return lines;
}

namespace {

// Marks set by the automatic-folder groups: a level named "Daily" or "Client" anywhere.
struct FolderMarks {
    // Once set, a mark stays set: no group clears it.
    bool daily = false;
    bool client = false;
};

// A level code that only some groups name. Codes 1 and 2 are handled in AddLevels before this
// table is searched, so an entry for either would never be used.
struct LevelName {
    int code;
    const char* name;
};

// Adds three numbered lines. A code that is neither 1, 2 nor in extra leaves the number without a
// name. The array parameter is really a pointer and the compiler does not check its length, so
// callers must pass at least three bytes.
void AddLevels(const std::uint8_t levels[3], std::initializer_list<LevelName> extra, FolderMarks& marks,
               wxArrayString& lines)
{
    for (int i = 0; i < 3; ++i) {
        wxString line = wxString::Format("                 %d: ", i + 1);
        const int code = levels[i];
        if (code == 1) {
            line += "Client";
            marks.client = true;
        } else if (code == 2) {
            line += "Daily";
            marks.daily = true;
        } else {
            for (const LevelName& level : extra)
                if (level.code == code)
                    line += level.name;
        }
        lines.Add(line);
    }
}

void AddGroup(const char* title, std::uint8_t on, const std::uint8_t levels[3], std::initializer_list<LevelName> extra,
              FolderMarks& marks, wxArrayString& lines)
{
    // Returns before the levels are looked at: "Daily" or "Client" codes left over in a group that
    // is switched off set no mark and bring up no folder line later.
    if (on == 0) {
        lines.Add(wxString(title) + "No autofolders");
        return;
    }
    lines.Add(wxString(title) + "Autofolders");
    AddLevels(levels, extra, marks, lines);
    lines.Add("");
}

}  // namespace

wxArrayString LXFolderListing(const LXpicture* picture, const LXIptcFieldText& fieldText)
{
    wxArrayString lines;
    // The parameter record is only tested for here; none of the lines below reads from it.
    if (picture == nullptr || picture->m_header.m_params == nullptr)
        return lines;
    const LXheader& h = picture->m_header;
    const LXfileSettings& s = h.m_fileSettings;
    const LXflatsSettings& f = s.flats;
    lines.Add("Capture Root:    " + Text(s.captureBase));
    lines.Add("Capture Path:    " + Text(picture->m_path));
    lines.Add("Flats   Root:    " + Text(f.flatsBase));
    lines.Add("Flats   Path:    " + Text(f.flatsFolderPath));
    lines.Add("Flats   File:    " + Text(f.m_flatsFile));
    lines.Add("Flatten Root:    " + Text(f.flattenedBase));
    lines.Add("Flatten Path:    " + Text(f.flattenedFolderPath));
    lines.Add(wxString::Format("Flatten Match:   %s", YesNo(f.m_flattenMatch == 0)));
    lines.Add("Flatten File:    " + Text(f.flattenedFileName));
    lines.Add(wxString::Format("Flatten Do:      %s (on capture)", YesNo(s.m_flattenOnCapture != 0)));
    lines.Add(wxString::Format("Flatten Done:    %s", YesNo(f.m_flattenDone != 0)));
    lines.Add("Picture Root:    " + Text(s.processedBase));
    lines.Add("Picture Path:    " + Text(s.processedPath));
    lines.Add("Low res Root:    " + Text(s.lowresBase));
    lines.Add("Low res Path:    " + Text(s.lowresPath));
    lines.Add("");

    // One set of marks runs through all five groups. The daily and client lines come after them
    // because they need the marks complete.
    FolderMarks marks;
    // Each group names only its own extra codes: 7 is "Flattened" in the flattened group but
    // prints no name here.
    AddGroup("RAW FILES:       ", s.captureAuto, s.captureParts, {{3, "Zeph"}, {6, "Flats"}}, marks, lines);
    AddGroup("FLATS FILES:     ", f.flatsAuto, f.flatsParts, {{6, "Flats"}}, marks, lines);
    AddGroup("FLATTENED FILES: ", f.flattenedAuto, f.flattenedParts, {{7, "Flattened"}}, marks, lines);
    AddGroup("PICTURE FILES:   ", s.processedAuto, s.processedParts, {{5, "Processed"}}, marks, lines);
    static const char* const lowResModes[] = {"None", "On capture", "On develop", "Always"};
    // A mode above 3 prints no name instead of reading past the four entries.
    lines.Add(wxString("LOWRES  FILES:   ") + (s.m_lowResMode <= 3 ? lowResModes[s.m_lowResMode] : ""));
    // AddGroup would put the autofolder text on the title line, which here already holds the mode,
    // so that text gets a line of its own and AddLevels is called directly.
    if (s.lowresAuto != 0) {
        lines.Add("                 Autofolders");
        AddLevels(s.lowresParts, {{4, "Lowres"}}, marks, lines);
    } else {
        lines.Add("                 No autofolders");
    }
    lines.Add("");
    if (marks.daily)
        lines.Add("DAILY   FOLDER:  " + Text(s.dailyFolderName));
    if (marks.client) {
        // Source 1 takes the folder name from the IPTC text; any other source shows the client
        // name from the settings.
        if (s.clientNameSource == 1) {
            lines.Add("DERIVED FOLDER:  " + Text(s.iptcClientName));
            lines.Add("CLIENT  FOLDER:  No");
        } else {
            lines.Add("DERIVED FOLDER:  No");
            lines.Add("CLIENT  FOLDER:  " + Text(s.clientName));
        }
    }
    lines.Add("");
    lines.Add("IPTC template:   " + Text(s.customSetName));
    lines.Add("");
    // Pairs each of the two IPTC fields with its character count. fieldText is called without a
    // test, so it must hold a function whenever a derivation is listed; an empty std::function
    // would throw.
    auto addDerivation = [&](const char* title, const std::uint8_t fields[2], const std::uint8_t chars[2]) {
        lines.Add(title);
        lines.Add("IPTC field 1:    " + fieldText(h.m_iptc, fields[0]));
        lines.Add(wxString::Format("IPTC chars 1:    %u", unsigned(chars[0])));
        lines.Add("IPTC field 2:    " + fieldText(h.m_iptc, fields[1]));
        lines.Add(wxString::Format("IPTC chars 2:    %u", unsigned(chars[1])));
        lines.Add("");
    };
    if (s.clientNameSource != 0)
        addDerivation("Derive folder name as follows:", s.clientIptcFields, s.clientIptcLengths);
    if (s.fileIptcSource != 0)
        addDerivation("Derive file name as follows:", s.fileIptcFields, s.fileIptcLengths);
    lines.Add(wxString::Format("File digits:     %d", s.digitCount));
    lines.Add("");
    return lines;
}

void LXAddCameraData(const LXpicture& picture, wxArrayString& lines)
{
    const LXheader& h = picture.m_header;
    if (h.m_params == nullptr)
        return;
    const PMTRS_STX& p = *h.m_params;
    lines.Add("Camera Make:        " + Text(h.m_make));
    lines.Add("Camera Model:       " + Text(h.m_model));
    lines.Add(CameraChip(p));
    lines.Add("Shot Time:          " + Text(h.m_exif.m_exifDateTimeOriginal));
    // A total of 0 or 1 prints the count alone; otherwise a line reads like "2 of 3", with "
    // (Triple Shot)" added when that flag is set.
    wxString count = p.shotTotal <= 1 ? wxString::Format("Shot Count:         %d", p.shotCount)
                                      : wxString::Format("Shot Count:         %d of %d", p.shotCount, p.shotTotal);
    if (p.tripleShot != 0)
        count += " (Triple Shot)";
    lines.Add(count);
    lines.Add(wxString::Format("Chip X,Y Sizes:     %d, %d", p.siCntPxlsX, p.siCntPxlsY));
    // If either tap count is missing, a single tap each way is shown, whereas LXParamsListing
    // leaves the line out.
    lines.Add(p.siXtaps != 0 && p.siYtaps != 0 ? wxString::Format("Chip X,Y Taps:      %d,%d", p.siXtaps, p.siYtaps)
                                               : wxString("Chip X,Y Taps:      1,1"));
    lines.Add(wxString::Format("Trim xo,yo,xf,yf:   %d,%d,%d,%d", p.siXBegGood, p.siYBegGood, p.siXEndGood,
                               p.siYEndGood));
}

void LXAddFilesData(const LXpicture& picture, wxArrayString& lines)
{
    const LXheader& h = picture.m_header;
    // The last two lines read the dark and gain files from the parameter record, so it must exist
    // even though the paths come from the folder settings.
    if (h.m_params == nullptr)
        return;
    const LXfileSettings& s = h.m_fileSettings;
    lines.Add("Flats   Path:       " + Text(s.flats.flatsFolderPath));
    lines.Add("Flatten Path:       " + Text(s.flats.flattenedFolderPath));
    lines.Add("Picture Path:       " + Text(s.processedPath));
    lines.Add("Low res Path:       " + Text(s.lowresPath));
    lines.Add("Dark File:          " + Text(h.m_params->achFileCorDark));
    lines.Add("Gain File:          " + Text(h.m_params->achFileCorGain));
}

void LXAddProcessData(const LXpicture& picture, wxArrayString& lines)
{
    if (picture.m_header.m_params == nullptr)
        return;
    const PMTRS_STX& p = *picture.m_header.m_params;
    lines.Add(wxString::Format("Crop xo,yo,xf,yf:   %d,%d,%d,%d", p.xCropOff, p.yCropOff, p.xCropLen, p.yCropLen));
    AddScaleAndResolution(p, lines);
    AddFlip(p.siDevelopFlip, lines);
    lines.Add(wxString::Format("Sharpening Factors: %d,%d,%d,%d", p.sharpBlur, p.sharpSharp, p.sharpGain,
                               p.sharpRadius));
}

wxArrayString LXMetaSummary(const std::vector<const LXpicture*>& pictures, int current, const LXMetaChoice& choice)
{
    wxArrayString out;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const LXpicture* picture = pictures[i];
        if (picture == nullptr)
            continue;
        // An index that matches no entry, such as -1, simply means that no picture is current.
        const bool isCurrent = static_cast<int>(i) == current;
        // The current picture counts as selected even when its own flag is off.
        const bool selected = picture->m_selected != 0 || isCurrent;
        // With picture 1 current and picture 2 selected, currentFile lists 1 alone and
        // selectedFiles lists 1 and 2. If both are set, currentFile decides. It starts out true,
        // so a caller must clear it to get more than one picture. With both clear every picture
        // passes; allFiles is not read here.
        if ((choice.currentFile && !isCurrent) || (choice.selectedFiles && !selected))
            continue;
        const wxString path = Text(picture->m_path);
        // Comes after the choice, so the disk is asked only about pictures that would be listed.
        if (!wxFileName::FileExists(path))
            continue;
        // The listings append straight to the summary.
        out.Add(path);
        // The three kinds add nothing for a header without a parameter record; such a picture
        // still gets its path and the separator.
        if (choice.cameraData)
            LXAddCameraData(*picture, out);
        if (choice.filesData)
            LXAddFilesData(*picture, out);
        if (choice.processData)
            LXAddProcessData(*picture, out);
        out.Add("  ");
    }
    return out;
}

wxString LXMetadataTextPath(const LXpicture& picture)
{
    wxFileName name(Text(picture.m_path));
    // Replaces name and extension together and keeps the folder, so all pictures of one folder
    // share the same text file: "/shots/a.dng" gives "/shots/metadata.txt".
    name.SetFullName("metadata.txt");
    return name.GetFullPath();
}

bool LXSaveMetadataText(const wxString& path, const wxArrayString& lines,
                        const std::function<bool(std::size_t)>& keepGoing, wxString& error)
{
    LXReplacementFile file(path);
    if (!file.Ok()) {
        // When no error number was kept, EIO stands in, so that a failure is never reported with
        // the text for success. The two other failure paths do the same.
        error = wxString::FromUTF8(std::strerror(file.Error() != 0 ? file.Error() : EIO));
        return false;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The buffer is named so that it lives through the write, and its length is in bytes, not
        // characters: a line with an accented letter is longer in UTF-8 than in the wxString.
        const wxScopedCharBuffer utf8 = lines[i].utf8_str();
        if (!file.Write(utf8.data(), utf8.length()) || !file.Write("\r\n", 2)) {
            // The reason is read before Discard, so that cleaning up cannot change it.
            error = wxString::FromUTF8(std::strerror(file.Error() != 0 ? file.Error() : EIO));
            file.Discard();
            return false;
        }
        // An empty keepGoing is not called and the save runs through. A "no" after the very last
        // line still cancels, since nothing has been committed yet.
        if (keepGoing && !keepGoing(i)) {
            file.Discard();
            error = "Saving was cancelled.";
            return false;
        }
    }
    // Only here does the new text take the place of the old file. With no lines at all the loop is
    // skipped and an empty file is committed.
    if (!file.Commit()) {
        error = wxString::FromUTF8(std::strerror(file.Error() != 0 ? file.Error() : EIO));
        return false;
    }
    return true;
}

wxString LXToolReportPath(const wxString& target)
{
    wxFileName name(target);
    // A path that ends in a folder separator has no file name, and no report can be named after
    // it.
    if (name.GetName().empty())
        return wxString();
    // Changes only the last extension, so "a.b.dng" becomes "a.b.txt"; a name without one gains
    // ".txt".
    name.SetExt("txt");
    const wxString report = name.GetFullPath();
    // For "notes.txt" the report would have the target's own path, so the caller gets an empty
    // path.
    return report == target ? wxString() : report;
}

bool LXReadReportLines(const wxString& path, wxArrayString& lines)
{
    // Binary mode brings the bytes in unchanged, so the loop below handles CR LF and LF the same
    // way on every platform.
    std::FILE* file = std::fopen(path.utf8_str(), "rb");
    if (file == nullptr)
        return false;
    std::string bytes;
    char buffer[65536];
    std::size_t n = 0;
    // fread returns 0 both at the end and on an error; ferror tells them apart below and has to be
    // asked before the file is closed.
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, n);
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    if (!ok)
        return false;
    // Cleared only once the whole file has been read, so a failed read leaves the caller's lines
    // as they were.
    lines.clear();
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        // Must be worked out before end is moved to the size for a last line without a line end.
        // For "a\r\nb" the first pass has end 2, next 3 and yields "a"; the second finds no line
        // end and yields "b".
        const std::size_t next = end == std::string::npos ? bytes.size() : end + 1;
        if (end == std::string::npos)
            end = bytes.size();
        std::size_t stop = end;
        // Drops a single CR. The test against start keeps an empty first line from looking at the
        // byte before the buffer. Empty lines are kept as empty entries.
        if (stop > start && bytes[stop - 1] == '\r')
            --stop;
        lines.Add(LXDecodeNarrow(bytes.data() + start, stop - start));
        start = next;
    }
    return true;
}
