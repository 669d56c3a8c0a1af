// Synchronous dark captures: the averaged dark frame of the dark calibration and the two dark
// series of an adaptive dark signature (see capture/LXDarkSeries.h).
#include "engine/capture/LXDarkSeries.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "ground/records/LXPictureRecords.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/LXCameraIndex.h"
#include "engine/capture/LXCameraTable.h"
#include "engine/capture/LXReadoutArea.h"
#include "ground/platform/LXBeep.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSafeWrite.h"
#include "ground/platform/LXZpdevLibrary.h"
#include "formats/processing/LXAdaptiveDark.h"
#include "formats/processing/LXDarkFrameIO.h"
#include "formats/processing/LXDarkSelect.h"
#include "formats/processing/LXRowClamp.h"

namespace {

// An accumulation file that could not be written.
constexpr int kAccumWriteFailed = 113;
// Time a synchronous capture may take beyond its frames' exposures.
constexpr int kSyncSlackMs = 30000;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using MallocPtr = std::unique_ptr<T, FreeDeleter>;

template <class T>
MallocPtr<T> ZeroedBuffer(std::size_t count)
{
    return MallocPtr<T>(static_cast<T*>(std::calloc(count == 0 ? 1 : count, sizeof(T))));
}

// 100 / 101 for a device index that cannot take a request, else 0.
// The current record for a synchronous capture: 2 without a current device, 10 when its record
// holds no device.
int CurrentRecord(CameraRecord*& record)
{
    LXCameraTable& t = zpTable();
    const int index = t.devices.current;
    if (index < 0 || index > 1)
        return 2;
    CameraRecord& r = t.records[index];
    if (r.deviceHandle == kCameraNoDevice)
        return 10;
    t.currentHandle = static_cast<std::uint32_t>(r.deviceHandle);
    record = &r;
    return 0;
}

// The binning a request asks for: the value when it is one of the camera's horizontal modes,
// else 0 (the library's unbinned readout).
int CameraBinning(const CameraRecord& record, int binning)
{
    for (int i = 0; i < std::clamp<int>(record.binCount, 0, 16); ++i)
        if (record.binH[i] == binning && binning > 0)
            return binning;
    return 0;
}

// Runs a synchronous capture already described by request and waits for it on the device clock,
// polling its completion every 300 ms. A capture that outlasts its frames' exposures by 30 s is
// cancelled (ZpdevCancelIo returns only after the library has let go of the request and its
// buffers) and reported as a time-out. beepEachFrame sounds the information beep whenever the
// library counts another frame. A stop asked for (stop set) cancels the capture the same way and
// gives kZpdevCancelled.
int RunSynchronous(int handle, zpCaptureRequest& request, bool beepEachFrame, const std::atomic<bool>* stop = nullptr)
{
    zpCompletion completion{};
    if (const int rc = ZpdevCaptureImage(handle, &request, &completion))
        return rc;
    const int frames = std::max(request.frames, 1);
    const std::int64_t exposureMs = std::max(request.exposure, 0);
    // The frames still to come, each with its exposure, and 30 s; counted again from each frame
    // the library delivers, so that only a capture that stops making progress times out.
    auto limitFrom = [&](std::int32_t done) {
        return std::chrono::milliseconds(std::max<std::int64_t>(frames - done, 1) * exposureMs + kSyncSlackMs);
    };
    LXDeviceTimePoint deadline = LXDeviceNow() + limitFrom(0);
    std::int32_t progress = 0;
    for (;;) {
        zpWaitMs(300);
        if (std::atomic_ref<std::int32_t>(completion.done).load(std::memory_order_acquire) != 0)
            break;
        if (stop != nullptr && stop->load()) {
            ZpdevCancelIo(handle);
            return kZpdevCancelled;
        }
        const std::int32_t now = std::atomic_ref<std::int32_t>(completion.progress).load();
        if (now != progress) {
            if (beepEachFrame)
                LXBeep(LXBeepKind::Information);
            deadline = LXDeviceNow() + limitFrom(now);
        }
        progress = now;
        if (LXDeviceNow() >= deadline) {
            const std::int64_t limitMs = std::chrono::duration_cast<std::chrono::milliseconds>(limitFrom(progress)).count();
            zpHardwareLog(wxString::Format("Synchronous capture gave up after %lld ms; cancelled\n",
                                           static_cast<long long>(limitMs)));
            ZpdevCancelIo(handle);
            return kZpdevTimeout;
        }
    }
    zpWaitMs(100);
    return std::atomic_ref<std::int32_t>(completion.result).load();
}

// Adds a frame into a 16-bit accumulator, wrapping.
void Accumulate(std::uint16_t* acc, const std::uint16_t* frame, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        acc[i] = static_cast<std::uint16_t>(acc[i] + frame[i]);
}

// Writes an accumulator as rows of little-endian 16-bit samples into its replacement file (not
// yet committed). False when the temporary file cannot be made or written.
bool WriteAccumulation(LXReplacementFile& file, const std::uint16_t* acc, int width, int height)
{
    std::FILE* f = file.File();
    if (f == nullptr)
        return false;
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 2);
    for (int y = 0; y < height; ++y) {
        const std::uint16_t* src = acc + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            row[2 * static_cast<std::size_t>(x)] = static_cast<unsigned char>(src[x] & 0xFF);
            row[2 * static_cast<std::size_t>(x) + 1] = static_cast<unsigned char>(src[x] >> 8);
        }
        if (std::fwrite(row.data(), 1, row.size(), f) != row.size())
            return false;
    }
    return true;
}

}  // namespace

