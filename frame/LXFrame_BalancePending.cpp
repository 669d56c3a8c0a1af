// Stand-ins until the balance options, the white-balance dialog, the light balance and the
// whitening file are built: each says so and changes nothing; the dialogs are never confirmed.
#include <wx/string.h>

#include "app/LXApp.h"
#include "app/LXLogs.h"
#include "frame/LXFrame.h"
#include "frame/lxBalanceDialogs.h"

namespace {

void NotYet(const char* what)
{
    LogDiagnostic("%s: not yet supported", what);
    wxGetApp().ShowStatus(8, wxString(what) + ": not yet supported");
}

}  // namespace

lxBalanceDialog::lxBalanceDialog(wxWindow* parent, int flag) : m_parent(parent), m_flag(flag) {}

bool lxBalanceDialog::Init()
{
    NotYet("Balance Options");
    return false;
}

int lxBalanceDialog::ShowModal()
{
    return 0;
}

lxWhiteDialog::lxWhiteDialog(wxWindow* parent) : m_parent(parent) {}

bool lxWhiteDialog::Init()
{
    NotYet("White Balance");
    return false;
}

int lxWhiteDialog::ShowModal()
{
    return 0;
}

void LXFrame::LightBalance(int, int)
{
    NotYet("Light balance");
}

void LXFrame::CreateWhiteningFile(int, int)
{
    NotYet("Whitening file");
}
