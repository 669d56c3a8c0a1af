// Conversion of the parameter and calibration blocks written by older versions of the program
// (raw ".zep" files and old DNGs) into the picture header and its PMTRS_STX.
//
// The old parameter block is looked at through four views of different lengths, because its
// layout is known only after looking at it. The calibration block behind the picture data has
// three frozen layouts, kept here as packed structs whose sizes and offsets are checked.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "ground/records/PMTRS_STX.h"
#include "formats/files/LXFile_Tiff.h"

namespace {

// Sizes in bytes of the four views. ConvertOldParameters reads them all from the same file offset,
// so byte 10 is the same file byte in each until swapping changes views 1 and 2.
constexpr std::size_t kView1Size = 798;
constexpr std::size_t kView2Size = 170;
constexpr std::size_t kView3Size = 800;
constexpr std::size_t kView4Size = 842;

constexpr std::size_t kOldCalibShort = 8380;  // no hue-sector table
constexpr std::size_t kOldCalibLong = 10688;  // with the hue-sector table
constexpr std::size_t kTaggedCalib = 10700;   // "TN" blocks; never byte-swapped

#pragma pack(push, 1)
// Packed to 2 + 2 + 4 * 72 * 8 = 2308 bytes, so the doubles start at offset 4 and need not be
// aligned; memcpy takes them out without needing alignment.
struct LXoldHueSectors {
    std::int16_t count;
    std::uint8_t reserved[2];
    double hue[72];
    double hueShift[72];
    double chroma[72];
    double light[72];
};

// The 8,380-byte layout is the first 8,380 bytes of this one.
struct LXoldCalibration {
    std::int16_t xOfstMosaic;
    std::int16_t yOfstMosaic;
    std::uint8_t reserved4[4];
    std::int16_t dark;
    std::uint8_t reserved10[2];
    double matBasic[9];
    double matXyz[9];
    double whitePoint[3];
    double gamma;
    std::uint16_t tone[4096];
    LXoldHueSectors sectors;
};

// Has the fields of LXoldCalibration, but 16 reserved bytes instead of 4 put everything from dark
// on 12 bytes later: tone moves from 188 to 200. The shared member names let StoreCalibration take
// either layout.
struct LXtaggedCalibration {
    std::int16_t xOfstMosaic;
    std::int16_t yOfstMosaic;
    std::uint8_t reserved4[16];
    std::int16_t dark;
    std::uint8_t reserved22[2];
    double matBasic[9];
    double matXyz[9];
    double whitePoint[3];
    double gamma;
    std::uint16_t tone[4096];
    LXoldHueSectors sectors;
};
#pragma pack(pop)

// File bytes are read straight onto these structs, so a field moved by one byte would garble every
// matrix and table behind it. The checks stop the build instead.
static_assert(sizeof(LXoldHueSectors) == 2308);
static_assert(sizeof(LXoldCalibration) == kOldCalibLong);
static_assert(offsetof(LXoldCalibration, dark) == 8);
static_assert(offsetof(LXoldCalibration, matBasic) == 12);
static_assert(offsetof(LXoldCalibration, matXyz) == 84);
static_assert(offsetof(LXoldCalibration, whitePoint) == 156);
static_assert(offsetof(LXoldCalibration, gamma) == 180);
static_assert(offsetof(LXoldCalibration, tone) == 188);
static_assert(offsetof(LXoldCalibration, sectors) == kOldCalibShort);
static_assert(sizeof(LXtaggedCalibration) == kTaggedCalib);
static_assert(offsetof(LXtaggedCalibration, dark) == 20);
static_assert(offsetof(LXtaggedCalibration, matBasic) == 24);
static_assert(offsetof(LXtaggedCalibration, matXyz) == 96);
static_assert(offsetof(LXtaggedCalibration, whitePoint) == 168);
static_assert(offsetof(LXtaggedCalibration, gamma) == 192);
static_assert(offsetof(LXtaggedCalibration, tone) == 200);
static_assert(offsetof(LXtaggedCalibration, sectors) == 8392);

const char kParColor[6][4] = {"Nn", "Ns", "Sn", "Sw", "Ln", ""};

// The tone tables the old blocks index, as decimal literals: each entry is the double nearest its
// decimal. Worked out as 1.6 + g / 10.0, three gammas (1.7, 1.9, 2.4) came out one step off it,
// and records compare gamma exactly.
const double kOldDensity[22] = {1.0, 1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7, 1.8, 1.9, 2.0,
                                2.1, 2.2, 2.3, 2.4, 2.5, 2.6, 2.7, 2.8, 2.9, 3.0, 4.0};
// Index 30 gives 3.0 in even steps of 0.1. The density table above keeps that step only up to
// index 20; its index 21 jumps from 3.0 to 4.0.
const double kOldPush[31] = {0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0,
                             1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7, 1.8, 1.9, 2.0, 2.1,
                             2.2, 2.3, 2.4, 2.5, 2.6, 2.7, 2.8, 2.9, 3.0};
const double kOldGamma[11] = {1.6, 1.7, 1.8, 1.9, 2.0, 2.1, 2.2, 2.3, 2.4, 2.5, 2.6};

// Reverses each of count adjacent values of width bytes in place. It works on single bytes, so p
// needs no alignment.
void SwapBytes(std::uint8_t* p, std::size_t width, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i, p += width)
        std::reverse(p, p + width);
}

