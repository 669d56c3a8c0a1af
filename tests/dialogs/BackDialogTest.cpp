// "Camera Information" on a real main window with simulated camera backs: the opener, the page
// set, the numeric fields, OK's write-back into the preferences, the camera's working record and
// its binary parameter file, and the Parameter Files page's choices.
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include <wx/button.h>
#include <wx/filename.h>

#include "BackDialogSupport.h"
#include "engine/capture/LXParamFiles.h"
#include "formats/processing/LXAdaptiveDark.h"

namespace {

// Tells a replaced file from one rewritten in place: a new file renamed over the old one has
// another inode number, while writing into the old file keeps it. The result is 0 when stat fails,
// so a caller has to rule out 0 before comparing two results.
ino_t Inode(const wxString& path)
{
    struct stat st {};
    return ::stat(path.fn_str(), &st) == 0 ? st.st_ino : 0;
}

// The cast selects the preferences part inside the app object, so offsets into the result count
// from the start of that block and not from the start of LXApp.
const std::uint8_t* PrefsBytes()
{
    return reinterpret_cast<const std::uint8_t*>(&static_cast<lxStatePrefs&>(wxGetApp()));
}

// Copies the bytes out instead of casting the pointer, because the fields are not aligned: the
// double at offset 322, for one, is not on a multiple of 8. The offset is not checked; the caller
// must keep offset plus size inside the block.
template <typename T>
T At(const std::uint8_t* block, std::size_t offset)
{
    T v;
    std::memcpy(&v, block + offset, sizeof v);
    return v;
}

TEST_F(BackDialogTest, TheOpenerRunsOkHoweverTheDialogEnds)
{
    AttachBacks({"R746"});
    LXApp& app = wxGetApp();
    // Escape and the close box find no Cancel button and press OK: the same write-back, the same
    // end code.
    struct Case {
        const char* name;
        std::function<void(lxBackDialog&)> end;
    } cases[] = {
        {"OK button", [](lxBackDialog& d) { Press(d.m_okButton); }},
        {"Escape",
         [](lxBackDialog& d) {
             // Escape is delivered as the character hook event that a dialog gets before its
             // controls, built by hand because no real key is pressed.
             wxKeyEvent key(wxEVT_CHAR_HOOK);
             key.m_keyCode = WXK_ESCAPE;
             key.SetEventObject(&d);
             d.ProcessWindowEvent(key);
         }},
        {"close box", [](lxBackDialog& d) { d.Close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both settings start as the opposite of what the dialog will leave, so a way of closing
        // that skipped the write-back would show. They are set again for each case because the
        // case before changed them.
        app.m_detectDevices = 1;
        app.trimRaw = 0;
        const int code = OpenThroughMenu([&](lxBackDialog& d) {
            EXPECT_EQ(d.m_tabs->GetSelection(), 0) << "the first page is selected";
            Tick(d.m_tabs->m_scanOnStartupCheck, false);
            // SetValue sends no event, so this box reaches the preferences only if OK itself reads
            // it.
            d.m_tabs->m_trimRawCheck->SetValue(true);
            c.end(d);
        });
        EXPECT_EQ(code, 5100);
        EXPECT_EQ(app.m_detectDevices, 0);
        EXPECT_EQ(app.trimRaw, 1);
        EXPECT_EQ(OpenDialog(), nullptr) << "the opener destroyed the dialog";
    }
}

// The "Dual Cameras" page appears only with two backs and without a lens, a wheel or a panel. The
// last three cases each add one of these to the two backs and expect the page to be gone.
TEST_F(BackDialogTest, PagesHeaderAndTheDualCamerasCondition)
{
    LXApp& app = wxGetApp();
    const std::vector<wxString> five{"Parameter Files", "Camera Status", "Interface Status", "Serial Status",
                                     "Shutter/Lens"};
    std::vector<wxString> six = five;
    six.push_back("Dual Cameras");
    struct Case {
        const char* name;
        std::vector<const char*> backs;
        int shutterCom, wheels, panels;
        std::vector<wxString> pages;
    } cases[] = {
        {"one back", {"R746"}, -1, 0, 0, five},
        {"two backs and nothing else", {"R746", "K4"}, -1, 0, 0, six},
        {"two backs and the lens", {"R746", "K4"}, 1, 0, 0, five},
        {"two backs and a wheel", {"R746", "K4"}, -1, 1, 0, five},
        {"two backs and a panel", {"R746", "K4"}, -1, 0, 1, five},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Closing and resetting lets the serials start again at SIM0001 in each case. The attach
        // steps are spelled out because AttachBacks takes an initializer list, which the vector in
        // the table cannot become.
        zpCloseFirewire();
        LXZpSimReset();
        int n = 1;
        for (const char* model : c.backs)
            ASSERT_GE(LXZpSimAttach(model, wxString::Format("SIM%04d", n++).utf8_string()), 0);
        ASSERT_EQ(zpOpenCamera(), 0);
        zpParamCamera();
        // The device counts must be in place before the dialog is built, since the set of pages is
        // decided then.
        app.m_shutterCom = c.shutterCom;
        app.m_wheelCount = c.wheels;
        app.m_panelCount = c.panels;
        auto dialog = MakeDialog();
        EXPECT_EQ(PageTitles(*dialog->m_tabs), c.pages);
        EXPECT_EQ(dialog->m_tabs->GetSelection(), 0);
        // The header shows the first camera even when two are attached.
        EXPECT_EQ(dialog->m_cameraText->GetValue(), "SIM0001");
        EXPECT_EQ(dialog->m_typeText->GetValue(), "R746");
        EXPECT_EQ(dialog->m_deviceText->GetValue(), LXLoadNarrow(Record().deviceText));
        EXPECT_FALSE(dialog->m_deviceText->GetValue().empty());
        app.m_shutterCom = -1;
        app.m_wheelCount = 0;
        app.m_panelCount = 0;
    }
}

// The cases run in order on one dialog, and later ones rest on the values earlier ones stored. X
// begin ends up at 50, so an X end of 20 is lifted to 50 + 1 = 51. Text that holds no number
// brings back the value stored before: "50" for the emptied X begin, "3999" for the letters in X
// end.
TEST_F(BackDialogTest, NumericFieldsClampOnEnterAndKeepWhatHoldsNoNumber)
{
    AttachBacks({"R746"});
    LXApp& app = wxGetApp();
    // The width is set before the dialog is built. With 4000 pixels the highest column is 3999,
    // which is the upper limit the cases below expect.
    Record().params.siCntPxlsX = 4000;
    Record().params.siXBegGood = 10;
    Record().params.siXEndGood = 3990;
    app.spiCsToDataDelay = 7;
    app.spiBitRate = 3000000;
    auto dialog = MakeDialog();
    lxBackTabs& t = *dialog->m_tabs;
    struct Case {
        // The trim values go into the dialog and reach the camera's record only through OK, while
        // CSdt and Baud go straight into the app. The tolerance case checks only the text shown,
        // so its stored value is a constant 0.
        const char* name;
        wxTextCtrl* field;
        const char* typed;
        const char* shown;                 // the field's text after Enter
        std::function<long long()> stored; // what the value went into
        long long expected;
    } cases[] = {
        {"X begin above the sensor", t.m_trimXBeginText, "5000", "3999", [&] { return dialog->m_xBegGood; }, 3999},
        {"X begin below 0", t.m_trimXBeginText, "-3", "0", [&] { return dialog->m_xBegGood; }, 0},
        {"a value in range keeps its text", t.m_trimXBeginText, "050", "050", [&] { return dialog->m_xBegGood; }, 50},
        {"X end below X begin", t.m_trimXEndText, "20", "51", [&] { return dialog->m_xEndGood; }, 51},
        {"X end at the sensor's width", t.m_trimXEndText, "4000", "3999", [&] { return dialog->m_xEndGood; }, 3999},
        {"empty keeps the value", t.m_trimXBeginText, "", "50", [&] { return dialog->m_xBegGood; }, 50},
        {"letters keep the value", t.m_trimXEndText, "abc", "3999", [&] { return dialog->m_xEndGood; }, 3999},
        {"CSdt above 100 at once", t.m_csdtText, "250", "100", [&] { return app.spiCsToDataDelay; }, 100},
        {"CSdt below 0", t.m_csdtText, "-3", "0", [&] { return app.spiCsToDataDelay; }, 0},
        {"Baud below 4000", t.m_baudText, "3000", "4000", [&] { return app.spiBitRate; }, 4000},
        {"Baud above 10000000", t.m_baudText, "20000000", "10000000", [&] { return app.spiBitRate; }, 10000000},
        {"a negative Baud is a large unsigned number", t.m_baudText, "-5", "10000000",
         [&] { return app.spiBitRate; }, 10000000},
        {"letters keep the Baud", t.m_baudText, "fast", "10000000", [&] { return app.spiBitRate; }, 10000000},
        {"tolerance above 100", t.m_darkToleranceText, "150", "100", [] { return 0; }, 0},
    };
    const wxColour red = app.m_warningColour, normal = app.m_textColour;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Type(c.field, c.typed);
        EXPECT_EQ(c.field->GetForegroundColour(), red) << "typing marks the field";
        // Typed a second time to make sure that the mark is set and not toggled by each change.
        Type(c.field, c.typed);
        EXPECT_EQ(c.field->GetForegroundColour(), red) << "and it stays marked";
        Enter(c.field);
        EXPECT_EQ(c.field->GetValue(), c.shown);
        EXPECT_EQ(c.field->GetForegroundColour(), normal);
        EXPECT_EQ(c.stored(), c.expected);
    }
    // Nothing was applied to the camera's record before OK.
    EXPECT_EQ(Record().params.siXBegGood, 10);
}

TEST_F(BackDialogTest, OkWritesThePreferencesTheRecordAndANewParameterFile)
{
    AttachBacks({"R746"});
    LXApp& app = wxGetApp();
    CameraRecord& r = Record();
    const wxString block = LXFolderWithSeparator(LXLoadNarrow(r.paramFolder)) + LXLoadNarrow(r.paramBlockName);
    // Writes the parameter file once beforehand, so that there is an old inode number to compare
    // with after OK.
    ASSERT_EQ(zpWriteParamBlock(0), 0);
    const ino_t before = Inode(block);
    ASSERT_NE(before, 0u);
    app.focusIntegration = 700;
    // The steps mix two ways of input on purpose of coverage: Choose, Type and Enter send events,
    // whereas SetSelection, SetValue on a check box and ChangeValue do not. The values set
    // silently arrive only if OK reads the controls itself.
    const int code = OpenThroughMenu([](lxBackDialog& d) {
        lxBackTabs& t = *d.m_tabs;
        Choose(t.m_darkMethodChoice, 1);  // "Auto on ISO/Exposure change"
        t.m_darkAccumChoice->SetSelection(t.m_darkAccumChoice->FindString("8"));
        t.m_darkToleranceText->ChangeValue("150");  // typed, never confirmed: OK clamps
        for (auto [field, text] : {std::pair{t.m_trimXBeginText, "12"}, {t.m_trimXEndText, "3000"},
                                   {t.m_trimYBeginText, "7"}, {t.m_trimYEndText, "2000"}}) {
            // The trim values are confirmed with Enter because Enter is what moves them into the
            // dialog. Each begin comes before its end, since an end is clamped against the begin
            // stored at that moment.
            Type(field, text);
            Enter(field);
        }
        t.m_matrixChoice->SetSelection(1);  // "0,1"
        t.m_focusIntegrationText->ChangeValue("1200");
        t.m_focusDensityChoice->SetSelection(t.m_focusDensityChoice->FindString("2.0"));
        t.m_focusPushChoice->SetSelection(t.m_focusPushChoice->FindString("-0.5"));
        t.m_focusBuffersChoice->SetSelection(1);
        t.m_focusAutostopCheck->SetValue(true);
        t.m_saveRawCheck->SetValue(true);
        // The name ends in "d.tif" and clamping is switched on in the next step, which must turn
        // the ending into "c.tif" in the field, in the record and in the file.
        t.m_darkFileText->ChangeValue("SIM0001_1_1_00100d.tif");
        Choose(t.m_clampingChoice, 1);
        Press(d.m_okButton);
    });
    EXPECT_EQ(code, 5100);
    // The preferences are read by byte offset instead of by field name, so the test also fails if
    // a field moves within the block.
    const std::uint8_t* prefs = PrefsBytes();
    EXPECT_EQ(At<std::int16_t>(prefs, 14), 8);     // darkAccumulation
    EXPECT_EQ(At<std::int16_t>(prefs, 16), 1);     // autoDark
    EXPECT_EQ(prefs[311], 0);                      // dynamicDark
    EXPECT_EQ(At<std::int16_t>(prefs, 312), 100);  // darkTolerance
    EXPECT_EQ(At<std::int16_t>(prefs, 316), 3);    // focusBuffers
    EXPECT_EQ(At<std::int32_t>(prefs, 318), 1200); // focusIntegration
    EXPECT_EQ(At<double>(prefs, 322), 2.0);        // focusDensity
    EXPECT_EQ(At<double>(prefs, 330), 0.5);        // focusPush, stored plus 1.0
    EXPECT_EQ(At<std::int16_t>(prefs, 338), 1);    // focusAutostop
    EXPECT_EQ(prefs[6], 1);                        // clampOnCapture
    EXPECT_EQ(prefs[361], 1);                      // saveRawOnCapture

    const PMTRS_STX& p = r.params;
    // The accumulation of 8 chosen on the page must reach the camera's working record as well as
    // the preferences.
    EXPECT_EQ(r.darkFrameCount, 8);
    EXPECT_EQ(p.adapTolerance, 100);
    EXPECT_EQ(LXLoadNarrow(p.achFileCorDark), "SIM0001_1_1_00100c.tif");
    // The file is a new one (written whole and renamed), holding the record's bytes.
    EXPECT_NE(Inode(block), before);
    const std::string bytes = LXReadFileBytes(block.utf8_string());
    // The file is the record's parameter struct and nothing else, so its size must match before
    // offsets into it mean anything.
    ASSERT_EQ(bytes.size(), sizeof(PMTRS_STX));
    const auto* raw = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // The four trim values lie as X begin, Y begin, X end, Y end at offsets 8, 10, 12 and 14,
    // which is not the order in which they were entered.
    EXPECT_EQ(At<std::int16_t>(raw, 8), 12);
    EXPECT_EQ(At<std::int16_t>(raw, 10), 7);
    EXPECT_EQ(At<std::int16_t>(raw, 12), 3000);
    EXPECT_EQ(At<std::int16_t>(raw, 14), 2000);
    // Building the string from a bare pointer reads up to the terminating zero, so whatever
    // follows the name in its field is ignored.
    EXPECT_EQ(std::string(bytes.data() + 224), "SIM0001_1_1_00100c.tif");
    EXPECT_EQ(At<std::int16_t>(raw, 288), 0);
    EXPECT_EQ(At<std::int16_t>(raw, 290), 1);
    // Choice "0,1" stores X offset 0 and Y offset 1. A Y offset of 1 exchanges the two rows of the
    // unit mosaic 0, 1, 2, 3, which gives 2, 3, 0, 1.
    const std::int32_t cells[4] = {At<std::int32_t>(raw, 292), At<std::int32_t>(raw, 296), At<std::int32_t>(raw, 300),
                                   At<std::int32_t>(raw, 304)};
    EXPECT_EQ(std::vector<std::int32_t>(cells, cells + 4), (std::vector<std::int32_t>{2, 3, 0, 1}));
    EXPECT_EQ(raw[12601], 0);    // darkDynamic
    EXPECT_EQ(raw[12663], 100);  // adapTolerance
    // Beyond the single fields, the whole file must equal the record in memory byte for byte.
    EXPECT_EQ(std::memcmp(bytes.data(), &p, sizeof p), 0);
}

TEST_F(BackDialogTest, TheMatrixCellsAreThoseOfTheUnitMosaic)
{
    AttachBacks({"R746"});
    struct Case {
        int entry;
        std::int16_t x, y;
        std::vector<std::int32_t> cells;
        // For entries 0 to 3 the X offset is the entry divided by 2 and the Y offset the
        // remainder. The cell in row r and column c is 2 * ((r + y) % 2) + (c + x) % 2; entry 2
        // with x = 1 and y = 0 gives 1, 0, 3, 2. Entry 4 is the monochrome one, with four zero
        // cells and the mono mark.
        int mono;
    } cases[] = {
        {0, 0, 0, {0, 1, 2, 3}, 0},
        {1, 0, 1, {2, 3, 0, 1}, 0},
        {2, 1, 0, {1, 0, 3, 2}, 0},
        {3, 1, 1, {3, 2, 1, 0}, 0},
        {4, 0, 0, {0, 0, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        auto dialog = MakeDialog();
        dialog->m_tabs->m_matrixChoice->SetSelection(c.entry);
        EXPECT_EQ(RunOk(*dialog), 5100);
        const PMTRS_STX& p = Record().params;
        std::int32_t cells[2][2];
        // The cells are copied out as 32-bit integers, so they can be compared with plain numbers
        // whatever type the record declares for them.
        std::memcpy(cells, p.a2ptypeUnitMosaic, sizeof cells);
        EXPECT_EQ(p.siXOfstMosaic, c.x);
        EXPECT_EQ(p.siYOfstMosaic, c.y);
        EXPECT_EQ((std::vector<std::int32_t>{cells[0][0], cells[0][1], cells[1][0], cells[1][1]}), c.cells);
        EXPECT_EQ(p.siCameraMono, c.mono);
        // The monochrome entry has no counterpart in GetUnitMosaic, which for offsets 0,0 gives
        // the cells 0, 1, 2, 3 instead.
        if (c.entry < 4) {
            std::int32_t unit[2][2];
            ASSERT_EQ(GetUnitMosaic(c.x, c.y, unit), 0);
            EXPECT_EQ(std::memcmp(unit, cells, sizeof unit), 0);
        }
        // The next dialog shows what was stored.
        auto again = MakeDialog();
        // Entries 0 and 4 share the offsets 0,0, so the new dialog cannot find its selection from
        // the offsets alone.
        EXPECT_EQ(again->m_tabs->m_matrixChoice->GetSelection(), c.entry);
    }
}

TEST_F(BackDialogTest, OkRefusesWhatItsFieldsCannotHold)
{
    AttachBacks({"R746"});
    CameraRecord& r = Record();
    // These windows are set before the dialog is built, so each axis has a known state to fall
    // back to when OK turns its new values down.
    r.params.siXBegGood = 10;
    r.params.siXEndGood = 3990;
    r.params.siYBegGood = 10;
    r.params.siYEndGood = 2600;
    LXStoreNarrow(r.params.achFileCorDark, "old_d.tif");
    auto dialog = MakeDialog();
    // A begin moved past its end: that axis keeps its stored window; the other axis is stored.
    Type(dialog->m_tabs->m_trimXBeginText, "3995");
    // Enter checks a begin only against the sensor, so 3995 is accepted here although the end is
    // 3990. The pair is compared at OK.
    Enter(dialog->m_tabs->m_trimXBeginText);
    Type(dialog->m_tabs->m_trimYEndText, "2500");
    Enter(dialog->m_tabs->m_trimYEndText);
    // A dark name longer than its 31-byte field is refused, not cut.
    dialog->m_tabs->m_darkFileName = wxString('x', 27) + "d.tif";
    // A refusal does not hold the dialog open: it still ends with the normal code, and each
    // refused part is reported in a message of its own.
    EXPECT_EQ(RunOk(*dialog), 5100);
    EXPECT_EQ(r.params.siXBegGood, 10);
    EXPECT_EQ(r.params.siXEndGood, 3990);
    EXPECT_EQ(r.params.siYBegGood, 10);
    EXPECT_EQ(r.params.siYEndGood, 2500);
    EXPECT_EQ(LXLoadNarrow(r.params.achFileCorDark), "old_d.tif");
    ASSERT_EQ(m_dialogs.Requests().size(), 2u);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "Capture Trimming");
    EXPECT_TRUE(m_dialogs.Requests()[0].text.StartsWith("X begin 3995 is not below X end 3990")) << m_dialogs.Requests()[0].text;
    EXPECT_EQ(m_dialogs.Requests()[1].caption, "Dark File");
}

TEST_F(BackDialogTest, WithoutACameraOkStoresOnlyTheApplicationsSettings)
{
    LXApp& app = wxGetApp();
    // These are values that a dialog without a camera, whose lists and choices stay empty, could
    // overwrite by accident. All of them have to survive OK.
    app.clampOnCapture = 1;
    app.saveRawOnCapture = 1;
    app.trimRaw = 0;
    app.darkAccumulation = 4;
    const lxStatePrefs before = static_cast<lxStatePrefs&>(app);
    const int code = OpenThroughMenu([](lxBackDialog& d) {
        EXPECT_TRUE(d.m_cameraText->GetValue().empty());
        EXPECT_EQ(d.m_tabs->m_darkMethodChoice->GetCount(), 0u);
        EXPECT_EQ(d.m_tabs->m_cameraStatusList->GetCount(), 0u);
        EXPECT_EQ(d.m_tabs->m_interfaceStatusList->GetCount(), 0u);
        EXPECT_EQ(d.m_tabs->m_shutterLensList->GetCount(), 10u);
        d.m_tabs->m_trimRawCheck->SetValue(true);
        Press(d.m_okButton);
    });
    EXPECT_EQ(code, 5100);
    // The expected block is the old one with a single field changed. Comparing all its bytes
    // catches a change to any other preference, even one this test does not name.
    lxStatePrefs expected = before;
    expected.trimRaw = 1;
    EXPECT_EQ(std::memcmp(&expected, &static_cast<lxStatePrefs&>(app), sizeof expected), 0)
        << "clamping and Save raw as they were, nothing of the camera steps";
    EXPECT_TRUE(m_dialogs.Requests().empty());
}

// ---- Parameter Files page ------------------------------------------------------------------

TEST_F(BackDialogTest, BrowsingAcceptsOnlyAFileTheLoaderReads)
{
    AttachBacks({"R746"});
    LXApp& app = wxGetApp();
    const wxString data = app.m_dataFolder;
    const wxString good = data + "12345/12345P.TXT";
    ASSERT_TRUE(MakeDirectories(data + "12345/"));
    ASSERT_TRUE(WriteDefaultParamFile(good.utf8_string().c_str(), "12345", 4008, 2672));
    // Sixteen digits, used below for folder and file alike, so that case can be refused only for
    // the length of the serial.
    const wxString longSerial = wxString('7', 16);
    struct Case {
        const char* name;
        wxString path;
    } refused[] = {
        {"no serial before the dot", data + "A/A.txt"},
        {"a serial that is not its folder's", data + "1/12.34P.TXT"},
        {"a file outside its serial's folder", m_root + "/elsewhere/12345P.TXT"},
        {"a serial of 16 bytes", data + longSerial + "/" + longSerial + "p.txt"},
        {"no p before the extension", data + "12345/12345.txt"},
    };
    // A copy of the whole record, because a refused file must leave no trace in it, not even in
    // fields the page does not show.
    const CameraRecord before = Record();
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        // MakeDialog clears the recorded requests, so the two counted below are the file chooser
        // and the message that refuses the file.
        auto dialog = MakeDialog();
        LXDialogAnswer answer;
        answer.accepted = true;
        // The chooser is answered with the path as if the user had picked it, so the refusal has
        // to come from the page's own check.
        answer.path = c.path;
        m_dialogs.QueueAnswer(answer);
        Press(dialog->m_tabs->m_browseButton);
        ASSERT_EQ(m_dialogs.Requests().size(), 2u);
        EXPECT_EQ(m_dialogs.Requests()[0].kind, LXDialogKind::FileOpen);
        EXPECT_EQ(m_dialogs.Requests()[0].defaultPath, data);
        EXPECT_EQ(m_dialogs.Requests()[1].caption, "Parameter File");
        EXPECT_FALSE(dialog->m_paramFileChanged);
        EXPECT_EQ(std::memcmp(&before, &Record(), sizeof before), 0) << "the record is unchanged";
    }

    // The good file: the record names it at once, OK ends with 10399, and the opener reloads
    // the parameters of that serial number.
    const int code = OpenThroughMenu([&](lxBackDialog& d) {
        // The answer is queued inside the modal loop, just before the button that uses it. The
        // page's texts are checked here as well, because the dialog is gone once the command
        // returns.
        LXDialogAnswer answer;
        answer.accepted = true;
        answer.path = good;
        m_dialogs.QueueAnswer(answer);
        Press(d.m_tabs->m_browseButton);
        EXPECT_EQ(d.m_tabs->m_paramFileText->GetValue(), "12345P.TXT");
        EXPECT_EQ(d.m_tabs->m_paramFolderText->GetValue(), data + "12345");
        EXPECT_EQ(d.m_tabs->m_serialNumberText->GetValue(), "SIM0001") << "the serial field keeps its text";
        // The record takes the new serial at once, before OK, because the reload that follows has
        // to look for that serial's parameters.
        EXPECT_EQ(LXLoadNarrow(Record().serial), "12345");
        Press(d.m_okButton);
    });
    // The end code differs from the usual 5100, and by it the opener knows that a reload is due.
    EXPECT_EQ(code, 10399);
    EXPECT_EQ(LXLoadNarrow(app.paramFilePath), good);
    const auto& requests = m_dialogs.Requests();
    ASSERT_FALSE(requests.empty());
    // The last request is the one to look at, since the file chooser's own request comes before
    // it.
    EXPECT_EQ(requests.back().caption, "Changes Made");
    EXPECT_EQ(requests.back().text, "Parameter file changed");
    // Reloaded from the chosen file: its folder and name, its serial in the record.
    EXPECT_EQ(LXLoadNarrow(Record().paramFolder), data + "12345");
    EXPECT_EQ(LXLoadNarrow(Record().paramTextName), "12345P.TXT");
    EXPECT_EQ(LXLoadNarrow(Record().params.achCameraSN), "12345");
    EXPECT_FALSE(wxFileExists(data + "12345/SIM0001p.prm")) << "no file of the old camera in the new folder";
}

// Only the ending of the name is exchanged, and only in lower case. In "ad.tif_00100d.tif" the
// first "d.tif" stays and the last becomes "c.tif", while "D.TIF" is left alone. A name that
// already fits the chosen setting does not change.
TEST_F(BackDialogTest, ClampingRenamesOnlyTheDarkFilesEnding)
{
    AttachBacks({"R746"});
    struct Case {
        const char* typed;
        int clamping;
        const char* shown;
    } cases[] = {
        {"12345_1_4_00100d.tif", 1, "12345_1_4_00100c.tif"},
        {"12345_1_4_00100c.tif", 0, "12345_1_4_00100d.tif"},
        {"12345_1_4_00100D.TIF", 1, "12345_1_4_00100D.TIF"},
        {"ad.tif_00100d.tif", 1, "ad.tif_00100c.tif"},
        {"12345_1_4_00100d.tif", 0, "12345_1_4_00100d.tif"},
    };
    auto dialog = MakeDialog();
    lxBackTabs& t = *dialog->m_tabs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // ChangeValue sends no event, so the page has to take the name from the field when the
        // clamping choice changes, and then bring both the field and m_darkFileName up to date.
        t.m_darkFileText->ChangeValue(c.typed);
        Choose(t.m_clampingChoice, c.clamping);
        EXPECT_EQ(t.m_darkFileText->GetValue(), c.shown);
        EXPECT_EQ(t.m_darkFileName, c.shown);
    }
}

TEST_F(BackDialogTest, DiagnosticRawAndItsBytePairActLikeRadioButtons)
{
    AttachBacks({"R746"});
    LXApp& app = wxGetApp();
    auto dialog = MakeDialog();
    lxBackTabs& t = *dialog->m_tabs;
    struct Step {
        const char* name;
        wxCheckBox* box;
        bool tick;
        int raw, bits;
        // The steps build on each other. LSB goes with 2 bits and MSB with 4, and one of the pair
        // is ticked as long as diagnostic raw is on: clicking the ticked MSB again leaves it
        // ticked. With diagnostic raw off the bits are 0, and a tick on the hidden LSB is taken
        // back.
        bool msb, lsb, shown;
    } steps[] = {
        {"diagnostic raw on", t.m_diagnosticRawCheck, true, 1, 2, false, true, true},
        {"MSB", t.m_msbCheck, true, 1, 4, true, false, true},
        {"MSB clicked again stays", t.m_msbCheck, false, 1, 4, true, false, true},
        {"LSB", t.m_lsbCheck, true, 1, 2, false, true, true},
        {"diagnostic raw off", t.m_diagnosticRawCheck, false, 0, 0, false, false, false},
        {"LSB while off changes nothing", t.m_lsbCheck, true, 0, 0, false, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        Tick(s.box, s.tick);
        EXPECT_EQ(app.m_diagnosticRaw, s.raw);
        EXPECT_EQ(app.m_diagnosticBits, s.bits);
        EXPECT_EQ(t.m_msbCheck->GetValue(), s.msb);
        EXPECT_EQ(t.m_lsbCheck->GetValue(), s.lsb);
        EXPECT_EQ(t.m_msbCheck->IsShown(), s.shown);
        EXPECT_EQ(t.m_lsbCheck->IsShown(), s.shown);
    }
}

TEST_F(BackDialogTest, DynamicIsOfferedOnlyForLargeSensorsAndFallsBackWithoutASignature)
{
    LXApp& app = wxGetApp();
    // The R746 is no large sensor: no "Dynamic", and a stored dynamic choice is switched off.
    AttachBacks({"R746"});
    // Set before the dialog is built, because building it is what switches the unsuitable choice
    // off. The check below comes before any OK.
    app.dynamicDark = 1;
    {
        // The inner block destroys this dialog before its camera is closed and another back is
        // attached.
        auto dialog = MakeDialog();
        EXPECT_EQ(dialog->m_tabs->m_darkMethodChoice->GetCount(), 2u);
        EXPECT_EQ(app.dynamicDark, 0);
        EXPECT_EQ(dialog->m_tabs->m_darkMethodChoice->GetSelection(), 0);
        EXPECT_TRUE(dialog->m_tabs->m_darkAccumChoice->IsShown());
    }
    zpCloseFirewire();
    LXZpSimReset();
    AttachBacks({"K4"});
    // Starts on the automatic method, entry 1, so the failed step to "Dynamic" must return there
    // and not to the first entry.
    app.dynamicDark = 0;
    app.autoDark = 1;
    auto dialog = MakeDialog();
    lxBackTabs& t = *dialog->m_tabs;
    ASSERT_EQ(t.m_darkMethodChoice->GetCount(), 3u);
    EXPECT_EQ(t.m_darkMethodChoice->GetSelection(), 1);
    // No signature in the camera's folder: the message, and the page stays on the standard
    // method it had, with the choice showing it.
    Choose(t.m_darkMethodChoice, 2);
    EXPECT_FALSE(t.m_dynamicDark);
    EXPECT_TRUE(t.m_autoDark);
    EXPECT_EQ(t.m_darkMethodChoice->GetSelection(), 1);
    EXPECT_TRUE(t.m_darkAccumChoice->IsShown());
    EXPECT_FALSE(t.m_darkToleranceText->IsShown());
    ASSERT_FALSE(m_dialogs.Requests().empty());
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "Dynamic Dark");
    // A standard dark that suits the camera is shown; "Manual" keeps it.
    m_dialogs.Clear();
    // Entry 0 is "Manual". Choosing it clears the automatic flag, and the choice stays where it
    // was put.
    Choose(t.m_darkMethodChoice, 0);
    EXPECT_FALSE(t.m_autoDark);
    EXPECT_EQ(t.m_darkMethodChoice->GetSelection(), 0);
}

// A signature of the camera's sensor in its folder: "Dynamic" is taken, the dark file is the
// signature, and the tolerance replaces the accumulation.
TEST_F(BackDialogTest, DynamicWithASignatureLoadsIt)
{
    AttachBacks({"K4"});
    CameraRecord& r = Record();
    const wxString folder = LXFolderWithSeparator(LXLoadNarrow(r.paramFolder));
    // The signature's name carries the binning, and a record with binning 0 counts as 1. The name
    // must be exactly the one the page looks for, or the signature would not be found.
    const int bin = r.params.siCameraHbin == 0 ? 1 : r.params.siCameraHbin;
    const wxString name = LXDarkSignatureName("SIM0001", bin, r.params.siCameraIso);
    {
        // Flat accumulations of the full readout: 8 frames at the shortest, 16 at the reference
        // exposure.
        const std::size_t samples = std::size_t{8320} * 6224;
        // Written a row at a time: a flat file needs no frame-sized buffer of its own.
        const auto write = [](const wxString& path, std::uint16_t level, std::size_t n) {
            const std::vector<std::uint16_t> row(8320, level);
            std::FILE* f = std::fopen(path.fn_str(), "wb");
            bool ok = f != nullptr;
            // Counts samples, not bytes, and min shortens the last write when n is no multiple of
            // the row. Here 6224 full rows are written.
            for (std::size_t done = 0; ok && done < n; done += row.size())
                ok = std::fwrite(row.data(), 2, std::min(row.size(), n - done), f) == std::min(row.size(), n - done);
            // fclose comes before ok in the condition, so the file is closed even after a failed
            // write. Its result counts too, because buffered data may fail to reach the disk only
            // then.
            return f != nullptr && std::fclose(f) == 0 && ok;
        };
        // An accumulation holds the sum of its frames: 8 frames at level 200 give 1600 in each
        // sample, and 16 at 250 give 4000, both well within 16 bits.
        ASSERT_TRUE(write(TempPath("min.raw"), 8 * 200, samples));
        ASSERT_TRUE(write(TempPath("ref.raw"), 16 * 250, samples));
        AdaptiveDarkSignature builder;
        // Starts at a value that is not success, so the check after Init also fails if Init never
        // sets the code.
        int code = -1;
        builder.Init("K4", code);
        ASSERT_EQ(code, 0);
        ASSERT_EQ(builder.Build(TempPath("s1.ads").fn_str(), TempPath("s2.ads").fn_str(), (folder + name).fn_str(),
                                TempPath("min.raw").fn_str(), TempPath("ref.raw").fn_str(), "1700000001",
                                "1700000002", "1700000003"),
                  0);
        for (const char* f : {"min.raw", "ref.raw", "s1.ads", "s2.ads"})
            wxRemoveFile(TempPath(f));
    }
    // The dialog opens on a standard method, so the change to "Dynamic" comes from the choice
    // below and not from the stored preference.
    wxGetApp().dynamicDark = 0;
    auto dialog = MakeDialog();
    lxBackTabs& t = *dialog->m_tabs;
    Choose(t.m_darkMethodChoice, 2);
    EXPECT_TRUE(t.m_dynamicDark);
    EXPECT_EQ(t.m_darkMethodChoice->GetSelection(), 2);
    EXPECT_EQ(t.m_darkFileText->GetValue(), name);
    EXPECT_TRUE(t.m_darkToleranceText->IsShown());
    EXPECT_FALSE(t.m_darkAccumChoice->IsShown());
    EXPECT_FALSE(t.m_diagnosticRawCheck->IsShown());
    EXPECT_TRUE(m_dialogs.Requests().empty());
    EXPECT_EQ(RunOk(*dialog), 5100);
    EXPECT_EQ(wxGetApp().dynamicDark, 1);
    EXPECT_EQ(r.params.darkDynamic, 1);
    EXPECT_EQ(LXLoadNarrow(r.params.achFileCorDark), name);
    // The signature lies in the camera's parameter folder and not among the temporary files
    // removed above, so it is deleted on its own.
    wxRemoveFile(folder + name);
}

// The codes are looked at in a fixed order: device, then open, then parameters. The first two give
// "FAILURE", the last "ERROR". A record without a box outranks them all: with box type -1 the
// parameter code 102 is not mentioned and the text is not red.
TEST_F(BackDialogTest, TheCameraStatusMessage)
{
    AttachBacks({"R746"});
    struct Case {
        const char* name;
        int box, device, open, param;
        const char* text;
        bool red;
    } cases[] = {
        {"all codes 0", 2, 0, 0, 0, "SUCCESS: Camera may be used.", false},
        {"parameter file not found", 2, 0, 0, 102, "ERROR:  Parameter file not found", true},
        {"a device failure first", 2, 5, 0, 102, "FAILURE:  ", true},
        {"an open failure", 2, 0, 103, 0, "FAILURE:  Parameter file read error", true},
        {"an unknown code", 2, 0, 0, 4242, "ERROR:  Undefined", true},
        // Box type 0 ("GLINK", the simulated R746's) is an attached box; -1 is a record with no device.
        {"box type 0", 0, 0, 0, 0, "SUCCESS: Camera may be used.", false},
        {"box type 0, parameter file not found", 0, 0, 0, 102, "ERROR:  Parameter file not found", true},
        {"no box", -1, 0, 0, 102, "No attached camera", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraRecord& r = Record();
        // The record is changed in place and a new dialog built for each case, since the message
        // is composed when the dialog is created.
        r.boxType = c.box;
        r.deviceStatus = static_cast<std::int16_t>(c.device);
        r.openStatus = static_cast<std::int16_t>(c.open);
        r.paramStatus = static_cast<std::int16_t>(c.param);
        auto dialog = MakeDialog();
        const wxString text = dialog->m_tabs->m_statusMessageText->GetValue();
        EXPECT_TRUE(text.StartsWith(c.text)) << text;
        if (c.device != 0) {
            // The table gives only the prefix for a device code, so the full text is checked here
            // against the program's own wording for that code.
            EXPECT_EQ(text, "FAILURE:  " + zpParamStatusText(c.device));
        }
        EXPECT_EQ(dialog->m_tabs->m_statusMessageText->GetForegroundColour() == wxGetApp().m_warningColour, c.red);
    }
}

TEST_F(BackDialogTest, FocusChoicesShowTheStoredValues)
{
    AttachBacks({"K4"});
    LXApp& app = wxGetApp();
    CameraRecord& r = Record();
    r.binCount = 4;
    const std::int16_t modes[] = {1, 2, 4, 8};
    for (int i = 0; i < 4; ++i)
        r.binH[i] = r.binV[i] = modes[i];
    // The focus range 2 to 4 lets only two of the four modes 1, 2, 4, 8 into the choice. A stored
    // 8 is not among them, so the choice falls back to its first entry, "2".
    r.liveBinMin = 2;
    r.liveBinMax = 4;
    struct Case {
        int binning;
        double density, push;
        const char* binningShown;
        const char* densityShown;
        const char* pushShown;
    } cases[] = {
        {4, 2.5, 2.0, "4", "2.5", "+1.0"},
        {8, 3.5, 0.0, "2", "1.0", "-1.0"},
        {2, 1.0, 1.0, "2", "1.0", "+0.0"},
        {2, 2.0, 0.5, "2", "2.0", "-0.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.binning);
        app.focusBinning = static_cast<std::int16_t>(c.binning);
        // A density that is not in the list, such as 3.5, is shown as "1.0". The push is stored
        // with 1.0 added, so 2.0 appears as "+1.0" and 0.0 as "-1.0".
        app.focusDensity = c.density;
        app.focusPush = c.push;
        auto dialog = MakeDialog();
        lxBackTabs& t = *dialog->m_tabs;
        ASSERT_EQ(t.m_focusBinningChoice->GetCount(), 2u);
        EXPECT_EQ(t.m_focusBinningChoice->GetString(0), "2");
        EXPECT_EQ(t.m_focusBinningChoice->GetString(1), "4");
        EXPECT_EQ(t.m_focusBinningChoice->GetStringSelection(), c.binningShown);
        EXPECT_EQ(t.m_focusDensityChoice->GetStringSelection(), c.densityShown);
        EXPECT_EQ(t.m_focusPushChoice->GetStringSelection(), c.pushShown);
    }
    // No binning mode inside the focus range: an empty choice, and OK keeps focusBinning.
    r.liveBinMin = 16;
    r.liveBinMax = 16;
    // 3 matches none of the modes, so if OK wrote any entry of the choice back, the check at the
    // end would notice.
    app.focusBinning = 3;
    auto dialog = MakeDialog();
    EXPECT_EQ(dialog->m_tabs->m_focusBinningChoice->GetCount(), 0u);
    EXPECT_EQ(RunOk(*dialog), 5100);
    // The unary plus hands over a copy, because EXPECT_EQ takes references and the preferences
    // block is packed.
    EXPECT_EQ(+app.focusBinning, 3);
}

TEST_F(BackDialogTest, DynamicDarkWithoutAFileWarnsAtOk)
{
    AttachBacks({"K4"});
    LXApp& app = wxGetApp();
    // The K4 is used because on the R746 the dialog would switch the dynamic choice off while
    // being built, and OK would have nothing to warn about.
    app.dynamicDark = 1;
    LXStoreNarrow(Record().params.achFileCorDark, "");
    auto dialog = MakeDialog();
    // The name is emptied in the page as well as in the record, since OK goes by the page's copy
    // and building the dialog may have filled it.
    dialog->m_tabs->m_darkFileName.clear();
    EXPECT_EQ(RunOk(*dialog), 5100);
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "Dynamic Dark");
    EXPECT_EQ(m_dialogs.Requests()[0].text, "No dark file selected.");
    // The message is only a warning: the dialog still ends normally and the dynamic setting is
    // stored without a file.
    EXPECT_EQ(Record().params.darkDynamic, 1);
}

}  // namespace
