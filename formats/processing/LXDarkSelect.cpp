#include "formats/processing/LXDarkSelect.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include <wx/arrstr.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "ground/platform/LXLeadingInteger.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"
#include "formats/processing/LXAdaptiveDark.h"
#include "formats/processing/LXDarkFrameIO.h"
#include "formats/processing/LXRowClamp.h"

namespace {

// Leading decimal digits of text (at most nine); false when there are none.
bool LeadingNumber(const wxString& text, int& value)
{
    const std::string bytes = text.utf8_string();
    const LXLeadingIntegerRead read = LXReadLeadingInteger(bytes, {"", false, 9});
    if (!read.found)
        return false;
    value = static_cast<int>(read.magnitude);
    return true;
}

std::int32_t Now(const LXDarkContext& ctx)
{
    if (ctx.now)
        return ctx.now();
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(std::time(nullptr)));
}

wxString DarkPath(const LXDarkContext& ctx)
{
    return LXFolderWithSeparator(ctx.camera->paramFolder) + LXLoadNarrow(ctx.params->achFileCorDark);
}

wxString SignaturePath(const LXDarkContext& ctx)
{
    const int bin = ctx.params->siCameraHbin == 0 ? 1 : ctx.params->siCameraHbin;
    return LXFolderWithSeparator(ctx.camera->paramFolder) +
           LXDarkSignatureName(ctx.camera->serial, bin, ctx.params->siCameraIso);
}

void ReleaseDark(LXDarkCamera& cam)
{
    cam.darkFrame = {};
    cam.darkWidth = cam.darkHeight = 0;
}

// Levels of the dark now held in darkFrame, the block written into it, and (fromFile) the file
// written back and the frame released.
bool StoreLevels(LXDarkContext& ctx, bool fromFile)
{
    LXDarkCamera& cam = *ctx.camera;
    PMTRS_STX& rec = *ctx.params;
    std::vector<std::uint16_t>& dark = cam.darkFrame;
    if (dark.size() < kLXDarkBlockSamples) {
        wxLogWarning("The dark frame holds %zu samples, too few for its level block", dark.size());
        if (fromFile)
            ReleaseDark(cam);
        return false;
    }
    if (static_cast<std::size_t>(cam.darkWidth) * cam.darkHeight != dark.size()) {
        // A freshly captured dark handed over without its size: the camera's frame size.
        const bool full = ctx.settings && ctx.settings->clampOnCapture;
        cam.darkWidth = static_cast<std::uint32_t>(std::max(full ? cam.largeWidth : cam.width, 0));
        cam.darkHeight = static_cast<std::uint32_t>(std::max(full ? cam.largeHeight : cam.height, 0));
    }
    if (cam.tapsX < 1 || cam.tapsY < 1 || cam.tapsX * cam.tapsY > 16) {
        // The level block holds 16 tap slots; a record with no taps or more slots is refused.
        wxLogWarning("A camera with %dx%d readout taps cannot be given dark levels", cam.tapsX,
                     cam.tapsY);
        if (fromFile)
            ReleaseDark(cam);
        return false;
    }
    dark[1] = dark[0];
    if (cam.tapsX > 1 || cam.tapsY > 1) {
        // The taps cover the image: the dark's own rows, or the image area of a full sensor
        // frame taken while clamping on capture.
        std::size_t start = 0, stride = cam.darkWidth;
        int width = static_cast<int>(cam.darkWidth), height = static_cast<int>(cam.darkHeight);
        if (ctx.settings && ctx.settings->clampOnCapture &&
            cam.darkWidth == static_cast<std::uint32_t>(std::max(cam.largeWidth, 0)) &&
            cam.darkHeight == static_cast<std::uint32_t>(std::max(cam.largeHeight, 0))) {
            width = cam.width;
            height = cam.height;
            RowClamp clamp;
            const wxScopedCharBuffer code = cam.sensorCode.utf8_str();
            clamp.Setup(code.data());
            start = clamp.FirstColumn() + static_cast<std::size_t>(cam.largeWidth) * clamp.FirstRow();
            stride = static_cast<std::size_t>(std::max(cam.largeWidth, 0));
        }
        std::int16_t levels[17];
        if (!LXComputeTapLevels(dark.data(), dark.size(), start, stride, width, height,
                                cam.tapsX, cam.tapsY, levels)) {
            wxLogWarning("Tap levels of a %dx%d tap camera cannot be taken from its dark frame",
                         cam.tapsX, cam.tapsY);
            if (fromFile)
                ReleaseDark(cam);
            return false;
        }
        for (int k = 0; k < 17; ++k)
            dark[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(levels[k]);
    }
    const std::int32_t darkTime = fromFile ? 0 : Now(ctx);
    rec.darkTime = darkTime;
    rec.siLit4095LvlDark = static_cast<std::int16_t>(dark[0]);
    for (int k = 0; k < 16; ++k)
        rec.siLit4095LvlDarkQ[k] = static_cast<std::int16_t>(dark[static_cast<std::size_t>(k) + 1]);

    LXDarkBlock block{};
    block.blackLevel = static_cast<std::int16_t>(dark[0]);
    for (int k = 0; k < 16; ++k)
        block.tapLevels[k] = static_cast<std::int16_t>(dark[static_cast<std::size_t>(k) + 1]);
    std::memcpy(block.zeph, "ZEPH", 4);
    block.darkTime = darkTime;
    std::memcpy(block.name, rec.achFileCorDark, sizeof block.name);
    std::memcpy(dark.data(), &block, sizeof block);

    if (fromFile) {
        const bool written = WriteStandardDark(ctx);
        ReleaseDark(cam);
        if (!written)
            wxLogWarning("The levels of the dark frame could not be stored in its file");
    }
    return true;
}

}  // namespace