// The value is taken in the machine's byte order, so a view in the other order must be swapped
// first. The memcpy allows any offset in the byte array.
std::int16_t I16(const std::uint8_t* view, std::size_t at)
{
    std::int16_t v;
    std::memcpy(&v, view + at, 2);
    return v;
}

// Reads what the file holds of n bytes at offset into buf (cleared beforehand); the rest stays 0.
void ReadView(LXtiffFile& file, std::int64_t fileSize, std::int64_t offset, std::uint8_t* buf,
              std::size_t n)
{
    std::memset(buf, 0, n);
    if (offset <= 0 || offset >= fileSize)
        return;
    // A view may run past the end of the file: with 1000 bytes and offset 700, only 300 are read.
    const std::size_t avail = static_cast<std::size_t>(std::min<std::int64_t>(fileSize - offset, n));
    file.ReadAt(offset, buf, avail);
}

// Copies a text field of a view (at most maxLen bytes, ending at its NUL) into out, terminated.
void CopyParameterText(const std::uint8_t* src, std::size_t maxLen, char* out, std::size_t outSize)
{
    // outSize must be at least 1, since 0 - 1 would wrap to a huge length. Text that is too long
    // is cut to outSize - 1 bytes.
    const std::size_t len = std::min(strnlen(reinterpret_cast<const char*>(src), maxLen), outSize - 1);
    std::memcpy(out, src, len);
    out[len] = '\0';
}

template <typename Layout>
void StoreCalibration(const Layout& c, PMTRS_STX& r)
{
    r.siXOfstMosaic = c.xOfstMosaic;
    r.siYOfstMosaic = c.yOfstMosaic;
    r.siLit4095LvlDark = c.dark;
    std::memcpy(r.a2fdMatRGBmFromRGBf_Basic, c.matBasic, sizeof c.matBasic);
    std::memcpy(r.a2fdMatXYZcieFromRGBm, c.matXyz, sizeof c.matXyz);
    // The block has a single white point; it becomes the reset, the captured and the changed one
    // alike.
    std::memcpy(r.afdWhtPtResetRGB, c.whitePoint, sizeof c.whitePoint);
    std::memcpy(r.afdWhtPtCapturedRGBf, c.whitePoint, sizeof c.whitePoint);
    std::memcpy(r.afdWhtPtChangedRGBf, c.whitePoint, sizeof c.whitePoint);
    std::memcpy(&r.fdGammaMntr, &c.gamma, sizeof c.gamma);
    std::memcpy(r.asiToneLut, c.tone, sizeof c.tone);
}

