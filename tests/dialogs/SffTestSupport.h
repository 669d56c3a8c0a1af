#pragma once
// The Files and Folders dialog in tests: a program folder of the test's own with its preference
// and set files, preference defaults, the clock standing at a chosen moment (local time is UTC),
// the edition chosen per case, and helpers that work the dialog's controls as the user does.

#include <cstdlib>
#include <functional>
#include <string>

#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>

#include "engine/app/LXApp.h"
#include "common/LXControlInput.h"
#include "common/LXProgramFolderScope.h"
#include "common/LXTestSupport.h"
#include "settings/DialogTestSupport.h"
#include "ui/dialogs/lxSFFDialog.h"
#include "ui/dialogs/lxSFFTabs.h"
#include "ground/platform/LXClock.h"
#include "ground/platform/LXNarrowText.h"

// 9 December 2026, 10:00:00 UTC, and 31 January 2024, 14:30:05 UTC.
constexpr std::int64_t kDec9th2026 = 1796810400;
constexpr std::int64_t kJan31st2024 = 1706711405;

class SffTest : public LXTempDirTest {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        if (const char* tz = std::getenv("TZ")) {
            m_hadTz = true;
            m_tz = tz;
        }
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
        SetClock(kDec9th2026);
        LXApp& app = wxGetApp();
        m_edition = app.m_edition;
        ASSERT_TRUE(m_folders.Enter(m_programFolder));
        LXAppPrefs::FillFixedDefaults(app, app);
        app.SetPrefsDefaults();
        app.m_statusObserver = [this](int field, const wxString& text) {
            if (field == 8)
                m_status.push_back(text);
        };
    }

    void TearDown() override
    {
        LXApp& app = wxGetApp();
        app.m_statusObserver = nullptr;
        app.m_edition = m_edition;
        wxString err;
        app.SetupNames(err);
        m_folders.Leave();
        LXAppPrefs::FillFixedDefaults(app, app);
        LXSetClockProvider({});
        if (m_hadTz)
            ::setenv("TZ", m_tz.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
        LXTempDirTest::TearDown();
    }

    static void SetClock(std::int64_t seconds)
    {
        LXSetClockProvider([seconds] { return seconds; });
    }

    // The edition of the program; the fixed names follow it.
    static void SetEdition(int edition)
    {
        LXApp& app = wxGetApp();
        app.m_edition = edition;
        wxString err;
        app.SetupNames(err);
    }

    // The settings the dialog starts from: opening it puts the last-capture copies back into the
    // working ones, so a test changes both.
    static void Stage(const std::function<void(LXfileSettings&)>& change)
    {
        LXApp& app = wxGetApp();
        change(app.m_lastFileSettings);
        app.m_fileSettings = app.m_lastFileSettings;
    }
    // Settings that show most of the dialog's controls: every kind of name made automatically of
    // several parts, low resolution copies made and a client named.
    static void ShowMostControls(LXfileSettings& s)
    {
        s.captureAuto = 1;
        s.captureParts[0] = 2;
        s.captureParts[1] = 1;
        s.captureParts[2] = 3;
        s.processedAuto = 1;
        s.processedParts[0] = 5;
        s.processedFormat = 8;
        s.m_lowResMode = 1;
        s.lowresAuto = 1;
        s.lowresParts[0] = 2;
        s.lowresParts[1] = 4;
        LXStoreNarrow(s.clientName, "ClientA");
    }
    // The dialog's title in a mode, as the program opens it.
    static const char* DialogTitle(int mode)
    {
        return mode == 0 ? "Setup Files + Folders" : "Develop Multispectral Color";
    }
    static void StageCalibrate(const std::function<void(LXcalibrateSettings&)>& change)
    {
        LXApp& app = wxGetApp();
        change(app.m_lastCalibrateSettings);
        app.m_calibrateSettings = app.m_lastCalibrateSettings;
    }

    wxString m_tz;
    bool m_hadTz = false;
    int m_edition = 1;
    std::vector<wxString> m_status;
    LXProgramFolderScope m_folders;
};

// ---- Working the controls as the user does ------------------------------------------------

inline void Click(wxWindow* button)
{
    Press(button);
}

inline void Pick(wxChoice* choice, const wxString& item)
{
    const int index = choice->FindString(item, true);
    ASSERT_NE(index, wxNOT_FOUND) << "no item " << item << " in choice " << choice->GetId();
    choice->SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(index);
    event.SetString(item);
    choice->ProcessWindowEvent(event);
}

inline std::vector<wxString> Items(wxChoice* choice)
{
    std::vector<wxString> items;
    for (unsigned i = 0; i < choice->GetCount(); ++i)
        items.push_back(choice->GetString(i));
    return items;
}
