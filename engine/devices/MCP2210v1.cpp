/*
 * Drives light panels, lights and a trigger output through MCP2210 USB-to-SPI bridges, two bytes
 * per SPI command. Open fills m_handles, and the other operations pick a bridge by its index
 * there: Configure sends pin and SPI settings before handing out the handle, Stored hands it out
 * as it is. Helpers throw either a refusal, which already holds a result code, or a library
 * failure; Guarded and FirstFailure turn both into the returned int, 0 meaning success. For a
 * panel exposure the order is Open, PanelsBeg, PanelsOn, then PanelsOff or DevicesOff, which poll
 * the bridge's event counter.
 */
#include "engine/devices/MCP2210v1.h"

#include <cstdio>
#include <exception>

#include "ground/platform/LXDeviceClock.h"

Mcp2210Handle& Mcp2210Handle::operator=(Mcp2210Handle&& other) noexcept
{
    // Without this test a self-move would close the handle and leave the object empty.
    if (this != &other) {
        Reset();
        m_library = other.m_library;
        m_handle = other.m_handle;
        // The source lets go of the handle, or a later Reset of it would close the same handle a
        // second time.
        other.m_handle = nullptr;
    }
    return *this;
}

void Mcp2210Handle::Reset()
{
    if (m_handle != nullptr && m_library != nullptr)
        m_library->Close(m_handle);
    // Clearing the handle makes a repeated Reset do nothing.
    m_handle = nullptr;
}

Zephra::MCP2210::Exception::Exception(const std::string& action, int code)
    : std::runtime_error("MCP2210 error " + action + ": " + std::to_string(code)), m_code(code)
{
}

// Folds the library's codes into the driver's result codes, several to one: -110 and -111 both
// give 100. An unlisted code gives -1, so a failure is not mistaken for the 0 of success.
int MapMcp2210Error(int code)
{
    switch (code) {
    case 0:
        return 0;
    case -2: case -3: case -10: case -30: case -400: case -401:
        return 201;
    case -100: case -101: case -103: case -105: case -108:
        return 101;
    case -110: case -111:
        return 100;
    case -201:
        return 13;
    case -207:
        return 8;
    case -301:
        return 601;
    case -350:
        return 502;
    case -351:
        return 503;
    case -352:
        return 504;
    default:
        return -1;
    }
}

// Rethrows the exception to sort it by type: a refusal carries its result code already, a library
// failure goes through MapMcp2210Error. Other types pass on to the caller, and error must not be
// null.
int TranslateMcp2210Exception(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const MCP2210v1::Exception& e) {
        return e.code;
    } catch (const Zephra::MCP2210::Exception& e) {
        return MapMcp2210Error(e.Code());
    }
}

std::uint32_t LXTickCount()
{
    // Only the low 32 bits are kept, so the count starts again from 0 after 2^32 ms, about 49.7
    // days.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(LXDeviceMilliseconds()));
}

namespace {

using ZException = Zephra::MCP2210::Exception;

// Runs one operation body and turns its refusals and library failures into a result code.
template <class Body>
int Guarded(Body body)
{
    try {
        body();
        return 0;
    } catch (const MCP2210v1::Exception&) {
        return TranslateMcp2210Exception(std::current_exception());
    } catch (const ZException&) {
        return TranslateMcp2210Exception(std::current_exception());
    }
}

// Keeps the first failure of a switch-off that goes on after it.
struct FirstFailure {
    int code = 0;
    template <class Body>
    void Run(Body body)
    {
        // Each body runs whatever happened before it. Results of 0, 101 and 201 in a row leave
        // code at 101.
        const int r = Guarded(body);
        if (code == 0)
            code = r;
    }
};

// The four tables share the group number as index and must stay in step. A channel's level command
// is the base plus 0 to 7, so group 1 uses 0xF8 to 0xFF.
constexpr std::uint8_t kLevelBase[4] = {0xF0, 0xF8, 0x90, 0x98};
constexpr const char* kLevelLabel[4] = {"0xF0", "0xF8", "0x90", "0x98"};
constexpr std::uint8_t kMaskCommand[4] = {0xE0, 0xD0, 0x80, 0x70};
constexpr const char* kMaskLabel[4] = {"0xE0", "0xD0", "0x80", "0x70"};

// Whether group g's commands go to a device with `groups` groups.
bool GroupPresent(int g, int groups)
{
    // Groups 0 and 1 are addressed whatever the count; a count of 3 adds group 2, and only a count
    // of exactly 4 adds group 3.
    return g < 2 || (g == 2 && groups > 2) || (g == 3 && groups == 4);
}

}  // namespace

