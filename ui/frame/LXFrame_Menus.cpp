// The menu bar of the main window and the operations that enable and check its items.
#include "engine/app/LXApp.h"
#include "ui/frame/LXFrame.h"
#include "engine/app/LXFrameIds.h"

namespace {

// Appends a run of check items with consecutive ids labelled from a list.
void AppendChoices(wxMenu* menu, int firstId, const wxArrayString& labels)
{
    // Label k gets the id firstId + k, so a position in the list and a menu id convert into each
    // other by plain addition. CreateMenuBar relies on this when it marks a stored index. The
    // order of the labels is therefore part of the contract, and a list must not grow into the ids
    // of the next group. An empty list leaves the menu empty.
    for (size_t k = 0; k < labels.size(); ++k)
        menu->AppendCheckItem(firstId + static_cast<int>(k), labels[k]);
}

// Checks an item of a menu (or its submenus) when the menu holds that id as a check item;
// nothing otherwise (a stored value outside its group).
void CheckIfPresent(wxMenu* menu, int id, bool check)
{
    // A null menu is accepted, so callers can pass a menu pointer without testing it first.
    if (menu == nullptr)
        return;
    // FindItem also searches submenus. That lets callers pass m_thumbnailsMenu for ids that sit in
    // its size submenus, whose pointers are not kept.
    wxMenuItem* item = menu->FindItem(id);
    // wxWidgets allows Check only on checkable items, so a plain item that happens to carry the id
    // is passed over.
    if (item != nullptr && item->IsCheckable())
        item->Check(check);
}

// The lookup comes first because wxMenu::Enable expects an id that the menu holds. FindItem and
// Enable both reach into submenus, so an entry of a nested menu can be switched through its
// top-level menu.
void EnableIfPresent(wxMenu* menu, int id, bool enable)
{
    if (menu != nullptr && menu->FindItem(id) != nullptr)
        menu->Enable(id, enable);
}

} // namespace

