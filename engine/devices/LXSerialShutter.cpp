// The serial lens and shutter: probe, identification, program reader, lens-name reader, the kept
// port, and programming from a text file.
#include <cstdio>
#include <cstring>

#include <wx/filedlg.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/devices/LXAppDevices.h"
#include "engine/devices/LXDevicesApp.h"
#include "engine/devices/LXShutterProtocol.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"

namespace {

// The bytes are passed with their count, not as a terminated string, so the reply may hold bytes
// that are not plain text.
wxString ReplyText(const std::string& bytes)
{
    return LXDecodeNarrow(bytes.data(), bytes.size());
}

// The index of text in the f-number list, or -1.
int FNumberIndex(const wxArrayString& list, const wxString& text)
{
    // The spelling must match exactly: "2.80" does not find an entry "2.8". The first of several
    // equal entries wins.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == text)
            return static_cast<int>(i);
    return -1;
}

}  // namespace

// Clears only the fields kept in the application's state; the remembered COM number and the kept
// port stay as they are.
void LXAppDevices::ResetShutterState()
{
    LXResetShutterFields(LXAppOfDevices(this));
}

// Probes one port with a port object of its own, closed again before the return; OpenSerialShutter
// later opens the one that is kept. The shutter fields are cleared before the open, so a port that
// cannot be opened also leaves them reset. True means that the test command was answered without
// an error and that IdentifySerialShutter has stored the COM number.
bool LXAppDevices::CheckforSerialLens(int comNumber, const wxString& deviceName)
{
    LXApp& app = LXAppOfDevices(this);
    ResetShutterState();
    wxSerialPort port;
    if (port.OpenPort(deviceName.utf8_string().c_str(), nullptr) != 0)
        return false;
    LXDeviceSleepMs(30);
    if (!port.IsPortOpen())
        return false;
    port.Purge();
    LXDeviceSleepMs(30);
    port.SetBaud(9600);
    LXDeviceSleepMs(30);
    app.WriteHardwareLog("\n*** CHECKING FOR SERIAL SHUTTER ***\n");

    LXShutterReply reply = LXShutterExchange(port, "050540");
    app.WriteHardwareLog(wxString::Format("CheckforSerialLens 0 %4d %4d %s\n", reply.okAt, reply.errAt, ReplyText(reply.text)));
    bool identified = false;
    // Three outcomes: an OK mark alone identifies the shutter, an error mark ends the probe with
    // or without an OK mark, and a reply holding neither is tried again below.
    if (reply.okAt >= 0) {
        // "5:" together with "Err" is a failure, and is not retried either.
        if (reply.errAt < 0) {
            IdentifySerialShutter(comNumber, port);
            identified = true;
        }
    } else if (reply.errAt < 0) {
        // Up to five more exchanges, six with the first. Unlike the first reply, an error here
        // does not end the attempts.
        for (int retry = 0; retry < 5; ++retry) {
            reply = LXShutterExchange(port, "050540");
            app.WriteHardwareLog(wxString::Format("CheckforSerialLens %1d %4d %4d %s\n", retry, reply.okAt, reply.errAt,
                                                  ReplyText(reply.text)));
            if (reply.okAt >= 0 && reply.errAt < 0) {
                IdentifySerialShutter(comNumber, port);
                identified = true;
                break;
            }
        }
    }
    LXDeviceSleepMs(5);
    app.WriteHardwareLog("*** END OF CHECKING FOR SERIAL SHUTTER ***\n");
    port.ClosePort();
    return identified;
}

