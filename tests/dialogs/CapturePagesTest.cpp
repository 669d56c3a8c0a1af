// The preset pages of "Capture Control": their lists, the controls that never show, what each
// state of the Auto, Auto Options, details, Type, Mode and three-shot settings shows, the typing
// limits of the name and tone file, the tone file chooser, and a picture of every page state.
#include <cstdlib>

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include "CaptureDialogSupport.h"
#include "engine/capture/CameraRecord.h"
#include "engine/capture/LXCaptureSession.h"
#include "ground/platform/LXNarrowText.h"
#include "engine/settings/LXSharpenSet.h"

namespace {

std::vector<wxString> Entries(const wxChoice* c)
{
    std::vector<wxString> out;
    for (unsigned i = 0; i < c->GetCount(); ++i)
        out.push_back(c->GetString(i));
    return out;
}

}  // namespace

TEST_F(CaptureDialogTest, TheBinningListFollowsTheCamerasModes)
{
    struct Case {
        const char* name;
        int modes;  // -1: no camera
        std::vector<wxString> list;
    } cases[] = {
        {"no camera", -1, {"1"}},         {"one mode", 1, {"1"}},
        {"two modes", 2, {"1", "2"}},     {"three modes", 3, {"1", "2", "4"}},
        {"four modes", 4, {"1", "2", "4", "8"}}, {"six modes", 6, {"1", "2", "4", "8"}},
    };
    wxDialog parent(nullptr, wxID_ANY, "pages");
    auto* tabs = new lxCaptTabs(&parent, wxID_ANY, wxPoint(0, 0), wxSize(607, 383));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraRecord camera{};
        camera.binCount = static_cast<std::int16_t>(c.modes);
        ASSERT_TRUE(tabs->CreatePresetPage(1, c.modes < 0 ? nullptr : &camera));
        EXPECT_EQ(Entries(tabs->GetPage(1).binning), c.list);
    }
}

TEST_F(CaptureDialogTest, ThePagesLists)
{
    std::vector<wxString> sharpenNames{"None"};
    {
        LXSharpenSetList sharpen(wxGetApp().m_setsEnv.folder);
        ASSERT_TRUE(sharpen.Load());
        for (std::int16_t i = 0; i < sharpen.Count(); ++i)
            sharpenNames.push_back(LXLoadNarrow(sharpen.Item(i)->name));
    }
    EXPECT_TRUE(RunCaptureControl([&](lxCaptDialog& d) {
        ASSERT_EQ(d.Tabs()->GetPageCount(), 3u);
        for (int tab = 0; tab < 3; ++tab) {
            SCOPED_TRACE(tab);
            EXPECT_EQ(d.Tabs()->GetPageText(tab), wxString::Format("Presets %d", tab + 1));
            const lxCaptTabs::Page& p = d.Tabs()->GetPage(tab);
            EXPECT_EQ(Entries(p.sharpen), sharpenNames) << "one \"None\", then the sets";
            const std::vector<wxString> push = Entries(p.push);
            ASSERT_EQ(push.size(), 36u);
            EXPECT_EQ(push[14], "-0.1");
            EXPECT_EQ(push[15], "+0.0");
            EXPECT_EQ(push[16], "+0.1");
            EXPECT_EQ(Entries(p.contrast).size(), 21u);
            EXPECT_EQ(Entries(p.gamma).front(), "1.0");
            EXPECT_EQ(Entries(p.gamma).back(), "3.0");
            EXPECT_EQ(Entries(p.interpolation), (std::vector<wxString>{"0", "1", "2", "3"}));
            EXPECT_EQ(Entries(p.type), std::vector<wxString>{"Factory"});
            EXPECT_EQ(Entries(p.units), (std::vector<wxString>{"pixels/in", "pixels/cm", "pixels/mm"}));
            // At least the drawn widths; wider where the theme's font needs it.
            EXPECT_GE(p.name->GetSize().x, tab == 0 ? 45 : 55);
            EXPECT_GE(p.developerLabel->GetSize().x, tab == 0 ? 60 : 50);
            // The ids of the page's controls.
            const int modeIds[] = {6008, 6069, 6129}, typeIds[] = {6033, 6092, 6152},
                      pictureIds[] = {6060, 6120, 6180};
            EXPECT_EQ(p.mode->GetId(), modeIds[tab]);
            EXPECT_EQ(p.type->GetId(), typeIds[tab]);
            EXPECT_EQ(p.picture->GetId(), pictureIds[tab]);
        }
        Press(d.FindWindow(wxID_CANCEL));
    }));
}

