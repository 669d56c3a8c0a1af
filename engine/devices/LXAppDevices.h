#pragma once
// Device state of the application object: the serial shutter and its protocol, the speed and
// f-number tables, the wheel table, the panel, trigger and laser slots, the USB-SPI bridges, and
// the start-up device detection.
//
// LXApp derives from this class, so every member is reached as wxGetApp().m_name. Every member
// function runs on the GUI thread (the detection thread uses ports of its own and hands its
// result over), blocks it for its device waits, and takes no lock.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "engine/devices/LXShutterProgram.h"
#include "engine/devices/SerialPort.h"
#include "engine/nshot/NShotRecords.h"

class MCP2210v1;
class LXLensPtyHost;
class LXPtyPair;
class FilterWheel;

// The command that the panel loading and the viewing lights build for the bridge driver: one
// slot per panel that takes part, in panel order. The first 12 bytes also carry the bridge list
// of the switch-on and switch-off calls.
struct PanelCommandBlock {
    std::uint8_t bridge[12];
    std::uint8_t groups[12];
    std::uint8_t mask0[12];
    std::uint8_t mask1[12];
    std::uint8_t mask2[12];
    std::uint8_t mask3[12];
    std::uint8_t durationHigh[12];
    std::uint8_t durationLow[12];
    std::uint8_t levels[12][32];
};
static_assert(sizeof(PanelCommandBlock) == 480);

class LXAppDevices {
public:
    LXAppDevices();
    ~LXAppDevices();

    // ---- Start-up ---------------------------------------------------------------------------
    // Fills the speed table and the f-number list, clears the serial shutter and wheel tables
    // (COM numbers -1, no port) and resets the shutter block. Empties err; always true.
    bool InitShutterTables(wxString& err);
    bool ResetDeviceTables(wxString& err);
    // Finds, opens and classifies the USB-SPI bridges (panels sorted by product string, lasers,
    // the trigger) and writes the report to the hardware log. Empties err (a failed scan never
    // stops the start-up). 0, or the driver's result code of its Open.
    int ScanSpiDevices(wxString& err);
    // Ticks the attached light panels (and only those) in every N-shot table held in memory, as
    // the bridge scan leaves them; tables read again from the file take them back here. Nothing
    // changes when the scan found no panel.
    void MarkAttachedPanels();

    // When the simulated rig is wanted (platform/LXSimulatedRig.h), puts a simulated lens on its
    // own pseudo-terminal behind a private COM1 link, and two simulated filter wheels behind COM2
    // and COM3; these links then form the whole COM table. Writes one "***" line per device to
    // the hardware log. Real and simulated ports never mix. True when a simulated lens is attached.
    bool AttachSimulatedDevices();
    // The simulated rig's colour calibration for each back model the switches attach
    // (platform/LXSimBandCalibration.h), written into the colour-calibration folder where no file
    // of its name is: a file of that name is the user's and stays as it is.
    void WriteSimulatedRigCalibrations();
    // Removes the simulated lens, its link and folder (also done by the destructor).
    void DetachSimulatedDevices();
    // The simulated lens host, or null.
    LXLensPtyHost* SimulatedLens() const { return m_simulatedLens.get(); }

    // Starts the device detection on its own thread; its result is delivered on the GUI thread,
    // where completion runs (unless the shut-down has begun). Returns the joinable thread.
    std::jthread StartDeviceDetection(std::function<void()> completion);

    // ---- Wheels ------------------------------------------------------------------------------
    // The wheel of slot n of the table, on the lens's open port when it shares its COM number.
    // Throws std::logic_error for a wheel number outside 0..m_wheelCount-1, and
    // SerialDevice::Error when its port cannot be opened.
    FilterWheel GetFilterWheel(int wheel);

