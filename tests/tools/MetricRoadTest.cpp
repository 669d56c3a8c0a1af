// The measurement tool on the user's road: the Tools menu of the main window opens an L*a*b*
// picture for measurement, the layout is typed into the tool's fields with real keys, "Append
// date/time" and "Write to file" are clicked with the real pointer, and the progress box is
// closed with its own button. The measurement file written is judged against ImageMagick's
// reading of the picture, which ImageMagick wrote.

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dir.h>
#include <wx/progdlg.h>
#include <wx/timer.h>

#include "common/LXRealMenu.h"
#include "common/LXTypeKeys.h"
#include "develop/LabSampler.h"
#include "tools/LXImageMetric.h"
#include "tools/ToolsTestSupport.h"
#include "viewer/lxPictFrame.h"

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

class MetricRoadTest : public LXToolsTest {
protected:
    void SetUp() override
    {
        LXToolsTest::SetUp();
        MakeMainWindowWithList();
        LXApp& app = wxGetApp();
        if (app.m_sampler == nullptr)
            app.m_sampler = std::make_unique<LabSampler>();
        m_savedSettings = app.m_measureSettings;
        // The preferences' defaults: date and time appended to the output name.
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

    LXmeasureSettings m_savedSettings{};
};

// Presses the Close button of the progress box the sampler leaves on the screen at its end, with
// the real pointer, as soon as it is offered.
class ProgressCloser : public wxEvtHandler {
public:
    ProgressCloser()
    {
        m_timer.SetOwner(this);
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Look(); });
        m_timer.Start(50);
    }
    bool Pressed() const { return m_pressed; }
    wxString LastMessage() const { return m_message; }

private:
    void Look()
    {
        if (m_pressed)
            return;
        for (wxWindow* top : wxTopLevelWindows) {
            auto* box = dynamic_cast<wxGenericProgressDialog*>(top);
            if (box == nullptr || !box->IsShown())
                continue;
            m_message = box->GetMessage();
            for (wxWindow* child : box->GetChildren()) {
                auto* button = dynamic_cast<wxButton*>(child);
                if (button != nullptr && button->IsShown() && button->IsEnabled() &&
                    button->GetLabel() == "Close" && LXRealClick(*button, 0)) {
                    m_pressed = true;
                    m_timer.Stop();
                    return;
                }
            }
        }
    }
    wxTimer m_timer;
    bool m_pressed = false;
    wxString m_message;
};

}  // namespace

TEST_F(MetricRoadTest, ALabPictureIsMeasuredFromTheToolsMenuToItsFile)
{
    LX_REQUIRE_TOOL("convert");
    LXApp& app = wxGetApp();
    // Four patches of 200 x 150 pixels: upper left, upper right, lower left, lower right.
    const wxString folder = TempPath("charts");
    ASSERT_TRUE(wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    const wxString picture = folder + "/Plate_07_LXC.tif";
    ASSERT_EQ(LXRunTool({"convert", "(", "-size", "200x150", "xc:cielab(70,20,-30)", "xc:cielab(40,-25,35)",
                         "+append", ")", "(", "-size", "200x150", "xc:cielab(55,45,10)", "xc:cielab(85,-5,-5)",
                         "+append", ")", "-append", "-colorspace", "Lab", "-depth", "8", "-compress", "none",
                         picture.utf8_string()})
                  .exitCode,
              0);
    AddPicture("Plate_07.dng");  // picture windows open while pictures are listed

    // Tools > "Open L*A*B file for Measurement"; the file chooser answers with the picture.
    LXDialogAnswer chosen;
    chosen.accepted = true;
    chosen.path = picture;
    m_dialogs.QueueAnswer(chosen);
    ASSERT_TRUE(LXPickMenuBarItem(*m_frame, {"Tools", "Open L*A*B file for Measurement"}));
    ASSERT_TRUE(LXPumpEventsUntil(
        [&] {
            LXpictureWindowEntry* e = app.PictureWindowCount() == 1 ? app.GetPictureWindowEntry(0) : nullptr;
            auto* w = e != nullptr ? static_cast<lxPictFrame*>(e->m_window) : nullptr;
            return w != nullptr && w->m_toolPane != nullptr && w->m_toolPane->m_metric != nullptr;
        },
        60000))
        << "a picture window with the measurement tool opens";
    auto* window = static_cast<lxPictFrame*>(app.GetPictureWindowEntry(0)->m_window);
    LXImageMetric* tool = window->m_toolPane->m_metric;
    ASSERT_TRUE(LXWaitUntilMapped(*window));
    EXPECT_EQ(tool->m_settings.dngMode, 0);

    // The layout typed in, each field closed with Enter: the sample centres of a 2 x 2 grid at
    // the patches' centres, boxes of 20 x 20 pixels.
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
    ASSERT_TRUE(LXPumpEventsUntil(
        [&] {
            for (wxWindow* top : wxTopLevelWindows)
                if (dynamic_cast<wxGenericProgressDialog*>(top) != nullptr && top->IsShown())
                    return false;
            return true;
        },
        60000))
        << "Close closes the progress box";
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
