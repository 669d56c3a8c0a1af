#pragma once
// "Balance Options": what a click on a white reference in a monochrome picture is for (a white
// balance, which leads to a whitening file, or a light balance of the LED panels) and how a light
// balance corrects the panels. The six settings (logData, balanceKind, balanceAdjust,
// balancePower, balanceDuration, balanceLightLevel of the preferences) change only by OK; Cancel,
// Escape and the close box change nothing.
//
// GUI thread only.

#include <cstdint>

#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxRadioButton;
class wxScrollEvent;
class wxSlider;
class wxStaticText;
class wxTextCtrl;

class lxBalanceDialog : public wxDialog {
public:
    enum {
        kWhiteId = 7001,
        kLightId = 7002,
        kLevelId = 7003,
        kAutoAdjustId = 7004,
        kFixDurationId = 7005,
        kDurationId = 7006,
        kFixPowerId = 7007,
        kPowerId = 7008
    };

    // flag 0 (the balance sample) proposes a light balance; any other flag shows the stored kind.
    lxBalanceDialog(wxWindow* parent, std::uint8_t flag);

    bool Init();
    bool CreateControls();

    // Reads a value field: a number, or "n/d" read as n divided by d; limited to low..high and
    // written back with three decimals. A text without a number keeps the field's last accepted
    // value, and the user is told. True when the field now holds an accepted number.
    bool NormalizeValue(wxTextCtrl* field, double low, double high);

    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnKindRadio(wxCommandEvent& event);
    void OnLevelScroll(wxScrollEvent& event);
    void OnValueText(wxCommandEvent& event);
    void OnValueEnter(wxCommandEvent& event);

    wxRadioButton* WhiteRadio() const { return m_whiteRadio; }
    wxRadioButton* LightRadio() const { return m_lightRadio; }
    wxStaticText* LevelLabel() const { return m_levelLabel; }
    wxSlider* LevelSlider() const { return m_levelSlider; }
    wxRadioButton* AdjustRadio(int n) const { return n == 0 ? m_autoRadio : n == 1 ? m_powerRadio : m_durationRadio; }
    wxTextCtrl* PowerField() const { return m_powerField; }
    wxTextCtrl* DurationField() const { return m_durationField; }
    wxCheckBox* LogBox() const { return m_logBox; }

    // The texts of the level label.
    static wxString LevelText(int level, bool changed);
    // Reads "n/d" or a leading number; false when the text holds none (or d is 0).
    static bool ReadValue(const wxString& text, double& value);

private:
    void EnableLightGroup(bool on);
    void LimitTyping(wxTextCtrl* field);

    std::uint8_t m_flag;
    std::uint8_t m_initialising = 0;
    wxButton* m_okButton = nullptr;
    wxButton* m_cancelButton = nullptr;
    wxRadioButton* m_whiteRadio = nullptr;
    wxRadioButton* m_lightRadio = nullptr;
    wxStaticText* m_levelLabel = nullptr;
    wxSlider* m_levelSlider = nullptr;
    wxRadioButton* m_autoRadio = nullptr;
    wxRadioButton* m_powerRadio = nullptr;
    wxRadioButton* m_durationRadio = nullptr;
    wxTextCtrl* m_powerField = nullptr;
    wxTextCtrl* m_durationField = nullptr;
    wxCheckBox* m_logBox = nullptr;
    // The last accepted text of each value field, which a text without a number falls back to.
    wxString m_acceptedPower;
    wxString m_acceptedDuration;
    // The texts the fields were filled with: a field that still shows its text keeps the stored
    // value (which two decimals may not show exactly).
    wxString m_filledPower;
    wxString m_filledDuration;

    wxDECLARE_EVENT_TABLE();
};
