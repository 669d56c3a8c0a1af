// The set dialogs as they appear on the screen: each state is shown, photographed with
// ImageMagick's import and kept in LORVEX_KEEP_TEST_FILES, and the picture is checked where the
// user must be able to read something (a heading, the fixed-set label): text-coloured pixels must
// be there, and the fixed label must stay blank when the set is not fixed.

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "DialogTestSupport.h"
#include "common/LXRealMenu.h"
#include "PrefsFolderSupport.h"
#include "ui/settings/lxCheckDialog.h"
#include "ui/settings/lxErrorDialog.h"
#include "ui/settings/lxReadIPTCData.h"
#include "ui/settings/lxSetCopy.h"
#include "ui/settings/lxSetName.h"

namespace {

// A shot of a dialog and the place of the dialog's inside in it, both taken while it is shown.
struct Shot {
    wxImage image;
    wxPoint inside;
};

Shot ShootModal(wxDialog& dialog, const wxString& folder, const wxString& name)
{
    Shot shot;
    RunModal(dialog, [&] {
        shot.image = ShootDialog(dialog, folder, name);
        shot.inside = LXClientOnScreen(dialog).GetPosition() - LXOnScreen(dialog).GetPosition();
    });
    return shot;
}

// Pixels inside rect (client coordinates of the dialog) that are clearly darker than the dialog
// background: drawn text.
int InkPixels(const Shot& shot, const wxRect& rect)
{
    const wxImage& image = shot.image;
    int ink = 0;
    for (int y = rect.GetTop(); y <= rect.GetBottom(); ++y)
        for (int x = rect.GetLeft(); x <= rect.GetRight(); ++x) {
            const int px = x + shot.inside.x;
            const int py = y + shot.inside.y;
            if (px < 0 || py < 0 || px >= image.GetWidth() || py >= image.GetHeight())
                continue;
            const int grey = (image.GetRed(px, py) + image.GetGreen(px, py) + image.GetBlue(px, py)) / 3;
            if (grey < 170)
                ++ink;
        }
    return ink;
}

wxArrayString SampleLines(int count)
{
    wxArrayString lines;
    lines.Add("ZEPHRA_NSHOT_WAVELENGTHS");
    lines.Add(" # NAME       Fields Comment");
    for (int i = 1; i <= count; ++i)
        lines.Add(wxString::Format("%2d %-10s %2d %3d", i, wxString::Format("Band%d", i), i % 8, 1 << (i % 8)));
    return lines;
}

}  // namespace

// The program folder and names as start-up makes them, so the dialogs get the program's colours.
class DialogScreensTest : public PrefsFolderTest {
protected:
    void SetUp() override
    {
        PrefsFolderTest::SetUp();
        if (!LXHaveTool("import"))
            GTEST_SKIP() << "outside tool 'import' is not installed";
    }
};

TEST_F(DialogScreensTest, SetNameModesShowTheirControlsAndTheFixedLabel)
{
    struct Case {
        const char* shot;
        int mode;
        int fixed;
        bool fixedLabelInk;
    };
    const Case cases[] = {
        {"setname-rename", lxSetName::kModeRename, 0, false},
        {"setname-saveas", lxSetName::kModeSaveAs, 0, false},
        {"setname-delete", lxSetName::kModeDelete, 0, false},
        {"setname-rename-fixed", lxSetName::kModeRename, 1, true},
        {"setname-delete-fixed", lxSetName::kModeDelete, 1, true},
        {"setname-saveas-fixed", lxSetName::kModeSaveAs, 1, false},
    };
    wxArrayString names;
    for (const char* n : {"Standard", "Portrait", "Night", "Studio"})
        names.Add(n);
    for (const Case& c : cases) {
        lxSetName dialog(nullptr, "Set Name", c.mode, false);
        ASSERT_TRUE(dialog.Setup("Portrait", 31, 1, static_cast<std::int16_t>(c.fixed), names));
        const Shot shot = ShootModal(dialog, m_root, c.shot);
        ASSERT_TRUE(shot.image.IsOk()) << c.shot;
        EXPECT_GT(InkPixels(shot, dialog.m_nameLabel->GetRect()), 0) << c.shot;
        const int fixedInk = InkPixels(shot, wxRect(25, 68, 200, 14));
        EXPECT_EQ(fixedInk > 0, c.fixedLabelInk) << c.shot;
    }
}

