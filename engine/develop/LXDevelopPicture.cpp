// Developing one picture: reading, choosing the developer, finishing, the colour transform,
// writing the developed file and its low-resolution copy, and the develop log.
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <system_error>

#include <wx/filename.h>

#include "engine/app/LXApp_WUtils.h"
#include "ground/records/LXIccHeader.h"
#include "ground/records/LXPictureBuffer.h"
#include "engine/app/LXLogs.h"
#include "engine/app/LXMonitorProfile.h"
#include "engine/develop/LXAutoDevelop.h"
#include "engine/develop/LXDevelop.h"
#include "engine/develop/LXDevelopPixels.h"
#include "engine/develop/LXDevelopWork.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXFileError.h"
#include "formats/files/LXJpegFile.h"
#include "formats/files/LXTiffReader.h"
#include "formats/files/LXTiffStripWriter.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSafeWrite.h"
#include "ground/platform/LXSystem.h"
#include "ground/records/LXWorkers.h"

namespace {

// The file-name part of a path with "M_" or "L_" in place of its last underscore, or in front
// when it has none; the folders are never touched.
wxString DiagnosticName(const wxString& path, int diagBytes)
{
    const wxString prefix = diagBytes == 2 ? "M_" : "L_";
    const wxString folder = FolderPart(path);
    const wxString name = FileNamePart(path);
    const int cut = name.Find('_', true);
    if (cut == wxNOT_FOUND)
        return folder + prefix + name;
    return folder + name.Left(cut) + prefix + name.Mid(cut + 1);
}

bool IsAutoTagged(const PMTRS_STX& p)
{
    return HasAutoDevelopTag(p);
}

// A profile is embedded only in a picture of its colour space: a grey picture never carries the
// camera's RGB profile, and a profile whose header cannot be read names nothing.
void KeepMatchingProfile(LXheader& header, const wxString& profileFolder)
{
    const wxString name = LXLoadNarrow(header.m_iccProfileName);
    if (name.empty())
        return;
    LXIccHeaderInfo info;
    const std::uint32_t wanted = header.m_samplesPerPixel == 1 ? LXIccSig('G', 'R', 'A', 'Y') : LXIccSig('R', 'G', 'B', ' ');
    if (ReadIccHeaderInfo(wxFileName(profileFolder, name).GetFullPath(), info) != 0 || info.colourSpace != wanted)
        std::memset(header.m_iccProfileName, 0, sizeof header.m_iccProfileName);
}

}  // namespace

void LXDevelop::BeginRun()
{
    if (!m_work)
        m_work = std::make_unique<Work>();
}

void LXDevelop::EndRun()
{
    m_work.reset();
    m_icc.Release();
}

void LXDevelop::LogDevelopStep(const wxString& file, const char* step, int result) const
{
    wxString folder;
    if (!GetDailyLogsFolder(folder, m_baseFolder))
        return;
    EnsureTrailingBackslash(folder);
    const wxString path = folder + DailyLogStamp(m_dateOrder) + "_Develop.log";
    LXAppendToLog(path, wxString::Format("%-32s %-32s = %2d %s", file, step, result, ""));
}

// The profile a developed colour picture carries, and the transform that puts its pixels in the
// space of that profile (none when the profile is of the develop's own space): the working space when the picture profile and the working-space profile
// are both in the folder, else the picture profile; none without the picture profile (the pixels
// then stay as developed and name no profile). The develop's pixels are in the space its record
// describes (its working-space matrix and display gamma), whatever the profiles are named, so they
// are converted from that space into the profile named. A working-space profile that cannot be
// opened or linked shows LittleCMS's words and leaves the picture profile; when that cannot be
// linked either, the picture names none.
bool LXDevelop::CreateColorTransform(LXheader& header, const PMTRS_STX& params, LXDevelopIcc::Layout layout)
{
    m_icc.Release();
    std::memset(header.m_iccProfileName, 0, sizeof header.m_iccProfileName);
    const wxString picture = LXLoadNarrow(params.pictProfile);
    const wxString picturePath = wxFileName(m_profileFolder, picture).GetFullPath();
    if (picture.empty() || !FileExists(picturePath))
        return false;
    const int intent = LXDevelopIcc::IntentOf(params.workRender);
    const wxString work = LXLoadNarrow(params.workProfile);
    const wxString workPath = wxFileName(m_profileFolder, work).GetFullPath();
    wxString error;
    if (!work.empty() && FileExists(workPath)) {
        if (m_icc.CreateFromDeveloped(params, workPath, intent, layout, error)) {
            LXStoreNarrow(header.m_iccProfileName, work);
            return m_icc.HasTransform();
        }
        SetStatus(error);
    }
    wxString pictureError;
    if (m_icc.CreateFromDeveloped(params, picturePath, intent, layout, pictureError)) {
        std::memcpy(header.m_iccProfileName, params.pictProfile, sizeof header.m_iccProfileName);
        return m_icc.HasTransform();
    }
    if (error.empty() || pictureError != error)
        SetStatus(pictureError);
    return false;
}

