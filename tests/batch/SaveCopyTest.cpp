// "Save Selected Files" (10099): the current picture copied under a chosen name, with its samples,
// stored view and capture time, never over itself, and nothing left behind by a refusal.

#include <wx/dir.h>
#include <wx/filename.h>

#include "BatchTestSupport.h"
#include "formats/files/LXTiffReader.h"
#include "ground/records/LXPaths.h"

namespace {

// Runs the save command through the main frame's event handler on real files in a temporary folder
// and judges it by the bytes on disk and the recorded dialog requests. Picture() writes a file and
// enters it in the picture list; m_chooser and m_yesNo must hold the answers before Save(), where
// an empty m_chooser cancels. m_requests gathers across saves, so the tests clear it before a save
// whose dialogs they count.
constexpr int kCopyW = 24;
constexpr int kCopyH = 16;
// The 8 by 8 view of one byte per pixel that Picture() sets up; a change of that size must change
// this number too.
constexpr int kViewBytes = 64;

class SaveCopyTest : public LXBatchTest {
protected:
    void SetUp() override
    {
        LXBatchTest::SetUp();
        ASSERT_TRUE(MakeDirectories(TempPath("pics/")));
    }

    // A raw picture as the capture writes it: samples, then its stored view behind them.
    void Picture(const wxString& name)
    {
        // The samples and the stored view differ in size and depth: 24 x 16 samples of two bytes
        // against 8 x 8 single bytes.
        LXRawFixture raw(kCopyW, kCopyH, LXRampSamples(kCopyW, kCopyH), 1);
        LXpicture p;
        ASSERT_TRUE(LXNamePicture(p, TempPath("pics/" + name)));
        p.m_header.CopyFrom(raw.header);
        p.m_reducedBytes = kViewBytes;
        LXheader viewHeader;
        viewHeader.Init(8, 8);
        viewHeader.m_samplesPerPixel = 1;
        viewHeader.m_bitsPerPixel = 8;
        viewHeader.m_bytesPerSample = 1;
        LXimage view(true);
        ASSERT_EQ(view.SetupFromHeader(viewHeader, false, true), 0);
        // Runs from 200 down to 137, so the bytes all differ and a shifted or blank view cannot
        // pass the comparison.
        for (int i = 0; i < kViewBytes; ++i)
            view.m_pixels[i] = static_cast<std::uint8_t>(200 - i);
        LXFile services("", "", "", 128, 512, 0);
        // The length is in bytes: 24 * 16 samples of two bytes make 768.
        ASSERT_EQ(services.WriteRawWithView(&p, raw.image.m_pixels, kCopyW * kCopyH * 2, &view), LXFE_OK);
        AddPicture(TempPath("pics/" + name), false);
        // The list entry is another object than p, so the view size set on p does not reach it.
        wxGetApp().GetPicture(wxGetApp().PictureCount() - 1)->m_reducedBytes = kViewBytes;
    }

    // Texts of the plain message boxes. A request with a Yes or No button is a question, not a
    // refusal, and is left out.
    std::vector<wxString> Messages() const
    {
        std::vector<wxString> out;
        for (const LXDialogRequest& r : Requests(LXDialogKind::Message))
            if ((r.style & wxYES_NO) == 0)
                out.push_back(r.text);
        return out;
    }

    // Counts unfinished write files lying directly in the pictures folder. Hidden files are asked
    // for explicitly, since wxDir would otherwise pass over a leftover whose name starts with a
    // dot.
    int Leftovers() const
    {
        int n = 0;
        wxDir dir(TempPath("pics"));
        wxString name;
        for (bool more = dir.GetFirst(&name, "*", wxDIR_FILES | wxDIR_HIDDEN); more; more = dir.GetNext(&name))
            n += LXIsWriteLeftover(name) ? 1 : 0;
        return n;
    }

