#include "LXScreenShots.h"

#include <dlfcn.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <array>
#include <cstring>

#include <wx/app.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "common/LXRealMenu.h"
#include "common/LXTestSupport.h"

namespace {

// The few Xlib calls the grab needs, and those of its shared-memory extension. libX11 and
// libXext are loaded with the toolkit; they are looked up by name so that the tests need not
// link them.
struct Xlib {
    using SyncFn = int (*)(void*, int);
    using RootFn = unsigned long (*)(void*, int);
    using ScreenFn = int (*)(void*);
    using GetImageFn = void* (*)(void*, unsigned long, int, int, unsigned int, unsigned int, unsigned long, int);
    using DestroyFn = int (*)(void*);
    using VisualFn = void* (*)(void*, int);
    using DepthFn = int (*)(void*, int);
    using ShmQueryFn = int (*)(void*);
    using ShmCreateFn = void* (*)(void*, void*, unsigned int, int, char*, void*, unsigned int, unsigned int);
    using ShmAttachFn = int (*)(void*, void*);
    using ShmGetImageFn = int (*)(void*, unsigned long, void*, int, int, unsigned long);
    using DisplayFn = void* (*)();
    using TrapPushFn = void (*)(void*);
    using TrapPopFn = int (*)(void*);
    template <class F>
    static F Find(const char* name)
    {
        return reinterpret_cast<F>(::dlsym(RTLD_DEFAULT, name));
    }
    SyncFn sync = Find<SyncFn>("XSync");
    RootFn root = Find<RootFn>("XRootWindow");
    ScreenFn screen = Find<ScreenFn>("XDefaultScreen");
    GetImageFn getImage = Find<GetImageFn>("XGetImage");
    DestroyFn destroy = Find<DestroyFn>("XDestroyImage");
    VisualFn visual = Find<VisualFn>("XDefaultVisual");
    DepthFn depth = Find<DepthFn>("XDefaultDepth");
    ShmQueryFn shmQuery = Find<ShmQueryFn>("XShmQueryExtension");
    ShmCreateFn shmCreate = Find<ShmCreateFn>("XShmCreateImage");
    ShmAttachFn shmAttach = Find<ShmAttachFn>("XShmAttach");
    ShmGetImageFn shmGetImage = Find<ShmGetImageFn>("XShmGetImage");
    // The toolkit's trap for X errors: an error it does not expect ends the program.
    DisplayFn gdkDisplay = Find<DisplayFn>("gdk_display_get_default");
    TrapPushFn trapPush = Find<TrapPushFn>("gdk_x11_display_error_trap_push");
    TrapPopFn trapPop = Find<TrapPopFn>("gdk_x11_display_error_trap_pop");
    bool Ok() const { return sync && root && screen && getImage && destroy; }
    bool ShmOk() const
    {
        return visual && depth && shmQuery && shmCreate && shmAttach && shmGetImage && gdkDisplay && trapPush && trapPop;
    }
};

const Xlib& X()
{
    static const Xlib x;
    return x;
}

// The head of Xlib's XImage, field for field. A ZPixmap of all planes of the tests' 24-bit
// virtual screens holds 32 bits a pixel: blue, green, red, unused.
struct Image {
    int width, height, xoffset, format;
    char* data;
    int byte_order, bitmap_unit, bitmap_bit_order, bitmap_pad, depth, bytes_per_line, bits_per_pixel;
};
constexpr int kZPixmap = 2;
constexpr unsigned long kAllPlanes = ~0UL;

// XShmSegmentInfo of the shared-memory extension.
struct ShmSegment {
    unsigned long shmseg = 0;
    int shmid = -1;
    char* shmaddr = nullptr;
    int readOnly = 0;
};

// A screen-sized image in memory shared with the X server, made once and used for every grab:
// the server writes the screen straight into it, where a plain XGetImage sends megabytes over
// the socket into fresh memory on each shot. Null when the server or the libraries do not offer
// the extension (the plain read is used then).
Image* SharedScreenImage(void* display, const wxSize& size)
{
    static Image* image = nullptr;
    static ShmSegment segment;
    static bool tried = false;
    static wxSize madeFor;
    if (tried)
        return image != nullptr && size == madeFor ? image : nullptr;
    tried = true;
    madeFor = size;
    const Xlib& x = X();
    if (!x.ShmOk() || !x.shmQuery(display))
        return nullptr;
    const int screen = x.screen(display);
    auto* made = static_cast<Image*>(x.shmCreate(display, x.visual(display, screen),
                                                 static_cast<unsigned>(x.depth(display, screen)), kZPixmap, nullptr,
                                                 &segment, static_cast<unsigned>(size.x), static_cast<unsigned>(size.y)));
    if (made == nullptr)
        return nullptr;
    const std::size_t bytes = static_cast<std::size_t>(made->bytes_per_line) * static_cast<std::size_t>(made->height);
    segment.shmid = made->depth == 24 && made->bits_per_pixel == 32 && made->byte_order == 0
                        ? ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600)
                        : -1;
    void* at = segment.shmid >= 0 ? ::shmat(segment.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
    bool attached = false;
    if (at != reinterpret_cast<void*>(-1)) {
        segment.shmaddr = static_cast<char*>(at);
        made->data = segment.shmaddr;
        void* gdk = x.gdkDisplay();
        x.trapPush(gdk);
        attached = x.shmAttach(display, &segment) != 0;
        x.sync(display, 0);
        attached = x.trapPop(gdk) == 0 && attached;
    }
    // Marked for removal at once: the segment goes when the program and the server have let go
    // of it, however the program ends.
    if (segment.shmid >= 0)
        ::shmctl(segment.shmid, IPC_RMID, nullptr);
    if (!attached) {
        if (segment.shmaddr != nullptr)
            ::shmdt(segment.shmaddr);
        made->data = nullptr;
        x.destroy(made);
        return nullptr;
    }
    image = made;
    return image;
}

// An image of the screen's size to fill: one of the earlier shots' images that nobody else holds
// any more, else a new one. Touching fresh memory for each shot of the whole screen costs more
// than reading the screen.
wxImage ScreenBuffer(const wxSize& size)
{
    static std::array<wxImage, 4> kept;
    for (wxImage& image : kept)
        if (image.IsOk() && image.GetSize() == size && image.GetRefData()->GetRefCount() == 1)
            return image;
    wxImage made(size.x, size.y, false);
    for (wxImage& image : kept)
        if (!image.IsOk() || image.GetSize() != size) {
            image = made;
            break;
        }
    return made;
}

// The screen as a 24-bit image, from a ZPixmap of 32 bits a pixel in the server's byte order
// (invalid for any other layout).
wxImage ToRgb(const Image& image, const wxSize& size)
{
    if (image.depth != 24 || image.bits_per_pixel != 32 || image.byte_order != 0)
        return wxImage();
    wxImage out = ScreenBuffer(size);
    unsigned char* to = out.GetData();
    for (int y = 0; y < size.y; ++y) {
        const auto* from = reinterpret_cast<const unsigned char*>(image.data) + static_cast<std::size_t>(y) * image.bytes_per_line;
        for (int i = 0; i < size.x; ++i, from += 4) {
            *to++ = from[2];
            *to++ = from[1];
            *to++ = from[0];
        }
    }
    return out;
}

}  // namespace

