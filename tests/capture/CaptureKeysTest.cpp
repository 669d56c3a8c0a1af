// The capture keys act whatever last had the keyboard focus. The main window on a simulated back
// is shown under the window manager and used with the real keys and pointer: after a menu item,
// F4, a click on a folder in the tree and F4 again, and after Develop Multispectral Color with
// the box that ends it, F8 takes a capture and F7 starts the live preview. (In both cases the
// pane or dialog that had the focus went away and took the window's keys with it until a click
// in the window.) During the dark signature series, which owns the camera, F8 and F7 say in the
// status line why they do nothing (they were dropped without a word).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <wx/checklst.h>
#include <wx/timer.h>

#include "ReceptionTestSupport.h"
#include "common/LXBoxAnswers.h"
#include "common/LXRealMenu.h"
#include "common/LXTypeKeys.h"
#include "dialogs/lxSFFDialog.h"
#include "dialogs/lxSFFTabs.h"
#include "frame/LXFrame.h"
#include "viewer/LXFileTree.h"
#include "viewer/lxControlWindow.h"
#include "viewer/lxViewWindow.h"

namespace {

bool StatusSays(const std::vector<wxString>& status, const wxString& part)
{
    return std::any_of(status.begin(), status.end(), [&](const wxString& s) { return s.Contains(part); });
}

}  // namespace

class CaptureKeysTest : public ReceptionTest {
protected:
    // The window shown as a user has it, with a click into the picture view.
    void ShowWindow()
    {
        LXApp& app = wxGetApp();
        app.m_cameraOpened = 1;  // as the connection of the back leaves it
        m_frame->SetupAccelerators();
        m_frame->InitLayout();
        m_frame->SetSize(wxSize(app.m_frameWidth, app.m_frameHeight));
        m_frame->Show();
        ASSERT_TRUE(LXWaitUntilPlaced(*m_frame));
        ASSERT_TRUE(LXRealClickAt(*m_frame->m_viewWindow, wxPoint(20, 20)));
        ASSERT_TRUE(LXPumpPendingEvents());
    }

    // F8 pressed: a capture is taken and saved.
    ::testing::AssertionResult F8Captures()
    {
        LXApp& app = wxGetApp();
        const int pictures = app.PictureCount();
        const std::size_t saved = SavedReports();
        LXPressKey(WXK_F8);
        if (!LXPumpEventsUntil([&] { return app.PictureCount() > pictures; }, 30000))
            return ::testing::AssertionFailure() << "F8 took no capture";
        if (!LXPumpEventsUntil([&] { return SavedReports() > saved; }, 60000))
            return ::testing::AssertionFailure() << "the capture of F8 was not saved";
        return ::testing::AssertionSuccess();
    }

