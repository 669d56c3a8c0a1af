#pragma once
// A main window for engine tests that run without a display: it keeps what the engine tells it
// (the status line, the developed pictures, the commands it was asked for)
// and does nothing else. Its frame is never created, so it has no toolkit window: it serves as
// the parent the engine hands to the openers and the dialog sink, never to be shown.
// Display-free: the wxFrame is only constructed, never created, and never destroyed (its
// destructor would disconnect from GTK's settings, which do not exist without a display).

#include <map>
#include <string>
#include <vector>

#include <wx/frame.h>

#include "engine/app/LXMainWindow.h"

class LXStandInWindow : public LXMainWindow {
public:
    LXStandInWindow() = default;
    LXStandInWindow(const LXStandInWindow&) = delete;
    LXStandInWindow& operator=(const LXStandInWindow&) = delete;
    virtual ~LXStandInWindow() = default;

    // What the engine told the window.
    wxString Status(int field) const
    {
        const auto it = m_status.find(field);
        return it == m_status.end() ? wxString() : it->second;
    }
    std::vector<std::string> m_calls;  // the commands the engine asked for, in order
    std::vector<wxString> m_developed;

    wxFrame& Frame() override
    {
        // One for the whole program, left to the end of the process.
        static wxFrame* const frame = new wxFrame();
        return *frame;
    }
    void SetupAccelerators() override { Note("SetupAccelerators"); }
    bool InitLayout() override { Note("InitLayout"); return true; }
    void DisableStartMenus() override { Note("DisableStartMenus"); }
    void RequestCameraScan() override { Note("RequestCameraScan"); }
    void LayoutPanes() override { Note("LayoutPanes"); }
    void SetViewMode(int viewModeId) override { Note("SetViewMode " + std::to_string(viewModeId)); }
    void RefreshPanes() override { Note("RefreshPanes"); }
    void UpdateSidePane() override { Note("UpdateSidePane"); }
    void RefreshHorizBar(bool) override { Note("RefreshHorizBar"); }
    int ShowCurrentPicture(bool) override { Note("ShowCurrentPicture"); return 1; }
    int ShownPanel() const override { return 0; }
    void ReloadCaptureBar() override { Note("ReloadCaptureBar"); }
    void EnableSeparations(bool) override { Note("EnableSeparations"); }
    void PostBarCommand(int id) override { Note("PostBarCommand " + std::to_string(id)); }
    void RefreshImageView(bool) override { Note("RefreshImageView"); }
    void RedoReadout() override { Note("RedoReadout"); }
    void SetStatusField(int field, const wxString& text) override { m_status[field] = text; }
    void OnLiveFrame() override { Note("OnLiveFrame"); }
    bool QHYRequestCapture(QHYCamera&, std::uint32_t) override { Note("QHYRequestCapture"); return false; }
    void OnZephConnect() override { Note("OnZephConnect"); }
    bool CaptureDarkSignature(bool) override { Note("CaptureDarkSignature"); return false; }
    void RetireQHYCapture() override { Note("RetireQHYCapture"); }
    void UpdateCaptureBar() override { Note("UpdateCaptureBar"); }
    void ShowLampState(bool) override { Note("ShowLampState"); }
    void AddDevelopedPicture(const wxString& path) override { m_developed.push_back(path); }

private:
    void Note(const std::string& call) { m_calls.push_back(call); }

    std::map<int, wxString> m_status;
};
