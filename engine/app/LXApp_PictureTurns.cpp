// Operations on the current picture that the view commands, the capture bar and the view call:
// its develop record, a capture preset's develop settings, its orientation code, turning the
// display image in memory, and the single-channel views.

#include <cstring>

#include <wx/frame.h>

#include "engine/app/LXFrameIds.h"
#include "engine/app/LXApp.h"
#include "engine/app/LXDevelopTables.h"
#include "engine/settings/LXPresetDevelop.h"

namespace {

// True when the extension names one of the picture files that carry a develop record.
bool IsPictureFileExtension(const char* extension)
{
    for (const char* kind : {"zep", "ZEP", "dng", "DNG", "tif", "TIF"})
        if (std::strstr(extension, kind) != nullptr)
            return true;
    return false;
}

// The orientation code after one step: 10211 turns a quarter counter-clockwise (0, 1, 4, 2),
// 10212 a quarter clockwise (0, 2, 4, 1), 10213 half way round. Other ids or codes stay.
std::uint8_t StepOrientation(std::uint8_t code, int id)
{
    struct Step {
        std::uint8_t from, ccw, cw, half;
    };
    static constexpr Step kSteps[] = {{0, 1, 2, 4}, {1, 4, 0, 2}, {2, 0, 4, 1}, {4, 2, 1, 0}};
    for (const Step& s : kSteps)
        if (s.from == code) {
            switch (id) {
            case LXId::kRotateLeft: return s.ccw;
            case LXId::kRotateRight: return s.cw;
            case LXId::kRotateHalf: return s.half;
            default: return code;
            }
        }
    return code;
}

}  // namespace

int LXApp::GetCurrentPictureHeader(PMTRS_STX** params, LXlutBlock** luts)
{
    if (params != nullptr)
        *params = nullptr;
    if (luts != nullptr)
        *luts = nullptr;
    LXpicture* picture = GetPicture(m_currentPicture);
    if (picture == nullptr || !IsPictureFileExtension(picture->m_extension))
        return 0;
    if (params != nullptr)
        *params = picture->m_header.m_params;
    if (luts != nullptr)
        *luts = &m_developLuts;
    return 1;
}

bool LXApp::ApplyPresetToPicture(const LXcapturePreset* preset, int, bool keepCamera, bool keepApplication)
{
    if (preset == nullptr)
        return false;
    PMTRS_STX* camera = GetCurrentCamera().second;
    const LXdevelopPreset develop = LXDevelopPresetFromCapture(*preset);
    if (!keepApplication) {
        // The settings go into the record as they always do; the tables follow only when a
        // setting changed and the tables of the new setting build whole, and then they are the
        // ones kept for that setting: no block is made and cleared when nothing changed.
        if (ApplyAppDevelopSettings(&develop, &m_developParams, nullptr, false))
            if (const std::shared_ptr<const LXlutBlock> tables = LXKeptDevelopTables().Tables(m_developParams))
                m_developLuts = *tables;
    }
    if (!keepCamera && camera != nullptr) {
        if (!m_cameraLuts)
            m_cameraLuts = std::make_unique<LXlutBlock>();
        ApplyDevelopSettings(&develop, camera, m_cameraLuts.get(), true, false);
    }
    const double perMm = ResolutionPerMm(preset->resolution, preset->units);
    for (PMTRS_STX* record : {camera, &m_developParams})
        if (record != nullptr) {
            record->xyResValue = perMm;
            record->xyResUnit = 2;
        }
    return true;
}

bool LXApp::RotateOrientation(int id)
{
    PMTRS_STX* camera = GetCurrentCamera().second;
    LXpicture* picture = m_livePreview ? nullptr : GetPicture(m_currentPicture);
    PMTRS_STX* target = picture != nullptr ? picture->m_header.m_params : camera;
    if (target == nullptr)
        return true;

    const std::uint8_t code = StepOrientation(target->siDevelopFlip, id);
    // A picture takes the new code from the job that writes it into its file (command 10205),
    // and only once the file holds it.
    if (camera != nullptr)
        camera->siDevelopFlip = code;
    m_developParams.siDevelopFlip = code;

    // The crop in force follows the turn.
    if (m_viewGeometry.m_orientation != code) {
        m_viewGeometry.Unrotate();
        m_viewGeometry.m_orientation = code;
        m_viewGeometry.Rotate();
    }
    if (m_displayImage.m_samplesPerPixel != 0)
        m_displayImage.m_cropRect = m_viewGeometry;

    if (m_livePreview && camera != nullptr) {
        m_livePicture.m_header.m_orientation = code;
        if (!m_liveHold)
            m_liveCountdown = 5;
    } else if (m_frame != nullptr) {
        // The pictures are developed again with the new code.
        wxCommandEvent redevelop(wxEVT_MENU, LXId::kApplyOrientation);
        MainWindow()->Frame().GetEventHandler()->AddPendingEvent(redevelop);
    }
    return true;
}

