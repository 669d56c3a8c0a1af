#pragma once
// The sharpen tool of the picture window: blur, sharp, gain and kernel with sliders and value
// fields, a preview of the sharpening on the window's picture, the named sharpen sets, "Apply
// sharpen to current image", which sharpens the current picture's developed file and writes it
// back in its own format through a temporary file and a rename, and "Save sharpen to selected
// images", which stores the values in the develop settings of the current and selected pictures.
//
// The preview keeps one untouched copy of the window's picture and the two work buffers, so a
// change of blur, sharp, gain or the preview switch costs one pass over the picture; the mask is
// built again only when the kernel changes.
//
// GUI thread only.

#include <cstdint>
#include <memory>

#include <wx/string.h>

#include "engine/settings/LXSharpenSet.h"
#include "ui/tools/LXImageTools.h"

class SharpenBuffers;
class wxBitmapButton;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxSlider;
class wxStaticText;
class wxTextCtrl;
struct LXimage;
struct LXpicture;

class LXImageSharp : public LXPictTool {
public:
    enum : int {
        kExit = 5100,
        kSaveToSelected = 8000,
        kApplyToCurrent = 8001,
        kBlurField = 8003,
        kBlurSlider = 8004,
        kSharpField = 8006,
        kSharpSlider = 8007,
        kGainField = 8009,
        kGainSlider = 8010,
        kKernelField = 8012,
        kKernelSlider = 8013,
        kPreview = 8014,
        kSetChoice = 8016,
        kSetsButton = 8017,
    };

    LXImageSharp(wxWindow* host, LXpicture* owner, LXheader* header, LXimage* image, int reduced);
    ~LXImageSharp() override;

    // Loads the sets, builds the controls and starts the preview; false without develop
    // settings to work on or when the set file cannot be read.
    bool Open() override;
    void FillSetChoice();
    void FillControls();
    bool PreparePreview();
    // Sharpens the untouched copy into the window's picture (preview on) or puts the copy back
    // (off) and redraws; the sharpen routines' code. Without work buffers nothing happens.
    int UpdatePreview(bool rebuildMask);

    // The developed file of the current picture, sharpened and written back. Failures are shown
    // with the file's name; the old file then stays as it was. True when the file was replaced.
    bool ApplyToCurrent();

    void OnExit(wxCommandEvent& event);
    void OnSetChoice(wxCommandEvent& event);
    void OnApplyToCurrent(wxCommandEvent& event);
    void OnSaveToSelected(wxCommandEvent& event);
    void OnSetsMenu(wxCommandEvent& event);
    void OnSliderRelease(wxScrollEvent& event);
    void OnTextEnter(wxCommandEvent& event);
    void OnTextChanged(wxCommandEvent& event);
    void OnPreview(wxCommandEvent& event);

    std::unique_ptr<LXimage> m_unsharpened;
    std::unique_ptr<LXSharpenSetList> m_sets;
    std::int16_t m_currentSet = 0;
    char m_setName[32] = {};
    std::int16_t m_blur = 0;
    std::int16_t m_sharp = 4;
    std::int16_t m_gain = 200;
    std::int16_t m_kernel = 4;
    std::unique_ptr<SharpenBuffers> m_buffers;
    wxString m_fieldText;
    std::uint8_t m_filling = 0;
    std::uint8_t m_preview = 0;

    wxButton* m_exit = nullptr;
    wxButton* m_save = nullptr;
    wxButton* m_apply = nullptr;
    wxStaticText* m_labels[5] = {};
    wxTextCtrl* m_fields[4] = {};    // blur, sharp, gain, kernel
    wxSlider* m_sliders[4] = {};
    wxCheckBox* m_previewBox = nullptr;
    wxChoice* m_setChoice = nullptr;
    wxBitmapButton* m_setsButton = nullptr;
    wxStaticText* m_setsLabel = nullptr;

private:
    void CreateControls();
    void RemoveControls();
    // Puts the untouched copy's pixels back into the window's picture when their sizes agree.
    void RestoreUnsharpened();
    // Takes the four values into the set "Untitled", a set holding them, or a new "Untitled".
    void MatchSet();
    void SetField(int index, int value);

    wxDECLARE_EVENT_TABLE();
};
