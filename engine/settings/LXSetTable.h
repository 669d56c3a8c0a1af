#pragma once
// The engine shared by every named-set table: a file of fixed-size records in the preferences
// folder, "<kind>Data.bin", holding the records back to back with no header, count or checksum.
// A table object loads the file into an ordered list, hands out records by index and writes the
// whole list back.
//
// Writes go to a temporary file in the same folder that is then renamed over the old file, so
// a failed write (full disk, read-only folder) leaves the previous file whole. A file is read in
// one piece and checked (LoadStandard): a file that is not a whole number of sets, or holds a set
// that fails its table's check (RecordFault), is not trusted. It is kept aside as ".bad", the user
// is told once which file it was, why, and how many sets were lost, and the table goes on with the
// sets it can trust (a table of a fixed count fills the others with its built-in ones), or with
// its built-in sets when none is left; those are written in the file's place.
//
// Indexes are int16 (the crop table uses int32); a negative index, or one not below the count,
// is out of range everywhere.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "engine/settings/LXSettingsWriter.h"
#include "ground/platform/LXSafeWrite.h"

// File ids of the stored tables (and of the preferences file), as the application object's
// data-file paths know them.
enum LXSetFileId : int {
    kLXFileNShotAlias = 10120,
    kLXFileOptions = 10121,
    kLXFileNLight = 10122,
    kLXFileCapture = 10123,
    kLXFileFactory = 10124,
    kLXFileCustom = 10125,
    kLXFileIptc = 10126,
    kLXFileCrop = 10127,
    kLXFileMeasure = 10128,
    kLXFileSharpen = 10129,
    kLXFileNShot = 10130,
    kLXFilePrefsFolder = 10131,
    kLXFileMeter = 10132,
    kLXFileOverlay = 10133,
    kLXFileOutput = 10134,
    kLXFileFolders = 10135,
};

// Kind name of a file id ("ZP_Capture_V00"); empty for an id that names no table file.
wxString LXSetKindName(int fileId);

// "<folder>/<kind>Data.bin" for a table's file id (the folder may end in a separator or not).
// Empty when the id names no table file.
wxString LXSetFilePath(const wxString& folder, int fileId);

enum class LXSetReadResult { Ok, OpenFailed, ReadError };

// Reads a whole file as the program has it: the bytes a settings write still to be done will
// leave in it (settings/LXSettingsWriter.h), else the file's own. Ok also for an empty file.
LXSetReadResult LXReadWholeFile(const wxString& path, std::vector<std::uint8_t>& bytes);
// Reads a whole file from the disk, whatever a settings write will make of it.
LXSetReadResult LXReadFileOnDisk(const wxString& path, std::vector<std::uint8_t>& bytes);

// Writes bytes through the safe-write helper (platform/LXSafeWrite.h), in turn with the settings
// writes asked before (settings/LXSettingsWriter.h), and waits for it: on any failure path is
// left as it was and the result is false. A file the user made read-only is never replaced.
bool LXWriteFileReplacing(const wxString& path, const void* data, std::size_t size);

// True when a file name is a temporary file that earlier versions made for a file of that base
// name ("<base>.tmpXXXXXX"); start-up still removes them.
bool LXIsReplacementOf(const wxString& fileName, const wxString& base);

// True when anything (a file, or a folder in its place) exists at path, or a settings write still
// to be done will make the file.
bool LXSetFileExists(const wxString& path);

// LXSetAsideBadFile (an unreadable file kept as a numbered ".bad") is one of the safe-write
// helper's.

// What reading a set file found that makes it untrusted.
struct LXSetDamage {
    bool unreadable = false;       // the file exists but could not be read
    std::size_t partialBytes = 0;  // bytes after the last whole set
    std::size_t found = 0;         // whole sets in the file
    std::size_t fixedCount = 0;    // the sets a table of a fixed count holds (0: any number)
    wxString fault;                // the first damaged set and its field ("set 3: name")
    std::size_t used = 0;          // sets of the file that are used
    std::size_t lost = 0;          // sets lost: damaged, cut off, missing from a fixed count
    bool Any() const { return unreadable || partialBytes != 0 || !fault.empty() || lost != 0; }
};

// The box that tells the user of a damaged set file: which file, what was found, how many sets were
// used and lost, and where the file was kept (kept empty: it could not be set aside and is left as
// it is). caption heads the box; lead, when given, is its first line. A file that could not be kept
// aside is told of once in a session: it is found damaged again at every use.
void LXTellDamagedSetFile(const wxString& path, const wxString& kept, const LXSetDamage& damage,
                          const wxString& caption, const wxString& lead);