// Builds the menus one after another, joins them into the bar, sets the initial check marks and
// attaches the bar last. The label lists and settings of the application object must be filled
// before the call, since they supply both the choice items and the marks. Each submenu belongs to
// the menu it is appended to, the menus belong to the bar and the bar to the frame, so the menu
// members are plain references that must not be deleted.
void LXFrame::CreateMenuBar()
{
    const LXApp& app = wxGetApp();

    // File.
    m_fileMenu = new wxMenu(wxString(), 0);
    // The item pointer is kept because UpdateViewModeMenu sets this mark directly. The text after
    // the tab is read by wxWidgets as the accelerator, so F4 triggers the item.
    m_folderTreeItem = m_fileMenu->AppendCheckItem(LXId::kFolderTree, "Show Folder Tree\tF4");
    m_fileMenu->Append(LXId::kDefaultFolders, "Default Folders for Save/Move");
    // The item starts greyed out, and EnableFileItems does not touch it.
    m_fileMenu->Enable(LXId::kDefaultFolders, false);
    auto* saveMenu = new wxMenu(wxString(), 0);
    saveMenu->Append(LXId::kSaveToFolder, "to Folder");
    saveMenu->Enable(LXId::kSaveToFolder, false);
    saveMenu->Append(LXId::kSaveToDefaultFolder, "to Default Folder");
    saveMenu->Enable(LXId::kSaveToDefaultFolder, false);
    // The submenu entry has an id of its own, so the whole submenu can be greyed with one call, as
    // the next line does. Its two entries are disabled separately as well, so enabling the parent
    // alone does not make them usable.
    m_fileMenu->Append(LXId::kSaveSelectedFiles, "Save Selected Files", saveMenu);
    m_fileMenu->Enable(LXId::kSaveSelectedFiles, false);
    auto* moveMenu = new wxMenu(wxString(), 0);
    moveMenu->Append(LXId::kMoveToFolder, "to Folder");
    moveMenu->Enable(LXId::kMoveToFolder, false);
    moveMenu->Append(LXId::kMoveToDefaultFolder, "to Default Folder");
    moveMenu->Enable(LXId::kMoveToDefaultFolder, false);
    m_fileMenu->Append(LXId::kMoveSelectedFiles, "Move Selected Files", moveMenu);
    m_fileMenu->Enable(LXId::kMoveSelectedFiles, false);
    m_fileMenu->AppendSeparator();
    m_fileMenu->Append(LXId::kRecentFolders, "Recent Folders");
    m_fileMenu->Append(LXId::kFileProperties, "File Properties");
    m_fileMenu->AppendSeparator();
    m_fileMenu->Append(LXId::kEmptyRecycle, "Empty DEVevudor");
    m_fileMenu->AppendSeparator();
    m_fileMenu->Append(LXId::kQuit, "E&xit\tAlt-X");

    // Setup.
    m_setupMenu = new wxMenu(wxString(), 0);
    m_sampleSizeMenu = new wxMenu(wxString(), 0);
    // Only odd sizes from 1 to 21 are offered, eleven items in all. Halving packs them into
    // consecutive ids: size 1 gets offset 0, size 5 gets (5 - 1) / 2 = 2 and size 21 gets 10. The
    // initial mark below uses the same formula, so the two must change together.
    for (int size = 1; size <= 21; size += 2)
        m_sampleSizeMenu->AppendCheckItem(LXId::kSampleSizeFirst + (size - 1) / 2, wxString::Format("%d", size));
    m_setupMenu->Append(LXId::kSampleSize, "Sample Size", m_sampleSizeMenu);
    m_intensityUnitsMenu = new wxMenu(wxString(), 0);
    // The labels come from the application object, and the stored unit is an index into that same
    // list.
    AppendChoices(m_intensityUnitsMenu, LXId::kIntensityUnitFirst, app.m_intensityUnits);
    m_setupMenu->Append(LXId::kIntensityUnits, "Intensity Units", m_intensityUnitsMenu);
    m_dimensionUnitsMenu = new wxMenu(wxString(), 0);
    AppendChoices(m_dimensionUnitsMenu, LXId::kDimensionUnitFirst, app.m_dimensionUnits);
    m_setupMenu->Append(LXId::kDimensionUnits, "Dimension Units", m_dimensionUnitsMenu);
    m_resolutionUnitsMenu = new wxMenu(wxString(), 0);
    AppendChoices(m_resolutionUnitsMenu, LXId::kResolutionUnitFirst, app.m_resolutionUnits);
    m_setupMenu->Append(LXId::kResolutionUnits, "Resolution Units", m_resolutionUnitsMenu);
    m_gridSizeMenu = new wxMenu(wxString(), 0);
    AppendChoices(m_gridSizeMenu, LXId::kGridSizeFirst, app.m_gridSizes);
    m_setupMenu->Append(LXId::kGridSize, "Grid Size", m_gridSizeMenu);
    m_gridColorMenu = new wxMenu(wxString(), 0);
    AppendChoices(m_gridColorMenu, LXId::kGridColorFirst, app.m_gridColors);
    m_setupMenu->Append(LXId::kGridColor, "Grid Color", m_gridColorMenu);
    m_setupMenu->AppendSeparator();
    m_setupMenu->AppendCheckItem(LXId::kStartWindowMax, "Start Window Max");
    m_setupMenu->AppendCheckItem(LXId::kStartWindowPanel, "Start Window Panel");
    m_colorManagementMenu = new wxMenu(wxString(), 0);
    // Apply is an independent on/off item. It shares the menu with the rendering intents but is
    // not one of the choices.
    m_colorManagementMenu->AppendCheckItem(LXId::kColorManagementApply, "Apply");
    m_colorManagementMenu->AppendSeparator();
    AppendChoices(m_colorManagementMenu, LXId::kRenderingIntentFirst, app.m_renderingIntents);
    m_setupMenu->Append(LXId::kColorManagement, "Color Management", m_colorManagementMenu);
    m_setupMenu->AppendSeparator();
    m_setupMenu->Append(LXId::kFilesAndFolders, "Files + Folders");
    m_setupMenu->Append(LXId::kFileInfo, "File Info");
    m_setupMenu->AppendSeparator();

    auto* loadMenu = new wxMenu(wxString(), 0);
    // The position of a label decides its id here, so the order must match the load ids. "Capture
    // Control" at position 2 and "Sharpen" at position 8 are six apart, just as 10336 and 10342
    // are in the table that the load command searches.
    const char* const loadLabels[] = {
        "All Preferences", "General Settings", "Capture Control", "N-Shot Table", "N-Light Sets",
        "Custom Metadata", "IPTC MetaData",    "Meter Range",     "Sharpen",      "Crop",
        "Measurement"};
    // The count must equal the number of labels: a smaller one drops items, a larger one reads
    // past the array.
    for (int k = 0; k < 11; ++k)
        loadMenu->Append(LXId::kLoadAllPreferences + k, loadLabels[k]);
    m_setupMenu->Append(LXId::kLoadPreferences, "Load Preferences", loadMenu);

    // The save ids do not follow the positions: "Capture Control" is 10327.
    auto* saveSetsMenu = new wxMenu(wxString(), 0);
    // Each label carries its id explicitly, so the order here affects only the display.
    // OnSavePreferences finds the file by id, not by position.
    const struct {
        int id;
        const char* label;
    } saveItems[] = {{LXId::kSaveAllPreferences, "All Preferences"}, {LXId::kSaveGeneralSettings, "General Settings"},
                     {LXId::kSaveCaptureControl, "Capture Control"}, {LXId::kSaveNShotTable, "N-Shot Table"},
                     {LXId::kSaveNLightSets, "N-Light Sets"},    {LXId::kSaveCustomMetadata, "Custom Metadata"},
                     {LXId::kSaveIptcMetadata, "IPTC MetaData"},   {LXId::kSaveMeterRange, "Meter Range"},
                     {LXId::kSaveSharpen, "Sharpen"},         {LXId::kSaveCrop, "Crop"},
                     {LXId::kSaveMeasurement, "Measurement"}};
    for (const auto& item : saveItems)
        saveSetsMenu->Append(item.id, item.label);
    m_setupMenu->Append(LXId::kSavePreferences, "Save Preferences", saveSetsMenu);

    auto* initMenu = new wxMenu(wxString(), 0);
    // Again the position gives the id: "Capture Control" at 2 and "Sharpen" at 8 match 10312 and
    // 10318 in the command table. "Options + Settings" stands for the same file that the load and
    // save menus call "General Settings".
    const char* const initLabels[] = {
        "All Preferences", "Options + Settings", "Capture Control", "N-Shot Table", "N-Light Sets",
        "Custom Metadata", "IPTC MetaData",      "Meter Range",     "Sharpen",      "Crop",
        "Measurement"};
    for (int k = 0; k < 11; ++k)
        initMenu->Append(LXId::kInitAllPreferences + k, initLabels[k]);
    m_setupMenu->Append(LXId::kInitPreferences, "Init Preferences", initMenu);

    // Capture.
    m_captureMenu = new wxMenu(wxString(), 0);
    m_captureMenu->Append(LXId::kSetupCaptureControl, "Setup Capture Control");
    m_captureMenu->Append(LXId::kSetupNShotTable, "Setup N-Shot Table");
    m_captureMenu->AppendCheckItem(LXId::kUseNShotTable, "Use N-Shot Table");
    m_captureMenu->AppendCheckItem(LXId::kMonitorOffDuringNShot, "Monitor off during N-Shot");
    m_captureMenu->Append(LXId::kDevicesStatus, "Camera and Peripheral Devices Status");
    m_captureMenu->AppendSeparator();
    // The key name is set off with spaces, not a tab, so it is only part of the label and the menu
    // registers no accelerator for it.
    m_captureMenu->Append(LXId::kCaptureDark, "Capture Dark                                D");
    m_captureMenu->Append(LXId::kCaptureDarkNoRelease, "Capture Dark w/o release       Alt-D");
    m_captureMenu->Append(LXId::kCaptureDynamicSignature, "Capture Dynamic Signature");
    m_captureMenu->Append(LXId::kCaptureFlatField, "Capture Flat Field Calibration Image");
    m_captureMenu->AppendSeparator();
    m_captureMenu->Append(LXId::kRangeAdjust, "Range Adjust");
    m_captureMenu->AppendSeparator();
    m_captureMenu->AppendCheckItem(LXId::kDeveloperToCapture, "Picture Developer > Capture");
    m_captureMenu->AppendCheckItem(LXId::kPresetChangeSelected, "Change Preset > Change Selected");
    m_captureMenu->AppendCheckItem(LXId::kPresetChangeAll, "Change Preset > Change All");
    m_captureMenu->AppendSeparator();
    m_captureMenu->AppendCheckItem(LXId::kShowTimer, "Show Timer");

    // Thumbnails: the small ids carry the setting itself.
    m_thumbnailsMenu = new wxMenu(wxString(), 0);
    // This item and the next get no mark while the menu is built; UpdateViewModeMenu sets both
    // from the current view.
    m_thumbnailsMenu->AppendCheckItem(LXId::kThumbsOnly, "Thumbs only (cycle) \tF10");
    m_thumbnailsMenu->AppendCheckItem(LXId::kThumbsAndOverview, "Thumbs+Overview (cycle)\tF10");
    m_thumbnailsMenu->AppendSeparator();
    m_thumbnailsMenu->AppendCheckItem(LXId::kFilenamesUnderThumbs, "Filenames under Thumbnails");
    m_thumbnailsMenu->AppendSeparator();
    auto* maxSizeMenu = new wxMenu(wxString(), 0);
    // Counts down in steps of 32, giving 256, 224, 192, 160 and 128.
    for (int size = 256; size >= 128; size -= 32) {
        maxSizeMenu->AppendCheckItem(LXId::ThumbMaxSize(size), wxString::Format("%d pixels", size));
        // A disabled item can still show a check mark, so the size in use stays visible although
        // it cannot be chosen here.
        maxSizeMenu->Enable(LXId::ThumbMaxSize(size), false);
    }
    m_thumbnailsMenu->Append(LXId::kMaximumSizeMenu, "Maximum Size", maxSizeMenu);
    auto* displaySizeMenu = new wxMenu(wxString(), 0);
    // Ten items from 100 down to 10. The width of 3 pads the smaller numbers, so 90 becomes "
    // 90%".
    for (int percent = 100; percent >= 10; percent -= 10)
        displaySizeMenu->AppendCheckItem(LXId::ThumbDisplaySize(percent), wxString::Format("%3d%%", percent));
    m_thumbnailsMenu->Append(LXId::kDisplaySizeMenu, "Display Size", displaySizeMenu);
    auto* sidePanelMenu = new wxMenu(wxString(), 0);
    // The same percentages as in the display size menu, but with ids from a separate function. The
    // two ranges must stay apart, because the marks are set by searching the whole Thumbnails menu
    // for an id.
    for (int percent = 100; percent >= 10; percent -= 10)
        sidePanelMenu->AppendCheckItem(LXId::ThumbSidePanelSize(percent), wxString::Format("%3d%%", percent));
    m_thumbnailsMenu->Append(LXId::kSidePanelSizeMenu, "Side Panel Size", sidePanelMenu);

    // Overview.
    m_overviewMenu = new wxMenu(wxString(), 0);
    m_overviewMenu->AppendCheckItem(LXId::kCycleFullscreenOverview, "Cycle Fullscreen/Overview\tF11");
    m_overviewMenu->AppendSeparator();
    m_separationsMenu = new wxMenu(wxString(), 0);
    // The separation ids must follow kSeparationOriginal in the order of the mode values, because
    // the initial mark is looked up as kSeparationOriginal + m_separationMode.
    m_separationsMenu->AppendCheckItem(LXId::kSeparationOriginal, "Original   (Ctrl+~)");
    m_separationsMenu->AppendCheckItem(LXId::kSeparationRed, "Red Separation (Ctrl+1)");
    m_separationsMenu->AppendCheckItem(LXId::kSeparationGreen, "Green Separation   (Ctrl+2)");
    m_separationsMenu->AppendCheckItem(LXId::kSeparationBlue, "Blue Separation    (Ctrl+3)");
    m_separationsMenu->AppendCheckItem(LXId::kSeparationLuminance, "Luminance  (Ctrl+4)");
    m_overviewMenu->Append(LXId::kSeparations, "Separations", m_separationsMenu);
    auto* zoomMenu = new wxMenu(wxString(), 0);
    zoomMenu->Append(LXId::kZoomUp, "Zoom up    (Z)     (+)  (Ctrl+Space+Click)");
    zoomMenu->Append(LXId::kZoomDown, "Zoom down  (Alt+Z) (-)  (Alt+Space+Click) (Ctrl+Alt+Space+Click)");
    m_overviewMenu->Append(LXId::kZoomOptions, "Zoom Options", zoomMenu);
    auto* rotateMenu = new wxMenu(wxString(), 0);
    rotateMenu->Append(LXId::kRotate90Cw, "Rotate 90 CW (Shift+1)");
    rotateMenu->Append(LXId::kRotate90Ccw, "Rotate 90 CCW (Shift+2)");
    rotateMenu->Append(LXId::kRotate180, "Rotate 180 (Shift+3)");
    m_overviewMenu->Append(LXId::kRotate, "Rotate", rotateMenu);
    m_overviewMenu->AppendSeparator();
    m_overviewMenu->AppendCheckItem(LXId::kDisplayGrid, "Display grid");
    m_overviewMenu->AppendCheckItem(LXId::kDisplayCroppingBox, "Display cropping box");

    // Pictures.
    m_picturesMenu = new wxMenu(wxString(), 0);
    m_picturesMenu->Append(LXId::kOpenDevelopedPicture, "Open developed picture in new window");
    m_picturesMenu->AppendSeparator();
    m_picturesMenu->Append(LXId::kRenamePictures, "Rename selected pictures");
    m_picturesMenu->Append(LXId::kRenumberPictures, "Renumber selected pictures");
    m_picturesMenu->Append(LXId::kAssignBalance, "Assign balance to selected pictures");
    m_picturesMenu->AppendSeparator();
    m_picturesMenu->Append(LXId::kChangeFolderProperties, "Change Folder Properties");
    m_picturesMenu->Append(LXId::kChangeDevelopProperties, "Change Develop Properties");
    m_picturesMenu->AppendSeparator();
    m_picturesMenu->Append(LXId::kDevelopSelectedPictures, "Develop selected pictures");
    m_picturesMenu->Append(LXId::kDevelopUndevelopedPictures, "Develop undeveloped pictures");
    m_picturesMenu->Append(LXId::kHaltPictureDeveloping, "Halt picture developing");
    m_picturesMenu->AppendSeparator();
    m_picturesMenu->Append(LXId::kFlattenSelectedPictures, "Flatten selected pictures");
    m_picturesMenu->Append(LXId::kDevelopMultispectralColor, "Develop Multispectral Color");
    m_picturesMenu->AppendSeparator();
    m_picturesMenu->Append(LXId::kConvertZepToDng, "Convert zep to dng");
    m_picturesMenu->AppendSeparator();
    m_picturesMenu->Append(LXId::kDeleteSelectedPictures, "Delete selected pictures");
    m_picturesMenu->Append(LXId::kDeleteAllPictures, "Delete all pictures and reset");
    m_picturesMenu->AppendSeparator();
    m_picturesMenu->Append(LXId::kPictureProperties, "Properties");

    // Tools.
    m_toolsMenu = new wxMenu(wxString(), 0);
    m_toolsMenu->Append(LXId::kSetupSharpen, "Setup Sharpen");
    m_toolsMenu->Append(LXId::kCropPanel, "Setup Crop/Size");
    m_toolsMenu->Append(LXId::kOpenLabMeasurement, "Open L*A*B file for Measurement");
    m_toolsMenu->Append(LXId::kOpenDngMeasurement, "Open DNG file for Measurement");

    // Help.
    m_helpMenu = new wxMenu(wxString(), 0);
    m_helpMenu->Append(LXId::kAbout, "&About");
    m_helpMenu->Append(LXId::kHelpOverview, "Overview");

    // The order of the appends fixes the positions used elsewhere: File 0, Setup 1, Capture 2,
    // Thumbnails 4, Overview 5, Pictures 6, Tools 8 and Help 9. DisableStartMenus and
    // EnableTopMenus address menus by these numbers, so inserting or moving a menu means adjusting
    // them too.
    m_menuBar = new wxMenuBar(0);
    m_menuBar->Append(m_fileMenu, "File");
    m_menuBar->Append(m_setupMenu, "Setup");
    m_menuBar->Append(m_captureMenu, "Capture");
    // An empty menu serves as a visual divider. It still occupies a position, 3 here and 7 for the
    // second one.
    m_menuBar->Append(new wxMenu(wxString(), 0), "|");
    m_menuBar->Append(m_thumbnailsMenu, "Thumbnails");
    m_menuBar->Append(m_overviewMenu, "Overview");
    m_menuBar->Append(m_picturesMenu, "Pictures");
    m_menuBar->Append(new wxMenu(wxString(), 0), "|");
    m_menuBar->Append(m_toolsMenu, "Tools");
    m_menuBar->Append(m_helpMenu, "Help");

    // Initial check marks; a stored value outside its group checks nothing.
    CheckIfPresent(m_thumbnailsMenu, LXId::ThumbMaxSize(app.m_thumbMaxSize), true);
    // The id is formed by the same function that created the item, so a percentage that is not a
    // multiple of ten in the offered range has no item made for it.
    CheckIfPresent(m_thumbnailsMenu, LXId::ThumbDisplaySize(app.m_thumbDisplayPercent), true);
    CheckIfPresent(m_thumbnailsMenu, LXId::ThumbSidePanelSize(app.m_thumbSidePanelPercent), true);
    CheckIfPresent(m_thumbnailsMenu, LXId::kFilenamesUnderThumbs, app.m_filenamesUnderThumbs != 0);
    // Inverse of the id formula above: a stored size of 5 gives offset 2, which is the item
    // labelled 5.
    CheckIfPresent(m_sampleSizeMenu, LXId::kSampleSizeFirst + (app.m_sampleSize - 1) / 2, true);
    // The stored value is a zero-based index, so 2 marks the third label of the list.
    CheckIfPresent(m_intensityUnitsMenu, LXId::kIntensityUnitFirst + app.m_intensityUnit, true);
    CheckIfPresent(m_dimensionUnitsMenu, LXId::kDimensionUnitFirst + app.m_dimensionUnit, true);
    CheckIfPresent(m_resolutionUnitsMenu, LXId::kResolutionUnitFirst + app.m_resolutionUnit, true);
    CheckIfPresent(m_gridSizeMenu, LXId::kGridSizeFirst + app.m_gridSizeIndex, true);
    CheckIfPresent(m_gridColorMenu, LXId::kGridColorFirst + app.m_gridColorIndex, true);
    CheckIfPresent(m_setupMenu, LXId::kStartWindowMax, app.m_startMaximized != 0);
    CheckIfPresent(m_setupMenu, LXId::kStartWindowPanel, app.m_startAsPanel != 0);
    CheckIfPresent(m_colorManagementMenu, LXId::kColorManagementApply, app.m_colorManagementOn != 0);
    // The intent is marked whether or not Apply is on, so the choice remains visible while color
    // management is off.
    CheckIfPresent(m_colorManagementMenu, LXId::kRenderingIntentFirst + app.m_renderingIntent, true);
    CheckIfPresent(m_separationsMenu, LXId::kSeparationOriginal + app.m_separationMode, true);
    CheckIfPresent(m_captureMenu, LXId::kUseNShotTable, app.m_useNShotTable != 0);
    CheckIfPresent(m_captureMenu, LXId::kMonitorOffDuringNShot, app.m_monitorOffDuringNShot != 0);
    CheckIfPresent(m_captureMenu, LXId::kDeveloperToCapture, app.m_developerToCapture != 0);
    CheckIfPresent(m_captureMenu, LXId::kPresetChangeSelected, app.m_presetChangeSelected != 0);
    CheckIfPresent(m_captureMenu, LXId::kPresetChangeAll, app.m_presetChangeAll != 0);
    CheckIfPresent(m_captureMenu, LXId::kShowTimer, app.m_showTimer != 0);

    // Attached only after the marks are set, so the bar first appears in its final state. The
    // frame owns it from here on.
    SetMenuBar(m_menuBar);
}

