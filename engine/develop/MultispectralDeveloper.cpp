/*
 * Holds the state that turns 3 to 20 band planes into one colour picture, and tests each request
 * before the kernels run. init fixes the band count, the colour space and its transfer table; a
 * calibration then supplies normalisation and white levels, which updateCoefficients folds into
 * per-band X, Y and Z coefficients. A white set replaces only the white levels and has to come
 * after the calibration, which overwrites them. Both develop calls go through PrepareDevelop,
 * which requires a calibration and a table and lends the kernel pointers into this object.
 */
#include "engine/develop/MultispectralDeveloper.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "engine/develop/LXColorCalFiles.h"

namespace {

constexpr std::uint64_t kMaxPixels = 1431655765;  // width x height x 3 stays within 32 bits

// Clears a 769-byte path field and stores at most 768 characters of path.
void StorePath(char (&field)[769], const char* path)
{
    // Clearing the whole field keeps a zero in its last byte, since strncpy adds no terminator
    // when the path fills all 768 characters. A null path leaves the field empty, which
    // setCustomWhiteLevels uses to drop a file name.
    std::memset(field, 0, sizeof field);
    if (path)
        std::strncpy(field, path, sizeof field - 1);
}

}  // namespace

MultispectralDeveloper::MultispectralDeveloper()
{
    reset();
}

MultispectralDeveloper::~MultispectralDeveloper() = default;

// With the band count back at 0, PrepareDevelop matches no count it would accept, so nothing can
// be developed before init and a calibration have run again.
void MultispectralDeveloper::reset()
{
    lightScaleFactor = 1.0;
    bandCount = 0;
    colorSpace = 0;
    haveColorMatrix = haveDefaultWhite = haveCustomWhite = d50Calibration = 0;
    std::memset(calibFile, 0, sizeof calibFile);
    std::memset(whiteFile, 0, sizeof whiteFile);
    for (double* a : {normLevelsX, normLevelsY, normLevelsZ, whiteLevels, xCoef, yCoef, zCoef})
        std::fill(a, a + 20, 0.0);
}

const char* MultispectralDeveloper::colorSpaceName(unsigned code)
{
    // The position in this list is the colour-space code, so the order must stay that of codes 0
    // to 4.
    static const char* const names[] = {"CIELAB D50", "sRGB (D65)", "Adobe RGB (D65)", "Wide Gamut RGB (D50)",
                                        "ProPhoto RGB (D50)"};
    return code < std::size(names) ? names[code] : "";
}

DeveloperError MultispectralDeveloper::init(unsigned bands, unsigned space)
{
    if (bands < 3 || bands > 20)
        return MakeDeveloperError(1, "Illegal value of band count");
    if (space > 4)
        return MakeDeveloperError(1, "Illegal value of color-space code");
    // The new table is built aside: without memory for it the developer stays as it was.
    auto table = std::make_unique<TransferTable>();
    if (const DeveloperError rc = table->build(space); rc.code != 0)
        return rc;
    // These members change together and only after the build has succeeded: the kernel chooses its
    // lookup code by colorSpace and would misread a table made for another space.
    bandCount = bands;
    colorSpace = static_cast<int>(space);
    transferTable = std::move(table);
    return {};
}