// Reads the int16 at a byte offset of a record (records are packed; memcpy keeps it portable).
inline std::int16_t LXRecordInt16(const void* rec, std::size_t offset)
{
    std::int16_t v;
    std::memcpy(&v, static_cast<const std::uint8_t*>(rec) + offset, sizeof v);
    return v;
}
inline void LXSetRecordInt16(void* rec, std::size_t offset, std::int16_t v)
{
    std::memcpy(static_cast<std::uint8_t*>(rec) + offset, &v, sizeof v);
}

// True when the text of a fixed field (up to its first NUL, at most size bytes) equals name
// byte for byte (case-sensitive).
inline bool LXFieldEquals(const char* field, std::size_t size, const char* name)
{
    if (!name)
        return false;
    std::size_t len = 0;
    while (len < size && field[len] != 0)
        ++len;
    return std::strlen(name) == len && std::memcmp(field, name, len) == 0;
}
template <std::size_t N>
bool LXFieldEquals(const char (&field)[N], const char* name)
{
    return LXFieldEquals(field, N, name);
}

// The ordered list of one table. Rec is a packed, trivially copyable record; FlagOffset is the
// byte offset of its int16 current flag (used by CurrentIndex and SetCurrent).
template <class Rec, std::size_t FlagOffset = 0, class Index = std::int16_t>
class LXSetTable {
    static_assert(std::is_trivially_copyable_v<Rec> && std::is_standard_layout_v<Rec>);

public:
    using Record = Rec;
    using IndexType = Index;

    LXSetTable(const wxString& folder, int fileId) : m_folder(folder), m_fileId(fileId) {}
    LXSetTable(const LXSetTable&) = delete;
    LXSetTable& operator=(const LXSetTable&) = delete;
    virtual ~LXSetTable() = default;

    // Sets the path from the file id without reading.
    void SetPath() { m_path = LXSetFilePath(m_folder, m_fileId); }
    const wxString& Path() const { return m_path; }
    const wxString& Folder() const { return m_folder; }

    // Number of records (the low bits of the list length, as the index type holds them).
    Index Count() const { return static_cast<Index>(m_items.size()); }

    Rec* Item(Index n) { return InRange(n) ? m_items[static_cast<std::size_t>(n)].get() : nullptr; }
    const Rec* Item(Index n) const
    {
        return InRange(n) ? m_items[static_cast<std::size_t>(n)].get() : nullptr;
    }

    // Appends a zeroed record and returns it.
    Rec* AppendNew()
    {
        m_items.push_back(std::make_unique<Rec>());
        std::memset(static_cast<void*>(m_items.back().get()), 0, sizeof(Rec));
        return m_items.back().get();
    }

    bool Append(const Rec& rec)
    {
        m_items.push_back(std::make_unique<Rec>(rec));
        return true;
    }

    bool Set(Index n, const Rec& rec)
    {
        Rec* r = Item(n);
        if (!r)
            return false;
        std::memcpy(static_cast<void*>(r), &rec, sizeof(Rec));
        return true;
    }

    // Removes record n. When it was the last record and n > 0, n is decremented so that it
    // names the new last record.
    bool Remove(Index& n)
    {
        if (!InRange(n))
            return false;
        m_items.erase(m_items.begin() + n);
        if (n > 0 && static_cast<std::size_t>(n) == m_items.size())
            --n;
        return true;
    }

    // Moves record `from` so that it directly follows record `to`.
    void Move(Index from, Index to)
    {
        if (!InRange(from) || !InRange(to) || from == to || from == to + 1)
            return;
        auto rec = std::move(m_items[static_cast<std::size_t>(from)]);
        m_items.erase(m_items.begin() + from);
        const Index after = from < to ? static_cast<Index>(to - 1) : to;
        m_items.insert(m_items.begin() + after + 1, std::move(rec));
    }

    // Takes record `from` out of the list and inserts it just before record `before`, so that it
    // ends up at `before`'s former index. Nothing when either index is out of range, when they
    // are equal, or when `from` already stands just before `before`. The set editors place a
    // new set with it.
    void MoveBefore(Index before, Index from)
    {
        if (!InRange(before) || !InRange(from) || before == from || from + 1 == before)
            return;
        auto rec = std::move(m_items[static_cast<std::size_t>(from)]);
        m_items.erase(m_items.begin() + from);
        const Index at = from < before ? static_cast<Index>(before - 1) : before;
        m_items.insert(m_items.begin() + at, std::move(rec));
    }

