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
            // Settings that show most of the controls.
            Stage([](LXfileSettings& s) {
                s.captureAuto = 1;
                s.captureParts[0] = 2;
                s.captureParts[1] = 1;
                s.captureParts[2] = 3;
                s.processedAuto = 1;
                s.processedParts[0] = 5;
                s.processedFormat = 8;
                s.m_lowResMode = 1;
                s.lowresAuto = 1;
                s.lowresParts[0] = 2;
                s.lowresParts[1] = 4;
                LXStoreNarrow(s.clientName, "ClientA");
            });
            lxSFFDialog dialog(nullptr, mode == 0 ? "Setup Files + Folders" : "Develop Multispectral Color", mode, 0);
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
