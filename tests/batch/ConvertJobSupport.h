#pragma once
// Raw files for the folder conversion and a run of it with its report, on either batch fixture.

#include <map>
#include <vector>

#include "BatchJobSupport.h"
#include "engine/batch/LXBatchJobs.h"

template <class Base>
class LXConvertFixture : public Base {
protected:
    // A ".zep" raw file made by the program's writer (strips, as the camera's raw files are).
    void WriteZep(const wxString& name, int seed, int w = 24, int h = 16)
    {
        ASSERT_TRUE(MakeDirectories(this->TempPath("zep")));
        LXRawFixture raw(w, h, LXRampSamples(w, h, 1, seed), 1);
        ASSERT_EQ(raw.Write(this->TempPath("zep/" + name)), LXFE_OK);
        m_samples[name] = LXReadSamples(this->TempPath("zep/" + name));
        ASSERT_FALSE(m_samples[name].empty());
    }

    // Runs the job for the zep folder into dng, recording the report.
    LXShownReport Run(const wxString& dngFolder = "dng")
    {
        wxGetApp().m_zepFolder = this->TempPath("zep") + "/";
        wxGetApp().m_dngFolder = this->TempPath(dngFolder) + "/";
        LXShownReport report;
        this->EndReportWhenShown(report);
        LXConvertZepFolder(*this->m_frame);
        return report;
    }

    std::map<wxString, std::vector<std::uint16_t>> m_samples;
};
