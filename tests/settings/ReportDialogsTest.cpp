// The approval dialog and the process-report dialog: what they show, where, and what they let
// the user answer.

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/listbox.h>
#include <wx/stattext.h>

#include "DialogTestSupport.h"
#include "ui/settings/lxCheckDialog.h"
#include "ui/settings/lxErrorDialog.h"

namespace {

// Numbers run from 0 to count - 1 after the stem, so Lines(2, "table ") gives "table 0" and "table
// 1"; a count of 0 gives an empty array.
wxArrayString Lines(int count, const wxString& stem = "line ")
{
    wxArrayString lines;
    for (int i = 0; i < count; ++i)
        lines.Add(stem + wxString::Format("%d", i));
    return lines;
}

// Copies the rows out in display order, so one comparison covers their count, text and order.
std::vector<wxString> Listed(wxListBox* list)
{
    std::vector<wxString> out;
    for (unsigned i = 0; i < list->GetCount(); ++i)
        out.push_back(list->GetString(i));
    return out;
}

// True when the whole text of a static text fits its width in its own font.
bool HeadingFits(wxStaticText* heading)
{
    wxClientDC dc(heading);
    // The extent is measured with the font selected in the DC, so the heading's font has to be set
    // before the text is measured.
    dc.SetFont(heading->GetFont());
    return dc.GetTextExtent(heading->GetLabel()).x <= heading->GetSize().x;
}

}  // namespace

class ReportDialogsTest : public LXTempDirTest {};

TEST_F(ReportDialogsTest, ApprovalShowsItsLinesAndReportsTheCheckBox)
{
    struct Case {
        const char* name;
        // An empty text stands for a dialog whose check box is expected to be hidden.
        const char* checkText;
        int lineCount;
        bool tick;     // tick the check box before answering
        bool ok;       // press OK, else Cancel
        int result;
        // Compared only when the dialog ends with OK; a cancelled dialog has its own check at the
        // end of the loop.
        bool checkState;
    };
    const Case cases[] = {
        {"check box ticked, OK", "Load to all panels", 4, true, true, wxID_OK, true},
        {"check box left, OK", "Load to all panels in a set", 4, false, true, wxID_OK, false},
        {"no check box: a hidden box stays unchecked", "", 3, false, true, wxID_OK, false},
        {"ticked but cancelled", "Load to all panels", 2, true, false, wxID_CANCEL, false},
        {"no lines", "", 0, false, true, wxID_OK, false},
        {"no lines, cancelled", "", 0, false, false, wxID_CANCEL, false},
    };
    for (const Case& c : cases) {
        lxCheckDialog dialog(nullptr, "Approve data read from file", c.checkText);
        // A failed assertion leaves the test here, before the lines below dereference the
        // controls.
        ASSERT_TRUE(dialog.CreateControls("ZEPHRA_IPTC_DATA")) << c.name;
        const wxArrayString lines = Lines(c.lineCount);
        ASSERT_TRUE(dialog.SetLines(lines)) << c.name;
        EXPECT_EQ(dialog.m_listBox->GetCount(), static_cast<unsigned>(c.lineCount)) << c.name;
        EXPECT_EQ(Listed(dialog.m_listBox), std::vector<wxString>(lines.begin(), lines.end())) << c.name;
        EXPECT_EQ(dialog.m_checkBox->IsShown(), c.checkText[0] != 0) << c.name;
        EXPECT_FALSE(dialog.m_checkBox->GetValue()) << c.name;
        EXPECT_EQ(dialog.GetDefaultItem(), dialog.m_okButton) << c.name;
        // The box is ticked before the button is pressed, because the press answers the dialog and
        // a later tick would not count.
        const int result = RunModal(dialog, [&] {
            if (c.tick)
                dialog.m_checkBox->SetValue(true);
            Press(c.ok ? dialog.m_okButton : dialog.m_cancelButton);
        });
        EXPECT_EQ(result, c.result) << c.name;
        if (result == wxID_OK) {
            EXPECT_EQ(dialog.m_checkState, c.checkState) << c.name;
        }
        // Can fail only on Cancel: the case "ticked but cancelled" sets the box and ends with
        // wxID_CANCEL, so a m_checkState left true would be caught here. After OK the condition is
        // false whatever the state.
        EXPECT_FALSE(dialog.m_checkState && result != wxID_OK) << c.name;
    }

    // SetLines replaces what the list held.
    lxCheckDialog dialog(nullptr, "N-Shot", "");
    ASSERT_TRUE(dialog.CreateControls("N-Shot"));
    dialog.SetLines(Lines(5));
    dialog.SetLines(Lines(2, "table "));
    EXPECT_EQ(Listed(dialog.m_listBox), (std::vector<wxString>{"table 0", "table 1"}));
}