    // Index of the first record whose current flag is non-zero; 0 when none.
    Index CurrentIndex() const
    {
        for (std::size_t i = 0; i < m_items.size(); ++i)
            if (LXRecordInt16(m_items[i].get(), FlagOffset) != 0)
                return static_cast<Index>(i);
        return 0;
    }

    // Makes record n the only current one; nothing when n is out of range.
    void SetCurrent(Index n)
    {
        if (!InRange(n))
            return;
        for (std::size_t i = 0; i < m_items.size(); ++i)
            LXSetRecordInt16(m_items[i].get(), FlagOffset, static_cast<Index>(i) == n ? 1 : 0);
    }

    // Appends the file's whole records (a trailing partial record is ignored). False when the
    // file cannot be opened or a read fails; the list is then left as it was.
    bool Read() { return ReadResult() == LXSetReadResult::Ok; }

    LXSetReadResult ReadResult()
    {
        std::vector<std::uint8_t> bytes;
        const LXSetReadResult res = LXReadWholeFile(m_path, bytes);
        if (res == LXSetReadResult::Ok) {
            AppendFromBytes(bytes);
            m_fileBytes = std::move(bytes);
        }
        return res;
    }

    // Appends the whole records held in bytes; a trailing partial record is ignored.
    void AppendFromBytes(const std::vector<std::uint8_t>& bytes)
    {
        const std::size_t whole = bytes.size() / sizeof(Rec);
        m_items.reserve(m_items.size() + whole);
        for (std::size_t i = 0; i < whole; ++i) {
            m_items.push_back(std::make_unique<Rec>());
            std::memcpy(static_cast<void*>(m_items.back().get()), bytes.data() + i * sizeof(Rec),
                        sizeof(Rec));
        }
    }

    bool Loaded() const { return m_loaded; }

    // The first fault of a stored record (settings/LXSetChecks.h); empty when the record is sound.
    virtual wxString RecordFault(const Rec&) const = 0;

    // Path a damaged file was kept aside under by the last Load (empty when none).
    const wxString& BadPath() const { return m_badPath; }

    // Writes every record in list order, replacing the file. An empty list leaves an empty file
    // and gives false.
    bool Write() { return WriteRecords(); }

    // The same, but the file is written behind the caller by the settings writer
    // (settings/LXSettingsWriter.h), which tells of a failure itself; a file that already holds
    // exactly these bytes (as this table read or wrote it) is left as it is. For the settings a
    // capture stores again at every picture, mostly unchanged: a durable rewrite waits for the
    // disk, which is busy with the picture being saved. False for an empty list.
    bool WriteBehind()
    {
        if (m_path.empty())
            return false;
        std::vector<std::uint8_t> bytes = RecordBytes();
        if (!(m_fileBytes && *m_fileBytes == bytes && FileExists()))
            LXWriteSettingsBehind(m_path, bytes);
        m_fileBytes = std::move(bytes);
        return !m_items.empty();
    }

    // Write, unless the file (as its readers have it) already holds exactly these bytes: then
    // nothing is written and the result is that of a write that succeeded.
    bool WriteUnlessHeld()
    {
        if (m_path.empty())
            return false;
        std::vector<std::uint8_t> bytes = RecordBytes();
        std::vector<std::uint8_t> held;
        if (LXReadWholeFile(m_path, held) == LXSetReadResult::Ok && held == bytes) {
            m_fileBytes = std::move(bytes);
            return !m_items.empty();
        }
        return Write();
    }

private:
    std::vector<std::uint8_t> RecordBytes() const
    {
        std::vector<std::uint8_t> bytes(m_items.size() * sizeof(Rec));
        for (std::size_t i = 0; i < m_items.size(); ++i)
            std::memcpy(bytes.data() + i * sizeof(Rec), m_items[i].get(), sizeof(Rec));
        return bytes;
    }

    bool WriteRecords()
    {
        if (m_path.empty())
            return false;
        std::vector<std::uint8_t> bytes = RecordBytes();
        const bool ok = LXWriteFileReplacing(m_path, bytes.data(), bytes.size());
        if (ok)
            m_fileBytes = std::move(bytes);
        else
            m_fileBytes.reset();
        return ok && !m_items.empty();
    }

public:
    // Removes every record.
    void Clear() { m_items.clear(); }

protected:
    bool InRange(Index n) const { return n >= 0 && static_cast<std::size_t>(n) < m_items.size(); }

