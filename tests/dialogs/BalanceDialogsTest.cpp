// "Balance Options" and "White Balance": the value fields' reading, the level label, what opening
// shows, what OK, Cancel and Escape store, the band list from band pictures written as TIFF files,
// Perform and its checks, and the road from a click on a monochrome picture to the balance runs.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include <wx/checklst.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "engine/app/LXApp.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/LXCaptureSession.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXTiffStripWriter.h"
#include "frame/FrameTestSupport.h"
#include "ui/frame/lxBalanceDialogs.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXZpdevSim.h"
#include "processing/DevelopFixtures.h"
#include "ground/records/LXPaths.h"
#include "settings/DialogTestSupport.h"

namespace {

// The six balance settings and the white-balance choice as they lie in the preferences block.
std::string StoredBytes()
{
    // Gathers the settings into one string so that a test can tell with a single comparison
    // whether something was stored. The 22 bytes from 54462 on are two 16-bit values, two doubles
    // and one more 16-bit value: 2 + 2 + 8 + 8 + 2. Each append is given its length, so zero bytes
    // are kept.
    const lxStatePrefs& prefs = wxGetApp().StatePrefs();
    const auto* b = reinterpret_cast<const char*>(&prefs);
    std::string out(b + 34, 1);
    out.append(b + 54462, 22);
    out.append(b + 28395, sizeof(LXcalibrateSettings));
    return out;
}

// Copies the bytes out because the values are not aligned in the block: a double lies at 54466,
// which is not a multiple of 8. T must be a plain type of exactly the stored size.
template <class T>
T ValueAt(std::size_t offset)
{
    T v;
    std::memcpy(&v, reinterpret_cast<const char*>(&wxGetApp().StatePrefs()) + offset, sizeof v);
    return v;
}

// Changes the text, which marks the field as edited, and then hands it a made-up Enter event. The
// event goes straight to the field's handlers, so neither the focus nor a real key press is
// needed.
void Enter(wxTextCtrl* field, const wxString& text)
{
    field->SetValue(text);
    wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
    enter.SetEventObject(field);
    enter.SetString(text);
    field->ProcessWindowEvent(enter);
}

// Moving a wxSlider from code sends no scroll event, so the position is set first and the event
// follows by hand. The type decides whether the dialog sees a drag still going on or one that has
// finished.
void Scroll(wxSlider* slider, wxEventType type, int position)
{
    slider->SetValue(position);
    wxScrollEvent e(type, slider->GetId(), position, wxHORIZONTAL);
    e.SetEventObject(slider);
    slider->ProcessWindowEvent(e);
}

// Pictures are taken only when LORVEX_KEEP_TEST_FILES is set and the import tool is present;
// otherwise this does nothing and the test runs as usual.
void Shoot(wxDialog& d, const wxString& folder, const wxString& name)
{
    if (std::getenv("LORVEX_KEEP_TEST_FILES") != nullptr && LXHaveTool("import"))
        ShootDialog(d, folder, name);
}

}  // namespace

class BalanceDialogsTest : public LXFrameTest {
protected:
    // Gives the stored settings known values, since the application object is shared by the tests,
    // and moves the colour calibration folder below the test's own home. The recorder is installed
    // last and catches the messages and folder choices the dialogs would otherwise show.
    void SetUp() override
    {
        LXFrameTest::SetUp();
        LXApp& app = wxGetApp();
        wxString err;
        app.LoadBitmaps(err);
        m_savedCal = app.m_colorCalFolder;
        app.m_colorCalFolder = m_home + "/ZP Color Calibration Files/";
        app.logData = 0;
        app.balanceKind = 0;
        app.balanceAdjust = 0;
        app.balancePower = 100.0;
        app.balanceDuration = 1.0;
        app.balanceLightLevel = 100;
        // Clears the whole record at once: band flags, folder, file name and prefix. Tests that
        // need a stored choice write it after this.
        std::memset(static_cast<void*>(&app.m_calibrateSettings), 0, sizeof app.m_calibrateSettings);
        app.CreatePictureList();
        m_dialogs.Install();
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse, with the base class last, as the picture list and the folder
        // setting were added on top of it.
        m_dialogs.Uninstall();
        LXApp& app = wxGetApp();
        app.DestroyPictureList();
        app.m_colorCalFolder = m_savedCal;
        LXFrameTest::TearDown();
    }

    // Each message becomes "caption: text". Folder choices are left out, so counting the result
    // counts just what the user was told.
    std::vector<wxString> Messages() const
    {
        std::vector<wxString> out;
        for (const LXDialogRequest& r : m_dialogs.Requests())
            if (r.kind == LXDialogKind::Message)
                out.push_back(r.caption + ": " + r.text);
        return out;
    }

