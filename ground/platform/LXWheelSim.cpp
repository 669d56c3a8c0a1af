/*
 * Models the wheel as latch pins, a position and the device time at which the current move ends,
 * with no thread or timer. WriteLatch turns falling pin edges into moves and sets that end time;
 * ReadLatch derives the busy bit by comparing it with the clock. Public methods other than the
 * constructor hold m_lock, so fault switches may change while another thread drives the latch.
 */
#include "ground/platform/LXWheelSim.h"

#include <chrono>

namespace {

LXDeviceClockDuration Ms(double ms)
{
    return std::chrono::duration_cast<LXDeviceClockDuration>(std::chrono::duration<double, std::milli>(ms));
}

}  // namespace

LXSimWheel::LXSimWheel(std::string serial, std::string product, std::uint8_t part)
    : m_serial(std::move(serial)), m_product(std::move(product)), m_part(part)
{
}

// The caller must already hold m_lock; the mutex is not recursive, so locking here would deadlock.
bool LXSimWheel::BusyLocked() const
{
    return m_stuck || LXDeviceNow() < m_busyUntil;
}

int LXSimWheel::ReadLatch(std::uint16_t& latch)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Counted before the error check, so failed reads count too.
    ++m_reads;
    if (m_readError != 0)
        return m_readError;
    // The busy state replaces whatever was written to this bit: pins 0xFFFF read as 0xFFFB when
    // idle.
    latch = static_cast<std::uint16_t>((m_pins & ~kLXGpio2) | (BusyLocked() ? kLXGpio2 : 0));
    return 0;
}

int LXSimWheel::WriteLatch(std::uint16_t mask, std::uint16_t value)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // A failed write leaves the pins unchanged, so it produces no edge and no move.
    if (m_writeError != 0)
        return m_writeError;
    const std::uint16_t before = m_pins;
    m_pins = static_cast<std::uint16_t>((m_pins & ~mask) | (value & mask));
    // Only a high-to-low change counts; a pin held low must be raised before it can trigger again.
    const auto fell = [&](std::uint16_t bit) { return (before & bit) != 0 && (m_pins & bit) == 0; };
    // A wheel still moving ignores another pulse, as the hardware does. A stuck busy line does
    // not stop the wheel: it only never reads ready.
    const bool moving = LXDeviceNow() < m_busyUntil;
    if (fell(kLXGpio1) && !moving) {
        m_position = (m_position + 1) % 4;
        ++m_advances;
        m_busyUntil = LXDeviceNow() + Ms(kStepMs + m_slowMs);
    }
    if (fell(kLXGpio3) && !moving) {
        // Homing also runs forward: from position 1 it passes 3 steps and takes 400 * (3 + 1) =
        // 1600 ms, from 0 it takes 400 ms.
        const int steps = (4 - m_position) % 4;
        m_position = 0;
        ++m_homings;
        m_busyUntil = LXDeviceNow() + Ms(kStepMs * (steps + 1) + m_slowMs);
    }
    return 0;
}

int LXSimWheel::PartNumber(std::uint8_t& part)
{
    std::lock_guard<std::mutex> guard(m_lock);
    part = m_part;
    return 0;
}

int LXSimWheel::ProductString(std::string& text)
{
    std::lock_guard<std::mutex> guard(m_lock);
    text = m_product;
    return 0;
}

int LXSimWheel::SerialString(std::string& text)
{
    std::lock_guard<std::mutex> guard(m_lock);
    text = m_serial;
    return 0;
}

int LXSimWheel::Position()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_position;
}

int LXSimWheel::Advances() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_advances;
}

int LXSimWheel::Homings() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_homings;
}

int LXSimWheel::LatchReads() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_reads;
}

void LXSimWheel::SetStuckBusy(bool on)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_stuck = on;
}

// Applies to moves started afterwards; a running move keeps its end time.
void LXSimWheel::SetSlowMs(double extra)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_slowMs = extra;
}

void LXSimWheel::SetLatchReadError(int status)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_readError = status;
}

void LXSimWheel::SetLatchWriteError(int status)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_writeError = status;
}

void LXSimWheel::SetPart(std::uint8_t part)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_part = part;
}

void LXSimWheel::SetPosition(int position)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The remainder of a negative number is negative in C++, hence the added 4: -1 gives 3, 5
    // gives 1.
    m_position = ((position % 4) + 4) % 4;
}
