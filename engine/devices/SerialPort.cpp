#include "engine/devices/SerialPort.h"

#include <cstdio>
#include <cstring>

#include <sys/ioctl.h>

#include "ground/platform/LXComPorts.h"
#include "ground/platform/LXSerialTty.h"

// ---- fifo ---------------------------------------------------------------------------------

fifo::fifo(std::size_t size) : m_bytes(new std::uint8_t[size < 2 ? 2 : size]), m_size(size < 2 ? 2 : size) {}

void fifo::Reset()
{
    m_read = 0;
    m_write = 0;
}

std::size_t fifo::Count() const
{
    return (m_write + m_size - m_read) % m_size;
}

int fifo::TakeByte(std::uint8_t& byte)
{
    if (m_read == m_write)
        return 0;
    byte = m_bytes[m_read];
    m_read = (m_read + 1) % m_size;
    return 1;
}

int fifo::PutBack(std::uint8_t byte)
{
    const std::size_t next = (m_write + 1) % m_size;
    if (next == m_read)
        return 0;
    m_bytes[m_write] = byte;
    m_write = next;
    return 1;
}

std::size_t fifo::TakeBytes(std::uint8_t* bytes, std::size_t n)
{
    std::size_t taken = 0;
    while (taken < n && TakeByte(bytes[taken]) == 1)
        ++taken;
    return taken;
}

std::size_t fifo::PutBytes(const std::uint8_t* bytes, std::size_t n)
{
    std::size_t put = 0;
    while (put < n && PutBack(bytes[put]) == 1)
        ++put;
    return put;
}

// ---- SerialTimer --------------------------------------------------------------------------

SerialTimer::SerialTimer(long delayMs)
    : m_deadline(LXDeviceNow() + std::chrono::milliseconds(delayMs <= 0 ? 1 : delayMs))
{
}

// ---- wxIOBase -----------------------------------------------------------------------------

wxIOBase::wxIOBase() : m_fifo(std::make_unique<fifo>(256)) {}

wxIOBase::~wxIOBase() = default;

int wxIOBase::WriteTimed(const void* bytes, std::size_t count, long timeoutMs)
{
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    std::size_t left = count;
    std::unique_ptr<SerialTimer> timer;
    if (timeoutMs != -1)
        timer = std::make_unique<SerialTimer>(timeoutMs);
    // The bytes are offered once before the time-out counts: a caller held up past the time-out
    // before its first write (a busy machine) still writes what the port takes at once, and a
    // time-out means the port took nothing in all that time.
    bool tried = false;
    while (left > 0 && !(tried && timer && timer->Expired())) {
        tried = true;
        const int written = WriteBytes(p, left);
        if (written < 0)
            break;
        if (written == 0) {
            LXDeviceSleepMs(1);
            continue;
        }
        p += written;
        left -= static_cast<std::size_t>(written);
    }
    return static_cast<int>(count - left);
}

int wxIOBase::ReadUntilEnd(std::string& out, const char* end, long timeoutMs, char quote)
{
    out.clear();
    out.reserve(512);
    const std::size_t endLength = end ? std::strlen(end) : 0;
    const SerialTimer timer(timeoutMs);
    bool inQuote = false;
    std::size_t match = 0;
    int result = 0;
    // Bytes taken after the time-out has passed: only those already waiting, and never more than
    // a long reply, so that a device that never stops talking still ends the read.
    constexpr std::size_t kLateBytes = 4096;
    std::size_t lateBytes = 0;
    for (;;) {
        // The time-out is looked at before the read: a reader held up past it (a busy machine)
        // still takes a reply that is already waiting, and a time-out means nothing was there.
        const bool expired = timer.Expired();
        if (expired && ++lateBytes > kLateBytes)
            break;
        // The buffer grows by 512 bytes at a time, keeping room for the terminating zero.
        if (out.size() + 1 >= out.capacity())
            out.reserve(out.capacity() + 512);
        std::uint8_t byte = 0;
        const int got = ReadBytes(&byte, 1);
        if (got < 0) {
            result = -1;
            break;
        }
        if (got == 0) {
            if (expired)
                break;
            LXDeviceSleepMs(10);
            continue;
        }
        const char c = static_cast<char>(byte);
        if (match > 0 && c != end[match]) {
            // A partial end string that does not go on: its characters are dropped, and this
            // byte is read again as the possible start of a new match or as data.
            Fifo().PutBack(byte);
            match = 0;
            continue;
        }
        if (endLength > 0 && c == end[match] && !inQuote) {
            if (++match == endLength) {
                result = 1;
                break;
            }
            continue;
        }
        if (c == quote)
            inQuote = !inQuote;
        out.push_back(c);
    }
    return result;
}

