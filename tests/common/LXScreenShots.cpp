#include "LXScreenShots.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

#include <wx/app.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "common/LXTestSupport.h"

namespace {

// The few Xlib calls the grab needs. libX11 is loaded with the toolkit; they are looked up by
// name so that the tests need not link it.
struct Xlib {
    using SyncFn = int (*)(void*, int);
    using RootFn = unsigned long (*)(void*, int);
    using ScreenFn = int (*)(void*);
    using GetImageFn = void* (*)(void*, unsigned long, int, int, unsigned int, unsigned int, unsigned long, int);
    using DestroyFn = int (*)(void*);
    SyncFn sync = reinterpret_cast<SyncFn>(::dlsym(RTLD_DEFAULT, "XSync"));
    RootFn root = reinterpret_cast<RootFn>(::dlsym(RTLD_DEFAULT, "XRootWindow"));
    ScreenFn screen = reinterpret_cast<ScreenFn>(::dlsym(RTLD_DEFAULT, "XDefaultScreen"));
    GetImageFn getImage = reinterpret_cast<GetImageFn>(::dlsym(RTLD_DEFAULT, "XGetImage"));
    DestroyFn destroy = reinterpret_cast<DestroyFn>(::dlsym(RTLD_DEFAULT, "XDestroyImage"));
    bool Ok() const { return sync && root && screen && getImage && destroy; }
};

const Xlib& X()
{
    static const Xlib x;
    return x;
}

}  // namespace

wxImage LXGrabScreen()
{
    void* display = wxGetDisplay();
    const Xlib& x = X();
    if (display == nullptr || !x.Ok())
        return wxImage();
    const wxSize size = wxGetDisplaySize();
    constexpr int kZPixmap = 2;
    // The head of Xlib's XImage, field for field. A ZPixmap of all planes of the tests' 24-bit
    // virtual screens holds 32 bits a pixel: blue, green, red, unused.
    struct Image {
        int width, height, xoffset, format;
        char* data;
        int byte_order, bitmap_unit, bitmap_bit_order, bitmap_pad, depth, bytes_per_line, bits_per_pixel;
    };
    auto* image = static_cast<Image*>(x.getImage(display, x.root(display, x.screen(display)), 0, 0,
                                                 static_cast<unsigned>(size.x), static_cast<unsigned>(size.y), ~0UL, kZPixmap));
    if (image == nullptr)
        return wxImage();
    wxImage out;
    if (image->depth == 24 && image->bits_per_pixel == 32 && image->byte_order == 0) {
        out.Create(size.x, size.y, false);
        unsigned char* to = out.GetData();
        for (int y = 0; y < size.y; ++y) {
            const auto* from = reinterpret_cast<const unsigned char*>(image->data) + static_cast<std::size_t>(y) * image->bytes_per_line;
            for (int i = 0; i < size.x; ++i, from += 4) {
                *to++ = from[2];
                *to++ = from[1];
                *to++ = from[0];
            }
        }
    }
    x.destroy(image);
    return out;
}

namespace {

// Handles the toolkit's pending events, waits until the display server has done everything the
// program asked of it (the configure and expose events that causes are then queued), and handles
// those events too.
void SettleWithServer()
{
    if (wxTheApp == nullptr)
        return;
    for (int i = 0; i < 20; ++i)
        wxTheApp->Yield(true);
    if (void* display = wxGetDisplay(); display != nullptr && X().sync != nullptr) {
        X().sync(display, 0);
        for (int i = 0; i < 20; ++i)
            wxTheApp->Yield(true);
    }
}

// Pixels of `area` in which two shots of the same size differ, counted up to limit + 1.
int Differing(const wxImage& a, const wxImage& b, const wxRect& area, int limit)
{
    int differing = 0;
    for (int y = area.y; y <= area.GetBottom() && differing <= limit; ++y)
        for (int x = area.x; x <= area.GetRight(); ++x) {
            const std::size_t at = 3 * (static_cast<std::size_t>(y) * a.GetWidth() + x);
            differing += std::memcmp(a.GetData() + at, b.GetData() + at, 3) != 0 ? 1 : 0;
        }
    return differing;
}

}  // namespace

wxImage LXShootSettled(const std::function<wxRect()>& area, int tolerance,
                       const std::function<bool(const wxImage&, const wxRect&)>& ready, int maxShots)
{
    wxImage last;
    // The toolkit paints on its frame clock and timers, which run only while events are handled: a
    // pause of a few frames, then handling the events, lets a paint scheduled before the pause land
    // before the next shot. Two shots that agree thus had no paint pending between them. While
    // they disagree the pause grows, up to 200 ms, so that a slow machine is waited for too.
    int pauseMs = 50;
    for (int shot = 0; shot < maxShots; ++shot) {
        SettleWithServer();
        wxMilliSleep(pauseMs);
        SettleWithServer();
        wxImage next = LXGrabScreen();
        if (!next.IsOk())
            return wxImage();
        wxRect rect = area();
        rect.Intersect(wxRect(0, 0, next.GetWidth(), next.GetHeight()));
        const bool agree = last.IsOk() && last.GetSize() == next.GetSize() &&
                           (rect.IsEmpty() || Differing(last, next, rect, tolerance) <= tolerance);
        const bool settled = agree && (!ready || ready(next, rect));
        last = next;
        if (settled)
            break;
        if (shot > 0)
            pauseMs = std::min(2 * pauseMs, 200);
    }
    return last;
}

bool LXPhotographWindow(wxWindow& window, const wxString& path, const wxString& keepName)
{
    window.Refresh();
    window.Update();
    const wxImage screen = LXShootSettled([&window] { return window.GetScreenRect(); });
    if (!screen.IsOk())
        return false;
    wxRect rect = window.GetScreenRect();
    rect.Intersect(wxRect(0, 0, screen.GetWidth(), screen.GetHeight()));
    if (rect.IsEmpty() || !screen.GetSubImage(rect).SaveFile(path, wxBITMAP_TYPE_PNG))
        return false;
    LXKeepTestFile(path, keepName);
    return true;
}
