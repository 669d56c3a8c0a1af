// The measurement tool of the picture window: opening on L*a*b* and other pictures, the entry
// limits of the layout, grid and line, the next-set choice, the folders and the output name, and
// the sampler commands it sends; and the whole road of a measurement from the Tools menu.

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/laywin.h>
#include <wx/progdlg.h>
#include <wx/stattext.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>

#include "common/LXRealMenu.h"
#include "common/LXScreenShots.h"
#include "common/LXTypeKeys.h"
#include "engine/batch/LXBatchJob.h"
#include "engine/develop/LabSampler.h"
#include "ground/platform/LXNarrowText.h"
#include "engine/settings/LXMeasureSet.h"
#include "ui/settings/lxCheckDialog.h"
#include "ui/tools/LXImageMetric.h"
#include "tools/RealSetMenuSupport.h"
#include "tools/ToolsTestSupport.h"
#include "ui/viewer/LXSamplerProgress.h"
#include "ui/viewer/lxPictFrame.h"

namespace {

struct LabValue {
    double L = 0, a = 0, b = 0;
};

// ImageMagick's reading of the mean of a box of an L*a*b* picture ("cielab(L,a,b)" of its text
// output).
bool ImageMagickLab(const wxString& path, int x, int y, int size, LabValue& out)
{
    const std::string crop = std::to_string(size) + "x" + std::to_string(size) + "+" + std::to_string(x) + "+" +
                             std::to_string(y);
    const LXToolResult r =
        LXRunTool({"convert", path.utf8_string(), "-crop", crop, "+repage", "-scale", "1x1", "txt:-"});
    const std::size_t at = r.output.find("cielab(");
    if (r.exitCode != 0 || at == std::string::npos)
        return false;
    return std::sscanf(r.output.c_str() + at, "cielab(%lf,%lf,%lf)", &out.L, &out.a, &out.b) == 3;
}

// The rows of a CGATS measurement file between BEGIN_DATA and END_DATA: name and L*a*b*.
struct CgatsRow {
    std::string name;
    LabValue lab;
};
std::vector<CgatsRow> ReadCgats(const wxString& path, std::string& header)
{
    std::ifstream in(path.fn_str());
    std::vector<CgatsRow> rows;
    bool data = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line == "BEGIN_DATA") {
            data = true;
        } else if (line == "END_DATA") {
            data = false;
        } else if (data) {
            std::istringstream fields(line);
            int id = 0;
            CgatsRow row;
            if (fields >> id >> row.name >> row.lab.L >> row.lab.a >> row.lab.b)
                rows.push_back(row);
        } else {
            header += line + "\n";
        }
    }
    return rows;
}

// Presses the Close button of the progress box the sampler leaves on the screen at its end, with
// the real pointer, as soon as it is offered.
// The progress boxes follow the program's dialog sink, which stands in for every box in these
// tests: while this lives, they are the toolkit's own, on screen.
class RealProgressBoxes {
public:
    RealProgressBoxes() : m_sink(LXSetDialogSink({})) {}
    ~RealProgressBoxes() { LXSetDialogSink(m_sink); }
    RealProgressBoxes(const RealProgressBoxes&) = delete;
    RealProgressBoxes& operator=(const RealProgressBoxes&) = delete;

private:
    LXDialogSink m_sink;
};

class ProgressCloser : public wxEvtHandler {
public:
    ProgressCloser()
    {
        m_timer.SetOwner(this);
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Look(); });
        m_timer.Start(50);
    }
    bool Pressed() const { return m_pressed; }
    // True when no real click closed the box within half a minute and the button's own event
    // had to: the test then fails instead of waiting for ever.
    bool Forced() const { return m_forced; }
    wxString LastMessage() const { return m_message; }

private:
    // Clicks Close while a box shows it. The box waits for Close inside the handler that made
    // it, so a click that misses (the window manager may still move a box just mapped) would
    // leave that wait, and the test, hanging: the button is clicked again, every half second,
    // until the box has gone.
    void Look()
    {
        for (wxWindow* top : wxTopLevelWindows) {
            auto* box = dynamic_cast<wxGenericProgressDialog*>(top);
            if (box == nullptr || !box->IsShown())
                continue;
            m_message = box->GetMessage();
            if (m_pressed && m_sinceClick.Time() < 500)
                return;
            for (wxWindow* child : box->GetChildren()) {
                auto* button = dynamic_cast<wxButton*>(child);
                if (button == nullptr || !button->IsShown() || !button->IsEnabled() || button->GetLabel() != "Close")
                    continue;
                if (!m_pressed)
                    m_sinceFirst.Start();
                if (m_sinceFirst.Time() > 30000 && !m_forced) {
                    m_forced = true;
                    wxCommandEvent press(wxEVT_BUTTON, button->GetId());
                    press.SetEventObject(button);
                    button->GetEventHandler()->AddPendingEvent(press);
                } else if (!LXRealClick(*button, 0)) {
                    continue;
                }
                m_pressed = true;
                m_sinceClick.Start();
                return;
            }
        }
    }
    wxTimer m_timer;
    wxStopWatch m_sinceClick;
    wxStopWatch m_sinceFirst;
    bool m_pressed = false;
    bool m_forced = false;
    wxString m_message;
    RealProgressBoxes m_realBoxes;
};

// The label of a top-level window (a progress box) that shows text, and that window; null when
// none shows it.
wxStaticText* ShownLabel(const wxString& text, wxWindow*& window)
{
    for (wxWindow* top : wxTopLevelWindows) {
        // A box closed before is destroyed only once the events are idle: it is not the one shown.
        if (top->IsBeingDeleted() || wxPendingDelete.Member(top) || !top->IsShown())
            continue;
        for (wxWindow* child : top->GetChildren())
            if (auto* label = dynamic_cast<wxStaticText*>(child); label != nullptr && label->GetLabel() == text) {
                window = top;
                return label;
            }
    }
    return nullptr;
}

