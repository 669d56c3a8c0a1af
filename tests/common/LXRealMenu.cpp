#include "common/LXRealMenu.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <wx/eventfilter.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/scrolwin.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "common/LXTestSupport.h"
#include "common/LXWaitCeiling.h"
#include "ground/platform/LXUserDialogs.h"

// The toolkit's and the X server's own headers last: X11's macros (None, Bool, Status) would
// clash with names in the headers above.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using Clock = std::chrono::steady_clock;

// How long a pointer move or a click may go unanswered before it is sent again: an event that
// reached the menu before it took the pointer is lost, a repeated one is harmless.
constexpr auto kRetryAfter = std::chrono::milliseconds(1000);

// A label as the user reads it: mnemonic underscores ("_File", "Save__As" for "Save_As") and
// markers ("&File") removed, the accelerator text after a tab cut off.
wxString Plain(const wxString& label, char marker)
{
    wxString out;
    const wxString text = label.BeforeFirst('\t');
    for (size_t i = 0; i < text.length(); ++i) {
        if (text[i] == marker) {
            if (i + 1 < text.length() && text[i + 1] == marker)
                out += text[++i];
            continue;
        }
        out += text[i];
    }
    return out.Trim().Trim(false);
}

wxString ItemLabel(GtkWidget* item)
{
    const gchar* label = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
    // An item of a stock id shows the stock item's label, which its own label names.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GtkStockItem stock;
    if (label != nullptr && GTK_IS_IMAGE_MENU_ITEM(item) &&
        gtk_image_menu_item_get_use_stock(GTK_IMAGE_MENU_ITEM(item)) && gtk_stock_lookup(label, &stock))
        label = stock.label;
    G_GNUC_END_IGNORE_DEPRECATIONS
    return Plain(wxString::FromUTF8(label != nullptr ? label : ""), '_');
}

Display* XDisplayOfToolkit()
{
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display))
        return nullptr;
    return gdk_x11_display_get_xdisplay(display);
}

// The X server's own input: what a pointer or a keyboard sends. The requests go on the
// toolkit's connection, after the requests that mapped the menu.
void MovePointer(int x, int y)
{
    if (Display* d = XDisplayOfToolkit()) {
        XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
        XFlush(d);
    }
}

void Click(int x, int y, unsigned button = 1)
{
    if (Display* d = XDisplayOfToolkit()) {
        XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(d, button, True, CurrentTime);
        XTestFakeButtonEvent(d, button, False, CurrentTime);
        XFlush(d);
    }
}

void PressKey(KeySym sym)
{
    if (Display* d = XDisplayOfToolkit()) {
        const KeyCode code = XKeysymToKeycode(d, sym);
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        XFlush(d);
    }
}

bool Mapped(GtkWidget* w)
{
    if (w == nullptr || !gtk_widget_get_mapped(w))
        return false;
    GtkWidget* top = gtk_widget_get_toplevel(w);
    GdkWindow* window = top != nullptr ? gtk_widget_get_window(top) : nullptr;
    return window != nullptr && gdk_window_is_viewable(window);
}

// The centre of a widget on the screen; false while it has no place yet.
bool ScreenCentre(GtkWidget* w, int& x, int& y)
{
    GtkAllocation a;
    gtk_widget_get_allocation(w, &a);
    GtkWidget* top = gtk_widget_get_toplevel(w);
    if (a.width <= 1 || a.height <= 1 || top == nullptr || gtk_widget_get_window(top) == nullptr)
        return false;
    int tx = 0, ty = 0;
    if (!gtk_widget_translate_coordinates(w, top, a.width / 2, a.height / 2, &tx, &ty))
        return false;
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
    x = ox + tx;
    y = oy + ty;
    return true;
}

// The popup menu shown on the screen (not a submenu of another menu), or null.
GtkWidget* ShownPopupMenu()
{
    GtkWidget* found = nullptr;
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l != nullptr && found == nullptr; l = l->next) {
        GtkWidget* window = GTK_WIDGET(l->data);
        if (!GTK_IS_BIN(window))
            continue;
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
        if (child == nullptr || !GTK_IS_MENU(child) || !Mapped(child))
            continue;
        GtkWidget* attach = gtk_menu_get_attach_widget(GTK_MENU(child));
        if (attach != nullptr && GTK_IS_MENU_ITEM(attach))
            continue;
        found = child;
    }
    g_list_free(tops);
    return found;
}

