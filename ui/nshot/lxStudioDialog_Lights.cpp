// Lighting the panels from the N-shot editor without capturing: the viewing lights of the
// edited table, the lights of one shot, the N-Shot Test over every enabled shot, and the
// panel check boxes' show and hide. All panel work is done synchronously on the GUI thread by
// the application's light functions, with the edited table and entries, so unsaved edits light
// as edited. A test puts the run's shot index back, so that a paused run resumes where it was.

#include <cstring>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>

#include "engine/app/LXApp.h"
#include "engine/capture/LXCaptureSession.h"
#include "ui/frame/LXHandlerTrace.h"
#include "ui/nshot/lxStudioDialog.h"
#include "ground/platform/LXUserDialogs.h"

namespace {

void NoPanels(wxWindow* parent)
{
    LXMessageBox("There are no light panels attached.", "Light Panels", wxOK | wxCENTRE, parent);
}

// Puts the run's shot index back when a test ends.
class ShotIndexKept {
public:
    explicit ShotIndexKept(LXApp& app) : m_app(app), m_saved(LXSession().runState.shotIndex) {}
    ~ShotIndexKept() { LXSession().runState.shotIndex = m_saved; }
    ShotIndexKept(const ShotIndexKept&) = delete;
    ShotIndexKept& operator=(const ShotIndexKept&) = delete;

private:
    LXApp& m_app;
    std::int32_t m_saved;
};

}  // namespace

bool lxStudioDialog::ButtonShows(const wxBitmapButton* button, int bitmap)
{
    const wxBitmap& wanted = wxGetApp().m_bitmaps[bitmap];
    const wxBitmap shown = button ? button->GetBitmapLabel() : wxBitmap();
    if (!wanted.IsOk() || !shown.IsOk() || wanted.GetSize() != shown.GetSize())
        return false;
    const wxImage a = wanted.ConvertToImage();
    const wxImage b = shown.ConvertToImage();
    return std::memcmp(a.GetData(), b.GetData(), static_cast<std::size_t>(a.GetWidth()) * a.GetHeight() * 3) == 0;
}

void lxStudioDialog::LightShot(int shot)
{
    LXApp& app = wxGetApp();
    NShotTable* t = &m_tables[m_tableIndex];
    LXSession().runState.shotIndex = shot;
    app.PanelsBeg(t, m_nlights);
    app.PanelsOn(t, 0);
    app.PanelsOff(t);
}

void lxStudioDialog::OnViewingLights(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("lxStudioDialog::OnViewingLights", event);
    LXApp& app = wxGetApp();
    if (app.m_panelCount <= 0) {
        NoPanels(this);
        return;
    }
    if (m_tableIndex < 0)
        return;
    // The button's image, not the flag, decides the direction.
    if (ViewingLightsShownOn()) {
        m_viewingLightsButton->SetBitmapLabel(app.m_bitmaps[68]);
        app.LightsOff(&m_tables[m_tableIndex]);
        m_viewingLightsOn = 0;
    } else {
        m_viewingLightsButton->SetBitmapLabel(app.m_bitmaps[69]);
        app.LightsBeg(&m_tables[m_tableIndex], m_nlights);
        m_viewingLightsOn = 1;
    }
    m_viewingLightsButton->Refresh();
}

void lxStudioDialog::OnShowPanels(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("lxStudioDialog::OnShowPanels", event);
    LXApp& app = wxGetApp();
    const bool show = ButtonShows(m_showPanelsButton, 283);
    m_showPanelsButton->SetBitmapLabel(app.m_bitmaps[show ? 280 : 283]);
    m_showPanelsButton->SetBitmapCurrent(app.m_bitmaps[show ? 278 : 281]);
    m_showPanelsButton->SetToolTip(show ? "Hide Panels" : "Show Panels");
    for (int n = 0; n < kNShotPanels; ++n)
        if (m_panelChecks[n])
            m_panelChecks[n]->Show(show && n < app.m_panelCount);
    m_showPanelsButton->Refresh();
}

void lxStudioDialog::OnShotTest(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("lxStudioDialog::OnShotTest", event);
    const int shot = event.GetId() - 7075;
    if (shot < 0 || shot >= kNShotShots)
        return;
    LXApp& app = wxGetApp();
    if (app.m_panelCount <= 0) {
        NoPanels(this);
        return;
    }
    if (m_tableIndex < 0)
        return;
    ShotIndexKept kept(app);
    LightShot(shot);
}

void lxStudioDialog::OnTestTiming(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("lxStudioDialog::OnTestTiming", event);
    LXApp& app = wxGetApp();
    if (app.m_panelCount <= 0) {
        NoPanels(this);
        return;
    }
    if (m_tableIndex < 0)
        return;
    ShotIndexKept kept(app);
    bool prompt = true;
    wxButton* marked = nullptr;
    for (int s = 0; s < kNShotShots; ++s) {
        if (m_tables[m_tableIndex].shotEnabled[s] == 0)
            continue;
        if (marked)
            marked->SetLabel(wxString());
        marked = m_shotTestButtons[s];
        marked->SetLabel("*");
        marked->Update();
        LightShot(s);
        // The questions can be given up; the test goes on either way.
        if (prompt && LXMessageBox("Continue prompting?", "N-Shot Test", wxYES_NO | wxICON_QUESTION, this) != wxYES)
            prompt = false;
    }
    if (marked)
        marked->SetLabel(wxString());
    LXMessageBox("Completed", "N-Shot Test", wxOK | wxICON_INFORMATION, this);
}