// Reduces the menus to what is usable at the start. File, Setup and Capture stay open with single
// items greyed, while other menus are disabled as a whole. CreateMenuBar must have run before,
// because m_menuBar is used without a null test.
void LXFrame::DisableStartMenus()
{
    // Exit is not in the list, so the program can still be left through the menu.
    for (int id : {LXId::kFolderTree, LXId::kDefaultFolders, LXId::kSaveSelectedFiles, LXId::kMoveSelectedFiles, LXId::kRecentFolders, LXId::kFileProperties, LXId::kEmptyRecycle})
        EnableIfPresent(m_fileMenu, id, false);
    // kInitAllPreferences sits inside the Init Preferences submenu and is reached by the nested
    // search. The submenu itself is not disabled, so the entries for single files remain
    // available.
    for (int id : {LXId::kSampleSize, LXId::kIntensityUnits, LXId::kDimensionUnits, LXId::kResolutionUnits, LXId::kGridSize, LXId::kGridColor, LXId::kStartWindowMax, LXId::kColorManagement, LXId::kFilesAndFolders, LXId::kFileInfo, LXId::kSavePreferences, LXId::kLoadPreferences, LXId::kInitAllPreferences})
        EnableIfPresent(m_setupMenu, id, false);
    for (int id : {LXId::kSetupCaptureControl, LXId::kUseNShotTable, LXId::kMonitorOffDuringNShot, LXId::kDevicesStatus, LXId::kCaptureDark, LXId::kCaptureDarkNoRelease, LXId::kCaptureDynamicSignature, LXId::kCaptureFlatField, LXId::kRangeAdjust, LXId::kDeveloperToCapture, LXId::kPresetChangeSelected, LXId::kPresetChangeAll, LXId::kShowTimer})
        EnableIfPresent(m_captureMenu, id, false);
    // These are positions in the bar, not ids: Thumbnails, Overview, Pictures and Tools. Help at 9
    // stays enabled.
    for (int pos : {4, 5, 6, 8})
        m_menuBar->EnableTop(pos, false);
}

