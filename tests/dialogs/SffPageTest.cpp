// The Capture + Develop page worked through its controls: the rules that keep the controls and
// the dialog's copy of the settings together, the folder and file pickers, and what OK then
// stores. Screenshots of the page in both modes and both editions.

#include <fcntl.h>
#include <sys/resource.h>

#include <cstring>
#include <fstream>

#include <wx/filefn.h>
#include <wx/stattext.h>

#include "ui/metadata/LXMetadataSeams.h"
#include "ui/metadata/lxIPTCDialog.h"
#include "SffTestSupport.h"
#include "engine/app/LXApp_WUtils.h"

namespace {

// One row of the table in PageRulesThroughTheControls. stage runs once the defaults are back and
// before the dialog is built; act runs while the dialog is modal; the OK click, if asked for,
// follows in the same modal run; after runs when that run has ended but the dialog object still
// lives, so it may read both the dialog and the stored settings. stage and after may be nullptr,
// but act is called without a check and must be set.
struct PageCase {
    const char* name;
    int edition;
    std::function<void()> stage;              // settings before the dialog opens
    std::function<void(lxSFFDialog&)> act;    // the user's work, with checks along the way
    bool ok;                                  // OK is pressed afterwards
    std::function<void(lxSFFDialog&)> after;  // checks after OK (or after act)
};

// Writes through a byte offset, not a member name, so it depends on the exact layout of
// LXfileSettings. A member added or resized ahead of that byte would send the value into another
// field without any compile error.
void SetEntryField1(LXfileSettings& s, std::uint8_t field)
{
    // Byte 4156: the IPTC field the capture bar's first entry field fills.
    reinterpret_cast<std::uint8_t*>(&s)[4156] = field;
}

}  // namespace

