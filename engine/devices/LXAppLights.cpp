// The application object's light methods: the bridge scan, the panel command, the viewing
// lights, N-light tests, the trigger pulse, the laser steps and the result messages.

#include <algorithm>
#include <cstring>
#include <vector>

#include <wx/log.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXLogs.h"
#include "engine/app/LXMainWindow.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/devices/LXAppDevices.h"
#include "engine/devices/MCP2210v1.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXUserDialogs.h"
#include "ground/platform/LXFieldText.h"

namespace {

// Turns seconds into the ticks the lights and the trigger count. At this rate a 16-bit counter
// runs out at 65535 / 210.748 = 310.96 s, the figure written out in DurationTicks' log message, so
// the two have to change together.
constexpr double kTicksPerSecond = 210.7481559536354;

// Reads at most 64 units and stops at the first zero, so the caller must pass an array of 64 units
// or a text that ends sooner.
wxString FromUtf16(const char16_t* text)
{
    wxString out;
    for (std::size_t i = 0; i < 64 && text[i] != 0; ++i) {
        char32_t c = text[i];
        // A high unit followed by a low one makes one character beyond 0xFFFF: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The test of i + 1 keeps the look-ahead inside
        // the 64 units, and a half without its partner is passed on as it stands.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < 64 && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        out += wxUniChar(static_cast<wxUint32>(c));
    }
    return out;
}

// A fixed text field of a record, up to its first zero byte.
int ClampLevel(double value, int maximum)
{
    // Adding 0.5 before the cut rounds positive values to the nearest step: 25.2 gives 25, 25.5
    // gives 26. Negative results end at 0 and too large ones at maximum, so the level fits the
    // byte it is later stored in.
    const int level = static_cast<int>(value + 0.5);
    return std::clamp(level, 0, maximum);
}

// The slot's channels of group g given by the bits of mask take the level.
void SetChannels(PanelCommandBlock& block, int slot, int group, int mask, int level)
{
    // The group picks the mask array and must be 0 to 3; callers check this first, since there is
    // no test here. The mask is or-ed in, so several calls for one slot add up their channels, and
    // a channel named twice keeps the level of the last call. With group 2 and mask 0x05, levels
    // 16 and 18 are set.
    std::uint8_t* masks[4] = {block.mask0, block.mask1, block.mask2, block.mask3};
    masks[group][slot] = static_cast<std::uint8_t>(masks[group][slot] | (mask & 0xFF));
    for (int b = 0; b < 8; ++b)
        if ((mask >> b & 1) != 0)
            block.levels[slot][8 * group + b] = static_cast<std::uint8_t>(level);
}

// Has to run before a slot is filled, because SetChannels only adds bits. A slot may still hold
// the values of a panel that was not checked and therefore did not move the slot index on.
void ClearSlot(PanelCommandBlock& block, int slot)
{
    block.bridge[slot] = 0;
    block.groups[slot] = 0;
    block.mask0[slot] = block.mask1[slot] = block.mask2[slot] = block.mask3[slot] = 0;
    block.durationHigh[slot] = block.durationLow[slot] = 0;
    std::memset(block.levels[slot], 0, sizeof block.levels[slot]);
}

// One row for a device result: the code as a positive number and the two lines of text shown for
// it. ReportDeviceResult adds the line ends.
struct ResultText {
    int code;
    const char* first;
    const char* second;
};

// Searched from the top by ReportDeviceResult, with the sign of the code removed. A code without a
// row is shown as "Unknown" and "N/A", so a new device code works without an entry but tells the
// user nothing.
constexpr ResultText kResultTexts[] = {
    {2, "Device is busy", "N/A"},
    {3, "Wrong password entered", "N/A"},
    {4, "NVRAM locked", "N/A"},
    {8, "SPI transfer in progress", "N/A"},
    {9, "SPI Bus not available", "N/A"},
    {10, "Cannot open LXSpiBus", "N/A"},
    {11, "No panels found", "N/A"},
    {12, "More then 20 panels", "N/A"},
    {13, "Echo error", "N/A"},
    {14, "Echo error - E0", "N/A"},
    {15, "Echo error - D0", "N/A"},
    {16, "Echo error - 80", "N/A"},
    {17, "Echo error - B0", "N/A"},
    {18, "Echo error - C0", "N/A"},
    {100, "UsbSpi->Settings->GetConnectionStatus () is false", ""},
    {101, "Board not connected", "Check connection and device enumeration"},
    {106, "Writing to the device failed", "Ensure DLL was initialized properly"},
    {107, "Reading the device failed", "Ensure DLL was initialized properly"},
    {201, "Invalid parameter given (1st)", "1st parameter was invalid, verify parameters"},
    {202, "Invalid parameter given (2nd)", "2nd parameter was invalid, verify parameters"},
    {203, "Invalid parameter given (3rd)", "3rd parameter was invalid, verify parameters"},
    {204, "Invalid parameter given (4th)", "4th parameter was invalid, verify parameters"},
    {205, "Invalid parameter given (5th)", "5th parameter was invalid, verify parameters"},
    {206, "Invalid parameter given (6th)", "6th parameter was invalid, verify parameters"},
    {207, "Invalid parameter given (7th)", "7th parameter was invalid, verify parameters"},
    {208, "Invalid parameter given (8th)", "8th parameter was invalid, verify parameters"},
    {209, "Invalid parameter given (9th)", "9th parameter was invalid, verify parameters"},
    {300, "USB transfer in progress", "N/A"},
    {301, "Invalid USB power configuration found", "Re-configure device with a valid USB power config"},
    {501, "Chip access is password protected", "You must enter access password to access settings"},
    {502, "Chip NVRAM is permanently locked", "No modifications can be made to NVRAM"},
    {503, "Password attempt failed, <5 tries remain",
     "Password failed, password mechanism still open for additional attempts."},
    {504, "Password attempt failed, ?5 tries",
     "Password mechanism is now temporarily blocked.\n"
     "Must power-cycle the device to unlock for further attempts at accessing the device."},
    {601, "EEPROM write failed", "N/A"},
    {602, "EEPROM read failed", "N/A"},
};

// The USB descriptor string of one bridge (ordinal 24 or 26 of the library).
wxString GetDescriptorString(LXMcp2210Library& library, LXMcp2210Handle handle, bool product)
{
    // The zeroed buffer has the 64 units that FromUtf16 may read. A non-zero result becomes an
    // exception carrying the code, so an empty string returned from here means that the descriptor
    // itself is empty.
    char16_t buffer[64] = {};
    const int r = product ? library.Product(handle, buffer) : library.Manufacturer(handle, buffer);
    if (r != 0)
        throw Zephra::MCP2210::Exception(std::string("getting ") + (product ? "product" : "manufacturer") +
                                             " from USB descriptor",
                                         r);
    // Ends the text even if the library filled all 64 units.
    buffer[63] = 0;
    return FromUtf16(buffer);
}

// Turns a failed read into a logged warning and an empty string, so that one unreadable bridge
// does not stop the scan. ScanSpiDevices skips a bridge with an empty product name, but keeps one
// whose maker alone is empty.
wxString ReadDescriptorOrEmpty(LXApp& app, LXMcp2210Handle handle, bool product)
{
    try {
        return GetDescriptorString(LXMcp2210Active(), handle, product);
    } catch (const Zephra::MCP2210::Exception& e) {
        const wxString text = wxString::FromUTF8(e.what());
        wxLogWarning("Scanning connected devices failed due to %s", text);
        app.WriteHardwareLog(text + "\n");
        return wxString();
    }
}

}  // namespace

