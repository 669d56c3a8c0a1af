/*
 * Routes modal dialogs and popup menus through replaceable process-wide runners, falling back to
 * the toolkit while none is installed.
 */
#include "metadata/LXMetadataSeams.h"

#include <utility>

#include <wx/dialog.h>
#include <wx/menu.h>

namespace {

LXModalRunner& Runner()
{
    // Built on first use, so a runner can be installed even during static initialisation.
    static LXModalRunner runner;
    return runner;
}

LXMenuChooser& Chooser()
{
    static LXMenuChooser chooser;
    return chooser;
}

}  // namespace

LXModalRunner LXSetModalRunner(LXModalRunner runner)
{
    return std::exchange(Runner(), std::move(runner));
}

LXMenuChooser LXSetMenuChooser(LXMenuChooser chooser)
{
    return std::exchange(Chooser(), std::move(chooser));
}

int LXRunModal(wxDialog& dialog)
{
    if (Runner())
        return Runner()(dialog);
    return dialog.ShowModal();
}

int LXPopupChoice(wxWindow& window, wxMenu& menu, const wxPoint& at)
{
    if (Chooser())
        return Chooser()(window, menu, at);
    const int id = window.GetPopupMenuSelectionFromUser(menu, at);
    return id == wxID_NONE ? 0 : id;
}

void LXEndDialog(wxDialog& dialog, int code)
{
    // EndModal is valid only while ShowModal is running; an installed runner may never have
    // started it.
    if (dialog.IsModal()) {
        dialog.EndModal(code);
        return;
    }
    dialog.SetReturnCode(code);
    dialog.Hide();
}
