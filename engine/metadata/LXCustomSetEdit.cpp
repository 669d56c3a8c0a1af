/*
 * Edits a custom set of metadata fields in a table with one entry per field, where a field's
 * position is its one-based row and 0 means it is not in the set. Load fills the table from a set
 * record, the row operations change it, and Store writes it back; HasChanges compares the two
 * without altering either. Callers speak in zero-based rows, which Rows, FieldAt and RowOf
 * translate to and from field indices. Operations that can upset the order end in Renumber, so
 * that positions run 1, 2, 3 without gaps or duplicates, which the row translation relies on.
 */
#include "engine/metadata/LXCustomSetEdit.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "ground/platform/LXNarrowText.h"

namespace {

// The bytes a name takes in a 32-byte label slot, up to its end.
std::string SlotText(const wxString& name)
{
    // The name goes through the same narrowing as in Store, so HasChanges compares what would be
    // stored and not the wide text.
    char slot[sizeof(LXcustomField::Label)] = {};
    LXStoreNarrow(slot, name);
    return std::string(slot, ::strnlen(slot, sizeof slot));
}

std::string SlotText(const char (&label)[sizeof(LXcustomField::Label)])
{
    // strnlen stops at the slot's end, because a label that fills the slot need not have a
    // terminating zero.
    return std::string(label, ::strnlen(label, sizeof label));
}

}  // namespace

void LXCustomSetEdit::Load(const LXcustomMeta& set)
{
    std::array<int, kFields> rank{};
    for (int j = 0; j < kFields; ++j) {
        const LXcustomField& f = set.fields[j];
        LXcustomEdit& e = m_table[static_cast<std::size_t>(j)];
        e.fieldIndex = f.Indx;
        e.maxChars = f.Nchr;
        // A negative order counts as not in the set.
        e.position = f.Order > 0 ? f.Order : 0;
        e.required = f.Reqd;
        e.keep = f.Keep;
        e.date = f.Date;
        e.phone = f.Phone;
        e.state = f.State;
        e.radio = f.Radio;
        e.column = f.Column;
        m_names[static_cast<std::size_t>(j)] = LXLoadNarrow(f.Label);
        rank[static_cast<std::size_t>(j)] = j;
    }
    m_elapsedTime = set.elapsedTime != 0;
    // Orders in the record may have gaps or duplicates. With orders 5, 2, 2 for fields 0, 1, 2 the
    // equal ones fall back to the field index, giving positions 3, 1, 2.
    Renumber(rank);
}

// Sorts the fields in the set by position, equal positions by tieRank, and numbers them afresh
// from 1. Fields at position 0 are left out and stay at 0.
void LXCustomSetEdit::Renumber(const std::array<int, kFields>& tieRank)
{
    std::vector<int> in;
    for (int j = 0; j < kFields; ++j)
        if (m_table[static_cast<std::size_t>(j)].position > 0)
            in.push_back(j);
    std::stable_sort(in.begin(), in.end(), [&](int a, int b) {
        const auto& ea = m_table[static_cast<std::size_t>(a)];
        const auto& eb = m_table[static_cast<std::size_t>(b)];
        if (ea.position != eb.position)
            return ea.position < eb.position;
        return tieRank[static_cast<std::size_t>(a)] < tieRank[static_cast<std::size_t>(b)];
    });
    for (std::size_t r = 0; r < in.size(); ++r)
        m_table[static_cast<std::size_t>(in[r])].position = static_cast<std::int16_t>(r + 1);
}

void LXCustomSetEdit::Store(LXcustomMeta& set) const
{
    for (int j = 0; j < kFields; ++j) {
        const LXcustomEdit& e = m_table[static_cast<std::size_t>(j)];
        LXcustomField& f = set.fields[j];
        f.Indx = static_cast<std::int16_t>(j);
        f.Order = e.position;
        f.Reqd = e.required;
        f.Keep = e.keep;
        f.Nchr = e.maxChars;
        f.Date = e.date;
        f.Phone = e.phone;
        f.State = e.state;
        f.Radio = e.radio;
        f.Column = e.column;
        // A field outside the set keeps the label already in the record. For the others the slot
        // is cleared first, so that no tail of a longer old label stays behind a shorter name.
        if (e.position != 0) {
            std::memset(f.Label, 0, sizeof f.Label);
            LXStoreNarrow(f.Label, m_names[static_cast<std::size_t>(j)]);
        }
    }
    set.elapsedTime = m_elapsedTime ? 1 : 0;
}

