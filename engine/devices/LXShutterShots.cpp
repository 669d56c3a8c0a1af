// The shot commands of the serial shutter: aperture, fire, mode, arm, time and disarm.
#include <cstdio>

#include "engine/app/LXApp.h"
#include "engine/devices/LXAppDevices.h"
#include "engine/devices/LXDevicesApp.h"
#include "engine/devices/LXShutterProtocol.h"

namespace {

// Writes a command line and, unless noRead, waits and reads the reply; true when a whole reply
// line came (or, with noRead, when the command was written).
bool Send(wxSerialPort& port, const std::string& command, double pauseMs, bool noRead = false)
{
    const std::string line = command + "\n";
    port.WriteTimed(line.data(), line.size(), kLXShutterTimeoutMs);
    LXDeviceSleepMs(pauseMs);
    if (noRead)
        return true;
    std::string reply;
    return port.ReadUntilEnd(reply, "\n", kLXShutterTimeoutMs, '\0') == 1;
}

std::string Hex(const char* format, unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

wxSerialPort* LXAppDevices::ShotPort(double pauseMs)
{
    if (!m_shutterPort)
        return nullptr;
    m_shutterPort->SetBaud(9600);
    LXDeviceSleepMs(pauseMs);
    return m_shutterPort.get();
}

std::string LXAppDevices::TimeCommand(const char* head, std::uint32_t ms, bool warn)
{
    if (ms < 16)
        ms = 16;
    // Commands stay six characters: a longer time is sent as the longest the command holds.
    if (ms > 0xFFFF) {
        if (warn)
            LXAppOfDevices(this).WriteHardwareLog(wxString::Format(
                "*** Shutter time of %u ms is longer than the shutter takes; sending 65535 ms\n", ms));
        ms = 0xFFFF;
    }
    return std::string(head) + Hex("%04X", ms);
}

bool LXAppDevices::SetSerialAperture(std::int16_t position, bool force)
{
    if (!force && position == m_lastAperture)
        return true;
    if (m_triggerCount >= 1)
        return true;
    wxSerialPort* port = ShotPort(0);
    if (!port)
        return false;
    // Commands stay six characters: the argument is kept within two hexadecimal digits.
    const int argument = std::clamp(position + 1, 0, 0xFF);
    const std::string command = Hex("02%02X00", static_cast<unsigned>(argument));
    const std::string line = command + "\n";
    port->WriteTimed(line.data(), line.size(), kLXShutterTimeoutMs);
    LXDeviceSleepMs(5);
    std::string reply;
    const bool came = port->ReadUntilEnd(reply, "\n", kLXShutterTimeoutMs, '\0') == 1;
    m_lastAperture = position;
    return came;
}

bool LXAppDevices::FireSerialShutter(std::uint32_t time, bool isCode)
{
    if (m_triggerCount >= 1)
        return false;
    wxSerialPort* port = ShotPort(15);
    if (!port)
        return false;
    const std::uint32_t ms = isCode ? ShutterSpeedMs(time) : time;
    return Send(*port, TimeCommand("07", ms, true), 15, true);
}

bool LXAppDevices::SetSerialShutterMode(int mode)
{
    if (m_triggerCount >= 1)
        return false;
    wxSerialPort* port = ShotPort(0);
    if (!port)
        return false;
    return Send(*port, mode == 0 ? "080001" : "080000", 30);
}

bool LXAppDevices::ArmSerialShutter(std::uint32_t speedCode)
{
    LXApp& app = LXAppOfDevices(this);
    if (m_triggerCount >= 1)
        return true;
    if (!m_shutterPort || app.m_shutterArmed != 0)
        return true;
    app.m_shutterArmed = 1;
    wxSerialPort* port = ShotPort(15);
    if (!port)
        return false;
    const std::uint64_t argument = std::min<std::uint64_t>(std::uint64_t(speedCode) + 1, 111);
    const bool heldOpen = m_holdShutterOpen != 0 && app.m_useNShotTable == 0;
    return Send(*port, heldOpen ? std::string("0A0000") : Hex("0A%02X00", static_cast<unsigned>(argument)), 15);
}

bool LXAppDevices::SetSerialShutterTime(std::uint32_t time, bool isCode)
{
    LXApp& app = LXAppOfDevices(this);
    if (m_triggerCount >= 1)
        return true;
    const bool heldOpen = m_holdShutterOpen != 0 && isCode;
    const std::uint32_t ms = heldOpen ? 0 : (isCode ? ShutterSpeedMs(time) : std::max<std::uint32_t>(time, 16));
    const std::string command = heldOpen ? std::string("0B0000") : TimeCommand("0B", ms, false);
    // The same time is not sent twice in a row. The command text is compared, not the argument,
    // so that a speed code and a time in ms of the same number are both sent.
    if (time != 0 && command == m_lastShutterTime)
        return true;
    m_lastShutterTime = command;
    wxSerialPort* port = ShotPort(15);
    if (!port)
        return false;
    if (!heldOpen)
        TimeCommand("0B", ms, true);
    app.m_serialShutterTime = static_cast<std::int32_t>(std::strtol(command.c_str() + 2, nullptr, 16));
    return Send(*port, command, 15);
}

bool LXAppDevices::DisarmSerialShutter()
{
    LXApp& app = LXAppOfDevices(this);
    if (m_triggerCount >= 1)
        return true;
    if (app.m_shutterArmed == 0)
        return true;
    app.m_shutterArmed = 0;
    wxSerialPort* port = ShotPort(15);
    if (!port)
        return false;
    for (int i = 0; i < 3; ++i) {
        const char esc = 27;
        port->WriteTimed(&esc, 1, kLXShutterTimeoutMs);
        LXDeviceSleepMs(15);
        std::string reply;
        port->ReadUntilEnd(reply, "\n", kLXShutterTimeoutMs, '\0');
    }
    return true;
}