wxImage LXGrabScreen()
{
    void* display = wxGetDisplay();
    const Xlib& x = X();
    if (display == nullptr || !x.Ok())
        return wxImage();
    const wxSize size = wxGetDisplaySize();
    const unsigned long root = x.root(display, x.screen(display));
    if (Image* shared = SharedScreenImage(display, size)) {
        void* gdk = x.gdkDisplay();
        x.trapPush(gdk);
        const bool read = x.shmGetImage(display, root, shared, 0, 0, kAllPlanes) != 0;
        if (x.trapPop(gdk) == 0 && read)
            return ToRgb(*shared, size);
    }
    auto* image = static_cast<Image*>(x.getImage(display, root, 0, 0, static_cast<unsigned>(size.x),
                                                 static_cast<unsigned>(size.y), kAllPlanes, kZPixmap));
    if (image == nullptr)
        return wxImage();
    wxImage out = ToRgb(*image, size);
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
    // The window as the display server holds it, a top-level window's frame included.
    const wxImage screen = LXShootSettled([&window] { return LXOnScreen(window); });
    if (!screen.IsOk())
        return false;
    wxRect rect = LXOnScreen(window);
    rect.Intersect(wxRect(0, 0, screen.GetWidth(), screen.GetHeight()));
    if (rect.IsEmpty() || !screen.GetSubImage(rect).SaveFile(path, wxBITMAP_TYPE_PNG))
        return false;
    LXKeepTestFile(path, keepName);
    return true;
}
