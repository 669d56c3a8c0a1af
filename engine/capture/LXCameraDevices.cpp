// The camera glue's device table: library start-up and end, the list of attached camera backs,
// opening them, the current device and the name tables.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/app/LXApp.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/LXCameraTable.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXUserDialogs.h"
#include "ground/platform/LXZpdevLibrary.h"

namespace {

// Copies at most 15 characters (or the field's size less one) of a library text that may lack
// its terminating zero.
template <std::size_t N, std::size_t M>
void CopyLibraryText(char (&to)[N], const char (&from)[M], std::size_t limit = N - 1)
{
    // The length is bounded three ways: by the caller's limit, by the target less its terminator,
    // and by strnlen, which stops at the end of the source field. A library text that fills its
    // whole field without a zero is therefore never read past its end.
    const std::size_t n = std::min({limit, N - 1, static_cast<std::size_t>(strnlen(from, M))});
    // Clearing the whole field supplies the terminator and leaves no remains of an earlier, longer
    // text behind the new one.
    std::memset(to, 0, N);
    std::memcpy(to, from, n);
}

template <std::size_t N>
void CopyText(char (&to)[N], const char* text)
{
    std::memset(to, 0, N);
    // strncpy adds no zero when the text is cut at N - 1 characters; the cleared last byte ends
    // it.
    std::strncpy(to, text, N - 1);
}

void CopyVersion(CameraVersionText& to, const ZpdevVersion& from)
{
    to.major = from.major;
    to.minor = from.minor;
    CopyLibraryText(to.text, from.text);
    CopyLibraryText(to.date, from.date);
}

void CopyVersion(CameraVersionText& to, const zpDeviceEntry::Group& from)
{
    to.major = from.major;
    to.minor = from.minor;
    CopyLibraryText(to.text, from.text);
    CopyLibraryText(to.date, from.date);
}

bool Bit(std::uint32_t flags, int bit)
{
    return (flags >> bit & 1u) != 0;
}

void SetCapabilityBytes(CameraRecord& r)
{
    // Works on cameraFlags as it stands, so OpenRecord stores the camera's own flags first.
    // FillHeadRecord later reads these bytes to decide which of the head's data to take.
    const std::uint32_t f = r.cameraFlags;
    r.flagElecShutter = Bit(f, 7);
    r.flagAutoShutter = Bit(f, 0);
    r.flagInternalAutoShutter = Bit(f, 12);
    r.flagFullFrame = Bit(f, 8);
    r.flagInterline = Bit(f, 9);
    r.flagLiveFocus = Bit(f, 10);
    r.flagFlawData = Bit(f, 1);
    r.flagMatrixData = Bit(f, 2);
    r.flagBayerData = Bit(f, 3);
    r.flagAvgDarkData = Bit(f, 13);
    r.flagTapGainsData = Bit(f, 14);
}

bool IsK0Sensor(const CameraRecord& r)
{
    return r.width == 7216 && r.height == 5412;
}

bool IsK4Sensor(const CameraRecord& r)
{
    // Either size is enough, so a back may match by its large readout while stating another normal
    // size; OpenRecord then sets the normal size to 8176 x 6132.
    return (r.width == 8176 && r.height == 6132) || (r.largeWidth == 8320 && r.largeHeight == 6224);
}

// The live-focus binning range: no coarser than needed to stay at most 2600 pixels wide, no finer
// than needed to stay at least 480 wide.
void SetLiveBinningRange(CameraRecord& r)
{
    // Both loops take binH to run from fine to coarse. With a width of 2048 and binnings 1, 2, 4,
    // 8, no binning exceeds 2600 pixels, so the minimum stays 1; 2048 / 8 = 256 is under 480, so
    // the maximum becomes 4 (512 pixels). Without any binnings the range is 1 to 1.
    r.liveBinMin = 1;
    r.liveBinMax = 1;
    const int n = r.binCount;
    if (n >= 1)
        r.liveBinMax = r.binH[n - 1];
    // Each binning that is still too wide passes the minimum on to the next coarser one, so the
    // last one found decides. The coarsest has no successor and stays allowed even if it is too
    // wide.
    for (int j = 0; j < n; ++j)
        if (r.binH[j] > 0 && r.width / r.binH[j] > 2600 && j + 1 < n)
            r.liveBinMin = r.binH[j + 1];
    // Walks from coarse to fine, so the finest binning that is too narrow decides, and its finer
    // neighbour becomes the maximum. The finest binning itself is never ruled out.
    for (int j = n - 1; j >= 0; --j)
        if (r.binH[j] > 0 && r.width / r.binH[j] < 480 && j - 1 >= 0)
            r.liveBinMax = r.binH[j - 1];
}

// The camera head's own data, as far as the camera's capabilities reach.
void FillHeadRecord(CameraRecord& r, const zpExtendedInfo& ext)
{
    PMTRS_STX& h = r.headRecord;
    // What the capability flags do not cover stays zero, and so do the mosaic offsets of an
    // unlisted pattern and the flaw count after a failed read.
    std::memset(static_cast<void*>(&h), 0, sizeof h);
    if (r.flagBayerData && ext.bayer != 0) {
        const int p = ext.bayer;
        // Four cells of two bits each, the first in the highest bits: 0x4E is 01 00 11 10 and
        // gives 1, 0, 3, 2.
        const std::int32_t cells[4] = {p >> 6 & 3, p >> 4 & 3, p >> 2 & 3, p & 3};
        h.a2ptypeUnitMosaic[0][0] = cells[0];
        h.a2ptypeUnitMosaic[0][1] = cells[1];
        h.a2ptypeUnitMosaic[1][0] = cells[2];
        h.a2ptypeUnitMosaic[1][1] = cells[3];
        struct Pattern {
            std::int32_t c[4];
            std::int16_t x, y;
        };
        // Each entry is the layout 0 1 / 2 3 with its columns swapped (x = 1), its rows swapped (y
        // = 1) or both. The cells 1, 0, 3, 2 thus give the offsets 1 and 0.
        static const Pattern kPatterns[] = {
            {{0, 1, 2, 3}, 0, 0}, {{1, 0, 3, 2}, 1, 0}, {{2, 3, 0, 1}, 0, 1}, {{3, 2, 1, 0}, 1, 1}};
        for (const Pattern& pat : kPatterns) {
            if (std::equal(std::begin(pat.c), std::end(pat.c), cells)) {
                h.siXOfstMosaic = pat.x;
                h.siYOfstMosaic = pat.y;
            }
        }
    }
    if (r.flagAvgDarkData)
        h.siLit4095LvlDark = ext.darkLevel;
    if (r.flagMatrixData)
        for (int i = 0; i < 9; ++i)
            h.a2fdMatRGBmFromRGBf_Basic[i / 3][i % 3] = ext.matrix[i];
    // A factor of 1 is neutral; the zeros left by the clearing above would not be. The camera's
    // tap gains then replace the first one or two.
    for (int i = 0; i < 16; ++i)
        h.afHeadParam[i] = 1.0f;
    // A zero gain ends the list: 1.02 followed by 0 sets the first factor only and leaves the
    // second at 1.
    if (r.flagTapGainsData)
        for (int i = 0; i < 2 && ext.tapGains[i] != 0.0f; ++i)
            h.afHeadParam[i] = ext.tapGains[i];
    if (r.flagFlawData) {
        zpFlawEntry entries[kPmtrsMaxFlaws] = {};
        std::int32_t count = 0;
        // A failed read does not fail the opening of the camera; the head record then simply lists
        // no flaws.
        if (ZpdevReadFlaws(r.deviceHandle, &count, entries, kPmtrsMaxFlaws) == kZpdevOk) {
            // The record holds at most 128 flaws; a longer table is cut.
            count = std::clamp<std::int32_t>(count, 0, kPmtrsMaxFlaws);
            h.siCntFlaws = static_cast<std::int16_t>(count);
            for (int i = 0; i < count; ++i) {
                h.asiFlawType[i] = static_cast<std::int16_t>(entries[i].kind);
                h.asiFlawXBeg[i] = static_cast<std::int16_t>(entries[i].x0);
                h.asiFlawYBeg[i] = static_cast<std::int16_t>(entries[i].y0);
                h.asiFlawXEnd[i] = static_cast<std::int16_t>(entries[i].x1);
                h.asiFlawYEnd[i] = static_cast<std::int16_t>(entries[i].y1);
            }
        }
    }
}

// Opens one listed record; returns the record's result (0 open, else the failing code).
int OpenRecord(int i, int deviceHandle)
{
    LXCameraTable& t = zpTable();
    CameraRecord& r = t.records[i];
    r.paramStatus = 0;
    t.currentHandle = static_cast<std::uint32_t>(r.deviceHandle);
    const int opened = ZpdevOpenDevice(r.deviceHandle);
    // The library's code stays in openStatus after a failure, while the handle is given up so that
    // later checks against kCameraNoDevice pass this record over. The record still counts as
    // listed.
    r.openStatus = static_cast<std::int16_t>(opened);
    if (opened != kZpdevOk) {
        r.deviceHandle = kCameraNoDevice;
        return opened;
    }
    zpCameraInfo info{};
    // Whatever code the library gives here, the caller gets 2, which zpResultText words as "Camera
    // not attached".
    if (ZpdevCameraInfo(r.deviceHandle, &info) != kZpdevOk) {
        r.openStatus = -1;
        r.cameraType = -1;
        return 2;
    }
    r.openStatus = 0;
    // Replaces the flags that zpReadDevInfo took from the device list; the capability bytes must
    // come from these.
    r.cameraFlags = info.flags;
    r.cameraType = info.cameraType;
    SetCapabilityBytes(r);
    CopyText(r.make, "Zephra");
    CopyLibraryText(r.model, info.model, 15);
    // A camera that states no serial keeps the device's serial, copied by zpReadDevInfo.
    if (info.serial[0] != 0)
        CopyLibraryText(r.serial, info.serial, 15);
    r.width = info.width;
    r.height = info.height;
    r.largeWidth = info.fullWidth;
    r.largeHeight = info.fullHeight;

    // The two large sensors.
    r.largeSensor = 0;
    r.packedSensor = 0;
    // Needs the large readout's size, stored just above. packedSensor makes zpQueueCapture ask for
    // packed data when the capture is not binned, which zpCaptureCallback then unpacks.
    if (IsK0Sensor(r) && r.largeWidth != 0 && r.largeHeight != 0) {
        r.largeSensor = 1;
        r.packedSensor = 1;
    } else if (IsK4Sensor(r)) {
        r.largeSensor = 1;
        // The match may rest on the large readout alone, so the normal size is set here, before
        // the live binning range is worked out from the width.
        r.width = 8176;
        r.height = 6132;
    }

    std::snprintf(r.versionText, sizeof r.versionText, "%d.%d", info.versionMajor, info.versionMinor);
    CopyLibraryText(r.infoText, info.text);
    r.clearedText[0] = 0;
    CopyLibraryText(r.dateText, info.date);
    r.subtypeCode = info.subtype;
    // Also writes typeCode, with 0 for a camera type the table lacks. The size test below relies
    // on that 0 and has to follow this call.
    CopyText(r.modelName, zpModelName(r.cameraType, &r.typeCode));
    // The model table has no camera type for the 8176 x 6132 sensor: it is known by its size.
    if (r.typeCode == 0 && IsK4Sensor(r))
        r.typeCode = 92906;
    CopyText(r.subtypeName, zpSubtypeName(r.subtypeCode));
    r.frameBytes = info.width * info.height * 2;

    zpExtendedInfo ext{};
    if (ZpdevExtendedCameraInfo(r.deviceHandle, &ext) != kZpdevOk) {
        r.openStatus = -1;
        r.cameraType = -1;
        return 2;
    }
    // The library's list ends at the first zero or after 16 entries.
    r.isoCount = 0;
    for (int k = 0; k < 16 && ext.iso[k] != 0; ++k)
        r.isoValues[r.isoCount++] = static_cast<std::int16_t>(ext.iso[k]);
    // This sensor gets a fixed list instead of the camera's own. Its 400 is a value for the user:
    // for a back whose sensor code is K0, zpLibraryIso hands the library 300, and
    // zpCaptureCallback turns 300 back into 400.
    if (IsK0Sensor(r)) {
        const std::int16_t fixed[] = {100, 200, 400};
        std::fill(std::begin(r.isoValues), std::end(r.isoValues), std::int16_t{0});
        std::copy(std::begin(fixed), std::end(fixed), r.isoValues);
        r.isoCount = 3;
    }
    r.binCount = 0;
    for (int k = 0; k < 16 && ext.binning[k].horizontal != 0; ++k) {
        r.binH[r.binCount] = static_cast<std::int16_t>(ext.binning[k].horizontal);
        r.binV[r.binCount] = static_cast<std::int16_t>(ext.binning[k].vertical);
        ++r.binCount;
    }
    // Needs the final width and the complete binning list, so it comes after both.
    SetLiveBinningRange(r);
    LXApp& app = wxGetApp();
    // The application's focus binning is shared by the backs, so it is brought into the range of
    // each record as that record opens.
    if (app.focusBinning < r.liveBinMin)
        app.focusBinning = r.liveBinMin;
    if (app.focusBinning > r.liveBinMax)
        app.focusBinning = r.liveBinMax;

    r.tapsX = 1;
    r.tapsY = 1;
    if (r.cameraType == 11 || r.cameraType == 12 || std::strcmp(r.model, "K4") == 0)
        r.tapsX = 2;
    // Comes after the capability bytes are set, and needs the device open, since the flaw table is
    // read through its handle.
    FillHeadRecord(r, ext);

    CameraDevices& d = t.devices;
    // Reached only by a record that opened. A deviceHandle of 0 or more selects just the record
    // with that handle; a negative one selects the first record that opens while none is current.
    if (r.deviceHandle == deviceHandle || (deviceHandle < 0 && d.current < 0))
        d.current = static_cast<std::int16_t>(i);
    return kZpdevOk;
}

}  // namespace

