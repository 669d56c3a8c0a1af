// The thumbnail strip's keys, mouse selection, Alt-drag reordering and "Picture Functions"
// popup. The strip changes the current picture and the marks and scrolls; every other command
// is posted to the main window.
#include <algorithm>
#include <vector>

#include <wx/menu.h>

#include "engine/app/LXFrameIds.h"
#include "engine/app/LXApp.h"
#include "ui/frame/LXFrame.h"
#include "ui/frame/LXFrameRecycle.h"
#include "ui/metadata/lxPropDialog.h"
#include "ui/viewer/LXViewKeys.h"
#include "ui/viewer/lxSideThumb.h"

// Queues the command rather than handling it on the spot, so the handler that posts it finishes
// first. The event has to come from the heap, because QueueEvent takes ownership and deletes it
// once handled. From the strip it climbs the parent windows until one handles the id.
void lxSideThumb::Post(int id)
{
    wxCommandEvent* event = new wxCommandEvent(wxEVT_MENU, id);
    event->SetEventObject(this);
    event->ResumePropagation(wxEVENT_PROPAGATE_MAX);
    QueueEvent(event);
}

// Works in stages, and their order matters: first the letter keys, which act and return, then the
// Ctrl and Shift commands, then navigation. The navigation cases either return or leave their
// target in next, which the end of the function applies.
void lxSideThumb::OnKeyDown(wxKeyEvent& event)
{
    LXApp& app = wxGetApp();
    const int n = app.PictureCount();
    const int c = app.m_currentPicture;
    const int columns = std::max(1, m_columns);
    const int pitch = m_rowPitch;
    // Range of picture indices in view, used to decide whether a move needs scrolling. With 3
    // columns, first visible row 2, 4 visible rows and 10 pictures, first is 6 and last is min(17,
    // 9) = 9.
    const int first = columns * FirstVisibleRow();
    const int last = std::min(first + columns * m_visibleRows - 1, n - 1);
    const bool ctrl = event.ControlDown();
    const bool shift = event.ShiftDown();
    const bool alt = event.AltDown();
    const int key = event.GetKeyCode();

    // Tested ahead of the switch because it needs Ctrl; a plain Z goes on to the stages below.
    if (key == 'Z' && ctrl) {
        app.UndeletePicture(LXProgramRecycleHost());
        return;
    }
    switch (key) {
    case WXK_ESCAPE:
        if (app.m_fullScreenState == 2)
            Post(LXId::kCycleFullscreenOverview);
        return;
    case 'H':
        // H only brings the side pane up to date.
        app.UpdateSidePane();
        return;
    case 'R':
        app.m_rangeKey = app.m_rangeKey ? 0 : 1;
        app.m_rangeOn = app.m_rangeKey.load();
        app.RefreshView(false);
        return;
    case 'M':
        Post(LXId::kCycleLightMeter);
        return;
    case 'A':
        Post(LXId::kBarPassOn);
        return;
    case 'B':
        Post(LXId::kBalancePick);
        return;
    case 'D':
        // The key is consumed even with no camera back open, so it never reaches the menu bar's
        // shortcuts.
        if (app.CameraBackOpen())
            Post(alt ? LXId::kCaptureDarkNoRelease : LXId::kCaptureDark);
        return;
    default:
        break;
    }
    const int command = LXPictureCommandKey(key);
    // The press of Ctrl itself is also a key event and is let through. Ctrl with a key not listed
    // here falls on to navigation, so Ctrl+End still acts as End.
    if (ctrl && key != WXK_CONTROL) {
        switch (command) {
        case '1': Post(LXId::kSeparationRed); return;
        case '2': Post(LXId::kSeparationGreen); return;
        case '3': Post(LXId::kSeparationBlue); return;
        case '4': Post(LXId::kSeparationLuminance); return;
        case '`': Post(LXId::kSeparationOriginal); return;
        default: break;
        }
    }
    if (shift && (command == '1' || command == '2' || command == '3')) {
        // Relies on three consecutive ids starting at kRotate90Cw: '1' adds 0, '2' adds 1 and '3'
        // adds 2. Reordering those ids would change what the keys do.
        Post(LXId::kRotate90Cw + (command - '1'));
        return;
    }

    // Starts as the current picture, so a case that finds nowhere to go leaves it unchanged and
    // the end of the function only redisplays.
    int next = c;
    switch (key) {
    case WXK_DELETE:
    case WXK_NUMPAD_DELETE:
        LXDeleteCurrentPicture();
        app.RedisplayPicture(0);
        return;
    case WXK_PAGEUP:
    case WXK_NUMPAD_UP:
        ScrollBy(-pitch);
        app.RedisplayPicture(0);
        return;
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_DOWN:
        ScrollBy(pitch);
        app.RedisplayPicture(0);
        return;
    case WXK_HOME:
        if (n <= 0)
            return;
        next = 0;
        ScrollBy(-pitch);
        break;
    case WXK_END:
        if (n <= 0)
            return;
        next = n - 1;
        ScrollBy(pitch);
        break;
    case WXK_LEFT:
        if (n <= 0)
            return;
        next = std::max(0, c - 1);
        if (next < first && next > 0)
            ScrollBy(-pitch);
        break;
    case WXK_UP:
        if (n <= 0)
            return;
        // In the top row there is nothing above, so the current picture stays. With 4 columns,
        // picture 6 goes to 2, while picture 2 stays at 2.
        next = c - columns >= 0 ? c - columns : c;
        if (next < first)
            ScrollBy(-pitch);
        break;
    case WXK_RIGHT:
        if (n <= 0)
            return;
        next = std::min(n - 1, c + 1);
        if (next > last && next < n - 1)
            ScrollBy(m_scrollMax - m_scrollPos);
        break;
    case WXK_DOWN:
        if (n <= 0)
            return;
        // Unlike Up, a move past the end is cut to the last picture: with 4 columns and 10
        // pictures, Down from 6 would give 10 and so lands on 9.
        next = std::min(n - 1, c + columns);
        if (next > last)
            ScrollBy(m_scrollMax - m_scrollPos);
        break;
    default:
        // Not a key of the strip: the menu bar's shortcuts get it.
        event.Skip();
        return;
    }
    // Each case has bounded next by the list and left early when it is empty, so an index that
    // differs from c names an open picture.
    if (next != c) {
        app.SetCurrentPicture(next);
        app.RefreshPixelReadout();
    } else {
        app.RedisplayPicture(0);
    }
}