// Puts the developed colour pixels in the space of the profile the header names (the transform
// of CreateColorTransform, released here). False, with the status said, when it fails.
bool LXDevelop::TranslateDeveloped(LXimage& out, LXheader& header)
{
    const bool translated =
        m_icc.Translate(out.m_colourPixels, std::size_t(out.m_width) * std::size_t(out.m_height));
    m_icc.Release();
    if (!translated) {
        SetStatus("Error in performing color profile");
        return false;
    }
    // The file is tagged with the profile of its pixels only.
    delete[] header.m_extra;
    header.m_extra = nullptr;
    header.m_extraSize = 0;
    return true;
}

int LXDevelop::DevelopPicture(const wxString& path, bool& read)
{
    BeginRun();
    const int result = DevelopOne(path, read);
    Work& w = *m_work;
    m_icc.Release();
    w.picture.Reset();
    w.picture.m_header.FreeOwned();
    w.picture.m_header.Zero();
    // The pixel buffers stay for the next picture of the run; a failed read leaves none.
    if (result != 0) {
        w.source.Clear();
        w.developed.Clear();
    }
    return result;
}

int LXDevelop::DevelopOne(const wxString& path, bool& read)
{
    read = false;
    Work& w = *m_work;
    LXpicture& pic = w.picture;
    LXheader& header = pic.m_header;
    const wxString name = FileNamePart(path);

    // Reading.
    w.sourcePath = path;
    LXNamePicture(pic, path);
    SetStatus("Reading: " + name);
    LXtiffReader reader(path);
    reader.SetThreads(m_rowThreads);
    LXFileError rc = reader.ReadHeader(pic, header);
    if (rc != LXFE_OK && rc != LXFE_FOREIGN_DNG) {
        PostMessage("Warning: Error on reading", name, wxOK | wxICON_INFORMATION | wxCENTRE);
        return rc;
    }
    LXfileSettings& fs = header.m_fileSettings;
    if ((fs.flatsCapture || fs.targetCapture) && !m_withFlatsAndTargets)
        return 0;
    // Files of other origin are read with a zeroed record; only a stored one counts.
    if (!header.m_params || !header.m_hasParams) {
        SetStatus("Error in parameters: " + name);
        return LXFE_NO_PARAMETER_DATA;
    }
    PMTRS_STX& params = *header.m_params;

    // Output names: 16-bit pictures are TIFF only.
    if (params.sixteenbits) {
        fs.processedFormat = 0;
        fs.lowresFormat = 0;
    }
    w.developPath = LXLoadNarrow(fs.processedPath);
    w.lowresPath = LXLoadNarrow(fs.lowresPath);
    ReplaceExtension(w.developPath, fs.processedFormat ? ".jpg" : ".tif");
    ReplaceExtension(w.lowresPath, fs.lowresFormat ? ".jpg" : ".tif");
    if (!FolderExists(LXLoadNarrow(fs.processedBase))) {
        LXStoreNarrow(fs.processedBase, m_picturesRoot);
        w.developPath = m_picturesRoot + FileNamePart(w.developPath);
    }

    // The develop's tables need the record alone: a picture whose settings differ from the last
    // one's has them built on a worker while its samples are read (the first picture of a run
    // always does).
    int built = 0;
    std::optional<LXWorkJob> tables;
    if (!w.lutsBuilt || !SameDevelopSettings(w.lastSettings, params)) {
        w.lutsBuilt = false;
        w.lastSettings = params;
        ++m_lutBuilds;
        tables.emplace(1, 1, [&w, &built](int) { built = BuildDevelopLuts(&w.lastSettings, w.luts.get()); });
    }

    // A picture of the size of the one before reads into the same buffer.
    const bool sameLayout = w.source.m_pixels && w.source.m_width == header.m_width &&
                            w.source.m_height == header.m_height &&
                            w.source.m_samplesPerPixel == header.m_samplesPerPixel &&
                            w.source.m_bytesPerSample == header.m_bytesPerSample;
    rc = sameLayout ? LXFE_OK : w.source.SetupFromHeader(header, false, true);
    if (rc == LXFE_OK)
        rc = reader.ReadPicture(pic, w.source);
    if (tables) {
        tables->Finish();
        // A failed build is not remembered: the next picture builds again.
        w.lutsBuilt = built == 0;
    }
    if (rc != LXFE_OK) {
        SetStatus("Error on reading: " + name);
        return rc;
    }
    read = true;

    // Developing.
    if (tables && built != 0) {
        SetStatus("Table error: " + name);
        return built;
    }
    SetDefaultGoodArea(params, header);
    SetStatus("Developing: " + name);
    if (params.diagBytes == 0) {
        std::memset(header.m_iccProfileName, 0, sizeof header.m_iccProfileName);
        const wxString profile = LXLoadNarrow(params.pictProfile);
        if (!profile.empty() && FileExists(wxFileName(m_profileFolder, profile).GetFullPath()))
            std::memcpy(header.m_iccProfileName, params.pictProfile, sizeof header.m_iccProfileName);
    }
    const bool jpeg = fs.processedFormat != 0;
    const bool sixteen = !jpeg && params.sixteenbits == 1;
    // A TIFF is written while its rows are developed where no finishing step changes them; the
    // other pictures are written once finished.
    std::optional<RowWriter> rows;
    if (!jpeg && m_writeWhileDeveloping)
        rows.emplace(*this);
    const int developed = RunDeveloper(params, sixteen, name, rows ? &*rows : nullptr);
    if (developed != 0)
        return developed; // a file begun is removed with its writer

    // Writing.
    const bool streamed = rows && rows->Began();
    const int written = streamed ? rows->Complete() : WriteDeveloped();
    if (written != 0)
        return written;
    m_rowWrites += streamed ? 1 : 0;
    PostWritten(m_work->developPath);
    if (fs.m_lowResMode > 1 && !StopRequested())
        WriteLowres();
    return 0;
}

