#pragma once
// The working copy of one custom file-information set while "Setup Custom File Info" edits it:
// which of the IPTC fields 0-24 are offered, in which order, under which custom names and with
// which entry rules. The dialog shows this model in its field list; every command of the dialog
// is one call here, so the rules can be checked without windows.
//
// Invariant: the positions of the n fields in the set are 1 to n (a row number, from 1), every
// other field has position 0. Fields 25-27 ("Keyword 10" to "Keyword 12") are not handled: a
// store leaves their entries as the set holds them.

#include <array>
#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "engine/settings/LXCustomMeta.h"

// One field of the set being edited.
struct LXcustomEdit {
    std::int16_t position = 0;  // row from 1; 0 = not in the set
    std::uint8_t required = 0;
    std::uint8_t keep = 0;
    std::int16_t fieldIndex = 0;
    std::int16_t maxChars = 0;
    std::uint8_t date = 0;
    std::uint8_t phone = 0;
    std::uint8_t radio = 0;
    std::uint8_t state = 0;
    std::uint8_t column = 0;
};

// The per-field rules a check box of the dialog stands for.
enum class LXCustomFlag { Required, Keep, Date, Phone, State, Radio, Column };

class LXCustomSetEdit {
public:
    static constexpr int kFields = 25;  // IPTC fields 0-24 are edited

    // Takes a set's fields 0-24. Fields whose order is above 0 are in the set; they are put in
    // order (equal orders by field number) and numbered 1 to n, so each keeps its own place.
    void Load(const LXcustomMeta& set);
    // Writes fields 0-24 into the set: rules, positions and lengths, and the custom name of each
    // field in the set (cut to its 32-byte slot). A field outside the set keeps its old name;
    // fields 25-27, the name and the set's flags other than the elapsed-time flag stay.
    void Store(LXcustomMeta& set) const;
    // True when a store would change the set: any rule or position of fields 0-24, the custom
    // name of a field in the set (as its slot would hold it), or the elapsed-time flag.
    bool HasChanges(const LXcustomMeta& set) const;

    int RowCount() const;
    // The field shown in a row (0-based), or -1.
    int FieldAt(int row) const;
    // The row (0-based) of a field, or -1 when it is not in the set.
    int RowOf(int field) const;
    // The fields in row order.
    std::vector<int> Rows() const;

    const LXcustomEdit& Entry(int field) const { return m_table[static_cast<std::size_t>(field)]; }
    const wxString& Name(int field) const { return m_names[static_cast<std::size_t>(field)]; }

    // Adds a field that is not in the set at a row (0-based; a row past the end, or a negative
    // one, adds it after the last row), with no rules, its own length and its IPTC name as
    // custom name. False, with nothing changed, for a field that is in the set or out of range.
    bool Insert(int field, int row);
    // Removes the fields of the given rows; the remaining rows close up. The removed fields keep
    // their rules (a later store writes them with position 0).
    void Delete(const std::vector<int>& rows);
    // Moves every selected block of rows one row down (up): the row after (before) a block
    // takes its place before (after) it. Nothing when the last (first) row, or every row, is
    // selected. rows is the selection, 0-based and ascending; it is replaced by the rows the
    // selected fields stand in afterwards. Returns the new position (from 1) of the last moved
    // field, or 0 when nothing moved.
    int MoveDown(std::vector<int>& rows);
    int MoveUp(std::vector<int>& rows);
    // Gives the fields of the rows a custom name (not when the name is empty).
    void Rename(const std::vector<int>& rows, const wxString& name);
    // Sets one rule of the fields of the rows.
    void SetFlag(const std::vector<int>& rows, LXCustomFlag flag, bool on);
    static bool Flag(const LXcustomEdit& entry, LXCustomFlag flag);

    bool m_elapsedTime = false;

private:
    // MoveDown (step 1) and MoveUp (step -1).
    int MoveRows(std::vector<int>& rows, int step);
    // Renumbers the fields in the set 1..n in the order of their positions (ties by the order
    // given in tieRank, then field number).
    void Renumber(const std::array<int, kFields>& tieRank);

    std::array<LXcustomEdit, kFields> m_table{};
    std::array<wxString, kFields> m_names;
};
