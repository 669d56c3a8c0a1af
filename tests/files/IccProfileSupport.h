#pragma once

// ICC profiles of LittleCMS's own making, saved where a test's reader looks for them.

#include <gtest/gtest.h>
#include <lcms2.h>

#include <wx/string.h>

// Saves folder/name: an sRGB profile, or a grey one of gamma 2.2.
inline void SaveProfile(const wxString& folder, const char* name, bool grey)
{
    cmsHPROFILE p = nullptr;
    if (grey) {
        cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
        p = cmsCreateGrayProfile(cmsD50_xyY(), gamma);
        cmsFreeToneCurve(gamma);
    } else {
        p = cmsCreate_sRGBProfile();
    }
    const bool saved = cmsSaveProfileToFile(p, (folder + "/" + name).utf8_str());
    cmsCloseProfile(p);
    ASSERT_TRUE(saved) << folder << "/" << name;
}
