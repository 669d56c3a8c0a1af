#pragma once
// The quick correction of a received capture on the GUI thread: the ".raw" sensor dump, the
// dark-corrected reduced preview that goes into the view images (LXQuickPreview), the per-shot
// correction of a Triple-Shot (LXQuickPreviewTriple) and the combined Triple-Shot DNG
// (LXSaveTripleShot). What the main window holds of the run (its Triple-Shot dark and gain
// buffers, the step of the run, the listed picture of the first shot) comes in as arguments.

#include <cstdint>
#include <functional>
#include <vector>

struct LXcapture;
struct LXpicture;
struct PMTRS_STX;

// Writes the capture's frame as read beside its file, with the extension ".raw". False without a
// capture; true otherwise, also when nothing could be written.
bool LXDumpRawCapture(const LXcapture* capture);

// The dark-corrected reduced preview of the capture, its thumbnail and the view images. 0, or the
// code of the failing step (shown to the user); -1 without a camera or a complete capture.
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
