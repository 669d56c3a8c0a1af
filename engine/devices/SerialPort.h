#pragma once
// The serial port layer: every device reached through a COM port goes through these classes.
//
//   wxIOBase        abstract byte stream with the put-back buffer, ReadUntilEnd and WriteTimed
//   wxSerialPort_x  adds the line settings
//   wxSerialPort    a terminal device of the COM table (platform/LXComPorts.h) over termios
//
// All device protocols are line protocols: a command is written with WriteTimed and a 1000 ms
// time-out, the caller pauses a few milliseconds, and the reply is read with ReadUntilEnd up to
// "\n" with a 1000 ms time-out. Reads never wait inside the operating system; the layer waits by
// polling against deadlines of the device clock (platform/LXDeviceClock.h): 10 ms sleeps between
// empty reads, 1 ms sleeps between stalled writes.
//
// Promises:
//  - OpenPort always programs 9600 baud, 8 data bits, raw mode and immediate reads, whatever the
//    settings record's baud says; openers then call SetBaud(9600). The open is exclusive: a port
//    held by anyone (this process included) fails with -1.
//  - ReadBytes never waits; WriteBytes waits only for the driver to take the bytes (bounded).
//  - ReadUntilEnd returns 1 when the end string arrived, 0 on time-out, -1 on a read error
//    (a hang-up included); in every case `out` holds the bytes received without the end string
//    (out.c_str() is their zero-terminated form). It never reads a byte beyond the end string.
//    Bytes already waiting when the time-out has passed are still read (a reader held up by a
//    busy machine does not lose a reply that came in time).
//  - Line, break and purge calls return -1 where the device has no such lines (a
//    pseudo-terminal); they never end the port.
//  - A port object is used by one thread at a time; the layer takes no locks.
//
// Failures of SerialDevice::Open are thrown as SerialDevice::Error with the texts
// "Failed to open serial port COM%d: error %d" and "Failed to set baud rate for COM%d: error %d".

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include <wx/string.h>

#include "ground/platform/LXDeviceClock.h"

// Line bits; the same bits name outputs and inputs.
constexpr int LineDtr = 0x002;
constexpr int LineRts = 0x004;
constexpr int LineCts = 0x020;
constexpr int LineDcd = 0x040;
constexpr int LineRing = 0x080;
constexpr int LineDsr = 0x100;

// The line settings of a port, with the values a new port starts with.
struct SerialSettings {
    std::int32_t baud = 19200;     // the last rate SetBaud set
    std::int32_t parity = 0;       // 0 none, 1 odd, 2 even, 3 mark, 4 space
    std::uint8_t wordLength = 8;
    std::uint8_t stopBits = 1;     // 2: two stop bits
    bool rtsCts = false;
    bool xonXoff = false;
    char text[16] = {};            // filled by DescribeSettings
};

// A ring buffer of bytes; empty when the two positions are equal, so it holds size - 1 bytes.
class fifo {
public:
    explicit fifo(std::size_t size = 256);
    void Reset();
    // Takes the oldest byte: 0 when empty, else 1.
    int TakeByte(std::uint8_t& byte);
    // Appends one byte: 0 (and the byte dropped) when full, else 1.
    int PutBack(std::uint8_t byte);
    // Takes up to n bytes; returns how many.
    std::size_t TakeBytes(std::uint8_t* bytes, std::size_t n);
    // Appends up to n bytes until full; returns how many.
    std::size_t PutBytes(const std::uint8_t* bytes, std::size_t n);
    std::size_t Count() const;

private:
    std::unique_ptr<std::uint8_t[]> m_bytes;
    std::size_t m_size;
    std::size_t m_read = 0;
    std::size_t m_write = 0;
};

// A one-shot deadline on the device clock; a delay of 0 (or less) is taken as 1 ms.
class SerialTimer {
public:
    explicit SerialTimer(long delayMs);
    bool Expired() const { return LXDeviceNow() >= m_deadline; }

private:
    LXDeviceTimePoint m_deadline;
};

