#include "ui/frame/LXFrame.h"

#include <algorithm>
#include <chrono>

#include <wx/app.h>
#include <wx/icon.h>
#include <wx/statusbr.h>

#include "engine/app/LXApp.h"
#include "engine/capture/LXPressWait.h"
#include "engine/capture/LXSaving.h"
#include "engine/capture/QHYCaptureData.h"
#include "engine/app/LXFrameIds.h"
#include "engine/app/LXHandlerYield.h"
#include "ui/frame/LXHorzZeph.h"
#include "ui/frame/LXPaneGrey.h"
#include "ui/frame/LXPngResource.h"
#include "ui/frame/LXStatusFit.h"
#include "ui/frame/lxHorizWindow.h"
#include "ui/viewer/lxControlWindow.h"
#include "ui/settings/LXDialogLook.h"
#include "ui/viewer/lxInfoWindow.h"
#include "ui/viewer/lxSideWindow.h"
#include "ui/viewer/lxViewWindow.h"

namespace {

// The status line. A field changed while the line is frozen or its fields are set in a batch is
// only marked for drawing: the toolkit's own line would also wait for the display server to finish
// at every field (so that text set before a long operation shows at once), which the pixel
// readout and the zoom, setting fields at each mouse move and zoom step, do not need.
class LXStatusLine : public wxStatusBar {
public:
    LXStatusLine(wxWindow* parent, long style, const wxString& name)
        : wxStatusBar(parent, 0, style, name)
    {
    }

    int m_batches = 0;  // LXStatusFieldsBatch objects alive

protected:
    void DoUpdateStatusText(int number) override
    {
        if (!IsFrozen() && m_batches == 0) {
            wxStatusBar::DoUpdateStatusText(number);
            return;
        }
        wxRect rect;
        if (GetFieldRect(number, rect))
            Refresh(true, &rect);
    }

private:
    // A paint of changed fields alone (the zoom's at every zoom step, the readout's at every
    // mouse move) draws those fields, with the font's text height measured once, where the
    // toolkit's own paint measures the font again and draws all nine fields into the clipped
    // area. A paint that reaches the size grip is the toolkit's.
    void OnPaint(wxPaintEvent& event)
    {
        const wxRegion& update = GetUpdateRegion();
        if (ShowsSizeGrip() && update.Contains(GetSizeGripRect()) != wxOutRegion) {
            event.Skip();
            return;
        }
        wxPaintDC dc(this);
        const wxFont font = GetFont();
        if (font.IsOk())
            dc.SetFont(font);
        if (m_textHeight < 0 || !(font == m_measuredFont)) {
            m_textHeight = dc.GetCharHeight();
            m_measuredFont = font;
        }
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        for (int field = 0; field < GetFieldsCount(); ++field) {
            wxRect rect;
            // With the field's frame around it: what lies outside the update area is clipped.
            if (GetFieldRect(field, rect) &&
                update.Contains(rect.Inflate(GetBorderX() + 2, GetBorderY() + 2)) != wxOutRegion)
                DrawField(dc, field, m_textHeight);
        }
    }

    int m_textHeight = -1;
    wxFont m_measuredFont;

    wxDECLARE_EVENT_TABLE();
};

wxBEGIN_EVENT_TABLE(LXStatusLine, wxStatusBar)
    EVT_PAINT(LXStatusLine::OnPaint)
wxEND_EVENT_TABLE()

}  // namespace

LXStatusFieldsBatch::LXStatusFieldsBatch(wxWindow* line) : m_line(line)
{
    if (auto* status = dynamic_cast<LXStatusLine*>(m_line))
        ++status->m_batches;
}

LXStatusFieldsBatch::~LXStatusFieldsBatch()
{
    if (auto* status = dynamic_cast<LXStatusLine*>(m_line))
        --status->m_batches;
}

