#include "ui/settings/LXDialogLook.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include <wx/bmpbuttn.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include "engine/app/LXApp.h"
#include "ground/platform/LXNarrowText.h"

namespace {

wxFont EightPoint(wxFontFamily family, wxFontWeight weight)
{
    return wxFont(8, family, wxFONTSTYLE_NORMAL, weight, false, wxString(), wxFONTENCODING_DEFAULT);
}

}  // namespace

wxFont LXDialogFont()
{
    return EightPoint(wxFONTFAMILY_SWISS, wxFONTWEIGHT_NORMAL);
}

wxFont LXHeadingFont()
{
    return EightPoint(wxFONTFAMILY_SWISS, wxFONTWEIGHT_BOLD);
}

wxFont LXListFont()
{
    return EightPoint(wxFONTFAMILY_MODERN, wxFONTWEIGHT_NORMAL);
}

bool LXCreateSetDialog(wxDialog& dialog, wxWindow* parent, const wxString& title)
{
    return dialog.Create(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
                         "dialog");
}

void LXPlaceSetDialog(wxDialog& dialog, const wxSize& size, const wxPoint& at)
{
    dialog.SetSize(at.x, at.y, size.x, size.y);
    dialog.SetBackgroundColour(wxGetApp().m_dialogColour);
    dialog.CentreOnScreen(wxBOTH);
    LXFitWhenShown(dialog);
}

void LXStyleControl(wxWindow* control, const wxFont& font, bool keepBackground)
{
    if (control == nullptr)
        return;
    if (!keepBackground)
        control->SetBackgroundColour(wxGetApp().m_dialogColour);
    control->SetForegroundColour(wxGetApp().m_textColour);
    control->SetFont(font);
}

wxString LXCutToField(const wxString& text, std::size_t maxChars, std::size_t maxBytes)
{
    wxString cut = text.length() > maxChars ? text.Left(maxChars) : text;
    const std::string utf8 = LXToUtf8Cut(cut, maxBytes);
    if (utf8.size() < std::string(cut.utf8_str()).size())
        cut = wxString::FromUTF8(utf8.data(), utf8.size());
    return cut;
}

wxSize LXAtLeastBest(wxWindow* control, const wxSize& given)
{
    control->InvalidateBestSize();
    const wxSize best = control->GetBestSize();
    return wxSize(std::max(given.x, best.x), std::max(given.y, best.y));
}

wxSize LXExactButtonSize(wxButton* button)
{
    // A hidden twin made with the exact-fit style measures the label; the button itself keeps
    // its own style.
    auto* exact = new wxButton(button->GetParent(), wxID_ANY, button->GetLabel(), wxPoint(-500, -500),
                               wxDefaultSize, wxBU_EXACTFIT);
    exact->SetFont(button->GetFont());
    const wxSize size = exact->GetBestSize();
    exact->Destroy();
    return size;
}

void LXMinFromText(wxWindow* control, const wxSize& given)
{
    if (control != nullptr)
        control->SetMinSize(LXAtLeastBest(control, given));
}

void LXFieldFor(wxTextCtrl* field, const wxString& sample, int givenWidth)
{
    if (field == nullptr)
        return;
    field->InvalidateBestSize();
    const int width = field->GetSizeFromTextSize(field->GetTextExtent(sample).x).x;
    // The height is measured on a hidden twin of the field: once placed, the toolkit takes the
    // height a field was given for its own, so a field a sizer stretched would grow at each fit
    // (and a dialog fitted again once shown would grow on the screen).
    auto* twin = new wxTextCtrl(field->GetParent(), wxID_ANY, wxString(), wxPoint(-500, -500), wxDefaultSize,
                                field->GetWindowStyle());
    twin->SetFont(field->GetFont());
    const int height = std::max(twin->GetSizeFromTextSize(twin->GetTextExtent(sample).x).y, twin->GetBestSize().y);
    twin->Destroy();
    field->SetMinSize(wxSize(std::max(givenWidth, width), height));
}

