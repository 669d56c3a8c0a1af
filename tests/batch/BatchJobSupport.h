#pragma once
// The batch jobs' test support that needs no window: pictures in the open-picture list, every
// question and progress update recorded and answered, the report recorded. LXBatchRecording
// serves both fixtures: LXBatchJobTest below (a stand-in main window, reports taken at the
// openers; the engine's program) and LXBatchTest (the program's main window and its report
// dialog; BatchTestSupport.h).

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/app/LXDialogOpeners.h"
#include "common/LXRawFixtures.h"
#include "common/LXStandInWindow.h"
#include "common/LXTestSupport.h"
#include "formats/files/LXFile.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"

// What a report showed.
struct LXShownReport {
    bool shown = false;
    wxString title;
    std::vector<wxString> lines;
};

template <class Base>
class LXBatchRecording : public Base {
protected:
    // Every question is answered from m_answers by kind; progress updates continue unless a
    // cancel is queued for that update's value.
    void StartRecording()
    {
        m_previous = LXSetDialogSink([this](const LXDialogRequest& req) {
            m_requests.push_back(req);
            LXDialogAnswer a;
            if (req.kind == LXDialogKind::Progress) {
                if (m_onProgress)
                    m_onProgress(req);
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

    void StopRecording()
    {
        LXSetDialogSink(std::move(m_previous));
        wxGetApp().DestroyPictureList();
        wxGetApp().m_zepFolder.clear();
        wxGetApp().m_dngFolder.clear();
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

    std::vector<LXDialogRequest> m_requests;
    std::vector<int> m_yesNo;      // answers to the yes/no questions, in order (Yes when none)
    std::vector<int> m_cancelAt;   // progress values at which the cancel button is pressed
    wxString m_chooser;            // what every folder and save chooser answers (cancelled when empty)
    std::function<void(const LXDialogRequest&)> m_onProgress;  // sees each progress update first
    LXDialogSink m_previous;
};

// The jobs on a stand-in main window, without a display: the report is taken where the job hands
// it to the openers.
class LXBatchJobTest : public LXBatchRecording<LXTempDirTest> {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        wxGetApp().CreatePictureList();
        StartRecording();
        m_savedOpeners = LXOpeners();
        LXOpeners().report = [this](wxWindow*, const wxString& title, const wxArrayString& lines) {
            if (m_report == nullptr)
                return;
            m_report->shown = true;
            m_report->title = title;
            m_report->lines.assign(lines.begin(), lines.end());
            m_report = nullptr;
        };
    }

    void TearDown() override
    {
        LXOpeners() = m_savedOpeners;
        StopRecording();
        LXTempDirTest::TearDown();
    }

    // Records the next report.
    void EndReportWhenShown(LXShownReport& report) { m_report = &report; }

    wxString Status(int field) const { return m_window.Status(field); }

    LXStandInWindow m_window;
    LXStandInWindow* m_frame = &m_window;

private:
    LXDialogOpeners m_savedOpeners;
    LXShownReport* m_report = nullptr;
};
