/*
 * Turns library calls into HID report exchanges with a bridge. A call looks up its handle, has a
 * report built by LXMcpPacket, sends it through the handle's link and maps the status in the
 * answer to an error code; only SPI transfers loop over several exchanges. With hidapi at build
 * time, a provider lists and opens real devices, and opening goes by the list its last count made,
 * so a count has to come first. The lock guards the handle list and the last open error, not the
 * exchanges themselves.
 */
#include "ground/platform/LXMcp2210Hid.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "ground/platform/LXDeviceClock.h"

#if __has_include(<hidapi/hidapi.h>)
#include <hidapi/hidapi.h>
// Selects the hidapi classes and factory branches below; it is undefined again at the end, so
// nothing after this code can depend on it.
#define LORVEX_HAVE_HIDAPI 1
#endif

namespace {

using namespace LXMcpPacket;

class HidMcp2210 : public LXMcp2210Library {
public:
    explicit HidMcp2210(std::shared_ptr<LXHidProvider> provider) : m_provider(std::move(provider)) {}

    int DeviceCount(std::uint16_t vendor, std::uint16_t product) override
    {
        // The provider knows only the bridges' own ids, so any other pair counts as no device
        // rather than as an error.
        if (vendor != kLXMcpVendorId || product != kLXMcpProductId)
            return 0;
        return m_provider->Count();
    }

    LXMcp2210Handle OpenByIndex(std::uint16_t vendor, std::uint16_t product, std::uint32_t index, char16_t*,
                                std::uint32_t*) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (vendor != kLXMcpVendorId || product != kLXMcpProductId) {
            m_lastError = kLXMcpDeviceNotFound;
            return nullptr;
        }
        int error = 0;
        auto link = m_provider->Open(static_cast<int>(index), error);
        if (!link) {
            // A provider may return null without setting an error; the fallback keeps LastError
            // from reporting success together with a null handle.
            m_lastError = error != 0 ? error : kLXMcpDeviceOpenFailed;
            return nullptr;
        }
        m_lastError = 0;
        // The object's address is the opaque handle given to the caller. Holding it by unique_ptr
        // keeps that address unchanged when the vector grows or another handle is erased.
        auto handle = std::make_unique<Handle>();
        handle->link = std::move(link);
        m_handles.push_back(std::move(handle));
        return m_handles.back().get();
    }

