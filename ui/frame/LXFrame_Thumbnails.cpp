// The Thumbnails menu: the file names under the thumbnails, the thumbnails' maximum and display
// sizes, the side panel's size, and the picture-window commands that open or raise the window of
// the current and selected pictures.
#include "engine/app/LXApp.h"
#include "ui/frame/LXFrame.h"
#include "ui/frame/LXHandlerTrace.h"
#include "ui/viewer/lxSideWindow.h"

namespace {

// Moves the check mark of a group of size items from the old value's item to the new one's.
void MoveCheck(wxMenu* menu, int oldId, int newId)
{
    if (menu == nullptr)
        return;
    if (menu->FindItem(oldId) != nullptr)
        menu->Check(oldId, false);
    if (menu->FindItem(newId) != nullptr)
        menu->Check(newId, true);
}

}  // namespace

void LXFrame::OnThumbnailsMenu(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnThumbnailsMenu", event);
    LXApp& app = wxGetApp();
    const int id = event.GetId();
    if (id == 4) {
        // File names under the thumbnails: the choice flips the setting whatever the check mark
        // showed, and the strip is laid out again with the gap the names need.
        app.m_filenamesUnderThumbs = app.m_filenamesUnderThumbs ? 0 : 1;
        if (m_thumbnailsMenu != nullptr && m_thumbnailsMenu->FindItem(4) != nullptr)
            m_thumbnailsMenu->Check(4, app.m_filenamesUnderThumbs != 0);
        LayoutPanes();
        RefreshPanes();
    } else if (id >= 10 && id <= 100 && id % 10 == 0) {
        if (id == app.m_thumbDisplayPercent)
            return;
        MoveCheck(m_thumbnailsMenu, app.m_thumbDisplayPercent, id);
        app.m_thumbDisplayPercent = static_cast<std::int16_t>(id);
        if (m_sideWindow != nullptr)
            m_sideWindow->ScrollThumbnailsToTop(false);
    } else if (id >= 128 && id <= 256 && id % 32 == 0) {
        // The items are disabled in the menu; an id that arrives is applied all the same.
        if (id == app.m_thumbMaxSize)
            return;
        MoveCheck(m_thumbnailsMenu, app.m_thumbMaxSize, id);
        app.m_thumbMaxSize = static_cast<std::int16_t>(id);
        // The thumbnails of the old size are dropped; a new contact run makes them again, once
        // this command is over. A run still drawing at the old size stops first.
        if (m_sideWindow != nullptr)
            m_sideWindow->ScrollThumbnailsToTop(true);
        CallAfter([this] {
            StopContactThread();
            StartContactThread();
        });
    } else if (id >= 210 && id <= 300 && id % 10 == 0) {
        if (id - 200 == app.m_thumbSidePanelPercent)
            return;
        MoveCheck(m_thumbnailsMenu, app.m_thumbSidePanelPercent + 200, id);
        app.m_thumbSidePanelPercent = static_cast<std::int16_t>(id - 200);
        if (m_sideWindow != nullptr)
            m_sideWindow->ScrollThumbnailsToTop(false);
    } else if (id >= LXId::kPictureWindowCurrent && id <= LXId::kPictureWindowKind4) {
        // The command last chosen only raises the window it opened while that window is open:
        // once none is (a request that was refused, or whose develop failed, opened none), the
        // same command opens again.
        if (id != app.m_pictureWindowKind || app.PictureWindowCount() == 0) {
            app.m_pictureWindowKind = id;
            wxCommandEvent open(wxEVT_MENU, LXId::kOpenPictureWindows);
            open.SetEventObject(this);
            wxPostEvent(this, open);
        } else if (id == LXId::kPictureWindowCurrent) {
            app.RaiseLastPictureWindow();
        }
    }
}
