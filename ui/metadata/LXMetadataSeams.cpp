/*
 * Routes modal dialogs through one replaceable runner, held in a function-local static that exists
 * from its first use; LXEndDialog asks IsModal to pick the matching way to close.
 */
#include "ui/metadata/LXMetadataSeams.h"

#include <utility>

#include <wx/dialog.h>

namespace {

LXModalRunner& Runner()
{
    static LXModalRunner runner;
    return runner;
}

}  // namespace

LXModalRunner LXSetModalRunner(LXModalRunner runner)
{
    return std::exchange(Runner(), std::move(runner));
}

int LXRunModal(wxDialog& dialog)
{
    if (Runner())
        return Runner()(dialog);
    return dialog.ShowModal();
}

void LXEndDialog(wxDialog& dialog, int code)
{
    if (dialog.IsModal()) {
        dialog.EndModal(code);
        return;
    }
    dialog.SetReturnCode(code);
    dialog.Hide();
}
