/*
 * Drives one camera of the QHYCCD SDK and fills the record that describes it to the rest of the
 * program. Opening a camera initialises the SDK, wraps the handle and switches to single-frame
 * mode. SetMode has to succeed before SetFormat, because the stored mode decides depth, gain and
 * USB traffic; Capture and StartLive both go through SetFormat and work with the format it
 * returns. Read modes and gains come from environment variables first, then from a small model
 * table. The holder's constructor queries the opened camera and turns its answers into frame size,
 * ISO values and binning lists.
 */
#include "engine/capture/QHYCamera.h"

#include <type_traits>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "ground/records/LXPictureRecords.h"
#include "engine/capture/CameraRecord.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXQhySdk.h"

namespace {

// The SDK's answer for a control the camera lacks; cooler, temperature and binning are tested
// against it before use.
constexpr std::uint32_t kNotAvailable = 0xFFFFFFFFu;

// Throws the step's exception when the SDK answered other than 0. The action text is made only
// then: it is used for nothing else.
template <class Action>
void Check(std::uint32_t answer, Action&& action)
{
    // The SDK's failure value 0xFFFFFFFF becomes -1 in this cast, so messages end in ": -1" and
    // not in 4294967295.
    if (answer != 0)
        throw QHYCamera::Exception(action(), static_cast<std::int32_t>(answer));
}

// Held for the whole of InitLibrary, so a second thread waits for a running initialisation instead
// of starting its own.
std::mutex g_initLock;
bool g_initialised = false;

void ReleaseAtExit()
{
    ReleaseQHYCCDResource();
}

struct ModelEntry {
    const char* key;
    QHYModelSettings settings;
};

// The values are read mode single, read mode live, gain single, gain live: a Q6 streams in read
// mode 1 at gain 42 but takes single frames in read mode 9 at gain 0. An empty gain, as for Q25,
// makes SetFormat leave the camera's gain alone unless the environment gives one.
const ModelEntry kModels[] = {
    {"Q6", {9, 1, 0u, 42u}},
    {"Q15", {4, 10, 0u, 70u}},
    {"Q25", {0, 1, std::nullopt, std::nullopt}},
};

}  // namespace