    int LastError() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_lastError;
    }

    int Close(LXMcp2210Handle h) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Compares addresses without dereferencing h, so a null or foreign handle is refused, as
        // is a second Close while its address has not been reused.
        auto it = std::find_if(m_handles.begin(), m_handles.end(), [&](const auto& p) { return p.get() == h; });
        if (it == m_handles.end())
            return kLXMcpInvalidHandle;
        // Destroys the Handle and with it the link, which for hidapi closes the device.
        m_handles.erase(it);
        return 0;
    }

    int SetGpioConfig(LXMcp2210Handle h, std::uint8_t which, const std::uint8_t* designations,
                      std::uint32_t defaultOutput, std::uint32_t defaultDirection, std::uint8_t, std::uint8_t,
                      std::uint8_t) override
    {
        Handle* handle = Find(h);
        if (handle == nullptr)
            return kLXMcpInvalidHandle;
        if (which != 0 || designations == nullptr)
            return kLXMcpInvalidParameter;
        // The current settings are read first because the write report covers more than the
        // arguments do: SetChipSettings copies bytes 17 and 18 from this answer. If the read
        // fails, nothing is written.
        LXMcpReport current{};
        int r = Ask(*handle, GetChipSettings(), current);
        if (r != 0)
            return r;
        LXMcpReport answer{};
        // The mask 0x1FF keeps the nine pins GP0 to GP8; a word of 0xFFFFFFFF becomes 0x1FF.
        return Ask(*handle,
                   SetChipSettings(current, designations, static_cast<std::uint16_t>(defaultOutput & 0x1FF),
                                   static_cast<std::uint16_t>(defaultDirection & 0x1FF)),
                   answer);
    }

    int SetSpiConfig(LXMcp2210Handle h, std::uint8_t which, std::uint32_t* bitRate, std::uint32_t* idle,
                     std::uint32_t* active, std::uint32_t* csToData, std::uint32_t* dataToCs, std::uint32_t* between,
                     std::uint32_t* size, std::uint8_t* mode) override
    {
        Handle* handle = Find(h);
        if (handle == nullptr)
            return kLXMcpInvalidHandle;
        // A size above 60 cannot fit: a 64-byte report has four header bytes before the data. The
        // pointers are only read; the values the chip accepted are not written back.
        if (which != 0 || !bitRate || !idle || !active || !csToData || !dataToCs || !between || !size || !mode ||
            *size == 0 || *size > 60 || *mode > 3)
            return kLXMcpInvalidParameter;
        LXMcpReport answer{};
        const int r = Ask(*handle,
                          SetSpiSettings(*bitRate, static_cast<std::uint16_t>(*idle), static_cast<std::uint16_t>(*active),
                                         static_cast<std::uint16_t>(*csToData), static_cast<std::uint16_t>(*dataToCs),
                                         static_cast<std::uint16_t>(*between), static_cast<std::uint16_t>(*size),
                                         *mode),
                          answer);
        // Remembered only once the chip has accepted it, so after a failure TransferSpi goes on
        // using the previous size.
        if (r == 0)
            handle->bytesPerTransfer = static_cast<std::uint8_t>(*size);
        return r;
    }

    int TransferSpi(LXMcp2210Handle h, const std::uint8_t* transmit, std::uint8_t* receive, std::uint32_t*,
                    std::uint32_t*, std::uint32_t) override
    {
        Handle* handle = Find(h);
        if (handle == nullptr)
            return kLXMcpInvalidHandle;
        if (transmit == nullptr || receive == nullptr)
            return kLXMcpInvalidParameter;
        // The data goes out with the first report; further empty reports collect the answer until
        // the chip's SPI engine says the transfer has finished.
        LXMcpReport out = LXMcpPacket::TransferSpi(transmit, handle->bytesPerTransfer);
        // Counts the bytes already stored across exchanges, since the answer may arrive in pieces.
        // The caller's receive buffer must have room for bytesPerTransfer bytes.
        std::size_t received = 0;
        // Busy answers and collecting rounds share this limit of 100 exchanges, so a chip that
        // never finishes ends in kLXMcpTransferInProgress instead of an endless loop.
        for (int attempt = 0; attempt < 100; ++attempt) {
            LXMcpReport answer{};
            if (!handle->link->Exchange(out, answer))
                return kLXMcpReadFailed;
            const int r = AnswerError(kTransferSpi, answer);
            if (r == -207) {
                LXDeviceSleepMs(1);  // busy: the same report again
                continue;
            }
            if (r != 0)
                return r;
            // Limits the copy to the room left: with two bytes per transfer and one already
            // received, an answer announcing three still adds only one.
            const std::size_t n = std::min<std::size_t>(answer[2], handle->bytesPerTransfer - received);
            std::copy_n(answer.begin() + 4, n, receive + received);
            received += n;
            if (answer[3] == kEngineFinished)
                return 0;
            // Sent only after the chip has accepted the data; repeating the filled report here
            // would hand it the same bytes again as new data.
            out = LXMcpPacket::TransferSpi(nullptr, 0);
        }
        return kLXMcpTransferInProgress;
    }

    int InterruptCount(LXMcp2210Handle h, std::uint32_t* count, std::uint8_t keep) override
    {
        Handle* handle = Find(h);
        if (handle == nullptr)
            return kLXMcpInvalidHandle;
        if (count == nullptr)
            return kLXMcpInvalidParameter;
        LXMcpReport answer{};
        // A keep of 0 asks the chip to reset its counter with the read; any other value leaves the
        // count running.
        const int r = Ask(*handle, InterruptEvents(keep == 0), answer);
        // The count comes low byte first: 0x2C and 0x01 give 0x012C, or 300. On an error *count is
        // left as it was.
        if (r == 0)
            *count = static_cast<std::uint32_t>(answer[4] | (answer[5] << 8));
        return r;
    }

    int SetGpioDirection(LXMcp2210Handle h, std::uint32_t direction) override
    {
        Handle* handle = Find(h);
        if (handle == nullptr)
            return kLXMcpInvalidHandle;
        LXMcpReport answer{};
        return Ask(*handle, LXMcpPacket::SetGpioDirection(static_cast<std::uint16_t>(direction & 0x1FF)), answer);
    }

    int SetGpioValues(LXMcp2210Handle h, std::uint32_t values, std::uint32_t* readBack) override
    {
        Handle* handle = Find(h);
        if (handle == nullptr)
            return kLXMcpInvalidHandle;
        LXMcpReport answer{};
        const int r = Ask(*handle, SetGpioValue(static_cast<std::uint16_t>(values & 0x1FF)), answer);
        // Takes the pin word from the chip's answer, not from the value requested; readBack may be
        // null when the caller does not need it.
        if (r == 0 && readBack != nullptr)
            *readBack = static_cast<std::uint32_t>(answer[4] | (answer[5] << 8));
        return r;
    }

    int Manufacturer(LXMcp2210Handle h, char16_t* buffer) override { return Text(h, buffer, false); }
    int Product(LXMcp2210Handle h, char16_t* buffer) override { return Text(h, buffer, true); }