// Positions are compared after Load has renumbered them, so a record whose orders had gaps counts
// as changed straight after loading. A differing label matters only for a field in the set.
bool LXCustomSetEdit::HasChanges(const LXcustomMeta& set) const
{
    for (int j = 0; j < kFields; ++j) {
        const LXcustomEdit& e = m_table[static_cast<std::size_t>(j)];
        const LXcustomField& f = set.fields[j];
        if (e.position != f.Order || e.required != f.Reqd || e.keep != f.Keep || e.date != f.Date ||
            e.phone != f.Phone || e.state != f.State || e.radio != f.Radio || e.column != f.Column)
            return true;
        if (e.position != 0 && SlotText(m_names[static_cast<std::size_t>(j)]) != SlotText(f.Label))
            return true;
    }
    return m_elapsedTime != (set.elapsedTime != 0);
}

std::vector<int> LXCustomSetEdit::Rows() const
{
    // Sized by the number of fields in the set; a row that no field claimed would stay -1.
    std::vector<int> rows(static_cast<std::size_t>(RowCount()), -1);
    for (int j = 0; j < kFields; ++j) {
        const int p = m_table[static_cast<std::size_t>(j)].position;
        if (p > 0 && static_cast<std::size_t>(p) <= rows.size())
            rows[static_cast<std::size_t>(p - 1)] = j;
    }
    return rows;
}

int LXCustomSetEdit::RowCount() const
{
    return static_cast<int>(std::count_if(m_table.begin(), m_table.end(),
                                          [](const LXcustomEdit& e) { return e.position > 0; }));
}

int LXCustomSetEdit::FieldAt(int row) const
{
    const std::vector<int> rows = Rows();
    return row >= 0 && static_cast<std::size_t>(row) < rows.size() ? rows[static_cast<std::size_t>(row)] : -1;
}

int LXCustomSetEdit::RowOf(int field) const
{
    if (field < 0 || field >= kFields)
        return -1;
    // Position 0 gives -1, the same answer as for an invalid field.
    return m_table[static_cast<std::size_t>(field)].position - 1;
}

// Refuses a field that is invalid or already in the set. A row out of range, such as -1, appends.
bool LXCustomSetEdit::Insert(int field, int row)
{
    if (field < 0 || field >= kFields || RowOf(field) >= 0)
        return false;
    const int count = RowCount();
    if (row < 0 || row > count)
        row = count;
    // Makes room by shifting the rows from the insertion point on: with row 1, positions 2 and 3
    // become 3 and 4, and the new field takes 2.
    for (LXcustomEdit& e : m_table)
        if (e.position > row)
            ++e.position;
    LXcustomEdit& e = m_table[static_cast<std::size_t>(field)];
    // Delete only clears the position, so flags from an earlier stay in the set are reset here,
    // and the name returns to the field's standard label.
    e = LXcustomEdit{};
    e.position = static_cast<std::int16_t>(row + 1);
    e.fieldIndex = static_cast<std::int16_t>(field);
    e.maxChars = static_cast<std::int16_t>(kLXIptcFields[field].maxChars);
    m_names[static_cast<std::size_t>(field)] = kLXIptcFields[field].label;
    return true;
}

void LXCustomSetEdit::Delete(const std::vector<int>& rows)
{
    // The row numbers refer to the order before any deletion, so the snapshot is taken first.
    // Repeated or invalid rows do no harm.
    const std::vector<int> order = Rows();
    for (int r : rows)
        if (r >= 0 && static_cast<std::size_t>(r) < order.size())
            m_table[static_cast<std::size_t>(order[static_cast<std::size_t>(r)])].position = 0;
    std::array<int, kFields> rank{};
    std::iota(rank.begin(), rank.end(), 0);
    Renumber(rank);
}

namespace {

// The selection as a flag per row; false when it names a row that does not exist.
bool SelectionFlags(const std::vector<int>& rows, int count, std::vector<bool>& selected)
{
    selected.assign(static_cast<std::size_t>(count), false);
    for (int r : rows) {
        if (r < 0 || r >= count)
            return false;
        selected[static_cast<std::size_t>(r)] = true;
    }
    return true;
}

}  // namespace