LXCameraTable& zpTable()
{
    // Built on the first call and kept until the program ends, so references and pointers to its
    // records keep their address. What a record holds still changes when it is vacated or when
    // zpRemoveDevice moves it.
    static LXCameraTable table = [] {
        LXCameraTable t;
        for (CameraRecord& r : t.records) {
            // Has to come before zpVacateRecord, which frees darkFrame: the pointer must be null
            // by then, not indeterminate.
            std::memset(static_cast<void*>(&r), 0, sizeof r);
            zpVacateRecord(r);
        }
        return t;
    }();
    return table;
}

void zpVacateRecord(CameraRecord& r)
{
    // The record owns its dark frame. It is freed before the clearing below, which would lose the
    // pointer, so darkFrame must be null or a malloc block that nobody else frees.
    std::free(r.darkFrame);
    std::memset(static_cast<void*>(&r), 0, sizeof r);
    // A vacant record is not all zeros, because 0 is a valid status, type or handle value in
    // several fields. These values mark it as having no device; the 27 in paramStatus reads
    // "Parameter file not found".
    r.deviceStatus = -1;
    r.deviceHandle = kCameraNoDevice;
    r.boxType = -1;
    r.openStatus = -1;
    r.cameraType = -1;
    r.paramStatus = 27;
    r.exposure = 30;
    r.darkFrameCount = 4;
}

