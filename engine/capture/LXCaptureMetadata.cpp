// The description of a received capture before it is corrected and saved (LXDescribeCapture),
// and the flats file that belongs to it with the name of its flattened file
// (LXAssignCaptureFlats).
#include <algorithm>
#include <cmath>
#include <cstring>

#include <wx/filename.h>
#include <wx/log.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "ground/records/LXDates.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/LXCaptureMetadata.h"
#include "engine/capture/LXCaptureSession.h"
#include "formats/files/LXFile.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"

namespace {

// Copies text into a fixed field, cut to at most max characters (and to the field).
template <std::size_t N>
void StoreCut(char (&field)[N], const wxString& text, std::size_t max = N - 1)
{
    LXStoreNarrow(field, wxString::FromUTF8(LXToUtf8Cut(text, std::min(max, N - 1))));
}

}  // namespace

void LXSetCropAndResolution(LXheader& header, const PMTRS_STX& params, int binX, int binY)
{
    binX = std::max(binX, 1);
    binY = std::max(binY, 1);
    header.m_cropX = static_cast<std::int16_t>(params.xCropOff / binX);
    header.m_cropWidth = static_cast<std::int16_t>(params.xCropLen / binX);
    header.m_cropY = static_cast<std::int16_t>(params.yCropOff / binY);
    header.m_cropHeight = static_cast<std::int16_t>(params.yCropLen / binY);
    header.m_scale = params.xyScale;
    header.m_resolutionUnit = params.xyResUnit;
    header.m_xResolution = params.xyResValue;
    header.m_yResolution = params.xyResValue;
}