    // A grey band picture written as a TIFF file and opened: its header read from the file.
    void OpenBandPicture(const wxString& name, const char* lighting)
    {
        LXheader h;
        h.Init(8, 6);
        h.m_kind = 1;
        h.m_samplesPerPixel = 1;
        h.m_bitsPerPixel = 8;
        h.m_bytesPerSample = 1;
        std::strncpy(h.m_exif.m_exifSpectralLighting, lighting, sizeof h.m_exif.m_exifSpectralLighting - 1);
        // One grey byte for each pixel of the 8 x 6 picture, 48 in all, matching the one sample of
        // 8 bits set in the header.
        std::vector<std::uint8_t> grey(8 * 6, 120);
        const wxString path = m_root + "/" + name;
        LXtiffFile file;
        ASSERT_EQ(WriteTiffHeader(file, path, h, "", nullptr), LXFE_OK);
        ASSERT_EQ(WriteTiffBuffer(file, path, grey.data(), static_cast<std::int64_t>(grey.size()), 1, false, false),
                  LXFE_OK);
        LXpicture picture;
        ASSERT_TRUE(LXNamePicture(picture, path));
        // The header comes back from the file and not from h, so the lighting text seen by the
        // dialog has been through the writing and reading of the TIFF. A failed step leaves this
        // helper before the picture joins the list.
        ASSERT_EQ(ReadHeaderOnly(&picture, &picture.m_header), LXFE_OK) << path;
        wxGetApp().AppendPicture(picture, 0);
    }

    // The folder the White Balance dialog proposes when band pictures are open. It depends on the
    // calibration folder replaced in SetUp.
    wxString WhiteFolder() const { return wxGetApp().m_colorCalFolder + "ZP White Balance/"; }

    LXDialogRecorder m_dialogs;

private:
    wxString m_savedCal;
};

// ---------------------------------------------------------------------------------------------
// Balance Options

TEST_F(BalanceDialogsTest, ValueFieldsReadNumbersAndFractions)
{
    struct Case {
        const char* typed;
        bool power;         // the power field (10-100), else the duration field (0.01-100)
        const char* shown;  // after Enter; null: the field keeps its text and the user is told
    } cases[] = {
        {"5", true, " 10.000"},       {"250", true, "100.000"},    {"1/4", false, "  0.250"},
        {"3/4", false, "  0.750"},    {"-1/4", false, "  0.010"},  {"12abc", true, " 12.000"},
        {"1/4x", false, "  0.250"},   {"1/0", false, nullptr},     {"", true, nullptr},
        {"abc", false, nullptr},      {"/4", false, nullptr},
    };
    lxBalanceDialog d(nullptr, 0);
    ASSERT_TRUE(d.Init());
    RunModal(d, [&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            m_dialogs.Clear();
            wxTextCtrl* field = c.power ? d.PowerField() : d.DurationField();
            // The dialog stays the same for all cases, so a refused entry must bring back what the
            // case before it left in that field. "1/0" returns to the "  0.250" read from "1/4x",
            // and the empty text to the " 12.000" read from "12abc".
            const wxString before = field->GetValue();
            field->SetValue(c.typed);
            // SetValue sends a text event just as typing does, and that is what turns the field to
            // the warning colour. Enter turns it back, whether the text was accepted or refused.
            EXPECT_EQ(field->GetForegroundColour(), wxGetApp().m_warningColour) << "typing marks the field";
            wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
            enter.SetEventObject(field);
            field->ProcessWindowEvent(enter);
            EXPECT_EQ(field->GetValue(), c.shown != nullptr ? wxString(c.shown) : before);
            EXPECT_EQ(field->GetForegroundColour(), wxGetApp().m_textColour);
            // One message for a refused entry and none for a good one; clearing the recorder at
            // the start of each case is what makes the count hold.
            EXPECT_EQ(Messages().size(), c.shown != nullptr ? 0u : 1u);
            EXPECT_TRUE(d.IsModal()) << "Enter only reads the field";
        }
        Press(d.FindWindow(wxID_CANCEL));
    });
    EXPECT_EQ(LXField(wxGetApp().balancePower), 100.0) << "Enter stores nothing";
}

