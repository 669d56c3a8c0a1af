#pragma once
// Writing a file whole or not at all.
//
// Every file the program writes whole, or replaces, goes through here: the bytes go to a
// temporary file of a unique name in the target's own folder (".lxtmpXXXXXX-<name>": hidden, and
// ending in the target's extension, which some writers go by), which is flushed to the disk (fdatasync), renamed over the target
// and the folder synced, so that the rename itself survives a crash. A reader never finds a cut
// short file under a final name, and a failed write leaves the old file as it was.
//
// A process killed between the steps leaves only a temporary file behind; the next start
// removes those by their name pattern (LXRemoveWriteLeftovers), never any other file.
//
// Writers that take a file name (the TIFF/DNG and JPEG writers) write to TempPath(); writers
// of bytes use File() or Descriptor().

#include <cstddef>
#include <cstdio>
#include <functional>
#include <vector>

#include <wx/string.h>

class LXReplacementFile {
public:
    // Makes the temporary file beside path, with the permissions of the file it replaces (those
    // of an ordinary new file when there is none). A target the user made read-only is never
    // replaced: the file is not made then (Ok() false, Error() EACCES).
    explicit LXReplacementFile(const wxString& path);
    ~LXReplacementFile();
    LXReplacementFile(const LXReplacementFile&) = delete;
    LXReplacementFile& operator=(const LXReplacementFile&) = delete;

    bool Ok() const { return m_fd >= 0; }
    const wxString& Path() const { return m_path; }
    // The temporary file's name, for writers that open a file by name (they may reopen, rewrite
    // and append to it as often as they like before Commit).
    const wxString& TempPath() const { return m_temp; }
    // The temporary file as a stream open for binary writing (made on the first call); null when
    // the file could not be made.
    std::FILE* File();
    // The temporary file's descriptor, -1 when it could not be made.
    int Descriptor() const { return m_fd; }
    // Writes every byte (to the descriptor); false on a failed write, remembered for Commit.
    bool Write(const void* data, std::size_t size);

    // Flushes the temporary file to the disk, renames it over the target and syncs the folder.
    // False when any step fails: the temporary file is removed, the target left as it was, and
    // Error() tells why (ENOSPC for a full disk). Only the first call acts.
    bool Commit();
    // Removes the temporary file without touching the target.
    void Discard();
    // errno of the step that failed, 0 while none did.
    int Error() const { return m_error; }

    // The steps of Commit, for writers that check the file between them or put several in
    // place together (LXCommitTogether): flush and close; then the rename with the folder sync.
    bool Flush();
    bool Rename();

private:
    bool Fail(int error);

    wxString m_path;
    wxString m_temp;
    int m_fd = -1;
    std::FILE* m_file = nullptr;
    int m_error = 0;
    bool m_done = false;
    bool m_flushed = false;
};

// Writes bytes to path through an LXReplacementFile. False (target untouched, temporary removed)
// when any step fails; error (when given) receives the errno of that step.
bool LXReplaceFileBytes(const wxString& path, const void* data, std::size_t size, int* error = nullptr);

// Lets write fill the temporary file by its name, then commits; false (target untouched) when
// write returns false or a step of the commit fails. A writer's own failure is given the errno
// the folder shows for it (LXWriteErrorOf: a full disk is ENOSPC), the temporary file still there.
bool LXReplaceFileWith(const wxString& path, const std::function<bool(const wxString& tempPath)>& write,
                       int* error = nullptr);

// Why a write of about `bytes` bytes to path failed, as an errno: `known` when a step of the
// write said why (anything but 0 and EIO), else what the file's folder (its nearest existing
// one) shows: EROFS on a read-only file system, ENOSPC when the disk has no room left for the
// file, the folder's own refusal (EACCES) when it cannot be written; else `known`, or EIO.
int LXWriteErrorOf(const wxString& path, int known, long long bytes = 0);
// The words every write that failed is told in, the captures' and the jobs': "could not be
// written", followed by the system's words for error when there is one ("could not be written
// (No space left on device)").
wxString LXCouldNotBeWritten(int error);

// Puts several replacements in place as one: each is flushed before any is renamed, and when a
// rename fails the targets renamed before it get their old files back (a target that had none
// is removed again). False when any step fails; every temporary file is gone afterwards.
bool LXCommitTogether(const std::vector<LXReplacementFile*>& files);

// Flushes a folder's entries (a rename, a removal) to the disk.
bool LXSyncFolder(const wxString& folder);

// True when fileName (a name without folder) is a temporary file of LXReplacementFile.
bool LXIsWriteLeftover(const wxString& fileName);
// Removes the temporary files that writes cut short left in folder (its sub-folders too when
// recursive; links are not followed) and returns how many. Call it only while no other writer
// of the program can be at work in that folder (the single-instance lock is held).
int LXRemoveWriteLeftovers(const wxString& folder, bool recursive);

// Test hook: before a replacement is put in place, the injector is asked with the target's path;
// a nonzero errno (ENOSPC, EIO) makes the commit fail with it as if the disk had said so. An
// empty function removes it.
void LXSetWriteFaultInjector(std::function<int(const wxString& path)> injector);
// What the injector above says of path (0 without one): writers that change a file in place ask
// it before each write, so that tests can make a write fail part-way.
int LXInjectedWriteError(const wxString& path);

// Renames path to "<path>.bad", or, when an earlier file of that name is kept, to the first free
// "<path>.bad1", "<path>.bad2", ...; an earlier kept file is never replaced. Returns the new
// path, or an empty text when the file is read-only (the user protected it) or the rename failed.
wxString LXSetAsideBadFile(const wxString& path);
