// The popup menu as a test sees it through the dialog sink: every command item in menu order,
// with its id and state, and only an enabled item of the menu shown can be chosen.
#include <gtest/gtest.h>

#include <wx/menu.h>

#include "common/LXTestSupport.h"
#include "ground/platform/LXUserDialogs.h"

namespace {

// File, a separator, a submenu of two radio items (the second checked), a disabled item and a
// checked check item.
void FillMenu(wxMenu& menu)
{
    menu.Append(101, "Open");
    menu.AppendSeparator();
    auto* sub = new wxMenu;
    sub->AppendRadioItem(201, "One");
    sub->AppendRadioItem(202, "Two");
    sub->Check(202, true);
    menu.AppendSubMenu(sub, "Keys");
    menu.Append(102, "Gone");
    menu.Enable(102, false);
    menu.AppendCheckItem(103, "Mark");
    menu.Check(103, true);
}

} // namespace

TEST(PopupMenuSink, TheSinkSeesEveryCommandItemWithItsState)
{
    LXDialogRecorder rec;
    rec.Install();
    wxMenu menu;
    FillMenu(menu);
    EXPECT_EQ(LXPopupMenu(nullptr, menu), wxID_NONE) << "no answer is a dismissal";
    ASSERT_EQ(rec.Requests().size(), 1u);
    const LXDialogRequest& r = rec.Requests()[0];
    EXPECT_EQ(r.kind, LXDialogKind::Popup);
    const std::vector<wxString> labels(r.choices.begin(), r.choices.end());
    EXPECT_EQ(labels, (std::vector<wxString>{"Open", "One", "Two", "Gone", "Mark"}));
    EXPECT_EQ(r.ids, (std::vector<int>{101, 201, 202, 102, 103}));
    EXPECT_EQ(r.itemFlags, (std::vector<int>{LXPopupEnabled, LXPopupEnabled, LXPopupEnabled | LXPopupChecked, 0,
                                             LXPopupEnabled | LXPopupChecked}));
    rec.Uninstall();
}

TEST(PopupMenuSink, OnlyAnEnabledItemOfTheMenuIsReturned)
{
    struct Case {
        int answer;
        bool accepted;
        int expected;
    };
    const Case cases[] = {
        {202, true, 202},           // an item of a submenu
        {103, true, 103},
        {102, true, wxID_NONE},     // disabled
        {999, true, wxID_NONE},     // not in the menu
        {101, false, wxID_NONE},    // dismissed
    };
    for (const Case& c : cases) {
        LXDialogRecorder rec;
        rec.Install();
        LXDialogAnswer a;
        a.accepted = c.accepted;
        a.selection = c.answer;
        rec.QueueAnswer(a);
        wxMenu menu;
        FillMenu(menu);
        EXPECT_EQ(LXPopupMenu(nullptr, menu), c.expected) << "answer " << c.answer;
        rec.Uninstall();
    }
}
