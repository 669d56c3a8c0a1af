// The main window's accelerator table and the handler of its own accelerator commands.
#include <algorithm>
#include <map>

#include <wx/accel.h>
#include <wx/weakref.h>

#include "engine/app/LXApp.h"
#include "engine/capture/LXCaptureSession.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXTiffReader.h"
#include "ui/frame/LXFrame.h"
#include "engine/app/LXFrameIds.h"
#include "ui/frame/LXHandlerTrace.h"
#include "ui/frame/LXHorzZeph.h"
#include "ui/frame/LXTiffHeaderCheck.h"
#include "ui/frame/lxHorizWindow.h"
#include "ui/metadata/lxCustDialog.h"
#include "ground/platform/LXUserDialogs.h"
#include "ui/viewer/lxControlWindow.h"
#include "ui/viewer/lxSideWindow.h"
#include "ui/viewer/lxViewWindow.h"

namespace {

constexpr int kAllThree = wxACCEL_CTRL | wxACCEL_ALT | wxACCEL_SHIFT;

struct AcceleratorKey {
    int flags;
    int keyCode;
    int command;
};

// In the order of the table's entries.
const AcceleratorKey kAcceleratorKeys[] = {
    {kAllThree, WXK_HOME, LXId::kAccCustomMetadata},
    {wxACCEL_NORMAL, WXK_F1, LXId::kAccEntryField1},
    {wxACCEL_NORMAL, WXK_F2, LXId::kAccEntryField2},
    {wxACCEL_NORMAL, WXK_F3, LXId::kAccThumbsOverviewSwap},
    {wxACCEL_NORMAL, WXK_F4, LXId::kAccFolderTree},
    {wxACCEL_NORMAL, WXK_F5, LXId::kAccRebuildTree},
    {wxACCEL_NORMAL, WXK_F6, LXId::kAccOverviewHold},
    {wxACCEL_NORMAL, WXK_F7, LXId::kAccLivePreview},
    {wxACCEL_NORMAL, WXK_F8, LXId::kAccCapture},
    {wxACCEL_NORMAL, WXK_F9, LXId::kAccTreeOrFullScreen},
    {wxACCEL_NORMAL, WXK_F10, LXId::kAccLayoutCycle},
    {wxACCEL_NORMAL, WXK_F11, LXId::kAccFullScreenCycle},
    {kAllThree, 'D', LXId::kAccDiagnosticRaw},
    {kAllThree, 'F', LXId::kAccNone2},
    {kAllThree, 'H', LXId::kAccHomeWheel},
    {kAllThree, 'L', LXId::kAccDiagnosticLsb},
    {kAllThree, 'M', LXId::kAccDiagnosticMsb},
    {kAllThree, 'S', LXId::kAccProgramLens},
    {kAllThree, 'T', LXId::kAccTurnWheel},
    {kAllThree, 'V', LXId::kAccChooseWheel},
    {kAllThree, 'Y', LXId::kAccNumberSelected},
    {kAllThree, 'X', LXId::kAccExtractExif},
    {kAllThree, WXK_END, LXId::kAccNone1},
    {wxACCEL_CTRL, 'A', LXId::kAccMarkAll},
    {wxACCEL_CTRL, 'P', LXId::kAccPauseNShot},
    {wxACCEL_CTRL, 'Q', LXId::kAccCancelCapture},
    {wxACCEL_CTRL, 'R', LXId::kAccResumeNShot},
    {wxACCEL_ALT, 'F', LXId::kFilesAndFolders},
    {wxACCEL_ALT, 'C', LXId::kCaptureControl},
    {wxACCEL_ALT, 'G', LXId::kAccGrid},
    {wxACCEL_ALT, 'H', LXId::kAccTiffHeader},
    {wxACCEL_ALT, 'N', LXId::kAccNShotTable},
};
static_assert(sizeof(kAcceleratorKeys) / sizeof(kAcceleratorKeys[0]) == 32);

// The control of each main window that last had the keyboard focus. A box, menu or dialog takes
// the focus away; when it closes, the toolkit gives it back to that control a moment later.
std::map<const wxWindow*, wxWeakRef<wxWindow>>& LastFocused()
{
    static std::map<const wxWindow*, wxWeakRef<wxWindow>> last;
    return last;
}

void NoteFocusedControl(wxChildFocusEvent& event)
{
    event.Skip();
    wxWindow* focus = wxWindow::FindFocus();
    auto* frame = focus != nullptr ? dynamic_cast<LXFrame*>(wxGetTopLevelParent(focus)) : nullptr;
    if (frame != nullptr)
        LastFocused()[frame] = focus;
}

// The window's keys (F8 captures, F7 the live preview) are accelerators, and the toolkit looks
// them up from the window that has the keyboard focus: with the window active but the focus on
// none of its panes they reach no one. That happens whenever what had the focus goes away: the
// folder tree hidden with F4 after a click in it, a progress window or box closed after a batch
// job. So whenever the main window is active with the focus nowhere shown inside it, the control
// that had it last takes it again (the folder tree after a box it asked, for instance: another
// pane taking it would take the next key from where the user is); when that control is gone or
// hidden, the picture view takes it, as a click into it would give it (the thumbnails, the side
// pane or the capture bar when the view is not shown).
void KeepKeysReachable(wxIdleEvent& event)
{
    event.Skip();
    auto* frame = dynamic_cast<LXFrame*>(event.GetEventObject());
    // While a modal box or dialog has the window disabled, the focus is the box's; the window's
    // own comes back when it closes.
    if (frame == nullptr || !frame->IsActive() || frame->IsBeingDeleted() || !frame->IsEnabled())
        return;
    const wxWindow* focus = wxWindow::FindFocus();
    if (focus != nullptr && wxGetTopLevelParent(const_cast<wxWindow*>(focus)) == frame && focus->IsShownOnScreen())
        return;
    const auto last = LastFocused().find(frame);
    if (last != LastFocused().end()) {
        wxWindow* control = last->second.get();
        if (control != nullptr && wxGetTopLevelParent(control) == frame && control->IsShownOnScreen() &&
            control->IsEnabled() && control->AcceptsFocus()) {
            control->SetFocus();
            return;
        }
    }
    for (wxWindow* pane : {static_cast<wxWindow*>(frame->m_viewWindow), static_cast<wxWindow*>(frame->m_sideWindow),
                           static_cast<wxWindow*>(frame->m_controlWindow), static_cast<wxWindow*>(frame->m_horizWindow)}) {
        if (pane != nullptr && pane->IsShownOnScreen()) {
            pane->SetFocus();
            return;
        }
    }
}

void PostCommand(wxEvtHandler* target, int id, int integer = 0)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetInt(integer);
    target->AddPendingEvent(event);
}

