#pragma once
// The capture session's notices as the window would take them, recording only the pictures it is
// told to show, by path ("none": no picture), for the preview cases that run without a window.
#include <string>
#include <vector>

#include <wx/string.h>

#include "engine/app/LXApp.h"
#include "engine/capture/LXCaptureNotices.h"

class ShownPictures final : public LXCaptureNotices {
public:
    void Status(int, const wxString&) override {}
    void ShowPicture(const LXpicture* listed) override
    {
        shown.push_back(listed != nullptr ? std::string(listed->m_path) : std::string("none"));
    }
    void RunChanged(LXRunChange) override {}
    void Message(const wxString&, const wxString&, long, bool) override {}
    std::vector<std::string> shown;
};