private:
    struct Handle {
        std::unique_ptr<LXHidLink> link;
        // Applies until SetSpiConfig succeeds on this handle, and matches the two-byte light
        // commands.
        std::uint8_t bytesPerTransfer = 2;
    };

    // The lock covers the search only. The returned pointer is used after it is released, so Close
    // must not run on the same handle meanwhile; the interface's one-thread rule ensures that.
    Handle* Find(LXMcp2210Handle h)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (auto& p : m_handles)
            if (p.get() == h)
                return p.get();
        return nullptr;
    }

    // Passes the command code sent in out[0] on, so that an answer to a different command is
    // rejected. Callers use the answer's data only when this returns 0.
    static int Ask(Handle& handle, const LXMcpReport& out, LXMcpReport& answer)
    {
        if (!handle.link->Exchange(out, answer))
            return kLXMcpReadFailed;
        return AnswerError(out[0], answer);
    }

    int Text(LXMcp2210Handle h, char16_t* buffer, bool product)
    {
        Handle* handle = Find(h);
        if (handle == nullptr)
            return kLXMcpInvalidHandle;
        if (buffer == nullptr)
            return kLXMcpInvalidParameter;
        std::u16string text;
        if (!(product ? handle->link->Product(text) : handle->link->Manufacturer(text)))
            return kLXMcpReadFailed;
        // Leaves room for the terminator in the caller's 64-unit buffer; a text of 70 units is cut
        // to 63.
        const std::size_t n = std::min<std::size_t>(text.size(), 63);
        std::copy_n(text.begin(), n, buffer);
        buffer[n] = u'\0';
        return 0;
    }

    std::shared_ptr<LXHidProvider> m_provider;
    std::mutex m_lock;
    std::vector<std::unique_ptr<Handle>> m_handles;
    int m_lastError = 0;
};

#ifdef LORVEX_HAVE_HIDAPI

