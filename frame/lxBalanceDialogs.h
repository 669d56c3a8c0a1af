#pragma once
// The balance options and the white-balance dialogs, opened by the balance sample of a
// monochrome picture. Each ends with 5100 when the user confirms it; Init is false when the
// dialog cannot be built, and the dialog is then not shown.

class wxWindow;

constexpr int kLXBalanceConfirmed = 5100;

// "Balance Options": the choice between white balance and light balance (the preference
// balanceKind, 0 or 1) and the light-balance settings.
class lxBalanceDialog {
public:
    lxBalanceDialog(wxWindow* parent, int flag);
    bool Init();
    int ShowModal();

private:
    wxWindow* m_parent;
    int m_flag;
};

// "White Balance": the white set a whitening file is made for.
class lxWhiteDialog {
public:
    explicit lxWhiteDialog(wxWindow* parent);
    bool Init();
    int ShowModal();

private:
    wxWindow* m_parent;
};
