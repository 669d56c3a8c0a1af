#include "engine/develop/LXDevelopIcc.h"

#include <lcms2.h>

#include <string>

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
    const cmsContext ctx = static_cast<cmsContext>(m_context);
    std::string& last = LastError(m_context);
    auto fail = [&](const char* fallback) {
        error = wxString::FromUTF8(last.empty() ? fallback : last.c_str());
        return false;
    };
    last.clear();
    const cmsHPROFILE to = cmsOpenProfileFromFileTHR(ctx, target.utf8_str(), "r");
    if (!to)
        return fail("The working-space profile cannot be opened");
    const cmsHPROFILE from = cmsOpenProfileFromFileTHR(ctx, source.utf8_str(), "r");
    if (!from) {
        cmsCloseProfile(to);
        return fail("The picture profile cannot be opened");
    }
    m_transform = cmsCreateTransformTHR(ctx, from, TYPE_RGBA_8, to, TYPE_RGBA_8,
                                        static_cast<cmsUInt32Number>(intent), cmsFLAGS_HIGHRESPRECALC);
    cmsCloseProfile(from);
    cmsCloseProfile(to);
    if (!m_transform)
        return fail("The colour transform cannot be created");
    return true;
}

bool LXDevelopIcc::Translate(std::uint8_t* rgbx, std::size_t count)
{
    if (!m_transform || !rgbx)
        return false;
    // One call per block keeps the pixel count within the 32-bit count LittleCMS takes.
    constexpr std::size_t kBlock = std::size_t(1) << 24;
    for (std::size_t done = 0; done < count; done += kBlock) {
        const std::size_t n = std::min(kBlock, count - done);
        std::uint8_t* p = rgbx + done * 4;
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
