#pragma once
// The operating-system side of a serial port: a termios terminal device opened by path.
//
// The serial port classes of devices/ sit on these calls and never touch /dev or termios
// themselves. Every call takes the file descriptor that LXTtyOpen returned.
//
// Promises:
//  - LXTtyOpen opens non-blocking and exclusively: TIOCEXCL keeps later openers out (except
//    root), and an exclusive, non-blocking flock() refuses a second holder in any process,
//    root included. A held port therefore fails to open with LXTtyOpenResult::Busy.
//  - After LXTtyConfigure a read returns at once with what has arrived (VMIN 0, VTIME 0);
//    LXTtyRead never blocks.
//  - Break, modem-line and flush calls report failure as false / -1 (a pseudo-terminal has no
//    modem lines); none of them affects the open descriptor.
//  - The calls keep no state of their own and may be used from any thread, one descriptor by
//    one thread at a time.

#include <cstddef>
#include <cstdint>
#include <functional>

// Line settings programmed into the device.
struct LXTtyLine {
    int baud = 9600;
    int parity = 0;          // 0 none, 1 odd, 2 even (3 mark and 4 space are programmed as none)
    int wordLength = 8;      // 5 to 8
    int stopBits = 1;        // 2: two stop bits
    bool rtsCts = false;     // hardware handshake
    bool xonXoff = false;    // software flow control with XON 0x11 and XOFF 0x13
};

enum class LXTtyOpenResult {
    Ok,
    Missing,     // no such device, or it cannot be opened
    Busy,        // another holder has it
};

// Opens path for reading and writing. fd receives the descriptor (-1 on failure).
LXTtyOpenResult LXTtyOpen(const char* path, int& fd);

// Programs raw mode with the line settings (immediate reads). False when the device refuses
// them (not a terminal, or an unsupported setting).
bool LXTtyConfigure(int fd, const LXTtyLine& line);

// True for the baud rates the layer supports (1200 ... 921600).
bool LXTtyBaudSupported(int baud);

// Changes the baud rate of both directions. False when refused.
bool LXTtySetBaud(int fd, int baud);

enum class LXTtyIo {
    Done,     // count holds the bytes moved (at least 1)
    Nothing,  // nothing arrived / the device takes nothing now
    Failed,   // device error or hang-up
};

// Reads up to n bytes without waiting.
LXTtyIo LXTtyRead(int fd, void* buffer, std::size_t n, std::size_t& count);

// Writes up to n bytes without waiting.
LXTtyIo LXTtyWrite(int fd, const void* bytes, std::size_t n, std::size_t& count);

// A simulated device on the far side of a pseudo-terminal in this process (LXLensPtyHost) hears
// of every write, with the descriptor and the bytes on their way to it: +n before a write of n
// bytes, and then -m for the m of them the write did not take (all n when it failed). It can
// thus stop device time from before the bytes are on the line until it has taken them in, so
// that it answers in device time however late its own thread runs. Observers are called on the
// writing thread, one at a time; once LXTtyRemoveWriteObserver has returned, its observer is not
// running and is never called again. No observer is installed outside simulations.
int LXTtyAddWriteObserver(std::function<void(int fd, std::ptrdiff_t bytes)> observer);
void LXTtyRemoveWriteObserver(int key);

// Bytes written but not yet sent by the driver (0 when it cannot tell).
int LXTtyPendingOutput(int fd);

// Throws away what is queued in both directions.
bool LXTtyPurge(int fd);

// Sets (on) or clears the break condition.
bool LXTtyBreak(int fd, bool on);

// Modem lines, as TIOCM_* bits of <sys/ioctl.h>.
bool LXTtyRaiseModemLines(int fd, int bits);
bool LXTtyLowerModemLines(int fd, int bits);
// The modem-line bits, or -1.
int LXTtyModemLines(int fd);

// Closes the descriptor (also releasing the lock). fd becomes -1.
void LXTtyClose(int& fd);
