// The main window's side of the QHYCCD live preview: the start and stop of the worker's stream,
// the live picture set up once the stream's format is known, each new frame copied into the live
// frame image (on the GUI thread, so the view never draws a half-copied frame), and the end,
// which puts the serial lens back into its capture state.
#include <cstring>
#include <limits>
#include <memory>

#include <wx/debug.h>
#include <wx/log.h>

#include "engine/app/LXApp.h"
#include "engine/capture/QHYCamera.h"
#include "engine/capture/QHYCaptureData.h"
#include "ui/frame/LXFrame.h"

// True means only that StartLive was called. The format, the frames and the end arrive later
// through the three callbacks, which lead to QHYLiveSetup, QHYLiveFrame and QHYLiveDone.
bool LXFrame::QHYStartLive()
{
    LXApp& app = wxGetApp();
    QHYCamera* camera = app.GetQHYCamera();
    wxCHECK_MSG(camera != nullptr, false, "camera");
    if (!m_qhyCapture)
        m_qhyCapture = std::make_unique<QHYCaptureData>(*camera);
    // Refused before the lens is touched, so a second start leaves the running preview's aperture
    // and shutter mode alone.
    if (m_qhyCapture->m_live)
        return false;
    const int binning = static_cast<int>(GetEnvNumber("LORVEX_QHY_LIVE_BINNING").value_or(1));

    // The lens is prepared for viewing.
    DisarmSerialShutter();
    SetSerialAperture(app.m_liveAperture, false);
    SetSerialShutterMode(0);

    // Made before StartLive because QHYLiveSetup needs its frame, and kept between previews so the
    // pixel buffer can be used again.
    if (!m_qhyLiveSettings)
        m_qhyLiveSettings = std::make_unique<LXcaptureSettings>();
    LXFrame* self = this;
    m_qhyCapture->StartLive(
        binning, app.ShutterSpeedMs(static_cast<std::uint32_t>(app.m_speedCode)),
        [self](int width, int height, int bits) {
            // The alive test comes first, so a window that has gone is neither set up nor stopped;
            // a format that QHYLiveSetup refuses ends the stream.
            if (LXMainWindowAlive(self) && !self->QHYLiveSetup(width, height, bits))
                self->QHYStopLive();
        },
        [self] {
            if (LXMainWindowAlive(self))
                self->QHYLiveFrame();
        },
        [self](const std::string& error) {
            if (LXMainWindowAlive(self))
                self->QHYLiveDone(error);
        });
    return true;
}

// Only clears the live flag. The lens, the preview flags and the view are put back in QHYLiveDone.
void LXFrame::QHYStopLive()
{
    wxCHECK_RET(m_qhyCapture, "shouldn't be called if not capturing");
    m_qhyCapture->m_live = false;
}

// Hands the current shutter speed, in milliseconds, to a running stream. With none running nothing
// is lost, as QHYStartLive reads the speed code itself.
void LXFrame::QHYSetLiveExposure()
{
    if (!m_qhyCapture || !m_qhyCapture->m_live)
        return;
    LXApp& app = wxGetApp();
    m_qhyCapture->m_liveExposure =
        static_cast<std::int32_t>(app.ShutterSpeedMs(static_cast<std::uint32_t>(app.m_speedCode)));
}