class wxIOBase {
public:
    wxIOBase();
    virtual ~wxIOBase();
    wxIOBase(const wxIOBase&) = delete;
    wxIOBase& operator=(const wxIOBase&) = delete;

    virtual int ClosePort() = 0;
    // Opens a device name ("\\.\COMn" through the COM table, or a device path); settings, when
    // given, are copied into the port first. 0 or a negative code.
    virtual int OpenPort(const char* deviceName, const SerialSettings* settings) = 0;
    virtual const char* TypeName() const { return "wxIOBase"; }
    virtual bool IsPortOpen() const = 0;
    // The bytes delivered (put-back bytes first; 0 when nothing has arrived), or -1.
    virtual int ReadBytes(void* buffer, std::size_t count) = 0;
    // Reads up to the end string, with a time-out in ms (0 or less: 1 ms) and a quote character:
    // while an odd number of quote characters has arrived, the end string's characters are data.
    virtual int ReadUntilEnd(std::string& out, const char* end, long timeoutMs, char quote);
    // The bytes written, or -1.
    virtual int WriteBytes(const void* bytes, std::size_t count) = 0;

    // Writes all bytes unless the time-out (ms; -1 none, 0 taken as 1) passes or a write fails;
    // returns the number written. The port is always offered the bytes once before the time-out
    // is looked at.
    int WriteTimed(const void* bytes, std::size_t count, long timeoutMs);

protected:
    fifo& Fifo() { return *m_fifo; }

private:
    std::unique_ptr<fifo> m_fifo;
};

class wxSerialPort_x : public wxIOBase {
public:
    const char* TypeName() const override { return "wxSerialPort"; }
    virtual int ToggleLines(int lines) = 0;
    virtual int ClearLines(int lines) = 0;
    // The input line bits (LineCts, LineDsr, LineRing, LineDcd), or -1.
    virtual int QueryLines() = 0;
    // The settings as "8N1 19200" (word length, parity letter, stop bits, baud).
    virtual const char* DescribeSettings();
    // Holds the break condition for n x 250 ms (n of 0 or less: 250 ms). 0 or -1.
    virtual int HoldBreak(int n) = 0;
    // One of 1200 ... 921600; 0, or -1 (the port unchanged).
    virtual int SetBaud(int rate) = 0;
    virtual int RaiseLines(int lines) = 0;

    const SerialSettings& Settings() const { return m_settings; }

protected:
    SerialSettings m_settings;
};

class wxSerialPort : public wxSerialPort_x {
public:
    wxSerialPort() = default;
    ~wxSerialPort() override;

    // -1 the device cannot be opened (absent, or held by another holder), -2 line settings
    // refused. (The codes -3, -5 and -6 of event, time-out and queue set-up have no cause here.)
    int OpenPort(const char* deviceName, const SerialSettings* settings) override;
    // Waits until the driver has sent what was written (at most 1 s), waits 90 ms, closes.
    int ClosePort() override;
    bool IsPortOpen() const override { return m_fd >= 0; }
    int ReadBytes(void* buffer, std::size_t count) override;
    int WriteBytes(const void* bytes, std::size_t count) override;
    int ToggleLines(int lines) override;
    int ClearLines(int lines) override;
    int QueryLines() override;
    int HoldBreak(int n) override;
    int SetBaud(int rate) override;
    int RaiseLines(int lines) override;

    // Throws away both directions' queued bytes (the put-back buffer too). 0 or -1.
    int Purge();
    // The open descriptor (-1 when closed): the wheel layer drives its bridge through it.
    int Handle() const { return m_fd; }
    // The output lines the port believes it has raised.
    int OutputLines() const { return m_outputLines; }

private:
    int ChangeLines(int lines, bool raise);

    int m_fd = -1;
    int m_outputLines = 0;
};

namespace SerialDevice {

class Error : public std::runtime_error {
public:
    explicit Error(const wxString& message);
};

// Opens COM n ("\\.\COMn") at 9600 baud, pausing 30 ms after the open and after the baud rate.
std::unique_ptr<wxSerialPort> Open(int comNumber);

}  // namespace SerialDevice
