#pragma once
// A simulated lens on the far side of a pseudo-terminal, run in-process.
//
// Start() opens a pseudo-terminal pair, sets its line raw, and starts one thread that moves
// bytes between the master side and an LXLensSimulator: what the program writes to the slave
// device (SlavePath(), "/dev/pts/N") reaches the simulator, and the simulator's replies are
// written back when the device clock says they are due. The host keeps a descriptor of the
// slave open itself, so the line stays up while the program closes and reopens its port.
//
// Promises:
//  - Stop() (also run by the destructor) ends and joins the thread and closes the pair; the slave
//    path is gone afterwards.
//  - A hang-up fault of the simulator closes the master side at once: the program's reads and
//    writes on the slave then fail, as on an unplugged adapter.
//  - Simulator() may be used from any thread while the host runs.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <string>
#include <thread>

#include "platform/LXLensSimulator.h"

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
    void CloseMaster();
    void Close();

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
};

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

    std::shared_ptr<LXLensSimulator> m_simulator;
    LXPtyPair m_pty;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop{false};
    std::mutex m_roundLock;
    std::condition_variable m_roundDone;
    unsigned m_rounds = 0;  // rounds of the thread's loop completed (under m_roundLock)
    std::thread m_thread;
};