class MetricToolTest : public LXToolsTest {
protected:
    void SetUp() override
    {
        LXToolsTest::SetUp();
        MakeMainWindowWithList();
        LXApp& app = wxGetApp();
        if (app.m_sampler == nullptr)
            app.m_sampler = std::make_unique<LabSampler>();
        m_savedSettings = app.m_measureSettings;
        std::memset(&app.m_measureSettings, 0, sizeof app.m_measureSettings);
        app.m_measureSettings.appendDateTime = 1;
    }
    void TearDown() override
    {
        ClosePictureWindows();
        LXApp& app = wxGetApp();
        app.m_pictureWindowList.m_mode = 0;
        app.m_measureSettings = m_savedSettings;
        LXToolsTest::TearDown();
    }

    // A picture window with the measurement tool on a w x h picture: kind 8 holds L*a*b* bytes,
    // kind 2 RGB; 0 x 0 gives a picture without pixels. rowPixels: pixels a row holds, padding
    // included (0: w).
    LXImageMetric* OpenTool(const wxString& fileName, int w, int h, int kind, std::uint8_t fill = 100, int rowPixels = 0)
    {
        m_picture = AddPicture(fileName);
        LXpictureWindowEntry* entry = NewColourEntry(10394, w, h, rowPixels);
        LXimage& image = entry->m_image;
        image.m_kind = static_cast<std::int16_t>(kind);
        if (w > 0 && h > 0)
            std::memset(image.m_colourPixels, fill, static_cast<std::size_t>(image.m_colourBytes));
        image.SetupBitmapInfo(false);
        m_image = &image;
        m_window = ShowPictureWindow(entry, "measure", m_picture);
        return m_window->m_toolPane->m_metric;
    }

    void WriteSets(int count, const std::function<void(LXMeasureSetList&)>& change = {})
    {
        LXMeasureSetList sets(wxGetApp().SetsFolder());
        ASSERT_TRUE(sets.Load());
        while (sets.Count() > count) {
            std::int16_t last = static_cast<std::int16_t>(sets.Count() - 1);
            sets.Remove(last);
        }
        if (change)
            change(sets);
        ASSERT_TRUE(sets.Write());
    }

    // Records the sampler commands the window receives instead of running them.
    void CatchSamplerCommands()
    {
        for (int id : {506, 507})
            m_window->Bind(wxEVT_MENU, [this](wxCommandEvent& e) { m_commands.push_back({e.GetId(), e.GetInt(), e.GetString()}); }, id);
    }

    // A chart of four patches of 200 x 150 pixels (upper left, upper right, lower left, lower
    // right) of the given L*a*b* colours, written by ImageMagick as an 8-bit L*a*b* TIFF.
    static void WriteLabChart(const wxString& path, const std::array<const char*, 4>& patches)
    {
        ASSERT_EQ(LXRunTool({"convert", "(", "-size", "200x150", patches[0], patches[1], "+append", ")", "(", "-size",
                             "200x150", patches[2], patches[3], "+append", ")", "-append", "-colorspace", "Lab",
                             "-depth", "8", "-compress", "none", path.utf8_string()})
                      .exitCode,
                  0);
    }

    // Tools > "Open L*A*B file for Measurement" with the real menu, the file chooser answering
    // with the picture; the measurement tool of the picture window that opens.
    LXImageMetric* OpenFromToolsMenu(const wxString& picture)
    {
        LXApp& app = wxGetApp();
        LXDialogAnswer chosen;
        chosen.accepted = true;
        chosen.path = picture;
        m_dialogs.QueueAnswer(chosen);
        EXPECT_TRUE(LXPickMenuBarItem(*m_frame, {"Tools", "Open L*A*B file for Measurement"}));
        const bool opened = LXPumpEventsUntil(
            [&] {
                LXpictureWindowEntry* e = app.PictureWindowCount() == 1 ? app.GetPictureWindowEntry(0) : nullptr;
                auto* w = e != nullptr ? static_cast<lxPictFrame*>(e->m_window) : nullptr;
                return w != nullptr && w->m_toolPane != nullptr && w->m_toolPane->m_metric != nullptr;
            },
            60000);
        EXPECT_TRUE(opened) << "a picture window with the measurement tool opens";
        if (!opened)
            return nullptr;
        m_window = static_cast<lxPictFrame*>(app.GetPictureWindowEntry(0)->m_window);
        EXPECT_TRUE(LXWaitUntilMapped(*m_window));
        return m_window->m_toolPane->m_metric;
    }

    // Types the layout into the tool's fields with real keys, each closed with Enter: the sample
    // centres of a 2 x 2 grid at the chart's patches' centres, boxes of 20 x 20 pixels.
    static void TypeChartLayout(LXImageMetric* tool)
    {
        struct Typed {
            wxTextCtrl* field;
            const char* text;
        };
        const Typed typed[] = {
            {tool->m_cornerFields[0], "100"}, {tool->m_cornerFields[1], "75"},  // corner 0 (upper left)
            {tool->m_cornerFields[4], "300"}, {tool->m_cornerFields[5], "75"},  // corner 1 (upper right)
            {tool->m_cornerFields[6], "300"}, {tool->m_cornerFields[7], "225"}, // corner 2 (lower right)
            {tool->m_cornerFields[2], "100"}, {tool->m_cornerFields[3], "225"}, // corner 3 (lower left)
            {tool->m_countFields[0], "2"},    {tool->m_countFields[1], "2"},
            {tool->m_countFields[2], "20"},   {tool->m_countFields[3], "20"},
        };
        for (const Typed& t : typed) {
            SCOPED_TRACE(t.text);
            ASSERT_EQ(LXTypeOver(t.field, t.text), t.text);
            LXPressKey(WXK_RETURN);
        }
    }

