#pragma once
// Row clamping of the two-half sensor "K0".
//
// The black level of that sensor wanders from row to row, differently in the left and the right
// readout half. RowClamp measures each row's level in twelve masked reference columns beside
// each half, smooths it down the rows and raises every row of both halves to the highest level
// found. The object also supplies the sensor's fixed frame geometry to the dark-level and capture
// corrections. It is created by its caller for one use, runs on the caller's thread and reports
// failures as integer codes (shown by the callers under "Clamping Error").

#include <cstdint>
#include <vector>

// The twelve masked reference columns beside each readout half of the "K0" sensor (frame columns
// of its full readout): left half first, then right half. Every row of a half has its black
// level there.
inline constexpr std::uint32_t kLXK0ReferenceColumns[2][12] = {
    {33, 34, 38, 39, 40, 41, 42, 43, 44, 45, 49, 50},
    {7313, 7314, 7318, 7319, 7320, 7321, 7322, 7323, 7324, 7325, 7329, 7330}};

class RowClamp {
public:
    RowClamp();
    ~RowClamp();
    RowClamp(const RowClamp&) = delete;
    RowClamp& operator=(const RowClamp&) = delete;

    // Accepts only the code "K0": 0 and ready; 1 for anything else (nothing changes).
    int Setup(const char* sensorCode);
    // Clamps a frame of FrameWidth() x FrameHeight() 12-bit samples in place. gainFactor is the
    // ISO / 100 (1, 2 or 4). 0 done; 1 null frame or other factor; 3 not set up; 4 a row level
    // exceeds 320 x gainFactor (the frame is left unchanged).
    int Apply(std::uint16_t* frame, int gainFactor);

    std::uint32_t FirstColumn() const { return m_ready ? m_leftFirst : 0; }
    std::uint32_t FirstRow() const { return m_ready ? m_firstRow : 0; }
    // The first frame column of the right readout half.
    std::uint32_t SecondHalfColumn() const { return m_ready ? m_rightFirst : 0; }
    std::uint32_t FrameWidth() const { return m_ready ? m_frameWidth : 0; }
    std::uint32_t FrameHeight() const { return m_ready ? m_frameHeight : 0; }
    std::uint32_t ImageWidth() const { return m_ready ? m_imageWidth : 0; }
    std::uint32_t ImageHeight() const { return m_ready ? m_imageHeight : 0; }

    // Results of the last Apply.
    std::uint16_t TargetLevel() const { return m_target; }
    std::uint16_t HighestLevel() const { return m_highest; }
    // The smoothed level of row r (frame row) of half 0 (left) or 1 (right); 0 when absent.
    std::uint16_t RowLevel(int half, std::uint32_t row) const;

private:
    bool m_ready = false;
    std::uint32_t m_frameWidth = 0;
    std::uint32_t m_frameHeight = 0;
    std::uint32_t m_framePixels = 0;
    std::uint32_t m_imageWidth = 0;
    std::uint32_t m_imageHeight = 0;
    std::uint32_t m_imagePixels = 0;
    std::uint32_t m_firstRow = 0;
    std::uint32_t m_lastRow = 0;
    std::uint32_t m_leftFirst = 0;
    std::uint32_t m_leftLast = 0;
    std::uint32_t m_rightFirst = 0;
    std::uint32_t m_rightLast = 0;
    std::uint32_t m_leftRef[12] = {};
    std::uint32_t m_rightRef[12] = {};
    std::vector<std::uint16_t> m_levels[2];  // one per half, frame height entries each
    std::uint16_t m_target = 0;
    std::uint16_t m_highest = 0;
};
