#include "ui/viewer/LXPaintBitmap.h"

#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/window.h>

#if defined(__WXGTK3__) && __has_include(<cairo.h>)
#include <cairo.h>
#define LX_PAINT_SURFACE 1
#endif

LXPaintBitmap::~LXPaintBitmap() = default;

void* LXPaintBitmap::Surface()
{
#ifdef LX_PAINT_SURFACE
    // The bitmap's drawing context draws on the bitmap's own surface, which the bitmap keeps
    // (and makes at the first call); its pixbuf copy, if any, is dropped.
    cairo_t* cr = m_bitmap.CairoCreate();
    if (cr == nullptr)
        return nullptr;
    cairo_surface_t* surface = cairo_get_target(cr);
    cairo_destroy(cr);
    if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return nullptr;
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if ((format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32) ||
        cairo_image_surface_get_width(surface) != m_width || cairo_image_surface_get_height(surface) != m_height ||
        cairo_image_surface_get_stride(surface) % 4 != 0)
        return nullptr;
    return surface;
#else
    return nullptr;
#endif
}

bool LXPaintBitmap::Begin(int width, int height, wxWindow* window)
{
    m_kept = false;
    m_open = nullptr;
    m_pixels = nullptr;
    if (width <= 0 || height <= 0)
        return false;
    // A copy held elsewhere (a caller keeping the last picture) keeps that picture: this one
    // then gets a bitmap of its own.
    const bool same = m_bitmap.IsOk() && m_width == width && m_height == height &&
                      m_bitmap.GetRefData() != nullptr && m_bitmap.GetRefData()->GetRefCount() == 1;
    if (!same) {
        m_bitmap = wxBitmap(width, height, 24);
        if (!m_bitmap.IsOk())
            return false;
        m_width = width;
        m_height = height;
        m_memory.clear();
#ifdef LX_PAINT_SURFACE
        // Its surface is made like the window's, as the first blit would make it.
        if (window != nullptr && window->IsShownOnScreen()) {
            wxClientDC dc(window);
            if (wxGraphicsContext* gc = dc.GetGraphicsContext())
                if (auto* cr = static_cast<cairo_t*>(gc->GetNativeContext()))
                    m_bitmap.SetSourceSurface(cr, 0, 0);
        }
#else
        static_cast<void>(window);
#endif
    }
#ifdef LX_PAINT_SURFACE
    if (auto* surface = static_cast<cairo_surface_t*>(Surface())) {
        cairo_surface_flush(surface);  // cairo's own drawing there is done before ours starts
        m_pixels = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
        m_rowPixels = static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) / 4;
        if (m_pixels != nullptr) {
            m_open = surface;
            m_kept = same;
            return true;
        }
    }
#endif
    const std::size_t count = static_cast<std::size_t>(width) * height;
    m_kept = same && m_memory.size() == count;
    m_memory.resize(count);
    m_pixels = m_memory.data();
    m_rowPixels = static_cast<std::size_t>(width);
    return true;
}

void LXPaintBitmap::End()
{
#ifdef LX_PAINT_SURFACE
    if (m_open != nullptr) {
        cairo_surface_mark_dirty(static_cast<cairo_surface_t*>(m_open));
        m_open = nullptr;
        return;
    }
#endif
    if (m_memory.empty() || m_pixels != m_memory.data())
        return;
    wxImage image(m_width, m_height, false);
    unsigned char* out = image.GetData();
    for (const std::uint32_t p : m_memory) {
        *out++ = static_cast<unsigned char>(p >> 16);
        *out++ = static_cast<unsigned char>(p >> 8);
        *out++ = static_cast<unsigned char>(p);
    }
    m_bitmap = wxBitmap(image);
}

#undef LX_PAINT_SURFACE