void FindMenuBar(GtkWidget* w, gpointer result)
{
    auto* found = static_cast<GtkWidget**>(result);
    if (*found != nullptr)
        return;
    if (GTK_IS_MENU_BAR(w)) {
        *found = w;
        return;
    }
    if (GTK_IS_CONTAINER(w))
        gtk_container_forall(GTK_CONTAINER(w), FindMenuBar, result);
}

struct ItemSearch {
    wxString label;
    GtkWidget* item = nullptr;
    wxString seen;  // the labels present, for the failure message
};

void FindItem(GtkWidget* w, gpointer data)
{
    auto* search = static_cast<ItemSearch*>(data);
    if (!GTK_IS_MENU_ITEM(w) || GTK_IS_SEPARATOR_MENU_ITEM(w) || !gtk_widget_get_visible(w))
        return;
    const wxString label = ItemLabel(w);
    if (!search->seen.empty())
        search->seen += ", ";
    search->seen += "\"" + label + "\"";
    if (search->item == nullptr && label == search->label)
        search->item = w;
}

// One pick: a state machine stepped from the toolkit's loop (the test's own loop for the menu
// bar, a timer source inside the popup's loop for a popup) until it has finished.
class Picker {
public:
    enum class Goal { Activate, ReadEnabled };

    Picker(const LXMenuPath& path, GtkWidget* menuBar, Goal goal, int timeoutMs)
        : m_goal(goal), m_menuBar(menuBar), m_deadline(timeoutMs)
    {
        for (const wxString& label : path)
            m_path.push_back(Plain(label, '&'));
    }
    ~Picker() { ReleaseItem(); }

    // Called when the popup has shown (the sink goes back then).
    std::function<void()> m_onShown;
    // Called once the item has been carried out.
    std::function<void()> m_onPicked;

    bool Finished() const { return m_phase == Phase::Done || m_phase == Phase::Failed; }
    bool Succeeded() const { return m_phase == Phase::Done; }
    bool Activated() const { return m_activated; }
    bool Enabled() const { return m_enabled; }
    const wxString& Error() const { return m_error; }

    void Step()
    {
        if (Finished())
            return;
        if (m_deadline.Passed()) {
            Fail("timed out (" + m_deadline.Account() + ") " + Waiting());
            return;
        }
        switch (m_phase) {
        case Phase::FindShell: FindShell(); break;
        case Phase::FindItem: FindItemInShell(); break;
        case Phase::WaitSelected: WaitSelected(); break;
        case Phase::WaitSubmenu: WaitSubmenu(); break;
        case Phase::WaitActivated:
            if (m_activated)
                m_phase = Phase::Done;
            break;
        default: break;
        }
    }

    // The pick did not end: closes what it left open.
    void Abandon(const wxString& why)
    {
        if (!Finished())
            Fail(why + " " + Waiting());
    }

private:
    enum class Phase { FindShell, FindItem, WaitSelected, WaitSubmenu, WaitActivated, Done, Failed };

    wxString Waiting() const
    {
        const wxString label = m_level < m_path.size() ? m_path[m_level] : wxString();
        switch (m_phase) {
        case Phase::FindShell: return "waiting for the popup menu to show";
        case Phase::FindItem: return "waiting for the item \"" + label + "\" to show";
        case Phase::WaitSelected: return "waiting for \"" + label + "\" to be selected";
        case Phase::WaitSubmenu: return "waiting for the submenu of \"" + label + "\" to open";
        case Phase::WaitActivated: return "waiting for \"" + label + "\" to be carried out";
        default: return wxString();
        }
    }

    bool Last() const { return m_level + 1 == m_path.size(); }

    void FindShell()
    {
        // Level 0 only: deeper menus are the submenus the picker opened itself.
        GtkWidget* shell = m_menuBar != nullptr ? m_menuBar : ShownPopupMenu();
        if (shell == nullptr)
            return;
        m_top = shell;
        m_shell = shell;
        if (m_menuBar == nullptr && m_onShown) {
            m_onShown();
            m_onShown = nullptr;
        }
        m_phase = Phase::FindItem;
        FindItemInShell();
    }

