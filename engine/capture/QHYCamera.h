#pragma once
// The QHYCCD camera wrapper: one camera of the QHYCCD SDK (platform/LXQhySdk.h), opened only by
// QHYCamera::Open and always held through std::unique_ptr. It switches the camera between single
// frame and live stream (read mode, depth, binning, resolution, gain, offset, exposure, cooler
// target, USB traffic), takes single frames into a capture's settings and reads live frames.
//
// Every failing SDK call throws QHYCamera::Exception, whose text names the step that failed and
// the SDK's answer ("QHY error setting live gain to 42: -1"). Calls in the wrong mode throw
// std::logic_error, bad arguments std::invalid_argument, and answers of the camera that differ
// from what was asked std::runtime_error.
//
// No lock of its own: after registration the capture worker drives the camera while the capture
// bar may read its temperature on the GUI thread; the SDK takes calls on one handle from both.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct LXQhyHandle;
struct LXcaptureSettings;

// An environment variable read as a whole decimal number from 0 to 65535 (digits only, leading
// zeros allowed); empty when unset or holding anything else.
std::optional<std::uint32_t> GetEnvNumber(const char* name);

// Read modes and gains of a camera model in single-frame and live mode (24 bytes an entry).
struct QHYModelSettings {
    std::uint32_t readModeSingle;
    std::uint32_t readModeLive;
    std::optional<std::uint32_t> gainSingle;
    std::optional<std::uint32_t> gainLive;
};
static_assert(sizeof(QHYModelSettings) == 24);

class QHYCamera {
public:
    enum Mode : std::int32_t { Invalid = 0, SingleFrame = 1, Live = 2 };

    struct ImageFormat {
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::int32_t bits = 0;      // bits per sample
        std::int32_t channels = 0;  // 1 or 3
    };

    class Exception : public std::runtime_error {
    public:
        Exception(const std::string& action, std::int32_t code);
        std::int32_t Code() const { return m_code; }

    private:
        std::int32_t m_code;
    };

    // Initialises the SDK once per process (a failed attempt is tried again on the next call).
    static void InitLibrary();
    // The number of connected cameras.
    static std::uint32_t Scan();
    // Opens camera number index of the last scan, in single-frame mode.
    static std::unique_ptr<QHYCamera> Open(std::uint32_t index);
    // "single frame", "live" or "invalid".
    static std::string ModeName(int mode);
    // The entry of a model key, or null.
    static const QHYModelSettings* FindModelSettings(const std::string& key);

    ~QHYCamera();
    QHYCamera(const QHYCamera&) = delete;
    QHYCamera& operator=(const QHYCamera&) = delete;

    // Switches the stream mode; the camera stays Invalid when the switch fails.
    void SetMode(Mode mode);
    // Depth, binning, resolution, gain, offset, exposure and USB traffic of the current mode.
    ImageFormat SetFormat(int binning, std::uint32_t exposureMs);
    // One single-frame exposure at the settings' ISO (binning x 100) and exposure, into the
    // settings' frame image (binning, receive time and the received mark set with it).
    void Capture(LXcaptureSettings& settings);
    // Live stream: start (the format of its frames), the newest frame into buffer (false when
    // none came), a new exposure, and the stop back into single-frame mode (never throws).
    ImageFormat StartLive(int binning, std::uint32_t exposureMs);
    bool GetLiveFrame(std::uint8_t* buffer);
    void SetExposure(std::uint32_t exposureMs);
    void StopLive();

    // The sensor's full size, native depth and channels.
    ImageFormat GetImageFormat();
    // "Q6", "Q15", "Q25" for the models of the table, else the id up to its first "-".
    std::string GetModel() const;
    // The model's own name: the id up to its first "-" ("QHY600M" where GetModel gives "Q6").
    std::string GetModelName() const;
    // The id after its first "-"; empty without one.
    std::string GetSerialNumber() const;
    // The sensor temperature, when the camera reports one.
    std::optional<double> GetTemperature();
    // The binning factors 1 to 4 the camera offers.
    std::vector<int> GetBinningModes();

    Mode GetMode() const { return m_mode; }
    const std::string& CameraId() const { return m_id; }

private:
    QHYCamera(LXQhyHandle* handle, std::string id);
    int Channels();

    LXQhyHandle* m_handle;
    Mode m_mode;
    std::string m_id;
};
