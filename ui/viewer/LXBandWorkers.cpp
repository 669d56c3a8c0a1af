/*
 * Runs numbered tasks on worker threads; LXRunBands builds one shared LXBandWorkers on its first
 * call and keeps it for later ones.
 */
#include "ui/viewer/LXBandWorkers.h"

#include "ground/records/LXCores.h"
#include "ground/records/LXWorkers.h"

LXBandWorkers::LXBandWorkers() : m_cores(LXUsableCores()) {}

void LXBandWorkers::Run(int count, const std::function<void(int)>& task) const
{
    LXRunOnWorkers(count, Threads(), task);
}

void LXRunBands(int count, const std::function<void(int)>& task)
{
    static const LXBandWorkers workers;
    workers.Run(count, task);
}
