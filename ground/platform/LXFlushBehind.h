#pragma once
// Flushing a file to the disk behind its writer.
//
// A file counts as saved only once it is flushed (fdatasync). Flushed only at its end, a large
// file waits there for the disk to take all of it; some disks (a virtual machine's, a drive with
// a large write cache) take data in at once and write them out only when flushed, so asking them
// to start the write-back early (sync_file_range) does not help. Here the file is flushed each
// time the writer has added another `step` bytes, while the writer goes on: the disk works while
// later data are still being made, and the last flush finds little left.
//
// The flushes run on the program's one flushing thread, started by the first file that needs
// one and kept until the program ends: no thread is started per file. Files written at the same
// time take turns on it.
//
// The system reports a failed write-back to one flush only, so a failure seen here would be
// missing from the file's last flush: Finish() gives it, and the file must then count as not
// saved.

#include <cstdint>
#include <functional>
#include <mutex>

// Starts the flushing thread now, on behalf of the calling thread, whose priority it takes and
// keeps (as the workers do, records/LXWorkers.h): the program starts it from its main thread, so
// that a file written by a thread of the lowest priority first does not leave it there.
void LXStartFlushingBehind();

class LXFlushBehind {
public:
    // Every few megabytes: each flush has a cost of its own, and the disk takes the data
    // in steps of this size while the writer goes on.
    static constexpr std::int64_t kStep = std::int64_t{8} << 20;

    // flush: how the file is flushed (fdatasync when empty); returns 0 or an errno.
    explicit LXFlushBehind(int fd, std::int64_t step = kStep, std::function<int(int fd)> flush = {});
    ~LXFlushBehind();
    LXFlushBehind(const LXFlushBehind&) = delete;
    LXFlushBehind& operator=(const LXFlushBehind&) = delete;

    // The writer has written `total` bytes so far; never waits for a flush.
    void Written(std::int64_t total);
    // Stops flushing (a flush of this file under way ends first; another file's is not waited
    // for) and gives 0, or the errno of the first flush that failed. Flushing what was written
    // last is the caller's own last flush.
    int Finish();

private:
    friend class LXFlushingThread;
    // One flush of everything written so far, on the flushing thread.
    void FlushDue();
    // After a flush: whether another step was written meanwhile and the file, not finished,
    // wants its next turn.
    bool WantsTurn();

    int m_fd;
    std::int64_t m_step;
    std::function<int(int)> m_flush;
    std::mutex m_mutex;
    std::int64_t m_written = 0;  // reported by the writer
    std::int64_t m_flushed = 0;  // covered by a flush begun
    bool m_asked = false;        // waiting for its turn, or being flushed
    bool m_everAsked = false;
    bool m_stop = false;
    int m_error = 0;
};
