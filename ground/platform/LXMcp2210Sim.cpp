/*
 * Answers the MCP2210 library's calls from bridges kept in memory, so that code driving the lights
 * runs without hardware. Opening hands out a handle tied to one bridge; calls that take a handle
 * look the bridge up and read or change it under one lock. An accepted SPI transfer is recorded
 * and decoded into levels, masks and an on-state, and the simulated rig is told once the lock is
 * free. No timer runs here: the end of a timed light is worked out from the device clock when a
 * call needs it.
 */
#include "ground/platform/LXMcp2210Sim.h"
#include "ground/platform/LXSimRigLight.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// Turns the 16-bit duration into seconds; the largest count, 65535, lasts about 311 s.
constexpr double kTicksPerSecond = 210.7481559536354;

// The buffer must hold 64 units: up to 63 of text and the terminator. Longer text is cut.
void CopyWideText(const std::u16string& text, char16_t* buffer)
{
    const std::size_t n = std::min<std::size_t>(text.size(), 63);
    std::copy_n(text.begin(), n, buffer);
    buffer[n] = u'\0';
}

// Counts the end of a timed exposure once its time has passed.
void AdvanceBridge(LXSimBridge& b)
{
    // Nothing runs this at the moment the time is up, so TransferSpi and InterruptCount call it
    // before they use the event state. endCounted keeps one exposure from adding a second event.
    // The bridge stays Timed after its end, which is why LitChannels compares the time itself.
    if (b.on == LXSimBridge::On::Timed && !b.endCounted && !b.neverSignals && LXDeviceNow() >= b.timedEnd) {
        b.endCounted = true;
        ++b.events;
    }
}

// The caller holds the lock and has called AdvanceBridge. Levels, masks and ticks persist until
// overwritten, also while the light is off, so they can be loaded in any order before a switch-on.
void Decode(LXSimBridge& b, std::uint8_t command, std::uint8_t data)
{
    // The low three bits pick the channel within a group of eight: F3 sets channel 3, FA channel
    // 10, 9A channel 26.
    if (command >= 0xF0 && command <= 0xF7)
        b.levels[command - 0xF0] = data;
    else if (command >= 0xF8)
        b.levels[8 + command - 0xF8] = data;
    else if (command >= 0x90 && command <= 0x97)
        b.levels[16 + command - 0x90] = data;
    else if (command >= 0x98 && command <= 0x9F)
        b.levels[24 + command - 0x98] = data;
    else if (command == 0xE0)
        b.masks[0] = data;
    else if (command == 0xD0)
        b.masks[1] = data;
    else if (command == 0x80)
        b.masks[2] = data;
    else if (command == 0x70)
        b.masks[3] = data;
    else if (command == 0xB0)
        b.ticks = static_cast<std::uint16_t>((b.ticks & 0x00FF) | (data << 8));
    else if (command == 0xC0)
        b.ticks = static_cast<std::uint16_t>((b.ticks & 0xFF00) | data);
    else if (command == 0xA8) {
        b.on = LXSimBridge::On::Manual;
        // Drops the pending event of a timed exposure that is cut short; A0 below does the same.
        b.endCounted = true;
    } else if (command == 0xAC) {
        b.on = LXSimBridge::On::Timed;
        b.endCounted = false;
        // The end is fixed here from the ticks loaded so far: B0 01 and C0 A5 give 0x01A5, 421
        // ticks, about 1.998 s from now. Ticks loaded later do not move it.
        b.timedEnd = LXDeviceNow() + std::chrono::duration_cast<LXDeviceClockDuration>(
                                         std::chrono::duration<double>(b.ticks / kTicksPerSecond));
    } else if (command == 0xA0) {
        b.on = LXSimBridge::On::Off;
        b.endCounted = true;
    }
    // Any other command byte is ignored, as by the devices.
}

}  // namespace

LXSimBridge::LXSimBridge(std::u16string p, std::u16string m) : product(std::move(p)), maker(std::move(m)) {}

std::vector<int> LXSimBridge::LitChannels() const
{
    return LitChannels(LXDeviceNow());
}

std::vector<int> LXSimBridge::LitChannels(LXDeviceTimePoint at) const
{
    std::vector<int> lit;
    // The end is exclusive: at timedEnd itself the light is already dark.
    if (on == On::Off || (on == On::Timed && at >= timedEnd))
        return lit;
    // Channel 13, for example, is bit 5 of masks[1].
    for (int c = 0; c < 32; ++c)
        if ((masks[c / 8] >> (c % 8) & 1) != 0 && levels[c] != 0)
            lit.push_back(c);
    return lit;
}

