/*
 * Runs a picture window made of a tool pane, an image pane and menus that drive both. SwitchTool
 * is the way from one tool to the next: it closes the current tool and has the tool pane make and
 * open the new one, which then receives the pane's events as a pushed handler. Tools work directly
 * on the header and image held by the window's entry in the application's list. Closing therefore
 * has a fixed order: tools first, then the image pane's hold on the image, then the frame and last
 * the entry.
 */
#include "ui/viewer/lxPictFrame.h"

#include <wx/menu.h>
#include <wx/statusbr.h>

#include "engine/app/LXApp.h"
#include "ui/frame/LXPaneGrey.h"
#include "ui/frame/LXPngResource.h"
#include "ui/tools/LXImageMetric.h"
#include "ui/tools/LXImageSharp.h"
#include "ui/tools/LXImageTools.h"
#include "ui/viewer/lxPictImage.h"

namespace {
constexpr long kPictPaneStyle = wxSW_3D | wxCLIP_CHILDREN | wxNO_BORDER | wxTAB_TRAVERSAL;
}  // namespace

wxBEGIN_EVENT_TABLE(lxPictFrame, wxFrame)
    EVT_SIZE(lxPictFrame::OnSize)
    EVT_CLOSE(lxPictFrame::OnClose)
    EVT_MENU(LXPictId::kExit, lxPictFrame::OnExit)
    EVT_MENU(LXPictId::kSetupSharp, lxPictFrame::OnSetupSharp)
    EVT_MENU(LXPictId::kSetupFiles, lxPictFrame::OnSetupFiles)
    EVT_MENU(LXPictId::kDngSampler, lxPictFrame::OnDngSampler)
    EVT_MENU(LXPictId::kLabSampler, lxPictFrame::OnLabSampler)
    EVT_MENU_RANGE(LXPictId::kZoomFirst, LXPictId::kZoomLast, lxPictFrame::OnZoomItem)
wxEND_EVENT_TABLE()

lxPictFrame::lxPictFrame(wxWindow* parent, int windowIndex, const wxString& title, LXpicture* picture, int reduced)
    : wxFrame(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE, "frame"),
      m_picture(picture),
      m_entry(wxGetApp().GetPictureWindowEntry(windowIndex)),
      m_constructionTool(wxGetApp().m_pictureWindowList.m_mode),
      m_reduced(reduced)
{
    const wxBitmap icon = LXLoadPngResource("lorvex_icn");
    if (icon.IsOk()) {
        wxIcon i;
        i.CopyFromBitmap(icon);
        SetIcon(i);
    }
    BuildMenus();
    CreateStatusBar(2, wxSTB_DEFAULT_STYLE, 0, "status_line");
    BuildPanes();
    SetTitle(title);
    // The tool opened with the window is the current one, so that switching to it again, the
    // panel's restore button or a failed Open close it like a tool opened later.
    if (m_constructionTool != 0) {
        m_currentTool = m_constructionTool;
        m_toolPane->OpenTool(m_constructionTool);
    }
}

lxPictFrame::~lxPictFrame()
{
    // The panes are children: the toolkit deletes them with the frame.
    wxGetApp().m_pictureWindowList.m_count = 0;
}

void lxPictFrame::BuildMenus()
{
    auto* bar = new wxMenuBar;
    auto* file = new wxMenu;
    file->Append(LXPictId::kExit, "E&xit\tAlt-X", wxString());
    bar->Append(file, "File");
    // The "Picture" menu lists the zoom controls of the image pane; each zoom entry also zooms
    // once in or out, and the closing note is only read.
    m_pictureMenu = new wxMenu;
    const char* const zoomLabels[] = {
        "Zoom up+    (Ctrl+Space+Click)", "Zoom up*    (Z)",   "Zoom up*    (+)",
        "Zoom up*    (Mouse Wheel Up)",   "Zoom dn+    (Alt/Ctrl+Alt+Space+Click)", "Zoom dn*    (Alt+Z)",
        "Zoom dn*    (-)",                "Zoom dn*    (Mouse Wheel Down)",
        "* zooms around last selected zoom point+"};
    // The order of the labels is tied to OnZoomItem, which takes offsets 0 to 3 as zooming in and
    // the later ones below kZoomNote as zooming out. A label moved or added here needs that test
    // changed as well.
    for (int k = 0; k < 9; ++k)
        m_pictureMenu->Append(LXPictId::kZoomFirst + k, zoomLabels[k], wxString());
    m_pictureMenu->Enable(LXPictId::kZoomNote, false);
    bar->Append(m_pictureMenu, "Picture");
    // The constructor took m_constructionTool from this same mode, so the Process menu appears
    // just in windows that open with the sharpen tool.
    if (wxGetApp().m_pictureWindowList.m_mode == LXPictId::kToolSharpen) {
        m_processMenu = new wxMenu;
        m_processMenu->Append(LXPictId::kSetupSharp, "Setup Sharp", wxString());
        bar->Append(m_processMenu, "Process");
    }
    SetMenuBar(bar);
}

