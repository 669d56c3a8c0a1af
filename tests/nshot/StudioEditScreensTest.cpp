// The "Edit all" editor of each column kind, opened by its button: title, size, the controls the
// kind shows, and a picture of it on the screen (kept in LORVEX_KEEP_TEST_FILES for a person to
// look at).

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "StudioEditSupport.h"
#include "common/LXRealMenu.h"

namespace {

class StudioEditScreens : public StudioTest {};

// Pixels inside rect (client coordinates of the dialog) that differ clearly from the dialog's
// background: the ink of a drawn control.
int Ink(const wxImage& shot, wxDialog& dialog, const wxRect& rect)
{
    const wxPoint origin = LXClientOnScreen(dialog).GetPosition() - LXOnScreen(dialog).GetPosition();
    const wxColour back = wxGetApp().m_dialogColour;
    int n = 0;
    for (int y = rect.GetTop(); y <= rect.GetBottom(); ++y)
        for (int x = rect.GetLeft(); x <= rect.GetRight(); ++x) {
            const int px = x + origin.x, py = y + origin.y;
            if (px < 0 || py < 0 || px >= shot.GetWidth() || py >= shot.GetHeight())
                continue;
            const int d = std::abs(shot.GetRed(px, py) - back.Red()) + std::abs(shot.GetGreen(px, py) - back.Green()) +
                          std::abs(shot.GetBlue(px, py) - back.Blue());
            if (d > 90)
                ++n;
        }
    return n;
}

TEST_F(StudioEditScreens, EachKindShowsItsControls)
{
    LX_REQUIRE_TOOL("import");
    struct Case {
        const char* title;
        int height;
        bool values;  // replace, add, multiply, bounds and value text
        bool stops;   // the aperture pair
        bool replace;
    } cases[] = {
        {"Light Duration", 160, true, false, true}, {"Light Power", 160, true, false, true},
        {"Exposure Speed", 85, true, false, true},  {"Exposure Delay", 85, true, false, true},
        {"Exposure FStop", 85, false, true, true},  {"N-Shot", 160, false, false, false},
        {"N-Light", 160, false, false, false},
    };
    AttachPanels(3);
    auto d = Open();
    wxButton* const buttons[] = {d->m_durationEditAllButton, d->m_powerEditAllButton, d->m_speedEditAllButton,
                                 d->m_delayEditAllButton,    d->m_fstopEditAllButton, d->m_colorEditAllButton,
                                 d->m_nlightEditAllButton};
    for (int kind = 0; kind < 7; ++kind) {
        const Case& c = cases[kind];
        SCOPED_TRACE(c.title);
        EditorDriver driver([&](lxStudioEdit& e) {
            EXPECT_EQ(e.GetTitle(), c.title);
            // The drawn size, or larger where the toolkit's fonts (and, in height, the window
            // manager's title bar) need it; a short editor stays short of a tall one.
            EXPECT_GE(e.GetSize().x, 460);
            EXPECT_GE(e.GetSize().y, c.height);
            if (c.height < 160) {
                EXPECT_LT(e.GetSize().y, 160);
            }
            EXPECT_EQ(e.m_replaceButton->IsShown(), c.replace);
            for (wxWindow* w : {static_cast<wxWindow*>(e.m_addButton), static_cast<wxWindow*>(e.m_multiplyButton),
                                static_cast<wxWindow*>(e.m_boundsText), static_cast<wxWindow*>(e.m_valueText)})
                EXPECT_EQ(w->IsShown(), c.values) << w->GetId();
            EXPECT_EQ(e.m_stopChoice->IsShown(), c.stops);
            EXPECT_EQ(e.m_tenthsChoice->IsShown(), c.stops);
            EXPECT_TRUE(e.m_cancelButton->IsShown());
            // The short editors have no room for the copy row.
            for (wxWindow* w : {static_cast<wxWindow*>(e.m_copyButton), static_cast<wxWindow*>(e.m_fromChoice),
                                static_cast<wxWindow*>(e.m_toChoice)})
                EXPECT_EQ(w->IsShown(), c.height == 160) << w->GetId();
            EXPECT_EQ(e.m_valueText->GetValue(), "0.0");
            EXPECT_EQ(e.m_toChoice->GetCount(), kind == 6 ? 4u : 3u) << "\"All Panels\" only for N-light entries";
            EXPECT_EQ(e.m_fromChoice->GetSelection(), 0);
            EXPECT_EQ(e.m_toChoice->GetSelection(), 0);
            const wxImage shot = ShootDialog(e, m_root, wxString::Format("nshot-edit-all-%d", kind));
            ASSERT_TRUE(shot.IsOk());
            EXPECT_GT(Ink(shot, e, e.m_cancelButton->GetRect()), 10) << "the Cancel button is drawn";
            if (c.stops)
                EXPECT_GT(Ink(shot, e, e.m_stopChoice->GetRect()), 10) << "the full stops are drawn";
            else if (c.values)
                EXPECT_GT(Ink(shot, e, e.m_multiplyButton->GetRect()), 10) << "Multiply all is drawn";
            else
                EXPECT_GT(Ink(shot, e, e.m_fromChoice->GetRect()), 10) << "the panel choice is drawn";
            Press(e.m_cancelButton);
        });
        driver.Run(buttons[kind]);
        EXPECT_EQ(driver.opened, 1);
        EXPECT_FALSE(driver.leftOpen);
    }
}

// Pixels of the warning colour (255, 64, 64) inside rect.
int Red(const wxImage& shot, wxDialog& dialog, const wxRect& rect)
{
    const wxPoint origin = LXClientOnScreen(dialog).GetPosition() - LXOnScreen(dialog).GetPosition();
    int n = 0;
    for (int y = rect.GetTop(); y <= rect.GetBottom(); ++y)
        for (int x = rect.GetLeft(); x <= rect.GetRight(); ++x) {
            const int px = x + origin.x, py = y + origin.y;
            if (px < 0 || py < 0 || px >= shot.GetWidth() || py >= shot.GetHeight())
                continue;
            if (shot.GetRed(px, py) > 180 && shot.GetGreen(px, py) < 140 && shot.GetBlue(px, py) < 140)
                ++n;
        }
    return n;
}

// On the screen a cell being typed in is drawn red, and grey again once Enter has committed it.
TEST_F(StudioEditScreens, ATypedCellIsDrawnRedUntilEnter)
{
    LX_REQUIRE_TOOL("import");
    auto dialog = Open();
    lxStudioDialog& d = *dialog;
    RunModal(d, [&] {
        wxTextCtrl* cell = d.m_durationTexts[3];
        Type(cell, "45.5");
        const wxImage typing = ShootDialog(d, m_root, "nshot-cell-typing");
        ASSERT_TRUE(typing.IsOk());
        EXPECT_GT(Red(typing, d, cell->GetRect()), 5) << "the typed text is red";
        Enter(cell);
        const wxImage committed = ShootDialog(d, m_root, "nshot-cell-committed");
        ASSERT_TRUE(committed.IsOk());
        EXPECT_EQ(Red(committed, d, cell->GetRect()), 0) << "the committed text is grey";
        EXPECT_GT(Ink(committed, d, cell->GetRect()), 5) << "and drawn";
        Press(d.m_cancelButton);
    });
}

}  // namespace