// The label has two forms. Opening writes the percentage, padded to three characters, followed by
// "full scale light level"; a finished move of the slider writes it again without the last two
// words.
TEST_F(BalanceDialogsTest, TheLevelLabel)
{
    struct Case {
        int stored;
        const char* label;
    } cases[] = {{100, "100% full scale light level"}, {5, "  5% full scale light level"}, {50, " 50% full scale light level"}};
    for (const Case& c : cases) {
        wxGetApp().balanceLightLevel = static_cast<std::int16_t>(c.stored);
        // A new dialog for each value, as the label and the slider take the stored level when the
        // dialog is set up.
        lxBalanceDialog d(nullptr, 0);
        ASSERT_TRUE(d.Init());
        EXPECT_EQ(d.LevelLabel()->GetLabel(), c.label);
        EXPECT_EQ(d.LevelSlider()->GetValue(), c.stored);
        // Dragging changes nothing until the thumb is let go.
        Scroll(d.LevelSlider(), wxEVT_SCROLL_THUMBTRACK, 42);
        EXPECT_EQ(d.LevelLabel()->GetLabel(), c.label);
        Scroll(d.LevelSlider(), wxEVT_SCROLL_CHANGED, 42);
        EXPECT_EQ(d.LevelLabel()->GetLabel(), " 42% full scale");
    }
}