// Switches three items that live in two different menus together, so they cannot get out of step.
void LXFrame::EnableFileItems(bool enable)
{
    // The panel setting overrides the request: with m_startAsPanel at 1, even a call with true
    // disables the items. With it at 0, the argument decides.
    const bool v = enable && wxGetApp().m_startAsPanel == 0;
    EnableIfPresent(m_setupMenu, LXId::kFilesAndFolders, v);
    EnableIfPresent(m_fileMenu, LXId::kRecentFolders, v);
    EnableIfPresent(m_fileMenu, LXId::kFileProperties, v);
}

// Works on the titles in the bar only. Items that were greyed one by one, as in DisableStartMenus,
// keep that state when their menu is enabled again.
void LXFrame::EnableTopMenus(bool enable, bool keepThumbnails)
{
    // The count comes from the bar itself and includes the two divider menus, which are switched
    // along with the rest.
    const int count = static_cast<int>(m_menuBar->GetMenuCount());
    for (int pos = 0; pos < count; ++pos) {
        // Position 4 is Thumbnails. Skipping it leaves its state as it was; a menu that is already
        // disabled is not turned on by keepThumbnails.
        if (pos == 4 && keepThumbnails)
            continue;
        m_menuBar->EnableTop(pos, enable);
    }
}

// The argument is ignored. The marks are derived from the current panel and the view flags, so
// those must be updated before this is called.
void LXFrame::UpdateViewModeMenu(int)
{
    const LXApp& app = wxGetApp();
    // The mark follows whichever control panel is current, which also corrects the toggle
    // wxWidgets makes by itself when a check item is clicked.
    if (m_folderTreeItem != nullptr)
        m_folderTreeItem->Check(m_controlPanel == LXId::kFolderTree);
    if (m_thumbnailsMenu == nullptr)
        return;
    // At most one of the two marks is set. Thumbnails shown without the overview marks the first
    // item, a shown overview marks the second whatever the thumbnail flag says, and with both
    // flags at 0 neither is marked.
    m_thumbnailsMenu->Check(LXId::kThumbsOnly, app.m_thumbnailsShown != 0 && app.m_overviewShown == 0);
    m_thumbnailsMenu->Check(LXId::kThumbsAndOverview, app.m_overviewShown != 0);
}
