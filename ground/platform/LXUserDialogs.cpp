#include "ground/platform/LXUserDialogs.h"
#include "ground/platform/LXNotices.h"

#include <wx/numdlg.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>

#include <wx/accel.h>
#include <wx/artprov.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/modalhook.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <wx/colordlg.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/choicdlg.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/window.h>
#include <wx/progdlg.h>
#include <wx/textdlg.h>

namespace {

LXDialogSink& Sink()
{
    static LXDialogSink sink;
    return sink;
}

std::atomic<bool> g_endedForClose{false};

// The answer a box gives at once while the program ends: the answer of a box closed unanswered.
int AnswerForClose(const wxString& text, const wxString& caption, long style)
{
    std::fprintf(stderr, "lorvex: ending, box not shown: %s: %s\n", static_cast<const char*>(caption.utf8_str()),
                 static_cast<const char*>(text.utf8_str()));
    return LXClosedBoxAnswer(style);
}

// The button id of a message box's answer (wxOK -> wxID_OK, ...).
int ButtonIdOf(int answer)
{
    switch (answer) {
    case wxYES:
        return wxID_YES;
    case wxNO:
        return wxID_NO;
    case wxCANCEL:
        return wxID_CANCEL;
    default:
        return wxID_OK;
    }
}

// The button a dialog ended for the close gives: its Cancel or No where it has one, else the
// one it has.
int EndingAnswer(wxDialog& dialog)
{
    for (const int id : {wxID_CANCEL, wxID_NO})
        if (dialog.FindWindow(id) != nullptr)
            return id;
    return dialog.GetEscapeId() == wxID_ANY || dialog.GetEscapeId() == wxID_NONE ? wxID_OK : dialog.GetEscapeId();
}

// The progress dialogs of the jobs under way (LXProgress objects alive), oldest first. A job
// holds the program as a modal box does: it runs on the GUI thread, and the close must wait
// until it has returned.
std::vector<LXProgress*>& Progresses()
{
    static std::vector<LXProgress*> progresses;
    return progresses;
}

// The modal boxes and dialogs open now, oldest first.
class OpenDialogs : public wxModalDialogHook {
public:
    std::vector<wxDialog*> open;
    std::function<void()> lastEnded;