void zpWaitMs(int milliseconds)
{
    LXDeviceSleepMs(milliseconds);
}

void zpHardwareLog(const wxString& text)
{
    wxGetApp().WriteHardwareLog(text);
}

void zpResetRecords()
{
    // Drops both records with their parameters and dark frames and writes no parameter blocks,
    // unlike zpCloseFirewire.
    LXCameraTable& t = zpTable();
    t.devices.count = 0;
    t.devices.current = -1;
    for (CameraRecord& r : t.records)
        zpVacateRecord(r);
}

int zpOpenFirewire()
{
    LXCameraTable& t = zpTable();
    int rc = ZpdevInitLibrary();
    zpHardwareLog(wxString::Format("zpOpenFirewire ZpdevInitLibrary deviceResult=%d\n", rc));
    if (rc != kZpdevOk)
        return rc;
    // Set before the registration, so that zpCloseFirewire ends the library even when registering
    // the callback fails.
    t.libraryInitialised = true;
    rc = ZpdevRegisterNotification(zpNotificationCallback, nullptr);
    zpHardwareLog(wxString::Format("zpOpenFirewire ZpdevRegisterNotification deviceResult=%d\n", rc));
    return rc;
}

int zpOpenCamera()
{
    LXCameraTable& t = zpTable();
    t.libraryOpen = 0;
    const int rc = zpOpenFirewire();
    if (rc != kZpdevOk)
        return rc;
    t.libraryOpen = 1;
    const int connected = zpConnectDevice(0);
    // After a failed connection libraryOpen is 0 but libraryInitialised stays true: captures are
    // refused, while zpCloseFirewire still has a library to end.
    t.libraryOpen = connected == 0 ? 1 : 0;
    return connected;
}