// The group count is the 18th character of the panel's product name, a digit from 1 to 4: a '3'
// there gives 3. A shorter name, another character or a panel number out of range counts as one
// group.
int LXAppDevices::GetPanelGroupCount(int panel) const
{
    if (panel < 0 || panel >= kPanelSlots)
        return 1;
    const wxString& name = m_panelNames[panel];
    if (name.length() <= 17)
        return 1;
    const wxUniChar c = name[17];
    return c >= '1' && c <= '4' ? static_cast<int>(c.GetValue() - '0') : 1;
}

// Looks up a colour by name among the panel's channel rows and gives its group (0 to 3) and its
// bit mask. On false, group and mask are both 0 and the caller sets no channel. The name "none" in
// any letter case means no light, while the rows themselves are compared exactly.
bool LXAppDevices::FindPanelChannel(const NShotTable& table, int panel, const std::string& name, int& group, int& mask)
{
    group = 0;
    mask = 0;
    if (panel < 0 || panel >= kNShotPanels || wxString::FromUTF8(name).IsSameAs("none", false))
        return false;
    for (const NChannelRow& row : table.channel[panel]) {
        if (LXFieldText(row.name, sizeof row.name) != name)
            continue;
        // The first row with the right name decides: if its group or mask is unusable the search
        // ends here, and a later row of the same name is not tried.
        if (row.byteIndex < 0 || row.byteIndex > 3 || row.bitMask <= 0)
            return false;
        group = row.byteIndex;
        mask = row.bitMask & 0xFF;
        return true;
    }
    return false;
}

// Called ahead of bridge commands so that the bridge writes to the current log. Path and switch
// are worked out afresh each time, so a change of base folder, edition or log setting takes effect
// with the next such command.
void LXAppDevices::PointBridgeLog()
{
    // This cast, used throughout the class, holds only because the object is in fact the LXApp
    // itself. An LXAppDevices created on its own must not run these methods.
    LXApp& app = static_cast<LXApp&>(*this);
    if (m_spiBridge == nullptr)
        return;
    wxString path;
    BuildTolmLogPath(path, app.m_baseFolder, app.m_edition);
    m_spiBridge->m_logPath = path;
    m_spiBridge->m_logEnabled = app.TolmLogOn();
}

// Rounds seconds to whole ticks: 2 s is 421.496 + 0.5, cut to 421. PanelsBeg sends that as high
// byte 1 and low byte 165. The text in what names the exposure in the log line written when the
// time is cut.
std::uint16_t LXAppDevices::DurationTicks(double seconds, const char* what)
{
    const double ticks = seconds * kTicksPerSecond + 0.5;
    // Written as a negated comparison so that a NaN also ends here and gives 0, instead of
    // reaching the integer conversion below.
    if (!(ticks >= 0))
        return 0;
    if (ticks > 65535.0) {
        // The device counts 16 bits: a longer exposure is cut to the longest it can time.
        static_cast<LXApp&>(*this).WriteHardwareLog(
            wxString::Format("*** %s: %.2f s is longer than the lights can time; limited to 310.96 s\n", what, seconds));
        return 0xFFFF;
    }
    return static_cast<std::uint16_t>(static_cast<int>(ticks));
}

