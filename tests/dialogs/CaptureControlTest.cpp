// "Capture Control" opened from the main window on real capture-set files: loading, Cancel and
// OK on the file, what OK stores (only what the user changed, limited values, the developer's
// meaning of the option bytes), the active set, a failed write and the re-queue of a capture.
#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstring>

#include <wx/checkbox.h>

#include "CaptureDialogSupport.h"
#include "engine/capture/LXCameraGlue.h"
#include "ground/records/PMTRS_STX.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXZpdevSim.h"
#include "engine/settings/LXSharpenSet.h"

namespace {

// offsetof gives the start of the preset array, so adding an offset within a preset reaches a
// field of preset 0. Presets 1 and up would also need a multiple of sizeof(LXcapturePreset).
constexpr std::size_t kPresetAt = offsetof(LXcaptureSet, preset);

// The byte at an offset of preset 0 of set n, as xxd prints it from the file.
std::string XxdByte(const wxString& file, int set, std::size_t presetOffset)
{
    // The sets lie back to back with no header before them, so set n starts at n times the size of
    // one set.
    const std::size_t at = set * sizeof(LXcaptureSet) + kPresetAt + presetOffset;
    // With -p and -l 1 xxd prints two hex digits and no address column, so a byte of 1 comes back
    // as "01".
    const LXToolResult r = LXRunTool({"xxd", "-s", std::to_string(at), "-l", "1", "-p", std::string(file.utf8_str())});
    std::string out = r.output;
    // The tool ends its output with a newline. Without trimming, the comparison with "01" would
    // fail on that alone.
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

}  // namespace

// A missing file is not an error. The built-in sets are offered and put on disk, and the user sees
// no message.
TEST_F(CaptureDialogTest, AMissingFileOpensTheSixBuiltInSets)
{
    // The main window's capture bar made the file: take it away again.
    ASSERT_TRUE(wxRemoveFile(SetFile()));
    // The dialog is worked inside the callback, so what it shows is copied into locals that can
    // still be checked once the dialog has closed.
    int sets = 0;
    wxString shown;
    EXPECT_TRUE(RunCaptureControl([&](lxCaptDialog& d) {
        sets = static_cast<int>(d.SetChoice()->GetCount());
        shown = d.SetChoice()->GetStringSelection();
        Press(d.FindWindow(wxID_CANCEL));
    }));
    EXPECT_EQ(sets, 6);
    EXPECT_FALSE(shown.empty());
    // The dialog was left with Cancel, yet the file is back with exactly six sets. Creating the
    // file is therefore part of opening, not something that waits for OK.
    EXPECT_EQ(ReadBytes(SetFile()).size(), 6 * sizeof(LXcaptureSet));
    EXPECT_TRUE(Messages().empty());
}

// An empty file is treated differently from a missing one: it is reported and left empty, and no
// built-in sets are written into it.
TEST_F(CaptureDialogTest, AFileWithNoSetIsAnErrorOnAccessingIt)
{
    WriteBytes(SetFile(), std::string());
    // The callback presses nothing. Here the call must return false, whereas the tests that get to
    // work the dialog expect true.
    EXPECT_FALSE(RunCaptureControl([](lxCaptDialog&) {}));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "Capture Data Lists Error: Error on accessing file");
    EXPECT_EQ(ReadBytes(SetFile()).size(), 0u);
    EXPECT_EQ(m_requeues, 0);
}

