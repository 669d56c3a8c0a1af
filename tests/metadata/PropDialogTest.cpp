// The File Properties dialog under a virtual screen, driven through its controls, on pictures
// listed by the folder read and read by our readers.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "MetadataFixtures.h"
#include "engine/app/LXApp.h"
#include "common/LXTestSupport.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXTiffStripWriter.h"
#include "ui/frame/LXFrame.h"
#include "ui/viewer/lxSideThumb.h"
#include "ui/viewer/lxSideWindow.h"
#include "engine/metadata/LXPropListings.h"
#include "ui/metadata/lxPropDialog.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/records/LXPictureRecords.h"
#include "ground/records/PMTRS_STX.h"
#include "engine/settings/LXIptcMetaList.h"

namespace {

// Copies the lines out of a list box so that they compare with == and print on failure. A null
// list gives no lines.
std::vector<wxString> Items(const wxListBox* list)
{
    std::vector<wxString> items;
    for (unsigned i = 0; list != nullptr && i < list->GetCount(); ++i)
        items.push_back(list->GetString(i));
    return items;
}

// The same form for the lines of a listing function, so that a page can be compared directly with
// the listing it should show.
std::vector<wxString> Items(const wxArrayString& lines)
{
    return std::vector<wxString>(lines.begin(), lines.end());
}

// Each test starts with a fresh picture list and an empty folder. The usual order is WriteRaw for
// each file, ReadFolder to list them and read their headers, m_currentPicture set to the picture
// wanted, and only then a dialog, which shows the current picture.
class PropDialogTest : public LXTempDirTest {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        // A fixed time zone keeps any local time in the listings the same on every machine.
        setenv("TZ", "UTC", 1);
        LXApp& app = wxGetApp();
        wxString err;
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs on an
        // application without its names.
        ASSERT_TRUE(app.SetupNames(err)) << err;
        app.CreatePictureList();
        app.m_currentPicture = 0;
        m_folder = TempPath("pics");
        ASSERT_TRUE(wxFileName::Mkdir(m_folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    }
    void TearDown() override
    {
        // The list is taken down before the base fixture, in the reverse order of SetUp.
        wxGetApp().DestroyPictureList();
        LXTempDirTest::TearDown();
    }

    // A raw picture of ours with a parameter record; processed names the developed file its
    // settings point at.
    void WriteRaw(const wxString& name, const wxString& processed = wxString(),
                  const std::function<void(LXheader&)>& more = nullptr)
    {
        LXheader h;
        // 900 by 4 must agree with the parameter record's pixel counts and with the sample loop
        // below, which fills 900 * 4 = 3600 samples.
        h.Init(900, 4);
        h.m_compression = 1;
        h.m_params = LXNewParams();
        h.m_params->siCameraHbin = h.m_params->siCameraVbin = 1;
        h.m_params->siCntPxlsX = 900;
        h.m_params->siCntPxlsY = 4;
        h.m_params->shotCount = 1;
        LXStoreNarrow(h.m_params->achFileCorDark, "dark.tif");
        // The block sizes are set along with the contents of the settings and EXIF blocks. The
        // IPTC size is left to the tests that fill that block.
        h.m_settingsSize = sizeof(LXfileSettings);
        LXStoreNarrow(h.m_fileSettings.processedPath, processed);
        // A name that no set has, so the dialog cannot offer custom names unless a test puts a
        // real set here.
        LXStoreNarrow(h.m_fileSettings.customSetName, "No such set");
        std::strcpy(h.m_exif.m_exifDateTimeOriginal, "2024:05:06 07:08:09");
        h.m_exif.m_exifIso = 200;
        h.m_exifSize = sizeof(LXheader::ExifBlock);
        // Runs after the defaults, so that a test can override any of them, and before the image
        // is set up from the header and the file is written.
        if (more)
            more(h);
        LXimage image(true);
        ASSERT_EQ(image.SetupFromHeader(h, false, true), 0);
        // With 3600 samples the index stays below 4096, so the mask changes nothing and every
        // sample has a value of its own, 0 to 3599.
        for (int i = 0; i < 900 * 4; ++i)
            image.Samples16()[i] = static_cast<std::uint16_t>(i & 0xFFF);
        // The same writer is used whatever the suffix, so files named .zep or .tif differ from a
        // .dng in their name and not in how the test made them.
        ASSERT_EQ(WriteDng(m_folder + "/" + name, &image, &h), LXFE_OK);
    }

    // Lists the folder as the folder read does and reads every header.
    void ReadFolder()
    {
        LXApp& app = wxGetApp();
        app.m_workingFolder = m_folder;
        // A fatal check in a helper leaves only the helper: the test goes on, and its own checks
        // then fail on the empty list.
        ASSERT_GT(app.ListPictureFiles(), 0);
        LXFile file = app.FileServices();
        // The dialog shows what is in the headers, and listing alone is not relied on to load
        // them. A picture that cannot be read fails here with its index.
        for (int i = 0; i < app.PictureCount(); ++i)
            EXPECT_EQ(file.ReadHeader(app.GetPicture(i)), LXFE_OK) << i;
        app.m_currentPicture = 0;
    }

    // Finds a picture by its exact name, letter case included, so that tests need not rely on the
    // order of the listing. -1 when it is not listed, which callers check before using it as an
    // index.
    int IndexOfName(const wxString& name)
    {
        LXApp& app = wxGetApp();
        for (int i = 0; i < app.PictureCount(); ++i)
            if (LXLoadNarrow(app.GetPicture(i)->m_fileName) == name)
                return i;
        return -1;
    }

    static std::vector<wxString> Tabs(const lxPropTabs& tabs)
    {
        std::vector<wxString> texts;
        for (size_t i = 0; i < tabs.GetPageCount(); ++i)
            texts.push_back(tabs.GetPageText(i));
        return texts;
    }

    // Sends a control's own command event, as a click does.
    static void Click(wxWindow* control, wxEventType type, bool on)
    {
        // Setting a check box or radio button from code sends no event, so the state is set first
        // and the event sent by hand. A handler then finds the same answer in the control and in
        // the event.
        if (auto* box = dynamic_cast<wxCheckBox*>(control))
            box->SetValue(on);
        if (auto* radio = dynamic_cast<wxRadioButton*>(control))
            radio->SetValue(on);
        wxCommandEvent event(type, control->GetId());
        event.SetEventObject(control);
        // The event's integer is what a handler reads through IsChecked. For a plain button it has
        // no bearing.
        event.SetInt(on ? 1 : 0);
        // ProcessEvent runs the handler before it returns, so the result of a click can be checked
        // on the next line.
        control->GetEventHandler()->ProcessEvent(event);
    }

    void Shot(const wxString& name)
    {
        // Lets the paint and layout events still waiting run, so that the picture shows the
        // finished window.
        wxYield();
        for (int i = 0; i < 5; ++i)
            wxTheApp->Yield(true);
        // Screenshots are kept only when this variable names a folder. Otherwise the method ends
        // here, after the events have run, and the import tool is not needed.
        const char* keep = std::getenv("LORVEX_KEEP_TEST_FILES");
        if (keep == nullptr)
            return;
        const wxString out = wxString::FromUTF8(keep) + "/" + name;
        const LXToolResult r = LXRunTool({"import", "-window", "root", out.utf8_string()});
        EXPECT_EQ(r.exitCode, 0) << r.output;
    }

    // The folder the pictures are written to and listed from. A derived fixture may point it
    // elsewhere after SetUp.
    wxString m_folder;
};

TEST_F(PropDialogTest, PagesByFileNameAndWhatTheyShow)
{
    // The suffixes mix upper and lower case, since the choice of pages must not depend on it.
    for (const char* name : {"a.dng", "b.zep", "c.tif", "d.TIFF", "e.Tif", "f.Dng"})
        WriteRaw(name);
    ReadFolder();
    LXApp& app = wxGetApp();
    // The folder read leaves ".TIFF" out; such a picture is opened by name.
    if (IndexOfName("d.TIFF") < 0) {
        // The new picture joins the list, so IndexOfName finds it in the loop below like the
        // listed ones. Its header has to be read here because ReadFolder has already run.
        LXpicture* tiff = app.NewPicture();
        ASSERT_NE(tiff, nullptr);
        ASSERT_TRUE(LXNamePicture(*tiff, m_folder + "/d.TIFF"));
        EXPECT_EQ(app.FileServices().ReadHeader(tiff), LXFE_OK);
    }
    // A JPEG joins the list as an open picture of its own.
    const LXToolResult made = LXRunTool({"convert", "-size", "8x4", "xc:gray", (m_folder + "/g.jpg").utf8_string()});
    // The JPEG needs an outside program. Where that fails, this case alone is passed over and the
    // others still run.
    if (made.exitCode == 0) {
        LXpicture* jpeg = app.NewPicture();
        ASSERT_NE(jpeg, nullptr);
        ASSERT_TRUE(LXNamePicture(*jpeg, m_folder + "/g.jpg"));
    }
    const std::vector<wxString> six = {"EXIF", "IPTC", "RAW", "FILES", "META", "TOOL"};
    const std::vector<wxString> two = {"EXIF", "IPTC"};
    const std::pair<const char*, bool> cases[] = {{"a.dng", true},  {"b.zep", true}, {"c.tif", true},
                                                  {"d.TIFF", true}, {"e.Tif", true}, {"f.Dng", true},
                                                  {"g.jpg", false}};
    for (const auto& [name, full] : cases) {
        SCOPED_TRACE(name);
        const int index = IndexOfName(name);
        // Only the JPEG may be absent. Any other missing name fails the check after this one.
        if (index < 0 && std::string(name) == "g.jpg")
            continue;  // no convert: no JPEG
        ASSERT_GE(index, 0);
        app.m_currentPicture = index;
        const LXpicture* picture = app.GetPicture(index);
        lxPropDialog dialog(nullptr);
        ASSERT_TRUE(dialog.Init());
        // Pictures of ours get all six pages, a JPEG only the first two. The order of the pages
        // matters too, as the vectors are compared entry by entry.
        EXPECT_EQ(Tabs(*dialog.m_tabs), full ? six : two);
        EXPECT_EQ(dialog.m_tabs->GetSelection(), 0);
        EXPECT_FALSE(dialog.m_saveIptcButton->IsShown());
        EXPECT_EQ(dialog.m_pathText->GetValue(), m_folder + "/" + name);
        // The page must show what the listing function returns for the same picture. This ties the
        // two together and leaves the wording of the EXIF lines to the listing.
        EXPECT_EQ(Items(dialog.m_tabs->m_exifList), Items(LXExifListing(picture)));
        if (full) {
            EXPECT_EQ(Items(dialog.m_tabs->m_rawList), Items(LXParamsListing(picture, app.m_renderingIntents)));
            ASSERT_FALSE(Items(dialog.m_tabs->m_rawList).empty());
            EXPECT_EQ(dialog.m_tabs->m_rawList->GetString(0), "Camera Make:        Zephra");
            EXPECT_EQ(dialog.m_tabs->m_filesList->GetString(1), "Capture Path:    " + m_folder + "/" + name);
            // Current file, kinds from the (zero) preferences: the path and the separator.
            EXPECT_EQ(Items(dialog.m_tabs->m_metaList), (std::vector<wxString>{m_folder + "/" + name, "  "}));
        } else {
            // For a JPEG these pages are not built at all, and their list pointers stay null. Code
            // that uses them has to check for that.
            EXPECT_EQ(dialog.m_tabs->m_rawList, nullptr);
            EXPECT_EQ(dialog.m_tabs->m_metaList, nullptr);
        }
        // The set named in the settings does not exist: no custom names, whatever was asked.
        EXPECT_FALSE(dialog.m_customNamesCheck->GetValue());
    }
}

TEST_F(PropDialogTest, MetaControlsRebuildTheListAndSaveIt)
{
    WriteRaw("a.dng");
    WriteRaw("b.dng");
    WriteRaw("c.dng");
    ReadFolder();
    LXApp& app = wxGetApp();
    // The third picture is marked as selected while the second is the current one, so the three
    // radio buttons give three different lists.
    app.GetPicture(2)->m_selected = 1;
    app.m_currentPicture = 1;
    const wxString a = m_folder + "/a.dng", b = m_folder + "/b.dng", c = m_folder + "/c.dng";
    lxPropDialog dialog(nullptr);
    dialog.Init();
    lxPropTabs& tabs = *dialog.m_tabs;
    EXPECT_TRUE(tabs.m_currentFileRadio->GetValue());

    Click(tabs.m_selectedFilesRadio, wxEVT_RADIOBUTTON, true);
    // "Selected" takes in the current picture as well: b was never marked, yet it stands before c.
    // Each picture gives its path and a separator of two blanks.
    EXPECT_EQ(Items(tabs.m_metaList), (std::vector<wxString>{b, "  ", c, "  "}));
    Click(tabs.m_allFilesRadio, wxEVT_RADIOBUTTON, true);
    EXPECT_EQ(tabs.m_metaList->GetCount(), 6u);
    Click(tabs.m_cameraDataCheck, wxEVT_CHECKBOX, true);
    // Per picture one path, eight camera lines and one separator: 3 * 10 = 30 lines.
    EXPECT_EQ(tabs.m_metaList->GetCount(), 3u * (1 + 8 + 1));
    EXPECT_EQ(tabs.m_metaList->GetString(5), "Shot Count:         1");
    Click(tabs.m_processDataCheck, wxEVT_CHECKBOX, true);
    // The five process lines come on top of the camera lines: 3 * 15 = 45.
    EXPECT_EQ(tabs.m_metaList->GetCount(), 3u * (1 + 8 + 5 + 1));
    Click(tabs.m_cameraDataCheck, wxEVT_CHECKBOX, false);
    EXPECT_EQ(tabs.m_metaList->GetCount(), 3u * (1 + 5 + 1));
    EXPECT_EQ(tabs.m_metaList->GetString(1), "Crop xo,yo,xf,yf:   0,0,0,0");
    // The page never stores its choices.
    EXPECT_EQ(app.StatePrefs().m_metaCameraData, 0);
    EXPECT_EQ(app.StatePrefs().m_metaProcessData, 0);

    // Saved twice into the current picture's folder, CR LF lines, the list as shown.
    const wxString path = m_folder + "/metadata.txt";
    // Built from the list on the screen and not from a listing function, because the file has to
    // hold exactly what the user sees.
    std::string expected;
    for (const wxString& line : Items(tabs.m_metaList))
        expected += line.utf8_string() + "\r\n";
    // The second round saves a shorter list, 7 lines after 21, over the first file. Anything left
    // of the longer text would make the comparison fail.
    for (int round = 0; round < 2; ++round) {
        m_dialogs.Clear();
        Click(tabs.m_metaSaveButton, wxEVT_BUTTON, true);
        EXPECT_EQ(ReadAll(path), expected) << round;
        bool saidSaved = false;
        // Looks for the success message among all requests, whatever else was shown, and wants the
        // full path as its text.
        for (const LXDialogRequest& r : m_dialogs.Requests())
            saidSaved |= r.kind == LXDialogKind::Message && r.caption == "Metadata has been saved to:" &&
                         r.text == path;
        EXPECT_TRUE(saidSaved) << round;
        if (round == 0) {
            Click(tabs.m_allFilesRadio, wxEVT_RADIOBUTTON, false);
            // One picture with its process lines still on: path, five lines and separator. The
            // expected text has to be rebuilt, as the list has changed.
            Click(tabs.m_currentFileRadio, wxEVT_RADIOBUTTON, true);
            expected.clear();
            for (const wxString& line : Items(tabs.m_metaList))
                expected += line.utf8_string() + "\r\n";
        }
    }

    // The picture's folder replaced by a regular file: refused with the reason, no success box.
    LXRemoveTree(m_folder);
    std::ofstream(std::string(m_folder.utf8_str())) << "a file";
    m_dialogs.Clear();
    Click(tabs.m_metaSaveButton, wxEVT_BUTTON, true);
    bool saidFailed = false;
    for (const LXDialogRequest& r : m_dialogs.Requests()) {
        EXPECT_NE(r.caption, "Metadata has been saved to:");
        // The message starts with the path and a line break, with the reason after it, and carries
        // the error icon.
        saidFailed |= r.kind == LXDialogKind::Message && r.text.StartsWith(path + "\n") && (r.style & wxICON_ERROR);
    }
    EXPECT_TRUE(saidFailed);
    // The file that took the folder's place must not be touched by the failed save.
    EXPECT_EQ(ReadAll(m_folder), "a file");
}

TEST_F(PropDialogTest, DevelopedTiffBoxFollowsTheProcessedFile)
{
    const wxString developed = TempPath("out/A_0001.TIF");
    ASSERT_TRUE(wxFileName::Mkdir(TempPath("out"), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    std::ofstream(std::string(developed.utf8_str())) << "x";
    std::ofstream(std::string(TempPath("out/A_0002.jpg").utf8_str())) << "x";
    WriteRaw("a.dng", developed);
    WriteRaw("b.dng", TempPath("out/A_0002.jpg"));
    WriteRaw("c.dng", TempPath("out/gone.tif"));
    WriteRaw("d.dng", wxString());
    ReadFolder();
    // The box needs both a TIFF name and a file that exists: b points to an existing JPEG, c to a
    // TIFF that is not there, d to nothing. The contents do not count, since a's file holds a
    // single "x".
    const std::pair<const char*, bool> cases[] = {{"a.dng", true}, {"b.dng", false}, {"c.dng", false}, {"d.dng", false}};
    for (const auto& [name, shown] : cases) {
        SCOPED_TRACE(name);
        wxGetApp().m_currentPicture = IndexOfName(name);
        lxPropDialog dialog(nullptr);
        dialog.Init();
        EXPECT_EQ(dialog.m_tabs->m_developedTiffCheck->IsShown(), shown);
        // Even where the box is offered it starts unticked, so the tools examine the picture
        // itself until the user asks otherwise.
        EXPECT_FALSE(dialog.m_tabs->m_developedTiffCheck->GetValue());
    }
}

// Escape closes the dialog like Exit; what was typed is gone and the picture is as it was.
TEST_F(PropDialogTest, EscapeClosesAndNothingTypedSurvives)
{
    WriteRaw("a.dng");
    ReadFolder();
    LXApp& app = wxGetApp();
    // The settings record is copied byte for byte, so a change in any of its members would show,
    // not only one in the set name that is typed over.
    const std::string before(reinterpret_cast<const char*>(&app.GetPicture(0)->m_header.m_fileSettings),
                             sizeof(LXfileSettings));
    const wxString path = LXLoadNarrow(app.GetPicture(0)->m_path);
    lxPropDialog dialog(nullptr);
    dialog.Init();
    bool typed = false;
    // Queued before ShowModal, which does not return until the dialog ends: the typing runs inside
    // the dialog's own event loop.
    wxTheApp->CallAfter([&] {
        dialog.m_customSetText->SetFocus();
        dialog.m_customSetText->SelectAll();
        wxUIActionSimulator sim;
        sim.Text("typed");
        // The simulated keys arrive as events. They have to be handled before the text is read,
        // and before Escape closes the dialog.
        wxYield();
        typed = dialog.m_customSetText->GetValue().Contains("typed");
        sim.Char(WXK_ESCAPE);
    });
    EXPECT_EQ(dialog.ShowModal(), kLXPropExit);
    // Without this the test could pass for the wrong reason: if the keys never reached the box,
    // the picture would be unchanged anyway.
    EXPECT_TRUE(typed);
    EXPECT_EQ(LXLoadNarrow(app.GetPicture(0)->m_path), path);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&app.GetPicture(0)->m_header.m_fileSettings),
                          sizeof(LXfileSettings)),
              before);
    // A new dialog fills its boxes from the picture again, so it shows the stored name and not the
    // typed one.
    lxPropDialog again(nullptr);
    again.Init();
    EXPECT_EQ(again.m_customSetText->GetValue(), "No such set");
}

// The File menu's command opens the dialog on the current picture and, with no picture, shows
// nothing; the thumbnail pane's popup command opens it too.
TEST_F(PropDialogTest, OpenersShowTheDialogOnlyWithAPicture)
{
    LXApp& app = wxGetApp();
    // A wxFrame is made with new and ended through Destroy, never by delete or as a local object.
    auto* frame = new LXFrame(nullptr, wxID_ANY, wxString(), wxDefaultPosition, wxSize(913, 710));
    int opened = 0;
    wxString shownPath;
    // Runs while the dialog is modal: it counts it, notes which picture it shows and ends it,
    // which lets the command that opened it return. When no dialog is up it does nothing, and the
    // count stays the same.
    std::function<void()> watch = [&] {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<lxPropDialog*>(w);
            if (dialog != nullptr && dialog->IsModal()) {
                ++opened;
                shownPath = dialog->m_pathText->GetValue();
                dialog->EndModal(kLXPropExit);
                return;
            }
        }
    };
    // The watcher is queued first because the command blocks as long as the dialog is open. If the
    // command opens nothing, the watcher is still waiting afterwards, and the loop runs it then,
    // so that it cannot close the dialog of a later call.
    auto run = [&](int id) {
        wxTheApp->CallAfter(watch);
        wxCommandEvent event(wxEVT_MENU, id);
        frame->GetEventHandler()->ProcessEvent(event);
        while (wxTheApp->HasPendingEvents())
            wxTheApp->ProcessPendingEvents();
    };
    // No file has been written or listed yet, so the picture list is empty although
    // m_currentPicture is 0. The command must check for a picture, not just for the index.
    run(10105);
    EXPECT_EQ(opened, 0);
    EXPECT_NE(frame->GetStatusBar()->GetStatusText(8), "File Properties: not yet supported");