// Fills m_panelCommand.bridge, from the front and without gaps, with the bridges of the checked
// panels and returns how many there are. Bridges 4, 2 and 7 with the second panel unchecked give
// 4, 7 and a count of 2. This replaces the list PanelsBeg left there, so the result is valid only
// until the next method that uses the block.
int LXAppDevices::TakingPart(const NShotTable& table)
{
    std::memset(m_panelCommand.bridge, 0, sizeof m_panelCommand.bridge);
    int n = 0;
    for (int p = 0; p < m_panelCount && p < kPanelSlots; ++p)
        if (table.panelChecked[p] != 0 && m_panelBridges[p] >= 0)
            m_panelCommand.bridge[n++] = static_cast<std::uint8_t>(m_panelBridges[p]);
    return n;
}

// Gives back the code without its sign, so that -11 and 11 both report "No panels found" and
// return 11. The tag goes in as the name of the step and, on an error, comes out as the first line
// of the message; on success it is unchanged. A caller that wants to log the step name must keep
// its own copy.
int LXAppDevices::ReportDeviceResult(int code, wxString& tag, bool showBox)
{
    const int value = code < 0 ? -code : code;
    if (value == 0)
        return 0;
    wxString first = "Unknown";
    wxString second = "N/A";
    for (const ResultText& r : kResultTexts)
        if (r.code == value) {
            first = r.first;
            second = r.second;
            break;
        }
    first += "\n";
    second += "\n";
    tag += "\n";
    const wxString text = wxString::Format("ERROR: %s%s%s", first, second, tag);
    if (showBox)
        LXMessageBox(text, "MPC2210 Error Message", wxOK | wxCENTRE);
    // Has to follow the building of text, which still needs the step name held in tag.
    tag = first;
    return value;
}

