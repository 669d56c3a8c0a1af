#pragma once
// The one way the program asks the user something: message boxes and the file, folder, colour
// and text-entry choosers. Every window of the program goes through these functions, so that
// tests can install a sink that records the question and gives the answer without a modal
// window ever blocking.
//
// May be called from the GUI thread only.

#include <functional>
#include <optional>
#include <vector>

#include <wx/arrstr.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/progdlg.h>
#include <wx/string.h>
#include <wx/weakref.h>

class wxMenu;
class wxWindow;

enum class LXDialogKind { Message, FileOpen, FileSave, Folder, Colour, TextEntry, SingleChoice, NumberEntry, Progress, Popup };

struct LXDialogRequest {
    LXDialogKind kind = LXDialogKind::Message;
    wxString caption;      // caption or chooser title
    wxString text;         // message text, or the chooser's prompt
    long style = 0;        // wxOK, wxYES_NO, wxICON_ERROR, wxFD_OPEN, ... as given by the caller
    wxString defaultPath;  // choosers: start folder or path
    wxString defaultFile;  // file choosers: proposed name; text entry: default value
    wxString wildcard;     // file choosers
    wxColour colour;       // colour chooser: the start colour
    wxString extendedText; // message dialogs: the extended (second) text
    wxString okLabel;      // message dialogs: labels given to the OK and Cancel buttons
    wxString cancelLabel;
    wxArrayString choices; // single choice: the entries, in order
    int selection = -1;    // single choice: the entry preselected
    wxSize size;           // single choice: the dialog's size (wxDefaultSize: the toolkit's); progress: its width
    int value = 0;         // progress: the value shown by this update
    int maximum = 0;       // progress: the dialog's maximum
    std::vector<int> ids;  // popup menu: the command id of each entry of `choices`
    std::vector<int> itemFlags; // popup menu: per entry, LXPopupEnabled | LXPopupChecked
};

// Flags of a popup menu's entries as a sink sees them.
enum : int { LXPopupEnabled = 1, LXPopupChecked = 2 };

struct LXDialogAnswer {
    int button = 0;        // message boxes: wxID_OK, wxID_YES, wxID_NO, wxID_CANCEL (as wxMessageBox: wxOK, wxYES, wxNO, wxCANCEL)
    bool closed = false;   // message boxes: closed without an answer (Escape, the close box); the box
                           // then gives LXClosedBoxAnswer of its style, whatever button says
    bool accepted = false; // choosers: false when cancelled
    wxString path;         // file and folder choosers; text entry: the text
    wxColour colour;       // colour chooser
    int selection = -1;    // single choice: the entry chosen (-1 when the chooser was closed);
                           // popup menu: the command id chosen (accepted false: none)
                           // progress: button wxID_CANCEL says the dialog's cancel button was pressed
};

using LXDialogSink = std::function<LXDialogAnswer(const LXDialogRequest&)>;

// Installs a sink that answers every request in place of real windows; an empty function
// restores the real windows. Returns the sink that was installed before.
LXDialogSink LXSetDialogSink(LXDialogSink sink);

// The style of a plain information message: an OK button and the information icon, centred.
constexpr long kLXInfoBox = wxOK | wxICON_INFORMATION | wxCENTRE;

// What a message box closed without an answer gives (Escape, the close box, a box ended because
// the program ends): Cancel where the box has Cancel, else No where it asks Yes or No, else OK. A
// question closed unanswered so changes nothing. A question whose Yes deletes, empties, overwrites
// or starts a long run adds wxNO_DEFAULT to its style: No is then its default button too, and
// Return answers No as well.
int LXClosedBoxAnswer(long style);

// A message box. Returns what wxMessageBox returns: wxOK, wxYES, wxNO or wxCANCEL; a box closed
// without an answer returns LXClosedBoxAnswer(style).
int LXMessageBox(const wxString& text, const wxString& caption, long style = wxOK | wxCENTRE,
                 wxWindow* parent = nullptr);

// A plain information message (kLXInfoBox).
inline int LXInfoMessage(const wxString& text, const wxString& caption)
{
    return LXMessageBox(text, caption, kLXInfoBox);
}

// Brings the modal boxes and dialogs open now to the front, oldest first, so that the one that
// waits for an answer lies on top of them all.
void LXRaiseModalDialogs();

