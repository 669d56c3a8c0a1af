/*
 * Sets up the device tables at start-up, hands out wheels by slot number, and builds or removes
 * the simulated serial rig. The table resets only empty the slots, which later detection and scans
 * fill; GetFilterWheel then works from those slots and the kept shutter port. The simulated rig
 * stands on pseudo-terminals reached through COM links in a temporary folder, so wheel and lens
 * code opens them like other ports. Several methods cast this object to LXApp, so they may run
 * only while the whole application object exists.
 */
#include "engine/devices/LXAppDevices.h"

#include <cstdlib>
#include <stdexcept>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <wx/filename.h>

#include "engine/app/LXApp.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/devices/LXShutterProtocol.h"
#include "engine/devices/FilterWheel.h"
#include "engine/devices/MCP2210v1.h"
#include "ground/platform/LXComPorts.h"
#include "ground/platform/LXLensPtyHost.h"
#include "ground/platform/LXMcp2210Sim.h"
#include "ground/platform/LXSafeWrite.h"
#include "ground/platform/LXSimBandCalibration.h"
#include "ground/platform/LXSimRigLight.h"
#include "ground/platform/LXZpdevSim.h"
#include "ground/platform/LXCp210x.h"
#include "ground/platform/LXSimSwitches.h"
#include "ground/platform/LXSimulatedRig.h"
#include "ground/platform/LXWheelSim.h"

// Defined here because the header only declares the pseudo-terminal types, and their unique_ptr
// members need the complete types.
LXAppDevices::LXAppDevices() = default;

LXAppDevices::~LXAppDevices()
{
    delete m_spiBridge;
    m_spiBridge = nullptr;
    // Closed before the simulated devices go, because the kept port may be open on the simulated
    // lens's terminal. DetachSimulatedDevices does not touch LXApp, whose own part is already
    // destroyed when this destructor runs.
    m_shutterPort.reset();
    DetachSimulatedDevices();
}

bool LXAppDevices::InitShutterTables(wxString& err)
{
    err.clear();
    // The sizes come from the destination arrays, so the constant tables must be at least as large
    // as the members.
    std::memcpy(m_speedMs, kLXSpeedMs, sizeof m_speedMs);
    std::memcpy(m_speedLabels, kLXSpeedLabels, sizeof m_speedLabels);
    m_fNumbers.clear();
    for (int i = 0; i < kLXFNumberCount; ++i)
        m_fNumbers.push_back(LXFNumberText(i));

    static_cast<LXApp&>(*this).CaptureSession().runState.nshotUsesWheels = 0;
    m_currentWheel = 0;
    m_wheelCount = 0;
    for (int i = 0; i < 4; ++i) {
        m_wheelComs[i] = -1;
        m_wheelSerials[i].clear();
        m_wheelProducts[i].clear();
        m_wheelPositions[i] = 0;
        m_wheelPositionUnknown[i] = 0;
    }
    m_shutterCom = -1;
    m_shutterPort.reset();
    ResetShutterState();
    return true;
}

FilterWheel LXAppDevices::GetFilterWheel(int wheel)
{
    // With two wheels counted, 0 and 1 pass and 2 throws; the check keeps unused slots, whose COM
    // number is -1, from being opened.
    if (wheel < 0 || wheel >= m_wheelCount)
        throw std::logic_error(wxString::Format("Invalid wheel number %d, only %d wheels are available", wheel,
                                                m_wheelCount)
                                   .utf8_string());
    const int com = m_wheelComs[wheel];
    // A wheel on the lens's COM number uses the port already open there instead of opening it a
    // second time. The returned wheel must then not outlive m_shutterPort. When no port is kept,
    // the wheel opens its own below.
    if (com == m_shutterCom && m_shutterPort)
        return FilterWheel(com, m_shutterPort.get());
    return FilterWheel(com, nullptr);
}

std::uint32_t LXAppDevices::ShutterSpeedMs(std::uint32_t code) const
{
    return LXSpeedCodeMs(m_speedMs, code);
}

