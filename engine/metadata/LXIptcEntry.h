#pragma once
// Conversions between a File Info field's entry boxes and its slot in an IPTC record.
//
// A field is shown in one to three boxes (plain text; month, day, year; three phone groups; state
// and zip), or as a pair of radio buttons whose two meanings are the two halves of its label
// ("Yes/No"). These functions know no window: the dialog hands them the box texts and shows
// what they return.

#include <optional>

#include <wx/string.h>

#include "engine/settings/LXCustomMeta.h"

enum class LXEntryKind { Plain, Date, Phone, StateZip };

// The kind of boxes a field shows, by the first of its format flags that is set.
LXEntryKind LXEntryKindOf(const LXcustomField& field);

// The most characters field n's slot takes from an entry: the entry's own limit, but never more
// than the slot holds (a custom set may ask for more); the slot's width when the entry gives none.
int LXEntryLimit(const LXcustomField& field);

// The text stored for boxes a, b, c (unused boxes are empty). Empty result: the entry is
// incomplete (some boxes of a formatted field filled and others not, or a required formatted
// field not complete) and the slot keeps what it held.
//   date       "%2s-%2s-%4s", complete at 2, 2, 4 characters
//   phone      "%3s-%3s-%4s", complete at 3, 3, 4
//   state-zip  "%2s %s",      complete at 2 and 5 or more
//   plain      the text as typed
std::optional<wxString> LXFormatEntry(const wxString& a, const wxString& b, const wxString& c,
                                      const LXcustomField& field);

// The box texts for a stored text: cut to the field's limit, then split at the hyphens (date,
// phone) or at the first blank (state-zip); a part made only of blanks shows empty.
struct LXEntryParts {
    wxString a, b, c;
};
LXEntryParts LXSplitEntry(const wxString& stored, const LXcustomField& field);

// The two meanings of a two-choice field: its label before and after the first "/".
struct LXChoiceParts {
    wxString first, second;
};
LXChoiceParts LXSplitChoiceLabel(const wxString& label);

// The text stored for a two-choice field; empty result when the field is required and neither
// button is chosen.
std::optional<wxString> LXFormatChoice(bool firstChosen, bool secondChosen, const LXcustomField& field);

// Which button shows a stored text: 1 or 2, or 0 to leave both alone. An empty text is part of
// any text, so it selects the first button.
int LXSelectChoice(const wxString& stored, const LXcustomField& field);
