// The sharpen tool of the picture window: its sets, sliders and fields, the preview, and "Apply
// sharpen to current image" on TIFF and JPEG developed files, judged by ImageMagick and exiftool.

#include <sstream>

#include <lcms2.h>

#include "engine/settings/LXSharpenSet.h"
#include "tools/SharpenToolSupport.h"
#include "tools/RealSetMenuSupport.h"

// Opening the tool is enough to create the set file, and its size must be exactly three set
// records. The shown values come from the first set, 0/4/200/4, in the order blur, sharp, gain,
// kernel.
TEST_F(SharpenToolTest, OpensOnTheBuiltInSetsWithThePreviewOff)
{
    LXImageSharp* tool = OpenTool();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(wxFileName::GetSize(SetFile(kLXFileSharpen)), 3u * sizeof(LXsharpenSet));
    EXPECT_EQ(Values(tool), (std::vector<int>{0, 4, 200, 4}));
    EXPECT_EQ(Fields(tool), (std::vector<wxString>{"0", "4", "200", "4"}));
    // The gain slider moves in tens: a gain of 200 puts it at 20, while its field shows the full
    // 200. The other three sliders hold their value as it is.
    EXPECT_EQ(Sliders(tool), (std::vector<int>{0, 4, 20, 4}));
    EXPECT_EQ(tool->m_setChoice->GetStringSelection(), "Default 0/4/200/4");
    EXPECT_FALSE(tool->m_previewBox->GetValue());
    EXPECT_TRUE(ImageUntouched());
}

TEST_F(SharpenToolTest, ThePreviewSharpensTheShownPictureAndOffPutsItBackByteForByte)
{
    LXImageSharp* tool = OpenTool();
    ASSERT_NE(tool, nullptr);
    // What the preview must show: SharpenCompare of the untouched picture.
    std::vector<std::uint8_t> expected = m_original;
    {
        // The expected bytes are worked out on two copies, one as the source and one to receive
        // the result, so that the window's own picture is still unsharpened when the preview is
        // switched on.
        LXimage copy(true);
        copy.CopyFrom(*m_image);
        LXimage out(true);
        out.CopyFrom(*m_image);
        SharpenBuffers b;
        ASSERT_EQ(b.Allocate(LXPixelViewOf(copy)), 0);
        // The mask size is twice the kernel value: the opening set's kernel 4 gives 8, the same
        // rule as in ExpectedSharpening. The 0, 4, 200 passed to SharpenCompare are that set's
        // blur, sharp and gain.
        ASSERT_EQ(SharpenMask(b, LXPixelViewOf(copy), 8), 0);
        LXpixelView o = LXPixelViewOf(out);
        ASSERT_EQ(SharpenCompare(b, LXPixelViewOf(copy), o, 0, 4, 200), 0);
        expected.assign(out.m_colourPixels, out.m_colourPixels + out.m_colourBytes);
    }
    // Without this check a preview that does nothing would pass, since the expected bytes would
    // equal the original ones.
    ASSERT_NE(expected, m_original) << "the pattern must be changed by a sharpening";
    tool->m_previewBox->SetValue(true);
    // SetValue changes the box but sends no event, so the test builds the event a click would send
    // and puts the new state into its int as well.
    wxCommandEvent on(wxEVT_CHECKBOX, LXImageSharp::kPreview);
    on.SetInt(1);
    tool->m_previewBox->GetEventHandler()->ProcessEvent(on);
    EXPECT_EQ(std::vector<std::uint8_t>(m_image->m_colourPixels, m_image->m_colourPixels + m_image->m_colourBytes),
              expected);
    // The box itself is not unticked here; the switch to off is carried by the event's int alone.
    wxCommandEvent off(wxEVT_CHECKBOX, LXImageSharp::kPreview);
    off.SetInt(0);
    tool->m_previewBox->GetEventHandler()->ProcessEvent(off);
    EXPECT_TRUE(ImageUntouched());
    // Leaving after a preview leaves the picture untouched and the set file with the current set.
    tool->m_previewBox->GetEventHandler()->ProcessEvent(on);
    // The preview is on again at this point, so the tool is left in the middle of a preview rather
    // than after it was put back.
    Click(tool->m_exit);
    // A top-level window is deleted in idle time, not at once, so the pending events and one idle
    // pass must run before the windows are counted.
    Drain();
    wxTheApp->ProcessIdle();
    EXPECT_EQ(wxGetApp().PictureWindowCount(), 0) << "Exit closes the window";
}

