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
    bool HasTransform() const { return m_transform != nullptr; }
    // Converts `count` pixels of four bytes in place; the fourth byte of each pixel is kept.
    // False (nothing changed) without a transform or pixels.
    bool Translate(std::uint8_t* rgbx, std::size_t count);
    void Release();

private:
    void* m_context = nullptr;    // cmsContext
    void* m_transform = nullptr;  // cmsHTRANSFORM
};