    // Waits until the progress box the closer closes has gone.
    static ::testing::AssertionResult ProgressBoxGone()
    {
        if (LXPumpEventsUntil(
                [&] {
                    for (wxWindow* top : wxTopLevelWindows)
                        if (dynamic_cast<wxGenericProgressDialog*>(top) != nullptr && top->IsShown())
                            return false;
                    return true;
                },
                60000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "Close did not close the progress box";
    }

    struct Command {
        int id;
        int value;
        wxString text;
    };
    std::vector<Command> m_commands;
    LXmeasureSettings m_savedSettings{};
    LXpicture* m_picture = nullptr;
    lxPictFrame* m_window = nullptr;
    LXimage* m_image = nullptr;
};

}  // namespace

TEST_F(MetricToolTest, AnotherPictureThanLabOpensTheToolInDngMode)
{
    LXImageMetric* tool = OpenTool("plate_001.tif", 400, 300, 2);
    ASSERT_NE(tool, nullptr);
    ASSERT_FALSE(m_dialogs.Requests().empty());
    EXPECT_EQ(m_dialogs.Requests()[0].text, "This is not a LAB file.");
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "File Type");
    EXPECT_EQ(tool->m_settings.dngMode, 1);
    EXPECT_EQ(tool->m_settings.dngModeCopy, 1);
    // One rectangle: 2 x 2, 120-pixel boxes, grid mode, from the current set's corners.
    EXPECT_EQ(tool->m_lineFlag, 0);
    EXPECT_EQ(tool->m_columns, 2);
    EXPECT_EQ(tool->m_sampleWidth, 120);
    EXPECT_EQ(tool->m_cornerX[0], tool->m_cornerX[3]);
    EXPECT_EQ(tool->m_cornerY[0], tool->m_cornerY[1]);
    EXPECT_FALSE(tool->m_countFields[0]->IsShown());
    EXPECT_FALSE(tool->m_setChoice->IsShown());
    EXPECT_FALSE(tool->m_cornerButtons[0]->IsEnabled());
    EXPECT_FALSE(tool->m_writeFile->IsEnabled());
    EXPECT_TRUE(tool->m_batchFile->IsEnabled());
    Click(tool->m_ok);
    Drain();
    EXPECT_EQ(wxGetApp().m_measureSettings.dngMode, 1) << "OK keeps DNG mode in the preferences";
}

TEST_F(MetricToolTest, APictureWithoutPixelsIsRefusedWithAMessage)
{
    EXPECT_EQ(OpenTool("empty_LXC.tif", 0, 0, 8), nullptr);
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "Error on starting Measurement");
    EXPECT_FALSE(m_window->m_toolPane->IsShown());
}

TEST_F(MetricToolTest, ALabPictureIsShownInAdobeRgbAndKeepsItsSamples)
{
    // A neutral grey and a red: L* 50 %, a* 0 / 60, b* 0 / 40.
    LXImageMetric* tool = OpenTool("Target_A_LXC.tif", 40, 30, 8, 0);
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(m_dialogs.Requests().empty());
    EXPECT_EQ(tool->m_settings.dngMode, 0);
    ASSERT_NE(LXField(m_image->m_third), nullptr);
    // The tool converted the pixels it was given (all 0: black); the samples stay.
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(m_image->m_third[i], 0);
    EXPECT_EQ(LXLoadNarrow(tool->m_settings.outputName), "Target_A");
}

TEST_F(MetricToolTest, TheDisplayShowsTheConversionAndTheSamplesStayInTheThirdBuffer)
{
    LXApp& app = wxGetApp();
    ASSERT_EQ(app.m_sampler->SetImageSize(2, 1), 0);
    const std::uint8_t lab[6] = {128, 0, 0, 128, 60, 40};
    std::uint8_t rgb[6] = {};
    ASSERT_EQ(app.m_sampler->LabToAdobeRgb(rgb, lab), 0);
    ASSERT_GT(rgb[5], rgb[3]) << "a red in Adobe RGB, written blue-green-red";
    LXImageMetric* tool = OpenTool("Target_B_LXC.tif", 2, 1, 8);
    ASSERT_NE(tool, nullptr);
    std::memcpy(m_image->m_third, lab, 6);
    std::memcpy(m_image->m_colourPixels, lab, 6);
    ASSERT_TRUE(tool->CheckLabImage());
    EXPECT_EQ(std::vector<std::uint8_t>(m_image->m_third, m_image->m_third + 6), std::vector<std::uint8_t>(lab, lab + 6));
    for (int p = 0; p < 2; ++p)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(m_image->m_colourPixels[3 * p + c], rgb[3 * p + c]) << p << " " << c;
}

// A conversion the sampler refuses (here a sampler not set up: its rows are longer than it takes)
// shows the sampler's own text; the picture stays as it was, its samples in the third buffer.
TEST_F(MetricToolTest, AFailedLabConversionShowsTheSamplersText)
{
    LXApp& app = wxGetApp();
    app.m_sampler = std::make_unique<LabSampler>();
    LXImageMetric* tool = OpenTool("Wide_LXC.tif", 30000, 1, 8, 77, 70000);
    ASSERT_NE(tool, nullptr) << "the tool still opens";
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "Error on starting Measurement");
    EXPECT_EQ(m_dialogs.Requests()[0].text, LabSampler::ErrorText(1));
    EXPECT_EQ(tool->m_settings.dngMode, 0);
    ASSERT_NE(LXField(m_image->m_third), nullptr);
    for (const std::uint8_t* buffer : {m_image->m_colourPixels, m_image->m_third})
        EXPECT_EQ(std::count(buffer, buffer + m_image->m_colourBytes, 77), m_image->m_colourBytes);
}

TEST_F(MetricToolTest, TheOutputNameComesFromThePicturesName)
{
    struct Case {
        const char* file;
        const char* name;
    };
    for (const Case& c : {Case{"Target_A_LXC.tif", "Target_A"}, Case{"Target.tif", ""}, Case{"_LXC.tif", ""}}) {
        SCOPED_TRACE(c.file);
        LXImageMetric* tool = OpenTool(c.file, 100, 80, 8);
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(LXLoadNarrow(tool->m_settings.outputName), c.name);
        EXPECT_EQ(tool->m_outputName->GetValue(), c.name);
        m_window->Destroy();
        Drain();
        wxTheApp->ProcessIdle();
    }
}