std::vector<LXSimLitChannel> LXMcp2210Sim::LitChannelLevels() const
{
    // Takes no lock, because the overload does and m_lock cannot be taken twice by one thread.
    return LitChannelLevels(LXDeviceNow());
}

std::vector<LXSimLitChannel> LXMcp2210Sim::LitChannelLevels(LXDeviceTimePoint at) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<LXSimLitChannel> lit;
    for (const auto& bridge : m_bridges) {
        const bool laser = bridge->product.find(u"Laser") != std::u16string::npos;
        // A level byte of 51 becomes 0.2, and 255 becomes 1.0.
        for (int c : bridge->LitChannels(at))
            lit.push_back({c, bridge->levels[c] / 255.0, laser});
    }
    return lit;
}

bool LXMcp2210Sim::HasLights() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return std::any_of(m_bridges.begin(), m_bridges.end(), [](const std::shared_ptr<LXSimBridge>& bridge) {
        return bridge->product.find(u"Vantik") != std::u16string::npos ||
               bridge->product.find(u"Laser") != std::u16string::npos;
    });
}

std::string LXSimBridge::TranscriptText() const
{
    std::string out;
    char item[8];
    for (const LXSimSpiTransfer& t : transcript) {
        std::snprintf(item, sizeof item, "%02X %02X", t.command, t.data);
        if (!out.empty())
            out += ", ";
        out += item;
    }
    return out;
}

std::shared_ptr<LXSimBridge> LXMcp2210Sim::AddBridge(const std::u16string& product, const std::u16string& maker)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The position in m_bridges is the index used by OpenByIndex, Bridge and the transcript file,
    // so the order must stay as added.
    m_bridges.push_back(std::make_shared<LXSimBridge>(product, maker));
    return m_bridges.back();
}

std::shared_ptr<LXSimBridge> LXMcp2210Sim::Bridge(int index) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (index < 0 || index >= static_cast<int>(m_bridges.size()))
        return nullptr;
    return m_bridges[static_cast<std::size_t>(index)];
}

int LXMcp2210Sim::BridgeCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<int>(m_bridges.size());
}

int LXMcp2210Sim::OpenHandles() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Closed entries remain in m_opened, so its size would count too many.
    return static_cast<int>(std::count_if(m_opened.begin(), m_opened.end(), [](const auto& o) { return o->open; }));
}

void LXMcp2210Sim::ClearTranscripts()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The count of transfers goes on, so failTransferAt still counts from the bridge's first
    // transfer.
    for (auto& b : m_bridges)
        b->transcript.clear();
}

void LXMcp2210Sim::AppendToTranscriptFile(const LXSimBridge& bridge, std::uint8_t command, std::uint8_t data) const
{
    // A program started by a test leaves what its bridges received where the test reads it.
    const char* path = std::getenv(kLXSimBridgeTranscriptVariable);
    if (path == nullptr || *path == 0)
        return;
    // Searches by address, since two bridges may share a product string. m_bridges is read without
    // locking here: the calling TransferSpi holds m_lock.
    int index = 0;
    while (index < static_cast<int>(m_bridges.size()) && m_bridges[static_cast<std::size_t>(index)].get() != &bridge)
        ++index;
    // Opened and closed for each transfer, so that a reader in another process finds the line at
    // once. If the file cannot be opened the line is dropped and the transfer goes on.
    std::FILE* file = std::fopen(path, "a");
    if (file == nullptr)
        return;
    std::fprintf(file, "%d %02X %02X\n", index, command, data);
    std::fclose(file);
}

LXSimBridge* LXMcp2210Sim::Find(LXMcp2210Handle handle) const
{
    // The handle is compared with known addresses and not followed, so a null, closed or foreign
    // one yields null. The caller must hold m_lock.
    for (const auto& o : m_opened)
        if (o.get() == handle && o->open)
            return o->bridge.get();
    return nullptr;
}

int LXMcp2210Sim::DeviceCount(std::uint16_t vendor, std::uint16_t product)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The fault switch comes before the ID check, so it answers for any vendor and product.
    if (countError != 0)
        return countError;
    if (vendor != kLXMcpVendorId || product != kLXMcpProductId)
        return 0;
    return static_cast<int>(m_bridges.size());
}

