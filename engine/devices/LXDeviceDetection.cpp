/*
 * Finds the serial lens, the wheels and a QHYCCD camera in the background and installs them in the
 * application. StartDeviceDetection launches the thread; DeviceDetectionThreadFunction then tries
 * the COM ports in turn while DetectQHYCameras fills a shared slot, and it joins that search
 * before it posts the result. The findings travel in one DetectionResult through CallAfter to
 * DeliverDetectionResult. Stopping is cooperative: the token is looked at between steps, and the
 * run number catches a result that was already posted when the next run began.
 */
#include "engine/devices/LXDeviceDetection.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <future>
#include <system_error>
#include <thread>

#include "engine/app/LXApp.h"
#include "engine/capture/QHYCamera.h"
#include "engine/capture/QHYStopUsers.h"
#include "engine/devices/LXShutterProtocol.h"
#include "engine/devices/LXWheelProbe.h"
#include "engine/devices/SerialPort.h"
#include "ground/platform/LXComPorts.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXSimDetectionHold.h"

namespace {

// The latest run (GUI thread only): its stop source, a future that is ready once it has ended,
// and its number. A newer run stops it and waits for its end before probing.
struct DetectionRuns {
    // Without a stop state stop_possible() is false, and done starts out invalid, so the first
    // start has nothing to stop or wait for.
    std::stop_source stop{std::nostopstate};
    std::shared_future<void> done;
    unsigned long latest = 0;
};

DetectionRuns& Runs()
{
    static DetectionRuns runs;
    return runs;
}

long ElapsedMs(LXDeviceTimePoint since)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(LXDeviceNow() - since).count());
}

void Hook(const char* point, const std::string& name)
{
    if (LXDetectionTestHooks().at)
        LXDetectionTestHooks().at(point, name);
}

// Parses the characters after "COM" as a whole decimal number; -1 when they are not one.
long ComNumber(const std::string& name)
{
    if (name.size() <= 3)
        return -1;
    long n = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        const char c = name[i];
        // The bound is tested before the multiplication: n is at most 100000000 there, so the
        // result stays at or below 1000000009 and fits a 32-bit long. "COM12" gives 1, then 12;
        // "COM1A" gives -1.
        if (c < '0' || c > '9' || n > 100000000)
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

}  // namespace

unsigned long LXLatestDetectionRun()
{
    return Runs().latest;
}

LXDetectionHooks& LXDetectionTestHooks()
{
    static LXDetectionHooks hooks;
    return hooks;
}

void LogHW(const wxString& line)
{
    LXApp& app = wxGetApp();
    // The line is captured by value because the caller's string may be gone by the time the GUI
    // thread runs the call.
    app.CallAfter([&app, line] { app.WriteHardwareLog(line); });
}

bool ProbeSerialLens(wxIOBase& port, const wxString& name, std::stop_token stop)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (stop.stop_requested())
            return false;
        const LXShutterReply reply = LXShutterExchange(port, "050540");
        // A stop that came during the exchange wins over its reply, so a stopped probe logs
        // neither a lens nor its absence.
        if (stop.stop_requested())
            return false;
        if (reply.okAt >= 0 && reply.errAt < 0) {
            LogHW(wxString::Format("Found serial lens on %s\n", name));
            return true;
        }
    }
    LogHW(wxString::Format("--- No lens detected on %s\n", name));
    return false;
}

// Identifies first and homes second; wheel is written only after both succeed, so a false return
// leaves the caller's struct untouched.
bool ProbeFilterWheel(DetectedWheel& wheel, wxSerialPort& port, int com, const wxString& name, std::stop_token stop)
{
    const LXWheelIdentity id = LXIdentifyWheel(port, com);
    if (!id.error.empty()) {
        LogHW(wxString::Format("!!! %s\n", id.error));
        return false;
    }
    if (!id.ready) {
        LogHW(wxString::Format("--- No wheel detected on %s\n", name));
        return false;
    }
    LogHW(wxString::Format("Found wheel model %s with product=\"%s\" serial=\"%s\" on %s\n", id.model, id.product,
                           id.serial, name));
    // The home wait looks at the stop token, so that a stop or a shut-down does not wait out
    // the whole 10 s.
    if (!LXHomeDetectedWheel(port, com, 10000, stop)) {
        LogHW(wxString::Format("Time out after setting the wheel on %s to home position\n", name));
        return false;
    }
    wheel.com = com;
    wheel.serial = id.serial;
    wheel.product = id.product;
    LogHW(wxString::Format("Successfully initialized wheel on %s\n", name));
    return true;
}