// Finds the attached devices by the words in their product names and builds the trigger, laser and
// panel lists the other methods work from. Returns 0 also when detection is switched off or
// nothing was recognised, and the bridge's own code when opening fails. After a failure
// m_spiBridge is null, which the other methods test before sending.
int LXAppDevices::ScanSpiDevices(wxString& err)
{
    LXApp& app = static_cast<LXApp&>(*this);
    // The old bridge object goes before a new one is opened, and the counts are cleared before the
    // early returns below. A scan that is switched off or fails thus leaves no devices of the
    // previous scan in use.
    delete m_spiBridge;
    m_spiBridge = nullptr;
    err.clear();
    m_spiBridgesOpen = false;
    m_panelsPresent = false;
    m_panelCount = 0;
    m_triggerCount = 0;
    m_laserCount = 0;

    app.WriteHardwareLog("*** SCANNING PARAMETERS ***\n");
    app.WriteHardwareLog(wxString::Format("Find ports=%1d\n", app.m_detectDevices != 0 ? 1 : 0));
    if (app.m_detectDevices == 0)
        return 0;
    app.WriteHardwareLog("\n*** SCANNING MCP2210 DEVICES ***\n");

    m_spiBridge = new MCP2210v1();
    const int code = m_spiBridge->Open(app.spiBitRate);
    wxString tag = "SetupSPIbus\n";
    // The box is suppressed here. The log line that follows shows "SetupSPIbus" after success, or
    // the first line of the error text after a failure, since the call rewrites tag.
    ReportDeviceResult(code, tag, false);
    app.WriteHardwareLog(tag);
    app.WriteHardwareLog(wxString::Format("MCPOpen baud=%-3d\n", int(app.spiBitRate)));
    if (code != 0) {
        delete m_spiBridge;
        m_spiBridge = nullptr;
        LXDeviceSleepMs(200);
        app.WriteHardwareLog("*** END OF SCANNING MCP2210 DEVICES ***\n\n");
        return code;
    }

    m_spiBridgesOpen = true;
    const int n = m_spiBridge->BridgeCount();
    for (int i = 0; i < n; ++i) {
        const LXMcp2210Handle handle = m_spiBridge->m_handles[static_cast<std::size_t>(i)].Get();
        const wxString product = ReadDescriptorOrEmpty(app, handle, true);
        if (product.empty())
            continue;
        app.WriteHardwareLog(wxString::Format("Descriptor: %2d %2d %-32s\n", i, n, product));
        const wxString maker = ReadDescriptorOrEmpty(app, handle, false);
        // The order of these tests matters: a name with both "Trigger" and "Vantik" in it is taken
        // as the trigger. A product with none of the three words appears in the log but is not
        // used.
        if (product.Contains("Trigger")) {
            // A second trigger box takes over the one trigger slot; the count counts both.
            m_triggerBridge = i;
            m_triggerName = product;
            m_triggerMaker = maker;
            ++m_triggerCount;
        } else if (product.Contains("Laser")) {
            if (m_laserCount >= 2) {
                app.WriteHardwareLog(wxString::Format("*** Laser %s on bridge %d ignored: two lasers are in use\n",
                                                      product, i));
                continue;
            }
            m_laserBridges[m_laserCount] = i;
            m_laserNames[m_laserCount] = product;
            m_laserMakers[m_laserCount] = maker;
            m_laserGpioStep = 0;
            ++m_laserCount;
        } else if (product.Contains("Vantik")) {
            if (m_panelCount >= kPanelSlots) {
                app.WriteHardwareLog(wxString::Format("*** Light panel %s on bridge %d ignored: %d panels are in use\n",
                                                      product, i, kPanelSlots));
                continue;
            }
            m_panelBridges[m_panelCount] = i;
            m_panelNames[m_panelCount] = product;
            m_panelMakers[m_panelCount] = maker;
            // A provisional value. The maximum levels do not travel through the sort below and are
            // set again from the maker texts once the panels have their final order.
            m_panelMaxLevels[m_panelCount] = 63;
            ++m_panelCount;
        }
    }

    app.WriteHardwareLog(wxString::Format("Trigger:    %2d %2d %-32s %-32s\n", m_triggerCount, m_triggerBridge,
                                          m_triggerName, m_triggerMaker));
    for (int k = 0; k < m_laserCount; ++k)
        app.WriteHardwareLog(wxString::Format("Trigger:    %2d %2d %-32s %-32s\n", k, m_laserBridges[k],
                                              m_laserNames[k], m_laserMakers[k]));
    // Puts the laser with the greater name first, so that with different names the order does not
    // depend on which bridge was found first. PanelGpioStep picks the pattern row by this
    // position, so bridge, name and maker must be swapped together.
    if (m_laserCount == 2 && m_laserNames[0].compare(m_laserNames[1]) < 0) {
        std::swap(m_laserBridges[0], m_laserBridges[1]);
        std::swap(m_laserNames[0], m_laserNames[1]);
        std::swap(m_laserMakers[0], m_laserMakers[1]);
    }

    if (m_panelCount > 0) {
        // Each panel becomes one text row: name in columns 0 to 47, maker in 48 to 95, bridge
        // number from 96. Sorting the rows moves the three values together, by name, then maker,
        // then bridge. The numbers compare as text, so among equal panels bridge 10 comes before
        // bridge 2.
        std::vector<wxString> rows;
        for (int p = 0; p < m_panelCount; ++p)
            rows.push_back(wxString::Format("%-48s%-48s%d", m_panelNames[p].Left(48), m_panelMakers[p].Left(48),
                                            m_panelBridges[p]));
        app.WriteHardwareLog(wxString::Format("\nNumber of SPI Panels = %d\n", m_panelCount));
        std::sort(rows.begin(), rows.end(), [](const wxString& a, const wxString& b) { return a.compare(b) < 0; });
        for (int j = 0; j < m_panelCount; ++j) {
            const wxString& row = rows[static_cast<std::size_t>(j)];
            // The cutting positions must match the widths in the format above. Strip takes off the
            // padding, and names or makers longer than 48 characters have been shortened for good.
            m_panelNames[j] = row.Mid(0, 48).Strip(wxString::both);
            m_panelMakers[j] = row.Mid(48, 48).Strip(wxString::both);
            long bridge = -1;
            row.Mid(96).ToLong(&bridge);
            m_panelBridges[j] = static_cast<int>(bridge);
            app.WriteHardwareLog(wxString::Format("Sorted:     %2d %2d %-48s %-48s\n", j, m_panelBridges[j],
                                                  m_panelNames[j], m_panelMakers[j]));
        }
        // Done after the sort so that each maximum belongs to the panel now at that position.
        // ClampLevel uses it both to scale and to limit the levels.
        for (int p = 0; p < m_panelCount; ++p)
            m_panelMaxLevels[p] = m_panelMakers[p].Contains("4CV") ? 127 : 63;
        // Must be set before MarkAttachedPanels, which does nothing while the flag is false.
        m_panelsPresent = true;
        MarkAttachedPanels();
    }

    app.WriteHardwareLog("*** END OF SCANNING MCP2210 DEVICES ***\n\n");
    // Sets the lasers' outputs to zero at the end of a scan. Without a laser the call returns -1,
    // which is of no interest here.
    PanelGpioStep(0);
    return 0;
}

// Checks the attached panels and unchecks the rest in every N-shot table. It runs after each scan
// that finds panels, so a selection made earlier in the tables is replaced.
void LXAppDevices::MarkAttachedPanels()
{
    if (!m_panelsPresent || m_panelCount <= 0)
        return;
    LXApp& app = static_cast<LXApp&>(*this);
    for (NShotTable& table : app.m_nshotTables)
        for (int p = 0; p < kPanelSlots; ++p)
            table.panelChecked[p] = p < m_panelCount ? 1 : 0;
}