wxString LXMinExposureAccumName(const wxString& serial)
{
    return serial + "MinExpsrAccumDark.raw";
}

wxString LXRefExposureAccumName(const wxString& serial)
{
    return serial + "RefExpsrAccumDark.raw";
}

int zpDarkFrame(LXcaptureSettings& settings)
{
    const int index = settings.m_camera != 0 ? settings.m_camera : zpTable().devices.current;
    if (const int rc = LXCheckCameraIndex(index))
        return rc;
    if (!zpTable().libraryOpen)
        return 0;
    return zpCaptureDark(settings);
}

int zpCaptureDark(LXcaptureSettings& settings)
{
    CameraRecord* record = nullptr;
    if (const int rc = CurrentRecord(record))
        return rc;
    CameraRecord& r = *record;
    const int handle = r.deviceHandle;

    zpCaptureRequest request{};
    request.kind = kZpdevKindSynchronous;
    const bool full = settings.m_altDarkMode != 0;
    request.flags = full ? static_cast<std::uint32_t>(kZpdevFlagFullFrame) : 0u;
    const int binning = CameraBinning(r, settings.m_binX);
    request.binX = binning;
    request.binY = binning;
    request.exposure = LXRecordExposure(r).load();
    request.iso = zpLibraryIso(r, settings.m_iso);
    request.frames = std::clamp<int>(settings.m_frameCount, 1, 16);

    const int b = std::max(binning, 1);
    const int w = full && r.largeWidth > 0 ? r.largeWidth : r.width;
    const int h = full && r.largeHeight > 0 ? r.largeHeight : r.height;
    std::int64_t frameBytes = 2 * (static_cast<std::int64_t>(w / b) * (h / b));
    // The buffers are made as large as the library says its frame is, so that a frame of
    // another size can never overrun them; the caller compares the size with what it expects.
    std::uint32_t libraryBytes = 0;
    if (const int rc = ZpdevFrameSize(handle, &request, &libraryBytes))
        return rc;
    if (libraryBytes != frameBytes)
        zpHardwareLog(wxString::Format("zpCaptureDark: the library's frame is %u bytes, %lld expected\n",
                                       libraryBytes, static_cast<long long>(frameBytes)));
    frameBytes = libraryBytes;
    r.frameBytes = static_cast<std::int32_t>(frameBytes);
    const std::size_t samples = static_cast<std::size_t>(frameBytes / 2);

    if (settings.m_skipExposureQuery != 1) {
        std::int32_t time = LXRecordExposure(r).load();
        const int rc = ZpdevGetIntegrationTime(handle, &time);
        zpWaitMs(100);
        if (rc != 0)
            return rc;
        LXRecordExposure(r).store(time);
    } else {
        zpWaitMs(250);
    }

    MallocPtr<std::uint32_t> work = ZeroedBuffer<std::uint32_t>(samples * 2);
    MallocPtr<std::uint16_t> frame = ZeroedBuffer<std::uint16_t>(samples);
    if (!work || !frame)
        return kZpdevNoMemory;
    request.buffer = frame.get();
    request.workBuffer = work.get();
    if (const int rc = RunSynchronous(handle, request, true))
        return rc;

    // The library's measured dark level marks the whole first sample: the dark calibration reads
    // it back as the frame's black level.
    const std::int16_t darkLevel = request.darkLevel;
    frame.get()[0] = static_cast<std::uint16_t>(darkLevel);
    r.params.siLit4095LvlDark = darkLevel;
    std::free(r.darkFrame);
    r.darkFrame = frame.release();
    LXRecordExposure(r).store(request.exposure);
    return 0;
}