    WriteRaw("a.dng");
    WriteRaw("b.dng");
    ReadFolder();
    // The second picture is made current, so that a dialog that always took the first would be
    // caught by the path.
    app.m_currentPicture = 1;
    run(10105);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(shownPath, m_folder + "/b.dng");

    // The Pictures menu's "Properties" and the thumbnail popup's item open it on the current
    // picture too.
    app.m_currentPicture = 0;
    run(10041);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(shownPath, m_folder + "/a.dng");
    // The thumbnail pane is reached through the side window, which is asked for only once the
    // layout has been set up.
    frame->InitLayout();
    ASSERT_NE(frame->m_sideWindow, nullptr);
    lxSideThumb* thumbs = frame->m_sideWindow->Thumbnails();
    ASSERT_NE(thumbs, nullptr);
    app.m_currentPicture = 1;
    // The same order as in run, but the event goes to the thumbnail pane, whose handler is the one
    // under test.
    wxTheApp->CallAfter(watch);
    wxCommandEvent popup(wxEVT_MENU, 20005);
    thumbs->GetEventHandler()->ProcessEvent(popup);
    while (wxTheApp->HasPendingEvents())
        wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(opened, 3);
    EXPECT_EQ(shownPath, m_folder + "/b.dng");
    // Destroy does not delete a top-level window at once. The loop lets the events still queued
    // run before the test ends.
    frame->Destroy();
    while (wxTheApp->HasPendingEvents())
        wxTheApp->ProcessPendingEvents();
}