// Remembers the port, then asks for the lens name, the shot counters and, when the name did not
// settle the lens, the stored program. The port must already be open and set up by the caller,
// which also closes it.
void LXAppDevices::IdentifySerialShutter(int comNumber, wxIOBase& port)
{
    LXApp& app = LXAppOfDevices(this);
    m_shutterCom = comNumber;

    const LXShutterReply identity = LXShutterExchange(port, "050580");
    bool knownLens = false;
    // ReadLensName zeroes the lens and iris numbers even when it returns false; ReadShutterProgram
    // can then fill them.
    if (identity.okAt >= 0)
        knownLens = ReadLensName(identity.Data());
    app.WriteHardwareLog(wxString::Format("CheckforSerialLens 6 %4d %4d %4d %s\n",
                                          identity.okAt >= 0 ? identity.okAt + 3 : -1, identity.errAt,
                                          knownLens ? 1 : 0,
                                          ReplyText(identity.okAt >= 0 ? identity.Data() : identity.text)));

    const LXShutterReply counters = LXShutterExchange(port, "050700");
    const std::string data = counters.Data();
    app.WriteHardwareLog("CheckforSerialLens Counter - starting at050700\n");
    app.WriteHardwareLog(ReplyText(counters.text.substr(0, 256)));
    app.WriteHardwareLog(ReplyText(data.substr(0, 256)));
    long total = 0;
    // Fourteen fields of 16 characters start at character 32, so the last one covers 240 to 255.
    // Only the first six characters count, as a hexadecimal number: "00012C" adds 300 to the
    // total.
    for (int i = 0; i < 14; ++i) {
        const std::size_t at = 32 + 16 * static_cast<std::size_t>(i);
        // A counter the reply does not hold whole is not read.
        if (at + 16 > data.size())
            break;
        const std::string field = data.substr(at, 16);
        const std::string digits = field.substr(0, 6);
        const long value = std::strtol(digits.c_str(), nullptr, 16);
        total += value;
        app.WriteHardwareLog(wxString::Format("%2d %16s %6s %12d %12d", i, ReplyText(field), ReplyText(digits),
                                              static_cast<int>(value), static_cast<int>(total)));
    }
    // A failed exchange keeps the former count instead of replacing it by 0. A reply that ends
    // early stores the sum of the fields it held whole.
    if (counters.okAt >= 0)
        app.shutterCount = static_cast<std::int32_t>(total);

    // The program would overwrite the name, focal length and iris range just taken from a
    // recognised lens, so it is read only without one.
    if (!knownLens)
        ReadShutterProgram(port);
}