namespace {

bool IsFrame(const wxWindow* w)
{
    return dynamic_cast<const wxStaticBox*>(w) != nullptr;
}

// The size a control's text needs: a caption's text, a push button as wide as its label (not
// the toolkit's standard button width), anything else its best size without the least size the
// program gave it. A one-line field keeps its width and needs a line of its font.
wxSize NeededSize(wxWindow* w)
{
    if (dynamic_cast<wxStaticText*>(w) != nullptr) {
        wxSize need;
        for (const wxString& line : wxSplit(wxControl::RemoveMnemonics(w->GetLabel()), '\n', '\0')) {
            const wxSize extent = w->GetTextExtent(line.empty() ? wxString("X") : line);
            need.x = std::max(need.x, line.empty() ? 0 : extent.x);
            need.y += extent.y;
        }
        return need;
    }
    if (auto* field = dynamic_cast<wxTextCtrl*>(w)) {
        if (field->IsMultiLine())
            return wxSize(0, 0);
        // A short value shows whole; a long one (a path) scrolls in the field as drawn.
        const int value = field->GetSizeFromTextSize(field->GetTextExtent(field->GetValue()).x).x;
        return wxSize(value <= 300 ? value : 0, field->GetTextExtent("Xg").y + 4);
    }
    if (dynamic_cast<wxSlider*>(w) != nullptr) {
        // A slider keeps its drawn length but needs the height of its thumb and tick marks:
        // lower, the toolkit draws the track alone.
        w->InvalidateBestSize();
        return wxSize(0, w->GetBestSize().y);
    }
    if (dynamic_cast<wxBitmapButton*>(w) != nullptr)
        return wxSize(0, 0);
    if (auto* b = dynamic_cast<wxButton*>(w))
        return LXExactButtonSize(b);
    if (dynamic_cast<wxChoice*>(w) != nullptr || dynamic_cast<wxCheckBox*>(w) != nullptr ||
        dynamic_cast<wxRadioButton*>(w) != nullptr || dynamic_cast<wxComboBox*>(w) != nullptr) {
        const wxSize least = w->GetMinSize();
        w->SetMinSize(wxDefaultSize);
        w->InvalidateBestSize();
        const wxSize best = w->GetBestSize();
        w->SetMinSize(least);
        return best;
    }
    return wxSize(0, 0);
}

// The needed sizes of one fit's controls, each measured once: the toolkit measures text slowly,
// and the fit looks at every pair of shown controls again in each of its rounds. Nothing a fit
// does changes what a control needs (its text, font and value stay), only where it stands.
class NeededSizes {
public:
    wxSize Of(wxWindow* w)
    {
        const auto [at, added] = m_sizes.try_emplace(w);
        if (added)
            at->second = NeededSize(w);
        return at->second;
    }

private:
    std::unordered_map<wxWindow*, wxSize> m_sizes;
};

// Where a control draws: a caption or a check box from one end of its window.
wxRect Ink(wxWindow* w, NeededSizes& needed)
{
    const wxRect r = w->GetRect();
    const bool text = dynamic_cast<wxStaticText*>(w) != nullptr;
    if (!text && dynamic_cast<wxCheckBox*>(w) == nullptr && dynamic_cast<wxRadioButton*>(w) == nullptr)
        return r;
    const wxSize need = needed.Of(w);
    wxRect ink(r.x, r.y, std::min(r.width, need.x), std::min(r.height, need.y));
    if (text && (w->GetWindowStyle() & wxALIGN_RIGHT) != 0)
        ink.x = r.GetRight() + 1 - ink.width;
    else if (text && (w->GetWindowStyle() & wxALIGN_CENTRE_HORIZONTAL) != 0)
        ink.x = r.x + (r.width - ink.width) / 2;
    return ink;
}

void Grow(wxWindow* w, NeededSizes& needed)
{
    // A control given a largest size keeps within it (a field of a column: its value scrolls).
    wxSize need = needed.Of(w);
    if (const wxSize most = w->GetMaxSize(); most.x > 0)
        need.x = std::min(need.x, most.x);
    if (const wxSize most = w->GetMaxSize(); most.y > 0)
        need.y = std::min(need.y, most.y);
    wxRect r = w->GetRect();
    if (need.x <= r.width && need.y <= r.height)
        return;
    const int right = r.GetRight();
    r.width = std::max(r.width, need.x);
    r.height = std::max(r.height, need.y);
    // A right-aligned caption keeps its right end, next to what it names.
    if (dynamic_cast<wxStaticText*>(w) != nullptr && (w->GetWindowStyle() & wxALIGN_RIGHT) != 0)
        r.x = std::max(0, right + 1 - r.width);
    w->SetMinSize(wxDefaultSize);
    w->SetSize(r);
}

// Opens room of d pixels at coordinate at, across the window (horizontal: a column).
void OpenRoom(const std::vector<wxWindow*>& all, bool horizontal, int at, int d)
{
    for (wxWindow* w : all) {
        wxRect r = w->GetRect();
        const int start = horizontal ? r.x : r.y;
        const int end = horizontal ? r.GetRight() : r.GetBottom();
        if (start >= at)
            (horizontal ? r.x : r.y) += d;
        else if (end >= at && IsFrame(w))
            (horizontal ? r.width : r.height) += d;
        else
            continue;
        w->SetSize(r);
    }
}

// Fits the window's controls (LXFitFixedLayout) and returns the size they need, whatever the
// window's present size.
wxSize FitControls(wxWindow* window);

}  // namespace

