#pragma once
// One exchange of the serial lens protocol.
//
// Commands are six upper-case hexadecimal digits written with "\n" (7 bytes) at 9600 baud;
// replies are lines ending in "\n". A reply that contains "5:" reports success and carries its
// data from three characters after the start of "5:"; one that contains "Err" reports a failure.
// The protocol has no checksum.

#include <string>

#include "engine/devices/SerialPort.h"

// Time-out of every command write and reply read, in ms.
constexpr long kLXShutterTimeoutMs = 1000;

struct LXShutterReply {
    int read = 0;       // ReadUntilEnd's result: 1 a whole line, 0 time-out, -1 read error
    std::string text;   // the reply, its last character dropped when it is longer than one
                        // (the "\r" of "\r\n"), up to its first zero byte
    int okAt = -1;      // position of "5:" in text, or -1
    int errAt = -1;     // position of "Err" in text, or -1

    // The data: from three characters after the start of "5:"; empty without "5:".
    std::string Data() const;
};

// What a raw reply (as ReadUntilEnd returned it) reads as.
LXShutterReply LXParseShutterReply(const std::string& raw, int read);

// Writes command + "\n" (kLXShutterTimeoutMs), waits pauseMs, reads a line (kLXShutterTimeoutMs)
// and waits pauseMs again.
LXShutterReply LXShutterExchange(wxIOBase& port, const std::string& command, double pauseMs = 30);
