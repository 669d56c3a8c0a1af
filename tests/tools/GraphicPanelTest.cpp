// The graphic panel in the main window: its sets, OK and Cancel, the view buttons, the folder
// choice, and the buttons without a command.

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/file.h>

#include "engine/settings/LXGraphicSet.h"
#include "engine/settings/LXSetEditor.h"
#include "ui/settings/lxSetName.h"
#include "tests/settings/SetEditorTestSupport.h"
#include "ui/tools/LXImageGraphic.h"
#include "tools/RealSetMenuSupport.h"
#include "tools/ToolsTestSupport.h"
#include "ui/viewer/lxViewWindow.h"

namespace {

// Drives the graphic panel inside a real main window and checks what each action leaves in the
// widgets, in the application object and in the set file on disk. The cases open the panel through
// the fixture and find its buttons by id or through its members. Where a case answers a dialog
// from the fixture's queue, the answer has to be queued before the click that asks for it. Events
// are drained after a panel change, so that the state read next is the settled one.
constexpr int kGraphicPanel = 10395;
constexpr int kCropPanel = 10393;

class GraphicPanelTest : public LXToolsTest {
protected:
    void SetUp() override
    {
        LXToolsTest::SetUp();
        MakeMainWindow();
    }
    // Returns the pointer the horizontal window itself holds, so the caller doesn't own the panel
    // and must not use it once the panel has closed. The static cast checks nothing and passes
    // null through, which is why each case asserts on the result first.
    LXImageGraphic* OpenPanel()
    {
        m_frame->ShowHorizPanel(kGraphicPanel);
        Drain();
        return static_cast<LXImageGraphic*>(m_frame->m_horizWindow->m_graphicPanel);
    }
};

}  // namespace

TEST_F(GraphicPanelTest, OpensOnItsDefaultSetAndClosingRewritesTheSameRecords)
{
    LXImageGraphic* panel = OpenPanel();
    ASSERT_NE(panel, nullptr);
    // Exactly one record's size: a second set or any extra bytes in the file would fail here.
    ASSERT_EQ(wxFileName::GetSize(SetFile(kLXFileOverlay)), sizeof(LXgraphicSet));
    const LXgraphicSet* set = panel->m_sets->Item(0);
    EXPECT_STREQ(set->name, "Default");
    EXPECT_EQ(set->parameterA, 480);
    EXPECT_EQ(set->option, 1);
    EXPECT_EQ(panel->m_setChoice->GetStringSelection(), "Default");
    ASSERT_EQ(panel->m_secondChoice->GetCount(), 2u);
    EXPECT_EQ(panel->m_secondChoice->GetString(0), "none");
    EXPECT_EQ(panel->m_secondChoice->GetString(1), "(unavailable)");
    // Buttons that carry no command are shown disabled; fit and zoom work.
    for (int id : {8002, 8006, 8007, 8008, 8009, 8010})
        EXPECT_FALSE(m_frame->m_horizWindow->FindWindow(id)->IsEnabled()) << id;
    for (int id : {8003, 8004, 8005})
        EXPECT_TRUE(m_frame->m_horizWindow->FindWindow(id)->IsEnabled()) << id;
    // With the file gone, the size check at the end can only pass if closing writes it again;
    // otherwise the file found on opening would satisfy it.
    ASSERT_TRUE(wxRemoveFile(SetFile(kLXFileOverlay)));
    m_frame->ShowHorizPanel(kGraphicPanel);
    Drain();
    // Idle processing is where wxWidgets destroys windows scheduled for deletion, so such a panel
    // is gone before the file is looked at.
    wxTheApp->ProcessIdle();
    EXPECT_EQ(wxFileName::GetSize(SetFile(kLXFileOverlay)), sizeof(LXgraphicSet));
}

TEST_F(GraphicPanelTest, OkAndCancelReturnToThePanelBeforeOnlyOkStopsTheCropBox)
{
    for (const int button : {LXImageGraphic::kOK, LXImageGraphic::kCancel}) {
        SCOPED_TRACE(button);
        // The flag lives in the application object and outlasts the panel. OK runs first and
        // leaves 1, so without this reset the Cancel round would not find its 0.
        wxGetApp().m_panelClosing = 0;
        m_frame->ShowHorizPanel(10058);  // the capture bar first
        Drain();
        LXImageGraphic* panel = OpenPanel();
        ASSERT_NE(panel, nullptr);
        Click(m_frame->m_horizWindow->FindWindow(button));
        Drain();
        wxTheApp->ProcessIdle();
        EXPECT_EQ(m_frame->m_horizWindow->m_graphicPanel, nullptr);
        EXPECT_EQ(m_frame->ShownPanel(), 10058) << "the panel shown before";
        EXPECT_EQ(wxGetApp().m_panelClosing, button == LXImageGraphic::kOK ? 1 : 0);
        // Asks again for the bar already on show, the way the first case closes its panel, so that
        // the next round starts by opening it.
        m_frame->ShowHorizPanel(10058);
        Drain();
    }
    wxGetApp().m_panelClosing = 0;
}

TEST_F(GraphicPanelTest, FitAndZoomButtonsChangeTheMainViewsZoom)
{
    // A picture the view can zoom into.
    LXpicture* p = AddPicture("graphic_001.tif");
    p->m_header.m_width = 640;
    p->m_header.m_height = 480;
    wxGetApp().m_currentPicture = 0;
    LXImageGraphic* panel = OpenPanel();
    ASSERT_NE(panel, nullptr);
    LXApp& app = wxGetApp();
    // Both start values differ from the expected 0 and 1, so neither check can pass unless the
    // click changes them.
    app.m_zoomLevel = 3;
    app.m_viewFit = 0;
    Click(m_frame->m_horizWindow->FindWindow(LXImageGraphic::kFitWindow));
    Drain();
    EXPECT_EQ(app.m_zoomLevel, 0) << "fit";
    EXPECT_EQ(app.m_viewFit, 1);
    EXPECT_EQ(m_frame->ShownPanel(), kGraphicPanel) << "the panel stays";
}

