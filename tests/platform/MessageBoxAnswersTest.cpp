// The answers of the program's message boxes when the user does not press one of their buttons:
// Escape and the close box of the window manager's frame give Cancel where the box has Cancel,
// else No where it asks Yes or No, else OK; Return gives the default button, which is No for a
// question that asks for it (wxNO_DEFAULT). Every kind of box is shown for real under the test
// display's window manager and answered with the real keys and pointer; the dialog sink and the
// close of the program answer a box closed unanswered the same way. (The toolkit's box took
// Escape and the close box for Yes on every Yes/No question.)
#include <gtest/gtest.h>

#include <wx/frame.h>

#include "common/LXBoxAnswers.h"
#include "common/LXRealMenu.h"
#include "common/LXTestSupport.h"
#include "ground/platform/LXNotices.h"
#include "ground/platform/LXUserDialogs.h"

namespace {

struct BoxKind {
    const char* name;
    long style;
    bool relabelled;  // a message dialog with its OK and Cancel buttons named by the caller
    int escape;       // the answer of Escape and of the close box
    int enter;        // the answer of Return
};

const BoxKind kBoxKinds[] = {
    {"OK", wxOK | wxICON_INFORMATION | wxCENTRE, false, wxOK, wxOK},
    {"OK and Cancel, relabelled", wxOK | wxCANCEL | wxICON_ERROR, true, wxCANCEL, wxOK},
    {"Yes and No", wxYES_NO | wxICON_QUESTION, false, wxNO, wxYES},
    {"Yes and No, No the default", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION | wxCENTRE, false, wxNO, wxNO},
    {"Yes, No and Cancel", wxYES_NO | wxCANCEL | wxICON_QUESTION, false, wxCANCEL, wxYES},
};

int Ask(const BoxKind& kind, wxWindow* parent)
{
    if (kind.relabelled)
        return LXMessageDialog("Something went wrong.", "Go on or stop?", kind.name, kind.style, "Keep running",
                               "Exit", parent);
    return LXMessageBox("Go on?", kind.name, kind.style, parent);
}

class MessageBoxAnswers : public LXTempDirTest {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        // The boxes open over a window of the program, as they do in it.
        m_window = new wxFrame(nullptr, wxID_ANY, "lorvex - boxes", wxDefaultPosition, wxSize(600, 400));
        m_window->Show();
        ASSERT_TRUE(LXWaitUntilPlaced(*m_window));
    }
    void TearDown() override
    {
        if (m_window != nullptr)
            m_window->Destroy();
        LXPumpPendingEvents();
        LXTempDirTest::TearDown();
    }

    wxFrame* m_window = nullptr;
};

}  // namespace

TEST_F(MessageBoxAnswers, EscapeTheCloseBoxAndReturnInRealBoxes)
{
    for (const BoxKind& kind : kBoxKinds) {
        for (const LXBoxAction action : {LXBoxAction::Escape, LXBoxAction::CloseBox, LXBoxAction::Return}) {
            SCOPED_TRACE(std::string(kind.name) + ", " + LXBoxActionName(action));
            int answer = -1;
            LXRealBox seen;
            ASSERT_TRUE(LXAnswerRealBox([&] { answer = Ask(kind, m_window); }, action, &seen));
            EXPECT_EQ(seen.caption, kind.name);
            EXPECT_EQ(answer, action == LXBoxAction::Return ? kind.enter : kind.escape);
        }
    }
}

// The sink's closed box and the boxes answered at once while the program ends follow the same
// rule as the real boxes.
TEST_F(MessageBoxAnswers, ABoxClosedUnansweredGivesTheSameThroughTheSinkAndAtTheClose)
{
    for (const BoxKind& kind : kBoxKinds) {
        SCOPED_TRACE(kind.name);
        EXPECT_EQ(LXClosedBoxAnswer(kind.style), kind.escape);
        m_dialogs.QueueClose();
        EXPECT_EQ(Ask(kind, nullptr), kind.escape);
        // A button given with the closed answer does not count.
        LXDialogAnswer closed;
        closed.closed = true;
        closed.button = wxYES;
        m_dialogs.QueueAnswer(closed);
        EXPECT_EQ(Ask(kind, nullptr), kind.escape);

        m_dialogs.Uninstall();
        LXEndDialogsForClose(true);
        EXPECT_EQ(Ask(kind, nullptr), kind.escape);
        LXEndDialogsForClose(false);
        m_dialogs.Install();
    }
}