void StoreSectors(const LXoldHueSectors& s, PMTRS_STX& r)
{
    r.siCntSect = s.count;
    std::memcpy(r.afdSectHue, s.hue, sizeof s.hue);
    std::memcpy(r.afdSectHueShift, s.hueShift, sizeof s.hueShift);
    std::memcpy(r.afdSectChroma, s.chroma, sizeof s.chroma);
    std::memcpy(r.afdSectLight, s.light, sizeof s.light);
}

// Works from the offsets already in the record, so it must run after they have been stored.
void SetMosaic(PMTRS_STX& r)
{
    GetUnitMosaic(r.siXOfstMosaic, r.siYOfstMosaic, r.a2ptypeUnitMosaic);
}

}  // namespace

// Swaps bytes 0 to 27, which hold the signature and the geometry. The flags and texts from byte
// 152 on are single bytes and stay as they are.
void LXtiffFile::SwapOldBlock(std::uint8_t* view1)
{
    SwapBytes(view1, 2, 14);
}

void LXtiffFile::SwapOldGeometry(std::uint8_t* view2)
{
    SwapBytes(view2 + 4, 2, 11);
}

// Swaps field by field, because the widths differ and the reserved bytes stay untouched. The two
// matrices, the white point and gamma are adjacent, so their 22 doubles go as one run from byte 12
// to 187.
void LXtiffFile::SwapOldCalibration(std::uint8_t* block, std::size_t size)
{
    SwapBytes(block + offsetof(LXoldCalibration, xOfstMosaic), 2, 1);
    SwapBytes(block + offsetof(LXoldCalibration, yOfstMosaic), 2, 1);
    SwapBytes(block + offsetof(LXoldCalibration, dark), 2, 1);
    SwapBytes(block + offsetof(LXoldCalibration, matBasic), 8, 9 + 9 + 3 + 1);
    SwapBytes(block + offsetof(LXoldCalibration, tone), 2, 4096);
    if (size >= kOldCalibLong) {
        SwapBytes(block + offsetof(LXoldCalibration, sectors), 2, 1);
        SwapBytes(block + offsetof(LXoldCalibration, sectors.hue), 8, 4 * 72);
    }
}

// Copies what follows the first 'V', so "abV12" gives "12". Without a 'V', or with nothing behind
// it, out is an empty string.
void LXtiffFile::CopyAfterV(const char* text, std::size_t textSize, char* out, std::size_t outSize)
{
    if (!out || outSize == 0)
        return;
    out[0] = '\0';
    const std::size_t len = strnlen(text, textSize);
    const char* v = static_cast<const char*>(std::memchr(text, 'V', len));
    if (!v)
        return;
    CopyParameterText(reinterpret_cast<const std::uint8_t*>(v + 1), len - static_cast<std::size_t>(v + 1 - text),
             out, outSize);
}