    // Called when a box or a job has ended: the watcher hears of it once none is left.
    void EndedOne()
    {
        if (open.empty() && Progresses().empty() && lastEnded)
            lastEnded();
    }

protected:
    int Enter(wxDialog* dialog) override
    {
        // While the program ends, a dialog that would open (a job's report after the close
        // cancelled the job) ends at once as if cancelled: nobody may have to answer it.
        // A dialog without any of our buttons (a system chooser) is cancelled.
        if (g_endedForClose && dialog != nullptr) {
            std::fprintf(stderr, "lorvex: ending, dialog not shown: %s\n",
                         static_cast<const char*>(dialog->GetTitle().utf8_str()));
            if (dialog->FindWindow(wxID_CANCEL) != nullptr || dialog->FindWindow(wxID_NO) != nullptr)
                return EndingAnswer(*dialog);
            return dialog->FindWindow(wxID_OK) != nullptr ? wxID_OK : wxID_CANCEL;
        }
        open.push_back(dialog);
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        const auto size = open.size();
        open.erase(std::remove(open.begin(), open.end(), dialog), open.end());
        // While the program ends, the dialog under the one that has just returned ends next: it
        // could not be ended before, as only the newest modal loop can be left.
        if (g_endedForClose && !open.empty() && open.back()->IsModal())
            open.back()->EndModal(EndingAnswer(*open.back()));
        if (open.size() != size)
            EndedOne();
    }
};

OpenDialogs& Open()
{
    static OpenDialogs hook;
    static const bool registered = (hook.Register(), true);
    (void)registered;
    return hook;
}

// The toolkit's message box, in the toolkit's own dialog (not the system's), so that a box can
// be ended from the program (see LXEndDialogsForClose). Returns wxOK, wxYES, wxNO or wxCANCEL.
int ShowMessage(wxWindow* parent, const wxString& text, const wxString& extended, const wxString& caption, long style,
                const wxString& okLabel = wxString(), const wxString& cancelLabel = wxString())
{
    Open();
    // wxMessageBox's defaults: an OK box when no button is asked for, the information icon.
    if ((style & (wxOK | wxYES_NO | wxCANCEL)) == 0)
        style |= wxOK;
    if ((style & wxICON_MASK) == 0)
        style |= wxICON_INFORMATION;
    wxGenericMessageDialog dlg(parent, text, caption, style);
    // Escape and the close box press the button of the unanswered box (the toolkit would take a
    // Yes/No box's Yes for them, as its affirmative button).
    dlg.SetEscapeId(ButtonIdOf(LXClosedBoxAnswer(style)));
    if (!extended.empty())
        dlg.SetExtendedMessage(extended);
    if (!okLabel.empty() || !cancelLabel.empty())
        dlg.SetOKCancelLabels(okLabel, cancelLabel);
    switch (dlg.ShowModal()) {
    case wxID_YES:
        return wxYES;
    case wxID_NO:
        return wxNO;
    case wxID_OK:
        return wxOK;
    default:
        return wxCANCEL;
    }
}

// A box with text and OK that stays open beside the window; one per caption.
class NoticeBox : public wxDialog {
public:
    NoticeBox(wxWindow* parent, const wxString& caption)
        : wxDialog(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX)),
                 0, wxALL, 10);
        m_text = new wxStaticText(this, wxID_ANY, wxString());
        row->Add(m_text, 1, wxALL | wxALIGN_CENTER_VERTICAL, 10);
        sizer->Add(row, 1, wxEXPAND);
        sizer->Add(CreateStdDialogButtonSizer(wxOK), 0, wxALL | wxEXPAND, 10);
        SetSizer(sizer);
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Destroy(); }, wxID_OK);
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
        // The notice holds nothing, so its window's keys work while it has the focus too: the
        // window's accelerators (F8 captures, Ctrl+Q cancels) are the notice's, and their
        // commands go to the window.
        if (wxWindow* top = parent != nullptr ? wxGetTopLevelParent(parent) : nullptr) {
            const wxAcceleratorTable* keys = top->GetAcceleratorTable();
            if (keys != nullptr && keys->IsOk()) {
                m_keysFor = top;
                SetAcceleratorTable(*keys);
                Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
                    if (m_keysFor)
                        m_keysFor->GetEventHandler()->ProcessEvent(event);
                });
            }
        }
    }
    void SetText(const wxString& text)
    {
        m_text->SetLabel(text);
        GetSizer()->SetSizeHints(this);
        Layout();
    }

private:
    wxStaticText* m_text = nullptr;
    wxWeakRef<wxWindow> m_keysFor;
};

}  // namespace

namespace {

// The notices shown, by caption; a closed one is null, or on its way out.
wxWeakRef<NoticeBox>& NoticeOf(const wxString& caption)
{
    static std::map<wxString, wxWeakRef<NoticeBox>> notices;
    wxWeakRef<NoticeBox>& box = notices[caption];
    if (box && box->IsBeingDeleted())
        box = nullptr;
    return box;
}

}  // namespace

void LXShowNotice(const wxString& text, const wxString& caption, wxWindow* parent)
{
    if (Sink()) {
        LXDialogRequest req;
        req.kind = LXDialogKind::Message;
        req.caption = caption;
        req.text = text;
        req.style = wxOK | wxICON_INFORMATION | wxSTAY_ON_TOP;
        Sink()(req);
        return;
    }
    wxWeakRef<NoticeBox>& box = NoticeOf(caption);
    const bool fresh = !box;
    if (fresh)
        box = new NoticeBox(parent, caption);
    box->SetText(text);
    if (fresh) {
        box->CentreOnParent();
        box->Show();
    } else {
        box->Raise();
    }
}

bool LXUpdateNotice(const wxString& text, const wxString& caption)
{
    if (Sink())
        return false;
    wxWeakRef<NoticeBox>& box = NoticeOf(caption);
    if (!box)
        return false;
    box->SetText(text);
    return true;
}

void LXCloseNotice(const wxString& caption)
{
    if (Sink())
        return;
    wxWeakRef<NoticeBox>& box = NoticeOf(caption);
    if (box)
        box->Destroy();
    box = nullptr;
}

int LXClosedBoxAnswer(long style)
{
    if (style & wxCANCEL)
        return wxCANCEL;
    if (style & wxNO)
        return wxNO;
    return wxOK;
}