// ---- wxSerialPort_x -----------------------------------------------------------------------

const char* wxSerialPort_x::DescribeSettings()
{
    static constexpr char kParity[] = {'N', 'O', 'E', 'M', 'S'};
    const int p = m_settings.parity;
    const char letter = p >= 0 && p <= 4 ? kParity[p] : '?';
    std::memset(m_settings.text, 0, sizeof m_settings.text);
    std::snprintf(m_settings.text, sizeof m_settings.text, "%i%c%i %i", int(m_settings.wordLength),
                  letter, int(m_settings.stopBits), int(m_settings.baud));
    return m_settings.text;
}

// ---- wxSerialPort -------------------------------------------------------------------------

wxSerialPort::~wxSerialPort()
{
    ClosePort();
}

int wxSerialPort::OpenPort(const char* deviceName, const SerialSettings* settings)
{
    if (settings)
        m_settings = *settings;
    if (m_fd >= 0)
        ClosePort();
    Fifo().Reset();
    const std::string path = LXSerialDevicePath(deviceName ? deviceName : "");
    if (path.empty())
        return -1;
    int fd = -1;
    if (LXTtyOpen(path.c_str(), fd) != LXTtyOpenResult::Ok)
        return -1;
    m_fd = fd;
    LXTtyLine line;
    line.baud = 9600;
    line.parity = m_settings.parity;
    line.wordLength = m_settings.wordLength;
    line.stopBits = m_settings.stopBits;
    line.rtsCts = m_settings.rtsCts != 0;
    line.xonXoff = m_settings.xonXoff != 0;
    // A port that fails here keeps its descriptor; the destructor (or ClosePort) closes it.
    if (!LXTtyConfigure(m_fd, line))
        return -2;
    // DTR is enabled, and RTS too unless it is the handshake line; a device without modem
    // lines (a pseudo-terminal) refuses this, which does not stop the port.
    const int lines = m_settings.rtsCts ? LineDtr : LineDtr | LineRts;
    LXTtyRaiseModemLines(m_fd, m_settings.rtsCts ? TIOCM_DTR : TIOCM_DTR | TIOCM_RTS);
    m_outputLines = lines;
    return 0;
}

int wxSerialPort::ClosePort()
{
    if (m_fd < 0)
        return 0;
    // Let the driver send what was written, but never hang on a device that takes nothing.
    const SerialTimer drain(1000);
    while (LXTtyPendingOutput(m_fd) > 0 && !drain.Expired())
        LXDeviceSleepMs(1);
    LXDeviceSleepMs(90);
    LXTtyClose(m_fd);
    return 0;
}

int wxSerialPort::ReadBytes(void* buffer, std::size_t count)
{
    auto* p = static_cast<std::uint8_t*>(buffer);
    const std::size_t taken = Fifo().TakeBytes(p, count);
    if (taken == count || m_fd < 0)
        return m_fd < 0 && taken == 0 ? -1 : static_cast<int>(taken);
    std::size_t got = 0;
    switch (LXTtyRead(m_fd, p + taken, count - taken, got)) {
    case LXTtyIo::Done:
        return static_cast<int>(taken + got);
    case LXTtyIo::Nothing:
        return static_cast<int>(taken);
    case LXTtyIo::Failed:
        break;
    }
    return -1;
}