void lxPictFrame::BuildPanes()
{
    m_toolPane = new lxPictHoriz(this, LXPictId::kToolPane, wxDefaultPosition, wxDefaultSize, kPictPaneStyle);
    m_toolPane->SetDefaultSize(wxSize(-1, 60));
    m_toolPane->SetOrientation(wxLAYOUT_HORIZONTAL);
    m_toolPane->SetAlignment(wxLAYOUT_TOP);
    m_toolPane->SetSashVisible(wxSASH_BOTTOM, true);
    m_toolPane->SetBackgroundColour(LXPaneGrey());
    // Hidden, the pane takes no room in the layout; OpenTool shows it.
    m_toolPane->Hide();

    m_imagePane = new lxPictImage(this, LXPictId::kImagePane, wxDefaultPosition, wxDefaultSize, kPictPaneStyle, nullptr,
                                  nullptr);
    m_imagePane->SetDefaultSize(wxSize(-1, -1));
    m_imagePane->SetOrientation(wxLAYOUT_VERTICAL);
    m_imagePane->SetAlignment(wxLAYOUT_LEFT);
    m_imagePane->SetSashVisible(wxSASH_TOP, true);
    m_imagePane->SetBackgroundColour(LXPaneGrey());
}

// The entry pointer is searched for in the list on each call. The result is -1 when no slot holds
// it, and Destroy then removes nothing from the list.
int lxPictFrame::WindowIndex() const
{
    LXApp& app = wxGetApp();
    for (int i = 0; i < app.PictureWindowCount(); ++i)
        if (app.GetPictureWindowEntry(i) == m_entry)
            return i;
    return -1;
}

void lxPictFrame::OnSize(wxSizeEvent& /*event*/)
{
    if (wxGetApp().m_quitting != 0)
        return;
    wxLayoutAlgorithm layout;
    layout.LayoutFrame(this);
}

// Closes the current tool and opens toolId, or only closes it when toolId is the one that was
// open: with the sharpen tool open, Setup Sharp closes it, and choosing Setup Sharp again opens a
// new one.
void lxPictFrame::SwitchTool(int toolId)
{
    const wxSize client = GetClientSize();
    // The frame is made one pixel taller and set back at the end, so its size changes on the way
    // and OnSize lays the panes out again although the final size is the old one.
    SetClientSize(client.x, client.y + 1);
    // Kept because m_currentTool is set to 0 below, before the comparison with toolId.
    const int before = m_currentTool;
    if (m_currentTool != 0) {
        m_toolPane->CloseTool(m_currentTool);
        m_currentTool = 0;
    }
    if (toolId == before) {
        SetClientSize(client);
        return;
    }
    if (toolId == LXPictId::kClosePanel) {
        m_toolPane->Hide();
        wxLayoutAlgorithm layout;
        layout.LayoutFrame(this);
    }
    // Must be set before OpenTool: when the tool's Open fails, OpenTool calls back into
    // SwitchTool, which closes and deletes the tool named here.
    m_currentTool = toolId;
    m_toolPane->OpenTool(toolId);
    SetClientSize(client);
}

void lxPictFrame::RefreshImage()
{
    if (m_imagePane == nullptr)
        return;
    m_imagePane->m_redraw = true;
    m_imagePane->Refresh(true);
}