    void FindItemInShell()
    {
        ItemSearch search;
        search.label = m_path[m_level];
        gtk_container_forall(GTK_CONTAINER(m_shell), FindItem, &search);
        if (search.item == nullptr) {
            Fail("no item \"" + search.label + "\" in the menu; it holds " + search.seen);
            return;
        }
        int x = 0, y = 0;
        if (!Mapped(search.item) || !ScreenCentre(search.item, x, y))
            return;  // not laid out yet
        HoldItem(search.item);
        const bool sensitive = gtk_widget_is_sensitive(m_item);
        if (Last() && m_goal == Goal::ReadEnabled) {
            m_enabled = sensitive;
            CloseMenus();
            m_phase = Phase::Done;
            return;
        }
        if (!sensitive) {
            Fail("the item \"" + search.label + "\" is disabled");
            return;
        }
        if (!Last() && gtk_menu_item_get_submenu(GTK_MENU_ITEM(m_item)) == nullptr) {
            Fail("the item \"" + search.label + "\" opens no submenu");
            return;
        }
        if (m_level == 0 && m_menuBar != nullptr) {
            // A title of the menu bar opens its menu when clicked.
            Click(x, y);
            m_sentAt = Clock::now();
            m_phase = Phase::WaitSubmenu;
            return;
        }
        // A move from beside the target, so that the pointer enters the item even when it
        // already stood there.
        MovePointer(x + 3, y + 1);
        MovePointer(x, y);
        m_sentAt = Clock::now();
        m_phase = Phase::WaitSelected;
    }

    void WaitSelected()
    {
        if (gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(m_shell)) != m_item) {
            int x = 0, y = 0;
            if (Clock::now() - m_sentAt > kRetryAfter && ScreenCentre(m_item, x, y)) {
                MovePointer(x + 3, y + 1);
                MovePointer(x, y);
                m_sentAt = Clock::now();
            }
            return;
        }
        if (Last()) {
            m_handler = g_signal_connect_after(m_item, "activate", G_CALLBACK(OnActivated), this);
            PressKey(XK_Return);
            m_phase = Phase::WaitActivated;
            return;
        }
        // The submenu opens as the pointer rests on its item, as it does for a user.
        m_sentAt = Clock::now();
        m_phase = Phase::WaitSubmenu;
    }

    // True when the submenu of the item holds an item the keyboard can select: the Right key then
    // opens it (on a submenu of disabled items GTK moves on to the next menu instead).
    static bool HasSensitiveItem(GtkWidget* submenu)
    {
        bool found = false;
        gtk_container_forall(
            GTK_CONTAINER(submenu),
            [](GtkWidget* w, gpointer data) {
                if (GTK_IS_MENU_ITEM(w) && !GTK_IS_SEPARATOR_MENU_ITEM(w) && gtk_widget_get_visible(w) &&
                    gtk_widget_is_sensitive(w))
                    *static_cast<bool*>(data) = true;
            },
            &found);
        return found;
    }

    void WaitSubmenu()
    {
        GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(m_item));
        if (Mapped(submenu)) {
            m_shell = submenu;
            ++m_level;
            m_phase = Phase::FindItem;
            return;
        }
        if (Clock::now() - m_sentAt <= kRetryAfter)
            return;
        // The click or the key was lost. A menu-bar title is clicked again only while nothing
        // is selected, since a second click on an open title would close its menu; an item of
        // a menu opens with the Right key while it is selected, else it is selected again.
        GtkWidget* selected = gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(m_shell));
        int x = 0, y = 0;
        if (m_level == 0 && m_menuBar != nullptr) {
            if (selected == nullptr && ScreenCentre(m_item, x, y))
                Click(x, y);
        } else if (selected == m_item) {
            GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(m_item));
            if (submenu != nullptr && HasSensitiveItem(submenu)) {
                PressKey(XK_Right);
            } else if (ScreenCentre(m_item, x, y)) {
                MovePointer(x + 3, y + 1);
                MovePointer(x, y);
            }
        } else {
            m_phase = Phase::FindItem;
            return;
        }
        m_sentAt = Clock::now();
    }

    static void OnActivated(GtkMenuItem*, gpointer data)
    {
        auto* self = static_cast<Picker*>(data);
        self->m_activated = true;
        if (self->m_phase == Phase::WaitActivated)
            self->m_phase = Phase::Done;
        if (self->m_onPicked)
            self->m_onPicked();
    }

    void HoldItem(GtkWidget* item)
    {
        ReleaseItem();
        m_item = item;
        g_object_ref(m_item);
    }
    void ReleaseItem()
    {
        if (m_item == nullptr)
            return;
        if (m_handler != 0 && g_signal_handler_is_connected(m_item, m_handler))
            g_signal_handler_disconnect(m_item, m_handler);
        m_handler = 0;
        g_object_unref(m_item);
        m_item = nullptr;
    }

    void CloseMenus()
    {
        if (m_top != nullptr && GTK_IS_MENU_SHELL(m_top))
            gtk_menu_shell_cancel(GTK_MENU_SHELL(m_top));
        else if (GtkWidget* popup = ShownPopupMenu())
            gtk_menu_shell_cancel(GTK_MENU_SHELL(popup));
    }

    void Fail(const wxString& error)
    {
        m_error = error;
        m_phase = Phase::Failed;
        CloseMenus();
        if (m_onShown) {
            m_onShown();
            m_onShown = nullptr;
        }
    }

    Goal m_goal;
    GtkWidget* m_menuBar;
    LXWaitCeiling m_deadline;
    std::vector<wxString> m_path;
    size_t m_level = 0;
    Phase m_phase = Phase::FindShell;
    GtkWidget* m_top = nullptr;    // the menu bar or the popup menu
    GtkWidget* m_shell = nullptr;  // the menu that holds m_item
    GtkWidget* m_item = nullptr;   // the item of the current level (a reference held)
    gulong m_handler = 0;
    bool m_activated = false;
    bool m_enabled = false;
    Clock::time_point m_sentAt;
    wxString m_error;
};