MCP2210v1::MCP2210v1(LXMcp2210Library& library) : m_library(library) {}

int MCP2210v1::Open(int bitRate)
{
    m_bitRate = bitRate;
    return Guarded([&] {
        const int n = m_library.DeviceCount(kLXMcpVendorId, kLXMcpProductId);
        if (n < 0)
            throw ZException("getting device count", n);
        if (n == 0)
            throw Exception{11};
        if (n > 20)
            throw Exception{12};
        // The operating system's own device walk of the original keeps nothing; the library's
        // count and open by index are all the driver needs.
        for (int i = 0; i < n; ++i) {
            std::uint32_t pathSize = 0;
            LXMcp2210Handle h = m_library.OpenByIndex(kLXMcpVendorId, kLXMcpProductId, static_cast<std::uint32_t>(i),
                                                      nullptr, &pathSize);
            // Success is judged by the library's last error, not by the handle, so it is read
            // before another library call can change it.
            const int error = m_library.LastError();
            if (error != 0) {
                // This handle is not in m_handles yet, so nothing else would close it.
                if (h != nullptr)
                    m_library.Close(h);
                throw ZException("opening the device #" + std::to_string(i), error);
            }
            // The list owns the handle from here on. Bridges opened before a later one fails stay
            // in the list.
            m_handles.emplace_back(&m_library, h);
        }
    });
}

// Sends the full pin and SPI setup on each call, then returns the handle, which m_handles still
// owns. An empty list is refused with 11, an index outside it with 101.
LXMcp2210Handle MCP2210v1::Configure(int index)
{
    if (m_handles.empty())
        throw Exception{11};
    if (index < 0 || index >= static_cast<int>(m_handles.size()))
        throw Exception{101};
    LXMcp2210Handle h = m_handles[static_cast<std::size_t>(index)].Get();
    // GP0 a plain GPIO pin, GP6 the interrupt (event counter) input, the others chip selects.
    static constexpr std::uint8_t kDesignations[9] = {0, 1, 1, 1, 1, 1, 2, 1, 1};
    int r = m_library.SetGpioConfig(h, 0, kDesignations, 0xFFFE, 0xFFFE, 0, 2, 0);
    if (r != 0)
        throw ZException("setting GPIO configuration", r);
    // The library takes these settings by address, so m_bitRate is passed as a local copy. The
    // size of 2 matches the two bytes that Transfer sends.
    std::uint32_t bitRate = static_cast<std::uint32_t>(m_bitRate);
    std::uint32_t idle = 0x1FF;    // all nine lines high
    std::uint32_t active = 0x1EF;  // GP4 low
    std::uint32_t csToData = 0, dataToCs = 0, between = 0, size = 2;
    std::uint8_t mode = 0;
    r = m_library.SetSpiConfig(h, 0, &bitRate, &idle, &active, &csToData, &dataToCs, &between, &size, &mode);
    if (r != 0)
        throw ZException("setting SPI configuration", r);
    return h;
}

// Looks the handle up without touching the device, which also makes it usable as a plain index
// check before a series of commands.
LXMcp2210Handle MCP2210v1::Stored(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_handles.size()))
        throw Exception{m_handles.empty() ? 11 : 101};
    return m_handles[static_cast<std::size_t>(index)].Get();
}

void MCP2210v1::Transfer(LXMcp2210Handle handle, std::uint8_t command, std::uint8_t data, const char* label)
{
    std::uint8_t tx[2] = {command, data};
    std::uint8_t rx[4] = {};
    std::uint32_t wordA = 0;
    std::uint32_t wordB = 0x10000;
    const int r = m_library.TransferSpi(handle, tx, rx, &wordA, &wordB, 0);
    // Logged before the result is tested, so that a failed transfer leaves its line and error code
    // too. A null label keeps the transfer out of the log.
    if (label != nullptr && m_logEnabled)
        WriteLog(wxString::Format("              %s TxData[0]=%d TxData[1]=%d  error=%d", label, int(command),
                                  int(data), r));
    if (r != 0)
        throw ZException("transferring SPI data", r);
}

