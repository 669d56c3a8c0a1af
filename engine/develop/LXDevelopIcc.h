#pragma once
// The colour transform of developed pictures: from the picture profile (the camera's output
// space) to a working-space profile, applied in place to 8-bit pixels of four bytes (R, G, B and
// a byte that is carried unchanged).
//
// Each object has a LittleCMS context of its own, so that the develop thread never shares
// LittleCMS state with the GUI thread; the context's error handler keeps the last message, which
// is what the develop thread shows when a profile cannot be opened or no transform results.
// An object is used by one thread at a time.

#include <cstddef>
#include <cstdint>

#include <wx/string.h>

#include "ground/records/PMTRS_STX.h"

class LXDevelopIcc {
public:
    LXDevelopIcc();
    ~LXDevelopIcc();
    LXDevelopIcc(const LXDevelopIcc&) = delete;
    LXDevelopIcc& operator=(const LXDevelopIcc&) = delete;

    // The LittleCMS intent of a picture's rendering byte: 1 saturation, 2 relative colorimetric,
    // 3 absolute colorimetric, any other value perceptual.
    static int IntentOf(std::uint8_t workRender);

    // Makes the transform from the profile file `source` to the profile file `target` (full
    // paths) with the best precision. False, with the LittleCMS message in `error`, when a
    // profile cannot be opened or no transform results; an earlier transform is released first.
    bool Create(const wxString& source, const wxString& target, int intent, wxString& error);
    // How the pixels a transform converts are laid out: 8-bit R, G, B and a byte carried
    // unchanged; 8-bit R, G, B; 16-bit R, G, B (native byte order).
    enum class Layout { Rgbx8, Rgb8, Rgb16 };
    // Makes the transform from the space the develop's own pixels are in, as the picture's record
    // describes it (its working-space primaries and white, the matrix to CIE XYZ, and its display
    // gamma curve), to the profile file `target`, for pixels of that layout. True without a
    // transform (HasTransform false) when the target describes that space itself. False, with the
    // LittleCMS message in `error`, when the profile cannot be opened or no transform results.
    bool CreateFromDeveloped(const PMTRS_STX& record, const wxString& target, int intent, Layout layout,
                             wxString& error);
    bool HasTransform() const { return m_transform != nullptr; }
    // Converts `count` pixels of the transform's layout in place (four bytes a pixel for the
    // transform of Create); the fourth byte of each pixel is kept. False (nothing changed)
    // without a transform or pixels.
    bool Translate(void* pixels, std::size_t count);
    void Release();

private:
    bool Link(void* from, const wxString& target, int intent, Layout layout, wxString& error);

    void* m_context = nullptr;    // cmsContext
    std::size_t m_pixelBytes = 4;
    void* m_transform = nullptr;  // cmsHTRANSFORM
};