int zpConnectDevice(int deviceHandle)
{
    // The order matters: the reset leaves both records vacant and no device current, zpReadDevInfo
    // lists the devices, and zpOpenDevInfo opens what was listed and picks the current one.
    zpResetRecords();
    int rc = zpReadDevInfo();
    zpHardwareLog(wxString::Format("zpConnectDevice zpReadDevInfo deviceResult=%d\n", rc));
    if (rc != kZpdevOk)
        return rc;
    rc = zpOpenDevInfo(deviceHandle);
    zpHardwareLog(wxString::Format("zpConnectDevice zpOpenDevInfo deviceResult=%d  number=%d\n", rc, deviceHandle));
    return rc;
}

int zpReadDevInfo()
{
    LXCameraTable& t = zpTable();
    // The count stays 0 on every failing path and is set only at the end, so a list read halfway
    // is never taken for a valid one.
    t.devices.count = 0;
    ZpdevDeviceArray* array = nullptr;
    int rc = ZpdevCreateDeviceArray(&array);
    if (rc != kZpdevOk) {
        // A failed call may still have handed over an array, which is released here too.
        if (array != nullptr)
            ZpdevDestroyDeviceArray(array);
        return rc;
    }
    ZpdevVersion version{};
    rc = ZpdevLibraryVersion(&version);
    if (rc != kZpdevOk) {
        ZpdevDestroyDeviceArray(array);
        return rc;
    }
    int filled = 0;
    // The table has two records. Entries with box type -1 are passed over without using one up:
    // box types -1, 1, 2 put the second entry into record 0 and the third into record 1.
    for (int i = 0; i < array->count && filled < 2; ++i) {
        const zpDeviceEntry& e = array->entries[i];
        if (e.boxType == -1)
            continue;
        CameraRecord& r = t.records[filled++];
        r.deviceStatus = 0;
        r.deviceHandle = e.handle;
        r.boxType = e.boxType;
        r.deviceType = e.deviceType;
        r.cameraFlags = e.flags;
        r.largeSensor = 0;
        CopyLibraryText(r.deviceText, e.text, 15);
        CopyLibraryText(r.deviceSerial, e.serial, 15);
        CopyVersion(r.deviceGroup[0], e.group[0]);
        CopyVersion(r.deviceGroup[1], e.group[1]);
        std::copy(std::begin(e.values), std::end(e.values), r.deviceValues);
        CopyVersion(r.libraryVersion, version);
        CopyLibraryText(r.serial, e.serial, 15);
        CopyText(r.boxName, zpBoxName(r.boxType));
        CopyText(r.deviceTypeName, zpDeviceTypeName(r.deviceType));
        // Listed but not yet open; zpOpenDevInfo tries each listed record whose status is not 0.
        r.openStatus = 2;
    }
    rc = ZpdevDestroyDeviceArray(array);
    if (rc == kZpdevOk)
        t.devices.count = static_cast<std::int16_t>(filled);
    return rc;
}