TEST_F(BalanceDialogsTest, OpeningProposesALightBalanceAndShowsTheStoredOptions)
{
    LXApp& app = wxGetApp();
    struct Case {
        const char* name;
        int kind, adjust, logData;
        // Passed as the dialog's second argument. With 0 the dialog opens on Light Balance
        // whatever kind is stored; with 1 it shows the stored kind, here 0, which is White
        // Balance.
        std::uint8_t flag;
        bool light;        // Light Balance selected
        int adjustShown;   // the adjustment radio selected
    } cases[] = {
        {"a stored white balance from the sample", 0, 1, 1, 0, true, 1},
        {"a stored light balance", 1, 2, 0, 0, true, 2},
        {"another flag shows the stored kind", 0, 0, 0, 1, false, 0},
        {"adjustment 3 shows Auto Adjust", 1, 3, 0, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.balanceKind = static_cast<std::int16_t>(c.kind);
        app.balanceAdjust = static_cast<std::int16_t>(c.adjust);
        app.logData = static_cast<std::uint8_t>(c.logData);
        // Taken before the dialog is built, so a value written by the constructor or by Init would
        // be noticed too.
        const std::string before = StoredBytes();
        lxBalanceDialog d(nullptr, c.flag);
        ASSERT_TRUE(d.Init());
        EXPECT_EQ(d.LightRadio()->GetValue(), c.light);
        // Power and level belong to the light balance, so they can be used just when that one is
        // selected.
        EXPECT_EQ(d.PowerField()->IsEnabled(), c.light);
        EXPECT_EQ(d.LevelSlider()->IsEnabled(), c.light);
        EXPECT_TRUE(d.AdjustRadio(c.adjustShown)->GetValue());
        EXPECT_EQ(d.LogBox()->GetValue(), c.logData == 1) << "the stored switch is shown";
        // The fields open with two decimals, while Enter rewrites them with three; both forms fill
        // seven characters.
        EXPECT_EQ(d.PowerField()->GetValue(), " 100.00");
        EXPECT_EQ(d.DurationField()->GetValue(), "   1.00");
        EXPECT_EQ(d.PowerField()->GetForegroundColour(), app.m_textColour);
        EXPECT_EQ(StoredBytes(), before) << "opening stores nothing";
    }
}

TEST_F(BalanceDialogsTest, OkStoresTheSixSettingsAtTheirOffsets)
{
    LXApp& app = wxGetApp();
    // An adjustment without a radio button of its own. Choosing button 1 below must replace it.
    app.balanceAdjust = 3;
    lxBalanceDialog d(nullptr, 0);
    ASSERT_TRUE(d.Init());
    const int end = RunModal(d, [&] {
        Select(d.AdjustRadio(1));
        Scroll(d.LevelSlider(), wxEVT_SCROLL_CHANGED, 75);
        Enter(d.PowerField(), "3/4");     // 0.75 is below the power's 10
        d.DurationField()->SetValue("250");  // typed without Enter: OK reads it as Enter does
        d.LogBox()->SetValue(true);
        Press(d.FindWindow(wxID_OK));
    });
    EXPECT_EQ(end, wxID_OK);
    // Checks by offset, so a change to the layout of the preferences block fails here even if the
    // dialog still works. The kind at 54462 is 1 because the dialog opened on Light Balance and
    // nobody changed that.
    EXPECT_EQ(ValueAt<std::uint8_t>(34), 1);
    EXPECT_EQ(ValueAt<std::int16_t>(54462), 1);
    EXPECT_EQ(ValueAt<std::int16_t>(54464), 1);
    // The 3/4 read as 0.75 was raised to the lower limit of 10; the 250 in the duration field was
    // brought down to its limit of 100.
    EXPECT_EQ(ValueAt<double>(54466), 10.0);
    EXPECT_EQ(ValueAt<double>(54474), 100.0);
    EXPECT_EQ(ValueAt<std::int16_t>(54482), 75);

    // White Balance chosen, every other field as it was: kind 0, adjust 3 becomes Auto Adjust, a
    // value not shown exactly by two decimals kept.
    app.balanceAdjust = 3;
    // The field shows two decimals and cannot show 0.125 in full. If OK read the untouched field
    // back, the stored value would change through rounding, so the exact value must survive.
    app.balanceDuration = 0.125;
    lxBalanceDialog again(nullptr, 0);
    ASSERT_TRUE(again.Init());
    EXPECT_EQ(RunModal(again, [&] {
        Select(again.WhiteRadio());
        // Choosing White Balance disables the light balance's fields and the third adjustment
        // button at once, before OK is pressed.
        EXPECT_FALSE(again.LevelSlider()->IsEnabled());
        EXPECT_FALSE(again.DurationField()->IsEnabled());
        EXPECT_FALSE(again.AdjustRadio(2)->IsEnabled());
        Press(again.FindWindow(wxID_OK));
    }),
              wxID_OK);
    EXPECT_EQ(LXField(app.balanceKind), 0);
    EXPECT_EQ(LXField(app.balanceAdjust), 0);
    EXPECT_EQ(LXField(app.balanceDuration), 0.125);
    // Still the 10 stored by the first dialog, although the power field was disabled when this one
    // was closed with OK.
    EXPECT_EQ(LXField(app.balancePower), 10.0);
}

TEST_F(BalanceDialogsTest, BadInputAtOkKeepsTheDialogOpenAndStoresNothing)
{
    const std::string before = StoredBytes();
    lxBalanceDialog d(nullptr, 0);
    ASSERT_TRUE(d.Init());
    bool open = false;
    RunModal(d, [&] {
        d.PowerField()->SetValue("x");
        Press(d.FindWindow(wxID_OK));
        // Noted while the dialog runs, because after RunModal it has been closed by Cancel in
        // either case. OK with unreadable text must give one message, put the last good value back
        // and leave the dialog up.
        open = d.IsModal();
        EXPECT_EQ(d.PowerField()->GetValue(), " 100.00") << "the last accepted value";
        Press(d.FindWindow(wxID_CANCEL));
    });
    EXPECT_TRUE(open);
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_EQ(StoredBytes(), before);
}

TEST_F(BalanceDialogsTest, CancelAndEscapeStoreNothing)
{
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        const std::string before = StoredBytes();
        lxBalanceDialog d(nullptr, 0);
        ASSERT_TRUE(d.Init());
        const int end = RunModal(d, [&] {
            Select(d.AdjustRadio(2));
            d.LogBox()->SetValue(true);
            // Read by Enter and so accepted by the field, which makes this the harder case: a
            // value the dialog has already taken must still be dropped.
            Enter(d.PowerField(), "50");
            if (escape) {
                d.Raise();
                // Puts the focus on a button, so the key is not typed into a text field. The key
                // is simulated through the system and arrives later, hence the wait below for the
                // dialog to close.
                d.FindWindow(wxID_CANCEL)->SetFocus();
                wxUIActionSimulator sim;
                sim.Char(WXK_ESCAPE);
                LXPumpEventsUntil([&] { return !d.IsModal(); }, 3000);
            } else {
                Press(d.FindWindow(wxID_CANCEL));
            }
        });
        EXPECT_EQ(end, wxID_CANCEL);
        EXPECT_EQ(StoredBytes(), before);
    }
}

TEST_F(BalanceDialogsTest, OnlyThreeCharactersCanBeTyped)
{
    lxBalanceDialog d(nullptr, 0);
    ASSERT_TRUE(d.Init());
    wxString typed;
    RunModal(d, [&] {
        d.Raise();
        d.PowerField()->SetFocus();
        // The whole text is selected so that the first key replaces it; otherwise the digits would
        // be added to the seven characters already shown.
        d.PowerField()->SelectAll();
        wxUIActionSimulator sim;
        sim.Text("12345");
        LXPumpEventsUntil([&] { return d.PowerField()->GetValue().length() >= 3; }, 3000);
        // Gives keys still on their way time to arrive, so that a fourth or fifth character would
        // be seen if the field let it in.
        for (int i = 0; i < 10; ++i)
            wxTheApp->Yield(true);
        typed = d.PowerField()->GetValue();
        Shoot(d, m_root, "balance-options-light-typed");
        Select(d.WhiteRadio());
        Shoot(d, m_root, "balance-options-white");
        Press(d.FindWindow(wxID_CANCEL));
    });
    EXPECT_EQ(typed, "123");
}

