// The N-light area opened by its button and lit, the approval of an N-Light file, and the set
// dialogs of the N-shot editor's set editors, photographed with ImageMagick's import and kept in
// LORVEX_KEEP_TEST_FILES for a person to look at.

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include "NLightTestSupport.h"
#include "settings/SetEditorTestSupport.h"
#include "ui/settings/lxSetCopy.h"
#include "ui/settings/lxSetName.h"

namespace {

class StudioNLightScreens : public NLightTest {};

TEST_F(StudioNLightScreens, TheOpenedAreaTheApprovalAndTheSetDialogs)
{
    LX_REQUIRE_TOOL("import");
    AttachPanels(3);
    auto dialog = Open();
    lxStudioDialog& d = *dialog;
    auto click = [&](int id) {
        wxCommandEvent e(wxEVT_BUTTON, id);
        e.SetEventObject(d.FindWindow(id));
        d.GetEventHandler()->ProcessEvent(e);
    };
    RunModal(d, [&] {
        click(7268);  // Setup N-Light
        EXPECT_EQ(d.GetSize(), d.WideSize());
        click(7271);  // the combo light
        wxSlider* slider = d.m_bandSliders[3];
        slider->SetValue(37);
        wxScrollEvent moved(wxEVT_SCROLL_CHANGED, slider->GetId(), 37);
        moved.SetEventObject(slider);
        slider->GetEventHandler()->ProcessEvent(moved);
        EXPECT_TRUE(ShootDialog(d, m_root, "nshot-nlight-open-1020").IsOk());

        // An N-Light file's approval, shown for real.
        bool approved = false;
        m_approvals.drive = [&](lxCheckDialog& check) {
            EXPECT_TRUE(ShootDialog(check, m_root, "nshot-approval-nlight").IsOk());
            EXPECT_GT(check.m_listBox->GetCount(), 30u);
            approved = true;
            Press(check.m_okButton);
        };
        const std::string panel = std::string(wxGetApp().m_panelNames[0].utf8_str());
        ChooseFile(WriteFile("blue.txt", "ZEPHRA_NSHOT_NLIGHTS,+Blue," + panel +
                                             "\r\nZL477RB  , 0,  1, 50.00\r\nZL470LB  , 0,  2, 25.50\r\n"));
        EXPECT_TRUE(d.TextFileCommand(7332));
        EXPECT_TRUE(approved);
        m_approvals.drive = nullptr;

        // The entries' rename dialog and the tables' copy dialog.
        auto popup = [&](int button, int command) {
            LXDialogAnswer a;
            a.accepted = true;
            a.selection = command;
            m_dialogs.QueueAnswer(a);
            click(button);
        };
        LXNextDialogDriver<lxSetName> name([&](lxSetName& n) {
            EXPECT_TRUE(ShootDialog(n, m_root, "nshot-set-name").IsOk());
            Press(n.m_cancelButton);
        });
        popup(7272, 20);
        EXPECT_TRUE(name.Acted());
        LXNextDialogDriver<lxSetCopy> copy([&](lxSetCopy& c) {
            EXPECT_TRUE(ShootDialog(c, m_root, "nshot-set-copy").IsOk());
            Press(c.m_cancelButton);
        });
        popup(7337, 23);
        EXPECT_TRUE(copy.Acted());
        click(7269);
        Press(d.m_cancelButton);
    });
}

}  // namespace
