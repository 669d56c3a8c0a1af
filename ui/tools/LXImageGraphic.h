#pragma once
// The graphic panel of the main window's horizontal pane: a strip of controls for a sampling
// layout and a graphic laid over the current picture. It keeps its named graphic sets, closes
// with OK or Cancel, fits and zooms the main view and lets the user choose a folder; the layout
// and overlay buttons have no command yet and are shown disabled.
//
// GUI thread only.

#include <cstdint>
#include <memory>

#include "engine/settings/LXGraphicSet.h"
#include "ui/tools/LXImageParent.h"

class wxBitmapButton;
class wxButton;
class wxChoice;
class wxStaticBitmap;
class wxTextCtrl;
struct LXimage;

class LXImageGraphic : public LXImageParent {
public:
    enum : int {
        kOK = 8000,
        kCancel = 8001,
        kInitLayout = 8002,
        kFitWindow = 8003,
        kZoomUp = 8004,
        kZoomDown = 8005,
        kMoveLeft = 8006,
        kMoveRight = 8007,
        kMoveUp = 8008,
        kMoveDown = 8009,
        kColour = 8010,
        kSetsButton = 8014,
        kSelectFile = 8015,
        kSetChoice = 8016,
        kSecondChoice = 8017,
    };

    LXImageGraphic(wxWindow* host, LXpicture* picture, LXimage* image);
    ~LXImageGraphic() override;

    // Loads the graphic sets, builds and fills the controls; false when the set file cannot be
    // read.
    bool Open() override;
    void FillSetChoices();

    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnSetChoice(wxCommandEvent& event);
    void OnSetsMenu(wxCommandEvent& event);
    void OnFitWindow(wxCommandEvent& event);
    void OnZoom(wxCommandEvent& event);
    void OnSelectGraphicFile(wxCommandEvent& event);

    wxWindow* m_hostPane;
    std::unique_ptr<LXGraphicSetList> m_sets;
    std::int16_t m_currentSet = 0;

    wxButton* m_ok = nullptr;
    wxButton* m_cancel = nullptr;
    wxBitmapButton* m_buttons[9] = {};  // 8002 .. 8010
    wxChoice* m_setChoice = nullptr;
    wxChoice* m_secondChoice = nullptr;
    wxBitmapButton* m_setsButton = nullptr;
    wxStaticBitmap* m_imageField = nullptr;
    wxTextCtrl* m_fileField = nullptr;
    wxBitmapButton* m_selectFile = nullptr;

private:
    void CreateControls();
    void RemoveControls();
    void PostToHost(int id, int value);

    wxDECLARE_EVENT_TABLE();
};
