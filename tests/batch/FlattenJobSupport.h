#pragma once
// Pictures and flats files for the flattening job and a run of it with its report, on either
// batch fixture.

#include <cstdint>
#include <vector>

#include "BatchJobSupport.h"
#include "engine/batch/LXBatchJobs.h"
#include "ground/records/LXPaths.h"

// Picture and flats worked out by hand: the flats' mean is 100.
inline const std::vector<std::uint16_t> kPicture = {100, 200, 300, 400, 40000, 0};
inline const std::vector<std::uint16_t> kFlats = {50, 100, 100, 150, 50, 150};

template <class Base>
class LXFlattenFixture : public Base {
protected:
    // A 3 x 2 picture in the pictures folder (strips for TIFF names), added to the list.
    void Picture(const wxString& name, bool selected, const std::vector<std::uint16_t>& samples = kPicture)
    {
        ASSERT_TRUE(MakeDirectories(this->TempPath("pics")));
        const bool tiff = GetExtension(name).Lower().StartsWith("tif") || GetExtension(name).Lower() == "zep";
        LXRawFixture raw(3, 2, samples, tiff ? 1 : 7);
        ASSERT_EQ(raw.Write(this->TempPath("pics/" + name)), LXFE_OK);
        this->AddPicture(this->TempPath("pics/" + name), selected);
    }

    void Flats(const wxString& name, const std::vector<std::uint16_t>& samples = kFlats, int w = 3, int h = 2)
    {
        ASSERT_TRUE(MakeDirectories(this->TempPath("flats")));
        LXRawFixture raw(w, h, samples, 1);
        ASSERT_EQ(raw.Write(this->TempPath("flats/" + name)), LXFE_OK);
    }

    LXShownReport Run(std::uint8_t msb = 0)
    {
        LXShownReport report;
        this->EndReportWhenShown(report);
        LXFlattenSelected(*this->m_frame, this->TempPath("flats"), this->TempPath("out"), msb);
        return report;
    }

    static wxString Line(const wxString& name, const wxString& text)
    {
        return wxString::Format("File: %32s ===> ", name) + text;
    }
};
