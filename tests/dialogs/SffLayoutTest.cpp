// The files and folders dialog read whole: every page, in both editions and both of its modes,
// checked for cut and covered controls once shown.
#include "SffTestSupport.h"
#include "settings/LayoutCheck.h"

namespace {

TEST_F(SffTest, EveryPageIsReadable)
{
    for (int edition : {1, 2}) {
        for (int mode : {0, 2}) {
            SCOPED_TRACE(testing::Message() << "edition " << edition << ", mode " << mode);
            SetEdition(edition);
            Stage(ShowMostControls);
            lxSFFDialog dialog(nullptr, DialogTitle(mode), mode, 0);
            ASSERT_TRUE(dialog.Init());
            RunModal(dialog, [&] {
                for (std::size_t page = 0; page < dialog.m_tabs->GetPageCount(); ++page) {
                    SCOPED_TRACE(page);
                    dialog.m_tabs->SetSelection(page);
                    LXExpectReadable(dialog);
                }
                dialog.EndModal(wxID_CANCEL);
            });
        }
    }
}

}  // namespace
