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

int QHYCamera::Scan()
{
    return static_cast<int>(LXQhyListDevices().size());
}

std::unique_ptr<QHYCamera> QHYCamera::Open(int index)
{
    const std::vector<std::string> ids = LXQhyListDevices();
    if (index < 0 || static_cast<std::size_t>(index) >= ids.size())
        throw Exception(-1, fmt::format("QHY error {}: no camera at index {}", -1, index));
    return std::make_unique<QHYCamera>(ids[static_cast<std::size_t>(index)]);
}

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

    // The working develop settings of a QHYCCD camera: its frame, a good area that is the whole
    // frame, the unit mosaic, the black level, unit head factors, linear sRGB to XYZ (D65), the
    // white point, gamma 2.2 and a straight tone table.
    PMTRS_STX& p = record.params;
    p.siCntPxlsX = static_cast<std::int16_t>(width);
    p.siCntPxlsY = static_cast<std::int16_t>(height);
    p.siXBegGood = 0;
    p.siYBegGood = 0;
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
    for (float& f : p.afHeadParam)
        f = 1.0f;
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

bool QHYCamera::GetTemperature(double& celsius) const
{
    const std::shared_ptr<LXQhyDevice> attached = LXQhyFindDevice(m_id);
    if (!attached || !attached->hasTemperature)
        return false;
    celsius = attached->temperature;
    return true;
}
