#pragma once

// Running the set dialogs in tests: a dialog is shown modally and driven from inside its own
// modal loop (the buttons are pressed and the fields changed through their events), and its
// modal result returned; a dialog that is still open after the actions is ended with
// kStillOpen, so no test ever waits on a window.

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include <wx/app.h>
#include <wx/utils.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/radiobut.h>

#include <fstream>

#include "common/LXRealMenu.h"
#include "common/LXScreenShots.h"
#include "common/LXTestSupport.h"
#include "settings/LayoutCheck.h"

// The result of a dialog that the actions left open.
constexpr int kStillOpen = 4242;

// Shows the dialog modally; act runs once it is modal. Returns what ShowModal returned.
inline int RunModal(wxDialog& dialog, const std::function<void()>& act)
{
    struct Driver {
        wxDialog& dialog;
        const std::function<void()>& act;
        bool acted = false;
        void Arm()
        {
            wxTheApp->CallAfter([this] { Step(); });
        }
        void Step()
        {
            if (!dialog.IsModal()) {
                if (!acted)
                    Arm();
                return;
            }
            if (!acted) {
                acted = true;
                act();
                Arm();
                return;
            }
            dialog.EndModal(kStillOpen);
        }
    } driver{dialog, act};
    driver.Arm();
    return dialog.ShowModal();
}

// A dialog made for a layout check, with the name its faults are reported under.
struct LXDialogCase {
    const char* name;
    std::function<std::unique_ptr<wxDialog>()> make;
};

// Makes each dialog in turn, shows it modally and checks that its reader sees every control
// whole, then cancels it.
inline void ExpectEveryDialogReadable(std::span<const LXDialogCase> cases)
{
    for (const LXDialogCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<wxDialog> dialog = c.make();
        RunModal(*dialog, [&] {
            LXExpectReadable(*dialog);
            dialog->EndModal(wxID_CANCEL);
        });
    }
}

// Presses a button as a click does.
inline void Press(wxWindow* button)
{
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

// Chooses an entry of a choice as the user does.
inline void Choose(wxChoice* choice, int index)
{
    choice->SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(index);
    choice->ProcessWindowEvent(event);
}

// Selects a radio button as a click does.
inline void Select(wxRadioButton* radio)
{
    radio->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
    event.SetEventObject(radio);
    event.SetInt(1);
    radio->ProcessWindowEvent(event);
}

// True when the area of the shot is all one colour but for a few pixels (fewer than a short
// word of text covers): a window shown but not drawn yet.
inline bool LXFlatArea(const wxImage& shot, const wxRect& area)
{
    if (area.IsEmpty())
        return true;
    const unsigned char* data = shot.GetData();
    const auto at = [&](int x, int y) { return data + 3 * (static_cast<std::size_t>(y) * shot.GetWidth() + x); };
    const unsigned char* ground = at(area.x + area.width / 2, area.y + 1);
    int other = 0;
    for (int y = area.y; y <= area.GetBottom(); ++y)
        for (int x = area.x; x <= area.GetRight(); ++x) {
            const unsigned char* p = at(x, y);
            if (std::abs(p[0] - ground[0]) + std::abs(p[1] - ground[1]) + std::abs(p[2] - ground[2]) > 60 && ++other > 50)
                return false;
        }
    return true;
}

// While a dialog is shown: takes a picture of the screen once the dialog's drawing settled, cuts
// out the dialog and keeps it as <name>.png in LORVEX_KEEP_TEST_FILES. When LORVEX_LAYOUT_REPORT
// names a file, the dialog's layout faults (settings/LayoutCheck.h) are added to it under its
// name, so that one run of the suite lists every photographed dialog that is cut or covered.
// Returns the dialog's picture (invalid when the screen could not be read).
inline wxImage ShootDialog(wxDialog& dialog, const wxString& folder, const wxString& name)
{
    dialog.Raise();
    dialog.Update();
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    // The display server draws when it gets round to it. Shoot until two shots in a row agree on
    // the dialog's area (other windows on the screen do not count); a blinking text cursor never
    // settles, so shots that differ in no more pixels than a cursor covers agree. A dialog that
    // is shown but not drawn yet is one flat colour, which two shots agree on too: that waits
    // longer.
    constexpr int kCursorPixels = 64;
    int flatShots = 0;
    // The dialog as the display server holds it, the window manager's frame included.
    const wxImage whole = LXShootSettled([&dialog] { return LXOnScreen(dialog); }, kCursorPixels,
                                         [&flatShots](const wxImage& shot, const wxRect& area) {
                                             return !LXFlatArea(shot, area) || ++flatShots >= 20;
                                         });
    if (!whole.IsOk())
        return wxImage();
    wxRect rect = LXOnScreen(dialog);
    rect.Intersect(wxRect(0, 0, whole.GetWidth(), whole.GetHeight()));
    wxImage cut = whole.GetSubImage(rect);
    const wxString path = folder + "/" + name + ".png";
    cut.SaveFile(path, wxBITMAP_TYPE_PNG);
    LXKeepTestFile(path, "dialog-" + name + ".png");
    if (const char* report = std::getenv("LORVEX_LAYOUT_REPORT")) {
        std::ofstream out(report, std::ios::app);
        out << "== " << name << "\n";
        for (const std::string& f : LXLayoutFaults(dialog))
            out << f << "\n";
    }
    return cut;
}
