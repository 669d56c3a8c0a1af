#pragma once
// Helpers of the calibration and correction tests.

#include <cstdint>
#include <cstring>
#include <vector>

#include <wx/log.h>

#include "ground/records/LXPictureRecords.h"

// Collects what is logged while it lives.
class LogCapture : public wxLog {
public:
    LogCapture() { m_previous = wxLog::SetActiveTarget(this); }
    ~LogCapture() override { wxLog::SetActiveTarget(m_previous); }
    std::vector<wxString> lines;

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& msg) override { lines.push_back(msg); }

private:
    wxLog* m_previous = nullptr;
};

// A byte buffer as LXimage holds it, filled with 16-bit samples.
inline std::uint8_t* NewSampleBuffer(const std::vector<std::uint16_t>& samples)
{
    auto* b = new std::uint8_t[samples.size() * 2];
    std::memcpy(b, samples.data(), samples.size() * 2);
    return b;
}

inline const std::uint16_t* AsSamples(const std::uint8_t* b)
{
    return reinterpret_cast<const std::uint16_t*>(b);
}

// Stores a 32-bit little-endian integer in the first four bytes of a note.
inline void SetNoteInteger(char note[32], std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        note[i] = static_cast<char>(v >> (8 * i));
}

// Owns a sample buffer passed by the address of its pointer.
struct SampleBuffer {
    std::uint8_t* pixels = nullptr;
    std::size_t count = 0;
    explicit SampleBuffer(const std::vector<std::uint16_t>& s) : pixels(NewSampleBuffer(s)), count(s.size()) {}
    ~SampleBuffer() { delete[] pixels; }
    SampleBuffer(const SampleBuffer&) = delete;
    SampleBuffer& operator=(const SampleBuffer&) = delete;
    std::uint16_t operator[](std::size_t i) const { return AsSamples(pixels)[i]; }
};