// Turns an arrow accelerator command into a key press without modifiers and runs it through
// OnKeyDown, so both routes move the same way.
void lxSideThumb::OnArrowCommand(wxCommandEvent& event)
{
    // In the order of kArrowLeft to kArrowDown, since the id's offset is the index: kArrowDown
    // gives 3, hence WXK_DOWN. The clamp below keeps any other id inside the table.
    static const int keys[] = {WXK_LEFT, WXK_RIGHT, WXK_UP, WXK_DOWN};
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = keys[std::clamp(event.GetId() - kArrowLeft, 0, 3)];
    OnKeyDown(key);
}

// Sorts a press into four cases: Ctrl toggles one mark, Shift marks a range, Alt arms a drag, and
// a plain click changes the current picture. The first three leave the current picture as it is.
void lxSideThumb::OnLeftDown(wxMouseEvent& event)
{
    LXApp& app = wxGetApp();
    // Comes before the early returns, so a click on empty space also gives the strip the keyboard.
    SetFocus();
    const int n = app.PictureCount();
    const int c = app.m_currentPicture;
    if (app.m_quitting || c < 0 || c >= n)
        return;
    const int h = HitTest(event.GetX(), event.GetY());
    LXpicture* hit = app.GetPicture(h);
    if (hit == nullptr || hit->m_display.m_name[0] != 0)
        return;
    // Alt-drag reorders the pictures; Ctrl+Alt-drag does the same where the desktop moves the
    // window on Alt-drag (openbox, GNOME, KDE), so Ctrl with Alt is no mark.
    const bool reorder = event.AltDown() && !event.ShiftDown();
    if (event.ControlDown() && !reorder) {
        hit->m_marked = hit->m_marked ? 0 : 1;
    } else if (event.ShiftDown()) {
        // Read before the loop clears the marks, the clicked picture's included. A Shift-click on
        // a marked picture therefore only clears the selection.
        const bool mark = hit->m_marked == 0;
        for (int i = 0; i < n; ++i)
            app.GetPicture(i)->m_marked = 0;
        if (mark) {
            // The range runs from the current picture to the clicked one, and leaves the current
            // one out when the click is before it. With c = 5, a click on 8 marks 5 to 8, a click
            // on 2 marks 2 to 4, and a click on 5 marks 5 alone.
            const int from = h > c ? c : h;
            const int to = h > c ? h : (h < c ? c - 1 : h);
            for (int i = from; i <= to; ++i)
                app.GetPicture(i)->m_marked = 1;
        }
    } else if (!reorder) {
        if (h != c)
            app.SetCurrentPicture(h);
        return;
    } else if (m_dragState == 0) {
        // Only arms the drag: m_dragState goes from 0 to 1 here, to 2 at the first motion, and
        // back to 0 on release. m_dragSource stays -1 until the drag really starts.
        m_dragArmed = h;
        m_dragSource = -1;
        m_dragState = 1;
        m_dragStartX = m_dragMouseX = event.GetX();
        m_dragStartY = m_dragMouseY = event.GetY();
        // GetCellRect takes a slot counted from the first visible picture and answers through the
        // m_cell members, which are copied at once because another call overwrites them. With 5
        // columns and first visible row 2, picture 14 is slot 4.
        GetCellRect(h - FirstVisibleRow() * std::max(1, m_columns));
        m_dragCellLeft = m_cellLeft;
        m_dragCellTop = m_cellTop;
    }
    if (h != c)
        Refresh(false);
}