wxString LXFolderWithSeparator(const wxString& folder)
{
    wxString f = folder;
    const wxString sep = wxFileName::GetPathSeparator();
    while (f.length() > 1 && f.EndsWith(sep))
        f.RemoveLast();
    if (!f.EndsWith(sep))
        f += sep;
    return f;
}

void LXTakeDarkBlockLevels(PMTRS_STX& rec, const LXDarkBlock& block)
{
    rec.siLit4095LvlDark = block.blackLevel;
    for (int k = 0; k < 16; ++k)
        rec.siLit4095LvlDarkQ[k] = block.tapLevels[k];
    rec.darkTime = block.darkTime;
}

bool LXReadDarkBlock(const std::uint16_t* samples, std::size_t count, LXDarkBlock& block)
{
    if (!samples || count < kLXDarkBlockSamples)
        return false;
    std::memcpy(&block, samples, sizeof block);
    return std::memcmp(block.zeph, "ZEPH", 4) == 0;
}

wxString LXStandardDarkName(const wxString& serial, int binning, int iso, int exposure, bool clamp)
{
    return wxString::Format("%s_%d_%d_%05d%s", serial, binning, iso / 100, exposure,
                            clamp ? "c.tif" : "d.tif");
}

wxString LXDarkSignatureName(const wxString& serial, int binning, int iso)
{
    return wxString::Format("%s_%d_%d.ads", serial, binning, iso / 100);
}

bool LXParseDarkName(const wxString& name, int& binning, int& isoField, int& exposure)
{
    wxString rest = name;
    const int dot = rest.Find('.', true);
    if (dot != wxNOT_FOUND)
        rest = rest.Left(static_cast<std::size_t>(dot));
    wxString fields[3];
    for (wxString& field : fields) {
        const int at = rest.Find('_', true);
        if (at == wxNOT_FOUND)
            return false;
        field = rest.Mid(static_cast<std::size_t>(at) + 1);
        rest = rest.Left(static_cast<std::size_t>(at));
    }
    fields[0].Replace("d", "");
    fields[0].Replace("D", "");
    return LeadingNumber(fields[0], exposure) && LeadingNumber(fields[1], isoField) &&
           LeadingNumber(fields[2], binning);
}