void LXRaiseModalDialogs()
{
    for (LXProgress* progress : Progresses())
        if (wxProgressDialog* dialog = progress->Dialog(); dialog != nullptr && dialog->IsShown())
            dialog->Raise();
    for (wxDialog* dialog : Open().open)
        if (dialog->IsShown())
            dialog->Raise();
}

void LXWatchModalDialogs(std::function<void()> lastEnded)
{
    Open().lastEnded = std::move(lastEnded);
}

std::size_t LXOpenModalDialogs()
{
    return Open().open.size() + Progresses().size();
}

bool LXDialogsEndedForClose()
{
    return g_endedForClose;
}

void LXEndDialogsForClose(bool end)
{
    g_endedForClose = end;
    if (!end)
        return;
    // Newest first: a box opened from a dialog ends before that dialog. Each modal window runs a
    // loop of its own, and only the newest loop can be left: ending an older one now would leave
    // the newest instead, and the older would then run on. So only the newest ends here; each one
    // under it ends once the one above has returned (OpenDialogs::Exit). Our message boxes and
    // dialogs run in the toolkit's own modal loop (the system's choosers, run by GTK itself,
    // cannot be ended from here and are left to the user).
    const std::vector<wxDialog*>& open = Open().open;
    if (!open.empty() && open.back()->IsModal())
        open.back()->EndModal(EndingAnswer(*open.back()));
}

LXDialogSink LXSetDialogSink(LXDialogSink sink)
{
    LXDialogSink previous = std::move(Sink());
    Sink() = std::move(sink);
    return previous;
}

int LXMessageBox(const wxString& text, const wxString& caption, long style, wxWindow* parent)
{
    if (Sink()) {
        LXDialogRequest req;
        req.kind = LXDialogKind::Message;
        req.caption = caption;
        req.text = text;
        req.style = style;
        const LXDialogAnswer a = Sink()(req);
        return a.closed ? LXClosedBoxAnswer(style) : a.button;
    }
    if (g_endedForClose)
        return AnswerForClose(text, caption, style);
    return ShowMessage(parent, text, wxString(), caption, style);
}

int LXMessageDialog(const wxString& message, const wxString& extendedText, const wxString& caption,
                    long style, const wxString& okLabel, const wxString& cancelLabel, wxWindow* parent)
{
    if (Sink()) {
        LXDialogRequest req;
        req.kind = LXDialogKind::Message;
        req.caption = caption;
        req.text = message;
        req.style = style;
        req.extendedText = extendedText;
        req.okLabel = okLabel;
        req.cancelLabel = cancelLabel;
        const LXDialogAnswer a = Sink()(req);
        return !a.closed && a.button == wxOK ? wxOK : wxCANCEL;
    }
    if (g_endedForClose)
        return AnswerForClose(message, caption, style) == wxOK ? wxOK : wxCANCEL;
    return ShowMessage(parent, message, extendedText, caption, style, okLabel, cancelLabel) == wxOK ? wxOK : wxCANCEL;
}

wxString LXChooseFile(const wxString& title, const wxString& defaultDir, const wxString& defaultFile,
                      const wxString& wildcard, long style, wxWindow* parent)
{
    if (Sink()) {
        LXDialogRequest req;
        req.kind = (style & wxFD_SAVE) ? LXDialogKind::FileSave : LXDialogKind::FileOpen;
        req.caption = title;
        req.style = style;
        req.defaultPath = defaultDir;
        req.defaultFile = defaultFile;
        req.wildcard = wildcard;
        const LXDialogAnswer a = Sink()(req);
        return a.accepted ? a.path : wxString();
    }
    wxFileDialog dlg(parent, title, defaultDir, defaultFile, wildcard, style);
    return dlg.ShowModal() == wxID_OK ? dlg.GetPath() : wxString();
}

wxString LXChooseFolder(const wxString& title, const wxString& defaultPath, long style, wxWindow* parent)
{
    if (Sink()) {
        LXDialogRequest req;
        req.kind = LXDialogKind::Folder;
        req.caption = title;
        req.style = style;
        req.defaultPath = defaultPath;
        const LXDialogAnswer a = Sink()(req);
        return a.accepted ? a.path : wxString();
    }
    wxDirDialog dlg(parent, title, LXChooserStartFolder(defaultPath), style == 0 ? long(wxDD_DEFAULT_STYLE) : style);
    return dlg.ShowModal() == wxID_OK ? dlg.GetPath() : wxString();
}