int zpOpenDevInfo(int deviceHandle)
{
    LXCameraTable& t = zpTable();
    // The answer for an empty list, the same code zpGetDeviceRecords gives when no devices are
    // attached.
    int result = 2;
    for (int i = 0; i < t.devices.count && i < 2; ++i) {
        if (t.records[i].openStatus == 0)
            continue;
        result = OpenRecord(i, deviceHandle);
    }
    return result;
}

void zpSelectDevice(int index)
{
    LXCameraTable& t = zpTable();
    // An index outside the list changes nothing; the current device stays selected.
    if (index < 0 || index >= t.devices.count || index > 1)
        return;
    t.devices.current = static_cast<std::int16_t>(index);
    wxGetApp().m_cameraHasIso = t.records[index].isoCount > 0 ? 1 : 0;
}

std::int16_t zpCurrentDevice()
{
    return zpTable().devices.current;
}

int zpGetDeviceRecords(CameraDevices** devices, CameraRecord** record, PMTRS_STX** params, bool show)
{
    LXCameraTable& t = zpTable();
    // Handed over even when the call then returns an error. The record and params pointers are
    // left untouched in that case, so the caller must set them beforehand or test the result.
    if (devices != nullptr)
        *devices = &t.devices;
    int rc = 0;
    // 2 means that nothing is listed, 3 that devices are listed but none of them is current, as
    // when current is still -1.
    if (t.devices.count == 0)
        rc = 2;
    else if (t.devices.current < 0 || t.devices.current > 1)
        rc = 3;
    if (rc != 0) {
        if (show)
            LXMessageBox(rc == 2 ? "No devices attached" : "Current device error", "Camera Data Error",
                         wxOK | wxICON_INFORMATION | wxCENTRE);
        return rc;
    }
    CameraRecord& r = t.records[t.devices.current];
    if (record != nullptr)
        *record = &r;
    if (params != nullptr)
        *params = &r.params;
    return 0;
}