// Where wchar_t is 32 bits wide, as on Linux, a character beyond 0xFFFF needs a surrogate pair:
// 0x1F600 less 0x10000 is 0xF600, giving 0xD83D and 0xDE00. A null text gives an empty string.
std::u16string FromWide(const wchar_t* text)
{
    std::u16string out;
    for (; text != nullptr && *text != 0; ++text) {
        const char32_t c = static_cast<char32_t>(*text);
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

class HidapiLink : public LXHidLink {
public:
    explicit HidapiLink(hid_device* device) : m_device(device) {}
    // The link owns the device from construction on, so no one else may close it.
    ~HidapiLink() override { hid_close(m_device); }

    bool Exchange(const LXMcpReport& out, LXMcpReport& in) override
    {
        // The bridge has no report ids: a zero byte leads the report.
        unsigned char buffer[65] = {};
        std::copy(out.begin(), out.end(), buffer + 1);
        if (hid_write(m_device, buffer, sizeof buffer) < 0)
            return false;
        // hidapi returns 0 on a time-out and -1 on an error; a shorter report fails the comparison
        // too, so callers never parse a partly filled answer.
        return hid_read_timeout(m_device, in.data(), in.size(), 1000) == static_cast<int>(in.size());
    }
    bool Manufacturer(std::u16string& text) override { return Read(text, false); }
    bool Product(std::u16string& text) override { return Read(text, true); }

private:
    bool Read(std::u16string& text, bool product)
    {
        wchar_t buffer[64] = {};
        const int r = product ? hid_get_product_string(m_device, buffer, 64)
                              : hid_get_manufacturer_string(m_device, buffer, 64);
        if (r != 0)
            return false;
        // Ensures FromWide finds an end even if the string filled the whole buffer.
        buffer[63] = 0;
        text = FromWide(buffer);
        return true;
    }

    hid_device* m_device;
};

// Sorting the paths makes an index mean the same bridge from one listing to the next while the
// same devices stay plugged in. The paths are copied because freeing the enumeration releases the
// originals.
std::vector<std::string> BridgePaths()
{
    static std::once_flag once;
    std::call_once(once, [] { hid_init(); });
    std::vector<std::string> paths;
    hid_device_info* list = hid_enumerate(kLXMcpVendorId, kLXMcpProductId);
    for (hid_device_info* d = list; d != nullptr; d = d->next)
        if (d->path != nullptr)
            paths.emplace_back(d->path);
    hid_free_enumeration(list);
    std::sort(paths.begin(), paths.end());
    return paths;
}

class HidapiProvider : public LXHidProvider {
public:
    int Count() override
    {
        // Stored so that Open's indexes refer to exactly the devices counted here; a bridge
        // plugged in later has no index until the next Count.
        m_paths = BridgePaths();
        return static_cast<int>(m_paths.size());
    }
    std::unique_ptr<LXHidLink> Open(int index, int& error) override
    {
        // Before the first Count the list is empty, so every index ends here.
        if (index < 0 || index >= static_cast<int>(m_paths.size())) {
            error = kLXMcpDeviceNotFound;
            return nullptr;
        }
        hid_device* d = hid_open_path(m_paths[static_cast<std::size_t>(index)].c_str());
        if (d == nullptr) {
            error = kLXMcpDeviceOpenFailed;
            return nullptr;
        }
        return std::make_unique<HidapiLink>(d);
    }

private:
    std::vector<std::string> m_paths;
};

#endif

}  // namespace

std::shared_ptr<LXMcp2210Library> LXMakeMcp2210OverHid(std::shared_ptr<LXHidProvider> provider)
{
    return std::make_shared<HidMcp2210>(std::move(provider));
}

std::shared_ptr<LXMcp2210Library> LXMakeHidMcp2210()
{
#ifdef LORVEX_HAVE_HIDAPI
    return LXMakeMcp2210OverHid(std::make_shared<HidapiProvider>());
#else
    return nullptr;
#endif
}

int LXRealMcp2210Count()
{
#ifdef LORVEX_HAVE_HIDAPI
    // Makes its own listing, leaving the path list of an existing provider untouched.
    return static_cast<int>(BridgePaths().size());
#else
    return 0;
#endif
}

#undef LORVEX_HAVE_HIDAPI