bool LXApp::RotatePicture(LXpicture* picture, LXimage* display, int turn)
{
    if (picture == nullptr || display == nullptr || (turn != 1 && turn != 2 && turn != 4))
        return false;
    const int W = display->m_width;
    const int H = display->m_height;
    if (W <= 0 || H <= 0 || display->m_colourPixels == nullptr || display->m_colourBytes < 3 * W * H)
        return false;
    const bool quarter = turn != 4;

    LXheader header;
    header.CopyFrom(picture->m_header);
    const std::int16_t newWidth = quarter ? picture->m_previewHeight : picture->m_previewWidth;
    const std::int16_t newHeight = quarter ? picture->m_previewWidth : picture->m_previewHeight;
    header.m_width = newWidth;
    header.m_height = newHeight;
    header.m_samplesPerPixel = 3;
    header.m_bitsPerPixel = 24;
    if (header.m_cropWidth > newWidth || header.m_cropHeight > newHeight) {
        header.m_cropX = header.m_cropY = 0;
        header.m_cropWidth = newWidth;
        header.m_cropHeight = newHeight;
    }

    LXimage turned;
    if (turned.SetupDisplay(header, &m_viewGeometry, false) != 0 || turned.m_colourPixels == nullptr)
        return false;
    // The display size of the picture is the display image's; a picture whose recorded size
    // disagrees with it is turned at the image's own size.
    if ((quarter && (turned.m_width != H || turned.m_height != W)) ||
        (!quarter && (turned.m_width != W || turned.m_height != H)))
        return false;
    std::memcpy(turned.m_name, display->m_name, sizeof turned.m_name);

    const std::size_t fromStride = static_cast<std::size_t>(display->m_colourBytes) / H;
    const std::size_t toStride = static_cast<std::size_t>(turned.m_colourBytes) / turned.m_height;
    for (int y = 0; y < H; ++y) {
        const std::uint8_t* from = display->m_colourPixels + y * fromStride;
        for (int x = 0; x < W; ++x, from += 3) {
            int tx = 0, ty = 0;
            switch (turn) {
            case 2:  // a quarter clockwise
                tx = H - 1 - y;
                ty = x;
                break;
            case 1:  // a quarter counter-clockwise
                tx = y;
                ty = W - 1 - x;
                break;
            default:  // half way round
                tx = W - 1 - x;
                ty = H - 1 - y;
                break;
            }
            std::memcpy(turned.m_colourPixels + ty * toStride + tx * 3, from, 3);
        }
    }
    turned.m_bits = display->m_bits;
    LXimage::Swap(turned, *display);
    // The exchange brought the new image's bitmap header along; it describes the turned rows.
    display->SetupBitmapInfo(false);
    if (quarter) {
        picture->m_header.m_width = display->m_width;
        picture->m_header.m_height = display->m_height;
        picture->m_previewWidth = display->m_width;
        picture->m_previewHeight = display->m_height;
    }
    return false;
}

bool LXApp::SetSeparation(LXpicture* picture, LXimage* display)
{
    if (picture == nullptr || display == nullptr)
        return false;
    const int mode = m_separationMode;
    display->SetupBitmapInfo(mode != 0);
    if (mode == 0)
        return true;
    const int W = display->m_width;
    const int H = display->m_height;
    if (W <= 0 || H <= 0 || display->m_colourPixels == nullptr || display->m_colourBytes <= 0)
        return true;
    const std::size_t colourStride = static_cast<std::size_t>(display->m_colourBytes) / H;
    std::size_t greyStride = display->m_pixels != nullptr ? static_cast<std::size_t>(display->m_pixelBytes) / H : 0;
    if (greyStride * 3 != colourStride) {
        // A grey buffer of another layout is made again with a third of the colour rows' stride,
        // so every write below stays inside it.
        greyStride = colourStride / 3;
        auto* grey = new (std::nothrow) std::uint8_t[greyStride * H];
        if (grey == nullptr)
            return false;
        delete[] display->m_pixels;
        display->m_pixels = grey;
        display->m_pixelBytes = static_cast<std::int32_t>(greyStride * H);
        display->SetupBitmapInfo(true);
    }
    const int columns = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(W), greyStride));
    for (int y = 0; y < H; ++y) {
        const std::uint8_t* bgr = display->m_colourPixels + y * colourStride;
        std::uint8_t* out = display->m_pixels + y * greyStride;
        for (int x = 0; x < columns; ++x, bgr += 3) {
            switch (mode) {
            case 1: out[x] = bgr[2]; break;
            case 2: out[x] = bgr[1]; break;
            case 3: out[x] = bgr[0]; break;
            default: out[x] = static_cast<std::uint8_t>(0.59 * bgr[1] + 0.3 * bgr[2] + 0.11 * bgr[0]); break;
            }
        }
    }
    return true;
}
