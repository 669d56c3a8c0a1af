#pragma once
// A simulated filter wheel on a simulated CP210x bridge.
//
// The wheel has four positions and turns forward only. A low level on GPIO1 starts one step on,
// a low level on GPIO3 starts the way home; the busy line (latch bit 0x0004) reads 1 from that
// edge until the move's time has passed on the device clock. The wheel knows where it really is
// (Position), so tests can tell a believed position from the true one.
//
// Fault switches: stuck busy, slow (extra ms per move), failing latch reads or writes with a
// status, any part code (3 CP2103, 4 CP2104; 2 and 7 for the unsupported and unknown kinds).

#include <cstdint>
#include <mutex>
#include <string>

#include "ground/platform/LXCp210x.h"
#include "ground/platform/LXDeviceClock.h"

// Its product string has the shape of a wheel maker's: a 14-character maker's prefix, then the
// wheel's name, which is what the program shows (from the 15th character on).
class LXSimWheel : public LXCp210xDevice {
public:
    explicit LXSimWheel(std::string serial = "SIMW0001", std::string product = "Lorvex Studio Simulated Filter Wheel",
                        std::uint8_t part = 4);

    // Device time of one step, and of the way home per step passed.
    static constexpr double kStepMs = 400;

    int ReadLatch(std::uint16_t& latch) override;
    int WriteLatch(std::uint16_t mask, std::uint16_t value) override;
    int PartNumber(std::uint8_t& part) override;
    int ProductString(std::string& text) override;
    int SerialString(std::string& text) override;

    // Where the wheel really is (0-3), counting a move as done when its time has passed.
    int Position();
    int Advances() const;
    int Homings() const;
    int LatchReads() const;

    // Fault switches.
    void SetStuckBusy(bool on);
    void SetSlowMs(double extra);
    void SetLatchReadError(int status);
    void SetLatchWriteError(int status);
    void SetPart(std::uint8_t part);
    // Moves the wheel by hand (as a user turning it), without the program knowing.
    void SetPosition(int position);

private:
    bool BusyLocked() const;

    mutable std::mutex m_lock;
    std::string m_serial;
    std::string m_product;
    std::uint8_t m_part;
    std::uint16_t m_pins = 0xFFFF;
    int m_position = 0;
    LXDeviceTimePoint m_busyUntil{};
    bool m_stuck = false;
    double m_slowMs = 0;
    int m_readError = 0;
    int m_writeError = 0;
    int m_advances = 0;
    int m_homings = 0;
    int m_reads = 0;
};
