#pragma once
// The set and folder choices of the windows, filled from the application's set tables. Each
// filler but the folder one replaces the choice's items; false, with the choice left alone, when
// there is no choice or the table cannot be read or is empty.

#include <wx/string.h>

class LXAppSets;
class wxChoice;

bool LXFillCaptureSetChoice(LXAppSets& sets, wxChoice* choice);
// The custom field labels the metadata shows, after `first` when addFirst.
bool LXFillCustomFieldChoice(LXAppSets& sets, wxChoice* choice, bool addFirst, const wxString& first);
bool LXFillIptcSetChoice(LXAppSets& sets, wxChoice* choice);
// The developer sets' names, after `first` when addFirst.
bool LXFillDeveloperSetChoice(LXAppSets& sets, wxChoice* choice, bool addFirst, const wxString& first);
bool LXFillNShotChoice(LXAppSets& sets, wxChoice* choice);
// Appends the folders of the history fileId (the choice may be null) and gives the index of its
// current entry in *current (0 when none is current).
bool LXFillFolderChoice(LXAppSets& sets, wxChoice* choice, int* current, int fileId);
