// Units of measure: conversions between the user's units and the internal ones (pixels, pixels
// per millimetre, levels 0-255), their display texts and the parsing of typed values.
//
// Texts are formatted and parsed independently of the C locale: a decimal point, always.
#include "engine/app/LXUnits.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "engine/app/LXApp.h"

namespace {

using namespace LXUnits;

// Truncation toward zero of a product that is mathematically whole but may fall a hair below in
// binary floating point (10 pixels/mm x 25.4 mm gives 253.99999999999997): the nudge is far
// below anything a measurement can mean, and without it such values lose a whole pixel.
double TruncateTowardZero(double x)
{
    // The nudge scales with the value because the rounding error does too, and stays at 1e-9 for
    // magnitudes below 1. It follows the sign, so -253.99999999999997 becomes -254 just as the
    // positive value becomes 254.
    const double nudge = 1e-9 * std::max(1.0, std::fabs(x));
    return std::trunc(x >= 0 ? x + nudge : x - nudge);
}

// Saturates at the ends of the 32-bit range, since casting a double outside it is undefined
// behaviour.
std::int32_t ToInt32(double x)
{
    const double t = TruncateTowardZero(x);
    // The negated comparison also catches NaN, for which the test is false: it ends here as the
    // minimum and does not reach the cast.
    if (!(t > std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (t > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(t);
}

// Rounds to the nearest hundredth, unlike the whole-pixel conversions, which truncate. fmt writes
// a point here whatever the C locale is.
wxString TwoDecimals(double v)
{
    return wxString::FromUTF8(fmt::format("{:.2f}", v));
}

// A length of unit `unit` in pixels at R pixels per millimetre; another unit leaves it unchanged.
double LengthInPixels(double length, double r, int unit)
{
    // At 10 pixels per millimetre, 36 points are 10 x 25.4 x 36 / 72 = 127 pixels. Pixels goes
    // through the default branch. The result keeps its fraction; a caller that needs whole pixels
    // truncates it.
    switch (unit) {
    case Inches: return r * kMmPerInch * length;
    case Centimetres: return r * kMmPerCm * length;
    case Millimetres: return length * r;
    case Picas: return r * kMmPerInch * length / kPicasPerInch;
    case Points: return r * kMmPerInch * length / kPointsPerInch;
    default: return length;
    }
}

// Refuses blank text, text with anything after the number ("12 mm"), infinity and NaN. The number
// may be written even on failure, so the parsers below pass a local variable and leave their
// caller's value alone.
bool ParseNumber(const wxString& text, double& number)
{
    wxString t = text;
    t.Trim(true).Trim(false);
    return !t.empty() && t.ToCDouble(&number) && std::isfinite(number);
}

}  // namespace

// The first positive value wins: the argument, then the preference, then the fallback. Zero, a
// negative or NaN counts as not given, so the result is positive and the formatting methods can
// divide by it.
double LXAppPrefs::DisplayResolution(double resolution) const
{
    if (resolution > 0)
        return resolution;
    if (m_displayResolution > 0)
        return m_displayResolution;
    return kFallbackResolution;
}

// One inch at 10 pixels per millimetre computes as 253.99999999999997 and comes back as 254,
// through the nudge in ToInt32.
std::int32_t LXAppPrefs::LengthToPixels(double length, double resolution, int unit) const
{
    if (unit < 0)
        unit = m_dimensionUnit;
    return ToInt32(LengthInPixels(length, DisplayResolution(resolution), unit));
}

// Converts in place, so a second call on the same variables would convert them again. With inches
// and a resolution per inch, 8 x 10 at 254 becomes 2032 x 2540 at 10. Width and height may stay
// fractional.
void LXAppPrefs::SizeToPixels(double& width, double& height, double& resolution) const
{
    // Must come before the lengths, which need pixels per millimetre. No fallback applies here: a
    // resolution of 0 gives a size of 0.
    resolution = ResolutionPerMm(resolution, m_resolutionUnit);
    const int unit = m_dimensionUnit;
    if (unit >= Inches && unit <= Points) {
        width = LengthInPixels(width, resolution, unit);
        height = LengthInPixels(height, resolution, unit);
    }
}

void LXAppPrefs::FormatLength(double pixels, double resolution, int unit, wxString& text) const
{
    const double r = DisplayResolution(resolution);
    // A negative preference names no unit either; inches are used then.
    if (unit < 0)
        unit = m_dimensionUnit >= 0 ? int(m_dimensionUnit) : int(Inches);
    double v;
    switch (unit) {
    case Inches: v = pixels / (r * kMmPerInch); break;
    case Centimetres: v = pixels / (r * kMmPerCm); break;
    case Millimetres: v = pixels / r; break;
    case Picas: v = pixels * kPicasPerInch / (r * kMmPerInch); break;
    case Points: v = pixels * kPointsPerInch / (r * kMmPerInch); break;
    // Pixels, and a unit outside the list, are shown as a truncated whole number without decimals.
    default: text = wxString::Format("%d", ToInt32(pixels)); return;
    }
    text = TwoDecimals(v);
}

// The counterpart of FormatLength for a length held in inches. Resolution matters for Pixels
// alone, and pixels get two decimals here: 2 inches at 10 pixels per millimetre read "508.00".
void LXAppPrefs::FormatInchLength(double inches, int unit, double resolution, wxString& text) const
{
    if (unit < 0)
        unit = m_dimensionUnit >= 0 ? int(m_dimensionUnit) : int(Inches);
    double v;
    switch (unit) {
    case Centimetres: v = inches * kMmPerInch / kMmPerCm; break;
    case Millimetres: v = inches * kMmPerInch; break;
    case Picas: v = inches * kPicasPerInch; break;
    case Points: v = inches * kPointsPerInch; break;
    case Pixels: v = inches * DisplayResolution(resolution) * kMmPerInch; break;
    default: v = inches; break;
    }
    text = TwoDecimals(v);
}

// Takes pixels per millimetre: 9.5 reads "241.30" per inch and "95.00" per centimetre. An unknown
// unit leaves text as it was, which in the size texts below means nothing follows the "@".
void LXAppPrefs::FormatResolutionValue(double resolution, int unit, wxString& text) const
{
    const double r = DisplayResolution(resolution);
    if (unit < 0)
        unit = m_resolutionUnit;
    switch (unit) {
    case PerInch: text = TwoDecimals(r * kMmPerInch); break;
    case PerCentimetre: text = TwoDecimals(r * kMmPerCm); break;
    case PerMillimetre: text = TwoDecimals(r); break;
    default: break;
    }
}

// Goes through pixels per millimetre: 300 per inch is 11.811 per millimetre, shown per centimetre
// as "118.11". A value of zero or less is replaced by the display resolution on the way.
void LXAppPrefs::FormatResolution(double value, int fromUnit, int toUnit, wxString& text) const
{
    FormatResolutionValue(ResolutionPerMm(value, fromUnit), toUnit, text);
}

// In inches and per inch, 2540 x 5080 pixels at 10 per millimetre read "10.00 x 20.00 @ 254.00".
// Unit names are left to the caller.
void LXAppPrefs::FormatSize(int width, int height, double resolution, wxString& text, int lengthUnit,
                            int resolutionUnit) const
{
    wxString w, h, r;
    FormatLength(width, resolution, lengthUnit, w);
    FormatLength(height, resolution, lengthUnit, h);
    FormatResolutionValue(resolution, resolutionUnit, r);
    text = w + " x " + h + " @ " + r;
}

void LXAppPrefs::FormatSizeFromLengths(double width, double height, wxString& text, int lengthUnit,
                                       double resolution, int resolutionUnit) const
{
    wxString w, h, r;
    FormatInchLength(width, lengthUnit, resolution, w);
    FormatInchLength(height, lengthUnit, resolution, h);
    FormatResolutionValue(resolution, resolutionUnit, r);
    text = w + " x " + h + " @ " + r;
}

void LXAppPrefs::FormatLevel(int level, wxString& text, bool fixedWidth, int mode) const
{
    if (mode < 0)
        mode = m_intensityUnit;
    if (mode == InkDensity) {
        // Ink runs against the level: 255 is 0 and 0 is 100. Adding 0.5 before the cast rounds to
        // nearest, so level 128 gives 49.8 and shows 50.
        const double v = std::clamp((255 - level) / 2.55, 0.0, 100.0);
        text = wxString::Format(fixedWidth ? "%4d" : "%d", static_cast<int>(v + 0.5));
    } else if (mode == Actual) {
        text = wxString::Format(fixedWidth ? "%4d" : "%d", std::clamp(level, 0, 255));
    } else {
        // Zone: level / 25.5 shown with its first decimal, both truncated. In tenths that is
        // 20 x level / 51, computed exactly in integers.
        long tenths = 20L * level / 51;
        // Level 128 gives 2560 / 51 = 50 tenths, "5.0", and 255 gives "10.0". An unknown mode uses
        // the same scale without the limits.
        if (mode == Zone)
            tenths = std::clamp(tenths, 0L, 100L);
        const long whole = tenths / 10;
        const long decimal = tenths < 0 ? -(tenths % 10) : tenths % 10;
        text = wxString::Format(fixedWidth ? "%2ld.%1ld" : "%ld.%ld", whole, decimal);
    }
}

namespace {

// The name of a unit (empty for one the list does not hold), put into text or appended to it.
wxString NameOfUnit(const wxArrayString& names, int unit, wxString& text, bool append)
{
    const wxString name = unit >= 0 && unit < static_cast<int>(names.size()) ? names[unit] : wxString();
    if (append)
        text += name;
    else
        text = name;
    return name;
}

}  // namespace

// Returns the bare name even when it was appended to text. The name tables belong to LXApp, so the
// cast requires this object to be part of one.
wxString LXAppPrefs::UnitName(wxString& text, int unit, bool append) const
{
    return NameOfUnit(static_cast<const LXApp&>(*this).m_dimensionUnits, unit < 0 ? m_dimensionUnit : unit, text,
                      append);
}

wxString LXAppPrefs::ResolutionUnitName(wxString& text, int unit, bool append) const
{
    return NameOfUnit(static_cast<const LXApp&>(*this).m_resolutionUnits, unit < 0 ? m_resolutionUnit : unit,
                      text, append);
}

// Turns 254 per inch into 10. Values per millimetre or in an unknown unit pass unchanged, and zero
// gets no fallback.
double LXAppPrefs::ResolutionPerMm(double value, int unit) const
{
    if (unit < 0)
        unit = m_resolutionUnit;
    switch (unit) {
    case PerInch: return value / kMmPerInch;
    case PerCentimetre: return value / kMmPerCm;
    default: return value;
    }
}

bool LXAppPrefs::ParseLength(const wxString& text, double& value, double resolution, int unit) const
{
    double v;
    if (!ParseNumber(text, v))
        return false;
    if (unit < 0)
        unit = m_dimensionUnit;
    // The result is in pixels and keeps its fraction: "2.54" centimetres at 10 pixels per
    // millimetre give 254. For an unknown unit value stays untouched, yet the call still returns
    // true because the text was a number.
    if (unit >= Inches && unit <= Pixels)
        value = LengthInPixels(v, DisplayResolution(resolution), unit);
    return true;
}

bool LXAppPrefs::ParseResolution(const wxString& text, double& value, int unit) const
{
    double v;
    if (!ParseNumber(text, v))
        return false;
    if (unit < 0)
        unit = m_resolutionUnit;
    if (unit >= PerInch && unit <= PerMillimetre)
        value = ResolutionPerMm(v, unit);
    return true;
}

bool LXAppPrefs::ParseLevel(const wxString& text, int& level, int mode) const
{
    double v;
    if (!ParseNumber(text, v))
        return false;
    if (mode < 0)
        mode = m_intensityUnit;
    double l;
    switch (mode) {
    // (100 - V) x 2.55, computed as x 255 / 100 so that ink 0 gives 255, not 254.99999999999997.
    case InkDensity: l = TruncateTowardZero((100.0 - v) * 255.0 / 100.0); break;
    case Actual: l = TruncateTowardZero(v); break;
    // The added 0.5 rounds to the nearest level: zone 5 is 127.5 and becomes 128, which
    // FormatLevel shows as "5.0" again.
    case Zone: l = TruncateTowardZero(v * 25.5 + 0.5); break;
    default: return true;
    }
    // Limiting before the cast keeps a huge typed number from overflowing the int.
    level = static_cast<int>(std::clamp(l, 0.0, 255.0));
    return true;
}
