#pragma once
// Saving jobs that ask for flattening, over a saving fixture (the stand-in main window or the real
// one): a capture "cap_001.dng" to be flattened by flats/Flat_1.tif into flattened/cap_001_F.tif,
// and the flats picture of one level it divides by.

#include <cstdint>
#include <memory>
#include <vector>

#include "SavingTestSupport.h"
#include "common/LXRawFixtures.h"

template <class Fixture>
class FlattenJobs : public Fixture {
protected:
    // A w x h capture "cap_001.dng" that asks for flattening by flats/Flat_1.tif.
    std::unique_ptr<LXSavingJob> FlattenedJob(int w, int h)
    {
        auto job = this->MakeJob("pictures/cap_001.dng", w, h, MakeSavingRecord(w, h), MakeSavingFrame(w, h, 3));
        LXfileSettings& fs = job->picture.m_header.m_fileSettings;
        fs.m_flattenOnCapture = 1;
        LXStoreNarrow(fs.flats.flatsFolderPath, this->TempPath("flats"));
        LXStoreNarrow(fs.flats.m_flatsFile, "Flat_1.tif");
        LXStoreNarrow(fs.flats.flattenedFolderPath, this->TempPath("flattened/"));
        LXStoreNarrow(fs.flats.flattenedFileName, "cap_001_F.tif");
        return job;
    }

    void WriteFlats(int w, int h)
    {
        ASSERT_TRUE(MakeDirectories(this->TempPath("flats")));
        LXRawFixture flats(w, h, std::vector<std::uint16_t>(static_cast<std::size_t>(w) * h, 100), 1);
        ASSERT_EQ(flats.Write(this->TempPath("flats/Flat_1.tif")), LXFE_OK);
    }
};