TEST_F(CaptureDialogTest, CancelAfterAModeChangeLeavesTheFileAsItWas)
{
    MakeSetFile();
    // An old modification time, so that any rewrite shows.
    utimbuf old{1000000000, 1000000000};
    ASSERT_EQ(::utime(SetFile().fn_str(), &old), 0);
    const std::string before = ReadBytes(SetFile());
    // Taken after utime, so it holds the artificial 2001 time. A rewrite in place would move the
    // modification time and a replacement by rename would change the inode, so the two together
    // catch a write of identical bytes that the content check would miss.
    const struct stat statBefore = StatOf(SetFile());
    // The baseline is taken once, outside the loop, so the second round would also notice anything
    // the first one had left behind.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        int modeBefore = -1, modeAfter = -1;
        EXPECT_TRUE(RunCaptureControl([&](lxCaptDialog& d) {
            lxCaptTabs::Page& page = d.Tabs()->GetPage(0);
            // This points into the dialog's own list of sets, so reading mode again through it
            // after the choice shows the edited value without another lookup.
            const LXcaptureSet* shown = d.Sets()->Item(static_cast<std::int16_t>(d.CurrentSet()));
            modeBefore = shown->preset[0].mode;
            // Picks whichever of 0 and 1 is not the current mode, so the choice is a real change
            // whatever the file held. A stored 0 becomes 1, and any other value becomes 0.
            Choose(page.mode, modeBefore == 0 ? 1 : 0);
            modeAfter = shown->preset[0].mode;
            if (escape) {
                // Escape reaches the dialog as a press of its Cancel button.
                wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
                d.ProcessWindowEvent(cancel);
            } else {
                Press(d.FindWindow(wxID_CANCEL));
            }
        }));
        EXPECT_NE(modeAfter, modeBefore) << "the mode changes at once in the dialog's copy";
        EXPECT_EQ(ReadBytes(SetFile()), before);
        const struct stat after = StatOf(SetFile());
        EXPECT_EQ(after.st_ino, statBefore.st_ino);
        EXPECT_EQ(after.st_mtime, statBefore.st_mtime);
    }
    EXPECT_EQ(m_requeues, 0);
}

TEST_F(CaptureDialogTest, OkWithoutAChangeWritesTheSameBytesThroughANewFile)
{
    MakeSetFile();
    const std::string before = ReadBytes(SetFile());
    const struct stat statBefore = StatOf(SetFile());
    // The file stays open under its old name while OK writes: a rename leaves it on the old inode.
    const int held = ::open(SetFile().fn_str(), O_RDONLY);
    // The open descriptor also keeps the old inode in use. If it were freed, the file system could
    // give the same number to the new file and the inode comparison below would fail by chance.
    ASSERT_GE(held, 0);
    EXPECT_TRUE(RunCaptureControl([](lxCaptDialog& d) { Press(d.FindWindow(wxID_OK)); }));
    ::close(held);
    EXPECT_EQ(ReadBytes(SetFile()), before);
    // Equal bytes under a different inode show that OK writes even when nothing was edited, and
    // that it replaces the file instead of overwriting it in place.
    EXPECT_NE(StatOf(SetFile()).st_ino, statBefore.st_ino);
    EXPECT_TRUE(Messages().empty());
    LXKeepTestFile(SetFile(), "capture-sets-ok.bin");
}

