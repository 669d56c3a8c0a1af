#pragma once
// The ceilings of the tests' waits. A wait ends on the event it waits for; its ceiling only keeps
// a broken program from hanging the test, and must not cut short a working one that the machine
// keeps from running. With more work than processors a thread ready to run waits for its turn,
// and a minute on the clock may give the test and the programs it started a few seconds of work.
//
// So a ceiling counts the time on the clock less the time the test was held back: the time during
// which a thread of the test stood ready to run without a processor. The test is this program,
// every process it started and theirs, and, when this program runs on a screen of its own
// (scripts/with-own-display), that screen's server and window manager. The kernel counts each
// thread's time in its run queue (/proc/<pid>/task/<tid>/schedstat); between two looks, the most
// any one thread waited so is the time the test was held back. A program whose threads all wait
// their turn for nine tenths of the time thus gets ten times as long; on an idle machine, and for
// a program that hangs asleep, the ceiling is the clock's.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <unordered_map>

class LXWaitCeiling {
public:
    explicit LXWaitCeiling(int ceilingMs);

    // True once ceilingMs of time not held back have passed since the construction. While they
    // have not, the test's threads are looked at a few times a second at most.
    bool Passed();

    // How long the wait has lasted, and how much of it the test was held back ("412 s on the
    // clock, 388 s of it held back by other work on the machine").
    std::string Account();

private:
    std::chrono::steady_clock::time_point m_start;
    double m_heldAtStart = 0;
    double m_ceilingMs = 0;
};

// Each thread's time in its run queue (ns), by thread id.
using LXRunQueueWaits = std::unordered_map<pid_t, unsigned long long>;
// The milliseconds of an interval between two looks at the test's threads during which the test
// was held back: the most any one thread waited in its run queue, at most the interval.
double LXHeldBackOver(const LXRunQueueWaits& before, const LXRunQueueWaits& after, double intervalMs);

// Milliseconds the test has been held back (see above) since the first call; the threads are
// looked at afresh when the last look is older than `fresh`.
double LXHeldBackMs(std::chrono::milliseconds fresh = std::chrono::milliseconds(250));

// The root of the processes that make up the test: the with-own-display script this program
// runs under, else this program.
int LXTestProcessRoot();