// Builds the command block for the current shot and loads it into the panels; PanelsOn lights them
// afterwards. It also leaves m_panelDurationMs and the list of held bridges for PanelsOn,
// PanelsOff and DevicesOff, so it has to come before them. Returns -1 if nothing could be
// prepared, 0 also when no panel takes part, otherwise the device's code.
int LXAppDevices::PanelsBeg(const NShotTable* table, const NLightSet* sets, int guardMs)
{
    if (m_spiBridge == nullptr || m_panelCount == 0 || table == nullptr || sets == nullptr)
        return -1;
    LXApp& app = static_cast<LXApp&>(*this);
    // Block, duration and held list are cleared before the shot number is checked, so a shot
    // outside the table does not leave the times of the previous one behind.
    std::memset(&m_panelCommand, 0, sizeof m_panelCommand);
    m_panelDurationMs = 0;
    m_heldCount = 0;
    const int s = app.CaptureSession().runState.shotIndex;
    if (s < 0 || s >= kNShotShots) {
        app.WriteHardwareLog(wxString::Format("*** Shot %d is not in the N-shot table: no panel loaded\n", s));
        return -1;
    }
    const NShotLighting& light = table->shotLight[s];
    // Counts the filled slots and moves on only for a checked panel. With panels 0, 1 and 2
    // attached and 1 unchecked, panel 2 goes into slot 1. The slot never exceeds p, which keeps
    // the writes inside the block, and leftovers of an unchecked last panel lie beyond the count
    // sent.
    int slot = 0;
    for (int p = 0; p < m_panelCount && p < kPanelSlots; ++p) {
        ClearSlot(m_panelCommand, slot);
        m_panelCommand.groups[slot] = static_cast<std::uint8_t>(GetPanelGroupCount(p));
        const int sel = light.colorSelect[p];
        std::string name;
        if (sel >= 0 && sel < kNShotChannels)
            name = LXFieldText(table->colorChoice[p][sel], sizeof table->colorChoice[p][sel]);
        else
            app.WriteHardwareLog(
                wxString::Format("*** Panel %d: band %d of shot %d is not in its list: the panel is not lit\n", p + 1,
                                 sel, s + 1));
        const double power = light.power[p];
        // A leading '+' marks an N-light set, a mixture of channels kept in sets, with
        // kNLightSetsPerPanel entries in a row for each panel. Other names are looked up as a
        // single channel.
        if (!name.empty() && name[0] == '+') {
            const NLightSet* set = nullptr;
            for (int k = 0; k < kNLightSetsPerPanel; ++k) {
                const NLightSet& candidate = sets[kNLightSetsPerPanel * p + k];
                if (LXFieldText(candidate.name, sizeof candidate.name) == name) {
                    set = &candidate;
                    break;
                }
            }
            if (set == nullptr)
                continue;  // the panel sits this shot out; the next panel reuses the slot
            for (int r = 0; r < kNLightLitRows; ++r) {
                const NChannelRow& row = set->row[r];
                if (set->ratio[r] == 0 || row.bitMask <= 0)
                    continue;
                if (row.byteIndex < 0 || row.byteIndex > 3) {
                    app.WriteHardwareLog(wxString::Format("*** N-light %s row %d: group %d does not exist\n",
                                                          wxString::FromUTF8(name), r, int(row.byteIndex)));
                    continue;
                }
                // Power is a percentage and ratio counts in ten-thousandths of factor: power 50,
                // ratio 8000 and factor 60 give 0.5 * 0.8 * 60 = 24.
                const int level =
                    ClampLevel(power * 0.01 * set->ratio[r] / 10000.0 * set->factor, m_panelMaxLevels[p]);
                SetChannels(m_panelCommand, slot, row.byteIndex, row.bitMask, level);
            }
        } else {
            // For a single colour the power is a percentage of the panel's maximum: 40 on a panel
            // with 63 steps is 25.2, sent as 25.
            const int level = ClampLevel(m_panelMaxLevels[p] / 100.0 * power, m_panelMaxLevels[p]);
            int group = 0, mask = 0;
            if (FindPanelChannel(*table, p, name, group, mask))
                SetChannels(m_panelCommand, slot, group, mask, level);
        }
        double duration = light.duration[p];
        const double exposure = table->speed[s];
        const double delay = table->delay[s];  // a packed field: read by value
        // A panel meant to burn for at least the whole exposure is held: its time is stretched to
        // cover delay, exposure and guard. With duration 1 s, exposure 1 s, delay 0.5 s and
        // guardMs 250 it becomes 1.75 s, sent as 369 ticks. Shorter flashes keep their own time,
        // and guardMs of 0 turns holding off.
        const bool held = guardMs > 0 && duration >= exposure;
        if (held)
            duration = std::max(duration, std::max(0.0, delay) + exposure + guardMs / 1000.0);
        // PanelsOn finds the held panels again by bridge number, not by slot, because it rebuilds
        // the bridge list first.
        if (held && table->panelChecked[p] != 0 && m_panelBridges[p] >= 0)
            m_heldBridges[m_heldCount++] = static_cast<std::uint8_t>(m_panelBridges[p]);
        // The longest time of the shot, which the switching-off methods use for their wait.
        m_panelDurationMs = std::max(m_panelDurationMs, static_cast<int>(duration * 1000));
        const std::uint16_t ticks = DurationTicks(duration, "Panel exposure");
        m_panelCommand.durationHigh[slot] = static_cast<std::uint8_t>(ticks >> 8);
        m_panelCommand.durationLow[slot] = static_cast<std::uint8_t>(ticks & 0xFF);
        m_panelCommand.bridge[slot] = static_cast<std::uint8_t>(m_panelBridges[p]);
        if (table->panelChecked[p] != 0)
            ++slot;
    }
    int code = 0;
    if (slot > 0) {
        PointBridgeLog();
        code = m_spiBridge->PanelsBeg(slot, m_panelCommand.bridge, m_panelCommand.groups, m_panelCommand.mask0,
                                      m_panelCommand.mask1, m_panelCommand.mask2, m_panelCommand.mask3,
                                      m_panelCommand.durationHigh, m_panelCommand.durationLow, m_panelCommand.levels);
    }
    wxString tag = "PanelsBeg";
    return ReportDeviceResult(code, tag, true);
}

