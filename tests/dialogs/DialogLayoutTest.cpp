// Every dialog a photographer reads whole: no control smaller than its text needs, no two
// controls on top of each other, nothing outside its window, and the dialog on a 1280 x 1024
// screen. Each dialog is checked in the states that change what it shows.
#include <cstring>

#include <wx/checkbox.h>

#include "CaptureDialogSupport.h"
#include "settings/LayoutCheck.h"

namespace {

// Checks the dialog as it stands, once the toolkit has laid it out.
void ExpectReadable(wxDialog& dialog, const std::string& state)
{
    SCOPED_TRACE(state);
    LXExpectReadable(dialog);
}

}  // namespace

// "Capture Control": each page, with the develop details, the automatic options, the luminance
// curve and the grey mode's filter shown.
TEST_F(CaptureDialogTest, CaptureControlIsReadableInEveryPageState)
{
    EditSetFile([&](std::vector<LXcaptureSet>& s) {
        for (LXcaptureSet& set : s)
            set.active = 0;
        s[0].active = 1;
        // Page 1 develops automatically, page 2 with a luminance curve, page 3 in grey.
        LXcapturePreset* p = s[0].preset;
        std::memset(p[0].autoCode, 0, sizeof p[0].autoCode);
        std::memcpy(p[0].autoCode, "AU", 2);
        p[1].developer.toneSource = 2;
        p[2].mode = 1;
    });
    EXPECT_TRUE(RunCaptureControl([&](lxCaptDialog& d) {
        lxCaptTabs* tabs = d.Tabs();
        for (int tab = 0; tab < 3; ++tab) {
            tabs->SetSelection(tab);
            ExpectReadable(d, "page " + std::to_string(tab + 1));
        }
        tabs->SetSelection(0);
        Tick(tabs->GetPage(0).autoOptions, true);
        ExpectReadable(d, "automatic options");
        tabs->SetSelection(1);
        Press(tabs->GetPage(1).details);
        ExpectReadable(d, "details hidden");
        Press(d.FindWindow(wxID_CANCEL));
    }));
}

// A preset name of seven wide letters shows whole in its field on every page.
TEST_F(CaptureDialogTest, TheWholePresetNameShows)
{
    EXPECT_TRUE(RunCaptureControl([&](lxCaptDialog& d) {
        for (int tab = 0; tab < 3; ++tab) {
            SCOPED_TRACE(tab);
            d.Tabs()->SetSelection(tab);
            ASSERT_TRUE(LXWaitForLayout(d));
            wxTextCtrl* name = d.Tabs()->GetPage(tab).name;
            Type(name, "WWWWWWW");
            ASSERT_EQ(name->GetValue(), "WWWWWWW");
            const int needs = name->GetSizeFromTextSize(name->GetTextExtent(name->GetValue()).x).x;
            EXPECT_GE(name->GetSize().x, needs);
        }
        Press(d.FindWindow(wxID_CANCEL));
    }));
}