    // ---- Lights (GUI thread) ------------------------------------------------------------------
    // Each returns -1 when nothing could be done (no driver, no device of the kind, an unusable
    // argument), else ReportDeviceResult's value: 0 or the driver's result code, already shown
    // in the "MPC2210 Error Message" box.
    // Loads the run's shot (runState.shotIndex of the capture session) of the table into the
    // panels that take part (levels, masks, duration), without switching on. With a guard (the
    // N-shot runner's shots), a panel lit for at least the shot's exposure (which is meant to
    // light all of it) is held: PanelsOn switches it on until it is switched off, since the
    // exposure starts after the lights by however long its release takes on a busy machine, and
    // a panel timing itself from its switch-on would go dark within the exposure. Its duration is
    // then its lead, exposure and guardMs, which the switch-off waits (PanelsOff, DevicesOff) use.
    int PanelsBeg(const NShotTable* table, const NLightSet* sets, int guardMs = 0);
    // Mode 0 timed (the panels PanelsBeg held stay on until switched off), 1 manual (any other
    // mode counts as 0).
    int PanelsOn(const NShotTable* table, int mode);
    // Waits for the panels' ends of exposure (m_panelDurationMs + 200 ms in all) and switches
    // them off. 0 without driver or table.
    int PanelsOff(const NShotTable* table);
    // Switches on the viewing lights of the table (manual).
    int LightsBeg(const NShotTable* table, const NLightSet* sets);
    int LightsOff(const NShotTable* table);
    // Viewing lights of the active table: 0 off, 1 on, 2 toggle (with its refusals); sets the
    // capture bar's lamp.
    int ViewingLights(int mode);
    // Lights one N-light combination on one panel (0 for a null set or a name without '+').
    int ComboOn(int panel, const NLightSet* set);
    int TiggerOn(int ms);
    int TiggerOff(int ms);
    // Waits for the trigger and the panels together, always duration + 200 ms.
    int DevicesOff(const NShotTable* table, int ms);
    // Mode 0 all lasers off, 1 the current step, 2 the next step, 3 the current step.
    int PanelGpioStep(int mode);
    // Shows the message of a result code (when showBox) and replaces tag with its first line.
    // Returns the code's absolute value.
    int ReportDeviceResult(int code, wxString& tag, bool showBox);
    // Number of 8-channel groups of panel p: the digit at position 17 of its product string (1-4),
    // else 1.
    int GetPanelGroupCount(int panel) const;
    // Group and mask of a band name among panel p's channel rows of the table ("none": nothing).
    // False when the name lights nothing.
    static bool FindPanelChannel(const NShotTable& table, int panel, const std::string& name, int& group, int& mask);

    // ---- Speed table ------------------------------------------------------------------------
    // Milliseconds of a speed code (tenths of a step of m_speedMs), at least 16.
    std::uint32_t ShutterSpeedMs(std::uint32_t code) const;

    // ---- Probe, identification and the kept port --------------------------------------------
    // Resets the shutter block, opens deviceName ("\\.\COMn") on a port of its own, probes
    // ("050540": one exchange, up to five more while neither "5:" nor "Err" comes) and, when a
    // reply has "5:" without "Err", identifies the device. Logs to the hardware log. True only
    // when the identification ran. Closes its port.
    bool CheckforSerialLens(int comNumber, const wxString& deviceName);
    // Records comNumber in m_shutterCom and reads the identity ("050580"), the counters
    // ("050700"; their total goes to shutterCount) and, unless the identity named a known lens,
    // the stored program ("050600"). Leaves the port open.
    void IdentifySerialShutter(int comNumber, wxIOBase& port);
    // Reads the stored program into the shutter and lens fields. False, with no field changed,
    // when the reply has no "5:", fewer than 512 data characters, or no "ZPAS" magic.
    bool ReadShutterProgram(wxIOBase& port);
    // Recognises a lens from the identity data ("APO-DIGITAR" and "<f-number>/<focal>"). Zeroes
    // the f-numbers, focal length and iris range first; true when it recognised a name.
    bool ReadLensName(const std::string& data);

