#pragma once
// The QHYCCD camera wrapper: one opened camera of the QHYCCD SDK stand-in (platform/LXQhySdk.h).
// Every failing SDK call throws QHYCamera::Exception with the SDK's code. The destructor closes
// the camera.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct LXQhyDevice;

class QHYCamera {
public:
    class Exception : public std::runtime_error {
    public:
        Exception(int code, const std::string& what) : std::runtime_error(what), m_code(code) {}
        int Code() const { return m_code; }

    private:
        int m_code;
    };

    // The number of cameras the SDK finds.
    static int Scan();
    // Opens the camera at that index of the SDK's list; throws Exception when there is none or
    // the SDK refuses.
    static std::unique_ptr<QHYCamera> Open(int index);

    // Opens the camera of that id; throws Exception when the SDK refuses.
    explicit QHYCamera(const std::string& cameraId);
    ~QHYCamera();
    QHYCamera(const QHYCamera&) = delete;
    QHYCamera& operator=(const QHYCamera&) = delete;

    // The model key (the camera id up to its first '-').
    std::string GetModel() const;
    // The text after the first '-' of the camera id; empty when there is none.
    std::string GetSerialNumber() const;
    // Sensor width, height, bits per pixel and channel count.
    void GetImageFormat(std::uint32_t& width, std::uint32_t& height, std::uint32_t& bitsPerPixel,
                        std::uint32_t& channels) const;
    // The binning factors (1 to 4) the camera offers.
    std::vector<int> GetBinningModes() const;
    // The sensor temperature in degrees Celsius; false when the camera reports none or is no
    // longer attached.
    bool GetTemperature(double& celsius) const;

    const std::string& CameraId() const { return m_id; }

private:
    std::string m_id;
    std::shared_ptr<LXQhyDevice> m_device;
};
