// The set dialogs read whole: every mode of the set name dialog, the set copy, the approval list
// with and without its check box, the load report and the IPTC reader, each checked for cut and
// covered controls once shown.
#include <functional>
#include <memory>

#include "DialogTestSupport.h"
#include "LayoutCheck.h"
#include "PrefsFolderSupport.h"
#include "ui/settings/lxCheckDialog.h"
#include "ui/settings/lxErrorDialog.h"
#include "ui/settings/lxReadIPTCData.h"
#include "ui/settings/lxSetCopy.h"
#include "ui/settings/lxSetName.h"

namespace {

// Each dialog is described by a name and a factory lambda, so a dialog is built only when its
// factory is called. A factory constructs the dialog without a parent, fills it through its own
// setup call and hands it over as a plain wxDialog, which lets one check treat all of them alike.
// The lambdas capture the test's locals by reference, so the check has to run inside the test
// body, as it does on the last line.
class SetDialogsLayout : public PrefsFolderTest {};

wxArrayString NameList(std::initializer_list<const char*> names)
{
    wxArrayString out;
    for (const char* n : names)
        out.Add(n);
    return out;
}

TEST_F(SetDialogsLayout, EveryDialogIsReadable)
{
    const wxArrayString sets = NameList({"Standard", "Portrait", "Night", "Studio"});
    const auto setName = [&](int mode, int fixed) {
        // The setup result is checked with EXPECT rather than ASSERT because an ASSERT returns
        // without a value, which a lambda returning a dialog cannot do. After a failed setup the
        // dialog is still handed on.
        auto d = std::make_unique<lxSetName>(nullptr, "Set Name", mode, false);
        EXPECT_TRUE(d->Setup("Portrait", 31, 1, static_cast<std::int16_t>(fixed), sets));
        return std::unique_ptr<wxDialog>(std::move(d));
    };
    // An empty text stands for the variant without a check box, so both approval cases share this
    // factory.
    const auto approval = [](const char* checkText) {
        auto d = std::make_unique<lxCheckDialog>(nullptr, "Approve data read from file => bands.txt", checkText);
        EXPECT_TRUE(d->CreateControls("ZEPHRA_NSHOT_WAVELENGTHS"));
        d->SetLines(NameList({"ZEPHRA_NSHOT_WAVELENGTHS", " 1 Band1       1   2", " 2 Band2       2   4"}));
        return std::unique_ptr<wxDialog>(std::move(d));
    };
    // The report dialog is given the address of this list, so the list must outlive the check that
    // shows the dialog.
    const wxArrayString report = NameList({"Successful: ZP_Options_V03Data.bin", "Failed:     ZP_Capture_V00Data.bin"});
    // "save as" and "rename fixed" are cases of their own because those states bring extra
    // controls or text into the layout: the position controls, and the notice that the value is
    // fixed.
    const LXDialogCase cases[] = {
        {"rename", [&] { return setName(lxSetName::kModeRename, 0); }},
        {"save as", [&] { return setName(lxSetName::kModeSaveAs, 0); }},
        {"delete", [&] { return setName(lxSetName::kModeDelete, 0); }},
        {"rename fixed", [&] { return setName(lxSetName::kModeRename, 1); }},
        {"set copy",
         [&] {
             auto d = std::make_unique<lxSetCopy>(nullptr, "Copy data FROM SET: 'Table 2'");
             EXPECT_TRUE(d->Setup(NameList({"Table 1", "Table 2", "Table 3"})));
             return std::unique_ptr<wxDialog>(std::move(d));
         }},
        {"approval", [&] { return approval(""); }},
        {"approval with check box", [&] { return approval("Load to all panels in a set"); }},
        {"report",
         [&] {
             auto d = std::make_unique<lxErrorDialog>(nullptr, "LOAD All Preferences", &report);
             EXPECT_TRUE(d->CreateControls("Files Loaded", 3));
             return std::unique_ptr<wxDialog>(std::move(d));
         }},
        {"read IPTC",
         [&] {
             auto d = std::make_unique<lxReadIPTCData>(nullptr);
             EXPECT_TRUE(d->CreateControls());
             return std::unique_ptr<wxDialog>(std::move(d));
         }},
    };
    ExpectEveryDialogReadable(cases);
}

}  // namespace
