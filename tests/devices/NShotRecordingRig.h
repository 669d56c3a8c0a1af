/*
 * Stands in for the real lights, wheels, shutter and camera, so that a test can check the order in
 * which a runner asks for them. The overrides that record do so through Note, which appends one
 * line to calls, and then answer at once with a fixed value or with one of the public result
 * fields. A test sets those fields before the run and compares calls afterwards. No device is
 * touched and no time passes.
 */
#pragma once
// A rig of the N-shot runner that records every action it is asked for as one line, for the
// tests of the runner's order of actions.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/devices/LXNShotRig.h"

// Records every action as one line; lights and wheels answer as set up.
class RecordingRig : public LXNShotRig {
public:
    std::vector<std::string> calls;
    // Goes up by one with each PanelsOn call, even when panelsOnResult reports a failure.
    // PanelsOff, LightsOff and DevicesOff set it straight to 0, so it does not count panels one by
    // one.
    int lit = 0;              // panels switched on and not yet off
    int panelsOnResult = 0;
    // Answers both SetColorWheels and ChkColorWheel, so a test cannot fail just one of them.
    bool wheelsOk = true;
    bool qhyAccepts = true;
    // Shared by QueueCapture and QueueShot.
    int queueResult = 0;
    int deviceStatus = 0;
    // Lets a test change something in the middle of a run, such as a result field; it may stay
    // empty.
    std::function<void()> onSleep;

    void Note(const std::string& s) { calls.push_back(s); }
    // Records the request but answers -1, as the application does with no panels attached.
    int ViewingLights(bool on) override { Note(std::string("ViewingLights ") + (on ? "on" : "off")); return -1; }
    int PanelGpioStep(bool on) override { Note(std::string("PanelGpioStep ") + (on ? "on" : "off")); return -1; }
    int PanelsBeg(int t) override { Note("PanelsBeg " + std::to_string(t)); return 0; }
    int PanelsOn(int t, bool qhy) override
    {
        Note("PanelsOn " + std::to_string(t) + (qhy ? " qhy" : ""));
        ++lit;
        return panelsOnResult;
    }
    int PanelsOff(int t) override
    {
        Note("PanelsOff " + std::to_string(t));
        lit = 0;
        return 0;
    }
    int LightsOff(int t) override
    {
        Note("LightsOff " + std::to_string(t));
        lit = 0;
        return 0;
    }
    int TiggerOn(int ms) override { Note("TiggerOn " + std::to_string(ms)); return 0; }
    int TiggerOff(int ms) override { Note("TiggerOff " + std::to_string(ms)); return 0; }
    int DevicesOff(int t, int ms) override
    {
        Note("DevicesOff " + std::to_string(t) + " " + std::to_string(ms));
        lit = 0;
        return 0;
    }
    bool SetColorWheels(int shot, bool waitLast) override
    {
        Note("SetColorWheels " + std::to_string(shot) + (waitLast ? " wait" : ""));
        return wheelsOk;
    }
    bool ChkColorWheel(int w) override { Note("ChkColorWheel " + std::to_string(w)); return wheelsOk; }
    // The unnamed flag is left out of the line, here and in SetSerialAperture, so a test cannot
    // see its value.
    void SetColorWheelHome(int w, bool) override { Note("SetColorWheelHome " + std::to_string(w)); }
    bool DisarmSerialShutter() override { Note("Disarm"); return true; }
    bool SetSerialAperture(std::int16_t p, bool) override { Note("Aperture " + std::to_string(p)); return true; }
    bool SetSerialShutterTime(std::uint32_t t, bool code) override
    {
        Note("Time " + std::to_string(t) + (code ? " code" : ""));
        return true;
    }
    bool FireSerialShutter(std::uint32_t t, bool code) override
    {
        Note("Fire " + std::to_string(t) + (code ? " code" : ""));
        return true;
    }
    bool SetSerialShutterMode(int m) override { Note("Mode " + std::to_string(m)); return true; }
    // Leaves no line in calls, so status queries do not disturb the expected order.
    int GetDeviceRecords() override { return deviceStatus; }
    int QueueCapture(bool release) override
    {
        Note(std::string("QueueCapture") + (release ? " release" : ""));
        return queueResult;
    }
    int QueueShot(int ms) override
    {
        Note("QueueShot " + std::to_string(ms));
        return queueResult;
    }
    void DropQueuedCaptures() override { Note("DropQueuedCaptures"); }
    bool QHYRequestCapture(int ms) override { Note("QHYRequestCapture " + std::to_string(ms)); return qhyAccepts; }
    int WaitCaptureState() override { Note("WaitCaptureState"); return 0; }
    void MonitorPower(bool on) override { Note(std::string("Monitor ") + (on ? "on" : "off")); }
    void SleepMs(int ms) override
    {
        // Noted before the hook runs, so lines the hook adds come after the sleep that caused
        // them.
        Note("Sleep " + std::to_string(ms));
        if (onSleep)
            onSleep();
    }
};
