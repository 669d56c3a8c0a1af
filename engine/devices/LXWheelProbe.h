#pragma once
// What device detection asks of a filter or colour wheel on an open COM port: which USB-serial
// bridge stands behind the port, and whether the wheel behind it reaches its home position.
// The wheel code answers through these two calls; detection holds no wheel object of its own.

#include <stop_token>

#include <wx/string.h>

class wxSerialPort;

struct LXWheelIdentity {
    wxString error;    // not empty: the bridge could not be identified (the text says why)
    bool ready = false;  // a wheel answered: its busy line went low in time
    wxString model;
    wxString product;
    wxString serial;
};

// Identifies the bridge behind the port of COM com; borrows the port and leaves it open.
LXWheelIdentity LXIdentifyWheel(wxSerialPort& port, int com);

// Sends the wheel home and waits up to timeoutMs for it to be ready, looking at stop between
// its reads. True when the wheel became ready in time.
bool LXHomeDetectedWheel(wxSerialPort& port, int com, int timeoutMs, std::stop_token stop);
