/*
 * Switches the monitors through X11 functions found at run time, and quietly does nothing where
 * the libraries, the display or DPMS are not there. The lookup is done once; each switch then
 * opens its own display connection and closes it again.
 */
#include "ground/platform/LXMonitorPower.h"

#include <dlfcn.h>

#include <cstdlib>

namespace {

// The X11 and DPMS calls, looked up at run time: the program runs without them (Wayland, no
// display), and the build needs no X headers for two calls.
struct XCalls {
    // Without the X headers the compiler cannot check these signatures; void* stands for Display*.
    void* (*openDisplay)(const char*) = nullptr;
    int (*closeDisplay)(void*) = nullptr;
    int (*flush)(void*) = nullptr;
    int (*dpmsCapable)(void*) = nullptr;
    int (*dpmsEnable)(void*) = nullptr;
    int (*dpmsForceLevel)(void*, unsigned short) = nullptr;
    bool ok = false;
};

const XCalls& Calls()
{
    // Initialised once, even with several threads, and a failed lookup is kept too. The libraries
    // stay loaded because the pointers lead into them.
    static const XCalls calls = [] {
        XCalls c;
        void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        void* xext = dlopen("libXext.so.6", RTLD_NOW | RTLD_LOCAL);
        if (x11 == nullptr || xext == nullptr)
            return c;
        c.openDisplay = reinterpret_cast<void* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
        c.closeDisplay = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XCloseDisplay"));
        c.flush = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XFlush"));
        c.dpmsCapable = reinterpret_cast<int (*)(void*)>(dlsym(xext, "DPMSCapable"));
        c.dpmsEnable = reinterpret_cast<int (*)(void*)>(dlsym(xext, "DPMSEnable"));
        c.dpmsForceLevel = reinterpret_cast<int (*)(void*, unsigned short)>(dlsym(xext, "DPMSForceLevel"));
        c.ok = c.openDisplay && c.closeDisplay && c.flush && c.dpmsCapable && c.dpmsEnable && c.dpmsForceLevel;
        return c;
    }();
    return calls;
}

}  // namespace

void MonitorPower(bool on)
{
    const XCalls& x = Calls();
    if (!x.ok || std::getenv("DISPLAY") == nullptr)
        return;
    // Null makes Xlib take the name from DISPLAY.
    void* display = x.openDisplay(nullptr);
    if (display == nullptr)
        return;
    if (x.dpmsCapable(display) != 0) {
        constexpr unsigned short kDpmsModeOn = 0;
        constexpr unsigned short kDpmsModeOff = 3;
        // DPMS must be enabled first, as the server refuses to force a level while it is disabled.
        x.dpmsEnable(display);
        x.dpmsForceLevel(display, on ? kDpmsModeOn : kDpmsModeOff);
        x.flush(display);
    }
    x.closeDisplay(display);
}
