#pragma once
// Writing the settings files behind their users.
//
// The settings a capture stores (the capture set, the folder history) are rewritten at every
// picture, each time durably (the bytes flushed, the file renamed over the old one, the folder
// synced: platform/LXSafeWrite.h). On the window's thread each such write waited for the disk
// while the saving thread was filling it with the picture. Here the caller only hands the bytes
// over; the program's one settings-writing thread writes them:
//
// - in the order they were asked for: a write starts only when every write asked before it is
//   done, so a file on the disk never holds settings newer than another file's asked before;
// - a file still waiting for its write takes the newest bytes asked for it: the older ones are
//   never written, and the write takes the place of the newest ask in the order;
// - a write handed over behind whose bytes the file already holds is left out (one asked for
//   with LXWriteSettingsNow writes the file anew all the same);
// - a write that fails leaves the file as it was and is told in words, posted to the window.
//
// While a write waits or is under way, the readers of the settings files (LXReadWholeFile and
// LXSetFileExists of settings/LXSetTable.h) find the bytes it will leave, never the file's older
// ones. The close waits for every write (LXFinishSettingsWrites) before it ends.
//
// The thread is started by the first write and kept until the program ends: no thread is
// started per write.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <wx/string.h>

// Hands bytes to the settings writer to replace path's file, and returns at once.
void LXWriteSettingsBehind(const wxString& path, std::vector<std::uint8_t> bytes);

// Writes bytes to path through the same queue and waits for the write (and those asked before
// it). False when it failed: the file is as it was, and error (when given) holds the errno. The
// caller tells of its failure itself.
bool LXWriteSettingsNow(const wxString& path, const void* data, std::size_t size, int* error = nullptr);

// The bytes that the writes asked for path will leave in its file, while any of them is still to
// be done; false when none is.
bool LXPendingSettingsBytes(const wxString& path, std::vector<std::uint8_t>& bytes);

// Waits until every settings write asked so far is done. Any thread but the writer's may wait.
void LXWaitForSettingsWrites();

// The close's last step for the settings: waits for every write, then tells at once of those that
// failed and were not told yet (the window's queue is not run again).
void LXFinishSettingsWrites();

// The words a failed settings write is told in (error: errno of the failed step).
wxString LXSettingsWriteFailure(const wxString& path, int error);
// Caption of the box that tells of it.
inline constexpr const char* kLXSettingsWriteCaption = "Settings Not Saved";