// Works each rule in a dialog of its own, but all of them on the one application object, which is
// why the loop at the end resets the settings for each row. The lambdas hold app, importFile and
// typedField by reference, so these must be declared ahead of the table and outlive it.
TEST_F(SffTest, PageRulesThroughTheControls)
{
    LXApp& app = wxGetApp();
    const wxString importFile = TempPath("clients.txt");
    // The line ends are mixed on purpose for the reader: two lines end in CRLF and two in LF
    // alone. The first line is the header, so the file gives three names.
    std::ofstream(std::string(importFile.utf8_str())) << "CLIENT LIST\r\nAlpha-D1\r\nbeta-D2\nGamma-D3\n";
    // Carries the field number from act to after in the last two rows: act can choose it only once
    // the dialog has settled which field the client part uses.
    std::uint8_t typedField = 0;
    const PageCase cases[] = {
        {"Capture Flats and Capture Targets are exclusive; Flats fixes its scheme", 1, nullptr,
         [](lxSFFDialog& d) {
             lxSFFTabs& t = *d.m_tabs;
             // Sets the dialog's copy directly and refreshes the group, so that the tick on
             // "Capture Flats" below has something to switch off.
             d.m_captureTargets = 1;
             d.UpdateTargetGroup();
             Tick(t.m_captureFlats, true);
             EXPECT_EQ(d.m_captureTargets, 0);
             EXPECT_EQ(d.m_targetAutoFolders, 0);
             EXPECT_EQ(Items(t.m_flatsLevels[0]), std::vector<wxString>{"Flats"});
             EXPECT_TRUE(t.m_flatsLevels[0]->IsShown());
             EXPECT_FALSE(t.m_flatsLevels[1]->IsShown());
             EXPECT_TRUE(t.m_flatsAuto->GetValue());
             EXPECT_FALSE(t.m_flatsAuto->IsEnabled());
             EXPECT_FALSE(t.m_appendDateTime->IsEnabled());
             // The same text field shows two different values: the base while flats are captured,
             // and the resolved m_flatsFolder once the switch is off again.
             EXPECT_EQ(t.m_flatsFolderText->GetValue(), d.m_flatsFolderBase);
             Tick(t.m_captureFlats, false);
             EXPECT_FALSE(t.m_flatsAuto->GetValue());
             EXPECT_FALSE(t.m_flatsAuto->IsEnabled());
             EXPECT_FALSE(t.m_flatsLevels[0]->IsShown());
             EXPECT_EQ(t.m_flatsFolderText->GetValue(), d.m_flatsFolder);
         },
         false, nullptr},
        {"PICTURE levels: Processed ends the scheme, Client offers None, Daily, Processed", 1,
         [] {
             Stage([](LXfileSettings& s) {
                 // Code 2 is "Daily", so the row starts with a scheme that is neither of the two
                 // picked below.
                 s.processedAuto = 1;
                 s.processedParts[0] = 2;
             });
         },
         [](lxSFFDialog& d) {
             lxSFFTabs& t = *d.m_tabs;
             // "Processed" is the closing folder of a picture scheme, so nothing may follow it:
             // level 2 is hidden and its code falls to 0, or a hidden level would still add a
             // folder to the path.
             Pick(t.m_processedLevels[0], "Processed");
             EXPECT_FALSE(t.m_processedLevels[1]->IsShown());
             EXPECT_EQ(d.m_processedSubFolders[1], 0);
             Pick(t.m_processedLevels[0], "Client");
             // A level already used is not offered again: with "Client" at level 1, the list for
             // level 2 leaves it out.
             EXPECT_EQ(Items(t.m_processedLevels[1]), (std::vector<wxString>{"None", "Daily", "Processed"}));
             EXPECT_TRUE(t.m_processedLevels[1]->IsShown());
         },
         false, nullptr},
        {"capture levels Daily, None hide level 3; Raw at level 1 hides the rest", 1,
         [] {
             Stage([](LXfileSettings& s) {
                 // The codes are 1 for "Client", 2 for "Daily" and 3 for "Raw", so the dialog
                 // opens on Client/Daily/Raw with all three levels in use.
                 s.captureAuto = 1;
                 s.captureParts[0] = 1;
                 s.captureParts[1] = 2;
                 s.captureParts[2] = 3;
             });
         },
         [](lxSFFDialog& d) {
             lxSFFTabs& t = *d.m_tabs;
             EXPECT_TRUE(t.m_captureLevels[2]->IsShown());
             // The order of the picks matters. "None" at level 2 has to clear the 3 staged at
             // level 3; "Raw" at level 1 then has to close the scheme by itself, with level 2
             // hidden and at 0.
             Pick(t.m_captureLevels[0], "Daily");
             Pick(t.m_captureLevels[1], "None");
             EXPECT_FALSE(t.m_captureLevels[2]->IsShown());
             EXPECT_EQ(d.m_captureSubFolders[2], 0);
             Pick(t.m_captureLevels[0], "Raw");
             EXPECT_FALSE(t.m_captureLevels[1]->IsShown());
             EXPECT_EQ(d.m_captureSubFolders[1], 0);
         },
         true, [&](lxSFFDialog&) {
             // Raw alone is stored as 3, 0: the cleared levels reach the settings, not just the
             // controls.
             EXPECT_EQ(app.m_fileSettings.captureParts[0], 3);
             EXPECT_EQ(app.m_fileSettings.captureParts[1], 0);
         }},
        {"client Chrs: 20 then 15 gives 11; an emptied field stays empty", 1,
         [] {
             Stage([](LXfileSettings& s) {
                 s.clientNameSource = 1;
                 // The second count, 20, stays as it is and limits the first: the typed 15 would
                 // make 35 together, and it is cut to 11, which makes 31.
                 s.clientIptcLengths[0] = 5;
                 s.clientIptcLengths[1] = 20;
                 s.captureAuto = 1;
                 s.captureParts[0] = 1;
             });
         },
         [](lxSFFDialog& d) {
             lxSFFTabs& t = *d.m_tabs;
             EXPECT_TRUE(t.m_clientChars[0]->IsShown());
             Type(t.m_clientChars[0], "15");
             EXPECT_EQ(t.m_clientChars[0]->GetValue(), "11");
             EXPECT_EQ(d.m_clientIptcChars1, 11);
             // An empty field is a normal state halfway through typing, so it is not filled in
             // again under the user's hands. The dialog's copy keeps the last good count, 11, and
             // that is what OK stores.
             Type(t.m_clientChars[0], "");
             EXPECT_EQ(t.m_clientChars[0]->GetValue(), "");
             EXPECT_EQ(d.m_clientIptcChars1, 11);
             Type(t.m_digitsText, "");
             EXPECT_EQ(t.m_digitsText->GetValue(), "");
         },
         true, [&](lxSFFDialog&) { EXPECT_EQ(app.m_fileSettings.clientIptcLengths[0], 11); }},
        {"a 70-character paste gives 59; (generated) and UTF-8 names keep to the field", 1, nullptr,
         [](lxSFFDialog& d) {
             wxTextCtrl* name = d.m_tabs->m_fileNameText;
             // Plain letters take one byte each, so this paste meets the limit of 59 characters
             // before the 63 bytes of the field matter.
             Type(name, wxString('a', 70));
             EXPECT_EQ(name->GetValue(), wxString('a', 59));
             EXPECT_EQ(d.m_fileName, wxString('a', 59));
             Type(name, "(generated)");
             EXPECT_EQ(d.m_fileName, "(generated)");
             wxString wide;
             // Forty characters are under the limit of 59, but they take 80 bytes, so here the
             // byte limit does the cutting. 31 characters make 62 bytes; a 32nd would make 64 and
             // pass 63. The cut falls between characters, never inside one, so the stored length
             // is 62 and not 63.
             for (int i = 0; i < 40; ++i)
                 wide += wxString::FromUTF8("\xC3\xB6");  // two bytes each
             Type(name, wide);
             EXPECT_EQ(name->GetValue(), wide.Left(31));  // 62 of the field's 63 bytes
         },
         true, [&](lxSFFDialog&) { EXPECT_EQ(std::strlen(app.m_fileSettings.fileBaseName), 62u); }},
        {"a typed client name keeps to the 63 bytes of its field", 1, nullptr,
         [](lxSFFDialog& d) {
             // The client name has no limit of 59 characters as the file name has: 70 one-byte
             // letters are cut to the full 63. The dialog's copy and the visible text must be cut
             // alike, or the user would see a name other than the one stored.
             d.m_tabs->m_clientCombo->SetValue(wxString('k', 70));
             EXPECT_EQ(d.m_clientFolder, wxString('k', 63));
             EXPECT_EQ(d.m_tabs->m_clientCombo->GetValue(), wxString('k', 63));
         },
         true, [&](lxSFFDialog&) { EXPECT_EQ(LXLoadNarrow(app.m_fileSettings.clientName), wxString('k', 63)); }},
        {"import list: fills on Select from imported, empties on the way back", 1,
         [&] {
             // The list file belongs to the application object and not to the file settings, so it
             // is set outside Stage. The staged selection is written in capitals to show that it
             // is matched without regard to case.
             LXStoreNarrow(app.m_importListFile, importFile);
             Stage([](LXfileSettings& s) {
                 s.captureAuto = 1;
                 s.captureParts[0] = 1;
                 LXStoreNarrow(s.clientName, "Typed Client");
                 LXStoreNarrow(s.flats.m_importSelection, "BETA-D2");
             });
         },
         [&](lxSFFDialog& d) {
             lxSFFTabs& t = *d.m_tabs;
             // The switch of mode reads the file. The header is kept apart, the three names fill
             // places 0 to 2, and "Testing-" is added as the fourth. "BETA-D2" finds the entry at
             // place 1, and the dialog takes over the spelling of the list, "beta-D2".
             Pick(t.m_clientMode, "Select from imported");
             EXPECT_EQ(d.m_importHeader, "CLIENT LIST");
             ASSERT_EQ(t.m_clientCombo->GetCount(), 4u);
             EXPECT_EQ(t.m_clientCombo->GetString(3), "Testing-");
             EXPECT_EQ(t.m_clientCombo->GetSelection(), 1);
             EXPECT_EQ(d.m_importSelection, "beta-D2");
             EXPECT_TRUE(t.m_importPicker->IsShown());
             EXPECT_TRUE(t.m_today->IsShown());
             EXPECT_FALSE(t.m_fileNameText->IsEnabled());
             // On the way back the list must be emptied without losing the typed client: "Typed
             // Client" from the settings returns to the field, and the file name can be edited
             // again.
             Pick(t.m_clientMode, "Enter client");
             EXPECT_EQ(t.m_clientCombo->GetCount(), 0u);
             EXPECT_EQ(t.m_clientCombo->GetValue(), "Typed Client");
             EXPECT_TRUE(t.m_fileNameText->IsEnabled());
         },
         false, nullptr},
        {"Alpha: Digits hidden, the number field holds one letter", 1,
         [] { Stage([](LXfileSettings& s) { s.suffixLetter = 'C'; }); },
         [](lxSFFDialog& d) {
             lxSFFTabs& t = *d.m_tabs;
             Tick(t.m_alpha, true);
             EXPECT_FALSE(t.m_digitsText->IsShown());
             EXPECT_EQ(t.m_fileNumberText->GetValue(), "C");
             // The number field holds a single letter in this mode, so "x9" is cut to its first
             // character. A small letter is taken as typed, not raised to a capital.
             Type(t.m_fileNumberText, "x9");
             EXPECT_EQ(t.m_fileNumberText->GetValue(), "x");
             EXPECT_EQ(d.m_fileLetter, 'x');
             // "[" comes directly after "Z" in ASCII. It is no letter, and the dialog's copy
             // becomes "Z" instead of taking it.
             Type(t.m_fileNumberText, "[");
             EXPECT_EQ(d.m_fileLetter, 'Z');
         },
         true, [&](lxSFFDialog&) {
             EXPECT_EQ(app.m_fileSettings.letterSuffix, 1);
             EXPECT_EQ(app.m_fileSettings.suffixLetter, 'Z');
         }},
        {"Today twice on one day", 1,
         [] { Stage([](LXfileSettings& s) { LXStoreNarrow(s.dailyFolderName, "ZPDaily_20200101"); }); },
         [](lxSFFDialog& d) {
             lxSFFTabs& t = *d.m_tabs;
             // Each click first moves the current daily folder to the previous one and then names
             // the new one after the day. The first click therefore keeps ZPDaily_20200101 as
             // previous; the second, on the same day, overwrites it with today's name, so both are
             // then equal.
             Click(t.m_today);
             EXPECT_EQ(d.m_previousDailyFolder, "ZPDaily_20200101");
             Click(t.m_today);
             EXPECT_EQ(d.m_dailyFolder, "ZPDaily_20261209");
             EXPECT_EQ(d.m_previousDailyFolder, "ZPDaily_20261209");
             EXPECT_EQ(t.m_dailyText->GetValue(), "ZPDaily_20261209");
             EXPECT_EQ(d.m_dayEntered, "20261209");
         },
         true, [&](lxSFFDialog&) {
             EXPECT_EQ(LXLoadNarrow(app.m_fileSettings.dailyFolderName), "ZPDaily_20261209");
             // Takes exactly eight bytes, so the comparison does not depend on a terminating zero
             // after the date.
             EXPECT_EQ(std::string(app.m_iptcMeta.m_dayEntered, 8), "20261209");
         }},
        {"IPTC-derived name with counts 5 and 0 from Harbour view: Harbo", 1,
         [] {
             Stage([](LXfileSettings& s) {
                 s.fileIptcSource = 1;
                 s.fileIptcLengths[0] = 5;
                 s.fileIptcLengths[1] = 0;
             });
         },
         [&](lxSFFDialog& d) {
             EXPECT_TRUE(d.m_tabs->m_filePart[0]->IsShown());
             EXPECT_FALSE(d.m_tabs->m_fileNameText->IsShown());
             // The pick settles which IPTC field feeds the name, so the text can be set only after
             // it. With counts 5 and 0, OK takes "Harbo" from "Harbour view" and nothing from the
             // second part.
             Pick(d.m_tabs->m_filePart[0], d.m_tabs->m_filePart[0]->GetString(0));
             app.SetIptcField(app.m_iptcMeta, d.m_fileNameIptcField1, "Harbour view");
         },
         true, [&](lxSFFDialog&) { EXPECT_EQ(LXLoadNarrow(app.m_fileSettings.iptcFileBaseName), "Harbo"); }},
        {"IPTC-derived name from an empty field with count 4: unti", 1,
         [] {
             Stage([](LXfileSettings& s) {
                 s.fileIptcSource = 1;
                 s.fileIptcLengths[0] = 4;
                 s.fileIptcLengths[1] = 0;
             });
         },
         [&](lxSFFDialog& d) {
             Pick(d.m_tabs->m_filePart[0], d.m_tabs->m_filePart[0]->GetString(0));
             // An empty field is replaced by "untitled" before the count is applied, not after:
             // four characters of it give "unti".
             app.SetIptcField(app.m_iptcMeta, d.m_fileNameIptcField1, "");
         },
         true, [&](lxSFFDialog&) { EXPECT_EQ(LXLoadNarrow(app.m_fileSettings.iptcFileBaseName), "unti"); }},
        {"Auto to all in the second edition with <root>/Work/Raw", 2, nullptr,
         [&](lxSFFDialog& d) {
             lxSFFTabs& t = *d.m_tabs;
             ASSERT_TRUE(t.m_autoToAll->IsShown());
             // Chosen with the picker, the base has no final separator.
             LXDialogAnswer chosen;
             // The answer must be queued before the picker is clicked, because the chooser is
             // answered from the queue instead of by a user.
             chosen.accepted = true;
             chosen.path = TempPath("Work/Raw");
             m_dialogs.QueueAnswer(chosen);
             Click(t.m_capturePicker);
             Click(t.m_autoToAll);
             // The flats base is the parent of the chosen folder, since flats do not belong below
             // Raw: from Work/Raw it becomes Work/. The other kinds share Work/Raw itself, now
             // with the final separator that the picker left off.
             EXPECT_EQ(d.m_flatsFolderBase, TempPath("Work/"));
             for (const wxString* base : {&d.m_captureFolderBase, &d.m_flattenedFolderBase, &d.m_processedFolderBase,
                                          &d.m_lowResFolderBase})
                 EXPECT_EQ(*base, TempPath("Work/Raw/"));
             EXPECT_EQ(t.m_captureFolderText->GetValue(), TempPath("Work/Raw/"));
             EXPECT_EQ(d.m_clientFolderMode, 2);
             EXPECT_EQ(t.m_clientMode->GetSelection(), 2);
             EXPECT_TRUE(t.m_flattenOnCapture->GetValue());
             // Code 5 is the folder shown as "Processed" in the first edition; the second edition
             // labels the same code "ColorProcessed", so the stored value does not depend on the
             // edition.
             EXPECT_EQ(d.m_processedSubFolders[1], 5);
             EXPECT_EQ(t.m_processedLevels[1]->GetStringSelection(), "ColorProcessed");
             EXPECT_EQ(d.m_lowResSubFolders[1], 4);
             EXPECT_EQ(d.m_useFilePrefix, 1);
         },
         false, nullptr},
        {"low-res level 1 None clears a stale level 2", 1,
         [&] {
             Stage([&](LXfileSettings& s) {
                 LXStoreNarrow(s.lowresBase, TempPath("Low"));
                 s.m_lowResMode = 1;
                 s.lowresAuto = 1;
                 s.lowresParts[0] = 0;
                 s.lowresParts[1] = 2;
                 s.lowresParts[2] = 0;
             });
         },
         [](lxSFFDialog& d) {
             // No control is touched in this row: the stale 2 below a "None" is already cleared
             // when the dialog has opened.
             EXPECT_EQ(d.m_lowResSubFolders[1], 0);
             EXPECT_FALSE(d.m_tabs->m_lowResLevels[1]->IsShown());
         },
         true, [&](lxSFFDialog&) {
             EXPECT_EQ(app.m_fileSettings.lowresParts[1], 0);
             // Resolves the path anew from what OK stored. With both levels at 0 just the base is
             // left; the stale 2 would have added a daily folder to it.
             app.ResolveLowresFolder(nullptr);
             EXPECT_EQ(app.m_lowresFolderPath, TempPath("Low/"));
         }},
        {"File Number stops at 32767", 1, [] { Stage([](LXfileSettings& s) { s.digitCount = 5; }); },
         [](lxSFFDialog& d) {
             // With five digits set, 40000 is not too long as text, so it is the value that is
             // limited: 32767 is the largest signed 16-bit number. Emptying the field afterwards
             // leaves the number in the copy, as with the counts above.
             Type(d.m_tabs->m_fileNumberText, "40000");
             EXPECT_EQ(d.m_tabs->m_fileNumberText->GetValue(), "32767");
             EXPECT_EQ(d.m_fileNumber, 32767);
             Type(d.m_tabs->m_fileNumberText, "");
             EXPECT_EQ(d.m_tabs->m_fileNumberText->GetValue(), "");
             EXPECT_EQ(d.m_fileNumber, 32767);
         },
         true, [&](lxSFFDialog&) { EXPECT_EQ(LXField(app.m_fileSettings.suffixNumber), 32767); }},
        {"an empty IPTC client part: an empty entry field gets untitled", 1,
         [] {
             Stage([](LXfileSettings& s) {
                 s.clientNameSource = 1;
                 s.clientIptcLengths[0] = 5;
                 s.clientIptcLengths[1] = 0;
             });
         },
         [&](lxSFFDialog& d) {
             Pick(d.m_tabs->m_clientPart[0], d.m_tabs->m_clientPart[0]->GetString(0));
             app.SetIptcField(app.m_iptcMeta, d.m_clientIptcField1, "");
             // Picks a field other than the one behind the client part: 7 if that is 3, otherwise
             // 3. If they were the same, the texts set here would overwrite each other and the
             // check would prove nothing.
             typedField = d.m_clientIptcField1 == 3 ? 7 : 3;
             d.m_entryFields[2] = typedField;
             app.SetIptcField(app.m_iptcMeta, typedField, "");
         },
         true, [&](lxSFFDialog&) {
             wxString text;
             app.GetNameComponent(app.m_iptcMeta, typedField, text);
             EXPECT_EQ(text, "untitled");
         }},
        {"an empty IPTC client part: a typed entry field is kept", 1,
         [] {
             Stage([](LXfileSettings& s) {
                 s.clientNameSource = 1;
                 s.clientIptcLengths[0] = 5;
                 s.clientIptcLengths[1] = 0;
                 SetEntryField1(s, 3);
             });
         },
         [&](lxSFFDialog& d) {
             Pick(d.m_tabs->m_clientPart[0], d.m_tabs->m_clientPart[0]->GetString(0));
             app.SetIptcField(app.m_iptcMeta, d.m_clientIptcField1, "");
             typedField = d.m_clientIptcField1 == 3 ? 7 : 3;
             d.m_entryFields[2] = typedField;
             // The counterpart of the row before: the client part is empty again, but this entry
             // field has text, and OK must fill in "untitled" only where nothing stands.
             app.SetIptcField(app.m_iptcMeta, typedField, "Harbour");
         },
         true, [&](lxSFFDialog&) {
             wxString text;
             app.GetNameComponent(app.m_iptcMeta, typedField, text);
             EXPECT_EQ(text, "Harbour");
         }},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetEdition(c.edition);
        // The defaults come back before stage runs, so that what an earlier row stored with OK
        // cannot leak into this one. The other way round, the reset would wipe out the staged
        // settings.
        LXAppPrefs::FillFixedDefaults(app, app);
        app.SetPrefsDefaults();
        if (c.stage)
            c.stage();
        lxSFFDialog dialog(nullptr, "Setup Files + Folders", 0, 0);
        ASSERT_TRUE(dialog.Init());
        const int result = RunModal(dialog, [&] {
            c.act(dialog);
            if (c.ok)
                Click(dialog.m_okButton);
        });
        // A row that does not press OK leaves the dialog modal, and RunModal then reports
        // kStillOpen. An unexpected end in act therefore fails the row too.
        EXPECT_EQ(result, c.ok ? 10083 : kStillOpen);
        if (c.after)
            c.after(dialog);
    }
}