// What each state shows. The contrast and push labels and choices never show.
TEST_F(CaptureDialogTest, WhatEachPageStateShows)
{
    const char* keep = std::getenv("LORVEX_KEEP_TEST_FILES");
    const bool shoot = keep != nullptr && LXHaveTool("import");
    struct Case {
        const char* name;
        bool autoOn, autoOptions, details, luminance, grey, threeShot;
    } cases[] = {
        {"plain", false, false, true, false, false, false},
        {"details-hidden", false, false, false, false, false, false},
        {"auto", true, false, true, false, false, false},
        {"auto-options", true, true, true, false, false, false},
        {"luminance", false, false, true, true, false, false},
        {"luminance-details-hidden", false, false, false, true, false, false},
        {"grey", false, false, true, false, true, false},
        {"grey-three-shot", false, false, true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditSetFile([&](std::vector<LXcaptureSet>& s) {
            for (LXcaptureSet& set : s)
                set.active = 0;
            s[0].active = 1;
            LXcapturePreset& p = s[0].preset[0];
            std::memset(p.autoCode, 0, sizeof p.autoCode);
            std::memcpy(p.autoCode, c.autoOn ? "AU" : " ", c.autoOn ? 2 : 1);
            p.developer.toneSource = c.luminance ? 2 : 0;
            p.mode = c.grey ? 1 : 0;
        });
        LXApp& app = wxGetApp();
        LXSession().runState.tripleShot = c.threeShot ? 1 : 0;
        app.m_useNShotTable = c.threeShot ? 1 : 0;
        EXPECT_TRUE(RunCaptureControl([&](lxCaptDialog& d) {
            lxCaptTabs::Page& p = d.Tabs()->GetPage(0);
            if (!c.details)
                Press(p.details);
            if (c.autoOptions)
                Tick(p.autoOptions, true);
            const bool shown = c.details && !c.autoOptions;
            EXPECT_EQ(p.autoOptions->IsShown(), c.autoOn);
            EXPECT_EQ(p.autoOptionsLabel->IsShown(), c.autoOn);
            EXPECT_EQ(p.developer->IsShown(), !c.autoOptions);
            EXPECT_EQ(p.details->IsShown(), !c.autoOptions);
            EXPECT_EQ(p.details->GetToolTipText(), shown ? "Hide Details" : "Show Details");
            for (wxWindow* w : {static_cast<wxWindow*>(p.type), static_cast<wxWindow*>(p.colour),
                                static_cast<wxWindow*>(p.gamma), static_cast<wxWindow*>(p.picture),
                                static_cast<wxWindow*>(p.pictureRgb), static_cast<wxWindow*>(p.contrasts[1]),
                                static_cast<wxWindow*>(p.pushLabels[2])})
                EXPECT_EQ(w->IsShown(), shown) << w->GetId();
            EXPECT_EQ(p.luminance->IsShown(), shown && c.luminance);
            EXPECT_EQ(p.luminanceLabel->IsShown(), shown && c.luminance);
            for (wxWindow* w : {static_cast<wxWindow*>(p.darkness), static_cast<wxWindow*>(p.medianBox),
                                static_cast<wxWindow*>(p.interpolation), static_cast<wxWindow*>(p.brightenBox)})
                EXPECT_EQ(w->IsShown(), c.autoOptions) << w->GetId();
            EXPECT_EQ(p.filter->IsShown(), c.grey);
            for (wxWindow* w : {static_cast<wxWindow*>(p.contrastLabel), static_cast<wxWindow*>(p.pushLabel),
                                static_cast<wxWindow*>(p.contrast), static_cast<wxWindow*>(p.push)})
                EXPECT_FALSE(w->IsShown());
            // The profile lists: RGB for a colour preset and in three-shot mode.
            const bool rgb = !c.grey || c.threeShot;
            EXPECT_EQ(p.pictureRgb->GetValue(), rgb);
            EXPECT_EQ(p.workingRgb->GetValue(), rgb);
            EXPECT_FALSE(p.pictureRgb->IsEnabled());
            EXPECT_EQ(p.colour->IsEnabled(), rgb);
            EXPECT_EQ(p.rendering->IsEnabled(), rgb);
            EXPECT_EQ(p.tone->IsEnabled(), rgb);
            EXPECT_TRUE(p.toneButton->IsEnabled());
            EXPECT_EQ(p.working->FindString(rgb ? "sRGB Color Space Profile.icm" : "Gray Gamma 22.icc", true),
                      1);
            if (shoot)
                ShootDialog(d, m_root, wxString("capture-control-") + c.name);
            Press(d.FindWindow(wxID_CANCEL));
        }));
    }
}

// A stored state survives choosing another set and coming back; Auto Options and the details
// state are the page's, not the preset's.
TEST_F(CaptureDialogTest, ChoosingAnotherSetShowsItsStoredValues)
{
    MakeSetFile();
    EXPECT_TRUE(RunCaptureControl([&](lxCaptDialog& d) {
        lxCaptTabs::Page& p = d.Tabs()->GetPage(0);
        const int first = d.CurrentSet();
        const wxString stored = p.name->GetValue();
        const int mode = p.mode->GetSelection();
        Type(p.name, "Gone");
        Choose(p.mode, mode == 0 ? 1 : 0);
        Press(p.details);
        const int other = first == 0 ? 1 : 0;
        Choose(d.SetChoice(), other);
        Choose(d.SetChoice(), first);
        EXPECT_EQ(p.name->GetValue(), stored) << "an edit not yet stored is dropped";
        EXPECT_EQ(p.mode->GetSelection(), mode == 0 ? 1 : 0) << "a Mode change is kept";
        EXPECT_FALSE(p.colour->IsShown()) << "the details stay hidden";
        Press(d.FindWindow(wxID_CANCEL));
    }));
}

TEST_F(CaptureDialogTest, TheNameAndToneFileRefuseWhatTheirFieldsCannotHold)
{
    EXPECT_TRUE(RunCaptureControl([&](lxCaptDialog& d) {
        lxCaptTabs::Page& p = d.Tabs()->GetPage(0);
        // Real keys into the focused name field.
        p.name->SetFocus();
        p.name->SetSelection(-1, -1);
        wxUIActionSimulator sim;
        sim.Text("ABCDEFGHI");
        LXPumpEventsUntil([&] { return p.name->GetValue().length() >= 7; }, 3000);
        for (int i = 0; i < 10; ++i)
            wxTheApp->Yield(true);
        EXPECT_EQ(p.name->GetValue(), "ABCDEFG");
        // Bytes, not characters: three two-byte letters and one more fill the seven bytes.
        p.name->ChangeValue("a");
        p.accepted[p.name] = "a";
        p.name->SetInsertionPointEnd();
        p.name->WriteText(wxString::FromUTF8("\xc3\xa4\xc3\xa4\xc3\xa4"));
        EXPECT_EQ(p.name->GetValue(), wxString::FromUTF8("a\xc3\xa4\xc3\xa4\xc3\xa4"));
        p.name->WriteText(wxString::FromUTF8("\xc3\xb6"));
        EXPECT_EQ(p.name->GetValue(), wxString::FromUTF8("a\xc3\xa4\xc3\xa4\xc3\xa4"));
        p.tone->ChangeValue(wxString());
        p.accepted[p.tone] = wxString();
        p.tone->WriteText(wxString(31, 'x'));
        p.tone->WriteText("y");
        EXPECT_EQ(p.tone->GetValue(), wxString(31, 'x'));
        Press(d.FindWindow(wxID_CANCEL));
    }));
}

TEST_F(CaptureDialogTest, TheToneFileChooser)
{
    struct Case {
        const char* name;
        LXDialogAnswer answer;
        wxString field;  // expected afterwards
        int messages;
    };
    const auto chosen = [](const wxString& path) {
        LXDialogAnswer a;
        a.accepted = true;
        a.path = path;
        return a;
    };
    const Case cases[] = {
        {"a tone file", chosen("/x/tones/Soft.AMP"), "Soft.AMP", 0},
        {"cancelled", LXDialogAnswer{}, "kept.amp", 0},
        {"a name too long for the field", chosen("/x/" + wxString(29, 'n') + ".amp"), "kept.amp", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_dialogs.Clear();
        m_dialogs.QueueAnswer(c.answer);
        wxString field;
        EXPECT_TRUE(RunCaptureControl([&](lxCaptDialog& d) {
            lxCaptTabs::Page& p = d.Tabs()->GetPage(1);
            p.tone->SetValue("kept.amp");
            Press(p.toneButton);
            field = p.tone->GetValue();
            Press(d.FindWindow(wxID_CANCEL));
        }));
        EXPECT_EQ(field, c.field);
        ASSERT_FALSE(m_dialogs.Requests().empty());
        const LXDialogRequest& r = m_dialogs.Requests().front();
        EXPECT_EQ(r.kind, LXDialogKind::FileOpen);
        EXPECT_EQ(r.caption, "Select Tone File");
        EXPECT_EQ(r.defaultPath, wxGetApp().m_toneFolder);
        EXPECT_TRUE(r.wildcard.StartsWith("Tone Files (*.amp)|"));
        EXPECT_EQ(static_cast<int>(Messages().size()), c.messages);
    }
}

// The preferences button does nothing here; a unit change leaves a resolution text that is no
// number as it is.
TEST_F(CaptureDialogTest, InertButtonAndANonNumericResolution)
{
    MakeSetFile();
    const std::string before = ReadBytes(SetFile());
    wxString afterUnit;
    bool open = false;
    EXPECT_TRUE(RunCaptureControl([&](lxCaptDialog& d) {
        Press(d.FindWindow(6005));
        open = d.IsModal();
        lxCaptTabs::Page& p = d.Tabs()->GetPage(0);
        Type(p.resolution, "abc");
        Choose(p.units, p.units->GetSelection() == 1 ? 2 : 1);
        afterUnit = p.resolution->GetValue();
        Press(d.FindWindow(wxID_CANCEL));
    }));
    EXPECT_TRUE(open);
    EXPECT_TRUE(m_dialogs.Requests().empty());
    EXPECT_EQ(afterUnit, "abc");
    EXPECT_EQ(ReadBytes(SetFile()), before);
}