    // The number of sets a table's file always holds (0: any number).
    virtual std::size_t FixedCount() const { return 0; }
    // The built-in set that takes the place of a lost set at index; false when a lost set at that
    // index is dropped.
    virtual bool BuiltInAt(std::size_t /*index*/, Rec& /*out*/) const { return false; }
    // A file that exists but cannot be read is kept aside and replaced too (else Load fails and
    // leaves it).
    virtual bool SetAsideUnreadable() const { return false; }
    // The caption and first line of the box that tells of a damaged file.
    virtual wxString DamageCaption() const { return "Settings File"; }
    virtual wxString DamageLead() const { return wxString(); }

    // Load of every table that reads its file: a missing file is made from the defaults; a file
    // that is read is checked (see the top of this file). A damaged file that cannot be set aside
    // is left as it is with nothing written over it: the sets in memory serve this use, and the
    // result is false.
    template <class MakeDefaults>
    bool LoadStandard(MakeDefaults&& makeDefaults)
    {
        m_badPath.clear();
        SetPath();
        if (m_path.empty())
            return false;
        if (!FileExists()) {
            makeDefaults();
            m_loaded = Write();
            return m_loaded;
        }
        std::vector<std::uint8_t> bytes;
        LXSetDamage damage;
        if (LXReadWholeFile(m_path, bytes) != LXSetReadResult::Ok) {
            if (!SetAsideUnreadable())
                return false;
            damage.unreadable = true;
        } else {
            TakeTrusted(bytes, damage);
        }
        if (!damage.Any()) {
            m_fileBytes = std::move(bytes);
            m_loaded = true;
            return true;
        }
        if (damage.used == 0) {
            Clear();
            makeDefaults();
        }
        m_badPath = LXSetAsideBadFile(m_path);
        LXTellDamagedSetFile(m_path, m_badPath, damage, DamageCaption(), DamageLead());
        m_loaded = !m_badPath.empty() && Write();
        return m_loaded;
    }

    // Appends the sets of a file's bytes that pass their check, in file order, and notes in damage
    // what was lost. A lost set is replaced by the built-in one of its index where the table has
    // one. When the current set was lost and no kept one is current, the first becomes current.
    void TakeTrusted(const std::vector<std::uint8_t>& bytes, LXSetDamage& damage)
    {
        const std::size_t fixed = FixedCount();
        damage.found = bytes.size() / sizeof(Rec);
        damage.partialBytes = bytes.size() % sizeof(Rec);
        damage.fixedCount = fixed;
        bool currentLost = false;
        auto builtIn = [this](std::size_t index) {
            auto rec = std::make_unique<Rec>();
            std::memset(static_cast<void*>(rec.get()), 0, sizeof(Rec));
            if (BuiltInAt(index, *rec))
                m_items.push_back(std::move(rec));
        };
        for (std::size_t i = 0; i < damage.found; ++i) {
            auto rec = std::make_unique<Rec>();
            std::memcpy(static_cast<void*>(rec.get()), bytes.data() + i * sizeof(Rec), sizeof(Rec));
            const wxString fault = i < fixed || fixed == 0 ? RecordFault(*rec) : wxString("beyond the sets it holds");
            if (fault.empty()) {
                m_items.push_back(std::move(rec));
                ++damage.used;
                continue;
            }
            if (damage.fault.empty() && (fixed == 0 || i < fixed))
                damage.fault = wxString::Format("set %zu: %s", i + 1, fault);
            ++damage.lost;
            currentLost = currentLost || LXRecordInt16(rec.get(), FlagOffset) == 1;
            if (fixed == 0 || i < fixed)
                builtIn(i);
        }
        if (fixed != 0) {
            for (std::size_t i = damage.found; i < fixed; ++i) {
                ++damage.lost;
                builtIn(i);
            }
        } else if (damage.partialBytes != 0) {
            ++damage.lost;  // the set the file was cut in
            const std::size_t at = damage.found * sizeof(Rec) + FlagOffset;
            currentLost = currentLost || (at + 2 <= bytes.size() && LXRecordInt16(bytes.data() + at, 0) == 1);
        }
        bool anyCurrent = false;
        for (const auto& rec : m_items)
            anyCurrent = anyCurrent || LXRecordInt16(rec.get(), FlagOffset) != 0;
        if (currentLost && !anyCurrent && !m_items.empty())
            SetCurrent(0);
    }

    bool FileExists() const { return LXSetFileExists(m_path); }

    wxString m_folder;
    int m_fileId;
    wxString m_path;
    std::vector<std::unique_ptr<Rec>> m_items;
    wxString m_badPath;
    // True once Load succeeded; the tables that rewrite their file on release do so only then,
    // so a failed or partial load never overwrites the user's file.
    bool m_loaded = false;
    // The bytes the file held when this table last read or wrote it whole (none when it has not).
    std::optional<std::vector<std::uint8_t>> m_fileBytes;
};