int LXDevelop::RunDeveloper(PMTRS_STX& params, bool sixteen, const wxString& name, RowWriter* writer)
{
    Work& w = *m_work;
    LXheader& header = w.picture.m_header;
    const LXlutBlock& luts = *w.luts;
    const int orientation = header.m_orientation;
    LXimage& out = w.developed;
    w.fourBytes = false;
    auto failed = [&](int rc) {
        SetStatus(wxString::Format("Error on developing: %d ", rc) + name);
        return rc;
    };

    int rc = 0;
    // The writer takes the rows when no step after the developer changes them (it checks the
    // crop itself, once the developed size is known).
    auto rowsIf = [&](bool unchanged) -> LXdevelopedRows* { return writer && unchanged ? writer : nullptr; };
    const bool sharpened = SharpenChanges(params, sixteen);
    const bool stamped = !sixteen && StampChanges(header);

    if (params.shotCount == 3 && params.shotTotal == 3 && params.tripleShot) {
        const bool transform =
            CreateColorTransform(header, params, sixteen ? LXDevelopIcc::Layout::Rgb16 : LXDevelopIcc::Layout::Rgb8);
        rc = sixteen
                 ? DevelopThreeShot16(w.source, params, luts, orientation, out, m_rowThreads, rowsIf(!transform))
                 : DevelopThreeShot8(w.source, params, luts, orientation, out, m_rowThreads, rowsIf(!transform));
        if (rc) {
            m_icc.Release();
            return failed(rc);
        }
        return transform && !TranslateDeveloped(out, header) ? -1 : 0;
    }
    if (params.diagBytes) {
        const wxString given = w.developPath;
        w.developPath = DiagnosticName(w.developPath, params.diagBytes);
        rc = DevelopDiagnostic(w.source, &params, orientation, out, m_rowThreads, rowsIf(true));
        if (rc) {
            w.developPath = given;
            return failed(rc);
        }
        return 0;
    }
    if (params.siCameraMono) {
        rc = DevelopMonoCamera(w.source, params, luts, orientation, sixteen, out, m_rowThreads,
                               rowsIf(!sharpened && !stamped));
        if (rc)
            return failed(rc);
        if (!sixteen) {
            Sharpen(out, params);
            StampElapsedGrey(out, header);
        }
        CropAndSizeGrey(out, header, params);
        return 0;
    }
    if (params.siDevelopMono) {
        rc = DevelopMonoFromMosaic(w.source, params, luts, orientation, sixteen, out, m_rowThreads,
                                   rowsIf(!sharpened && !stamped));
        if (rc)
            return failed(rc);
        Sharpen(out, params);
        if (!sixteen)
            StampElapsedGrey(out, header);
        CropAndSizeGrey(out, header, params);
        return 0;
    }
    if (IsAutoTagged(params)) {
        // The automatic developer makes an 8-bit RGB picture of its own size, at most as large
        // as the buffer it is given.
        const bool quarter = orientation == 1 || orientation == 2;
        const int width = quarter ? header.m_height : header.m_width;
        const int height = quarter ? header.m_width : header.m_height;
        const std::size_t capacity = std::size_t(std::max(width, 0)) * std::size_t(std::max(height, 0)) * 3;
        out.Clear();
        auto* buffer = LXNewPictureBuffer(static_cast<std::int64_t>(capacity));
        if (!buffer)
            return failed(kLXmemoryError);
        out.m_colourPixels = buffer;
        params.AutoDevelopOptions.outputSixteen = sixteen ? 1 : 0;
        LXautoDevelopOptions options = params.AutoDevelopOptions;
        int dw = 0, dh = 0;
        const std::string file(w.sourcePath.utf8_str());
        rc = lxauto::main(file.c_str(), options, nullptr, buffer, capacity, dw, dh);
        params.AutoDevelopOptions = options;
        if (rc != 0 || dw <= 0 || dh <= 0 || dw > 32767 || dh > 32767 ||
            std::size_t(dw) * std::size_t(dh) * 3 > capacity)
            return failed(rc != 0 ? rc : kLXdevelopGeometryError);
        out.m_samplesPerPixel = 3;
        out.m_bytesPerSample = 1;
        out.m_bits = 24;
        out.m_kind = 2;
        out.m_width = out.m_cropWidth = static_cast<std::int16_t>(dw);
        out.m_height = out.m_cropHeight = static_cast<std::int16_t>(dh);
        out.m_colourBytes = dw * dh * 3;
        // Its colour matrix ends in sRGB, whatever the picture profile says.
        LXEnsureStandardProfiles(m_profileFolder);
        LXStoreNarrow(header.m_iccProfileName, kLXSrgbProfileName);
        CropAndSizeRgb(out, header, params);
        return 0;
    }
    if (!sixteen) {
        const bool transform = CreateColorTransform(header, params);
        const bool toned = !LXLoadNarrow(params.toneFilename).empty();
        rc = DevelopColor8(w.source, params, luts, orientation, transform, out, m_rowThreads,
                           rowsIf(!transform && !toned && !sharpened && !stamped));
        if (rc) {
            m_icc.Release();
            return failed(rc);
        }
        w.fourBytes = transform;
        ApplyToneFile(out, params);
        Sharpen(out, params);
        StampElapsedRgb(out, header);
        if (transform && !TranslateDeveloped(out, header))
            return -1;
        CropAndSizeRgb(out, header, params);
        return 0;
    }
    const bool transform = CreateColorTransform(header, params, LXDevelopIcc::Layout::Rgb16);
    rc = DevelopColor16(w.source, params, luts, orientation, out, m_rowThreads, rowsIf(!transform));
    if (rc) {
        m_icc.Release();
        return failed(rc);
    }
    if (transform && !TranslateDeveloped(out, header))
        return -1;
    CropAndSizeRgb(out, header, params);
    return 0;
}

