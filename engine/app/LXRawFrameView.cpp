// Raw pictures developed onto their sensor frame for the measurement window.

#include "engine/app/LXRawFrameView.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <wx/filename.h>

#include "engine/develop/LXAutoDevelop.h"
#include "engine/develop/LXDevelop.h"
#include "engine/develop/LXDevelopIcc.h"
#include "engine/develop/LXDevelopPixels.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXFileError.h"
#include "ground/platform/LXNarrowText.h"
#include "formats/processing/LXlutBlock.h"
#include "ground/records/LXPictureRecords.h"
#include "ground/records/PMTRS_STX.h"

namespace {

// The developed picture and where its first pixel lies on the sensor frame.
struct Developed {
    LXimage picture{true};
    int left = 0;
    int top = 0;
};

// The developer the develop thread would choose for the record, run upright at 8 bits with the
// finishing steps that keep the geometry (colour transform, tone file, sharpening); neither
// crop, size nor the elapsed-time stamp. A record that asks for the diagnostic output develops
// as its camera's pictures do. 0 or the developer's result.
int DevelopUpright(const wxString& path, const LXimage& raw, PMTRS_STX& params, const LXheader& header,
                   Developed& out, wxString& why)
{
    LXDevelop::SetDefaultGoodArea(params, header);
    const int frameWidth = header.m_width, frameHeight = header.m_height;
    if (HasAutoDevelopTag(params)) {
        // The automatic developer makes a picture of its own from the file; only one of the
        // frame's size lies on the frame.
        const std::size_t capacity = std::size_t(frameWidth) * std::size_t(frameHeight) * 3;
        LXimage& picture = out.picture;
        picture.m_colourPixels = new (std::nothrow) std::uint8_t[capacity];
        if (picture.m_colourPixels == nullptr) {
            why = "memory is short";
            return kLXmemoryError;
        }
        LXautoDevelopOptions options = params.AutoDevelopOptions;
        options.outputSixteen = 0;
        int width = 0, height = 0;
        const std::string file(path.utf8_str());
        const int rc = lxauto::main(file.c_str(), options, nullptr, picture.m_colourPixels, capacity, width, height);
        if (rc != 0 || width != frameWidth || height != frameHeight) {
            why = rc != 0 ? wxString("the automatic developer failed")
                          : wxString::Format("the automatic developer gives %d x %d pixels, not the frame's %d x %d",
                                             width, height, frameWidth, frameHeight);
            return rc != 0 ? rc : kLXdevelopGeometryError;
        }
        picture.m_samplesPerPixel = 3;
        picture.m_bytesPerSample = 1;
        picture.m_width = static_cast<std::int16_t>(width);
        picture.m_height = static_cast<std::int16_t>(height);
        picture.m_colourBytes = static_cast<std::int32_t>(capacity);
        return 0;
    }
    auto luts = std::make_unique<LXlutBlock>();
    if (const int built = BuildDevelopLuts(&params, luts.get()); built != 0) {
        why = wxString::Format("its develop tables cannot be built (%d)", built);
        return built;
    }
    // The mosaic and three-shot developers start two sites in from the frame's edges at least;
    // the monochrome camera's at its good area.
    out.left = std::max<int>(2, params.siXBegGood);
    out.top = std::max<int>(2, params.siYBegGood);
    int rc = 0;
    if (params.shotCount == 3 && params.shotTotal == 3 && params.tripleShot) {
        rc = LXDevelop::DevelopThreeShot8(raw, params, *luts, 0, out.picture);
    } else if (params.siCameraMono) {
        out.left = params.siXBegGood;
        out.top = params.siYBegGood;
        rc = LXDevelop::DevelopMonoCamera(raw, params, *luts, 0, false, out.picture);
        if (rc == 0)
            LXDevelop::Sharpen(out.picture, params);
    } else if (params.siDevelopMono) {
        rc = LXDevelop::DevelopMonoFromMosaic(raw, params, *luts, 0, false, out.picture);
        if (rc == 0)
            LXDevelop::Sharpen(out.picture, params);
    } else {
        // The develop's own colour step: its pixels are put into the profile the developed file
        // carries (the working profile when both are in the profile folder, else the picture
        // profile), so that the frame shows what the file holds. The developer then leaves a
        // fourth byte in every pixel for the transform.
        LXDevelop developer(nullptr, false, LXdevelopFolders::FromApp());
        LXheader tagged;
        const bool transform = developer.CreateColorTransform(tagged, params, LXDevelopIcc::Layout::Rgbx8);
        rc = LXDevelop::DevelopColor8(raw, params, *luts, 0, transform, out.picture);
        if (rc == 0) {
            developer.ApplyToneFile(out.picture, params);
            LXDevelop::Sharpen(out.picture, params);
            if (transform && !developer.TranslateDeveloped(out.picture, tagged)) {
                why = "its colour profiles give no transform";
                return -1;
            }
        }
    }
    if (rc != 0)
        why = rc == kLXdevelopGeometryError ? wxString("its develop settings do not fit its pixels")
                                            : wxString::Format("developing failed (%d)", rc);
    return rc;
}

}  // namespace