DeveloperError MultispectralDeveloper::setColorCalibration(const char* path)
{
    // The file is read into a local first, so one that cannot be read leaves the members
    // untouched.
    ColorCalibrationData data;
    if (const DeveloperError rc = ReadColorCalibration(&data, path); rc.code != 0)
        return PropagateError(rc);
    // A negative count in the data becomes a huge unsigned value here and so cannot match.
    if (static_cast<unsigned>(data.bandCount) != bandCount)
        return MakeDeveloperError(3, fmt::format("Band count in {} incompatible with current setting", path));
    const bool d65 = data.illuminant == 1;
    // Only sRGB and Adobe RGB have a matrix for either illuminant. The other spaces work from D50
    // alone and refuse D65 data; they leave d50Calibration as it is, because MatrixOf ignores it
    // for them.
    if (colorSpace == kSpaceSrgb || colorSpace == kSpaceAdobeRgb)
        d50Calibration = d65 ? 0 : 1;
    else if (d65)
        return MakeDeveloperError(3, fmt::format("Illuminant in {} incompatible with current color-space setting", path));
    StorePath(calibFile, path);
    for (unsigned k = 0; k < bandCount; ++k) {
        whiteLevels[k] = data.whiteLevels[k];
        normLevelsX[k] = data.normLevelsX[k];
        normLevelsY[k] = data.normLevelsY[k];
        normLevelsZ[k] = data.normLevelsZ[k];
    }
    if (const DeveloperError rc = updateCoefficients(); rc.code != 0)
        return PropagateError(rc);
    // The file's own white levels have just replaced whatever was there, so an earlier custom
    // white no longer counts.
    haveColorMatrix = 1;
    haveDefaultWhite = 1;
    haveCustomWhite = 0;
    return {};
}

DeveloperError MultispectralDeveloper::setWhiteLevels(const char* path)
{
    unsigned count = 0;
    double levels[20] = {};
    if (const DeveloperError rc = ReadWhiteLevels(&count, levels, path); rc.code != 0)
        return PropagateError(rc);
    if (const DeveloperError rc = setCustomWhiteLevels(count, levels); rc.code != 0)
        return PropagateError(rc);
    // The path is stored last because setCustomWhiteLevels empties whiteFile, its levels having no
    // file of their own.
    StorePath(whiteFile, path);
    return {};
}

DeveloperError MultispectralDeveloper::setCustomWhiteLevels(unsigned count, const double* levels)
{
    if (count < 3 || count > 20)
        return MakeDeveloperError(1, "Illegal value of band count");
    if (count != bandCount)
        return MakeDeveloperError(1, "Band count incompatible with current setting");
    if (!levels)
        return MakeDeveloperError(1, "Null pointer for input array");
    // The negated test also catches NaN, for which both comparisons are false. The limits are
    // inclusive: 1 and 65534 pass, 0 and 65535 do not. The lower limit also meets the condition
    // updateCoefficients sets for its division.
    for (unsigned i = 0; i < count; ++i)
        if (!(levels[i] >= 1 && levels[i] <= 65534))
            return MakeDeveloperError(1, fmt::format("Illegal value of white level indexed by {}", i));
    std::copy(levels, levels + count, whiteLevels);
    StorePath(whiteFile, nullptr);
    // Before a calibration there are no normalisation levels to combine with, so the white levels
    // are merely stored.
    if (haveColorMatrix)
        if (const DeveloperError rc = updateCoefficients(); rc.code != 0)
            return PropagateError(rc);
    haveDefaultWhite = 0;
    haveCustomWhite = 1;
    return {};
}

DeveloperError MultispectralDeveloper::updateCoefficients()
{
    // All levels are tested before the first coefficient is written, so an error leaves the old
    // coefficients whole rather than half replaced.
    for (unsigned k = 0; k < bandCount; ++k)
        if (!(whiteLevels[k] >= 1))
            return MakeDeveloperError(5);
    for (unsigned k = 0; k < bandCount; ++k) {
        // With a light scale of 1, a white level of 50000 and a Y normalisation level of 0.25, s
        // is 0.00002 and yCoef 0.000005; a sample of 50000 then adds 0.25 to Y.
        const double s = lightScaleFactor / whiteLevels[k];
        xCoef[k] = s * normLevelsX[k];
        yCoef[k] = s * normLevelsY[k];
        zCoef[k] = s * normLevelsZ[k];
    }
    return {};
}

