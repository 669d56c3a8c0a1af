#pragma once
// The camera's gain (flat-field) file made from a saved gain calibration capture.

struct LXpicture;

// Measures the saved flat picture and writes the current camera's gain file from it. 0, or the
// first failing code of reading, measuring or writing.
int zpMakeGainFile(LXpicture& picture);
