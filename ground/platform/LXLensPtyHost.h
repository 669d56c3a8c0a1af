#pragma once
// A simulated lens on the far side of a pseudo-terminal, run in-process.
//
// Start() opens a pseudo-terminal pair, sets its line raw, and starts one thread that moves
// bytes between the master side and an LXLensSimulator: what the program writes to the slave
// device (SlavePath(), "/dev/pts/N") reaches the simulator, and the simulator's replies are
// written back when the device clock says they are due. The host keeps a descriptor of the
// slave open itself, so the line stays up while the program closes and reopens its port.
//
// The lens answers in device time, as a real one answers in real time: from each write of this
// process to the slave (LXTtyWrite; from before the bytes are on the line) until the thread has
// read as many bytes as were written,
// handed them to the simulator and sent the replies then due, device time stands still. However
// late the thread runs on a busy machine, a command is complete at the device time it was
// written, and a reply due at once is on the line before a time-out of the writer can pass.
//
// Promises:
//  - Stop() (also run by the destructor) ends and joins the thread and closes the pair; the slave
//    path is gone afterwards.
//  - A hang-up fault of the simulator closes the master side at once: the program's reads and
//    writes on the slave then fail, as on an unplugged adapter.
//  - Simulator() may be used from any thread while the host runs.
//  - Device time stands still only while bytes written to the slave wait for the thread (never
//    while a reply waits for the program to read it), and never after Stop(). Bytes that never
//    reach the master side (thrown away by a purge of the line) hold it for at most
//    kLXLensLostBytesMs of real time.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <string>
#include <thread>

#include <sys/types.h>

#include "ground/platform/LXLensSimulator.h"

// A pseudo-terminal pair with a raw line.
class LXPtyPair {
public:
    LXPtyPair() = default;
    ~LXPtyPair();
    LXPtyPair(const LXPtyPair&) = delete;
    LXPtyPair& operator=(const LXPtyPair&) = delete;

    // Opens the pair (non-blocking master, a slave descriptor held open). False with a text.
    bool Open(std::string& error);
    int Master() const { return m_master; }
    const std::string& SlavePath() const { return m_slavePath; }
    // The slave's device number (st_rdev): any descriptor of the slave has it.
    dev_t SlaveDevice() const { return m_slaveDevice; }
    void CloseMaster();
    void Close();

private:
    int m_master = -1;
    int m_slave = -1;
    dev_t m_slaveDevice = 0;
    std::string m_slavePath;
};

// How long (real time) device time waits for written bytes the line does not deliver.
constexpr int kLXLensLostBytesMs = 100;

class LXLensPtyHost {
public:
    explicit LXLensPtyHost(std::shared_ptr<LXLensSimulator> simulator = std::make_shared<LXLensSimulator>());
    ~LXLensPtyHost();
    LXLensPtyHost(const LXLensPtyHost&) = delete;
    LXLensPtyHost& operator=(const LXLensPtyHost&) = delete;

    // Opens the pair and starts the thread. False with a text.
    bool Start(std::string& error);
    void Stop();
    bool Running() const { return m_thread.joinable(); }
    // Waits (real time, at most timeoutMs) until every byte written to the slave so far has
    // reached the simulator. True when it has.
    bool WaitIdle(int timeoutMs = 5000);

    const std::string& SlavePath() const { return m_pty.SlavePath(); }
    LXLensSimulator& Simulator() { return *m_simulator; }
    std::shared_ptr<LXLensSimulator> SharedSimulator() const { return m_simulator; }

private:
    void Run();
    void EndRound();
    // Bytes on their way to the slave (any thread; LXTtyWrite's observer): device time stands
    // still until the thread has them.
    void Written(int fd, std::ptrdiff_t bytes);
    // The thread has read `bytes` more, handed them over and answered: device time goes on once
    // every byte written has been read (or the line has held back the rest for too long).
    void Caught(std::size_t bytes);
    void EndHold();
    int Unread() const;

    std::shared_ptr<LXLensSimulator> m_simulator;
    LXPtyPair m_pty;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop{false};
    std::mutex m_roundLock;
    std::condition_variable m_roundDone;
    unsigned m_rounds = 0;  // rounds of the thread's loop completed (under m_roundLock)
    int m_observer = 0;     // key of the write observer (0: none)
    std::mutex m_holdLock;
    // Under m_holdLock: bytes written to the slave and not yet read by the thread; the hold that
    // stops device time while there are any, and when the thread last read some of them.
    std::size_t m_owed = 0;
    std::unique_ptr<LXDeviceClockHold> m_hold;
    std::chrono::steady_clock::time_point m_lastRead;
    std::thread m_thread;
};
