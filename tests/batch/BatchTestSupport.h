#pragma once
// The batch jobs on the program's main window: the recording of BatchJobSupport.h, and helpers
// that act on the job's modal dialogs (the option dialogs and the report) once they are up.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/listbox.h>
#include <wx/timer.h>

#include "BatchJobSupport.h"
#include "frame/FrameTestSupport.h"
#include "common/LXModalWatcher.h"
#include "ui/settings/lxErrorDialog.h"

class LXBatchTest : public LXBatchRecording<LXFrameTest> {
protected:
    void SetUp() override
    {
        LXFrameTest::SetUp();
        wxGetApp().CreatePictureList();
        MakeFrame();
        StartRecording();
    }

    void TearDown() override
    {
        m_watchers.clear();
        StopRecording();
        LXFrameTest::TearDown();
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

    wxString Status(int field) const { return m_frame->GetStatusBar()->GetStatusText(field); }

    std::vector<std::unique_ptr<wxTimer>> m_watchers;
};
