// The change-properties dialog on the current picture: what it shows, that OK writes only what the
// user changed (into the records and the file), the refusals that keep it open, and Cancel.

#include <algorithm>

#include <lcms2.h>

#include <wx/bmpbuttn.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "ChangePropsTestSupport.h"
#include "ui/batch/lxChangeDialog.h"
#include "formats/processing/LXDevelopSettings.h"
#include "formats/processing/LXToneCurves.h"

namespace {

// The entries of a choice: "None" first, the rest in any order.
std::vector<wxString> Sorted(const wxChoice* choice)
{
    // Profile files may be listed in whatever order the folder gives, so sorting lets tests
    // compare contents. A leading "None" is held in place, which keeps its position part of the
    // comparison.
    std::vector<wxString> v;
    for (unsigned i = 0; i < choice->GetCount(); ++i)
        v.push_back(choice->GetString(i));
    if (!v.empty() && v[0] == "None")
        std::sort(v.begin() + 1, v.end());
    else
        std::sort(v.begin(), v.end());
    return v;
}

// A record's hue sectors, as one list.
std::vector<double> Sectors(const PMTRS_STX& p)
{
    // The four arrays lie one after another, each in its own block of kPmtrsMaxSectors doubles:
    // hue, hue shift, chroma, lightness. Whole arrays are copied, so entries beyond the sectors in
    // use are compared as well.
    std::vector<double> v(4 * kPmtrsMaxSectors);
    const std::size_t bytes = sizeof(double) * kPmtrsMaxSectors;
    std::memcpy(v.data(), p.afdSectHue, bytes);
    std::memcpy(v.data() + kPmtrsMaxSectors, p.afdSectHueShift, bytes);
    std::memcpy(v.data() + 2 * kPmtrsMaxSectors, p.afdSectChroma, bytes);
    std::memcpy(v.data() + 3 * kPmtrsMaxSectors, p.afdSectLight, bytes);
    return v;
}

class ChangeDialogTest : public LXChangeTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first because TempPath is needed below.
        LXChangeTest::SetUp();
        // The colour folder belongs to the application object, which outlives the test, so its
        // value is kept for TearDown. Pointing it at an empty temporary folder keeps profiles
        // installed on the machine out of the dialog's lists.
        m_savedColorFolder = wxGetApp().m_colorFolder;
        wxGetApp().m_colorFolder = TempPath("icc/");
        MakeDirectories(TempPath("icc"));
    }
    void TearDown() override
    {
        wxGetApp().m_colorFolder = m_savedColorFolder;
        LXChangeTest::TearDown();
    }

    LXPictureRecipe Recipe() const
    {
        // The common starting picture: only the three paths are set, and the other fields keep the
        // recipe's defaults. Tests change single fields on top of it.
        LXPictureRecipe s;
        s.file = "raw/A.dng";
        s.processed = "dev/A.tif";
        s.lowres = "low/A.jpg";
        return s;
    }

    // Opens the dialog on the current picture, runs act inside it and returns the result.
    int Run(int mode, const std::function<void(lxChangeDialog&)>& act)
    {
        // The dialog lives only for this call, so anything a test wants to know about it must be
        // read inside act. The layout flag is copied out before the dialog is destroyed.
        lxChangeDialog d(m_frame);
        EXPECT_TRUE(d.Init(mode));
        const int result = RunModal(d, [&] { act(d); });
        m_layoutChanged = d.m_layoutChanged;
        return result;
    }

    std::vector<LXDialogRequest> Messages() const { return Requests(LXDialogKind::Message); }

    wxString m_savedColorFolder;
    // The layout flag of the latest Run, overwritten by the next one.
    std::uint8_t m_layoutChanged = 0;
};

