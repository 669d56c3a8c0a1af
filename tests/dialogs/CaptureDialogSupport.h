#pragma once
// Running "Capture Control" as the main window opens it: the command is posted to a real main
// window, and the test acts inside the dialog's modal loop once it is shown. The capture-set
// file and the other set files live in the test's own folder; the colour folder holds profiles
// that LittleCMS makes.

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <lcms2.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/textctrl.h>

#include "common/LXControlInput.h"
#include "engine/capture/LXCaptureSession.h"
#include "ui/dialogs/lxCaptDialog.h"
#include "ui/dialogs/lxCaptTabs.h"
#include "frame/FrameTestSupport.h"
#include "settings/DialogTestSupport.h"
#include "engine/settings/LXCaptureSet.h"
#include "engine/settings/LXSetTable.h"

inline std::string ReadBytes(const wxString& path)
{
    std::ifstream f(path.fn_str(), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void WriteBytes(const wxString& path, const std::string& bytes)
{
    std::ofstream f(path.fn_str(), std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Saves a LittleCMS profile under a name in a folder.
inline void SaveProfile(cmsHPROFILE profile, const wxString& folder, const wxString& name)
{
    ASSERT_NE(profile, nullptr);
    ASSERT_TRUE(cmsSaveProfileToFile(profile, (folder + "/" + name).utf8_str()));
    cmsCloseProfile(profile);
}

inline cmsHPROFILE MakeGreyProfile()
{
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsHPROFILE p = cmsCreateGrayProfile(cmsD50_xyY(), gamma);
    cmsFreeToneCurve(gamma);
    return p;
}

class CaptureDialogTest : public LXFrameTest {
protected:
    void SetUp() override
    {
        LXFrameTest::SetUp();
        LXApp& app = wxGetApp();
        m_saved.sets = app.m_setsEnv.folder;
        m_saved.color = app.m_colorFolder;
        m_saved.outputRgb = app.m_developNames[kLXOutputRgb];
        m_saved.outputGrey = app.m_developNames[kLXOutputGrey];
        m_saved.tone = app.m_toneFolder;
        app.m_setsEnv.folder = m_programFolder + "/sets";
        wxFileName::Mkdir(app.m_setsEnv.folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        app.m_colorFolder = m_home + "/.local/share/icc/";
        wxFileName::Mkdir(app.m_colorFolder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        SaveProfile(cmsCreate_sRGBProfile(), app.m_colorFolder, "sRGB Color Space Profile.icm");
        SaveProfile(MakeGreyProfile(), app.m_colorFolder, "Gray Gamma 22.icc");
        app.m_developNames[kLXOutputRgb] = "sRGB Color Space Profile.icm";
        app.m_developNames[kLXOutputGrey] = "Gray Gamma 22.icc";
        app.m_toneFolder = m_home + "/tones/";
        LXSession().runState.tripleShot = 0;
        app.m_useNShotTable = 0;
        wxString err;
        app.LoadBitmaps(err);
        MakeFrame(true);
        m_frame->Bind(wxEVT_MENU, [this](wxCommandEvent&) { ++m_requeues; }, 10188);
        m_dialogs.Install();
    }

    void TearDown() override
    {
        m_dialogs.Uninstall();
        LXApp& app = wxGetApp();
        app.m_setsEnv.folder = m_saved.sets;
        app.m_colorFolder = m_saved.color;
        app.m_developNames[kLXOutputRgb] = m_saved.outputRgb;
        app.m_developNames[kLXOutputGrey] = m_saved.outputGrey;
        app.m_toneFolder = m_saved.tone;
        LXFrameTest::TearDown();
    }

    wxString SetFile() const { return LXSetFilePath(wxGetApp().m_setsEnv.folder, kLXFileCapture); }

    // The built-in sets, written as the program writes them.
    void MakeSetFile()
    {
        LXCaptureSetList sets(wxGetApp().m_setsEnv.folder, wxGetApp().CaptureProfiles());
        ASSERT_TRUE(sets.Load());
    }

    // Changes the stored sets with edit and writes them back.
    void EditSetFile(const std::function<void(std::vector<LXcaptureSet>&)>& edit)
    {
        if (!wxFileExists(SetFile()))
            MakeSetFile();
        std::string bytes = ReadBytes(SetFile());
        ASSERT_EQ(bytes.size() % sizeof(LXcaptureSet), 0u);
        std::vector<LXcaptureSet> sets(bytes.size() / sizeof(LXcaptureSet));
        std::memcpy(static_cast<void*>(sets.data()), bytes.data(), bytes.size());
        edit(sets);
        bytes.assign(reinterpret_cast<const char*>(sets.data()), sets.size() * sizeof(LXcaptureSet));
        WriteBytes(SetFile(), bytes);
    }

    std::vector<LXcaptureSet> StoredSets() const
    {
        const std::string bytes = ReadBytes(SetFile());
        std::vector<LXcaptureSet> sets(bytes.size() / sizeof(LXcaptureSet));
        std::memcpy(static_cast<void*>(sets.data()), bytes.data(), sets.size() * sizeof(LXcaptureSet));
        return sets;
    }

    // Posts the command and runs act inside the dialog's modal loop. Returns whether the dialog
    // was shown; a dialog still open after act is ended as cancelled.
    bool RunCaptureControl(const std::function<void(lxCaptDialog&)>& act, int command = 10165)
    {
        bool shown = false;
        int attempts = 0;
        std::function<void()> step;
        step = [&] {
            lxCaptDialog* dialog = nullptr;
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* d = dynamic_cast<lxCaptDialog*>(w); d != nullptr && d->IsModal())
                    dialog = d;
            if (dialog == nullptr) {
                // The command runs right after the first look; a dialog not there a few rounds
                // later is not coming.
                if (++attempts < 20)
                    wxTheApp->CallAfter([&] { step(); });
                return;
            }
            shown = true;
            act(*dialog);
            if (dialog->IsModal())
                dialog->EndModal(wxID_CANCEL);
        };
        wxTheApp->CallAfter([&] { step(); });
        PostMenu(command);
        Drain();
        return shown;
    }

    std::vector<wxString> Messages() const
    {
        std::vector<wxString> out;
        for (const LXDialogRequest& r : m_dialogs.Requests())
            if (r.kind == LXDialogKind::Message)
                out.push_back(r.caption + ": " + r.text);
        return out;
    }

    int m_requeues = 0;

private:
    struct {
        wxString sets, color, outputRgb, outputGrey, tone;
    } m_saved;
};

inline void ChooseText(wxChoice* choice, const wxString& text)
{
    const int at = choice->FindString(text, true);
    ASSERT_NE(at, wxNOT_FOUND) << text;
    Choose(choice, at);
}

inline struct stat StatOf(const wxString& path)
{
    struct stat st {};
    ::stat(path.fn_str(), &st);
    return st;
}