TEST_F(SharpenToolTest, SlidersTakeTheirValueOnReleaseAndKeepBlurNotAboveSharp)
{
    struct Step {
        int slider;  // 0 blur, 1 sharp, 2 gain, 3 kernel
        int position;
    };
    // The steps run in order within one window, and the expectations describe the state after the
    // last of them.
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<int> values;
        std::vector<int> sliders;
        std::vector<wxString> fields;
    };
    // In the second case sharp goes to 20, so a blur of 12 is allowed; sharp then drops to 7 and
    // pulls blur down with it, giving 7/7. In the first case blur is the one moved, so it is blur
    // that yields: 10 becomes the sharp value 4.
    const Case cases[] = {
        {"blur above sharp goes back to sharp", {{0, 10}}, {4, 4, 200, 4}, {4, 4, 20, 4}, {"4", "4", "200", "4"}},
        {"sharp below blur lowers blur", {{1, 20}, {0, 12}, {1, 7}}, {7, 7, 200, 4}, {7, 7, 20, 4}, {"7", "7", "200", "4"}},
        {"gain is ten times the slider", {{2, 37}}, {0, 4, 370, 4}, {0, 4, 37, 4}, {"0", "4", "370", "4"}},
        {"kernel", {{3, 9}}, {0, 4, 200, 9}, {0, 4, 20, 9}, {"0", "4", "200", "9"}},
    };
    // Each case gets a window of its own and so starts from 0/4/200/4 again. This works without
    // removing the set file because a released slider leaves the first set current.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LXImageSharp* tool = OpenTool();
        ASSERT_NE(tool, nullptr);
        for (const Step& s : c.steps)
            Release(tool->m_sliders[s.slider], s.position);
        EXPECT_EQ(Values(tool), c.values);
        EXPECT_EQ(Sliders(tool), c.sliders);
        EXPECT_EQ(Fields(tool), c.fields);
        // Values such as 4/4/200/4 belong to none of the built-in sets, yet the index stays 0.
        // Typed values behave differently: they are matched to a set, as the next test shows.
        EXPECT_EQ(tool->m_currentSet, 0) << "a slider looks for no set";
        // Nothing in this test makes the tool close its window, so the test destroys it before the
        // next case opens another.
        m_window->Destroy();
        Drain();
        wxTheApp->ProcessIdle();
    }
}