// Reads the stored program as hexadecimal text, two characters a byte; the offsets below count
// bytes, 16 to a block. Nothing is stored until the mark in the last block has been found, so a
// false return leaves the fields as they were.
bool LXAppDevices::ReadShutterProgram(wxIOBase& port)
{
    LXApp& app = LXAppOfDevices(this);
    const LXShutterReply reply = LXShutterExchange(port, "050600");
    app.WriteHardwareLog(wxString::Format("ZephSerialLens1 %4d %s\n", reply.okAt, ReplyText(reply.text)));
    if (reply.okAt < 0)
        return false;
    const std::string data = reply.Data();
    app.WriteHardwareLog(wxString::Format("Shutter string %s\n", ReplyText(data)));
    // A short reply is never read past its end: without all 256 bytes it counts as unprogrammed.
    const wxString magic = data.size() >= 512 ? LXDecodeProgramText(data, 240, 16) : wxString();
    // The mark starts at byte 240, the last block. Decoding ends at the 0xFF filling, so the four
    // letters compare equal without their padding.
    if (magic != "ZPAS") {
        app.WriteHardwareLog("Unprogrammed shutter\n");
        return false;
    }
    app.WriteHardwareLog(wxString::Format("ZPAS %s\n", magic));

    // The name is spread over the first two blocks; the default program gives "Copal-0 AutoStop".
    const wxString shutterName = LXDecodeProgramText(data, 0, 16) + " " + LXDecodeProgramText(data, 16, 16);
    LXStoreNarrow(app.m_shutterName, shutterName);
    app.WriteHardwareLog(wxString::Format("Shutter Name %s\n", LXLoadNarrow(app.m_shutterName)));
    LXStoreNarrow(app.m_shutterSerial, LXDecodeProgramText(data, 32, 16));
    app.WriteHardwareLog(wxString::Format("Serial Number %s\n", LXLoadNarrow(app.m_shutterSerial)));

    // One block holds both limits as eight decimal digits each, in thousandths. The default
    // "0000001600060000" gives 16 / 1000 = 0 and 60000 / 1000 = 60, as the division drops the
    // remainder.
    app.m_irisMin = static_cast<std::uint16_t>(LXProgramDecimalNumber(LXDecodeProgramText(data, 48, 8)) / 1000);
    app.WriteHardwareLog(wxString::Format("Minimum Iris %d\n", int(app.m_irisMin)));
    app.m_irisMax = static_cast<std::uint16_t>(LXProgramDecimalNumber(LXDecodeProgramText(data, 56, 8)) / 1000);
    app.WriteHardwareLog(wxString::Format("Maximum Iris %d\n", int(app.m_irisMax)));

    // The lens's f-number range: a number logged only, then the f-number text ("f45").
    struct FRange {
        // Byte offsets into the program: four hexadecimal digits, then the f-number text in the
        // same block.
        std::size_t numberAt, textAt;
        char* text;
        std::size_t textSize;
        void* value;  // a double of the packed preferences block: copied, never dereferenced
        std::int16_t* index;
        const char* format;
    };
    // With the default program the first row reads "00ABf45" (171 logged, f-number 45) and the
    // second "0D11f2.8" (3345 logged, f-number 2.8).
    const FRange ranges[2] = {
        {64, 68, app.m_lensMaxFText, sizeof app.m_lensMaxFText, &app.m_lensMaxF, &app.m_lensMaxFIndex,
         "Lens Max %s %6.2f %d\n"},
        {80, 84, app.m_lensMinFText, sizeof app.m_lensMinFText, &app.m_lensMinF, &app.m_lensMinFIndex,
         "Lens Min %s %6.2f %d\n"},
    };
    for (const FRange& r : ranges) {
        app.WriteHardwareLog(wxString::Format("ProgramSerialReadN %d\n",
                                              static_cast<int>(LXProgramHexNumber(LXDecodeProgramText(data, r.numberAt, 4)))));
        // Twelve bytes are what the block has left after the four digits.
        const wxString text = LXDecodeProgramText(data, r.textAt, 12);
        app.WriteHardwareLog(wxString::Format("ProgramSerialRead %s\n", text));
        LXStoreNarrow(r.text, r.textSize, text);
        // The number is taken from the text as stored, so the value and the index agree with what
        // the field holds.
        wxString number = LXLoadNarrow(r.text, r.textSize);
        number.Replace("f", "");
        const double value = LXProgramValue(number);
        std::memcpy(r.value, &value, sizeof value);
        // The lookup needs the bare number, "2.8" and not "f2.8", which is why the letter was
        // removed first.
        const int index = FNumberIndex(m_fNumbers, number);
        std::int16_t stored = 0;
        // An f-number missing from the list keeps the former index; during a probe that is the 110
        // or 50 set by LXResetShutterFields.
        if (index >= 0) {
            stored = static_cast<std::int16_t>(index);
            std::memcpy(r.index, &stored, sizeof stored);
        }
        // Read back so that the log shows the index in force, whether it was found now or kept.
        // Like the value, it is copied rather than dereferenced.
        std::memcpy(&stored, r.index, sizeof stored);
        app.WriteHardwareLog(wxString::Format(r.format, LXLoadNarrow(r.text, r.textSize), value, int(stored)));
    }

    const wxString lens1 = LXDecodeProgramText(data, 96, 16);
    app.WriteHardwareLog(wxString::Format("ProgramSerialRead %s\n", lens1));
    const wxString lens2 = LXDecodeProgramText(data, 112, 16);
    app.WriteHardwareLog(wxString::Format("ProgramSerialRead %s\n", lens2));
    // Two blocks again form one name, by default "HyperSpectral UV-IR_APOCHROMAT".
    LXStoreNarrow(app.m_lensName, lens1 + " " + lens2);
    app.WriteHardwareLog(wxString::Format("Lens Name %s\n", LXLoadNarrow(app.m_lensName)));
    LXStoreNarrow(app.m_lensSerial, LXDecodeProgramText(data, 128, 16));
    app.WriteHardwareLog(wxString::Format("Lens Serial Number %s\n", LXLoadNarrow(app.m_lensSerial)));
    const wxString focal = LXDecodeProgramText(data, 144, 16);
    app.m_lensFocal = LXProgramValue(focal);
    app.WriteHardwareLog(wxString::Format("Lens Focal %7.2f %s\n", app.m_lensFocal, focal));
    return true;
}

