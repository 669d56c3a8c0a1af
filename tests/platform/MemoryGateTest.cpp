// The gate that bounds the memory of work done side by side.

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "records/LXMemoryGate.h"

namespace {

using namespace std::chrono_literals;

// True once flag reaches value, within five seconds.
bool Reaches(const std::atomic<int>& flag, int value)
{
    for (int i = 0; i < 500 && flag.load() != value; ++i)
        std::this_thread::sleep_for(10ms);
    return flag.load() == value;
}

}  // namespace

// A thread enters only while its bytes fit beside those held, or when it would hold alone; a
// request larger than the budget waits for every holder and then keeps all others out.
TEST(MemoryGate, AThreadEntersWhenItsBytesFitOrItWouldHoldAlone)
{
    LXMemoryGate gate(100);
    std::atomic<int> entered{0};
    gate.Enter(60);
    gate.Enter(40);  // exactly the budget

    std::thread second([&] {
        gate.Enter(30);
        entered = 1;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(entered.load(), 0) << "130 bytes would be held";
    gate.Leave(40);
    ASSERT_TRUE(Reaches(entered, 1)) << "60 + 30 fit";
    second.join();

    std::thread large([&] {
        gate.Enter(500);
        entered = 2;
    });
    gate.Leave(60);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(entered.load(), 1) << "30 bytes are still held";
    gate.Leave(30);
    ASSERT_TRUE(Reaches(entered, 2)) << "alone, a request larger than the budget enters";
    large.join();

    std::thread small([&] {
        gate.Enter(1);
        entered = 3;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(entered.load(), 2) << "nothing fits beside 500 bytes";
    gate.Leave(500);
    ASSERT_TRUE(Reaches(entered, 3));
    small.join();
    gate.Leave(1);
}