int wxSerialPort::WriteBytes(const void* bytes, std::size_t count)
{
    if (m_fd < 0)
        return -1;
    std::size_t written = 0;
    switch (LXTtyWrite(m_fd, bytes, count, written)) {
    case LXTtyIo::Done:
        return static_cast<int>(written);
    case LXTtyIo::Nothing:
        return 0;
    case LXTtyIo::Failed:
        break;
    }
    return -1;
}

int wxSerialPort::SetBaud(int rate)
{
    if (!LXTtyBaudSupported(rate) || m_fd < 0)
        return -1;
    if (!LXTtySetBaud(m_fd, rate))
        return -1;
    m_settings.baud = rate;
    return 0;
}

int wxSerialPort::ChangeLines(int lines, bool raise)
{
    if ((lines & (LineDtr | LineRts)) == 0 || m_fd < 0)
        return -1;
    int result = -1;
    // DTR is changed before RTS.
    for (const auto& [bit, modem] : {std::pair{LineDtr, TIOCM_DTR}, std::pair{LineRts, TIOCM_RTS}}) {
        if ((lines & bit) == 0)
            continue;
        const bool ok = raise ? LXTtyRaiseModemLines(m_fd, modem) : LXTtyLowerModemLines(m_fd, modem);
        if (ok) {
            if (raise)
                m_outputLines |= bit;
            else
                m_outputLines &= ~bit;
        }
        result = ok ? 0 : -1;
    }
    return result;
}

int wxSerialPort::RaiseLines(int lines)
{
    return ChangeLines(lines, true);
}

int wxSerialPort::ClearLines(int lines)
{
    return ChangeLines(lines, false);
}

int wxSerialPort::ToggleLines(int lines)
{
    if ((lines & (LineDtr | LineRts)) == 0 || m_fd < 0)
        return -1;
    int result = -1;
    for (const int bit : {LineDtr, LineRts}) {
        if ((lines & bit) == 0)
            continue;
        result = ChangeLines(bit, (m_outputLines & bit) == 0);
    }
    return result;
}

int wxSerialPort::QueryLines()
{
    if (m_fd < 0)
        return -1;
    const int modem = LXTtyModemLines(m_fd);
    if (modem < 0)
        return -1;
    int lines = 0;
    if (modem & TIOCM_CTS)
        lines |= LineCts;
    if (modem & TIOCM_DSR)
        lines |= LineDsr;
    if (modem & TIOCM_RI)
        lines |= LineRing;
    if (modem & TIOCM_CD)
        lines |= LineDcd;
    return lines;
}

int wxSerialPort::HoldBreak(int n)
{
    if (m_fd < 0 || !LXTtyBreak(m_fd, true))
        return -1;
    LXDeviceSleepMs(250.0 * (n <= 0 ? 1 : n));
    return LXTtyBreak(m_fd, false) ? 0 : -1;
}

int wxSerialPort::Purge()
{
    Fifo().Reset();
    if (m_fd < 0)
        return -1;
    return LXTtyPurge(m_fd) ? 0 : -1;
}

// ---- SerialDevice -------------------------------------------------------------------------

SerialDevice::Error::Error(const wxString& message) : std::runtime_error(message.utf8_string()) {}

std::unique_ptr<wxSerialPort> SerialDevice::Open(int comNumber)
{
    auto port = std::make_unique<wxSerialPort>();
    const std::string name = LXComDeviceName(comNumber);
    int rc = port->OpenPort(name.c_str(), nullptr);
    if (rc != 0)
        throw Error(wxString::Format("Failed to open serial port COM%d: error %d", comNumber, rc));
    LXDeviceSleepMs(30);
    rc = port->SetBaud(9600);
    if (rc != 0)
        throw Error(wxString::Format("Failed to set baud rate for COM%d: error %d", comNumber, rc));
    LXDeviceSleepMs(30);
    return port;
}
