#pragma once
// The camera-back glue: plain functions over one static table of two camera records
// (capture/CameraRecord.h) between the program and the camera library
// (platform/LXZpdevLibrary.h).
//
// Results are small integer codes, 0 for success: the library's codes 0-25, the glue's own
// 26-38, 100 (no current device), 101 (the record holds no device), 102-112 (parameter and
// calibration files) and 10 (no device for the request); zpParamStatusText gives the text of any
// of them. Nothing here throws.
//
// Threads: every function runs on the GUI thread, except the three callbacks, which the library
// calls on its own thread. The callbacks write only the capture settings of their own capture, the
// record's captureQueued and exposure (through std::atomic_ref) and the two live-view flags, and
// hand everything else to the GUI thread through LXApp::OnCameraNotification:
//   10148 (value 0)      a camera arrived
//   10150 (value handle) a camera was removed: the main window calls zpRemoveDevice(handle) first
//   10157 (value number) a queued capture was received: its settings are complete (frame, ISO,
//                        binning, exposure, received time, result 0 or 6, or the unpack's code)
//   10179 (value 0)      a live frame is ready (settings' liveIndex names the buffer)
//   10181 (value result) a queued capture failed
// The parameter loader sends 10154 (value 27 or 28) from the GUI thread.
//
// Lifetimes: a queued capture's request and completion belong to its settings and are freed
// with them. The settings of a queued capture must stay alive until its callback has run or
// zpCancelIo has returned; after that the library never touches them or the frame's buffer.

#include <cstdint>
#include <functional>
#include <string>

#include <wx/string.h>

#include "engine/capture/CameraRecord.h"

struct LXcaptureSettings;

// ---- Device table --------------------------------------------------------------------------
// Initialises the library and connects handle 0 (making it current). Returns the connect result.
int zpOpenCamera();
// Library start-up and notification registration (hardware-log lines for both).
int zpOpenFirewire();
// Resets the table, lists the devices and opens them; the device of deviceHandle (or, for a
// negative handle, the first one opened) becomes current.
int zpConnectDevice(int deviceHandle);
int zpReadDevInfo();
// Opens the listed devices not open yet; 2 when none is listed.
int zpOpenDevInfo(int deviceHandle);
// Zero-fills both records and gives them their reset values; count 0, no current device.
void zpResetRecords();
// Makes a listed device current (and sets LXApp::m_cameraHasIso); other indices change nothing.
void zpSelectDevice(int index);
std::int16_t zpCurrentDevice();
// The table header, always; the current record and its parameters when 0 is returned. 2: no
// devices ("No devices attached"), 3: no current device ("Current device error"); with show set
// a failure is shown under "Camera Data Error".
int zpGetDeviceRecords(CameraDevices** devices, CameraRecord** record, PMTRS_STX** params, bool show);
// The current record's parameters; null without a listed, current device.
PMTRS_STX* zpCurrentParams();
// The parameters of record 0 or 1, listed or not; null for other indices.
PMTRS_STX* zpCameraParams(int index);
// Record 0 or 1 of the table, listed or not (the saving thread's set-up reads record 0); null
// for other indices.
CameraRecord* zpDeviceRecord(int index);
// "K6", "K746", "K3", "K0", "K4" or "" for the current device's sensor.
void zpSensorCode(std::string& out);
// The same for a record.
std::string zpRecordSensorCode(const CameraRecord& record);
// Shut-down: cancels an outstanding capture, writes every listed camera's parameter block,
// vacates the records and ends the library (its thread is gone when this returns). 100 without
// a current device, -1 when no device was connected, else the library's result.
int zpCloseFirewire();
// 100 without a current device, else -1.
int zpResetDevice();
// GUI thread, on 10150: vacates the record of the handle (writing its parameter block first).
// Record 1 moves to record 0 when record 0 goes. The count drops only when the handle was
// listed. Returns the index removed, or -1.
int zpRemoveDevice(int handle);
// True while the library is initialised and a device is connected.
bool zpLibraryOpen();

// Name tables; a code outside a table gives "" (zpModelName also gives the type code, 0 then).
const char* zpModelName(int cameraType, std::int32_t* typeCode);
const char* zpSubtypeName(int subtypeCode);
const char* zpDeviceTypeName(int deviceType);
const char* zpBoxName(int boxType);