void MCP2210v1::SendLevels(LXMcp2210Handle handle, int groups, const std::uint8_t* levels, bool sendZeros, bool log)
{
    for (int g = 0; g < 4; ++g) {
        if (!GroupPresent(g, groups))
            continue;
        for (int c = 0; c < 8; ++c) {
            // Eight levels per group: group 2, channel 3 reads levels[19] and is sent as command
            // 0x93. With sendZeros false a zero level produces no command at all.
            const std::uint8_t level = levels[8 * g + c];
            if (level != 0 || sendZeros)
                Transfer(handle, static_cast<std::uint8_t>(kLevelBase[g] + c), level, log ? kLevelLabel[g] : nullptr);
        }
    }
}

void MCP2210v1::SendMasks(LXMcp2210Handle handle, int groups, std::uint8_t m0, std::uint8_t m1, std::uint8_t m2,
                          std::uint8_t m3, bool log)
{
    const std::uint8_t masks[4] = {m0, m1, m2, m3};
    for (int g = 0; g < 4; ++g)
        if (GroupPresent(g, groups))
            Transfer(handle, kMaskCommand[g], masks[g], log ? kMaskLabel[g] : nullptr);
}

// Reads the count of events on GP6, which Configure made the counter input. The switch-off calls
// take a count above 0 as the end of the exposure.
std::uint32_t MCP2210v1::ReadEvents(LXMcp2210Handle handle)
{
    std::uint32_t count = 0;
    const int r = m_library.InterruptCount(handle, &count, 0);
    if (r != 0)
        throw ZException("getting interrupt count", r);
    return count;
}

int MCP2210v1::LightsBeg(int count, const std::uint8_t* indices, const std::uint8_t* groups, const std::uint8_t* mask0,
                         const std::uint8_t* mask1, const std::uint8_t* mask2, const std::uint8_t* mask3,
                         const std::uint8_t (*levels)[32])
{
    return Guarded([&] {
        for (int k = 0; k < count; ++k) {
            LXMcp2210Handle h = Configure(indices[k]);
            SendLevels(h, groups[k], levels[k], false, false);
            SendMasks(h, groups[k], mask0[k], mask1[k], mask2[k], mask3[k], false);
            // The switch-on comes last, once levels and masks are loaded. A failure ends the loop,
            // so the bridges after it receive nothing.
            Transfer(h, 0xA8, 0x00);
        }
    });
}

int MCP2210v1::PanelsBeg(int count, const std::uint8_t* indices, const std::uint8_t* groups, const std::uint8_t* mask0,
                         const std::uint8_t* mask1, const std::uint8_t* mask2, const std::uint8_t* mask3,
                         const std::uint8_t* durationHigh, const std::uint8_t* durationLow,
                         const std::uint8_t (*levels)[32])
{
    return Guarded([&] {
        for (int k = 0; k < count; ++k) {
            WriteLog(wxString::Format("Start of PanelsBeg nPanel=%d iPanel=%d", count, int(indices[k])));
            LXMcp2210Handle h = Configure(indices[k]);
            SendLevels(h, groups[k], levels[k], false, true);
            // The duration is one 16-bit number in two commands: 0x01 and 0xF4 stand for 500. No
            // start command follows here; PanelsOn sends it, so that all bridges are loaded before
            // the first one lights.
            Transfer(h, 0xB0, durationHigh[k], "0xB0");
            Transfer(h, 0xC0, durationLow[k], "0xC0");
            SendMasks(h, groups[k], mask0[k], mask1[k], mask2[k], mask3[k], true);
        }
    });
}

int MCP2210v1::PanelsOn(int count, const std::uint8_t* indices, int mode)
{
    return Guarded([&] {
        if (mode != 0 && mode != 1)
            throw Exception{201};
        // Every listed bridge is checked before any is switched on.
        for (int k = 0; k < count; ++k)
            Stored(indices[k]);
        WriteLog(wxString::Format("Start of PanelsOn(%s)", mode == 0 ? "timed" : "manual"));
        // Only one short transfer per bridge is left to do, which keeps the starts close together.
        // Mode 0 lets the loaded duration run, mode 1 switches on without it.
        for (int k = 0; k < count; ++k)
            Transfer(Stored(indices[k]), mode == 0 ? 0xAC : 0xA8, 0x00);
        m_panelsOnTick = LXTickCount();
        WriteLog(wxString::Format("PANELS ON:    %d", int(m_panelsOnTick)));
    });
}