// "Auto to all" of the first edition copies the capture scheme to the other kinds; each kind's
// fixed folder takes the place of "Raw".
TEST_F(SffTest, CopyCaptureSchemeMapsRawToEachKindsFolder)
{
    lxSFFDialog dialog(nullptr, "Setup Files + Folders", 0, 0);
    ASSERT_TRUE(dialog.Init());
    EXPECT_FALSE(dialog.m_tabs->m_autoToAll->IsShown());
    // The button is hidden in this edition, so the test prepares the dialog's copy and calls the
    // method itself. The scheme 2, 1, 3 is Daily, Client, Raw.
    dialog.m_captureAutoFolders = 1;
    const std::uint8_t capture[3] = {2, 1, 3};
    std::copy(capture, capture + 3, dialog.m_captureSubFolders);
    // A value that is no part of the expected result, so the check below shows that the target
    // levels are written even though the target switch is left alone.
    dialog.m_targetSubFolders[0] = 9;
    dialog.CopyCaptureScheme();
    EXPECT_EQ(dialog.m_flatsAutoFolders, 1);
    EXPECT_EQ(dialog.m_lowResAutoFolders, 1);
    EXPECT_EQ(dialog.m_targetAutoFolders, 0);  // the target switch is not copied
    // Each kind's levels with the code of its own folder, which must replace the 3 at the last
    // level: low-res, for example, becomes 2, 1, 4.
    const std::pair<const std::uint8_t*, int> kinds[] = {{dialog.m_flatsSubFolders, 6},
                                                         {dialog.m_flattenedSubFolders, 7},
                                                         {dialog.m_processedSubFolders, 5},
                                                         {dialog.m_lowResSubFolders, 4},
                                                         {dialog.m_targetSubFolders, 8}};
    for (const auto& [levels, own] : kinds) {
        EXPECT_EQ(levels[0], 2);
        EXPECT_EQ(levels[1], 1);
        EXPECT_EQ(levels[2], own);
    }
}

