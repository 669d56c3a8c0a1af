#pragma once
// The named-set editor shared by the tool panels (range, sharpen, measurement, graphic) and the
// N-shot dialog: the popup menu of set commands, the set-name and set-copy dialogs, and the
// change of a set table that follows.
//
// How a caller uses it:
// - A tool panel whose sets live in a table file calls LXEditNamedSets from its set-editor
//   button's handler, with an LXSetEditorSetup (menu and dialog titles, where the menu pops up,
//   which commands it offers) and its table wrapped as LXNamedSets (LXNamedSetTable below does
//   that for any LXSetTable, given where the name and the fixed flag sit and how the panel's
//   working values go into a record). It returns the command carried out; the panel then
//   refills its set choice and selects `current`.
// - An editor that changes its sets itself (the N-shot dialog's) calls the steps alone:
//   LXSetEditMenu for the command, then LXAskSetName or LXAskSetCopy for the answer, and carries
//   the command out on its own copies.
//
// The popup goes through the dialog sink (LXPopupMenu); the two dialogs are the program's own
// and are shown modally. GUI thread only.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>

#include <wx/arrstr.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include "ground/platform/LXNarrowText.h"

class wxWindow;

// The commands of the popup (ids of lxSetEdit's items).
enum : int { kLXSetRename = 20, kLXSetSaveAs = 21, kLXSetDelete = 22, kLXSetCopy = 23, kLXSetClose = 26 };

// Which commands the popup offers.
struct LXSetMenuSwitches {
    bool rename = false;
    bool saveAs = false;
    bool remove = false;
    bool copy = false;
};

// Pops the menu of set commands up at `at` in window's client coordinates (wxDefaultPosition:
// at the mouse). Returns the command chosen (20 to 23), or 0 when the menu was closed without
// one or with "Close".
int LXSetEditMenu(wxWindow* window, const wxPoint& at, const wxString& title, const LXSetMenuSwitches& offer);

// What the set-name dialog gave back.
struct LXSetNameAnswer {
    bool accepted = false;  // ended with its main button ("Save", "Save As", "Delete")
    wxString name;          // the typed name
    int position = 0;       // Save As: the entry chosen in the position list
    bool after = true;      // Save As: "Save after selection below"
    int existing = -1;      // Save As: the set (from index 1) already bearing the typed name, or -1
    int confirmed = -1;     // Delete: the set (from index 1) whose name was typed
};

// Shows the set-name dialog for a command (20, 21 or 22) over the sets `names`: name is the
// current set's name, index its position, fixed non-zero for a built-in set. The name field
// keeps at most 31 characters.
LXSetNameAnswer LXAskSetName(wxWindow* parent, const wxString& title, int command, const wxString& name, int index,
                             int fixed, const wxArrayString& names);

// Shows the set-copy dialog over the sets `names`; the index chosen, or -1 when cancelled.
int LXAskSetCopy(wxWindow* parent, const wxString& title, const wxArrayString& names);

// A set table as the editor changes it.
class LXNamedSets {
public:
    virtual ~LXNamedSets() = default;
    virtual int Count() const = 0;
    virtual wxString Name(int n) const = 0;
    // The set's fixed (built-in) flag; 0 for tables that have none.
    virtual int Fixed(int n) const = 0;
    virtual void SetName(int n, const wxString& name) = 0;
    virtual void ClearFixed(int n) = 0;
    // Stores the tool's working values into set n.
    virtual void StoreValues(int n) = 0;
    // Appends a zeroed set; returns its index.
    virtual int AppendNew() = 0;
    virtual void MoveBefore(int before, int from) = 0;
    virtual bool Remove(int& n) = 0;
    virtual void SetCurrent(int n) = 0;
    virtual bool Write() = 0;
    virtual wxString Path() const = 0;
};

// LXNamedSets over an LXSetTable: the name is the char field of NameSize bytes at NameOffset,
// the fixed flag the int16 at FixedOffset (none when it is negative).
template <class Table, std::size_t NameOffset, std::size_t NameSize, long FixedOffset = -1>
class LXNamedSetTable : public LXNamedSets {
public:
    using Record = typename Table::Record;
    using Index = typename Table::IndexType;
    using StoreFn = std::function<void(Record&)>;

    LXNamedSetTable(Table& table, StoreFn store) : m_table(table), m_store(std::move(store)) {}

    int Count() const override { return m_table.Count(); }
    wxString Name(int n) const override
    {
        const Record* r = m_table.Item(static_cast<Index>(n));
        return r ? LXLoadNarrow(Bytes(*r) + NameOffset, NameSize) : wxString();
    }
    int Fixed(int n) const override
    {
        const Record* r = m_table.Item(static_cast<Index>(n));
        if constexpr (FixedOffset < 0)
            return 0;
        else
            return r ? LXRecordInt16Of(*r) : 0;
    }
    void SetName(int n, const wxString& name) override
    {
        if (Record* r = m_table.Item(static_cast<Index>(n)))
            LXStoreNarrow(reinterpret_cast<char*>(r) + NameOffset, NameSize, name);
    }
    void ClearFixed(int n) override
    {
        if constexpr (FixedOffset >= 0)
            if (Record* r = m_table.Item(static_cast<Index>(n))) {
                const std::int16_t zero = 0;
                std::memcpy(reinterpret_cast<char*>(r) + FixedOffset, &zero, sizeof zero);
            }
    }
    void StoreValues(int n) override
    {
        if (Record* r = m_table.Item(static_cast<Index>(n)); r != nullptr && m_store)
            m_store(*r);
    }
    int AppendNew() override
    {
        m_table.AppendNew();
        return m_table.Count() - 1;
    }
    void MoveBefore(int before, int from) override
    {
        m_table.MoveBefore(static_cast<Index>(before), static_cast<Index>(from));
    }
    bool Remove(int& n) override
    {
        Index i = static_cast<Index>(n);
        const bool removed = m_table.Remove(i);
        n = i;
        return removed;
    }
    void SetCurrent(int n) override { m_table.SetCurrent(static_cast<Index>(n)); }
    bool Write() override { return m_table.Write(); }
    wxString Path() const override { return m_table.Path(); }

private:
    static const char* Bytes(const Record& r) { return reinterpret_cast<const char*>(&r); }
    static int LXRecordInt16Of(const Record& r)
    {
        std::int16_t v;
        std::memcpy(&v, Bytes(r) + FixedOffset, sizeof v);
        return v;
    }

    Table& m_table;
    StoreFn m_store;
};

// How one editor shows itself.
struct LXSetEditorSetup {
    wxWindow* window = nullptr;       // host of the popup and parent of the dialogs
    wxPoint at = wxDefaultPosition;   // where the popup opens in window (default: the mouse)
    wxString menuTitle;               // "Range Sets Editor"
    wxString dialogTitle;             // "Range Set Name"
    LXSetMenuSwitches offer;          // the commands offered for the current set
};

// Runs one command of the editor on sets whose current set is `current`:
// - "Save As": the set already bearing the typed name (other than the first) is overwritten in
//   place, else a new set is added at the chosen place (before or after the chosen entry); its
//   name and the tool's values are stored, its fixed flag cleared, and it becomes current;
// - "Change set name to": the current set takes the typed name and the tool's values;
// - "Delete": the set whose name the dialog confirmed goes; when that was the current set, the
//   one that followed it (or the new last one) becomes current.
// The table's file is written after each change; when it cannot be, a message names it and the
// change stays in memory. Returns the command carried out (20, 21, 22), 0 when none was.
int LXEditNamedSets(const LXSetEditorSetup& setup, LXNamedSets& sets, int& current);