// Loads the viewing lights, which have no duration. Unlike PanelsBeg it goes through all shots and
// gathers in one slot every band marked as viewing light for the panel, so colours of different
// shots burn together. Where two of them share a channel, the later shot sets its level.
int LXAppDevices::LightsBeg(const NShotTable* table, const NLightSet* sets)
{
    if (m_spiBridge == nullptr || m_panelCount == 0 || table == nullptr || sets == nullptr)
        return -1;
    LXApp& app = static_cast<LXApp&>(*this);
    std::memset(&m_panelCommand, 0, sizeof m_panelCommand);
    const double viewing = table->viewingPower;
    int slot = 0;
    for (int p = 0; p < m_panelCount && p < kPanelSlots; ++p) {
        ClearSlot(m_panelCommand, slot);
        m_panelCommand.groups[slot] = static_cast<std::uint8_t>(GetPanelGroupCount(p));
        for (int l = 0; l < kNShotShots; ++l) {
            if (table->viewingLight[l][p] == 0)
                continue;
            const int sel = table->shotLight[l].colorSelect[p];
            if (sel < 0 || sel >= kNShotChannels) {
                app.WriteHardwareLog(wxString::Format(
                    "*** Panel %d: band %d of shot %d is not in its list: no viewing light\n", p + 1, sel, l + 1));
                continue;
            }
            const std::string name = LXFieldText(table->colorChoice[p][sel], sizeof table->colorChoice[p][sel]);
            if (!name.empty() && name[0] == '+') {
                for (int k = 0; k < kNLightSetsPerPanel; ++k) {
                    const NLightSet& set = sets[kNLightSetsPerPanel * p + k];
                    if (LXFieldText(set.name, sizeof set.name) != name)
                        continue;
                    for (int r = 0; r < kNLightLitRows; ++r) {
                        const NChannelRow& row = set.row[r];
                        if (set.ratio[r] == 0 || row.bitMask <= 0 || row.byteIndex < 0 || row.byteIndex > 3)
                            continue;
                        // The same scaling as for a shot, with the table's viewing power as the
                        // percentage in place of the shot's power.
                        const int level =
                            ClampLevel(set.ratio[r] / 10000.0 * set.factor * viewing * 0.01, m_panelMaxLevels[p]);
                        SetChannels(m_panelCommand, slot, row.byteIndex, row.bitMask, level);
                    }
                    break;
                }
            } else {
                const int level = ClampLevel(m_panelMaxLevels[p] * viewing * 0.01, m_panelMaxLevels[p]);
                int group = 0, mask = 0;
                if (FindPanelChannel(*table, p, name, group, mask))
                    SetChannels(m_panelCommand, slot, group, mask, level);
            }
        }
        m_panelCommand.bridge[slot] = static_cast<std::uint8_t>(m_panelBridges[p]);
        if (table->panelChecked[p] != 0)
            ++slot;
    }
    int code = 0;
    if (slot > 0) {
        PointBridgeLog();
        code = m_spiBridge->LightsBeg(slot, m_panelCommand.bridge, m_panelCommand.groups, m_panelCommand.mask0,
                                      m_panelCommand.mask1, m_panelCommand.mask2, m_panelCommand.mask3,
                                      m_panelCommand.levels);
    }
    wxString tag = "LightsBeg";
    return ReportDeviceResult(code, tag, true);
}

// Lights the panels loaded by PanelsBeg. Mode 0 splits them into held and timed ones; mode 1 sends
// them all in one call with mode 1. Any other mode is treated as 0.
int LXAppDevices::PanelsOn(const NShotTable* table, int mode)
{
    if (m_spiBridge == nullptr || m_panelCount == 0 || table == nullptr)
        return -1;
    if (mode != 0 && mode != 1)
        mode = 0;
    const int n = TakingPart(*table);
    int code = 0;
    if (n > 0) {
        PointBridgeLog();
        // Held panels go on until switched off, the others timed, in one call each.
        std::uint8_t held[kPanelSlots] = {}, timed[kPanelSlots] = {};
        int heldCount = 0, timedCount = 0;
        for (int k = 0; k < n; ++k) {
            const std::uint8_t bridge = m_panelCommand.bridge[k];
            if (mode == 0 && std::find(m_heldBridges, m_heldBridges + m_heldCount, bridge) != m_heldBridges + m_heldCount)
                held[heldCount++] = bridge;
            else
                timed[timedCount++] = bridge;
        }
        if (heldCount > 0)
            code = m_spiBridge->PanelsOn(heldCount, held, 1);
        // The timed panels start only if the held ones went on without an error; otherwise the
        // first code is the one reported.
        if (timedCount > 0 && code == 0)
            code = m_spiBridge->PanelsOn(timedCount, timed, mode);
        m_panelsOnTick = m_spiBridge->m_panelsOnTick;
    }
    wxString tag = "PanelsOn";
    return ReportDeviceResult(code, tag, true);
}