::testing::AssertionResult Failure(const LXMenuPath& path, const wxString& error)
{
    wxString where;
    for (const wxString& label : path)
        where += (where.empty() ? "" : " > ") + label;
    return ::testing::AssertionFailure() << "menu " << where.utf8_string() << ": " << error.utf8_string();
}

GtkWidget* MenuBarOf(wxFrame& frame)
{
    GtkWidget* found = nullptr;
    if (wxMenuBar* bar = frame.GetMenuBar(); bar != nullptr && bar->GetHandle() != nullptr)
        FindMenuBar(bar->GetHandle(), &found);
    if (found == nullptr && frame.GetHandle() != nullptr)
        FindMenuBar(frame.GetHandle(), &found);
    return found;
}

::testing::AssertionResult RunMenuBar(wxFrame& frame, const LXMenuPath& path, Picker::Goal goal, bool* enabled,
                                      int timeoutMs)
{
    if (path.empty())
        return Failure(path, "no label given");
    if (XDisplayOfToolkit() == nullptr)
        return Failure(path, "the display is not an X server");
    GtkWidget* bar = MenuBarOf(frame);
    if (bar == nullptr)
        return Failure(path, "the frame has no menu bar");
    if (!LXPumpEventsUntil([bar] { return Mapped(bar); }, timeoutMs))
        return Failure(path, "the frame's menu bar is not shown");
    Picker picker(path, bar, goal, timeoutMs);
    // The picker's own deadline ends the loop; the pump's is only a backstop.
    LXPumpEventsUntil(
        [&] {
            picker.Step();
            return picker.Finished();
        },
        timeoutMs + 10000);
    picker.Abandon("stopped");
    if (!picker.Succeeded())
        return Failure(path, picker.Error());
    if (enabled != nullptr)
        *enabled = picker.Enabled();
    // Whatever the handler queued runs before the test looks.
    LXPumpPendingEvents();
    return ::testing::AssertionSuccess();
}

// Runs until the popup's caller has returned, which removes it.
gboolean StepPicker(gpointer data)
{
    static_cast<Picker*>(data)->Step();
    return G_SOURCE_CONTINUE;
}

}  // namespace

bool LXWaitUntilMapped(wxWindow& window, int timeoutMs)
{
    GtkWidget* widget = window.GetHandle();
    return widget != nullptr && LXPumpEventsUntil([widget] { return Mapped(widget); }, timeoutMs);
}

namespace {

bool FramedByManager(GdkWindow* window);

}  // namespace

