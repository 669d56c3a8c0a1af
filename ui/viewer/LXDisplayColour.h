#pragma once
// Colour management of the picture displays (the central view, the thumbnail strip, the
// histogram pane): 8-bit blue-green-red pixels made for sRGB, or Adobe RGB for LAB pictures,
// are converted into the monitor's profile with LittleCMS before they are drawn. The monitor
// profile is the one chosen at start-up (the colour folder's m_rgbProfileName); when that is
// sRGB itself, sRGB pixels are drawn as they are. A transform is made once and kept until the
// profile, the intent or the source space changes.

#include <cstddef>
#include <cstdint>

#include <wx/string.h>

// Colour space of the pixels to be drawn.
enum class LXViewSpace { Srgb, AdobeRgb };

// The LittleCMS intent of the preferences' rendering intent: 0 perceptual, 1 saturation,
// 2 relative colorimetric, 3 absolute colorimetric; any other value perceptual.
int LXLcmsIntent(int preferenceIntent);

class LXDisplayColour {
public:
    LXDisplayColour() = default;
    ~LXDisplayColour();
    LXDisplayColour(const LXDisplayColour&) = delete;
    LXDisplayColour& operator=(const LXDisplayColour&) = delete;

    // Makes the transform from space into the profile file at monitorPath with the preference
    // intent, unless the transform made last has the same three. sRGB pixels for a monitor that
    // is sRGB (monitorIsSrgb), an empty path, or a profile that cannot be opened give no
    // transform. True when a transform is active.
    bool Prepare(const wxString& monitorPath, bool monitorIsSrgb, int intent, LXViewSpace space);
    bool Active() const { return m_transform != nullptr; }
    // Converts `pixels` pixels of three bytes (blue, green, red) from in to out; in and out may
    // be the same buffer. Without a transform the pixels are copied. Large buffers are shared
    // among the band workers.
    void Apply(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels) const;
    // The same for rows of `width` pixels, each row starting `inStride` and `outStride` bytes
    // after the previous one; in and out must not overlap. Rows equal to the row above and runs
    // of equal pixels are converted once (a zoomed view repeats each pixel over a block).
    void ApplyRows(const std::uint8_t* in, std::size_t inStride, std::uint8_t* out, std::size_t outStride,
                   int width, int rows) const;

private:
    void Release();

    void* m_transform = nullptr;  // cmsHTRANSFORM
    wxString m_path;
    bool m_monitorIsSrgb = false;
    int m_intent = -1;
    LXViewSpace m_space = LXViewSpace::Srgb;
    bool m_prepared = false;
};

// The displays' conversion with the application's settings: the monitor profile chosen at
// start-up, the preferences' rendering intent, and the source space. Its Active() says whether
// pixels are to be converted. GUI thread only.
LXDisplayColour& LXAppDisplayColour(LXViewSpace space);
