// The menu bar of the main window and the operations that enable and check its items.
#include "app/LXApp.h"
#include "frame/LXFrame.h"
#include "app/LXFrameIds.h"

namespace {

// Appends a run of check items with consecutive ids labelled from a list.
void AppendChoices(wxMenu* menu, int firstId, const wxArrayString& labels)
{
    // The id is the first id plus the label's index, so a stored index is turned back into its
    // item by the same addition in CreateMenuBar. The list must fit the gap before the next fixed
    // id: intensity units start at 10274 and "Dimension Units" is 10277, which leaves room for
    // three labels.
    for (size_t k = 0; k < labels.size(); ++k)
        menu->AppendCheckItem(firstId + static_cast<int>(k), labels[k]);
}

// Checks an item of a menu (or its submenus) when the menu holds that id as a check item;
// nothing otherwise (a stored value outside its group).
void CheckIfPresent(wxMenu* menu, int id, bool check)
{
    if (menu == nullptr)
        return;
    wxMenuItem* item = menu->FindItem(id);
    // The id of a stored setting can land on a plain entry, and wxMenuItem::Check is meant for
    // checkable items only. A stored display size of 2, for example, finds the "Display Size"
    // entry itself, which is skipped here.
    if (item != nullptr && item->IsCheckable())
        item->Check(check);
}

// wxMenu::Enable expects the id to exist, so it is looked up first. A null menu or an absent id is
// passed over silently, which lets callers run through a plain list of ids. The lookup also
// descends into submenus.
void EnableIfPresent(wxMenu* menu, int id, bool enable)
{
    if (menu != nullptr && menu->FindItem(id) != nullptr)
        menu->Enable(id, enable);
}

} // namespace

