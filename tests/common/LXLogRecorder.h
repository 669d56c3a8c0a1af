#pragma once
// Collects what the toolkit's log is told while it lives, with each message's level. In the
// program the log is the toolkit's window log, which shows every error, warning and message in a
// box: BoxTexts() are the ones a user would have met in a box.

#include <string>
#include <vector>

#include <wx/log.h>

class LXLogRecorder : public wxLog {
public:
    struct Entry {
        wxLogLevel level;
        wxString text;
    };

    LXLogRecorder() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~LXLogRecorder() override { wxLog::SetActiveTarget(m_previous); }
    LXLogRecorder(const LXLogRecorder&) = delete;
    LXLogRecorder& operator=(const LXLogRecorder&) = delete;

    const std::vector<Entry>& Entries() const { return m_entries; }

    // The texts of the errors, warnings and messages, which the program's log shows in a box.
    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> texts;
        for (const Entry& e : m_entries)
            if (e.level <= wxLOG_Message)
                texts.push_back(e.text.utf8_string());
        return texts;
    }

protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& text) override { m_entries.push_back({level, text}); }

private:
    wxLog* m_previous;
    std::vector<Entry> m_entries;
};
