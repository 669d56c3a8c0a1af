// The multispectral develop: the band pictures of a set, one grey picture per light band, read
// into planes and developed into one colour picture through the colour-calibration data.
#include <cstring>
#include <vector>

#include <wx/filename.h>
#include <wx/utils.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXLogs.h"
#include "engine/app/LXMonitorProfile.h"
#include "engine/batch/LXBalanceSampling.h"
#include "engine/batch/LXBatchJob.h"
#include "engine/batch/LXMultispectralDevelop.h"
#include "engine/develop/LXColorCalFiles.h"
#include "engine/develop/MultispectralDeveloper.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXJpegFile.h"
#include "formats/files/LXPictureReplace.h"
#include "formats/files/LXTiffStripWriter.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSafeWrite.h"
#include "ground/platform/LXSystem.h"
#include "ground/platform/LXUserDialogs.h"
#include "ground/records/LXDates.h"
#include "ground/records/LXHeldBlack.h"
#include "ground/records/LXPaths.h"

namespace {

const char* const kCaption = "Developing multispectral images";
const char* const kErrorCaption = "Error in developing multispectral image";

wxString FileNameOf(const LXpicture& picture)
{
    return LXLoadNarrow(picture.m_fileName);
}

wxString PathOf(const LXpicture& picture)
{
    return LXLoadNarrow(picture.m_path);
}

// The profile file of a colour space of the developer (none for an unknown code). CIELAB
// pictures carry the D50 L*a*b* profile, which tells readers the white of their numbers.
wxString ProfileOf(int colorSpace)
{
    switch (colorSpace) {
    case 0: return kLXLabProfileName;
    case 1: return kLXSrgbProfileName;
    case 2: return kLXAdobeRgbProfileName;
    case 3: return kLXWideGamutProfileName;
    case 4: return kLXProPhotoProfileName;
    default: return wxString();
    }
}

// What a band picture's record says of the back that took it.
struct BandBack {
    wxString model;       // as the back names itself ("R746"); empty when not recorded
    bool colour = false;  // its sensor has a colour mosaic
    int binX = 1, binY = 1;
};

// False for a picture without the record of its capture (a picture of another program), which
// says nothing of its back.
bool BackOf(const LXpicture& picture, BandBack& b)
{
    const PMTRS_STX* r = picture.m_header.m_params;
    if (r == nullptr || picture.m_header.m_hasParams == 0)
        return false;
    b.model = LXLoadNarrow(r->achCameraModel);
    b.colour = DeriveCameraMono(*r) == 0;
    b.binX = std::max<int>(r->siCameraHbin, 1);
    b.binY = std::max<int>(r->siCameraVbin, 1);
    return true;
}

wxString BinningText(int x, int y)
{
    return x == y ? wxString::Format("%d", x) : wxString::Format("%d x %d", x, y);
}

// How the pixels of a colour back see the light at a binning: each site its own colour (1), the
// mean of whole mosaic cells (an even binning), or another mix of the colours (odd binnings).
enum class CellKind { Site, Cell, Other };
CellKind CellKindOf(int binX, int binY)
{
    if (binX == 1 && binY == 1)
        return CellKind::Site;
    if (binX % 2 == 0 && binY % 2 == 0)
        return CellKind::Cell;
    return CellKind::Other;
}

const char* const kChooseCalibration = "\n\nChoose the calibration of this band set under \"Color calibration\" in "
                                       "Develop Multispectral Color.";

// Whether the calibration serves the bands as taken: true with binCells set when the bands are
// an unbinned colour back's and the calibration is of its binned cells, which the develop then
// makes itself; false with why naming what to change when it does not serve them. A calibration
// that names no back or binning is taken as it stands.
bool CalibrationServes(const ColorCalibrationBack& cal, const wxString& calName,
                       const std::vector<std::pair<wxString, BandBack>>& bands, bool& binCells, wxString& why)
{
    binCells = false;
    if (bands.empty())
        return true;
    const auto& [firstName, first] = bands.front();
    for (const auto& [name, b] : bands)
        if (b.model != first.model || b.colour != first.colour || b.binX != first.binX || b.binY != first.binY) {
            why = wxString::Format("The bands of a set must be taken with one back at one binning: %s was taken "
                                   "with the %s at Binning %s, %s with the %s at Binning %s.",
                                   firstName, first.model, BinningText(first.binX, first.binY), name, b.model,
                                   BinningText(b.binX, b.binY));
            return false;
        }
    const wxString back = wxString::FromUTF8(cal.back);
    if (!back.empty() && !first.model.empty() && back.CmpNoCase(first.model) != 0) {
        why = wxString::Format("The color calibration \"%s\" was made for the %s, but the bands were taken with "
                               "the %s.",
                               calName, back, first.model) +
              kChooseCalibration;
        return false;
    }
    // A monochrome sensor's binned pixel is the mean of sites that see the light alike: every
    // binning gives the same levels.
    if (cal.binning == 0 || !first.colour)
        return true;
    const CellKind wanted = CellKindOf(cal.binning, cal.binning), taken = CellKindOf(first.binX, first.binY);
    if (wanted == CellKind::Cell && taken == CellKind::Cell)
        return true;
    if (wanted == CellKind::Cell && taken == CellKind::Site) {
        binCells = true;
        return true;
    }
    if (wanted != CellKind::Cell && first.binX == cal.binning && first.binY == cal.binning)
        return true;
    const wxString model = back.empty() ? first.model : back;
    why = wxString::Format("The bands were taken at Binning %s, but the color calibration \"%s\" serves the %s at "
                           "Binning %d",
                           BinningText(first.binX, first.binY), calName, model, cal.binning);
    if (wanted == CellKind::Cell)
        why += " (or at Binning 1, whose color cells the develop bins itself)";
    why += wxString::Format(".\n\nSet Binning to %d under Capture Control and take the set again.", cal.binning);
    return false;
}

// The lights of each band, for the picture's EXIF SpectralSensitivity: per band the names of the
// lights its lighting text lists ("(ZL477RB, 1.000s, 100.0%) ..."), each once, joined by "+"; a
// band without lighting by its picture's name. Bands in order, separated by ", ".
wxString BandLights(const std::vector<LXpicture*>& bands)
{
    wxString text;
    for (const LXpicture* picture : bands) {
        const wxString lighting = LXLoadNarrow(picture->m_header.m_exif.m_exifSpectralLighting);
        wxArrayString names;
        for (const wxString& group : wxSplit(lighting, ')', '\0')) {
            wxString name = group.AfterFirst('(').BeforeFirst(',');
            name.Trim(true).Trim(false);
            if (!name.empty() && names.Index(name) == wxNOT_FOUND)
                names.Add(name);
        }
        wxString band = wxJoin(names, '+', '\0');
        if (band.empty())
            band = wxFileName(FileNameOf(*picture)).GetName();
        text += (text.empty() ? "" : ", ") + band;
    }
    return text;
}

// A folder of the settings with a trailing separator; a folder that does not exist is named in a
// message and the program's data folder stands in for it.
wxString ExistingFolder(wxString folder)
{
    EnsureTrailingBackslash(folder);
    if (!FolderExists(folder)) {
        LXMessageBox("Folder does not exist: " + folder, kCaption, wxOK | wxICON_INFORMATION);
        folder = LXProgramDataRoot();
        EnsureTrailingBackslash(folder);
    }
    return folder;
}

// The developer's rotation code of a picture's orientation code.
int RotationOf(int orientation)
{
    switch (orientation) {
    case 2: return 3;
    case 4: return 2;
    default: return orientation;
    }
}

// What a code of the developer means, for a failure that brings no message of its own.
wxString DeveloperCodeText(int code)
{
    switch (code) {
    case 1: return "an argument is missing or out of range";
    case 3: return "the file cannot be read, or its contents do not suit the developer";
    case 4: return "no color calibration has been taken";
    case 5: return "the file does not follow its format (a line too long), or a white level is below 1";
    default: return wxString::Format("failure %d", code);
    }
}

// A failure's message, or what its code means when it brings none.
wxString MessageOf(const DeveloperError& e)
{
    return e.message.empty() ? DeveloperCodeText(e.code) : wxString::FromUTF8(e.message.c_str());
}

wxString DeveloperText(const char* step, const DeveloperError& e)
{
    return wxString::Format("Error in  developer.%s(): \nerror.code    = %d \nerror.message = %s \n", step, e.code,
                            MessageOf(e));
}

// Why the color calibration the settings name cannot be used, and what to do; empty when the
// file is there. The dialog lists the folder's files under "Color calibration".
wxString MissingCalibration(const wxString& folder, const wxString& name)
{
    const wxString choose = "\n\nChoose the color calibration of this band set under \"Color calibration\" in "
                            "Develop Multispectral Color.";
    if (name.empty())
        return "No color calibration is chosen.\n\nThe color calibration files are kept in\n" + folder +
               "\nPut the calibration of your band set there." + choose;
    if (!wxFileName::FileExists(folder + name))
        return "The color calibration \"" + name + "\" is not in\n" + folder + choose;
    return wxString();
}

}  // namespace

