// The smaller dialogs of the capture and file roads read whole: Balance Options in both of its
// kinds, White Balance, the recent folders and folder setup lists, rename, renumber and the help
// dialog, each checked for cut and covered controls once shown.
#include <functional>
#include <memory>

#include "DialogsTestSupport.h"
#include "ui/dialogs/lxBalanceDialog.h"
#include "ui/dialogs/lxFileRename.h"
#include "ui/dialogs/lxFileRenumb.h"
#include "ui/dialogs/lxFoldDialog.h"
#include "ui/dialogs/lxListDialog.h"
#include "ui/dialogs/lxUpdateDialog.h"
#include "ui/dialogs/lxWhiteDialog.h"
#include "settings/LayoutCheck.h"

namespace {

// Holds a table of names and builder functions for the smaller dialogs and hands it to the shared
// readability check. A builder makes a new dialog, fills it through Init or CreateControls and
// passes its ownership on as a plain wxDialog, so one check can serve all the kinds.
class SmallDialogsLayout : public LXDialogsTest {};

TEST_F(SmallDialogsLayout, EveryDialogIsReadable)
{
    wxGetApp().CreatePictureList();
    // The flag picks the kind of Balance Options: 1 opens it with light balance proposed. Both
    // kinds share this builder; the other dialogs have their own in the table.
    const auto balance = [](std::uint8_t flag) {
        auto d = std::make_unique<lxBalanceDialog>(nullptr, flag);
        // This is EXPECT and not ASSERT because a failed ASSERT returns without a value, which
        // does not compile in a function that returns a pointer. A dialog whose Init failed is
        // therefore still handed on.
        EXPECT_TRUE(d->Init());
        return std::unique_ptr<wxDialog>(std::move(d));
    };
    const LXDialogCase cases[] = {
        {"balance options", [&] { return balance(0); }},
        {"balance options, light balance proposed", [&] { return balance(1); }},
        {"white balance",
         [&] {
             auto d = std::make_unique<lxWhiteDialog>(nullptr);
             EXPECT_TRUE(d->Init());
             return std::unique_ptr<wxDialog>(std::move(d));
         }},
        {"recent folders",
         [&] {
             auto d = std::make_unique<lxListDialog>(m_frame);
             EXPECT_TRUE(d->Init());
             return std::unique_ptr<wxDialog>(std::move(d));
         }},
        {"folders",
         [&] {
             auto d = std::make_unique<lxFoldDialog>(m_frame);
             EXPECT_TRUE(d->Init());
             return std::unique_ptr<wxDialog>(std::move(d));
         }},
        {"rename",
         [&] {
             auto d = std::make_unique<lxFileRename>(m_frame, "Rename selected files");
             EXPECT_TRUE(d->CreateControls("plate"));
             return std::unique_ptr<wxDialog>(std::move(d));
         }},
        {"renumber",
         [&] {
             auto d = std::make_unique<lxFileRenumb>(m_frame, "Renumber selected files");
             EXPECT_TRUE(d->CreateControls("5"));
             return std::unique_ptr<wxDialog>(std::move(d));
         }},
        {"help",
         [&] {
             auto d = std::make_unique<lxUpdateDialog>(m_frame, "Overview");
             EXPECT_TRUE(d->CreateControls());
             return std::unique_ptr<wxDialog>(std::move(d));
         }},
    };
    ExpectEveryDialogReadable(cases);
}

}  // namespace
