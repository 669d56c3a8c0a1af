#include "app/LXApp.h"

#include "frame/LXFrame.h"
#include "platform/LXUserDialogs.h"

wxIMPLEMENT_APP_NO_MAIN(LXApp);

LXApp::LXApp() = default;

LXApp::~LXApp()
{
    delete m_instanceChecker;
}

bool LXApp::OnInit()
{
    SetVendorName("Zephra");
    SetAppName("Lorvex");
    m_versionTag = "7_1";

    auto checker = std::make_unique<wxSingleInstanceChecker>();
    if (checker->Create(GetAppName()) && checker->IsAnotherRunning()) {
        LXMessageBox("Another version of the application is running. Exiting.", "Message",
                     wxOK | wxCENTRE);
        return false;
    }
    delete m_instanceChecker;
    m_instanceChecker = checker.release();

    wxString err;
    Setup(err);
    if (!err.empty()) {
        LXMessageBox(err, "Setup Failure", wxOK | wxCENTRE);
        return false;
    }

    m_frame = new LXFrame(nullptr, wxID_ANY, wxString(), wxDefaultPosition,
                          wxSize(m_frameWidth, m_frameHeight));
    m_frame->Show();
    m_frame->Centre(wxBOTH);
    SetTopWindow(m_frame);
    return true;
}

int LXApp::OnExit()
{
    return wxApp::OnExit();
}

void LXApp::Setup(wxString& err)
{
    err.clear();
    LoadPrefs(err);
}