LXMcp2210Handle LXMcp2210Sim::OpenByIndex(std::uint16_t vendor, std::uint16_t product, std::uint32_t index,
                                          char16_t*, std::uint32_t*)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (vendor != kLXMcpVendorId || product != kLXMcpProductId || index >= m_bridges.size()) {
        m_lastError = kLXMcpDeviceNotFound;
        return nullptr;
    }
    // The default of -1 matches no index, and an index out of range has already been answered as
    // not found.
    if (static_cast<int>(index) == failOpenIndex) {
        m_lastError = failOpenCode;
        return nullptr;
    }
    m_lastError = 0;
    // Each open gets its own entry, so one bridge can have several handles. The entry sits on the
    // heap because its address is the handle and must stay the same when m_opened grows.
    auto opened = std::make_unique<OpenBridge>();
    opened->bridge = m_bridges[index];
    m_opened.push_back(std::move(opened));
    return m_opened.back().get();
}

int LXMcp2210Sim::LastError()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lastError;
}

int LXMcp2210Sim::Close(LXMcp2210Handle handle)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto& o : m_opened)
        if (o.get() == handle && o->open) {
            // Marked and not erased: a freed address could be given to a later open, and the old
            // handle would then work again. The bridge keeps its light state, and a second close
            // reports an invalid handle.
            o->open = false;
            return 0;
        }
    return kLXMcpInvalidHandle;
}

int LXMcp2210Sim::SetGpioConfig(LXMcp2210Handle handle, std::uint8_t which, const std::uint8_t* designations,
                                std::uint32_t defaultOutput, std::uint32_t defaultDirection, std::uint8_t,
                                std::uint8_t interruptMode, std::uint8_t)
{
    std::lock_guard<std::mutex> guard(m_lock);
    LXSimBridge* b = Find(handle);
    if (b == nullptr)
        return kLXMcpInvalidHandle;
    if (which > 1 || designations == nullptr || interruptMode > 4)
        return kLXMcpInvalidParameter;
    // Both values of which write the same fields, so the last accepted call holds. The array must
    // have nine entries.
    std::copy_n(designations, 9, b->designations);
    b->gpioValues = defaultOutput;
    b->gpioDirection = defaultDirection;
    b->interruptMode = interruptMode;
    ++b->gpioConfigs;
    return 0;
}

int LXMcp2210Sim::SetSpiConfig(LXMcp2210Handle handle, std::uint8_t which, std::uint32_t* bitRate,
                               std::uint32_t* idleChipSelect, std::uint32_t* activeChipSelect, std::uint32_t*,
                               std::uint32_t*, std::uint32_t*, std::uint32_t* bytesPerTransfer, std::uint8_t* spiMode)
{
    std::lock_guard<std::mutex> guard(m_lock);
    LXSimBridge* b = Find(handle);
    if (b == nullptr)
        return kLXMcpInvalidHandle;
    // The three timing pointers are ignored and may be null; the SPI mode is checked but not
    // stored.
    if (which > 1 || bitRate == nullptr || idleChipSelect == nullptr || activeChipSelect == nullptr ||
        bytesPerTransfer == nullptr || spiMode == nullptr || *spiMode > 3)
        return kLXMcpInvalidParameter;
    b->bitRate = *bitRate;
    b->idleChipSelect = *idleChipSelect;
    b->activeChipSelect = *activeChipSelect;
    b->bytesPerTransfer = *bytesPerTransfer;
    ++b->spiConfigs;
    return 0;
}

