#pragma once
// Puts entries into a choice of the N-shot editor only when it holds other ones. The toolkit
// empties a choice row by row and inserts its entries one by one, each row with a menu item of
// its own, so that refilling a choice with the entries it already shows costs as much as filling
// it the first time; the caller then only sets the selection.

#include <wx/arrstr.h>
#include <wx/choice.h>

// True when the choice's entries were replaced by items (its selection is then gone).
inline bool NShotSetChoiceItems(wxChoice* choice, const wxArrayString& items)
{
    const unsigned count = choice->GetCount();
    bool same = count == items.size();
    for (unsigned i = 0; same && i < count; ++i)
        same = choice->GetString(i) == items[i];
    if (same)
        return false;
    choice->Set(items);
    return true;
}