int zpDarkSignature(const std::string& sensorCode, bool clamp, const LXSeriesProgress& progress,
                    const std::atomic<bool>* stop)
{
    if (const int rc = LXCheckCameraIndex(zpTable().devices.current))
        return rc;
    if (!zpTable().libraryOpen)
        return 0;
    return zpBuildDarkSignature(sensorCode, clamp, progress, stop);
}

int zpBuildDarkSignature(const std::string& sensorCode, bool clamp, const LXSeriesProgress& progress,
                         const std::atomic<bool>* stop)
{
    CameraRecord* record = nullptr;
    if (const int rc = CurrentRecord(record))
        return rc;
    CameraRecord& r = *record;
    const int handle = r.deviceHandle;

    AdaptiveDarkSignature signature;
    int code = 0;
    signature.Init(sensorCode.c_str(), code);
    if (code != 0) {
        // A sensor without a signature has no series to capture: nothing is captured or written.
        signature.Free();
        return code;
    }
    std::int32_t schedule[4] = {};
    signature.GetCaptureSchedule(schedule);

    const int W = r.largeWidth, H = r.largeHeight;
    const std::size_t pixels = static_cast<std::size_t>(std::max(W, 0)) * static_cast<std::size_t>(std::max(H, 0));
    if (pixels == 0 || static_cast<std::uint32_t>(W) != signature.FrameWidth() ||
        static_cast<std::uint32_t>(H) != signature.FrameHeight()) {
        zpHardwareLog(wxString::Format("zpBuildDarkSignature: full readout %dx%d does not fit the %s signature\n", W,
                                       H, sensorCode));
        signature.Free();
        return kZpdevInvalidParameters;
    }

    zpCaptureRequest request{};
    request.kind = kZpdevKindSynchronous;
    request.flags = kZpdevFlagFullFrame;
    request.binX = 1;
    request.binY = 1;
    request.iso = zpLibraryIso(r, 400);
    request.frames = 1;
    std::uint32_t libraryBytes = 0;
    if (const int rc = ZpdevFrameSize(handle, &request, &libraryBytes)) {
        signature.Free();
        return rc;
    }
    if (libraryBytes != pixels * 2) {
        zpHardwareLog(wxString::Format("zpBuildDarkSignature: the library's full frame is %u bytes, %zu expected\n",
                                       libraryBytes, pixels * 2));
        signature.Free();
        return kZpdevBufferTooSmall;
    }

    MallocPtr<std::uint16_t> frame = ZeroedBuffer<std::uint16_t>(pixels);
    MallocPtr<std::uint32_t> work = ZeroedBuffer<std::uint32_t>(pixels);
    MallocPtr<std::uint16_t> acc = ZeroedBuffer<std::uint16_t>(pixels);
    if (!frame || !work || !acc) {
        signature.Free();
        return kZpdevNoMemory;
    }
    RowClamp rowClamp;
    const bool clampFrames = clamp && rowClamp.Setup(sensorCode.c_str()) == 0 &&
                             static_cast<std::size_t>(rowClamp.FrameWidth()) * rowClamp.FrameHeight() == pixels;

    if (r.paramFolder[0] == 0) {
        signature.Free();
        return kAccumWriteFailed;  // no parameter folder to hold the files
    }
    const wxString folder = LXFolderWithSeparator(LXLoadNarrow(r.paramFolder));
    const wxString serial = LXLoadNarrow(r.serial);
    const wxString minPath = folder + LXMinExposureAccumName(serial);
    const wxString refPath = folder + LXRefExposureAccumName(serial);
    // Both accumulations are written to temporary files and replace the old ones only once both
    // series are complete: a run that fails leaves the previous files as they were.
    std::unique_ptr<LXReplacementFile> files[2];

    const int frames = std::max(schedule[1], 0) + std::max(schedule[3], 0);
    int framesDone = 0;
    for (int series = 0; series < 2; ++series) {
        const std::int32_t exposure = schedule[2 * series];
        const std::int32_t count = schedule[2 * series + 1];
        // Only the sum starts from zero: a capture that succeeds writes its whole frame (the
        // work buffer is the library's scratch), and a capture that fails ends the series before
        // the frame is read.
        std::memset(acc.get(), 0, pixels * 2);
        for (std::int32_t n = 0; n < count; ++n) {
            request.buffer = frame.get();
            request.workBuffer = work.get();
            request.exposure = exposure;
            request.frames = 1;
            const int rc = stop != nullptr && stop->load() ? kZpdevCancelled : RunSynchronous(handle, request, false, stop);
            if (rc != 0) {
                zpHardwareLog(wxString::Format("Dark signature series stopped: capture %d of %d at %d ms gave %d\n",
                                               n + 1, count, exposure, rc));
                signature.Free();
                return rc;
            }
            // A caller told of the progress sounds the frame's beep itself.
            if (!progress)
                LXBeep(LXBeepKind::Information);
            if (clampFrames) {
                if (const int cc = rowClamp.Apply(frame.get(), 4))
                    zpHardwareLog(wxString::Format("Dark signature series: row clamp error %d, frame kept unclamped\n",
                                                   cc));
            }
            Accumulate(acc.get(), frame.get(), pixels);
            if (progress)
                progress(++framesDone, frames);
        }
        files[series] = std::make_unique<LXReplacementFile>(series == 0 ? minPath : refPath);
        if (!WriteAccumulation(*files[series], acc.get(), W, H)) {
            zpHardwareLog(wxString::Format("Dark signature series: cannot write %s\n",
                                           series == 0 ? minPath : refPath));
            signature.Free();
            return kAccumWriteFailed;
        }
    }
    // A stop asked for while the sums were written still leaves the old files.
    if (stop != nullptr && stop->load()) {
        zpHardwareLog("Dark signature series stopped before its files were put in place\n");
        signature.Free();
        return kZpdevCancelled;
    }
    // Put in place as a pair: a failure leaves both old files, never one new beside one old.
    if (!LXCommitTogether({files[0].get(), files[1].get()})) {
        zpHardwareLog("Dark signature series: the accumulation files could not replace the old ones\n");
        signature.Free();
        return kAccumWriteFailed;
    }
    frame.reset();
    work.reset();
    acc.reset();

    const std::uint32_t time = static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::time(nullptr)));
    const std::string text = std::to_string(time);
    const wxString base = folder + serial;
    const std::string out1(wxString(base + "_1_1.ads").fn_str());
    const std::string out2(wxString(base + "_1_2.ads").fn_str());
    const std::string out3(wxString(base + "_1_4.ads").fn_str());
    const std::string minFile(minPath.fn_str());
    const std::string refFile(refPath.fn_str());
    const int built = signature.Build(out1.c_str(), out2.c_str(), out3.c_str(), minFile.c_str(), refFile.c_str(),
                                      text.c_str(), text.c_str(), text.c_str());
    signature.Free();
    if (built == 0)
        r.params.darkTime = static_cast<std::int32_t>(time);
    else
        zpHardwareLog(wxString::Format("Dark signature build failed: %s\n", AdaptiveDarkSignature::ErrorText(built)));
    return built;
}

