#include "ui/viewer/LXPaintBitmap.h"

#include <algorithm>
#include <cstring>

#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/window.h>

#if defined(__WXGTK3__) && __has_include(<cairo.h>)
#include <cairo.h>
#define LX_PAINT_SURFACE 1
#endif

LXPaintBitmap::~LXPaintBitmap() = default;

void* LXPaintBitmap::Surface(wxBitmap& bitmap, int width, int height)
{
#ifdef LX_PAINT_SURFACE
    // The bitmap's drawing context draws on the bitmap's own surface, which the bitmap keeps
    // (and makes at the first call); its pixbuf copy, if any, is dropped.
    cairo_t* cr = bitmap.CairoCreate();
    if (cr == nullptr)
        return nullptr;
    cairo_surface_t* surface = cairo_get_target(cr);
    cairo_destroy(cr);
    if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return nullptr;
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if ((format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32) ||
        cairo_image_surface_get_width(surface) != width ||
        cairo_image_surface_get_height(surface) != height || cairo_image_surface_get_stride(surface) % 4 != 0)
        return nullptr;
    return surface;
#else
    static_cast<void>(bitmap);
    static_cast<void>(width);
    static_cast<void>(height);
    return nullptr;
#endif
}

bool LXPaintBitmap::Begin(int width, int height, wxWindow* window, bool keepRows)
{
    m_kept = false;
    m_keptRows = 0;
    m_open = nullptr;
    m_pixels = nullptr;
    if (width <= 0 || height <= 0)
        return false;
    // A copy held elsewhere (a caller keeping the last picture) keeps that picture: this one
    // then gets a bitmap of its own.
    const bool alone =
        m_bitmap.IsOk() && m_bitmap.GetRefData() != nullptr && m_bitmap.GetRefData()->GetRefCount() == 1;
    const bool same = alone && m_width == width && m_height == height;
    const int lastHeight = m_height, lastCapacity = m_capacity;
#ifdef LX_PAINT_SURFACE
    // Only the height changed, within the rows the bitmap has: the bitmap stays, the picture is
    // its upper rows and the rows past it are not shown. Neither a bitmap is made nor a pixel
    // copied when a pane gets shorter, or taller again up to the height it had.
    if (!same && keepRows && alone && m_width == width && height <= m_capacity) {
        if (auto* surface = static_cast<cairo_surface_t*>(Surface(m_bitmap, width, m_capacity))) {
            cairo_surface_flush(surface);
            m_pixels = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
            m_rowPixels = static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) / 4;
            if (m_pixels != nullptr) {
                m_open = surface;
                m_height = height;
                m_keptRows = std::min(lastHeight, height);
                return true;
            }
        }
    }
#endif
    // Only the height changed, past the rows the bitmap has: the rows both pictures have are
    // copied from the last one, which is only read (a copy held elsewhere is left as it is).
    const bool carry = keepRows && m_bitmap.IsOk() && m_width == width && m_height != height && m_height > 0;
    wxBitmap last;
    std::vector<std::uint32_t> lastMemory;
    if (!same) {
        if (carry) {
            last = m_bitmap;
            lastMemory.swap(m_memory);
        }
        m_bitmap = wxBitmap(width, height, 24);
        if (!m_bitmap.IsOk())
            return false;
        m_width = width;
        m_height = height;
        m_capacity = height;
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
    if (auto* surface = static_cast<cairo_surface_t*>(Surface(m_bitmap, width, m_capacity))) {
        cairo_surface_flush(surface);  // cairo's own drawing there is done before ours starts
        m_pixels = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
        m_rowPixels = static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) / 4;
        if (m_pixels != nullptr) {
            m_open = surface;
            m_kept = same;
            m_keptRows = same ? height : carry ? CarryRows(last, lastMemory, lastHeight, lastCapacity) : 0;
            return true;
        }
    }
#endif
    const std::size_t count = static_cast<std::size_t>(width) * height;
    m_kept = same && m_memory.size() == count;
    m_memory.resize(count);
    m_pixels = m_memory.data();
    m_rowPixels = static_cast<std::size_t>(width);
    m_keptRows = m_kept ? height : carry ? CarryRows(last, lastMemory, lastHeight, lastCapacity) : 0;
    return true;
}

wxBitmap LXPaintBitmap::Picture() const
{
    if (!m_bitmap.IsOk() || m_capacity == m_height)
        return m_bitmap;
    return m_bitmap.GetSubBitmap(wxRect(0, 0, m_width, m_height));
}

int LXPaintBitmap::CarryRows(wxBitmap& last, const std::vector<std::uint32_t>& lastMemory, int lastHeight,
                             int lastCapacity)
{
    const int rows = std::min(lastHeight, m_height);
    const std::size_t width = static_cast<std::size_t>(m_width);
    // The last picture's pixels: those this class wrote in memory, else its bitmap's surface.
    if (lastMemory.size() == width * static_cast<std::size_t>(lastHeight)) {
        for (int y = 0; y < rows; ++y)
            std::memcpy(Row(y), lastMemory.data() + static_cast<std::size_t>(y) * width, width * 4);
        return rows;
    }
#ifdef LX_PAINT_SURFACE
    if (auto* surface = static_cast<cairo_surface_t*>(Surface(last, m_width, lastCapacity))) {
        cairo_surface_flush(surface);
        const auto* from = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface));
        const std::size_t stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) / 4;
        if (from != nullptr) {
            for (int y = 0; y < rows; ++y)
                std::memcpy(Row(y), from + static_cast<std::size_t>(y) * stride, width * 4);
            return rows;
        }
    }
#else
    static_cast<void>(last);
#endif
    return 0;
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
