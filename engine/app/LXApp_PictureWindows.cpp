// Picture windows: the pictures of the picture-window list opened as tiles, and one window
// filled from a picture's processed file (or, for measurements, from the picture itself: a
// developed TIFF as it is, a raw DNG developed onto its sensor frame).

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include <wx/clntdata.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include "engine/app/LXFrameIds.h"
#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/app/LXDialogOpeners.h"
#include "engine/app/LXRawFrameView.h"
#include "engine/app/LXSampleReduction.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXFileError.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"

bool LXReduceTo8Bits(LXimage& image)
{
    if (image.m_bytesPerSample != 2)
        return false;
    const bool onePlane = image.m_samplesPerPixel == 1;
    std::uint8_t* buffer = onePlane ? image.m_pixels : image.m_colourPixels;
    const std::int32_t bytes = onePlane ? image.m_pixelBytes : image.m_colourBytes;
    if (buffer != nullptr) {
        const std::size_t samples = static_cast<std::size_t>(bytes) / 2;
        for (std::size_t i = 0; i < samples; ++i) {
            std::uint16_t sample;
            std::memcpy(&sample, buffer + 2 * i, sizeof sample);
            buffer[i] = static_cast<std::uint8_t>(sample >> 8);
        }
    }
    image.m_bits = static_cast<std::int16_t>(image.m_bits / 2);
    image.m_bytesPerSample = 1;
    image.m_colourBytes /= 2;
    image.m_pixelBytes /= 2;
    return true;
}

void LXSwapRedAndBlue(LXimage& image)
{
    if (image.m_samplesPerPixel != 3 || image.m_colourPixels == nullptr || image.m_height <= 0 ||
        image.m_bytesPerSample != 1)
        return;
    const std::size_t stride = static_cast<std::size_t>(image.m_colourBytes) / static_cast<std::size_t>(image.m_height);
    const std::size_t row = 3 * static_cast<std::size_t>(std::max<int>(image.m_width, 0));
    if (stride < row)
        return;
    for (int y = 0; y < image.m_height; ++y) {
        std::uint8_t* p = image.m_colourPixels + static_cast<std::size_t>(y) * stride;
        for (std::size_t x = 0; x < row; x += 3)
            std::swap(p[x], p[x + 2]);
    }
}

namespace {

// A picture window's own picture record; the window deletes it as it goes, after its children.
class LXOwnPicture : public wxClientData {
public:
    LXpicture picture;
};

}  // namespace