LXTiffHeaderObserver& HeaderObserver()
{
    static LXTiffHeaderObserver observer;
    return observer;
}

} // namespace

void LXSetTiffHeaderObserver(LXTiffHeaderObserver observer)
{
    HeaderObserver() = std::move(observer);
}

LXFileError LXCheckTiffHeader(const wxString& path)
{
    LXpicture picture;
    LXNamePicture(picture, path);
    LXtiffReader reader(path);
    const LXFileError result = reader.ReadHeader(picture, picture.m_header);
    if (HeaderObserver())
        HeaderObserver()(path, result);
    return result;
}

void LXFrame::SetupAccelerators()
{
    wxAcceleratorEntry entries[32];
    int n = 0;
    for (const AcceleratorKey& key : kAcceleratorKeys)
        entries[n++].Set(key.flags, key.keyCode, key.command);
    SetAcceleratorTable(wxAcceleratorTable(n, entries));
    Unbind(wxEVT_IDLE, &KeepKeysReachable);
    Bind(wxEVT_IDLE, &KeepKeysReachable);
    Unbind(wxEVT_CHILD_FOCUS, &NoteFocusedControl);
    Bind(wxEVT_CHILD_FOCUS, &NoteFocusedControl);
}

void LXFrame::OnAccelerator(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnAccelerator", event);
    LXApp& app = wxGetApp();
    LXRunState& runState = LXSession().runState;
    const int id = event.GetId();

    if (m_viewWindow != nullptr)
        m_viewWindow->ClearKeyState();

    switch (id) {
    case LXId::kAccTiffHeader: {
        const wxString path = LXChooseFile("Select file", wxString(), wxString(), "Tiff File (*.tif)|*.tif",
                                           wxFD_OPEN | wxFD_CHANGE_DIR, this);
        // A header check: the header is read into a record that is dropped with the reader's
        // result. A cancelled dialog gives an empty path, which the reader refuses.
        LXCheckTiffHeader(path);
        break;
    }
    case LXId::kAccCustomMetadata:
        // The dialog writes the sets file itself; its end code tells nothing further.
        LXRunCustomFileInfoDialog(this);
        break;
    case LXId::kAccChooseWheel:
        // With one wheel or none there is nothing to choose.
        if (app.m_wheelCount > 1) {
            wxArrayString serials;
            for (int i = 0; i < app.m_wheelCount && i < 4; ++i)
                serials.push_back(app.m_wheelSerials[i]);
            // As wide as the title needs beside the window manager's icon and buttons: the short
            // serials alone make a chooser that cuts its title.
            const wxString caption = "Current Filter Wheel";
            const wxSize size(std::max(260, GetTextExtent(caption).x + 160), -1);
            const int chosen = LXChooseSingle("Select Wheel", caption, serials, app.m_currentWheel, size, this);
            if (chosen >= 0)
                app.m_currentWheel = chosen;
        }
        break;
    case LXId::kAccDiagnosticRaw:
        app.m_diagnosticRaw = app.m_diagnosticRaw != 0 ? 0 : 1;
        app.m_diagnosticBits = app.m_diagnosticRaw != 0 ? 2 : 0;
        app.UpdateFrameTitle();
        break;
    case LXId::kAccDiagnosticMsb:
    case LXId::kAccDiagnosticLsb:
        if (app.m_diagnosticRaw != 0)
            app.m_diagnosticBits = id == LXId::kAccDiagnosticMsb ? 4 : 2;
        // The current picture is read and developed again with the bits now chosen.
        if (app.GetPicture(app.m_currentPicture) != nullptr)
            app.RedisplayPicture(1);
        app.UpdateFrameTitle();
        break;
    case LXId::kAccFolderTree:
        PostCommand(this, LXId::kFolderTree);
        break;
    case LXId::kAccRebuildTree:
        if (m_controlPanel == LXId::kFolderTree && m_controlWindow != nullptr)
            m_controlWindow->RefreshTreeToFolder();
        break;
    case LXId::kAccLayoutCycle: {
        int mode = LXId::kThumbsOnly;
        if (app.m_thumbnailsShown != 0 && app.m_overviewShown == 0)
            mode = LXId::kOverviewOnly;
        else if (app.m_thumbnailsShown == 0 && app.m_overviewShown != 0)
            mode = LXId::kThumbsAndOverview;
        SetViewMode(mode);
        break;
    }
    case LXId::kAccFullScreenCycle:
        SetViewMode(LXId::kFullScreenCycle);
        break;
    case LXId::kAccTreeOrFullScreen:
        PostCommand(this, m_controlPanel != 0 ? LXId::kFullScreen : LXId::kFolderTree);
        break;
    case LXId::kAccThumbsOverviewSwap:
        SetViewMode(app.m_thumbnailsShown != 0 && app.m_overviewShown == 0 ? LXId::kOverviewOnly
                                                                           : LXId::kThumbsOnly);
        break;
    case LXId::kAccGrid:
        PostCommand(this, LXId::kDisplayGrid, app.m_gridShown == 0 ? 1 : 0);
        break;
    case LXId::kAccEntryField1:
    case LXId::kAccEntryField2:
        if (m_horizWindow != nullptr && m_horizWindow->CaptureBar() != nullptr)
            m_horizWindow->CaptureBar()->FocusEntry(id);
        break;
    case LXId::kAccOverviewHold:
        app.m_overviewHold = app.m_overviewHold != 0 ? 0 : 1;
        app.m_overviewRefreshCount = 3;
        break;
    case LXId::kAccMarkAll:
        app.MarkAllPictures();
        if (m_sideWindow != nullptr)
            m_sideWindow->RefreshThumbnailFrames();
        break;
    case LXId::kAccNShotTable:
        OnSetupNShotTable(event);
        break;
    case LXId::kAccCancelCapture:
        CancelCapture();
        break;
    case LXId::kAccPauseNShot:
        runState.nshotPaused = 1;
        ShowCaptureState();
        break;
    case LXId::kAccResumeNShot:
        runState.nshotPaused = 0;
        ShowCaptureState();
        break;
    case LXId::kAccTurnWheel:
        TurnColorWheel(app.m_currentWheel, true);
        break;
    case LXId::kAccHomeWheel:
        SetColorWheelHome(app.m_currentWheel, true);
        break;
    case LXId::kAccNumberSelected:
        NumberSelectedFiles(event);
        break;
    case LXId::kAccExtractExif:
        ExtractExifData(this, event);
        break;
    default: // 10349, 10372: no effect
        break;
    }
}
