// The lens protocol against the simulated lens on a pseudo-terminal: probe and identification,
// the program reader, the lens-name reader and the counters.
#include <cstdio>

#include "DevicesTestSupport.h"
#include "engine/devices/LXShutterProtocol.h"

namespace {

std::string Hex(const std::string& bytes)
{
    std::string out;
    char pair[4];
    // The bytes are taken as unsigned: a negative char would be widened to FFFFFFE9 for 0xE9 and
    // no longer fit in two digits.
    for (const unsigned char b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", b);
        out += pair;
    }
    return out;
}

class SerialLens : public LXLensTest {};

// One row of the probe test. The speed is set per row because rows that wait out a missing reply
// can run faster than rows whose reply must arrive in time.
struct ProbeCase {
    const char* name;
    LXLensFaults faults;
    double speed;
    bool result;
    int probes;        // probe commands the device received
    bool identified;   // the identity command came
};

// Lets a table row build its faults in place. The parameter is a plain function pointer, so the
// lambdas passed in cannot capture anything.
LXLensFaults Faults(void (*set)(LXLensFaults&))
{
    LXLensFaults f;
    set(f);
    return f;
}

TEST_F(SerialLens, ProbeRows)
{
    // Only silence is retried: one exchange and five retries make six probes. An "Err" or a
    // hang-up ends the check after the first probe, and the identity command is sent only after an
    // accepted answer.
    const ProbeCase cases[] = {
        {"answers", {}, kLXReplySpeed, true, 1, true},
        {"silent: the first exchange and five retries", Faults([](LXLensFaults& f) { f.silent = true; }), 20, false, 6, false},
        {"\"Err\" ends the probe at once", Faults([](LXLensFaults& f) { f.replyErr = true; }), kLXReplySpeed, false, 1, false},
        {"\"5:\" with \"Err\" is a failure, not retried",
         Faults([](LXLensFaults& f) { f.replyOkErr = true; }), kLXReplySpeed, false, 1, false},
        {"replies ending in a bare line feed still answer", Faults([](LXLensFaults& f) { f.lfOnly = true; }), kLXReplySpeed, true, 1, true},
        {"a zero byte after \"5: \": the read times out, the text before it answers",
         Faults([](LXLensFaults& f) { f.nulInReply = true; }), kLXReplySpeed, true, 1, true},
        {"a hang-up in the middle of the reply", Faults([](LXLensFaults& f) { f.hangUpAfter = 2; }), 20, false, 1, false},
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // Each row gets a freshly started host, so a line hung up by one row cannot affect the
        // next.
        m_host.Stop();
        ASSERT_TRUE(m_host.Start(error)) << error;
        // The link is made anew because the restarted host may have another slave path;
        // create_symlink throws if the old link is still there.
        std::filesystem::remove((m_ports + "/COM1").utf8_string());
        std::filesystem::create_symlink(m_host.SlavePath(), (m_ports + "/COM1").utf8_string());
        Clear();
        Sim().SetFaults(c.faults);
        LXSetDeviceClockSpeed(c.speed);
        // An earlier row may have installed the shutter as COM 4, which would hide a row that
        // wrongly leaves the number set.
        wxGetApp().m_shutterCom = -1;
        EXPECT_EQ(wxGetApp().CheckforSerialLens(4, "\\\\.\\COM1"), c.result);
        EXPECT_EQ(Count("050540"), c.probes);
        EXPECT_EQ(Count("050580") == 1, c.identified);
        // The COM number is stored only once the shutter has been identified; a failed probe
        // leaves -1.
        EXPECT_EQ(wxGetApp().m_shutterCom, c.identified ? 4 : -1);
    }
}

// COM3 has no device behind it. The log must stay empty, without even the "CHECKING" heading, so
// that heading may be written only after the port has opened.
TEST_F(SerialLens, NoPortNoLogLine)
{
    EXPECT_FALSE(wxGetApp().CheckforSerialLens(3, "\\\\.\\COM3"));
    EXPECT_EQ(HardwareLog(), "");
}

// Compares the whole log character by character, so a change of spacing, wording or order in any
// message of the identification shows up here.
TEST_F(SerialLens, GoldenLogOfAProbeAndIdentification)
{
    LXClockSpeed replies(kLXReplySpeed);
    Sim().SetProgram(ProgramOf(kDefaultTexts));
    Sim().SetIdentity("Serial lens simulator");
    // The first and the last counter are set, which shows that both ends of the list are read and
    // in which order.
    Sim().SetCounter(0, 42);
    Sim().SetCounter(13, 16);
    ASSERT_TRUE(wxGetApp().CheckforSerialLens(1, "\\\\.\\COM1"));

    std::string identity = Hex("Serial lens simulator");
    // The reply carries 128 bytes as 256 digits; the bytes after the text are 0xFF, hence the
    // padding with F.
    identity.resize(256, 'F');
    // The counter reply opens with 32 digits before the first counter. Fourteen fields of 16
    // digits follow, so the data is 32 + 224 = 256 digits long.
    std::string counters(32, '0');
    char entry[96];
    std::string entries;
    int total = 0;
    for (int i = 0; i < 14; ++i) {
        const int value = i == 0 ? 42 : (i == 13 ? 16 : 0);
        char field[24];
        // A counter's value sits in the first six of its 16 digits: 42 is logged as
        // 00002A0000000000.
        std::snprintf(field, sizeof field, "%06X0000000000", value);
        counters += field;
        total += value;
        // Index, whole field, value digits, value and running total. No line break ends an entry,
        // so the entries and the next message stand on one line.
        std::snprintf(entry, sizeof entry, "%2d %16s %6.6s %12d %12d", i, field, field, value, total);
        entries += entry;
    }
    std::string program;
    for (const std::string& t : kDefaultTexts) {
        std::string block = Hex(t);
        // A block is 16 bytes, or 32 digits, filled up with 0xFF; sixteen of them make the 512
        // digits that the program reader requires.
        block.resize(32, 'F');
        program += block;
    }
    // The counter reply appears twice: first as raw text cut to 256 characters, where "5: " takes
    // up three so the last three digits are missing, then as the complete data. Further down, 3345
    // is the hexadecimal 0D11 that stands before the f-number in block 5.
    const std::string expected =
        "\n*** CHECKING FOR SERIAL SHUTTER ***\n"
        "CheckforSerialLens 0    0   -1 5: \n"
        "CheckforSerialLens 6    3   -1    0 " + identity + "\n"
        "CheckforSerialLens Counter - starting at050700\n" + ("5: " + counters).substr(0, 256) + counters + entries +
        "ZephSerialLens1    0 5: " + program + "\n"
        "Shutter string " + program + "\n"
        "ZPAS ZPAS\n"
        "Shutter Name Copal-0 AutoStop\n"
        "Serial Number 390525\n"
        "Minimum Iris 0\n"
        "Maximum Iris 60\n"
        "ProgramSerialReadN 171\n"
        "ProgramSerialRead f45\n"
        "Lens Max f45  45.00 110\n"
        "ProgramSerialReadN 3345\n"
        "ProgramSerialRead f2.8\n"
        "Lens Min f2.8   2.80 30\n"
        "ProgramSerialRead HyperSpectral\n"
        "ProgramSerialRead UV-IR_APOCHROMAT\n"
        "Lens Name HyperSpectral UV-IR_APOCHROMAT\n"
        "Lens Serial Number 390525\n"
        "Lens Focal  120.00 120\n"
        "*** END OF CHECKING FOR SERIAL SHUTTER ***\n";
    EXPECT_EQ(HardwareLog(), expected);
    EXPECT_EQ(LXField(wxGetApp().shutterCount), 58) << "the total of the fourteen counters";
}

// The same default program as in the log test, judged by the fields it fills. The texts f2.8 and
// f45 must also yield the f-number table's indices 30 and 110.
TEST_F(SerialLens, DefaultProgramReadBack)
{
    LXClockSpeed replies(kLXReplySpeed);
    LXApp& app = wxGetApp();
    Sim().SetProgram(ProgramOf(kDefaultTexts));
    ASSERT_TRUE(app.CheckforSerialLens(1, "\\\\.\\COM1"));
    EXPECT_EQ(LXLoadNarrow(app.m_shutterName), "Copal-0 AutoStop");
    EXPECT_EQ(LXLoadNarrow(app.m_shutterSerial), "390525");
    EXPECT_EQ(LXField(app.m_irisMin), 0);
    EXPECT_EQ(LXField(app.m_irisMax), 60);
    EXPECT_EQ(LXLoadNarrow(app.m_lensMinFText), "f2.8");
    EXPECT_EQ(LXLoadNarrow(app.m_lensMaxFText), "f45");
    EXPECT_DOUBLE_EQ(app.m_lensMinF, 2.8);
    EXPECT_DOUBLE_EQ(app.m_lensMaxF, 45);
    EXPECT_EQ(LXField(app.m_lensMinFIndex), 30);
    EXPECT_EQ(LXField(app.m_lensMaxFIndex), 110);
    EXPECT_EQ(LXLoadNarrow(app.m_lensName), "HyperSpectral UV-IR_APOCHROMAT");
    EXPECT_EQ(LXLoadNarrow(app.m_lensSerial), "390525");
    EXPECT_DOUBLE_EQ(app.m_lensFocal, 120);
    EXPECT_EQ(app.m_shutterCom, 1);
}

struct IdentityCase {
    const char* name;
    std::string identity;
    bool readsProgram;  // the program command follows
    const char* lensName;
    double minF, maxF, focal;
    int irisMax;
};

TEST_F(SerialLens, IdentityNamesTheLens)
{
    LXClockSpeed replies(kLXReplySpeed);
    LXApp& app = wxGetApp();
    // With a recognised name, the f-number before the slash is read with a comma as its decimal
    // sign and the focal length after it, up to any further text: "5,6/120 N" gives 5.6 and 120.
    // The literal with \xE9 is split because the 5 after it would otherwise count as part of the
    // escape.
    const IdentityCase cases[] = {
        {"a known lens", "APO-DIGITAR 5,6/120", false, "APO-DIGITAR 5,6/120", 5.6, 45, 120, 60},
        {"text after the focal length", "APO-DIGITAR 5,6/120 N", false, "APO-DIGITAR 5,6/120 N", 5.6, 45, 120, 60},
        {"a byte of 0x80 or more becomes a blank", "APO-DIGITAR\xE9" "5,6/90", false, "APO-DIGITAR 5,6/90", 5.6, 45, 90, 60},
        {"no slash: the name is kept and the program still read", "APO-DIGITAR", true, "APO-DIGITAR", 0, 0, 0, 0},
        {"a slash first", "/120 APO-DIGITAR", true, "/120 APO-DIGITAR", 0, 0, 0, 0},
        {"another lens", "Other 5,6/120", true, "", 0, 0, 0, 0},
    };
    // An unprogrammed shutter: what the identity left stands.
    for (const IdentityCase& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        Sim().SetIdentity(c.identity);
        ASSERT_TRUE(app.CheckforSerialLens(1, "\\\\.\\COM1"));
        EXPECT_EQ(Count("050600"), c.readsProgram ? 1 : 0);
        // The rows run on one application object. The last row expects an empty name and zeros
        // after rows that filled these fields, so each identification has to reset them before it
        // reads.
        EXPECT_EQ(LXLoadNarrow(app.m_lensName), c.lensName);
        EXPECT_DOUBLE_EQ(app.m_lensMinF, c.minF);
        EXPECT_DOUBLE_EQ(app.m_lensMaxF, c.maxF);
        EXPECT_DOUBLE_EQ(app.m_lensFocal, c.focal);
        EXPECT_EQ(LXField(app.m_irisMin), 0);
        EXPECT_EQ(LXField(app.m_irisMax), c.irisMax);
        EXPECT_EQ(LXField(app.m_lensMinFIndex), 50) << "the f-number indices are left as the reset set them";
    }
}

struct ProgramCase {
    const char* name;
    std::vector<std::string> texts;  // the stored blocks
    // 511 in one row is a single digit short of the 512 the reader needs.
    int programChars;                // -1: the whole reply
    bool read;                       // the reader accepts the program
    const char* shutterName;
    const char* minFText;
    double minF;
    int minFIndex;
};

TEST_F(SerialLens, ProgramReaderRows)
{
    LXClockSpeed replies(kLXReplySpeed);
    LXApp& app = wxGetApp();
    // Returns a changed copy of the default texts, so one row's block does not leak into another.
    auto with = [](std::size_t block, const std::string& text) {
        std::vector<std::string> t = kDefaultTexts;
        t[block] = text;
        return t;
    };
    // A refused program must leave the fields untouched, so those rows expect the values set
    // before the call. In the "F2.8" row the text is taken, but the unmatched f-number becomes 0
    // and the index stays at 7. The zero-byte text needs its length given, or the string would end
    // at "Co".
    const ProgramCase cases[] = {
        {"the default program", kDefaultTexts, -1, true, "Copal-0 AutoStop", "f2.8", 2.8, 30},
        {"no magic", with(15, "ZPAX"), -1, false, "old name", "old", 1.5, 7},
        {"an unprogrammed shutter", std::vector<std::string>(16, ""), -1, false, "old name", "old", 1.5, 7},
        {"a reply under 512 data characters", kDefaultTexts, 511, false, "old name", "old", 1.5, 7},
        {"an upper-case F does not match the list", with(5, "0D11F2.8"), -1, true, "Copal-0 AutoStop", "F2.8", 0, 7},
        {"a Windows-1252 byte in a name", with(0, "Caf\xE9"), -1, true, "Caf\xC3\xA9 AutoStop", "f2.8", 2.8, 30},
        {"a zero byte ends a text", with(0, std::string("Co\0pal", 6)), -1, true, "Co AutoStop", "f2.8", 2.8, 30},
    };
    auto port = SerialDevice::Open(1);
    for (const ProgramCase& c : cases) {
        SCOPED_TRACE(c.name);
        Sim().SetProgram(ProgramOf(c.texts));
        LXLensFaults f;
        f.programChars = c.programChars;
        Sim().SetFaults(f);
        // The reader is called directly, without the reset that an identification makes, so each
        // row sets its own starting values.
        LXStoreNarrow(app.m_shutterName, "old name");
        LXStoreNarrow(app.m_lensMinFText, "old");
        app.m_lensMinF = 1.5;
        app.m_lensMinFIndex = 7;
        // The search starts where the log ended before this call; otherwise an earlier row's
        // message would be found again.
        const std::size_t logBefore = HardwareLog().size();
        EXPECT_EQ(app.ReadShutterProgram(*port), c.read);
        EXPECT_EQ(LXLoadNarrow(app.m_shutterName), wxString::FromUTF8(c.shutterName));
        EXPECT_EQ(LXLoadNarrow(app.m_lensMinFText), c.minFText);
        EXPECT_DOUBLE_EQ(app.m_lensMinF, c.minF);
        EXPECT_EQ(LXField(app.m_lensMinFIndex), c.minFIndex);
        const bool unprogrammed = HardwareLog().find("Unprogrammed shutter\n", logBefore) != std::string::npos;
        EXPECT_EQ(unprogrammed, !c.read);
    }
}

TEST_F(SerialLens, CountersBeyondAShortReplyAreNotRead)
{
    LXClockSpeed replies(kLXReplySpeed);
    LXApp& app = wxGetApp();
    for (int i = 0; i < 14; ++i)
        Sim().SetCounter(i, 1u << i);
    LXLensFaults f;
    // That is 90 digits. The fourth counter has 10 of its 16, enough for its six value digits, yet
    // it must be skipped because the field is incomplete.
    f.counterChars = 32 + 16 * 3 + 10;  // three whole counters and part of a fourth
    // Limits the fault to the counter command, so the identity and program replies are not
    // shortened.
    f.onlyCommand = "050700";
    Sim().SetFaults(f);
    app.m_shutterCom = -1;
    auto port = SerialDevice::Open(1);
    app.IdentifySerialShutter(2, *port);
    // The number stored is the one passed in, 2, although the open port is COM 1.
    EXPECT_EQ(app.m_shutterCom, 2);
    EXPECT_EQ(LXField(app.shutterCount), 1 + 2 + 4);
    const std::string log = HardwareLog();
    EXPECT_NE(log.find(" 2 0000040000000000 000004            4            7"), std::string::npos) << log;
    EXPECT_EQ(log.find(" 3 000008"), std::string::npos) << "the cut counter is not read";
}

TEST(ShutterReplyText, ParsedAsTheProtocolSays)
{
    // okAt and errAt are the positions of "5:" and "Err", with -1 for absent. The zero-byte row
    // has an "Err" behind the zero that must not be found; its length of 11 keeps that part in the
    // string.
    struct Case {
        const char* name;
        std::string raw;
        const char* text;
        int okAt, errAt;
        const char* data;
    } cases[] = {
        {"a reply line", "5: 0102\r", "5: 0102", 0, -1, "0102"},
        {"failure", "Err\r", "Err", -1, 0, ""},
        {"\"5:\" at the very end has no data", "xx5:\r", "xx5:", 2, -1, ""},
        {"a single character is kept", "5", "5", -1, -1, ""},
        {"text after a zero byte is gone", std::string("5: AB\0Err\r\n", 11), "5: AB", 0, -1, "AB"},
        {"nothing", "", "", -1, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LXShutterReply r = LXParseShutterReply(c.raw, 1);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.okAt, c.okAt);
        EXPECT_EQ(r.errAt, c.errAt);
        EXPECT_EQ(r.Data(), c.data);
    }
}

TEST(ShutterProgramText, DecodingRows)
{
    // k and n count bytes, not digits: k = 1 and n = 2 skip the first pair and decode "4243" to
    // "BC". An odd digit at the end forms no pair and is dropped, so "414" gives "A".
    struct Case {
        const char* name;
        std::string data;
        std::size_t k, n;
        bool highAsBlank;
        const char* text;  // UTF-8
    } cases[] = {
        {"hexadecimal pairs", "41424344", 0, 4, false, "ABCD"},
        {"from byte 1", "41424344", 1, 2, false, "BC"},
        {"0xFF ends the text", "4142FF43", 0, 4, false, "AB"},
        {"a pair that is not hexadecimal ends the text", "4142ZZ43", 0, 4, false, "AB"},
        {"lower-case digits are hexadecimal too", "6a6b", 0, 2, false, "jk"},
        {"never past the data's end", "414", 0, 4, false, "A"},
        {"0x80 and above are Windows-1252", "80E9", 0, 2, false, "\xE2\x82\xAC\xC3\xA9"},
        {"or blanks", "41E942", 0, 3, true, "A B"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LXDecodeProgramText(c.data, c.k, c.n, c.highAsBlank), wxString::FromUTF8(c.text)) << c.name;
}

}  // namespace