bool LXDevelopRawFrame(const wxString& path, const PMTRS_STX* settings, LXimage& image, wxString& why)
{
    LXimage raw(true);
    LXheader header;
    if (const LXFileError rc = ReadPictureFile(path, &raw, &header); rc != LXFE_OK) {
        why = LXFileErrorText(rc);
        return false;
    }
    if (settings == nullptr && (header.m_params == nullptr || header.m_hasParams == 0)) {
        why = "the file carries no develop settings";
        return false;
    }
    PMTRS_STX params = settings != nullptr ? *settings : *header.m_params;
    Developed developed;
    if (DevelopUpright(path, raw, params, header, developed, why) != 0)
        return false;
    const LXimage& picture = developed.picture;
    const int spp = picture.m_samplesPerPixel == 1 ? 1 : 3;
    // A colour picture whose colours were transformed keeps four bytes a pixel.
    const int pixelBytes = LXDevelopedPixelBytes(picture);
    if (pixelBytes != spp && !(spp == 3 && pixelBytes == 4)) {
        why = "the developer gave no 8-bit picture";
        return false;
    }

    LXheader frame;
    frame.Init(header.m_width, header.m_height);
    frame.m_samplesPerPixel = static_cast<std::int16_t>(spp);
    frame.m_bytesPerSample = 1;
    frame.m_bitsPerPixel = static_cast<std::int16_t>(8 * spp);
    frame.m_kind = static_cast<std::int16_t>(spp == 3 ? 2 : 1);
    LXimage shown(true);
    if (shown.SetupFromHeaderPlanes(frame, true, true) != 0) {
        why = "memory is short";
        return false;
    }
    std::uint8_t* target = spp == 3 ? shown.m_colourPixels : shown.m_pixels;
    const std::int64_t targetBytes = spp == 3 ? shown.m_colourBytes : shown.m_pixelBytes;
    std::memset(target, 0, static_cast<std::size_t>(targetBytes));
    const std::size_t stride = static_cast<std::size_t>(targetBytes / frame.m_height);
    const std::uint8_t* source = spp == 3 ? picture.m_colourPixels : picture.m_pixels;
    // The part of the developed picture that lies on the frame.
    const int columns = std::min<int>(picture.m_width, frame.m_width - developed.left);
    const int rows = std::min<int>(picture.m_height, frame.m_height - developed.top);
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* s = source + std::size_t(y) * picture.m_width * pixelBytes;
        std::uint8_t* d = target + std::size_t(developed.top + y) * stride + std::size_t(developed.left) * spp;
        if (spp == 1) {
            std::memcpy(d, s, static_cast<std::size_t>(std::max(columns, 0)));
            continue;
        }
        for (int x = 0; x < columns; ++x, s += pixelBytes, d += 3) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
    }
    LXStoreNarrow(shown.m_name, path);
    LXimage::Swap(image, shown);
    return true;
}