// Empties the USB-SPI device table (the bridge scan fills it next), sets the laser step
// patterns, and loads the N-shot tables and N-light sets held by the application object.
bool LXAppDevices::ResetDeviceTables(wxString& err)
{
    err.clear();
    // Only the flags and slots are cleared; the driver object in m_spiBridge is left as it is.
    m_spiBridgesOpen = false;
    m_panelsPresent = false;
    m_panelCount = 0;
    for (int i = 0; i < kPanelSlots; ++i) {
        m_panelBridges[i] = -1;
        m_panelNames[i].clear();
        m_panelMakers[i].clear();
    }
    m_triggerCount = 0;
    m_triggerBridge = -1;
    m_triggerName.clear();
    m_triggerMaker.clear();
    m_laserCount = 0;
    for (int i = 0; i < 2; ++i) {
        m_laserBridges[i] = -1;
        m_laserNames[i].clear();
        m_laserMakers[i].clear();
    }
    // Step 0 lights laser 1, step 1 laser 2, step 2 both, step 3 neither.
    static constexpr std::int16_t kPatterns[2][4] = {{1, 0, 1, 0}, {0, 1, 1, 0}};
    std::memcpy(m_laserGpioPatterns, kPatterns, sizeof m_laserGpioPatterns);

    LXApp& app = static_cast<LXApp&>(*this);
    app.LoadNShotTables();
    app.PlanNShotSequence(app.CaptureSession().runState);
    app.LoadNLightSets();
    return true;
}

namespace {

// The widest aperture of the lens the default shutter program describes ("f2.8").
constexpr double kSimulatedLensWidest = 2.8;

}  // namespace

bool LXAppDevices::AttachSimulatedDevices()
{
    // Runs before the check below, so a repeated call never stacks a second rig, and a call when
    // the rig is no longer wanted removes the old one.
    DetachSimulatedDevices();
    LXApp& app = static_cast<LXApp&>(*this);
    if (!LXSimulatedRigWanted())
        return false;

    // Held locally until the COM1 link exists, so the early returns destroy the host and leave the
    // members empty.
    auto host = std::make_unique<LXLensPtyHost>();
    host->Simulator().SetProgram(LXDefaultShutterProgramBytes());
    // The simulated shutter's flash contact releases the simulated camera backs, as the real
    // shutter's sync cable releases a back waiting for its exposure.
    host->Simulator().SetFireHook([](int ms) { LXZpSimReleaseAll(ms); });
    std::string error;
    std::error_code ec;
    std::string folder = (std::filesystem::temp_directory_path(ec) / "lorvex-com-XXXXXX").string();
    // The host starts first, and mkdtemp is not tried if that fails. mkdtemp replaces the six X
    // characters in place, so folder holds the real name afterwards.
    if (!host->Start(error) || ::mkdtemp(folder.data()) == nullptr) {
        if (error.empty())
            error = std::string("no private folder: ") + std::strerror(errno);
        app.WriteHardwareLog(wxString::Format("!!! Simulated serial lens not attached: %s\n", error));
        return false;
    }
    const std::filesystem::path link = std::filesystem::path(folder) / "COM1";
    std::filesystem::create_symlink(host->SlavePath(), link, ec);
    if (ec) {
        app.WriteHardwareLog(wxString::Format("!!! Simulated serial lens not attached: %s\n", ec.message()));
        // The folder is not yet in m_simulatedFolder, so a later detach would not find it; it has
        // to be removed here.
        std::filesystem::remove_all(folder, ec);
        return false;
    }
    m_simulatedLens = std::move(host);
    m_simulatedFolder = folder;
    // Done only once the COM1 link stands, so a failed attachment leaves no override pointing to a
    // removed folder.
    LXSetSerialFolderOverride(folder);
    app.WriteHardwareLog(wxString::Format("*** Simulated serial lens on COM1 (%s): no real serial device is used\n",
                                          wxString::FromUTF8(m_simulatedLens->SlavePath())));
    // Two filter wheels on CP210x bridges of their own, COM2 and COM3.
    std::vector<std::shared_ptr<LXSimWheel>> wheels;
    // k = 0 makes COM2 and k = 1 makes COM3. A wheel that fails is logged and skipped, while the
    // lens and the other wheel stay attached.
    for (int k = 0; k < 2; ++k) {
        auto pair = std::make_unique<LXPtyPair>();
        const std::filesystem::path wheelLink = std::filesystem::path(folder) / ("COM" + std::to_string(k + 2));
        // create_symlink returns nothing, so the comma expression runs it and then tests ec. It is
        // not reached when Open fails.
        if (!pair->Open(error) || (std::filesystem::create_symlink(pair->SlavePath(), wheelLink, ec), ec)) {
            app.WriteHardwareLog(wxString::Format("!!! Simulated wheel %d not attached: %s\n", k + 1,
                                                  error.empty() ? ec.message() : error));
            continue;
        }
        auto wheel = std::make_shared<LXSimWheel>(k == 0 ? "SIMW0001" : "SIMW0002");
        LXAttachSimulatedWheel(pair->SlavePath(), wheel);
        wheels.push_back(wheel);
        app.WriteHardwareLog(wxString::Format("*** Simulated filter wheel on COM%d (%s)\n", k + 2,
                                              wxString::FromUTF8(pair->SlavePath())));
        // The pair is kept as a member so that its terminal outlives this function; the path is
        // read from it before the move.
        m_simulatedWheelPorts.push_back(std::move(pair));
    }
    // What the simulated backs see of the rig: this lens, these wheels and the light bridges.
    LXSimRigWire(&m_simulatedLens->Simulator(), kSimulatedLensWidest, wheels,
                 dynamic_cast<LXMcp2210Sim*>(&LXMcp2210Active()));
    WriteSimulatedRigCalibrations();
    return true;
}