void lxSideThumb::OnLeftDClick(wxMouseEvent& event)
{
    if (event.ControlDown() || event.ShiftDown() || event.AltDown())
        return;
    LXApp& app = wxGetApp();
    if (app.m_thumbnailsShown != 0 && app.m_overviewShown == 0) {
        Post(LXId::kOverviewOnly);
        return;
    }
    const int h = HitTest(event.GetX(), event.GetY());
    if (h < 0)
        return;
    // The current picture is changed at once while the command is only queued, so the command
    // finds the clicked picture current when it runs.
    if (h != app.m_currentPicture)
        app.SetCurrentPicture(h);
    Post(LXId::kPictureWindowCurrent);
}

void lxSideThumb::OnMotion(wxMouseEvent& event)
{
    if (!event.LeftIsDown() && !event.RightIsDown() && !event.MiddleIsDown())
        return;
    // The first motion with a button down turns the armed press into a drag; the mouse position is
    // followed and drawn from the next motion on.
    if (m_dragState == 1) {
        m_dragState = 2;
        m_dragSource = m_dragArmed;
        return;
    }
    if (m_dragState == 2) {
        SetCursor(wxCursor(wxCURSOR_HAND));
        m_dragMouseX = event.GetX();
        m_dragMouseY = event.GetY();
        Refresh(false);
    }
}

// Completes a drag, if there was one, and clears the drag state after every release, plain clicks
// included.
void lxSideThumb::OnLeftUp(wxMouseEvent& event)
{
    LXApp& app = wxGetApp();
    const int x = event.GetX();
    const int y = event.GetY();
    // The pointer must have moved more than 3 pixels along one axis, so an Alt-click with a slight
    // shake reorders nothing.
    if (m_dragState == 2 && m_dragSource >= 0 &&
        (std::abs(x - m_dragStartX) > 3 || std::abs(y - m_dragStartY) > 3)) {
        const int d = app.GetThumbnailSize();
        const int width = GetClientSize().x;
        // Probes a third of a thumbnail to each side of the pointer, 64 pixels for a size of 192.
        // Both probes on one picture mean a drop onto it, which swaps the two; different results
        // mean a drop near a gap, which inserts. With no picture under the right probe, nothing
        // moves.
        const int a = HitTest(std::max(0, x - d / 3), y);
        const int b = HitTest(std::min(width - 1, x + d / 3), y);
        if (b >= 0 && b != m_dragSource) {
            if (a == b)
                app.SwapPictures(m_dragSource, b);
            else
                app.MovePicture(b, m_dragSource);  // the source goes in front of b
            app.m_currentPicture = b;
        }
    }
    m_dragState = 0;
    m_dragArmed = m_dragSource = -1;
    SetCursor(wxCursor(wxCURSOR_ARROW));
    Refresh(false);
}

// Builds a fresh menu at each call, with the enabled states of that moment. The caller owns it and
// must delete it.
wxMenu* lxSideThumb::BuildPictureFunctionsMenu()
{
    const LXApp& app = wxGetApp();
    auto* menu = new wxMenu("Picture Functions");
    menu->Append(kPopupOpenDeveloped, "Open developed picture in new window");
    menu->AppendSeparator();
    menu->Append(kPopupRename, "Rename selected pictures");
    menu->Append(kPopupRenumber, "Renumber selected pictures");
    menu->Append(kPopupAssignBalance, "Assign balance to selected pictures");
    menu->AppendSeparator();
    menu->Append(kPopupChangeFolder, "Change Folder Properties");
    menu->Append(kPopupChangeDevelop, "Change Develop Properties");
    menu->AppendSeparator();
    menu->Append(kPopupDevelopSelected, "Develop selected pictures");
    menu->Append(kPopupDevelopUndeveloped, "Develop undeveloped pictures");
    menu->Append(kPopupHaltDeveloping, "Halt picture developing");
    menu->AppendSeparator();
    menu->Append(kPopupFlatten, "Flatten selected pictures");
    menu->Append(kPopupMultispectral, "Develop Multispectral Color");
    menu->AppendSeparator();
    menu->Append(kPopupConvertToDng, "Convert zep to dng");
    menu->AppendSeparator();
    menu->Append(kPopupDeleteSelected, "Delete selected pictures");
    menu->Append(kPopupDeleteAll, "Delete all pictures and reset");
    menu->AppendSeparator();
    menu->Append(kPopupProperties, "Properties");
    menu->AppendSeparator();
    menu->Append(kPopupNothing2, "Close");
    // Gates just the four entries below; the others stay enabled, among them the halt command,
    // which is of use while developing runs.
    const bool idle = !app.m_contactRunning && !app.m_balancePick && !app.m_shuttingDown && !app.m_developRunning;
    for (int id : {kPopupOpenDeveloped, kPopupRename, kPopupRenumber, kPopupAssignBalance})
        menu->Enable(id, idle);
    return menu;
}