// A typed value passes through three stages: it is limited to its range, it is brought into line
// with the blur and sharp rule, and the result is looked up among the sets. Values that match no
// set go into one named "Untitled".
TEST_F(SharpenToolTest, EnteredValuesAreLimitedAndMatchedToASet)
{
    struct Entry {
        int field;
        const char* text;
    };
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        std::vector<int> values;
        std::vector<wxString> fields;
        int gainSlider;
        const char* set;  // the set selected afterwards
        int sets;         // sets in the table
    };
    // Limiting comes before matching: "-3" becomes 0, the values are those of the first set again,
    // and the table keeps its three sets. "75" for blur becomes the sharp value 4, and 4/4/200/4
    // matches none, so "Untitled" is added as the fourth. In the last case 300 adds "Untitled" and
    // 310 changes that same set, so the count stays at 4 rather than growing to 5.
    const Case cases[] = {
        {"blur above sharp", {{0, "75"}}, {4, 4, 200, 4}, {"4", "4", "200", "4"}, 20, "Untitled", 4},
        {"negative blur", {{0, "-3"}}, {0, 4, 200, 4}, {"0", "4", "200", "4"}, 20, "Default 0/4/200/4", 3},
        {"gain above 1000", {{2, "1500"}}, {0, 4, 1000, 4}, {"0", "4", "1000", "4"}, 100, "Untitled", 4},
        {"sharp below blur", {{1, "9"}, {0, "6"}, {1, "2"}}, {2, 2, 200, 4}, {"2", "2", "200", "4"}, 20, "Untitled", 4},
        {"no number keeps the value", {{3, "x"}}, {0, 4, 200, 4}, {"0", "4", "200", "4"}, 20, "Default 0/4/200/4", 3},
        // The first entry matches no set ("Untitled" is added), the second one "Sharp 0/4/400/5",
        // which comes first in the table.
        {"values of a set select it", {{2, "400"}, {3, "5"}}, {0, 4, 400, 5}, {"0", "4", "400", "5"}, 40,
         "Sharp 0/4/400/5", 4},
        {"other values reuse Untitled", {{2, "300"}, {2, "310"}}, {0, 4, 310, 4}, {"0", "4", "310", "4"}, 31,
         "Untitled", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file has to go before the tool opens, so that the table starts with the three
        // built-in sets. An "Untitled" left by an earlier case would upset the expected counts.
        wxRemoveFile(SetFile(kLXFileSharpen));
        LXImageSharp* tool = OpenTool();
        ASSERT_NE(tool, nullptr);
        for (const Entry& e : c.entries)
            Enter(tool->m_fields[e.field], e.text);
        EXPECT_EQ(Values(tool), c.values);
        EXPECT_EQ(Fields(tool), c.fields);
        EXPECT_EQ(tool->m_sliders[2]->GetValue(), c.gainSlider);
        EXPECT_EQ(tool->m_sets->Count(), c.sets);
        // The set is looked up through the tool's current index, so index and table must agree,
        // not just the text in the choice.
        EXPECT_EQ(wxString(tool->m_sets->Item(tool->m_currentSet)->name), c.set);
        // The blur field must have this grey after every case, whether its own text was limited or
        // another field was edited.
        EXPECT_EQ(tool->m_fields[0]->GetForegroundColour(), wxColour(92, 92, 92));
        m_window->Destroy();
        Drain();
        wxTheApp->ProcessIdle();
    }
}

TEST_F(SharpenToolTest, ChoosingASetShowsItsValuesAndMarksItInTheFile)
{
    LXImageSharp* tool = OpenTool();
    ASSERT_NE(tool, nullptr);
    Choose(tool->m_setChoice, 2);
    EXPECT_EQ(Values(tool), (std::vector<int>{0, 4, 800, 6}));
    EXPECT_EQ(Fields(tool), (std::vector<wxString>{"0", "4", "800", "6"}));
    EXPECT_EQ(Sliders(tool), (std::vector<int>{0, 4, 80, 6}));
    // A second list loaded from the folder sees only what is on disk. The tool is still open here,
    // so the choice must have been stored when it was made and not on leaving.
    LXSharpenSetList stored(wxGetApp().SetsFolder());
    ASSERT_TRUE(stored.Load());
    EXPECT_EQ(stored.CurrentIndex(), 2);
}

