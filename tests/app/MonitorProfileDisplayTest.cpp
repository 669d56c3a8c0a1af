// The monitor profile read from the X server, where colour managers publish it.
// Needs a display: the profile is published on the X server's root window and read back from it.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include "MonitorProfileSupport.h"

// The real display path: the profile is published on the X server's root window, as colour
// managers do, and read back without any stand-in.
TEST_F(MonitorProfileTest, ProfilePublishedOnTheXDisplayIsFound)
{
    void* lib = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (lib == nullptr)
        GTEST_SKIP() << "no X library";
    struct Display;
    auto openDisplay = reinterpret_cast<Display* (*)(const char*)>(::dlsym(lib, "XOpenDisplay"));
    auto closeDisplay = reinterpret_cast<int (*)(Display*)>(::dlsym(lib, "XCloseDisplay"));
    auto internAtom = reinterpret_cast<unsigned long (*)(Display*, const char*, int)>(::dlsym(lib, "XInternAtom"));
    auto rootWindow = reinterpret_cast<unsigned long (*)(Display*)>(::dlsym(lib, "XDefaultRootWindow"));
    auto changeProperty = reinterpret_cast<int (*)(Display*, unsigned long, unsigned long, unsigned long, int, int,
                                                   const unsigned char*, int)>(::dlsym(lib, "XChangeProperty"));
    auto deleteProperty =
        reinterpret_cast<int (*)(Display*, unsigned long, unsigned long)>(::dlsym(lib, "XDeleteProperty"));
    auto sync = reinterpret_cast<int (*)(Display*, int)>(::dlsym(lib, "XSync"));
    ASSERT_TRUE(openDisplay && closeDisplay && internAtom && rootWindow && changeProperty && deleteProperty && sync);
    Display* display = openDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const unsigned long atom = internAtom(display, "_ICC_PROFILE", 0);
    const std::vector<std::uint8_t> published = MakeWideRgbProfile(2.0);
    const unsigned long cardinal = 6;  // XA_CARDINAL
    changeProperty(display, rootWindow(display), atom, cardinal, 8, 0 /* PropModeReplace */, published.data(),
                   static_cast<int>(published.size()));
    sync(display, 0);

    LXSetScreenProfileProvider({});
    EXPECT_EQ(LXScreenIccProfile(), published);
    LXApp& app = wxGetApp();
    wxString err;
    app.SetupMonitorProfile(err);
    EXPECT_EQ(app.m_rgbProfileName, kLXDisplayProfileName);
    EXPECT_EQ(app.m_profileData, published);

    deleteProperty(display, rootWindow(display), atom);
    sync(display, 0);
    closeDisplay(display);
    ::dlclose(lib);
    EXPECT_TRUE(LXScreenIccProfile().empty());
}
