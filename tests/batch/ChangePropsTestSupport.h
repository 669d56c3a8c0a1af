#pragma once
// Pictures with develop settings and derived-file paths for the change, numbering and settings
// commands, and the small helpers their tests share.

#include <sys/stat.h>

#include <cstring>

#include <wx/checkbox.h>
#include <wx/choice.h>

#include "BatchTestSupport.h"
#include "common/LXControlInput.h"
#include "formats/files/LXFile_View.h"
#include "ground/platform/LXNarrowText.h"
#include "processing/DevelopFixtures.h"
#include "settings/DialogTestSupport.h"

// What a test picture's file holds at the start.
struct LXPictureRecipe {
    wxString file;                  // relative to the test root
    wxString processed;             // processed-file path, relative ("" none)
    wxString lowres;                // low-resolution path, relative ("" none)
    std::uint8_t format = 0;        // processed-file format byte
    std::uint8_t lowFormat = 10;
    std::uint8_t lowMode = 3;
    double density = 1.65;
    double push = 1.0;
    double gamma = 2.2;
    int compression = 7;            // 7 lossless-JPEG tiles, 1 strips (as ".zep" files hold them)
};

class LXChangeTest : public LXBatchTest {
protected:
    static constexpr int kWidth = 864;
    static constexpr int kHeight = 24;  // LibRaw takes no picture under 22 pixels

    // Writes the picture file and adds it to the open pictures.
    void AddRecipe(const LXPictureRecipe& recipe, bool selected, int seed = 1)
    {
        const wxString path = TempPath(recipe.file);
        ASSERT_TRUE(MakeDirectories(FolderPart(path)));
        // Wider than 850 pixels: the reader takes smaller pictures for a test back without profiles.
        LXRawFixture raw(kWidth, kHeight, LXRampSamples(kWidth, kHeight, 1, 300 + seed), recipe.compression);
        {
            // A camera's develop settings, so that the picture's view can be made.
            PMTRS_STX& rec = *raw.header.m_params;
            const PMTRS_STX keep = rec;
            rec = MakeCameraRecord();
            rec.siCameraHbin = rec.siCameraVbin = 1;
            rec.siCntPxlsX = keep.siCntPxlsX;
            rec.siCntPxlsY = keep.siCntPxlsY;
            std::memcpy(rec.a2ptypeUnitMosaic, keep.a2ptypeUnitMosaic, sizeof rec.a2ptypeUnitMosaic);
            LXpicture named;
            named.m_header.CopyFrom(raw.header);
            EXPECT_TRUE(LXNamePicture(named, path));
            SanitizeDevelopSettings(named);
            raw.header.CopyFrom(named.m_header);
        }
        PMTRS_STX& p = *raw.header.m_params;
        std::strcpy(p.parColor, "Nn");
        p.parDens = recipe.density;
        p.parPush = recipe.push;
        p.parGamma = recipe.gamma;
        p.fdGammaMntr = recipe.gamma;
        std::strcpy(p.toneFilename, "None");
        std::strcpy(p.sharp, "None");
        LXfileSettings& s = raw.header.m_fileSettings;
        if (!recipe.processed.empty())
            LXStoreNarrow(s.processedPath, TempPath(recipe.processed));
        if (!recipe.lowres.empty())
            LXStoreNarrow(s.lowresPath, TempPath(recipe.lowres));
        s.processedFormat = recipe.format;
        s.lowresFormat = recipe.lowFormat;
        s.m_lowResMode = recipe.lowMode;
        ASSERT_EQ(raw.Write(path), LXFE_OK);
        AddPicture(path, selected);
        // The first picture added stays the current one.
        wxGetApp().m_currentPicture = 0;
        m_samples[recipe.file] = LXReadSamples(path);
    }

    LXpicture& Picture(int i) { return *wxGetApp().GetPicture(i); }

    // The header as the file holds it now.
    std::unique_ptr<LXheader> FileHeader(const wxString& file)
    {
        auto header = std::make_unique<LXheader>();
        LXpicture picture;
        EXPECT_TRUE(LXNamePicture(picture, TempPath(file)));
        EXPECT_EQ(ReadHeaderOnly(&picture, header.get()), LXFE_OK) << file;
        return header;
    }

    ino_t Inode(const wxString& file)
    {
        struct stat st {};
        EXPECT_EQ(::stat(TempPath(file).fn_str(), &st), 0);
        return st.st_ino;
    }

    void Command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        m_frame->GetEventHandler()->ProcessEvent(event);
    }

    std::map<wxString, std::vector<std::uint16_t>> m_samples;
};

// Checks or unchecks a box as a click does.
inline void Toggle(wxCheckBox* box, bool value)
{
    Tick(box, value);
}

// The entry of a choice with this text (-1 when none).
inline int EntryOf(const wxChoice* choice, const wxString& text)
{
    return choice->FindString(text, true);
}
