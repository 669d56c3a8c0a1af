#pragma once
// The N-shot editor's files, entries and lights in tests: the approval dialogs answered as they
// open (without a window waiting for a person), the text folder in the test's own folder, and
// the choosers answered through the dialog sink.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <wx/listbox.h>
#include <wx/modalhook.h>
#include <wx/stattext.h>

#include "StudioTestSupport.h"
#include "ui/settings/lxCheckDialog.h"

// Answers every approval dialog (lxCheckDialog) as it is about to be shown, and records what it
// showed. Other dialogs are shown as usual.
class ApprovalAnswers : public wxModalDialogHook {
public:
    struct Shown {
        wxString title;
        wxString heading;
        wxString checkText;
        wxArrayString lines;
    };

    ApprovalAnswers() { Register(); }
    ~ApprovalAnswers() override { Unregister(); }

    // Answers in turn (wxID_OK or wxID_CANCEL); OK once they have run out.
    std::deque<int> answers;
    // The check box's state given with OK.
    bool tick = false;
    // When set, runs on the dialog instead (it is then shown, and the function ends it).
    std::function<void(lxCheckDialog&)> drive;
    std::vector<Shown> shown;

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* check = dynamic_cast<lxCheckDialog*>(dialog);
        if (check == nullptr)
            return wxID_NONE;
        shown.push_back({check->GetTitle(), check->m_heading ? check->m_heading->GetLabel() : wxString(),
                         check->m_checkText, check->m_listBox ? check->m_listBox->GetStrings() : wxArrayString()});
        if (drive) {
            wxTheApp->CallAfter([this, check] { drive(*check); });
            return wxID_NONE;
        }
        int answer = wxID_OK;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        check->m_checkState = answer == wxID_OK && tick;
        return answer;
    }
    void Exit(wxDialog*) override {}
};

class NLightTest : public StudioTest {
protected:
    void SetUp() override
    {
        StudioTest::SetUp();
        LXApp& app = wxGetApp();
        m_savedTextFolder = app.m_textFolder;
        app.m_textFolder = m_programFolder + "/ZP Text Files/";
        for (const wxString& k : app.m_nshotTextFolderNames)
            wxFileName::Mkdir(app.m_textFolder + k, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    }
    void TearDown() override
    {
        wxGetApp().m_textFolder = m_savedTextFolder;
        StudioTest::TearDown();
    }

    // Queues the file chooser's answer: the file chosen.
    void ChooseFile(const wxString& path)
    {
        LXDialogAnswer a;
        a.accepted = true;
        a.path = path;
        m_dialogs.QueueAnswer(a);
    }
    void QueueNo() { m_dialogs.QueueButton(wxNO); }

    // Writes bytes to a file of the test's folder and returns its path.
    wxString WriteFile(const wxString& name, const std::string& bytes)
    {
        const wxString path = TempPath(name);
        std::ofstream out(path.fn_str(), std::ios::binary);
        out << bytes;
        return path;
    }
    static std::string Text(const wxString& path)
    {
        const std::vector<std::uint8_t> b = Bytes(path);
        return std::string(b.begin(), b.end());
    }

    // The requests of a kind the sink has seen.
    std::vector<LXDialogRequest> Requests(LXDialogKind kind) const
    {
        std::vector<LXDialogRequest> out;
        for (const LXDialogRequest& r : m_dialogs.Requests())
            if (r.kind == kind)
                out.push_back(r);
        return out;
    }

    ApprovalAnswers m_approvals;
    wxString m_savedTextFolder;
};