// The IPTC page shows the header's fields as the folder read took them from the file, under the
// names of the set they were entered with, and holds what is typed to each field's length.
TEST_F(PropDialogTest, IptcPageShowsTheFieldsAndHoldsTypedLengths)
{
    const std::string byline(32, 'B');  // fills its slot: no terminator
    WriteRaw("a.dng", wxString(), [&byline](LXheader& h) {
        // Marks the IPTC block as present. WriteRaw does not set its size.
        h.m_iptcSize = sizeof(LXiptcMeta);
        std::memcpy(h.m_iptc.m_byline, byline.data(), 32);
        LXSetIptcField(h.m_iptc, 2, "A caption");
        LXSetIptcField(h.m_iptc, 7, wxString::FromUTF8("Zürich"));
        LXSetIptcField(h.m_iptc, 16, "first keyword");
        LXSetIptcField(h.m_iptc, 17, "second keyword");
        // Eight digits copied without a terminator, in the form YYYYMMDD. The page shows them in
        // groups.
        std::memcpy(h.m_iptc.m_dayEntered, "20240506", 8);
        h.m_iptc.m_urgency = 5;
        // The trailing blank belongs to the set's name and has to survive the file and the lookup.
        // Both are checked before the dialog is opened.
        LXStoreNarrow(h.m_fileSettings.customSetName, "Portrait Photographer ");
    });
    ReadFolder();
    LXApp& app = wxGetApp();
    // The custom sets file (with the built-in sets) is made in the sets folder on first use.
    const wxString savedSets = app.m_setsEnv.folder;
    app.m_setsEnv.folder = TempPath("sets");
    // Puts the application's sets folder back when the test leaves its scope, also when a fatal
    // check returns early. It holds a reference to the live setting and a copy of the old value.
    struct Restore {
        wxString& folder;
        wxString saved;
        ~Restore() { folder = saved; }
    } restore{app.m_setsEnv.folder, savedSets};
    ASSERT_TRUE(wxFileName::Mkdir(app.SetsFolder(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    // Taken after the folder read, so it is the record as it came out of the file. The last check
    // compares against it.
    const LXiptcMeta before = app.GetPicture(0)->m_header.m_iptc;
    ASSERT_EQ(LXLoadNarrow(app.GetPicture(0)->m_header.m_fileSettings.customSetName), "Portrait Photographer ");
    ASSERT_TRUE(app.FindCustomSet("Portrait Photographer ", nullptr)) << app.SetsFolder();
    // The preference is needed only while the dialog is built and is set back right after. The box
    // must still be ticked below, which shows that the dialog does not go back to the preference
    // later.
    app.StatePrefs().m_propCustomNames = 1;
    lxPropDialog dialog(nullptr);
    ASSERT_TRUE(dialog.Init());
    app.StatePrefs().m_propCustomNames = 0;
    dialog.Show();
    lxPropTabs& tabs = *dialog.m_tabs;

    // All 32 characters must appear, and nothing from the field behind: with no terminator in the
    // slot, the reading has to stop at the slot's length.
    EXPECT_EQ(tabs.IptcField(0)->GetValue(), wxString(byline));
    EXPECT_EQ(tabs.IptcField(2)->GetValue(), "A caption");
    EXPECT_TRUE(tabs.IptcField(2)->IsMultiLine());
    EXPECT_EQ(tabs.IptcField(7)->GetValue(), wxString::FromUTF8("Zürich"));
    EXPECT_EQ(tabs.IptcField(16)->GetValue(), "first keyword");
    EXPECT_EQ(tabs.IptcField(17)->GetValue(), "second keyword");
    EXPECT_EQ(tabs.IptcField(27)->GetValue(), "");
    // The stored day 20240506 is shown with blanks between year, month and day, and cannot be
    // edited.
    EXPECT_EQ(tabs.IptcField(6)->GetValue(), "2024 05 06");
    EXPECT_FALSE(tabs.IptcField(6)->IsEditable());
    EXPECT_EQ(tabs.m_urgencyChoice->GetStringSelection(), "Normal");
    // Urgency is chosen from a list, so field 15 has no text box. Code that goes through the
    // fields by number has to expect null here.
    EXPECT_EQ(tabs.IptcField(15), nullptr);

    // The set the picture was captured with names the fields; the box switches the names only.
    EXPECT_TRUE(dialog.m_customNamesCheck->GetValue());
    // A sample on both sides of the difference: fields 0, 1 and 14 are renamed by the custom set,
    // while urgency and the keywords are called the same in both.
    auto labels = [&tabs] {
        std::vector<wxString> texts;
        for (int n : {0, 1, 14, 15, 16, 27})
            texts.push_back(tabs.IptcLabel(n)->GetLabel());
        return texts;
    };
    const std::vector<wxString> custom = {"Last Name", "First Name", "Phone", "Urgency", "Keyword 1", "Keyword 12"};
    const std::vector<wxString> plain = {"Byline", "Byline Title", "Transm Ref", "Urgency", "Keyword 1", "Keyword 12"};
    EXPECT_EQ(labels(), custom);
    // Off, on and off again, to see the names change in both directions. The values and the
    // urgency must stay as they are each time.
    for (bool on : {false, true, false}) {
        Click(dialog.m_customNamesCheck, wxEVT_CHECKBOX, on);
        EXPECT_EQ(labels(), on ? custom : plain);
        EXPECT_EQ(tabs.IptcField(0)->GetValue(), wxString(byline));
        EXPECT_EQ(tabs.m_urgencyChoice->GetStringSelection(), "Normal");
    }

    // Typed text is held to the field's length, the caret at its end.
    tabs.IptcField(0)->SetInsertionPointEnd();
    // Written at the end of a box that is already full, so the text has to come back without the
    // "x" and with the caret at 32, not thrown to the start.
    tabs.IptcField(0)->WriteText("x");
    EXPECT_EQ(tabs.IptcField(0)->GetValue(), wxString(byline));
    EXPECT_EQ(tabs.IptcField(0)->GetInsertionPoint(), 32);
    // Each length is typed past its limit except the last, where 64 characters fit exactly and
    // none may be lost. For the caption 3000 are cut to 2000.
    const struct {
        int field;
        std::size_t typed, kept;
    } typing[] = {{2, 3000, 2000}, {12, 300, 254}, {5, 200, 128}, {26, 40, 32}, {27, 33, 32}, {9, 64, 64}};
    for (const auto& t : typing) {
        // The character and count form of wxString repeats the letter. SetValue raises the box's
        // text event, as typing does, and so the limit takes effect.
        tabs.IptcField(t.field)->SetValue(wxString('k', t.typed));
        EXPECT_EQ(tabs.IptcField(t.field)->GetValue().length(), t.kept) << t.field;
    }
    // Nothing typed reaches the picture.
    Click(dialog.m_exitButton, wxEVT_BUTTON, true);
    // The whole record is compared as bytes, so a single changed character in any field would
    // show, although six fields were typed over.
    EXPECT_EQ(std::memcmp(&app.GetPicture(0)->m_header.m_iptc, &before, sizeof before), 0);
}

TEST_F(PropDialogTest, IptcPageDatesAndUrgencies)
{
    WriteRaw("a.dng");
    ReadFolder();
    lxPropDialog dialog(nullptr);
    ASSERT_TRUE(dialog.Init());
    // The shown day is always ten characters wide, with blanks for missing digits: "202405" gives
    // "2024 05" and three blanks. Urgencies 0 to 8 select the entry of that number, while 9 and -1
    // select nothing.
    const struct {
        const char* day;
        int urgency;
        const char* shownDay;
        int selection;
    } cases[] = {
        {"20240506", 1, "2024 05 06", 1}, {"2024", 8, "2024      ", 8}, {"", 0, "          ", 0},
        {"202405", 9, "2024 05   ", wxNOT_FOUND}, {"", -1, "          ", wxNOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        LXiptcMeta record{};
        // Copied without a terminator, as eight digits fill the day. Shorter values are followed
        // by the zeros of the fresh record.
        std::memcpy(record.m_dayEntered, c.day, std::strlen(c.day));
        record.m_urgency = static_cast<std::int16_t>(c.urgency);
        // One dialog takes all the rows in turn, so each filling also has to clear what the row
        // before it left, such as the selection 8 followed by 0 and then by none.
        dialog.m_tabs->FillIptcValues(record);
        EXPECT_EQ(dialog.m_tabs->IptcField(6)->GetValue(), c.shownDay);
        EXPECT_EQ(dialog.m_tabs->m_urgencyChoice->GetSelection(), c.selection);
    }
}

// Without a current picture the page stays as built: no names for fields 0-15, "Key 01" to "Key 12",
// no values; and checking Custom Names without the picture's set empties every name.
TEST_F(PropDialogTest, IptcPageWithoutAPicture)
{
    WriteRaw("a.dng");
    ReadFolder();
    // The folder has a listed picture, but none is current. The page must go by the index and not
    // by whether the list is empty.
    wxGetApp().m_currentPicture = -1;
    lxPropDialog dialog(nullptr);
    ASSERT_TRUE(dialog.Init());
    lxPropTabs& tabs = *dialog.m_tabs;
    // Without a picture only the first two pages are made, as for a JPEG.
    EXPECT_EQ(tabs.GetPageCount(), 2u);
    for (int n = 0; n < 16; ++n)
        EXPECT_EQ(tabs.IptcLabel(n)->GetLabel(), "") << n;
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(tabs.IptcLabel(16 + k)->GetLabel(), wxString::Format("Key %02d", k + 1));
        EXPECT_EQ(tabs.IptcField(16 + k)->GetValue(), "");
    }
    EXPECT_EQ(tabs.m_urgencyChoice->GetSelection(), wxNOT_FOUND);
    Click(dialog.m_customNamesCheck, wxEVT_CHECKBOX, true);
    // The names are looked up in the picture's set. There is none, so even the "Key" names given
    // at building are emptied.
    EXPECT_EQ(tabs.IptcLabel(20)->GetLabel(), "");
    Click(dialog.m_customNamesCheck, wxEVT_CHECKBOX, false);
    // Unticking brings the plain names and not the ones from building: field 20 is now "Keyword 5"
    // (20 - 16 + 1) where it was "Key 05".
    EXPECT_EQ(tabs.IptcLabel(20)->GetLabel(), "Keyword 5");
}

TEST_F(PropDialogTest, Screenshots)
{
    WriteRaw("a.dng", wxString(), [](LXheader& h) {
        h.m_iptcSize = sizeof(LXiptcMeta);
        // Values for fields 0 to 14 in order. The empty seventh one is field 6, the day, which is
        // filled separately below.
        const char* values[] = {"Ann Author", "Staff", "A long caption of the plate\nwith a second line", "Ann",
                                "Plate 12", "(c) 2024 The Museum", "", "Salem", "MA", "USA", "The Museum",
                                "Archive", "Plate 12 in raking light", "Handle with care", "T-0042"};
        for (int n = 0; n < 15; ++n)
            LXSetIptcField(h.m_iptc, n, values[n]);
        // Has to follow the loop, which writes an empty string into this field.
        std::memcpy(h.m_iptc.m_dayEntered, "20240506", 8);
        h.m_iptc.m_urgency = 5;
        LXSetIptcField(h.m_iptc, 16, "plate");
        LXSetIptcField(h.m_iptc, 17, "raking");
    });
    ReadFolder();
    LXApp& app = wxGetApp();
    app.m_currentPicture = 0;
    {
        lxPropDialog dialog(nullptr);
        dialog.Init();
        dialog.Show();
        const char* pages[] = {"exif", "iptc", "raw", "files", "meta", "tool"};
        // Both kinds of lines are switched on so that the META page has something to show.
        Click(dialog.m_tabs->m_cameraDataCheck, wxEVT_CHECKBOX, true);
        Click(dialog.m_tabs->m_processDataCheck, wxEVT_CHECKBOX, true);
        // The names above follow the order of the pages, so the index serves both. Even when no
        // shots are kept, each page is selected and drawn once.
        for (size_t i = 0; i < dialog.m_tabs->GetPageCount(); ++i) {
            dialog.m_tabs->SetSelection(i);
            EXPECT_EQ(dialog.m_tabs->GetSelection(), static_cast<int>(i));
            Shot(wxString("prop_") + pages[i] + ".png");
        }
        dialog.Hide();
    }
    const LXToolResult made = LXRunTool({"convert", "-size", "8x4", "xc:gray", (m_folder + "/g.jpg").utf8_string()});
    if (made.exitCode == 0) {
        LXpicture* jpeg = app.NewPicture();
        ASSERT_TRUE(LXNamePicture(*jpeg, m_folder + "/g.jpg"));
        // The picture added last is at the end of the list.
        app.m_currentPicture = app.PictureCount() - 1;
        lxPropDialog dialog(nullptr);
        dialog.Init();
        dialog.Show();
        EXPECT_EQ(dialog.m_tabs->GetPageCount(), 2u);
        Shot("prop_jpeg_exif.png");
        dialog.m_tabs->SetSelection(1);
        Shot("prop_jpeg_iptc.png");
        dialog.Hide();
    }
}

}  // namespace

namespace {

// Lines of a tool's own run, without those that change from run to run, one text.
std::string Stable(const std::vector<wxString>& lines)
{
    // Two runs of a tool on the same file differ in access times and timings, and these lines
    // would make equal reports look different. Each line kept ends with a line feed, so the line
    // boundaries count in the comparison too.
    std::string out;
    for (const wxString& line : lines) {
        if (line.Contains("FileAccessDate") || line.Contains("User time") || line.Contains("Elapsed time") ||
            line.Contains("Pixels per second") || line.Contains("date:"))
            continue;
        out += line.utf8_string() + "\n";
    }
    return out;
}

// Cuts text at its line feeds, with or without one at the end: "a\nb" and "a\nb\n" both give two
// lines. Empty lines in the middle are kept, and empty text gives none.
std::vector<wxString> SplitLines(const std::string& text)
{
    std::vector<wxString> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line without a line feed runs to the end of the text. The start then moves past
        // the size, and the loop ends.
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(wxString::FromUTF8(text.substr(start, end - start)));
        start = end + 1;
    }
    return lines;
}

// Adds what the TOOL page needs: a folder name with blanks, a semicolon and an ampersand, which
// the programs receive as part of their arguments.
class PropToolTest : public PropDialogTest {
protected:
    void SetUp() override
    {
        PropDialogTest::SetUp();
        // A folder whose name a shell would split and act on.
        m_folder = TempPath("my pics; a&b");
        ASSERT_TRUE(wxFileName::Mkdir(m_folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    }
    // The texts of the messages shown under one caption. An empty result means that no such
    // message came up, whatever others did.
    static std::vector<wxString> Messages(const LXDialogRecorder& recorder, const wxString& caption)
    {
        std::vector<wxString> texts;
        for (const LXDialogRequest& r : recorder.Requests())
            if (r.kind == LXDialogKind::Message && r.caption == caption)
                texts.push_back(r.text);
        return texts;
    }
};

TEST_F(PropToolTest, ReportsEqualTheToolsOwnRunsAndLeaveThePictureAlone)
{
    LX_REQUIRE_TOOL("exiftool");
    LX_REQUIRE_TOOL("identify");
    for (const char* name : {"A_0001.DNG", "s.zep", "a.TIF"})
        WriteRaw(name);
    ReadFolder();
    LXApp& app = wxGetApp();
    app.m_exifToolPath = "/usr/bin/exiftool";
    app.m_identifyPath = "/usr/bin/identify";
    // The report stands beside the picture with the suffix, in either letter case, replaced by
    // .txt.
    const std::pair<const char*, const char*> cases[] = {
        {"A_0001.DNG", "A_0001.txt"}, {"s.zep", "s.txt"}, {"a.TIF", "a.txt"}};
    int identified = 0;
    for (const auto& [name, reportName] : cases) {
        SCOPED_TRACE(name);
        const wxString target = m_folder + "/" + name;
        const wxString report = m_folder + "/" + reportName;
        // The picture's bytes before the tools run. They are compared after each run, since the
        // report is written into the same folder.
        const std::string before = ReadAll(target);
        app.m_currentPicture = IndexOfName(name);
        ASSERT_GE(app.m_currentPicture, 0);
        lxPropDialog dialog(nullptr);
        dialog.Init();
        lxPropTabs& tabs = *dialog.m_tabs;

        Click(tabs.m_exifToolButton, wxEVT_BUTTON, true);
        EXPECT_EQ(Messages(m_dialogs, "ExifTool error"), std::vector<wxString>());
        const LXToolResult direct = LXRunTool({"exiftool", "-v", target.utf8_string()});
        ASSERT_EQ(direct.exitCode, 0);
        // The page is held against a run of the same tool started by the test, so the check does
        // not depend on which version is installed.
        EXPECT_EQ(Stable(Items(tabs.m_toolList)), Stable(SplitLines(direct.output)));
        EXPECT_TRUE(wxFileName::FileExists(report));
        EXPECT_EQ(ReadAll(target), before);

        // identify's run replaces the report (exiftool would refuse to write over it). Where
        // identify cannot read the picture, the page says so and keeps exiftool's list.
        const std::vector<wxString> exifLines = Items(tabs.m_toolList);
        Click(tabs.m_identifyButton, wxEVT_BUTTON, true);
        // The tool's standard output alone, as the report holds it.
        const LXToolResult identify =
            LXRunTool({"sh", "-c", "identify -verbose \"$1\" 2>/dev/null", "sh", target.utf8_string()});
        // The test's own run decides which outcome to expect. The shell there gets the path as an
        // argument, so the special characters in the folder's name are not acted on, and the error
        // output is dropped.
        if (identify.exitCode == 0) {
            EXPECT_TRUE(Messages(m_dialogs, "ImageMagick error").empty());
            EXPECT_EQ(Stable(Items(tabs.m_toolList)), Stable(SplitLines(identify.output)));
            // The report on disk must hold the new output too, not just the list on the page:
            // nothing of exiftool's text may remain.
            EXPECT_EQ(Stable(SplitLines(ReadAll(report))), Stable(SplitLines(identify.output)));
            ++identified;
        } else {
            EXPECT_EQ(Messages(m_dialogs, "ImageMagick error").size(), 1u);
            EXPECT_EQ(Items(tabs.m_toolList), exifLines);
        }
        // The recorder collects messages over the whole test. Without clearing it, an error for
        // one picture would be counted again for the next.
        m_dialogs.Clear();
        EXPECT_EQ(ReadAll(target), before);
        EXPECT_FALSE(tabs.m_toolSaveButton->IsEnabled());
    }
    // Our TIFF is one identify reads.
    EXPECT_GE(identified, 1);
}

// With "Developed Tiff" ticked the tools examine the developed TIFF the picture's settings name,
// in a folder of its own, and write their report beside it; neither picture changes.
TEST_F(PropToolTest, DevelopedTiffIsExaminedBesideItself)
{
    LX_REQUIRE_TOOL("exiftool");
    LX_REQUIRE_TOOL("identify");
    // A second folder with special characters, apart from the raw picture's, so the place of the
    // report shows which file was examined.
    const wxString developedFolder = m_folder + "/developed & done";
    ASSERT_TRUE(wxFileName::Mkdir(developedFolder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    const wxString developed = developedFolder + "/A_0001.TIF";
    {
        // A small colour TIFF of 16 by 8 pixels. Three samples of one byte make the 24 bits per
        // pixel, and the buffer must hold 16 * 8 * 3 = 384 bytes.
        LXheader h;
        h.Init(16, 8);
        h.m_kind = 2;
        h.m_samplesPerPixel = 3;
        h.m_bitsPerPixel = 24;
        h.m_bytesPerSample = 1;
        h.m_iptcSize = sizeof(LXiptcMeta);
        // A text that the raw picture does not carry. Finding it in the report later proves that
        // the developed file was read.
        LXSetIptcField(h.m_iptc, 0, "Developer");
        std::vector<std::uint8_t> rgb(16 * 8 * 3);
        for (std::size_t i = 0; i < rgb.size(); ++i)
            rgb[i] = static_cast<std::uint8_t>(i * 7);
        LXtiffFile file;
        // The header goes first: the pixel data is written through the same file object that it
        // sets up.
        ASSERT_EQ(WriteTiffHeader(file, developed, h, "", nullptr), LXFE_OK);
        ASSERT_EQ(WriteTiffBuffer(file, developed, rgb.data(), static_cast<std::int64_t>(rgb.size()), 1, false, false),
                  LXFE_OK);
    }
    WriteRaw("a.dng", developed);
    ReadFolder();
    LXApp& app = wxGetApp();
    app.m_exifToolPath = "/usr/bin/exiftool";
    app.m_identifyPath = "/usr/bin/identify";
    const wxString raw = m_folder + "/a.dng";
    const std::string rawBefore = ReadAll(raw), developedBefore = ReadAll(developed);

    lxPropDialog dialog(nullptr);
    dialog.Init();
    lxPropTabs& tabs = *dialog.m_tabs;
    // Offered because the settings name a TIFF that exists. It has to be written before the dialog
    // is made.
    ASSERT_TRUE(tabs.m_developedTiffCheck->IsShown());
    Click(tabs.m_developedTiffCheck, wxEVT_CHECKBOX, true);

    Click(tabs.m_exifToolButton, wxEVT_BUTTON, true);
    EXPECT_TRUE(Messages(m_dialogs, "ExifTool error").empty());
    const LXToolResult direct = LXRunTool({"exiftool", "-v", developed.utf8_string()});
    ASSERT_EQ(direct.exitCode, 0);
    EXPECT_EQ(Stable(Items(tabs.m_toolList)), Stable(SplitLines(direct.output)));
    EXPECT_NE(Stable(Items(tabs.m_toolList)).find("Developer"), std::string::npos);
    EXPECT_TRUE(wxFileName::FileExists(developedFolder + "/A_0001.txt"));
    // No report beside the raw picture, which shows that the box moved both the input and the
    // output. The last part of the test relies on this as well.
    EXPECT_FALSE(wxFileName::FileExists(m_folder + "/a.txt"));

    Click(tabs.m_identifyButton, wxEVT_BUTTON, true);
    EXPECT_TRUE(Messages(m_dialogs, "ImageMagick error").empty());
    const LXToolResult identify =
        LXRunTool({"sh", "-c", "identify -verbose \"$1\" 2>/dev/null", "sh", developed.utf8_string()});
    // Here identify must be able to read the file, so there is no branch for its failure.
    ASSERT_EQ(identify.exitCode, 0);
    EXPECT_EQ(Stable(Items(tabs.m_toolList)), Stable(SplitLines(identify.output)));
    EXPECT_EQ(Stable(SplitLines(ReadAll(developedFolder + "/A_0001.txt"))), Stable(SplitLines(identify.output)));
    EXPECT_EQ(ReadAll(developed), developedBefore);

    // Unticked, the tools examine the picture itself again.
    Click(tabs.m_developedTiffCheck, wxEVT_CHECKBOX, false);
    // The choice is read at each click: after unticking, the same dialog works on the raw picture
    // and writes a.txt, which was not there before.
    Click(tabs.m_exifToolButton, wxEVT_BUTTON, true);
    EXPECT_TRUE(wxFileName::FileExists(m_folder + "/a.txt"));
    const LXToolResult rawDirect = LXRunTool({"exiftool", "-v", raw.utf8_string()});
    EXPECT_EQ(Stable(Items(tabs.m_toolList)), Stable(SplitLines(rawDirect.output)));
    EXPECT_EQ(ReadAll(raw), rawBefore);
    EXPECT_EQ(ReadAll(developed), developedBefore);
}

TEST_F(PropToolTest, MissingProgramAndFailingToolKeepTheList)
{
    LX_REQUIRE_TOOL("identify");
    WriteRaw("a.dng");
    // The length is given because the text holds a zero byte: 3 characters, the zero and 7 more
    // make 11. Streaming it as a C string would stop after the third. The start looks like a TIFF,
    // the rest does not.
    std::ofstream(std::string((m_folder + "/bad.tif").utf8_str()), std::ios::binary).write("II*\0garbage", 11);
    LXApp& app = wxGetApp();
    // Listed by hand and not through ReadFolder, which expects every header to be readable.
    app.m_workingFolder = m_folder;
    ASSERT_EQ(app.ListPictureFiles(), 2);
    app.m_identifyPath = "/usr/bin/identify";

    app.m_currentPicture = IndexOfName("bad.tif");
    lxPropDialog dialog(nullptr);
    dialog.Init();
    lxPropTabs& tabs = *dialog.m_tabs;
    // Puts a known line into the list, so that a failed run which emptied or replaced it would be
    // noticed.
    wxArrayString kept;
    kept.Add("an earlier report");
    tabs.m_toolList->Set(kept);

    // A path that leads nowhere. The page must report the missing program by its path.
    app.m_exifToolPath = TempPath("no/exiftool");
    Click(tabs.m_exifToolButton, wxEVT_BUTTON, true);
    EXPECT_EQ(Messages(m_dialogs, "Program does not exist."), (std::vector<wxString>{TempPath("no/exiftool")}));

    Click(tabs.m_identifyButton, wxEVT_BUTTON, true);
    const std::vector<wxString> errors = Messages(m_dialogs, "ImageMagick error");
    ASSERT_EQ(errors.size(), 1u);
    // The message has to name the file concerned. How the tool words its reason is left open.
    EXPECT_TRUE(errors[0].Contains(m_folder + "/bad.tif")) << errors[0];
    EXPECT_EQ(Items(tabs.m_toolList), (std::vector<wxString>{"an earlier report"}));
    // The length is needed again to compare past the zero byte. The unreadable file must come
    // through both attempts unchanged.
    EXPECT_EQ(ReadAll(m_folder + "/bad.tif"), std::string("II*\0garbage", 11));
}

}  // namespace