    // ProcessEvent handles the command before it returns, so a test can check files and requests
    // straight afterwards.
    void Save()
    {
        wxCommandEvent e(wxEVT_MENU, 10099);
        m_frame->GetEventHandler()->ProcessEvent(e);
    }
};

TEST_F(SaveCopyTest, TheCopyHoldsThePictureItsViewAndItsTime)
{
    LX_REQUIRE_TOOL("tiffinfo");
    Picture("Shot_001.zep");
    const wxString source = TempPath("pics/Shot_001.zep");
    // The capture was long ago: its date texts (same length) are set back, so that a copy that
    // took the time of the save would show.
    {
        std::vector<std::uint8_t> b = LXFileBytes(source);
        std::string text(b.begin(), b.end());
        const std::string now = LXLoadNarrow(wxGetApp().GetPicture(0)->m_header.m_exif.m_exifDateTimeDigitized).ToStdString();
        // The replacement text below is 19 characters long; an equal length keeps every offset
        // inside the file valid.
        ASSERT_EQ(now.size(), 19u);
        int replaced = 0;
        // The search runs over the unchanged string while the bytes change in b; both have the
        // same indices, so each occurrence is found once.
        for (std::size_t at = text.find(now); at != std::string::npos; at = text.find(now, at + 1), ++replaced)
            std::memcpy(&b[at], "2001:02:03 04:05:06", 19);
        // Without a replacement the time checks below would prove nothing.
        ASSERT_GT(replaced, 0);
        LXPutFileBytes(source, b);
    }
    // Read after the date was set back, so the last comparison is with the file as the save found
    // it.
    const std::vector<std::uint8_t> sourceBytes = LXFileBytes(source);
    LXheader before;
    ASSERT_FALSE(LXReadSamples(source, &before).empty());
    // Both endings the command accepts, one of them differing from the source's own.
    for (const char* name : {"Copy_002.tif", "Copy_003.zep"}) {
        SCOPED_TRACE(name);
        m_chooser = TempPath(wxString("pics/") + name);
        m_requests.clear();
        Save();
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(Messages().empty()) << Messages().front();
        LXheader after;
        EXPECT_EQ(LXReadSamples(m_chooser, &after), LXRampSamples(kCopyW, kCopyH));
        EXPECT_EQ(LXField(after.m_shotTime), LXField(before.m_shotTime));
        EXPECT_STREQ(after.m_exif.m_exifDateTimeDigitized, "2001:02:03 04:05:06");
        const std::vector<std::uint8_t> copy = LXFileBytes(m_chooser);
        // Stops the test before the view comparison, which would otherwise step back past the
        // start of a short file.
        ASSERT_GT(copy.size(), static_cast<std::size_t>(kViewBytes));
        // In source and copy alike the view is the last 64 bytes of the file.
        EXPECT_TRUE(std::equal(copy.end() - kViewBytes, copy.end(), sourceBytes.end() - kViewBytes)) << "the stored view";
        const LXToolResult r = LXRunTool({"tiffinfo", std::string(m_chooser.utf8_str())});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find(wxString::Format("Image Width: %d Image Length: %d", kCopyW, kCopyH).ToStdString()), std::string::npos)
            << r.output;
    }
    // The chooser was offered the picture's folder, name and type.
    const std::vector<LXDialogRequest> choosers = Requests(LXDialogKind::FileSave);
    // The requests were cleared in each pass, so this is the chooser of the second save,
    // Copy_003.zep.
    ASSERT_FALSE(choosers.empty());
    EXPECT_EQ(choosers[0].caption, "Save File");
    EXPECT_EQ(choosers[0].defaultFile, "Shot_001.zep");
    EXPECT_EQ(choosers[0].defaultPath, TempPath("pics/"));
    EXPECT_EQ(choosers[0].wildcard, "Zeph File (*.zep)|*.zep|Tiff File (*.tif)|*.tif|Jpeg File (*.jpg)|*.jpg");
    EXPECT_EQ(LXFileBytes(source), sourceBytes);
    EXPECT_EQ(Leftovers(), 0);
}

