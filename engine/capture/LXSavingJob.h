#pragma once
// One received camera-back capture handed from the capture handler to the saving thread.
//
// Ownership: the job owns everything in it from its push onto the application's capture stack
// until the saving thread pops it, and the saving thread frees it. The capture handler moves the
// captured frame's sample buffer out of the open picture into `image` (no copy of the samples);
// the saving thread corrects and writes those samples and never writes into the open picture.
// Its report hands the buffers back to the main window, which installs them into the matching
// open picture, or frees them when that picture was closed meanwhile.

#include <future>

#include "ground/records/LXPictureRecords.h"
#include "ground/records/PMTRS_STX.h"

struct LXSavingJob {
    LXpicture picture;     // copy of the open picture: path, names and header (no frame image)
    PMTRS_STX params{};    // snapshot of the picture's parameter record
    LXimage image{true};   // the captured frame; its name holds the camera's parameter folder
    // Ready once the capture's quick preview has read the frame's samples (invalid: nothing
    // reads them): the samples are neither changed nor freed before.
    std::shared_future<void> frameRead;

    LXSavingJob() = default;
    ~LXSavingJob()
    {
        if (frameRead.valid())
            frameRead.wait();
    }
    LXSavingJob(const LXSavingJob&) = delete;
    LXSavingJob& operator=(const LXSavingJob&) = delete;
};
