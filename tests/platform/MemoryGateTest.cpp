// The gate that bounds the memory of work done side by side.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/LXWaitCeiling.h"
#include "ground/records/LXMemoryGate.h"

namespace {

using namespace std::chrono_literals;

// True once flag reaches value, within five seconds.
bool Reaches(const std::atomic<int>& flag, int value)
{
    LXWaitCeiling ceiling(5000);
    while (flag.load() != value && !ceiling.Passed())
        std::this_thread::sleep_for(10ms);
    return flag.load() == value;
}

// Enters the gate with bytes on a thread of its own, then sets flag to mark.
std::thread EnterAside(LXMemoryGate& gate, std::uint64_t bytes, std::atomic<int>& flag, int mark)
{
    return std::thread([&gate, bytes, &flag, mark] {
        gate.Enter(bytes);
        flag = mark;
    });
}

}  // namespace

// A thread enters only while its bytes fit beside those held, or when it would hold alone; a
// request larger than the budget waits for every holder and then keeps all others out. Each step
// asks on a thread of its own, is still waiting after the first leaves, and enters after the
// second ones.
TEST(MemoryGate, AThreadEntersWhenItsBytesFitOrItWouldHoldAlone)
{
    struct Step {
        std::uint64_t asks;
        std::vector<std::uint64_t> leaveFirst, leaveThen;
        const char* waiting;
    };
    const Step steps[] = {
        {30, {}, {40}, "held 60 + 40: 130 bytes would be held"},
        {500, {60}, {30}, "held 30: a request larger than the budget waits for every holder"},
        {1, {}, {500}, "held 500: nothing enters beside a holder over the budget"},
    };
    LXMemoryGate gate(100);
    gate.Enter(60);
    gate.Enter(40);  // exactly the budget
    std::atomic<int> entered{0};
    for (int i = 0; i < static_cast<int>(std::size(steps)); ++i) {
        const Step& step = steps[i];
        std::thread asking = EnterAside(gate, step.asks, entered, i + 1);
        for (std::uint64_t bytes : step.leaveFirst)
            gate.Leave(bytes);
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(entered.load(), i) << step.waiting;
        for (std::uint64_t bytes : step.leaveThen)
            gate.Leave(bytes);
        ASSERT_TRUE(Reaches(entered, i + 1)) << "step " << i << " enters";
        asking.join();
    }
    gate.Leave(1);
}
