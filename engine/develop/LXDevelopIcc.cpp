#include "engine/develop/LXDevelopIcc.h"

#include <lcms2.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "formats/processing/LXlutBlock.h"

namespace {

// The text of the context's last error, kept in a string the context owns through its user
// data.
void KeepError(cmsContext context, cmsUInt32Number, const char* text)
{
    if (auto* last = static_cast<std::string*>(cmsGetContextUserData(context)))
        *last = text ? text : "";
}

std::string& LastError(void* context)
{
    return *static_cast<std::string*>(cmsGetContextUserData(static_cast<cmsContext>(context)));
}

}  // namespace

LXDevelopIcc::LXDevelopIcc()
{
    m_context = cmsCreateContext(nullptr, new std::string);
    if (m_context)
        cmsSetLogErrorHandlerTHR(static_cast<cmsContext>(m_context), KeepError);
}

LXDevelopIcc::~LXDevelopIcc()
{
    Release();
    if (m_context) {
        delete &LastError(m_context);
        cmsDeleteContext(static_cast<cmsContext>(m_context));
    }
}

int LXDevelopIcc::IntentOf(std::uint8_t workRender)
{
    switch (workRender) {
    case 1: return INTENT_SATURATION;
    case 2: return INTENT_RELATIVE_COLORIMETRIC;
    case 3: return INTENT_ABSOLUTE_COLORIMETRIC;
    default: return INTENT_PERCEPTUAL;
    }
}

bool LXDevelopIcc::Create(const wxString& source, const wxString& target, int intent, wxString& error)
{
    Release();
    error.clear();
    if (!m_context) {
        error = "No colour-management context";
        return false;
    }
    std::string& last = LastError(m_context);
    last.clear();
    const cmsHPROFILE from = cmsOpenProfileFromFileTHR(static_cast<cmsContext>(m_context), source.utf8_str(), "r");
    if (!from) {
        error = wxString::FromUTF8(last.empty() ? "The picture profile cannot be opened" : last.c_str());
        return false;
    }
    return Link(from, target, intent, Layout::Rgbx8, error);
}

namespace {

// The open profile of the develop's own space as the record describes it; null when its matrix
// names no primaries or its gamma is outside the develop's range.
cmsHPROFILE DevelopedSpace(cmsContext ctx, const PMTRS_STX& record)
{
    // Fields of the packed record are copied out by value.
    double m[3][3];
    std::memcpy(m, record.a2fdMatXYZcieFromRGBm, sizeof m);
    PMTRS_STX gammaOnly{};
    gammaOnly.fdGammaMntr = record.fdGammaMntr;
    gammaOnly.afdWhtPtResetRGB[0] = gammaOnly.afdWhtPtResetRGB[1] = gammaOnly.afdWhtPtResetRGB[2] = 1.0;
    DisplayGamma curve;
    if (curve.Setup(gammaOnly) != 0 || !(curve.Exponent() > 0) || !(curve.Slope() > 0))
        return nullptr;
    auto chromaticity = [](double X, double Y, double Z, cmsCIExyY& out) {
        const double sum = X + Y + Z;
        if (!(sum > 1e-9) || !(Y > 0))
            return false;
        out = {X / sum, Y / sum, Y};
        return true;
    };
    cmsCIExyY white;
    cmsCIExyYTRIPLE primaries;
    if (!chromaticity(m[0][0] + m[0][1] + m[0][2], m[1][0] + m[1][1] + m[1][2], m[2][0] + m[2][1] + m[2][2], white) ||
        !chromaticity(m[0][0], m[1][0], m[2][0], primaries.Red) ||
        !chromaticity(m[0][1], m[1][1], m[2][1], primaries.Green) ||
        !chromaticity(m[0][2], m[1][2], m[2][2], primaries.Blue))
        return nullptr;
    white.Y = 1.0;
    // The display curve encodes v as s v up to t0, else (1 + a) v^(1/e) - a; decoding is the
    // parametric curve of type 4: (v / (1 + a) + a / (1 + a))^e from s t0 on, v / s below.
    const double a = curve.Offset();
    const double params[5] = {curve.Exponent(), 1.0 / (1.0 + a), a / (1.0 + a), 1.0 / curve.Slope(),
                              curve.Slope() * curve.BreakPoint()};
    cmsToneCurve* decode = cmsBuildParametricToneCurve(ctx, 4, params);
    if (!decode)
        return nullptr;
    cmsToneCurve* curves[3] = {decode, decode, decode};
    cmsHPROFILE profile = cmsCreateRGBProfileTHR(ctx, &white, &primaries, curves);
    cmsFreeToneCurve(decode);
    return profile;
}

// Two RGB profiles give the same colours (CIEDE2000 within 0.3, which no 8-bit step shows) for
// the 125 colours of a grid of five levels a channel.
bool SameColours(cmsContext ctx, cmsHPROFILE a, cmsHPROFILE b)
{
    if (cmsGetColorSpace(a) != cmsSigRgbData || cmsGetColorSpace(b) != cmsSigRgbData)
        return false;
    cmsHPROFILE lab = cmsCreateLab4ProfileTHR(ctx, nullptr);
    if (!lab)
        return false;
    cmsHTRANSFORM ta = cmsCreateTransformTHR(ctx, a, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                             cmsFLAGS_NOCACHE);
    cmsHTRANSFORM tb = cmsCreateTransformTHR(ctx, b, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                             cmsFLAGS_NOCACHE);
    cmsCloseProfile(lab);
    bool same = ta != nullptr && tb != nullptr;
    for (int i = 0; same && i < 125; ++i) {
        const double rgb[3] = {0.25 * (i % 5), 0.25 * (i / 5 % 5), 0.25 * (i / 25)};
        cmsCIELab la{}, lb{};
        cmsDoTransform(ta, rgb, &la, 1);
        cmsDoTransform(tb, rgb, &lb, 1);
        same = cmsCIE2000DeltaE(&la, &lb, 1, 1, 1) <= 0.3;
    }
    if (ta)
        cmsDeleteTransform(ta);
    if (tb)
        cmsDeleteTransform(tb);
    return same;
}

}  // namespace

