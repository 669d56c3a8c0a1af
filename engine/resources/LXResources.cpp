/*
 * Finds compiled-in data by scanning the table linearly with a lower-cased name until its
 * null-named end.
 */
#include "engine/resources/LXResources.h"

const LXResourceEntry* LXFindResource(const wxString& name)
{
    const wxString key = name.Lower();
    for (const LXResourceEntry* e = kLXResourceTable; e->name != nullptr; ++e) {
        if (key == wxString::FromUTF8(e->name))
            return e;
    }
    return nullptr;
}