namespace {

constexpr int kStatusFields = 9;
const int kStatusWidths[kStatusFields] = {45, 15, 115, 45, 45, 45, 60, 295, -1};
const int kStatusWidthsFps[kStatusFields] = {45, 65, 115, 45, 45, 45, 60, 295, -1};

// The widest text each field shows: zoom, frame rate, position (pixels or a length unit), red,
// green, blue and level (any intensity unit). Fields 7 and 8 take messages of any length.
const char* const kStatusSamples[kStatusFields][2] = {
    {"Z: 1600%", ""},           {"999.9 fps", ""},  {"XY:  99999 99999", "XY:  999.99 999.99"},
    {"R: 255", "R: 10.0"},      {"G: 255", "G: 10.0"}, {"B: 255", "B: 10.0"},
    {"L: 255", "L: 10.0"},      {"", ""},           {"", ""}};

// The field widths for the status line's font: the given ones, widened where the theme's font
// and field padding would cut a field's widest text to "...".
void FitStatusWidths(const wxStatusBar& status, const int (&given)[kStatusFields], int (&out)[kStatusFields])
{
    for (int field = 0; field < kStatusFields; ++field) {
        out[field] = given[field];
        // A field kept narrow on purpose (the empty frame-rate field) stays as it is.
        if (given[field] <= 15 || given[field] < 0)
            continue;
        for (const char* sample : kStatusSamples[field])
            if (sample[0] != 0)
                out[field] = std::max(out[field], LXStatusFieldNeed(status, sample));
    }
}

constexpr long kFramePaneStyle = wxNO_BORDER | wxCLIP_CHILDREN | wxSW_3D;

std::int64_t MonotonicNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

bool FpsMeter::AddFrame(std::int64_t now)
{
    stamps.push_back(now);
    while (stamps.size() > 2 && now - stamps.front() > 3'000'000'000LL)
        stamps.pop_front();
    if (stamps.size() < 2 || now - lastShown < 500'000'000LL)
        return false;
    const double span = static_cast<double>(now - stamps.front()) / 1e9;
    if (!(span > 0.0))
        return false;
    lastShown = now;
    rate = static_cast<double>(stamps.size() - 1) / span;
    return true;
}

LXFrame::LXFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                 const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style, "frame")
{
    LXShowAtOnce(*this);
    m_contactStatusTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnContactStatusTimer(); });
    m_folderSliceTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ListFolderSlice(); });
    LXApp& app = wxGetApp();
    if (app.m_displayWidth == 0) {
        const wxSize display = wxGetDisplaySize();
        app.SetDisplaySize(display.x, display.y);
    }

    const wxBitmap icon = LXLoadPngResource("lorvex_icn");
    if (icon.IsOk()) {
        wxIcon frameIcon;
        frameIcon.CopyFromBitmap(icon);
        SetIcon(frameIcon);
    }

    m_clientWidth = app.m_displayWidth;
    m_clientHeight = app.m_displayHeight;

    // The frame has no background handler of its own: its background is the theme's, drawn
    // without the erase step, which made a drawing context (looking the window's font and
    // colours up in the theme) at every paint of any pane, the view's among them.
    SetBackgroundStyle(wxBG_STYLE_SYSTEM);
    CreateMenuBar();
    CreatePanes();

    wxStatusBar* status = new LXStatusLine(this, wxSTB_DEFAULT_STYLE, "status_line");
    status->SetFieldsCount(kStatusFields);
    SetStatusBar(status);
    status->SetFont(wxFont(9, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false, ""));
    // The line is drawn again at every change of a field (the zoom's among them): its text and
    // background colours are its own (the theme's, taken once), not looked up in the theme at
    // each drawing, and its background is drawn without the erase step's drawing context.
    status->SetOwnForegroundColour(status->GetForegroundColour());
    status->SetOwnBackgroundColour(status->GetBackgroundColour());
    status->SetBackgroundStyle(wxBG_STYLE_SYSTEM);
    FitStatusWidths(*status, kStatusWidths, m_statusWidths);
    FitStatusWidths(*status, kStatusWidthsFps, m_statusWidthsFps);
    status->SetStatusWidths(kStatusFields, m_statusWidths);
    LXKeepMessageFieldsFitted(*status, m_statusWidths[7]);
    if (wxGetApp().m_startAsPanel == 1)
        status->Hide();

    // The capture session tells this window what to show of the run.
    AttachCaptureSession();

    Centre(wxBOTH);
}

LXFrame::~LXFrame()
{
    // The QHYCCD worker (a member) stops and joins its thread after this body. The shown panel
    // is popped off the horizontal pane before the panes go.
    HideHorizPanel();
    DetachCaptureSession();
    // The timer and contact-sheet threads report to this window: they end before it goes.
    if (wxTheApp != nullptr) {
        StopContactThread();
        StopTimerThread();
    }
    // The view no longer draws the QHYCCD live frame image, which goes with this window.
    if (wxTheApp != nullptr && m_qhyLiveSettings && wxGetApp().m_liveImage == m_qhyLiveSettings->m_frame)
        wxGetApp().m_liveImage = nullptr;
    if (wxTheApp != nullptr && wxGetApp().m_frame == this)
        wxGetApp().m_frame = nullptr;
}

