/*
 * Evens out the black level of a sensor frame in two passes. The first measures and smooths a
 * level for every row of both halves without touching a sample; the second adds to each row what
 * it lacks to the common target. The target is known only once both halves are measured, so the
 * passes cannot be merged. Setup must succeed before Apply.
 */
#include "formats/processing/LXRowClamp.h"

#include <cstring>

RowClamp::RowClamp() = default;
RowClamp::~RowClamp() = default;

int RowClamp::Setup(const char* sensorCode)
{
    if (!sensorCode || std::strcmp(sensorCode, "K0") != 0)
        return 1;
    m_frameWidth = 7359;
    m_frameHeight = 5519;
    m_framePixels = m_frameWidth * m_frameHeight;
    m_imageWidth = 7216;
    m_imageHeight = 5412;
    m_imagePixels = m_imageWidth * m_imageHeight;
    // Both bounds are inclusive and must agree with the image size: rows 38 .. 5449 are 5412 rows,
    // and the two column ranges below hold 3606 + 3610 = 7216 columns.
    m_firstRow = 38;
    m_lastRow = 5449;
    m_leftFirst = 76;
    m_leftLast = 3681;
    m_rightFirst = 3682;
    m_rightLast = 7291;
    std::memcpy(m_leftRef, kLXK0ReferenceColumns[0], sizeof m_leftRef);
    std::memcpy(m_rightRef, kLXK0ReferenceColumns[1], sizeof m_rightRef);
    for (auto& line : m_levels)
        if (line.size() != m_frameHeight)
            line.assign(m_frameHeight, 0);
    m_ready = true;
    return 0;
}

std::uint16_t RowClamp::RowLevel(int half, std::uint32_t row) const
{
    if (half < 0 || half > 1 || row >= m_levels[half].size())
        return 0;
    return m_levels[half][row];
}

int RowClamp::Apply(std::uint16_t* frame, int gainFactor)
{
    if (!m_ready)
        return 3;
    if (!frame || (gainFactor != 1 && gainFactor != 2 && gainFactor != 4))
        return 1;

    std::uint32_t highest = 0;
    for (int half = 0; half < 2; ++half) {
        const std::uint32_t* refs = half == 0 ? m_leftRef : m_rightRef;
        std::uint32_t previous = 0;
        for (std::uint32_t r = m_firstRow; r <= m_lastRow; ++r) {
            const std::uint16_t* row = frame + static_cast<std::size_t>(r) * m_frameWidth;
            std::uint32_t sum = 0;
            for (int k = 0; k < 12; ++k)
                sum += row[refs[k]];
            // Rounds up only from a remainder of 7, so an exact half goes down: a sum of 1206
            // gives 100, 1207 gives 101.
            std::uint32_t level = sum / 12 + (sum % 12 >= 7 ? 1 : 0);
            // The first row seeds the filter of its half. Later rows count for a quarter: 108
            // after 100 gives (108 + 300 + 2) / 4 = 102.
            if (r > m_firstRow)
                level = (level + 3 * previous + 2) / 4;
            previous = level;
            m_levels[half][r] = static_cast<std::uint16_t>(level > 65535 ? 65535 : level);
            if (level > highest)
                highest = level;
        }
    }

    if (highest > 320u * static_cast<std::uint32_t>(gainFactor))
        return 4;
    m_highest = static_cast<std::uint16_t>(highest);
    m_target = m_highest;

    for (int half = 0; half < 2; ++half) {
        const std::uint32_t first = half == 0 ? m_leftFirst : m_rightFirst;
        const std::uint32_t last = half == 0 ? m_leftLast : m_rightLast;
        for (std::uint32_t r = m_firstRow; r <= m_lastRow; ++r) {
            const int d = m_target - m_levels[half][r];
            if (d <= 0)
                continue;
            std::uint16_t* row = frame + static_cast<std::size_t>(r) * m_frameWidth;
            // Comparing before adding caps the result at 12 bits: with d = 10, 4085 becomes 4095
            // and 4090 also ends at 4095.
            const int top = 4095 - d;
            for (std::uint32_t c = first; c <= last; ++c)
                row[c] = row[c] <= top ? static_cast<std::uint16_t>(row[c] + d) : 4095;
        }
    }
    return 0;
}