bool LXFrame::QHYLiveSetup(int width, int height, int bits)
{
    wxCHECK_MSG(width > 0, false, "width > 0");
    wxCHECK_MSG(height > 0, false, "height > 0");
    // Width and height are stored as 16-bit signed values below, so anything over 32767 would be
    // cut by the casts.
    wxCHECK_MSG(width <= std::numeric_limits<short>::max(), false, "width <= std::numeric_limits<short>::max()");
    wxCHECK_MSG(height <= std::numeric_limits<short>::max(), false, "height <= std::numeric_limits<short>::max()");
    wxCHECK_MSG(bits == 8 || bits == 16, false, "bits == 8 || bits == 16");
    wxCHECK_MSG(m_qhyLiveSettings && m_qhyLiveSettings->m_frame != nullptr, false, "memory");
    LXApp& app = wxGetApp();
    LXcaptureSettings& settings = *m_qhyLiveSettings;
    settings.m_received = 0;
    settings.m_captureNumber = 0;

    LXimage& image = *settings.m_frame;
    // Computed in 64 bits: 6000 x 4000 at 16 bits gives 6000 * 2 * 4000 = 48,000,000 bytes. The
    // largest size let through, 32767 x 32767 at 16 bits, gives 2,147,352,578, which still fits
    // the 32-bit m_pixelBytes.
    const std::int64_t bytes = static_cast<std::int64_t>(width) * (bits / 8) * height;
    // Only the byte count decides on reuse: 4000 x 2000 at 8 bits and 2000 x 2000 at 16 bits share
    // one 8,000,000-byte buffer. The pixels are therefore cleared and the format fields rewritten
    // each time.
    if (image.m_pixels == nullptr || image.m_pixelBytes != bytes) {
        delete[] image.m_pixels;
        image.m_pixels = new std::uint8_t[static_cast<std::size_t>(bytes)];
        image.m_pixelBytes = static_cast<std::int32_t>(bytes);
    }
    std::memset(image.m_pixels, 0, static_cast<std::size_t>(bytes));
    image.m_samplesPerPixel = 1;
    image.m_bits = static_cast<std::int16_t>(bits);
    image.m_bytesPerSample = static_cast<std::int16_t>(bits / 8);
    image.m_width = static_cast<std::int16_t>(width);
    image.m_height = static_cast<std::int16_t>(height);
    image.m_frameCount = 0;

    // The live picture: one grey plane of 16-bit samples, turned as the camera's develop
    // settings say.
    LXpicture& live = app.m_livePicture;
    live.FreeBuffer();
    live.Reset();
    std::strcpy(live.m_extension, "dng");
    live.m_header.Init(static_cast<std::int16_t>(width), static_cast<std::int16_t>(height));
    const PMTRS_STX* params = app.GetCurrentCamera().second;
    live.m_header.m_orientation = params != nullptr ? params->siDevelopFlip : 0;
    live.m_header.m_hasParams = 1;
    // Borrowed pointer: the frame stays with m_qhyLiveSettings, and QHYLiveDone takes the pointer
    // back.
    app.m_liveImage = &image;
    return true;
}

void LXFrame::QHYLiveFrame()
{
    LXApp& app = wxGetApp();
    if (app.m_livePreview == 0 || !m_qhyCapture || !m_qhyLiveSettings || m_qhyLiveSettings->m_frame == nullptr)
        return;
    LXimage& image = *m_qhyLiveSettings->m_frame;
    if (image.m_pixels == nullptr)
        return;
    // Zero means nothing was copied, so the frame count stays and the view is not told.
    if (m_qhyCapture->CopyNewestFrame(image.m_pixels, static_cast<std::size_t>(image.m_pixelBytes)) == 0)
        return;
    ++image.m_frameCount;
    app.m_liveImage = &image;
    OnLiveFrame();
}

// Ends a preview with or without an error. The flags and the image pointer are cleared even during
// shutdown; the lens and view steps are then left out.
void LXFrame::QHYLiveDone(const std::string& error)
{
    LXApp& app = wxGetApp();
    app.m_livePreview = 0;
    app.m_liveStopping = 0;
    // An image that something else has put there since is left in place.
    if (m_qhyLiveSettings && app.m_liveImage == m_qhyLiveSettings->m_frame)
        app.m_liveImage = nullptr;
    if (app.m_shuttingDown)
        return;
    // The lens goes back into its capture state.
    DisarmSerialShutter();
    // Undoes QHYStartLive: the capture aperture replaces the live one, the shutter is armed with
    // the current speed code, and mode 0 becomes 1.
    SetSerialAperture(app.m_apertureCode, false);
    ArmSerialShutter(static_cast<std::uint32_t>(app.m_speedCode));
    SetSerialShutterMode(1);
    EndLiveView();
    if (!error.empty())
        wxLogError("Live preview failed: %s", wxString::FromUTF8(error));
}
