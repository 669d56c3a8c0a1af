// "Digits" of the file number: input that is not a number is refused with a word, and neither
// the digits nor the file number change.

#include "SffTestSupport.h"

TEST_F(SffTest, ALetterInDigitsIsRefusedAndChangesNothing)
{
    m_dialogs.Install();
    Stage([](LXfileSettings& s) {
        s.letterSuffix = 0;
        s.digitCount = 3;
        s.suffixNumber = 999;
    });
    lxSFFDialog dialog(nullptr, "Setup Files + Folders", 0, 0);
    ASSERT_TRUE(dialog.Init());
    lxSFFTabs& t = *dialog.m_tabs;
    ASSERT_EQ(t.m_digitsText->GetValue(), "3");
    ASSERT_EQ(t.m_fileNumberText->GetValue(), "999");
    for (const char* refused : {"a", "3a", "x9"}) {
        SCOPED_TRACE(refused);
        m_dialogs.Clear();
        Type(t.m_digitsText, refused);
        ASSERT_EQ(m_dialogs.Requests().size(), 1u) << "the user is told";
        EXPECT_NE(m_dialogs.Requests()[0].text.Find("Digits"), wxNOT_FOUND);
        EXPECT_EQ(t.m_digitsText->GetValue(), "3");
        EXPECT_EQ(dialog.m_fileNumberDigits, 3);
        EXPECT_EQ(dialog.m_fileNumber, 999);
        EXPECT_EQ(t.m_fileNumberText->GetValue(), "999");
    }
    // A number is taken as before: 4 digits keep the number.
    m_dialogs.Clear();
    Type(t.m_digitsText, "4");
    EXPECT_TRUE(m_dialogs.Requests().empty());
    EXPECT_EQ(dialog.m_fileNumberDigits, 4);
    EXPECT_EQ(dialog.m_fileNumber, 999);
    m_dialogs.Uninstall();
}
