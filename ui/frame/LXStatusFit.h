#pragma once
// The status line's two message fields sized to their texts. Field 7 (capture and file messages)
// and field 8 (processing messages, the rest of the line) share their room: field 7 keeps its
// width at rest while both texts fit so, and otherwise moves its border so that both are shown
// whole. Where the room cannot hold both, a text of at most half the room is shown whole and the
// other is ended with "..." (the field's tool tip shows it whole).
//
// GUI thread only.

class wxStatusBar;
class wxString;

// The width a field of the status line needs to show text whole: the text in the line's font and
// the room the theme takes around a field's text (its border and padding); the last field also
// holds the size grip.
int LXStatusFieldNeed(const wxStatusBar& status, const wxString& text, bool last = false);

// Field 7's width for the texts of fields 7 and 8: given is its width at rest, room the width
// fields 7 and 8 share, need7 and need8 the widths their texts need (LXStatusFieldNeed). Field 8
// takes the rest of the room.
int LXMessageFieldWidth(int given, int room, int need7, int need8);

// Sets field 7 of the nine-field status line to LXMessageFieldWidth for the texts it shows,
// keeping the other fields' widths; given is field 7's width at rest.
void LXFitMessageFields(wxStatusBar& status, int given);

// Fits the two message fields again whenever the status line changes its size.
void LXKeepMessageFieldsFitted(wxStatusBar& status, int given);