int LXBestDarkCandidate(const wxArrayString& names, int iso, int binning, int exposure)
{
    int best = -1;
    long long bestDistance = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        int bin = 0, isoField = 0, exp = 0;
        if (!LXParseDarkName(names[i], bin, isoField, exp))
            continue;
        if (iso / 100 != isoField || binning != bin)
            continue;
        const long long distance = std::llabs(static_cast<long long>(exp) - exposure);
        if (distance > 30 && distance > exp / 4)
            continue;
        if (best < 0 || distance < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    return best;
}

bool LXComputeTapLevels(const std::uint16_t* samples, std::size_t count, std::size_t start,
                        std::size_t stride, int width, int height, int tapsX, int tapsY,
                        std::int16_t levels[17])
{
    if (!samples || tapsX < 1 || tapsY < 1 || tapsX * tapsY > 16 || width < tapsX || height < tapsY)
        return false;
    const std::size_t colsPerTap = static_cast<std::size_t>(width / tapsX);
    const std::size_t rowsPerTap = static_cast<std::size_t>(height / tapsY);
    const std::size_t rowLength = colsPerTap * static_cast<std::size_t>(tapsX);
    const std::size_t rows = rowsPerTap * static_cast<std::size_t>(tapsY);
    if (stride < rowLength || start + (rows - 1) * stride + rowLength > count)
        return false;
    std::uint64_t sum[16] = {};
    std::uint64_t n[16] = {};
    for (int i = 0; i < tapsY; ++i)
        for (std::size_t k = 0; k < rowsPerTap; ++k) {
            const std::uint16_t* row = samples + start + (i * rowsPerTap + k) * stride;
            for (int j = 0; j < tapsX; ++j) {
                const int slot = j + tapsX * i;
                for (std::size_t c = 0; c < colsPerTap; ++c)
                    sum[slot] += row[j * colsPerTap + c];
                n[slot] += colsPerTap;
            }
        }
    std::uint64_t total = 0;
    int filled = 0;
    for (int s = 0; s < 16; ++s) {
        if (n[s] == 0) {
            levels[s + 1] = 1;
            continue;
        }
        levels[s + 1] = static_cast<std::int16_t>(sum[s] / n[s]);
        total += static_cast<std::uint64_t>(levels[s + 1]);
        ++filled;
    }
    levels[0] = static_cast<std::int16_t>(filled ? total / static_cast<std::uint64_t>(filled) : 0);
    return true;
}

bool ReadStandardDark(LXDarkContext& ctx, std::int32_t& darkTime, const wxString& path)
{
    darkTime = 0;
    if (!ctx.camera)
        return false;
    LXDarkCamera& cam = *ctx.camera;
    const bool clamp = ctx.settings && ctx.settings->clampOnCapture;
    const int w = clamp ? cam.largeWidth : cam.width, h = clamp ? cam.largeHeight : cam.height;
    ReleaseDark(cam);
    if (w <= 0 || h <= 0)
        return false;
    cam.darkWidth = static_cast<std::uint32_t>(w);
    cam.darkHeight = static_cast<std::uint32_t>(h);
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    LXGreyFrame frame;
    wxString error;
    if (!ctx.io || !ctx.io->ReadFrame(path, frame, error)) {
        // No dark captured yet is no error: the name is dropped and the levels stay. A dark that
        // is there but cannot be read is told.
        if (!error.empty() && wxFileName::FileExists(path))
            wxLogWarning("%s", error);
        cam.darkFrame.assign(n, 0);
        return false;
    }
    // A dark of another size (a binned dark) is kept at its own size: its tap levels are taken
    // over its own rows, and the corrections check its size before they use it. The dark of a
    // capture is chosen by its binning (LXChooseCaptureDark), so this is no news to tell.
    cam.darkWidth = frame.width;
    cam.darkHeight = frame.height;
    cam.darkFrame = std::move(frame.samples);
    return true;
}

bool WriteStandardDark(LXDarkContext& ctx)
{
    if (!ctx.camera || !ctx.params || !ctx.io)
        return false;
    LXDarkCamera& cam = *ctx.camera;
    LXGreyFrame frame;
    frame.width = cam.darkWidth;
    frame.height = cam.darkHeight;
    frame.samples = cam.darkFrame;
    wxString error;
    if (!ctx.io->WriteFrame(DarkPath(ctx), frame, error)) {
        wxLogWarning("%s", error);
        return false;
    }
    return true;
}

bool LoadStandardDark(LXDarkContext& ctx, bool fromFile)
{
    if (!ctx.camera || !ctx.params)
        return false;
    if (fromFile) {
        std::int32_t darkTime = 0;
        if (!ReadStandardDark(ctx, darkTime, DarkPath(ctx))) {
            ReleaseDark(*ctx.camera);
            return false;
        }
    }
    return StoreLevels(ctx, fromFile);
}

namespace {

// The name of the standard dark the record's dark names, in the form the clamping setting asks
// for; empty when the record names a signature or nothing.
wxString RecordStandardDarkName(const LXDarkContext& ctx)
{
    wxString name = LXLoadNarrow(ctx.params->achFileCorDark);
    if (name.Contains(".ads"))
        name.clear();
    if (ctx.settings && ctx.settings->clampOnCapture)
        name.Replace("d.tif", "c.tif");
    return name;
}

}  // namespace

bool LXHasStandardDark(const LXDarkContext& ctx)
{
    if (!ctx.camera || !ctx.params)
        return false;
    const wxString name = RecordStandardDarkName(ctx);
    return !name.empty() && wxFileName::FileExists(LXFolderWithSeparator(ctx.camera->paramFolder) + name);
}

wxString LXCorrectionWithoutSignature(const LXDarkContext& ctx, bool standardDark)
{
    if (standardDark)
        return "captures are corrected with the standard dark frame";
    if (ctx.camera && ctx.camera->sensorCode == "K4")
        return "captures are corrected with the dark level of the sensor's masked columns\n"
               "(there is no standard dark frame either)";
    return "captures are not dark-corrected\n(there is no standard dark frame either)";
}

void SelectStandardDark(LXDarkContext& ctx)
{
    if (!ctx.camera || !ctx.params)
        return;
    PMTRS_STX& rec = *ctx.params;
    const wxString name = RecordStandardDarkName(ctx);
    LXStoreNarrow(rec.achFileCorDark, name);

    // The dark is read once: a block in it gives the levels at once, else they are computed and
    // the block is written into the file.
    std::int32_t darkTime = 0;
    if (name.empty() || !ReadStandardDark(ctx, darkTime, DarkPath(ctx))) {
        ReleaseDark(*ctx.camera);
        rec.darkTime = 0;
        std::memset(rec.achFileCorDark, 0, sizeof rec.achFileCorDark);
        return;
    }
    LXDarkBlock block;
    if (LXReadDarkBlock(ctx.camera->darkFrame.data(), ctx.camera->darkFrame.size(), block)) {
        LXTakeDarkBlockLevels(rec, block);
        ReleaseDark(*ctx.camera);
        return;
    }
    StoreLevels(ctx, true);
}

int LoadDynamicDark(LXDarkContext& ctx)
{
    wxString error;
    const int rc = LoadDynamicDark(ctx, error);
    if (rc != 0)
        for (const wxString& text : wxSplit(error, '\f', 0))
            LXMessageBox(text, "Dark Correct file");
    return rc;
}

int LoadDynamicDark(LXDarkContext& ctx, wxString& error)
{
    error.clear();
    if (!ctx.params || !ctx.camera)
        return 0;
    const wxString path = SignaturePath(ctx);
    AdaptiveDarkSignature signature;
    int code = 0;
    const wxScopedCharBuffer sensor = ctx.camera->sensorCode.utf8_str();
    signature.Init(sensor.data(), code);
    // The file is checked, not read: its planes (hundreds of megabytes) are the saving thread's
    // to load, where they correct the capture; the capture's record takes their creation time.
    std::int32_t created = 0;
    const int loaded = signature.Check(path.fn_str(), created);
    // The texts of the two boxes, apart by a form feed.
    if (loaded != 0)
        error = wxString::Format("Error on loading dark signature: %s\n%s", path,
                                 AdaptiveDarkSignature::ErrorText(loaded)) +
                "\f";
    if (loaded != 0) {
        error += wxString::Format("Error on reading dynamic dark: %s", path);
        return 2;
    }
    const wxString name = wxFileName(path).GetFullName();
    ctx.params->darkTime = created;
    LXStoreNarrow(ctx.params->achFileCorDark, name);
    if (ctx.settings)
        ctx.settings->dynamicDarkName = name;
    return 0;
}

bool SelectDynamicDark(LXDarkContext& ctx, bool offerCapture)
{
    if (!ctx.params || !ctx.camera)
        return false;
    const wxString path = SignaturePath(ctx);
    const wxString name = wxFileName(path).GetFullName();
    bool exists = wxFileName::FileExists(path);
    if (exists && ctx.settings && name == ctx.settings->dynamicDarkName)
        return true;
    if (!exists) {
        if (offerCapture)
            exists = ctx.captureSignature && ctx.captureSignature();
        if (ctx.refreshPanes)
            ctx.refreshPanes();
    }
    if (exists) {
        if (ctx.toldMissing)
            ctx.toldMissing->clear();
        return LoadDynamicDark(ctx) == 0;
    }

    // Without a signature the saving step could not correct a single capture: the camera falls
    // back to its standard dark, and the user is told so in one message (captures are not
    // refused, so no warning that they would be comes first), unless the program closes or the
    // user was told of this very signature before (the start's box is not repeated at the first
    // capture).
    ctx.params->darkDynamic = 0;
    SelectStandardDark(ctx);
    const bool toldBefore = ctx.toldMissing && *ctx.toldMissing == path;
    if (!toldBefore && !(ctx.closing && ctx.closing())) {
        // The box says what the fall-back really does: a back without a standard dark frame has
        // none to fall back on.
        const bool standardDark = ctx.params->achFileCorDark[0] != 0;
        LXMessageBox("Lorvex did not find a calibration signature for the attached camera.\n"
                     "Until one exists, " +
                         LXCorrectionWithoutSignature(ctx, standardDark) +
                         ".\nPlease select Capture Dynamic Signature from Capture menu.",
                     "Dynamic Dark");
        if (ctx.toldMissing)
            *ctx.toldMissing = path;
    }
    return true;
}

std::uint8_t LXDynamicDarkOfCamera(const LXDarkCamera& camera, std::uint8_t requested)
{
    if (!requested)
        return 0;
    const wxString& code = camera.sensorCode;
    if (code == "K0" || code == "K4")
        return 1;
    if (camera.largeSensor == 0 || code == "K746")
        return 0;
    return 1;
}

bool SelectDarkSignature(LXDarkContext& ctx)
{
    if (!ctx.camera || !ctx.settings)
        return false;
    std::uint8_t& dynamic = ctx.settings->dynamicDark;
    dynamic = LXDynamicDarkOfCamera(*ctx.camera, dynamic);
    if (ctx.params)
        ctx.params->darkDynamic = dynamic;
    if (dynamic)
        return SelectDynamicDark(ctx, true);
    SelectStandardDark(ctx);
    return true;
}

wxString LXChooseCaptureDark(LXDarkContext& ctx)
{
    if (!ctx.params || !ctx.camera)
        return wxString();
    PMTRS_STX& params = *ctx.params;
    const wxString named = LXLoadNarrow(params.achFileCorDark);
    if (named.empty() || named.Contains(".ads"))
        return wxString();
    const int binning = std::max<int>(params.siCameraHbin, 1);
    const int iso = params.siCameraIso;
    int bin = 0, isoField = 0, exposure = 0;
    // A dark whose name states no binning and ISO (the camera's own, "<serial>d.tif") is kept as
    // it is: only a dark named for another binning or ISO is known not to fit.
    if (!LXParseDarkName(named, bin, isoField, exposure) || (bin == binning && isoField == iso / 100))
        return wxString();
    // The named dark was taken at another binning or ISO: it cannot correct this capture. The
    // newest dark of this binning and ISO takes its place, or none.
    wxString found;
    if (FindLatestDarkFile(ctx, found, true))
        return wxString();
    std::memset(params.achFileCorDark, 0, sizeof params.achFileCorDark);
    params.darkTime = 0;
    ReleaseDark(*ctx.camera);
    return wxString::Format("No dark frame for binning %d x %d at ISO %d: captures are saved without dark "
                            "correction until Capture Dark makes one",
                            binning, std::max<int>(params.siCameraVbin, 1), iso);
}

bool FindLatestDarkFile(LXDarkContext& ctx, wxString& name, bool store)
{
    name.clear();
    if (!ctx.camera || !ctx.params || !ctx.listFiles)
        return false;
    const bool clamp = ctx.settings && ctx.settings->clampOnCapture;
    wxArrayString names;
    if (!ctx.listFiles(ctx.camera->paramFolder, "*.tif", clamp ? "c.tif" : "d.tif", names))
        return false;
    const int best = LXBestDarkCandidate(names, ctx.params->siCameraIso, ctx.params->siCameraHbin,
                                         ctx.camera->exposure);
    if (best < 0)
        return false;
    name = names[static_cast<std::size_t>(best)];
    const wxString before = LXLoadNarrow(ctx.params->achFileCorDark);
    if (store)
        LXStoreNarrow(ctx.params->achFileCorDark, name);
    if (name != before)
        SelectStandardDark(ctx);
    return true;
}