PMTRS_STX* zpCurrentParams()
{
    PMTRS_STX* params = nullptr;
    return zpGetDeviceRecords(nullptr, nullptr, &params, false) == 0 ? params : nullptr;
}

PMTRS_STX* zpCameraParams(int index)
{
    CameraRecord* r = zpDeviceRecord(index);
    return r != nullptr ? &r->params : nullptr;
}

CameraRecord* zpDeviceRecord(int index)
{
    // Checked against the table's size, not the number of listed devices: index 1 yields a record
    // even with one back attached. A caller that needs a device has to test deviceHandle.
    if (index < 0 || index > 1)
        return nullptr;
    return &zpTable().records[index];
}

std::string zpRecordSensorCode(const CameraRecord& r)
{
    // The first four sensors are recognised only if the back also states a large readout; a 7216 x
    // 5412 back with 0 x 0 gets an empty code and so no ISO translation in zpLibraryIso.
    const bool full = r.largeWidth > 0 && r.largeHeight > 0;
    if (r.width == 2048 && r.height == 2048 && full)
        return "K6";
    if (r.width == 4008 && r.height == 2672 && full)
        return "K746";
    if (r.width == 4096 && r.height == 5440 && full)
        return "K3";
    if (r.width == 7216 && r.height == 5412 && full)
        return "K0";
    if ((r.width == 8176 && r.height == 6132) || (r.largeWidth == 8320 && r.largeHeight == 6224))
        return "K4";
    return "";
}

void zpSensorCode(std::string& out)
{
    // Cleared first, so the result is empty without a current device as well as for an unknown
    // sensor.
    out.clear();
    CameraRecord* r = nullptr;
    if (zpGetDeviceRecords(nullptr, &r, nullptr, false) == 0 && r->deviceHandle != kCameraNoDevice)
        out = zpRecordSensorCode(*r);
}

bool zpLibraryOpen()
{
    return zpTable().libraryOpen != 0;
}

int zpCloseFirewire()
{
    LXCameraTable& t = zpTable();
    auto endLibrary = [&t] {
        int rc = -1;
        // The flag falls with the library's end, so a second close does not terminate it again and
        // gets -1 from here.
        if (t.libraryInitialised) {
            rc = ZpdevTerminateLibrary();
            t.libraryInitialised = false;
        }
        t.libraryOpen = 0;
        return rc;
    };
    if (t.devices.current < 0) {
        // No device to close; the library's thread still ends.
        endLibrary();
        return 100;
    }
    if (!t.libraryOpen) {
        // The parameter blocks are written even though the library did not open fully, since a
        // current device means that records were filled.
        for (int i = 0; i < t.devices.count; ++i)
            zpWriteParamBlock(i);
        endLibrary();
        return -1;
    }
    // No fixed waits: the cancel returns once the library has ended the cancelled I/O, and the
    // library's end joins its thread.
    CameraRecord& current = t.records[std::min<int>(t.devices.current, 1)];
    // Has to precede the vacating below, which wipes the handle and frees the record's memory
    // while a queued capture could still call back.
    if (current.deviceHandle != kCameraNoDevice && LXRecordCaptureQueued(current).load() != 0)
        ZpdevCancelIo(current.deviceHandle);
    const int count = t.devices.count;
    // All blocks are written before any record is vacated, because vacating clears the parameters
    // they are written from.
    for (int i = 0; i < count; ++i)
        zpWriteParamBlock(i);
    for (int i = 0; i < count; ++i)
        zpVacateRecord(t.records[i]);
    t.devices.count = 0;
    t.devices.current = -1;
    return endLibrary();
}

int zpResetDevice()
{
    return zpTable().devices.current < 0 ? 100 : -1;
}

