#include "engine/capture/LXReadoutArea.h"

#include <algorithm>
#include <cstring>

#include "engine/app/LXApp.h"
#include "ground/records/LXPictureRecords.h"
#include "ground/platform/LXUserDialogs.h"
#include "formats/processing/LXCaptureCorrect.h"
#include "formats/processing/LXRowClamp.h"

namespace {

bool ClampsFullReadout(const std::string& sensorCode)
{
    return sensorCode == "K0" || sensorCode == "K746";
}

// Cuts the area out of the descriptor's samples, in their own buffer: each row moves to where
// the picture's row lies, never past the samples still to be moved (the picture's rows are no
// longer than the frame's, and start no later), so no second block of a frame is mapped, faulted
// and zeroed for it. The buffer keeps its size; the descriptor counts the picture's bytes.
void CutArea(LXimage& image, const LXReadoutArea& area, int width, int height)
{
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::uint16_t* samples = image.Samples16();
    for (int y = 0; y < height; ++y)
        std::memmove(samples + static_cast<std::size_t>(y) * width,
                     samples + static_cast<std::size_t>(area.y + y) * area.rowLength + area.x,
                     static_cast<std::size_t>(width) * 2);
    image.m_width = static_cast<std::int16_t>(width);
    image.m_height = static_cast<std::int16_t>(height);
    image.m_pixelBytes = static_cast<std::int32_t>(count * 2);
    image.m_cropX = 0;
    image.m_cropY = 0;
    image.m_cropWidth = static_cast<std::int16_t>(width - 1);
    image.m_cropHeight = static_cast<std::int16_t>(height - 1);
}

std::size_t SamplesHeld(const LXimage& image)
{
    return image.m_pixels != nullptr && image.m_pixelBytes > 0 ? static_cast<std::size_t>(image.m_pixelBytes) / 2 : 0;
}

// Cuts a full readout to its picture when it can be placed. True when the descriptor now is the
// picture (or already was).
bool CutToPicture(LXimage& image, const LXheader& header, const std::string& sensorCode)
{
    const int w = header.m_width, h = header.m_height;
    if (image.m_width == w && image.m_height == h)
        return SamplesHeld(image) >= static_cast<std::size_t>(std::max(w, 0)) * static_cast<std::size_t>(std::max(h, 0));
    if (header.m_params == nullptr || image.m_samplesPerPixel != 1 ||
        SamplesHeld(image) < static_cast<std::size_t>(std::max<int>(image.m_width, 0)) * std::max<int>(image.m_height, 0))
        return false;
    const PMTRS_STX& rec = *header.m_params;
    LXReadoutArea area;
    if (!LXPlacePicture(image.m_width, image.m_height, w, h, std::max<int>(rec.siCameraHbin, 1),
                        std::max<int>(rec.siCameraVbin, 1), sensorCode, rec, area))
        return false;
    CutArea(image, area, w, h);
    return true;
}

}  // namespace

bool LXPlacePicture(int frameWidth, int frameHeight, int pictureWidth, int pictureHeight, int binX, int binY,
                    const std::string& sensorCode, const PMTRS_STX& rec, LXReadoutArea& area)
{
    if (frameWidth <= 0 || frameHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0 || binX < 1 || binY < 1)
        return false;
    area.rowLength = frameWidth;
    area.rows = frameHeight;
    area.x = 0;
    area.y = 0;
    if (frameWidth == pictureWidth && frameHeight == pictureHeight)
        return true;
    int x = 0, y = 0;
    if (sensorCode == "K746") {
        x = kK746FirstColumn;
        y = kK746FirstRow;
    } else if (sensorCode == "K0") {
        RowClamp clamp;
        if (clamp.Setup("K0") != 0)
            return false;
        x = static_cast<int>(clamp.FirstColumn());
        y = static_cast<int>(clamp.FirstRow());
    } else if (sensorCode == "K4") {
        std::size_t rowLength = 0, col = 0, row = 0;
        if (!LXK4ActiveArea(rec, static_cast<std::size_t>(binX),
                            static_cast<std::size_t>(frameWidth) * static_cast<std::size_t>(frameHeight),
                            static_cast<std::size_t>(pictureWidth), static_cast<std::size_t>(pictureHeight),
                            rowLength, col, row) ||
            rowLength != static_cast<std::size_t>(frameWidth))
            return false;
        area.x = static_cast<int>(col);
        area.y = static_cast<int>(row);
        return true;
    } else {
        x = static_cast<int>(LXNoteInteger(rec.achNoteA));
        y = static_cast<int>(LXNoteInteger(rec.achNoteB));
        if (x <= 0 && y <= 0)
            return false;  // no origin is known for this sensor's readout
    }
    area.x = x / binX;
    area.y = y / binY;
    return area.x >= 0 && area.y >= 0 && area.x + pictureWidth <= frameWidth && area.y + pictureHeight <= frameHeight;
}

void LXCutReadoutBeforeCorrection(LXimage& image, const LXheader& header, const std::string& sensorCode,
                                  bool dynamicMode, bool darkClamping)
{
    // The correction itself cuts a "K4" or "K0" readout: without a dark frame it reads each tap's
    // dark level (on "K0" each row's) from the masked columns first.
    if (dynamicMode || (darkClamping && ClampsFullReadout(sensorCode)) || sensorCode == "K4" ||
        sensorCode == "K0")
        return;
    CutToPicture(image, header, sensorCode);
}

bool LXFitCaptureToPicture(LXimage& image, const LXheader& header, const std::string& sensorCode, const wxString& path)
{
    if (!CutToPicture(image, header, sensorCode)) {
        const wxString text = wxString::Format(
            "The capture \"%s\" holds a frame of %d x %d samples where its picture is %d x %d.\n"
            "It was not saved; it stays in the picture list.",
            path, image.m_width, image.m_height, header.m_width, header.m_height);
        wxLogWarning("%s", text);
        if (wxTheApp != nullptr)
            wxGetApp().CallAfter([text] { LXMessageBox(text, "Saving", wxOK | wxICON_WARNING); });
        return false;
    }
    return true;
}
