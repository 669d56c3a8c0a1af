#include "frame/LXHorzZeph.h"

#include "frame/LXHandlerTrace.h"
#include "frame/LXFrameIds.h"
#include "frame/lxHorizWindow.h"

// Lookup order matters: within the table the first matching entry wins, so the final change of
// the push (6008) and density (6009) sliders reaches their own handlers, while that of the
// aperture and shutter sliders (6033-6035) reaches OnSliderChanged.
// clang-format off
wxBEGIN_EVENT_TABLE(LXHorzZeph, wxEvtHandler)
    EVT_SIZE(LXHorzZeph::OnSize)
    EVT_BUTTON(6026, LXHorzZeph::OnButton)
    EVT_BUTTON(6027, LXHorzZeph::OnButton)
    EVT_BUTTON(6028, LXHorzZeph::OnButton)
    EVT_BUTTON(6001, LXHorzZeph::OnButton)
    EVT_BUTTON(6002, LXHorzZeph::OnButton)
    EVT_BUTTON(10211, LXHorzZeph::OnButton)
    EVT_BUTTON(10212, LXHorzZeph::OnButton)
    EVT_BUTTON(10213, LXHorzZeph::OnButton)
    EVT_BUTTON(6004, LXHorzZeph::OnButton)
    EVT_RADIOBUTTON(10225, LXHorzZeph::OnButton)
    EVT_RADIOBUTTON(10226, LXHorzZeph::OnButton)
    EVT_BUTTON(6003, LXHorzZeph::CycleLightMeter)
    EVT_BUTTON(6023, LXHorzZeph::OnButton)
    EVT_BUTTON(6024, LXHorzZeph::OnButton)
    EVT_COMMAND_SCROLL(6008, LXHorzZeph::OnPushSlider)
    EVT_COMMAND_SCROLL(6009, LXHorzZeph::OnDensitySlider)
    EVT_CHECKBOX(6005, LXHorzZeph::OnButton)
    EVT_CHECKBOX(6006, LXHorzZeph::OnButton)
    EVT_CHECKBOX(6007, LXHorzZeph::OnButton)
    EVT_BUTTON(6032, LXHorzZeph::OnButton)
    EVT_BUTTON(6010, LXHorzZeph::OnButton)
    EVT_BUTTON(6013, LXHorzZeph::OnButton)
    EVT_BUTTON(6014, LXHorzZeph::OnButton)
    EVT_BUTTON(6015, LXHorzZeph::OnButton)
    EVT_BUTTON(6012, LXHorzZeph::OnButton)
    EVT_BUTTON(6016, LXHorzZeph::OnButton)
    EVT_BUTTON(6019, LXHorzZeph::OnButton)
    EVT_BUTTON(6020, LXHorzZeph::OnButton)
    EVT_BUTTON(6021, LXHorzZeph::OnButton)
    EVT_BUTTON(6018, LXHorzZeph::OnButton)
    EVT_BUTTON(6030, LXHorzZeph::OnButton)
    EVT_BUTTON(6031, LXHorzZeph::OnButton)
    EVT_BUTTON(6036, LXHorzZeph::OnButton)
    EVT_MENU(10208, LXHorzZeph::OnButton)
    EVT_MENU(10210, LXHorzZeph::OnButton)
    EVT_BUTTON(6029, LXHorzZeph::OnButton)
    EVT_SCROLL_CHANGED(LXHorzZeph::OnSliderChanged)
    EVT_COMMAND_SCROLL(6033, LXHorzZeph::OnFocusApertureSlider)
    EVT_COMMAND_SCROLL(6034, LXHorzZeph::OnCaptureApertureSlider)
    EVT_COMMAND_SCROLL(6035, LXHorzZeph::OnShutterSpeedSlider)
    EVT_BUTTON(6038, LXHorzZeph::OnShutterToggle)
    EVT_TEXT_ENTER(6039, LXHorzZeph::OnEntryEnter)
    EVT_TEXT_ENTER(6040, LXHorzZeph::OnEntryEnter)
    EVT_MENU(6040, LXHorzZeph::OnEntryEnter)
    EVT_TEXT(6039, LXHorzZeph::OnEntryText)
    EVT_TEXT(6040, LXHorzZeph::OnEntryText)
    EVT_BUTTON(6041, LXHorzZeph::OnSelectTextFile)
    EVT_BUTTON(6042, LXHorzZeph::OnSelectTextFile)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(lxZephCombo, wxComboBox)
    EVT_SET_FOCUS(lxZephCombo::OnSetFocus)
    EVT_KILL_FOCUS(lxZephCombo::OnKillFocus)
wxEND_EVENT_TABLE()
    // clang-format on

    LXHorzZeph::LXHorzZeph(lxHorizWindow* pane)
    : m_pane(pane)
{}

LXHorzZeph::~LXHorzZeph() = default;

void LXHorzZeph::SelectEntryField(int id)
{
    // Not yet supported: the entry boxes come with the capture code; the request is kept so
    // that the keys that select a field can be followed.
    if (id == LXId::kAccEntryField1 || id == LXId::kAccEntryField2)
        m_lastEntryField = id;
}

// Not yet supported: the bodies of the bar's handlers come with the capture code. Each handler
// takes its event and changes nothing; none passes the event on.
void LXHorzZeph::OnSize(wxSizeEvent& event)
{
    LX_HANDLER_ENTRY("LXHorzZeph::OnSize", event);
}

void LXHorzZeph::OnButton(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXHorzZeph::OnButton", event);
}

void LXHorzZeph::CycleLightMeter(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXHorzZeph::CycleLightMeter", event);
}

void LXHorzZeph::OnPushSlider(wxScrollEvent& event)
{
    LX_HANDLER_ENTRY("LXHorzZeph::OnPushSlider", event);
}

void LXHorzZeph::OnDensitySlider(wxScrollEvent& event)
{
    LX_HANDLER_ENTRY("LXHorzZeph::OnDensitySlider", event);
}

void LXHorzZeph::OnSliderChanged(wxScrollEvent& event)
{
    LX_HANDLER_ENTRY("LXHorzZeph::OnSliderChanged", event);
}

void LXHorzZeph::OnFocusApertureSlider(wxScrollEvent& event)
{
    LX_HANDLER_ENTRY("LXHorzZeph::OnFocusApertureSlider", event);
}

void LXHorzZeph::OnCaptureApertureSlider(wxScrollEvent& event)
{
    LX_HANDLER_ENTRY("LXHorzZeph::OnCaptureApertureSlider", event);
}

void LXHorzZeph::OnShutterSpeedSlider(wxScrollEvent& event)
{
    LX_HANDLER_ENTRY("LXHorzZeph::OnShutterSpeedSlider", event);
}

void LXHorzZeph::OnShutterToggle(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXHorzZeph::OnShutterToggle", event);
}

void LXHorzZeph::OnEntryEnter(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXHorzZeph::OnEntryEnter", event);
}

void LXHorzZeph::OnEntryText(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXHorzZeph::OnEntryText", event);
}

void LXHorzZeph::OnSelectTextFile(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXHorzZeph::OnSelectTextFile", event);
}

lxZephCombo::lxZephCombo(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                         const wxSize& size, long style)
    : wxComboBox(parent, id, value, pos, size, 0, nullptr, style)
{}

void lxZephCombo::OnSetFocus(wxFocusEvent& event)
{
    event.Skip();
}

void lxZephCombo::OnKillFocus(wxFocusEvent& event)
{
    event.Skip();
}