void lxSideThumb::OnPictureFunctionsMenu(wxMouseEvent& event)
{
    LXApp& app = wxGetApp();
    if (app.m_quitting || m_dragState == 2)
        return;
    const int h = HitTest(event.GetX(), event.GetY());
    if (h < 0)
        return;
    if (h != app.m_currentPicture && !event.ControlDown() && !event.ShiftDown() && !event.AltDown()) {
        // A picture of the selection becomes current without losing the selection: the menu's
        // "selected pictures" commands then act on the pictures the user chose, the one that
        // was current among them. Any other picture is chosen alone.
        const LXpicture* clicked = app.GetPicture(h);
        const bool inSelection = clicked != nullptr && clicked->m_marked != 0;
        std::vector<std::int32_t> chosen;
        // The marks are gathered before SetCurrentPicture and set again after it. With 3 current,
        // 5 and 7 marked and a click on 5, chosen holds 3 and 7; 5 becomes current and 3 and 7 end
        // up marked.
        if (inSelection) {
            chosen.push_back(app.m_currentPicture);
            for (std::int32_t i = 0; i < app.PictureCount(); ++i)
                if (i != h && app.GetPicture(i)->m_marked != 0)
                    chosen.push_back(i);
        }
        app.SetCurrentPicture(h);
        for (const std::int32_t i : chosen)
            if (LXpicture* p = app.GetPicture(i))
                p->m_marked = 1;
    }
    wxMenu* menu = BuildPictureFunctionsMenu();
    // Returns only when the menu has been dismissed, so the menu can be deleted below.
    PopupMenu(menu, event.GetPosition());
    Refresh(false);
    delete menu;
}

// Translates the popup's ids into main window commands; only the properties dialog is opened
// directly. Rename and renumber have handlers of their own.
void lxSideThumb::OnPictureFunction(wxCommandEvent& event)
{
    LXApp& app = wxGetApp();
    if (app.m_quitting || m_dragState == 2)
        return;
    switch (event.GetId()) {
    case kPopupOpenDeveloped:
        if (app.PictureCount() > 0)
            Post(LXId::kPictureWindowCurrent);
        break;
    case kPopupProperties:
        lxPropDialog::Open(this);
        break;
    case kPopupAssignBalance: Post(LXId::kApplyBalanceSelected); break;
    case kPopupChangeFolder: Post(LXId::kChangeSelectedFolder); break;
    case kPopupChangeDevelop: Post(LXId::kChangeSelectedDevelop); break;
    case kPopupDevelopSelected: Post(LXId::kDevelopSelected); break;
    case kPopupDevelopUndeveloped: Post(LXId::kDevelopUndeveloped); break;
    case kPopupHaltDeveloping: Post(LXId::kDevelopHalt); break;
    case kPopupFlatten: Post(LXId::kFlattenSelected); break;
    case kPopupMultispectral: Post(LXId::kMultispectralSetup); break;
    case kPopupConvertToDng: Post(LXId::kConvertToDng); break;
    case kPopupDeleteSelected: Post(LXId::kDeleteSelected); break;
    case kPopupDeleteAll: Post(LXId::kDeleteAllAndReset); break;
    default: break;  // 20017, 20020: nothing
    }
}

// Refused during a drag, since the drop may still change the order of the pictures.
void lxSideThumb::OnRenamePictures(wxCommandEvent&)
{
    if (m_dragState != 2)
        Post(LXId::kRenamePictures);
}

void lxSideThumb::OnRenumberPictures(wxCommandEvent&)
{
    if (m_dragState != 2)
        Post(LXId::kRenumberPictures);
}
