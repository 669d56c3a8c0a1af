#pragma once
// The change-properties dialog: the current picture's derived-file folders and formats (mode 1,
// "Change Folder Properties") and, in mode 2 ("Change Developer Properties"), its develop
// settings. OK writes into the current picture's records and file only the fields whose control
// the user changed; a change of develop-as-monochrome or of the colour-filter layout rewrites the
// picture's file whole. GUI thread only.

#include <cstdint>
#include <vector>

#include <wx/dialog.h>

#include "engine/settings/LXSharpenSet.h"

class wxBitmapButton;
class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;
struct LXpicture;

class lxChangeDialog : public wxDialog {
public:
    // Control ids.
    enum : int {
        kChangeSelected = 5100,
        kCancel = 5101,
        kChangeAll = 6001,
        kPictureFolderButton = 6002,
        kPictureFormat = 6003,
        kPictureQuality = 6004,
        kLowResFolderButton = 6005,
        kLowResFormat = 6006,
        kLowResQuality = 6007,
        kColour = 6008,
        kContrast = 6009,
        kPush = 6010,
        kGamma = 6011,
        kType = 6012,
        kSixteenBit = 6013,
        kCropSize = 6015,
        kTone = 6016,
        kToneButton = 6017,
        kSharpen = 6018,
        kMonochrome = 6019,
        kAutoColour = 6020,
        kPictureProfile = 6021,
        kPictureRgb = 6022,
        kPictureGry = 6023,
        kWorkProfile = 6024,
        kWorkRgb = 6025,
        kWorkGry = 6026,
        kRendering = 6027,
        kChangeAllResult = 10197,
    };

    explicit lxChangeDialog(wxWindow* parent);
    ~lxChangeDialog() override;

    // Mode 1 folder properties, 2 developer properties: title and size, the sharpen sets, the
    // controls and their filling. False (after the message) when the controls cannot be made.
    bool Init(int mode);

    // Set by OK when develop-as-monochrome or the colour-filter offsets changed.
    std::uint8_t m_layoutChanged = 0;

    wxString m_pictureFolder;
    wxString m_pictureName, m_pictureExt;
    wxString m_lowResFolder, m_lowResName, m_lowResExt;
    int m_mode = 2;
    std::int16_t m_pictureQuality = 0;
    std::int16_t m_lowResQuality = 0;
    std::uint8_t m_sixteenBit = 0;
    std::uint8_t m_autoColor = 0;
    std::int16_t m_oldDevelopMono = 0;
    std::uint8_t m_monoCamera = 0;
    std::uint8_t m_diagonal = 0;
    std::int16_t m_oldXOffset = 0, m_oldYOffset = 0;
    std::vector<LXsharpenSet> m_sharpenSets;

    // Controls, for the tests that drive them.
    wxTextCtrl* m_pictureText = nullptr;
    wxBitmapButton* m_pictureButton = nullptr;
    wxChoice* m_formatChoice = nullptr;
    wxChoice* m_qualityChoice = nullptr;
    wxCheckBox* m_lowResCheck = nullptr;
    wxTextCtrl* m_lowResText = nullptr;
    wxBitmapButton* m_lowResButton = nullptr;
    wxChoice* m_lowFormatChoice = nullptr;
    wxChoice* m_lowQualityChoice = nullptr;
    wxCheckBox* m_monoCheck = nullptr;
    wxCheckBox* m_sixteenCheck = nullptr;
    wxCheckBox* m_autoCheck = nullptr;
    wxChoice* m_chipChoice = nullptr;
    wxChoice* m_colourChoice = nullptr;
    wxChoice* m_contrastChoice = nullptr;
    wxChoice* m_pushChoice = nullptr;
    wxChoice* m_gammaChoice = nullptr;
    wxChoice* m_typeChoice = nullptr;
    wxCheckBox* m_cropCheck = nullptr;
    wxTextCtrl* m_toneText = nullptr;
    wxBitmapButton* m_toneButton = nullptr;
    wxChoice* m_sharpenChoice = nullptr;
    wxCheckBox* m_filterCheck = nullptr;
    wxChoice* m_pictProfileChoice = nullptr;
    wxRadioButton* m_pictRgb = nullptr;
    wxRadioButton* m_pictGry = nullptr;
    wxChoice* m_workProfileChoice = nullptr;
    wxRadioButton* m_workRgb = nullptr;
    wxRadioButton* m_workGry = nullptr;
    wxChoice* m_renderChoice = nullptr;

    bool CreateControls();
    void FillControls();

    void OnChange(wxCommandEvent& event);
    void OnControl(wxCommandEvent& event);
    void OnSelectFolder(wxCommandEvent& event);
    void OnSelectToneFile(wxCommandEvent& event);
    void OnMonochrome(wxCommandEvent& event);

private:
    // What each control showed after filling; OK writes a field only when its control differs.
    struct Shown {
        wxString pictureFolder, lowResFolder;
        int format = -1, quality = -1, lowFormat = -1, lowQuality = -1;
        bool lowRes = false, mono = false, sixteen = false, autoColour = false, crop = false, filter = false;
        int chip = -1, colour = -1, contrast = -1, push = -1, gamma = -1, sharpen = -1, render = -1;
        wxString tone, pictProfile, workProfile;
    };
    Shown m_shown;
    bool m_filled = false;
    // The develop rows, below the folder and file-type rows: the folder mode hides them.
    std::vector<wxWindow*> m_developRows;

    // The current picture when it carries develop settings; null for none or a developed one,
    // whose dialog then shows nothing and whose OK does nothing.
    LXpicture* CurrentPicture() const;
    void FillProfiles(bool grey);
    void EnableSixteenBit();
    Shown ReadControls() const;

    wxDECLARE_EVENT_TABLE();
};