wxString LXChooserStartFolder(const wxString& asked)
{
    wxFileName folder = wxFileName::DirName(asked);
    // A relative path would be taken from the program's working folder, which the user never chose.
    if (!asked.empty() && folder.IsAbsolute()) {
        folder.Normalize(wxPATH_NORM_DOTS);
        for (;;) {
            if (folder.DirExists())
                return folder.GetPath();
            if (folder.GetDirCount() == 0)
                break;
            folder.RemoveLastDir();
        }
    }
    return wxGetHomeDir();
}

std::optional<wxColour> LXChooseColour(const wxColour& start, const wxString& title, wxWindow* parent)
{
    if (Sink()) {
        LXDialogRequest req;
        req.kind = LXDialogKind::Colour;
        req.caption = title;
        req.colour = start;
        const LXDialogAnswer a = Sink()(req);
        if (!a.accepted)
            return std::nullopt;
        return a.colour;
    }
    const wxColour c = wxGetColourFromUser(parent, start, title);
    if (!c.IsOk())
        return std::nullopt;
    return c;
}

std::optional<wxString> LXGetTextEntry(const wxString& prompt, const wxString& caption,
                                       const wxString& defaultValue, wxWindow* parent)
{
    if (Sink()) {
        LXDialogRequest req;
        req.kind = LXDialogKind::TextEntry;
        req.caption = caption;
        req.text = prompt;
        req.defaultFile = defaultValue;
        const LXDialogAnswer a = Sink()(req);
        if (!a.accepted)
            return std::nullopt;
        return a.path;
    }
    wxTextEntryDialog dlg(parent, prompt, caption, defaultValue);
    if (dlg.ShowModal() != wxID_OK)
        return std::nullopt;
    return dlg.GetValue();
}

long LXGetNumber(const wxString& message, const wxString& prompt, const wxString& caption, long value, long min,
                 long max, wxWindow* parent)
{
    if (Sink()) {
        LXDialogRequest req;
        req.kind = LXDialogKind::NumberEntry;
        req.caption = caption;
        req.text = prompt;
        req.extendedText = message;
        req.defaultFile = wxString::Format("%ld", value);
        const LXDialogAnswer a = Sink()(req);
        if (!a.accepted || a.selection < min || a.selection > max)
            return -1;
        return a.selection;
    }
    return wxGetNumberFromUser(message, prompt, caption, value, min, max, parent);
}

int LXChooseSingle(const wxString& message, const wxString& caption, const wxArrayString& choices,
                   int initial, const wxSize& size, wxWindow* parent)
{
    if (Sink()) {
        LXDialogRequest req;
        req.kind = LXDialogKind::SingleChoice;
        req.caption = caption;
        req.text = message;
        req.choices = choices;
        req.selection = initial;
        req.size = size;
        const LXDialogAnswer a = Sink()(req);
        if (!a.accepted || a.selection < 0 || a.selection >= static_cast<int>(choices.size()))
            return -1;
        return a.selection;
    }
    wxSingleChoiceDialog dlg(parent, message, caption, choices);
    if (initial >= 0 && initial < static_cast<int>(choices.size()))
        dlg.SetSelection(initial);
    // The given size where the theme allows; never so low that a choice is hidden: the list
    // is made tall enough for every choice.
    if (size != wxDefaultSize) {
        for (wxWindow* child : dlg.GetChildren()) {
            if (auto* list = dynamic_cast<wxListBox*>(child)) {
                const int row = list->GetCharHeight() + 10;
                list->SetMinSize(wxSize(-1, row * static_cast<int>(choices.size()) + 6));
            }
        }
        dlg.Layout();
        dlg.Fit();
        dlg.SetSize(wxSize(size.x, std::max(size.y, dlg.GetSize().y)));
    }
    if (parent != nullptr)
        dlg.CentreOnParent();
    return dlg.ShowModal() == wxID_OK ? dlg.GetSelection() : -1;
}

namespace {

void CollectPopupItems(const wxMenu& menu, LXDialogRequest& req)
{
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator())
            continue;
        if (item->IsSubMenu()) {
            CollectPopupItems(*item->GetSubMenu(), req);
            continue;
        }
        req.choices.Add(item->GetItemLabelText());
        req.ids.push_back(item->GetId());
        req.itemFlags.push_back((item->IsEnabled() ? LXPopupEnabled : 0) |
                                (item->IsCheckable() && item->IsChecked() ? LXPopupChecked : 0));
    }
}

} // namespace

