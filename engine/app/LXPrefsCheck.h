#pragma once
// The check that a preferences file holds preferences: the file has no header or version, so its
// fields are checked one by one (switches, choices, sizes and texts) before any of them is used.

#include <wx/string.h>

struct lxStatePrefs;
struct lxRangePrefs;

// The name of the first field whose stored value the program never writes (a switch other than 0
// or 1, a choice out of its list, a size out of its range, a text without its terminating zero);
// empty when every checked field is sound.
wxString LXPrefsFault(const lxStatePrefs& state, const lxRangePrefs& range);
