// The test programs built at -O0 share a precompiled header compiled at that level; CMake makes it
// for a target with a source of its own, which this file is.