// Takes the f-number and focal length out of a lens name. With "APO-DIGITAR 5,6/120 N" the part
// before the slash shrinks to " 5,6" and gives 5.6, and the part after it, up to the next blank,
// gives 120. False sends IdentifySerialShutter on to the stored program; the numbers are then 0,
// though the name may already be stored.
bool LXAppDevices::ReadLensName(const std::string& data)
{
    LXApp& app = LXAppOfDevices(this);
    // Bytes from 0x80 up become blanks, so they separate words in the searches below.
    const wxString text = LXDecodeProgramText(data, 0, 128, true);
    app.m_lensMinF = 0;
    app.m_lensMaxF = 0;
    app.m_lensFocal = 0;
    app.m_irisMin = 0;
    app.m_irisMax = 0;
    if (text.Find("APO-DIGITAR") == wxNOT_FOUND)
        return false;
    LXStoreNarrow(app.m_lensName, text);
    const int slash = text.Find('/');
    // A slash in first place leaves no f-number before it.
    if (slash == wxNOT_FOUND || slash == 0)
        return false;
    wxString before = text.Left(static_cast<size_t>(slash));
    const size_t blank = before.find(' ', 1);
    if (blank != wxString::npos)
        before = before.Mid(before.find(' '));
    // A decimal comma must become a point, since LXProgramValue stops at any other character:
    // "5,6" would read as 5.
    before.Replace(",", ".");
    app.m_lensMinF = LXProgramValue(before);
    // These limits are fixed here, not read from the name; the iris range equals that of the
    // default program.
    app.m_lensMaxF = 45;
    app.m_irisMin = 0;
    app.m_irisMax = 60;
    const wxString after = text.Mid(static_cast<size_t>(slash) + 1).BeforeFirst(' ');
    app.m_lensFocal = static_cast<double>(LXProgramDecimalNumber(after));
    return true;
}

// Opens the port that stays held for the session's shutter commands. A negative COM number means
// that no shutter was identified, and nothing happens. A SerialDevice::Error is not caught here,
// unlike in OpenDevicePort, and reaches the caller.
void LXAppDevices::OpenSerialShutter()
{
    LXApp& app = LXAppOfDevices(this);
    if (m_shutterCom < 0)
        return;
    // A port still held (a rescan installed the shutter meanwhile) is released first: the open
    // is exclusive.
    m_shutterPort.reset();
    m_shutterPort = SerialDevice::Open(m_shutterCom);
    // A re-plugged or reprogrammed shutter receives the aperture and the time again.
    m_lastAperture = kNoAperture;
    m_lastShutterTime.clear();
    SetSerialShutterMode(1);
    // The shutter takes precedence over a trigger box. The count is cleared before the message, so
    // it is already 0 while the box waits for its answer.
    if (m_triggerCount > 0) {
        m_triggerCount = 0;
        LXMessageBox(wxString("ZephTrig trigger and an electronic shutter have been found.\n") +
                         "These two devices may not be connected at the same time.\n" +
                         "Please remove one of them to continue, and relaunch.\n" +
                         "ZephTrig device has been deactivated.\n",
                     "Shutter/Trigger Error", wxOK | wxICON_INFORMATION | wxCENTRE);
    }
    static_cast<void>(app);
}

// The mode is set while the port is still held, then the port is released. The COM number is kept,
// so OpenSerialShutter can open the same shutter again.
void LXAppDevices::CloseSerialShutter()
{
    if (m_shutterCom < 0)
        return;
    SetSerialShutterMode(1);
    m_shutterPort.reset();
}

// Opens a separate port for the shutter (role 0) or for wheel 0 to 4 (role 1); the caller owns it.
// Null covers an unknown role, an index out of range, a device without COM number and a failed
// open alike.
std::unique_ptr<wxSerialPort> LXAppDevices::OpenDevicePort(int role, int /*panel*/, int wheel)
{
    int com = -1;
    if (role == 0)
        com = m_shutterCom;
    else if (role == 1 && wheel >= 0 && wheel < 5)
        com = m_wheelComs[wheel];
    // Role 2: a light panel sits on a USB-SPI bridge; its table entry is a bridge index, which
    // is no COM number, so it has no port to open.
    if (com < 0)
        return nullptr;
    try {
        return SerialDevice::Open(com);
    } catch (const SerialDevice::Error&) {
        return nullptr;
    }
}