bool LXCutDarkToPicture(std::vector<std::uint16_t>& dark, int& width, int& height, const CameraRecord& record,
                        const PMTRS_STX& params, const std::string& sensorCode)
{
    // The dark capture bins both ways by the record's horizontal binning, as the captures do.
    const int bin = std::max<int>(params.siCameraHbin, 1);
    const int pictureWidth = record.width / bin, pictureHeight = record.height / bin;
    if (width == pictureWidth && height == pictureHeight)
        return true;
    if (sensorCode == "K0" || sensorCode == "K4")
        return false;
    if (width <= 0 || height <= 0 || dark.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return false;
    LXReadoutArea area;
    if (!LXPlacePicture(width, height, pictureWidth, pictureHeight, bin, bin, sensorCode, params, area))
        return false;
    std::vector<std::uint16_t> cut(static_cast<std::size_t>(pictureWidth) * static_cast<std::size_t>(pictureHeight));
    for (int y = 0; y < pictureHeight; ++y)
        std::memcpy(cut.data() + static_cast<std::size_t>(y) * pictureWidth,
                    dark.data() + static_cast<std::size_t>(area.y + y) * area.rowLength + area.x,
                    static_cast<std::size_t>(pictureWidth) * 2);
    dark = std::move(cut);
    width = pictureWidth;
    height = pictureHeight;
    return true;
}
