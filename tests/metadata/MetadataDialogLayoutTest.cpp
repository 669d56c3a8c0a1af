// The metadata dialogs as a user sees them: each lies whole on the screen, no control is smaller
// than its text needs, and no two controls cover each other.

#include <wx/display.h>
#include <wx/frame.h>

#include "MetadataFixtures.h"
#include "ui/metadata/lxCustDialog.h"
#include "ui/metadata/lxFileData.h"
#include "ui/metadata/lxDataTabs.h"
#include "ui/metadata/lxIPTCDialog.h"
#include "engine/settings/LXIptcMetaList.h"
#include "settings/DialogTestSupport.h"
#include "settings/LayoutCheck.h"
#include "settings/PrefsFolderSupport.h"

namespace {

class MetadataDialogLayoutTest : public PrefsFolderTest {
protected:
    void SetUp() override
    {
        PrefsFolderTest::SetUp();
        // The dialogs open over the main window, as in the program.
        m_owner = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(0, 0), wxSize(1280, 1000));
        m_owner->Show();
    }
    void TearDown() override
    {
        m_owner->Destroy();
        wxTheApp->ProcessPendingEvents();
        PrefsFolderTest::TearDown();
    }

    // Shows the dialog, photographs it, and checks it once the toolkit has laid it out.
    void ExpectReadable(wxDialog& dialog, const wxString& name)
    {
        SCOPED_TRACE(name.ToStdString());
        RunModal(dialog, [&] { Check(dialog, name); });
    }
    void Check(wxDialog& dialog, const wxString& name)
    {
        // The controls sit at fixed places: once the shot has settled, the toolkit has sized them.
        EXPECT_TRUE(ShootDialog(dialog, TempPath(""), name).IsOk());
        const wxRect screen = wxDisplay(static_cast<unsigned>(0)).GetGeometry();
        const wxRect at = dialog.GetScreenRect();
        EXPECT_TRUE(screen.Contains(at)) << "the dialog at " << at.x << "," << at.y << " size " << at.width << "x"
                                         << at.height << " leaves the " << screen.width << "x" << screen.height
                                         << " screen";
        const std::vector<std::string> faults = LXLayoutFaults(dialog);
        EXPECT_TRUE(faults.empty()) << LXLayoutReport(faults);
    }

    wxFrame* m_owner = nullptr;
};

}  // namespace

TEST_F(MetadataDialogLayoutTest, FileInfo)
{
    lxIPTCDialog dialog(m_owner, 0);
    ASSERT_TRUE(dialog.Init()) << dialog.InitError();
    ExpectReadable(dialog, "file-info-layout");
}

// Every box keeps the width of its column whatever it holds: values as long as their slots scroll
// inside. Once, the dialog opened on a full 32-character By-line widened that box to show it whole,
// over the next column's label.
TEST_F(MetadataDialogLayoutTest, FullValuesStayInsideTheirBoxes)
{
    LXIptcMetaList list(wxGetApp().SetsFolder());
    list.SetPath();
    LXiptcMeta current{};
    LXStoreNarrow(current.m_name, "Current");
    current.m_current = 1;
    const wxString letters = "abcdefghijklmnopqrstuvwxyz";
    for (int f = 0; f < kLXIptcFieldCount; ++f)
        if (f != 15) {
            wxString value;
            while (value.length() < kLXIptcFields[f].maxChars)
                value += letters;
            LXSetIptcField(current, f, value.Left(kLXIptcFields[f].maxChars));
        }
    list.Append(current);
    ASSERT_TRUE(list.Write());

    lxIPTCDialog dialog(m_owner, 0);
    ASSERT_TRUE(dialog.Init()) << dialog.InitError();
    RunModal(dialog, [&] {
        Check(dialog, "file-info-full-values");
        for (const lxDataTabs::Field& field : dialog.m_tabs->m_fields)
            if (field.boxes[0] != nullptr && field.boxes[1] == nullptr) {
                SCOPED_TRACE(LXLoadNarrow(dialog.m_tabs->m_fieldTable[field.laid.entry].Label).ToStdString());
                EXPECT_EQ(field.boxes[0]->GetSize().x, field.laid.boxWidth);
            }
    });
}

TEST_F(MetadataDialogLayoutTest, DataEntryFields)
{
    lxFileData dialog(m_owner);
    ASSERT_TRUE(dialog.CreateControls());
    dialog.Init();
    ExpectReadable(dialog, "data-entry-fields-layout");
}

TEST_F(MetadataDialogLayoutTest, CustomFileInfo)
{
    lxCustDialog dialog(m_owner);
    ASSERT_TRUE(dialog.Init()) << dialog.InitError();
    ExpectReadable(dialog, "custom-file-info-layout");
}
