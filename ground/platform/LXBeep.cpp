#include "ground/platform/LXBeep.h"

#include <wx/utils.h>

namespace {
std::function<void(LXBeepKind)> g_beepHook;
}

void LXBeep(LXBeepKind kind)
{
    if (g_beepHook) {
        g_beepHook(kind);
        return;
    }
    wxBell();
}

void LXSetBeepHook(std::function<void(LXBeepKind)> hook)
{
    g_beepHook = std::move(hook);
}
