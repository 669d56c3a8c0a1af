/*
 * Holds the one refusal function LXTryAllocate consults and calls it under the lock, so that
 * function must not itself call LXTryAllocate or LXSetAllocationRefusal.
 */
#include "engine/develop/LXTryAlloc.h"

#include <mutex>

namespace {

std::mutex g_refusalLock;
LXAllocationRefusal g_refusal;

}  // namespace

void LXSetAllocationRefusal(LXAllocationRefusal refuse)
{
    std::lock_guard<std::mutex> lock(g_refusalLock);
    g_refusal = std::move(refuse);
}

bool LXAllocationRefused(std::size_t bytes)
{
    std::lock_guard<std::mutex> lock(g_refusalLock);
    return g_refusal && g_refusal(bytes);
}
