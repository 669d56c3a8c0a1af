#pragma once
// The progress window of the folder samplers: a progress dialog with a Cancel button that stays
// on screen with its final message once it reaches its maximum. Tests put a recorder in its
// place (LXSetSamplerProgressFactory) to see the maximum, the updates and to press Cancel.

#include <functional>
#include <memory>

#include <wx/string.h>

class wxWindow;

class LXSamplerProgress {
public:
    virtual ~LXSamplerProgress() = default;
    // Shows value and message; false once the user has pressed Cancel (until Resume).
    virtual bool Update(int value, const wxString& message) = 0;
    // Takes the dialog back out of its cancelled state.
    virtual void Resume() = 0;
};

using LXSamplerProgressFactory =
    std::function<std::unique_ptr<LXSamplerProgress>(const wxString& title, const wxString& message, int maximum,
                                                      bool smooth, wxWindow* parent)>;
void LXSetSamplerProgressFactory(LXSamplerProgressFactory factory);
std::unique_ptr<LXSamplerProgress> LXMakeSamplerProgress(const wxString& title, const wxString& message, int maximum,
                                                         bool smooth, wxWindow* parent);

// The base name of a sampler's output, with "_" and the date and time appended when asked
// ("grid" at 2025-03-07 14:05:09 gives grid_20250307_140509).
wxString LXSamplerBaseName(const wxString& base, bool addDate);

// The lines of a result file as the result dialog shows them: each line up to its first
// character that is neither printable ASCII, a tab (shown as a blank) nor the degree byte 176; an
// empty line as one blank.
wxArrayString LXReadResultLines(const wxString& path);