int zpRemoveDevice(int handle)
{
    LXCameraTable& t = zpTable();
    // A listed record whose opening failed also carries kCameraNoDevice, so without this test the
    // search could match it.
    if (handle == kCameraNoDevice)
        return -1;
    int index = -1;
    for (int i = 0; i < t.devices.count && i < 2; ++i)
        if (t.records[i].deviceHandle == handle)
            index = i;
    if (index < 0)
        return -1;  // not listed: the table stays as it is
    zpWriteParamBlock(index);
    zpVacateRecord(t.records[index]);
    // Listed records must stay contiguous from 0, as the loops up to devices.count expect. With
    // handles 5 and 7 listed, removing 5 leaves 7 in record 0 and a count of 1. If only one was
    // listed, the copy brings over a vacant record.
    if (index == 0) {
        // Record 1 moves into record 0 (with its dark frame); record 1 becomes vacant.
        std::memcpy(static_cast<void*>(&t.records[0]), &t.records[1], sizeof(CameraRecord));
        // Record 0 now owns the dark frame; without this line the vacating of record 1 would free
        // it under record 0.
        t.records[1].darkFrame = nullptr;
        zpVacateRecord(t.records[1]);
    }
    --t.devices.count;
    // The place the record had before the move, so 0 may by now hold the other back.
    return index;
}

// ---- Name tables -----------------------------------------------------------------------------

const char* zpModelName(int cameraType, std::int32_t* typeCode)
{
    struct Entry {
        int type;
        const char* name;
        std::int32_t code;
    };
    // Several camera types share a name and code, so a type code does not lead back to a single
    // camera type.
    static const Entry kModels[] = {
        {-1, "Unknown", -1},    {0, "R6", 9566},          {1, "R9", 9581},       {5, "R9", 9581},
        {2, "R746", 9764},      {8, "R746", 9764},        {3, "R7", 9577},       {6, "R7", 9577},
        {4, "R676", 9540},      {7, "R73 85M", 9573},     {9, "R6 85M", 9566},   {10, "R8068 85M", 98086},
        {11, "R0 85M", 94637},  {12, "R746 67M", 9764},
    };
    for (const Entry& e : kModels) {
        if (e.type == cameraType) {
            if (typeCode != nullptr)
                *typeCode = e.code;
            return e.name;
        }
    }
    // 0 tells an unlisted type from the listed type -1, whose code is -1; OpenRecord falls back on
    // the sensor size only for 0.
    if (typeCode != nullptr)
        *typeCode = 0;
    return "";
}

namespace {
// The size counts the "Unknown" entry, so the highest valid code is size - 2. With the four box
// names, code 2 gives "GL 85M" and code 3 an empty text. The result is never null.
const char* FromTable(const char* const* table, int size, int code)
{
    // Entry 0 is the name of code -1.
    return code >= -1 && code < size - 1 ? table[code + 1] : "";
}
}  // namespace

const char* zpSubtypeName(int subtypeCode)
{
    // A name's position is its code plus 1, so a new name can only be added at the end without
    // shifting the others.
    static const char* const kNames[] = {
        "Unknown",        "Default",        "R9K",           "R7K",           "HN_R9_85M",
        "HN_R7_85M",      "HN_R73_85M",     "HN_R737",       "HN_7564_85M",   "HN_7575_C_85M",
        "HN_7564_G_85M",  "HN_XK6565_85M",  "HN_XK8068_85M", "HN_4637_65M",   "HN_7564_67M"};
    return FromTable(kNames, static_cast<int>(std::size(kNames)), subtypeCode);
}

const char* zpDeviceTypeName(int deviceType)
{
    static const char* const kNames[] = {
        "Unknown",       "RSERIES_GL",    "R676_GL",       "WUMPEL",        "QZ",
        "FIREWIRE_85M",  "HN_9565_85M",   "HN_7575_85M",   "HN_7537_85M",   "HN_7564_85M",
        "HN_7575_C_85M", "HN_XK6565_85M", "HN_XK8068_85M", "HN_4637_65M"};
    return FromTable(kNames, static_cast<int>(std::size(kNames)), deviceType);
}

const char* zpBoxName(int boxType)
{
    static const char* const kNames[] = {"Unknown", "GLINK", "PRV GLINK", "GL 85M"};
    return FromTable(kNames, static_cast<int>(std::size(kNames)), boxType);
}
