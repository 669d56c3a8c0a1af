#include "engine/settings/LXSetEditor.h"

#include <algorithm>

#include <wx/window.h>

#include "engine/app/LXDialogOpeners.h"
#include "ground/platform/LXUserDialogs.h"

namespace {

wxArrayString AllNames(const LXNamedSets& sets)
{
    wxArrayString names;
    for (int i = 0; i < sets.Count(); ++i)
        names.push_back(sets.Name(i));
    return names;
}

// Writes the table; a file that cannot be written is named, and the change stays in memory.
void WriteSets(const LXSetEditorSetup& setup, LXNamedSets& sets)
{
    if (sets.Write())
        return;
    LXMessageBox("The sets could not be saved to\n" + sets.Path() + "\nThe change is kept until the program ends.",
                 setup.dialogTitle, wxOK | wxICON_ERROR, setup.window);
}

// Saves the tool's values under a new name (step "Save As"); returns the new current set.
int SaveAs(const LXSetNameAnswer& answer, LXNamedSets& sets)
{
    if (answer.existing >= 1 && answer.existing < sets.Count()) {
        // The set of that name keeps its place.
        const int n = answer.existing;
        sets.SetName(n, answer.name);
        sets.ClearFixed(n);
        sets.StoreValues(n);
        return n;
    }
    const int countBefore = sets.Count();
    const int added = sets.AppendNew();
    sets.SetName(added, answer.name);
    sets.ClearFixed(added);
    sets.StoreValues(added);
    if (countBefore == 0)
        return added;
    const int position = std::clamp(answer.position, 0, countBefore - 1);
    // Before the chosen set it takes that set's index; after it, it goes in front of the set
    // that follows (and stays last when the chosen set was the last one).
    const int before = answer.after ? position + 1 : position;
    sets.MoveBefore(before, added);
    return before;
}

}  // namespace

int LXSetEditMenu(wxWindow* window, const wxPoint& at, const wxString& title, const LXSetMenuSwitches& offer)
{
    return LXOpeners().setEditMenu(window, at, title, offer);
}

LXSetNameAnswer LXAskSetName(wxWindow* parent, const wxString& title, int command, const wxString& name, int index,
                             int fixed, const wxArrayString& names)
{
    return LXOpeners().setName(parent, title, command, name, index, fixed, names);
}

int LXAskSetCopy(wxWindow* parent, const wxString& title, const wxArrayString& names)
{
    return LXOpeners().setCopy(parent, title, names);
}

int LXEditNamedSets(const LXSetEditorSetup& setup, LXNamedSets& sets, int& current)
{
    const int command = LXSetEditMenu(setup.window, setup.at, setup.menuTitle, setup.offer);
    if (command != kLXSetRename && command != kLXSetSaveAs && command != kLXSetDelete)
        return 0;
    if (sets.Count() == 0 && command != kLXSetSaveAs)
        return 0;
    const LXSetNameAnswer answer = LXAskSetName(setup.window, setup.dialogTitle, command, sets.Name(current), current,
                                                sets.Fixed(current), AllNames(sets));
    if (!answer.accepted)
        return 0;

    if (command != kLXSetDelete && answer.name.empty()) {
        LXMessageBox("A set needs a name.", setup.dialogTitle, wxOK | wxICON_INFORMATION, setup.window);
        return 0;
    }
    switch (command) {
    case kLXSetSaveAs:
        current = SaveAs(answer, sets);
        sets.SetCurrent(current);
        WriteSets(setup, sets);
        break;
    case kLXSetRename:
        sets.SetName(current, answer.name);
        sets.StoreValues(current);
        WriteSets(setup, sets);
        break;
    case kLXSetDelete: {
        // The set whose name was confirmed goes, whichever set is current.
        int removed = answer.confirmed;
        if (removed < 1 || removed >= sets.Count())
            return 0;
        const int removedAt = removed;
        sets.Remove(removed);
        if (removedAt == current)
            current = removed;  // the set that followed, or the new last one
        else if (removedAt < current)
            --current;
        WriteSets(setup, sets);
        sets.SetCurrent(current);
        break;
    }
    default:
        return 0;
    }
    return command;
}
