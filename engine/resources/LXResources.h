#pragma once
// Resources compiled into the program (the files under resources/files/), found by name.

#include <cstddef>

#include <wx/string.h>

struct LXResourceEntry {
    const char* name;            // lower-case path relative to resources/files, e.g. "splash.png"
    const unsigned char* data;
    std::size_t size;
};

// The generated table; ends with an entry whose name is null.
extern const LXResourceEntry kLXResourceTable[];

// Finds a resource by its file name, compared case-insensitively ("Splash.PNG" finds "splash.png").
// Returns null when there is no such resource.
const LXResourceEntry* LXFindResource(const wxString& name);
