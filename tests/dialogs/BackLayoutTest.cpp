// "Camera Information" read whole on every page, with two camera backs attached.
#include <cstdlib>

#include "BackDialogSupport.h"
#include "settings/DialogTestSupport.h"
#include "settings/LayoutCheck.h"

namespace {

TEST_F(BackDialogTest, EveryPageIsReadable)
{
    AttachBacks({"R746", "K4"});
    LXApp& app = wxGetApp();
    // Both names are in the app before MakeDialog runs, so the dialog is built with them already
    // set.
    LXStoreNarrow(app.m_shutterName, "Copal-0 AutoStop");
    LXStoreNarrow(app.m_lensName, "HyperSpectral UV-IR_APOCHROMAT");
    auto dialog = MakeDialog();
    const char* keep = std::getenv("LORVEX_KEEP_TEST_FILES");
    // Any value counts, even an empty one; with the variable unset, the tool is not looked for at
    // all.
    const bool shoot = keep != nullptr && LXHaveTool("import");
    RunModal(*dialog, [&] {
        for (std::size_t page = 0; page < dialog->m_tabs->GetPageCount(); ++page) {
            // Failures name the page from 0, pictures from 1: trace 0 belongs to
            // camera-information-page1.
            SCOPED_TRACE(page);
            dialog->m_tabs->SetSelection(page);
            LXExpectReadable(*dialog);
            if (shoot)
                ShootDialog(*dialog, m_root, wxString::Format("camera-information-page%zu", page + 1));
        }
        // Ends the modal loop, since no user is there to close the dialog.
        dialog->EndModal(wxID_CANCEL);
    });
}

}  // namespace