// Every refusal says why (except the user's own No or cancel) and leaves every file as it was.
TEST_F(SaveCopyTest, ARefusedCopyLeavesEveryFileAsItWas)
{
    // The answer is wxYES wherever no question is expected, so those refusals cannot come from a
    // No.
    struct Case {
        const char* name;
        const char* chosen;  // relative to the pictures folder; empty: the chooser is cancelled
        bool existing;       // the chosen name is taken by another file
        int answer;          // to the replace question
        bool sourceGone;     // the picture's file went away
        const char* says;    // the start of the message, empty for none
    };
    const Case cases[] = {
        {"the chooser is cancelled", "", false, wxYES, false, ""},
        {"a JPEG name", "Copy.jpg", false, wxYES, false, "Only a \".tif\" or \".zep\" name"},
        {"the picture's own file", "Shot_001.zep", false, wxYES, false, "A picture cannot be saved over its own file"},
        {"a taken name, No", "Taken.tif", true, wxNO, false, ""},
        {"a picture that cannot be read", "Copy.tif", false, wxYES, true, "The picture could not be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with one picture and a new folder; otherwise files such as Taken.tif
        // would carry over into the next case.
        wxGetApp().DestroyPictureList();
        wxGetApp().CreatePictureList();
        wxFileName::Rmdir(TempPath("pics"), wxPATH_RMDIR_RECURSIVE);
        ASSERT_TRUE(MakeDirectories(TempPath("pics/")));
        Picture("Shot_001.zep");
        if (c.existing)
            LXPutFileBytes(TempPath(wxString("pics/") + c.chosen), {7, 7, 7});
        // Done after Picture(), so the list still holds the entry while its file is gone.
        if (c.sourceGone)
            wxRemoveFile(TempPath("pics/Shot_001.zep"));
        m_chooser = *c.chosen ? TempPath(wxString("pics/") + c.chosen) : wxString();
        m_yesNo = {c.answer};
        // The snapshot follows all preparation, so a source removed on purpose is not expected
        // back. GetAllFiles lists hidden files by default, so a hidden leftover also makes the
        // lists differ.
        wxArrayString before;
        wxDir::GetAllFiles(TempPath("pics"), &before);
        std::vector<std::vector<std::uint8_t>> bytes;
        for (const wxString& f : before)
            bytes.push_back(LXFileBytes(f));
        m_requests.clear();
        Save();
        wxArrayString after;
        wxDir::GetAllFiles(TempPath("pics"), &after);
        EXPECT_EQ(after, before);
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(LXFileBytes(before[i]), bytes[i]) << before[i];
        const std::vector<wxString> shown = Messages();
        if (*c.says) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_TRUE(shown[0].StartsWith(c.says)) << shown[0];
        } else {
            EXPECT_TRUE(shown.empty()) << shown.front();
        }
    }
    // Yes to a taken name replaces it.
    m_chooser = TempPath("pics/Taken.tif");
    wxGetApp().DestroyPictureList();
    wxGetApp().CreatePictureList();
    // The last case's folder is still there, so only the list is made anew.
    Picture("Shot_002.zep");
    LXPutFileBytes(m_chooser, {7, 7, 7});
    m_yesNo = {wxYES};
    Save();
    // Three bytes of 7 are no picture, so matching samples show that the file was replaced.
    EXPECT_EQ(LXReadSamples(m_chooser), LXRampSamples(kCopyW, kCopyH));
}

TEST_F(SaveCopyTest, TheChooserOffersThePicturesOwnTypeFirst)
{
    // A .tif picture gets no Zeph entry at all, while a .zep picture gets all three with its own
    // in front.
    const struct {
        const char* name;
        const char* wildcard;
    } cases[] = {
        {"A_001.tif", "Tiff File (*.tif)|*.tif|Jpeg File (*.jpg)|*.jpg"},
        {"A_002.zep", "Zeph File (*.zep)|*.zep|Tiff File (*.tif)|*.tif|Jpeg File (*.jpg)|*.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wxGetApp().DestroyPictureList();
        wxGetApp().CreatePictureList();
        Picture(c.name);
        // Cancels the chooser, which is still recorded, so its wildcard can be checked without a
        // copy being written.
        m_chooser.clear();
        m_requests.clear();
        Save();
        const std::vector<LXDialogRequest> choosers = Requests(LXDialogKind::FileSave);
        ASSERT_EQ(choosers.size(), 1u);
        EXPECT_EQ(choosers[0].wildcard, c.wildcard);
    }
    // No picture: no chooser.
    wxGetApp().DestroyPictureList();
    wxGetApp().CreatePictureList();
    m_requests.clear();
    Save();
    EXPECT_TRUE(Requests(LXDialogKind::FileSave).empty());
}

}  // namespace