// Switches off the panels that take part, handing the bridge the longest time worked out by
// PanelsBeg. Having no bridge or table counts as nothing to do and gives 0, where PanelsOn gives
// -1.
int LXAppDevices::PanelsOff(const NShotTable* table)
{
    if (m_spiBridge == nullptr || table == nullptr)
        return 0;
    const int n = TakingPart(*table);
    int code = 0;
    if (n > 0) {
        PointBridgeLog();
        code = m_spiBridge->PanelsOff(n, m_panelCommand.bridge, m_panelDurationMs);
        // The bridge object keeps the tick of the switching; it is copied here so that the
        // difference from m_panelsOnTick can be logged.
        m_panelsOffTick = m_spiBridge->m_panelsOffTick;
        static_cast<LXApp&>(*this).WriteTolmLog(
            wxString::Format("ELAPSED TIME: Panels=>%d\n\n", int(m_panelsOffTick - m_panelsOnTick)));
    }
    wxString tag = "PanelsOff";
    return ReportDeviceResult(code, tag, true);
}

int LXAppDevices::LightsOff(const NShotTable* table)
{
    if (m_spiBridge == nullptr || m_panelCount == 0 || table == nullptr)
        return -1;
    // The viewing and combo lights may burn on any attached panel, whether the table takes it
    // in its shots or not: every attached panel goes off.
    std::memset(m_panelCommand.bridge, 0, sizeof m_panelCommand.bridge);
    int n = 0;
    for (int p = 0; p < m_panelCount && p < kPanelSlots; ++p)
        if (m_panelBridges[p] >= 0)
            m_panelCommand.bridge[n++] = static_cast<std::uint8_t>(m_panelBridges[p]);
    int code = 0;
    if (n > 0)
        code = m_spiBridge->LightsOff(n, m_panelCommand.bridge);
    wxString tag = "LightsOff";
    return ReportDeviceResult(code, tag, true);
}

// Switches off panels and trigger in one call, for shots that use both. The checked panels come
// first in the list and the trigger, if there is one, last.
int LXAppDevices::DevicesOff(const NShotTable* table, int ms)
{
    if (m_spiBridge == nullptr || table == nullptr)
        return 0;
    // One entry more than there are panel slots, so that the trigger still fits behind a full set
    // of panels.
    std::uint8_t list[kPanelSlots + 1] = {};
    const int panels = TakingPart(*table);
    std::memcpy(list, m_panelCommand.bridge, sizeof m_panelCommand.bridge);
    int n = panels;
    if (m_triggerCount != 0 && m_triggerBridge >= 0)
        list[n++] = static_cast<std::uint8_t>(m_triggerBridge);
    int code = 0;
    if (n > 0) {
        PointBridgeLog();
        // The panels time themselves: the wait covers the longest of the shot's panels too, so
        // that a panel lit for longer than the trigger is not left burning.
        code = m_spiBridge->DevicesOff(n, list, m_triggerBridge, panels > 0 ? std::max(ms, m_panelDurationMs) : ms);
        m_triggerOffTick = m_spiBridge->m_triggerOffTick;
        m_panelsOffTick = m_spiBridge->m_panelsOffTick;
        static_cast<LXApp&>(*this).WriteTolmLog(
            wxString::Format("ELAPSED TIME: Trigger=>%d Panels=>%d\n\n", int(m_triggerOffTick - m_triggerOnTick),
                             int(m_panelsOffTick - m_panelsOnTick)));
    }
    wxString tag = "DevicesOff";
    return ReportDeviceResult(code, tag, true);
}

void LXAppDevices::ShowLampState()
{
    LXApp& app = static_cast<LXApp&>(*this);
    if (app.m_frame != nullptr)
        app.m_frame->ShowLampState(m_viewingLightOn != 0);
}

// Mode 0 switches the viewing lights off, mode 1 on, and mode 2 toggles them; another mode returns
// -1. Only mode 2 changes m_viewingLightOn here, while modes 0 and 1 just refresh the lamp display
// from it.
int LXAppDevices::ViewingLights(int mode)
{
    LXApp& app = static_cast<LXApp&>(*this);
    // An active index outside the tables is moved to the nearest valid one, so there is always a
    // table to work with.
    const int index = std::clamp(app.GetActiveNShotIndex(), 0, kNShotTableCount - 1);
    const NShotTable& table = app.m_nshotTables[index];
    int result = -1;
    if (mode == 0) {
        result = LightsOff(&table);
        LXDeviceSleepMs(200);
    } else if (mode == 1) {
        result = LightsBeg(&table, app.m_nlightSets);
    } else if (mode == 2) {
        if (m_panelCount == 0) {
            LXMessageBox("There are no light panels attached", "Lorvex Error Message", wxOK | wxCENTRE);
            return -1;
        }
        int selected = 0;
        for (int l = 0; l < kNShotShots; ++l)
            for (int p = 0; p < m_panelCount && p < kPanelSlots; ++p)
                selected += table.viewingLight[l][p] != 0 ? 1 : 0;
        // The message is for switching on only: lights that already burn can be switched off even
        // after the last selection in the table was removed.
        if (selected == 0 && m_viewingLightOn == 0) {
            LXMessageBox("No viewing lights have been selected\nin the N-shot Table dialog.", "Lorvex Error Message",
                         wxOK | wxCENTRE);
            return -1;
        }
        if (m_viewingLightOn != 0)
            result = LightsOff(&table);
        else
            result = LightsBeg(&table, app.m_nlightSets);
        m_viewingLightOn = m_viewingLightOn != 0 ? 0 : 1;
    } else {
        return -1;
    }
    ShowLampState();
    return result;
}