// One row of the table below. The recipe function alters the common picture before it is written,
// act works the controls before OK is pressed, and expect compares the header from before with the
// one in memory afterwards.
struct OkCase {
    const char* name;
    int mode;
    std::function<void(LXPictureRecipe&)> recipe;
    std::function<void(lxChangeDialog&)> act;
    std::function<void(const LXheader& before, const LXheader& after)> expect;
    bool fileKept;   // the file's bytes stay as they were
    bool layout;     // the layout changed: the file was written anew
};

TEST_F(ChangeDialogTest, OkWritesOnlyTheFieldsWhoseControlTheUserChanged)
{
    // The records are compared as raw bytes, so a change to a field that no row names is caught
    // too.
    auto same = [](const LXheader& b, const LXheader& a) {
        EXPECT_EQ(std::memcmp(b.m_params, a.m_params, sizeof(PMTRS_STX)), 0);
        EXPECT_EQ(std::memcmp(&b.m_fileSettings, &a.m_fileSettings, sizeof(LXfileSettings)), 0);
    };
    const OkCase cases[] = {
        // Hidden develop rows are never written back: 1.65 and 3.5 (not in the list) stay.
        {"folder mode, untouched, density 1.65", 1, [](LXPictureRecipe& s) { s.density = 1.65; }, [](lxChangeDialog&) {},
         same, true, false},
        {"folder mode, untouched, density 3.5", 1, [](LXPictureRecipe& s) { s.density = 3.5; }, [](lxChangeDialog&) {},
         same, true, false},
        {"develop mode, untouched, push outside the list", 2,
         [](LXPictureRecipe& s) {
             // Values without an entry in their choices leave nothing for the dialog to select. If
             // OK wrote the selections back without checking that the user had changed them, these
             // two would be lost.
             s.density = 3.5;
             s.push = 4.0;
         },
         [](lxChangeDialog&) {}, same, true, false},
        // The low-resolution box sets or clears the develop-time companion only.
        {"low res unchecked: 3 becomes 1", 1, [](LXPictureRecipe& s) { s.lowMode = 3; },
         [](lxChangeDialog& d) { Toggle(d.m_lowResCheck, false); },
         [](const LXheader&, const LXheader& a) { EXPECT_EQ(a.m_fileSettings.m_lowResMode, 1); }, false, false},
        {"low res unchecked: 2 becomes 0", 1, [](LXPictureRecipe& s) { s.lowMode = 2; },
         [](lxChangeDialog& d) { Toggle(d.m_lowResCheck, false); },
         [](const LXheader&, const LXheader& a) { EXPECT_EQ(a.m_fileSettings.m_lowResMode, 0); }, false, false},
        {"low res checked: 1 becomes 3", 1, [](LXPictureRecipe& s) { s.lowMode = 1; },
         [](lxChangeDialog& d) { Toggle(d.m_lowResCheck, true); },
         [](const LXheader&, const LXheader& a) { EXPECT_EQ(a.m_fileSettings.m_lowResMode, 3); }, false, false},
        // A stored JPEG under ".JPG" shows Jpeg and OK keeps its format byte and path.
        {"upper-case JPG stored as JPEG", 2,
         [](LXPictureRecipe& s) {
             s.processed = "dev/A.JPG";
             s.format = 5;
         },
         [](lxChangeDialog& d) {
             // Entry 1 is Jpeg. The stored format byte doubles as the quality, so byte 5 appears
             // as "5".
             EXPECT_EQ(d.m_formatChoice->GetSelection(), 1);
             EXPECT_TRUE(d.m_qualityChoice->IsShown());
             EXPECT_EQ(d.m_qualityChoice->GetStringSelection(), "5");
         },
         same, true, false},
        {"Tiff to Jpeg: byte 10 and a .jpg name", 1, [](LXPictureRecipe&) {},
         [](lxChangeDialog& d) { Choose(d.m_formatChoice, 1); },
         [this](const LXheader&, const LXheader& a) {
             // Switching from Tiff stores the quality the dialog preselects, 10, and replaces only
             // the extension: dev/A.tif becomes dev/A.jpg.
             EXPECT_EQ(a.m_fileSettings.processedFormat, 10);
             EXPECT_EQ(LXLoadNarrow(a.m_fileSettings.processedPath), TempPath("dev/A.jpg"));
         },
         false, false},
        // A new density gives the record the tone table, curve name and sectors it makes before
        // the file is written.
        {"contrast only", 2, [](LXPictureRecipe& s) { s.density = 2.5; },
         [](lxChangeDialog& d) { Choose(d.m_contrastChoice, EntryOf(d.m_contrastChoice, "2.0")); },
         [](const LXheader& b, const LXheader& a) {
             const PMTRS_STX& p = *a.m_params;
             EXPECT_DOUBLE_EQ(p.parDens, 2.0);
             // Push and gamma must equal the old record's, since only the contrast was touched.
             EXPECT_DOUBLE_EQ(p.parPush, b.m_params->parPush);
             EXPECT_DOUBLE_EQ(p.parGamma, b.m_params->parGamma);
             EXPECT_STREQ(p.parName, "Nn2010");
             std::uint16_t tone[kPmtrsToneLutSize];
             // The expected table is computed from the new density together with the old push, the
             // same pair the record holds after OK.
             ComputeToneLut(2.0, b.m_params->parPush, tone);
             EXPECT_EQ(std::memcmp(p.asiToneLut, tone, sizeof tone), 0) << "the tone table of density 2.0";
             EXPECT_TRUE(IsStandardToneCurve(p));
             PMTRS_STX nn;
             // Starting from a copy of the old record means SetColorSectors replaces just what it
             // sets, and the rest of the sector data stays comparable.
             std::memcpy(&nn, b.m_params, sizeof nn);
             SetColorSectors("Nn", nn);
             EXPECT_EQ(Sectors(p), Sectors(nn)) << "the sectors the colour setting Nn makes";
         },
         false, false},
        {"colour Nn to Sw", 2, [](LXPictureRecipe&) {},
         [](lxChangeDialog& d) { Choose(d.m_colourChoice, EntryOf(d.m_colourChoice, "Sw")); },
         [](const LXheader& b, const LXheader& a) {
             PMTRS_STX want;
             std::memcpy(&want, b.m_params, sizeof want);
             std::strcpy(want.parColor, "Sw");
             SetColorSectors("Sw", want);
             EXPECT_STREQ(a.m_params->parColor, "Sw");
             // The curve name begins with the colour setting, so a change of colour has to rename
             // the curve as well.
             EXPECT_EQ(std::string(a.m_params->parName, 2), "Sw");
             EXPECT_EQ(Sectors(*a.m_params), Sectors(want));
             // Guards the check above: if Sw and Nn made equal sectors, a dialog that left them
             // alone would pass it.
             EXPECT_NE(Sectors(*a.m_params), Sectors(*b.m_params));
         },
         false, false},
        {"push +0.5 is stored as 1.5", 2, [](LXPictureRecipe&) {},
         [](lxChangeDialog& d) { Choose(d.m_pushChoice, EntryOf(d.m_pushChoice, "+0.5")); },
         [](const LXheader&, const LXheader& a) { EXPECT_DOUBLE_EQ(a.m_params->parPush, 1.5); }, false, false},
        {"chip 1,0", 2, [](LXPictureRecipe&) {}, [](lxChangeDialog& d) { Choose(d.m_chipChoice, 2); },
         [](const LXheader&, const LXheader& a) {
             const PMTRS_STX& p = *a.m_params;
             // Offset x moves the unit by one column: green-red over blue-green.
             EXPECT_EQ(p.siXOfstMosaic, 1);
             EXPECT_EQ(p.siYOfstMosaic, 0);
             // Code 0 is red, 1 and 2 are the two greens and 3 is blue. The cells read 1 0 over 3
             // 2, which is 0 1 over 2 3 with its columns exchanged.
             EXPECT_EQ(p.a2ptypeUnitMosaic[0][0], 1);
             EXPECT_EQ(p.a2ptypeUnitMosaic[0][1], 0);
             EXPECT_EQ(p.a2ptypeUnitMosaic[1][0], 3);
             EXPECT_EQ(p.a2ptypeUnitMosaic[1][1], 2);
             EXPECT_EQ(p.siCameraMono, 0);
         },
         false, true},
        {"chip Mono", 2, [](LXPictureRecipe&) {}, [](lxChangeDialog& d) { Choose(d.m_chipChoice, 4); },
         [](const LXheader&, const LXheader& a) {
             const PMTRS_STX& p = *a.m_params;
             EXPECT_EQ(p.siXOfstMosaic, 0);
             EXPECT_EQ(p.siYOfstMosaic, 0);
             // Each cell is 0 for a mono chip, the code that means red in a colour unit, so
             // siCameraMono is what tells the two apart.
             for (int i = 0; i < 2; ++i)
                 for (int j = 0; j < 2; ++j)
                     EXPECT_EQ(p.a2ptypeUnitMosaic[i][j], 0);
             EXPECT_EQ(p.siCameraMono, 1);
         },
         false, true},
    };
    for (const OkCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from an empty list and an empty raw folder, so Picture(0) is this row's
        // picture and a temporary file found later was left by this row.
        wxGetApp().DestroyPictureList();
        wxGetApp().CreatePictureList();
        LXRemoveTree(TempPath("raw"));
        LXPictureRecipe recipe = Recipe();
        c.recipe(recipe);
        AddRecipe(recipe, false);
        // Bytes and inode are taken after AddRecipe has written the file and before the dialog can
        // touch it. Writing in place keeps the inode, while putting a new file in its place
        // changes it, which is how the two ways of saving are told apart.
        const std::vector<std::uint8_t> bytes = LXFileBytes(TempPath(recipe.file));
        const ino_t inode = Inode(recipe.file);
        LXheader before;
        // A separate copy is needed because OK changes the picture's header in place.
        before.CopyFrom(Picture(0).m_header);

        const int result = Run(c.mode, [&](lxChangeDialog& d) {
            c.act(d);
            Press(d.FindWindow(lxChangeDialog::kChangeSelected));
        });
        // If OK was refused, the message the dialog gave is printed with the failure.
        EXPECT_EQ(result, lxChangeDialog::kChangeSelected) << (Messages().empty() ? wxString() : Messages()[0].text);
        EXPECT_EQ(m_layoutChanged != 0, c.layout);
        c.expect(before, Picture(0).m_header);
        // The file holds what memory holds.
        const auto file = FileHeader(recipe.file);
        EXPECT_EQ(std::memcmp(file->m_params, Picture(0).m_header.m_params, sizeof(PMTRS_STX)), 0);
        EXPECT_EQ(std::memcmp(&file->m_fileSettings, &Picture(0).m_header.m_fileSettings, sizeof(LXfileSettings)), 0);
        if (c.fileKept) {
            EXPECT_EQ(LXFileBytes(TempPath(recipe.file)), bytes);
        }
        // A new layout writes the file anew, with the same samples; anything else stays in place.
        EXPECT_EQ(Inode(recipe.file) != inode, c.layout);
        EXPECT_EQ(LXReadSamples(TempPath(recipe.file)), m_samples[recipe.file]);
        EXPECT_TRUE(LXLeftTemporaryFiles(TempPath("raw")).empty());
        // Files that were not written again are skipped, as their bytes have already been compared
        // with the originals.
        if (!c.fileKept)
            LXExpectOutsideReadersAccept(TempPath(recipe.file));
    }
}