wxSize LXFitFixedLayout(wxWindow* window)
{
    wxSize need = window->GetClientSize();
    need.IncTo(FitControls(window));
    return need;
}

namespace {

wxSize FitControls(wxWindow* window)
{
    std::vector<wxWindow*> all;
    for (wxWindow* w : window->GetChildren())
        if (!w->IsTopLevel())
            all.push_back(w);
    // Notebooks first: each page fitted, the notebook as large as its largest page needs.
    for (wxWindow* w : all)
        if (auto* book = dynamic_cast<wxBookCtrlBase*>(w)) {
            wxSize pages(0, 0);
            for (std::size_t i = 0; i < book->GetPageCount(); ++i) {
                wxWindow* page = book->GetPage(i);
                if (page->GetSizer() != nullptr)
                    continue;
                // What the page's controls need, not its present size: the notebook's size taken
                // from a page size it gave grows again by its tabs at every fit.
                pages.IncTo(FitControls(page));
            }
            if (pages.x > 0) {
                wxSize size = book->GetSize();
                size.IncTo(book->CalcSizeFromPage(pages));
                book->SetSize(size);
            }
        }
    // A plain panel that holds controls at fixed places grows to what they need.
    for (wxWindow* w : all)
        if (dynamic_cast<wxPanel*>(w) != nullptr && w->GetSizer() == nullptr && !w->GetChildren().empty()) {
            const wxSize inner = LXFitFixedLayout(w) - wxSize(8, 8);
            wxSize size = w->GetSize();
            size.IncTo(inner + (w->GetSize() - w->GetClientSize()));
            w->SetSize(size);
        }
    NeededSizes needed;
    for (wxWindow* w : all)
        if (dynamic_cast<wxBookCtrlBase*>(w) == nullptr && w->GetSizer() == nullptr)
            Grow(w, needed);
    constexpr int kGap = 3;
    // The controls each frame holds, as drawn: a frame keeps holding them as they grow and move.
    // A hidden frame holds nothing: shown controls may stand where it would be.
    std::vector<std::pair<wxWindow*, std::vector<wxWindow*>>> frames;
    for (wxWindow* f : all)
        if (IsFrame(f) && f->IsShown()) {
            std::vector<wxWindow*> members;
            for (wxWindow* w : all)
                if (!IsFrame(w) && f->GetRect().Contains(w->GetRect().GetPosition()))
                    members.push_back(w);
            frames.emplace_back(f, std::move(members));
        }
    for (int round = 0; round < 400; ++round) {
        bool opened = false;
        for (const auto& [frame, members] : frames)
            for (wxWindow* m : members) {
                if (opened || !m->IsShown())
                    continue;
                const wxRect f = frame->GetRect();
                const wxRect r = m->GetRect();
                constexpr int kInside = 6;
                if (r.GetBottom() + kInside > f.GetBottom()) {
                    OpenRoom(all, false, f.GetBottom(), r.GetBottom() + kInside - f.GetBottom());
                    opened = true;
                } else if (r.GetRight() + kInside > f.GetRight()) {
                    OpenRoom(all, true, f.GetRight(), r.GetRight() + kInside - f.GetRight());
                    opened = true;
                }
            }
        if (opened)
            continue;
        std::vector<wxWindow*> shown;
        for (wxWindow* w : all)
            if (w->IsShown() && !IsFrame(w))
                shown.push_back(w);
        std::stable_sort(shown.begin(), shown.end(), [](wxWindow* a, wxWindow* b) {
            const wxRect ra = a->GetRect(), rb = b->GetRect();
            return ra.y != rb.y ? ra.y < rb.y : ra.x < rb.x;
        });
        std::vector<wxRect> inks;
        inks.reserve(shown.size());
        for (wxWindow* w : shown)
            inks.push_back(Ink(w, needed));
        for (std::size_t i = 0; i < shown.size() && !opened; ++i)
            for (std::size_t j = 0; j < i && !opened; ++j) {
                const wxRect a = inks[j];
                const wxRect b = inks[i];
                const wxRect common = a.Intersect(b);
                if (!a.Intersects(b) || common.width <= 1 || common.height <= 1)
                    continue;
                const int sharedHeight = std::min(a.GetBottom(), b.GetBottom()) - std::max(a.y, b.y);
                const bool sameLine = sharedHeight * 2 >= std::min(a.height, b.height) || a.y == b.y;
                if (sameLine && b.x > a.x)
                    OpenRoom(all, true, shown[i]->GetRect().x, a.GetRight() + 1 + kGap - b.x);
                else if (sameLine && a.x > b.x)
                    OpenRoom(all, true, shown[j]->GetRect().x, b.GetRight() + 1 + kGap - a.x);
                else if (b.y > a.y)
                    OpenRoom(all, false, shown[i]->GetRect().y, a.GetBottom() + 1 + kGap - b.y);
                else if (b.x > a.x)
                    OpenRoom(all, true, shown[i]->GetRect().x, a.GetRight() + 1 + kGap - b.x);
                else
                    continue;
                opened = true;
            }
        if (!opened)
            break;
    }
    wxSize need(0, 0);
    for (wxWindow* w : all)
        if (w->IsShown()) {
            const wxRect r = w->GetRect();
            need.IncTo(wxSize(r.GetRight() + 1 + 8, r.GetBottom() + 1 + 8));
        }
    return need;
}

}  // namespace