// A preset with every field set, values the pages cannot show among them and bytes after the
// texts' ends, comes back byte for byte after OK.
TEST_F(CaptureDialogTest, AFullPresetRoundTripsByteForByte)
{
    // The preset built below has to name a sharpen set that really exists, so the name is taken
    // from the list in the settings folder. The count is checked before Item(0) is used.
    LXSharpenSetList sharpen(wxGetApp().m_setsEnv.folder);
    ASSERT_TRUE(sharpen.Load());
    ASSERT_GT(sharpen.Count(), 0);
    const wxString sharpenName = LXLoadNarrow(sharpen.Item(0)->name);
    EditSetFile([&](std::vector<LXcaptureSet>& sets) {
        LXcapturePreset& p = sets[0].preset[0];
        // Clearing every mark before setting one makes set 0 the set the dialog opens on, and
        // preset 0 of that set is the one filled here.
        for (LXcaptureSet& s : sets)
            s.active = 0;
        sets[0].active = 1;
        // The pattern reaches every byte of the preset, including those no line below assigns. A
        // byte that OK clears or fills with a default then differs from 0x5a and is found.
        std::memset(static_cast<void*>(&p), 0x5a, sizeof p);
        // The literal is seven characters plus its terminator, which fills the eight-byte field.
        // The text ends at byte 4, and the two letters after it are lost if OK stores the name
        // again as a plain string.
        std::memcpy(p.name, "Full\0zz", 8);
        p.mode = 0;
        p.iso = 800;  // not in the list
        p.binningX = 2;  // no camera: not in the list
        p.binningY = 3;
        // Texts end within their fields (a field without its end is a damaged file), with bytes
        // after the end.
        std::memcpy(p.developer.name, "Full look\0zz", 12);
        std::memcpy(p.developer.toneCode, "2510\0zz", 7);
        std::memcpy(p.outputCmy, "\0zz", 3);
        std::memcpy(p.developer.colorCode, "Sw\0q", 4);
        p.developer.density = 2.55;  // shown as a neighbouring step
        p.developer.push = 1.4;
        p.developer.gamma = 2.2;
        p.developer.toneSource = 2;
        std::memcpy(p.developer.toneCurveName, "2510\0garbagegarb", 16);
        // The groups become 1.0, 1.3, 1.6, 1.9, 2.2 and 0.9, 1.0, 1.1, 1.2, 1.3. The middle
        // entries are then replaced by 2.55 and 1.4, which has to happen after this loop or it
        // would overwrite them.
        for (int i = 0; i < 5; ++i) {
            p.developer.densityGroup[i] = 1.0 + 0.3 * i;
            p.developer.pushGroup[i] = 0.9 + 0.1 * i;
        }
        // The capture bar makes the normal steps the preset's own when it applies the preset.
        p.developer.densityGroup[2] = p.developer.density;
        p.developer.pushGroup[2] = p.developer.push;
        LXStoreNarrow(p.developer.inputRgb, "Missing Camera.icc");
        LXStoreNarrow(p.developer.inputGrey, "Gray Gamma 22.icc");
        p.noAutoBrighten = 1;
        p.adjustBrightness = 1;
        p.setInterpolation = 2;  // neither on nor off
        p.setDarkness = 1;
        p.setSaturation = 0;
        p.setWavelet = 1;
        p.median3x3 = 1;
        std::memcpy(p.autoCode, "AU\0x", 4);
        p.brightness = 1.234;
        p.interpolation = 3;
        // 40000 lies above the signed 16-bit limit of 32767 and 65535 is the highest unsigned
        // value, so these two fields also show that the numbers are not handled as signed on the
        // way through.
        p.darkness = 40000;
        p.saturation = 65535;
        p.wavelet = 300;
        p.medianPasses = 0;  // kept while the median box is not touched
        p.developerType = 7;
        LXStoreNarrow(p.range, "No such range set");
        p.useAssignedCrop = 1;
        p.change = 1;
        p.resolution = 11.81;
        p.units = 2;
        LXStoreNarrow(p.sharpenName, sharpenName);
        p.sharpenBlur = 200;
        LXStoreNarrow(p.outputRgb, "sRGB Color Space Profile.icm");
        LXStoreNarrow(p.outputGry, "Not Here.icc");
        p.render = 9;
        LXStoreNarrow(p.toneFile, "curve.amp");
    });
    const std::string before = ReadBytes(SetFile());
    wxString resolutionShown;
    EXPECT_TRUE(RunCaptureControl([&](lxCaptDialog& d) {
        lxCaptTabs::Page& page = d.Tabs()->GetPage(0);
        resolutionShown = page.resolution->GetValue();
        // None of these stored values has an entry in its list, so the controls show no selection.
        // OK must take that as "not touched" and not store wxNOT_FOUND, which is -1, or a first
        // entry in its place.
        EXPECT_EQ(page.iso->GetSelection(), wxNOT_FOUND);
        EXPECT_EQ(page.binning->GetSelection(), wxNOT_FOUND);
        EXPECT_EQ(page.type->GetSelection(), wxNOT_FOUND);
        EXPECT_EQ(page.picture->GetSelection(), wxNOT_FOUND);
        EXPECT_EQ(page.rendering->GetSelection(), wxNOT_FOUND);
        Press(d.FindWindow(wxID_OK));
    }));
    // The page shows 11.8 while the file holds 11.81. Reading the text back on OK would store
    // 11.8, so the byte comparison passes only if an untouched field keeps its stored value.
    EXPECT_EQ(resolutionShown, "11.8");
    const std::string after = ReadBytes(SetFile());
    ASSERT_EQ(after.size(), before.size());
    // The comparison covers the whole file, so a change in another preset or set fails as well. It
    // stops at the first difference, since one shifted field could otherwise report hundreds of
    // bytes.
    for (std::size_t i = 0; i < after.size(); ++i)
        if (after[i] != before[i]) {
            ADD_FAILURE() << "byte " << (i - kPresetAt) << " of preset 0 changed";
            break;
        }
}

