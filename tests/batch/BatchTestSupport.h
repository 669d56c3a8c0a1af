#pragma once
// A main window with pictures for the batch jobs, every question and progress update recorded,
// and helpers that act on the job's modal dialogs (the option dialogs and the report) once they
// are up.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/listbox.h>
#include <wx/timer.h>

#include "app/LXApp.h"
#include "app/LXApp_WUtils.h"
#include "common/LXRawFixtures.h"
#include "files/LXFile.h"
#include "frame/FrameTestSupport.h"
#include "platform/LXNarrowText.h"
#include "platform/LXUserDialogs.h"
#include "settings/lxErrorDialog.h"

// What a report dialog showed.
struct LXShownReport {
    bool shown = false;
    wxString title;
    std::vector<wxString> lines;
};

// Runs act on the first modal top-level window of type T once it is up. It looks on a timer,
// never by queueing itself again: the jobs let the toolkit process pending events, which would
// never end while a handler keeps adding one.
template <class T>
class LXModalWatcher : public wxTimer {
public:
    explicit LXModalWatcher(std::function<void(T&)> act) : m_act(std::move(act)) { Start(10); }
    void Notify() override
    {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<T*>(w);
            if (dialog != nullptr && dialog->IsModal()) {
                Stop();
                const auto act = std::move(m_act);
                act(*dialog);
                return;
            }
        }
    }

private:
    std::function<void(T&)> m_act;
};

class LXBatchTest : public LXFrameTest {
protected:
    void SetUp() override
    {
        LXFrameTest::SetUp();
        LXApp& app = wxGetApp();
        app.CreatePictureList();
        MakeFrame();
        // Every question is answered from m_answers by kind; progress updates continue unless a
        // cancel is queued for that update's value.
        m_previous = LXSetDialogSink([this](const LXDialogRequest& req) {
            m_requests.push_back(req);
            LXDialogAnswer a;
            if (req.kind == LXDialogKind::Progress) {
                a.button = wxOK;
                for (auto it = m_cancelAt.begin(); it != m_cancelAt.end(); ++it)
                    if (*it == req.value) {
                        a.button = wxID_CANCEL;
                        m_cancelAt.erase(it);
                        break;
                    }
                return a;
            }
            if (req.kind == LXDialogKind::Message && (req.style & wxYES_NO) != 0) {
                a.button = m_yesNo.empty() ? wxYES : m_yesNo.front();
                if (!m_yesNo.empty())
                    m_yesNo.erase(m_yesNo.begin());
                return a;
            }
            if ((req.kind == LXDialogKind::Folder || req.kind == LXDialogKind::FileSave) && !m_chooser.empty()) {
                a.accepted = true;
                a.path = m_chooser;
                return a;
            }
            a.button = wxOK;
            a.accepted = false;
            return a;
        });
    }

    void TearDown() override
    {
        m_watchers.clear();
        LXSetDialogSink(std::move(m_previous));
        wxGetApp().DestroyPictureList();
        wxGetApp().m_zepFolder.clear();
        wxGetApp().m_dngFolder.clear();
        LXFrameTest::TearDown();
    }

    // Adds a picture of the file at path to the open-picture list (its header read from it).
    void AddPicture(const wxString& path, bool selected)
    {
        LXpicture picture;
        ASSERT_TRUE(LXNamePicture(picture, path));
        ASSERT_EQ(ReadHeaderOnly(&picture, &picture.m_header), LXFE_OK) << path;
        picture.m_selected = selected ? 1 : 0;
        wxGetApp().AppendPicture(picture, 0);
    }

    template <class T>
    void ActWhenModal(std::function<void(T&)> act)
    {
        m_watchers.push_back(std::make_unique<LXModalWatcher<T>>(std::move(act)));
    }

    // Records the next report dialog and ends it with OK.
    void EndReportWhenShown(LXShownReport& report)
    {
        ActWhenModal<lxErrorDialog>([&report](lxErrorDialog& dialog) {
            report.shown = true;
            report.title = dialog.GetTitle();
            for (unsigned i = 0; i < dialog.m_listBox->GetCount(); ++i)
                report.lines.push_back(dialog.m_listBox->GetString(i));
            dialog.EndModal(wxID_OK);
        });
    }

    std::vector<LXDialogRequest> Requests(LXDialogKind kind) const
    {
        std::vector<LXDialogRequest> out;
        for (const LXDialogRequest& r : m_requests)
            if (r.kind == kind)
                out.push_back(r);
        return out;
    }

    std::vector<LXDialogRequest> Questions() const
    {
        std::vector<LXDialogRequest> out;
        for (const LXDialogRequest& r : Requests(LXDialogKind::Message))
            if ((r.style & wxYES_NO) != 0)
                out.push_back(r);
        return out;
    }

    wxString Status(int field) const { return m_frame->GetStatusBar()->GetStatusText(field); }

    std::vector<LXDialogRequest> m_requests;
    std::vector<int> m_yesNo;      // answers to the yes/no questions, in order (Yes when none)
    std::vector<int> m_cancelAt;   // progress values at which the cancel button is pressed
    wxString m_chooser;            // what every folder and save chooser answers (cancelled when empty)
    LXDialogSink m_previous;
    std::vector<std::unique_ptr<wxTimer>> m_watchers;
};
