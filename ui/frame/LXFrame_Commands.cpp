// The main window's own commands: the option items, the view commands, picture windows, the
// serial lens programming, the stopwatch tick, the picture display, and the update-UI rules of
// the Capture, Pictures, Tools and Overview menus.
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/splash.h>
#include <wx/utils.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXFrameIds.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/capture/LXCaptureSession.h"
#include "ground/records/LXDates.h"
#include "engine/app/LXLogs.h"
#include "engine/batch/LXBatchJob.h"
#include "engine/capture/LXCameraGlue.h"
#include "ui/dialogs/lxUpdateDialog.h"
#include "formats/files/LXFile.h"
#include "ui/frame/LXFrame.h"
#include "ui/tools/LXImageCrop.h"
#include "ui/frame/LXHandlerTrace.h"
#include "ui/frame/LXHorzZeph.h"
#include "ui/frame/lxHorizWindow.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"
#include "formats/processing/LXlutBlock.h"
#include "ui/viewer/lxSideWindow.h"
#include "ui/viewer/lxViewWindow.h"

namespace {

constexpr int kCropPanel = LXId::kCropPanel;
// These two ids double as values of m_pictureWindowList.m_mode, where they are stored as 16-bit
// integers, so they have to fit that width for the later comparisons with m_mode to hold.
constexpr int kSharpenSetup = LXId::kSharpenTool;
constexpr int kMeasurementMode = LXId::kMeasurePanel;

// A picture window that does not open gives the Tools menu back (the list no longer waits for a
// window of its mode) and, with a reason, tells the user why.
void PictureWindowNotOpened(const wxString& why)
{
    LXApp& app = wxGetApp();
    auto& list = app.m_pictureWindowList;
    // Mode 0 matters most here: NoToolPanel reports a tool in use for as long as m_mode is the
    // sharpen setup, which keeps the Capture and Tools items disabled.
    list.m_mode = 0;
    list.m_count = 0;
    list.m_indices.clear();
    // While this flag is set, OnOpenPictureWindow and OnPictureWindow both return early, so a
    // window that failed to open must clear it or no later request gets through.
    app.m_openWindowsAfterDevelop = 0;
    if (!why.empty())
        LXMessageBox(why, "Picture Window", wxOK | wxICON_INFORMATION | wxCENTRE);
}

// The listed pictures at their positions of now: a develop that the request started (or any other
// change of the open pictures meanwhile) may have moved them. A picture no longer open leaves the
// list.
void FindListedPicturesAgain(LXApp& app)
{
    // Indices and paths are parallel lists, where entry k of one belongs to entry k of the other.
    // If their lengths differ they cannot be paired, and the list stays as it is.
    auto& list = app.m_pictureWindowList;
    if (list.m_paths.size() != list.m_indices.size())
        return;
    std::vector<std::int16_t> indices;
    std::vector<std::string> paths;
    for (std::size_t k = 0; k < list.m_paths.size(); ++k) {
        // The path identifies the picture across changes of the list; the stored index is only its
        // position at the time of the request.
        const std::int32_t at = app.FindPicture(list.m_paths[k]);
        if (at < 0)
            continue;
        indices.push_back(static_cast<std::int16_t>(at));
        paths.push_back(list.m_paths[k]);
    }
    // m_count says how many of the listed pictures are to open and may be smaller than the list.
    // With three listed, m_count 1 and the first one closed, two remain and min(1, 2) stays 1, so
    // the second listed picture moves up and opens. With none left it becomes 0, which
    // OnPictureWindow handles in a branch of its own. A negative count is taken as 0.
    const std::size_t count = list.m_count > 0 ? static_cast<std::size_t>(list.m_count) : 0;
    list.m_count = static_cast<std::int16_t>(std::min(count, indices.size()));
    list.m_indices = std::move(indices);
    list.m_paths = std::move(paths);
}

// Whether a listed picture has its developed picture on the disk.
bool HasDevelopedFile(const LXpicture& picture)
{
    // The path comes from the picture's header and may name a file that has since been deleted or
    // moved, so a filled-in path is not enough and the disk is asked too.
    const wxString developed = LXLoadNarrow(picture.m_header.m_fileSettings.processedPath);
    return !developed.empty() && wxFileName::FileExists(developed);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// State tests of the update-UI rules

bool LXFrame::IsIdle() const
{
    // The update rules of the Capture and Tools menus combine this with NoToolPanel. One running
    // activity is enough to make the window busy: live preview or its stopping, an n-shot run,
    // range, meter box, balance pick, contact run, or a locked picture list.
    const LXApp& app = wxGetApp();
    return !app.m_livePreview && !app.m_liveStopping && !LXSession().runState.nshotActive && !app.m_rangeOn &&
           !app.m_meterBox && !app.m_balancePick && !app.m_contactRunning && !app.m_pictureListLocked;
}

// Covers the tools that occupy the window without counting as an activity in IsIdle. Of the
// picture window modes only the sharpen setup blocks here; the measurement mode does not.
bool LXFrame::NoToolPanel() const
{
    const LXApp& app = wxGetApp();
    return m_shownPanel != kCropPanel && m_shownPanel != LXId::kRangePanel && app.m_cropShown == 0 &&
           app.m_pictureWindowList.m_mode != kSharpenSetup;
}

// ---------------------------------------------------------------------------------------------
// Options

void LXFrame::OnOption(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnOption", event);
    LXApp& app = wxGetApp();
    const int id = event.GetId();
    // The clicked item carries its own new mark; the item of the old choice loses its mark.
    auto move = [](wxMenu* menu, int oldId, int newId) {
        // Moves the mark within a group of items of which one is chosen. FindItem comes before
        // each Check because wxMenu rejects an id it does not hold. When the chosen item is
        // clicked again, old and new ids are equal: nothing is unmarked, and the last step sets
        // the mark that the click may have toggled off.
        if (menu == nullptr)
            return;
        if (oldId != newId && menu->FindItem(oldId) != nullptr)
            menu->Check(oldId, false);
        if (menu->FindItem(newId) != nullptr)
            menu->Check(newId, true);
    };
    const bool checked = event.IsChecked();
    if (id >= LXId::kSampleSizeFirst && id <= LXId::kSampleSizeLast) {
        // Sample sizes are odd, item k standing for 2k + 1 pixels: items 0, 1 and 2 give 1, 3 and
        // 5, and back again size 5 gives (5 - 1) / 2 = 2. A stored size below zero would lead to
        // an id before the first item, so it is raised to the first.
        int old = LXId::kSampleSizeFirst + (app.m_sampleSize - 1) / 2;
        if (old < LXId::kSampleSizeFirst)
            old = LXId::kSampleSizeFirst;
        app.m_sampleSize = static_cast<std::int16_t>(2 * (id - LXId::kSampleSizeFirst) + 1);
        if (m_sampleSizeMenu != nullptr && old != id && m_sampleSizeMenu->FindItem(old) != nullptr)
            m_sampleSizeMenu->Check(old, false);
    } else if (id >= LXId::kIntensityUnitFirst && id <= LXId::kIntensityUnitLast) {
        // The old item's id is worked out from the current setting, so the mark has to move before
        // the setting is overwritten. The branches below keep the same order.
        move(m_intensityUnitsMenu, LXId::kIntensityUnitFirst + app.m_intensityUnit, id);
        app.m_intensityUnit = static_cast<std::int16_t>(id - LXId::kIntensityUnitFirst);
        RefreshPanes();
    } else if ((id >= LXId::kDimensionUnitFirst && id <= LXId::kDimensionUnitLast) || (id >= LXId::kResolutionUnitFirst && id <= LXId::kResolutionUnitLast)) {
        // The outer condition has already limited the id to the two unit ranges. This single
        // comparison separates them only while the resolution ids lie above the dimension ids.
        if (id <= LXId::kDimensionUnitLast) {
            move(m_dimensionUnitsMenu, LXId::kDimensionUnitFirst + app.m_dimensionUnit, id);
            app.m_dimensionUnit = static_cast<std::int16_t>(id - LXId::kDimensionUnitFirst);
        } else {
            move(m_resolutionUnitsMenu, LXId::kResolutionUnitFirst + app.m_resolutionUnit, id);
            app.m_resolutionUnit = static_cast<std::int16_t>(id - LXId::kResolutionUnitFirst);
        }
        // A crop panel that is already open gets its controls filled again after the change of
        // unit. The cast gives null when there is no panel or the window is of another class, and
        // then nothing happens.
        if (m_horizWindow != nullptr)
            if (auto* crop = dynamic_cast<LXImageCrop*>(m_horizWindow->m_cropPanel))
                crop->FillControls();
    } else if (id >= LXId::kGridSizeFirst && id <= LXId::kGridSizeLast) {
        move(m_gridSizeMenu, LXId::kGridSizeFirst + app.m_gridSizeIndex, id);
        app.m_gridSizeIndex = static_cast<std::int16_t>(id - LXId::kGridSizeFirst);
        RefreshPanes();
    } else if (id >= LXId::kGridColorFirst && id <= LXId::kGridColorLast) {
        move(m_gridColorMenu, LXId::kGridColorFirst + app.m_gridColorIndex, id);
        app.m_gridColorIndex = static_cast<std::int16_t>(id - LXId::kGridColorFirst);
        RefreshPanes();
    } else if (id == LXId::kStartWindowMax) {
        app.m_startMaximized = checked ? 1 : 0;
    } else if (id == LXId::kStartWindowPanel) {
        app.m_startAsPanel = checked ? 1 : 0;
    } else if (id >= LXId::kRenderingIntentFirst && id <= LXId::kRenderingIntentLast) {
        move(m_colorManagementMenu, LXId::kRenderingIntentFirst + app.m_renderingIntent, id);
        app.m_renderingIntent = id - LXId::kRenderingIntentFirst;
        RefreshPanes();
    } else if (id == LXId::kColorManagementApply) {
        app.m_colorManagementOn = checked ? 1 : 0;
        // Both windows take over the new switch before the panes are redrawn, so that the redraw
        // does not run with the old setting.
        if (m_viewWindow != nullptr)
            m_viewWindow->SyncColorManagement();
        if (m_sideWindow != nullptr)
            m_sideWindow->SyncSettings();
        RefreshPanes();
    } else if (id == LXId::kHelpOverview) {
        lxUpdateDialog dialog(this, "Overview");
        if (dialog.CreateControls())
            dialog.ShowModal();
    }
}

// ---------------------------------------------------------------------------------------------
// Serial lens programming

void LXFrame::OnProgramLens(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnProgramLens", event);
    LXApp& app = wxGetApp();
    // The modal dialogs that follow take the keyboard, so a key held down now could be released
    // without the view noticing.
    if (m_viewWindow != nullptr)
        m_viewWindow->ClearKeyState();
    // COM numbers 1 to 99 (the port name is built from it).
    const long port = LXGetNumber("Select Com port number for shutter/lens programming", "COM Port Number",
                                  "Shutter/Lens Programming", 1, 1, 99, this);
    // A negative number ends the command here, before the serial shutter is closed or anything is
    // programmed.
    if (port < 0)
        return;
    wxBusyCursor busy;
    // Read before the close, so that the decision to reconnect at the end does not depend on what
    // closing does to m_shutterCom.
    const bool hadShutter = app.m_shutterCom >= 0;
    // Windows opens a COM port exclusively: with the shutter's own connection still open,
    // programming through the same port could not open it.
    app.CloseSerialShutter();
    // The text for a finished programming is prepared first. Results 1 to 5 replace it with an
    // error below, and any other result leaves it standing.
    wxString message = "Please remove and then reinsert Shutter/Lens USB connector to save programming.\n";
    message += "Then click on OK. Do not click on OK before reinserting the USB connector.\n";
    message += "Serial devices have to be rescanned for newly programmed data to show up.\n";
    // After the escapes this reads \\.\COM12 for port 12. The device prefix is needed for port
    // numbers of 10 and above, which Windows does not open by the bare name, and it works for the
    // lower ones as well.
    const wxString device = wxString::Format("\\\\.\\COM%ld", port);
    switch (app.ProgramShutter(device)) {
    case 1:
        message = "Error on reading file";
        break;
    case 2:
        message = "Error on opening serial port";
        break;
    case 3:
        message = "Error on getting port handle";
        break;
    case 4:
        message = "Error - not a Schnedier lens";
        break;
    case 5:
        message = "Error on writing to serial port - the lens is not fully programmed";
        break;
    default:
        break;
    }
    // The box is modal, so the check and reopening below wait until the user has reinserted the
    // connector and confirmed.
    LXMessageBox(message, "Shutter/lens programming", wxOK | wxICON_INFORMATION);
    // The connection is restored after a failed programming too, but not when no shutter was
    // connected at the start.
    if (hadShutter) {
        app.CheckforSerialLens(static_cast<int>(port), device);
        app.OpenSerialShutter();
    }
}

// ---------------------------------------------------------------------------------------------
// Picture windows

void LXFrame::OnOpenPictureWindow(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnOpenPictureWindow", event);
    LXApp& app = wxGetApp();
    // A request still waiting for its develop owns the picture window list. Refilling the list now
    // would make that develop open the wrong pictures.
    if (app.m_pictureListLocked || app.m_openWindowsAfterDevelop)
        return;
    auto& list = app.m_pictureWindowList;
    list.m_mode = 0;
    list.m_indices.clear();
    list.m_paths.clear();
    // Adds to both lists at once, which keeps them the same length as FindListedPicturesAgain
    // requires. A missing picture gets an empty path so that its index still has a partner.
    const auto listPicture = [&list](std::int32_t index, const LXpicture* p) {
        list.m_indices.push_back(static_cast<std::int16_t>(index));
        list.m_paths.emplace_back(p != nullptr ? p->m_path : "");
    };
    const int id = event.GetId();
    // The tools work on one picture, the current one, whatever else is selected. The mode set here
    // tells OnPictureWindow which tool asked; a plain picture window keeps mode 0.
    if (id == LXId::kSetupSharpen || id == LXId::kOpenLabMeasurement || id == LXId::kOpenDngMeasurement || id == LXId::kOpenMeasurementWindow) {
        listPicture(app.m_currentPicture, app.GetPicture(app.m_currentPicture));
        list.m_count = 1;
        list.m_mode = static_cast<std::int16_t>(id == LXId::kSetupSharpen ? kSharpenSetup : kMeasurementMode);
    } else {
        std::int32_t index = 0;
        if (app.m_pictures)
            for (const LXpicture& p : *app.m_pictures) {
                // At most 32 pictures are listed; later selected ones are left out.
                if (list.m_indices.size() >= 32)
                    break;
                // The list follows the order of the open pictures and does not put the current one
                // first. With picture 3 current and picture 1 selected it holds 1, 3, and picture
                // 1 is the one that opens.
                if (index == app.m_currentPicture || p.m_selected != 0)
                    listPicture(index, &p);
                ++index;
            }
        list.m_count = static_cast<std::int16_t>(list.m_indices.size());
        if (list.m_count == 0)
            return;
        // Only the first listed picture opens.
        list.m_count = 1;
    }
    // The request is posted, so OnPictureWindow runs after this handler has returned. The menu id
    // travels in the event's integer and marks the run as asked for by the user; 0 there means a
    // run that follows a develop.
    wxCommandEvent open(wxEVT_MENU, LXId::kPictureWindow);
    open.SetInt(id);
    wxPostEvent(this, open);
}

// Opens the requested window at once if a suitable file exists. Otherwise it starts a develop and
// is meant to run a second time, with requester 0, when the developed file is there. That second
// run passes the guard below only after m_openWindowsAfterDevelop has been cleared.
void LXFrame::OnPictureWindow(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnPictureWindow", event);
    LXApp& app = wxGetApp();
    // The splash of a preceding develop closes before the guard, so it goes away even when the
    // request itself is refused.
    if (m_developSplash)
        m_developSplash->Close(true);
    m_developSplash = nullptr;
    if (app.m_pictureListLocked || app.m_openWindowsAfterDevelop)
        return;
    auto& list = app.m_pictureWindowList;
    // A measurement works from m_measurementPath and not from the listed pictures, so their
    // positions do not matter to it.
    if (list.m_mode != kMeasurementMode)
        FindListedPicturesAgain(app);
    const int requester = event.GetInt();
    // The number of open windows before the attempt. If it is unchanged at the end, no window
    // opened, and a tool's mode is taken back there.
    const int windowsBefore = app.PictureWindowCount();
    int developId = LXId::kDevelopSelected;
    wxString developText;
    // The spare picture serves below as a place to read a file header into. It is emptied here and
    // again on each way out, so no header of an earlier file stays behind.
    app.m_sparePicture.Reset();

    bool developFirst = false;
    if (list.m_mode == kMeasurementMode) {
        LXmeasureSettings& m = app.m_measureSettings;
        // The multispectral develop asks to measure the colour picture it has just written.
        if (requester == LXId::kOpenMeasurementWindow && !app.m_lastDevelopedPath.empty())
            app.m_measurementPath = app.m_lastDevelopedPath;
        // The user chooses a file when none is known yet or when a measurement command was picked
        // from the menu. A run after a develop comes with requester 0 and a path already set, so
        // it goes on without asking again.
        if (app.m_measurementPath.empty() || requester == LXId::kOpenLabMeasurement || requester == LXId::kOpenDngMeasurement) {
            wxString chosen;
            if (requester == LXId::kOpenDngMeasurement) {
                chosen = LXChooseFile("Select file", LXLoadNarrow(m.dngFolder), wxString(), "DNG  File (*.dng)|*.dng",
                                      wxFD_OPEN | wxFD_CHANGE_DIR, this);
            } else {
                const wxString last = LXLoadNarrow(m.labFolder);
                // The stored text is split into a folder and a file name to preselect. A stored
                // folder ending in a backslash, such as D:\Lab\, gives the folder D:\Lab and an
                // empty name.
                wxString folder = wxFileName(last).GetPath();
                EnsureTrailingBackslash(folder);
                chosen = LXChooseFile("Select file", folder, wxFileName(last).GetFullName(),
                                      "Tiff File (*_LXC.tif)|*_LXC.tif", wxFD_OPEN | wxFD_CHANGE_DIR, this);
            }
            // A cancelled choice leaves the measurement path, the remembered folders and dngMode
            // as they were.
            if (chosen.empty()) {
                app.m_sparePicture.Reset();
                return;
            }
            app.m_measurementPath = chosen;
            LXStoreNarrow(m.lastFile, chosen);
            wxString folder = wxFileName(chosen).GetPath();
            EnsureTrailingBackslash(folder);
            if (requester == LXId::kOpenLabMeasurement) {
                LXStoreNarrow(m.labFolder, folder);
                m.dngMode = 0;
            } else if (requester == LXId::kOpenDngMeasurement) {
                LXStoreNarrow(m.dngFolder, folder);
                m.dngMode = 1;
            }
        }
        // A Lab file, or a DNG file in DNG mode, is measured directly. Anything else needs its
        // developed picture, which the last branch looks up or has made.
        if (!m.dngMode && IsLabFile(app.m_measurementPath)) {
            app.OpenPathInTiles();
        } else if (m.dngMode && IsDngName(GetExtension(app.m_measurementPath))) {
            // A raw picture is measured on its sensor frame, where the DNG file sampler cuts its
            // rectangle: the picture window develops it itself. Its developed file would be cut
            // to the good area (and may be cropped, sized or turned).
            app.OpenPathInTiles();
        } else {
            // Reading the header is enough to learn where the developed file lies. If the read
            // fails, the path stays empty and the file is treated as not yet developed.
            LXNamePicture(app.m_sparePicture, app.m_measurementPath);
            const bool read = ReadHeaderOnly(&app.m_sparePicture, &app.m_sparePicture.m_header) == LXFE_OK;
            const wxString developed =
                read ? LXLoadNarrow(app.m_sparePicture.m_header.m_fileSettings.processedPath) : wxString();
            if (!developed.empty() && wxFileName::FileExists(developed)) {
                // From here on the measurement refers to the developed file and no longer to the
                // file that was chosen.
                app.m_measurementPath = developed;
                app.OpenPathInTiles();
            } else {
                // The develop command for a single file takes its path from the event's text,
                // since the file need not be among the open pictures.
                developFirst = true;
                developId = LXId::kDevelopFile;
                developText = app.m_measurementPath;
            }
        }
    } else if (list.m_count < 1) {
        app.OpenSelectedInTiles();
    } else {
        bool allDeveloped = true;
        wxString cannot;
        // Both limits are tested, so a count larger than the list cannot lead to a read past its
        // end.
        for (int k = 0; k < list.m_count && k < static_cast<int>(list.m_indices.size()); ++k) {
            const LXpicture* p = app.GetPicture(list.m_indices[static_cast<std::size_t>(k)]);
            if (p != nullptr && HasDevelopedFile(*p))
                continue;
            allDeveloped = false;
            // Only a picture whose file carries develop settings (a raw picture) can be developed.
            if (p == nullptr || !LXHoldsDevelopSettings(p->m_header))
                cannot = p != nullptr ? LXLoadNarrow(p->m_fileName) : wxString();
        }
        // A picture without develop settings (a developed TIFF or JPEG) has no developed picture
        // to show and cannot be developed: waiting for a develop that never starts would keep
        // the Tools menu off. After a develop (no requester) a picture still without its
        // developed file could not be developed: the develop's status line says why.
        if (!allDeveloped && !cannot.empty()) {
            PictureWindowNotOpened(wxString::Format("%s is a developed picture: it has no develop settings.\n\n"
                                                    "Choose the raw picture it was developed from.",
                                                    cannot));
            app.m_sparePicture.Reset();
            return;
        }
        // Requester 0 means that a develop has just been tried for this picture. Starting another
        // would meet the same obstacle and come back here again.
        if (!allDeveloped && requester == 0) {
            PictureWindowNotOpened("The picture was not developed: the window cannot show it.\n\nThe status "
                                   "line gives the developer's reason.");
            app.m_sparePicture.Reset();
            return;
        }
        if (allDeveloped)
            app.OpenSelectedInTiles();
        else
            developFirst = true;
    }

    if (developFirst) {
        // With a develop already running no second one is started; the windows are opened with
        // what is available now.
        if (app.m_developRunning) {
            if (list.m_mode == kMeasurementMode)
                app.OpenPathInTiles();
            else
                app.OpenSelectedInTiles();
        } else {
            // Set before the command is posted, so that further picture window requests are turned
            // away until the develop is over.
            app.m_openWindowsAfterDevelop = 1;
            // The splash is optional: if its bitmap did not load, the develop starts without it.
            const wxBitmap& splash = app.m_bitmaps[287];
            if (splash.IsOk())
                m_developSplash = new wxSplashScreen(splash, wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_TIMEOUT, 6000,
                                                     nullptr, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                     wxSIMPLE_BORDER | wxSTAY_ON_TOP);
            wxCommandEvent develop(wxEVT_MENU, developId);
            develop.SetString(developText);
            // The develop begins only when this handler has returned to the event loop, so the
            // short sleep that follows also delays its start.
            wxPostEvent(this, develop);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    } else if (list.m_mode != 0 && app.PictureWindowCount() == windowsBefore) {
        // The tool's window did not open (its reason was told where it failed).
        PictureWindowNotOpened(wxString());
    }
    app.m_sparePicture.Reset();
}

// ---------------------------------------------------------------------------------------------
// Stopwatch

void LXFrame::OnTimerTick(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnTimerTick", event);
    LXHorzZeph* bar = m_horizWindow != nullptr ? m_horizWindow->CaptureBar() : nullptr;
    // The time is formatted from the stored start at each tick and not added up, so a late or
    // missed tick causes no lasting error.
    if (bar != nullptr)
        bar->ShowStopwatch(FormatElapsedSince(static_cast<std::uint32_t>(wxGetApp().m_stopwatchStart)));
}

// ---------------------------------------------------------------------------------------------
// View commands

void LXFrame::OnViewCommand(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnViewCommand", event);
    LXApp& app = wxGetApp();
    // During live preview the commands refer to the live picture, which is not in the list of open
    // pictures.
    LXpicture* picture = app.m_livePreview ? &app.m_livePicture : app.GetPicture(app.m_currentPicture);
    if (picture == nullptr)
        return;
    const bool isPictureFile = IsPictureName(LXLoadNarrow(picture->m_path));
    const int id = event.GetId();
    switch (id) {
    case LXId::kZoomUp:
    case LXId::kZoomDown:
        if (m_viewWindow != nullptr)
            m_viewWindow->ZoomAtCentre(id == LXId::kZoomUp ? 1 : 0);
        return;
    case LXId::kViewNothing1:
    case LXId::kViewNothing2:
        return;
    case LXId::kCycleFullscreenOverview:
        SetViewMode(LXId::kFullScreenCycle);
        return;
    case LXId::kOverviewMode:
        SetViewMode(LXId::kOverviewOnly);
        return;
    case LXId::kRangeMarks:
        // While the range panel is shown the view follows the panel's own switch; its changes
        // only ask for a redraw and leave the view's range switches as the user set them.
        if (m_shownPanel != LXId::kRangePanel)
            app.m_rangeKey = app.m_rangeKey ? 0 : 1;
        RefreshPanes();
        return;
    case LXId::kDisplayGrid:
        app.m_gridShown = event.IsChecked() ? 1 : 0;
        RefreshPanes();
        return;
    case LXId::kDisplayCroppingBox:
        app.m_cropBoxShown = event.IsChecked() ? 1 : 0;
        RefreshPanes();
        return;
    case LXId::kRotate90Cw:
    case LXId::kRotate90Ccw:
    case LXId::kRotate180: {
        // The same turn has two numberings: a command id for a picture file, whose orientation is
        // changed, and a code for a picture without one, whose display image is turned in memory.
        // There 1 is counter-clockwise, 2 clockwise and 4 a half turn.
        const int fileTurn = id == LXId::kRotate90Cw ? LXId::kRotateRight : id == LXId::kRotate90Ccw ? LXId::kRotateLeft : LXId::kRotateHalf;
        const int memoryTurn = id == LXId::kRotate90Cw ? 2 : id == LXId::kRotate90Ccw ? 1 : 4;
        if (isPictureFile)
            app.RotateOrientation(fileTurn);
        else
            app.RotatePicture(picture, &app.m_displayImage, memoryTurn);
        return;
    }
    default:
        break;
    }
    // The mode is the distance of the id from the original's id, so Original is 0 and the
    // separation ids must stay contiguous and in the order of the modes.
    if (id >= LXId::kSeparationOriginal && id <= LXId::kSeparationLuminance) {
        if (id - LXId::kSeparationOriginal != app.m_separationMode) {
            if (m_separationsMenu != nullptr && m_separationsMenu->FindItem(LXId::kSeparationOriginal + app.m_separationMode) != nullptr)
                m_separationsMenu->Check(LXId::kSeparationOriginal + app.m_separationMode, false);
            app.m_separationMode = id - LXId::kSeparationOriginal;
            if (m_separationsMenu != nullptr && m_separationsMenu->FindItem(id) != nullptr)
                m_separationsMenu->Check(id, true);
        }
        // Without the overview the new mode is only remembered; no image is rebuilt for it.
        if (!app.m_overviewShown)
            return;
        LXpicture* current = app.GetPicture(app.m_currentPicture);
        if (current == nullptr) {
            RefreshPanes();
            return;
        }
        LXimage& display = app.m_displayImage;
        if (display.m_colourPixels != nullptr || display.m_pixels != nullptr) {
            const PMTRS_STX* rec = current->m_header.m_params;
            // Three monochrome shots taken through Triple-Shot combine into a colour picture. A
            // record with the mono flag, shotCount 3, shotTotal 3 and tripleShot set therefore
            // gets 24 bits, while the same record without tripleShot gets 8. A picture without a
            // record counts as colour.
            const bool threeShot = rec != nullptr && rec->shotCount == 3 && rec->shotTotal == 3 && rec->tripleShot != 0;
            const bool mono =
                rec != nullptr && (rec->siDevelopMono != 0 || rec->siCameraMono != 0 || rec->diagBytes > 0);
            display.m_bits = static_cast<std::int16_t>(mono && !threeShot ? 8 : 24);
            if (isPictureFile) {
                LXFile files = wxGetApp().FileServices();
                files.ChangeZephView(current, &app.m_viewGeometry);
            } else {
                app.SetSeparation(current, &display);
            }
        }
        RefreshPanes();
        return;
    }
    // Ids of this range that no case above handled get a plain redraw.
    if (id >= LXId::kZoomUp && id <= LXId::kViewNothing2)
        RefreshPanes();
}

// ---------------------------------------------------------------------------------------------
// Picture display

int LXFrame::ShowCurrentPicture(bool mode)
{
    // Returns 1 without a current picture, 0 on success and otherwise the code of the failed read.
    // With mode false a picture already in the develop image is only redrawn. Mode true asks for a
    // new read, although ReadDisplayPicture still keeps the pixels of a developed picture it
    // already holds.
    LXApp& app = wxGetApp();
    LXpicture* picture = app.PictureCount() > 0 ? app.GetPicture(app.m_currentPicture) : nullptr;
    if (picture == nullptr) {
        RefreshPanes();
        return 1;
    }
    const wxString path = LXLoadNarrow(picture->m_path);
    const bool isPictureFile = IsPictureName(path);
    const bool same = LXLoadNarrow(app.m_developImage.m_name) == path;
    LXFile files = wxGetApp().FileServices();
    // The busy cursor shows while a file is read; a picture shown again as it is (a zoom or
    // scroll step, a few milliseconds) leaves every window's cursor alone.
    std::optional<wxBusyCursor> busy;
    int result = 0;
    if (isPictureFile) {
        if (!(app.m_livePreview || app.m_pictureRereading || (same && !mode))) {
            if (app.m_thumbPainting) {
                // Only this thread paints thumbnails: waiting here would never end. The picture
                // is read once the painting is over.
                CallAfter([this, mode] { ShowCurrentPicture(mode); });
                // The 0 returned here means postponed, not read: the develop image may still hold
                // another picture when the caller goes on.
                RefreshPanes();
                return 0;
            }
            busy.emplace();
            files.ChangeZephView(picture, &app.m_viewGeometry);
            // While the flag is set, a nested call of ShowCurrentPicture skips the read and only
            // redraws, so the develop image is not refilled in the middle of a read.
            app.m_pictureRereading = 1;
            result = ReadDisplayPicture(*picture);
            app.m_pictureRereading = 0;
        }
    } else {
        busy.emplace();
        result = files.ReadLinked(picture, &app.m_displayImage, &app.m_viewGeometry, true);
    }
    RefreshPanes();
    return result;
}

int LXFrame::ReadDisplayPicture(LXpicture& picture)
{
    // The picture's samples into the develop image; the application's develop record and tables
    // follow the picture's record. A developed picture's view was made of its pixels, which
    // the develop image holds already (in sRGB, whatever profile its file carries).
    LXApp& app = wxGetApp();
    if (!picture.IsRawOrFlattenedTiff() &&
        LXLoadNarrow(app.m_developImage.m_name) == LXLoadNarrow(picture.m_path))
        return 0;
    // The file is read into a local picture, so the header of the listed picture is not replaced,
    // and a failed read leaves it as it was.
    LXpicture copy;
    if (!LXNamePicture(copy, LXLoadNarrow(picture.m_path)))
        return LXFE_FILE_OPEN;
    LXFile files = wxGetApp().FileServices();
    app.m_viewSwapping = 1;
    const LXFileError read = files.ReadPicture(&copy, &app.m_developImage);
    app.m_developBlackTaken = 0;
    // Cleared before the result is examined, so that a failed read does not leave the flag set.
    app.m_viewSwapping = 0;
    // 15 is a DNG of other origin read whole.
    if (read != LXFE_OK && read != LXFE_FOREIGN_DNG)
        return read;
    if (copy.m_header.m_params != nullptr) {
        // The record is copied into the application because the local picture ends with this
        // function. The tables are then built from that lasting copy. A file without a record
        // leaves the previous record and tables in place.
        app.m_developParams = *copy.m_header.m_params;
        BuildDevelopLuts(&app.m_developParams, &app.m_developLuts);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Update-UI rules

void LXFrame::OnUpdateCaptureMenu(wxUpdateUIEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnUpdateCaptureMenu", event);
    if (m_captureMenu == nullptr)
        return;
    const LXApp& app = wxGetApp();
    const int id = event.GetId();
    // The menu is asked first because wxMenu accepts Enable and Check only for items it holds.
    if (m_captureMenu->FindItem(id) == nullptr)
        return;
    const bool idle = IsIdle() && NoToolPanel();
    if (id >= LXId::kCaptureDark && id <= LXId::kCaptureFlatField) {
        // Dark and flat-field captures also need a camera: status 0 from the device records means
        // that one is there.
        m_captureMenu->Enable(id, idle && zpGetDeviceRecords(nullptr, nullptr, nullptr, false) == 0);
    } else if (id == LXId::kSetupCaptureControl || id == LXId::kDevicesStatus || id == LXId::kRangeAdjust) {
        m_captureMenu->Enable(id, idle && app.m_startAsPanel == 0);
    } else if (id == LXId::kSetupNShotTable) {
        // This rule is looser than IsIdle: range, meter box and an open tool panel do not disable
        // the n-shot table.
        m_captureMenu->Enable(id, !app.m_livePreview && !app.m_liveStopping &&
                                      !LXSession().runState.nshotActive && !app.m_balancePick &&
                                      !app.m_contactRunning && !app.m_pictureListLocked);
    } else {
        // The marks are looked up by distance from the first id, so their order has to follow the
        // ids: distance 4 gives m_developerToCapture. The two zeros keep the later entries in
        // place, and the ids that are enabled further up are excluded from the lookup. A new id
        // inside the range needs an entry here as well.
        const std::uint8_t marks[] = {app.m_monitorOffDuringNShot, app.m_useNShotTable, 0, 0,
                                      app.m_developerToCapture,    app.m_presetChangeSelected,
                                      app.m_presetChangeAll,       app.m_showTimer};
        if (id >= LXId::kMonitorOffDuringNShot && id <= LXId::kShowTimer && id != LXId::kDevicesStatus && id != LXId::kRangeAdjust)
            m_captureMenu->Check(id, marks[id - LXId::kMonitorOffDuringNShot] != 0);
    }
}

void LXFrame::OnUpdatePicturesMenu(wxUpdateUIEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnUpdatePicturesMenu", event);
    if (m_picturesMenu != nullptr && m_picturesMenu->FindItem(event.GetId()) != nullptr)
        m_picturesMenu->Enable(event.GetId(), wxGetApp().PictureCount() > 0);
}

void LXFrame::OnUpdateToolsMenu(wxUpdateUIEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnUpdateToolsMenu", event);
    const int id = event.GetId();
    if (m_toolsMenu == nullptr || m_toolsMenu->FindItem(id) == nullptr)
        return;
    const bool idle = IsIdle() && NoToolPanel();
    // Sharpening and cropping work on an open picture and need at least one. The measurement
    // commands below let the user choose a file, so they are available with no picture open.
    if (id == LXId::kSetupSharpen || id == LXId::kCropPanel)
        m_toolsMenu->Enable(id, idle && wxGetApp().PictureCount() > 0);
    else if (id == LXId::kOpenLabMeasurement || id == LXId::kOpenDngMeasurement)
        m_toolsMenu->Enable(id, idle);
}

void LXFrame::OnUpdateOverviewMenu(wxUpdateUIEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnUpdateOverviewMenu", event);
    if (m_overviewMenu != nullptr && m_overviewMenu->FindItem(event.GetId()) != nullptr)
        m_overviewMenu->Enable(event.GetId(), wxGetApp().PictureCount() > 0);
}