    // Opens COM m_shutterCom and keeps it in m_shutterPort (nothing when m_shutterCom < 0), after
    // releasing a port it still held. Throws SerialDevice::Error when the open fails (no port is
    // kept then). Forgets the
    // last aperture and time sent, sends mode 1 ("080000"), and when a trigger box is counted,
    // switches it off with the "Shutter/Trigger Error" message.
    void OpenSerialShutter();
    // Sends mode 1 and releases the kept port (when m_shutterCom >= 0); m_shutterCom is kept.
    void CloseSerialShutter();
    // Opens the port of a device for the serial terminal: role 0 the shutter, 1 wheel
    // `wheel`. Role 2 (a light panel) has a USB-SPI bridge, not a COM port: null. Null when the
    // device has no COM number or the open fails; the caller owns the port.
    std::unique_ptr<wxSerialPort> OpenDevicePort(int role, int panel, int wheel);
    // Empties the identity fields and brings the speed code into 10..120.
    void ResetShutterState();

    // ---- Programming ------------------------------------------------------------------------
    // Lets the user choose a program file ("Select shutter/lens file"), opens deviceName, probes
    // and writes the 16 blocks. 0 programmed, 1 no file chosen, unreadable, or holding a line
    // that is not a block address "0406X0" (refused before the port opens), 2 the port cannot
    // be opened, 3 no valid handle, 4 no answer to two probes, 5 a block could not be written
    // (the run stops there).
    int ProgramShutter(const wxString& deviceName);
    // Reads a program file's lines "address,text" over the default blocks (at most 16 lines;
    // texts cut to 16 characters). False when the file cannot be read or a line's address is not
    // a block address; refused then holds that line.
    static bool ReadShutterProgramFile(const wxString& path, LXShutterBlocks& blocks, std::string& refused);

    // ---- Shot commands (LXFrame forwards its commands of the same names here) ---------------
    // All do nothing while a trigger box is counted (m_triggerCount >= 1). Without a port they
    // return false. "A reply came" means a whole line was read within 1000 ms.
    // Aperture position p ("02%02X00" with p + 1); unless forced, the position last sent is not
    // sent again (true). True when a reply came.
    bool SetSerialAperture(std::int16_t position, bool force);
    // Fires for a time (a speed code with isCode, else ms; at least 16, at most 65535 ms):
    // "07%04X"; no reply is read. True when sent.
    bool FireSerialShutter(std::uint32_t time, bool isCode);
    // Mode 0 sends "080001", any other "080000". True when a reply came.
    bool SetSerialShutterMode(int mode);
    // Arms with the speed code c ("0A%02X00" with c + 1 in 1..111, or "0A0000" while the shutter
    // is held open outside N-shot tables). Nothing when armed already or without a port (true).
    bool ArmSerialShutter(std::uint32_t speedCode);
    // Sets the time ("0B%04X", or "0B0000" for a held-open shutter given a speed code); the same
    // non-zero command is not sent twice in a row (true). Records the time in m_serialShutterTime.
    bool SetSerialShutterTime(std::uint32_t time, bool isCode);
    // When armed: clears the flag and sends ESC three times, reading after each. True unless
    // there is no port.
    bool DisarmSerialShutter();

    // ---- Serial shutter -----------------------------------------------------------------------
    std::int32_t m_shutterCom = -1;               // COM number, -1: none
    std::unique_ptr<wxSerialPort> m_shutterPort;  // the kept port; a wheel on it borrows it
    std::uint8_t m_holdShutterOpen = 0;           // the capture bar's shutter-open toggle
    static constexpr std::int32_t kNoAperture = INT32_MIN;
    std::int32_t m_lastAperture = kNoAperture;    // aperture position last sent
    std::string m_lastShutterTime;                // time command last sent ("": none)

    // ---- Speed table and f-number list --------------------------------------------------------
    std::int32_t m_speedMs[kLXSpeedSteps] = {};
    char m_speedLabels[kLXSpeedSteps][6] = {};
    wxArrayString m_fNumbers;