// Lights one panel with one N-light set as a test, without using the shared command block. A
// missing set or a name without the leading '+' is no error and returns 0; a panel number out of
// range is logged and returns -1.
int LXAppDevices::ComboOn(int panel, const NLightSet* set)
{
    if (m_spiBridge == nullptr || m_panelCount == 0)
        return -1;
    if (set == nullptr || set->name[0] != '+')
        return 0;
    if (panel < 0 || panel >= m_panelCount || panel >= kPanelSlots) {
        static_cast<LXApp&>(*this).WriteHardwareLog(
            wxString::Format("*** N-light test on panel %d: no such panel\n", panel + 1));
        return -1;
    }
    std::uint8_t levels[32] = {};
    std::uint8_t masks[4] = {};
    int counted = 0;
    for (int r = 0; r < kNLightLitRows; ++r) {
        const NChannelRow& row = set->row[r];
        if (set->ratio[r] == 0 || row.bitMask <= 0)
            continue;
        if (row.byteIndex < 0 || row.byteIndex > 3) {
            static_cast<LXApp&>(*this).WriteHardwareLog(
                wxString::Format("*** N-light row %d: group %d does not exist\n", r, int(row.byteIndex)));
            continue;
        }
        // No power percentage enters here, so the set shows at full strength: ratio 8000 and
        // factor 60 give 48.
        levels[r] = static_cast<std::uint8_t>(ClampLevel(set->ratio[r] / 10000.0 * set->factor, m_panelMaxLevels[panel]));
        masks[row.byteIndex] = static_cast<std::uint8_t>(masks[row.byteIndex] | (row.bitMask & 0xFF));
        ++counted;
    }
    int code = 0;
    // With no usable row nothing is sent, and the method returns 0.
    if (counted > 0 && m_panelBridges[panel] >= 0)
        code = m_spiBridge->ComboOn(m_panelBridges[panel], GetPanelGroupCount(panel), masks[0], masks[1], masks[2],
                                    masks[3], levels);
    wxString tag = "ComboOn";
    return ReportDeviceResult(code, tag, true);
}

// Starts a trigger pulse of ms milliseconds. Without a trigger box it returns 0, so a shot can run
// without one.
int LXAppDevices::TiggerOn(int ms)
{
    if (m_spiBridge == nullptr || m_triggerCount == 0)
        return 0;
    if (m_triggerBridge < 0)
        return -1;
    // Refuses a pulse that rounds to no tick at all: 2 ms is 0.42 + 0.5, cut to 0 and returned as
    // -1, while 3 ms gives 1 tick.
    const int ticks = static_cast<int>(ms * (kTicksPerSecond / 1000.0) + 0.5);
    if (ticks <= 0)
        return -1;
    // Converts again through DurationTicks, which cuts the pulse to 16 bits and logs it: 400000 ms
    // would be about 84299 ticks and is sent as 65535.
    const std::uint16_t limited = DurationTicks(ms / 1000.0, "Trigger pulse");
    PointBridgeLog();
    const int code = m_spiBridge->TriggerOn(m_triggerBridge, limited);
    m_triggerOnTick = m_spiBridge->m_triggerOnTick;
    wxString tag = "TiggerOn";
    return ReportDeviceResult(code, tag, true);
}

// Ends the pulse, passing its length on to the bridge, and keeps the tick at which it went off. A
// length of 0 or less means that there is no pulse to end.
int LXAppDevices::TiggerOff(int ms)
{
    if (m_spiBridge == nullptr || m_triggerCount == 0 || m_triggerBridge < 0 || ms <= 0)
        return 0;
    PointBridgeLog();
    const int code = m_spiBridge->TriggerOff(m_triggerBridge, ms);
    m_triggerOffTick = m_spiBridge->m_triggerOffTick;
    wxString tag = "TiggerOff";
    return ReportDeviceResult(code, tag, true);
}

// Writes one pattern value to each laser bridge. Mode 0 writes zeros but keeps the step, so a
// later mode 1 brings back the same pattern; mode 2 moves on first, in the order 0, 1, 2, 3, 0;
// modes 1 and 3 write the current step. Without a laser, or with another mode, it returns -1.
int LXAppDevices::PanelGpioStep(int mode)
{
    if (m_spiBridge == nullptr || m_laserCount == 0 || mode < 0 || mode > 3)
        return -1;
    if (mode == 2)
        m_laserGpioStep = static_cast<std::int16_t>(m_laserGpioStep >= 3 ? 0 : m_laserGpioStep + 1);
    // Keeps the index inside the four steps of a pattern row, whatever value the member holds.
    const int step = std::clamp<int>(m_laserGpioStep, 0, 3);
    std::uint8_t bridges[2] = {};
    std::uint8_t values[2] = {};
    const int n = std::min(m_laserCount, 2);
    for (int k = 0; k < n; ++k) {
        bridges[k] = static_cast<std::uint8_t>(m_laserBridges[k]);
        values[k] = mode == 0 ? 0 : static_cast<std::uint8_t>(m_laserGpioPatterns[k][step] & 0xFF);
    }
    const int code = m_spiBridge->SetGpio(n, bridges, values);
    wxString tag;
    return ReportDeviceResult(code, tag, true);
}
