/*
 * Finds the USB device behind a serial tty through sysfs, opens it with libusb and turns the
 * bridge calls into control transfers. LXOpenRealCp210x resolves the tty, matches its sysfs bus
 * and device numbers against libusb's list, and hands the open handle to a link that the returned
 * bridge owns. Latch and part number calls go over that link each time, while the product and
 * serial texts are read once at opening. Errors travel as negative codes inside the link and leave
 * as positive status codes.
 */
#include "ground/platform/LXCp210xUsb.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#if __has_include(<libusb-1.0/libusb.h>)
#include <libusb-1.0/libusb.h>
#define LORVEX_HAVE_LIBUSB 1
#endif

namespace {

constexpr std::uint8_t kVendorIn = 0xC0;   // device to host, vendor, device
constexpr std::uint8_t kVendorOut = 0x40;  // host to device, vendor, device
constexpr std::uint8_t kVendorSpecific = 0xFF;
constexpr std::uint16_t kReadLatch = 0x00C2;
constexpr std::uint16_t kWriteLatch = 0x37E1;
constexpr std::uint16_t kPartNumber = 0x370B;

// A negative link result is a negated status, so -9 becomes 9; a count that is merely wrong, such
// as 0 bytes from a one-byte read, becomes 3.
int Status(int r)
{
    return r < 0 ? -r : 3;
}

std::string ReadLine(const std::filesystem::path& file)
{
    // A missing or unreadable file yields an empty line, so an absent serial entry gives an empty
    // text rather than an error.
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

LXCp210xUsb::LXCp210xUsb(std::unique_ptr<LXUsbControlLink> link, std::string product, std::string serial)
    : m_link(std::move(link)), m_product(std::move(product)), m_serial(std::move(serial))
{
}

int LXCp210xUsb::ReadLatch(std::uint16_t& latch)
{
    std::uint8_t byte = 0;
    const int r = m_link->Control(kVendorIn, kVendorSpecific, kReadLatch, 0, &byte, 1);
    if (r != 1)
        return Status(r);
    // The caller's latch is written only after a full one-byte read; on failure it keeps its old
    // value.
    latch = byte;
    return 0;
}

int LXCp210xUsb::WriteLatch(std::uint16_t mask, std::uint16_t value)
{
    // Raising 0x0002 alone gives 0x0202, and lowering it gives 0x0002. Only the low eight bits of
    // each argument are sent.
    const std::uint16_t index = static_cast<std::uint16_t>(((value & 0xFF) << 8) | (mask & 0xFF));
    const int r = m_link->Control(kVendorOut, kVendorSpecific, kWriteLatch, index, nullptr, 0);
    return r == 0 ? 0 : Status(r);
}

int LXCp210xUsb::PartNumber(std::uint8_t& part)
{
    std::uint8_t byte = 0;
    const int r = m_link->Control(kVendorIn, kVendorSpecific, kPartNumber, 0, &byte, 1);
    if (r != 1)
        return Status(r);
    part = byte;
    return 0;
}

int LXCp210xUsb::ProductString(std::string& text)
{
    text = m_product;
    return 0;
}

int LXCp210xUsb::SerialString(std::string& text)
{
    text = m_serial;
    return 0;
}

std::string LXUsbDeviceOfTty(const std::string& ttyPath, const std::string& sysRoot)
{
    std::error_code ec;
    const std::string name = std::filesystem::path(ttyPath).filename().string();
    // /sys/class/tty/ttyUSB0/device is the serial port; above it the USB interface, then the
    // USB device, the first folder upwards that holds idVendor.
    std::filesystem::path p = std::filesystem::canonical(std::filesystem::path(sysRoot) / "class/tty" / name / "device", ec);
    if (ec)
        return std::string();
    for (int up = 0; up < 4 && !p.empty(); ++up, p = p.parent_path())
        if (std::filesystem::exists(p / "idVendor", ec) && std::filesystem::exists(p / "busnum", ec))
            return p.string();
    return std::string();
}

#ifdef LORVEX_HAVE_LIBUSB

namespace {

class LibusbLink : public LXUsbControlLink {
public:
    LibusbLink(libusb_context* context, libusb_device_handle* handle) : m_context(context), m_handle(handle) {}
    ~LibusbLink() override
    {
        // The handle belongs to the context, so it has to be closed before the context is
        // released.
        libusb_close(m_handle);
        libusb_exit(m_context);
    }
    int Control(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                std::uint8_t* data, std::uint16_t length) override
    {
        const int r = libusb_control_transfer(m_handle, requestType, request, value, index, data, length, 1000);
        if (r >= 0)
            return r;
        // Other libusb errors, time-outs included, collapse to -3.
        return r == LIBUSB_ERROR_NO_DEVICE ? -255 : (r == LIBUSB_ERROR_ACCESS ? -9 : -3);
    }

private:
    libusb_context* m_context;
    libusb_device_handle* m_handle;
};

}  // namespace

std::unique_ptr<LXCp210xDevice> LXOpenRealCp210x(const std::string& ttyPath, int& status)
{
    status = 3;
    char resolved[PATH_MAX];
    // The sysfs lookup uses only the file name, so a link with another name must first be resolved
    // to the tty it points to.
    const std::string tty = ::realpath(ttyPath.c_str(), resolved) != nullptr ? std::string(resolved) : ttyPath;
    const std::filesystem::path device = LXUsbDeviceOfTty(tty);
    if (device.empty() || ReadLine(device / "idVendor") != "10c4")
        return nullptr;
    const int bus = std::atoi(ReadLine(device / "busnum").c_str());
    const int address = std::atoi(ReadLine(device / "devnum").c_str());
    libusb_context* context = nullptr;
    if (libusb_init(&context) != 0)
        return nullptr;
    libusb_device** list = nullptr;
    const ssize_t n = libusb_get_device_list(context, &list);
    libusb_device_handle* handle = nullptr;
    // Stays in force when no listed device matches, or the listing fails, and so ends as status
    // 255.
    int openResult = LIBUSB_ERROR_NOT_FOUND;
    for (ssize_t i = 0; i < n; ++i)
        if (libusb_get_bus_number(list[i]) == bus && libusb_get_device_address(list[i]) == address) {
            openResult = libusb_open(list[i], &handle);
            break;
        }
    // Dropping the list's references is fine here, since an open handle keeps its own on the
    // device.
    if (list != nullptr)
        libusb_free_device_list(list, 1);
    if (handle == nullptr) {
        // No link owns the context yet, so this path must release it itself.
        libusb_exit(context);
        status = openResult == LIBUSB_ERROR_ACCESS ? 9 : 255;
        return nullptr;
    }
    status = 0;
    return std::make_unique<LXCp210xUsb>(std::make_unique<LibusbLink>(context, handle), ReadLine(device / "product"),
                                         ReadLine(device / "serial"));
}

#else

std::unique_ptr<LXCp210xDevice> LXOpenRealCp210x(const std::string&, int& status)
{
    status = 3;
    return nullptr;
}

#endif

#undef LORVEX_HAVE_LIBUSB