int LXPopupMenu(wxWindow* window, wxMenu& menu, const wxPoint& pos)
{
    if (Sink()) {
        LXDialogRequest req;
        req.kind = LXDialogKind::Popup;
        req.caption = menu.GetTitle();
        CollectPopupItems(menu, req);
        const LXDialogAnswer a = Sink()(req);
        if (!a.accepted)
            return wxID_NONE;
        for (size_t i = 0; i < req.ids.size(); ++i)
            if (req.ids[i] == a.selection)
                return (req.itemFlags[i] & LXPopupEnabled) != 0 ? a.selection : wxID_NONE;
        return wxID_NONE;
    }
    if (window == nullptr)
        return wxID_NONE;
    return window->GetPopupMenuSelectionFromUser(menu, pos);
}

LXProgress::LXProgress(const wxString& title, const wxString& message, int maximum, wxWindow* parent, long style)
    : m_title(title), m_message(message), m_maximum(maximum), m_style(style)
{
    Open();
    Progresses().push_back(this);
    if (Sink())
        return;
    m_dialog = new wxProgressDialog(title, message, maximum, parent, static_cast<int>(style));
    // A width asked for (SetWidth, the dialog's least width) is kept however the dialog is sized
    // afterwards: under a window manager the size the dialog had before it was asked for can come
    // back from the window manager later, and the toolkit takes it.
    m_dialog->Bind(wxEVT_SIZE, [dialog = m_dialog.get()](wxSizeEvent& event) {
        event.Skip();
        const int least = dialog->GetMinSize().x;
        const wxSize size = dialog->GetSize();
        // Not on a screen too narrow for it, where the window manager would give the narrower
        // size back every time.
        if (least > 0 && size.x < least && least <= wxGetDisplaySize().x)
            dialog->SetSize(wxSize(least, size.y));
    });
}

LXProgress::~LXProgress()
{
    Close();
    std::vector<LXProgress*>& progresses = Progresses();
    progresses.erase(std::remove(progresses.begin(), progresses.end(), this), progresses.end());
    // The job has returned: a close that waited for it may go on.
    Open().EndedOne();
}

void LXProgress::Close()
{
    // The dialog is a child of the job's window, which may have gone before the job returns
    // (the weak reference is then empty): only a dialog still there is destroyed.
    if (m_dialog)
        m_dialog->Destroy();
    m_dialog = nullptr;
}

void LXProgress::SetWidth(int width)
{
    m_width = width;
    if (m_dialog != nullptr) {
        // The toolkit fits the dialog again whenever its message grows; as its least width the
        // asked width survives that, and the gauge and message are laid out across it.
        m_dialog->SetMinSize(wxSize(width, -1));
        m_dialog->SetSize(wxSize(width, m_dialog->GetSize().y));
        m_dialog->Layout();
    }
}

void LXProgress::CentreOnScreen()
{
    if (m_dialog != nullptr)
        m_dialog->CentreOnScreen(wxBOTH);
}

bool LXProgress::Update(int value, const wxString& message)
{
    if (!message.empty())
        m_message = message;
    if (Sink()) {
        LXDialogRequest req;
        req.kind = LXDialogKind::Progress;
        req.caption = m_title;
        req.text = m_message;
        req.style = m_style;
        req.value = value;
        req.maximum = m_maximum;
        req.size = wxSize(m_width, -1);
        return Sink()(req).button != wxID_CANCEL && !g_endedForClose;
    }
    if (g_endedForClose)
        return false;
    if (!m_dialog)
        return true;
    // The toolkit's update lets the event loop run: a termination request may arrive in it.
    const bool going = m_dialog->Update(value, message) && !g_endedForClose;
    // A grown message makes the toolkit fit the dialog again; under a window manager that fit
    // can come back narrower than the least width, so the asked width is set again.
    if (m_dialog && m_width > 0 && !message.empty() && m_dialog->GetSize().x < m_width) {
        m_dialog->SetSize(wxSize(m_width, m_dialog->GetSize().y));
        m_dialog->Layout();
    }
    return going;
}

void LXProgress::Resume()
{
    if (m_dialog != nullptr)
        m_dialog->Resume();
}