TEST_F(ChangeDialogTest, CancelChangesNothing)
{
    AddRecipe(Recipe(), false);
    const std::vector<std::uint8_t> bytes = LXFileBytes(TempPath("raw/A.dng"));
    LXheader before;
    before.CopyFrom(Picture(0).m_header);
    // The folder chooser is answered by the recording sink with this path, so pressing the picture
    // button really changes the processed path inside the dialog.
    m_chooser = TempPath("elsewhere");
    // The edits cover both records, paths and settings as well as density and chip. The chip alone
    // would cause a whole rewrite, so Cancel has something of each kind to discard.
    const int result = Run(2, [&](lxChangeDialog& d) {
        Press(d.m_pictureButton);
        Choose(d.m_formatChoice, 1);
        Choose(d.m_chipChoice, 4);
        Choose(d.m_contrastChoice, 3);
        Toggle(d.m_lowResCheck, false);
        Press(d.FindWindow(wxID_CANCEL));
    });
    EXPECT_EQ(result, lxChangeDialog::kCancel);
    EXPECT_EQ(LXFileBytes(TempPath("raw/A.dng")), bytes);
    EXPECT_EQ(std::memcmp(before.m_params, Picture(0).m_header.m_params, sizeof(PMTRS_STX)), 0);
    EXPECT_EQ(std::memcmp(&before.m_fileSettings, &Picture(0).m_header.m_fileSettings, sizeof(LXfileSettings)), 0);
}

