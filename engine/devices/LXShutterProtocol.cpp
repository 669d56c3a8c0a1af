/*
 * Turns one command into one parsed reply: the exchange writes the line, reads the answer and
 * passes the raw text to the parser, whose marker positions let Data() cut out the payload later.
 */
#include "engine/devices/LXShutterProtocol.h"

std::string LXShutterReply::Data() const
{
    if (okAt < 0)
        return std::string();
    const std::size_t from = static_cast<std::size_t>(okAt) + 3;
    // A reply that stops right after "5:" puts from one past the text's size, where substr would
    // throw; the comparison gives an empty string instead.
    return from < text.size() ? text.substr(from) : std::string();
}

LXShutterReply LXParseShutterReply(const std::string& raw, int read)
{
    LXShutterReply r;
    r.read = read;
    r.text = raw;
    if (r.text.size() > 1)
        r.text.pop_back();
    const std::size_t zero = r.text.find('\0');
    if (zero != std::string::npos)
        r.text.resize(zero);
    const std::size_t ok = r.text.find("5:");
    const std::size_t err = r.text.find("Err");
    r.okAt = ok == std::string::npos ? -1 : static_cast<int>(ok);
    r.errAt = err == std::string::npos ? -1 : static_cast<int>(err);
    return r;
}

LXShutterReply LXShutterExchange(wxIOBase& port, const std::string& command, double pauseMs)
{
    const std::string line = command + "\n";
    port.WriteTimed(line.data(), line.size(), kLXShutterTimeoutMs);
    LXDeviceSleepMs(pauseMs);
    std::string raw;
    const int read = port.ReadUntilEnd(raw, "\n", kLXShutterTimeoutMs, '\0');
    LXDeviceSleepMs(pauseMs);
    return LXParseShutterReply(raw, read);
}