// ---- Pickers ------------------------------------------------------------------------------

TEST_F(SffTest, FolderAndFilePickers)
{
    LXApp& app = wxGetApp();
    const wxString longPath = "/" + wxString('x', 2100);
    // One use of a picker. start gives the folder the chooser must open in; it is a function
    // because the value depends on the dialog, and on "Capture Flats" being ticked or not.
    struct Case {
        const char* name;
        bool flatsOn;
        int id;
        wxString answer;  // empty: the chooser is cancelled
        wxString title;
        std::function<wxString(lxSFFDialog&)> start;
        std::function<void(lxSFFDialog&)> check;
    };
    const wxString flatsFolder = TempPath("Studio/Flats/Flats_D20240131-T143005");
    const Case cases[] = {
        {"raw folder: shown as the chooser returned it", false, LXSFFId::kCapturePicker, TempPath("Pick/Raw"), "Select Raw Folder",
         [](lxSFFDialog& d) { return d.m_captureFolderBase; },
         [&](lxSFFDialog& d) {
             EXPECT_EQ(d.m_captureFolderBase, TempPath("Pick/Raw"));
             EXPECT_EQ(d.m_tabs->m_captureFolderText->GetValue(), TempPath("Pick/Raw"));
         }},
        {"flats off: starts in the flattening folder; the part above the marker becomes the base", false, LXSFFId::kFlatsPicker,
         flatsFolder, "Select Flats Folder", [](lxSFFDialog& d) { return d.m_flatsFolder; },
         [&](lxSFFDialog& d) {
             // The path is split above its "Flats" folder: Studio/Flats/Flats_D20240131-T143005
             // gives the base Studio/, while the field goes on showing the whole chosen folder.
             EXPECT_EQ(d.m_flatsFolderBase, TempPath("Studio/"));
             EXPECT_EQ(d.m_flatsFolder, flatsFolder);
             EXPECT_EQ(d.m_tabs->m_flatsFolderText->GetValue(), flatsFolder);
         }},
        {"flats on: starts in the base; the chosen folder becomes the base", true, LXSFFId::kFlatsPicker, flatsFolder,
         "Select Flats Folder", [](lxSFFDialog& d) { return d.m_flatsFolderBase; },
         [&](lxSFFDialog& d) {
             // The same answer as in the row before, but with flats on it is not split: all of it
             // becomes the base, with a separator added.
             EXPECT_EQ(d.m_flatsFolderBase, flatsFolder + "/");
             EXPECT_EQ(d.m_tabs->m_flatsFolderText->GetValue(), flatsFolder + "/");
         }},
        {"flats off, no marker: the whole path is the base", false, LXSFFId::kFlatsPicker, TempPath("Plain"), "Select Flats Folder",
         [](lxSFFDialog& d) { return d.m_flatsFolder; },
         [&](lxSFFDialog& d) { EXPECT_EQ(d.m_flatsFolderBase, TempPath("Plain/")); }},
        {"cancelled: nothing changes", false, LXSFFId::kProcessedPicker, wxString(), "Select Picture Folder",
         [](lxSFFDialog& d) { return d.m_processedFolderBase; },
         [&](lxSFFDialog& d) { EXPECT_EQ(d.m_processedFolderBase, d.m_tabs->m_processedFolderText->GetValue()); }},
        {"too long: refused with a message naming it", false, LXSFFId::kLowResPicker, longPath, "Select Low-res Folder",
         [](lxSFFDialog& d) { return d.m_lowResFolderBase; },
         [&](lxSFFDialog& d) {
             // The refused path must leave no trace: the copy keeps its old value and the field
             // still agrees with it. The chooser's own request is recorded as well, so the message
             // is looked for by its kind.
             EXPECT_NE(d.m_lowResFolderBase, longPath);
             EXPECT_EQ(d.m_tabs->m_lowResFolderText->GetValue(), d.m_lowResFolderBase);
             bool named = false;
             for (const LXDialogRequest& r : m_dialogs.Requests())
                 named |= r.kind == LXDialogKind::Message && r.text.Contains(longPath);
             EXPECT_TRUE(named);
         }},
        {"flattened folder", false, LXSFFId::kFlattenedPicker, TempPath("Flat"), "Select Flattened Folder",
         [](lxSFFDialog& d) { return d.m_flattenedFolderBase; },
         [&](lxSFFDialog& d) { EXPECT_EQ(d.m_flattenedFolderBase, TempPath("Flat")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage([&](LXfileSettings& s) { LXStoreNarrow(s.flats.flatsFolderPath, TempPath("")); });
        lxSFFDialog dialog(nullptr, "Setup Files + Folders", 0, 0);
        ASSERT_TRUE(dialog.Init());
        if (c.flatsOn)
            Tick(dialog.m_tabs->m_captureFlats, true);
        // Read after the tick and before the click, since the tick decides which folder counts and
        // the picker then changes it.
        const wxString start = c.start(dialog);
        // Drops what was recorded while the dialog opened, so that the first request afterwards is
        // the chooser.
        m_dialogs.Clear();
        LXDialogAnswer answer;
        answer.accepted = !c.answer.empty();
        answer.path = c.answer;
        m_dialogs.QueueAnswer(answer);
        Click(dialog.m_tabs->Picker(c.id));
        ASSERT_FALSE(m_dialogs.Requests().empty());
        const LXDialogRequest& request = m_dialogs.Requests().front();
        EXPECT_EQ(request.kind, LXDialogKind::Folder);
        EXPECT_EQ(request.caption, c.title);
        EXPECT_EQ(request.defaultPath, start);
        c.check(dialog);
    }

    // The import file: ".txt" in any case, from the data folder whatever was imported before.
    const wxString list = TempPath("LIST.TXT");
    std::ofstream(std::string(list.utf8_str())) << "HEAD\nOne-D\n";
    Stage([](LXfileSettings& s) { s.clientNameSource = 2; });
    // Names a file in another folder, to show that the chooser starts in the data folder and not
    // beside the last import.
    LXStoreNarrow(app.m_importListFile, TempPath("old.txt"));
    lxSFFDialog dialog(nullptr, "Setup Files + Folders", 0, 0);
    ASSERT_TRUE(dialog.Init());
    m_dialogs.Clear();
    LXDialogAnswer answer;
    answer.accepted = true;
    answer.path = list;
    m_dialogs.QueueAnswer(answer);
    Click(dialog.m_tabs->m_importPicker);
    const LXDialogRequest& request = m_dialogs.Requests().front();
    EXPECT_EQ(request.kind, LXDialogKind::FileOpen);
    EXPECT_EQ(request.caption, "Select import file");
    EXPECT_EQ(request.defaultPath, app.m_dataFolder);
    EXPECT_TRUE(request.wildcard.Contains("[tT][xX][tT]"));
    EXPECT_EQ(dialog.m_importListFile, list);
    // The header is not an entry: "One-D" and the added "Testing-" make two.
    ASSERT_EQ(dialog.m_tabs->m_clientCombo->GetCount(), 2u);
    EXPECT_EQ(dialog.m_tabs->m_clientCombo->GetString(0), "One-D");
    EXPECT_EQ(dialog.m_importHeader, "HEAD");
}

// ---- Screenshots --------------------------------------------------------------------------

TEST_F(SffTest, ScreenshotsOfTheFirstPage)
{
    LX_REQUIRE_TOOL("import");
    for (int edition : {1, 2}) {
        for (int mode : {0, 2}) {
            SetEdition(edition);
            // Settings that show most of the page's controls.
            Stage([](LXfileSettings& s) {
                ShowMostControls(s);
                // Must follow ShowMostControls, to have the last word on this switch. With flats
                // on, their scheme is fixed and some of the page's switches are disabled.
                s.flatsCapture = 0;
            });
            lxSFFDialog dialog(nullptr, DialogTitle(mode), mode, 0);
            ASSERT_TRUE(dialog.Init());
            // In mode 2 the dialog opens on the third page, so the first has to be selected for
            // the picture.
            dialog.m_tabs->SetSelection(0);
            wxImage shot;
            RunModal(dialog, [&] {
                shot = ShootDialog(dialog, m_root, wxString::Format("sff-page1-mode%d-edition%d", mode, edition));
            });
            ASSERT_TRUE(shot.IsOk());
            EXPECT_EQ(shot.GetWidth(), dialog.GetSize().x);
        }
    }
}

// An import list that exists but cannot be opened gives no entries and keeps the selection; the
// progress of a long list is shown a few times, not once per entry.
TEST_F(SffTest, ImportListThatCannotBeOpenedAndTheProgressOfALongOne)
{
    const wxString list = TempPath("clients.txt");
    {
        std::ofstream out(std::string(list.utf8_str()));
        out << "HEADER\n";
        // 2,000 names and the added "Testing-" give the 2,001 entries expected below. The upper
        // bound of 200 progress updates allows fewer than one for every ten entries.
        for (int i = 0; i < 2000; ++i)
            out << "Client" << i << "-D\n";
    }
    Stage([&](LXfileSettings& s) {
        s.clientNameSource = 2;
        s.captureAuto = 1;
        s.captureParts[0] = 1;
        LXStoreNarrow(s.flats.m_importSelection, "Kept-D");
    });
    LXStoreNarrow(wxGetApp().m_importListFile, list);
    lxSFFDialog dialog(nullptr, "Setup Files + Folders", 0, 0);
    ASSERT_TRUE(dialog.Init());
    wxComboBox* combo = dialog.m_tabs->m_clientCombo;
    EXPECT_EQ(combo->GetCount(), 2001u);
    int updates = 0;
    for (const LXDialogRequest& r : m_dialogs.Requests())
        updates += r.kind == LXDialogKind::Progress ? 1 : 0;
    EXPECT_GT(updates, 0);
    EXPECT_LT(updates, 200);

    // Set again because "Kept-D" is not in the list just read; the check at the end must not
    // depend on what that first filling made of the selection.
    dialog.m_importSelection = "Kept-D";
    // No file can be opened while the limit of open files stands at the lowest free number.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    int lowestFree = 0;
    // F_GETFD fails on a number that is not open, so the loop stops at the first free one. If 0 to
    // 9 are open, it gives 10; a limit of 10 allows just the numbers below 10, all of them taken,
    // and the next open fails. Files already open stay usable.
    while (fcntl(lowestFree, F_GETFD) != -1)
        ++lowestFree;
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    // Between the two limit calls the results are just kept, not checked: the limit holds for the
    // whole process, and an ASSERT that returned here would leave it in force for the tests that
    // follow.
    const bool read = dialog.ReadImportList();
    dialog.FillImportList();
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_FALSE(read);
    EXPECT_EQ(combo->GetCount(), 0u);
    EXPECT_EQ(dialog.m_importSelection, "Kept-D");
    EXPECT_EQ(combo->GetValue(), "Kept-D");
}

TEST_F(SffTest, IptcDialogButtonAndLowResFieldStandIn)
{
    Stage([](LXfileSettings& s) { s.fileIptcSource = 1; });
    lxSFFDialog dialog(nullptr, "Setup Files + Folders", 0, 0);
    ASSERT_TRUE(dialog.Init());
    ASSERT_TRUE(dialog.m_tabs->m_iptcDialog->IsShown());
    std::vector<int> modes;
    // Stands in for the modal loop of the dialog that the button opens: it notes the mode and
    // answers with Cancel at once, so the test does not wait for a user.
    const LXModalRunner previous = LXSetModalRunner([&](wxDialog& d) {
        if (auto* info = dynamic_cast<lxIPTCDialog*>(&d))
            modes.push_back(info->m_mode);
        return static_cast<int>(lxIPTCDialog::kCancelId);
    });
    Click(dialog.m_tabs->m_iptcDialog);
    // The runner holds modes by reference, so it has to be replaced before this test returns and
    // the vector is gone.
    LXSetModalRunner(previous);
    // Comparing the whole vector also shows that one click opened the dialog exactly once.
    EXPECT_EQ(modes, std::vector<int>{1});  // the File Info dialog, in its Files and Folders mode
    EXPECT_TRUE(m_status.empty());
    // The low-resolution base changes only through its picker.
    EXPECT_FALSE(dialog.m_tabs->m_lowResFolderText->IsEditable());
}
