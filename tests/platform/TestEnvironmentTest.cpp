// The cases of a test program set and clear the simulators' variables while the program's threads
// look them up: in a test program the environment is looked up and changed one call at a time
// (common/LXTestMain.cpp), so that a lookup never reads a table that a change beside it freed.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(TestEnvironment, LookupsOnOtherThreadsFindTheirVariableWhileOthersAreAddedAndRemoved)
{
    constexpr const char* kProbe = "LORVEX_ENVIRONMENT_PROBE";
    ASSERT_EQ(setenv(kProbe, "kept", 1), 0);
    std::atomic<bool> stop{false};
    std::atomic<long> found{0}, missed{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!stop) {
                const char* value = std::getenv(kProbe);
                if (value != nullptr && std::strcmp(value, "kept") == 0)
                    ++found;
                else
                    ++missed;
                // A name that is not there walks the whole table.
                if (std::getenv("LORVEX_ENVIRONMENT_NOT_THERE") != nullptr)
                    ++missed;
            }
        });
    // Each variable added may move the table; each one removed shifts the entries after it.
    std::vector<std::string> names;
    for (int k = 0; k < 300; ++k)
        names.push_back("LORVEX_ENVIRONMENT_FILL_" + std::to_string(k));
    for (int round = 0; round < 20; ++round) {
        for (const std::string& name : names)
            ASSERT_EQ(setenv(name.c_str(), "x", 1), 0);
        for (const std::string& name : names)
            ASSERT_EQ(unsetenv(name.c_str()), 0);
    }
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_STREQ(std::getenv(kProbe), "kept");
    unsetenv(kProbe);
    EXPECT_EQ(std::getenv(kProbe), nullptr);
    EXPECT_GT(found.load(), 0);
    EXPECT_EQ(missed.load(), 0) << "a lookup beside a change did not find a variable that stood all along";
}

}  // namespace