void LXApp::OpenPictureWindow(LXpicture* picture)
{
    if (picture == nullptr || !m_pictureWindows)
        return;
    LXpictureWindowEntry* entry = NewPictureWindowEntry();
    if (entry == nullptr)
        return;
    const std::int32_t position = PictureWindowCount() - 1;
    m_pictureWindowCount = position + 1;
    m_currentPictureWindow = position;

    const int mode = m_pictureWindowList.m_mode;
    const wxString path = LXLoadNarrow(picture->m_path);
    const bool dng = IsDngName(LXLoadNarrow(picture->m_extension));
    LXpicture scratch;
    LXFile files = wxGetApp().FileServices();
    LXFileError rc = LXFE_OK;
    if (mode == LXId::kMeasurePanel) {
        LXStoreNarrow(scratch.m_path, path);
        if (IsTiffName(LXLoadNarrow(picture->m_extension))) {
            rc = files.ReadDeveloped(&scratch, &entry->m_image, true);
        } else if (dng) {
            // A raw picture is measured on its sensor frame, developed with the settings the
            // program holds for it: the current picture's when it is that picture, else those
            // stored in the file.
            const LXpicture* current = GetPicture(m_currentPicture);
            const PMTRS_STX* settings =
                current != nullptr && LXLoadNarrow(current->m_path) == path && current->m_header.m_params != nullptr &&
                        current->m_header.m_hasParams != 0
                    ? current->m_header.m_params
                    : nullptr;
            wxString why;
            bool developed = false;
            {
                LXBusyScope busy;
                developed = LXDevelopRawFrame(path, settings, entry->m_image, why);
            }
            if (!developed) {
                RemovePictureWindowEntry(position);
                LXMessageBox("The picture cannot be developed for measurement:\n" + path + "\n" + why,
                             "Measurement", wxOK | wxICON_ERROR);
                return;
            }
        }
    } else if (dng) {
        const wxString processed = LXLoadNarrow(picture->m_header.m_fileSettings.processedPath);
        if (processed.empty() || !wxFileExists(processed)) {
            RemovePictureWindowEntry(position);
            LXMessageBox("The picture cannot be shown in a window:\n" + path +
                             "\nIts developed picture is missing: develop it first.",
                         "Picture Window", wxOK | wxICON_INFORMATION);
            return;
        }
        LXStoreNarrow(scratch.m_path, processed);
        const bool tiff = GetExtension(processed) == "tif";
        rc = tiff ? files.ReadDeveloped(&scratch, &entry->m_image, true) : files.ReadJpeg(&scratch, &entry->m_image, true);
        // The JPEG reader gives red, green, blue; the window draws colour in the display order
        // blue, green, red, in which the TIFF reader leaves a developed picture.
        if (rc == LXFE_OK && !tiff)
            LXSwapRedAndBlue(entry->m_image);
        if (rc == LXFE_OK)
            entry->m_header.CopyFrom(scratch.m_header);
    } else {
        RemovePictureWindowEntry(position);
        LXMessageBox("The picture cannot be shown in a window:\n" + path +
                         "\nOnly a raw picture (DNG) opens in one, with its developed picture.",
                     "Picture Window", wxOK | wxICON_INFORMATION);
        return;
    }
    if (rc != LXFE_OK) {
        RemovePictureWindowEntry(position);
        // The window the user asked for does not open: say which file could not be shown and why.
        LXMessageBox("The picture cannot be shown in a window:\n" + LXLoadNarrow(scratch.m_path) + "\n" +
                         LXFileErrorText(rc),
                     "Picture Window", wxOK | wxICON_ERROR);
        return;
    }
    int reduced = 0;
    if (!(mode == LXId::kMeasurePanel && dng))
        reduced = LXReduceTo8Bits(entry->m_image) ? 1 : 0;
    entry->m_image.SetupBitmapInfo(false);

    const wxString title = mode == LXId::kMeasurePanel ? FileNamePart(m_measurementPath)
                                         : LXLoadNarrow(picture->m_header.m_fileSettings.processedPath);
    wxFrame* owner = m_frame != nullptr ? &MainWindow()->Frame() : nullptr;
    // A window opened on the scratch record (a measurement file) takes a copy of its own: the
    // next command resets the scratch record while the window still shows the picture.
    std::unique_ptr<LXOwnPicture> own;
    if (picture == &m_sparePicture) {
        own = std::make_unique<LXOwnPicture>();
        own->picture.CopyFrom(*picture);
        picture = &own->picture;
    }
    entry->m_window = LXOpeners().pictureWindow(owner, position, title, picture, reduced);
    if (own != nullptr && entry->m_window != nullptr)
        entry->m_window->SetClientObject(own.release());
    if (owner != nullptr)
        owner->Iconize(true);
}

void LXApp::OpenSelectedInTiles()
{
    if (PictureCount() == 0 || m_pictureListLocked)
        return;
    LXBusyScope busy;
    const std::int16_t count = m_pictureWindowList.m_count;
    LayoutTiles(count);
    for (std::int16_t i = 0; i < count && i < static_cast<std::int16_t>(m_pictureWindowList.m_indices.size()); ++i)
        if (LXpicture* picture = GetPicture(m_pictureWindowList.m_indices[i]))
            OpenPictureWindow(picture);
    ShowPictureWindows();
}

void LXApp::OpenPathInTiles()
{
    // The file chosen for measurement is no picture of the list: it opens whether or not the
    // working folder holds pictures.
    if (!m_pictures || m_pictureListLocked)
        return;
    m_sparePicture.FreeBuffer();
    m_sparePicture.Reset();
    const wxString fileName = FileNamePart(m_measurementPath);
    LXStoreNarrow(m_sparePicture.m_path, m_measurementPath);
    LXStoreNarrow(m_sparePicture.m_folder, FolderPart(m_measurementPath));
    LXStoreNarrow(m_sparePicture.m_fileName, fileName);
    LXStoreNarrow(m_sparePicture.m_extension, GetExtension(fileName));
    // The measurement's input folder is the folder the file was chosen from, so that the tool's
    // "Write to file" finds the picture it shows.
    LXmeasureSettings& m = m_measureSettings;
    std::memcpy(m.inputFolder, m.dngMode != 0 ? m.dngFolder : m.labFolder, sizeof m.inputFolder);
    m.inputFolder[sizeof m.inputFolder - 1] = 0;
    LayoutTiles(m_pictureWindowList.m_count);
    OpenPictureWindow(&m_sparePicture);
    ShowPictureWindows();
}

void LXApp::RefreshCurrentPictureWindow()
{
    LXpictureWindowEntry* entry = GetPictureWindowEntry(m_currentPictureWindow);
    if (entry != nullptr && entry->m_window != nullptr)
        entry->m_window->Refresh(true);
}
