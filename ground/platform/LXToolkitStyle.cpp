/*
 * Looks up GTK functions by name in the running process and calls them through hand-written
 * pointer types. A function that is not found leaves the widget unnamed or the sheet refused. The
 * compiler cannot check those types against GTK, so they must be kept in step with it by hand.
 */
#include "ground/platform/LXToolkitStyle.h"

#include <dlfcn.h>

#include <wx/window.h>

void LXNameWidget(wxWindow* window, const char* name)
{
    using SetName = void (*)(void*, const char*);
    // Looked up once, at the first call; a null result is kept as well.
    static const auto setName = reinterpret_cast<SetName>(dlsym(RTLD_DEFAULT, "gtk_widget_set_name"));
    if (setName != nullptr && window != nullptr && window->GetHandle() != nullptr)
        setName(window->GetHandle(), name);
}

bool LXAddStyleSheet(const char* sheet)
{
    using NewProvider = void* (*)();
    using LoadData = int (*)(void*, const char*, long, void**);
    using DefaultScreen = void* (*)();
    using AddForScreen = void (*)(void*, void*, unsigned);
    auto newProvider = reinterpret_cast<NewProvider>(dlsym(RTLD_DEFAULT, "gtk_css_provider_new"));
    auto loadData = reinterpret_cast<LoadData>(dlsym(RTLD_DEFAULT, "gtk_css_provider_load_from_data"));
    auto defaultScreen = reinterpret_cast<DefaultScreen>(dlsym(RTLD_DEFAULT, "gdk_screen_get_default"));
    auto addForScreen =
        reinterpret_cast<AddForScreen>(dlsym(RTLD_DEFAULT, "gtk_style_context_add_provider_for_screen"));
    if (!newProvider || !loadData || !defaultScreen || !addForScreen)
        return false;
    void* screen = defaultScreen();
    if (screen == nullptr)
        return false;
    void* provider = newProvider();
    // The length -1 tells GTK that the sheet ends at its zero byte.
    if (provider == nullptr || !loadData(provider, sheet, -1, nullptr))
        return false;
    addForScreen(screen, provider, 800 /* application priority */);
    return true;
}
