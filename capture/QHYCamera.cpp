#include "capture/QHYCamera.h"

#include <cstring>

#include <fmt/format.h>

#include "capture/CameraRecord.h"
#include "platform/LXNarrowText.h"
#include "platform/LXQhySdk.h"

namespace {

void ThrowIfFailing(const LXQhyDevice& d, const char* call)
{
    if (d.failCode != 0 && d.failCall == call)
        throw QHYCamera::Exception(d.failCode, fmt::format("QHY error {}: {}", d.failCode, call));
}

}  // namespace

QHYCamera::QHYCamera(const std::string& cameraId) : m_id(cameraId)
{
    m_device = LXQhyFindDevice(cameraId);
    if (!m_device)
        throw Exception(-1, fmt::format("QHY error {}: no camera {}", -1, cameraId));
    ThrowIfFailing(*m_device, "open");
}

QHYCamera::~QHYCamera() = default;

std::string QHYCamera::GetModel() const
{
    const size_t dash = m_id.find('-');
    return dash == std::string::npos ? m_id : m_id.substr(0, dash);
}

std::string QHYCamera::GetSerialNumber() const
{
    const size_t dash = m_id.find('-');
    return dash == std::string::npos ? std::string() : m_id.substr(dash + 1);
}

void QHYCamera::GetImageFormat(std::uint32_t& width, std::uint32_t& height, std::uint32_t& bitsPerPixel,
                               std::uint32_t& channels) const
{
    ThrowIfFailing(*m_device, "format");
    width = m_device->width;
    height = m_device->height;
    bitsPerPixel = m_device->bitsPerPixel;
    channels = m_device->channels;
}

std::vector<int> QHYCamera::GetBinningModes() const
{
    ThrowIfFailing(*m_device, "binning");
    return m_device->binningModes;
}

QHYCameraHolder::QHYCameraHolder(std::unique_ptr<QHYCamera> cam) : camera(std::move(cam))
{
    std::memset(&record, 0, sizeof record);
    LXStoreNarrow(record.make, "QHYCCD");
    LXStoreNarrow(record.model, wxString::FromUTF8(camera->GetModel()));
    LXStoreNarrow(record.serial, wxString::FromUTF8(camera->GetSerialNumber()));

    std::uint32_t width = 0, height = 0, bits = 0, channels = 0;
    camera->GetImageFormat(width, height, bits, channels);
    record.width = static_cast<std::int32_t>(width);
    record.height = static_cast<std::int32_t>(height);
    // The develop-settings defaults (picture size, last column and row, colour matrix, tone ramp)
    // are written into record.params by the develop-record layer once that layout is declared.

    record.monoSensor = channels == 1 ? 1 : 0;
    record.cameraFlag = 1;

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
}
