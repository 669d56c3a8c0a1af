/*
 * Blocks the calling thread by polling for a file that the environment names.
 */
#include "ground/platform/LXSimDetectionHold.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "ground/platform/LXSimSwitches.h"

void LXSimHoldDetectionAnswer(const std::stop_token& stop)
{
    const char* file = std::getenv(kLXSimDetectionHoldVariable);
    if (file == nullptr || *file == 0 || LXSimSwitches().devices != LXDeviceMode::Sim)
        return;
    const std::string path = file;
    // F_OK tests existence only, so an empty file ends the wait; a stop request is noticed after
    // the current sleep.
    while (!stop.stop_requested() && ::access(path.c_str(), F_OK) != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}