void LXAppDevices::WriteSimulatedRigCalibrations()
{
    LXApp& app = static_cast<LXApp&>(*this);
    if (app.m_colorCalFolder.empty())
        return;
    wxString folder = app.m_colorCalFolder;
    // Works on a copy, so the separator needed for joining the file name does not alter the
    // application's setting.
    EnsureTrailingBackslash(folder);
    for (const std::string& model : LXSimCameraModels(LXSimSwitches())) {
        const std::string name = LXSimRigCalibrationName(model);
        if (name.empty())
            continue;
        const wxString path = folder + wxString::FromUTF8(name);
        const std::string text = LXSimRigCalibrationText(model);
        if (wxFileName::Exists(path)) {
            // The user's own file of that name is kept, and so is the rig's as it is now; one the
            // rig wrote earlier is brought up to date (it did not name the back and binning it
            // serves).
            std::ifstream in(path.fn_str(), std::ios::binary);
            // Read as raw bytes, because the comparison with the generated text must be exact.
            const std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (held == text || !LXSimRigCalibrationIsTheRigs(model, held))
                continue;
        }
        // Reached when the file is absent, or when it is an outdated one of the rig's own. A
        // failed write is logged and the loop goes on to the next model.
        if (LXReplaceFileBytes(path, text.data(), text.size()))
            app.WriteHardwareLog("*** Color calibration of the simulated rig written: " + path + "\n");
        else
            app.WriteHardwareLog("!!! Color calibration of the simulated rig not written: " + path + "\n");
    }
}

void LXAppDevices::DetachSimulatedDevices()
{
    // Either member alone is enough to go on; with neither set, the serial folder override is not
    // touched.
    if (!m_simulatedLens && m_simulatedFolder.empty())
        return;
    LXSetSerialFolderOverride(std::string());
    // The rig was wired with a plain pointer to the lens simulator, so it is reset before the host
    // that owns the simulator is destroyed.
    LXSimRigReset();
    if (m_simulatedLens)
        m_simulatedLens->Stop();
    m_simulatedLens.reset();
    // The wheels are detached before the terminals they were attached to are closed.
    LXDetachAllSimulatedWheels();
    m_simulatedWheelPorts.clear();
    std::error_code ec;
    // An error in removing the folder goes to ec and is ignored, since this also runs from the
    // destructor.
    if (!m_simulatedFolder.empty())
        std::filesystem::remove_all(m_simulatedFolder, ec);
    m_simulatedFolder.clear();
}
