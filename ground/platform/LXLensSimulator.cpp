/*
 * Plays the lens's side of the line: received bytes are cut into commands, each command changes
 * the simulated state, and its reply, if it has one, waits in a queue until the device clock
 * reaches its due time. Receive takes m_lock and runs Command, Reply and Queue under it, so those
 * three must not lock it again. TakeDue empties the queue from the other end, and a hang-up stops
 * all output until Reconnect. Faults are applied while a reply is being made, not when it is
 * taken.
 */
#include "ground/platform/LXLensSimulator.h"

#include <algorithm>
#include <cstdio>

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The value of text made only of hexadecimal digits, or -1.
long HexValue(const std::string& text)
{
    if (text.empty())
        return -1;
    long v = 0;
    for (const char c : text) {
        const int d = HexDigit(c);
        if (d < 0)
            return -1;
        // Callers check the length first, so at most six digits come here and v cannot overflow.
        v = v * 16 + d;
    }
    return v;
}

// Pads with zeros to `digits` but does not cut a wider value; the caller masks it where that
// matters.
void AppendHex(std::string& out, unsigned value, int digits)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, value);
    out += buf;
}

}  // namespace

LXLensSimulator::LXLensSimulator(std::string identity) : m_identity(std::move(identity))
{
    m_program.fill(0xFF);
}

void LXLensSimulator::Receive(const void* bytes, std::size_t count)
{
    // Fire times are collected under the lock and the hook runs after it is released, so the hook
    // may call back into the simulator without a deadlock.
    std::vector<int> fired;
    std::function<void(int)> hook;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto* p = static_cast<const char*>(bytes);
        for (std::size_t i = 0; i < count; ++i) {
            const char c = p[i];
            // Escape is a command by itself and needs no line feed; the characters already
            // gathered in m_line stay there.
            if (c == 27) {
                Command(std::string(1, c));
            } else if (c == '\n') {
                // An empty line is a command too, and is answered with "Err".
                std::string line;
                line.swap(m_line);
                Command(line);
            } else if (c != '\r') {
                m_line.push_back(c);
            }
        }
        fired.swap(m_fired);
        hook = m_fireHook;
    }
    if (hook)
        for (const int ms : fired)
            hook(ms);
}

void LXLensSimulator::SetFireHook(std::function<void(int ms)> hook)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_fireHook = std::move(hook);
}

void LXLensSimulator::Command(const std::string& line)
{
    m_transcript.push_back({LXDeviceMilliseconds(), line});
    // While a block is open, two-digit lines are its bytes and return without an answer. Escape
    // passes through and leaves the block open.
    if (m_programBlock >= 0 && line != "\x1B") {
        const long value = line.size() == 2 ? HexValue(line) : -1;
        if (value >= 0) {
            // The third byte line of block 2 goes to 2 * 16 + 2 = 34; the sixteenth closes the
            // block.
            m_program[static_cast<std::size_t>(m_programBlock * 16 + m_programLine)] =
                static_cast<std::uint8_t>(value);
            if (++m_programLine == 16)
                m_programBlock = -1;
            return;
        }
        // Anything but a byte line ends the block; the line is then an ordinary command.
        m_programBlock = -1;
    }
    Queue(line, Reply(line));
}

// Carries out the command and gives the data of its answer: an empty string means accepted without
// data. No value means either no answer or "Err", which Queue tells apart.
std::optional<std::string> LXLensSimulator::Reply(const std::string& line)
{
    if (line == "\x1B") {
        m_state.armed = false;
        ++m_state.escapes;
        return std::string();
    }
    if (line.size() != 6 || HexValue(line) < 0)
        return std::nullopt;  // answered with "Err" by Queue
    const std::string head = line.substr(0, 2);
    // All six characters are known to be hexadecimal here, so neither argument can be -1: "07012C"
    // gives arg4 = 300 and arg2 = 1.
    const long arg4 = HexValue(line.substr(2));
    const long arg2 = HexValue(line.substr(2, 2));
    if (line == "050540")
        return std::string();
    if (line == "050580") {
        // Always 256 characters: a shorter identity is filled up with FF, a longer one is cut
        // after 128 bytes.
        std::string data;
        for (std::size_t i = 0; i < 128; ++i)
            AppendHex(data, i < m_identity.size() ? static_cast<std::uint8_t>(m_identity[i]) : 0xFF, 2);
        return data;
    }
    if (line == "050600") {
        std::string data;
        for (const std::uint8_t b : m_program)
            AppendHex(data, b, 2);
        // A negative limit means no cut, and a limit beyond the data changes nothing.
        if (m_faults.programChars >= 0 && static_cast<std::size_t>(m_faults.programChars) < data.size())
            data.resize(static_cast<std::size_t>(m_faults.programChars));
        return data;
    }
    if (line == "050700") {
        // Each counter takes 16 characters after the 32 zeros: a count of 5 reads
        // "0000050000000000". The mask keeps a large count from widening its field and shifting
        // those behind it.
        std::string data(32, '0');
        for (const std::uint32_t c : m_counters) {
            AppendHex(data, c & 0xFFFFFF, 6);
            data += "0000000000";
        }
        if (m_faults.counterChars >= 0 && static_cast<std::size_t>(m_faults.counterChars) < data.size())
            data.resize(static_cast<std::size_t>(m_faults.counterChars));
        return data;
    }
    if (line.compare(0, 4, "0406") == 0 && line[5] == '0') {
        // "040630" opens block 3 at its first byte, index 48, even when another block was still
        // unfilled.
        m_programBlock = HexDigit(line[4]);
        m_programLine = 0;
        return std::nullopt;
    }
    if (head == "02" && line.compare(4, 2, "00") == 0) {
        // The line counts from one, the state from zero: "020300" sets 2.
        m_state.aperture = static_cast<int>(arg2) - 1;
        return std::string();
    }
    if (head == "07") {
        m_state.fireMs = static_cast<int>(arg4);
        ++m_state.shots;
        ++m_counters[0];
        // Only noted here, because m_lock is held; Receive calls the hook.
        m_fired.push_back(static_cast<int>(arg4));
        return std::nullopt;
    }
    if (head == "08") {
        m_state.mode = static_cast<int>(arg4);
        return std::string();
    }
    if (head == "0A" && line.compare(4, 2, "00") == 0) {
        m_state.armed = true;
        m_state.armArgument = static_cast<int>(arg2);
        return std::string();
    }
    if (head == "0B") {
        m_state.timeMs = static_cast<int>(arg4);
        return std::string();
    }
    return std::nullopt;
}

