/*
 * Fills wxChoice controls with names read from the application's set tables. The set fillers pass
 * the outcome of the read and the names to Refill, which touches the control only after a
 * successful read. The folder filler works differently: it appends to what is there and still
 * reports the current entry when there is no control.
 */
#include "ui/settings/LXSetChoices.h"

#include <wx/arrstr.h>
#include <wx/choice.h>

#include "engine/settings/LXAppSets.h"

namespace {

// Replaces the choice's items with `names`, after `first` when addFirst.
bool Refill(wxChoice* choice, bool loaded, const wxArrayString& names, bool addFirst = false,
            const wxString& first = wxString())
{
    if (!loaded)
        return false;
    choice->Clear();
    // With the extra item in front, name n of the table stands at index n + 1 of the choice.
    if (addFirst)
        choice->Append(first);
    choice->Append(names);
    return true;
}

}  // namespace

bool LXFillCaptureSetChoice(LXAppSets& sets, wxChoice* choice)
{
    wxArrayString names;
    // Refill takes names by reference, so it sees the filled array whatever order the arguments
    // are evaluated in.
    return choice != nullptr && Refill(choice, sets.CaptureSetNames(names), names);
}

bool LXFillCustomFieldChoice(LXAppSets& sets, wxChoice* choice, bool addFirst, const wxString& first)
{
    wxArrayString labels;
    return choice != nullptr && Refill(choice, sets.GetCustomFieldLabels(labels), labels, addFirst, first);
}

bool LXFillIptcSetChoice(LXAppSets& sets, wxChoice* choice)
{
    wxArrayString names;
    return choice != nullptr && Refill(choice, sets.IptcSetNames(names), names);
}

bool LXFillDeveloperSetChoice(LXAppSets& sets, wxChoice* choice, bool addFirst, const wxString& first)
{
    wxArrayString names;
    return choice != nullptr && Refill(choice, sets.DeveloperSetNames(names), names, addFirst, first);
}

bool LXFillNShotChoice(LXAppSets& sets, wxChoice* choice)
{
    return choice != nullptr && Refill(choice, true, sets.NShotTableNames());
}

bool LXFillFolderChoice(LXAppSets& sets, wxChoice* choice, int* current, int fileId)
{
    wxArrayString folders;
    if (!sets.FolderHistory(fileId, folders, current))
        return false;
    if (choice != nullptr)
        choice->Append(folders);
    return true;
}
