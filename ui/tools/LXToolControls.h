#pragma once
// What the tool panels share in building their controls and loading their set tables: the
// panel look (background 225, text 92, typed-into text 255/64/64, the 8-point sans-serif font),
// number fields that process Enter, bitmap buttons whose pictures come from the bitmap table,
// and the loading of a set table that never overwrites a file it could not read.
//
// GUI thread only.

#include <cstdint>
#include <vector>

#include <wx/bmpbuttn.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/string.h>

#include "ground/platform/LXUserDialogs.h"

class wxControl;
class wxSlider;
class wxTextCtrl;
class wxWindow;

// The panels' 8-point sans-serif font (the labels of the measurement tool are bold).
wxFont LXPanelFont(bool bold = false);

// Takes every child the host gained since `before` into the panel's keeping (LXImageParent::Own,
// which gives each the panels' look): a panel calls it at the end of making its controls.
void LXOwnNewChildren(class LXImageParent& panel, wxWindow* host, const std::vector<wxWindow*>& before);
std::vector<wxWindow*> LXChildrenOf(wxWindow* host);

// A number field: simple border, Enter produces wxEVT_TEXT_ENTER, and the toolkit's padding
// trimmed to 2 pixels a side, so that a 40 x 20 field shows four digits with its whole border.
wxTextCtrl* LXMakeNumberField(wxWindow* host, int id, const wxPoint& pos, const wxSize& size,
                              const wxString& text = wxString(), long extraStyle = 0);

// Gives a number field the panels' font and makes it wide enough to show each of texts whole in
// it (never narrower than it was made). Returns its width.
int LXFitNumberField(wxTextCtrl* field, const std::vector<wxString>& texts);

// Makes a button, in the panels' font, at least as large as its label needs. Returns its size.
wxSize LXFitButton(wxWindow* button);

// A horizontal slider the toolkit can draw. GTK draws nothing of a scale lower than its own least
// height, and tick marks below the trough take the room of the trough itself: there the slider
// keeps the toolkit's height and has no marks; elsewhere it is `height` high with a mark every
// `tickFreq` steps.
wxSlider* LXMakeSlider(wxWindow* host, int id, int max, const wxPoint& pos, int width, int height, int tickFreq);

// Paints a field's text in the typed-into colour (true) or the panel's text colour (false).
void LXMarkEdited(wxTextCtrl* field, bool edited);

// A bitmap button whose pictures come from the bitmap table, by resource name ("editt") or slot;
// an empty name or a missing picture leaves that state without a picture of its own.
struct LXButtonPictures {
    wxString normal, hover, pressed, disabled;
};
wxBitmapButton* LXMakePictureButton(wxWindow* host, int id, const wxPoint& pos, const wxSize& size,
                                    const LXButtonPictures& pictures, const wxString& tooltip = wxString());
// Changes a button's normal and hover pictures.
void LXSetButtonPictures(wxBitmapButton* button, const wxString& normal, const wxString& hover);
// The bitmap-table picture of a resource name or of a slot number written as text ("286").
wxBitmap LXTablePicture(const wxString& nameOrSlot);

// Loads a tool's set table. A file that holds no whole record gets the built-in sets, written
// at once; a file that exists but cannot be read is named in a message under caption, false is
// returned and the table stays unloaded, so that it is never written over.
template <class Table>
bool LXLoadToolSets(Table& table, const wxString& caption)
{
    if (!table.Load()) {
        LXMessageBox("The set file cannot be read:\n" + table.Path(), caption, wxOK | wxICON_ERROR);
        return false;
    }
    if (table.Count() == 0) {
        table.SetDefaults();
        table.Write();
    }
    return table.Count() > 0;
}