TEST_F(ReportDialogsTest, ApprovalHeadingIsSeenInsideTheDialogClearOfTheCheckBox)
{
    for (const char* checkText : {"", "Load to all panels", "Load to all panels in a set"}) {
        lxCheckDialog dialog(nullptr, "Approve data read from file", checkText);
        ASSERT_TRUE(dialog.CreateControls("ZEPHRA_IPTC_DATA"));
        // GetRect is relative to the dialog's client area, so it can be compared with the client
        // width and with the check box's rectangle.
        const wxRect heading = dialog.m_heading->GetRect();
        const int width = dialog.GetClientSize().x;
        EXPECT_EQ(dialog.m_heading->GetLabel(), "ZEPHRA_IPTC_DATA") << checkText;
        EXPECT_GE(heading.GetLeft(), 0) << checkText;
        // GetRight is the last column inside the rectangle, x + width - 1, hence the bound of
        // width - 1.
        EXPECT_LE(heading.GetRight(), width - 1) << checkText;
        EXPECT_TRUE(dialog.m_heading->HasFlag(wxALIGN_RIGHT)) << checkText;
        // A rectangle inside the dialog is not enough, as a label wider than its control would
        // still be cut off.
        EXPECT_TRUE(HeadingFits(dialog.m_heading)) << checkText;
        // A hidden box still has a rectangle, but an overlap matters only when the box is seen.
        if (dialog.m_checkBox->IsShown()) {
            EXPECT_FALSE(heading.Intersects(dialog.m_checkBox->GetRect())) << checkText;
        }
        // The buttons and the list stay where they are specified.
        EXPECT_EQ(dialog.m_okButton->GetPosition(), wxPoint(5, 15));
        EXPECT_EQ(dialog.m_cancelButton->GetPosition(), wxPoint(58, 15));
        EXPECT_EQ(dialog.m_checkBox->GetPosition(), wxPoint(115, 19));
        EXPECT_EQ(dialog.m_listBox->GetRect(), wxRect(5, 50, 390, 630));
    }
}

TEST_F(ReportDialogsTest, ApprovalListScrollsSidewaysAndTheReportListDoesNot)
{
    lxCheckDialog approval(nullptr, "Exposure", "");
    ASSERT_TRUE(approval.CreateControls("Exposure"));
    EXPECT_TRUE(approval.m_listBox->HasFlag(wxLB_HSCROLL));
    EXPECT_TRUE(approval.m_listBox->HasFlag(wxLB_SINGLE));

    const wxArrayString lines = Lines(3);
    // The report gets its lines by pointer at construction, not through SetLines; the array is
    // declared first and so outlives the dialog.
    lxErrorDialog report(nullptr, "Conversion Results", &lines);
    ASSERT_TRUE(report.CreateControls("Testing", 0));
    EXPECT_FALSE(report.m_listBox->HasFlag(wxLB_HSCROLL));
    EXPECT_TRUE(report.m_listBox->HasFlag(wxLB_SINGLE));
}

