/*
 * Runs a tool panel that places its controls directly on the host window and lets the user pick
 * and edit named graphic sets. Opening loads the set table first, then builds the controls and
 * fills the lists from it, so the lists follow the table and the current index. Fit and zoom
 * clicks change nothing here: they are posted to the host as menu commands and handled later.
 * Picking a folder fills the file list kept in the application object. Teardown removes the
 * controls before it releases the table.
 */
#include "engine/app/LXFrameIds.h"
#include "ui/tools/LXImageGraphic.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>

#include "engine/app/LXApp.h"
#include "ui/frame/LXFrame.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"
#include "engine/settings/LXSetEditor.h"
#include "ui/tools/LXToolControls.h"

namespace {
// Fit and zoom share this one command id; the event's int tells them apart: 0 fits, 1 zooms up, 2
// zooms down.
constexpr int kGraphicPanel = LXId::kGraphicPanel;
}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(LXImageGraphic, LXImageParent)
    EVT_BUTTON(LXImageGraphic::kOK, LXImageGraphic::OnOK)
    EVT_BUTTON(LXImageGraphic::kCancel, LXImageGraphic::OnCancel)
    EVT_CHOICE(LXImageGraphic::kSetChoice, LXImageGraphic::OnSetChoice)
    EVT_BUTTON(LXImageGraphic::kSetsButton, LXImageGraphic::OnSetsMenu)
    EVT_BUTTON(LXImageGraphic::kFitWindow, LXImageGraphic::OnFitWindow)
    EVT_BUTTON(LXImageGraphic::kZoomUp, LXImageGraphic::OnZoom)
    EVT_BUTTON(LXImageGraphic::kZoomDown, LXImageGraphic::OnZoom)
    EVT_BUTTON(LXImageGraphic::kSelectFile, LXImageGraphic::OnSelectGraphicFile)
wxEND_EVENT_TABLE()
// clang-format on

LXImageGraphic::LXImageGraphic(wxWindow* host, LXpicture* picture, LXimage* image)
    : LXImageParent(host, picture, image, "Graphic"), m_hostPane(host)
{}

LXImageGraphic::~LXImageGraphic()
{
    // Shared application state, reset here whether or not Open succeeded.
    wxGetApp().m_pictureWindowList.m_mode = 0;
    RemoveControls();
    // A loaded table writes its file back when released.
    m_sets.reset();
}

// On a failed load the table is dropped and no control is made, so a null m_sets marks a panel
// without sets; the handlers that use sets test for it.
bool LXImageGraphic::Open()
{
    m_sets = std::make_unique<LXGraphicSetList>(wxGetApp().SetsFolder());
    if (!LXLoadToolSets(*m_sets, "Graphic Sets")) {
        m_sets.reset();
        return false;
    }
    // Must be read before FillSetChoices, which uses it to select a row and to mark one
    // unavailable.
    m_currentSet = m_sets->CurrentIndex();
    CreateControls();
    FillSetChoices();
    wxGetApp().RefreshView(false);
    return true;
}

void LXImageGraphic::CreateControls()
{
    // Taken before the first control is made: LXOwnNewChildren compares against it at the end, so
    // a control created above this line would not count as the panel's.
    const std::vector<wxWindow*> before = LXChildrenOf(m_host);
    wxWindow* host = m_host;
    m_ok = new wxButton(host, kOK, "OK", wxPoint(2, 2), wxSize(90, 22));
    m_cancel = new wxButton(host, kCancel, "Cancel", wxPoint(2, 26), wxSize(90, 22));
    struct Button {
        int id;
        wxPoint pos;
        const char* normal;
        const char* hover;
        const char* tooltip;
    };
    // Buttons are 20 pixels wide. The arrows form a cross around x 166: left at 144 ends at 164,
    // right starts at 188, and both sit at y 14, halfway between up at 2 and down at 26.
    const Button buttons[9] = {
        {kInitLayout, {96, 2}, "initdata", "initdatah", "Initialize sampling layout"},
        {kFitWindow, {96, 26}, "dgzwi", "dgzwih", "Fit to Window"},
        {kZoomUp, {120, 2}, "dgzup", "dgzuph", "Zoom up"},
        {kZoomDown, {120, 26}, "dgzdn", "dgzdnh", "Zoom down"},
        {kMoveLeft, {144, 14}, "dgleft", "dglefth", "Move left"},
        {kMoveRight, {188, 14}, "dgright", "dgrighth", "Move right"},
        {kMoveUp, {166, 2}, "dgup", "dguph", "Move up"},
        {kMoveDown, {166, 26}, "dgdown", "dgdownh", "Move down"},
        {kColour, {212, 14}, "dgcolor", "dgcolorh", "Overlay colour"},
    };
    for (const Button& b : buttons) {
        wxBitmapButton* button =
            LXMakePictureButton(host, b.id, b.pos, wxSize(20, 20), LXButtonPictures{b.normal, b.hover, "", "none"}, b.tooltip);
        // The slot is the id's distance from kInitLayout, so that id must stay the lowest of the
        // nine and the others must stay within the array's length above it.
        m_buttons[b.id - kInitLayout] = button;
        // Buttons that carry no command yet are shown disabled.
        if (b.id != kFitWindow && b.id != kZoomUp && b.id != kZoomDown)
            button->Enable(false);
    }
    m_setChoice = new wxChoice(host, kSetChoice, wxPoint(238, 0), wxSize(110, -1));
    m_secondChoice = new wxChoice(host, kSecondChoice, wxPoint(238, 28), wxSize(110, -1));
    m_secondChoice->Enable(false);
    m_setsButton = LXMakePictureButton(host, kSetsButton, wxPoint(352, 2), wxSize(20, 20), LXButtonPictures{"editt", "", "edits", "none"});
    // If the table has no valid "none" picture, a plain 16 x 16 bitmap is used, so the field is
    // not built from an invalid one.
    m_imageField = new wxStaticBitmap(host, wxID_ANY, LXTablePicture("none").IsOk() ? LXTablePicture("none")
                                                                                    : wxBitmap(16, 16),
                                      wxPoint(352, 26), wxSize(20, 20));
    m_fileField = new wxTextCtrl(host, wxID_ANY, "Graphic File", wxPoint(378, 2), wxSize(200, 20),
                                 wxBORDER_SIMPLE | wxTE_WORDWRAP | wxTE_MULTILINE | wxTE_NO_VSCROLL);
    m_fileField->SetToolTip("Graphic File");
    m_selectFile = LXMakePictureButton(host, kSelectFile, wxPoint(582, 2), wxSize(20, 20),
                                       LXButtonPictures{"browt", "brow", "brows", "none"}, "Select Graphic File");
    LXOwnNewChildren(*this, m_host, before);
}

