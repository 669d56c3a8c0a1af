#pragma once
// The system's notification sounds. Tests replace the sound with a recorder.

#include <functional>

enum class LXBeepKind { Information, Warning, Error };

// Sounds the beep of that kind (the toolkit's bell unless a hook is set).
void LXBeep(LXBeepKind kind);
// Replaces the sound (an empty function restores the bell).
void LXSetBeepHook(std::function<void(LXBeepKind)> hook);
