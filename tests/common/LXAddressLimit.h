#pragma once
// Running a piece of a test in a child process with a limited address space.

#include <cstddef>

// Runs body in a child process whose address space is limited to `limit` bytes (as a machine
// short of memory limits it) and returns the child's exit code, or 128 + the signal that ended
// it (an abort, a crash). Under the address sanitizer, whose shadow memory no such limit
// admits, body runs in this process without the limit.
int LXRunWithAddressLimit(std::size_t limit, int (*body)(void*), void* context);
template <class Body>
int LXRunWithAddressLimit(std::size_t limit, Body&& body)
{
    return LXRunWithAddressLimit(limit, [](void* c) { return (*static_cast<Body*>(c))(); }, &body);
}
