#pragma once
// The N-shot table editor in tests: the application object as start-up leaves it (names,
// colours, bitmaps, f-numbers), the set files in the test's own folder, simulated light panels
// on simulated USB-SPI bridges, and the editor run modally and driven from inside its loop.

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <wx/dir.h>
#include <wx/filename.h>

#include "engine/app/LXApp.h"
#include "common/LXTestSupport.h"
#include "ui/nshot/lxStudioDialog.h"
#include "engine/devices/MCP2210v1.h"
#include "ground/platform/LXMcp2210.h"
#include "ground/platform/LXMcp2210Sim.h"
#include "ground/platform/LXNarrowText.h"
#include "settings/DialogTestSupport.h"
#include "engine/settings/LXSetTable.h"

class StudioTest : public LXTempDirTest {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        LXApp& app = wxGetApp();
        LXAppPrefs::FillFixedDefaults(app, app);
        wxString err;
        app.SetupNames(err);
        app.LoadBitmaps(err);
        app.m_baseFolder = m_programFolder + "/";
        app.m_detectDevices = 1;
        app.spiBitRate = 3000000;
        app.m_tolmLog = 0;
        app.m_viewingLightOn = 0;
        app.m_selectedPanel = 0;
        app.m_edition = 1;
        app.ResetDeviceTables(err);
        app.InitShutterTables(err);
        m_savedSetsFolder = app.m_setsEnv.folder;
        m_sets = m_programFolder + "/sets";
        ASSERT_TRUE(wxFileName::Mkdir(m_sets, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        app.m_setsEnv.folder = m_sets;
        // The built-in tables and entries, written to the test's set files.
        app.LoadNShotTables();
        app.LoadNLightSets();
        ASSERT_TRUE(wxFileExists(NShotFile()));
        ASSERT_TRUE(wxFileExists(NLightFile()));
        m_sim = std::make_shared<LXMcp2210Sim>();
        m_savedLibrary = LXInstallMcp2210(m_sim);
    }

    void TearDown() override
    {
        LXApp& app = wxGetApp();
        delete app.m_spiBridge;
        app.m_spiBridge = nullptr;
        wxString err;
        app.ResetDeviceTables(err);
        app.m_viewingLightOn = 0;
        app.m_selectedPanel = 0;
        app.m_edition = 1;
        app.m_wheelCount = 0;
        LXInstallMcp2210(m_savedLibrary);
        app.m_setsEnv.folder = m_savedSetsFolder;
        LXAppPrefs::FillFixedDefaults(app, app);
        LXTempDirTest::TearDown();
    }

    // Attaches n simulated light panels ("Vantik A.........1" ...), as the bridge scan finds
    // them, and forgets what the scan sent.
    void AttachPanels(int n)
    {
        for (int p = 0; p < n; ++p)
            m_sim->AddBridge(std::u16string(u"Vantik ") + char16_t(u'A' + p) + u".........1", u"Maker");
        wxString err;
        if (n > 0) {
            ASSERT_EQ(wxGetApp().ScanSpiDevices(err), 0);
        }
        ASSERT_EQ(wxGetApp().m_panelCount, n);
        m_sim->ClearTranscripts();
    }

    // Everything the simulated bridges were sent since the last clear.
    std::string Sent() const
    {
        std::string all;
        for (int b = 0; b < m_sim->BridgeCount(); ++b)
            all += m_sim->Bridge(b)->TranscriptText();
        return all;
    }

    wxString NShotFile() const { return LXSetFilePath(m_sets, kLXFileNShot); }
    wxString NLightFile() const { return LXSetFilePath(m_sets, kLXFileNLight); }

    static std::vector<std::uint8_t> Bytes(const wxString& path)
    {
        std::ifstream in(path.fn_str(), std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    static ino_t Inode(const wxString& path)
    {
        struct stat st {};
        return ::stat(path.fn_str(), &st) == 0 ? st.st_ino : 0;
    }
    // Files in the set folder other than the two set files (temporary leftovers).
    int StrayFiles() const
    {
        wxArrayString files;
        wxDir::GetAllFiles(m_sets, &files);
        int n = 0;
        for (const wxString& f : files)
            if (f != NShotFile() && f != NLightFile())
                ++n;
        return n;
    }

    // Builds and initialises an editor; the caller runs it.
    std::unique_ptr<lxStudioDialog, void (*)(lxStudioDialog*)> Open()
    {
        auto* d = new lxStudioDialog(nullptr);
        EXPECT_TRUE(d->Init());
        return {d, [](lxStudioDialog* p) { p->Destroy(); }};
    }

    // The message boxes shown, as "caption|text".
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> out;
        for (const LXDialogRequest& r : m_dialogs.Requests())
            if (r.kind == LXDialogKind::Message)
                out.push_back((r.caption + "|" + r.text).utf8_string());
        return out;
    }

    static std::vector<int> Flagged(const NShotTable* tables)
    {
        std::vector<int> out;
        for (int i = 0; i < kNShotTableCount; ++i)
            if (tables[i].isCurrent != 0)
                out.push_back(i);
        return out;
    }
    static std::vector<int> Flagged(const NLightSet* sets)
    {
        std::vector<int> out;
        for (int i = 0; i < kNLightSetCount; ++i)
            if (sets[i].isCurrent != 0)
                out.push_back(i);
        return out;
    }

    wxString m_sets;
    wxString m_savedSetsFolder;
    std::shared_ptr<LXMcp2210Sim> m_sim;
    std::shared_ptr<LXMcp2210Library> m_savedLibrary;
};
