// The profile lists of the preset pages, judged by LittleCMS: a folder of profiles that LittleCMS
// made (and files that are no profiles) lists "None" and then exactly the profiles whose class and
// colour space LittleCMS reads as admitted, whose names fit a 36-byte record field.
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <fstream>

#include <wx/dir.h>

#include "CaptureDialogSupport.h"
#include "engine/app/LXApp_WUtils.h"

namespace {

// A profile LittleCMS made, with its device class set to another.
cmsHPROFILE WithClass(cmsHPROFILE p, cmsProfileClassSignature c)
{
    cmsSetDeviceClass(p, c);
    return p;
}

cmsHPROFILE RgbDeviceLink()
{
    cmsHPROFILE s = cmsCreate_sRGBProfile();
    cmsHTRANSFORM t = cmsCreateTransform(s, TYPE_RGB_8, s, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    cmsHPROFILE link = cmsTransform2DeviceLink(t, 4.3, 0);
    cmsDeleteTransform(t);
    cmsCloseProfile(s);
    return link;
}

// What LittleCMS admits: "None", then the regular files it opens whose class is one of the seven
// and whose colour space is the one asked for, with names of at most 35 bytes; in name order.
wxArrayString LcmsVerdict(const wxString& folder, cmsColorSpaceSignature space)
{
    static const cmsProfileClassSignature kClasses[] = {
        cmsSigInputClass,      cmsSigDisplayClass,  cmsSigOutputClass,    cmsSigLinkClass,
        cmsSigAbstractClass,   cmsSigColorSpaceClass, cmsSigNamedColorClass};
    std::vector<wxString> names;
    wxDir dir(folder);
    wxString name;
    for (bool ok = dir.GetFirst(&name, wxString(), wxDIR_FILES); ok; ok = dir.GetNext(&name))
        names.push_back(name);
    std::sort(names.begin(), names.end());
    wxArrayString out;
    out.Add("None");
    for (const wxString& n : names) {
        const wxString path = folder + "/" + n;
        struct stat st {};
        if (::stat(path.fn_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;  // LittleCMS would wait on a named pipe for ever
        cmsHPROFILE p = cmsOpenProfileFromFile(path.fn_str(), "r");
        if (p == nullptr)
            continue;
        const bool admitted = std::find(std::begin(kClasses), std::end(kClasses), cmsGetDeviceClass(p)) !=
                                  std::end(kClasses) &&
                              cmsGetColorSpace(p) == space && std::strlen(n.utf8_str()) <= 35;
        cmsCloseProfile(p);
        if (admitted)
            out.Add(n);
    }
    return out;
}

std::vector<wxString> ChoiceEntries(const wxChoice* c)
{
    std::vector<wxString> out;
    for (unsigned i = 0; i < c->GetCount(); ++i)
        out.push_back(c->GetString(i));
    return out;
}

}  // namespace

TEST_F(CaptureDialogTest, ProfileListsAreWhatLittleCmsAdmits)
{
    LXApp& app = wxGetApp();
    const wxString folder = m_root + "/icc";
    ASSERT_TRUE(wxFileName::Mkdir(folder));
    SaveProfile(cmsCreate_sRGBProfile(), folder, "sRGB.icc");
    SaveProfile(MakeGreyProfile(), folder, "grey.icc");
    SaveProfile(cmsCreateLab4Profile(nullptr), folder, "lab-abstract.icc");
    SaveProfile(cmsCreateInkLimitingDeviceLink(cmsSigCmykData, 300), folder, "cmyk-link.icc");
    SaveProfile(RgbDeviceLink(), folder, "rgb-link.icc");
    SaveProfile(WithClass(cmsCreate_sRGBProfile(), cmsSigOutputClass), folder, "rgb-output.icm");
    SaveProfile(WithClass(MakeGreyProfile(), cmsSigInputClass), folder, "grey-input.icc");
    SaveProfile(cmsCreate_sRGBProfile(), folder, wxString(31, 'a') + ".icc");  // 35 bytes
    SaveProfile(cmsCreate_sRGBProfile(), folder, wxString(32, 'b') + ".icc");  // 36 bytes
    // 20 characters but 36 bytes: too long for the record's field.
    {
        wxString accented;
        for (int i = 0; i < 16; ++i)
            accented += wxString::FromUTF8("\xc3\xa9");
        SaveProfile(cmsCreate_sRGBProfile(), folder, accented + ".icc");
    }
    // A class that is none of the seven.
    {
        SaveProfile(cmsCreate_sRGBProfile(), folder, "odd-class.icc");
        std::fstream f((folder + "/odd-class.icc").fn_str(), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(12);
        f.write("xxxx", 4);
    }
    WriteBytes(folder + "/notes.icc", "This is a text file, not a profile.\n");
    const std::string whole = ReadBytes(folder + "/sRGB.icc");
    WriteBytes(folder + "/cut.icc", whole.substr(0, 100));
    WriteBytes(folder + "/short-tags.icc", whole.substr(0, whole.size() / 2));
    ASSERT_EQ(::mkfifo((folder + "/pipe.icc").fn_str(), 0600), 0);
    ASSERT_TRUE(wxFileName::Mkdir(folder + "/folder.icc"));

    wxArrayString rgb = LcmsVerdict(folder, cmsSigRgbData);
    // LittleCMS opens a profile cut in half, as it reads tags only when asked; no transform can be
    // made from it, and the lists leave it out.
    {
        ASSERT_NE(rgb.Index("short-tags.icc"), wxNOT_FOUND);
        cmsHPROFILE half = cmsOpenProfileFromFile((folder + "/short-tags.icc").fn_str(), "r");
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        cmsHTRANSFORM t = cmsCreateTransform(half, TYPE_RGB_8, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
        EXPECT_EQ(t, nullptr);
        if (t != nullptr)
            cmsDeleteTransform(t);
        cmsCloseProfile(srgb);
        cmsCloseProfile(half);
        rgb.Remove("short-tags.icc");
    }
    const wxArrayString grey = LcmsVerdict(folder, cmsSigGrayData);
    // The judge sees what the folder was made to hold.
    EXPECT_NE(rgb.Index("sRGB.icc"), wxNOT_FOUND);
    EXPECT_NE(rgb.Index("rgb-link.icc"), wxNOT_FOUND);
    EXPECT_NE(grey.Index("grey-input.icc"), wxNOT_FOUND);
    EXPECT_EQ(rgb.Index(wxString(32, 'b') + ".icc"), wxNOT_FOUND);

    wxArrayString listed;
    ListIccProfiles(folder + "/*", listed, "None", LXIccSig('R', 'G', 'B', ' '));
    EXPECT_EQ(listed, rgb);
    ListIccProfiles(folder + "/*", listed, "None", LXIccSig('G', 'R', 'A', 'Y'));
    EXPECT_EQ(listed, grey);

    // The pages list the same, RGB for a colour preset and grey for a GRY one.
    app.m_colorFolder = folder + "/";
    EditSetFile([](std::vector<LXcaptureSet>& s) {
        for (LXcaptureSet& set : s)
            set.active = 0;
        s[0].active = 1;
        s[0].preset[0].mode = 0;
        s[0].preset[1].mode = 1;
    });
    EXPECT_TRUE(RunCaptureControl([&](lxCaptDialog& d) {
        EXPECT_EQ(ChoiceEntries(d.Tabs()->GetPage(0).picture), std::vector<wxString>(rgb.begin(), rgb.end()));
        EXPECT_EQ(ChoiceEntries(d.Tabs()->GetPage(0).working), std::vector<wxString>(rgb.begin(), rgb.end()));
        EXPECT_EQ(ChoiceEntries(d.Tabs()->GetPage(1).picture), std::vector<wxString>(grey.begin(), grey.end()));
        Press(d.FindWindow(wxID_CANCEL));
    }));
}
