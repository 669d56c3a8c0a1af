#pragma once

// What a dialog's reader sees, checked from the windows themselves: every shown control is at
// least as large as the toolkit says its text needs (a smaller one cuts its text or collapses),
// no two shown controls of one parent cover each other, every shown control lies inside its
// parent, and the dialog fits the screen the program is made for (1280 x 1024). A shown dialog is
// also checked where the display server holds it, under the test display's window manager: whole
// on the screen, its controls inside its window as drawn (LXLiesWholeOnScreen).
//
// The check reads sizes, never the clock, and runs after the toolkit has given the windows
// their sizes (a shown dialog after its events have been handled).

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/sizer.h>
#include <wx/time.h>
#include <wx/utils.h>
#include <wx/arrstr.h>
#include <wx/window.h>

#include "common/LXRealMenu.h"

struct LXLayoutOptions {
    // The screen the dialogs must fit.
    wxSize screen{1280, 1024};
    // Pixels a control may lack of its best size before its text counts as cut: themes round.
    int slack = 1;
    // Windows the check leaves out with everything inside them (drawn areas, pictures).
    std::vector<const wxWindow*> skip;
};

namespace lxlayout_detail {

inline std::string Describe(const wxWindow* w)
{
    wxString text = w->GetLabel();
    if (auto* c = dynamic_cast<const wxChoice*>(w); c != nullptr && c->GetCount() > 0)
        text = c->GetString(0) + "...";
    wxString s = wxString::Format("%s id %d \"%s\" at %d,%d size %dx%d", w->GetClassInfo()->GetClassName(),
                                  w->GetId(), text.Left(40), w->GetPosition().x, w->GetPosition().y,
                                  w->GetSize().x, w->GetSize().y);
    return std::string(s.utf8_str());
}

// A static box frames the controls beside it that lie inside it; a thin line is drawn under or
// beside others. Neither counts as covering what it frames.
inline bool IsFrame(const wxWindow* w)
{
    return dynamic_cast<const wxStaticBox*>(w) != nullptr || dynamic_cast<const wxStaticLine*>(w) != nullptr;
}

// Controls whose best size follows their text: a smaller one cuts it.
inline bool SizedByText(const wxWindow* w)
{
    if (dynamic_cast<const wxBitmapButton*>(w) != nullptr)
        return false;
    return dynamic_cast<const wxStaticText*>(w) != nullptr || dynamic_cast<const wxButton*>(w) != nullptr ||
           dynamic_cast<const wxCheckBox*>(w) != nullptr || dynamic_cast<const wxRadioButton*>(w) != nullptr ||
           dynamic_cast<const wxChoice*>(w) != nullptr || dynamic_cast<const wxComboBox*>(w) != nullptr;
}

// The best size of a control; a push button's without the toolkit's standard button width, which
// is taste, not need: a button as wide as its text is not cut.
inline wxSize NeededSize(const wxWindow* w)
{
    // What the control's text needs, not the least size the program asked for.
    if (dynamic_cast<const wxStaticText*>(w) != nullptr) {
        wxSize need;
        const wxArrayString lines = wxSplit(wxControl::RemoveMnemonics(w->GetLabel()), '\n', '\0');
        for (const wxString& line : lines) {
            const wxSize extent = w->GetTextExtent(line.empty() ? wxString("X") : line);
            need.x = std::max(need.x, line.empty() ? 0 : extent.x);
            need.y += extent.y;
        }
        return need;
    }
    auto* mutableWindow = const_cast<wxWindow*>(w);
    const wxSize least = w->GetMinSize();
    mutableWindow->SetMinSize(wxDefaultSize);
    mutableWindow->InvalidateBestSize();
    const wxSize best = mutableWindow->GetBestSize();
    mutableWindow->SetMinSize(least);
    const auto* button = dynamic_cast<const wxButton*>(w);
    if (button == nullptr || (w->GetWindowStyle() & wxBU_EXACTFIT) != 0)
        return best;
    auto* exact = new wxButton(w->GetParent(), wxID_ANY, button->GetLabel(), wxPoint(-500, -500), wxDefaultSize,
                               wxBU_EXACTFIT);
    exact->SetFont(w->GetFont());
    const wxSize fit = exact->GetBestSize();
    exact->Destroy();
    return fit;
}

// Where a control draws: a caption or a check box draws its text from one end of its window and
// may be given more room than the text takes; what lies beyond the text covers nothing.
inline wxRect Ink(const wxWindow* w)
{
    const wxRect r = w->GetRect();
    const bool text = dynamic_cast<const wxStaticText*>(w) != nullptr;
    if (!text && dynamic_cast<const wxCheckBox*>(w) == nullptr && dynamic_cast<const wxRadioButton*>(w) == nullptr)
        return r;
    const wxSize best = NeededSize(w);
    wxRect ink(r.x, r.y, std::min(r.width, best.x), std::min(r.height, best.y));
    if (text && (w->GetWindowStyle() & wxALIGN_RIGHT) != 0)
        ink.x = r.GetRight() + 1 - ink.width;
    else if (text && (w->GetWindowStyle() & wxALIGN_CENTRE_HORIZONTAL) != 0)
        ink.x = r.x + (r.width - ink.width) / 2;
    return ink;
}

inline bool Skipped(const wxWindow* w, const LXLayoutOptions& o)
{
    return std::find(o.skip.begin(), o.skip.end(), w) != o.skip.end();
}

inline void Check(const wxWindow* parent, const LXLayoutOptions& o, std::vector<std::string>& faults)
{
    std::vector<const wxWindow*> shown;
    const auto* book = dynamic_cast<const wxBookCtrlBase*>(parent);
    for (const wxWindow* w : parent->GetChildren()) {
        if (!w->IsShown() || w->IsTopLevel() || Skipped(w, o))
            continue;
        // A notebook's pages share its area; only the page on view counts.
        if (book != nullptr && book->GetCurrentPage() != w && book->FindPage(w) != wxNOT_FOUND)
            continue;
        shown.push_back(w);
    }
    const wxSize room = parent->GetClientSize();
    for (const wxWindow* w : shown) {
        const wxRect r = w->GetRect();
        if (SizedByText(w)) {
            const wxSize best = NeededSize(w);
            const bool wrapsOrCuts = dynamic_cast<const wxStaticText*>(w) != nullptr &&
                                     (w->GetWindowStyle() & (wxST_ELLIPSIZE_END | wxST_ELLIPSIZE_MIDDLE |
                                                             wxST_ELLIPSIZE_START)) != 0;
            if (!wrapsOrCuts && (best.x > r.width + o.slack || best.y > r.height + o.slack))
                faults.push_back(Describe(w) + wxString::Format(" needs %dx%d", best.x, best.y).ToStdString());
        } else if (dynamic_cast<const wxTextCtrl*>(w) != nullptr && !(w->GetWindowStyle() & wxTE_MULTILINE)) {
            // A one-line field lower than a line of its font and its frame cuts its text off at the
            // top or bottom. (The toolkit's best height of a field is its theme's taste, not need.)
            const int need = w->GetTextExtent("Xg").y + 4;
            if (need > r.height + o.slack)
                faults.push_back(Describe(w) + wxString::Format(" needs height %d", need).ToStdString());
        }
        if (r.x < 0 || r.y < 0 || r.GetRight() >= room.x + o.slack || r.GetBottom() >= room.y + o.slack)
            faults.push_back(Describe(w) +
                             wxString::Format(" leaves its parent's %dx%d", room.x, room.y).ToStdString());
    }
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            const wxWindow* a = shown[i];
            const wxWindow* b = shown[j];
            const wxRect ra = IsFrame(a) ? a->GetRect() : Ink(a);
            const wxRect rb = IsFrame(b) ? b->GetRect() : Ink(b);
            if (!ra.Intersects(rb))
                continue;
            if ((IsFrame(a) && ra.Contains(rb)) || (IsFrame(b) && rb.Contains(ra)))
                continue;
            const wxRect common = ra.Intersect(rb);
            // Edges that touch by a pixel are rounding, not covering.
            if (common.width <= o.slack || common.height <= o.slack)
                continue;
            faults.push_back(Describe(a) + " covers " + Describe(b));
        }
    for (const wxWindow* w : shown)
        Check(w, o, faults);
}

}  // namespace lxlayout_detail

