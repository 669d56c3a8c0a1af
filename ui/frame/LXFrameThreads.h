#pragma once
// The main window's two small workers.
//
// LXTimer posts the tick command (10068) to the frame about once a second while the capture
// bar's stopwatch runs.
//
// LXContact makes the views and thumbnails of the pictures of a freshly read folder. It never
// reads or changes the open-picture list: it starts from copies of the names of the pictures
// still to do, builds each view into a record of its own (several at once, LXContactMaker) and
// hands the records to its sink in the list's order (the frame installs them on the GUI thread,
// LXFrame::OnContactResult). A stopped run hands nothing more and sends no end report.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <vector>

#include <wx/string.h>

#include "ground/records/LXMemoryGate.h"
#include "ground/records/LXPictureRecords.h"
#include "engine/app/LXThread.h"
#include "ui/viewer/LXBandWorkers.h"

class LXFrame;
class LXFile;

class LXTimer : public LXThread {
public:
    // Sets LXApp::m_timerRunning; the destructor clears it unless a newer timer was made since.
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

    // The job of a record that names a file (its key: the record itself).
    static LXcontactJob Of(const LXpicture& picture);
    // Gives a record the names of the job's file.
    void NamePicture(LXpicture& picture) const;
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
};

// Makes the view and thumbnail of one picture from its file into the record (which names the
// file): a raw or flattened picture through its stored view (LXFile::UpdateView), a TIFF of
// any extension case by reading its pixels and sampling them (ReadDeveloped, MakeView). 0 when
// made; an exception of the readers or the view maker is logged as "Error processing %s: %s"
// and gives -1. The file services keep the develop tables across the pictures they are given,
// and the rows of a view go through their row runner. A view made from the whole picture holds
// the file's memory gate until that picture's samples are freed.
int LXMakeContactView(LXpicture& picture, LXFile& file, LXcontactScratch& scratch);

// Makes the views of a run's pictures on several threads: the calling thread and the program's
// workers (records/LXWorkers.h), as many at once as LXBandWorkers allows. Each works with file
// services (and develop tables) and scratch images of its own, so that whole pictures are made
// side by side; a run of a single picture develops that picture's rows on the threads instead. Views
// that must be made from the whole picture share a memory budget (LXMemoryGate), by default a
// quarter of the memory free when the maker is made: pictures side by side never leave less
// memory to one another than one picture at a time would have left.
class LXContactMaker {
public:
    explicit LXContactMaker(const LXcontactSnapshot& settings, std::uint64_t wholePictureBudget = 0);
    ~LXContactMaker();
    LXContactMaker(const LXContactMaker&) = delete;
    LXContactMaker& operator=(const LXContactMaker&) = delete;

    // Makes every job's view and hands each result (key, picture and result; run 0) to hand, in
    // the jobs' order and one call at a time, from whichever thread finished it; starting is
    // called, one call at a time, as each job begins. Once stop is requested no job begins and
    // nothing more is handed; Make returns when the jobs begun have ended.
    void Make(const std::vector<LXcontactJob>& jobs, std::stop_token stop,
              const std::function<void(const LXcontactJob&)>& starting,
              const std::function<void(std::shared_ptr<LXcontactResult>)>& hand);

private:
    struct Slot;
    LXcontactSnapshot m_settings;
    LXMemoryGate m_gate;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Slot>> m_slots;
    std::vector<Slot*> m_free;
    LXBandWorkers m_workers;  // how many pictures are made at once
};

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