void LXDescribeCapture(LXcapture* capture, const LXCaptureDescription& description)
{
    LXApp& app = wxGetApp();
    LXRunState& runState = LXSession().runState;
    // 1. The active camera.
    wxString cameraName;
    const auto [record, cameraParams] = app.GetCurrentCamera(&cameraName);
    if (capture == nullptr || record == nullptr || cameraParams == nullptr)
        return;
    LXcaptureSettings& settings = capture->m_settings;
    LXpicture& picture = capture->m_picture;
    LXheader& header = picture.m_header;
    const bool tripleShot = runState.tripleShot && app.m_useNShotTable;
    const bool timerRuns = description.timerRuns;

    // 2.
    picture.m_captureNumber = settings.m_captureNumber;
    header.m_settingsSize = static_cast<std::int32_t>(kLXfileSettingsSize);

    // 3. File settings.
    app.RestoreCaptureSettings(false);
    std::memcpy(&header.m_fileSettings, &app.m_fileSettings, sizeof header.m_fileSettings);
    LXfileSettings& fs = header.m_fileSettings;
    wxString setName;
    app.GetCustomSetName(-1, setName);
    StoreCut(fs.customSetName, setName);
    for (char* folder : {fs.captureBase, fs.processedBase, fs.lowresBase}) {
        wxString text = LXLoadNarrow(folder, 2008);
        if (!text.empty()) {
            EnsureTrailingBackslash(text);
            LXStoreNarrow(folder, 2008, text);
        }
    }
    fs.versionMark = 2;
    fs.captureTime = settings.m_receivedTime;
    fs.m_startTime = timerRuns ? description.timerStart : 0;
    fs.reserved4354 = timerRuns ? settings.m_receivedTime : 0;
    // The two-character light code is that of the shot's first lit panel.
    const wxString lightCode =
        runState.shotPanelCodes.length() >= 2 ? runState.shotPanelCodes.Left(2) : wxString("00");
    StoreCut(fs.sessionTag, lightCode, 2);

    // 4. One 16-bit grey sample per pixel, with a parameter record.
    header.m_kind = 1;
    header.m_planar = 1;
    header.m_samplesPerPixel = 1;
    header.m_bitsPerPixel = 16;
    header.m_bytesPerSample = 2;
    header.m_compression = fs.m_compress ? 7 : 1;
    header.m_hasParams = 1;

    // 5. Binning and sizes.
    settings.m_binX = std::max<std::int16_t>(+settings.m_binX, 1);  // a copy: the record is packed
    settings.m_binY = std::max<std::int16_t>(+settings.m_binY, 1);
    const int binX = settings.m_binX, binY = settings.m_binY;
    header.m_width = static_cast<std::int16_t>(record->width / binX);
    header.m_height = static_cast<std::int16_t>(record->height / binY);

    // 6. Make, short camera name, model, software.
    std::memset(header.m_make, 0, sizeof header.m_make);
    std::memcpy(header.m_make, record->make, std::min(sizeof header.m_make - 1, sizeof record->make));
    header.m_make[sizeof header.m_make - 1] = 0;
    wxString model = wxString::Format("%s SN: %s", LXLoadNarrow(record->model), LXLoadNarrow(record->serial));
    StoreCut(header.m_model, model, 127);
    StoreCut(header.m_software, app.m_exeName, 31);

    // 7. The capture's own parameter record.
    LXFreeParams(header.m_params);
    header.m_params = LXNewParams(cameraParams);
    PMTRS_STX& rec = *header.m_params;
    rec.gainDone = 0;
    rec.darkDone = 0;
    rec.flawDone = 0;
    if (app.m_calibrationCapture) {
        rec.gainDone = 1;
        rec.flawDone = 1;
    }
    rec.bTrim = app.trimRaw;
    // A camera that has no signature yet takes the standard dark, whatever the switch says.
    rec.darkDynamic = app.dynamicDark != 0 && cameraParams->darkDynamic != 0 ? 1 : 0;
    rec.diagBytes = 0;
    rec.shotCount = static_cast<std::uint8_t>(app.m_useNShotTable ? std::clamp(description.nshotStepCount, 0, 255) : 1);
    rec.shotTotal = static_cast<std::uint8_t>(tripleShot ? 3 : std::clamp(runState.nshotTotal, 0, 255));
    rec.tripleShot = tripleShot ? 1 : 0;
    rec.sixteenbits = fs.m_processed16Bit;
    rec.developAfter = fs.m_processOnCapture;
    if (app.m_diagnosticBits != 0)
        rec.diagBytes = static_cast<std::uint8_t>(app.m_diagnosticBits);
    if (rec.diagBytes != 0) {
        rec.siDevelopMono = 1;
        rec.achFileCorDark[0] = 0;
        rec.achFileCorGain[0] = 0;
        rec.gainDone = 1;
        rec.darkDone = 1;
        rec.flawDone = 1;
    }
    rec.logSaving = app.m_fileSavingLog;
    rec.logProcessing = app.m_fileProcessingLog;

    // 8. Colour profiles: a Triple-Shot of a monochrome back is a colour picture.
    const bool mono = (rec.siDevelopMono != 0 || rec.siCameraMono != 0) && !tripleShot;
    if (rec.diagBytes != 0) {
        rec.pictProfile[0] = 0;
        rec.workProfile[0] = 0;
    } else {
        StoreCut(rec.pictProfile, app.m_developNames[mono ? 1 : 0]);
        StoreCut(rec.workProfile, app.m_developNames[mono ? 3 : 2]);
    }

    // 9. A binned capture is monochrome, with its active area binned.
    if (rec.siCameraHbin > 1) {
        rec.siCameraMono = 1;
        rec.siCntPxlsX = static_cast<std::int16_t>(rec.siCntPxlsX / binX);
        rec.siXBegGood = static_cast<std::int16_t>(rec.siXBegGood / binX);
        rec.siCntPxlsY = static_cast<std::int16_t>(rec.siCntPxlsY / binY);
        rec.siYBegGood = static_cast<std::int16_t>(rec.siYBegGood / binY);
        rec.siXEndGood = static_cast<std::int16_t>(rec.siCntPxlsX - 1);
        rec.siYEndGood = static_cast<std::int16_t>(rec.siCntPxlsY - 1);
    }

    // 10. The second lookup-table block, and make and model by the binned sensor size.
    if (!app.m_cameraLuts)
        app.m_cameraLuts = std::make_unique<LXlutBlock>();
    *app.m_cameraLuts = app.m_developLuts;
    LXassignModel(header);

    // 11.-12. Image bytes, crop and resolution.
    header.m_imageBytes = header.m_width * header.m_height * 2 * (tripleShot ? 3 : 1);
    LXSetCropAndResolution(header, rec, binX, binY);
    header.m_orientation = rec.siDevelopFlip;

    // 13. EXIF.
    LXheader::ExifBlock& exif = header.m_exif;
    std::memset(&exif, 0, sizeof exif);
    header.m_exifSize = static_cast<std::int32_t>(kLXexifBlockSize);
    exif.m_exifColorSpace = static_cast<std::int16_t>(header.m_kind == 2 ? 1 : 0xFFFF);
    exif.m_exifPixelX = static_cast<std::uint16_t>(header.m_width);
    exif.m_exifPixelY = static_cast<std::uint16_t>(header.m_height);
    exif.m_exifIso = static_cast<std::uint16_t>(settings.m_iso);
    exif.m_exifFlash = 0;
    char stamp[20] = {};
    FormatExifDateTime(static_cast<std::uint32_t>(settings.m_receivedTime), stamp);
    std::memcpy(exif.m_exifDateTimeOriginal, stamp, sizeof stamp);
    std::memcpy(exif.m_exifDateTimeDigitized, stamp, sizeof stamp);
    header.m_shotTime = settings.m_receivedTime;
    exif.m_exifUniqueId = settings.m_libraryValue;
    exif.m_exifExposureTime = settings.m_exposure / 1000.0;
    // The sensor, not the picture (a binned colour capture is still a one-chip colour sensor's):
    // EXIF has no value for a sensor without colour filters, which says "not defined" (1)
    // rather than one-chip colour (2).
    exif.m_exifSensingMethod =
        static_cast<std::int16_t>(record->monoSensor != 0 || cameraParams->siCameraMono != 0 ? 1 : 2);

    // 14. Lens data of a serial shutter.
    if (app.m_shutterCom >= 0) {
        // The f-number the lens was set to: counted from the lens's widest aperture, as the
        // capture bar shows it and the shutter programs it. A shot of an N-shot table is taken
        // at the table's aperture, which its step sent to the lens, not at the capture bar's;
        // its picture is described before the next step sends another.
        const int position = app.m_useNShotTable != 0 ? runState.apertureIndex : app.m_apertureCode;
        const int index = app.m_lensMinFIndex + position;
        double fNumber = 0.0;
        if (index >= 0 && static_cast<std::size_t>(index) < app.m_fNumbers.GetCount())
            app.m_fNumbers[static_cast<std::size_t>(index)].ToCDouble(&fNumber);
        exif.m_exifFNumber = fNumber;
        exif.m_exifFocalLength = static_cast<std::int16_t>(app.m_lensFocal);
        // The widest aperture (the lens's smallest f-number) in the APEX units the tag holds.
        exif.m_exifMaxAperture = app.m_lensMinF > 0 ? 2.0 * std::log2(app.m_lensMinF) : 0.0;
        model += "/Lens: " + LXLoadNarrow(app.m_lensName) + wxString::Format(" (%.4f secs)", exif.m_exifExposureTime);
        StoreCut(header.m_model, model, 127);
    }

    // 15. N-shot lighting.
    if (app.m_useNShotTable) {
        exif.m_exifSensingMethod = 5;
        exif.m_exifColorSpace = static_cast<std::int16_t>(0xFFFF);
        // The header's lighting text is the shot's lights with their times and powers: the
        // readers of band pictures (naming, light balance, lighting extraction) parse it.
        if (!runState.shotLighting.empty()) {
            wxString lighting = runState.shotLighting;
            lighting.Trim(true);
            StoreCut(exif.m_exifSpectralLighting, lighting);
            runState.shotLighting.clear();
            exif.m_exifFlash = 1;
        }
    }

    // 16. IPTC.
    std::memcpy(&header.m_iptc, &app.m_iptcMeta, sizeof header.m_iptc);
    header.m_iptcSize = static_cast<std::int32_t>(kLXiptcMetaSize);
    if (description.applyEntryFields)
        description.applyEntryFields(header.m_iptc);

    // 17. and 23. Elapsed time of the capture bar's timer ("Day Entered" carries it).
    if (timerRuns && app.GetCustomElapsedTime())
        StoreCut(header.m_iptc.m_dayEntered,
                 FormatElapsed(static_cast<std::uint32_t>(fs.m_startTime), static_cast<std::uint32_t>(settings.m_receivedTime)),
                 8);

    // 21.-22. ICC profile name; no extra block.
    if (app.m_diagnosticBits > 0)
        header.m_iccProfileName[0] = 0;
    else
        StoreCut(header.m_iccProfileName,
                 app.m_developNames[(cameraParams->siDevelopMono != 0 || cameraParams->siCameraMono != 0) ? 1 : 0]);
    delete[] header.m_extra;
    header.m_extra = nullptr;
    header.m_extraSize = 0;
}