bool LXReadBandPlane(LXpicture& picture, std::uint16_t* plane, std::size_t planeBytes, wxString& fileUsed,
                     bool flattened, wxString* refusal)
{
    auto refuse = [refusal](const wxString& why) {
        if (refusal != nullptr)
            *refusal = why;
        return false;
    };
    fileUsed = FileNameOf(picture);
    const wxString ownPath = PathOf(picture);
    wxString path = ownPath;
    bool shift = false;
    if (flattened) {
        const LXflatsSettings& flats = picture.m_header.m_fileSettings.flats;
        wxString candidate = LXLoadNarrow(flats.flattenedFolderPath);
        EnsureTrailingBackslash(candidate);
        candidate += LXLoadNarrow(flats.flattenedFileName);
        if (FileExists(candidate)) {
            path = candidate;
            fileUsed = wxFileName(candidate).GetFullName();
        }
        shift = flats.m_flatsMsb == 1;
    }
    // The file read must have the band's size: a larger one would overrun the plane, a smaller one
    // would leave part of it from nothing.
    LXpicture band;
    if (!LXNamePicture(band, path) || ReadHeaderOnly(&band, &band.m_header) != LXFE_OK)
        return refuse(fileUsed + " cannot be read.");
    const int width = band.m_header.m_width, height = band.m_header.m_height;
    if (width != picture.m_header.m_width || height != picture.m_header.m_height ||
        static_cast<std::size_t>(width) * height * 2 != planeBytes)
        return refuse(wxString::Format("%s is %d x %d pixels, not the size of the set's first band: every band of a "
                                       "set must be of one size.",
                                       fileUsed, width, height));
    // A band without the record of its capture (a picture of another program: its record is
    // blank, neither a dark level nor a dark correction) does not say what black its samples hold.
    const PMTRS_STX* record = band.m_header.m_params;
    if (record == nullptr ||
        (band.m_header.m_hasParams == 0 && record->siLit4095LvlDark == 0 && record->darkDone == 0))
        return refuse(fileUsed + " does not say its black level (it holds no capture record of this program), so "
                                 "its black cannot be taken off.");
    const int black = LXHeldBlackLevel(*record);
    if (ReadPictureData(&band, plane, planeBytes, shift) != LXFE_OK)
        return refuse(fileUsed + " cannot be read.");
    if (black > 0)
        for (std::size_t i = 0, n = planeBytes / 2; i < n; ++i)
            plane[i] = static_cast<std::uint16_t>(plane[i] > black ? plane[i] - black : 0);
    return true;
}