void DetectQHYCameras(std::stop_token stop, std::unique_ptr<QHYCamera>& slot)
{
    if (std::getenv("LORVEX_DISABLE_QHY") != nullptr) {
        LogHW("=== QHY cameras detection disabled by environment variable.\n");
        return;
    }
    // This is the body of a thread, where an escaping exception would end the program.
    try {
        const auto started = LXDeviceNow();
        // The scan is not given the stop token, so a stop during it is noticed only afterwards,
        // before a camera would be opened.
        const int count = QHYCamera::Scan();
        if (count <= 0) {
            LogHW("--- No QHY cameras detected\n");
        } else if (stop.stop_requested()) {
            LogHW(wxString::Format("QHY cameras detection aborted after %ldms\n", ElapsedMs(started)));
        } else {
            if (count > 1)
                LogHW(wxString::Format("*** Found %d QHY cameras, only using the first one.\n", count));
            slot = QHYCamera::Open(0);
            LogHW(wxString::Format("=== Found \"%s\" in %ldms ===\n", wxString::FromUTF8(slot->CameraId()),
                                   ElapsedMs(started)));
        }
    } catch (const std::exception& e) {
        LogHW(wxString::Format("!!! QHY cameras detection failed: %s\n", wxString::FromUTF8(e.what())));
    }
}

void DeviceDetectionThreadFunction(std::stop_token stop, std::function<void()> completion, unsigned long run)
{
    // A unique_ptr alone would make DetectionResult uncopyable; behind a shared_ptr the search
    // thread, this function and each copy of the result reach the same camera slot.
    auto camera = std::make_shared<std::unique_ptr<QHYCamera>>();
    std::jthread search;
    try {
        if (LXDetectionTestHooks().failCameraSearchStart)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                    "thread creation failed");
        search = std::jthread([stop, camera] { DetectQHYCameras(stop, *camera); });
    } catch (const std::exception& e) {
        // The serial part goes on without the camera search.
        LogHW(wxString::Format("!!! QHY cameras detection failed: %s\n", wxString::FromUTF8(e.what())));
    }
    // Ends the camera search (which shares this run's stop token) and forgets its camera.
    auto dropSearch = [&] {
        if (search.joinable())
            search.join();
        camera->reset();
    };

    LogHW("=== Starting serial devices detection ===\n");
    const auto started = LXDeviceNow();

    DetectionResult result;
    result.camera = camera;
    result.completion = std::move(completion);
    result.run = run;

    std::vector<std::string> names;
    int error = 0;
    if (!LXListDeviceNames(names, error)) {
        LogHW(wxString::Format("!!! QueryDosDeviceW failed with error %lu\n", static_cast<unsigned long>(error)));
        // The start-up detection is still marked done (and the camera search's find installed):
        // without a listing nothing serial is found, and nothing serial changes.
        if (search.joinable())
            search.join();
        if (stop.stop_requested()) {
            camera->reset();
            return;
        }
        result.listingFailed = true;
        wxGetApp().CallAfter([result] { DeliverDetectionResult(result); });
        return;
    }

    for (const std::string& deviceName : names) {
        if (deviceName.size() < 4 || deviceName.compare(0, 3, "COM") != 0)
            continue;
        const wxString name = wxString::FromUTF8(deviceName);
        const long number = ComNumber(deviceName);
        if (number < 1) {
            LogHW(wxString::Format("!!! Ignoring COM port with unexpected name: %s\n", name));
            continue;
        }
        const int com = static_cast<int>(number);
        // This port's finds are held apart until both probes are through: if the wheel probe
        // throws after a lens answered, the lens is dropped too and the next port is asked for
        // one.
        std::shared_ptr<SerialLensPort> lensHere;
        std::vector<DetectedWheel> wheelsHere;
        try {
            std::unique_ptr<wxSerialPort> port = SerialDevice::Open(com);
            // The first lens found is kept, so later ports skip this probe. The wheel probe still
            // runs on a port where a lens answered.
            const bool lens = !result.lens && ProbeSerialLens(*port, name, stop);
            if (!stop.stop_requested()) {
                DetectedWheel wheel;
                if (ProbeFilterWheel(wheel, *port, com, name, stop))
                    wheelsHere.push_back(wheel);
            }
            // The port moves into the result only after the wheel probe has finished with it;
            // without a lens it is released at the end of this block.
            if (lens) {
                lensHere = std::make_shared<SerialLensPort>();
                lensHere->com = com;
                lensHere->port = std::move(port);
            }
        } catch (const std::exception& e) {
            LogHW(wxString::Format("!!! %s: %s\n", name, wxString::FromUTF8(e.what())));
            lensHere.reset();
            wheelsHere.clear();
        }
        if (lensHere)
            result.lens = lensHere;
        result.wheels.insert(result.wheels.end(), wheelsHere.begin(), wheelsHere.end());
        Hook("port", deviceName);
        if (stop.stop_requested()) {
            LogHW(wxString::Format("Serial devices detection aborted after %ldms\n", ElapsedMs(started)));
            result.lens.reset();
            dropSearch();
            return;
        }
    }

    LogHW(wxString::Format("=== Serial devices detection finished in %ldms ===\n", ElapsedMs(started)));
    Hook("finished", std::string());
    // The slot may be used only once its writer has ended; the join guarantees that before the
    // result is posted.
    if (search.joinable())
        search.join();
    LXSimHoldDetectionAnswer(stop);
    // Last look at the token: a newer start that comes after this point is caught by the run
    // number check in DeliverDetectionResult.
    if (stop.stop_requested()) {
        result.lens.reset();
        camera->reset();
        return;
    }
    wxGetApp().CallAfter([result] { DeliverDetectionResult(result); });
}