// Waits until the window is mapped and its top-level window stands still where the window
// manager put it: framed by it (when one runs) and at the same place in several looks in a row, a
// few display frames apart. A dialog just mapped is still being placed and framed; a click sent
// at the place it had would miss it.
bool LXWaitUntilPlaced(wxWindow& window, int timeoutMs)
{
    if (!LXWaitUntilMapped(window, timeoutMs))
        return false;
    wxWindow* top = wxGetTopLevelParent(&window);
    GtkWidget* widget = top != nullptr ? top->GetHandle() : nullptr;
    GdkWindow* gdk = widget != nullptr ? gtk_widget_get_window(widget) : nullptr;
    if (gdk == nullptr)
        return false;
    Display* d = XDisplayOfToolkit();
    Window check = 0;
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const Atom supporting = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
        if (XGetWindowProperty(d, DefaultRootWindow(d), supporting, 0, 1, False, XA_WINDOW, &type, &format, &items,
                               &after, &data) == Success &&
            items == 1 && data != nullptr)
            check = *reinterpret_cast<Window*>(data);
        if (data != nullptr)
            XFree(data);
    }
    // Popups (menus, tips) are left alone by the window manager: the program places them.
    const bool managed =
        check != 0 && GTK_IS_WINDOW(widget) && gtk_window_get_window_type(GTK_WINDOW(widget)) == GTK_WINDOW_TOPLEVEL;
    if (managed && !LXPumpEventsUntil([gdk] { return FramedByManager(gdk); }, timeoutMs))
        return false;
    // A caller that cannot wait (a click from inside a look of its own, repeated) takes the
    // window as it stands once it is framed.
    if (timeoutMs <= 0)
        return true;
    int x = -1, y = -1, w = -1, h = -1, same = 0;
    return LXPumpEventsUntil(
        [&] {
            int nx = 0, ny = 0;
            gdk_window_get_origin(gdk, &nx, &ny);
            const int nw = gdk_window_get_width(gdk), nh = gdk_window_get_height(gdk);
            same = nx == x && ny == y && nw == w && nh == h ? same + 1 : 0;
            x = nx;
            y = ny;
            w = nw;
            h = nh;
            if (same < 3)
                wxMilliSleep(20);
            return same >= 3;
        },
        timeoutMs);
}

bool LXRealClick(wxWindow& control, int timeoutMs)
{
    GtkWidget* widget = control.GetHandle();
    if (widget == nullptr || XDisplayOfToolkit() == nullptr || !LXWaitUntilPlaced(control, timeoutMs))
        return false;
    int x = 0, y = 0;
    if (!ScreenCentre(widget, x, y))
        return false;
    Click(x, y);
    return true;
}

namespace {

// Sees the toolkit hand a window the press of a mouse button.
class PressSeen : public wxEventFilter {
public:
    PressSeen(wxWindow& window, int button)
        : m_window(&window),
          m_types{button == 3   ? wxEVT_RIGHT_DOWN
                  : button == 2 ? wxEVT_MIDDLE_DOWN
                                : wxEVT_LEFT_DOWN,
                  button == 3   ? wxEVT_RIGHT_DCLICK
                  : button == 2 ? wxEVT_MIDDLE_DCLICK
                                : wxEVT_LEFT_DCLICK}
    {
        wxEvtHandler::AddFilter(this);
    }
    ~PressSeen() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override
    {
        if ((event.GetEventType() == m_types[0] || event.GetEventType() == m_types[1]) &&
            event.GetEventObject() == m_window)
            m_seen = true;
        return Event_Skip;
    }
    bool Seen() const { return m_seen; }

private:
    wxWindow* m_window;
    wxEventType m_types[2];
    bool m_seen = false;
};

}  // namespace

bool LXRealClickAt(wxWindow& window, const wxPoint& at, bool control, int button, int timeoutMs)
{
    Display* d = XDisplayOfToolkit();
    if (d == nullptr || !LXWaitUntilPlaced(window, timeoutMs))
        return false;
    const wxPoint screen = window.ClientToScreen(at);
    if (!control) {
        Click(screen.x, screen.y, static_cast<unsigned>(button));
        return true;
    }
    // The Control key is held until the window has had the press, as a hand holds it: a window
    // manager that takes the press first (to raise and focus the window) hands it on only after
    // the key would otherwise be up again.
    const KeyCode ctrl = XKeysymToKeycode(d, XK_Control_L);
    const PressSeen pressed(window, button);
    XTestFakeKeyEvent(d, ctrl, True, CurrentTime);
    Click(screen.x, screen.y, static_cast<unsigned>(button));
    const bool seen = LXPumpEventsUntil([&] { return pressed.Seen(); }, timeoutMs);
    XTestFakeKeyEvent(d, ctrl, False, CurrentTime);
    XFlush(d);
    return seen;
}