// The faults of a window's layout, one text each; empty when a reader sees every control whole.
inline std::vector<std::string> LXLayoutFaults(const wxWindow& top, const LXLayoutOptions& options = {})
{
    std::vector<std::string> faults;
    if (top.IsTopLevel()) {
        const wxSize size = top.GetSize();
        if (size.x > options.screen.x || size.y > options.screen.y)
            faults.push_back(wxString::Format("%s is %dx%d, larger than the %dx%d screen", top.GetLabel(), size.x,
                                              size.y, options.screen.x, options.screen.y)
                                 .ToStdString());
    }
    lxlayout_detail::Check(&top, options, faults);
    return faults;
}

// The faults as one text for a test's failure message.
inline std::string LXLayoutReport(const std::vector<std::string>& faults)
{
    std::string out;
    for (const std::string& f : faults)
        out += "  " + f + "\n";
    return out;
}

// Pumps the toolkit's events until every shown window with a sizer has been laid out at the size
// the toolkit gave it (GTK gives notebook pages their sizes later than the dialog), or until a
// generous limit. False when the layout never settled.
inline bool LXWaitForLayout(wxWindow& top, int limitSeconds = 60)
{
    const auto settled = [](const wxWindow* w, const auto& self) -> bool {
        if (!w->IsShown())
            return true;
        if (const wxSizer* s = w->GetSizer()) {
            const wxSize client = w->GetClientSize();
            if (client.x <= 0 || client.y <= 0 || s->GetSize() != client)
                return false;
        }
        const auto* book = dynamic_cast<const wxBookCtrlBase*>(w);
        for (const wxWindow* c : w->GetChildren()) {
            if (c->IsTopLevel() || (book != nullptr && book->GetCurrentPage() != c))
                continue;
            if (!self(c, self))
                return false;
        }
        return true;
    };
    const wxLongLong end = wxGetLocalTimeMillis() + 1000LL * limitSeconds;
    while (wxGetLocalTimeMillis() < end) {
        for (int i = 0; i < 10; ++i)
            wxTheApp->Yield(true);
        if (settled(&top, settled))
            return true;
        wxMilliSleep(20);
    }
    return false;
}

// Checks a shown window once the toolkit has laid it out: the layout settles and has no fault.
inline void LXExpectReadable(wxWindow& top, const LXLayoutOptions& options = {})
{
    ASSERT_TRUE(LXWaitForLayout(top)) << "the layout never settled";
    const std::vector<std::string> faults = LXLayoutFaults(top, options);
    EXPECT_TRUE(faults.empty()) << LXLayoutReport(faults);
    if (auto* window = dynamic_cast<wxTopLevelWindow*>(&top); window != nullptr && window->IsShown()) {
        EXPECT_TRUE(LXLiesWholeOnScreen(*window, options.skip));
    }
}