// Reads lines of the form "address,text" over the blocks passed in. Lines replace entries in their
// order in the file, not by address, and entries beyond the last line keep their content. On
// false, refused holds the line whose address was not accepted, or is empty when the file could
// not be opened or read; earlier lines have then already changed blocks.
bool LXAppDevices::ReadShutterProgramFile(const wxString& path, LXShutterBlocks& blocks, std::string& refused)
{
    refused.clear();
    std::FILE* file = std::fopen(path.fn_str(), "r");
    if (!file)
        return false;
    char* buffer = GetTextLineBuffer();
    std::size_t n = 0;
    bool ok = true;
    for (;;) {
        const int rc = ReadTextLine(file, buffer);
        // -2 ends the reading as a failure, while -1 marks the last line, whose text is still used
        // before the loop ends.
        if (rc == -2) {
            ok = false;
            break;
        }
        const std::string line(buffer);
        // A last line without a line break is used like the others; empty lines carry nothing.
        if (!line.empty() && n < blocks.size()) {
            // A line without a comma is all address; its text stays empty, and the block will be
            // filled with 0xFF.
            const std::size_t comma = line.find(',');
            const std::string address = line.substr(0, comma);
            if (!LXIsShutterBlockAddress(address)) {
                refused = line;
                ok = false;
                break;
            }
            std::string text;
            if (comma != std::string::npos) {
                // Anything after a second comma is ignored: "040690,120,note" stores "120".
                const std::size_t next = line.find(',', comma + 1);
                text = line.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1);
            }
            // A block has room for 16 bytes; the rest of a longer text is dropped.
            if (text.size() > 16)
                text.resize(16);
            blocks[n++] = {address, text};
        }
        if (rc == -1)
            break;
    }
    // The loop is left by break, never by return, so the file is closed after a refused line too.
    std::fclose(file);
    return ok;
}

// Writes a program chosen by the user. Returns 0 when every block was written, 1 without a usable
// file, 2 or 3 when the port did not open, 4 when the lens stayed silent and 5 when a write
// failed. It opens the device itself, so a port still held on it must be released first.
int LXAppDevices::ProgramShutter(const wxString& deviceName)
{
    LXApp& app = LXAppOfDevices(this);
    // Starting from the defaults gives a full set of 16 blocks even when the file has fewer lines.
    LXShutterBlocks blocks = LXDefaultShutterBlocks();
    const wxString path = LXChooseFile("Select shutter/lens file", app.m_baseFolder, wxString(),
                                       "Text Files (*.txt)|*.txt", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (path.empty())
        return 1;
    std::string refused;
    if (!ReadShutterProgramFile(path, blocks, refused)) {
        if (!refused.empty())
            app.WriteHardwareLog(wxString::Format("!!! Shutter program line is not a block address: %s\n", ReplyText(refused)));
        return 1;
    }
    if (wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr)
        top->Refresh();
    // Lets the window repaint once the file dialog is gone. The writing below blocks for at least
    // 16 x 17 x 30 ms, about 8 seconds.
    if (wxTheApp)
        wxTheApp->Yield(true);

    wxSerialPort port;
    if (port.OpenPort(deviceName.utf8_string().c_str(), nullptr) != 0)
        return 2;
    LXDeviceSleepMs(5);
    if (!port.IsPortOpen())
        return 3;
    port.Purge();
    LXDeviceSleepMs(30);
    port.SetBaud(9600);
    LXDeviceSleepMs(5);
    // Two attempts. An error reply also proves that a device is listening; only silence both times
    // gives up, before anything is written.
    for (int attempt = 0;; ++attempt) {
        const LXShutterReply reply = LXShutterExchange(port, "050540");
        if (reply.okAt >= 0 || reply.errAt >= 0)
            break;
        if (attempt == 1)
            return 4;
    }
    // Each block's address, then its sixteen bytes: the text's characters, then 0xFF. A write
    // that does not go through leaves the lens half programmed: the run stops and says so.
    auto send = [&port](const char* bytes, std::size_t count) {
        // A partial write counts as failed, just like none at all.
        return port.WriteTimed(bytes, count, kLXShutterTimeoutMs) == static_cast<int>(count);
    };
    bool sent = true;
    for (const LXShutterBlock& block : blocks) {
        const std::string address = block.address + "\n";
        sent = send(address.data(), address.size());
        LXDeviceSleepMs(30);
        // A failed address write skips the bytes, which would otherwise follow without their block
        // being selected.
        for (std::size_t i = 0; sent && i < 16; ++i) {
            // The cast to unsigned char keeps a character above 0x7F at two digits; sign-extended
            // it would print eight and be cut by the buffer. "Z" goes out as "5A" and a line
            // break, three characters plus the terminator in line.
            const unsigned byte = i < block.text.size() ? static_cast<unsigned char>(block.text[i]) : 0xFFu;
            char line[4];
            std::snprintf(line, sizeof line, "%02X\n", byte);
            sent = send(line, 3);
            LXDeviceSleepMs(30);
        }
        if (!sent) {
            app.WriteHardwareLog(wxString::Format("!!! Shutter programming stopped: block %s was not written\n",
                                                  ReplyText(block.address)));
            break;
        }
    }
    LXDeviceSleepMs(5);
    port.ClosePort();
    return sent ? 0 : 5;
}
