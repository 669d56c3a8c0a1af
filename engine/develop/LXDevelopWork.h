#pragma once
// The develop thread's working state (inside the develop folder only).

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <wx/string.h>

#include "ground/records/LXPictureRecords.h"
#include "ground/records/PMTRS_STX.h"
#include "engine/develop/LXDevelop.h"
#include "formats/files/LXTiffStripWriter.h"
#include "ground/platform/LXSafeWrite.h"
#include "formats/processing/LXlutBlock.h"

// The working state of a run: allocated once, reused for every picture.
struct LXDevelop::Work {
    LXpicture picture;
    LXimage source{true};
    LXimage developed{true};
    std::unique_ptr<LXlutBlock> luts = std::make_unique<LXlutBlock>();
    PMTRS_STX lastSettings{};
    bool lutsBuilt = false;
    // The picture in hand.
    wxString sourcePath;
    wxString developPath;
    wxString lowresPath;
    bool fourBytes = false;
    // Closes the descriptor of the last developed file replaced (see ReleaseReplaced).
    std::thread releasing;

    Work() = default;
    ~Work()
    {
        if (releasing.joinable())
            releasing.join();
    }
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;
    // Lets go of a replaced file's last descriptor on a thread of its own: the file system frees
    // a file's blocks and cached pages when it goes, which for a large picture takes longer than
    // writing the last rows of its replacement.
    void ReleaseReplaced(int fd);
};

// Writes the developed TIFF while its rows are being developed: Begin (on the develop thread,
// once the developed size is known) names the target, writes the header to a temporary file
// beside it and starts a thread that appends the rows as they are finished, top row first.
// Complete waits for the last rows and puts the file in place; a writer dropped before that
// removes its temporary file, so that a develop that fails leaves nothing behind. A picture
// that a crop would still change is not taken (Begin says no) and is written once finished.
class LXDevelop::RowWriter : public LXdevelopedRows {
public:
    explicit RowWriter(LXDevelop& owner);
    ~RowWriter() override;
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    bool Begin(const LXimage& out) override;
    void Finished(int end) override;
    // True once Begin has taken the picture (even when the file could not be begun).
    bool Began() const { return m_began; }
    // After a developer that returned 0: writes what is left, puts the file in place and gives
    // 0, or shows the failure, removes the file and gives its code.
    int Complete();

private:
    void WriteRows();
    // Stops and joins the thread; with abandon, rows not written yet are left out.
    void Stop(bool abandon);

    LXDevelop& m_owner;
    std::unique_ptr<LXReplacementFile> m_target;
    LXTiffDataStream m_stream;
    int m_rc = 0;
    bool m_began = false;
    const std::uint8_t* m_data = nullptr;
    std::size_t m_rowBytes = 0;
    int m_rows = 0;
    int m_written = 0; // rows appended (the thread's own until it is joined)

    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_ready = 0;        // rows finished from the top
    bool m_stop = false;    // no more rows come: write those finished, then end
    bool m_abandon = false; // end at once
    std::thread m_thread;
};