int MCP2210v1::PanelsOff(int count, const std::uint8_t* indices, int durationMs)
{
    m_panelsOffTick = 0;
    WriteLog("Start of PanelsOff");
    // With durationMs 100 the budget is 300, enough for ten polls of 30 ms. Only the sleeps are
    // counted, so the time spent in USB calls comes on top.
    const int budget = durationMs + 200;
    int elapsed = 0;  // shared by all bridges: a late bridge uses up the time of the later ones
    FirstFailure failure;
    std::uint32_t lastOff = 0;
    for (int k = 0; k < count; ++k) {
        if (indices[k] > BridgeCount())
            continue;
        failure.Run([&] {
            LXMcp2210Handle h = Configure(indices[k]);
            std::uint32_t events = 0;
            try {
                while (elapsed < budget) {
                    events = ReadEvents(h);
                    if (events > 0)
                        break;
                    LXDeviceSleepMs(30);
                    elapsed += 30;
                }
            } catch (const ZException&) {
                // The light is switched off even when its end of exposure cannot be read.
                Transfer(h, 0xA0, 0x00);
                // Rethrown so that failure keeps the code; the loop then goes on with the next
                // bridge.
                throw;
            }
            // Also reached when the budget ran out without an event, so a silent bridge is
            // switched off as well.
            Transfer(h, 0xA0, 0x00);
            lastOff = LXTickCount();
            WriteLog(wxString::Format("              interrupt=%d counted=%d timeout=%d", int(events), elapsed, budget));
        });
    }
    // Holds the tick of the last bridge that was switched off normally, or 0 when there was none.
    m_panelsOffTick = lastOff;
    WriteLog(wxString::Format("PANELS OFF:   %d", int(m_panelsOffTick)));
    return failure.code;
}

int MCP2210v1::LightsOff(int count, const std::uint8_t* indices)
{
    FirstFailure failure;
    // Each bridge gets its own Run, so one that fails does not keep the later ones lit.
    for (int k = 0; k < count; ++k)
        failure.Run([&] { Transfer(Configure(indices[k]), 0xA0, 0x00); });
    return failure.code;
}

int MCP2210v1::AllOff()
{
    FirstFailure failure;
    // Walks all open bridges instead of a caller's list; with none open it returns 0.
    for (int k = 0; k < BridgeCount(); ++k)
        failure.Run([&] { Transfer(Configure(k), 0xA0, 0x00); });
    return failure.code;
}

int MCP2210v1::ComboOn(int index, int groups, std::uint8_t mask0, std::uint8_t mask1, std::uint8_t mask2,
                       std::uint8_t mask3, const std::uint8_t* levels)
{
    return Guarded([&] {
        LXMcp2210Handle h = Configure(index);
        // Unlike LightsBeg, zero levels are sent too, so each channel of the addressed groups
        // receives a value, even when it is to be dark.
        SendLevels(h, groups, levels, true, false);
        SendMasks(h, groups, mask0, mask1, mask2, mask3, false);
        Transfer(h, 0xA8, 0x00);
    });
}

int MCP2210v1::TriggerOn(int index, int ticks)
{
    // A negative index or a zero duration means that no trigger is wanted, which counts as
    // success.
    if (index < 0 || ticks == 0)
        return 0;
    return Guarded([&] {
        LXMcp2210Handle h = Stored(index);
        // The duration word has 16 bits: a longer pulse is limited, never wrapped.
        const int t = ticks < 0 ? 0 : (ticks > 0xFFFF ? 0xFFFF : ticks);
        Transfer(h, 0xF0, 0xEF);
        Transfer(h, 0xE0, 0x01);
        // High byte first, then low: 1000 is 0x03E8 and goes out as 0x03 and 0xE8, while 70000 was
        // limited to 0xFFFF above.
        Transfer(h, 0xB0, static_cast<std::uint8_t>(t >> 8));
        Transfer(h, 0xC0, static_cast<std::uint8_t>(t & 0xFF));
        Transfer(h, 0xAC, 0x00);
        m_triggerOnTick = LXTickCount();
        WriteLog(wxString::Format("TRIGGER ON:   %d", int(m_triggerOnTick)));
    });
}

