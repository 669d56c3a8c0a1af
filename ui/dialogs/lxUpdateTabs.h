#pragma once
// The notebook of the help dialog: four pages of fixed text lines, each a list box in a
// fixed-pitch font so that the columns of the texts line up, and the lines of each page.
//
// GUI thread only.

#include <wx/arrstr.h>
#include <wx/notebook.h>

class wxListBox;
class wxPanel;

class lxUpdateTabs : public wxNotebook {
public:
    static constexpr int kPageCount = 4;

    // The notebook at 0, 0 of its parent panel, of the given size; pages come with AddPages.
    lxUpdateTabs(wxWindow* parent, const wxSize& size);

    // Makes the four pages, each a panel with its list box, and fills them with their lines.
    void AddPages();

    int m_pageWidth = 0;    // the notebook's width less 20
    int m_pageHeight = 0;   // the notebook's height less 50
    wxPanel* m_pages[kPageCount] = {};
    wxListBox* m_lists[kPageCount] = {};
};

// Title of page 0-3: "Key Shortcuts", "Data Files + Folders", "Troubleshooting", "K4 GigE Values".
wxString LXHelpPageTitle(int page);
// Base name of the text file page 0-3 is saved as ("ZP Help Shortcuts", ...).
wxString LXHelpPageFileName(int page);
// The lines of page 0-3, one list-box entry each; an empty entry is an empty line.
wxArrayString LXHelpPageLines(int page);