DeveloperError MultispectralDeveloper::getStatus(unsigned& bands, int& space, std::uint8_t& matrix,
                                                 std::uint8_t& defaultWhite, std::uint8_t& customWhite,
                                                 double& scale, char* calibPath, char* whitePath,
                                                 double* levels) const
{
    if (!calibPath || !levels)
        return MakeDeveloperError(1);
    bands = bandCount;
    matrix = haveColorMatrix;
    defaultWhite = haveDefaultWhite;
    customWhite = haveCustomWhite;
    scale = lightScaleFactor;
    space = colorSpace;
    std::memset(calibPath, 0, 769);
    // Copying 768 bytes leaves the zero that memset put in byte 769.
    if (haveColorMatrix)
        std::memcpy(calibPath, calibFile, 768);
    // Entries past the band count stay 0, and so does the whole list while no white is set.
    std::fill(levels, levels + 20, 0.0);
    if (haveDefaultWhite || haveCustomWhite)
        std::copy(whiteLevels, whiteLevels + bandCount, levels);
    if (whitePath) {
        std::memset(whitePath, 0, 769);
        std::memcpy(whitePath, whiteFile, 768);
    }
    return {};
}

DeveloperError MultispectralDeveloper::PrepareDevelop(bool haveOut, unsigned& outWidth, unsigned& outHeight,
                                                      const std::uint16_t* const* planes, unsigned bands,
                                                      unsigned width, unsigned height, int orientation,
                                                      KernelInput& in) const
{
    // Only as many plane pointers are looked at as a developer can have.
    if (!planes || !haveOut ||
        std::any_of(planes, planes + std::min(bands, 20u), [](const std::uint16_t* p) { return !p; }))
        return MakeDeveloperError(1, "Null pointer for input array");
    // Multiplying in 64 bits keeps large sizes from wrapping: 65536 x 65536 would be 0 in 32 bits,
    // but here it is 4294967296 and is refused. At the limit, three samples per pixel make
    // 4294967295.
    const std::uint64_t pixels = std::uint64_t(width) * height;
    if (pixels == 0 || pixels > kMaxPixels)
        return MakeDeveloperError(1, "Illegal image size");
    if (bands < 3 || bands > 20)
        return MakeDeveloperError(1, "Illegal value of band count");
    if (bands != bandCount)
        return MakeDeveloperError(1, "Band count incompatible with current setting");
    if (!haveColorMatrix || !transferTable)
        return MakeDeveloperError(4, "Color calibration data missing");
    if (orientation < 0 || orientation > 3)
        return MakeDeveloperError(1, "Illegal value of orientation");
    // Odd orientations are the quarter turns, which swap the sides: 600 x 400 comes out as 400 x
    // 600. The output sizes and the kernel input are written only once the tests have passed.
    const bool turned = orientation % 2 != 0;
    outWidth = turned ? height : width;
    outHeight = turned ? width : height;
    // The input borrows the planes, the coefficient arrays and the table, so it must not be used
    // after init has replaced the table or the developer is gone.
    in.planes = planes;
    in.bandCount = bands;
    in.width = width;
    in.height = height;
    in.orientation = orientation;
    in.colorSpace = colorSpace;
    in.d50Calibration = d50Calibration != 0;
    in.xCoef = xCoef;
    in.yCoef = yCoef;
    in.zCoef = zCoef;
    in.table = transferTable.get();
    return {};
}

DeveloperError MultispectralDeveloper::develop8bpp(std::uint8_t* out, unsigned& outWidth, unsigned& outHeight,
                                                   const std::uint16_t* const* planes, unsigned bands,
                                                   unsigned width, unsigned height, int orientation) const
{
    KernelInput in;
    DeveloperError rc = PrepareDevelop(out != nullptr, outWidth, outHeight, planes, bands, width, height, orientation, in);
    // Only a zero code means that the kernel input has been filled.
    if (rc.code == 0)
        RunKernel8(in, out);
    return rc;
}

DeveloperError MultispectralDeveloper::develop16bpp(std::uint16_t* out, unsigned& outWidth, unsigned& outHeight,
                                                    const std::uint16_t* const* planes, unsigned bands,
                                                    unsigned width, unsigned height, int orientation) const
{
    KernelInput in;
    DeveloperError rc = PrepareDevelop(out != nullptr, outWidth, outHeight, planes, bands, width, height, orientation, in);
    if (rc.code == 0)
        RunKernel16(in, out);
    return rc;
}