// Builds every menu first, then the bar, then the check marks from the application's stored
// settings, and attaches the bar last. The menu pointers stay in members because the enabling and
// checking methods below search them by id. Appending hands a submenu to its parent menu and a
// menu to the bar, so nothing here is deleted by hand.
void LXFrame::CreateMenuBar()
{
    const LXApp& app = wxGetApp();

    // File.
    m_fileMenu = new wxMenu(wxString(), 0);
    // The item is kept as well as the menu, because UpdateViewModeMenu checks it directly. The
    // text after the tab is read by wxWidgets as the accelerator.
    m_folderTreeItem = m_fileMenu->AppendCheckItem(10017, "Show Folder Tree\tF4");
    m_fileMenu->Append(10096, "Default Folders for Save/Move");
    m_fileMenu->Enable(10096, false);
    auto* saveMenu = new wxMenu(wxString(), 0);
    saveMenu->Append(10097, "to Folder");
    saveMenu->Enable(10097, false);
    saveMenu->Append(10098, "to Default Folder");
    saveMenu->Enable(10098, false);
    m_fileMenu->Append(10099, "Save Selected Files", saveMenu);
    m_fileMenu->Enable(10099, false);
    auto* moveMenu = new wxMenu(wxString(), 0);
    moveMenu->Append(10101, "to Folder");
    moveMenu->Enable(10101, false);
    moveMenu->Append(10102, "to Default Folder");
    moveMenu->Enable(10102, false);
    m_fileMenu->Append(10103, "Move Selected Files", moveMenu);
    m_fileMenu->Enable(10103, false);
    m_fileMenu->AppendSeparator();
    m_fileMenu->Append(10095, "Recent Folders");
    m_fileMenu->Append(10105, "File Properties");
    m_fileMenu->AppendSeparator();
    m_fileMenu->Append(10106, "Empty DEVevudor");
    m_fileMenu->AppendSeparator();
    m_fileMenu->Append(LXId::kQuit, "E&xit\tAlt-X");

    // Setup.
    m_setupMenu = new wxMenu(wxString(), 0);
    m_sampleSizeMenu = new wxMenu(wxString(), 0);
    // Only odd sizes are offered, and halving packs them into consecutive ids: size 1 is 10262,
    // size 5 is 10264 and size 21 is 10272, the last id before "Intensity Units" at 10273. The
    // check mark further down uses the same formula, so the two must change together.
    for (int size = 1; size <= 21; size += 2)
        m_sampleSizeMenu->AppendCheckItem(10262 + (size - 1) / 2, wxString::Format("%d", size));
    m_setupMenu->Append(10261, "Sample Size", m_sampleSizeMenu);
    m_intensityUnitsMenu = new wxMenu(wxString(), 0);
    // These are check items and not radio items, so wxWidgets does not clear the others in the
    // group when one is chosen. Whatever handles a choice has to uncheck the previous item itself.
    AppendChoices(m_intensityUnitsMenu, 10274, app.m_intensityUnits);
    m_setupMenu->Append(10273, "Intensity Units", m_intensityUnitsMenu);
    m_dimensionUnitsMenu = new wxMenu(wxString(), 0);
    AppendChoices(m_dimensionUnitsMenu, 10278, app.m_dimensionUnits);
    m_setupMenu->Append(10277, "Dimension Units", m_dimensionUnitsMenu);
    m_resolutionUnitsMenu = new wxMenu(wxString(), 0);
    AppendChoices(m_resolutionUnitsMenu, 10285, app.m_resolutionUnits);
    m_setupMenu->Append(10284, "Resolution Units", m_resolutionUnitsMenu);
    m_gridSizeMenu = new wxMenu(wxString(), 0);
    AppendChoices(m_gridSizeMenu, 10290, app.m_gridSizes);
    m_setupMenu->Append(10289, "Grid Size", m_gridSizeMenu);
    m_gridColorMenu = new wxMenu(wxString(), 0);
    AppendChoices(m_gridColorMenu, 10296, app.m_gridColors);
    m_setupMenu->Append(10295, "Grid Color", m_gridColorMenu);
    m_setupMenu->AppendSeparator();
    m_setupMenu->AppendCheckItem(10300, "Start Window Max");
    m_setupMenu->AppendCheckItem(10301, "Start Window Panel");
    m_colorManagementMenu = new wxMenu(wxString(), 0);
    // "Apply" stands above the rendering intents but has a higher id. The intents start at 10303,
    // so four of them, up to 10306, fit below it.
    m_colorManagementMenu->AppendCheckItem(10307, "Apply");
    m_colorManagementMenu->AppendSeparator();
    AppendChoices(m_colorManagementMenu, 10303, app.m_renderingIntents);
    m_setupMenu->Append(10302, "Color Management", m_colorManagementMenu);
    m_setupMenu->AppendSeparator();
    m_setupMenu->Append(LXId::kFilesAndFolders, "Files + Folders");
    m_setupMenu->Append(10094, "File Info");
    m_setupMenu->AppendSeparator();

    auto* loadMenu = new wxMenu(wxString(), 0);
    const char* const loadLabels[] = {
        "All Preferences", "General Settings", "Capture Control", "N-Shot Table", "N-Light Sets",
        "Custom Metadata", "IPTC MetaData",    "Meter Range",     "Sharpen",      "Crop",
        "Measurement"};
    // The position in the label list decides the id, so "Crop" at index 9 is 10343. Reordering the
    // labels changes which command each one sends, and the bound 11 must match the length of the
    // list.
    for (int k = 0; k < 11; ++k)
        loadMenu->Append(10334 + k, loadLabels[k]);
    m_setupMenu->Append(10333, "Load Preferences", loadMenu);

    // The save ids do not follow the positions: "Capture Control" is 10327.
    auto* saveSetsMenu = new wxMenu(wxString(), 0);
    // Each label carries its own id because counting would go wrong: "Capture Control" is third,
    // and 10322 + 2 would give 10324, the id of "N-Shot Table".
    const struct {
        int id;
        const char* label;
    } saveItems[] = {{10322, "All Preferences"}, {10323, "General Settings"},
                     {10327, "Capture Control"}, {10324, "N-Shot Table"},
                     {10325, "N-Light Sets"},    {10326, "Custom Metadata"},
                     {10328, "IPTC MetaData"},   {10329, "Meter Range"},
                     {10330, "Sharpen"},         {10331, "Crop"},
                     {10332, "Measurement"}};
    for (const auto& item : saveItems)
        saveSetsMenu->Append(item.id, item.label);
    m_setupMenu->Append(10321, "Save Preferences", saveSetsMenu);

    auto* initMenu = new wxMenu(wxString(), 0);
    const char* const initLabels[] = {
        "All Preferences", "Options + Settings", "Capture Control", "N-Shot Table", "N-Light Sets",
        "Custom Metadata", "IPTC MetaData",      "Meter Range",     "Sharpen",      "Crop",
        "Measurement"};
    // Ids run from 10310 to 10320, directly below "Save Preferences" at 10321, so a twelfth entry
    // would not fit in this range.
    for (int k = 0; k < 11; ++k)
        initMenu->Append(10310 + k, initLabels[k]);
    m_setupMenu->Append(10309, "Init Preferences", initMenu);

    // Capture.
    m_captureMenu = new wxMenu(wxString(), 0);
    m_captureMenu->Append(10165, "Setup Capture Control");
    m_captureMenu->Append(10166, "Setup N-Shot Table");
    m_captureMenu->AppendCheckItem(10168, "Use N-Shot Table");
    m_captureMenu->AppendCheckItem(10167, "Monitor off during N-Shot");
    m_captureMenu->Append(10169, "Camera and Peripheral Devices Status");
    m_captureMenu->AppendSeparator();
    // The key is set off by spaces and not by a tab, so it is only part of the label and the menu
    // registers no accelerator for it. The same holds for the keys in brackets in the Overview
    // submenus.
    m_captureMenu->Append(10160, "Capture Dark                                D");
    m_captureMenu->Append(10161, "Capture Dark w/o release       Alt-D");
    m_captureMenu->Append(10162, "Capture Dynamic Signature");
    m_captureMenu->Append(10163, "Capture Flat Field Calibration Image");
    m_captureMenu->AppendSeparator();
    m_captureMenu->Append(10170, "Range Adjust");
    m_captureMenu->AppendSeparator();
    m_captureMenu->AppendCheckItem(10171, "Picture Developer > Capture");
    m_captureMenu->AppendCheckItem(10172, "Change Preset > Change Selected");
    m_captureMenu->AppendCheckItem(10173, "Change Preset > Change All");
    m_captureMenu->AppendSeparator();
    m_captureMenu->AppendCheckItem(10174, "Show Timer");

    // Thumbnails: the small ids carry the setting itself.
    m_thumbnailsMenu = new wxMenu(wxString(), 0);
    m_thumbnailsMenu->AppendCheckItem(LXId::kThumbsOnly, "Thumbs only (cycle) \tF10");
    m_thumbnailsMenu->AppendCheckItem(LXId::kThumbsAndOverview, "Thumbs+Overview (cycle)\tF10");
    m_thumbnailsMenu->AppendSeparator();
    m_thumbnailsMenu->AppendCheckItem(4, "Filenames under Thumbnails");
    m_thumbnailsMenu->AppendSeparator();
    auto* maxSizeMenu = new wxMenu(wxString(), 0);
    // The id is the pixel count: 256, 224, 192, 160 and 128. Each entry is disabled as it is made,
    // so the stored maximum is shown by its check mark but cannot be chosen.
    for (int size = 256; size >= 128; size -= 32) {
        maxSizeMenu->AppendCheckItem(size, wxString::Format("%d pixels", size));
        maxSizeMenu->Enable(size, false);
    }
    m_thumbnailsMenu->Append(1, "Maximum Size", maxSizeMenu);
    auto* displaySizeMenu = new wxMenu(wxString(), 0);
    for (int percent = 100; percent >= 10; percent -= 10)
        displaySizeMenu->AppendCheckItem(percent, wxString::Format("%3d%%", percent));
    m_thumbnailsMenu->Append(2, "Display Size", displaySizeMenu);
    auto* sidePanelMenu = new wxMenu(wxString(), 0);
    // The offset of 200 keeps these ids, 210 to 300, apart from the display sizes, 10 to 100, in
    // the same menu. They also miss the pixel sizes, which are not multiples of ten in this range.
    // A new maximum of 240 pixels would clash with 40% here.
    for (int percent = 100; percent >= 10; percent -= 10)
        sidePanelMenu->AppendCheckItem(percent + 200, wxString::Format("%3d%%", percent));
    m_thumbnailsMenu->Append(3, "Side Panel Size", sidePanelMenu);

    // Overview.
    m_overviewMenu = new wxMenu(wxString(), 0);
    m_overviewMenu->AppendCheckItem(10243, "Cycle Fullscreen/Overview\tF11");
    m_overviewMenu->AppendSeparator();
    // The submenu is kept in a member so that LXFrame::EnableSeparations can reach its items.
    // Their order follows the stored separation mode, counted from 0: mode 2 is 10247, the green
    // separation.
    m_separationsMenu = new wxMenu(wxString(), 0);
    m_separationsMenu->AppendCheckItem(10245, "Original   (Ctrl+~)");
    m_separationsMenu->AppendCheckItem(10246, "Red Separation (Ctrl+1)");
    m_separationsMenu->AppendCheckItem(10247, "Green Separation   (Ctrl+2)");
    m_separationsMenu->AppendCheckItem(10248, "Blue Separation    (Ctrl+3)");
    m_separationsMenu->AppendCheckItem(10249, "Luminance  (Ctrl+4)");
    m_overviewMenu->Append(10242, "Separations", m_separationsMenu);
    auto* zoomMenu = new wxMenu(wxString(), 0);
    zoomMenu->Append(10239, "Zoom up    (Z)     (+)  (Ctrl+Space+Click)");
    zoomMenu->Append(10240, "Zoom down  (Alt+Z) (-)  (Alt+Space+Click)");
    m_overviewMenu->Append(10238, "Zoom Options", zoomMenu);
    auto* rotateMenu = new wxMenu(wxString(), 0);
    rotateMenu->Append(10254, "Rotate 90 CW (Shift+1)");
    rotateMenu->Append(10255, "Rotate 90 CCW (Shift+2)");
    rotateMenu->Append(10256, "Rotate 180 (Shift+3)");
    m_overviewMenu->Append(10253, "Rotate", rotateMenu);
    m_overviewMenu->AppendSeparator();
    m_overviewMenu->AppendCheckItem(10251, "Display grid");
    m_overviewMenu->AppendCheckItem(10252, "Display cropping box");

    // Pictures.
    m_picturesMenu = new wxMenu(wxString(), 0);
    m_picturesMenu->Append(10037, "Open developed picture in new window");
    m_picturesMenu->AppendSeparator();
    m_picturesMenu->Append(10038, "Rename selected pictures");
    m_picturesMenu->Append(10039, "Renumber selected pictures");
    m_picturesMenu->Append(10040, "Assign balance to selected pictures");
    m_picturesMenu->AppendSeparator();
    m_picturesMenu->Append(10042, "Change Folder Properties");
    m_picturesMenu->Append(10043, "Change Develop Properties");
    m_picturesMenu->AppendSeparator();
    m_picturesMenu->Append(10044, "Develop selected pictures");
    m_picturesMenu->Append(10045, "Develop undeveloped pictures");
    m_picturesMenu->Append(10046, "Halt picture developing");
    m_picturesMenu->AppendSeparator();
    m_picturesMenu->Append(10048, "Flatten selected pictures");
    m_picturesMenu->Append(10049, "Develop Multispectral Color");
    m_picturesMenu->AppendSeparator();
    m_picturesMenu->Append(10047, "Convert zep to dng");
    m_picturesMenu->AppendSeparator();
    m_picturesMenu->Append(10050, "Delete selected pictures");
    m_picturesMenu->Append(10051, "Delete all pictures and reset");
    m_picturesMenu->AppendSeparator();
    m_picturesMenu->Append(10041, "Properties");

    // Tools.
    m_toolsMenu = new wxMenu(wxString(), 0);
    m_toolsMenu->Append(10060, "Setup Sharpen");
    m_toolsMenu->Append(LXId::kCropPanel, "Setup Crop/Size");
    m_toolsMenu->Append(10061, "Open L*A*B file for Measurement");
    m_toolsMenu->Append(10062, "Open DNG file for Measurement");

    // Help.
    m_helpMenu = new wxMenu(wxString(), 0);
    m_helpMenu->Append(LXId::kAbout, "&About");
    m_helpMenu->Append(10396, "Overview");

    m_menuBar = new wxMenuBar(0);
    m_menuBar->Append(m_fileMenu, "File");
    m_menuBar->Append(m_setupMenu, "Setup");
    m_menuBar->Append(m_captureMenu, "Capture");
    // An empty menu titled "|" serves as a divider, but it still takes up a position. The bar is
    // therefore numbered File 0, Setup 1, Capture 2, divider 3, Thumbnails 4, Overview 5, Pictures
    // 6, divider 7, Tools 8, Help 9. DisableStartMenus and EnableTopMenus use these numbers, so
    // adding or moving a menu means changing them too.
    m_menuBar->Append(new wxMenu(wxString(), 0), "|");
    m_menuBar->Append(m_thumbnailsMenu, "Thumbnails");
    m_menuBar->Append(m_overviewMenu, "Overview");
    m_menuBar->Append(m_picturesMenu, "Pictures");
    m_menuBar->Append(new wxMenu(wxString(), 0), "|");
    m_menuBar->Append(m_toolsMenu, "Tools");
    m_menuBar->Append(m_helpMenu, "Help");

    // Initial check marks; a stored value outside its group checks nothing.
    CheckIfPresent(m_thumbnailsMenu, app.m_thumbMaxSize, true);
    // The percentage is itself the id, so 50 marks "50%", while 55 matches no item and leaves the
    // group unmarked.
    CheckIfPresent(m_thumbnailsMenu, app.m_thumbDisplayPercent, true);
    CheckIfPresent(m_thumbnailsMenu, app.m_thumbSidePanelPercent + 200, true);
    CheckIfPresent(m_thumbnailsMenu, 4, app.m_filenamesUnderThumbs != 0);
    // The integer division sends an even size to the odd one below it: 4 gives 10263, which is
    // size 3. A stored 0 also gives 10262, because -1 / 2 is 0, so size 1 is marked.
    CheckIfPresent(m_sampleSizeMenu, 10262 + (app.m_sampleSize - 1) / 2, true);
    // The group's own submenu is searched, not the whole Setup menu. An index of 4 would give
    // 10278, which belongs to the dimension units, and this way it finds nothing.
    CheckIfPresent(m_intensityUnitsMenu, 10274 + app.m_intensityUnit, true);
    CheckIfPresent(m_dimensionUnitsMenu, 10278 + app.m_dimensionUnit, true);
    CheckIfPresent(m_resolutionUnitsMenu, 10285 + app.m_resolutionUnit, true);
    CheckIfPresent(m_gridSizeMenu, 10290 + app.m_gridSizeIndex, true);
    CheckIfPresent(m_gridColorMenu, 10296 + app.m_gridColorIndex, true);
    CheckIfPresent(m_setupMenu, 10300, app.m_startMaximized != 0);
    CheckIfPresent(m_setupMenu, 10301, app.m_startAsPanel != 0);
    CheckIfPresent(m_colorManagementMenu, 10307, app.m_colorManagementOn != 0);
    CheckIfPresent(m_colorManagementMenu, 10303 + app.m_renderingIntent, true);
    CheckIfPresent(m_separationsMenu, 10245 + app.m_separationMode, true);
    CheckIfPresent(m_captureMenu, 10168, app.m_useNShotTable != 0);
    CheckIfPresent(m_captureMenu, 10167, app.m_monitorOffDuringNShot != 0);
    CheckIfPresent(m_captureMenu, 10171, app.m_developerToCapture != 0);
    CheckIfPresent(m_captureMenu, 10172, app.m_presetChangeSelected != 0);
    CheckIfPresent(m_captureMenu, 10173, app.m_presetChangeAll != 0);
    CheckIfPresent(m_captureMenu, 10174, app.m_showTimer != 0);

    // wxWidgets allows EnableTop only on a bar that belongs to a frame, so this must come before
    // any call of DisableStartMenus or EnableTopMenus. From here on the frame owns the bar.
    SetMenuBar(m_menuBar);
}

