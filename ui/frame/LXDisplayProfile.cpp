// The screen's ICC profile as the X display publishes it, in the root window's _ICC_PROFILE
// property (where colour managers put it).
#include "ui/frame/LXDisplayProfile.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>

namespace {

// The few Xlib calls needed to read one root-window property, bound at run time so that the
// program does not depend on Xlib when it runs without an X display.
struct XDisplay;
using XAtom = unsigned long;
using XWindow = unsigned long;
using XOpenDisplayFn = XDisplay* (*)(const char*);
using XCloseDisplayFn = int (*)(XDisplay*);
using XInternAtomFn = XAtom (*)(XDisplay*, const char*, int);
using XDefaultRootWindowFn = XWindow (*)(XDisplay*);
using XGetWindowPropertyFn = int (*)(XDisplay*, XWindow, XAtom, long, long, int, XAtom, XAtom*, int*,
                                     unsigned long*, unsigned long*, unsigned char**);
using XFreeFn = int (*)(void*);

}  // namespace

std::vector<std::uint8_t> LXReadDisplayIccProfile()
{
    std::vector<std::uint8_t> bytes;
    if (std::getenv("DISPLAY") == nullptr)
        return bytes;
    void* lib = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (lib == nullptr)
        return bytes;
    auto openDisplay = reinterpret_cast<XOpenDisplayFn>(::dlsym(lib, "XOpenDisplay"));
    auto closeDisplay = reinterpret_cast<XCloseDisplayFn>(::dlsym(lib, "XCloseDisplay"));
    auto internAtom = reinterpret_cast<XInternAtomFn>(::dlsym(lib, "XInternAtom"));
    auto rootWindow = reinterpret_cast<XDefaultRootWindowFn>(::dlsym(lib, "XDefaultRootWindow"));
    auto getProperty = reinterpret_cast<XGetWindowPropertyFn>(::dlsym(lib, "XGetWindowProperty"));
    auto xfree = reinterpret_cast<XFreeFn>(::dlsym(lib, "XFree"));
    if (openDisplay && closeDisplay && internAtom && rootWindow && getProperty && xfree) {
        if (XDisplay* display = openDisplay(nullptr)) {
            // only_if_exists: a display that never heard of the atom has no profile.
            const XAtom atom = internAtom(display, "_ICC_PROFILE", 1);
            if (atom != 0) {
                XAtom type = 0;
                int format = 0;
                unsigned long count = 0, after = 0;
                unsigned char* data = nullptr;
                const int status = getProperty(display, rootWindow(display), atom, 0, LONG_MAX / 4, 0,
                                               0 /* AnyPropertyType */, &type, &format, &count, &after,
                                               &data);
                if (status == 0 && data != nullptr && format == 8 && count > 0)
                    bytes.assign(data, data + count);
                if (data != nullptr)
                    xfree(data);
            }
            closeDisplay(display);
        }
    }
    ::dlclose(lib);
    return bytes;
}