::testing::AssertionResult LXPickMenuBarItem(wxFrame& frame, const LXMenuPath& path, int timeoutMs)
{
    return RunMenuBar(frame, path, Picker::Goal::Activate, nullptr, timeoutMs);
}

::testing::AssertionResult LXMenuBarItemEnabled(wxFrame& frame, const LXMenuPath& path, bool& enabled, int timeoutMs)
{
    return RunMenuBar(frame, path, Picker::Goal::ReadEnabled, &enabled, timeoutMs);
}

::testing::AssertionResult LXPickPopupItem(const std::function<void()>& open, const LXMenuPath& path,
                                           const std::function<void()>& picked, int timeoutMs)
{
    if (path.empty())
        return Failure(path, "no label given");
    if (XDisplayOfToolkit() == nullptr)
        return Failure(path, "the display is not an X server");
    auto picker = std::make_unique<Picker>(path, nullptr, Picker::Goal::Activate, timeoutMs);
    // The sink is set aside so that the popup is the toolkit's own, and comes back as soon as
    // the popup has shown.
    LXDialogSink saved = LXSetDialogSink({});
    bool restored = false;
    auto restore = [&] {
        if (!restored) {
            LXSetDialogSink(saved);
            restored = true;
        }
    };
    picker->m_onShown = restore;
    picker->m_onPicked = picked;
    const guint source = g_timeout_add(10, StepPicker, picker.get());
    open();
    g_source_remove(source);
    restore();
    picker->Abandon("the popup's caller returned");
    if (!picker->Succeeded())
        return Failure(path, picker->Error());
    if (!picker->Activated())
        return Failure(path, "the item was not carried out");
    LXPumpPendingEvents();
    return ::testing::AssertionSuccess();
}

namespace {

GdkWindow* TopGdkWindow(wxWindow& window)
{
    wxWindow* top = wxGetTopLevelParent(&window);
    GtkWidget* widget = top != nullptr ? top->GetHandle() : nullptr;
    return widget != nullptr ? gtk_widget_get_window(widget) : nullptr;
}

// A control's area relative to its top-level window's inside; false while it has none.
bool AreaInTop(wxWindow& control, wxRect& area)
{
    GtkWidget* widget = control.GetHandle();
    wxWindow* top = wxGetTopLevelParent(&control);
    if (widget == nullptr || top == nullptr || top->GetHandle() == nullptr || !gtk_widget_get_mapped(widget))
        return false;
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    int x = 0, y = 0;
    if (!gtk_widget_translate_coordinates(widget, top->GetHandle(), 0, 0, &x, &y))
        return false;
    area = wxRect(x, y, a.width, a.height);
    return true;
}

// True once the window manager has told the window the size of its frame.
bool FramedByManager(GdkWindow* window)
{
    Display* d = XDisplayOfToolkit();
    if (d == nullptr || window == nullptr)
        return false;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom extents = XInternAtom(d, "_NET_FRAME_EXTENTS", False);
    gdk_x11_display_error_trap_push(gdk_display_get_default());
    const int status = XGetWindowProperty(d, GDK_WINDOW_XID(window), extents, 0, 4, False, XA_CARDINAL, &type,
                                          &format, &items, &after, &data);
    gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
    if (data != nullptr)
        XFree(data);
    return status == Success && items == 4;
}

wxString RectText(const wxRect& r)
{
    return wxString::Format("%d,%d %dx%d", r.x, r.y, r.width, r.height);
}

// The shown controls of a window, those inside scrolled areas aside (they may lie past the
// area's visible part by design).
void ShownControls(wxWindow& window, std::vector<wxWindow*>& out)
{
    for (wxWindow* child : window.GetChildren()) {
        if (child->IsTopLevel() || !child->IsShownOnScreen())
            continue;
        out.push_back(child);
        if (dynamic_cast<wxScrollHelperBase*>(child) == nullptr)
            ShownControls(*child, out);
    }
}

}  // namespace