TEST_F(ChangeDialogTest, ChangeAllEndsWithItsOwnResult)
{
    AddRecipe(Recipe(), false);
    // The button's id and the dialog's result are separate constants here, whereas kChangeSelected
    // serves as both.
    EXPECT_EQ(Run(1, [](lxChangeDialog& d) { Press(d.FindWindow(lxChangeDialog::kChangeAll)); }),
              lxChangeDialog::kChangeAllResult);
}

// A text too long for its field is refused with a message; the dialog stays open and nothing is
// stored, in memory or in the file.
TEST_F(ChangeDialogTest, TooLongTextsAreRefusedAndTheDialogStaysOpen)
{
    AddRecipe(Recipe(), false);
    const std::vector<std::uint8_t> bytes = LXFileBytes(TempPath("raw/A.dng"));
    // 2,047 bytes fit the processed path; the folder below makes one byte more with "A.tif".
    const wxString root = TempPath("");
    // The subtracted 1 is the slash and the 5 is "A.tif". With a root of 20 characters, 2,021
    // letters give 20 + 2,021 + 1 + 5 = 2,047, which fits, and one letter more gives 2,048. The
    // lengths count characters, which equal bytes as long as the root is plain ASCII.
    const wxString longFolder = root + wxString('f', 2047 - root.length() - 1 - 5 + 1);
    const wxString fits = root + wxString('f', 2047 - root.length() - 1 - 5);
    struct Case {
        const char* name;
        std::function<void(lxChangeDialog&)> act;
        bool refused;
    };
    // The accepted case has to stay last: it changes the file, while the refused ones compare the
    // file with the bytes read before the loop.
    const Case cases[] = {
        {"processed path one byte too long", [&](lxChangeDialog& d) {
             m_chooser = longFolder;
             Press(d.m_pictureButton);
         }, true},
        {"low-res path over 1,023 bytes", [&](lxChangeDialog& d) {
             // 1,100 letters exceed the limit by themselves, whatever the length of the temporary
             // folder's path.
             m_chooser = root + wxString('g', 1100);
             Press(d.m_lowResButton);
         }, true},
        {"tone name of 24 characters", [](lxChangeDialog& d) { d.m_toneText->SetValue(wxString('t', 24)); }, true},
        {"processed path exactly full", [&](lxChangeDialog& d) {
             m_chooser = fits;
             Press(d.m_pictureButton);
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared each round so that the count of one message refers to this case alone.
        m_requests.clear();
        const int result = Run(2, [&](lxChangeDialog& d) {
            c.act(d);
            Press(d.FindWindow(lxChangeDialog::kChangeSelected));
        });
        if (c.refused) {
            // A refused OK does not end the dialog, so Run reports kStillOpen instead of one of
            // the dialog's own results.
            EXPECT_EQ(result, kStillOpen);
            ASSERT_EQ(Messages().size(), 1u);
            EXPECT_EQ(Messages()[0].caption, "Change Properties Dialog");
            EXPECT_TRUE(Messages()[0].text.Contains("too long"));
            EXPECT_EQ(LXFileBytes(TempPath("raw/A.dng")), bytes);
        } else {
            EXPECT_EQ(result, lxChangeDialog::kChangeSelected);
            EXPECT_EQ(LXLoadNarrow(Picture(0).m_header.m_fileSettings.processedPath), fits + "/A.tif");
        }
    }
}

// The tone name is typed through the keyboard: 23 characters fit, the 24th is refused.
TEST_F(ChangeDialogTest, TypedToneNameIsStoredWhenItFits)
{
    AddRecipe(Recipe(), false);
    for (const int length : {23, 24}) {
        SCOPED_TRACE(length);
        m_requests.clear();
        wxString typed;
        const int result = Run(2, [&](lxChangeDialog& d) {
            // Simulated keys go to whichever window has the keyboard focus, so the dialog is
            // raised and the field focused before typing.
            d.Raise();
            d.m_toneText->SetFocus();
            // ChangeValue empties the field without sending a text event, so the typed keys are
            // what tells the dialog that the user changed the name.
            d.m_toneText->ChangeValue(wxString());
            wxUIActionSimulator sim;
            // One key at a time, each waited for: on a busy display server a burst of keys can
            // lose some, and a lost key is sent again only once the field has not grown for 5 s.
            const auto count = [&] { return d.m_toneText->GetValue().length(); };
            // The loop ends when the field holds enough characters, not after a fixed number of
            // keys. The limit of 3 * length, 69 tries for 23 characters, keeps a dead keyboard
            // from holding the test forever.
            for (int tries = 0; count() < std::size_t(length) && tries < 3 * length; ++tries) {
                const std::size_t before = count();
                if (!d.m_toneText->HasFocus())
                    d.m_toneText->SetFocus();
                sim.Char('k');
                LXPumpEventsUntil([&] { return count() > before; }, 5000);
            }
            // Read before OK is pressed, because the dialog no longer exists once Run returns.
            typed = d.m_toneText->GetValue();
            Press(d.FindWindow(lxChangeDialog::kChangeSelected));
        });
        // Checks the typing itself first, so that lost or repeated keys are not mistaken for a
        // wrong decision by the dialog.
        ASSERT_EQ(typed, wxString('k', length));
        if (length == 23) {
            EXPECT_EQ(result, lxChangeDialog::kChangeSelected);
            EXPECT_EQ(wxString(FileHeader("raw/A.dng")->m_params->toneFilename), typed);
        } else {
            EXPECT_EQ(result, kStillOpen);
            EXPECT_EQ(Messages().size(), 1u);
        }
    }
}

// When the picture's file cannot be changed the user is told, the dialog ends as Cancel and the
// picture keeps its records.
TEST_F(ChangeDialogTest, FailedFileUpdateEndsAsCancelWithRecordsAsTheyWere)
{
    AddRecipe(Recipe(), false);
    LXheader before;
    before.CopyFrom(Picture(0).m_header);
    // Contrast alone is saved in place, and adding the chip asks for a whole rewrite. Both ways of
    // saving must fail cleanly.
    for (const bool layout : {false, true}) {
        SCOPED_TRACE(layout ? "whole rewrite" : "in place");
        m_requests.clear();
        const int result = Run(2, [&](lxChangeDialog& d) {
            Choose(d.m_contrastChoice, 5);
            if (layout)
                Choose(d.m_chipChoice, 3);
            // The file is removed only after the dialog has opened and the choices are made, so it
            // is the save that fails and not the opening.
            ASSERT_TRUE(wxRemoveFile(TempPath("raw/A.dng")));
            Press(d.FindWindow(lxChangeDialog::kChangeSelected));
        });
        EXPECT_EQ(result, lxChangeDialog::kCancel);
        // The flag must stay 0 even in the round that changed the chip, because no new layout
        // reached the file.
        EXPECT_EQ(m_layoutChanged, 0);
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_TRUE(Messages()[0].text.Contains("A.dng"));
        EXPECT_EQ(std::memcmp(before.m_params, Picture(0).m_header.m_params, sizeof(PMTRS_STX)), 0);
        EXPECT_EQ(std::memcmp(&before.m_fileSettings, &Picture(0).m_header.m_fileSettings, sizeof(LXfileSettings)), 0);
        // A failed save must not create the file again, neither under its own name nor as a
        // leftover temporary one.
        EXPECT_FALSE(wxFileExists(TempPath("raw/A.dng")));
        EXPECT_TRUE(LXLeftTemporaryFiles(TempPath("raw")).empty());
        LXRawFixture raw(kWidth, kHeight, LXRampSamples(kWidth, kHeight, 1, 301), 7);  // the file back for the next round
        // The header saved at the start goes back with the file, so the second round begins from
        // the same records as the first.
        raw.header.CopyFrom(before);
        ASSERT_EQ(raw.Write(TempPath("raw/A.dng")), LXFE_OK);
    }
}

TEST_F(ChangeDialogTest, JpegSixteenBitAndAutoColourExcludeEachOther)
{
    AddRecipe(Recipe(), false);
    Run(2, [&](lxChangeDialog& d) {
        EXPECT_TRUE(d.m_sixteenCheck->IsEnabled());
        EXPECT_FALSE(d.m_qualityChoice->IsShown());
        // 16 bits is set first so that checking automatic colour has something to clear. It must
        // both clear and disable the box, and unchecking it must enable the box again.
        Toggle(d.m_sixteenCheck, true);
        Toggle(d.m_autoCheck, true);
        EXPECT_FALSE(d.m_sixteenCheck->GetValue());
        EXPECT_FALSE(d.m_sixteenCheck->IsEnabled());
        Toggle(d.m_autoCheck, false);
        EXPECT_TRUE(d.m_sixteenCheck->IsEnabled());
        Toggle(d.m_sixteenCheck, true);
        EXPECT_FALSE(d.m_autoCheck->GetValue());
        // Jpeg: quality 10, no 16 bits; Tiff again enables the box.
        Choose(d.m_formatChoice, 1);
        EXPECT_TRUE(d.m_qualityChoice->IsShown());
        EXPECT_EQ(d.m_qualityChoice->GetStringSelection(), "10");
        // The box was checked just before the switch to Jpeg, so this shows that the format clears
        // it and does not merely disable it.
        EXPECT_FALSE(d.m_sixteenCheck->GetValue());
        EXPECT_FALSE(d.m_sixteenCheck->IsEnabled());
        Choose(d.m_formatChoice, 0);
        EXPECT_FALSE(d.m_qualityChoice->IsShown());
        EXPECT_TRUE(d.m_sixteenCheck->IsEnabled());
        // The type shows the curve kind and cannot be changed.
        EXPECT_FALSE(d.m_typeChoice->IsEnabled());
        Press(d.FindWindow(wxID_CANCEL));
    });
}

// The profile lists hold "None" and the RGB (colour) or GRAY (one plane) profiles of the colour
// folder: a file that is no profile and a name longer than 35 characters are left out.
TEST_F(ChangeDialogTest, ProfileListsFollowTheColourSpace)
{
    // Takes over the profile handle and closes it after saving, so callers pass a newly created
    // profile and do not use it again.
    auto save = [&](cmsHPROFILE profile, const wxString& name) {
        ASSERT_NE(profile, nullptr);
        ASSERT_TRUE(cmsSaveProfileToFile(profile, TempPath("icc/" + name).utf8_str()));
        cmsCloseProfile(profile);
    };
    save(cmsCreate_sRGBProfile(), "Screen.icc");
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    save(cmsCreateGrayProfile(cmsD50_xyY(), gamma), "Gray22.icc");
    save(cmsCreateGrayProfile(cmsD50_xyY(), gamma), "Gray with a name of 36 characters.icc");
    // The caller owns the curve, and both gray profiles are built from it, so it is freed only
    // after the second one has been saved.
    cmsFreeToneCurve(gamma);
    save(cmsCreate_sRGBProfile(), wxString('n', 31) + ".icc");  // 35 characters
    // The right extension with 200 bytes of "x" inside: the list has to open the file to find out
    // that it is no profile.
    LXPutFileBytes(TempPath("icc/Decoy.icc"), std::vector<std::uint8_t>(200, 'x'));
    // Pins the length the test depends on: 37 characters with the extension, two over the limit of
    // 35.
    ASSERT_EQ(wxString("Gray with a name of 36 characters.icc").length(), 37u);

    LXPictureRecipe recipe = Recipe();
    AddRecipe(recipe, false);
    // Set in memory after the file was written, so the selection checked below can only come from
    // the picture's record.
    std::strcpy(Picture(0).m_header.m_params->pictProfile, "Screen.icc");
    const int result = Run(2, [&](lxChangeDialog& d) {
        EXPECT_EQ(Sorted(d.m_pictProfileChoice), (std::vector<wxString>{"None", "Screen.icc", wxString('n', 31) + ".icc"}));
        EXPECT_EQ(d.m_pictProfileChoice->GetStringSelection(), "Screen.icc");
        EXPECT_EQ(d.m_workProfileChoice->GetSelection(), wxNOT_FOUND);
        EXPECT_TRUE(d.m_pictRgb->GetValue());
        // Choosing mono must refill both lists with gray profiles and switch both colour-space
        // buttons, and the user cannot switch them back by hand.
        Toggle(d.m_monoCheck, true);
        EXPECT_EQ(Sorted(d.m_pictProfileChoice), (std::vector<wxString>{"None", "Gray22.icc"}));
        EXPECT_EQ(Sorted(d.m_workProfileChoice), Sorted(d.m_pictProfileChoice));
        EXPECT_TRUE(d.m_pictGry->GetValue());
        EXPECT_TRUE(d.m_workGry->GetValue());
        EXPECT_FALSE(d.m_pictGry->IsEnabled());
        // Entry 0 is "None" and only one gray profile qualifies, so entry 1 is Gray22.icc whatever
        // the folder order.
        Choose(d.m_pictProfileChoice, 1);
        Press(d.FindWindow(lxChangeDialog::kChangeSelected));
    });
    EXPECT_EQ(result, lxChangeDialog::kChangeSelected) << (Messages().empty() ? wxString() : Messages()[0].text);
    EXPECT_STREQ(Picture(0).m_header.m_params->pictProfile, "Gray22.icc");
    EXPECT_STREQ(FileHeader(recipe.file)->m_params->pictProfile, "Gray22.icc");
    // The mono setting must reach the file together with the profile, since the gray profile was
    // offered only because of it.
    EXPECT_EQ(FileHeader(recipe.file)->m_params->siDevelopMono, 1);
}

TEST_F(ChangeDialogTest, ScreenshotsOfBothModes)
{
    AddRecipe(Recipe(), false);
    for (const int mode : {1, 2}) {
        Run(mode, [&](lxChangeDialog& d) {
            EXPECT_EQ(d.GetTitle(), mode == 1 ? "Change Folder Properties" : "Change Developer Properties");
            const wxImage shot = ShootDialog(d, m_root, mode == 1 ? "change-folder-properties" : "change-developer-properties");
            // The size is checked only when a picture could be taken, so a run that yields no
            // valid image still passes on the title and the Cancel button.
            if (shot.IsOk()) {
                EXPECT_GT(shot.GetHeight(), 100);
            }
            Press(d.FindWindow(wxID_CANCEL));
        });
    }
}

}  // namespace