TEST_F(MetricToolTest, EnteredLayoutValuesAreKeptWithinTheirLimits)
{
    struct Case {
        const char* name;
        int startCorner;
        int rows;
        int field;
        const char* text;
        int stored;  // -1: the value that was there stays
    };
    const Case cases[] = {
        {"x of corner 0 near the left edge", 0, 4, LXImageMetric::kCorner0X, "10", 35},
        {"x of corner 0 near the right edge", 0, 4, LXImageMetric::kCorner0X, "990", 965},
        {"y of corner 2 below the picture", 0, 4, LXImageMetric::kCorner2Y, "900", 765},
        {"columns times rows at most 100,000", 0, 4, LXImageMetric::kColumns, "50000", 25000},
        {"columns at most 32767", 0, 2, LXImageMetric::kColumns, "40000", 32767},
        {"columns at least 2", 0, 4, LXImageMetric::kColumns, "1", 2},
        {"box width by columns from corner 0", 0, 4, LXImageMetric::kBoxWidth, "150", 100},
        {"box width by rows from corner 1", 1, 4, LXImageMetric::kBoxWidth, "150", 150},
        {"no number is the lower limit", 0, 4, LXImageMetric::kCorner1Y, "abc", 35},
        {"box height at least 1", 0, 4, LXImageMetric::kBoxHeight, "0", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSets(10, [&](LXMeasureSetList& sets) {
            LXmeasureSet* s = sets.Item(0);
            s->startCorner = static_cast<std::int16_t>(c.startCorner);
            s->rows = static_cast<std::int16_t>(c.rows);
            // Corners 600 pixels apart across (200 .. 800) on a 1000 x 800 picture.
            s->ax = s->bx = 0.2;
            s->cx = s->dx = 0.8;
        });
        LXImageMetric* tool = OpenTool("grid_LXC.tif", 1000, 800, 8);
        ASSERT_NE(tool, nullptr);
        wxTextCtrl* field = static_cast<wxTextCtrl*>(m_window->m_toolPane->FindWindow(c.field));
        ASSERT_NE(field, nullptr);
        field->SetValue(c.text);
        EXPECT_EQ(field->GetForegroundColour(), wxColour(255, 64, 64));
        Enter(field, c.text);
        auto stored = [&]() -> int {
            switch (c.field) {
            case LXImageMetric::kCorner0X: return tool->m_cornerX[0];
            case LXImageMetric::kCorner1Y: return tool->m_cornerY[1];
            case LXImageMetric::kCorner2Y: return tool->m_cornerY[2];
            case LXImageMetric::kColumns: return tool->m_columns;
            case LXImageMetric::kBoxWidth: return tool->m_sampleWidth;
            case LXImageMetric::kBoxHeight: return tool->m_sampleHeight;
            default: return -1;
            }
        };
        EXPECT_EQ(stored(), c.stored);
        EXPECT_EQ(field->GetValue(), wxString::Format("%d", c.stored));
        EXPECT_EQ(field->GetForegroundColour(), wxColour(92, 92, 92));
        m_window->Destroy();
        Drain();
        wxTheApp->ProcessIdle();
    }
}

TEST_F(MetricToolTest, RotatingAndSwitchingToALineComeBackToWhereTheyStarted)
{
    LXImageMetric* tool = OpenTool("grid_LXC.tif", 1000, 800, 8);
    ASSERT_NE(tool, nullptr);
    for (int i = 1; i <= 4; ++i) {
        Click(tool->m_rotateButton);
        EXPECT_EQ(tool->m_startCorner, i % 4);
    }
    // The line takes its own count; the grid's come back, with the corners at 8 % and 92 %.
    Enter(tool->m_countFields[0], "9");
    Enter(static_cast<wxTextCtrl*>(m_window->m_toolPane->FindWindow(LXImageMetric::kCorner0X)), "300");
    EXPECT_EQ(tool->m_cornerX[0], 300);
    Click(tool->m_lineButton);
    EXPECT_EQ(tool->m_lineFlag, 1);
    EXPECT_EQ(tool->m_rows, 1);
    EXPECT_EQ(tool->m_countA, tool->m_columns) << "the pane lays the line's count out";
    EXPECT_FALSE(tool->m_countFields[1]->IsShown());
    Enter(tool->m_countFields[0], "12");
    Click(tool->m_lineButton);
    EXPECT_EQ(tool->m_lineFlag, 0);
    EXPECT_EQ(tool->m_columns, 9);
    EXPECT_EQ(tool->m_rows, 4);
    EXPECT_EQ(tool->m_cornerX[0], 80);
    EXPECT_EQ(tool->m_cornerY[2], 736);
    Click(tool->m_lineButton);
    EXPECT_EQ(tool->m_columns, 12) << "the line's count was kept";
}

TEST_F(MetricToolTest, TheNextSetChoiceNeverNamesTheSetItself)
{
    WriteSets(3, [](LXMeasureSetList& sets) { sets.SetCurrent(1); });
    LXImageMetric* tool = OpenTool("grid_LXC.tif", 500, 400, 8);
    ASSERT_NE(tool, nullptr);
    ASSERT_EQ(tool->m_nextChoice->GetCount(), 4u);
    EXPECT_EQ(tool->m_nextChoice->GetString(0), "none");
    EXPECT_EQ(tool->m_nextChoice->GetString(1), "Set 1");
    EXPECT_EQ(tool->m_nextChoice->GetString(2), "(unavailable)");
    EXPECT_EQ(tool->m_nextChoice->GetString(3), "Set 3");
    Choose(tool->m_nextChoice, 3);
    EXPECT_EQ(tool->m_sets->Item(1)->nextSet, 3);
    Choose(tool->m_nextChoice, 2);
    EXPECT_EQ(tool->m_sets->Item(1)->nextSet, 3) << "its own entry changes nothing";
    EXPECT_EQ(tool->m_nextChoice->GetSelection(), 3);
}

TEST(MeasureSetLinks, MovesAndDeletesKeepNamingTheSameSets)
{
    LXMeasureSetList sets(wxString("/nonexistent"));
    for (int i = 0; i < 4; ++i)
        sets.AppendNew();
    auto links = [&] {
        std::vector<int> v;
        for (std::int16_t i = 0; i < sets.Count(); ++i)
            v.push_back(sets.Item(i)->nextSet);
        return v;
    };
    auto set = [&](std::vector<int> v) {
        for (std::int16_t i = 0; i < sets.Count(); ++i)
            sets.Item(i)->nextSet = static_cast<std::int16_t>(v[i]);
    };
    // A -> D, B -> A, C none, D -> B (values are index + 1).
    set({4, 1, 0, 2});
    sets.MoveBefore(0, 3);  // D to the front: D A B C
    LXRenumberNextSetsAfterMove(sets, 3, 0);
    EXPECT_EQ(links(), (std::vector<int>{3, 1, 2, 0}));  // D -> B, A -> D, B -> A, C none
    std::int16_t removed = 1;  // A goes: D B C
    sets.Remove(removed);
    LXRenumberNextSetsAfterRemove(sets, 1);
    EXPECT_EQ(links(), (std::vector<int>{2, 0, 0}));  // D -> B; B's link to A becomes none
}

TEST_F(MetricToolTest, TheInputFolderMustHoldPicturesOfTheShownSize)
{
    LXImageMetric* tool = OpenTool("grid_LXC.tif", 64, 48, 8);
    ASSERT_NE(tool, nullptr);
    // Folders of TIFF pictures of another size and of the shown size.
    auto picture = [&](const wxString& path, int w, int h) {
        WriteDeveloped(path, w, h, 2, [](int, int, int) { return std::uint8_t{80}; });
    };
    ASSERT_TRUE(wxFileName::Mkdir(TempPath("Other_01"), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    ASSERT_TRUE(wxFileName::Mkdir(TempPath("Plate_07"), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    ASSERT_TRUE(wxFileName::Mkdir(TempPath("Empty"), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    picture(TempPath("Other_01/a.tif"), 32, 48);
    picture(TempPath("Plate_07/a.tif"), 64, 48);
    auto choose = [&](const wxString& folder) {
        LXDialogAnswer a;
        a.accepted = true;
        a.path = folder;
        m_dialogs.QueueAnswer(a);
        m_dialogs.Clear();
        Click(tool->m_selectInput);
    };
    choose(TempPath("Empty"));
    ASSERT_EQ(m_dialogs.Requests().size(), 2u);
    EXPECT_EQ(m_dialogs.Requests()[1].text, "No *.tif files found.");
    choose(TempPath("Other_01"));
    ASSERT_EQ(m_dialogs.Requests().size(), 2u);
    EXPECT_TRUE(m_dialogs.Requests()[1].text.StartsWith("Dimensions do not match => 64,48  versus  32,48."))
        << m_dialogs.Requests()[1].text;
    EXPECT_EQ(LXLoadNarrow(tool->m_settings.inputFolder), "");
    choose(TempPath("Plate_07"));
    EXPECT_EQ(m_dialogs.Requests().size(), 1u) << "no message";
    EXPECT_EQ(LXLoadNarrow(tool->m_settings.inputFolder), TempPath("Plate_07"));
    EXPECT_EQ(LXLoadNarrow(tool->m_settings.outputName), "Plate");
    EXPECT_EQ(tool->m_outputName->GetValue(), "Plate");
    // A folder longer than its field is refused, input and output alike.
    const wxString longFolder = TempPath(wxString('d', 1100));
    choose(longFolder);
    EXPECT_EQ(LXLoadNarrow(tool->m_settings.inputFolder), TempPath("Plate_07"));
    LXDialogAnswer a;
    a.accepted = true;
    a.path = longFolder;
    m_dialogs.QueueAnswer(a);
    Click(tool->m_selectOutput);
    EXPECT_NE(LXLoadNarrow(tool->m_settings.outputFolder), longFolder);
    const wxString folder600 = "/" + wxString('o', 599);
    a.path = folder600;
    m_dialogs.QueueAnswer(a);
    Click(tool->m_selectOutput);
    EXPECT_EQ(LXLoadNarrow(tool->m_settings.outputFolder), folder600) << "a 600-character folder is kept whole";
    // The settings reach the preferences only with OK or a measurement.
    EXPECT_EQ(LXLoadNarrow(wxGetApp().m_measureSettings.inputFolder), "");
}

TEST_F(MetricToolTest, AMeasurementStoresTheLayoutAndSendsTheSamplerCommand)
{
    struct Case {
        const char* name;
        int kind;
        int button;
        int command;
        int value;
        bool fileName;
    };
    const Case cases[] = {
        {"write to file in L*a*b* mode", 8, LXImageMetric::kWriteFile, 507, 0, true},
        {"batch in L*a*b* mode", 8, LXImageMetric::kBatchFile, 507, 1, true},
        {"batch in DNG mode", 2, LXImageMetric::kBatchFile, 506, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(&wxGetApp().m_measureSettings, 0, sizeof wxGetApp().m_measureSettings);
        LXImageMetric* tool = OpenTool("Target_C_LXC.tif", 1000, 800, c.kind);
        ASSERT_NE(tool, nullptr);
        CatchSamplerCommands();
        m_commands.clear();
        // A turned quadrilateral: the area is its bounding box.
        const int xs[4] = {100, 700, 720, 90}, ys[4] = {50, 40, 600, 610};
        std::copy(xs, xs + 4, tool->m_cornerX);
        std::copy(ys, ys + 4, tool->m_cornerY);
        Click(m_window->m_toolPane->FindWindow(c.button));
        Drain();
        ASSERT_EQ(m_commands.size(), 1u);
        EXPECT_EQ(m_commands[0].id, c.command);
        EXPECT_EQ(m_commands[0].value, c.value);
        EXPECT_EQ(m_commands[0].text, c.fileName ? wxString("Target_C_LXC.tif") : wxString());
        const LXmeasureSettings& s = wxGetApp().m_measureSettings;
        EXPECT_EQ(LXField(s.imageWidth), 1000);
        EXPECT_EQ(LXField(s.imageHeight), 800);
        EXPECT_EQ(LXField(s.areaLeft), 90);
        EXPECT_EQ(LXField(s.areaTop), 40);
        EXPECT_EQ(LXField(s.areaRight), 720);
        EXPECT_EQ(LXField(s.areaBottom), 610);
        LXMeasureSetList stored(wxGetApp().SetsFolder());
        ASSERT_TRUE(stored.Load());
        EXPECT_DOUBLE_EQ(LXField(stored.Item(stored.CurrentIndex())->ax), 0.1) << "the layout went into the current set";
        m_window->Destroy();
        Drain();
        wxTheApp->ProcessIdle();
    }
}

TEST_F(MetricToolTest, CancelKeepsThePreferencesAsTheyWere)
{
    LXImageMetric* tool = OpenTool("Target_D_LXC.tif", 300, 200, 8);
    ASSERT_NE(tool, nullptr);
    const LXmeasureSettings before = wxGetApp().m_measureSettings;
    tool->m_appendDate->SetValue(false);
    wxCommandEvent box(wxEVT_CHECKBOX, LXImageMetric::kAppendDate);
    box.SetInt(0);
    tool->m_appendDate->GetEventHandler()->ProcessEvent(box);
    EXPECT_EQ(tool->m_settings.appendDateTime, 0);
    Click(tool->m_cancel);
    Drain();
    EXPECT_EQ(std::memcmp(&wxGetApp().m_measureSettings, &before, sizeof before), 0);
}

TEST_F(MetricToolTest, Screenshots)
{
    struct Case {
        const char* name;
        int kind;
        bool line;
    };
    for (const Case& c : {Case{"tools-measurement-grid", 8, false}, Case{"tools-measurement-line", 8, true},
                          Case{"tools-measurement-dng", 2, false}}) {
        SCOPED_TRACE(c.name);
        std::memset(&wxGetApp().m_measureSettings, 0, sizeof wxGetApp().m_measureSettings);
        LXImageMetric* tool = OpenTool("Target_S_LXC.tif", 600, 400, c.kind, 170);
        ASSERT_NE(tool, nullptr);
        if (c.line)
            Click(tool->m_lineButton);
        m_window->SetClientSize(1080, 480);
        wxLayoutAlgorithm layout;
        layout.LayoutFrame(m_window);
        Photograph(m_window, c.name);
        m_window->Destroy();
        Drain();
        wxTheApp->ProcessIdle();
    }
}

// The road from a file: a CIELAB picture, ours or ImageMagick's, opened for measurement is shown
// in Adobe RGB within 1 of LittleCMS's transicc, and its samples stay in the third buffer.
TEST_F(MetricToolTest, LabFilesAreShownWithinOneOfTransicc)
{
    LX_REQUIRE_TOOL("convert");
    LX_REQUIRE_TOOL("transicc");
    LXApp& app = wxGetApp();
    struct Case {
        const char* name;
        std::function<void(const wxString&)> make;
    };
    const Case cases[] = {
        // L* 58.8, a* 30, b* -20.
        {"ours",
         [&](const wxString& path) {
             const std::uint8_t lab[3] = {150, 30, 236};
             WriteDeveloped(path, 24, 16, 8, [&](int, int, int c) { return lab[c]; });
         }},
        {"ImageMagick", [&](const wxString& path) {
             ASSERT_EQ(LXRunTool({"convert", "-size", "24x16", "xc:rgb(200,60,40)", "-colorspace", "Lab", "-depth", "8",
                                  "-compress", "none", path.utf8_string()})
                           .exitCode,
                       0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(wxFileName::Mkdir(TempPath(c.name), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        const wxString path = TempPath(wxString(c.name) + "/Target_A_LXC.tif");
        c.make(path);
        AddPicture("list_001.tif");  // the picture windows open while pictures are listed
        app.m_measurementPath = path;
        app.m_pictureWindowList.m_mode = 10394;
        app.OpenPathInTiles();
        ASSERT_EQ(app.PictureWindowCount(), 1);
        LXpictureWindowEntry* entry = app.GetPictureWindowEntry(0);
        auto* window = static_cast<lxPictFrame*>(entry->m_window);
        ASSERT_NE(window, nullptr);
        LXImageMetric* tool = window->m_toolPane->m_metric;
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->m_settings.dngMode, 0);
        const LXimage& image = entry->m_image;
        ASSERT_NE(LXField(image.m_third), nullptr);
        // Rows as the window reads them: padded to multiples of 768 bytes.
        const std::size_t row = static_cast<std::size_t>(image.m_colourBytes / image.m_height);
        const std::uint8_t* lab = image.m_third + 5 * row + 7 * 3;
        const double L = lab[0] * 100.0 / 255.0, a = static_cast<std::int8_t>(lab[1]),
                     b = static_cast<std::int8_t>(lab[2]);
        if (std::string(c.name) == "ours") {
            EXPECT_EQ(std::vector<std::uint8_t>(lab, lab + 3), (std::vector<std::uint8_t>{150, 30, 236}))
                << "the samples as written";
        }
        double rgb[3] = {-1, -1, -1};
        ASSERT_TRUE(LXTransiccLabToAdobeRgb(TempPath(c.name), L, a, b, rgb));
        const std::uint8_t* p = image.m_colourPixels + 5 * row + 7 * 3;
        EXPECT_NEAR(p[2], rgb[0], 1.0) << L << " " << a << " " << b;
        EXPECT_NEAR(p[1], rgb[1], 1.0);
        EXPECT_NEAR(p[0], rgb[2], 1.0);
        EXPECT_EQ(LXLoadNarrow(tool->m_settings.outputName), "Target_A");
        window->Destroy();
        Drain();
        wxTheApp->ProcessIdle();
        app.DestroyPictureList();
    }
}

// The set button's popup is the toolkit's own menu: its "Save As" reaches the editor.
TEST_F(MetricToolTest, TheRealPopupOfTheSetButtonSavesASet)
{
    LXImageMetric* tool = OpenTool("plate_001.tif", 400, 300, 8);
    ASSERT_NE(tool, nullptr);
    LXMeasureSetList stored(wxGetApp().SetsFolder());
    LXExpectRealSaveAs(tool->m_setsButton, tool->m_setChoice, stored, "Chart rows");
}

// The sampler's progress box shows every line of its last message: "Error %d: folder" and the
// file's name below it.
TEST_F(MetricToolTest, TheSamplerBoxShowsTheWholeMessage)
{
    const wxString message = "Error 40: " + TempPath("a folder with a long name/") + "\nPlate_07_LXC.tif";
    // A value below the maximum: at the maximum the box waits for the user to close it.
    RealProgressBoxes real;
    auto progress = LXMakeSamplerProgress("Writing to output file", "Progress", 2, true, m_frame);
    progress->Update(1, message);
    wxWindow* box = nullptr;
    wxStaticText* shown = ShownLabel(message, box);
    ASSERT_NE(shown, nullptr) << "the message is shown";
    ASSERT_TRUE(LXWaitUntilMapped(*box));
    const wxRect rect = shown->GetRect();
    EXPECT_GE(rect.height, shown->GetBestSize().y) << "every line has its room";
    EXPECT_LE(rect.GetBottom(), box->GetClientSize().y) << "inside the box";
    EXPECT_GE(rect.height, 2 * shown->GetCharHeight()) << "two lines";
}

// The layout's numbers are read whole in their fields: on a 4000 x 3000 picture the corners are
// four-digit numbers, and each of the twelve number fields has the room its text needs in the
// toolkit's own measure (its padding and border included), within the field's size.
TEST_F(MetricToolTest, EveryLayoutNumberIsShownWhole)
{
    LXImageMetric* tool = OpenTool("Target_W_LXC.tif", 4000, 3000, 8);
    ASSERT_NE(tool, nullptr);
    m_window->SetClientSize(1200, 400);
    wxLayoutAlgorithm layout;
    layout.LayoutFrame(m_window);
    ASSERT_TRUE(LXWaitUntilMapped(*m_window));
    std::vector<wxTextCtrl*> fields(std::begin(tool->m_cornerFields), std::end(tool->m_cornerFields));
    fields.insert(fields.end(), std::begin(tool->m_countFields), std::end(tool->m_countFields));
    int fourDigits = 0;
    for (wxTextCtrl* field : fields) {
        const wxString text = field->GetValue();
        SCOPED_TRACE(text);
        if (text.length() == 4)
            ++fourDigits;
        const wxSize needs = field->GetSizeFromTextSize(field->GetTextExtent(text).x);
        EXPECT_LE(needs.x, field->GetSize().x) << "the text is cut";
        EXPECT_LE(needs.y, field->GetSize().y) << "the border is cut";
    }
    EXPECT_EQ(fourDigits, 4) << "corners at 8 and 92 % of 4000 and 3000: 3680 and 2760 twice each";
    Photograph(m_window, "tools-measurement-four-digits");
}

// While they work, the progress boxes name each file: a name longer than the box's first
// message ("Progress") is shown whole, inside the box: the folder sampler's box and the box of
// the batch jobs (500 pixels wide, as the jobs ask).
TEST_F(MetricToolTest, ProgressBoxesShowEachFileNameWhole)
{
    const wxString name = "SIM0001_1_1_00033_L_001.dng";
    struct Case {
        const char* name;
        std::function<std::function<void()>()> open;  // shows the box with the name; gives its closer
    };
    const Case cases[] = {
        {"sampler",
         [&]() -> std::function<void()> {
             auto real = std::make_shared<RealProgressBoxes>();
             std::shared_ptr<LXSamplerProgress> box =
                 LXMakeSamplerProgress("Writing to output file", "Progress", 3, true, m_frame);
             box->Update(1, name);
             return [box, real]() mutable {
                 box.reset();
                 real.reset();
             };
         }},
        {"batch job",
         [&]() -> std::function<void()> {
             std::shared_ptr<LXDialogSink> sink = std::make_shared<LXDialogSink>(LXSetDialogSink({}));
             // The toolkit's own box, as the batch jobs make it.
             auto box = std::make_shared<LXProgress>("Changing selected files", "Progress", 3, m_frame,
                                                     kLXBatchProgressStyle);
             box->SetWidth(500);
             box->CentreOnScreen();
             box->Update(1, name);
             return [box, sink] {
                 box->Close();
                 LXSetDialogSink(*sink);
             };
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::function<void()> close = c.open();
        wxWindow* box = nullptr;
        wxStaticText* shown = ShownLabel(name, box);
        ASSERT_NE(shown, nullptr) << "the name is shown";
        ASSERT_TRUE(LXWaitUntilMapped(*box));
        const wxRect rect = shown->GetRect();
        EXPECT_GE(rect.width, shown->GetTextExtent(name).x) << "the whole name has its room";
        EXPECT_GE(rect.x, 0);
        EXPECT_LE(rect.GetRight(), box->GetClientSize().x) << "inside the box";
        const wxString shot = wxString("tools-progress-") + (c.name[0] == 's' ? "sampler" : "batch") + ".png";
        EXPECT_TRUE(LXPhotographWindow(*box, TempPath(shot), shot));
        close();
        Drain();
    }
}

// The measurement tool on the user's road: the Tools menu of the main window opens an L*a*b*
// picture for measurement, the layout is typed into the tool's fields with real keys, "Append
// date/time" and "Write to file" are clicked with the real pointer, and the progress box is
// closed with its own button. The measurement file written is judged against ImageMagick's
// reading of the picture, which ImageMagick wrote.
TEST_F(MetricToolTest, ALabPictureIsMeasuredFromTheToolsMenuToItsFile)
{
    LX_REQUIRE_TOOL("convert");
    LXApp& app = wxGetApp();
    const wxString folder = TempPath("charts");
    ASSERT_TRUE(wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    const wxString picture = folder + "/Plate_07_LXC.tif";
    ASSERT_NO_FATAL_FAILURE(WriteLabChart(picture, {"xc:cielab(70,20,-30)", "xc:cielab(40,-25,35)",
                                                    "xc:cielab(55,45,10)", "xc:cielab(85,-5,-5)"}));
    AddPicture("Plate_07.dng");
    LXImageMetric* tool = OpenFromToolsMenu(picture);
    ASSERT_NE(tool, nullptr);
    lxPictFrame* window = m_window;
    EXPECT_EQ(tool->m_settings.dngMode, 0);
    ASSERT_NO_FATAL_FAILURE(TypeChartLayout(tool));
    EXPECT_EQ(tool->m_cornerX[1], 300);
    EXPECT_EQ(tool->m_cornerY[2], 225);

    // Date and time off, so that the output is named by the picture alone.
    ASSERT_TRUE(tool->m_appendDate->IsChecked());
    ASSERT_TRUE(LXRealClick(*tool->m_appendDate));
    ASSERT_TRUE(LXPumpEventsUntil([&] { return tool->m_settings.appendDateTime == 0; }, 10000));

    Photograph(window, "tools-measurement-road");
    ProgressCloser closer;
    wxBitmapButton* write = tool->m_writeFile;
    ASSERT_TRUE(write->IsEnabled());
    ASSERT_TRUE(LXRealClick(*write));
    const wxString output = folder + "/Plate_07_Set 1.txt";
    ASSERT_TRUE(LXPumpEventsUntil([&] { return closer.Pressed(); }, 60000)) << "the progress box offers Close";
    EXPECT_TRUE(closer.LastMessage().StartsWith("Completed: ")) << closer.LastMessage();
    ASSERT_TRUE(ProgressBoxGone());
    EXPECT_FALSE(closer.Forced()) << "the real click on Close reached the box";
    ASSERT_TRUE(wxFileExists(output)) << output;

    std::string header;
    const std::vector<CgatsRow> rows = ReadCgats(output, header);
    EXPECT_NE(header.find("A1 centered on pixel at (X,Y) = (100,75)"), std::string::npos) << header;
    EXPECT_NE(header.find("Sample size = 20 X 20 pixels"), std::string::npos) << header;
    ASSERT_EQ(rows.size(), 4u);
    // From the start corner (upper left) a row runs down to the lower left corner and the rows
    // follow one another to the right: A1, A2, then B1, B2. Each sample reads its patch.
    const char* const names[4] = {"A1", "A2", "B1", "B2"};
    const wxPoint centres[4] = {{100, 75}, {100, 225}, {300, 75}, {300, 225}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(rows[static_cast<std::size_t>(i)].name, names[i]);
        LabValue reference;
        ASSERT_TRUE(ImageMagickLab(picture, centres[i].x - 10, centres[i].y - 10, 20, reference));
        const LabValue& got = rows[static_cast<std::size_t>(i)].lab;
        // ImageMagick maps the signed a* and b* bytes with up to one unit of its own rounding.
        EXPECT_NEAR(got.L, reference.L, 1.0);
        EXPECT_NEAR(got.a, reference.a, 1.5);
        EXPECT_NEAR(got.b, reference.b, 1.5);
    }
    EXPECT_EQ(app.m_measureSettings.appendDateTime, 0) << "Write to file keeps the tool's settings";
}

// A batch measurement from the Tools menu with no picture listed in the main window: the file
// chosen opens all the same. The folder holds Target_A_LXC.tif and Target_B_LXC.tif, whose names
// share their first part: each is measured into a file of its own, named by its name up to its
// last "_" (Target_A_Set 1.txt, Target_B_Set 1.txt), without a question about overwriting. The
// results shown at the end are the last file's lines whole, the degree sign of the observer's
// angle included.
TEST_F(MetricToolTest, ABatchOverPicturesSharingAPrefixMeasuresEachIntoItsOwnFile)
{
    LX_REQUIRE_TOOL("convert");
    LXApp& app = wxGetApp();
    app.CreatePictureList();
    ASSERT_EQ(app.PictureCount(), 0);
    const wxString folder = TempPath("targets");
    ASSERT_TRUE(wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    const wxString pictures[2] = {folder + "/Target_A_LXC.tif", folder + "/Target_B_LXC.tif"};
    ASSERT_NO_FATAL_FAILURE(WriteLabChart(pictures[0], {"xc:cielab(70,20,-30)", "xc:cielab(40,-25,35)",
                                                        "xc:cielab(55,45,10)", "xc:cielab(85,-5,-5)"}));
    ASSERT_NO_FATAL_FAILURE(WriteLabChart(pictures[1], {"xc:cielab(30,-10,20)", "xc:cielab(60,30,30)",
                                                        "xc:cielab(90,0,10)", "xc:cielab(20,5,-40)"}));
    LXImageMetric* tool = OpenFromToolsMenu(pictures[0]);
    ASSERT_NE(tool, nullptr);
    ASSERT_NO_FATAL_FAILURE(TypeChartLayout(tool));
    ASSERT_TRUE(LXRealClick(*tool->m_appendDate));
    ASSERT_TRUE(LXPumpEventsUntil([&] { return tool->m_settings.appendDateTime == 0; }, 10000));
    ASSERT_FALSE(tool->m_displayResults->IsChecked());
    ASSERT_TRUE(LXRealClick(*tool->m_displayResults));
    ASSERT_TRUE(LXPumpEventsUntil([&] { return tool->m_settings.displayResults != 0; }, 10000));

    // The results box: its lines read, then OK pressed with the real pointer.
    wxArrayString shown;
    bool resultsShown = false;
    wxTimer results;
    results.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* top : wxTopLevelWindows)
            if (auto* d = dynamic_cast<lxCheckDialog*>(top); d != nullptr && d->IsModal() && !resultsShown) {
                resultsShown = true;
                shown = d->m_listBox->GetStrings();
                EXPECT_TRUE(LXRealClick(*d->m_okButton));
            }
    });
    results.Start(50);
    ProgressCloser closer;
    ASSERT_TRUE(LXRealClick(*tool->m_batchFile));
    ASSERT_TRUE(LXPumpEventsUntil([&] { return closer.Pressed() && resultsShown; }, 120000));
    ASSERT_TRUE(ProgressBoxGone());
    results.Stop();
    for (const LXDialogRequest& r : m_dialogs.Requests())
        EXPECT_EQ(r.text.Find("Overwrite"), wxNOT_FOUND) << r.text;

    for (int i = 0; i < 2; ++i) {
        const wxString output = folder + (i == 0 ? "/Target_A_Set 1.txt" : "/Target_B_Set 1.txt");
        SCOPED_TRACE(output);
        ASSERT_TRUE(wxFileExists(output));
        std::string header;
        const std::vector<CgatsRow> rows = ReadCgats(output, header);
        ASSERT_EQ(rows.size(), 4u);
        LabValue reference;
        ASSERT_TRUE(ImageMagickLab(pictures[i], 90, 65, 20, reference));
        EXPECT_NEAR(rows[0].lab.L, reference.L, 1.0) << "the file measures its own picture";
    }
    bool angle = false;
    for (const wxString& line : shown)
        angle = angle || line.Contains(wxString::FromUTF8("ObserverAngle=2\xC2\xB0"));
    EXPECT_TRUE(angle) << "the observer's angle is shown with its degree sign";
}
