/*
 * Counts the handlers that are yielding and holds back work given meanwhile. When the count falls
 * to zero, its destructor queues the held work on the application in the order it was given.
 */
#include "engine/app/LXHandlerYield.h"

#include <utility>
#include <vector>

#include <wx/app.h>

namespace {

int g_handlerYields = 0;
std::vector<std::function<void()>> g_afterYields;

void QueueOnApp(std::function<void()> then)
{
    // Without an application object the work is dropped.
    if (wxTheApp != nullptr)
        wxTheApp->CallAfter(std::move(then));
}

}  // namespace

// The outermost count hands the waiting work to the event loop.
LXHandlerYieldCount::LXHandlerYieldCount()
{
    ++g_handlerYields;
}

LXHandlerYieldCount::~LXHandlerYieldCount()
{
    if (--g_handlerYields > 0)
        return;
    std::vector<std::function<void()>> after;
    // Swapping leaves g_afterYields empty before anything is queued, so no entry is queued twice.
    after.swap(g_afterYields);
    for (std::function<void()>& then : after)
        QueueOnApp(std::move(then));
}

void LXYieldFromHandler()
{
    if (wxTheApp == nullptr)
        return;
    const LXHandlerYieldCount count;
    wxTheApp->Yield(true);
}

bool LXHandlerYielding()
{
    return g_handlerYields > 0;
}

void LXAfterHandlerYields(std::function<void()> then)
{
    if (g_handlerYields > 0)
        g_afterYields.push_back(std::move(then));
    else
        QueueOnApp(std::move(then));
}