int LXMcp2210Sim::TransferSpi(LXMcp2210Handle handle, const std::uint8_t* transmit, std::uint8_t* receive,
                              std::uint32_t*, std::uint32_t*, std::uint32_t)
{
    // A timed light that went dark by itself before this transfer is noted as it was then.
    LXSimRigSettle();
    // Set for AC alone, and copied under the lock because timedEnd may change once it is released.
    std::optional<LXDeviceTimePoint> goesDark;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        LXSimBridge* b = Find(handle);
        if (b == nullptr)
            return kLXMcpInvalidHandle;
        if (transmit == nullptr || receive == nullptr)
            return kLXMcpInvalidParameter;
        // Counted before the fault check, so failTransferAt = 1 hits the first transfer. Just that
        // one fails: it is neither recorded nor decoded, and the next one goes through.
        ++b->transfers;
        if (b->failTransferAt != 0 && b->transfers == b->failTransferAt)
            return b->failTransferCode;
        // Must come before Decode: an AC arriving after an earlier timed end would overwrite
        // timedEnd, and the earlier event would be lost.
        AdvanceBridge(*b);
        b->transcript.push_back({LXDeviceMilliseconds(), transmit[0], transmit[1]});
        AppendToTranscriptFile(*b, transmit[0], transmit[1]);
        Decode(*b, transmit[0], transmit[1]);
        if (b->on == LXSimBridge::On::Timed && transmit[0] == 0xAC)
            goesDark = b->timedEnd;
        receive[0] = 0;
        receive[1] = 0;
    }
    // The light on the chart may have changed: a simulated back's exposure counts it from now,
    // and a timed light's end from when its time is up (asked outside the lock: the rig asks this
    // library what is lit).
    LXSimRigNoteChange();
    if (goesDark)
        LXSimRigNoteChangeAt(*goesDark);
    return 0;
}

int LXMcp2210Sim::InterruptCount(LXMcp2210Handle handle, std::uint32_t* count, std::uint8_t)
{
    std::lock_guard<std::mutex> guard(m_lock);
    LXSimBridge* b = Find(handle);
    if (b == nullptr)
        return kLXMcpInvalidHandle;
    if (count == nullptr)
        return kLXMcpInvalidParameter;
    // Lets a caller that merely polls see the end of an exposure. Reading clears the count
    // whatever the last argument says: after one timed exposure the first read gives 1, the next
    // 0.
    AdvanceBridge(*b);
    ++b->interruptReads;
    *count = b->events;
    b->events = 0;
    return 0;
}

int LXMcp2210Sim::SetGpioDirection(LXMcp2210Handle handle, std::uint32_t direction)
{
    std::lock_guard<std::mutex> guard(m_lock);
    LXSimBridge* b = Find(handle);
    if (b == nullptr)
        return kLXMcpInvalidHandle;
    b->gpioDirection = direction;
    return 0;
}

int LXMcp2210Sim::SetGpioValues(LXMcp2210Handle handle, std::uint32_t values, std::uint32_t* readBack)
{
    std::lock_guard<std::mutex> guard(m_lock);
    LXSimBridge* b = Find(handle);
    if (b == nullptr)
        return kLXMcpInvalidHandle;
    b->gpioValues = values;
    // Echoes the value just written, whatever gpioDirection holds; null skips it.
    if (readBack != nullptr)
        *readBack = values;
    return 0;
}

int LXMcp2210Sim::Manufacturer(LXMcp2210Handle handle, char16_t* buffer)
{
    std::lock_guard<std::mutex> guard(m_lock);
    LXSimBridge* b = Find(handle);
    if (b == nullptr)
        return kLXMcpInvalidHandle;
    if (b->makerUnreadable)
        return kLXMcpReadFailed;
    CopyWideText(b->maker, buffer);
    return 0;
}

int LXMcp2210Sim::Product(LXMcp2210Handle handle, char16_t* buffer)
{
    std::lock_guard<std::mutex> guard(m_lock);
    LXSimBridge* b = Find(handle);
    if (b == nullptr)
        return kLXMcpInvalidHandle;
    if (b->productUnreadable)
        return kLXMcpReadFailed;
    CopyWideText(b->product, buffer);
    return 0;
}

std::shared_ptr<LXMcp2210Sim> LXMakeSimulatedLightRig()
{
    // Position 17 of a panel's product string holds its number of 8-channel groups.
    auto rig = std::make_shared<LXMcp2210Sim>();
    // The order sets indices 0 to 4. Position 17, counted from 0, is the 4 in this string, so 32
    // channels; the other panels have 16 and 8.
    rig->AddBridge(u"Vantik Panel SIM-4 Left", u"Lorvex Simulated Lights");
    rig->AddBridge(u"Laser SIM-B", u"Lorvex Simulated Lights");
    rig->AddBridge(u"Vantik Panel SIM-2 Right", u"Lorvex Simulated Lights 4CV");
    rig->AddBridge(u"Laser SIM-A", u"Lorvex Simulated Lights");
    rig->AddBridge(u"Vantik Panel SIM-1 Top", u"Lorvex Simulated Lights");
    return rig;
}
