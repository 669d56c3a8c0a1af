#pragma once
// Threads that share the displays' pixel work (the loupe's bands, colour conversion), started
// when first needed and kept until the program ends. A job's tasks are handed out one at a time
// to whichever thread asks first, the calling thread included, and the caller waits only for the
// tasks taken: never for a thread that has not had a core yet (on a busy machine a woken thread
// may wait milliseconds for one), and no thread is started per job. Jobs give many small tasks,
// so that a thread late to start finds the work done.

#include <functional>

// Runs task(i) for every i in [0, count) and returns when all have run. A job asked for while
// another runs (from a task, or from a second thread) runs its tasks on the calling thread.
void LXRunBands(int count, const std::function<void(int)>& task);