bool lxPictFrame::Destroy()
{
    // A second call changes nothing; the entry and the tools have been dealt with by the first.
    if (m_destroying)
        return true;
    m_destroying = true;
    if (m_toolPane != nullptr) {
        // This must come while m_entry is still set, because the tools hold pointers to the
        // entry's header and image, and closing the metric tool clears that image.
        if (m_toolPane->m_metric != nullptr)
            m_toolPane->CloseTool(LXPictId::kToolMetric);
        if (m_toolPane->m_sharpen != nullptr)
            m_toolPane->CloseTool(LXPictId::kToolSharpen);
    }
    // The pane lets go of the entry's image before the entry (and the image) goes.
    if (m_imagePane != nullptr)
        m_imagePane->ReleaseImage();
    const int index = WindowIndex();
    // A top-level window is normally deleted later, at idle time, so the members can still be used
    // below. The index was looked up beforehand, while the entry was in the list.
    const bool result = wxFrame::Destroy();
    if (index >= 0) {
        // The back pointer is cleared before the entry is removed, and only if it still names this
        // window.
        if (m_entry != nullptr && m_entry->m_window == this)
            m_entry->m_window = nullptr;
        wxGetApp().RemovePictureWindow(index);
    }
    m_entry = nullptr;
    return result;
}

void lxPictFrame::OnClose(wxCloseEvent& /*event*/)
{
    Destroy();
}

void lxPictFrame::OnExit(wxCommandEvent& /*event*/)
{
    // CloseTool does nothing for a tool that is not open or for 0, so no check is needed. Close
    // then leads through OnClose to Destroy, which closes a tool opened later.
    m_toolPane->CloseTool(m_constructionTool);
    Close(true);
}

void lxPictFrame::OnSetupSharp(wxCommandEvent& /*event*/)
{
    // The menu item opens (or, when open, closes) the sharpen tool.
    SwitchTool(LXPictId::kToolSharpen);
}

void lxPictFrame::OnSetupFiles(wxCommandEvent& /*event*/) {}

void lxPictFrame::OnZoomItem(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (id < LXPictId::kZoomFirst || id >= LXPictId::kZoomNote)
        return;
    // The entry at offset 5, "Zoom dn* (Alt+Z)", is not below 4 and so sends request 2.
    LXPictZoom(m_imagePane, id < LXPictId::kZoomFirst + 4 ? 1 : 2);
}

// Request 0 fits the picture to the window and is finished. Requests 1 and 2 raise the pane's
// zoom-in or zoom-out flag, which has to be set before ZoomAtPointer is called.
void LXPictZoom(lxPictImage* pane, int request)
{
    if (pane == nullptr)
        return;
    switch (request) {
    case 0:
        pane->FitToWindow(true);
        return;
    case 1:
        pane->m_zoomInRequest = true;
        break;
    case 2:
        pane->m_zoomOutRequest = true;
        break;
    default:
        pane->m_zoomInRequest = false;
        break;
    }
    pane->ZoomAtPointer(false);
}

// ---------------------------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(lxPictHoriz, wxSashLayoutWindow)
    EVT_KEY_DOWN(lxPictHoriz::OnKeyDown)
    EVT_RIGHT_DOWN(lxPictHoriz::OnRightDown)
    EVT_MENU(LXPictId::kToolMetric, lxPictHoriz::OnToolZoom)
    EVT_BUTTON(LXPictId::kClosePanel, lxPictHoriz::OnCloseButton)
    EVT_BUTTON(LXPictId::kPanelRestore, lxPictHoriz::OnRestoreButton)
wxEND_EVENT_TABLE()

