// The Lab measurement file of LabSampler: the boxes' mean L*, a*, b* in the keyword and data
// table layout of CGATS.17, after an optional free first line. Lines end in CR LF on every
// platform (the file is written in binary), numbers are formatted without regard to the locale,
// and the file replaces an older one only once it is whole.
#include <cstring>

#include <fmt/format.h>

#include "ground/records/LXDates.h"
#include "engine/develop/LXTryAlloc.h"
#include "engine/develop/LabSampler.h"
#include "ground/platform/LXClock.h"
#include "ground/platform/LXNarrowText.h"
#include "formats/processing/LXDarkFrameIO.h"

namespace {

constexpr std::size_t kCgatsPathMax = 260;
constexpr std::size_t kMaxText = 200;

// A keyword line: the keyword padded with spaces to 20 characters, then its value.
std::string Keyword(const char* keyword, const std::string& value)
{
    return fmt::format("{:<20}{}", keyword, value);
}

}  // namespace

std::string LabSampler::SampleName(std::uint32_t column, std::uint32_t row)
{
    // Rows are lettered as spreadsheet columns: A..Z, AA..ZZ, AAA..ZZZ, AAAA...
    std::string letters;
    for (std::uint32_t n = row; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return fmt::format("{:>7}", letters + std::to_string(column));
}

std::string LabSampler::CreatedText()
{
    LXLocalTime t;
    if (!LXToLocalTime(LXNowSeconds(), t))
        return std::string();
    return fmt::format("{}/{}/{}, {}:{:02} {}", t.month, t.day, t.year, t.hour % 12, t.minute,
                       t.hour < 12 ? "AM" : "PM");
}

int LabSampler::ComputeLabMeans(const std::uint8_t* labImage)
{
    m_meanL.reset();
    m_meanA.reset();
    m_meanB.reset();
    auto meanL = LXTryAllocate<double>(m_count), meanA = LXTryAllocate<double>(m_count),
         meanB = LXTryAllocate<double>(m_count);
    if (!meanL || !meanA || !meanB)
        return 22;
    for (std::uint32_t i = 0; i < m_count; ++i) {
        double sum[3];
        const double n = SumRectangle(labImage, m_left[i], m_right[i], m_top[i], m_bottom[i], sum);
        meanL[i] = sum[0] / n * 100 / 255;
        meanA[i] = sum[1] / n;
        meanB[i] = sum[2] / n;
    }
    m_meanL = std::move(meanL);
    m_meanA = std::move(meanA);
    m_meanB = std::move(meanB);
    return 0;
}

int LabSampler::WriteLabCgats(const char* path, const std::uint8_t* labImage, const char* text)
{
    if (!m_geometrySet)
        return 2;
    if (!path || path[0] == '\0' || std::strlen(path) > kCgatsPathMax)
        return 7;
    if (!labImage)
        return 9;
    if (text && std::strlen(text) > kMaxText)
        return 21;
    if (const int rc = ComputeLabMeans(labImage); rc != 0)
        return rc;
    const std::string created = CreatedText();

    std::string body;
    auto line = [&body](const std::string& l) {
        body += l;
        body += "\r\n";
    };
    if (text)
        line(text);
    line(fmt::format("Sample grid has A1 centered on pixel at (X,Y) = ({},{}).", m_centreX[0], m_centreY[0]));
    line(fmt::format("Sample size = {} X {} pixels.", m_sampleWidth, m_sampleHeight));
    line("");
    line(Keyword("CREATED", "\"" + created + "\""));
    line(Keyword("INSTRUMENTATION", "\"Zephra MultiSpectral\""));
    line(Keyword("MEASUREMENT_SOURCE", "\"Illumination=D50\tObserverAngle=2\xC2\xB0\""));
    line(Keyword("LGOROWLENGTH", std::to_string(m_columns)));
    line(Keyword("NUMBER_OF_FIELDS", "5"));
    line("BEGIN_DATA_FORMAT");
    line("SampleID  SAMPLE_NAME   LAB_L   LAB_A   LAB_B");
    line("END_DATA_FORMAT");
    line(Keyword("NUMBER_OF_SETS", std::to_string(m_count)));
    line("BEGIN_DATA");
    for (std::uint32_t i = 0; i < m_count; ++i)
        line(fmt::format("     {:5}    {:>7}  {:6.1f}  {:6.1f}  {:6.1f}", i + 1,
                         SampleName(i % m_columns + 1, i / m_columns + 1), m_meanL[i], m_meanA[i],
                         m_meanB[i]));
    line("END_DATA");

    LXReplacementFile out(LXDecodeNarrow(path, std::strlen(path)));
    if (!out.File())
        return 23;
    if (std::fwrite(body.data(), 1, body.size(), out.File()) != body.size() || !out.Commit())
        return 25;
    return 0;
}
