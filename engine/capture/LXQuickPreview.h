#pragma once
// The quick correction of a received capture: the ".raw" sensor dump, the dark-corrected reduced
// preview that goes into the view images (LXQuickPreview, or in two halves for a reception:
// LXPrepareQuickPreview on the GUI thread, the rest on the preview thread), the per-shot
// correction of a Triple-Shot (LXQuickPreviewTriple) and the combined Triple-Shot DNG
// (LXSaveTripleShot). What the main window holds of the run (its Triple-Shot dark and gain
// buffers, the step of the run, the listed picture of the first shot) comes in as arguments.

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "engine/capture/LXPreviewDark.h"
#include "formats/processing/LXlutBlock.h"
#include "ground/records/LXPictureRecords.h"

struct LXcapture;
struct PMTRS_STX;

// What a preview takes of the program's settings: read on the GUI thread when the preview is
// prepared, so that the thread that builds it reads nothing the GUI thread may change meanwhile.
struct LXPreviewSettings {
    int separation = 0;       // the colour separation shown (0: none)
    int pane = 640;           // the view pane's side: the preview's longest side
    LXcropRect crop{-1, -1, 0, 0, 0, 0, 0};  // the view's geometry
    wxString toneFolder;
    int thumbSide = 0;
};

// One capture's preview between its two halves. The GUI thread read what the record needs from
// the frame and planned the dark subtraction; the preview thread takes the dark off the frame's
// samples into a buffer of the preview's own (the frame, gone to the saving thread meanwhile, is
// not changed or freed before: frameRead) and makes from them the reduced preview, the display
// image and the thumbnail, reading only what this holds.
struct LXQuickPreviewWork {
    LXQuickPreviewWork();
    ~LXQuickPreviewWork();
    LXQuickPreviewWork(const LXQuickPreviewWork&) = delete;
    LXQuickPreviewWork& operator=(const LXQuickPreviewWork&) = delete;

    LXpicture picture;          // the capture's picture as described (no frame): takes the
                                // reduced preview, its sizes and the thumbnail
    LXPreviewDark plan;         // the dark subtraction
    const std::uint16_t* frameSamples = nullptr;  // the frame's samples until they are read
    LXimage sample{true};       // the dark-corrected samples: the view's develop image
    LXimage display{false};     // the display image made from them
    // The tables of the record's develop setting the preview was developed with, and that
    // setting's key: the building thread's, never changed once handed out, so the showing keeps
    // them for the picture's tables (null: the build failed, or the preview was not built).
    std::shared_ptr<const LXlutBlock> luts;
    LXlutKey lutKey;
    LXPreviewSettings settings;
    bool grey = false;
    bool blackTakenOff = false;  // the dark levels are off the samples
    int code = 0;               // 0, or the step that failed (told when it is shown)
    int callResult = 0;
    // The listed picture it is shown in, and that picture's path: it is looked for in the list
    // again before anything goes into it (it may have been closed meanwhile). Null: none.
    const LXpicture* listed = nullptr;
    wxString path;

    // Ready once the frame's samples are read (or will never be: the preview was dropped).
    std::shared_future<void> FrameRead() { return m_frameRead; }

private:
    friend void LXSubtractQuickPreview(LXQuickPreviewWork& work);
    std::promise<void> m_frameReadDone;
    std::shared_future<void> m_frameRead;
};

// Takes the dark off the frame's samples into the preview's own buffer, on the workers, once;
// the frame is then free (FrameRead). Any thread.
void LXSubtractQuickPreview(LXQuickPreviewWork& work);

// The first half of a capture's preview, on the GUI thread: what changes the frame or the record
// (the row clamp, the region levels into the record), the tables, and the plan of the dark
// subtraction into a buffer kept from an earlier capture. Null when it failed, which the user has
// been told; the frame is then free to go as it is. Otherwise the frame's samples are read later
// (LXSubtractQuickPreview): whoever takes the frame waits for FrameRead before changing or freeing
// them.
std::unique_ptr<LXQuickPreviewWork> LXPrepareQuickPreview(LXcapture* capture);
// The second half, on any thread: the dark subtraction when not done yet, the reduced preview, the
// display image, the tone file and the thumbnail (work.code tells a failed step).
void LXBuildQuickPreview(LXQuickPreviewWork& work);
// Tests: called on the thread that builds a preview, before it builds it (null: none).
void LXSetQuickPreviewGate(std::function<void()> gate);
// Shows a built preview (GUI thread): a failed one is told; a made one goes into its listed
// picture when that is still open, and into the view images when that picture is the current
// one; then the window is told to show the picture. A preview whose picture was closed, or
// after the close began, is only freed.
void LXShowQuickPreview(std::unique_ptr<LXQuickPreviewWork> work);

// Writes the capture's frame as read beside its file, with the extension ".raw". False without a
// capture; true otherwise, also when nothing could be written.
bool LXDumpRawCapture(const LXcapture* capture);

// The dark-corrected reduced preview of the capture, its thumbnail and the view images, all at
// once on the calling (GUI) thread. 0, or the code of the failing step (shown to the user); -1
// without a camera or a complete capture.
int LXQuickPreview(LXcapture* capture);

// One shot of a Triple-Shot run.
struct LXTripleShotStep {
    // The shot (1 to 3) of the run.
    int shot = 1;
    // The open picture the run's first shot listed (may be null): from the second shot on it
    // shows the newest preview.
    LXpicture* listed = nullptr;
    // Reads the run's dark and gain files for the capture's record into dark and gain.
    std::function<void(PMTRS_STX&)> readDarkGain;
    const std::vector<std::int16_t>* dark = nullptr;
    const std::vector<std::int16_t>* gain = nullptr;
};

// Corrects one Triple-Shot frame in place, previews it and puts its samples into its channel of
// the combined image. 0, or the failing step's code (shown to the user); 8 without a complete
// capture.
int LXQuickPreviewTriple(LXcapture* capture, const LXTripleShotStep& step);

// Writes the combined Triple-Shot image as one DNG at the path of picture (the first shot's),
// frees the combined image and the picture's preview, and counts the run's three shots as saved
// (written) or lost. True when the DNG was written.
bool LXSaveTripleShot(LXpicture* picture);
