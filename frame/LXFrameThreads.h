#pragma once
// The main window's two small workers.
//
// LXTimer posts the tick command (10068) to the frame about once a second while the capture
// bar's stopwatch runs.
//
// LXContact makes the views and thumbnails of the pictures of a freshly read folder. It never
// reads or changes the open-picture list: it starts from copies of the names of the pictures
// still to do, builds each view into a record of its own and hands the record to its sink (the
// frame installs it on the GUI thread, LXFrame::OnContactResult). A stopped run hands nothing
// more and sends no end report.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "records/LXPictureRecords.h"
#include "app/LXThread.h"
#include "viewer/LXBandWorkers.h"

class LXFrame;
class LXFile;

class LXTimer : public LXThread {
public:
    // Sets LXApp::m_timerRunning; the destructor clears it.
    explicit LXTimer(LXFrame* frame);
    ~LXTimer() override;

protected:
    void Entry(std::stop_token stop) override;

private:
    LXFrame* m_frame;
};

// One picture the contact thread is to make: which listed record it stands for (compared, never
// followed, by the thread) and the names of its file.
struct LXcontactJob {
    const LXpicture* key = nullptr;
    char path[sizeof(LXpicture::m_path)] = {};
    char folder[sizeof(LXpicture::m_folder)] = {};
    char fileName[sizeof(LXpicture::m_fileName)] = {};
    char extension[sizeof(LXpicture::m_extension)] = {};
};

// What the thread made of one job: the record with its header, preview sizes and thumbnail,
// and the result (0 made; otherwise the reader's code, -1 for an exception of the view maker).
struct LXcontactResult {
    std::uint32_t run = 0;
    const LXpicture* key = nullptr;
    std::unique_ptr<LXpicture> picture;
    int result = 1;
};

// The settings a run works with, taken on the GUI thread when it starts.
struct LXcontactSnapshot {
    wxString workingFolder;
    wxString colorFolder;
    wxString toneFolder;
    std::int16_t thumbMaxSize = 192;
    std::int16_t applPane = 640;
    std::int16_t greyView = 0;
    std::int16_t separationMode = 0;
    // The application's current values (GUI thread).
    static LXcontactSnapshot FromApp();
};

// Where a run hands its work. Each function is called on the contact thread; the frame's
// versions queue the work for the GUI thread.
struct LXcontactSink {
    std::function<void(std::shared_ptr<LXcontactResult>)> result;
    std::function<void(std::uint32_t run)> finished;  // every job was handed over
    std::function<void(const wxString& text, int field)> status;
};

// Scratch images reused from picture to picture.
struct LXcontactScratch {
    LXimage preview{true};
    LXimage display{true};
    LXimage full{true};
    // The run's own workers for the rows of a view: a render of the main view meanwhile keeps
    // the displays' workers to itself.
    LXBandWorkers rows;
};

// Makes the view and thumbnail of one picture from its file into the record (which names the
// file): a raw or flattened picture through its stored view (LXFile::UpdateView), a TIFF of
// any extension case by reading its pixels and sampling them (ReadDeveloped, MakeView). 0 when
// made; an exception of the view maker is logged as "Error processing %s: %s" and gives -1.
// The file services keep the develop tables across the pictures they are given; the rows of a
// view develop on the scratch's workers.
int LXMakeContactView(LXpicture& picture, LXFile& file, LXcontactScratch& scratch);

class LXContact : public LXThread {
public:
    // The jobs are done in order; every handed result carries run.
    LXContact(const LXcontactSnapshot& settings, std::vector<LXcontactJob> jobs, std::uint32_t run,
              LXcontactSink sink);

    // The jobs of every listed picture whose view-made byte is clear (GUI thread).
    static std::vector<LXcontactJob> JobsFromList();

protected:
    void Entry(std::stop_token stop) override;

private:
    LXcontactSnapshot m_settings;
    std::vector<LXcontactJob> m_jobs;
    std::uint32_t m_run;
    LXcontactSink m_sink;
};