bool LXDevelopIcc::CreateFromDeveloped(const PMTRS_STX& record, const wxString& target, int intent, Layout layout,
                                       wxString& error)
{
    Release();
    error.clear();
    if (!m_context) {
        error = "No colour-management context";
        return false;
    }
    LastError(m_context).clear();
    const cmsContext ctx = static_cast<cmsContext>(m_context);
    const cmsHPROFILE from = DevelopedSpace(ctx, record);
    if (!from) {
        error = "The picture's record describes no color space of its developed pixels";
        return false;
    }
    // A profile of the develop's own space (sRGB for the usual record) needs no transform: the
    // pixels are already its numbers, and stay as developed (and may be written while developed).
    if (const cmsHPROFILE to = cmsOpenProfileFromFileTHR(ctx, target.utf8_str(), "r")) {
        const bool same = SameColours(ctx, from, to);
        cmsCloseProfile(to);
        if (same) {
            cmsCloseProfile(from);
            return true;
        }
    }
    return Link(from, target, intent, layout, error);
}

bool LXDevelopIcc::Link(void* source, const wxString& target, int intent, Layout layout, wxString& error)
{
    const cmsContext ctx = static_cast<cmsContext>(m_context);
    const cmsHPROFILE from = static_cast<cmsHPROFILE>(source);
    std::string& last = LastError(m_context);
    auto fail = [&](const char* fallback) {
        error = wxString::FromUTF8(last.empty() ? fallback : last.c_str());
        return false;
    };
    const cmsHPROFILE to = cmsOpenProfileFromFileTHR(ctx, target.utf8_str(), "r");
    if (!to) {
        cmsCloseProfile(from);
        return fail("The working-space profile cannot be opened");
    }
    const cmsUInt32Number format = layout == Layout::Rgbx8 ? TYPE_RGBA_8 : layout == Layout::Rgb8 ? TYPE_RGB_8
                                                                                                   : TYPE_RGB_16;
    m_pixelBytes = layout == Layout::Rgbx8 ? 4 : layout == Layout::Rgb8 ? 3 : 6;
    m_transform = cmsCreateTransformTHR(ctx, from, format, to, format, static_cast<cmsUInt32Number>(intent),
                                        cmsFLAGS_HIGHRESPRECALC);
    cmsCloseProfile(from);
    cmsCloseProfile(to);
    if (!m_transform)
        return fail("The colour transform cannot be created");
    return true;
}

bool LXDevelopIcc::Translate(void* pixels, std::size_t count)
{
    if (!m_transform || !pixels)
        return false;
    // One call per block keeps the pixel count within the 32-bit count LittleCMS takes.
    constexpr std::size_t kBlock = std::size_t(1) << 24;
    for (std::size_t done = 0; done < count; done += kBlock) {
        const std::size_t n = std::min(kBlock, count - done);
        std::uint8_t* p = static_cast<std::uint8_t*>(pixels) + done * m_pixelBytes;
        cmsDoTransform(static_cast<cmsHTRANSFORM>(m_transform), p, p, static_cast<cmsUInt32Number>(n));
    }
    return true;
}

void LXDevelopIcc::Release()
{
    if (m_transform)
        cmsDeleteTransform(static_cast<cmsHTRANSFORM>(m_transform));
    m_transform = nullptr;
}
