#pragma once
// The colour-profile folder and the monitor's ICC profile.
//
// The colour folder is the user's ICC folder, $HOME/.local/share/icc/, made when missing. The
// screen's profile is the one the X display publishes in the root window's _ICC_PROFILE
// property; a display without one is taken to be sRGB. "ZPiccProfileTweak.icc" in the colour
// folder overrides the screen's profile. The standard profiles the program names ("sRGB Color
// Space Profile.icm", "Gray Gamma 22.icc") are written into the colour folder with LittleCMS
// when they are missing.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include <wx/string.h>

inline constexpr char kLXSrgbProfileName[] = "sRGB Color Space Profile.icm";
inline constexpr char kLXGrayProfileName[] = "Gray Gamma 22.icc";
inline constexpr char kLXProfileTweakName[] = "ZPiccProfileTweak.icc";
// The screen profile published by the X display, kept in the colour folder under this name so
// that it can be found by name like every other profile.
inline constexpr char kLXDisplayProfileName[] = "ZPdisplayProfile.icc";

// The colour folder with a trailing separator; made (with its parents) when missing.
wxString LXColorFolder();

// The screen's ICC profile (the X display's _ICC_PROFILE), or nothing when the display publishes
// none or cannot be reached, or when no reader of the screen is installed (a program without a
// display). The window library installs the display's reader at start-up
// (LXSetDisplayProfileReader). Tests replace the query with LXSetScreenProfileProvider; an empty
// function restores the display's reader.
std::vector<std::uint8_t> LXScreenIccProfile();
using LXScreenProfileProvider = std::function<std::vector<std::uint8_t>()>;
void LXSetScreenProfileProvider(LXScreenProfileProvider provider);
void LXSetDisplayProfileReader(LXScreenProfileProvider reader);

// The standard profiles as LittleCMS makes them: sRGB, and a grey profile with gamma 2.2 and a
// D50 white point. Empty on failure.
std::vector<std::uint8_t> LXMakeSrgbProfile();
std::vector<std::uint8_t> LXMakeGrayGamma22Profile();

// Writes "sRGB Color Space Profile.icm" and "Gray Gamma 22.icc" into the folder when they are
// missing. A file that is present is never replaced.
void LXEnsureStandardProfiles(const wxString& colorFolder);

// The profiles of the working spaces the multispectral develop writes, under the names the
// program looks for, made by LittleCMS from each space's published primaries, white point and
// tone curve: Adobe RGB (1998) (D65, gamma 563/256), Wide Gamut RGB (D50, gamma 563/256),
// ProPhoto RGB (D50, gamma 1.8 with its linear start below 1/512) and CIELAB with a D50 white.
inline constexpr char kLXAdobeRgbProfileName[] = "AdobeRGB1998.icc";
inline constexpr char kLXWideGamutProfileName[] = "WideGamutRGB.icc";
inline constexpr char kLXProPhotoProfileName[] = "ProPhoto.icm";
inline constexpr char kLXLabProfileName[] = "CIELAB D50.icc";
std::vector<std::uint8_t> LXMakeAdobeRgbProfile();
std::vector<std::uint8_t> LXMakeWideGamutProfile();
std::vector<std::uint8_t> LXMakeProPhotoProfile();
std::vector<std::uint8_t> LXMakeLabD50Profile();
// The Adobe RGB (1998) profile LXMakeAdobeRgbProfile writes, open, for a colour transform: a
// LittleCMS profile handle (cmsHPROFILE) that the caller closes with cmsCloseProfile; null on
// failure.
void* LXOpenAdobeRgbProfile();

// The folder that holds the profile of that name, one of the profiles the program can make (the
// sRGB one, or the working spaces above): the colour folder when a profile of that name serves
// there; else ownFolder, where the program's own is made when none serves there yet, and kept.
// A profile serves when LittleCMS opens it whole (every tag within it and readable) and it gives
// the colours of the space it is named for. A file in ownFolder that does not serve is moved
// aside to "<name>.damaged" (numbered when that is taken), not lost; the colour folder is the
// user's and is never changed. Empty, with why set, for a name the program does not know or a
// profile that cannot be written.
wxString LXProfileFolderFor(const wxString& name, const wxString& colorFolder, const wxString& ownFolder,
                            wxString& why);
