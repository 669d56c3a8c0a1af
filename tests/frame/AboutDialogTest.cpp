// The About box: its content, its picture and its modal loop ended by Close.
#include <wx/button.h>
#include <wx/display.h>
#include <wx/mstream.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "FrameTestSupport.h"
#include "ui/frame/lxAboutDialog.h"
#include "engine/resources/LXResources.h"

namespace {

// Walks the toolkit's list of top-level windows and picks out the box by its dynamic type. The
// result is null when there is none, and a box that is found need not be modal yet.
lxAboutDialog* FindAboutBox()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* about = dynamic_cast<lxAboutDialog*>(w))
            return about;
    return nullptr;
}

// Once the About box runs modally, records what it shows and presses its Close button.
struct CloseWhenShown {
    int seen = 0;
    wxString release;
    bool wasModal = false;

    // The queued call holds this object's address, so the object must outlive it. The tests keep
    // it on the stack across the whole modal loop.
    void Arm()
    {
        wxTheApp->CallAfter([this] { Try(); });
    }
    void Try()
    {
        lxAboutDialog* about = FindAboutBox();
        // The queued call may run before the box exists or before its modal loop has begun. It
        // then queues itself again and leaves the fields untouched.
        if (about == nullptr || !about->IsModal()) {
            Arm();
            return;
        }
        ++seen;
        wasModal = about->IsModal();
        // The label is copied before the click, because the box may be destroyed once its modal
        // loop ends.
        release = about->ReleaseText()->GetLabel();
        wxCommandEvent click(wxEVT_BUTTON, about->CloseButton()->GetId());
        click.SetEventObject(about->CloseButton());
        // The click is handled synchronously and, being a command event, can travel up from the
        // button to the dialog.
        about->CloseButton()->ProcessWindowEvent(click);
    }
};

} // namespace

class AboutDialogTest : public LXFrameTest {};

TEST_F(AboutDialogTest, SplashPictureIsOurOwnRgbaPng)
{
    const LXResourceEntry* entry = LXFindResource("SPLASH.png");
    ASSERT_NE(entry, nullptr);
    // Registered only when missing, since handlers are global to the process. The toolkit takes
    // ownership of the new handler.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    wxMemoryInputStream in(entry->data, entry->size);
    wxImage image(in, wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(image.IsOk());
    EXPECT_EQ(image.GetWidth(), 486);
    EXPECT_EQ(image.GetHeight(), 393);
    // 8 bits per channel, RGBA: the PNG header's bit depth and colour type.
    ASSERT_GT(entry->size, 26u);
    // The signature (8 bytes), chunk length (4), chunk type (4), width (4) and height (4) come
    // first, so the bit depth is at offset 24 and the colour type at 25.
    EXPECT_EQ(entry->data[24], 8);
    EXPECT_EQ(entry->data[25], 6);
}

TEST_F(AboutDialogTest, ContentAndPlacement)
{
    MakeFrame(false);
    lxAboutDialog about(m_frame, "About");
    EXPECT_EQ(about.GetName(), "dialog");
    EXPECT_EQ(about.GetTitle(), "About");
    // The room inside the box, whatever frame a window manager draws around it.
    EXPECT_EQ(about.GetClientSize(), wxSize(488, 420));
    EXPECT_TRUE(about.HasFlag(wxSTAY_ON_TOP));
    EXPECT_FALSE(about.HasFlag(wxCAPTION));
    EXPECT_FALSE(about.HasFlag(wxSYSTEM_MENU));
    EXPECT_FALSE(about.HasFlag(wxCLOSE_BOX));
    EXPECT_EQ(about.GetBackgroundColour(), wxColour(255, 255, 255));
    // Centred on the screen.
    const wxRect area = wxDisplay(0u).GetClientArea();
    const wxPoint pos = about.GetPosition();
    // On a 1920 pixel wide area starting at 0 this expects x = 716. The tolerance of 1 allows for
    // rounding.
    EXPECT_NEAR(pos.x, area.x + (area.width - 488) / 2, 1);
    EXPECT_NEAR(pos.y, area.y + (area.height - 420) / 2, 1);

    wxStaticText* text = about.ReleaseText();
    EXPECT_EQ(text->GetLabel(), "Release: 2026-09-17-V23337e94 BETA");
    EXPECT_EQ(text->GetPosition(), wxPoint(10, 398));
    EXPECT_EQ(text->GetName(), "staticText");
    EXPECT_EQ(text->GetForegroundColour(), wxColour(0, 0, 0));
    EXPECT_EQ(text->GetFont().GetPointSize(), 8);

    wxStaticBitmap* picture = about.Picture();
    EXPECT_EQ(picture->GetPosition(), wxPoint(0, 0));
    EXPECT_EQ(picture->GetBitmap().GetWidth(), 486);
    EXPECT_EQ(picture->GetBitmap().GetHeight(), 393);
    EXPECT_EQ(picture->GetName(), "staticBitmap");

    wxButton* close = about.CloseButton();
    EXPECT_EQ(close->GetId(), 5100);
    EXPECT_EQ(close->GetId(), wxID_OK);
    EXPECT_EQ(close->GetLabel(), "Close");
    EXPECT_EQ(close->GetPosition(), wxPoint(436, 393));
    EXPECT_EQ(close->GetSize().x, 45);
    // Drawn whole: the button ends inside the dialog.
    EXPECT_LE(close->GetRect().GetBottom(), about.GetClientSize().y - 1);
    // GetRight is the last pixel inside the button: 436 + 45 - 1 = 480, against a limit of 487.
    EXPECT_LE(close->GetRect().GetRight(), about.GetClientSize().x - 1);
    EXPECT_EQ(close->GetName(), "button");
    EXPECT_EQ(about.GetChildren().size(), 3u);
}

TEST_F(AboutDialogTest, CloseEndsTheModalLoopWith5100)
{
    MakeFrame(false);
    lxAboutDialog about(m_frame, "About");
    CloseWhenShown closer;
    // Must come before ShowModal, which blocks until the box is closed.
    closer.Arm();
    EXPECT_EQ(about.ShowModal(), 5100);
    EXPECT_EQ(closer.seen, 1);
}

TEST_F(AboutDialogTest, HelpAboutOpensAFreshBoxEachTime)
{
    MakeFrame(false, true);
    for (int round = 1; round <= 2; ++round) {
        // A new closer each round starts its count at 0, so a seen of 1 proves that this round
        // opened its own box.
        CloseWhenShown closer;
        closer.Arm();
        PostMenu(10015);
        EXPECT_EQ(closer.seen, 1) << round;
        EXPECT_TRUE(closer.wasModal);
        EXPECT_EQ(closer.release, "Release: 2026-09-17-V23337e94 BETA");
        // The box is gone once the command returns.
        EXPECT_EQ(FindAboutBox(), nullptr);
    }
}
