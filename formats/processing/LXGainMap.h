#pragma once
// Gain maps: the flat-field calibration of a camera back in logarithmic units.
//
// A gain g is stored as round(2500 x log2 g), g first clamped to 0.4 .. 2.1, so that stored
// values lie in -3305 .. 2676 and the corrections apply them by one addition in the logarithmic
// domain. GainMap knows the image geometry of each camera model and fills a caller-owned map of
// int16 x width x height either from a flat-field capture or with one gain per readout region.

#include <cstdint>

// round(2500 x log2(clamp(g, 0.4, 2.1))), rounded half away from zero.
std::int16_t LXGainToLogUnits(double gain);

class GainMap {
public:
    // Selects the model by model or sensor code. code: 0; 1 null or unknown; 5 not supported.
    GainMap(const char* modelOrSensor, int& code);
    ~GainMap();
    GainMap(const GainMap&) = delete;
    GainMap& operator=(const GainMap&) = delete;

    // Fills every region rectangle with its gain. 0; 1 bad arguments (null map or gains, size
    // not the model's, count not the region count); 3 not initialised.
    int SetRegionGains(std::int16_t* map, std::uint32_t width, std::uint32_t height,
                       const double* gains, std::uint32_t count);
    // Fills the map from a flat-field capture (uint16, width x height): each pixel's gain brings
    // it to the mean of its Bayer phase. 0; 1 bad arguments; 3 not initialised.
    int Measure(std::int16_t* map, const std::uint16_t* frame, std::uint32_t width,
                std::uint32_t height);

    bool Initialised() const { return m_initialised; }
    std::int32_t ModelIndex() const { return m_model; }
    std::uint32_t Width() const { return m_width; }
    std::uint32_t Height() const { return m_height; }
    std::uint32_t RegionCount() const { return m_regionCount; }

private:
    std::int32_t m_model = -1;
    bool m_initialised = false;
    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
    std::uint32_t m_regionCount = 0;
    std::int32_t m_left[16] = {};
    std::int32_t m_right[16] = {};
    std::int32_t m_top[16] = {};
    std::int32_t m_bottom[16] = {};
};
