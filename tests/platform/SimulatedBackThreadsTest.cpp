// The simulated back's frame renderer spreads a frame's rows over threads it makes for the
// frame. A process that can make no thread (its address space or its process limit spent, as on
// a machine short of memory) still gets the whole frame, rendered on the threads it has: the
// renderer ended the program with an uncaught std::system_error at the first capture.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

#include "ground/platform/LXZpdevSim.h"
#include "ground/records/LXCores.h"

namespace {

// Codes of the child process's ends other than a frame compared.
constexpr int kFrameDiffers = 1;
constexpr int kNoOtherUser = 90;
constexpr int kThreadsStillMade = 91;

// In a child process: no thread can be made from here on. The process limit counts threads;
// it does not bind the superuser, whose child first becomes the unprivileged user.
int ForbidThreads()
{
    if (::getuid() == 0 && ::setuid(65534) != 0)
        return kNoOtherUser;
    const rlimit none{0, 0};
    if (::setrlimit(RLIMIT_NPROC, &none) != 0)
        return kNoOtherUser;
    try {
        std::thread([] {}).join();
        return kThreadsStillMade;
    } catch (const std::system_error&) {
        return 0;
    }
}

}  // namespace

TEST(SimulatedBackThreads, AFrameRenderedWhereNoThreadCanBeMadeIsTheWholeFrame)
{
    if (LXUsableCores() < 2)
        GTEST_SKIP() << "one processor: the renderer makes no thread of its own";
    LXZpSimFrameShape shape;
    shape.model = "R6";
    shape.seed = 7;
    shape.exposureMs = 250;
    int width = 0, height = 0;
    ASSERT_TRUE(LXZpSimFrameSize(shape, width, height));
    ASSERT_GE(height, 128) << "too few rows for the renderer to make a thread";
    // The frame as rendered on every processor; the renderer's bands never overlap, so the
    // frame is the same on any number of threads.
    const std::vector<std::uint16_t> expected = LXZpSimRenderFrame(shape);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(width) * height);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (const int refused = ForbidThreads())
            ::_exit(refused);
        std::vector<std::uint16_t> frame;
        LXZpSimRenderFrame(shape, frame);
        ::_exit(frame == expected ? 0 : kFrameDiffers);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "the renderer ended the process with signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    const int code = WEXITSTATUS(status);
    if (code == kNoOtherUser || code == kThreadsStillMade)
        GTEST_SKIP() << "this system lets the test's process make threads whatever its limit (" << code << ")";
    EXPECT_EQ(code, 0) << "the frame rendered without threads differs from the frame rendered on them";
}
