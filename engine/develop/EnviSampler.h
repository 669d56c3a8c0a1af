#pragma once
// EnviSampler: cuts the same rectangle out of a series of single-plane 16-bit pictures of one
// scene and writes the rectangles as one ENVI cube: a raw file of the samples, band after band
// (unsigned 16-bit little-endian, no header), and a text header that names each band by its file
// name, band name, capture time and the days since the earliest capture.
//
// Bands are written in capture-time order (equal times keep the order they were added in). A
// date text that cannot be read stands for the undated time, 31 December 3000 23:59:59 local
// time, which sorts after every real capture and shows as "????-??-?? ??:??" and "? days".
//
// Both files are written beside their targets under temporary names and renamed over them only
// when both are whole: a failed write leaves older files as they were.
//
// Every operation returns a result code whose text ErrorText gives; the sampler shows nothing.

#include <cstdint>
#include <ctime>
#include <memory>

struct EnviImageRecord {
    std::int64_t captureTime = 0;
    const std::uint16_t* data = nullptr;  // the rectangle's samples in the sampler's array
    char fileName[301] = {};
    char bandName[307] = {};
};

class EnviSampler {
public:
    EnviSampler();
    ~EnviSampler();
    EnviSampler(const EnviSampler&) = delete;
    EnviSampler& operator=(const EnviSampler&) = delete;

    // Room for maxImages pictures of width x height (1..65535 each) and the inclusive rectangle
    // x0..x1, y0..y1. Drops whatever an earlier Init held.
    int Init(std::uint32_t maxImages, std::uint32_t width, std::uint32_t height, std::uint32_t x0,
             std::uint32_t y0, std::uint32_t x1, std::uint32_t y1);
    // Copies the rectangle of a picture (width x height samples, rows of width). path gives the
    // file name (after the last "/" or "\"), dateText the capture time as an EXIF date
    // ("YYYY:MM:DD hh:mm:ss", local time), bandName the band's name (a comma becomes ";").
    int AddImage(const std::uint16_t* pixels, const char* path, const char* dateText, const char* bandName);
    // Writes the raw file and the header of the images added so far, in capture-time order.
    int WriteEnvi(const char* rawPath, const char* headerPath);
    static const char* ErrorText(int code);

    // The calendar time of 31 December 3000, 23:59:59 local time; computed once and kept.
    static std::int64_t UndatedCaptureTime();

    std::uint32_t ImageCount() const { return m_imageCount; }

private:
    void Release();

    std::uint8_t m_initialised = 0;
    std::uint32_t m_maxImages = 0;
    std::uint32_t m_imageCount = 0;
    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
    std::uint32_t m_x0 = 0, m_y0 = 0, m_x1 = 0, m_y1 = 0;
    std::uint32_t m_samplesPerImage = 0;
    std::uint16_t* m_writePos = nullptr;
    std::unique_ptr<std::uint16_t[]> m_samples;
    std::unique_ptr<EnviImageRecord[]> m_images;
};
