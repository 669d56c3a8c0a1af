#pragma once
// How a test program starts the toolkit. The testing libraries a program links choose it while
// the program loads, before main (tests/CMakeLists.txt says which program links which).

class wxAppConsole;

struct LXTestStart {
    // Set by the engine's testing support (LXTestApp.cpp): makes the application object in its
    // start without a display. Null in the formats layer's programs, which get a plain one.
    wxAppConsole* (*windowlessApp)() = nullptr;
    // Set by the window library's testing support (LXTestUi.cpp): the program's cases make
    // windows, so the toolkit starts on a display.
    bool needsDisplay = false;
    // Set by the engine's testing support: waits for the files the program writes behind the
    // test (the settings writer's), so that none is written into a test's folder after it went.
    void (*waitForWritesBehind)() = nullptr;
};

LXTestStart& LXTestStartChoice();