bool LXAssignCaptureFlats(LXcapture* capture)
{
    LXApp& app = wxGetApp();
    // 1.
    if ((LXSession().runState.tripleShot && app.m_useNShotTable) || capture == nullptr)
        return false;
    LXpicture& picture = capture->m_picture;
    LXfileSettings& fs = picture.m_header.m_fileSettings;
    // 2.-3.
    fs.flats.m_flattenMatch = 1;
    if (fs.flatsCapture || fs.targetCapture || !fs.m_flattenOnCapture)
        return true;
    // 4.-5.
    wxString folder = LXLoadNarrow(fs.flats.flatsFolderPath);
    if (folder.empty() || !wxFileName::DirExists(folder))
        return false;
    std::vector<wxString> files = ListImageFiles(folder);
    if (files.empty())
        return false;
    LXSession().lastFlatsFolder = folder;
    for (wxString& f : files)
        f = wxFileName(f).GetFullName();

    // 6.-7. One file: that one; several: the one numbered as the capture.
    const wxString pictureName = LXLoadNarrow(picture.m_fileName);
    wxString chosen;
    if (files.size() == 1) {
        chosen = files[0];
    } else {
        for (const wxString& f : files)
            if (CompareNumberedNames(f, pictureName)) {
                chosen = f;
                break;
            }
    }
    EnsureTrailingBackslash(folder);
    if (!chosen.empty() && !wxFileName::FileExists(folder + chosen))
        chosen.clear();

    // 8.-9.
    StoreCut(fs.flats.m_flatsFile, chosen);
    fs.flats.m_flattenMatch = 0;
    if (chosen.empty()) {
        fs.flats.m_flattenMatch = 1;
        LXMessageBox(wxString::Format("Flats file not found for\n%s\n\nin folder\n%s", pictureName,
                                      LXLoadNarrow(fs.flats.flatsFolderPath)),
                     "Flats file assignment", wxOK | wxICON_INFORMATION | wxCENTRE);
        return false;
    }

    // 10.-11. The flattened file's name.
    wxString flattened = pictureName;
    if (picture.IsPlainTiff())
        flattened.Replace(".tif", "_FF.tif");
    else
        flattened.Replace(".dng", "_F.dng");
    if (flattened != pictureName) {
        LXStoreNarrow(fs.flats.flattenedFileName, flattened);
        return true;
    }
    wxLogError("Failed to construct flattened file name for \"%s\"", pictureName);
    return false;
}