// ---------------------------------------------------------------------------------------------
// White Balance

TEST_F(BalanceDialogsTest, BandLinesFromTheOpenBandPictures)
{
    // Opened out of order on purpose. The number after the underscore decides the line, gaps are
    // filled with the bare number, and a name without such a number is left out: bands 2, 1 and 5
    // give five lines with placeholders for 3 and 4.
    OpenBandPicture("Leaf_02.tif", "LED 2 (450 nm) 40%");
    OpenBandPicture("Leaf_01.tif", "no bracket");
    OpenBandPicture("Leaf_05.tif", "");
    OpenBandPicture("Notes.tif", "x");
    lxWhiteDialog d(nullptr);
    ASSERT_TRUE(d.Init());
    // The lighting text is cut after its closing bracket, so "LED 2 (450 nm) 40%" loses the
    // percentage. Text without one gets a bracket added, and an empty text becomes the bracket
    // alone.
    const std::vector<wxString> expected = {
        "001       Leaf_01.tif        no bracket)",
        "002       Leaf_02.tif        LED 2 (450 nm)",
        "   3",
        "   4",
        "005       Leaf_05.tif        )",
    };
    ASSERT_EQ(d.BandList()->GetCount(), expected.size());
    for (unsigned i = 0; i < expected.size(); ++i)
        EXPECT_EQ(d.BandList()->GetString(i), expected[i]) << i;
    EXPECT_EQ(d.Prefix(), "Leaf");
    EXPECT_EQ(d.FolderField()->GetValue(), WhiteFolder());
    EXPECT_TRUE(wxDirExists(WhiteFolder())) << "the proposed folder is made at once";
    // The common prefix followed by W, with no band numbers because nothing is ticked.
    EXPECT_EQ(d.FileField()->GetValue(), "LeafW.txt");
}

TEST_F(BalanceDialogsTest, PerformStoresTheTickedBands)
{
    LXApp& app = wxGetApp();
    // Flags are indexed by band number minus one. Band 10 lies above the highest open band, 5, so
    // the dialog has no line for it and has to leave its flag alone.
    app.m_calibrateSettings.bandSelection[9] = 1;  // band 10: not open, kept
    app.m_calibrateSettings.bandSelection[3] = 1;  // band 4: shown ticked
    for (const char* name : {"Leaf_02.tif", "Leaf_01.tif", "Leaf_05.tif", "Notes.tif"})
        OpenBandPicture(name, "LED");
    lxWhiteDialog d(nullptr);
    ASSERT_TRUE(d.Init());
    // Ticking a line from code sends no event, and the dialog makes up the file name in answer to
    // that event, so it is sent by hand.
    const auto tick = [&](unsigned line, bool on) {
        d.BandList()->Check(line, on);
        wxCommandEvent e(wxEVT_CHECKLISTBOX, lxWhiteDialog::kBandListId);
        e.SetEventObject(d.BandList());
        e.SetInt(static_cast<int>(line));
        d.BandList()->ProcessWindowEvent(e);
    };
    wxString fileShown;
    const int end = RunModal(d, [&] {
        EXPECT_TRUE(d.BandList()->IsChecked(3));
        // Both fields are typed in before the ticks. The ticks replace the file name with a
        // proposed one but leave the folder as typed.
        d.FileField()->SetValue("typed by hand.txt");
        d.FolderField()->SetValue(m_root + "/typed folder");
        tick(3, false);
        tick(0, true);
        tick(1, true);
        tick(4, true);
        fileShown = d.FileField()->GetValue();
        Shoot(d, m_root, "white-balance-bands");
        Press(d.FindWindow(wxID_OK));
    });
    EXPECT_EQ(end, wxID_OK);
    EXPECT_EQ(fileShown, "LeafW-01-02-05.txt");
    const LXcalibrateSettings& s = app.m_calibrateSettings;
    // The flags expected for bands 1 to 5. The zero for band 4 shows that unticking a line clears
    // a stored flag.
    const std::int16_t first[] = {1, 1, 0, 0, 1};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(LXField(s.bandSelection[k]), first[k]) << k;
    EXPECT_EQ(LXField(s.bandSelection[9]), 1) << "a band above the open ones keeps its flag";
    EXPECT_STREQ(s.whiteBalanceFile, "LeafW-01-02-05.txt");
    EXPECT_EQ(LXLoadNarrow(s.whiteBalanceFolder), m_root + "/typed folder");
    EXPECT_STREQ(s.bandNamePrefix, "Leaf");
}