wxString LXDevelopMultispectral(const LXMultispectralRequest& request)
{
    LXApp& app = wxGetApp();
    LXcalibrateSettings& cal = app.m_calibrateSettings;
    wxWindow* const parent = request.parent;
    const bool byHand = request.byHand;
    const bool logging = app.logData != 0;

    // Flag k stands for band k + 1, which is the picture that carries that number.
    std::vector<int> bands;
    for (int k = 0; k < 64; ++k)
        if (cal.bandSelection[k] != 0)
            bands.push_back(k);
    const int n = static_cast<int>(bands.size());
    if (n == 0) {
        LXMessageBox("No images selected - cancelled.", kCaption, wxOK | wxICON_INFORMATION, parent);
        return wxString();
    }
    const int firstIndex = LXFindBandPicture(app, bands[0] + 1);
    LXpicture* first = firstIndex >= 0 ? app.GetPicture(firstIndex) : nullptr;
    if (first == nullptr) {
        LXMessageBox(wxString::Format("Picture not found %d", bands[0] + 1), kCaption, wxOK | wxICON_INFORMATION, parent);
        return wxString();
    }
    const int width = first->m_header.m_width, height = first->m_header.m_height;
    const int rotation = RotationOf(first->m_header.m_orientation);

    const wxString whitePath = LXWhiteSetPath(kCaption);
    const wxString calFolder = ExistingFolder(app.m_colorCalFolder);
    const wxString calName = LXLoadNarrow(cal.m_colorCalibrationFile);
    const wxString calPath = calFolder + calName;
    // Without its calibration the set cannot be developed: said before anything is read.
    if (const wxString missing = MissingCalibration(calFolder, calName); !missing.empty()) {
        LXMessageBox(missing, kErrorCaption, wxOK | wxICON_INFORMATION, parent);
        return wxString();
    }
    // The calibration serves the back and binning it was made for; said before anything is read.
    bool binCells = false;
    {
        ColorCalibrationBack calBack;
        // A file the scan cannot read through (code 5) is refused by the developer in its own
        // words; a back or binning line that holds no back or binning is refused here.
        const DeveloperError e = ReadCalibrationBack(&calBack, calPath.fn_str());
        if (e.code == 3) {
            LXMessageBox(DeveloperText("setColorCalibration", e), kErrorCaption, wxOK | wxICON_INFORMATION, parent);
            return wxString();
        }
        std::vector<std::pair<wxString, BandBack>> backs;
        for (int k : bands) {
            const int index = LXFindBandPicture(app, k + 1);
            const LXpicture* picture = index >= 0 ? app.GetPicture(index) : nullptr;
            if (BandBack back; picture != nullptr && BackOf(*picture, back))
                backs.emplace_back(FileNameOf(*picture), back);
        }
        wxString why;
        if (!CalibrationServes(calBack, calName, backs, binCells, why)) {
            LXMessageBox(why, kErrorCaption, wxOK | wxICON_INFORMATION, parent);
            return wxString();
        }
    }
    wxString outFolder = FolderPart(LXLoadNarrow(app.m_fileSettings.processedPath));
    if (byHand && cal.m_outputFolder[0] != 0)
        outFolder = LXLoadNarrow(cal.m_outputFolder);
    // The output kind the dialog chose: a JPEG of that quality (1 to 10; 8 bits a sample, which
    // is all a JPEG holds), else a TIFF of 8 or 16 bits. A JPEG holds RGB numbers only.
    const int jpegQuality = std::min<int>(cal.m_outputJpegQuality, 10);
    const bool jpeg = jpegQuality > 0;
    if (jpeg && cal.m_outputColorSpace == 0) {
        LXMessageBox("A JPEG picture cannot hold CIE L*a*b* colors.\n\nChoose an RGB color space, or the Tif "
                     "format, in Develop Multispectral Color.",
                     kCaption, wxOK | wxICON_INFORMATION, parent);
        return wxString();
    }
    MakeDirectories(outFolder);
    EnsureTrailingBackslash(outFolder);
    const wxString outPath = outFolder + LXLoadNarrow(cal.m_outputColorFile) + (jpeg ? ".jpg" : ".tif");
    if (FileExists(outPath) &&
        LXMessageBox("Do you want to overwrite existing file?", "Multispectral image exists", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION,
                     parent) != wxYES)
        return wxString();

    // The output's header starts as a copy of the first band's; the profile goes into it alone.
    // Every colour space carries its profile: one installed in the colour folder, else the
    // program's own, kept in the colour-calibration folder. A picture whose numbers its readers
    // would take for another space's is never written.
    LXheader out;
    out.CopyFrom(first->m_header);
    const int colorSpace = cal.m_outputColorSpace;
    const wxString profile = ProfileOf(colorSpace);
    wxString profileFolder;
    if (!profile.empty()) {
        wxString why;
        profileFolder = LXProfileFolderFor(profile, app.m_colorFolder, calFolder, why);
        if (profileFolder.empty()) {
            LXMessageBox(why + "\n\nNothing was developed: without its profile the picture would show in the wrong "
                               "colors.",
                         kErrorCaption, wxOK | wxICON_INFORMATION, parent);
            return wxString();
        }
    }
    LXStoreNarrow(out.m_iccProfileName, profile);

    const bool sixteen = cal.m_multispectral16Bit != 0 && !jpeg;
    const std::size_t planeSamples = static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0);
    std::vector<std::vector<std::uint16_t>> planes(static_cast<std::size_t>(n), std::vector<std::uint16_t>(planeSamples, 0));
    std::vector<const std::uint16_t*> addresses;
    for (const auto& p : planes)
        addresses.push_back(p.data());
    std::vector<std::uint16_t> out16(sixteen ? 3 * planeSamples : 0, 0);
    std::vector<std::uint8_t> out8(sixteen ? 0 : 3 * planeSamples, 0);

    LXBatchTexts texts;
    texts.progressTitle = "Developing selected files to create multispectral image";
    texts.cancelText = "Do you really want to cancel loading files?";
    texts.cancelCaption = "Developing in progress";
    LXBatchJob job(parent, texts, n + 2);
    wxSafeYield();

    int errors = 0;
    wxString lastError;
    std::vector<LXpicture*> read;  // the band pictures read, in band order
    const bool useFlattened = first->m_header.m_fileSettings.flats.m_flattenDone != 0;
    wxString lastName;
    for (int k : bands) {
        const int index = LXFindBandPicture(app, k + 1);
        LXpicture* picture = index >= 0 ? app.GetPicture(index) : nullptr;
        if (picture == nullptr) {
            ++errors;
            lastError = "Error: not enough images.";
            continue;
        }
        const int j = static_cast<int>(read.size()) + 1;
        const bool flattened = useFlattened && !picture->IsFlattened();
        wxString used, why;
        if (!LXReadBandPlane(*picture, planes[static_cast<std::size_t>(j - 1)].data(), planeSamples * 2, used, flattened,
                             &why)) {
            ++errors;
            lastError = wxString::Format("Error on ZephMultiRead: %s\n\n%s", used, why);
            continue;
        }
        if (binCells)
            MeanOfMosaicCells(planes[static_cast<std::size_t>(j - 1)].data(), static_cast<unsigned>(width),
                              static_cast<unsigned>(height));
        read.push_back(picture);
        lastName = FileNameOf(*picture);
        if (!job.ItemDone(j, lastName))
            return wxString();  // cancelled: nothing developed, nothing written
    }
    if (errors > 0) {
        job.CloseProgress();
        LXMessageBox(lastError, kErrorCaption, wxOK | wxICON_INFORMATION, parent);
        return wxString();
    }

    MultispectralDeveloper developer;
    bool failed = false;
    DeveloperError e = developer.init(static_cast<unsigned>(n), static_cast<unsigned>(colorSpace));
    if (e.code != 0) {
        failed = true;
        lastError = DeveloperText("init", e);
    }
    e = developer.setColorCalibration(calPath.fn_str());
    if (e.code != 0) {
        failed = true;
        lastError = DeveloperText("setColorCalibration", e) +
                    wxString::Format("\nThe color calibration \"%s\" does not fit the %d bands selected. Choose the "
                                     "calibration of this band set under \"Color calibration\" in Develop "
                                     "Multispectral Color.",
                                     calName, n);
    }
    if (logging)
        LogDiagnostic("White Levels %d %d", static_cast<int>(cal.m_whiteBalance), failed ? 1 : 0);
    if (cal.m_whiteBalance != 0 && !failed) {
        e = developer.setWhiteLevels(whitePath.fn_str());
        if (e.code != 0) {
            failed = true;
            lastError = MessageOf(e) +
                        "setWhiteLevels()";
            LogDiagnostic("setWhiteLevels error %d %s", static_cast<int>(e.code), e.message.c_str());
        } else if (logging) {
            LXMessageBox("SetWhiteLevels was successful\nusing White file \n\n" + whitePath, "SETTING WHITE FILE",
                         wxOK | wxCENTRE, parent);
        }
    }
    if (!failed) {
        unsigned bandCount = 0;
        int space = 0;
        std::uint8_t matrix = 0, defaultWhite = 0, customWhite = 0;
        double scale = 0;
        char calib[769] = {}, white[769] = {};
        double levels[20] = {};
        e = developer.getStatus(bandCount, space, matrix, defaultWhite, customWhite, scale, calib, white, levels);
        if (e.code != 0) {
            failed = true;
            lastError = MessageOf(e) +
                        "getStatus()";
        } else if (logging) {
            LogDiagnostic("Status:");
            LogDiagnostic("  bandCount        = %u", bandCount);
            LogDiagnostic("  colorSpace       = %s", MultispectralDeveloper::colorSpaceName(static_cast<unsigned>(space)));
            LogDiagnostic("  haveColorMatrix  = %d", static_cast<int>(matrix));
            LogDiagnostic("  haveDefaultWhite = %d", static_cast<int>(defaultWhite));
            LogDiagnostic("  haveCustomWhite  = %d", static_cast<int>(customWhite));
            LogDiagnostic("  lightScaleFactor = %g", scale);
            LogDiagnostic("  calibFile        = %s", calib);
            LogDiagnostic("  whiteFile        = %s", white);
            LogDiagnostic("  whiteLevels      = %g", levels[0]);
            for (unsigned b = 1; b < bandCount && b < 20; ++b)
                LogDiagnostic("               %g", levels[b]);
        }
    }

    unsigned outWidth = static_cast<unsigned>(width), outHeight = static_cast<unsigned>(height);
    if (!failed) {
        e = sixteen ? developer.develop16bpp(out16.data(), outWidth, outHeight, addresses.data(), static_cast<unsigned>(n),
                                             static_cast<unsigned>(width), static_cast<unsigned>(height), rotation)
                    : developer.develop8bpp(out8.data(), outWidth, outHeight, addresses.data(), static_cast<unsigned>(n),
                                            static_cast<unsigned>(width), static_cast<unsigned>(height), rotation);
        if (e.code != 0) {
            failed = true;
            lastError = MessageOf(e) +
                        (sixteen ? " (while developing 16bpp image)" : " (while developing 8bpp image)");
        }
    }
    out.m_samplesPerPixel = 3;
    out.m_bitsPerPixel = sixteen ? 48 : 24;
    out.m_bytesPerSample = sixteen ? 2 : 1;
    out.m_imageBytes = static_cast<std::int32_t>(outWidth * outHeight * (sixteen ? 6 : 3));
    out.m_width = static_cast<std::int16_t>(outWidth);
    out.m_height = static_cast<std::int16_t>(outHeight);
    out.m_kind = colorSpace == 0 ? 8 : 2;
    out.m_planar = 1;
    out.m_cropX = 0;
    out.m_cropY = 0;
    out.m_cropWidth = out.m_width;
    out.m_cropHeight = out.m_height;
    out.m_scale = 1.0f;
    out.m_orientation = 0;
    out.m_exif.m_exifColorSpace = static_cast<std::int16_t>(colorSpace == 1 ? 1 : 0xFFFF);
    LXStoreNarrow(out.m_exif.m_exifSpectralLighting, BandLights(read));
    if (!job.ItemDone(static_cast<int>(read.size()) + 1, lastName))
        return wxString();

    if (!failed) {
        const std::string date(DateStamp().utf8_str());
        std::memcpy(out.m_iptc.m_dayEntered, date.data(), std::min<std::size_t>(date.size(), sizeof out.m_iptc.m_dayEntered));
        const std::uint32_t now = GetTimeStamp();
        out.m_shotTime = static_cast<std::int32_t>(now);
        FormatExifDateTime(now, out.m_exif.m_exifDateTimeOriginal);
        FormatExifDateTime(now, out.m_exif.m_exifDateTimeDigitized);
        const void* data = sixteen ? static_cast<const void*>(out16.data()) : static_cast<const void*>(out8.data());
        auto write = [&](const wxString& temporary) -> LXFileError {
            LXheader header;
            header.CopyFrom(out);
            if (jpeg) {
                LXimage image(true);
                if (image.SetupFromHeaderPlanes(header, false, false) != 0)
                    return LXFE_PICTURE_WRITE;
                LXStoreNarrow(image.m_name, outPath);
                image.m_colourPixels = out8.data();
                image.m_colourBytes = out.m_imageBytes;
                LXjpegFile file;
                const LXFileError rc = file.WriteJpegPicture(temporary, header, image, profileFolder, jpegQuality,
                                                             false, false);
                image.m_colourPixels = nullptr;
                return rc;
            }
            LXtiffFile file;
            LXFileError rc = WriteTiffHeader(file, temporary, header, profileFolder, nullptr);
            if (rc == LXFE_OK)
                rc = WriteTiffBuffer(file, temporary, data, out.m_imageBytes, out.m_bytesPerSample, false, false);
            return rc;
        };
        int error = 0;
        if (!LXReplaceFileWith(outPath, [&](const wxString& t) { return write(t) == LXFE_OK; }, &error)) {
            // Told in words, with the path and the system's reason (a full disk, a folder that
            // cannot be written); the old picture of that name, if any, is left as it was.
            failed = true;
            lastError = wxString::Format("The multispectral color picture\n%s\n%s.", outPath,
                                         LXCouldNotBeWritten(LXWriteErrorOf(outPath, error, out.m_imageBytes)));
        }
    }
    job.ItemDone(n + 2, static_cast<int>(read.size()) == n ? wxString("Completed.") : lastName);
    if (request.showStatus)
        request.showStatus(8, wxString());
    if (failed) {
        job.CloseProgress();
        LXMessageBox(lastError, kErrorCaption, wxOK | wxICON_INFORMATION, parent);
        return wxString();
    }

    // The bands record the colour picture made from them only now that it exists.
    wxArrayString unwritten;
    for (LXpicture* picture : read) {
        LXheader header;
        header.CopyFrom(picture->m_header);
        if (picture == first)
            LXStoreNarrow(header.m_fileSettings.extraFilePath, outPath);
        if (UpdateFileHeader(PathOf(*picture), &header) != LXFE_OK)
            unwritten.Add(PathOf(*picture));
        else if (picture == first)
            LXStoreNarrow(first->m_header.m_fileSettings.extraFilePath, outPath);
    }
    if (!unwritten.empty())
        LXMessageBox("The header of these band pictures could not be written:\n" + wxJoin(unwritten, '\n'), kCaption,
                     wxOK | wxICON_INFORMATION, parent);
    // The name first, which a narrow status line still shows. The picture list shows pictures of
    // 8 bits a sample: a picture of 16 is said not to join it.
    if (request.showStatus) {
        const wxFileName written(outPath);
        request.showStatus(8, "Multispectral color picture " + written.GetFullName() +
                                  (sixteen ? " (16 bits a sample: not listed)" : "") + " written into " +
                                  written.GetPathWithSep());
    }
    return outPath;
}
