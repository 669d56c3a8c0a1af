#pragma once
// A simulated serial lens and shutter: bytes in, bytes out, timed by the device clock.
//
// It speaks the lens protocol byte for byte, so that the program's real port code, parser and
// time-outs run against it (in-process on a pseudo-terminal, LXLensPtyHost; or as the small
// program lorvex_lenssim on standard input and output, for socat).
//
// Commands are lines of six hexadecimal digits ended by "\n" ("\r" is ignored); the ESC byte
// (27) alone is the disarm command. Replies are "5: " + data + "\r\n", or "Err\r\n" for a
// command it does not know:
//   050540  probe                      reply "5: "
//   050580  identity                   data: the identity text as hexadecimal pairs, filled with
//                                      "FF" to 128 bytes
//   050600  program read               data: the 256 program bytes as 512 hexadecimal digits
//   050700  counters                   data: 32 "0" characters, then 14 counters of 16 characters
//                                      each (6 hexadecimal digits of the count and ten "0")
//   0406X0  program block X            no reply; the next sixteen lines of two hexadecimal digits
//                                      are the block's bytes (they reprogram it; no reply either)
//   02PP00  aperture PP - 1            reply "5: "
//   07TTTT  fire for TTTT ms           no reply; counts one shot (counter 0)
//   08000M  mode M                     reply "5: "
//   0ASS00  arm with argument SS       reply "5: "
//   0BTTTT  time TTTT ms               reply "5: "
//   ESC     disarm                     reply "5: "
// Every received line (and each ESC, as "\x1B") goes into the transcript with the device time at
// which it was complete. The protocol has no checksum and the simulator adds none.
//
// Fault switches (LXLensFaults) change the replies of every command, or only of `onlyCommand`.
//
// Promises: all members may be called from any thread (one lock inside); replies become due at
// the device time their command was complete plus the late delay; nothing here sleeps.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ground/platform/LXDeviceClock.h"

struct LXLensFaults {
    bool silent = false;      // no reply at all
    double lateMs = 0.0;      // replies come this much device time late
    bool replyErr = false;    // "Err" in place of the reply
    bool replyOkErr = false;  // "5: Err": success and failure in one reply
    bool lfOnly = false;      // replies end in "\n" without "\r"
    bool nulInReply = false;  // a zero byte right after the "5: "
    int programChars = -1;    // data characters of the program reply (-1: all 512)
    int counterChars = -1;    // data characters of the counter reply (-1: all 256)
    int hangUpAfter = -1;     // bytes of a reply sent before the line hangs up (-1: never)
    std::string onlyCommand;  // empty: the faults apply to every command; else to this one only
};

struct LXLensTranscriptEntry {
    double ms = 0.0;          // LXDeviceMilliseconds() when the command was complete
    std::string command;      // the line without its end, or "\x1B"
};

// The simulated device's state as the commands left it.
struct LXLensState {
    int mode = 0;             // last mode command's M
    bool armed = false;
    int armArgument = 0;      // SS of the last arm command
    int aperture = -1;        // PP - 1 of the last aperture command (-1: none yet)
    int timeMs = 0;           // TTTT of the last time command
    int fireMs = 0;           // TTTT of the last fire command
    int escapes = 0;          // ESC bytes received
    int shots = 0;            // fire commands received
};

class LXLensSimulator {
public:
    using Program = std::array<std::uint8_t, 256>;

    // An unprogrammed device (all program bytes 0xFF) with the given identity text.
    explicit LXLensSimulator(std::string identity = "Serial lens simulator");

    // Bytes from the port.
    void Receive(const void* bytes, std::size_t count);
    // The reply bytes due by now (device clock), in order.
    std::string TakeDue();
    // When the next queued reply falls due, if any.
    std::optional<LXDeviceTimePoint> NextDue() const;
    // True once a hang-up fault has cut a reply: the host then closes the line.
    bool HungUp() const;
    // The device is plugged in again: the hang-up, queued replies, a partial line and a block
    // being written are forgotten; program, counters, state, faults and transcript stay.
    void Reconnect();

    // Called with TTTT after each fire command, outside the simulator's lock: the shutter's
    // flash contact, which a simulated camera on the same rig takes as its release.
    void SetFireHook(std::function<void(int ms)> hook);

    void SetFaults(const LXLensFaults& faults);
    LXLensFaults Faults() const;
    void SetIdentity(const std::string& text);
    void SetProgram(const Program& program);
    Program GetProgram() const;
    // Counter i (0-13) = value.
    void SetCounter(int i, std::uint32_t value);
    LXLensState State() const;
    std::vector<LXLensTranscriptEntry> Transcript() const;
    void ClearTranscript();

private:
    struct Pending {
        LXDeviceTimePoint due;
        std::string bytes;
        bool hangUp = false;  // the line hangs up once these bytes are out
    };
    void Command(const std::string& line);                       // lock held
    std::optional<std::string> Reply(const std::string& line);   // lock held; nullopt: none
    void Queue(const std::string& command, std::optional<std::string> body);  // lock held

    mutable std::mutex m_lock;
    std::string m_identity;
    Program m_program;
    std::array<std::uint32_t, 14> m_counters{};
    LXLensState m_state;
    LXLensFaults m_faults;
    std::string m_line;
    int m_programBlock = -1;  // block being written, -1: none
    std::function<void(int)> m_fireHook;
    std::vector<int> m_fired;  // fire commands not yet passed to the hook
    int m_programLine = 0;
    std::vector<Pending> m_pending;
    std::vector<LXLensTranscriptEntry> m_transcript;
    bool m_hungUp = false;
};