void LXDevelop::RelocateTarget(wxString& path, const wxString& subFolder)
{
    const wxString given = path;
    if (RelocateIfFolderMissing(path, m_baseFolder, subFolder))
        PostMessage("Developed Files Folder Error",
                    wxString::Format("Folder does not exist: %s\n\nChanged to %s", given, path), wxOK | wxCENTRE);
}

void LXDevelop::PrepareDevelopedTarget()
{
    Work& w = *m_work;
    LXpicture& pic = w.picture;
    LXheader& header = pic.m_header;
    const LXimage& out = w.developed;

    header.m_orientation = 0;
    RelocateTarget(w.developPath, m_processedFolderName);
    LXNamePicture(pic, w.developPath);

    header.m_samplesPerPixel = out.m_samplesPerPixel;
    header.m_bytesPerSample = out.m_bytesPerSample;
    header.m_bitsPerPixel = static_cast<std::int16_t>(out.m_samplesPerPixel * 8 * out.m_bytesPerSample);
    header.m_kind = static_cast<std::int16_t>(out.m_samplesPerPixel == 3 ? 2 : 1);
    header.m_planar = 1;
    header.m_width = out.m_width;
    header.m_height = out.m_height;
    header.m_cropX = header.m_cropY = 0;
    header.m_cropWidth = out.m_width;
    header.m_cropHeight = out.m_height;
    header.m_imageBytes = static_cast<std::int32_t>(std::int64_t(out.m_width) * out.m_height *
                                                    out.m_samplesPerPixel * out.m_bytesPerSample);
    KeepMatchingProfile(header, m_profileFolder);
    SetStatus("Writing: " + FileNamePart(w.developPath));
}