int MCP2210v1::TriggerOff(int index, int durationMs)
{
    if (index < 0 || durationMs == 0)
        return 0;
    // Cleared first, so a failed switch-off leaves 0 and not the tick of an earlier shot.
    m_triggerOffTick = 0;
    FirstFailure failure;
    failure.Run([&] {
        LXMcp2210Handle h = Stored(index);
        const int budget = durationMs + 200;
        int elapsed = 0;
        try {
            while (elapsed < budget) {
                if (ReadEvents(h) > 0)
                    break;
                LXDeviceSleepMs(30);
                elapsed += 30;
            }
        } catch (const ZException&) {
            // The output is switched off even when the counter cannot be read; the rethrow then
            // hands the error to failure.
            Transfer(h, 0xA0, 0x00);
            throw;
        }
        Transfer(h, 0xA0, 0x00);
        m_triggerOffTick = LXTickCount();
        WriteLog(wxString::Format("TRIGGER OFF:  %d", int(m_triggerOffTick)));
    });
    return failure.code;
}

int MCP2210v1::DevicesOff(int count, const std::uint8_t* indices, int triggerIndex, int durationMs)
{
    const int budget = durationMs + 200;
    FirstFailure failure;
    // Polls all bridges in rounds rather than waiting for them one by one, so a slow bridge does
    // not delay the others' switch-off. A durationMs of 300 gives ten rounds of 50 ms, and the
    // loop runs them all even when each bridge has reported.
    for (int elapsed = 0; elapsed < budget; elapsed += 50) {
        for (int k = 0; k < count; ++k) {
            if (indices[k] > BridgeCount())
                continue;
            // A bridge that fails in one round is asked again in the next, but the first error is
            // still the one returned.
            failure.Run([&] {
                LXMcp2210Handle h = Configure(indices[k]);
                const std::uint32_t events = ReadEvents(h);
                if (events >= 1) {
                    Transfer(h, 0xA0, 0x00);
                    const std::uint32_t tick = LXTickCount();
                    // The indices are unsigned bytes, so a negative triggerIndex matches none and
                    // all ticks count as panel ticks. For panels the latest tick is kept.
                    if (indices[k] == triggerIndex)
                        m_triggerOffTick = tick;
                    else if (tick > m_panelsOffTick)
                        m_panelsOffTick = tick;
                    WriteLog(wxString::Format("              interrupt=%d counted=%d timeout=%d", int(events), elapsed,
                                              budget));
                }
            });
        }
        LXDeviceSleepMs(50);
    }
    WriteLog(wxString::Format("TRIGGER OFF:  %d ", int(m_triggerOffTick)));
    WriteLog(wxString::Format("PANELS OFF:   %d ", int(m_panelsOffTick)));
    return failure.code;
}

int MCP2210v1::SetGpio(int count, const std::uint8_t* indices, const std::uint8_t* values)
{
    return Guarded([&] {
        // All indices are checked first, so a wrong one is refused before any pin changes.
        for (int k = 0; k < count; ++k)
            Stored(indices[k]);
        for (int k = 0; k < count; ++k) {
            LXMcp2210Handle h = Stored(indices[k]);
            // A direction word of 0 makes the pins outputs, which has to come before the values
            // that they are to drive.
            int r = m_library.SetGpioDirection(h, 0);
            if (r != 0)
                throw ZException("setting GPIO pins direction", r);
            LXDeviceSleepMs(30);
            std::uint32_t readBack = 0;
            r = m_library.SetGpioValues(h, values[k], &readBack);
            if (r != 0)
                throw ZException("setting GPIO pins value", r);
            LXDeviceSleepMs(30);
        }
    });
}

void MCP2210v1::WriteLog(const wxString& text)
{
    if (!m_logEnabled)
        return;
    FILE* f = std::fopen(m_logPath.fn_str(), "a");
    // A log that cannot be opened drops the line silently, so logging does not make a device
    // operation fail.
    if (f == nullptr)
        return;
    const std::string line = (text + "\n").utf8_string();
    std::fwrite(line.data(), 1, line.size(), f);
    // Closing after each line hands it to the system at once, so it is not lost in a buffer if the
    // program ends abruptly.
    std::fclose(f);
}