// Grays single items in File, Setup and Capture, which can still be opened, and closes other menus
// as a whole. CreateMenuBar must have run: the item helper accepts a null menu, but the bar is
// used directly.
void LXFrame::DisableStartMenus()
{
    for (int id : {10017, 10096, 10099, 10103, 10095, 10105, 10106})
        EnableIfPresent(m_fileMenu, id, false);
    // Several of these ids, such as 10261 and 10321, are entries that open a submenu. Graying that
    // one entry shuts off the whole group without touching the items in it.
    for (int id : {10261, 10273, 10277, 10284, 10289, 10295, 10300, 10302, 10093, 10094, 10321, 10333, 10310})
        EnableIfPresent(m_setupMenu, id, false);
    for (int id : {10165, 10168, 10167, 10169, 10160, 10161, 10162, 10163, 10170, 10171, 10172, 10173, 10174})
        EnableIfPresent(m_captureMenu, id, false);
    // These positions are Thumbnails, Overview, Pictures and Tools. Numbers 3 and 7 are the
    // dividers, and Help at 9 stays open.
    for (int pos : {4, 5, 6, 8})
        m_menuBar->EnableTop(pos, false);
}

void LXFrame::EnableFileItems(bool enable)
{
    // Disabling always takes effect, but enabling is honoured only when the panel setting is off.
    // With m_startAsPanel at 1, a call with true still grays the three items. The setting is read
    // at each call, so a later change shows only after the next one.
    const bool v = enable && wxGetApp().m_startAsPanel == 0;
    EnableIfPresent(m_setupMenu, LXId::kFilesAndFolders, v);
    EnableIfPresent(m_fileMenu, 10095, v);
    EnableIfPresent(m_fileMenu, 10105, v);
}