void LXFitFixedDialog(wxDialog& dialog)
{
    const wxSize client = LXFitFixedLayout(&dialog);
    if (client != dialog.GetClientSize()) {
        dialog.SetClientSize(client);
        dialog.CentreOnScreen(wxBOTH);
    }
}

namespace {

#ifdef __WXGTK__
// The toolkit's switch for holding the first showing back, reached through a class of our own
// (the member is protected).
struct ShowSwitch : wxTopLevelWindow {
    static constexpr bool wxTopLevelWindow::*kHoldBack = &ShowSwitch::m_deferShow;
};
#endif

}  // namespace

void LXShowAtOnce(wxTopLevelWindow& window)
{
#ifdef __WXGTK__
    window.*ShowSwitch::kHoldBack = false;
#else
    (void)window;
#endif
}

namespace {

// Fits a dialog laid out at fixed places right before the toolkit shows it for the first time:
// the toolkit lays the dialog out as it shows it, and a control smaller than its text there is
// drawn wrongly (a critical warning of the toolkit) even when the fit on showing grows it at once.
// Dialogs laid out by sizers are left as they are. The toolkit's own adapter, replaced, is kept
// and released with this one.
class FitBeforeShowing : public wxDialogLayoutAdapter {
public:
    explicit FitBeforeShowing(wxDialogLayoutAdapter* standard) : m_standard(standard) {}
    ~FitBeforeShowing() override { delete m_standard; }

    bool CanDoLayoutAdaptation(wxDialog* dialog) override { return dialog->GetSizer() == nullptr; }

    bool DoLayoutAdaptation(wxDialog* dialog) override
    {
        LXFitFixedDialog(*dialog);
        return true;
    }

private:
    wxDialogLayoutAdapter* m_standard;
};

}  // namespace

void LXFitWhenShown(wxDialog& dialog)
{
    LXShowAtOnce(dialog);
    static FitBeforeShowing* adapter = nullptr;
    if (adapter == nullptr) {
        adapter = new FitBeforeShowing(wxDialog::GetLayoutAdapter());
        wxDialog::SetLayoutAdapter(adapter);
    }
    // Only the dialogs that ask for it are adapted: the toolkit's adaptation stays off for others.
    dialog.SetLayoutAdaptationMode(wxDIALOG_ADAPTATION_MODE_ENABLED);
    // Fitted again at each later showing (lists refilled); the first showing was fitted just
    // before, and a second fit then would only keep the toolkit's first guesses of its frames.
    auto shown = std::make_shared<bool>(false);
    dialog.Bind(wxEVT_SHOW, [&dialog, shown](wxShowEvent& e) {
        e.Skip();
        if (!e.IsShown() || dialog.GetSizer() != nullptr)
            return;
        if (*shown || !dialog.GetLayoutAdaptationDone())
            LXFitFixedDialog(dialog);
        *shown = true;
    });
}
