#pragma once
// Shared pieces of the metadata tests: the built-in "File Info Default" custom set and sets made
// from it, a file's bytes and identity, and the dialogs' text boxes and check boxes worked as the
// user works them.

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include "common/LXControlInput.h"

#include "ground/platform/LXNarrowText.h"
#include "engine/settings/LXCustomMeta.h"

// The built-in default set: IPTC fields 0-27 in their own order under their own labels.
inline LXcustomMeta LXDefaultCustomSet()
{
    LXCustomMetaList list(wxString{});
    list.SetDefaults();
    LXcustomMeta set;
    std::memcpy(static_cast<void*>(&set), list.Item(0), sizeof set);
    return set;
}

// The default set with only the given IPTC fields shown, in the order given (orders 1, 2, ...).
inline LXcustomMeta LXSetShowing(std::initializer_list<int> shown)
{
    LXcustomMeta set = LXDefaultCustomSet();
    for (LXcustomField& f : set.fields)
        f.Order = 0;
    std::int16_t order = 1;
    for (int n : shown)
        set.fields[n].Order = order++;
    return set;
}

// One field entry of a given kind, for the formatting tables.
inline LXcustomField LXFieldOf(int indx, const char* label, int nchr, bool reqd = false)
{
    LXcustomField f{};
    f.Indx = static_cast<std::int16_t>(indx);
    f.Nchr = static_cast<std::int16_t>(nchr);
    LXStoreNarrow(f.Label, label);
    f.Order = 1;
    f.Reqd = reqd ? 1 : 0;
    return f;
}

// A file's whole contents (empty when it cannot be read).
inline std::string ReadAll(const wxString& path)
{
    std::ifstream in(path.utf8_string(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file's inode, 0 when it does not exist: a file replaced by a rename has a new one.
inline ino_t InodeOf(const wxString& path)
{
    struct stat st {};
    return ::stat(path.utf8_string().c_str(), &st) == 0 ? st.st_ino : 0;
}

// Types into the dialog's text box of the id as the user does (the box's text events follow).
inline void Type(wxWindow* dialog, int id, const wxString& text)
{
    auto* box = wxDynamicCast(dialog->FindWindow(id), wxTextCtrl);
    ASSERT_NE(box, nullptr) << "no box " << id;
    box->SetValue(text);
}

// The text of the dialog's box of the id, or "<no box>".
inline wxString BoxText(wxWindow* dialog, int id)
{
    auto* box = wxDynamicCast(dialog->FindWindow(id), wxTextCtrl);
    return box ? box->GetValue() : wxString("<no box>");
}