void LXFrame::CreatePanes()
{
    LXApp& app = wxGetApp();

    m_horizWindow = new lxHorizWindow(this, LXId::kHorizPane, wxDefaultPosition, wxDefaultSize, kFramePaneStyle);
    m_horizWindow->SetDefaultSize(wxSize(-1, app.m_fullScreenState != 0 ? 0 : 60));
    m_horizWindow->SetOrientation(wxLAYOUT_HORIZONTAL);
    m_horizWindow->SetAlignment(wxLAYOUT_TOP);
    m_horizWindow->SetBackgroundColour(app.m_paneColour);
    m_horizWindow->SetSashVisible(wxSASH_BOTTOM, true);

    m_infoWindow = new lxInfoWindow(this);

    m_controlWindow =
        new lxControlWindow(this, nullptr, LXId::kControlPane, wxDefaultPosition, wxDefaultSize, kFramePaneStyle);
    m_controlWindow->SetDefaultSize(wxSize(m_treeWidth, -1));
    m_controlWindow->SetOrientation(wxLAYOUT_VERTICAL);
    m_controlWindow->SetAlignment(wxLAYOUT_LEFT);
    m_controlWindow->SetBackgroundColour(LXPaneGrey());
    m_controlWindow->Hide();

    m_viewWindow = new lxViewWindow(this, LXId::kViewPane, wxDefaultPosition, wxDefaultSize,
                                    kFramePaneStyle | wxHSCROLL | wxVSCROLL);
    m_viewWindow->SetDefaultSize(wxSize(app.m_overviewWidth, -1));
    m_viewWindow->SetOrientation(wxLAYOUT_VERTICAL);
    m_viewWindow->SetAlignment(wxLAYOUT_LEFT);
    m_viewWindow->SetSashVisible(wxSASH_LEFT, true);
    m_viewWindow->SetBackgroundColour(LXPaneGrey());

    m_sideWindow = new lxSideWindow(this, LXId::kSidePane, wxDefaultPosition, wxDefaultSize, kFramePaneStyle);
    m_sideWindow->SetDefaultSize(wxSize(app.m_sideWidth, -1));
    m_sideWindow->SetOrientation(wxLAYOUT_VERTICAL);
    m_sideWindow->SetAlignment(wxLAYOUT_RIGHT);
    m_sideWindow->SetSashVisible(wxSASH_TOP, false);
    m_sideWindow->SetSashVisible(wxSASH_LEFT, true);
    m_sideWindow->SetBackgroundColour(LXPaneGrey());
    m_sideWindow->CreatePanes();
}

void LXFrame::LayoutPanes()
{
    wxLayoutAlgorithm layout;
    layout.LayoutFrame(this);
}

bool LXFrame::InitLayout()
{
    SetViewMode(LXId::kThumbsOnly);
    ShowHorizPanel(LXId::kCaptureBar);
    SetViewMode(LXId::kThumbsAndOverview);
    return true;
}

void LXFrame::SetViewMode(int viewModeId)
{
    LXApp& app = wxGetApp();
    const wxSize client = GetClientSize();
    m_clientWidth = client.x;
    m_clientHeight = client.y;

    switch (viewModeId) {
    case LXId::kThumbsOnly:
        app.m_overviewWidth = 0;
        app.m_sideWidth = 0;
        app.m_overviewShown = 0;
        app.m_thumbnailsShown = 1;
        m_viewWindow->SetDefaultSize(wxSize(0, -1));
        m_sideWindow->SetDefaultSize(wxSize(0, -1));
        m_sideWindow->HideHistogram();
        m_sideWindow->Show();
        LayoutPanes();
        UpdateViewModeMenu(viewModeId);
        break;
    case LXId::kOverviewOnly:
        app.m_overviewWidth = 0;
        app.m_sideWidth = 0;
        app.m_overviewShown = 1;
        app.m_thumbnailsShown = 0;
        m_sideWindow->Hide();
        m_viewWindow->SetDefaultSize(wxSize(0, -1));
        m_sideWindow->SetDefaultSize(wxSize(0, -1));
        LayoutPanes();
        ShowCurrentPicture(false);
        break;
    case LXId::kFullScreen: {
        const wxSize display = wxGetDisplaySize();
        app.m_displayWidth = display.x;
        app.m_displayHeight = display.y;
        if (app.m_displayWidth < 800)
            break;
        Maximize(true);
        [[fallthrough]];
    }
    case LXId::kThumbsAndOverview:
        app.m_overviewWidth = app.m_applPaneOuter;
        app.m_overviewShown = 1;
        app.m_thumbnailsShown = 1;
        app.m_sideWidth = 0;
        m_sideWindow->Show();
        m_viewWindow->SetDefaultSize(wxSize(app.m_overviewWidth, -1));
        m_sideWindow->SetDefaultSize(wxSize(0, -1));
        LayoutPanes();
        ShowCurrentPicture(false);
        UpdateViewModeMenu(LXId::kThumbsAndOverview);
        break;
    case LXId::kFullScreenCycle:
        app.m_fullScreenState = static_cast<std::uint8_t>(app.m_fullScreenState + 1);
        if (app.m_fullScreenState > 2)
            app.m_fullScreenState = 0;
        if (app.m_fullScreenState == 0) {
            m_horizWindow->SetDefaultSize(wxSize(-1, 60));
            if (wxStatusBar* status = GetStatusBar())
                status->Show();
            ShowFullScreen(false);
        } else if (app.m_fullScreenState == 1) {
            m_horizWindow->SetDefaultSize(wxSize(-1, 0));
            if (wxStatusBar* status = GetStatusBar())
                status->Hide();
        } else {
            ShowFullScreen(true, wxFULLSCREEN_ALL);
        }
        LayoutPanes();
        UpdateSidePane();
        RefreshView();
        RefreshHorizBar(false);
        break;
    case LXId::kBeforeTiling: {
        const wxSize display = wxGetDisplaySize();
        m_clientWidth = display.x;
        m_clientHeight = display.y;
        for (std::int32_t& v : app.m_tileOrigin)
            v = 0;
        LayoutPanes();
        break;
    }
    default:
        break;
    }
}