void LXLensSimulator::Queue(const std::string& command, std::optional<std::string> body)
{
    // Block addresses, byte lines and fire commands are not answered; unknown commands are.
    const bool known = body.has_value();
    const bool quiet = !known && (command.compare(0, 2, "07") == 0 || command.compare(0, 4, "0406") == 0) &&
                       command.size() == 6 && HexValue(command) >= 0;
    if (quiet)
        return;
    // An empty onlyCommand lets the faults apply to every command.
    const bool faulted = m_faults.onlyCommand.empty() || m_faults.onlyCommand == command;
    std::string reply;
    if (!known || (faulted && m_faults.replyErr)) {
        reply = "Err";
    } else {
        reply = "5: ";
        if (faulted && m_faults.nulInReply)
            reply.push_back('\0');
        // replyErr replaces the whole answer with "Err", while replyOkErr keeps the prefix and
        // gives "5: Err".
        reply += faulted && m_faults.replyOkErr ? std::string("Err") : *body;
    }
    reply += faulted && m_faults.lfOnly ? "\n" : "\r\n";
    // Only the answer is lost: Reply has already changed the state.
    if (faulted && m_faults.silent)
        return;
    Pending p;
    p.due = LXDeviceNow();
    if (faulted && m_faults.lateMs > 0)
        p.due += std::chrono::duration_cast<LXDeviceClockDuration>(
            std::chrono::duration<double, std::milli>(m_faults.lateMs));
    // With 3, the answer "5: \r\n" is cut to "5: " and the line then hangs up; with 5 or more it
    // goes out whole and there is no hang-up.
    if (faulted && m_faults.hangUpAfter >= 0 && static_cast<std::size_t>(m_faults.hangUpAfter) < reply.size()) {
        reply.resize(static_cast<std::size_t>(m_faults.hangUpAfter));
        p.hangUp = true;
    }
    p.bytes = std::move(reply);
    m_pending.push_back(std::move(p));
}

std::string LXLensSimulator::TakeDue()
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::string out;
    if (m_hungUp)
        return out;
    const LXDeviceTimePoint now = LXDeviceNow();
    // Replies leave in the order they were made; a late one holds back those behind it.
    std::size_t n = 0;
    while (n < m_pending.size() && m_pending[n].due <= now) {
        out += m_pending[n].bytes;
        // The cut reply is still handed out, but the replies behind it are dropped. The host
        // closes the line only after these bytes are written.
        if (m_pending[n].hangUp) {
            m_hungUp = true;
            m_pending.clear();
            return out;
        }
        ++n;
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(n));
    return out;
}

std::optional<LXDeviceTimePoint> LXLensSimulator::NextDue() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_pending.empty() || m_hungUp)
        return std::nullopt;
    // The front reply decides even if a later one is due sooner, since TakeDue cannot pass it. The
    // time may already be past.
    return m_pending.front().due;
}

bool LXLensSimulator::HungUp() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_hungUp;
}

// Clears what belongs to the connection: the hang-up, waiting replies, a half-received line and an
// open block. Program, counters, state, faults and transcript stay.
void LXLensSimulator::Reconnect()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_hungUp = false;
    m_pending.clear();
    m_line.clear();
    m_programBlock = -1;
}

void LXLensSimulator::SetFaults(const LXLensFaults& faults)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Replies already queued keep the form and due time they were given.
    m_faults = faults;
}

LXLensFaults LXLensSimulator::Faults() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_faults;
}

void LXLensSimulator::SetIdentity(const std::string& text)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_identity = text;
}

void LXLensSimulator::SetProgram(const Program& program)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_program = program;
}

LXLensSimulator::Program LXLensSimulator::GetProgram() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_program;
}

void LXLensSimulator::SetCounter(int i, std::uint32_t value)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // An index out of range is ignored. The value is stored whole, though the answer to "050700"
    // shows its low 24 bits only.
    if (i >= 0 && i < static_cast<int>(m_counters.size()))
        m_counters[static_cast<std::size_t>(i)] = value;
}

LXLensState LXLensSimulator::State() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_state;
}

std::vector<LXLensTranscriptEntry> LXLensSimulator::Transcript() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    // A copy, so the caller can go through it while commands keep arriving. The list grows with
    // each command until ClearTranscript.
    return m_transcript;
}

void LXLensSimulator::ClearTranscript()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_transcript.clear();
}