TEST_F(BalanceDialogsTest, PerformRefusesWhatItCannotStore)
{
    for (const char* name : {"Leaf_01.tif", "Leaf_03.tif"})
        OpenBandPicture(name, "LED");
    struct Case {
        const char* name;
        std::function<void(lxWhiteDialog&)> act;
        int end;
        const char* message;  // the start of the one message
    } cases[] = {
        {"a ticked placeholder", [](lxWhiteDialog& d) { d.BandList()->Check(1, true); }, wxID_CANCEL,
         "Balance Cancelled: Checked file incorrect: "},
        {"a folder over 767 bytes",
         [](lxWhiteDialog& d) { d.FolderField()->SetValue("/" + wxString(767, 'f')); }, kStillOpen,
         "White Balance: The white balance folder is longer than 767 bytes"},
        {"a file name over 255 bytes",
         [](lxWhiteDialog& d) { d.FileField()->SetValue(wxString(256, 'n')); }, kStillOpen,
         "White Balance: The white balance file name is longer than 255 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_dialogs.Clear();
        const std::string before = StoredBytes();
        lxWhiteDialog d(nullptr);
        ASSERT_TRUE(d.Init());
        const int end = RunModal(d, [&] {
            // A good band is ticked in each case, so the refusal can be put down to the one thing
            // the case adds.
            d.BandList()->Check(0, true);
            c.act(d);
            Press(d.FindWindow(wxID_OK));
        });
        EXPECT_EQ(end, c.end);
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_TRUE(Messages()[0].StartsWith(c.message)) << Messages()[0];
        // A refusal must leave no part of the choice behind, not even the band that was ticked
        // correctly.
        EXPECT_EQ(StoredBytes(), before);
    }
    // A folder of exactly 767 bytes is stored whole.
    lxWhiteDialog d(nullptr);
    ASSERT_TRUE(d.Init());
    // A slash and 766 letters, which is the limit itself. No band is ticked this time, and OK goes
    // through all the same.
    const wxString longest = "/" + wxString(766, 'f');
    EXPECT_EQ(RunModal(d, [&] {
        d.FolderField()->SetValue(longest);
        Press(d.FindWindow(wxID_OK));
    }),
              wxID_OK);
    EXPECT_EQ(LXLoadNarrow(wxGetApp().m_calibrateSettings.whiteBalanceFolder), longest);
}

TEST_F(BalanceDialogsTest, NoBandPictureShowsTheStoredChoice)
{
    LXApp& app = wxGetApp();
    // None of these gives a band: 0 and 65 are not accepted as band numbers, x is not a number,
    // and the last name has no underscore.
    for (const char* name : {"Leaf_00.tif", "Leaf_65.tif", "Leaf_x.tif", "Plain.tif"})
        OpenBandPicture(name, "LED");
    LXStoreNarrow(app.m_calibrateSettings.whiteBalanceFolder, m_root + "/whites/");
    LXStoreNarrow(app.m_calibrateSettings.whiteBalanceFile, "Old.txt");
    LXStoreNarrow(app.m_calibrateSettings.bandNamePrefix, "Old");
    app.m_calibrateSettings.bandSelection[0] = 1;
    lxWhiteDialog d(nullptr);
    ASSERT_TRUE(d.Init());
    EXPECT_EQ(d.BandList()->GetCount(), 0u);
    EXPECT_EQ(d.MaxBand(), 0);
    EXPECT_EQ(d.FolderField()->GetValue(), m_root + "/whites/");
    EXPECT_EQ(d.FileField()->GetValue(), "Old.txt");
    EXPECT_EQ(RunModal(d, [&] { Press(d.FindWindow(wxID_OK)); }), wxID_OK);
    // With no band picture there is no prefix, so OK clears the stored one. The stored flags,
    // folder and file name were shown or kept and stay as they are.
    EXPECT_STREQ(app.m_calibrateSettings.bandNamePrefix, "");
    EXPECT_EQ(LXField(app.m_calibrateSettings.bandSelection[0]), 1);
    EXPECT_STREQ(app.m_calibrateSettings.whiteBalanceFile, "Old.txt");
}

TEST_F(BalanceDialogsTest, TheFolderChooser)
{
    OpenBandPicture("Leaf_01.tif", "LED");
    lxWhiteDialog d(nullptr);
    ASSERT_TRUE(d.Init());
    LXDialogAnswer chosen;
    chosen.accepted = true;
    chosen.path = m_root + "/picked";
    // Answers are used in the order they are queued. The first, left at its defaults, counts as a
    // cancelled choice; the second picks a folder.
    m_dialogs.QueueAnswer(LXDialogAnswer{});
    m_dialogs.QueueAnswer(chosen);
    std::vector<wxString> shown;
    RunModal(d, [&] {
        Press(d.FolderButton());
        shown.push_back(d.FolderField()->GetValue());
        Press(d.FolderButton());
        shown.push_back(d.FolderField()->GetValue());
        Press(d.FindWindow(wxID_CANCEL));
    });
    EXPECT_EQ(shown, (std::vector<wxString>{WhiteFolder(), m_root + "/picked"}));
    ASSERT_EQ(m_dialogs.Requests().size(), 2u);
    EXPECT_EQ(m_dialogs.Requests()[0].kind, LXDialogKind::Folder);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "Select Folder");
    EXPECT_EQ(m_dialogs.Requests()[0].defaultPath, WhiteFolder());
    // The second chooser opens on the proposed folder again, since the first one was cancelled and
    // the field had not changed.
    EXPECT_EQ(m_dialogs.Requests()[1].defaultPath, WhiteFolder()) << "a cancelled choice changes nothing";
}

