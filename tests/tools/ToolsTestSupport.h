#pragma once
// The main window and a sets folder of its own for each test of the tool panels; helpers that
// drive a panel's controls with the events the toolkit sends for them.

#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "frame/FrameTestSupport.h"
#include "frame/lxHorizWindow.h"
#include "files/LXFile.h"
#include "records/PMTRS_STX.h"
#include "settings/LXSetTable.h"

class LXToolsTest : public LXFrameTest {
protected:
    void SetUp() override
    {
        LXFrameTest::SetUp();
        LXApp& app = wxGetApp();
        m_savedSetsFolder = app.m_setsEnv.folder;
        app.m_setsEnv.folder = TempPath("sets");
        ASSERT_TRUE(wxFileName::Mkdir(app.m_setsEnv.folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        m_dialogs.Install();
    }
    void TearDown() override
    {
        LXApp& app = wxGetApp();
        app.m_setsEnv.folder = m_savedSetsFolder;
        m_dialogs.Uninstall();
        DestroyFrame();
        app.m_frame = nullptr;
        app.DestroyPictureList();
        app.m_currentPicture = 0;
        LXFrameTest::TearDown();
    }

    // Builds and shows the main window as the application's.
    void MakeMainWindow()
    {
        MakeFrame();
        wxGetApp().m_frame = m_frame;
        m_frame->Show();
    }

    // An open picture of that file name under the temporary root, with develop settings.
    LXpicture* AddPicture(const wxString& name)
    {
        LXApp& app = wxGetApp();
        if (app.PictureCount() == 0)
            app.CreatePictureList();
        LXpicture* p = app.NewPicture();
        EXPECT_TRUE(LXNamePicture(*p, m_root + "/" + name));
        p->m_header.m_params = LXNewParams();
        return p;
    }

    wxString SetFile(int fileId) const { return LXSetFilePath(wxGetApp().m_setsEnv.folder, fileId); }

    // Enter in a field after its text was set, as the field sends it.
    static void Enter(wxTextCtrl* field, const wxString& text)
    {
        field->SetValue(text);
        wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
        enter.SetEventObject(field);
        enter.SetString(text);
        field->GetEventHandler()->ProcessEvent(enter);
    }
    // A choice's selection as the control sends it.
    static void Choose(wxChoice* choice, int n)
    {
        choice->SetSelection(n);
        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
        event.SetEventObject(choice);
        event.SetInt(n);
        choice->GetEventHandler()->ProcessEvent(event);
    }
    static void Click(wxWindow* button)
    {
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
    }

    wxString m_savedSetsFolder;
};
