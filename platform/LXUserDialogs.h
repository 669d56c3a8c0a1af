#pragma once
// The one way the program asks the user something: message boxes and the file, folder, colour
// and text-entry choosers. Every window of the program goes through these functions, so that
// tests can install a sink that records the question and gives the answer without a modal
// window ever blocking.
//
// May be called from the GUI thread only.

#include <functional>
#include <optional>

#include <wx/arrstr.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

class wxWindow;

enum class LXDialogKind { Message, FileOpen, FileSave, Folder, Colour, TextEntry, SingleChoice, NumberEntry };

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
    wxSize size;           // single choice: the dialog's size (wxDefaultSize: the toolkit's)
};

struct LXDialogAnswer {
    int button = 0;        // message boxes: wxID_OK, wxID_YES, wxID_NO, wxID_CANCEL (as wxMessageBox: wxOK, wxYES, wxNO, wxCANCEL)
    bool accepted = false; // choosers: false when cancelled
    wxString path;         // file and folder choosers; text entry: the text
    wxColour colour;       // colour chooser
    int selection = -1;    // single choice: the entry chosen (-1 when the chooser was closed)
};

using LXDialogSink = std::function<LXDialogAnswer(const LXDialogRequest&)>;

// Installs a sink that answers every request in place of real windows; an empty function
// restores the real windows. Returns the sink that was installed before.
LXDialogSink LXSetDialogSink(LXDialogSink sink);

// A message box. Returns what wxMessageBox returns: wxOK, wxYES, wxNO or wxCANCEL.
int LXMessageBox(const wxString& text, const wxString& caption, long style = wxOK | wxCENTRE,
                 wxWindow* parent = nullptr);

// A message dialog with an extended text and relabelled OK and Cancel buttons (style wxOK |
// wxCANCEL with an icon). Returns wxOK or wxCANCEL (Escape and the close box give wxCANCEL).
int LXMessageDialog(const wxString& message, const wxString& extendedText, const wxString& caption,
                    long style, const wxString& okLabel, const wxString& cancelLabel,
                    wxWindow* parent = nullptr);

// File chooser (style wxFD_OPEN or wxFD_SAVE with their flags). Empty text when cancelled.
wxString LXChooseFile(const wxString& title, const wxString& defaultDir, const wxString& defaultFile,
                      const wxString& wildcard, long style, wxWindow* parent = nullptr);

// Folder chooser. Empty text when cancelled.
wxString LXChooseFolder(const wxString& title, const wxString& defaultPath, long style = 0,
                        wxWindow* parent = nullptr);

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