TEST_F(CaptureDialogTest, AResolutionFollowsTheUnitAndIsStoredByOk)
{
    EditSetFile([](std::vector<LXcaptureSet>& sets) {
        for (LXcaptureSet& s : sets)
            s.active = 0;
        sets[0].active = 1;
        sets[0].preset[0].resolution = 300.0;
        sets[0].preset[0].units = 0;
    });
    std::vector<wxString> shown;
    double inCopy = 0;
    EXPECT_TRUE(RunCaptureControl([&](lxCaptDialog& d) {
        lxCaptTabs::Page& page = d.Tabs()->GetPage(0);
        shown.push_back(page.resolution->GetValue());
        // Each unit choice converts the number on the page: 300 / 2.54 gives 118.11 and 300 / 25.4
        // gives 11.81.
        Choose(page.units, 1);
        shown.push_back(page.resolution->GetValue());
        Choose(page.units, 2);
        shown.push_back(page.resolution->GetValue());
        // Read before OK is pressed. The converted number exists only on the page at this point,
        // so the dialog's copy must still hold 300.0.
        inCopy = d.Sets()->Item(0)->preset[0].resolution;
        Press(d.FindWindow(wxID_OK));
    }));
    EXPECT_EQ(shown, (std::vector<wxString>{"300.0", "118.11", "11.81"}));
    EXPECT_EQ(inCopy, 300.0);
    // A copy: the sets read back are a temporary, gone at the end of this statement.
    const LXcapturePreset stored = StoredSets()[0].preset[0];
    // What is stored is the two-decimal number the page showed, 11.81, and not the exact quotient
    // 11.811 and so on.
    EXPECT_DOUBLE_EQ(LXField(stored.resolution), 11.81);
    EXPECT_EQ(LXField(stored.units), 2);
}