std::optional<std::uint32_t> GetEnvNumber(const char* name)
{
    const char* text = std::getenv(name);
    if (text == nullptr || *text == 0)
        return std::nullopt;
    std::uint32_t value = 0;
    for (const char* p = text; *p != 0; ++p) {
        if (*p < '0' || *p > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(*p - '0');
        // Testing after each digit rules out a 32-bit overflow: the value is at most 65535 before
        // a step and so at most 655359 after it. "70000" is refused at its last digit.
        if (value > 65535)
            return std::nullopt;
    }
    return value;
}

QHYCamera::Exception::Exception(const std::string& action, std::int32_t code)
    : std::runtime_error(fmt::format("QHY error {}: {}", action, code)), m_code(code)
{
}

// ---------------------------------------------------------------------------------------------
// Library, scan and open

void QHYCamera::InitLibrary()
{
    std::lock_guard<std::mutex> guard(g_initLock);
    if (g_initialised)
        return;
    if (const char* level = std::getenv("LORVEX_QHY_LOGLEVEL"))
        SetQHYCCDLogLevel(static_cast<std::uint8_t>(std::atoi(level)));
    // A failure throws before the exit handler is registered and the flag is set, so the release
    // never runs without a successful initialisation and the next call starts over.
    Check(InitQHYCCDResource(), [] { return std::string("initializing the library"); });
    std::atexit(ReleaseAtExit);
    g_initialised = true;
}

std::uint32_t QHYCamera::Scan()
{
    InitLibrary();
    return ScanQHYCCD();
}

std::unique_ptr<QHYCamera> QHYCamera::Open(std::uint32_t index)
{
    InitLibrary();
    char id[256] = {};
    Check(GetQHYCCDId(index, id), [&] { return fmt::format("getting camera #{} ID", index); });
    id[sizeof id - 1] = 0;
    LXQhyHandle* handle = OpenQHYCCD(id);
    if (handle == nullptr)
        throw Exception(fmt::format("opening camera {}", id), -1);
    // make_unique cannot reach the private constructor. The object owns the handle before SetMode
    // runs, so an exception there closes the camera through the destructor.
    std::unique_ptr<QHYCamera> camera(new QHYCamera(handle, id));
    camera->SetMode(SingleFrame);
    return camera;
}

QHYCamera::QHYCamera(LXQhyHandle* handle, std::string id) : m_handle(handle), m_mode(Invalid), m_id(std::move(id)) {}

QHYCamera::~QHYCamera()
{
    if (m_handle != nullptr)
        CloseQHYCCD(m_handle);
    m_handle = nullptr;
}

std::string QHYCamera::ModeName(int mode)
{
    switch (mode) {
    case SingleFrame:
        return "single frame";
    case Live:
        return "live";
    default:
        return "invalid";
    }
}

// The pointer leads into the static table, so it stays valid and must not be freed. Callers take
// null as read mode 0 and an untouched gain.
const QHYModelSettings* QHYCamera::FindModelSettings(const std::string& key)
{
    for (const ModelEntry& e : kModels)
        if (key == e.key)
            return &e.settings;
    return nullptr;
}

// Only the first six characters are compared, so variants share a key: "QHY600M-12" and
// "QHY600C-12" both give "Q6". Shorter ids go straight to GetModelName.
std::string QHYCamera::GetModel() const
{
    if (m_id.size() >= 6) {
        if (m_id.compare(0, 6, "QHY600") == 0)
            return "Q6";
        if (m_id.compare(0, 6, "QHY411") == 0)
            return "Q15";
        if (m_id.compare(0, 6, "QHY811") == 0)
            return "Q25";
    }
    return GetModelName();
}

std::string QHYCamera::GetModelName() const
{
    const std::size_t dash = m_id.find('-');
    return dash == std::string::npos ? m_id : m_id.substr(0, dash);
}

std::string QHYCamera::GetSerialNumber() const
{
    const std::size_t dash = m_id.find('-');
    return dash == std::string::npos ? std::string() : m_id.substr(dash + 1);
}

// ---------------------------------------------------------------------------------------------
// Modes and formats

void QHYCamera::SetMode(Mode mode)
{
    // The old mode serves only the wording of an initialisation error. Invalid is stored first so
    // that a throw in any step up to the read-back leaves a camera that SetFormat refuses, not one
    // that looks ready.
    const Mode previous = m_mode;
    m_mode = Invalid;
    if (mode == Invalid)
        throw std::logic_error("can't set invalid stream mode");
    const bool live = mode == Live;
    const std::string name = ModeName(mode);

    std::uint32_t readMode = 0;
    // The environment wins over the table, and a model in neither gets read mode 0. A Q15 without
    // variables gets 4 for single frames and 10 for live.
    if (const auto env = GetEnvNumber(live ? "LORVEX_QHY_LIVE_READMODE" : "LORVEX_QHY_READMODE"))
        readMode = *env;
    else if (const QHYModelSettings* s = FindModelSettings(GetModel()))
        readMode = live ? s->readModeLive : s->readModeSingle;

    // Read mode and stream mode have to be set before InitQHYCCD, which is why every switch
    // initialises the camera again.
    Check(SetQHYCCDReadMode(m_handle, readMode),
          [&] { return fmt::format("setting read mode {} for camera {} in {} mode", readMode, m_id, name); });
    Check(SetQHYCCDStreamMode(m_handle, live ? 1 : 0),
          [&] { return fmt::format("setting {} mode for camera {}", name, m_id); });
    Check(InitQHYCCD(m_handle), [&] {
        return previous != Invalid ? fmt::format("reinitializing camera {} after switching to {} mode", m_id, name)
                                   : fmt::format("initializing camera {}", m_id);
    });
    // Read back so that a camera that accepted the call but runs in another read mode is refused
    // while m_mode is still Invalid.
    std::uint32_t inForce = 0;
    if (GetQHYCCDReadMode(m_handle, &inForce) != 0)
        throw std::runtime_error(
            fmt::format("failed to get read mode for camera {} after switching to {} mode", m_id, name));
    if (inForce != readMode)
        throw std::runtime_error(
            fmt::format("camera {} uses read mode {} instead of the requested {}", m_id, inForce, readMode));
    m_mode = mode;
    if (IsQHYCCDControlAvailable(m_handle, kQhyControlCoolerTarget) != kNotAvailable &&
        SetQHYCCDParam(m_handle, kQhyControlCoolerTarget, 10.0) != 0)
        throw std::runtime_error(fmt::format("failed to set target temperature for camera {} in {} mode", m_id, name));
}

// Answers 1 to 4 stand for a colour sensor and give three channels; anything else, kNotAvailable
// included, counts as mono.
int QHYCamera::Channels()
{
    const std::uint32_t answer = IsQHYCCDControlAvailable(m_handle, kQhyControlColour);
    return answer >= 1 && answer <= 4 ? 3 : 1;
}

QHYCamera::ImageFormat QHYCamera::SetFormat(int binning, std::uint32_t exposureMs)
{
    if (binning < 1)
        throw std::invalid_argument(fmt::format("invalid binning: {}", binning));
    // Capture and the live worker compute their buffer sizes from this depth, so the camera must
    // really use it; hence the read-back after setting it.
    int bits = 0;
    if (m_mode == SingleFrame)
        bits = 16;
    else if (m_mode == Live)
        bits = 8;
    else
        throw std::logic_error("can't get number of bits for invalid mode");
    const bool live = m_mode == Live;
    const std::string name = ModeName(m_mode);

    Check(SetQHYCCDParam(m_handle, kQhyControlTransferBits, bits),
          [&] { return fmt::format("setting {} format to {} bits", name, bits); });
    const double bitsRead = GetQHYCCDParam(m_handle, kQhyControlTransferBits);
    if (static_cast<int>(bitsRead) != bits)
        throw std::runtime_error(
            fmt::format("camera {} uses {} instead of {} bits per sample in {} mode", m_id, bitsRead, bits, name));

    double chipWidth = 0, chipHeight = 0, pixelWidth = 0, pixelHeight = 0;
    std::uint32_t imageWidth = 0, imageHeight = 0, chipBits = 0;
    Check(GetQHYCCDChipInfo(m_handle, &chipWidth, &chipHeight, &imageWidth, &imageHeight, &pixelWidth, &pixelHeight,
                            &chipBits),
          [] { return std::string("getting camera image format"); });
    ImageFormat format;
    format.channels = Channels();
    // Integer division drops the remainder: a sensor 9602 pixels wide gives 2400 at binning 4.
    format.width = static_cast<std::int32_t>(imageWidth / static_cast<std::uint32_t>(binning));
    format.height = static_cast<std::int32_t>(imageHeight / static_cast<std::uint32_t>(binning));
    format.bits = bits;

    const auto bin = static_cast<std::uint32_t>(binning);
    // Set before the resolution, whose width and height count binned pixels.
    Check(SetQHYCCDBinMode(m_handle, bin, bin),
          [&] { return fmt::format("setting {} binning to {}x{}", name, binning, binning); });
    Check(SetQHYCCDResolution(m_handle, 0, 0, static_cast<std::uint32_t>(format.width),
                              static_cast<std::uint32_t>(format.height)),
          [&] { return fmt::format("setting {} resolution to {}x{}", name, format.width, format.height); });

    // Environment first, then the table, else no call at all. A gain of 0 differs from an empty
    // optional, so a Q6 single frame does set gain 0.
    std::optional<std::uint32_t> gain = GetEnvNumber(live ? "LORVEX_QHY_LIVE_GAIN" : "LORVEX_QHY_GAIN");
    if (!gain)
        if (const QHYModelSettings* s = FindModelSettings(GetModel()))
            gain = live ? s->gainLive : s->gainSingle;
    if (gain)
        Check(SetQHYCCDParam(m_handle, kQhyControlGain, *gain),
              [&] { return fmt::format("setting {} gain to {}", name, *gain); });
    Check(SetQHYCCDParam(m_handle, kQhyControlOffset, 10.0),
          [&] { return fmt::format("setting {} offset to 10", name); });
    // The SDK takes microseconds, so 250 ms becomes 250000. The double factor keeps long exposures
    // from overflowing 32 bits: 5000000 ms gives 5000000000.
    Check(SetQHYCCDParam(m_handle, kQhyControlExposure, exposureMs * 1000.0),
          [&] { return fmt::format("setting {} exposure to {}ms", name, exposureMs); });
    const int traffic = live ? 0 : 50;
    Check(SetQHYCCDParam(m_handle, kQhyControlUsbTraffic, traffic),
          [&] { return fmt::format("setting USB traffic to {} for {} mode", traffic, name); });
    return format;
}

// ---------------------------------------------------------------------------------------------
// Single frames

void QHYCamera::Capture(LXcaptureSettings& settings)
{
    // The ISO value stands for the binning here: 300 gives 3x3. A wrong value is refused before
    // settings or camera are touched.
    const int iso = settings.m_iso;
    if (iso != 100 && iso != 200 && iso != 300 && iso != 400)
        throw std::invalid_argument(fmt::format("invalid ISO value: {}", iso));
    const int binning = iso / 100;
    settings.m_binX = static_cast<std::int16_t>(binning);
    settings.m_binY = static_cast<std::int16_t>(binning);
    const auto exposure = static_cast<std::uint32_t>(settings.m_exposure);
    const ImageFormat format = SetFormat(binning, exposure);

    // Held by the unique_ptr until the frame has passed its checks, so a failed exposure leaves
    // the previous frame in the settings.
    auto image = std::make_unique<LXimage>(true);
    image->m_samplesPerPixel = static_cast<std::int16_t>(format.channels);
    image->m_bits = static_cast<std::int16_t>(format.bits);
    image->m_bytesPerSample = static_cast<std::int16_t>(format.bits / 8);
    image->m_width = static_cast<std::int16_t>(format.width);
    image->m_height = static_cast<std::int16_t>(format.height);
    // The cast on the first factor makes the whole product 64-bit. A mono frame of 10000 x 8000 at
    // 16 bits needs 160000000 bytes.
    const std::int64_t bytes = static_cast<std::int64_t>(format.bits / 8) * format.height * format.width *
                               format.channels;
    std::uint8_t* buffer = nullptr;
    if (format.channels == 1) {
        image->m_pixels = new std::uint8_t[static_cast<std::size_t>(bytes)];
        image->m_pixelBytes = static_cast<std::int32_t>(bytes);
        buffer = image->m_pixels;
    } else if (format.channels == 3) {
        image->m_colourPixels = new std::uint8_t[static_cast<std::size_t>(bytes)];
        image->m_colourBytes = static_cast<std::int32_t>(bytes);
        buffer = image->m_colourPixels;
    } else {
        throw std::runtime_error(fmt::format("unsupported number of channels: {}", format.channels));
    }

    // GetQHYCCDSingleFrame waits for the exposure and the readout, so this method blocks its
    // thread for at least the exposure time.
    Check(ExpQHYCCDSingleFrame(m_handle), [&] { return fmt::format("starting exposure of {}ms", exposure); });
    std::uint32_t width = 0, height = 0, bits = 0, channels = 0;
    Check(GetQHYCCDSingleFrame(m_handle, &width, &height, &bits, &channels, buffer),
          [] { return std::string("getting image data"); });
    // The image already carries the requested dimensions, and a frame of another shape would be
    // read with wrong rows; it is refused before it reaches the settings.
    if (static_cast<std::int32_t>(width) != format.width || static_cast<std::int32_t>(height) != format.height ||
        static_cast<std::int32_t>(bits) != format.bits || static_cast<std::int32_t>(channels) != format.channels)
        throw std::runtime_error(fmt::format("unexpected image format: {}x{}x{} {}bpp (expected {}x{}x{} {}bpp)", width,
                                             height, channels, bits, format.width, format.height, format.channels,
                                             format.bits));

    settings.m_receivedTime = static_cast<std::int32_t>(static_cast<std::uint32_t>(std::time(nullptr)));
    std::atomic_ref<std::int16_t>(settings.m_received).store(1);  // read by the window's thread
    LXimage* old = settings.m_frame;
    // Ownership of the new image passes to the settings. The frame it replaces is deleted below,
    // so no caller may keep a pointer to it across this call.
    settings.m_frame = image.release();
    if (old != nullptr) {
        old->Clear();
        delete old;
    }
}

// ---------------------------------------------------------------------------------------------
// Live stream

QHYCamera::ImageFormat QHYCamera::StartLive(int binning, std::uint32_t exposureMs)
{
    SetMode(Live);
    // Once the mode is live, a failure in format or start must not leave it so: StopLive goes back
    // to single frames, then the first error travels on to the caller.
    try {
        const ImageFormat format = SetFormat(binning, exposureMs);
        Check(BeginQHYCCDLive(m_handle), [] { return std::string("starting live stream"); });
        return format;
    } catch (...) {
        StopLive();
        throw;
    }
}

// A nonzero answer counts as no frame yet, so the caller polls. The SDK is told no buffer size:
// buffer must hold a whole frame of the format StartLive returned.
bool QHYCamera::GetLiveFrame(std::uint8_t* buffer)
{
    std::uint32_t width = 0, height = 0, bits = 0, channels = 0;
    return GetQHYCCDLiveFrame(m_handle, &width, &height, &bits, &channels, buffer) == 0;
}

void QHYCamera::SetExposure(std::uint32_t exposureMs)
{
    Check(SetQHYCCDParam(m_handle, kQhyControlExposure, exposureMs * 1000.0),
          [&] { return fmt::format("setting {} exposure to {}ms", ModeName(m_mode), exposureMs); });
}

void QHYCamera::StopLive()
{
    // Without this test a repeated stop would reinitialise a camera that is already in
    // single-frame mode.
    if (m_mode != Live)
        return;
    StopQHYCCDLive(m_handle);
    try {
        SetMode(SingleFrame);
    } catch (const std::exception&) {
        // The camera stays Invalid; the next capture reports it.
    }
}

// ---------------------------------------------------------------------------------------------
// Description

QHYCamera::ImageFormat QHYCamera::GetImageFormat()
{
    double chipWidth = 0, chipHeight = 0, pixelWidth = 0, pixelHeight = 0;
    std::uint32_t imageWidth = 0, imageHeight = 0, chipBits = 0;
    Check(GetQHYCCDChipInfo(m_handle, &chipWidth, &chipHeight, &imageWidth, &imageHeight, &pixelWidth, &pixelHeight,
                            &chipBits),
          [] { return std::string("getting camera image format"); });
    ImageFormat format;
    format.width = static_cast<std::int32_t>(imageWidth);
    format.height = static_cast<std::int32_t>(imageHeight);
    format.bits = static_cast<std::int32_t>(chipBits);
    format.channels = Channels();
    return format;
}

std::optional<double> QHYCamera::GetTemperature()
{
    if (IsQHYCCDControlAvailable(m_handle, kQhyControlTemperature) == kNotAvailable)
        return std::nullopt;
    const double value = GetQHYCCDParam(m_handle, kQhyControlTemperature);
    // This is 0xFFFFFFFF as a double, the SDK's failure answer for a parameter. Doubles hold it
    // exactly, so == is enough.
    if (value == 4294967295.0)
        return std::nullopt;
    return value;
}

std::vector<int> QHYCamera::GetBinningModes()
{
    std::vector<int> modes;
    // Relies on consecutive ids of the binning controls: factor 3 asks for kQhyControlBin1x1 + 2.
    // The result is in rising order, which the record's live binning limits depend on.
    for (int factor = 1; factor <= 4; ++factor)
        if (IsQHYCCDControlAvailable(m_handle, kQhyControlBin1x1 + factor - 1) != kNotAvailable)
            modes.push_back(factor);
    return modes;
}

// ---------------------------------------------------------------------------------------------
// The registered camera's record

QHYCameraHolder::QHYCameraHolder(std::unique_ptr<QHYCamera> cam) : camera(std::move(cam))
{
    // The code below counts on these zeros: the list counters, liveBinMin and the matrix cells off
    // the diagonal. Only the member camera may be used here, since cam has been moved from.
    std::memset(&record, 0, sizeof record);
    LXStoreNarrow(record.make, "QHYCCD");
    LXStoreNarrow(record.model, wxString::FromUTF8(camera->GetModel()));
    LXStoreNarrow(record.serial, wxString::FromUTF8(camera->GetSerialNumber()));

    const QHYCamera::ImageFormat format = camera->GetImageFormat();
    const int width = format.width, height = format.height;
    record.width = width;
    record.height = height;

    // The working develop settings of a QHYCCD camera: its frame, a good area that is the whole
    // frame, the unit mosaic, the black level, unit head factors, linear sRGB to XYZ (D65), the
    // white point, gamma 2.2 and a straight tone table.
    PMTRS_STX& p = record.params;
    p.siCntPxlsX = static_cast<std::int16_t>(width);
    p.siCntPxlsY = static_cast<std::int16_t>(height);
    p.siXBegGood = 0;
    p.siYBegGood = 0;
    // The end of the good area is inclusive: a width of 6000 gives columns 0 to 5999.
    p.siXEndGood = static_cast<std::int16_t>(width - 1);
    p.siYEndGood = static_cast<std::int16_t>(height - 1);
    p.siXOfstMosaic = 0;  // the 32-bit value 0x10000 over the two offsets
    p.siYOfstMosaic = 1;
    p.a2ptypeUnitMosaic[0][0] = 2;
    p.a2ptypeUnitMosaic[0][1] = 3;  // the 64-bit value 3 over two cells
    p.a2ptypeUnitMosaic[1][0] = 0;
    p.a2ptypeUnitMosaic[1][1] = 1;
    p.siLit4095LvlDark = 296;
    for (std::int16_t& level : record.levelTable)
        level = 296;
    for (std::size_t i = 0; i < std::extent_v<decltype(p.afHeadParam)>; ++i)
        p.afHeadParam[i] = 1.0f;  // by index: the parameters are a packed record
    // Only the diagonal is written; with the zeros from memset this makes the identity matrix.
    for (int i = 0; i < 3; ++i)
        p.a2fdMatRGBmFromRGBf_Basic[i][i] = 1.0;
    static const double kSrgbToXyz[3][3] = {{0.412391, 0.357584, 0.180481},
                                            {0.212639, 0.715169, 0.072192},
                                            {0.019331, 0.119195, 0.950532}};
    std::memcpy(p.a2fdMatXYZcieFromRGBm, kSrgbToXyz, sizeof kSrgbToXyz);
    p.afdWhtPtResetRGB[0] = 161.12;
    p.afdWhtPtResetRGB[1] = 284.16;
    p.afdWhtPtResetRGB[2] = 202.4;
    p.fdGammaMntr = 2.2;
    for (int i = 0; i < kPmtrsToneLutSize; ++i)
        p.asiToneLut[i] = static_cast<std::uint16_t>(i + 1);

    record.monoSensor = format.channels == 1 ? 1 : 0;
    record.cameraFlag = 1;
    // Every QHYCCD camera streams a live preview.
    record.flagLiveFocus = 1;

    // A camera offering 1, 2 and 4 gets ISO values 100, 200 and 400, which Capture divides by 100
    // to find the binning again, and live limits 1 and 4. The first factor sets the minimum and
    // the last one stays as the maximum.
    for (const int factor : camera->GetBinningModes()) {
        if (record.isoCount < 16)
            record.isoValues[record.isoCount++] = static_cast<std::int16_t>(factor * 100);
        if (record.binCount < 16) {
            record.binH[record.binCount] = static_cast<std::int16_t>(factor);
            record.binV[record.binCount] = static_cast<std::int16_t>(factor);
            ++record.binCount;
        }
        if (record.liveBinMin == 0)
            record.liveBinMin = static_cast<std::int16_t>(factor);
        record.liveBinMax = static_cast<std::int16_t>(factor);
    }
    // Captures start unbinned (ISO 100) until the capture bar chooses another binning.
    p.siCameraIso = 100;
    p.siCameraHbin = 1;
    p.siCameraVbin = 1;
}
