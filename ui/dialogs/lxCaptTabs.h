#pragma once
// The notebook of the "Capture Control" dialog: three identical pages "Presets 1" to "Presets 3",
// one per capture preset of the shown capture set. The notebook builds the pages, moves a
// preset into a page's controls and back, fills the two profile lists for the preset's colour
// mode and shows or hides the controls that depend on the Auto, Auto Options, details and Type
// settings.
//
// Storing a page changes only what the user changed since the page was filled: a control whose
// selection, text or tick is still what filling gave it leaves its field as stored, so a value the
// page cannot show (an ISO of 800, a resolution of 11.81 shown as 11.8, a profile that is not in
// the folder) survives OK untouched.
//
// GUI thread only.

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include <wx/notebook.h>
#include <wx/string.h>

#include "engine/settings/LXCaptureSet.h"
#include "engine/settings/LXRangeSet.h"
#include "engine/settings/LXSharpenSet.h"

class wxBitmapButton;
class wxCheckBox;
class wxChoice;
class wxPanel;
class wxRadioButton;
class wxStaticBox;
class wxStaticText;
class wxTextCtrl;
class wxWindow;
struct CameraRecord;

// Ids of the page controls on "Presets 1"; LXCaptTabId gives the id on another page.
namespace LXCaptId {
constexpr int kMode = 6008;
constexpr int kDeveloper = 6009;
constexpr int kDetails = 6010;
constexpr int kAuto = 6011;
constexpr int kAutoOptions = 6012;
constexpr int kColour = 6013;
constexpr int kContrast = 6014;
constexpr int kPush = 6015;
constexpr int kLuminance = 6016;
constexpr int kGamma = 6017;
constexpr int kMeter = 6018;
constexpr int kTone = 6021;
constexpr int kToneButton = 6022;
constexpr int kResolutionBox = 6023;
constexpr int kResolution = 6024;
constexpr int kUnits = 6025;
constexpr int kSharpen = 6026;
constexpr int kWorking = 6027;
constexpr int kWorkingRgb = 6028;
constexpr int kWorkingGry = 6029;
constexpr int kRendering = 6030;
constexpr int kType = 6033;
constexpr int kPull = 6034;
constexpr int kPushNormal = 6035;
constexpr int kPushHigh = 6036;
constexpr int kContrastHigh = 6040;
constexpr int kContrastNormal = 6041;
constexpr int kContrastLow = 6042;
constexpr int kDarknessBox = 6046;
constexpr int kSaturationBox = 6047;
constexpr int kBrightenBox = 6048;
constexpr int kBrightnessBox = 6049;
constexpr int kThresholdBox = 6050;
constexpr int kInterpolationBox = 6051;
constexpr int kMedianBox = 6052;
constexpr int kDarkness = 6054;
constexpr int kSaturation = 6055;
constexpr int kBrightness = 6056;
constexpr int kThreshold = 6057;
constexpr int kInterpolation = 6058;
constexpr int kPicture = 6060;
constexpr int kPictureRgb = 6061;
constexpr int kPictureGry = 6062;
}  // namespace LXCaptId

// The id of a "Presets 1" control on page tab (0, 1 or 2).
int LXCaptTabId(int tab, int firstPageId);
// The page (0-2) and "Presets 1" id of a page control's id; false for an id of no page control.
bool LXCaptTabOf(int id, int& tab, int& firstPageId);

// Longest texts the fields take, in bytes of UTF-8.
constexpr std::size_t kLXPresetNameBytes = 7;
constexpr std::size_t kLXToneFileBytes = 31;

