#pragma once
// A main window with a simulated camera back whose parameter files live in the test's own data
// folder, and the ways a test drives the "Camera Information" dialog: built directly, or opened
// through the main window's command and ended from inside its modal loop.

#include <functional>

#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "engine/app/LXApp_WUtils.h"
#include "common/LXControlInput.h"
#include "capture/TempFoldersInMemory.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/app/LXDialogOpeners.h"
#include "ui/frame/LXProgramOpeners.h"
#include "ui/dialogs/lxBackDialog.h"
#include "ui/dialogs/lxBackTabs.h"
#include "frame/FrameTestSupport.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXZpdevSim.h"
#include "formats/processing/LXDarkSelect.h"

class BackDialogTest : public LXFrameTest {
protected:
    void SetUp() override
    {
        {
            // The dark signatures of the large backs are built here from accumulations of 100 MB
            // each and written beside them, each file flushed to the disk.
            const LXTempFoldersInMemory inMemory(1ull << 30);
            LXFrameTest::SetUp();
        }
        LXApp& app = wxGetApp();
        m_prefs = static_cast<lxStatePrefs&>(app);
        app.m_baseFolder = m_programFolder + "/";
        m_savedSetsFolder = app.m_setsEnv.folder;
        app.m_setsEnv.folder = m_programFolder + "/sets";
        wxFileName::Mkdir(app.m_setsEnv.folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        app.m_dataFolder = m_root + "/ZP Data Files/";
        MakeDirectories(app.m_dataFolder);
        wxString err;
        app.InitShutterTables(err);
        app.m_panelCount = 0;
        app.m_triggerCount = 0;
        app.m_laserCount = 0;
        app.dynamicDark = 0;
        app.autoDark = 0;
        app.clampOnCapture = 0;
        LXZpSimReset();
        MakeFrame(true);
    }

    void TearDown() override
    {
        LXApp& app = wxGetApp();
        LXInstallProgramOpeners();
        // A reload after a new parameter file connects the camera again (saving thread included).
        m_frame->StopSavingThread();
        zpCloseFirewire();
        LXPumpEventsUntil([] { return false; }, 30);
        LXZpSimReset();
        static_cast<lxStatePrefs&>(app) = m_prefs;
        app.m_setsEnv.folder = m_savedSetsFolder;
        app.m_shutterPort.reset();
        app.m_shutterCom = -1;
        app.m_wheelCount = 0;
        app.m_panelCount = 0;
        app.m_triggerCount = 0;
        app.m_laserCount = 0;
        LXFrameTest::TearDown();
    }

    // Attaches simulated backs (serials SIM0001, SIM0002, ...), opens them and loads their
    // parameter files (new ones are made in the data folder).
    void AttachBacks(std::initializer_list<const char*> models)
    {
        int n = 1;
        for (const char* model : models)
            ASSERT_GE(LXZpSimAttach(model, wxString::Format("SIM%04d", n++).utf8_string()), 0);
        ASSERT_EQ(zpOpenCamera(), 0);
        zpParamCamera();
        m_dialogs.Clear();
    }

    CameraRecord& Record(int index = 0) { return *zpDeviceRecord(index); }

    // The dialog as the opener builds it (parent: the main window).
    std::unique_ptr<lxBackDialog> MakeDialog()
    {
        auto dialog = std::make_unique<lxBackDialog>(m_frame, "Camera Information");
        EXPECT_TRUE(dialog->CreateControls());
        m_dialogs.Clear();
        return dialog;
    }

    // Opens the dialog through the main window's command 10169 and runs act inside its modal
    // loop, from a timer; act must end the dialog. Returns the end code the factory saw.
    int OpenThroughMenu(const std::function<void(lxBackDialog&)>& act)
    {
        int code = -1;
        LXOpeners().cameraInformation = [&code](LXMainWindow& window) {
            return code = LXRunCameraInformation(static_cast<LXFrame&>(window.Frame()));
        };
        wxTimer timer;
        bool acted = false;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            lxBackDialog* dialog = OpenDialog();
            if (dialog == nullptr || !dialog->IsModal() || acted)
                return;
            acted = true;
            timer.Stop();
            act(*dialog);
            // A dialog the actions left open is ended so that no test ever waits on it.
            if (dialog->IsModal())
                dialog->EndModal(4242);
        });
        timer.Start(20);
        PostMenu(10169);
        timer.Stop();
        EXPECT_TRUE(acted);
        return code;
    }

    static lxBackDialog* OpenDialog()
    {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<lxBackDialog*>(w))
                return d;
        return nullptr;
    }

    // Typing into a field (the text-changed event), then Enter with what the field holds.
    static void Type(wxTextCtrl* field, const wxString& text) { field->SetValue(text); }
    static void Enter(wxTextCtrl* field)
    {
        wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
        enter.SetEventObject(field);
        enter.SetString(field->GetValue());
        field->ProcessWindowEvent(enter);
    }
    static void Choose(wxChoice* choice, int index)
    {
        choice->SetSelection(index);
        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
        event.SetEventObject(choice);
        event.SetInt(index);
        choice->ProcessWindowEvent(event);
    }
    static void Press(wxWindow* button)
    {
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
    }
    // Shows the dialog modally and presses OK inside its modal loop; returns the end code.
    static int RunOk(lxBackDialog& d)
    {
        wxTheApp->CallAfter([&d] { Press(d.m_okButton); });
        return d.ShowModal();
    }
    static wxArrayString Lines(const wxListBox* list)
    {
        wxArrayString out;
        for (unsigned i = 0; i < list->GetCount(); ++i)
            out.Add(list->GetString(i));
        return out;
    }
    static std::vector<wxString> PageTitles(const lxBackTabs& tabs)
    {
        std::vector<wxString> out;
        for (std::size_t i = 0; i < tabs.GetPageCount(); ++i)
            out.push_back(tabs.GetPageText(i));
        return out;
    }

    lxStatePrefs m_prefs{};
    wxString m_savedSetsFolder;
};