TEST_F(SharpenToolTest, ApplyRewritesTheDevelopedFileInItsOwnFormat)
{
    LX_REQUIRE_TOOL("identify");
    LX_REQUIRE_TOOL("compare");
    LX_REQUIRE_TOOL("exiftool");
    struct Case {
        const char* name;
        bool jpeg;
    };
    // The two TIFF cases differ only in the capitals of the extension, which must not change how
    // the file is read or written back.
    for (const Case& c : {Case{"developed.tif", false}, Case{"developed.TIF", false}, Case{"developed.jpg", true}}) {
        SCOPED_TRACE(c.name);
        const wxString path = TempPath(c.name);
        MakeDeveloped(path, c.jpeg);
        LXStoreNarrow(m_picture->m_header.m_fileSettings.processedPath, path);
        // For a JPEG file this byte is the quality, as AQualityByteOfZeroWritesJpegAtTen shows;
        // the TIFF cases use 0.
        m_picture->m_header.m_fileSettings.processedFormat = c.jpeg ? 10 : 0;
        const wxString original = TempPath(wxString("original-") + c.name);
        // Apply overwrites the developed file in place, so the copy is the only source left for
        // the expected picture and for the comparisons afterwards.
        ASSERT_TRUE(wxCopyFile(path, original));
        const auto before = LXRunTool({"identify", "-format", "%w %h %z %m", original.utf8_string()});
        // The file written by the test may draw warnings of its own. They are recorded first, so
        // that only a change caused by Apply counts.
        const auto warningsBefore = LXRunTool({"exiftool", "-validate", "-warning", "-a", "-s", original.utf8_string()});

        LXImageSharp* tool = OpenTool();
        ASSERT_NE(tool, nullptr);
        Release(tool->m_sliders[2], 60);  // gain 600
        const wxString expected = TempPath(wxString("expected-") + c.name + ".tif");
        // This must come before the click on Apply: it reads blur, sharp, gain and kernel from the
        // tool, which goes away with its window. It works on the copy, so the developed file is
        // still unsharpened when Apply reads it.
        ExpectedSharpening(original, c.jpeg, tool, expected);
        m_dialogs.Clear();
        Click(tool->m_apply);
        // The streamed message is evaluated only if the check fails, that is when there is a
        // request, so front() is not called on an empty list.
        EXPECT_TRUE(m_dialogs.Requests().empty()) << m_dialogs.Requests().front().text;
        Drain();
        wxTheApp->ProcessIdle();
        EXPECT_EQ(wxGetApp().PictureWindowCount(), 0) << "the window closes";

        // The file must really have been rewritten; the checks on size, format and warnings would
        // also pass for an untouched one.
        EXPECT_NE(Bytes(path), Bytes(original));
        const auto after = LXRunTool({"identify", "-format", "%w %h %z %m", path.utf8_string()});
        EXPECT_EQ(after.output, before.output) << "size, depth and format kept";
        // AE counts the pixels that differ, and TIFF keeps samples exactly, so it must be 0.
        // Writing a JPEG loses a little, while the expected picture is a TIFF, so there the test
        // asks for a PSNR of at least 40 dB, or "inf" for equal pictures.
        const auto difference =
            LXRunTool({"compare", "-metric", c.jpeg ? "PSNR" : "AE", path.utf8_string(), expected.utf8_string(), "null:"});
        if (c.jpeg) {
            const double psnr = std::atof(difference.output.c_str());
            EXPECT_TRUE(difference.output.rfind("inf", 0) == 0 || psnr >= 40.0) << difference.output;
        } else {
            EXPECT_EQ(difference.output, "0") << "every pixel as the test's own sharpening";
        }
        auto warnings = [&](const wxString& file) {
            auto r = LXRunTool({"exiftool", "-validate", "-warning", "-a", "-s", file.utf8_string()});
            return r.output;
        };
        EXPECT_EQ(warnings(path), warningsBefore.output) << "exiftool finds nothing new";
        LXKeepTestFile(path, wxString("sharpened-") + c.name);
        LXKeepTestFile(expected, wxString("expected-") + c.name + ".tif");
        LXKeepTestFile(original, wxString("original-") + c.name);
    }
}