void LXFrame::RefreshPanes()
{
    // Redrawing the view lets the toolkit handle waiting events; a close among them waits until
    // the handler that called this has returned, unless it cannot wait: nothing more is touched
    // once this window is going.
    const wxWeakRef<LXFrame> self(this);
    RefreshFolderCount();
    UpdateSidePane();
    RefreshView();
    if (!self || wxGetApp().m_shuttingDown)
        return;
    RefreshHorizBar(false);
}

void LXFrame::UpdateSidePane()
{
    LXApp& app = wxGetApp();
    if (app.m_thumbnailsShown == 0 || m_sideWindow == nullptr)
        return;
    if (app.m_meterHistogram == 0 && app.m_zoomLevel < 1) {
        m_sideWindow->HideHistogram();
        m_sideWindow->RefreshThumbnails(false);
        return;
    }
    const bool newlyShown = m_sideWindow->ShowHistogram(256);
    m_sideWindow->RefreshThumbnails(false);
    if (newlyShown && m_viewWindow != nullptr)
        m_viewWindow->UpdateCursor();
}

void LXFrame::RefreshView()
{
    if (wxGetApp().m_overviewShown == 0 || m_viewWindow == nullptr)
        return;
    m_viewWindow->RefreshView();
    LXYieldFromHandler();
}

void LXFrame::RefreshHorizBar(bool refreshCamera)
{
    if (m_horizWindow == nullptr)
        return;
    if (refreshCamera && m_horizWindow->CaptureBar() != nullptr)
        m_horizWindow->CaptureBar()->RefreshCameraInfo();
    // A change of the view's zoom or place changes nothing on the pane: shown, it is left as
    // drawn (laying the frame out and drawing the whole pane again cost every zoom and scroll
    // step); hidden, it reappears as after any refresh.
    if (!refreshCamera && m_horizWindow->IsShown() && m_viewWindow != nullptr && m_viewWindow->InViewChange())
        return;
    m_horizWindow->ShowBar(true);
    m_horizWindow->Refresh(true);
}

void LXFrame::ShowHorizPanel(int id)
{
    const int shown = m_shownPanel;
    if (m_shownPanel != 0) {
        m_horizWindow->HidePanel(m_shownPanel);
        m_previousPanel = m_shownPanel;
        m_shownPanel = 0;
    }
    if (id != shown && id != LXId::kHideBar) {
        m_shownPanel = id;
        m_horizWindow->ShowPanel(id);
        m_horizWindow->ShowBar(true);
    } else {
        m_horizWindow->ShowBar(false);
        if (id == LXId::kHideBar)
            m_previousPanel = m_shownPanel;
    }
}

void LXFrame::RestoreHorizPanel()
{
    ShowHorizPanel(m_previousPanel);
}

void LXFrame::HideHorizPanel()
{
    if (m_shownPanel == 0 || m_horizWindow == nullptr)
        return;
    m_horizWindow->HidePanel(m_shownPanel);
    m_previousPanel = m_shownPanel;
    m_shownPanel = 0;
}