TEST_F(DialogScreensTest, SetCopyShowsItsTargets)
{
    wxArrayString names;
    for (const char* n : {"Table 1", "Table 2", "Table 3"})
        names.Add(n);
    lxSetCopy dialog(nullptr, "Copy data FROM SET: 'Table 2'");
    ASSERT_TRUE(dialog.Setup(names));
    const Shot shot = ShootModal(dialog, m_root, "setcopy");
    ASSERT_TRUE(shot.image.IsOk());
    EXPECT_GT(InkPixels(shot, dialog.m_toSetLabel->GetRect()), 0);
}

TEST_F(DialogScreensTest, ApprovalHeadingIsReadableWithAndWithoutCheckBox)
{
    struct Case {
        const char* shot;
        const char* checkText;
        const char* heading;
    };
    const Case cases[] = {
        {"approval-plain", "", "ZEPHRA_IPTC_DATA"},
        {"approval-check", "Load to all panels", "ZEPHRA_NSHOT_NLIGHTS"},
        {"approval-check-wide", "Load to all panels in a set", "ZEPHRA_NSHOT_WAVELENGTHS"},
    };
    for (const Case& c : cases) {
        lxCheckDialog dialog(nullptr, "Approve data read from file => bands.txt", c.checkText);
        ASSERT_TRUE(dialog.CreateControls(c.heading));
        dialog.SetLines(SampleLines(32));
        const Shot shot = ShootModal(dialog, m_root, c.shot);
        ASSERT_TRUE(shot.image.IsOk()) << c.shot;
        // The right end of the heading, where right-aligned text always ends, carries ink.
        const wxRect heading = dialog.m_heading->GetRect();
        const wxRect tail(heading.GetRight() - 40, heading.GetTop(), 40, heading.GetHeight());
        EXPECT_GT(InkPixels(shot, tail), 0) << c.shot;
    }
}

TEST_F(DialogScreensTest, ReportHeadingIsReadableNormalAndFatal)
{
    wxArrayString lines;
    lines.Add("Successful: ZP_Options_V03Data.bin");
    lines.Add("Failed:     ZP_Capture_V00Data.bin");
    for (int fatal : {0, 3}) {
        lxErrorDialog dialog(nullptr, "LOAD All Preferences", &lines);
        ASSERT_TRUE(dialog.CreateControls("Files Loaded", fatal));
        const wxString name = fatal ? "report-fatal" : "report-normal";
        const Shot shot = ShootModal(dialog, m_root, name);
        ASSERT_TRUE(shot.image.IsOk()) << name;
        const wxRect heading = dialog.m_heading->GetRect();
        // Both ends of the fatal heading are drawn: GTK did not cut it.
        const wxRect head(heading.GetRight() - 30, heading.GetTop(), 30, heading.GetHeight());
        EXPECT_GT(InkPixels(shot, head), 0) << name;
        if (fatal) {
            const int textWidth = dialog.m_heading->GetTextExtent(dialog.m_heading->GetLabel()).x;
            const wxRect start(heading.GetRight() - textWidth, heading.GetTop(), 20, heading.GetHeight());
            EXPECT_GT(InkPixels(shot, start), 0) << name;
        }
    }
}

TEST_F(DialogScreensTest, ReadIptcDialogShowsItsFields)
{
    lxReadIPTCData dialog(nullptr);
    ASSERT_TRUE(dialog.CreateControls());
    dialog.m_prependText->ChangeValue("ab_");
    dialog.m_fileText->ChangeValue("captions.txt");
    const Shot shot = ShootModal(dialog, m_root, "read-iptc");
    ASSERT_TRUE(shot.image.IsOk());
    EXPECT_GT(InkPixels(shot, dialog.m_fileLabel->GetRect()), 0);
    EXPECT_GT(InkPixels(shot, dialog.m_fileText->GetRect()), 0);
    // The option's label is not covered by the characters field.
    EXPECT_FALSE(dialog.m_prependCheck->GetRect().Intersects(dialog.m_prependText->GetRect()));
    EXPECT_LE(dialog.m_prependText->GetRect().GetRight(), dialog.GetClientSize().x - 1);
}