// A message dialog with an extended text and relabelled OK and Cancel buttons (style wxOK |
// wxCANCEL with an icon). Returns wxOK or wxCANCEL (Escape and the close box give wxCANCEL).
int LXMessageDialog(const wxString& message, const wxString& extendedText, const wxString& caption,
                    long style, const wxString& okLabel, const wxString& cancelLabel,
                    wxWindow* parent = nullptr);

// File chooser (style wxFD_OPEN or wxFD_SAVE with their flags). Empty text when cancelled.
wxString LXChooseFile(const wxString& title, const wxString& defaultDir, const wxString& defaultFile,
                      const wxString& wildcard, long style, wxWindow* parent = nullptr);

// Folder chooser. Empty text when cancelled. It opens in LXChooserStartFolder(defaultPath).
wxString LXChooseFolder(const wxString& title, const wxString& defaultPath, long style = 0,
                        wxWindow* parent = nullptr);

// The folder a folder chooser opens in: the one given when it exists, else the nearest of its
// parents that exists, else the user's home folder. The toolkit's chooser given no folder (or one
// that is gone) opens on its list of recent files, where a path typed after Ctrl+L cannot be
// chosen: the user could not pick a folder by keys.
wxString LXChooserStartFolder(const wxString& asked);

// Colour chooser. No value when cancelled.
std::optional<wxColour> LXChooseColour(const wxColour& start, const wxString& title = wxString(),
                                       wxWindow* parent = nullptr);

// Text entry. No value when cancelled.
std::optional<wxString> LXGetTextEntry(const wxString& prompt, const wxString& caption,
                                       const wxString& defaultValue = wxString(),
                                       wxWindow* parent = nullptr);

// Number entry: the message above a prompt and a number field between min and max, value
// proposed. Returns the number entered, or -1 when the dialog was cancelled (the request's
// defaultFile holds the proposed value; the answer's selection the number).
long LXGetNumber(const wxString& message, const wxString& prompt, const wxString& caption, long value, long min,
                 long max, wxWindow* parent = nullptr);

// Single-choice chooser: the message above a list of choices, the entry `initial` preselected,
// centred on the parent. Returns the index of the entry chosen, or -1 when the chooser was
// closed without a choice.
int LXChooseSingle(const wxString& message, const wxString& caption, const wxArrayString& choices,
                   int initial = 0, const wxSize& size = wxDefaultSize, wxWindow* parent = nullptr);

// Popup menu shown at `pos` in `window` (wxDefaultPosition: at the mouse). Returns the command
// id the user chose, or wxID_NONE when the menu was dismissed; the command is not dispatched,
// the caller carries it out. A sink sees every command item (items of submenus included, in
// menu order; separators and submenu titles left out) as `choices` with their `ids` and
// `itemFlags`, and answers with the id chosen; an id the menu does not hold, or a disabled
// one, counts as a dismissal.
int LXPopupMenu(wxWindow* window, wxMenu& menu, const wxPoint& pos = wxDefaultPosition);

// A progress dialog (the toolkit's, with the caller's style flags). With a sink installed no
// window is made: every update is a request of kind Progress (caption the title, text the
// message shown, style, value, maximum, size.x the width), and an answer with button
// wxID_CANCEL stands for a press of the dialog's cancel button.
//
// While the object lives its job counts as an open modal box (LXOpenModalDialogs): a close
// waits until the job has returned. Once the program ends on a termination request
// (LXEndDialogsForClose), Update answers false, as for a cancel the user confirmed
// (LXDialogsEndedForClose tells the two apart).
class LXProgress {
public:
    LXProgress(const wxString& title, const wxString& message, int maximum, wxWindow* parent, long style);
    ~LXProgress();
    LXProgress(const LXProgress&) = delete;
    LXProgress& operator=(const LXProgress&) = delete;

    // Sets the dialog's width; place and height stay the toolkit's.
    void SetWidth(int width);
    // Centres the dialog on the screen in both directions.
    void CentreOnScreen();
    // Shows the value and, when not empty, a new message. False when the user has pressed the
    // cancel button (the dialog then waits for Resume).
    bool Update(int value, const wxString& message = wxString());
    // Lets the dialog go on after a cancel that the user took back.
    void Resume();
    // Closes the dialog (also done by the destructor).
    void Close();

    // The toolkit's dialog; null with a sink, after Close, or once its parent has destroyed it.
    wxProgressDialog* Dialog() const { return m_dialog.get(); }
    const wxString& Message() const { return m_message; }

private:
    wxWeakRef<wxProgressDialog> m_dialog;
    wxString m_title;
    wxString m_message;
    int m_maximum = 0;
    long m_style = 0;
    int m_width = -1;
};