void LXFrame::CloseFolderTree()
{
    if (m_controlPanel != 0) {
        if (m_controlPanel == LXId::kFolderTree) {
            const wxSize client = GetClientSize();
            m_clientWidth = client.x;
            m_clientHeight = client.y;
            SetClientSize(m_clientWidth, m_clientHeight + 1);
            m_controlWindow->DestroyTree(LXId::kFolderTree);
            m_controlPanel = 0;
            if (m_folderTreeItem != nullptr)
                m_folderTreeItem->Check(false);
            wxGetApp().m_folderTreeShown = 0;
            SetViewMode(LXId::kThumbsAndOverview);
        }
        m_controlPanel = 0;
    }
}

void LXFrame::ToggleFolderTree(int id)
{
    LXApp& app = wxGetApp();
    const int oldPanel = m_controlPanel;
    CloseFolderTree();
    if (id == oldPanel) {
        m_controlWindow->ShowPane(false);
        return;
    }
    m_controlPanel = id;
    const wxSize client = GetClientSize();
    m_clientWidth = client.x;
    m_clientHeight = client.y;
    if (id == LXId::kFolderTree) {
        m_controlWindow->CreateTree(LXId::kFolderTree);
        int w = m_clientWidth;
        if (w - m_treeWidth - app.m_overviewWidth < 0)
            w = w + app.m_thumbMaxSize + 16;
        if (w > app.m_displayWidth)
            w = app.m_displayWidth - 1;
        m_clientWidth = w;
        SetClientSize(w, m_clientHeight);
        Centre(wxBOTH);
        app.m_folderTreeShown = 1;
    }
    m_controlWindow->ShowPane(true);
}

void LXFrame::SetStatusField(int field, const wxString& text)
{
    if (field < 0 || field >= kStatusFields)
        return;
    // A field shown again with the same text is left alone: each change repaints the line.
    if (wxStatusBar* status = GetStatusBar(); status != nullptr && status->GetStatusText(field) != text) {
        status->SetStatusText(text, field);
        if (field == 7 || field == 8)
            LXFitMessageFields(*status, m_statusWidths[7]);
    }
}

void LXFrame::ShowFolderCount()
{
    // Presses that wait for the start's devices keep saying so: the folder listing and the
    // thumbnail run that end meanwhile leave the field to them.
    if (LXPressesWaitingForDevices() > 0)
        return;
    const LXApp& app = wxGetApp();
    SetStatusField(7, wxString::Format("%s (%d)", app.m_workingFolder, app.PictureCount()));
}

void LXFrame::RefreshFolderCount()
{
    const wxStatusBar* status = GetStatusBar();
    if (status == nullptr)
        return;
    const wxString text = status->GetStatusText(7);
    wxString count;
    if (!text.StartsWith(wxGetApp().m_workingFolder + " (", &count) || !count.EndsWith(")", &count) || count.empty() ||
        !count.IsNumber())
        return;
    ShowFolderCount();
}

void LXFrame::StartFpsMeter()
{
    const std::int64_t now = MonotonicNanoseconds();
    m_fpsMeter.stamps.clear();
    m_fpsMeter.rate = 0.0;
    m_fpsMeter.lastShown = now;
    if (wxStatusBar* status = GetStatusBar()) {
        status->SetStatusWidths(kStatusFields, m_statusWidthsFps);
        LXFitMessageFields(*status, m_statusWidths[7]);
    }
    SetStatusField(1, wxString());
}

void LXFrame::StopFpsMeter()
{
    SetStatusField(1, wxString());
    if (wxStatusBar* status = GetStatusBar()) {
        status->SetStatusWidths(kStatusFields, m_statusWidths);
        LXFitMessageFields(*status, m_statusWidths[7]);
    }
}

void LXFrame::CountLiveFrame()
{
    if (m_fpsMeter.AddFrame(MonotonicNanoseconds()))
        SetStatusField(1, wxString::Format("%.1f fps", m_fpsMeter.rate));
}


void LXFrame::RequestCameraScan()
{
    if (m_horizWindow != nullptr && m_horizWindow->CaptureBar() != nullptr)
        m_horizWindow->CaptureBar()->UpdateExposureControls();
    // A queued capture means a camera is already open: no scan then.
    if (wxGetApp().CaptureCount() == 0) {
        wxCommandEvent scan(wxEVT_MENU, LXId::kCameraArrived);
        GetEventHandler()->AddPendingEvent(scan);
    }
    wxCommandEvent read(wxEVT_MENU, LXId::kReadFolder);
    GetEventHandler()->AddPendingEvent(read);
}
