/*
 * Lets the user set four sharpening values, shows their effect on the displayed image and keeps
 * them in named sets. Open loads the sets, builds the controls and has PreparePreview store an
 * unsharpened copy, from which UpdatePreview computes each preview into m_image. The slider, field
 * and set handlers change m_blur, m_sharp, m_gain and m_kernel, bring the controls into line and
 * call UpdatePreview; while m_filling is set, the text handlers return at once. The values leave
 * the tool in two ways: ApplyToCurrent sharpens the developed file itself, and OnSaveToSelected
 * writes them into the settings of the pictures. The destructor puts the unsharpened pixels back
 * into the image.
 */
#include "ui/tools/LXImageSharp.h"

#include <algorithm>
#include <cstring>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/splash.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/valtext.h>
#include <wx/weakref.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXFileError.h"
#include "formats/files/LXTiffRewrite.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXLeadingInteger.h"
#include "ground/platform/LXSafeWrite.h"
#include "ground/platform/LXUserDialogs.h"
#include "formats/processing/LXPictureProcessing.h"
#include "formats/processing/LXSharpen.h"
#include "ground/records/PMTRS_STX.h"
#include "engine/settings/LXSetEditor.h"
#include "ui/tools/LXToolControls.h"

namespace {

// Lowest and highest value of blur, sharp, gain and kernel. This order is shared by kFieldIds,
// kSliderIds, m_fields, m_sliders and the value arrays in the handlers, so one index has to mean
// the same value in all of them.
constexpr int kLimits[4][2] = {{0, 50}, {0, 50}, {0, 1000}, {0, 10}};
const int kFieldIds[4] = {LXImageSharp::kBlurField, LXImageSharp::kSharpField, LXImageSharp::kGainField,
                          LXImageSharp::kKernelField};
const int kSliderIds[4] = {LXImageSharp::kBlurSlider, LXImageSharp::kSharpSlider, LXImageSharp::kGainSlider,
                           LXImageSharp::kKernelSlider};

// Copies the pixels of `from` into `to` when both hold buffers of the same geometry and size.
void CopyPixelsBack(const LXimage& from, LXimage& to)
{
    // Equal byte counts alone would not do: two images of different shape can have buffers of the
    // same size, and the copied rows would then be skewed.
    if (from.m_width != to.m_width || from.m_height != to.m_height)
        return;
    // The grey and colour buffers are checked separately, so an image holding just one of them
    // still gets that one back. Equal byte counts keep memcpy within both buffers.
    if (to.m_pixels != nullptr && from.m_pixels != nullptr && to.m_pixelBytes == from.m_pixelBytes &&
        from.m_pixelBytes > 0)
        std::memcpy(to.m_pixels, from.m_pixels, static_cast<std::size_t>(from.m_pixelBytes));
    if (to.m_colourPixels != nullptr && from.m_colourPixels != nullptr && to.m_colourBytes == from.m_colourBytes &&
        from.m_colourBytes > 0)
        std::memcpy(to.m_colourPixels, from.m_colourPixels, static_cast<std::size_t>(from.m_colourBytes));
}

// True for a name whose extension is "tif" or "tiff" in any letter case.
bool IsTiffPath(const wxString& path)
{
    // AfterLast returns the whole string when there is no dot, so a file named just "tif" would
    // pass as a TIFF without the Contains test below.
    const wxString ext = path.AfterLast('.').Lower();
    return path.Contains(".") && (ext == "tif" || ext == "tiff");
}

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(LXImageSharp, LXPictTool)
    EVT_BUTTON(LXImageSharp::kExit, LXImageSharp::OnExit)
    EVT_CHOICE(LXImageSharp::kSetChoice, LXImageSharp::OnSetChoice)
    EVT_BUTTON(LXImageSharp::kApplyToCurrent, LXImageSharp::OnApplyToCurrent)
    EVT_BUTTON(LXImageSharp::kSaveToSelected, LXImageSharp::OnSaveToSelected)
    EVT_BUTTON(LXImageSharp::kSetsButton, LXImageSharp::OnSetsMenu)
    EVT_SCROLL_THUMBRELEASE(LXImageSharp::OnSliderRelease)
    EVT_TEXT_ENTER(LXImageSharp::kBlurField, LXImageSharp::OnTextEnter)
    EVT_TEXT_ENTER(LXImageSharp::kSharpField, LXImageSharp::OnTextEnter)
    EVT_TEXT_ENTER(LXImageSharp::kGainField, LXImageSharp::OnTextEnter)
    EVT_TEXT_ENTER(LXImageSharp::kKernelField, LXImageSharp::OnTextEnter)
    EVT_TEXT(LXImageSharp::kBlurField, LXImageSharp::OnTextChanged)
    EVT_TEXT(LXImageSharp::kSharpField, LXImageSharp::OnTextChanged)
    EVT_TEXT(LXImageSharp::kGainField, LXImageSharp::OnTextChanged)
    EVT_TEXT(LXImageSharp::kKernelField, LXImageSharp::OnTextChanged)
    EVT_CHECKBOX(LXImageSharp::kPreview, LXImageSharp::OnPreview)
    EVT_MENU(LXImageSharp::kPreview, LXImageSharp::OnPreview)
wxEND_EVENT_TABLE()
// clang-format on

LXImageSharp::LXImageSharp(wxWindow* host, LXpicture* owner, LXheader* header, LXimage* image, int reduced)
    : LXPictTool(host, owner, header, image, reduced, "Sharpen")
{}

// The sets are written with the current index before they are released, and the pixels are
// restored while m_unsharpened still exists. Moving the resets up would leave the preview in the
// image.
LXImageSharp::~LXImageSharp()
{
    RemoveControls();
    if (m_sets && m_sets->Loaded()) {
        m_sets->SetCurrent(m_currentSet);
        m_sets->Write();
    }
    RestoreUnsharpened();
    m_unsharpened.reset();
    m_buffers.reset();
    m_sets.reset();
}

// Returns false when the sets cannot be loaded or PreparePreview refuses. In the second case the
// controls already exist, and the destructor removes them.
bool LXImageSharp::Open()
{
    m_buffers = std::make_unique<SharpenBuffers>();
    m_sets = std::make_unique<LXSharpenSetList>(wxGetApp().SetsFolder());
    // With m_sets null after a failure, the destructor writes no set file and the set handlers
    // return early.
    if (!LXLoadToolSets(*m_sets, "Sharpen Sets")) {
        m_sets.reset();
        return false;
    }
    m_currentSet = m_sets->CurrentIndex();
    if (const LXsharpenSet* set = m_sets->Item(m_currentSet)) {
        // The name is copied as a fixed-size field, and a name that fills it has no terminator, so
        // the last byte is forced to zero. OnSaveToSelected later stores this name with the
        // values.
        std::memcpy(m_setName, set->name, sizeof m_setName);
        m_setName[sizeof m_setName - 1] = 0;
        m_blur = set->blur;
        m_sharp = set->sharp;
        m_gain = set->gain;
        m_kernel = set->kernel;
    }
    // Held until the controls are filled, so that text events raised while they are created or
    // filled do not mark the fields as edited.
    m_filling = 1;
    CreateControls();
    const bool ready = PreparePreview();
    if (ready) {
        FillControls();
        FillSetChoice();
    }
    m_filling = 0;
    return ready;
}

// Lays the controls out from left to right in the host window. The positions are fixed pixels,
// corrected by the sizes the toolkit really gives the buttons, fields and choice.
void LXImageSharp::CreateControls()
{
    // Has to be taken before the first control is created: LXOwnNewChildren gets this list at the
    // end to tell the tool's controls from the children the host already had.
    const std::vector<wxWindow*> before = LXChildrenOf(m_host);
    wxWindow* host = m_host;
    m_exit = new wxButton(host, kExit, "Exit", wxPoint(2, 2), wxSize(35, 47));
    // The two buttons as large as their labels need in the toolkit's font; whatever they need
    // beyond the layout's 190 pixels moves everything right of them along.
    m_save = new wxButton(host, kSaveToSelected, "Save sharpen to selected images", wxPoint(40, 2), wxSize(190, 22));
    m_save->SetDefault();
    const wxSize saveSize = LXFitButton(m_save);
    m_apply = new wxButton(host, kApplyToCurrent, "Apply sharpen to current image", wxPoint(40, 4 + saveSize.y),
                           wxSize(190, 22));
    // The wider of the two buttons decides. If they need 214 and 205 pixels, shift is 24 and the
    // Blur column starts at 260 instead of 236.
    const int shift = std::max(saveSize.x, LXFitButton(m_apply).x) - 190;
    // One row for each value, in the order of kLimits. The widest text is the upper limit written
    // out, so it has to follow a change there.
    struct Column {
        const char* label;
        int labelId;
        int x;
        int fieldWidth;
        int sliderWidth;
        int sliderMax;
        int tick;
        const char* tooltip;
        const char* widest;
    };
    // The gain slider runs to 100 while its field runs to 1000: one slider step stands for 10
    // units of gain. FillControls, OnSliderRelease and OnTextEnter each convert by this factor.
    const Column columns[4] = {{"Blur", 8002, 236, 34, 75, 50, 5, "Blur", "50"},
                               {"Sharp", 8005, 318, 34, 75, 50, 5, "Sharpening", "50"},
                               {"Gain", 8008, 400, 46, 100, 100, 10, "Gain", "1000"},
                               {"Kernel", 8011, 508, 34, 75, 10, 10, "Kernel", "10"}};
    // Lowest pixel row used by any of the four fields. It is complete only after the first loop,
    // which is why the sliders are made in a second one.
    int rowBottom = 0;
    for (int i = 0; i < 4; ++i) {
        const Column& c = columns[i];
        const int x = c.x + shift;
        m_labels[i] = new wxStaticText(host, c.labelId, c.label, wxPoint(x, 4));
        m_labels[i]->SetForegroundColour(TextColour());
        m_labels[i]->SetFont(LXPanelFont());
        wxTextValidator numeric(wxFILTER_NUMERIC, &m_fieldText);
        m_fields[i] = new wxTextCtrl(host, kFieldIds[i], "5", wxPoint(x + 38, 2), wxSize(c.fieldWidth, 18),
                                     wxTE_PROCESS_ENTER | wxBORDER_SIMPLE, numeric);
        // Wide enough for the largest value the field takes.
        LXFitNumberField(m_fields[i], {c.widest});
        rowBottom = std::max(rowBottom, m_fields[i]->GetRect().GetBottom());
    }
    // The sliders under the fields; where the toolkit draws them taller than the layout's 18
    // pixels, they start right under the fields, so that the pane's frame below stays clear.
    for (int i = 0; i < 4; ++i) {
        const Column& c = columns[i];
        m_sliders[i] = LXMakeSlider(host, kSliderIds[i], c.sliderMax, wxPoint(c.x + shift, 26), c.sliderWidth, 18, c.tick);
        if (m_sliders[i]->GetSize().y > 18)
            m_sliders[i]->Move(c.x + shift, rowBottom + 3);
        m_sliders[i]->SetToolTip(c.tooltip);
    }
    m_labels[4] = new wxStaticText(host, 8015, "View", wxPoint(592 + shift, 4));
    m_labels[4]->SetForegroundColour(TextColour());
    m_labels[4]->SetFont(LXPanelFont());
    m_previewBox = new wxCheckBox(host, kPreview, wxString(), wxPoint(596 + shift, 26));
    m_previewBox->SetToolTip("Preview");
    m_setChoice = new wxChoice(host, kSetChoice, wxPoint(626 + shift, 2), wxSize(180, -1));
    m_setChoice->SetFont(LXPanelFont());
    m_setsButton = LXMakePictureButton(host, kSetsButton, wxPoint(180 + 631 + shift, 2), wxSize(20, 20),
                                       LXButtonPictures{"editt", "edit", "edits", "none"}, "Sharpen Lists");
    // The label under the choice, which the toolkit may make taller than the layout's 32 pixels.
    m_setsLabel = new wxStaticText(host, wxID_ANY, "Sharpen Sets",
                                   wxPoint(626 + shift, std::max(34, m_setChoice->GetRect().GetBottom() + 1)),
                                   wxSize(200, -1));
    m_setsLabel->SetForegroundColour(TextColour());
    LXOwnNewChildren(*this, m_host, before);
}

// DeleteControls disposes of the windows and drop only clears the pointers, so that the null tests
// in SetField, FillControls and FillSetChoice hold afterwards.
void LXImageSharp::RemoveControls()
{
    DeleteControls();
    auto drop = [](auto*& control) {
        control = nullptr;
    };
    drop(m_exit);
    drop(m_save);
    drop(m_apply);
    for (auto*& c : m_labels)
        drop(c);
    for (auto*& c : m_fields)
        drop(c);
    for (auto*& c : m_sliders)
        drop(c);
    drop(m_previewBox);
    drop(m_setChoice);
    drop(m_setsButton);
    drop(m_setsLabel);
}

// Rebuilds the list from the sets, so that an entry's position equals its index in m_sets;
// OnSetChoice relies on this when it uses the selection as the index.
void LXImageSharp::FillSetChoice()
{
    if (m_setChoice == nullptr || !m_sets)
        return;
    m_setChoice->Clear();
    for (std::int16_t i = 0; i < m_sets->Count(); ++i)
        m_setChoice->Append(LXLoadNarrow(m_sets->Item(i)->name));
    m_setChoice->SetSelection(m_currentSet);
}

void LXImageSharp::SetField(int index, int value)
{
    if (m_fields[index] != nullptr) {
        // ChangeValue, unlike SetValue, sends no text event, so a value written by the program
        // does not reach OnTextChanged and is not marked as edited.
        m_fields[index]->ChangeValue(wxString::Format("%d", value));
        m_fields[index]->Refresh();
    }
}

// Shows the four values and the preview state. The gain slider gets a tenth of the value, rounded
// down: 250 puts it at 25, and so does 255, while the field shows the exact number.
void LXImageSharp::FillControls()
{
    const int values[4] = {m_blur, m_sharp, m_gain, m_kernel};
    for (int i = 0; i < 4; ++i) {
        SetField(i, values[i]);
        if (m_sliders[i] != nullptr)
            m_sliders[i]->SetValue(i == 2 ? values[i] / 10 : values[i]);
    }
    if (m_previewBox != nullptr)
        m_previewBox->SetValue(m_preview != 0);
}

// Checks that the tool can work, then stores the unsharpened copy and shows the first preview. A
// second call returns at once, as a new copy would be taken from an image that may already hold a
// sharpened preview.
bool LXImageSharp::PreparePreview()
{
    if (m_unsharpened)
        return true;
    LXApp& app = wxGetApp();
    LXpicture* current = app.GetPicture(app.m_currentPicture);
    m_picture = current;
    // The sharpen settings come from the current picture's develop settings, or from the
    // camera's without a picture; the tool cannot open without either, and says why.
    const wxString caption = "Sharpen";
    if (current != nullptr) {
        if (current->m_header.m_params == nullptr) {
            LXMessageBox("The sharpen tool cannot open: the current picture has no develop settings:\n" +
                             LXLoadNarrow(current->m_path),
                         caption, wxOK | wxICON_INFORMATION);
            return false;
        }
    } else if (app.GetCurrentCamera().second == nullptr) {
        LXMessageBox("The sharpen tool cannot open: there is no current picture and no camera attached to "
                     "take the sharpen settings from.",
                     caption, wxOK | wxICON_INFORMATION);
        return false;
    }
    if (m_image == nullptr || m_buffers == nullptr)
        return false;
    // The copy is made before the first UpdatePreview, which writes into m_image. The buffers are
    // allocated from the view of the same image, so copy, buffers and output agree in geometry.
    m_unsharpened = std::make_unique<LXimage>(true);
    m_unsharpened->CopyFrom(*m_image);
    m_buffers->Allocate(LXPixelViewOf(*m_image));
    UpdatePreview(true);
    return true;
}

// Copies into the existing buffers of m_image instead of exchanging them, so pointers to those
// buffers stay valid.
void LXImageSharp::RestoreUnsharpened()
{
    if (m_unsharpened && m_image != nullptr)
        CopyPixelsBack(*m_unsharpened, *m_image);
}

// Returns 0 on success, and also when nothing has been prepared; otherwise the error of the
// failing sharpening step. Input is the unsharpened copy each time, so repeated changes do not add
// up.
int LXImageSharp::UpdatePreview(bool rebuildMask)
{
    if (!m_unsharpened || !m_buffers || m_image == nullptr)
        return 0;
    wxBusyCursor busy;
    int rc = 0;
    // The mask depends on the kernel alone, so changes of blur, sharp or gain reuse it. It is
    // rebuilt even while the preview is off, because OnPreview later switches the preview on
    // without asking for a new mask.
    if (rebuildMask)
        rc = SharpenMask(*m_buffers, LXPixelViewOf(*m_unsharpened), 2 * m_kernel);
    if (m_preview != 0 && rc == 0) {
        LXpixelView out = LXPixelViewOf(*m_image);
        rc = SharpenCompare(*m_buffers, LXPixelViewOf(*m_unsharpened), out, m_blur, m_sharp, m_gain);
    }
    // With the preview off, or after a failed step that may have left partial output, the image
    // shows the unsharpened pixels.
    if (m_preview == 0 || rc != 0)
        RestoreUnsharpened();
    if (m_host != nullptr)
        m_host->Update();
    return rc;
}

// Makes m_currentSet point to a set that holds the four values. The list is searched in order and
// the first hit ends the search: either a set with equal values, which is only selected, or the
// set "Untitled", which takes the values over. When neither exists, a new "Untitled" is appended.
void LXImageSharp::MatchSet()
{
    if (!m_sets)
        return;
    for (std::int16_t i = 0; i < m_sets->Count(); ++i) {
        LXsharpenSet* set = m_sets->Item(i);
        if (LXFieldEquals(set->name, "Untitled")) {
            m_currentSet = i;
            set->fixed = 0;
            set->blur = m_blur;
            set->sharp = m_sharp;
            set->gain = m_gain;
            set->kernel = m_kernel;
            return;
        }
        if (set->blur == m_blur && set->sharp == m_sharp && set->gain == m_gain && set->kernel == m_kernel) {
            m_currentSet = i;
            if (m_setChoice != nullptr) {
                m_setChoice->SetSelection(i);
                m_setChoice->Refresh();
            }
            return;
        }
    }
    LXsharpenSet* set = m_sets->AppendNew();
    LXStoreNarrow(set->name, "Untitled");
    set->blur = m_blur;
    set->sharp = m_sharp;
    set->gain = m_gain;
    set->kernel = m_kernel;
    // The new set is the last one: with 7 sets after appending, its index is 6. This has to be set
    // before FillSetChoice, which selects m_currentSet.
    m_currentSet = static_cast<std::int16_t>(m_sets->Count() - 1);
    m_filling = 1;
    FillSetChoice();
    m_filling = 0;
}

// ---- Handlers --------------------------------------------------------------------------------

void LXImageSharp::OnExit(wxCommandEvent& /*event*/)
{
    PostExit();
}

// Takes over the position when the slider is released. Blur must not exceed sharp: a blur moved to
// 30 with sharp at 20 goes back to 20, while a sharp moved down to 15 pulls a blur of 20 down to
// 15 with it.
void LXImageSharp::OnSliderRelease(wxScrollEvent& event)
{
    m_filling = 1;
    const int v = event.GetPosition();
    bool kernelChanged = false;
    switch (event.GetId()) {
    case kBlurSlider:
        m_blur = static_cast<std::int16_t>(v);
        if (v > m_sharp) {
            m_blur = m_sharp;
            m_sliders[0]->SetValue(m_blur);
            m_sliders[0]->Refresh();
        }
        SetField(0, m_blur);
        break;
    case kSharpSlider:
        m_sharp = static_cast<std::int16_t>(v);
        if (m_blur > v) {
            m_blur = static_cast<std::int16_t>(v);
            m_sliders[0]->SetValue(v);
            m_sliders[0]->Refresh();
            SetField(0, m_blur);
        }
        SetField(1, m_sharp);
        break;
    case kGainSlider:
        // Turns the slider position back into units of gain: position 25 gives 250.
        m_gain = static_cast<std::int16_t>(10 * v);
        SetField(2, m_gain);
        break;
    case kKernelSlider:
        // Compared before m_kernel is overwritten; afterwards the two would always be equal and
        // the mask would never be rebuilt.
        kernelChanged = v != m_kernel;
        m_kernel = static_cast<std::int16_t>(v);
        SetField(3, m_kernel);
        break;
    default:
        // The event table takes thumb releases from any slider, so one with another id is passed
        // on and the flag is cleared, or the text handlers would stay blocked.
        m_filling = 0;
        event.Skip();
        return;
    }
    UpdatePreview(kernelChanged);
    m_filling = 0;
}

// Marks a field as edited while the user types; the value itself is taken over only on Enter. A
// field whose text colour already has full red is left alone, so the mark is not set again with
// each key.
void LXImageSharp::OnTextChanged(wxCommandEvent& event)
{
    if (m_filling != 0)
        return;
    for (int i = 0; i < 4; ++i)
        if (kFieldIds[i] == event.GetId() && m_fields[i] != nullptr &&
            m_fields[i]->GetForegroundColour().Red() != 255)
            LXMarkEdited(m_fields[i], true);
}

// Takes over a typed value: it is limited, stored, written back to the field and slider, previewed
// and finally matched against the sets.
void LXImageSharp::OnTextEnter(wxCommandEvent& event)
{
    if (m_filling != 0)
        return;
    int index = -1;
    for (int i = 0; i < 4; ++i)
        if (kFieldIds[i] == event.GetId())
            index = i;
    if (index < 0 || m_fields[index] == nullptr)
        return;
    long v = 0;
    // Pointers to the members let one piece of code read and store whichever value the field
    // belongs to.
    std::int16_t* values[4] = {&m_blur, &m_sharp, &m_gain, &m_kernel};
    // A field holding no number keeps its value and shows it again.
    if (!LXLeadingInteger(m_fields[index]->GetValue(), v, INT_MIN, INT_MAX))
        v = *values[index];
    bool kernelChanged = false;
    // Limited as a long before the cast to 16 bits; a typed 70000 would otherwise wrap around
    // instead of becoming 1000 for gain. Blur is further limited by sharp, so 45 with sharp at 30
    // becomes 30.
    long r = std::clamp(v, static_cast<long>(kLimits[index][0]), static_cast<long>(kLimits[index][1]));
    if (index == 0)
        r = std::min<long>(r, m_sharp);
    if (index == 3)
        kernelChanged = r != m_kernel;
    *values[index] = static_cast<std::int16_t>(r);
    // The text is compared too, because a number with leading zeros can be within the limits and
    // still not be shown in plain form.
    if (r != v || m_fields[index]->GetValue() != wxString::Format("%ld", r))
        SetField(index, static_cast<int>(r));
    // Lowering sharp can break the rule that blur does not exceed it, so blur, its field and its
    // slider follow.
    if (index == 1 && m_blur > m_sharp) {
        m_blur = m_sharp;
        SetField(0, m_blur);
        m_sliders[0]->SetValue(m_blur);
    }
    m_sliders[index]->SetValue(index == 2 ? m_gain / 10 : *values[index]);
    LXMarkEdited(m_fields[index], false);
    UpdatePreview(kernelChanged);
    // Comes last because it compares or stores the four values as they now stand, after limiting
    // and after blur has followed sharp.
    MatchSet();
}

// Serves both the check box and a menu item with the same id; for both, GetInt is 1 when checked.
// The mask does not depend on this switch, so it is not rebuilt.
void LXImageSharp::OnPreview(wxCommandEvent& event)
{
    m_preview = event.GetInt() == 1 ? 1 : 0;
    UpdatePreview(false);
}

// Loads the chosen set into the tool and writes the set file at once, so that the choice is kept.
// A selection of wxNOT_FOUND is negative and ends here.
void LXImageSharp::OnSetChoice(wxCommandEvent& event)
{
    const int n = event.GetSelection();
    if (!m_sets || n < 0 || n >= m_sets->Count())
        return;
    const LXsharpenSet* set = m_sets->Item(static_cast<std::int16_t>(n));
    if (set == nullptr)
        return;
    m_currentSet = static_cast<std::int16_t>(n);
    std::memcpy(m_setName, set->name, sizeof m_setName);
    m_setName[sizeof m_setName - 1] = 0;
    // Has to be worked out before m_kernel takes the new value; sets that differ only in blur,
    // sharp or gain keep the mask.
    const bool kernelChanged = set->kernel != m_kernel;
    m_blur = set->blur;
    m_sharp = set->sharp;
    m_gain = set->gain;
    m_kernel = set->kernel;
    m_filling = 1;
    FillSetChoice();
    FillControls();
    m_filling = 0;
    UpdatePreview(kernelChanged);
    m_sets->SetCurrent(m_currentSet);
    m_sets->Write();
}

// Opens the set editor on the sharpen sets and then shows the list as the editor left it.
void LXImageSharp::OnSetsMenu(wxCommandEvent& /*event*/)
{
    if (!m_sets || m_sets->Item(m_currentSet) == nullptr)
        return;
    const bool fixed = m_sets->Item(m_currentSet)->fixed == 1;
    // The table learns from the offsets where name and fixed lie in the record, which lets a
    // general editor handle this type. The lambda fills a set with the tool's present values.
    LXNamedSetTable<LXSharpenSetList, offsetof(LXsharpenSet, name), sizeof(LXsharpenSet::name),
                    offsetof(LXsharpenSet, fixed)>
        sets(*m_sets, [this](LXsharpenSet& s) {
            s.blur = m_blur;
            s.sharp = m_sharp;
            s.gain = m_gain;
            s.kernel = m_kernel;
        });
    LXSetEditorSetup setup;
    setup.window = m_host;
    setup.at = wxPoint(480, 55);
    setup.menuTitle = "Sharpen Sets Editor";
    setup.dialogTitle = "Sharpen Set Name";
    // A set whose fixed is 1 loses the first and third offers; the second is made for every set
    // and the fourth for none.
    setup.offer = {!fixed, true, !fixed, false};
    // The editor takes the index as an int and may change it, for which the 16-bit member cannot
    // be passed directly. A result of 0 leaves the index and the choice as they were.
    int current = m_currentSet;
    if (LXEditNamedSets(setup, sets, current) == 0)
        return;
    m_currentSet = static_cast<std::int16_t>(current);
    m_filling = 1;
    FillSetChoice();
    m_filling = 0;
}

// Sharpens the developed file on disk at its own size, not the displayed image. The file is read,
// sharpened in memory and replaced; each failure shows a message and returns false.
bool LXImageSharp::ApplyToCurrent()
{
    LXApp& app = wxGetApp();
    const wxString caption = "Apply sharpen";
    // The picture is looked up now: a picture closed since the tool opened is never used.
    LXpicture* picture = app.GetPicture(app.m_currentPicture);
    if (picture == nullptr) {
        LXMessageBox("There is no current picture to sharpen.", caption, wxOK | wxICON_ERROR);
        return false;
    }
    const wxString path = LXLoadNarrow(picture->m_header.m_fileSettings.processedPath);
    if (path.empty() || !wxFileExists(path)) {
        LXMessageBox("The picture has no developed file:\n" + (path.empty() ? LXLoadNarrow(picture->m_path) : path),
                     caption, wxOK | wxICON_ERROR);
        return false;
    }
    // Decides both the reader and the writer. A name without a TIFF extension is handled as JPEG.
    const bool tiff = IsTiffPath(path);
    LXFile files = app.FileServices();
    // A separate record for the reader to fill, so that the header used for writing describes the
    // file and the current picture's own record stays out of it.
    LXpicture scratch;
    LXStoreNarrow(scratch.m_path, path);
    LXimage image(true);
    LXFileError rc = tiff ? files.ReadDeveloped(&scratch, &image, false) : files.ReadJpeg(&scratch, &image, false);
    int sharpen = 0;
    if (rc == LXFE_OK) {
        // Local buffers, because the file's image can differ in size from the previewed one. The
        // mask uses twice the kernel, as UpdatePreview does, and a failed mask skips the second
        // step.
        SharpenBuffers buffers;
        LXpixelView view = LXPixelViewOf(image);
        buffers.Allocate(view);
        sharpen = SharpenMask(buffers, view, 2 * m_kernel);
        if (sharpen == 0)
            sharpen = SharpenApply(buffers, view, m_blur, m_sharp, m_gain);
    }
    if (rc != LXFE_OK || sharpen != 0) {
        const wxString why = rc != LXFE_OK ? LXFileErrorText(rc) : wxString::Format("sharpen error %d", sharpen);
        LXMessageBox("Cannot sharpen " + path + ":\n" + why, caption, wxOK | wxICON_ERROR);
        return false;
    }
    LXheader& header = scratch.m_header;
    // For example, 2 bytes per sample with 3 samples give 48 bits. A sample count of 0 is taken as
    // 1, so a grey image does not end up with 0 bits.
    header.m_bitsPerPixel = static_cast<std::int16_t>(8 * image.m_bytesPerSample * std::max<int>(image.m_samplesPerPixel, 1));
    header.m_bytesPerSample = image.m_bytesPerSample;
    // Written back in the format it was read in, beside the old file and renamed over it only
    // when whole.
    const int quality = picture->m_header.m_fileSettings.processedFormat != 0
                            ? picture->m_header.m_fileSettings.processedFormat
                            : 10;
    // Declared outside the lambda so that the message below can tell a failed writer, which leaves
    // its error here, from a failed replacement, where it stays LXFE_OK.
    LXFileError written = LXFE_OK;
    const bool replaced = LXReplaceFileWith(path, [&](const wxString& temp) {
        // A TIFF keeps every tag of the old file that the sharpening does not change, its
        // embedded colour profile first of all.
        written = tiff ? LXWriteTiffKeepingTags(temp, path, &header, &image, files.m_colorFolder)
                       : files.WriteJpeg(temp, &header, &image, quality, false);
        return written == LXFE_OK;
    });
    if (!replaced) {
        const wxString why = written != LXFE_OK ? LXFileErrorText(written) : wxString("the file could not be replaced");
        LXMessageBox("Cannot write " + path + ":\n" + why, caption, wxOK | wxICON_ERROR);
        return false;
    }
    return true;
}

// Sharpens the file and closes the tool whether or not that worked; ApplyToCurrent has already
// reported a failure.
void LXImageSharp::OnApplyToCurrent(wxCommandEvent& /*event*/)
{
    // Releases the preview's memory before the file is loaded with buffers of its own. From here
    // on UpdatePreview returns without touching the image.
    m_buffers.reset();
    // The splash may end by its own time-out before the work is done.
    wxWeakRef<wxSplashScreen> splash;
    if (const wxBitmap picture = LXTablePicture("function"); picture.IsOk())
        splash = new wxSplashScreen(picture, wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_TIMEOUT, 6000, nullptr, wxID_ANY,
                                    wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE | wxSTAY_ON_TOP);
    ApplyToCurrent();
    // The weak reference becomes null when the splash has destroyed itself, so Destroy is not
    // called on a window that is gone.
    if (splash)
        splash->Destroy();
    PostExit();
}

// Stores the set name and the four values in the settings of the current picture and of each
// selected one; the pixels are not changed. Pictures without settings are passed over, and a
// failed save does not stop the others: the failures are collected for one message at the end.
void LXImageSharp::OnSaveToSelected(wxCommandEvent& /*event*/)
{
    LXApp& app = wxGetApp();
    LXFile files = app.FileServices();
    wxArrayString failed;
    for (int i = 0; i < app.PictureCount(); ++i) {
        LXpicture* picture = app.GetPicture(i);
        if (picture == nullptr || (i != app.m_currentPicture && picture->m_selected == 0))
            continue;
        PMTRS_STX* params = picture->m_header.m_params;
        if (params == nullptr)
            continue;
        // A copy of the whole record, since the new values must be in place before saving and have
        // to be undone if the save fails.
        const PMTRS_STX before = *params;
        std::memset(params->sharp, 0, sizeof params->sharp);
        // Cleared first, so no rest of a longer old name remains behind a shorter one. The smaller
        // of the two sizes bounds the copy, and the last byte is kept zero.
        std::memcpy(params->sharp, m_setName, std::min(sizeof params->sharp, sizeof m_setName));
        params->sharp[sizeof params->sharp - 1] = 0;
        params->sharpBlur = static_cast<std::uint8_t>(m_blur & 0xFF);
        params->sharpSharp = static_cast<std::uint8_t>(m_sharp & 0xFF);
        // Gain can reach 1000 and is stored without the byte mask; blur and sharp up to 50 and
        // kernel up to 10 fit into a byte.
        params->sharpGain = m_gain;
        params->sharpRadius = static_cast<std::uint8_t>(m_kernel & 0xFF);
        // The safe header update leaves the file as it was when it fails; the picture's record
        // then keeps the values its file holds.
        if (const LXFileError rc = files.SaveZephParam(picture); rc != LXFE_OK) {
            *params = before;
            failed.Add(LXLoadNarrow(picture->m_path) + ": " + LXFileErrorText(rc));
        }
    }
    if (!failed.empty())
        LXMessageBox("The sharpen settings could not be saved in:\n" + wxJoin(failed, '\n', 0), "Save sharpen",
                     wxOK | wxICON_ERROR);
    PostExit();
}
