/*
 * Keeps one process-wide recorder that Note consults at the start of a handler; with no list
 * installed, Note records nothing and lets the handler run.
 */
#include "ui/frame/LXHandlerTrace.h"

namespace {

// Belongs to the caller, so Uninstall must run before that vector is destroyed.
std::vector<LXHandlerCall>* g_calls = nullptr;
bool g_probeOnly = false;

} // namespace

void LXHandlerTrace::Install(std::vector<LXHandlerCall>* calls, bool probeOnly)
{
    g_calls = calls;
    g_probeOnly = probeOnly;
}

void LXHandlerTrace::Uninstall()
{
    g_calls = nullptr;
    g_probeOnly = false;
}

bool LXHandlerTrace::Note(const char* handler, const wxEvent& event)
{
    if (g_calls == nullptr)
        return false;
    LXHandlerCall call;
    call.handler = handler;
    call.type = event.GetEventType();
    call.id = event.GetId();
    if (const auto* command = dynamic_cast<const wxCommandEvent*>(&event))
        call.integer = command->GetInt();
    g_calls->push_back(call);
    return g_probeOnly;
}
