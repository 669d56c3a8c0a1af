/*
 * Reads and writes baseline picture data through libjpeg, carrying EXIF, ICC and IPTC values
 * between the file's APP markers and an LXheader. The libjpeg calls are confined to RunDecode and
 * RunEncode, which work on plain job records, because an error leaves libjpeg by longjmp; the
 * class methods own the buffers and do the checking before and after. A caller reads the header
 * first, allocates an image from the sizes it gives, then reads the picture, and only that second
 * read takes the markers over. Writing builds all markers in memory, then opens the file and
 * encodes.
 */
#include "formats/files/LXJpegFile.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "ground/records/LXIptcMeta.h"
#include "formats/files/LXTagList.h"
#include "formats/files/LXTiffReader.h"
#include "formats/files/LXTiffStripWriter.h"
#include "formats/files/LXTiffWriter.h"
#include "ground/platform/LXSystem.h"

namespace {

// Profile bytes per APP2 marker. With the 14 bytes of signature and numbering in front, a full
// payload is 65531 bytes, under the 65533 that a JPEG segment can carry beside its own length
// field.
constexpr std::size_t kIccChunk = 65517;
const char kIccSignature[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
// Compared whole when reading and written whole when writing; the two bytes behind it hold the
// length of the IPTC data.
const std::uint8_t kPhotoshop[24] = {'P', 'h', 'o', 't', 'o', 's', 'h', 'o', 'p', ' ', '3', '.',
                                     '0', 0,   '8', 'B', 'I', 'M', 0x04, 0x04, 0,  0,  0,  0};

// libjpeg's error manager with the recovery point next to it, and the first warning of a decode
// (such as data that runs past what the frame header describes).
struct ErrorManager {
    // Must stay the first member: libjpeg hands back a pointer to pub, and the callbacks cast it
    // to the whole ErrorManager.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    char warning[JMSG_LENGTH_MAX];
};

// Formats the text while cinfo is still intact, then jumps to the setjmp of the running job, since
// libjpeg does not allow error_exit to return. The jump runs no destructors, so no object that
// needs one may live in the frames it skips.
void JpegErrorExit(j_common_ptr cinfo)
{
    ErrorManager* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    cinfo->err->format_message(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Keeps the first warning for the caller to log instead of printing it; trace messages (levels
// above 0) are dropped.
void JpegEmitMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return;
    ErrorManager* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (err->pub.num_warnings++ == 0)
        cinfo->err->format_message(cinfo, err->warning);
}

// Has to run before the libjpeg object is created, because creating it can already raise an error.
// Both messages start empty, so a non-empty warning afterwards means that one was raised.
void InstallErrorManager(jpeg_error_mgr*& slot, ErrorManager& err)
{
    slot = jpeg_std_error(&err.pub);
    err.pub.error_exit = JpegErrorExit;
    err.pub.emit_message = JpegEmitMessage;
    err.message[0] = 0;
    err.warning[0] = 0;
}

// Everything a decode needs, as plain data: the recovery point's scope holds nothing else.
struct DecodeJob {
    std::FILE* file;
    // Stops after the sizes and density are known: no markers are kept and no destination is
    // needed.
    bool headerOnly;
    // out: header values
    int width, height, components;
    // The density as the JFIF header states it: unit 0 for none, 1 for dots per inch, 2 for dots
    // per centimetre.
    int densityUnit, xDensity, yDensity;
    // in: destination (picture reads)
    std::uint8_t* destination;
    // Bytes available at destination, compared with the decoded size before the first row is
    // written.
    std::size_t capacity;
    // marker hand-over: called once after the header is read, with no libjpeg call inside
    void (*markers)(void* context, jpeg_saved_marker_ptr list);
    void* context;
    // Set when destination is null or smaller than the decoded picture. RunDecode still returns 0
    // then, so the caller has to look at this flag as well.
    bool tooSmall;
    bool arithmetic;  // out: arithmetic-coded (no lower bound on the bits of a block)
};

// Huffman-coded JPEG spends at least one bit on every 8x8 block of its first component (the DC
// difference), so its data cannot describe more than 512 pixels per byte of the file.
constexpr std::uint64_t kMaxPixelsPerByte = 512;

// Returns 1 when libjpeg raised an error, with its text in err.message, and 0 otherwise. The
// decompressor is destroyed on every way out; the file stays open for the caller to close.
int RunDecode(DecodeJob& job, ErrorManager& err)
{
    jpeg_decompress_struct cinfo;
    InstallErrorManager(cinfo.err, err);
    // libjpeg errors raised further down come back here with a non-zero value. Only plain data may
    // be declared in this function, as the jump would skip a destructor.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return 1;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, job.file);
    // Markers have to be asked for before jpeg_read_header, which is what reads them. The 0xFFFF
    // limit keeps each segment whole instead of cutting it.
    if (!job.headerOnly) {
        jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
        jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
        jpeg_save_markers(&cinfo, JPEG_APP0 + 13, 0xFFFF);
    }
    jpeg_read_header(&cinfo, TRUE);
    job.width = static_cast<int>(cinfo.image_width);
    job.height = static_cast<int>(cinfo.image_height);
    job.densityUnit = cinfo.density_unit;
    job.xDensity = cinfo.X_density;
    job.yDensity = cinfo.Y_density;
    job.arithmetic = cinfo.arith_code != FALSE;
    // Gives output_components and the output size without starting the decoder, so the buffer can
    // be checked first.
    jpeg_calc_output_dimensions(&cinfo);
    job.components = cinfo.output_components;
    if (job.headerOnly) {
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }
    // The list belongs to the decompressor and goes with it, so the callback must copy what it
    // wants to keep. It runs before the buffer check, so the header receives its marker values
    // even when the destination turns out too small.
    if (job.markers)
        job.markers(job.context, cinfo.marker_list);
    const std::size_t row = static_cast<std::size_t>(cinfo.output_width) * cinfo.output_components;
    if (!job.destination || row * cinfo.output_height > job.capacity) {
        job.tooSmall = true;
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }
    jpeg_start_decompress(&cinfo);
    // Straight into the destination, as many rows a call as the decoder gives at once.
    JSAMPROW rows[16];
    // libjpeg may deliver fewer rows than asked for, so the loop goes by output_scanline, which
    // libjpeg advances, and works out the row pointers anew each time.
    while (cinfo.output_scanline < cinfo.output_height) {
        const JDIMENSION first = cinfo.output_scanline;
        const JDIMENSION n = std::min<JDIMENSION>(16, cinfo.output_height - first);
        for (JDIMENSION k = 0; k < n; ++k)
            rows[k] = job.destination + row * (first + k);
        jpeg_read_scanlines(&cinfo, rows, n);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return 0;
}

// The encoder's counterpart of DecodeJob, plain data for the same reason. It owns nothing: source,
// row and the marker arrays must outlive RunEncode.
struct EncodeJob {
    std::FILE* file;
    int width, height, components;
    bool grey;
    int quality;
    int xDensity, yDensity;
    const std::uint8_t* source;
    std::size_t stride;       // bytes between source rows
    int pixelStep;            // bytes between source pixels
    bool bgr;
    // Must hold width * components bytes; used only when the source rows cannot be passed on
    // directly.
    std::uint8_t* row;        // one output row
    // markers: APP number and payload
    int markerCount;
    // Three parallel arrays of markerCount elements, written in their order.
    const int* markerApp;
    const std::uint8_t* const* markerData;
    const std::size_t* markerSize;
};

// Returns 0, or 1 with the text in err.message. After a failure the file may hold part of a
// picture, which the caller has to deal with.
int RunEncode(EncodeJob& job, ErrorManager& err)
{
    jpeg_compress_struct cinfo;
    InstallErrorManager(cinfo.err, err);
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return 1;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, job.file);
    cinfo.image_width = static_cast<JDIMENSION>(job.width);
    cinfo.image_height = static_cast<JDIMENSION>(job.height);
    cinfo.input_components = job.components;
    cinfo.in_color_space = job.grey ? JCS_GRAYSCALE : JCS_RGB;
    // Derives its settings from in_color_space, so that is set before. It also resets density,
    // Adobe marker and quality, so those are set after.
    jpeg_set_defaults(&cinfo);
    cinfo.density_unit = 1;
    cinfo.X_density = static_cast<UINT16>(job.xDensity);
    cinfo.Y_density = static_cast<UINT16>(job.yDensity);
    cinfo.write_Adobe_marker = TRUE;
    jpeg_set_quality(&cinfo, job.quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // libjpeg accepts extra markers only between jpeg_start_compress and the first row of pixels.
    for (int m = 0; m < job.markerCount; ++m)
        jpeg_write_marker(&cinfo, JPEG_APP0 + job.markerApp[m], job.markerData[m],
                          static_cast<unsigned>(job.markerSize[m]));
    // Rows already laid out as libjpeg takes them (packed samples in their order) go to it
    // straight from the source; others are rearranged into the row buffer first.
    const bool direct = job.pixelStep == job.components && (job.grey || !job.bgr);
    // Exactly one of the two loops does the work: a direct source runs to the last row here and
    // leaves nothing for the next loop, any other source skips this one. Three-byte BGR pixels,
    // for instance, have the right step but the wrong order and go through the row buffer.
    while (direct && cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[16];
        const JDIMENSION first = cinfo.next_scanline;
        const JDIMENSION n = std::min<JDIMENSION>(16, cinfo.image_height - first);
        // The cast only satisfies libjpeg's signature; the compressor does not write to its input
        // rows.
        for (JDIMENSION k = 0; k < n; ++k)
            rows[k] = const_cast<std::uint8_t*>(job.source + job.stride * (first + k));
        jpeg_write_scanlines(&cinfo, rows, n);
    }
    while (cinfo.next_scanline < cinfo.image_height) {
        const std::uint8_t* src = job.source + job.stride * cinfo.next_scanline;
        std::uint8_t* out = job.row;
        // Stepping by pixelStep drops an extra channel: with BGR plus one channel the step is 4,
        // bytes 2, 1 and 0 are written as RGB and byte 3 is passed over.
        for (int x = 0; x < job.width; ++x, src += job.pixelStep) {
            if (job.grey) {
                *out++ = src[0];
            } else if (job.bgr) {
                *out++ = src[2];
                *out++ = src[1];
                *out++ = src[0];
            } else {
                *out++ = src[0];
                *out++ = src[1];
                *out++ = src[2];
            }
        }
        JSAMPROW rows[1] = {job.row};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    // Flushes what is still buffered, so a full disk can surface only here; that error also takes
    // the jump and returns 1.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return 0;
}

}  // namespace

// Turns a level into a libjpeg quality along a curve that flattens towards the top: level 5 gives
// 15 * 5 = 75, level 8 gives 96 and level 10 gives 100. Beyond 10 the value falls again, so 12
// gives 96 like 8.
int LXJpegQuality(int level)
{
    return std::min(100, (20 - level) * level);
}

LXjpegFile::LXjpegFile()
{
    m_message[0] = 0;
}

// Longer texts are cut to the buffer. strncpy writes no terminator in that case, hence the
// explicit zero in the last byte.
void LXjpegFile::SetMessage(const char* text)
{
    std::strncpy(m_message, text, sizeof(m_message) - 1);
    m_message[sizeof(m_message) - 1] = 0;
}

// Fills the header from the JPEG frame and JFIF density alone; EXIF, ICC and IPTC values arrive
// with ReadJpegPicture. Once Open has succeeded, each return goes through CloseWith.
LXFileError LXjpegFile::ReadJpegHeader(const wxString& path, LXheader& header)
{
    std::int32_t size = 0;
    if (!Open(path, true, 0, &size)) {
        SetMessage("LXjpegFile::ReadJpegHeader - Could not open file");
        return LXFE_FILE_OPEN;
    }
    header.m_fileSize = size;
    DecodeJob job{};
    job.file = m_file;
    job.headerOnly = true;
    ErrorManager err;
    if (RunDecode(job, err) != 0) {
        SetMessage(err.message);
        return CloseWith(LXFE_HEADER_READ);
    }
    // The header keeps both sides in signed 16-bit fields, which end at 32767.
    if (job.width > 32767 || job.height > 32767)
        return CloseWith(LXFE_FILE_FORMAT);
    // Callers allocate what the header claims: every size is checked in 64 bits, against the
    // file's own length and the free memory, before it is handed on.
    const std::uint64_t pixels = static_cast<std::uint64_t>(job.width) * static_cast<std::uint64_t>(job.height);
    // Sides that pass the test above can still be too much together: 30000 x 30000 in three
    // components is 2,700,000,000 bytes, more than the 32-bit m_imageBytes can hold.
    const std::uint64_t bytes = pixels * static_cast<std::uint64_t>(std::max(job.components, 1));
    if (bytes > static_cast<std::uint64_t>(INT32_MAX)) {
        SetMessage("LXjpegFile::ReadJpegHeader - Picture too large");
        return CloseWith(LXFE_FILE_SIZE);
    }
    // A 1000-byte Huffman-coded file can claim at most 512,000 pixels. Arithmetic coding has no
    // such bound and is exempt.
    if (!job.arithmetic && pixels > kMaxPixelsPerByte * static_cast<std::uint64_t>(std::max(size, 0))) {
        SetMessage("LXjpegFile::ReadJpegHeader - The file is too short for the picture it claims");
        return CloseWith(LXFE_FILE_SIZE);
    }
    if (bytes > LXFreeMemoryBytes()) {
        SetMessage("LXjpegFile::ReadJpegHeader - Not enough memory for the picture");
        return CloseWith(LXFE_FILE_BUFFER);
    }
    header.m_width = header.m_cropWidth = static_cast<std::int16_t>(job.width);
    header.m_height = header.m_cropHeight = static_cast<std::int16_t>(job.height);
    header.m_scale = 1.0f;
    const int n = job.components;
    header.m_samplesPerPixel = static_cast<std::int16_t>(n);
    header.m_bitsPerPixel = static_cast<std::int16_t>(8 * n);
    header.m_bytesPerSample = 1;
    header.m_imageBytes = static_cast<std::int32_t>(bytes);
    // JFIF units 0, 1, 2 become the TIFF units 1, 2, 3 (none, inch, centimetre).
    header.m_resolutionUnit = static_cast<std::int16_t>(job.densityUnit + 1);
    // The header keeps resolution per millimetre: 254 dots per inch become 10. Without a unit the
    // number is stored as it is.
    const double divide = header.m_resolutionUnit == 2 ? 25.4 : header.m_resolutionUnit == 3 ? 10.0 : 1.0;
    header.m_xResolution = job.xDensity / divide;
    header.m_yResolution = job.yDensity / divide;
    header.m_kind = n == 1 ? 1 : 2;
    header.m_planar = 1;
    // Tested last, so the header already holds the sizes of a picture that is refused here, such
    // as one with four components.
    if (n != 1 && n != 3) {
        SetMessage("LXjpegFile::ReadJpegHeader - Unsupported jpeg file type.");
        return CloseWith(LXFE_FILE_TYPE);
    }
    return CloseWith(LXFE_OK);
}

// Reads the payload of an APP1 marker: six bytes of "Exif" prefix, then a small TIFF file whose
// offsets count from its own start. False means that it is no EXIF block or that its directory
// cannot be read. Entries pointing outside the block are skipped and the rest is still taken.
bool LXjpegFile::ParseExifMarker(const std::uint8_t* data, std::size_t size, LXheader& header)
{
    // 14 bytes are the prefix and the 8-byte TIFF header, so the fixed reads below stay inside.
    // The byte order has to be set before Get16 tests the 42.
    if (size < 14 || std::memcmp(data, "Exif\0", 5) != 0 || !SetByteOrder(data + 6) || Get16(data + 8) != 42)
        return false;
    header.m_byteOrderDiffers = m_swap ? 1 : 0;
    const std::uint8_t* tiff = data + 6;
    const std::size_t tiffSize = size - 6;
    LXtiffStoredDirectory ifd0;
    // Lets the directory reader work on memory as if it were a file. Comparing n with the bytes
    // that are left, instead of adding it to the position, keeps the test from overflowing.
    const LXtiffReadAt read = [tiff, tiffSize](std::int64_t at, void* buffer, std::size_t n) {
        if (at < 0 || static_cast<std::uint64_t>(at) > tiffSize ||
            n > tiffSize - static_cast<std::uint64_t>(at))
            return false;
        std::memcpy(buffer, tiff + at, n);
        return true;
    };
    const LXFileError rc =
        ReadStoredDirectory(read, static_cast<std::int64_t>(tiffSize), Get32(tiff + 4), ifd0);
    if (rc != LXFE_OK && rc != LXFE_TAG_COUNT)  // a directory without entries gives nothing
        return false;
    const std::uint32_t n = ifd0.count;
    std::uint32_t exifIfd = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint8_t* e = &ifd0.entries[12 * static_cast<std::size_t>(i)];
        const unsigned tag = Get16(e), type = Get16(e + 2);
        const std::uint32_t count = Get32(e + 4);
        const std::uint64_t bytes = static_cast<std::uint64_t>(LXTiffTypeSize(type)) * count;
        const std::uint8_t* value = e + 8;
        // Values of up to four bytes sit in the entry itself; longer ones are found at the offset
        // stored there. The size is a 64-bit product, so a huge count cannot wrap to a small one.
        if (bytes > 4) {
            const std::uint32_t offset = Get32(e + 8);
            if (offset > tiffSize || bytes > tiffSize - offset)
                continue;
            value = tiff + offset;
        }
        // Clears the whole field and copies at most one byte less than its size, so the text ends
        // in a zero even if the file's does not.
        auto text = [&](char* field, std::size_t fieldSize) {
            std::memset(field, 0, fieldSize);
            std::memcpy(field, value, std::min<std::uint64_t>(bytes, fieldSize - 1));
        };
        switch (tag) {
        case 271: text(header.m_make, sizeof(header.m_make)); break;
        case 272: text(header.m_model, sizeof(header.m_model)); break;
        case 296: header.m_resolutionUnit = static_cast<std::int16_t>(Get16(value)); break;
        case 34665: exifIfd = Get32(value); break;
        default: break;
        }
    }
    // A second pass, because the resolutions (282, 283) need the unit (296), which follows them in
    // a directory sorted by tag. When the block has no unit, the one already in the header counts.
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint8_t* e = &ifd0.entries[12 * static_cast<std::size_t>(i)];
        const unsigned tag = Get16(e);
        if ((tag != 282 && tag != 283) || Get16(e + 2) != 5)
            continue;
        const std::uint32_t offset = Get32(e + 8);
        // The 8ull makes the sum 64 bits wide, so an offset near 4 GB cannot wrap round and pass.
        if (offset + 8ull > tiffSize)
            continue;
        double v = RationalValue(Get32(tiff + offset), Get32(tiff + offset + 4));
        if (header.m_resolutionUnit == 2)
            v /= 25.4;
        else if (header.m_resolutionUnit == 3)
            v /= 10.0;
        if (tag == 282)  // each field by name: the record is packed
            header.m_xResolution = v;
        else
            header.m_yResolution = v;
    }
    // The old EXIF values are cleared only when the block has a directory to replace them.
    // m_exifSize is set only when that parses, and BuildExifMarker takes it as the sign that the
    // values are filled.
    if (exifIfd && exifIfd + 2ull <= tiffSize) {
        std::memset(&header.m_exif, 0, sizeof(header.m_exif));
        header.m_exif.m_exifFlash = kLXexifNoFlash;
        // This offset counts from data, not from the TIFF header: 6 for the prefix, exifIfd, and 2
        // for the entry count that was just read.
        if (ParseExifIfd(static_cast<int>(Get16(tiff + exifIfd)), header.m_exif, data, size, 6 + exifIfd + 2))
            header.m_exifSize = static_cast<std::int32_t>(sizeof(LXheader::ExifBlock));
    }
    return true;
}

// Puts a profile together from its APP2 payloads, where byte 12 is the part's number from 1 and
// byte 13 the number of parts. The result is all or nothing: a missing, repeated or misnumbered
// part gives an empty profile. Parts may come in any order.
std::vector<std::uint8_t> LXjpegFile::JoinIccMarkers(const std::vector<std::vector<std::uint8_t>>& markers)
{
    if (markers.empty())
        return {};
    const int count = markers[0].size() > 13 ? markers[0][13] : 0;
    if (count == 0 || static_cast<int>(markers.size()) != count)
        return {};
    std::vector<const std::vector<std::uint8_t>*> bySequence(static_cast<std::size_t>(count), nullptr);
    for (const auto& m : markers) {
        if (m.size() < 14 || m[13] != count || m[12] < 1 || m[12] > count || bySequence[m[12] - 1u])
            return {};
        bySequence[m[12] - 1u] = &m;
    }
    // As many parts as slots, with none repeated or out of range, means that every slot is filled
    // and no pointer here is null.
    std::vector<std::uint8_t> profile;
    for (const auto* m : bySequence)
        profile.insert(profile.end(), m->begin() + 14, m->end());
    return profile;
}

// The reverse of JoinIccMarkers. A profile of 100,000 bytes gives two markers, with 65,517 and
// 34,483 bytes of it. The number of parts has to fit one byte, so a profile needing more than 255
// gives no markers.
std::vector<std::vector<std::uint8_t>> LXjpegFile::BuildIccMarkers(const std::vector<std::uint8_t>& profile)
{
    std::vector<std::vector<std::uint8_t>> markers;
    if (profile.empty())
        return markers;
    const std::size_t count = (profile.size() + kIccChunk - 1) / kIccChunk;
    if (count > 255)
        return markers;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t begin = i * kIccChunk, end = std::min(profile.size(), begin + kIccChunk);
        std::vector<std::uint8_t> m(kIccSignature, kIccSignature + 12);
        m.push_back(static_cast<std::uint8_t>(i + 1));
        m.push_back(static_cast<std::uint8_t>(count));
        m.insert(m.end(), profile.begin() + static_cast<std::ptrdiff_t>(begin),
                 profile.begin() + static_cast<std::ptrdiff_t>(end));
        markers.push_back(std::move(m));
    }
    return markers;
}

namespace {

// Owned by ReadJpegPicture, outside the frames a longjmp skips, so the collected parts are freed
// normally even when decoding fails later.
struct MarkerContext {
    LXjpegFile* file;
    LXheader* header;
    std::vector<std::vector<std::uint8_t>> icc;
};

// Called by RunDecode between reading the header and decoding. ICC parts are only copied here,
// with their 14 leading bytes, and joined once decoding is over; EXIF and IPTC go straight into
// the header. A block that cannot be parsed is passed over and does not stop the read.
void TakeMarkers(void* context, jpeg_saved_marker_ptr list)
{
    MarkerContext& c = *static_cast<MarkerContext*>(context);
    for (jpeg_saved_marker_ptr m = list; m; m = m->next) {
        const std::uint8_t* d = m->data;
        const std::size_t n = m->data_length;
        if (m->marker == JPEG_APP0 + 1) {
            c.file->ParseExifMarker(d, n, *c.header);
        } else if (m->marker == JPEG_APP0 + 2 && n >= 14 && std::memcmp(d, kIccSignature, 12) == 0) {
            c.icc.emplace_back(d, d + n);
        } else if (m->marker == JPEG_APP0 + 13 && n >= 26 && std::memcmp(d, kPhotoshop, 24) == 0) {
            LXiptcMeta meta{};
            // The length is big-endian, so bytes 0x01 0x2C mean 300, and is cut to what the marker
            // really holds behind its first 26 bytes.
            const std::size_t length = std::min<std::size_t>((std::size_t(d[24]) << 8) | d[25], n - 26);
            if (LXParseIptcBlock(d + 26, length, meta)) {
                std::memcpy(&c.header->m_iptc, &meta, sizeof(meta));
                c.header->m_iptcSize = static_cast<std::int32_t>(sizeof(meta));
            }
        }
    }
}

}  // namespace

// Decodes into the buffer the caller allocated, choosing the grey or the colour one by the image's
// samples per pixel. The header's marker values are replaced as soon as the markers are read, so
// they can have changed even when decoding then fails.
LXFileError LXjpegFile::ReadJpegPicture(const wxString& path, LXheader& header, LXimage& image)
{
    const bool onePlane = image.m_samplesPerPixel <= 1;
    std::uint8_t* destination = onePlane ? image.m_pixels : image.m_colourPixels;
    const std::int32_t capacity = onePlane ? image.m_pixelBytes : image.m_colourBytes;
    if (!destination || capacity <= 0) {
        SetMessage("LXjpegFile::ReadJpegPicture - Memory Buffer is Null");
        return LXFE_FILE_BUFFER;
    }
    if (!Open(path, true, 0)) {
        SetMessage("LXjpegFile::ReadJpegPicture - Could not open file");
        return LXFE_FILE_OPEN;
    }
    // The header owns this block: the old one is freed before the new profile is allocated below
    // with the matching new[].
    if (header.m_extra) {
        delete[] header.m_extra;
        header.m_extra = nullptr;
        header.m_extraSize = 0;
    }
    MarkerContext context{this, &header, {}};
    DecodeJob job{};
    job.file = m_file;
    job.destination = destination;
    job.capacity = static_cast<std::size_t>(capacity);
    job.markers = TakeMarkers;
    job.context = &context;
    ErrorManager err;
    if (RunDecode(job, err) != 0) {
        SetMessage(err.message);
        return CloseWith(LXFE_PICTURE_READ);
    }
    const std::vector<std::uint8_t> profile = JoinIccMarkers(context.icc);
    if (!profile.empty()) {
        header.m_extra = new std::uint8_t[profile.size()];
        std::memcpy(header.m_extra, profile.data(), profile.size());
        header.m_iccSize = static_cast<std::int32_t>(profile.size());
    }
    if (job.tooSmall) {
        SetMessage("LXjpegFile::ReadJpegPicture - Memory Buffer is too small");
        return CloseWith(LXFE_FILE_BUFFER);
    }
    // A damaged file (data beyond what its frame header describes, a broken scan) decodes as far
    // as the header says; the picture is kept and the damage goes to the log.
    if (err.warning[0] != 0)
        wxLogWarning("The JPEG file \"%s\" is damaged (%s); only the %d x %d pixels its header "
                     "describes were read.",
                     path, err.warning, header.m_width, header.m_height);
    return CloseWith(LXFE_OK);
}

// Builds the APP1 payload: prefix, TIFF header, main directory and, when the header's EXIF values
// are filled, the EXIF directory nested in it. profile is the one the file will carry, empty for
// none; it only decides the colour space entry.
std::vector<std::uint8_t> LXjpegFile::BuildExifMarker(const LXheader& header, const std::vector<std::uint8_t>& profile)
{
    LXtagList ifd0;
    ifd0.AddText(271, header.m_make, sizeof(header.m_make));
    ifd0.AddText(272, header.m_model, sizeof(header.m_model));
    ifd0.AddResolution(282, header.m_xResolution);
    ifd0.AddResolution(283, header.m_yResolution);
    ifd0.Add(296, kTiffShort, 1, 2);
    ifd0.AddData(305, kTiffAscii, 7, "Lorvex", 7);
    ifd0.Add(531, kTiffShort, 1, 1);  // YCbCrPositioning: centred, which EXIF requires in JPEG files
    const bool filled = header.m_exifSize == static_cast<std::int32_t>(sizeof(LXheader::ExifBlock));
    // An EXIF date is 19 characters and a zero, so the entry has a fixed 20 bytes; a shorter date
    // is padded with zeros.
    const std::size_t dateLength = strnlen(header.m_exif.m_exifDateTimeDigitized, 19);
    if (filled && dateLength) {
        char date[20] = {};
        std::memcpy(date, header.m_exif.m_exifDateTimeDigitized, dateLength);
        ifd0.AddData(306, kTiffAscii, 20, date, 20);
    }
    LXtagList exif;
    if (filled) {
        LXBuildExifIfd(header, exif, true, true);
        // A colour picture whose profile is not sRGB must not be labelled sRGB, so the value
        // LXBuildExifIfd put in is replaced by 0xFFFF, uncalibrated. Both bytes are equal, so
        // their order does not matter.
        if (header.m_kind == 2 && !profile.empty() && !LXHasSrgbColorants(profile)) {
            const std::uint8_t uncalibrated[2] = {0xFF, 0xFF};
            exif.SetData(40961, kTiffShort, 1, uncalibrated, 2);
        }
        // Components and pixel dimensions, which EXIF requires in JPEG files: the size of the
        // picture this file holds. The size the header brought along is the capture's, which a
        // developed, cut or reduced picture no longer has.
        exif.AddData(37121, kTiffUndefined, 4, header.m_samplesPerPixel == 1 ? "\x01\x00\x00\x00" : "\x01\x02\x03\x00", 4);
        exif.Add(40962, kTiffLong, 1, static_cast<std::uint16_t>(header.m_width));
        exif.Add(40963, kTiffLong, 1, static_cast<std::uint16_t>(header.m_height));
        exif.AddData(41728, kTiffUndefined, 1, "\x03", 1);
        exif.AddData(41729, kTiffUndefined, 1, "\x01", 1);
        // Only reserves room of the right size. The directory's bytes contain offsets that depend
        // on where it ends up, which is known after the layout.
        ifd0.AddBlock(34665, kTiffLong, 1, exif.Size());
    }
    // Offsets count from the "II", and the TIFF header takes 8 bytes, so the directory starts at
    // 8. With its place now fixed, the EXIF directory is laid out for that offset and copied over
    // the reserved bytes.
    ifd0.Layout(8);
    if (LXtagEntry* e = ifd0.Find(34665)) {
        exif.Layout(e->offset);
        std::vector<std::uint8_t> b;
        exif.Serialize(b);
        std::copy(b.begin(), b.end(), e->data.begin());
    }
    std::vector<std::uint8_t> out = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0};
    std::vector<std::uint8_t> tiff;
    ifd0.Serialize(tiff);
    out.insert(out.end(), tiff.begin(), tiff.end());
    return out;
}

// Checks the buffer and prepares every marker before the file is opened, so a refused call leaves
// an existing file alone. A profile that is missing or cannot be read is no error: the picture is
// written without one.
LXFileError LXjpegFile::WriteJpegPicture(const wxString& path, const LXheader& header, const LXimage& image,
                                         const wxString& profileFolder, int level, bool extraChannel,
                                         bool bgrOrder)
{
    const bool onePlane = image.m_samplesPerPixel <= 1;
    const std::uint8_t* source = onePlane ? image.m_pixels : image.m_colourPixels;
    const std::int64_t bufferBytes = onePlane ? image.m_pixelBytes : image.m_colourBytes;
    const int spp = onePlane ? 1 : 3;
    const int width = header.m_width, height = header.m_height;
    if (!source || width <= 0 || height <= 0 || bufferBytes <= 0) {
        SetMessage("LXjpegFile::WriteJpegPicture - Memory Buffer is Null");
        return LXFE_FILE_BUFFER;
    }
    const int pixelStep = (onePlane ? 1 : 3) + (extraChannel ? 1 : 0);
    // With an extra channel the rows are taken as packed; otherwise the stride comes from the
    // buffer size and may include padding. A colour picture of 100 x 50 in 15,200 bytes has a
    // stride of 304 for 300 bytes of pixels.
    const std::size_t stride =
        extraChannel ? static_cast<std::size_t>(pixelStep) * width : static_cast<std::size_t>(bufferBytes / height);
    // The last row needs only its pixels, not its padding: in that example 49 * 304 + 300 = 15,196
    // bytes must fit.
    if (stride < static_cast<std::size_t>(pixelStep) * width ||
        stride * (height - 1) + static_cast<std::size_t>(pixelStep) * width > static_cast<std::size_t>(bufferBytes)) {
        SetMessage("LXjpegFile::WriteJpegPicture - Memory Buffer is too small");
        return LXFE_FILE_BUFFER;
    }

    // The markers, made before libjpeg starts.
    std::vector<std::vector<std::uint8_t>> payloads;
    std::vector<int> apps;
    // Holds the first place for the EXIF block, which can be built only once the profile is known.
    payloads.emplace_back();
    apps.push_back(1);
    std::vector<std::uint8_t> profile;
    if (!onePlane) {
        const std::string name(header.m_iccProfileName, strnlen(header.m_iccProfileName, sizeof(header.m_iccProfileName)));
        std::int32_t size = 0;
        wxFileName file(profileFolder, wxString::FromUTF8(name));
        if (!name.empty() && file.FileExists() &&
            ReadIccProfileFile(file.GetFullPath(), size, nullptr, &profile, true) == 0) {
            // Padded to an even length before it is split, so the padding is part of what the
            // markers carry.
            if (profile.size() & 1)
                profile.push_back(0);
            for (auto& m : BuildIccMarkers(profile)) {
                payloads.push_back(std::move(m));
                apps.push_back(2);
            }
        } else {
            profile.clear();
        }
    }
    // The EXIF block goes first; its colour space follows the profile the file carries.
    payloads.front() = BuildExifMarker(header, profile);
    const std::vector<std::uint8_t> iptc = LXBuildIptcBlock(header);
    if (!iptc.empty() && iptc.size() <= 0xFFFF - 26) {
        std::vector<std::uint8_t> m(kPhotoshop, kPhotoshop + 24);
        // High byte first, the order in which TakeMarkers reads the length back.
        m.push_back(static_cast<std::uint8_t>(iptc.size() >> 8));
        m.push_back(static_cast<std::uint8_t>(iptc.size()));
        m.insert(m.end(), iptc.begin(), iptc.end());
        payloads.push_back(std::move(m));
        apps.push_back(13);
    }
    // Pointers into the payloads, collected once the last of them is in place; payloads must not
    // change from here until RunEncode returns.
    std::vector<const std::uint8_t*> data;
    std::vector<std::size_t> sizes;
    for (const auto& p : payloads) {
        data.push_back(p.data());
        sizes.push_back(p.size());
    }
    // Allocated here rather than in RunEncode, where a longjmp would skip its release.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(spp) * width);

    if (!Open(path, false, 0)) {
        SetMessage("LXjpegFile::WriteJpegPicture - Could not open file");
        return LXFE_FILE_OPEN;
    }
    EncodeJob job{};
    job.file = m_file;
    job.width = width;
    job.height = height;
    job.components = spp;
    job.grey = onePlane;
    job.quality = LXJpegQuality(level);
    // From dots per millimetre to dots per inch, 10 becoming 254, and limited to the 16 bits of
    // the JFIF field.
    job.xDensity = static_cast<int>(std::clamp(header.m_xResolution * 25.4, 0.0, 65535.0));
    job.yDensity = static_cast<int>(std::clamp(header.m_yResolution * 25.4, 0.0, 65535.0));
    job.source = source;
    job.stride = stride;
    job.pixelStep = pixelStep;
    job.bgr = bgrOrder;
    job.row = row.data();
    job.markerCount = static_cast<int>(payloads.size());
    job.markerApp = apps.data();
    job.markerData = data.data();
    job.markerSize = sizes.data();
    ErrorManager err;
    if (RunEncode(job, err) != 0) {
        SetMessage(err.message);
        return CloseWith(LXFE_PICTURE_WRITE);  // the new file is removed
    }
    return CloseWith(LXFE_OK, LXFE_PICTURE_WRITE);
}
