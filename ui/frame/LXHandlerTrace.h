#pragma once
// Records which handler took an event, so that tests can check the static event tables of the
// main window and its bars with real events. Off unless a recorder is installed; GUI thread only.
//
// Each table handler starts with LX_HANDLER_ENTRY("Class::Handler", event). When the recorder
// is installed in probe mode, the handler notes the call and returns before its body, so that
// every id can be routed without starting dialogs, threads or devices.

#include <string>
#include <vector>

#include <wx/event.h>

struct LXHandlerCall {
    std::string handler;
    wxEventType type = wxEVT_NULL;
    int id = 0;
    long integer = 0; // the command's integer (command events only)
};

class LXHandlerTrace {
public:
    // Starts recording into calls (not owned); probeOnly makes the handlers return at once.
    static void Install(std::vector<LXHandlerCall>* calls, bool probeOnly);
    static void Uninstall();
    // Notes a call; true when the handler is to return at once.
    static bool Note(const char* handler, const wxEvent& event);
};

#define LX_HANDLER_ENTRY(name, event)                                                                        \
    do {                                                                                                     \
        if (LXHandlerTrace::Note(name, event))                                                               \
            return;                                                                                          \
    } while (0)