void LXDevelop::Work::ReleaseReplaced(int fd)
{
    if (releasing.joinable())
        releasing.join();
    try {
        releasing = std::thread([fd] { ::close(fd); });
    } catch (const std::system_error&) {
        ::close(fd);
    }
}

int LXDevelop::PutDevelopedInPlace(LXReplacementFile& target, int rc)
{
    // The file replaced stays open through the rename, so that freeing it is not the rename's.
    // Only a plain file is held (opening a pipe of that name must not wait for a writer).
    int replaced =
        rc == LXFE_OK ? ::open(target.Path().fn_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC) : -1;
    struct stat st {};
    if (replaced >= 0 && (::fstat(replaced, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(replaced);
        replaced = -1;
    }
    if (rc == LXFE_OK && !target.Commit())
        rc = LXFE_PICTURE_WRITE;
    if (replaced >= 0) {
        if (rc == LXFE_OK)
            m_work->ReleaseReplaced(replaced);
        else
            ::close(replaced); // still named: closing it frees nothing
    }
    if (rc != LXFE_OK) {
        target.Discard();
        SetStatus("Error on writing: " + FileNamePart(m_work->developPath) + " (" +
                  LXFileErrorText(static_cast<LXFileError>(rc)) + ")");
    }
    return rc;
}

int LXDevelop::WriteDeveloped()
{
    Work& w = *m_work;
    LXheader& header = w.picture.m_header;
    LXfileSettings& fs = header.m_fileSettings;
    LXimage& out = w.developed;
    PrepareDevelopedTarget();

    // Written under a temporary name of its own beside the target and put in place when whole.
    LXReplacementFile target(w.developPath);
    const wxString temp = target.TempPath();
    LXFileError rc = target.Ok() ? LXFE_OK : LXFE_FILE_CREATE;
    if (rc == LXFE_OK && fs.processedFormat) {
        LXjpegFile jpeg;
        LXStoreNarrow(out.m_name, w.developPath);
        rc = jpeg.WriteJpegPicture(temp, header, out, m_profileFolder, fs.processedFormat, w.fourBytes, false);
        if (rc == LXFE_OK)
            SetStatus("Writing: " + FileNamePart(w.developPath));
    } else if (rc == LXFE_OK) {
        LXtiffFile file;
        rc = WriteTiffHeader(file, temp, header, m_profileFolder, nullptr);
        if (rc == LXFE_OK)
            rc = WriteTiffBuffer(file, temp, LXDevelopedData(out), LXDevelopedBytes(out), out.m_bytesPerSample,
                                 w.fourBytes, false);
    }
    return PutDevelopedInPlace(target, rc);
}

void LXDevelop::WriteLowres()
{
    Work& w = *m_work;
    LXpicture& pic = w.picture;
    LXheader& header = pic.m_header;
    LXfileSettings& fs = header.m_fileSettings;
    const PMTRS_STX& params = *header.m_params;
    const LXimage& out = w.developed;

    RelocateTarget(w.lowresPath, m_lowresFolderName);
    LXNamePicture(pic, w.lowresPath);
    const wxString name = FileNamePart(w.lowresPath);

    const int sw = out.m_width, sh = out.m_height;
    if (sw <= 0 || sh <= 0)
        return;
    int nw, nh;
    if (sh <= sw) {
        nw = 720;
        nh = std::max(1, static_cast<int>(std::int64_t(sh) * 720 / sw));
    } else {
        nh = 720;
        nw = std::max(1, static_cast<int>(std::int64_t(sw) * 720 / sh));
    }
    const int spp = out.m_samplesPerPixel == 3 ? 3 : 1;
    header.m_bitsPerPixel = static_cast<std::int16_t>(8 * spp);
    header.m_bytesPerSample = 1;
    header.m_width = header.m_cropWidth = static_cast<std::int16_t>(nw);
    header.m_height = header.m_cropHeight = static_cast<std::int16_t>(nh);
    header.m_cropX = header.m_cropY = 0;
    header.m_scale = 1.0f;
    const std::size_t bytes = std::size_t(nw) * spp * nh;
    header.m_imageBytes = static_cast<std::int32_t>(bytes);

    if (LXFreeMemoryBytes() < bytes + 2000000) {
        SetStatus("Not enough memory to complete: " + w.lowresPath);
        return;
    }
    std::vector<std::uint8_t> small(bytes, 0);
    const std::uint8_t* src = out.m_samplesPerPixel == 3 ? out.m_colourPixels : out.m_pixels;
    const int px = LXDevelopedPixelBytes(out);
    const bool sixteen = out.m_bytesPerSample == 2;
    for (int y = 0; y < nh; ++y) {
        const int sy = static_cast<int>(std::int64_t(y) * sh / nh);
        const std::uint8_t* row = src + std::size_t(sy) * sw * px;
        std::uint8_t* dst = small.data() + std::size_t(y) * nw * spp;
        for (int x = 0; x < nw; ++x) {
            const std::uint8_t* p = row + std::size_t(static_cast<int>(std::int64_t(x) * sw / nw)) * px;
            for (int c = 0; c < spp; ++c) {
                if (sixteen) {
                    std::uint16_t v;
                    std::memcpy(&v, p + 2 * c, 2);
                    dst[x * spp + c] = static_cast<std::uint8_t>(v >> 8);
                } else {
                    dst[x * spp + c] = p[c];
                }
            }
        }
    }

    SetStatus("Writing: " + w.lowresPath);
    const bool log = params.logProcessing != 0;
    LXReplacementFile target(w.lowresPath);
    const wxString temp = target.TempPath();
    LXFileError rc = target.Ok() ? LXFE_OK : LXFE_FILE_CREATE;
    if (rc == LXFE_OK && fs.lowresFormat) {
        LXimage image(true);
        image.SetupFromHeaderPlanes(header, false, false);
        LXStoreNarrow(image.m_name, w.lowresPath);
        if (spp == 3) {
            image.m_colourPixels = small.data();
            image.m_colourBytes = static_cast<std::int32_t>(bytes);
        } else {
            image.m_pixels = small.data();
            image.m_pixelBytes = static_cast<std::int32_t>(bytes);
        }
        LXjpegFile jpeg;
        // The copy's buffer holds 3 bytes per RGB pixel, whatever the developed picture held.
        rc = jpeg.WriteJpegPicture(temp, header, image, m_profileFolder, fs.lowresFormat, false, false);
        image.m_colourPixels = nullptr;
        image.m_pixels = nullptr;
        if (log)
            LogDevelopStep(name, "WriteJpegPicture", rc);
    } else if (rc == LXFE_OK) {
        LXtiffFile file;
        rc = WriteTiffHeader(file, temp, header, m_profileFolder, nullptr);
        if (log)
            LogDevelopStep(name, "WriteTiffHeader", rc);
        if (rc == LXFE_OK) {
            rc = WriteTiffBuffer(file, temp, small.data(), static_cast<std::int64_t>(bytes), 1, false, false);
            if (log)
                LogDevelopStep(name, "WriteTiffBuffer", rc);
        }
    }
    if (rc == LXFE_OK && !target.Commit())
        rc = LXFE_PICTURE_WRITE;
    if (rc != LXFE_OK) {
        target.Discard();
        SetStatus("Error on writing: " + name + " (" + LXFileErrorText(rc) + ")");
    }
}