class lxCaptTabs : public wxNotebook {
public:
    // The controls of one page.
    struct Page {
        wxPanel* panel = nullptr;
        wxTextCtrl* name = nullptr;
        wxChoice* mode = nullptr;
        wxChoice* iso = nullptr;
        wxChoice* binning = nullptr;
        wxCheckBox* crop = nullptr;
        wxCheckBox* resolutionBox = nullptr;
        wxTextCtrl* resolution = nullptr;
        wxChoice* units = nullptr;
        wxStaticText* toneLabel = nullptr;
        wxTextCtrl* tone = nullptr;
        wxBitmapButton* toneButton = nullptr;
        wxChoice* sharpen = nullptr;
        wxCheckBox* filter = nullptr;
        wxChoice* working = nullptr;
        wxRadioButton* workingRgb = nullptr;
        wxRadioButton* workingGry = nullptr;
        wxStaticText* renderLabel = nullptr;
        wxChoice* rendering = nullptr;
        wxStaticText* developerLabel = nullptr;
        wxStaticText* typeLabel = nullptr;
        wxChoice* developer = nullptr;
        wxChoice* type = nullptr;
        wxBitmapButton* details = nullptr;
        wxCheckBox* autoBox = nullptr;
        wxCheckBox* autoOptions = nullptr;
        wxStaticText* autoOptionsLabel = nullptr;
        wxStaticText* colourLabel = nullptr;
        wxStaticText* contrastLabel = nullptr;
        wxStaticText* luminanceLabel = nullptr;
        wxStaticText* pushLabel = nullptr;
        wxStaticText* gammaLabel = nullptr;
        wxChoice* colour = nullptr;
        wxChoice* contrast = nullptr;
        wxChoice* luminance = nullptr;
        wxChoice* push = nullptr;
        wxChoice* gamma = nullptr;
        std::array<wxStaticText*, 3> contrastLabels{};  // Contrast+, Normal, Contrast-
        std::array<wxChoice*, 3> contrasts{};
        std::array<wxStaticText*, 3> pushLabels{};      // Pull, Normal, Push
        std::array<wxChoice*, 3> pushes{};
        wxCheckBox* darknessBox = nullptr;
        wxTextCtrl* darkness = nullptr;
        wxCheckBox* saturationBox = nullptr;
        wxTextCtrl* saturation = nullptr;
        wxCheckBox* brightenBox = nullptr;
        wxCheckBox* brightnessBox = nullptr;
        wxTextCtrl* brightness = nullptr;
        wxCheckBox* thresholdBox = nullptr;
        wxTextCtrl* threshold = nullptr;
        wxCheckBox* interpolationBox = nullptr;
        wxChoice* interpolation = nullptr;
        wxCheckBox* medianBox = nullptr;
        wxChoice* meter = nullptr;
        wxStaticText* pictureLabel = nullptr;
        wxChoice* picture = nullptr;
        wxRadioButton* pictureRgb = nullptr;
        wxRadioButton* pictureGry = nullptr;

        // Picture profile RGB and GRY, working space RGB and GRY, output CMY.
        wxString profiles[5];
        bool autoOptionsOn = false;  // m_autoOptions
        bool showDetails = true;     // m_showDetails
        int unitsShown = 0;          // m_units: the unit the resolution text is written in

        // What filling gave each control, to tell the user's changes at storing.
        std::map<const wxWindow*, int> filledSelection;
        std::map<const wxWindow*, wxString> filledText;
        std::map<const wxWindow*, bool> filledTick;
        // The typing filters' last accepted texts.
        std::map<const wxWindow*, wxString> accepted;
    };

    enum { kPictureRgbName, kPictureGryName, kWorkingRgbName, kWorkingGryName, kOutputCmyName };

    lxCaptTabs(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

    // Builds the three pages (the camera's binning modes from the current camera back, when one
    // is attached) and selects the first. True.
    bool CreatePages();
    bool CreatePresetPage(int tab, const CameraRecord* camera);

    // Puts a preset into page tab's controls; may fill an empty working space name of the preset
    // with the current output profile. False without a preset.
    bool FillPreset(int tab, LXcapturePreset* preset);
    // Reads page tab back into the preset: only the fields whose controls the user changed.
    void StorePreset(int tab, LXcapturePreset* preset);
    void FillPictureProfile(int tab, LXcapturePreset* preset);
    void FillWorkingSpace(int tab, LXcapturePreset* preset);
    void ShowLuminance(int tab, bool show);
    void ShowDetails(int tab, bool luminance, bool details, bool autoOptions);
    void SetPictureProfileName(int id, const wxString& name);
    void SetWorkingSpaceName(int id, const wxString& name);

    // Sizes the text fields for the texts they take. A field's frame and padding are known only
    // once the toolkit has shown it, so the dialog calls this again then.
    void FitFields();

    Page& GetPage(int tab) { return m_pages[static_cast<std::size_t>(tab)]; }
    const std::vector<LXrangeSet>& RangeSets() const { return m_rangeSets; }
    const std::vector<LXsharpenSet>& SharpenSets() const { return m_sharpenSets; }

    // The three-shot rule: the profile lists of every preset are RGB while a three-shot N-shot
    // table is in use.
    static bool ThreeShotMode();

private:
    // Places a built page's controls with sizers, each at least its drawn size and as large as
    // its text needs.
    void LayOutPage(Page& p, std::array<wxWindow*, 4> topLabels, wxStaticBox* processingBox,
                    std::array<wxWindow*, 4> processingLabels, wxWindow* autoLabel, wxWindow* meterLabel);
    void FitFields(Page& p);
    void FillProfileList(int tab, LXcapturePreset* preset, bool working);
    void Snapshot(Page& page);
    void OnLimitedText(wxCommandEvent& event);

    std::array<Page, 3> m_pages;
    std::vector<LXrangeSet> m_rangeSets;
    std::vector<LXsharpenSet> m_sharpenSets;
    bool m_filling = false;
};