wxRect LXOnScreen(wxWindow& window)
{
    if (!window.IsTopLevel())
        return LXClientOnScreen(window);
    GdkWindow* gdk = TopGdkWindow(window);
    if (gdk == nullptr || !gdk_window_is_viewable(gdk))
        return wxRect();
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk, &frame);
    return wxRect(frame.x, frame.y, frame.width, frame.height);
}

wxRect LXClientOnScreen(wxWindow& window)
{
    GdkWindow* gdk = TopGdkWindow(window);
    if (gdk == nullptr || !gdk_window_is_viewable(gdk))
        return wxRect();
    int x = 0, y = 0;
    gdk_window_get_origin(gdk, &x, &y);
    if (window.IsTopLevel())
        return wxRect(x, y, gdk_window_get_width(gdk), gdk_window_get_height(gdk));
    wxRect area;
    if (!AreaInTop(window, area))
        return wxRect();
    area.Offset(x, y);
    return area;
}

::testing::AssertionResult LXLiesWholeOnScreen(wxTopLevelWindow& window, int timeoutMs)
{
    return LXLiesWholeOnScreen(window, {}, timeoutMs);
}

::testing::AssertionResult LXLiesWholeOnScreen(wxTopLevelWindow& window, const std::vector<const wxWindow*>& skip,
                                               int timeoutMs)
{
    if (XDisplayOfToolkit() == nullptr)
        return ::testing::AssertionFailure() << "the display is not an X server";
    if (!LXWaitUntilMapped(window, timeoutMs))
        return ::testing::AssertionFailure() << "the window was not mapped";
    GdkWindow* gdk = TopGdkWindow(window);
    if (!LXPumpEventsUntil([gdk] { return FramedByManager(gdk); }, timeoutMs))
        return ::testing::AssertionFailure() << "no window manager framed the window";
    if (!LXWaitUntilPlaced(window, timeoutMs))
        return ::testing::AssertionFailure() << "the window did not come to rest";
    // A size the program asked for reaches the screen once the window manager has let it.
    const wxString title = window.GetTitle();
    wxString faults;
    if (!LXPumpEventsUntil([&] { return LXClientOnScreen(window).GetSize() == window.GetClientSize(); }, timeoutMs))
        faults += wxString::Format("\n  the program made it %dx%d inside; the screen shows %dx%d", window.GetClientSize().x,
                                   window.GetClientSize().y, LXClientOnScreen(window).width,
                                   LXClientOnScreen(window).height);
    const wxRect frame = LXOnScreen(window), inside = LXClientOnScreen(window);
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_display_get_default(), gdk);
    GdkRectangle work{0, 0, 0, 0};
    if (monitor != nullptr)
        gdk_monitor_get_workarea(monitor, &work);
    const wxRect screen(work.x, work.y, work.width, work.height);
    if (frame.IsEmpty() || inside.IsEmpty())
        faults += "\n  the window has no place on the screen";
    else if (!screen.Contains(frame))
        faults += "\n  its frame " + RectText(frame) + " is not inside the screen " + RectText(screen);
    std::vector<wxWindow*> controls;
    ShownControls(window, controls);
    const wxRect room(0, 0, inside.width, inside.height);
    const auto skipped = [&](const wxWindow* control) {
        for (const wxWindow* w = control; w != nullptr && w != &window; w = w->GetParent())
            if (std::find(skip.begin(), skip.end(), w) != skip.end())
                return true;
        return false;
    };
    for (wxWindow* control : controls) {
        if (skipped(control))
            continue;
        wxRect area;
        if (!AreaInTop(*control, area) || area.width <= 1 || area.height <= 1)
            continue;
        if (!room.Contains(area))
            faults += wxString::Format("\n  %s \"%s\" at %s is not inside the window's %dx%d",
                                       control->GetClassInfo()->GetClassName(), control->GetLabel(), RectText(area),
                                       inside.width, inside.height);
    }
    if (!faults.empty())
        return ::testing::AssertionFailure() << "\"" << title.utf8_string() << "\" at " << RectText(inside).utf8_string()
                                             << ":" << faults.utf8_string();
    return ::testing::AssertionSuccess();
}