// ---- Captures --------------------------------------------------------------------------------
// Queues a capture of the settings' camera (the current one for camera 0). 100: no device
// index; 101: its record holds no device; 0 without doing anything while the library is closed.
int zpCapture(LXcaptureSettings& settings, bool autoShutter);
// Queues a capture on the record of settings->m_camera; -1 for null settings, 10 when that record
// holds no device, else the library's result (0 = queued). The frame image is set up for the
// frame; with newBuffer a new pixel buffer is made for it.
int zpQueueCapture(LXcaptureSettings* settings, bool autoShutter, bool newBuffer);
// Cancels the current device's outstanding capture (its callback then runs with 7).
int zpCancelIo();
// Whether the current device's queued capture was released and its frame is still to come: it
// exposes, is read out or is being handed to its callback. False while it waits for its release,
// and without a device.
bool zpCaptureInFlight();
// Waits until the current device has finished the exposure a release started: while one of its
// outstanding captures exposes or reads out, or, for a short while, until one of them has been
// released (the release may reach the camera a moment after the command). A capture that waits
// for a later release (queued for the next shot) is not waited for. Gives up (hardware log)
// after the exposure plus 30 s. `meanwhile` runs at every turn of the wait. Returns 0 (100/101
// as zpCancelIo).
int zpWaitCaptureState(const std::function<void()>& meanwhile = {});
// Bytes of one live frame for the settings' binning and ISO; 0 when it cannot be had.
int zpSizeLive(LXcaptureSettings& settings);
// Runs live focus until LXApp::m_livePreview is cleared (processing GUI events meanwhile).
int zpLiveFocus(LXcaptureSettings& settings);
int zpStartLiveFocus(LXcaptureSettings& settings);
// ISO in the library's units for a record (0 when not programmable; 400 is 300 on "K0").
std::int16_t zpLibraryIso(const CameraRecord& record, std::int16_t iso);

// The library's callbacks (library thread).
void zpCaptureCallback(int result, void* user);
void zpLiveFocusCallback(int result, void* context);
void zpNotificationCallback(int arrived, int handle);

// Texts of the library's codes (0-38) and of every code the glue returns.
void zpResultText(int code, wxString& out);
void zpParamStatusText(int code, wxString& out);
wxString zpParamStatusText(int code);

// ---- Parameter files -------------------------------------------------------------------------
// The files of a camera lie in the data-files folder, in a folder named by its serial number: the
// text parameter file (serial + "p.txt", or "P.TXT" where only that exists) and the binary one
// (the same name with ".prm").
// Loads every listed camera's parameters; the last result, -1 without devices.
int zpParamCamera();
// Loads camera index: from its binary file when that holds a record that passes the checks,
// else from its text file (a new camera gets a default one; an unreadable one is kept as
// "<name>.bad" and replaced by the default, which is then read), then lays the head's data over
// it, checks it and writes it back to the text file. 0, or 27 / 28 (told to the main window with
// 10154 when a file could not be made).
int zpLoadParamFile(int index);
// Reads the binary parameter file into the record's parameters when it holds exactly one
// record; 0, or 28 (nothing changed).
int zpReadParamBlock(int index);
// Replaces the binary parameter file with the record's parameters (temporary file and rename);
// returns paramStatus (8 without devices); blockStatus 29 when the file could not be written.
int zpWriteParamBlock(int index);
// Lays the camera head's own data over the working parameters, as its capabilities allow.
int zpApplyHeadData(int index);
// Makes the camera's gain file from its head's two tap gains (capture/LXGainFile.cpp): nothing
// to do (0) for a "K0" sensor, a camera without the tap-gains capability or an existing gain
// file; a sensor the gain map does not know gets unity gain. The name goes into achFileCorGain of
// the head record. 8 for a negative index; 0; the gain map's code; LXFE_PICTURE_WRITE when the
// file could not be written.
int zpMakeHeadGainFile(int index);

// The path of a camera's parameter folder for a serial number: the data-files folder + serial.
wxString zpParamFolderFor(const wxString& serial);
