#pragma once
// A filter or colour wheel on three GPIO pins of a CP210x USB-to-UART bridge: a low pulse on
// GPIO1 advances it one position, a low pulse on GPIO3 sends it home (position 0), and GPIO2
// is its busy line. The wheel reports no position: the wheel table keeps the believed one.
//
// A FilterWheel lives for one operation. It opens its COM port itself, or borrows a port that
// someone else keeps open (the serial lens's port, for a wheel on the lens's COM number).
//
// Promises:
//  - PulseGpio, Home and Advance block 200 ms (100 ms low, 100 ms high) and leave the pin high.
//  - WaitReady polls the busy line about every millisecond until it reads 0 (true) or the
//    time-out has passed (false); a read showing ready wins even when the time is up.
//  - Library failures throw FilterWheel::Error with the failing step, the COM number and the
//    status text; GetPartInfo reports a failed part-number read in its error field instead.
//  - Any thread may use a wheel on a port it opened; the wheel takes no lock.

#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>

#include <wx/string.h>

#include "engine/devices/SerialPort.h"

// The text of a CP210x status: "Device not found (255)", or "Unknown error 7".
wxString CP210xErrorText(int status);

class FilterWheel {
public:
    class Error : public SerialDevice::Error {
    public:
        explicit Error(const wxString& message) : SerialDevice::Error(message) {}
    };

    struct PartInfo {
        bool ready = false;
        std::string error;
        std::string model;
        std::string product;
        std::string serial;
    };

    // Borrows port when given (it stays open), else opens COM com (SerialDevice::Error on failure).
    FilterWheel(int com, wxSerialPort* port);
    FilterWheel(FilterWheel&&) = default;
    FilterWheel& operator=(FilterWheel&&) = default;
    FilterWheel(const FilterWheel&) = delete;
    FilterWheel& operator=(const FilterWheel&) = delete;
    ~FilterWheel() = default;

    PartInfo GetPartInfo();
    void PulseGpio(int pin);
    void Home() { PulseGpio(3); }
    void Advance() { PulseGpio(1); }
    bool WaitReady(int timeoutMs);
    // The same wait, given up (false) as soon as stop is requested: detection's threads use it.
    bool WaitReady(int timeoutMs, std::stop_token stop);

    int Com() const { return m_com; }
    bool OwnsPort() const { return m_ownedPort != nullptr; }
    // A pulse reached the wheel (its low level was written): the wheel may have moved.
    bool PulseSent() const { return m_pulseSent; }

private:
    std::unique_ptr<wxSerialPort> m_ownedPort;
    int m_handle = -1;
    int m_com = 0;
    bool m_pulseSent = false;
};
