/*
 * Drives a wheel through the latch of a CP210x bridge: a pulse moves it, and a poll of the busy
 * bit tells when it has settled. The two are separate steps, so a caller that needs the wheel at
 * rest calls WaitReady after the pulse. All calls share the handle taken in the constructor, and a
 * non-zero library status becomes text through CP210xErrorText.
 */
#include "engine/devices/FilterWheel.h"

#include <cstring>

#include "ground/platform/LXCp210x.h"
#include "ground/platform/LXDeviceClock.h"

wxString CP210xErrorText(int status)
{
    const char* text = nullptr;
    switch (status) {
    case 1: text = "Invalid handle"; break;
    case 2: text = "Invalid parameter"; break;
    case 3: text = "Device IO failed"; break;
    case 4: text = "Function not supported"; break;
    case 5: text = "Global data error"; break;
    case 6: text = "File error"; break;
    case 8: text = "Command failed"; break;
    case 9: text = "Invalid access type"; break;
    case 255: text = "Device not found"; break;
    default: break;
    }
    // Codes without a text, 0 and 7 among them, come here, so callers test for 0 before asking for
    // a text.
    if (text == nullptr)
        return wxString::Format("Unknown error %d", status);
    return wxString::Format("%s (%d)", text, status);
}

FilterWheel::FilterWheel(int com, wxSerialPort* port) : m_com(com)
{
    // A borrowed port leaves m_ownedPort null, so destroying the wheel does not close it. Its
    // owner must keep it open while the wheel is in use, since only the handle is kept.
    if (port == nullptr) {
        m_ownedPort = SerialDevice::Open(com);
        port = m_ownedPort.get();
    }
    m_handle = port->Handle();
}

void FilterWheel::PulseGpio(int pin)
{
    // Pin 3 gives the mask 0x0008. The mask goes with both writes, and the second repeats it as
    // the value to raise the same pin.
    const std::uint16_t mask = static_cast<std::uint16_t>(1u << pin);
    int status = LXCp210xWriteLatch(m_handle, mask, 0);
    if (status != 0)
        throw Error(wxString::Format("Failed to set GPIO%d pin on COM%d to low value: %s", pin, m_com,
                                     CP210xErrorText(status)));
    // Set before the high write, so a failure there still tells the caller that the wheel may have
    // moved.
    m_pulseSent = true;
    LXDeviceSleepMs(100);
    status = LXCp210xWriteLatch(m_handle, mask, mask);
    if (status != 0)
        throw Error(wxString::Format("Failed to set GPIO%d pin on COM%d to high value: %s", pin, m_com,
                                     CP210xErrorText(status)));
    LXDeviceSleepMs(100);
}

bool FilterWheel::WaitReady(int timeoutMs)
{
    return WaitReady(timeoutMs, std::stop_token());
}

bool FilterWheel::WaitReady(int timeoutMs, std::stop_token stop)
{
    const LXDeviceTimePoint start = LXDeviceNow();
    const auto limit = std::chrono::milliseconds(timeoutMs);
    for (;;) {
        std::uint16_t latch = 0;
        const int status = LXCp210xReadLatch(m_handle, &latch);
        if (status != 0)
            throw Error(wxString::Format("Failed to read latch value from COM%d: %s", m_com, CP210xErrorText(status)));
        // Tested before the time and the stop request, so even a time-out of 0 gets one read.
        if ((latch & kLXGpio2) == 0)
            return true;
        if (LXDeviceNow() - start > limit || stop.stop_requested())
            return false;
        // A short pause between reads: the same outcome as a tight poll without holding a core.
        LXDeviceSleepMs(1);
    }
}

FilterWheel::PartInfo FilterWheel::GetPartInfo()
{
    PartInfo info;
    std::uint8_t part = 0;
    const int status = LXCp210xGetPartNumber(m_handle, &part);
    // Status 3 returns a blank PartInfo with no error text, unlike the other failures below.
    if (status == 3)
        return info;
    if (status != 0) {
        info.error = wxString::Format("Failed to get part number from COM%d: %s", m_com, CP210xErrorText(status))
                         .utf8_string();
        return info;
    }
    switch (part) {
    case 3:
    case 4: {
        // Part 3 becomes "CP2103" and part 4 "CP2104".
        info.model = wxString::Format("CP210%c", char('0' + part)).utf8_string();
        char product[128];
        char serial[128];
        product[125] = 0;
        serial[125] = 0;
        std::uint8_t length = 0;
        product[0] = serial[0] = 0;
        LXCp210xGetProductString(m_handle, product, &length, true);
        LXCp210xGetSerialNumber(m_handle, serial, &length, true);
        info.product.assign(product, strnlen(product, sizeof product));
        info.serial.assign(serial, strnlen(serial, sizeof serial));
        // A busy wheel only leaves ready false after 1.5 s, but a failed latch read throws out of
        // this function.
        info.ready = WaitReady(1500);
        break;
    }
    case 1:
    case 2:
    case 5:
    case 8:
        info.error = wxString::Format("Found unsupported CP210x part %#02x on COM%d", int(part), m_com).utf8_string();
        break;
    default:
        info.error = wxString::Format("Found unknown CP210x part %#02x on COM%d", int(part), m_com).utf8_string();
        break;
    }
    return info;
}