    // ---- Wheel table (slots 0-3; detection installs at most three wheels) ----------------------
    std::int32_t m_wheelCount = 0;
    std::int32_t m_wheelComs[5] = {-1, -1, -1, -1, -1};
    wxString m_wheelSerials[4];
    wxString m_wheelProducts[4];
    std::int16_t m_wheelPositions[4] = {};
    std::int32_t m_currentWheel = 0;
    std::uint8_t m_wheelsHomeNext = 0;
    // Set when a home or turn failed or timed out after its pulse: the wheel may stand anywhere,
    // and its next positioning homes it first.
    std::uint8_t m_wheelPositionUnknown[4] = {};

    std::int32_t m_panelCount = 0;
    // The light panel the N-shot table editor showed when it was last closed with OK (not stored).
    std::int32_t m_selectedPanel = 0;
    // The USB-SPI bridge driver (owned); null until the bridges are scanned.
    MCP2210v1* m_spiBridge = nullptr;

    // The USB-SPI device table: up to 12 light panels, the trigger and two lasers, each slot
    // with its bridge index (-1: none) and its USB product and manufacturer strings.
    static constexpr int kPanelSlots = 12;
    bool m_spiBridgesOpen = false;
    bool m_panelsPresent = false;
    int m_panelBridges[kPanelSlots] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    wxString m_panelNames[kPanelSlots];
    wxString m_panelMakers[kPanelSlots];
    int m_triggerCount = 0;
    int m_triggerBridge = -1;
    wxString m_triggerName;
    wxString m_triggerMaker;
    int m_laserCount = 0;
    int m_laserBridges[2] = {-1, -1};
    wxString m_laserNames[2];
    wxString m_laserMakers[2];
    // The GPIO value of each laser in each of the four laser steps.
    std::int16_t m_laserGpioPatterns[2][4] = {};
    int m_panelMaxLevels[kPanelSlots] = {63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};

    // ---- Light state ----------------------------------------------------------------------------
    PanelCommandBlock m_panelCommand{};
    int m_panelDurationMs = 0;            // the longest panel exposure of the last PanelsBeg
    // The bridges of the panels the last PanelsBeg held (lit until switched off), and how many.
    std::uint8_t m_heldBridges[kPanelSlots] = {};
    int m_heldCount = 0;
    std::int16_t m_laserGpioStep = 0;     // 0-3
    std::uint32_t m_triggerOnTick = 0;
    std::uint32_t m_triggerOffTick = 0;
    std::uint32_t m_panelsOnTick = 0;
    std::uint32_t m_panelsOffTick = 0;

    // ---- Viewing light (GUI thread only) -------------------------------------------------------
    // The viewing light is wanted between captures (the capture bar's lamp shows it).
    std::uint8_t m_viewingLightOn = 0;

private:
    // Points the driver's log at the current diagnostics log, as its option says.
    void PointBridgeLog();
    // Ticks of a duration in seconds, limited to 16 bits with a "***" hardware-log line.
    std::uint16_t DurationTicks(double seconds, const char* what);
    // Bridge list of the panels that take part in the table, written to m_panelCommand.bridge.
    int TakingPart(const NShotTable& table);
    // Sets the capture bar's lamp from m_viewingLightOn.
    void ShowLampState();

    // The shared steps of the shot commands: the trigger check, then the port check; sets 9600
    // baud and waits pauseMs. Null when the command is not to be sent.
    wxSerialPort* ShotPort(double pauseMs);
    // A time command: head and the time in ms as four hexadecimal digits, at least 16 and at most
    // 0xFFFF; with warn, a longer time writes a "***" line to the hardware log.
    std::string TimeCommand(const char* head, std::uint32_t ms, bool warn);

    std::unique_ptr<LXLensPtyHost> m_simulatedLens;
    std::vector<std::unique_ptr<LXPtyPair>> m_simulatedWheelPorts;
    std::string m_simulatedFolder;
};