void LXImageGraphic::RemoveControls()
{
    DeleteControls();
    // Only clears the pointer; the windows themselves go through DeleteControls above. Cleared
    // pointers let FillSetChoices return early once the controls are gone.
    auto drop = [](auto*& control) {
        control = nullptr;
    };
    drop(m_ok);
    drop(m_cancel);
    for (auto*& b : m_buttons)
        drop(b);
    drop(m_setChoice);
    drop(m_secondChoice);
    drop(m_setsButton);
    drop(m_imageField);
    drop(m_fileField);
    drop(m_selectFile);
}

void LXImageGraphic::FillSetChoices()
{
    if (!m_sets || m_setChoice == nullptr)
        return;
    m_setChoice->Clear();
    m_secondChoice->Clear();
    // This extra first row shifts the second list by one: set i is at row i + 1. With three sets
    // and m_currentSet 1, it reads "none", set 0, "(unavailable)", set 2.
    m_secondChoice->Append("none");
    for (std::int16_t i = 0; i < m_sets->Count(); ++i) {
        const wxString name = LXLoadNarrow(m_sets->Item(i)->name);
        m_setChoice->Append(name);
        m_secondChoice->Append(i == m_currentSet ? wxString("(unavailable)") : name);
    }
    // Selecting from code sends no choice event in wxWidgets, so OnSetChoice can call this method
    // without being entered again.
    m_setChoice->SetSelection(m_currentSet);
}

void LXImageGraphic::PostToHost(int id, int value)
{
    if (m_host == nullptr)
        return;
    // wxPostEvent queues the event and returns at once, so the host acts on it after the button's
    // handler has finished.
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetInt(value);
    wxPostEvent(m_host, event);
}

void LXImageGraphic::OnOK(wxCommandEvent& /*event*/)
{
    // The view stops drawing the crop box while the panel goes.
    wxGetApp().m_panelClosing = 1;
    PostRestore();
}

void LXImageGraphic::OnCancel(wxCommandEvent& /*event*/)
{
    PostRestore();
}

void LXImageGraphic::OnSetChoice(wxCommandEvent& event)
{
    const int n = event.GetSelection();
    // Also rejects wxNOT_FOUND, which is -1.
    if (!m_sets || n < 0 || n >= m_sets->Count())
        return;
    m_currentSet = static_cast<std::int16_t>(n);
    m_sets->SetCurrent(m_currentSet);
    m_sets->Write();
    // A full refill is needed because the "(unavailable)" row of the second list moves with the
    // current set.
    FillSetChoices();
    wxGetApp().RefreshCurrentPictureWindow();
}

void LXImageGraphic::OnSetsMenu(wxCommandEvent& /*event*/)
{
    if (!m_sets || m_sets->Item(m_currentSet) == nullptr)
        return;
    // A graphic set carries its name only: "Save As" names a new or an existing set, and the
    // other fields of a new set stay 0.
    LXNamedSetTable<LXGraphicSetList, offsetof(LXgraphicSet, name), sizeof(LXgraphicSet::name)> sets(*m_sets, {});
    LXSetEditorSetup setup;
    setup.window = m_host;
    setup.at = wxPoint(480, 55);
    setup.menuTitle = "Measurement Sets";
    setup.dialogTitle = "Measurement Set Name";
    setup.offer = {true, true, true, false};
    // The editor works on this int copy and may change it; m_currentSet takes the value only when
    // the result is not 0, otherwise index and lists stay as they were.
    int current = m_currentSet;
    if (LXEditNamedSets(setup, sets, current) == 0)
        return;
    m_currentSet = static_cast<std::int16_t>(current);
    FillSetChoices();
}

void LXImageGraphic::OnFitWindow(wxCommandEvent& /*event*/)
{
    PostToHost(kGraphicPanel, 0);
}

void LXImageGraphic::OnZoom(wxCommandEvent& event)
{
    PostToHost(kGraphicPanel, event.GetId() == kZoomUp ? 1 : 2);
}

void LXImageGraphic::OnSelectGraphicFile(wxCommandEvent& /*event*/)
{
    LXApp& app = wxGetApp();
    const wxString folder =
        LXChooseFolder("Select Input Folder", wxString(), 0, app.m_frame != nullptr ? &app.m_frame->Frame() : m_host);
    // A cancelled dialog gives an empty path, and the application's previous file list is then
    // kept.
    if (folder.empty())
        return;
    app.ListFiles(folder, wxString(), app.m_fileList);
    if (app.m_fileList.empty())
        LXMessageBox(wxString::Format("No %s files found.", wxString()), "Select Input Folder", wxOK | wxCENTRE);
}
