#pragma once
// Units of measure: the length, resolution and level display units the user chooses and the
// conversion constants. The conversions themselves are members of the application object
// (LXAppPrefs), because a negative unit, mode or resolution argument means the preference value;
// the unit names are the application's name tables (m_dimensionUnits, m_resolutionUnits).

namespace LXUnits {

// Length units (the preference m_dimensionUnit).
enum Length { Inches = 0, Centimetres = 1, Millimetres = 2, Picas = 3, Points = 4, Pixels = 5 };
// Resolution units (m_resolutionUnit).
enum Resolution { PerInch = 0, PerCentimetre = 1, PerMillimetre = 2 };
// Level display modes (m_intensityUnit).
enum Level { InkDensity = 0, Actual = 1, Zone = 2 };

inline constexpr double kMmPerInch = 25.4;
inline constexpr double kMmPerCm = 10.0;
inline constexpr double kPicasPerInch = 6.0;
inline constexpr double kPointsPerInch = 72.0;
// Used when neither the caller nor the preferences give a resolution (pixels per millimetre).
inline constexpr double kFallbackResolution = 9.5;

}  // namespace LXUnits
