#pragma once
// Application values that the main window reads and writes but that the application object and
// its preference blocks do not carry yet. Each keeps the name, type and default of the
// application member it stands for, so that handing it over to the application object changes
// only LXFrameApp() and the declarations below, not the frame's code.
//
// GUI thread only, like the frame.

#include <cstdint>

#include <wx/arrstr.h>
#include <wx/colour.h>

struct LXFrameAppState {
    LXFrameAppState();

    // Display and pane geometry (the application object fills them at start-up).
    std::int32_t m_displayWidth = 0;
    std::int32_t m_displayHeight = 0;
    std::int32_t m_applPane = 640;
    std::int32_t m_applPaneOuter = 657;
    std::int32_t m_overviewWidth = 0;
    std::int32_t m_sideWidth = 0;
    std::int32_t m_tileOrigin[4] = {};
    wxColour m_paneColour{218, 218, 218};
    wxColour m_highlightColour{40, 80, 160};

    // View state of the preferences.
    std::uint8_t m_overviewShown = 0;
    std::uint8_t m_thumbnailsShown = 1;
    std::uint8_t m_folderTreeShown = 0;
    std::uint8_t m_fullScreenState = 0;

    // Menu choices of the preferences.
    std::uint8_t m_useNShotTable = 0;
    std::uint8_t m_showTimer = 0;
    std::uint8_t m_monitorOffDuringNShot = 0;
    std::uint8_t m_developerToCapture = 1;
    std::uint8_t m_presetChangeSelected = 1;
    std::uint8_t m_presetChangeAll = 0;
    std::int16_t m_thumbMaxSize = 192;
    std::int16_t m_thumbDisplayPercent = 50;
    std::int16_t m_thumbSidePanelPercent = 50;
    std::uint8_t m_filenamesUnderThumbs = 1;
    std::int16_t m_sampleSize = 5;
    std::int16_t m_intensityUnit = 2;
    std::int16_t m_dimensionUnit = 0;
    std::int16_t m_resolutionUnit = 2;
    std::uint8_t m_colorManagementOn = 1;
    std::int32_t m_renderingIntent = 0;
    std::int16_t m_gridSizeIndex = 1;
    std::int16_t m_gridColorIndex = 0;

    // Fixed choice lists whose entries label the unit, grid and rendering-intent items.
    wxArrayString m_intensityUnits;
    wxArrayString m_dimensionUnits;
    wxArrayString m_resolutionUnits;
    wxArrayString m_gridSizes;
    wxArrayString m_gridColors;
    wxArrayString m_renderingIntents;

    // Run-time view state.
    std::int32_t m_separationMode = 0;
    std::int32_t m_zoomLevel = 0;           // the image view's zoom level
    std::uint8_t m_showGrid = 0;            // grid display in the overview
    std::uint8_t m_showCropBox = 0;         // cropping-box display in the overview
    std::uint8_t m_lightMeterFlags[4] = {}; // written together by the capture control bar
    std::uint8_t m_quitting = 0;

    // Switches of the accelerator keys.
    std::uint8_t m_diagnosticRaw = 0;
    std::int32_t m_diagnosticBits = 0;
    std::uint8_t m_nshotPaused = 0;
    std::uint8_t m_overviewHold = 0;
    std::int32_t m_overviewRefreshCount = 0;
    std::int32_t m_currentWheel = 0;
    std::int32_t m_wheelCount = 0;

    // Reads the primary display's size and derives the pane geometry from it, as the
    // application object does at start-up (a display of at least 913 pixels gives 640).
    void ReadDisplay();
};

// The one instance. Tests reset it with LXFrameApp() = LXFrameAppState().
LXFrameAppState& LXFrameApp();