int LXtiffFile::ReadOldCalibration(LXheader& header)
{
    if (!header.m_params)
        return 0;
    const std::int64_t f = header.m_fileSize;
    const std::int64_t p = m_offsParam;
    std::size_t size = 0;
    if (p < 0)
        return 0;
    // The block carries no tag here, so its layout follows from the bytes behind it. With p =
    // 1000, a file of 9380 bytes has the short block, and one of 11688 or at least 12200 the long
    // one. Any other size counts as no calibration: the record stays unchanged and the result is
    // 0.
    if (f == p + static_cast<std::int64_t>(kOldCalibShort))
        size = kOldCalibShort;
    else if (f == p + static_cast<std::int64_t>(kOldCalibLong) || f >= p + 11200)
        size = kOldCalibLong;
    else
        return 0;

    LXoldCalibration block{};
    auto* bytes = reinterpret_cast<std::uint8_t*>(&block);
    // A failed read returns before the record is touched, unlike in ReadTaggedCalibration.
    if (!ReadAt(p, bytes, size))
        return LXFE_FILE_ZEPH;
    if (m_swap)
        SwapOldCalibration(bytes, size);
    PMTRS_STX& r = *header.m_params;
    StoreCalibration(block, r);
    if (size == kOldCalibShort) {
        // Clears the span from siCntSect to the end of afdSectLight in one go, which relies on the
        // order of these fields in PMTRS_STX.
        std::memset(&r.siCntSect, 0, offsetof(PMTRS_STX, afdSectLight) + sizeof r.afdSectLight -
                                         offsetof(PMTRS_STX, siCntSect));
        // The short block has no sectors, so 36 evenly spaced hues 0, 10, ... 350 stand in, with
        // shift, chroma and light at 0.
        r.siCntSect = 36;
        for (int i = 0; i < 36; ++i)
            r.afdSectHue[i] = 10.0 * i;
    } else {
        StoreSectors(block.sectors, r);
    }
    SetMosaic(r);
    return 0;
}

// Stores into the record whether or not the read succeeds, so no earlier calibration survives a
// failure; the code returned tells the two apart.
int LXtiffFile::ReadTaggedCalibration(LXheader& header)
{
    if (!header.m_params)
        return 0;
    LXtaggedCalibration block{};
    // A block that the file does not hold whole leaves the calibration fields at 0.
    const bool fits = m_offsParam >= 0 &&
                      static_cast<std::int64_t>(m_offsParam) + static_cast<std::int64_t>(kTaggedCalib) <=
                          header.m_fileSize;
    const bool read = fits && ReadAt(m_offsParam, &block, sizeof block);
    // A read that failed midway may have filled part of the block, so it is cleared again before
    // it is stored.
    if (!read)
        block = LXtaggedCalibration{};
    PMTRS_STX& r = *header.m_params;
    StoreCalibration(block, r);
    StoreSectors(block.sectors, r);
    SetMosaic(r);
    return read ? 0 : LXFE_FILE_ZEPH;
}

// Creates the record if the header has none, else overwrites the existing one. Clearing comes
// first, so a field that the defaults do not set is 0.
int LXtiffFile::SetDefaultParameters(LXheader& header)
{
    if (!header.m_params)
        header.m_params = LXNewParams();
    std::memset(static_cast<void*>(header.m_params), 0, sizeof(PMTRS_STX));
    // The built-in defaults (the geometry of the sensor that the oldest files come from).
    MakeDefaultParams(header.m_params);
    SetMosaic(*header.m_params);
    return 0;
}

