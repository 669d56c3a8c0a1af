// The sharpen tool of the picture window: its sets, sliders and fields, the preview, and "Apply
// sharpen to current image" on TIFF and JPEG developed files, judged by ImageMagick and exiftool.

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include <wx/checkbox.h>
#include <wx/slider.h>

#include "processing/LXPictureProcessing.h"
#include "processing/LXSharpen.h"
#include "platform/LXNarrowText.h"
#include "platform/LXSystem.h"
#include "settings/LXSharpenSet.h"
#include "tools/LXImageSharp.h"
#include "tools/ToolsTestSupport.h"
#include "viewer/lxPictFrame.h"

wxFrame* LXCreatePictureWindow(wxWindow* parent, int windowIndex, const wxString& title, LXpicture* picture,
                               int reduced);

namespace {

std::vector<std::uint8_t> Bytes(const wxString& path)
{
    std::ifstream in(path.fn_str(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A picture with edges: bars and a diagonal, so that a sharpening changes it.
std::uint8_t Pattern(int x, int y, int c)
{
    const int bar = (x / 6) % 2 == 0 ? 60 : 190;
    const int diagonal = std::abs(x - y) < 3 ? 50 : 0;
    return static_cast<std::uint8_t>(std::min(255, bar + diagonal + 9 * c));
}

class SharpenToolTest : public LXToolsTest {
protected:
    void SetUp() override
    {
        LXToolsTest::SetUp();
        MakeMainWindow();
        LXApp& app = wxGetApp();
        app.CreateWindowList();
        app.m_pictureWindowList.m_mode = 0;
        m_picture = AddPicture("sharp_001.dng");
        app.m_currentPicture = 0;
    }
    void TearDown() override
    {
        LXApp& app = wxGetApp();
        for (int i = app.PictureWindowCount() - 1; i >= 0; --i)
            if (LXpictureWindowEntry* e = app.GetPictureWindowEntry(i); e != nullptr && e->m_window != nullptr)
                e->m_window->Destroy();
        Drain();
        wxTheApp->ProcessIdle();
        app.m_pictureWindowList.m_mode = 0;
        LXSetFreeDiskProvider({});
        LXToolsTest::TearDown();
    }

    // A picture window with the sharpen tool on a 48 x 40 colour picture.
    LXImageSharp* OpenTool()
    {
        LXApp& app = wxGetApp();
        app.m_pictureWindowList.m_mode = 10392;
        LXpictureWindowEntry* entry = app.NewPictureWindowEntry();
        LXimage& image = entry->m_image;
        const int w = 48, h = 40;
        image.m_width = w;
        image.m_height = h;
        image.m_bytesPerSample = 1;
        image.m_samplesPerPixel = 3;
        image.m_bits = 24;
        image.m_colourBytes = w * h * 3;
        image.m_colourPixels = new std::uint8_t[static_cast<std::size_t>(w * h * 3)];
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    image.m_colourPixels[(y * w + x) * 3 + c] = Pattern(x, y, c);
        image.SetupBitmapInfo(false);
        m_original.assign(image.m_colourPixels, image.m_colourPixels + image.m_colourBytes);
        const int position = app.PictureWindowCount() - 1;
        entry->m_window = LXCreatePictureWindow(m_frame, position, "picture", m_picture, 0);
        m_window = static_cast<lxPictFrame*>(entry->m_window);
        m_window->Show();
        m_image = &entry->m_image;
        return m_window->m_toolPane->m_sharpen;
    }

    bool ImageUntouched() const
    {
        return std::memcmp(m_image->m_colourPixels, m_original.data(), m_original.size()) == 0;
    }

    static void Release(wxSlider* slider, int position)
    {
        slider->SetValue(position);
        wxScrollEvent event(wxEVT_SCROLL_THUMBRELEASE, slider->GetId(), position, wxHORIZONTAL);
        event.SetEventObject(slider);
        slider->GetEventHandler()->ProcessEvent(event);
    }

    static std::vector<int> Values(const LXImageSharp* t) { return {t->m_blur, t->m_sharp, t->m_gain, t->m_kernel}; }
    static std::vector<wxString> Fields(const LXImageSharp* t)
    {
        std::vector<wxString> f;
        for (wxTextCtrl* c : t->m_fields)
            f.push_back(c->GetValue());
        return f;
    }
    static std::vector<int> Sliders(const LXImageSharp* t)
    {
        std::vector<int> s;
        for (wxSlider* c : t->m_sliders)
            s.push_back(c->GetValue());
        return s;
    }

    // A developed 8-bit colour picture with edges, written by the program's TIFF or JPEG writer.
    static void MakeDeveloped(const wxString& path, bool jpeg) { WriteDeveloped(path, 64, 48, 2, Pattern, jpeg); }

    // The tool's Apply, sharpened by the test itself: the developed file read, masked and
    // sharpened with the tool's values, written as TIFF to expected.
    void ExpectedSharpening(const wxString& developed, bool jpeg, const LXImageSharp* tool, const wxString& expected)
    {
        LXpicture p;
        LXStoreNarrow(p.m_path, developed);
        LXimage image(true);
        LXFile services = wxGetApp().FileServices();
        ASSERT_EQ(jpeg ? services.ReadJpeg(&p, &image, false) : services.ReadDeveloped(&p, &image, false), LXFE_OK);
        SharpenBuffers buffers;
        LXpixelView view = LXPixelViewOf(image);
        ASSERT_EQ(buffers.Allocate(view), 0);
        ASSERT_EQ(SharpenMask(buffers, view, 2 * tool->m_kernel), 0);
        ASSERT_EQ(SharpenApply(buffers, view, tool->m_blur, tool->m_sharp, tool->m_gain), 0);
        // The JPEG reader gives red-green-blue, the TIFF writer takes the display order
        // blue-green-red.
        if (jpeg)
            for (std::int32_t i = 0; i + 2 < image.m_colourBytes; i += 3)
                std::swap(image.m_colourPixels[i], image.m_colourPixels[i + 2]);
        ASSERT_EQ(services.WriteTiff(expected, &p.m_header, &image), LXFE_OK);
    }

    LXpicture* m_picture = nullptr;
    lxPictFrame* m_window = nullptr;
    LXimage* m_image = nullptr;
    std::vector<std::uint8_t> m_original;
};

}  // namespace

TEST_F(SharpenToolTest, OpensOnTheBuiltInSetsWithThePreviewOff)
{
    LXImageSharp* tool = OpenTool();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(wxFileName::GetSize(SetFile(kLXFileSharpen)), 3u * sizeof(LXsharpenSet));
    EXPECT_EQ(Values(tool), (std::vector<int>{0, 4, 200, 4}));
    EXPECT_EQ(Fields(tool), (std::vector<wxString>{"0", "4", "200", "4"}));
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
        LXimage copy(true);
        copy.CopyFrom(*m_image);
        LXimage out(true);
        out.CopyFrom(*m_image);
        SharpenBuffers b;
        ASSERT_EQ(b.Allocate(LXPixelViewOf(copy)), 0);
        ASSERT_EQ(SharpenMask(b, LXPixelViewOf(copy), 8), 0);
        LXpixelView o = LXPixelViewOf(out);
        ASSERT_EQ(SharpenCompare(b, LXPixelViewOf(copy), o, 0, 4, 200), 0);
        expected.assign(out.m_colourPixels, out.m_colourPixels + out.m_colourBytes);
    }
    ASSERT_NE(expected, m_original) << "the pattern must be changed by a sharpening";
    tool->m_previewBox->SetValue(true);
    wxCommandEvent on(wxEVT_CHECKBOX, LXImageSharp::kPreview);
    on.SetInt(1);
    tool->m_previewBox->GetEventHandler()->ProcessEvent(on);
    EXPECT_EQ(std::vector<std::uint8_t>(m_image->m_colourPixels, m_image->m_colourPixels + m_image->m_colourBytes),
              expected);
    wxCommandEvent off(wxEVT_CHECKBOX, LXImageSharp::kPreview);
    off.SetInt(0);
    tool->m_previewBox->GetEventHandler()->ProcessEvent(off);
    EXPECT_TRUE(ImageUntouched());
    // Leaving after a preview leaves the picture untouched and the set file with the current set.
    tool->m_previewBox->GetEventHandler()->ProcessEvent(on);
    Click(tool->m_exit);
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
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<int> values;
        std::vector<int> sliders;
        std::vector<wxString> fields;
    };
    const Case cases[] = {
        {"blur above sharp goes back to sharp", {{0, 10}}, {4, 4, 200, 4}, {4, 4, 20, 4}, {"4", "4", "200", "4"}},
        {"sharp below blur lowers blur", {{1, 20}, {0, 12}, {1, 7}}, {7, 7, 200, 4}, {7, 7, 20, 4}, {"7", "7", "200", "4"}},
        {"gain is ten times the slider", {{2, 37}}, {0, 4, 370, 4}, {0, 4, 37, 4}, {"0", "4", "370", "4"}},
        {"kernel", {{3, 9}}, {0, 4, 200, 9}, {0, 4, 20, 9}, {"0", "4", "200", "9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LXImageSharp* tool = OpenTool();
        ASSERT_NE(tool, nullptr);
        for (const Step& s : c.steps)
            Release(tool->m_sliders[s.slider], s.position);
        EXPECT_EQ(Values(tool), c.values);
        EXPECT_EQ(Sliders(tool), c.sliders);
        EXPECT_EQ(Fields(tool), c.fields);
        EXPECT_EQ(tool->m_currentSet, 0) << "a slider looks for no set";
        m_window->Destroy();
        Drain();
        wxTheApp->ProcessIdle();
    }
}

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
        wxRemoveFile(SetFile(kLXFileSharpen));
        LXImageSharp* tool = OpenTool();
        ASSERT_NE(tool, nullptr);
        for (const Entry& e : c.entries)
            Enter(tool->m_fields[e.field], e.text);
        EXPECT_EQ(Values(tool), c.values);
        EXPECT_EQ(Fields(tool), c.fields);
        EXPECT_EQ(tool->m_sliders[2]->GetValue(), c.gainSlider);
        EXPECT_EQ(tool->m_sets->Count(), c.sets);
        EXPECT_EQ(wxString(tool->m_sets->Item(tool->m_currentSet)->name), c.set);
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
    for (const Case& c : {Case{"developed.tif", false}, Case{"developed.TIF", false}, Case{"developed.jpg", true}}) {
        SCOPED_TRACE(c.name);
        const wxString path = TempPath(c.name);
        MakeDeveloped(path, c.jpeg);
        LXStoreNarrow(m_picture->m_header.m_fileSettings.processedPath, path);
        m_picture->m_header.m_fileSettings.processedFormat = c.jpeg ? 10 : 0;
        const wxString original = TempPath(wxString("original-") + c.name);
        ASSERT_TRUE(wxCopyFile(path, original));
        const auto before = LXRunTool({"identify", "-format", "%w %h %z %m", original.utf8_string()});
        const auto warningsBefore = LXRunTool({"exiftool", "-validate", "-warning", "-a", "-s", original.utf8_string()});

        LXImageSharp* tool = OpenTool();
        ASSERT_NE(tool, nullptr);
        Release(tool->m_sliders[2], 60);  // gain 600
        const wxString expected = TempPath(wxString("expected-") + c.name + ".tif");
        ExpectedSharpening(original, c.jpeg, tool, expected);
        m_dialogs.Clear();
        Click(tool->m_apply);
        EXPECT_TRUE(m_dialogs.Requests().empty()) << m_dialogs.Requests().front().text;
        Drain();
        wxTheApp->ProcessIdle();
        EXPECT_EQ(wxGetApp().PictureWindowCount(), 0) << "the window closes";

        EXPECT_NE(Bytes(path), Bytes(original));
        const auto after = LXRunTool({"identify", "-format", "%w %h %z %m", path.utf8_string()});
        EXPECT_EQ(after.output, before.output) << "size, depth and format kept";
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
    const Case cases[] = {
        {"full disk", [] { LXSetFreeDiskProvider([](const wxString&) { return std::uint64_t{10}; }); }},
        {"no developed file", [this] { LXStoreNarrow(m_picture->m_header.m_fileSettings.processedPath, TempPath("none.tif")); }},
        {"unreadable developed file",
         [this] {
             const wxString bad = TempPath("bad.tif");
             std::ofstream(bad.fn_str()) << "not a picture";
             LXStoreNarrow(m_picture->m_header.m_fileSettings.processedPath, bad);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LXStoreNarrow(m_picture->m_header.m_fileSettings.processedPath, path);
        c.arrange();
        const wxString target = LXLoadNarrow(m_picture->m_header.m_fileSettings.processedPath);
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
    for (const int none : {-1, 7}) {
        SCOPED_TRACE(none);
        app.m_currentPicture = none;
        m_dialogs.Clear();
        EXPECT_EQ(OpenTool(), nullptr);
        EXPECT_TRUE(ImageUntouched());
        EXPECT_FALSE(m_window->m_toolPane->IsShown());
        m_window->Destroy();
        Drain();
        wxTheApp->ProcessIdle();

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
    EXPECT_NE(identify(three), identify(ten)) << "the byte is the quality";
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
        for (int i = 0; i < 32 * 24; ++i)
            image.Samples16()[i] = static_cast<std::uint16_t>(100 + 7 * i);
        EXPECT_EQ(WriteDng(path, &image, &header), LXFE_OK);
        LXpicture* p = i == 0 ? m_picture : AddPicture(name);
        ++i;
        EXPECT_TRUE(LXNamePicture(*p, path));
        EXPECT_EQ(ReadHeaderOnly(p, &p->m_header), LXFE_OK);
        p->m_selected = selected ? 1 : 0;
        return path;
    };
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
    for (const wxString& path : {current, selected}) {
        SCOPED_TRACE(path);
        LXpicture read;
        ASSERT_TRUE(LXNamePicture(read, path));
        ASSERT_EQ(ReadHeaderOnly(&read, &read.m_header), LXFE_OK);
        ASSERT_NE(LXField(read.m_header.m_params), nullptr);
        const PMTRS_STX& p = *read.m_header.m_params;
        EXPECT_STREQ(p.sharp, "Default 0/4/200/4");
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
    Release(tool->m_sliders[2], 100);
    tool->m_previewBox->SetValue(true);
    wxCommandEvent on(wxEVT_CHECKBOX, LXImageSharp::kPreview);
    on.SetInt(1);
    tool->m_previewBox->GetEventHandler()->ProcessEvent(on);
    Photograph(m_window, "tools-sharpen-preview-on");
}