int LXCustomSetEdit::MoveDown(std::vector<int>& rows)
{
    return MoveRows(rows, 1);
}

int LXCustomSetEdit::MoveUp(std::vector<int>& rows)
{
    return MoveRows(rows, -1);
}

// Moves the selected rows by one step and returns the new one-based position of the lowest one on
// the list, or 0 when nothing moved. The caller's rows are replaced by the new row numbers,
// sorted.
int LXCustomSetEdit::MoveRows(std::vector<int>& rows, int step)
{
    const std::vector<int> order = Rows();
    const int count = static_cast<int>(order.size());
    std::vector<bool> selected;
    // One selected row already at the edge refuses the whole move, so the search below always
    // finds an unselected row to swap with. SelectionFlags must succeed before back or front is
    // read: it proves that there is at least one row.
    if (rows.empty() || !SelectionFlags(rows, count, selected) || (step > 0 ? selected.back() : selected.front()) ||
        std::all_of(selected.begin(), selected.end(), [](bool s) { return s; }))
        return 0;
    std::array<int, kFields> rank{};
    for (int r = 0; r < count; ++r)
        rank[static_cast<std::size_t>(order[static_cast<std::size_t>(r)])] = r;
    // Each selected row moves a step; the first unselected row beyond its block takes the
    // block's place.
    int lastMoved = -1;
    for (int r = 0; r < count; ++r) {
        if (!selected[static_cast<std::size_t>(r)])
            continue;
        m_table[static_cast<std::size_t>(order[static_cast<std::size_t>(r)])].position += step;
        // The passed row shifts once for each selected row in the block. Moving rows 0 and 1 of A
        // B C D down gives A 2 and B 3, while C goes from 3 to 2 to 1: C A B D.
        for (int n = r + step; n >= 0 && n < count; n += step) {
            if (!selected[static_cast<std::size_t>(n)]) {
                m_table[static_cast<std::size_t>(order[static_cast<std::size_t>(n)])].position -= step;
                break;
            }
        }
        lastMoved = order[static_cast<std::size_t>(r)];
    }
    // Fields are remembered through the old order, since the row numbers lose their meaning once
    // positions change.
    std::vector<int> fields;
    for (int r : rows)
        fields.push_back(order[static_cast<std::size_t>(r)]);
    Renumber(rank);
    rows.clear();
    for (int f : fields)
        rows.push_back(RowOf(f));
    std::sort(rows.begin(), rows.end());
    return m_table[static_cast<std::size_t>(lastMoved)].position;
}

void LXCustomSetEdit::Rename(const std::vector<int>& rows, const wxString& name)
{
    if (name.empty())
        return;
    // Renaming leaves positions alone, so the row numbers stay valid throughout the loop; rows
    // that do not exist are skipped.
    for (int r : rows) {
        const int f = FieldAt(r);
        if (f >= 0)
            m_names[static_cast<std::size_t>(f)] = name;
    }
}

void LXCustomSetEdit::SetFlag(const std::vector<int>& rows, LXCustomFlag flag, bool on)
{
    const std::uint8_t v = on ? 1 : 0;
    for (int r : rows) {
        const int f = FieldAt(r);
        if (f < 0)
            continue;
        LXcustomEdit& e = m_table[static_cast<std::size_t>(f)];
        switch (flag) {
        case LXCustomFlag::Required: e.required = v; break;
        case LXCustomFlag::Keep: e.keep = v; break;
        case LXCustomFlag::Date: e.date = v; break;
        case LXCustomFlag::Phone: e.phone = v; break;
        case LXCustomFlag::State: e.state = v; break;
        case LXCustomFlag::Radio: e.radio = v; break;
        case LXCustomFlag::Column: e.column = v; break;
        }
    }
}

// Any nonzero value counts as set, as Load copies the record's flags unconverted.
bool LXCustomSetEdit::Flag(const LXcustomEdit& e, LXCustomFlag flag)
{
    switch (flag) {
    case LXCustomFlag::Required: return e.required != 0;
    case LXCustomFlag::Keep: return e.keep != 0;
    case LXCustomFlag::Date: return e.date != 0;
    case LXCustomFlag::Phone: return e.phone != 0;
    case LXCustomFlag::State: return e.state != 0;
    case LXCustomFlag::Radio: return e.radio != 0;
    case LXCustomFlag::Column: return e.column != 0;
    }
    return false;
}