TEST_F(ReportDialogsTest, ReportOffersOkAndCancelUnlessAFatalErrorHappened)
{
    struct Case {
        const char* name;
        int fatal;
        bool pressOk;
        // When set, pressOk is not read.
        bool enter;   // answer with the Enter key instead of a button
        int result;
    };
    const Case cases[] = {
        {"OK accepts", 0, true, false, wxID_OK},
        {"Cancel refuses", 0, false, false, wxID_CANCEL},
        {"Enter gives the default, Cancel", 0, false, true, wxID_CANCEL},
        {"fatal: Cancel", 3, false, false, wxID_CANCEL},
        {"fatal: Enter cannot accept", 3, false, true, wxID_CANCEL},
        {"negative count counts as fatal", -1, false, false, wxID_CANCEL},
    };
    const wxArrayString lines = Lines(4, "Successful: ZP_Capture_V00Data.bin ");
    for (const Case& c : cases) {
        lxErrorDialog dialog(nullptr, "Light Balance Results --- cancel if incorrect", &lines);
        ASSERT_TRUE(dialog.CreateControls("Testing", c.fatal)) << c.name;
        // Any value other than zero is fatal, so the case with -1 expects the same layout and
        // answer as the one with 3.
        const bool fatal = c.fatal != 0;
        EXPECT_EQ(Listed(dialog.m_listBox), std::vector<wxString>(lines.begin(), lines.end())) << c.name;
        EXPECT_EQ(dialog.m_okButton->IsShown(), !fatal) << c.name;
        // With OK hidden, Cancel moves from x = 125 to x = 25, the place OK still holds, so the
        // two positions coincide in the fatal cases.
        EXPECT_EQ(dialog.m_cancelButton->GetPosition(), fatal ? wxPoint(25, 15) : wxPoint(125, 15)) << c.name;
        EXPECT_EQ(dialog.m_okButton->GetPosition(), wxPoint(25, 15)) << c.name;
        // Cancel is the default even when OK is offered, so Enter alone does not accept a report.
        EXPECT_EQ(dialog.GetDefaultItem(), dialog.m_cancelButton) << c.name;
        EXPECT_EQ(dialog.m_heading->GetLabel(),
                  fatal ? "PROCESS REPORT --- Fatal error --- CANCEL is the only option." : "PROCESS REPORT")
            << c.name;
        EXPECT_TRUE(HeadingFits(dialog.m_heading)) << c.name;
        EXPECT_LE(dialog.m_heading->GetRect().GetRight(), dialog.GetClientSize().x - 1) << c.name;
        EXPECT_FALSE(dialog.m_heading->GetRect().Intersects(dialog.m_cancelButton->GetRect())) << c.name;
        if (!fatal) {
            // Position and width are fixed, but the height is taken from the control itself and so
            // is left unchecked.
            EXPECT_EQ(dialog.m_heading->GetRect(), wxRect(220, 19, 340, dialog.m_heading->GetSize().y)) << c.name;
        }
        EXPECT_EQ(dialog.m_listBox->GetRect(), wxRect(25, 50, 590, 300)) << c.name;
        const int result = RunModal(dialog, [&] {
            if (c.enter) {
                // No key is sent: the default button gets the button event that Enter would cause,
                // and as a command event it can travel up to the dialog's handlers. The id and the
                // event object must both name that button, as handlers may look at either.
                wxCommandEvent enter(wxEVT_BUTTON, dialog.GetDefaultItem()->GetId());
                enter.SetEventObject(dialog.GetDefaultItem());
                dialog.GetDefaultItem()->ProcessWindowEvent(enter);
            } else {
                Press(c.pressOk ? dialog.m_okButton : dialog.m_cancelButton);
            }
        });
        EXPECT_EQ(result, c.result) << c.name;
    }

    // An empty report still shows and answers.
    const wxArrayString none;
    // The pointer is to an empty array, not null; with a fatal count of 0, OK must still be there
    // to press.
    lxErrorDialog empty(nullptr, "SAVE All Preferences", &none);
    ASSERT_TRUE(empty.CreateControls("Files Saved", 0));
    EXPECT_EQ(empty.m_listBox->GetCount(), 0u);
    EXPECT_EQ(RunModal(empty, [&] { Press(empty.m_okButton); }), wxID_OK);
}