// ---------------------------------------------------------------------------------------------
// From the click to the balance runs

namespace {

// Acts on the next modal dialog of kind T once it is shown, looking for it every 20 ms for ten
// seconds. A timer, not a queued call, so that the looking never keeps a modal loop from ending.
template <class T>
class ModalWatcher : public wxTimer {
public:
    explicit ModalWatcher(std::function<void(T&)> act) : m_act(std::move(act)) { Start(20); }
    void Notify() override
    {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<T*>(w); d != nullptr && d->IsModal()) {
                // Stopped before acting, because the action may press a button that opens another
                // modal dialog, whose event loop would let this timer fire again.
                Stop();
                m_act(*d);
                // Leaves the loop at once: the action may have closed or opened windows, so the
                // list being walked can have changed.
                return;
            }
        // Gives up after 500 looks of 20 ms, which is the ten seconds. A dialog that never comes
        // then shows in the test's own checks.
        if (++m_looks > 500)
            Stop();
    }

private:
    std::function<void(T&)> m_act;
    int m_looks = 0;
};

}  // namespace

TEST_F(BalanceDialogsTest, AClickOnAMonochromePictureLeadsToTheChosenRun)
{
    LXApp& app = wxGetApp();
    MakeFrame(true);
    app.m_frame = m_frame;
    // These two take places 0 and 1 in the picture list, so the capture that follows becomes the
    // third, at index 2.
    OpenBandPicture("Leaf_01.tif", "LED 1 (400 nm)");
    OpenBandPicture("Leaf_02.tif", "LED 2 (450 nm)");

    // The picture clicked on: a grey (GRY) capture of the simulated camera back, received and
    // saved by the main window.
    const lxStatePrefs prefs = static_cast<lxStatePrefs&>(app);
    app.m_dataFolder = m_root + "/ZP Data Files/";
    ASSERT_TRUE(MakeDirectories(app.m_dataFolder));
    app.CreateCaptureList();
    app.m_cameraRoute = LXcameraRoute{};
    // The next settings switch off the dark frames, clamping, calibration, shutter, triggers and
    // multi-shot modes, which leaves a plain single capture. Those held in the preferences return
    // with the copy written back at the end.
    app.dynamicDark = 0;
    app.clampOnCapture = 0;
    app.autoDark = 0;
    app.m_calibrationCapture = 0;
    app.m_shutterCom = -1;
    app.m_triggerCount = 0;
    app.m_useNShotTable = 0;
    LXSession().runState.tripleShot = 0;
    app.m_fileSettings = LXfileSettings{};
    app.m_fileSettings.digitCount = 3;
    app.m_fileSettings.suffixNumber = 1;
    LXStoreNarrow(app.m_fileSettings.captureBase, m_root + "/shoot/");
    app.m_lastFileSettings = app.m_fileSettings;
    LXSetDeviceClockSpeed(50);
    LXZpSimReset();
    ASSERT_GE(LXZpSimAttach("R8068", "SIM0001"), 0);
    ASSERT_EQ(zpOpenCamera(), 0);
    zpParamCamera();
    ASSERT_NE(zpCurrentParams(), nullptr);
    // Has to be set before the capture is queued, as the picture takes its parameters from here.
    // The check on the captured header confirms that the grey setting arrived.
    zpCurrentParams()->siDevelopMono = 1;
    m_frame->StartSavingThread();
    m_frame->QueueCapture(true);
    // Waits for both the picture and the end of its saving job, which runs on the thread started
    // just before. The thread and the simulated camera are shut down only after the file is there.
    ASSERT_TRUE(LXPumpEventsUntil([&] { return app.PictureCount() == 3 && app.SavingJobCount() == 0; }, 60000));
    const LXpicture& captured = *app.GetPicture(2);
    ASSERT_TRUE(LXPumpEventsUntil([&] { return wxFileExists(LXLoadNarrow(captured.m_path)); }, 60000));
    m_frame->StopSavingThread();
    zpCloseFirewire();
    LXZpSimReset();
    LXSetDeviceClockSpeed(1);
    // Stops the test before the parameters are read through this pointer.
    ASSERT_NE(LXField(captured.m_header.m_params), nullptr);
    EXPECT_EQ(captured.m_header.m_params->siDevelopMono, 1);
    EXPECT_EQ(captured.m_header.m_params->tripleShot, 0);
    app.m_currentPicture = 2;
    // Drops what the capture may have reported, so that it is not mistaken for a message of a
    // balance run.
    m_dialogs.Clear();
    // An active N-shot table without panels: the light balance, once reached, says so.
    const std::int16_t wasCurrent = app.m_nshotTables[0].isCurrent;
    app.m_nshotTables[0].isCurrent = 1;
    app.m_panelCount = 0;
    struct Case {
        const char* name;
        bool balanceOk, light, whiteOk;
        const char* run;  // the caption of the last message of the run reached, or null
    } cases[] = {
        {"light balance", true, true, false, "Light Balance"},
        // The band picture cannot be sampled: the whitening run ends saying it wrote nothing.
        {"white balance performed", true, false, true, "Creating whitening file"},
        {"white balance cancelled", true, false, false, nullptr},
        {"balance options cancelled", false, true, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_dialogs.Clear();
        // Set anew for each case because the command ends the pick mode, as the last check of the
        // loop shows. Elements 2 and 3 hold the point picked.
        app.m_balancePick = 1;
        app.m_balancePoint[2] = 321;
        app.m_balancePoint[3] = 123;
        bool whiteShown = false;
        // Owns the timers of this case. The first one's action adds a second while it is still
        // running; the vector may then move its pointers, but the timer objects themselves stay
        // where they are.
        std::vector<std::unique_ptr<wxTimer>> watchers;
        watchers.push_back(std::make_unique<ModalWatcher<lxBalanceDialog>>([&](lxBalanceDialog& d) {
            Select(c.light ? d.LightRadio() : d.WhiteRadio());
            // The watcher for the second dialog is started before OK is pressed on the first, so
            // it is already looking when White Balance opens. If the first dialog is cancelled, no
            // White Balance dialog may appear.
            if (!c.light)
                watchers.push_back(std::make_unique<ModalWatcher<lxWhiteDialog>>([&](lxWhiteDialog& w) {
                    whiteShown = true;
                    w.BandList()->Check(0, true);
                    Press(w.FindWindow(c.whiteOk ? wxID_OK : wxID_CANCEL));
                }));
            Press(d.FindWindow(c.balanceOk ? wxID_OK : wxID_CANCEL));
        }));
        PostMenu(10200);
        // The command's modal dialogs run inside this call, answered by the watchers, so it comes
        // back after they have closed even if that takes longer than 100 ms.
        LXPumpEventsUntil([] { return false; }, 100);
        EXPECT_EQ(whiteShown, c.balanceOk && !c.light);
        std::vector<wxString> captions;
        for (const LXDialogRequest& r : m_dialogs.Requests())
            if (r.kind == LXDialogKind::Message)
                captions.push_back(r.caption);
        if (c.run != nullptr) {
            ASSERT_FALSE(captions.empty());
            // Looks at the last caption, since a run may give other messages on its way. The
            // cancelled cases must give none at all.
            EXPECT_EQ(captions.back(), c.run);
        } else {
            EXPECT_TRUE(captions.empty());
        }
        EXPECT_EQ(app.m_balancePick, 0) << "the pick mode ends";
    }
    app.m_nshotTables[0].isCurrent = wasCurrent;
    app.m_frame = nullptr;
    app.CloseAllPictures();
    app.DestroyCaptureList();
    // Writes the saved preferences back as a block, which also undoes the changes the dialogs
    // stored when they were closed with OK.
    static_cast<lxStatePrefs&>(app) = prefs;
}
