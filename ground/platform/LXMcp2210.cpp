/*
 * Keeps the one bridge library the program shares and picks it lazily at the first request. The
 * choice sits in g_library under g_mcpLock and stays until LXInstallMcp2210 swaps it; a null left
 * there makes the next LXMcp2210Active call choose afresh. When no other backend results, one
 * without bridges takes its place, so callers need no null check.
 */
#include "ground/platform/LXMcp2210.h"

#include <mutex>

#include "ground/platform/LXMcp2210Sim.h"
#include "ground/platform/LXSimSwitches.h"
#include "ground/platform/LXSimulatedRig.h"

namespace {

class AbsentMcp2210 : public LXMcp2210Library {
public:
    int DeviceCount(std::uint16_t, std::uint16_t) override { return 0; }
    // The null handle gives no reason by itself; callers get it from LastError, which needs no
    // stored state here because opening cannot succeed.
    LXMcp2210Handle OpenByIndex(std::uint16_t, std::uint16_t, std::uint32_t, char16_t*, std::uint32_t*) override
    {
        return nullptr;
    }
    int LastError() override { return kLXMcpDeviceNotFound; }
    int Close(LXMcp2210Handle) override { return kLXMcpInvalidHandle; }
    int SetGpioConfig(LXMcp2210Handle, std::uint8_t, const std::uint8_t*, std::uint32_t, std::uint32_t, std::uint8_t,
                      std::uint8_t, std::uint8_t) override
    {
        return kLXMcpInvalidHandle;
    }
    int SetSpiConfig(LXMcp2210Handle, std::uint8_t, std::uint32_t*, std::uint32_t*, std::uint32_t*, std::uint32_t*,
                     std::uint32_t*, std::uint32_t*, std::uint32_t*, std::uint8_t*) override
    {
        return kLXMcpInvalidHandle;
    }
    int TransferSpi(LXMcp2210Handle, const std::uint8_t*, std::uint8_t*, std::uint32_t*, std::uint32_t*,
                    std::uint32_t) override
    {
        return kLXMcpInvalidHandle;
    }
    int InterruptCount(LXMcp2210Handle, std::uint32_t*, std::uint8_t) override { return kLXMcpInvalidHandle; }
    int SetGpioDirection(LXMcp2210Handle, std::uint32_t) override { return kLXMcpInvalidHandle; }
    int SetGpioValues(LXMcp2210Handle, std::uint32_t, std::uint32_t*) override { return kLXMcpInvalidHandle; }
    int Manufacturer(LXMcp2210Handle, char16_t*) override { return kLXMcpInvalidHandle; }
    int Product(LXMcp2210Handle, char16_t*) override { return kLXMcpInvalidHandle; }
};

std::mutex g_mcpLock;
std::shared_ptr<LXMcp2210Library> g_library;

}  // namespace

std::shared_ptr<LXMcp2210Library> LXMakeAbsentMcp2210()
{
    return std::make_shared<AbsentMcp2210>();
}

LXMcp2210Library& LXMcp2210Active()
{
    std::lock_guard<std::mutex> guard(g_mcpLock);
    if (!g_library) {
        // The factories run under the lock, so they must not call LXMcp2210Active or
        // LXInstallMcp2210: the mutex is not recursive.
        if (LXSimulatedRigWanted())
            g_library = LXMakeSimulatedLightRig();
        else if (LXUseReal())
            g_library = LXMakeHidMcp2210();
        // Reached with null when neither switch applies or a factory gave nothing, as
        // LXMakeHidMcp2210 does without hidapi.
        if (!g_library)
            g_library = LXMakeAbsentMcp2210();
    }
    // The reference shares no ownership: it is valid only while the library stays installed or
    // someone holds the pointer LXInstallMcp2210 returned.
    return *g_library;
}

std::shared_ptr<LXMcp2210Library> LXInstallMcp2210(std::shared_ptr<LXMcp2210Library> library)
{
    std::lock_guard<std::mutex> guard(g_mcpLock);
    std::swap(g_library, library);
    return library;
}