    // F7 pressed: the live preview starts (and is stopped again here once it runs).
    ::testing::AssertionResult F7StartsTheLivePreview()
    {
        LXApp& app = wxGetApp();
        bool started = false;
        wxTimer stop;
        stop.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (app.m_livePreview == 0 || started)
                return;
            started = true;
            wxCommandEvent again(wxEVT_MENU, LXId::kAccLivePreview);
            m_frame->GetEventHandler()->AddPendingEvent(again);
        });
        stop.Start(20);
        LXPressKey(WXK_F7);
        LXPumpEventsUntil([&] { return started && app.m_livePreview == 0 && app.m_liveStopping == 0; }, 30000);
        stop.Stop();
        if (!started)
            return ::testing::AssertionFailure() << "F7 started no live preview";
        if (app.m_livePreview != 0 || app.m_liveStopping != 0)
            return ::testing::AssertionFailure() << "the live preview did not stop";
        return ::testing::AssertionSuccess();
    }

    // A menu item, F4 (the tree shows), a click on the working folder in the tree, F4 (the tree
    // goes, with the focus its click gave it).
    void TreeShownClickedAndHidden()
    {
        ASSERT_TRUE(LXPickMenuBarItem(*m_frame, {"Thumbnails", "Filenames under Thumbnails"}));
        LXPressKey(WXK_F4);
        ASSERT_TRUE(LXPumpEventsUntil([&] {
            return m_frame->m_controlWindow->Tree() != nullptr && m_frame->m_controlWindow->Tree()->IsShownOnScreen();
        }, 10000)) << "F4 showed no tree";
        LXFileTree* tree = m_frame->m_controlWindow->Tree();
        ASSERT_TRUE(LXWaitUntilPlaced(*m_frame));
        const wxTreeItemId folder = tree->GetSelection();
        ASSERT_TRUE(folder.IsOk());
        wxRect row;
        ASSERT_TRUE(tree->GetBoundingRect(folder, row, true));
        ASSERT_TRUE(LXRealClickAt(*tree, wxPoint(row.x + row.width / 2, row.y + row.height / 2)));
        ASSERT_TRUE(LXPumpEventsUntil([&] { return wxWindow::FindFocus() == tree; }, 10000))
            << "the click gave the tree no focus";
        ASSERT_TRUE(LXPumpPendingEvents());
        LXPressKey(WXK_F4);
        ASSERT_TRUE(LXPumpEventsUntil([&] { return m_frame->m_controlWindow->Tree() == nullptr; }, 10000))
            << "F4 left the tree";
        ASSERT_TRUE(LXPumpPendingEvents());
    }

    // Pictures > Develop Multispectral Color on the last two pictures, "Develop Multispectral"
    // clicked, and the box that ends it answered with Return.
    void MultispectralDevelopRun()
    {
        bool clicked = false;
        wxTimer driver;
        driver.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            for (wxWindow* w : wxTopLevelWindows) {
                auto* dialog = dynamic_cast<lxSFFDialog*>(w);
                if (dialog == nullptr || !dialog->IsModal() || !dialog->IsShownOnScreen())
                    continue;
                driver.Stop();
                wxCheckListBox* bands = dialog->m_tabs->m_wavelengths;
                for (unsigned i = 0; i < bands->GetCount(); ++i) {
                    bands->Check(i, true);
                    wxCommandEvent toggled(wxEVT_CHECKLISTBOX, bands->GetId());
                    toggled.SetEventObject(bands);
                    toggled.SetInt(static_cast<int>(i));
                    bands->ProcessWindowEvent(toggled);
                }
                clicked = LXRealClick(*dialog->m_okButton);
                return;
            }
        });
        driver.Start(50);
        std::vector<LXRealBox> boxes;
        const ::testing::AssertionResult answered = LXAnswerRealBoxes(
            [&] { ASSERT_TRUE(LXPickMenuBarItem(*m_frame, {"Pictures", "Develop Multispectral Color"})); },
            {LXBoxAction::Return}, &boxes);
        driver.Stop();
        ASSERT_TRUE(clicked) << "the develop set-up did not show";
        ASSERT_TRUE(answered);
        ASSERT_TRUE(LXPumpPendingEvents());
    }
};

TEST_F(CaptureKeysTest, F8AndF7ActAfterTheFocusWentAwayWithATreeOrADialog)
{
    Connect("R746", "KEYS0001");
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    ASSERT_TRUE(F8Captures()) << "before anything";
    ASSERT_TRUE(F8Captures()) << "a second picture for the band set";
    struct Case {
        const char* name;
        std::function<void()> takeFocus;
        bool f8;  // else F7
    };
    const Case cases[] = {
        {"menu item, F4, a folder clicked in the tree, F4; F8", [&] { TreeShownClickedAndHidden(); }, true},
        {"menu item, F4, a folder clicked in the tree, F4; F7", [&] { TreeShownClickedAndHidden(); }, false},
        {"Develop Multispectral Color and its box; F8", [&] { MultispectralDevelopRun(); }, true},
        {"Develop Multispectral Color and its box; F7", [&] { MultispectralDevelopRun(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(c.takeFocus());
        if (c.f8) {
            EXPECT_TRUE(F8Captures());
        } else {
            EXPECT_TRUE(F7StartsTheLivePreview());
        }
    }
}

// During the series F8 and F7 take nothing from the camera, and say so in the status line.
TEST_F(CaptureKeysTest, DuringTheSignatureSeriesF8AndF7SayWhyTheyDoNothing)
{
    LXApp& app = wxGetApp();
    Connect("K4", "KEYSIG01");
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    // Each dark exposure of the series waits a little real time: the series lasts while the keys
    // are pressed.
    LXZpSimSetDarkExposureWait(200);
    const int pictures = app.PictureCount();
    int pressed = 0;
    wxTimer keys;
    keys.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!StatusSays(m_status, "Capturing dark signature") || pressed == 2)
            return;
        LXPressKey(pressed == 0 ? WXK_F8 : WXK_F7);
        ++pressed;
    });
    keys.Start(200);
    m_dialogs.QueueButton(wxYES);  // "Capture Dark Signature file now?"
    ASSERT_TRUE(LXPickMenuBarItem(*m_frame, {"Capture", "Capture Dynamic Signature"}));
    keys.Stop();
    LXZpSimSetDarkExposureWait(0);
    ASSERT_EQ(pressed, 2) << "the series ended before the keys were pressed";
    EXPECT_TRUE(StatusSays(m_status, "F8: no capture while the dark signature series runs"));
    EXPECT_TRUE(StatusSays(m_status, "F7: no live preview while the dark signature series runs"));
    EXPECT_EQ(app.m_livePreview, 0);
    EXPECT_EQ(app.PictureCount(), pictures) << "a key took a capture during the series";
}
