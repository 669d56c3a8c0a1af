#pragma once
// The camera-back library driven through its own calls, as its tests drive it: the callbacks'
// record, one capture's request and buffers, and a fixture that attaches and opens a simulated
// back on a fast device clock.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXZpdevLibrary.h"
#include "ground/platform/LXZpdevSim.h"

using namespace std::chrono_literals;

// What the library's callbacks reported, in order, with the thread they ran on.
struct Events {
    std::mutex lock;
    std::condition_variable cv;
    std::vector<std::string> log;
    std::vector<int> results;
    std::vector<std::thread::id> threads;

    void Add(const std::string& what, int result)
    {
        std::lock_guard<std::mutex> g(lock);
        log.push_back(what);
        results.push_back(result);
        threads.push_back(std::this_thread::get_id());
        cv.notify_all();
    }
    bool WaitFor(std::size_t count, std::chrono::milliseconds limit = 20s)
    {
        std::unique_lock<std::mutex> g(lock);
        return cv.wait_for(g, limit, [&] { return log.size() >= count; });
    }
    std::size_t Size()
    {
        std::lock_guard<std::mutex> g(lock);
        return log.size();
    }
};

inline Events* g_events = nullptr;

inline void OnCapture(int result, void* user)
{
    g_events->Add(static_cast<const char*>(user), result);
}

inline void OnNotice(int arrived, int handle)
{
    g_events->Add(arrived ? "arrived " + std::to_string(handle) : "removed " + std::to_string(handle), 0);
}

// One capture's request, completion and frame buffer.
struct Capture {
    zpCaptureRequest request{};
    zpCompletion completion{};
    std::vector<std::uint16_t> buffer;
    std::string name;

    Capture(const char* label, std::size_t samples, std::uint32_t flags)
        : buffer(samples + 16, 0xBEEF), name(label)
    {
        request.kind = kZpdevKindQueued;
        request.flags = kZpdevFlagQueued | flags;
        request.buffer = buffer.data();
        completion.callback = OnCapture;
        completion.user = name.data();
    }
};

class CameraLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        LXZpSimReset();
        LXSetDeviceClockSpeed(50);
        g_events = &m_events;
    }
    void TearDown() override
    {
        ZpdevTerminateLibrary();
        EXPECT_FALSE(LXZpLibraryThreadRunning());
        LXZpSimReset();
        LXSetDeviceClockSpeed(1);
        g_events = nullptr;
    }
    // Attaches a back, initialises the library and opens the back.
    int Open(const char* model, std::uint32_t seed = 7)
    {
        const int handle = LXZpSimAttach(model, "SN1", seed);
        EXPECT_GE(handle, 0);
        EXPECT_EQ(ZpdevInitLibrary(), kZpdevOk);
        EXPECT_EQ(ZpdevRegisterNotification(OnNotice, nullptr), kZpdevOk);
        EXPECT_EQ(ZpdevOpenDevice(handle), kZpdevOk);
        return handle;
    }
    Events m_events;
};