// What one change on page 1 stores: the field it edits and nothing else of the preset.
TEST_F(CaptureDialogTest, OkStoresWhatWasChangedLimitedAndAsTheDeveloperReadsIt)
{
    // A sharpen set whose parameters do not fit a byte.
    {
        // The extra set must be on disk before the cases run, because one of them picks "Heavy" by
        // name from the page's sharpen list.
        LXSharpenSetList sharpen(wxGetApp().m_setsEnv.folder);
        ASSERT_TRUE(sharpen.Load());
        LXsharpenSet big = *sharpen.Item(0);
        LXStoreNarrow(big.name, "Heavy");
        // 400 is above a byte and must be stored as 255, and -3 is below it and must become 0. 255
        // and 7 fit and must pass unchanged.
        big.blur = 400;
        big.sharp = -3;
        big.gain = 255;
        big.kernel = 7;
        sharpen.Append(big);
        ASSERT_TRUE(sharpen.Write());
    }
    struct Case {
        const char* name;
        std::function<void(std::vector<LXcaptureSet>&)> prepare;
        std::function<void(lxCaptTabs::Page&)> act;
        std::function<void(const LXcapturePreset&)> check;
        // Offsets are half-open: {10, 12} lets bytes 10 and 11 differ. An empty list means that
        // the whole preset must come back as it was.
        std::vector<std::pair<std::size_t, std::size_t>> changed;  // byte ranges of the preset allowed to change
    };
    // The explicit return type matters. Without it the lambda would return a copy, and the cases
    // would edit that copy instead of the set about to be written. Calling it twice in one case
    // does no harm, since it marks the same set again.
    const auto preset0 = [](std::vector<LXcaptureSet>& s) -> LXcapturePreset& {
        for (LXcaptureSet& set : s)
            set.active = 0;
        s[0].active = 1;
        return s[0].preset[0];
    };
    // Start values keep a wrong result visible. Darkness starts at 10 and 70000 must give 65535,
    // where wrapping to 16 bits would give 4464; -5 must give 0 and not 65531. The push case works
    // on pushes[0], which edits pushGroup[1], and "+0.5" is stored as 1.5 in the eight bytes from
    // 158.
    const Case cases[] = {
        {"a new name", [&](auto& s) { preset0(s); },
         [](lxCaptTabs::Page& p) { Type(p.name, "Abc"); },
         [](const LXcapturePreset& p) { EXPECT_STREQ(p.name, "Abc"); }, {{0, 8}}},
        {"an ISO from the list", [&](auto& s) { preset0(s).iso = 800; },
         [](lxCaptTabs::Page& p) { ChooseText(p.iso, "400"); },
         [](const LXcapturePreset& p) { EXPECT_EQ(LXField(p.iso), 400); }, {{10, 12}}},
        {"darkness 70000 is limited, not wrapped", [&](auto& s) { preset0(s).darkness = 10; },
         [](lxCaptTabs::Page& p) { Type(p.darkness, "70000"); },
         [](const LXcapturePreset& p) { EXPECT_EQ(LXField(p.darkness), 65535); }, {{291, 293}}},
        {"saturation below zero is limited", [&](auto& s) { preset0(s).saturation = 10; },
         [](lxCaptTabs::Page& p) { Type(p.saturation, "-5"); },
         [](const LXcapturePreset& p) { EXPECT_EQ(LXField(p.saturation), 0); }, {{293, 295}}},
        {"threshold letters keep the stored value", [&](auto& s) { preset0(s).wavelet = 77; },
         [](lxCaptTabs::Page& p) { Type(p.threshold, "abc"); },
         [](const LXcapturePreset& p) { EXPECT_EQ(LXField(p.wavelet), 77); }, {}},
        {"sharpen parameters are limited to a byte", [&](auto& s) { LXStoreNarrow(preset0(s).sharpenName, "None"); },
         [](lxCaptTabs::Page& p) { ChooseText(p.sharpen, "Heavy"); },
         [](const LXcapturePreset& p) {
             EXPECT_STREQ(p.sharpenName, "Heavy");
             EXPECT_EQ(LXField(p.sharpenBlur), 255);
             EXPECT_EQ(LXField(p.sharpenAmount), 0);
             EXPECT_EQ(LXField(p.sharpenGain), 255);
             EXPECT_EQ(LXField(p.sharpenKernel), 7);
         },
         {{356, 392}}},
        {"auto brighten ticked clears the developer's no-brighten byte",
         [&](auto& s) { preset0(s).noAutoBrighten = 1; },
         [](lxCaptTabs::Page& p) { Tick(p.brightenBox, true); },
         [](const LXcapturePreset& p) { EXPECT_EQ(LXField(p.noAutoBrighten), 0); }, {{262, 263}}},
        {"the median filter ticked gets one pass",
         [&](auto& s) {
             preset0(s).median3x3 = 0;
             // With no stored pass count, ticking the box has to write two separate bytes, the
             // filter flag at 270 and the count at 298, which is why this case allows two ranges.
             preset0(s).medianPasses = 0;
         },
         [](lxCaptTabs::Page& p) { Tick(p.medianBox, true); },
         [](const LXcapturePreset& p) {
             EXPECT_EQ(LXField(p.median3x3), 1);
             EXPECT_EQ(LXField(p.medianPasses), 1);
         },
         {{270, 271}, {298, 299}}},
        {"a stored pass count stays when the filter is ticked",
         [&](auto& s) {
             preset0(s).median3x3 = 0;
             // A count that is already set must survive the tick, so only the flag byte at 270 may
             // change here.
             preset0(s).medianPasses = 3;
         },
         [](lxCaptTabs::Page& p) { Tick(p.medianBox, true); },
         [](const LXcapturePreset& p) { EXPECT_EQ(LXField(p.medianPasses), 3); }, {{270, 271}}},
        {"a push selector stores its step plus one", [&](auto& s) { preset0(s).developer.pushGroup[1] = 1.0; },
         [](lxCaptTabs::Page& p) { ChooseText(p.pushes[0], "+0.5"); },
         [](const LXcapturePreset& p) { EXPECT_DOUBLE_EQ(LXField(p.developer.pushGroup[1]), 1.5); }, {{158, 166}}},
        {"the Auto box writes the tag", [&](auto& s) { std::memcpy(preset0(s).autoCode, " \0\0\0", 4); },
         [](lxCaptTabs::Page& p) { Tick(p.autoBox, true); },
         [](const LXcapturePreset& p) { EXPECT_EQ(std::memcmp(p.autoCode, "AU\0\0", 4), 0); }, {{278, 282}}},
        {"a type code of 2 never stores -1 as the factory word",
         [&](auto& s) {
             // The page is not touched in this case; OK alone is on trial. The stored 5 has to
             // survive although toneSource is 2.
             preset0(s).developer.toneSource = 2;
             preset0(s).developerType = 5;
         },
         [](lxCaptTabs::Page&) {}, [](const LXcapturePreset& p) { EXPECT_EQ(LXField(p.developerType), 5); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditSetFile(c.prepare);
        // Read back from the file after prepare has written it, so both sides of the comparison
        // come through the same reader.
        const LXcapturePreset before = StoredSets()[0].preset[0];
        EXPECT_TRUE(RunCaptureControl([&](lxCaptDialog& d) {
            c.act(d.Tabs()->GetPage(0));
            Press(d.FindWindow(wxID_OK));
        }));
        const LXcapturePreset after = StoredSets()[0].preset[0];
        c.check(after);
        const auto* a = reinterpret_cast<const std::uint8_t*>(&before);
        const auto* b = reinterpret_cast<const std::uint8_t*>(&after);
        // The case's own check looks at the expected field only. This loop catches a stray write
        // to any other byte of the preset.
        for (std::size_t i = 0; i < sizeof before; ++i) {
            bool allowed = false;
            for (const auto& [from, to] : c.changed)
                allowed = allowed || (i >= from && i < to);
            if (!allowed && a[i] != b[i]) {
                ADD_FAILURE() << "byte " << i << " changed";
                break;
            }
        }
    }
}

// The option bytes as an outside reader sees them in the file.
TEST_F(CaptureDialogTest, TheOptionBytesInTheFile)
{
    LX_REQUIRE_TOOL("xxd");
    EditSetFile([](std::vector<LXcaptureSet>& s) {
        for (LXcaptureSet& set : s)
            set.active = 0;
        s[0].active = 1;
        // The byte has the opposite sense of the check box: 0 shows as ticked, so unticking the
        // box below must store 1.
        s[0].preset[0].noAutoBrighten = 0;
        s[0].preset[0].median3x3 = 0;
        s[0].preset[0].medianPasses = 0;
    });
    EXPECT_TRUE(RunCaptureControl([](lxCaptDialog& d) {
        lxCaptTabs::Page& p = d.Tabs()->GetPage(0);
        Tick(p.brightenBox, false);
        Tick(p.medianBox, true);
        Press(d.FindWindow(wxID_OK));
    }));
    // The three offsets are noAutoBrighten, median3x3 and medianPasses, the same positions the
    // cases of the previous test allow to change. The count of 1 comes from ticking the filter
    // while no passes were stored.
    EXPECT_EQ(XxdByte(SetFile(), 0, 262), "01");
    EXPECT_EQ(XxdByte(SetFile(), 0, 270), "01");
    EXPECT_EQ(XxdByte(SetFile(), 0, 298), "01");
}

TEST_F(CaptureDialogTest, OneSetIsActiveTheFirstMarkedIsShown)
{
    EditSetFile([](std::vector<LXcaptureSet>& s) {
        for (LXcaptureSet& set : s)
            set.active = 0;
        // Two marks are set on purpose. The dialog must settle on the lower index, 1, and ignore
        // the mark on 3.
        s[1].active = 1;
        s[3].active = 1;
    });
    int shown = -1;
    EXPECT_TRUE(RunCaptureControl([&](lxCaptDialog& d) {
        shown = d.CurrentSet();
        EXPECT_EQ(d.SetChoice()->GetSelection(), 1);
        Choose(d.SetChoice(), 4);
        Press(d.FindWindow(wxID_OK));
    }));
    EXPECT_EQ(shown, 1);
    const std::vector<LXcaptureSet> sets = StoredSets();
    // Set 3 was never shown, yet its mark must go too: OK leaves the chosen set as the single
    // active one, whatever the file held before.
    for (std::size_t i = 0; i < sets.size(); ++i)
        EXPECT_EQ(LXField(sets[i].active), i == 4 ? 1 : 0) << i;
}

TEST_F(CaptureDialogTest, AFailedWriteKeepsTheDialogOpenAndTheFileWhole)
{
    MakeSetFile();
    const std::string before = ReadBytes(SetFile());
    const wxString moved = SetFile() + ".kept";
    bool stillOpen = false;
    EXPECT_TRUE(RunCaptureControl([&](lxCaptDialog& d) {
        Type(d.Tabs()->GetPage(0).name, "New");
        // A folder where the file was: the new file cannot be renamed over it.
        ASSERT_EQ(std::rename(SetFile().fn_str(), moved.fn_str()), 0);
        ASSERT_TRUE(wxFileName::Mkdir(SetFile()));
        // The file inside keeps the folder from being empty, so a plain directory removal would
        // fail on it, and its content can be checked afterwards to show that the folder was left
        // alone.
        WriteBytes(SetFile() + "/inside", "x");
        Press(d.FindWindow(wxID_OK));
        // Asked straight after OK, because the failed write must not end the dialog. Cancel is
        // then needed to close it, or the modal loop would go on running.
        stillOpen = d.IsModal();
        Press(d.FindWindow(wxID_CANCEL));
    }));
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "Capture Data Error: Error on writing file");
    EXPECT_TRUE(wxDirExists(SetFile()));
    EXPECT_EQ(ReadBytes(SetFile() + "/inside"), "x");
    // The original was only renamed, so equal bytes here show that the failed attempt did not
    // write into the old file either.
    EXPECT_EQ(ReadBytes(moved), before);
    EXPECT_EQ(m_requeues, 0);
    EXPECT_FALSE(wxFileExists(wxGetApp().PrefsFilePath())) << "the opener saves nothing";
}

TEST_F(CaptureDialogTest, ADeveloperChoiceDropsOnlyItsOwnPagesEdits)
{
    MakeSetFile();
    wxString names[2];
    wxString developerInCopy, chosen;
    EXPECT_TRUE(RunCaptureControl([&](lxCaptDialog& d) {
        lxCaptTabs::Page& one = d.Tabs()->GetPage(0);
        lxCaptTabs::Page& two = d.Tabs()->GetPage(1);
        const wxString stored = one.name->GetValue();
        Type(one.name, "Edit1");
        Type(two.name, "Edit2");
        // Takes entry 3, or 4 when 3 is already selected, so that the choice always changes the
        // developer.
        const int other = one.developer->GetSelection() == 3 ? 4 : 3;
        chosen = one.developer->GetString(other);
        Choose(one.developer, other);
        // Choosing a developer loads page one again from the dialog's copy, which brings the
        // stored name back over "Edit1". The pending "Edit2" on the other page has to stay.
        names[0] = one.name->GetValue();
        names[1] = two.name->GetValue();
        EXPECT_EQ(names[0], stored);
        // The new developer name is already in the copy before OK, unlike typed text, which waits
        // on the page.
        developerInCopy = LXLoadNarrow(d.Sets()->Item(static_cast<std::int16_t>(d.CurrentSet()))->preset[0].developer.name);
        Press(d.FindWindow(wxID_CANCEL));
    }));
    EXPECT_EQ(names[1], "Edit2");
    EXPECT_EQ(developerInCopy, chosen);
}

TEST_F(CaptureDialogTest, AnEmptyGreyWorkingSpaceTakesTheOutputProfile)
{
    EditSetFile([](std::vector<LXcaptureSet>& s) {
        for (LXcaptureSet& set : s)
            set.active = 0;
        s[0].active = 1;
        s[0].preset[2].mode = 1;
        // Zeroing the whole field makes the name empty, and with mode 1 on the same preset this is
        // the case in which the dialog fills in a name itself.
        std::memset(s[0].preset[2].outputGry, 0, sizeof s[0].preset[2].outputGry);
    });
    const std::string before = ReadBytes(SetFile());
    // The main window's bar set the output names from its preset.
    wxGetApp().m_developNames[kLXOutputGrey] = "Gray Gamma 22.icc";
    wxString inCopy, selected;
    EXPECT_TRUE(RunCaptureControl([&](lxCaptDialog& d) {
        // Nothing has been pressed yet, so the name was filled in while the dialog opened, and in
        // its copy only.
        inCopy = LXLoadNarrow(d.Sets()->Item(0)->preset[2].outputGry);
        selected = d.Tabs()->GetPage(2).working->GetStringSelection();
        Press(d.FindWindow(wxID_CANCEL));
    }));
    EXPECT_EQ(inCopy, "Gray Gamma 22.icc");
    EXPECT_EQ(selected, "Gray Gamma 22.icc");
    EXPECT_EQ(ReadBytes(SetFile()), before) << "Cancel drops it";
    // The cancelled run left the field empty on disk, so this second opening fills it again, and
    // OK alone is enough to store it.
    EXPECT_TRUE(RunCaptureControl([](lxCaptDialog& d) { Press(d.FindWindow(wxID_OK)); }));
    EXPECT_STREQ(StoredSets()[0].preset[2].outputGry, "Gray Gamma 22.icc");
}

// On the simulated camera back: OK re-queues the capture once when the active preset's ISO
// changed, and not at all when nothing changed.
TEST_F(CaptureDialogTest, AChangedIsoRequeuesTheCaptureOnce)
{
    // The simulated back has to be attached before the camera is opened, and the parameters are
    // fetched only after the opening has succeeded.
    ASSERT_EQ(LXZpSimAttach("R746", "SN1"), 0);
    ASSERT_EQ(zpOpenCamera(), 0);
    PMTRS_STX* params = zpCurrentParams();
    ASSERT_NE(params, nullptr);
    EditSetFile([](std::vector<LXcaptureSet>& s) {
        for (LXcaptureSet& set : s)
            set.active = 0;
        s[0].active = 1;
        s[0].activePreset = 0;
        s[0].preset[0].iso = 100;
        s[0].preset[0].binningX = s[0].preset[0].binningY = 1;
    });
    // The camera's current values are made equal to the preset's ISO 100 and binning 1. Otherwise
    // OK could see a difference, and re-queue, in the case where the user changed nothing.
    params->siCameraIso = 100;
    params->siCameraHbin = 1;
    struct Case {
        const char* name;
        const char* iso;
        // The order of the cases matters: the file is prepared once, and the second case stores
        // ISO 200 in it, so the unchanged case has to come first.
        int requeues;
    } cases[] = {{"unchanged", nullptr, 0}, {"ISO 200", "200", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter belongs to the fixture and would carry over from one case to the next, so it
        // is cleared before each run.
        m_requeues = 0;
        EXPECT_TRUE(RunCaptureControl([&](lxCaptDialog& d) {
            if (c.iso != nullptr)
                ChooseText(d.Tabs()->GetPage(0).iso, c.iso);
            Press(d.FindWindow(wxID_OK));
        }));
        EXPECT_EQ(m_requeues, c.requeues);
    }
    // Closes the camera and resets the simulator so that the attached back does not stay behind
    // for later tests in the same process, such as those that count on having no camera.
    zpCloseFirewire();
    LXZpSimReset();
}