TEST_F(SharpenToolTest, ApplyFailuresNameTheFileAndKeepItWhole)
{
    const wxString path = TempPath("kept.tif");
    MakeDeveloped(path, false);
    const std::vector<std::uint8_t> original = Bytes(path);
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    // The three cases fail at different points: 10 bytes of free disk leave no room for the
    // result, none.tif is never created, and bad.tif exists but holds text instead of a picture.
    const Case cases[] = {
        {"full disk", [] { LXSetFreeDiskProvider([](const wxString&) { return std::uint64_t{10}; }); }},
        {"no developed file", [this] { LXStoreNarrow(m_picture->m_header.m_fileSettings.processedPath, TempPath("none.tif")); }},
        {"unreadable developed file",
         [this] {
             // The unnamed stream is closed at the end of this statement, so the text is on disk
             // before the tool tries to read it.
             const wxString bad = TempPath("bad.tif");
             std::ofstream(bad.fn_str()) << "not a picture";
             LXStoreNarrow(m_picture->m_header.m_fileSettings.processedPath, bad);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The path is set back before each arrange, because the previous case may have pointed it
        // at another file.
        LXStoreNarrow(m_picture->m_header.m_fileSettings.processedPath, path);
        c.arrange();
        // Read after arrange, this is the file the message must name: kept.tif for the full disk,
        // otherwise the missing or the unreadable one.
        const wxString target = LXLoadNarrow(m_picture->m_header.m_fileSettings.processedPath);
        // For the missing file Bytes returns an empty vector, so the later comparison also demands
        // that Apply put no content there.
        const std::vector<std::uint8_t> targetBefore = Bytes(target);
        LXImageSharp* tool = OpenTool();
        ASSERT_NE(tool, nullptr);
        m_dialogs.Clear();
        Click(tool->m_apply);
        ASSERT_EQ(m_dialogs.Requests().size(), 1u);
        EXPECT_TRUE(m_dialogs.Requests()[0].text.Contains(target)) << m_dialogs.Requests()[0].text;
        EXPECT_EQ(Bytes(target), targetBefore);
        EXPECT_EQ(Bytes(path), original);
        Drain();
        wxTheApp->ProcessIdle();
        EXPECT_EQ(wxGetApp().PictureWindowCount(), 0) << "the window still closes";
        // The full disk must not reach the next case, which would then fail for the wrong reason.
        // TearDown resets it too, for when an ASSERT leaves the loop early.
        LXSetFreeDiskProvider({});
    }
}

// Without a current picture (nor a camera standing in for it) the tool does not open on the
// window's picture; when the picture goes after the tool opened, Apply says so, writes nothing
// and still closes the window.
TEST_F(SharpenToolTest, WithoutACurrentPictureNothingIsSharpenedOrWritten)
{
    LXApp& app = wxGetApp();
    ASSERT_EQ(app.GetCurrentCamera().second, nullptr) << "no camera stands in for the picture";
    const wxString path = TempPath("developed.tif");
    MakeDeveloped(path, false);
    LXStoreNarrow(m_picture->m_header.m_fileSettings.processedPath, path);
    const std::vector<std::uint8_t> before = Bytes(path);
    // Both ways of having no current picture are tried: -1, and an index past the end of a list
    // that holds one picture.
    for (const int none : {-1, 7}) {
        SCOPED_TRACE(none);
        app.m_currentPicture = none;
        m_dialogs.Clear();
        EXPECT_EQ(OpenTool(), nullptr);
        EXPECT_TRUE(ImageUntouched());
        EXPECT_FALSE(m_window->m_toolPane->IsShown());
        // A refused tool still leaves its picture window open, so the test has to remove it before
        // opening the next.
        m_window->Destroy();
        Drain();
        wxTheApp->ProcessIdle();

        // The second half opens the tool with a valid index and takes the picture away afterwards,
        // so the refusal must come from Apply itself and not from opening.
        app.m_currentPicture = 0;
        LXImageSharp* tool = OpenTool();
        ASSERT_NE(tool, nullptr);
        app.m_currentPicture = none;
        m_dialogs.Clear();
        Click(tool->m_apply);
        ASSERT_EQ(m_dialogs.Requests().size(), 1u);
        EXPECT_EQ(m_dialogs.Requests()[0].text, "There is no current picture to sharpen.");
        EXPECT_EQ(Bytes(path), before);
        Drain();
        wxTheApp->ProcessIdle();
        EXPECT_EQ(app.PictureWindowCount(), 0) << "the window still closes";
    }
    app.m_currentPicture = 0;
}

// A JPEG developed file whose settings hold the quality byte 0 is written back as JPEG at quality
// 10, as one whose byte says 10; another byte gives another quality.
TEST_F(SharpenToolTest, AQualityByteOfZeroWritesJpegAtTen)
{
    LX_REQUIRE_TOOL("identify");
    LX_REQUIRE_TOOL("compare");
    const wxString original = TempPath("original.jpg");
    MakeDeveloped(original, true);
    // The lambda returns the path, so it cannot use ASSERT, which returns without a value; hence
    // the EXPECT followed by an explicit return. Each quality gets a file of its own, so that the
    // three results can be compared at the end.
    auto apply = [&](int qualityByte) {
        const wxString path = TempPath(wxString::Format("q%d.jpg", qualityByte));
        EXPECT_TRUE(wxCopyFile(original, path));
        LXStoreNarrow(m_picture->m_header.m_fileSettings.processedPath, path);
        m_picture->m_header.m_fileSettings.processedFormat = static_cast<std::uint8_t>(qualityByte);
        LXImageSharp* tool = OpenTool();
        EXPECT_NE(tool, nullptr);
        if (tool == nullptr)
            return path;
        m_dialogs.Clear();
        Click(tool->m_apply);
        EXPECT_TRUE(m_dialogs.Requests().empty()) << m_dialogs.Requests().front().text;
        Drain();
        wxTheApp->ProcessIdle();
        return path;
    };
    const wxString zero = apply(0), ten = apply(10), three = apply(3);
    auto identify = [](const wxString& path) {
        return LXRunTool({"identify", "-format", "%m %Q", path.utf8_string()}).output;
    };
    EXPECT_EQ(identify(zero).substr(0, 4), "JPEG") << identify(zero);
    EXPECT_EQ(identify(zero), identify(ten));
    // If the byte were ignored, 0 and 10 would agree as well; the differing result for 3 rules
    // that out.
    EXPECT_NE(identify(three), identify(ten)) << "the byte is the quality";
    // The quality read by identify is one number for the whole file, so the pixels are compared
    // too.
    const LXToolResult same = LXRunTool({"compare", "-metric", "AE", zero.utf8_string(), ten.utf8_string(), "null:"});
    EXPECT_EQ(same.output, "0") << "byte 0 and byte 10 write the same picture";
}

// "Save sharpen to selected images": the current and the selected pictures' files get the values
// in their parameter records, the set name they were last taken from included; their samples and
// every other picture's file stay as they were.
TEST_F(SharpenToolTest, SaveWritesTheValuesIntoTheCurrentAndSelectedPicturesOnly)
{
    LXApp& app = wxGetApp();
    int i = 0;
    // Writes a small DNG and ties a picture of the list to it. The first call takes the fixture's
    // picture, which has index 0 and is the current one; later calls add pictures. The file to be
    // treated as current must therefore be made first.
    auto makeDng = [&](const wxString& name, bool selected) {
        const wxString path = TempPath(name);
        LXheader header;
        header.Init(32, 24);
        header.m_compression = 7;
        header.m_params = LXNewParams();
        header.m_params->siCameraHbin = header.m_params->siCameraVbin = 1;
        header.m_params->a2ptypeUnitMosaic[1][1] = 3;
        LXimage image(true);
        EXPECT_EQ(image.SetupFromHeader(header, false, true), 0);
        // This i hides the outer counter. The ramp runs from 100 to 100 + 7 * 767 = 5469, which
        // fits 16 bits and gives each sample a different value, so a changed or moved sample
        // shows.
        for (int i = 0; i < 32 * 24; ++i)
            image.Samples16()[i] = static_cast<std::uint16_t>(100 + 7 * i);
        EXPECT_EQ(WriteDng(path, &image, &header), LXFE_OK);
        LXpicture* p = i == 0 ? m_picture : AddPicture(name);
        ++i;
        EXPECT_TRUE(LXNamePicture(*p, path));
        // The header is read back from the new file, so the picture in memory carries the
        // parameters that are on disk.
        EXPECT_EQ(ReadHeaderOnly(p, &p->m_header), LXFE_OK);
        p->m_selected = selected ? 1 : 0;
        return path;
    };
    // The current picture is deliberately not selected: being current must be enough for it to be
    // written.
    const wxString current = makeDng("current.dng", false);
    const wxString selected = makeDng("selected.dng", true);
    const wxString other = makeDng("other.dng", false);
    const std::vector<std::uint8_t> otherBytes = Bytes(other);
    std::vector<std::uint16_t> samplesBefore;
    {
        LXimage image(true);
        ASSERT_EQ(ReadPictureFile(current, &image), LXFE_OK);
        samplesBefore.assign(image.Samples16(), image.Samples16() + 32 * 24);
    }
    LXImageSharp* tool = OpenTool();
    ASSERT_NE(tool, nullptr);
    Enter(tool->m_fields[2], "640");  // edited values; the set name stays the one last chosen
    Enter(tool->m_fields[3], "7");
    ASSERT_EQ(app.PictureCount(), 3);
    ASSERT_NE(LXField(app.GetPicture(0)->m_header.m_params), nullptr);
    ASSERT_NE(LXField(app.GetPicture(1)->m_header.m_params), nullptr);
    m_dialogs.Clear();
    Click(tool->m_save);
    EXPECT_TRUE(m_dialogs.Requests().empty()) << m_dialogs.Requests().front().text;
    Drain();
    wxTheApp->ProcessIdle();
    // The files are read into fresh pictures, so the values must have reached the disk and not
    // just the headers in the list.
    for (const wxString& path : {current, selected}) {
        SCOPED_TRACE(path);
        LXpicture read;
        ASSERT_TRUE(LXNamePicture(read, path));
        ASSERT_EQ(ReadHeaderOnly(&read, &read.m_header), LXFE_OK);
        ASSERT_NE(LXField(read.m_header.m_params), nullptr);
        const PMTRS_STX& p = *read.m_header.m_params;
        EXPECT_STREQ(p.sharp, "Default 0/4/200/4");
        // Blur and sharp were not edited and keep the set's 0 and 4; gain and radius are the typed
        // 640 and 7.
        EXPECT_EQ(p.sharpBlur, 0);
        EXPECT_EQ(p.sharpSharp, 4);
        EXPECT_EQ(LXField(p.sharpGain), 640);
        EXPECT_EQ(p.sharpRadius, 7);
    }
    LXimage image(true);
    ASSERT_EQ(ReadPictureFile(current, &image), LXFE_OK);
    EXPECT_EQ(std::vector<std::uint16_t>(image.Samples16(), image.Samples16() + 32 * 24), samplesBefore);
    EXPECT_EQ(Bytes(other), otherBytes) << "a picture neither current nor selected is untouched";
    EXPECT_EQ(app.PictureWindowCount(), 0) << "the window closes";
}

TEST_F(SharpenToolTest, Screenshots)
{
    LXImageSharp* tool = OpenTool();
    ASSERT_NE(tool, nullptr);
    m_window->SetClientSize(840, 300);
    Photograph(m_window, "tools-sharpen-preview-off");
    // Slider position 100 is a gain of 1000, the upper limit, which makes the difference between
    // the two screenshots easy to see.
    Release(tool->m_sliders[2], 100);
    // The box is set as well as the event sent, so that the screenshot shows it ticked.
    tool->m_previewBox->SetValue(true);
    wxCommandEvent on(wxEVT_CHECKBOX, LXImageSharp::kPreview);
    on.SetInt(1);
    tool->m_previewBox->GetEventHandler()->ProcessEvent(on);
    Photograph(m_window, "tools-sharpen-preview-on");
}

// The set button's popup is the toolkit's own menu: its "Save As" reaches the editor.
TEST_F(SharpenToolTest, TheRealPopupOfTheSetButtonSavesASet)
{
    LXImageSharp* tool = OpenTool();
    ASSERT_NE(tool, nullptr);
    // The list is only constructed here; LXExpectRealSaveAs loads it after the dialog was
    // confirmed, so the new name has to come from the file.
    LXSharpenSetList stored(wxGetApp().SetsFolder());
    LXExpectRealSaveAs(tool->m_setsButton, tool->m_setChoice, stored, "Fine detail");
}

// A rewrite keeps what it does not mean to change: the developed file's embedded colour profile
// and every other tag read the same before and after "Apply", as tiffinfo and tiffdump see them.
TEST_F(SharpenToolTest, ApplyKeepsTheProfileAndEveryOtherTag)
{
    LX_REQUIRE_TOOL("tiffinfo");
    LX_REQUIRE_TOOL("tiffdump");
    std::vector<std::uint8_t> icc;
    {
        // The profile is saved twice: the first call, without a buffer, only reports the size, and
        // the second fills a buffer of that size.
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        cmsUInt32Number size = 0;
        ASSERT_TRUE(cmsSaveProfileToMem(srgb, nullptr, &size));
        icc.resize(size);
        ASSERT_TRUE(cmsSaveProfileToMem(srgb, icc.data(), &size));
        cmsCloseProfile(srgb);
    }
    const std::string description = "Plate 7 under raking light";
    const wxString path = TempPath("profiled.tif");
    WriteDeveloped(path, 64, 48, 2, Pattern, false, [&](LXtagList& tags) {
        tags.AddData(34675, kTiffUndefined, static_cast<std::uint32_t>(icc.size()), icc.data(), icc.size());
        // The count includes the closing zero byte, which TIFF counts as part of an ASCII value.
        tags.AddData(270, kTiffAscii, static_cast<std::uint32_t>(description.size() + 1), description.c_str(),
                     description.size() + 1);
    });
    const wxString original = TempPath("profiled-original.tif");
    ASSERT_TRUE(wxCopyFile(path, original));
    LXStoreNarrow(m_picture->m_header.m_fileSettings.processedPath, path);
    m_picture->m_header.m_fileSettings.processedFormat = 0;

    LXImageSharp* tool = OpenTool();
    ASSERT_NE(tool, nullptr);
    Release(tool->m_sliders[2], 60);
    m_dialogs.Clear();
    Click(tool->m_apply);
    Drain();
    EXPECT_TRUE(m_dialogs.Requests().empty());
    ASSERT_NE(Bytes(path), Bytes(original)) << "the picture was sharpened";

    const std::string before = LXRunTool({"tiffinfo", original.utf8_string()}).output;
    const std::string after = LXRunTool({"tiffinfo", path.utf8_string()}).output;
    // The profile and the description must be found in the original first; if neither had been
    // written, the comparison of the two outputs would prove nothing.
    EXPECT_NE(before.find("ICC Profile: <present>, " + std::to_string(icc.size()) + " bytes"), std::string::npos)
        << before;
    EXPECT_NE(before.find(description), std::string::npos) << before;
    EXPECT_EQ(after, before);
    // Every tag of the directory, with its type and count (the strips' places aside).
    const auto tagsOf = [](const wxString& file) {
        // Keeps the lines that look like tags and cuts each at '<', where the value begins:
        // "ImageWidth (256) SHORT (3) 1<64>" becomes "ImageWidth (256) SHORT (3) 1". The
        // "Directory" line also contains brackets and is skipped by name.
        std::vector<std::string> tags;
        std::istringstream lines(LXRunTool({"tiffdump", file.utf8_string()}).output);
        for (std::string line; std::getline(lines, line);) {
            const auto open = line.find(" (");
            if (open == std::string::npos || line.find(") ") == std::string::npos || line.rfind("Directory", 0) == 0)
                continue;
            std::string entry = line.substr(0, line.find('<'));
            // Only the name is kept for the strip offsets, since a rewritten file may place its
            // strips elsewhere.
            if (line.rfind("StripOffsets", 0) == 0)
                entry = "StripOffsets";
            tags.push_back(entry);
        }
        return tags;
    };
    const std::vector<std::string> tagsBefore = tagsOf(original);
    // Guards the filter above: if it recognised no lines, two empty lists would compare equal. The
    // comparison after it covers the order of the tags too.
    EXPECT_GE(tagsBefore.size(), 15u);
    EXPECT_EQ(tagsOf(path), tagsBefore);
    LXKeepTestFile(path, "sharpened-profiled.tif");
}