TEST_F(GraphicPanelTest, AFolderIsListedIntoTheFileListAndAnEmptyOneSaysSo)
{
    LXImageGraphic* panel = OpenPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(wxFileName::Mkdir(TempPath("art"), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    ASSERT_TRUE(wxFileName::Mkdir(TempPath("empty"), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    // The temporary wxFile closes at the end of the statement, so the file is complete before the
    // folder is listed. b.png is made before a.svg, yet the list is expected in name order.
    wxFile(TempPath("art/b.png"), wxFile::write).Write("x", 1);
    wxFile(TempPath("art/a.svg"), wxFile::write).Write("x", 1);
    LXDialogAnswer a;
    a.accepted = true;
    a.path = TempPath("art");
    m_dialogs.QueueAnswer(a);
    // Clears the recorded requests, not the answer just queued, so the counts below cover this
    // click alone.
    m_dialogs.Clear();
    Click(panel->m_selectFile);
    EXPECT_EQ(m_dialogs.Requests().size(), 1u) << "no message";
    EXPECT_EQ(wxGetApp().m_fileList, wxSplit("a.svg,b.png", ','));
    EXPECT_EQ(panel->m_fileField->GetValue(), "Graphic File");
    a.path = TempPath("empty");
    m_dialogs.QueueAnswer(a);
    m_dialogs.Clear();
    Click(panel->m_selectFile);
    // Request 0 is the folder dialog and request 1 the message; the assertion also guards the
    // indexing below.
    ASSERT_EQ(m_dialogs.Requests().size(), 2u);
    EXPECT_EQ(m_dialogs.Requests()[1].text, "No  files found.");
    EXPECT_EQ(m_dialogs.Requests()[1].caption, "Select Input Folder");
}

// The panel's set button: each command of its popup, with the name typed into the set-name
// dialog, changes the panel's choices and the set file alike.
TEST_F(GraphicPanelTest, TheSetButtonSavesRenamesAndDeletesSets)
{
    LXImageGraphic* panel = OpenPanel();
    ASSERT_NE(panel, nullptr);
    struct Step {
        const char* what;
        int command;
        const char* name;
        std::vector<wxString> sets;  // in the panel's choice and in the file
        int current;
    };
    // The steps build on one another and can't be reordered: Save As adds a set at index 1, the
    // rename changes that set, and Delete removes it, which brings the selection back to index 0.
    const Step steps[] = {
        {"Save As", kLXSetSaveAs, "Second", {"Default", "Second"}, 1},
        {"Change set name to", kLXSetRename, "Renamed", {"Default", "Renamed"}, 1},
        {"Delete", kLXSetDelete, "Renamed", {"Default"}, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        LXDialogAnswer popup;
        popup.selection = step.command;
        popup.accepted = true;
        m_dialogs.QueueAnswer(popup);
        m_dialogs.Clear();
        // Made before the click so that it is already waiting when the name dialog opens. Delete
        // is expected to bring up this dialog too, since Acted must be true in every step.
        LXNextDialogDriver<lxSetName> driver([&](lxSetName& d) {
            d.m_nameText->SetValue(step.name);
            Press(d.m_okButton);
        });
        Click(panel->m_setsButton);
        EXPECT_TRUE(driver.Acted());
        EXPECT_FALSE(driver.LeftOpen());
        ASSERT_FALSE(m_dialogs.Requests().empty());
        EXPECT_EQ(m_dialogs.Requests()[0].kind, LXDialogKind::Popup);
        std::vector<wxString> shown;
        for (unsigned i = 0; i < panel->m_setChoice->GetCount(); ++i)
            shown.push_back(panel->m_setChoice->GetString(i));
        EXPECT_EQ(shown, step.sets);
        EXPECT_EQ(panel->m_setChoice->GetSelection(), step.current);
        EXPECT_EQ(panel->m_currentSet, step.current);
        // A separate list loaded from the folder in each step, so the names compared come from the
        // file and not from the panel's memory.
        LXGraphicSetList stored(wxGetApp().SetsFolder());
        ASSERT_TRUE(stored.Load());
        std::vector<wxString> names;
        for (std::int16_t i = 0; i < stored.Count(); ++i)
            names.push_back(wxString::FromUTF8(stored.Item(i)->name));
        EXPECT_EQ(names, step.sets);
    }
}

TEST_F(GraphicPanelTest, Screenshot)
{
    ASSERT_NE(OpenPanel(), nullptr);
    Photograph(m_frame->m_horizWindow, "tools-graphic-panel");
}

// The set button's popup is the toolkit's own menu: its "Save As" reaches the editor.
TEST_F(GraphicPanelTest, TheRealPopupOfTheSetButtonSavesASet)
{
    LXImageGraphic* panel = OpenPanel();
    ASSERT_NE(panel, nullptr);
    // Only bound to the sets folder here, not loaded; no popup answer is queued either, as this
    // case works the menu itself.
    LXGraphicSetList stored(wxGetApp().SetsFolder());
    LXExpectRealSaveAs(panel->m_setsButton, panel->m_setChoice, stored, "Overlay two");
}