lxPictHoriz::lxPictHoriz(lxPictFrame* frame, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxSashLayoutWindow(frame, id, pos, size, style, wxString()), m_frame(frame)
{}

// Tools still open are taken off the chain and deleted here, as a window must not be destroyed
// with pushed handlers left on it. CloseTool is not used because it reaches through m_frame, whose
// own part is already gone when the toolkit deletes the frame's children.
lxPictHoriz::~lxPictHoriz()
{
    if (m_metric != nullptr) {
        Pop(m_metric);
        delete m_metric;
        m_metric = nullptr;
    }
    if (m_sharpen != nullptr) {
        Pop(m_sharpen);
        delete m_sharpen;
        m_sharpen = nullptr;
    }
}

// Unlinks the tool without deleting it. Callers delete it right afterwards, and a deleted tool
// left on the chain would still be handed events.
void lxPictHoriz::Pop(LXImageParent* tool)
{
    // The tool is taken off the chain wherever it stands on it (a handler pushed after it stays);
    // a tool whose Open failed was never pushed, and then the chain is left as it is.
    for (wxEvtHandler* h = GetEventHandler(); h != nullptr && h != this; h = h->GetNextHandler()) {
        if (h == tool) {
            RemoveEventHandler(tool);
            return;
        }
    }
}

void lxPictHoriz::OpenTool(int toolId)
{
    // Other ids open nothing; SwitchTool passes kClosePanel through here after hiding the pane.
    if (toolId != LXPictId::kToolSharpen && toolId != LXPictId::kToolMetric)
        return;
    LXpictureWindowEntry* entry = m_frame->m_entry;
    if (entry == nullptr)
        return;
    Show();
    LXPictTool* tool =
        LXMakeImageTool(toolId, this, m_frame->m_picture, &entry->m_header, &entry->m_image, m_frame->m_reduced);
    if (tool == nullptr)
        return;
    // The pointer is stored before Open so that CloseTool can find and delete a tool whose Open
    // failed. The cast relies on the id alone, so each id must stay paired with the class made for
    // it.
    if (toolId == LXPictId::kToolSharpen)
        m_sharpen = static_cast<LXImageSharp*>(tool);
    else
        m_metric = static_cast<LXImageMetric*>(tool);
    if (tool->Open()) {
        PushEventHandler(tool);
        m_frame->RefreshImage();
        return;
    }
    // This deletes the tool just made, so the local pointer must not be used after it.
    m_frame->SwitchTool(LXPictId::kClosePanel);
    if (toolId == LXPictId::kToolMetric && m_frame->m_imagePane != nullptr)
        m_frame->m_imagePane->FitToWindow(false);
}

// Leaves m_currentTool alone; SwitchTool resets it. Closing the sharpen tool keeps the entry's
// image, while closing the metric tool empties it.
void lxPictHoriz::CloseTool(int toolId)
{
    if (toolId == LXPictId::kToolSharpen && m_sharpen != nullptr) {
        Pop(m_sharpen);
        delete m_sharpen;
        m_sharpen = nullptr;
    } else if (toolId == LXPictId::kToolMetric && m_metric != nullptr) {
        Pop(m_metric);
        delete m_metric;
        m_metric = nullptr;
        // The metric tool's picture is released with it; the pane draws nothing of it again.
        if (m_frame->m_imagePane != nullptr)
            m_frame->m_imagePane->ReleaseImage();
        // Cleared only after the pane has let go of the image, and before the repaint is asked
        // for.
        if (m_frame->m_entry != nullptr)
            m_frame->m_entry->m_image.Clear();
        m_frame->RefreshImage();
    }
}

void lxPictHoriz::Update()
{
    m_frame->RefreshImage();
}

void lxPictHoriz::OnKeyDown(wxKeyEvent& /*event*/) {}

void lxPictHoriz::OnRightDown(wxMouseEvent& /*event*/) {}

// The event's integer is the zoom request itself: 0 fits, 1 zooms in, 2 zooms out.
void lxPictHoriz::OnToolZoom(wxCommandEvent& event)
{
    LXPictZoom(m_frame->m_imagePane, event.GetInt());
}

// Closes the whole window, although the same id passed to SwitchTool just hides the tool pane.
void lxPictHoriz::OnCloseButton(wxCommandEvent& /*event*/)
{
    m_frame->Close(true);
}

void lxPictHoriz::OnRestoreButton(wxCommandEvent& /*event*/)
{
    m_frame->CloseToolPanel();
}

wxFrame* LXCreatePictureWindow(wxWindow* parent, int windowIndex, const wxString& title, LXpicture* picture,
                               int reduced)
{
    // The entry for windowIndex must already be in the list, as the constructor reads it. The
    // frame is deleted by the toolkit after Destroy, so the caller must not delete it.
    return new lxPictFrame(parent, windowIndex, title, picture, reduced);
}