// Works on the top level only. Items that were grayed by id stay gray when their menu is enabled
// again.
void LXFrame::EnableTopMenus(bool enable, bool keepThumbnails)
{
    const int count = static_cast<int>(m_menuBar->GetMenuCount());
    for (int pos = 0; pos < count; ++pos) {
        // Position 4 is Thumbnails. It is left as it is, not enabled: if DisableStartMenus closed
        // it earlier, it stays closed even when the other menus are enabled.
        if (pos == 4 && keepThumbnails)
            continue;
        m_menuBar->EnableTop(pos, enable);
    }
}

// The argument is ignored. The marks are worked out afresh from the current control panel and the
// application's view flags, so those must be set before the call.
void LXFrame::UpdateViewModeMenu(int)
{
    const LXApp& app = wxGetApp();
    if (m_folderTreeItem != nullptr)
        m_folderTreeItem->Check(m_controlPanel == LXId::kFolderTree);
    if (m_thumbnailsMenu == nullptr)
        return;
    // At most one of the two marks is set, because the overview flag decides between them. With
    // thumbnails 1 and overview 0 the first is checked; with overview on the second is, whatever
    // the thumbnail flag says; with both 0 neither is.
    m_thumbnailsMenu->Check(LXId::kThumbsOnly, app.m_thumbnailsShown != 0 && app.m_overviewShown == 0);
    m_thumbnailsMenu->Check(LXId::kThumbsAndOverview, app.m_overviewShown != 0);
}