void DeliverDetectionResult(const DetectionResult& result)
{
    LXApp& app = wxGetApp();
    if (app.m_shuttingDown) {
        app.WriteHardwareLog("Not calling the callback as shutdown in progress.\n");
        return;
    }
    // The discarded run's completion is not called either; its lens port and camera go with the
    // last copy of the result.
    if (result.run != Runs().latest) {
        // A newer run started after this one had posted its result: only the newest installs.
        app.WriteHardwareLog("Serial devices detection result discarded: a newer detection started\n");
        return;
    }
    if (!result.listingFailed) {
        if (result.lens && result.lens->port) {
            app.IdentifySerialShutter(result.lens->com, *result.lens->port);
            result.lens->port.reset();
        }
        app.m_wheelCount = 0;
        for (const DetectedWheel& wheel : result.wheels) {
            if (app.m_wheelCount >= 3) {
                app.WriteHardwareLog(
                    wxString::Format("*** Too many wheels detected, ignoring wheel on COM%d\n", wheel.com));
                break;
            }
            const int n = app.m_wheelCount;
            app.m_wheelComs[n] = wheel.com;
            app.m_wheelSerials[n] = wheel.serial;
            app.m_wheelProducts[n] = wheel.product;
            app.m_wheelPositions[n] = 0;
            app.m_wheelCount = n + 1;
        }
    }
    // The slot is reached through a shared_ptr, so the camera can be moved out although result is
    // const.
    if (result.camera && *result.camera)
        app.SetQHYCamera(std::move(*result.camera));
    if (result.completion)
        result.completion();
}

std::jthread LXAppDevices::StartDeviceDetection(std::function<void()> completion)
{
    LXApp& app = static_cast<LXApp&>(*this);
    // Whatever uses the registered QHYCCD camera is stopped before the camera is dropped; a
    // user that cannot be stopped keeps it.
    if (LXStopQHYCameraUsers(app))
        app.SetQHYCamera(nullptr);

    DetectionRuns& runs = Runs();
    if (runs.stop.stop_possible())
        runs.stop.request_stop();
    std::shared_future<void> previous = runs.done;
    auto ended = std::make_shared<std::promise<void>>();
    std::shared_future<void> done = ended->get_future().share();
    const unsigned long run = runs.latest + 1;

    std::jthread thread([previous, ended, run, completion = std::move(completion)](std::stop_token stop) {
        // A destructor sets the promise, so the early return below also marks the run ended.
        // Declared first, it fires after DeviceDetectionThreadFunction has returned, with its
        // ports released and its camera search joined.
        struct Ended {
            std::shared_ptr<std::promise<void>> p;
            ~Ended() { p->set_value(); }
        } signal{ended};
        // The run before this one probes the same ports: it has been asked to stop; wait for it.
        if (previous.valid())
            previous.wait();
        // The stop is checked only after the wait: if runs 2 and 3 start while run 1 is probing,
        // run 3 waits for run 2, whose end then implies the end of run 1.
        if (stop.stop_requested())
            return;
        DeviceDetectionThreadFunction(stop, completion, run);
    });
    runs.stop = thread.get_stop_source();
    runs.done = done;
    // The run may already be at work, but its result is compared with latest on the GUI thread,
    // which is still in this function, so the number is set in time.
    runs.latest = run;
    return thread;
}