// Picks the view that fits the block's signature, takes geometry, orientation and model from it,
// checks them against the directory's size, then fills the record with tone settings, calibration
// and the usable pixel area. The result is the code of the calibration read; the steps after it
// run even if that fails.
int LXtiffFile::ConvertOldParameters(LXheader& header)
{
    std::uint8_t v1[kView1Size], v2[kView2Size], v3[kView3Size], v4[kView4Size];
    const std::int64_t fileSize = header.m_fileSize;
    // Offset 0 holds the file's own header, never an old block: such a file has none, and the
    // header keeps the geometry, orientation and model its directory gave.
    const bool haveBlock = m_offsZeph > 0;
    ReadView(*this, fileSize, m_offsZeph, v1, sizeof v1);
    ReadView(*this, fileSize, m_offsZeph, v2, sizeof v2);
    ReadView(*this, fileSize, m_offsZeph, v3, sizeof v3);
    ReadView(*this, fileSize, m_offsZeph, v4, sizeof v4);
    if (m_swap) {
        // Only views 1 and 2 are swapped; views 3 and 4 serve "TN" blocks, which are read as they
        // stand.
        SwapOldBlock(v1);
        SwapOldGeometry(v2);
        v1[214] = 0;  // a byte-swapped block gives no tone settings
    }

    const bool tn = v3[0] == 'T' && v3[1] == 'N';
    const std::int16_t signature = I16(v1, 0);
    const bool sigCP = signature == 0x5043;
    const std::uint8_t* view = nullptr;
    // Both choices show the same leading bytes. A value above 5 at byte 210 also rules out tone
    // settings below, since it is no valid colour index.
    if (tn)
        view = v3[210] > 5 ? v4 : v3;
    else if (signature == 0x4D41 || sigCP)
        view = v1;

    // Without a recognised view the directory's size stands and the crop covers the whole picture.
    std::int16_t width = header.m_width, height = header.m_height;
    std::int16_t cx = 0, cy = 0, cw = width, ch = height;
    std::int16_t orient = 0;
    std::uint8_t mono = 0;
    char model[sizeof header.m_model];
    CopyParameterText(v1 + 154, kView1Size - 154, model, sizeof model);

    if (view) {
        // Views 3 and 4 have orientation at byte 152, mono at 154 and the model at 156. View 1 has
        // no orientation, and its other two fields lie 2 bytes earlier.
        const bool v34 = view != v1;
        orient = v34 ? view[152] : 0;
        mono = view[v34 ? 154 : 152];
        CopyParameterText(view + (v34 ? 156 : 154), (v34 ? kView3Size - 156 : kView1Size - 154), model,
                 sizeof model);
        // A 1 at byte 10 means that the view itself holds the geometry; otherwise it comes from
        // view 2.
        if (I16(view, 10) == 1) {
            width = I16(view, 12);
            height = I16(view, 14);
            cx = I16(view, 16);
            cy = I16(view, 18);
            cw = I16(view, 20);
            ch = I16(view, 22);
            // The sides are exchanged for a turned picture, and the stored crop, which no longer
            // fits them, gives way to the full area: 3072 by 2048 becomes 2048 by 3072.
            if (orient != 0 && orient != 4) {
                std::swap(width, height);
                cx = cy = 0;
                cw = width;
                ch = height;
            }
        } else {
            // orient still has the value from the first view here and decides which fields are the
            // sides. View 2's own orientation must replace it only after that.
            width = orient != 0 ? I16(v2, 12) : I16(v2, 10);
            height = orient != 0 ? I16(v2, 10) : header.m_height;
            cx = I16(v2, 14);
            cy = I16(v2, 16);
            cw = I16(v2, 18);
            ch = I16(v2, 20);
            orient = v2[150];
            mono = v2[152];
            CopyParameterText(v2 + 154, kView2Size - 154, model, sizeof model);
        }
        // The directory's width wins over a block that disagrees, and the block's crop goes with
        // it. A directory size of 3072 by 2048 with orientation 1 gives 2048 by 3072.
        if (width != header.m_width) {
            width = header.m_width;
            height = header.m_height;
            if (orient == 1 || orient == 2)
                std::swap(width, height);
            cx = cy = 0;
            cw = width;
            ch = height;
        }
    }
    // A crop reaching past the edge is moved to 0 but keeps its size: width 3072, start 100 and
    // crop width 3000 give start 0.
    if (static_cast<std::int16_t>(cx + cw) > width)
        cx = 0;
    if (static_cast<std::int16_t>(cy + ch) > height)
        cy = 0;

    if (haveBlock) {
        header.m_width = width;
        header.m_height = height;
        header.m_cropX = cx;
        header.m_cropY = cy;
        header.m_cropWidth = cw;
        header.m_cropHeight = ch;
        header.m_orientation = orient;
        std::memcpy(header.m_model, model, sizeof model);
    }
    header.m_scale = 1.0f;

    int rc = 0;
    if (header.m_params) {
        PMTRS_STX& r = *header.m_params;
        // Clears all fields from parName to parFactory, relying on their order in the record, so a
        // block without tone settings leaves none from before.
        std::memset(r.parName, 0, offsetof(PMTRS_STX, parFactory) + sizeof r.parFactory -
                                      offsetof(PMTRS_STX, parName));
        // Tone settings: "TN" blocks (view 3's fields) and machine-order "CP" blocks.
        const std::uint8_t* tone = nullptr;
        std::size_t nameAt = 0, toneAt = 0;
        // Settings count only if the name is not empty and the colour index is at most 5, which
        // keeps the kParColor lookup in range. View 3 holds them 2 bytes later than view 1.
        if (tn && v3[216] != 0 && v3[210] <= 5) {
            tone = v3;
            nameAt = 216;
            toneAt = 210;
        } else if (!tn && sigCP && v1[214] != 0 && v1[208] <= 5) {
            tone = v1;
            nameAt = 214;
            toneAt = 208;
        }
        if (tone) {
            const std::size_t textSize = (tone == v3 ? kView3Size : kView1Size) - nameAt;
            std::memcpy(r.parColor, kParColor[tone[toneAt]], sizeof r.parColor);
            // The order is colour, gamma, density, push: bytes 1, 3, 10, 5 give "Ns", 1.9, 2.0 and
            // 0.5.
            const unsigned gamma = tone[toneAt + 1], dens = tone[toneAt + 2], push = tone[toneAt + 3];
            // Indices beyond their tables give no value; the field stays 0.
            if (dens < std::size(kOldDensity))
                r.parDens = kOldDensity[dens];
            if (push < std::size(kOldPush))
                r.parPush = kOldPush[push];
            if (gamma < std::size(kOldGamma))
                r.parGamma = kOldGamma[gamma];
            r.parFactory = 0;
            CopyAfterV(reinterpret_cast<const char*>(tone + nameAt), textSize, r.parName,
                       sizeof r.parName);
        }
        r.darkDone = 1;
        r.siDevelopMono = mono;

        rc = tn ? ReadTaggedCalibration(header) : ReadOldCalibration(header);

        // Uses the header's size as settled above, so this must follow the header update, and it
        // must precede the search below, which compares these counts.
        if (r.siCntPxlsX == 0)
            r.siCntPxlsX = header.m_width;
        if (r.siCntPxlsY == 0)
            r.siCntPxlsY = header.m_height;
        // First and last usable pixel for a known sensor size, both inclusive. With set, the start
        // replaces any stored one; the end is only ever filled in where it is 0.
        struct Good {
            std::int16_t x, y, xb, yb, xe, ye;
            bool set;
        };
        static const Good kGood[] = {
            {2048, 2048, 11, 9, 2042, 2041, false}, {3072, 2048, 4, 1, 3071, 2043, false},
            {2392, 1722, 0, 0, 2391, 1721, true},   {2392, 2048, 0, 0, 2391, 2043, true},
            {4008, 2672, 0, 0, 4007, 2671, true},   {4096, 4096, 0, 0, 4095, 4095, true},
            {4096, 5440, 0, 0, 4095, 5439, true},
        };
        // For 2392 by 1722 a stored start of 5 becomes 0; for 2048 by 2048 a 5 stays and only a 0
        // becomes 11. A size not listed changes nothing.
        for (const Good& g : kGood) {
            if (r.siCntPxlsX != g.x || r.siCntPxlsY != g.y)
                continue;
            if (g.set || r.siXBegGood == 0)
                r.siXBegGood = g.xb;
            if (g.set || r.siYBegGood == 0)
                r.siYBegGood = g.yb;
            if (r.siXEndGood == 0)
                r.siXEndGood = g.xe;
            if (r.siYEndGood == 0)
                r.siYEndGood = g.ye;
        }
    }
    std::memset(&header.m_fileSettings, 0, sizeof header.m_fileSettings);
    header.m_settingsSize = static_cast<std::int32_t>(kLXfileSettingsSize);
    return rc;
}
