#pragma once
// The application object: nearly all global state of the program. Every subsystem reaches it
// through wxGetApp().
//
// Its state is grouped by subsystem into the base classes below, each in its own file; members
// of every group are reached directly (wxGetApp().m_name).

#include <wx/app.h>
#include <wx/snglinst.h>

#include <memory>

#include "app/LXAppBitmaps.h"
#include "app/LXAppPictures.h"
#include "app/LXAppPrefs.h"
#include "devices/LXAppDevices.h"
#include "processing/LXAppDevelop.h"
#include "settings/LXAppSets.h"

class LXFrame;

class LXApp : public wxApp,
              public LXAppPrefs,
              public LXAppBitmaps,
              public LXAppPictures,
              public LXAppSets,
              public LXAppDevelop,
              public LXAppDevices {
public:
    LXApp();
    ~LXApp() override;

    bool OnInit() override;
    int OnExit() override;

    void Setup(wxString& err);

    // Start-up identity
    wxSingleInstanceChecker* m_instanceChecker = nullptr;
    int m_edition = 1;
    wxString m_exeName;
    wxString m_versionTag;
    wxString m_programFolder;

    LXFrame* m_frame = nullptr;

    int m_frameWidth = 913;
    int m_frameHeight = 710;
};

wxDECLARE_APP(LXApp);
