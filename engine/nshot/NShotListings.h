#pragma once
// The N-shot listings: the tables and N-light entries being edited, one record at a time, as
// lines in the approval dialog. Each listing follows one text file's content and shows its tag.
// A record named "none" (any case) is skipped; Cancel in a record's dialog ends the listing.
// The records are only read.
//
// The line blocks (a heading and its rows) are shared with the text files' approval lists, so
// that a file read back is shown as the listing shows the table.
//
// GUI thread only.

#include <cstdint>

#include <wx/arrstr.h>

#include "engine/nshot/NShotRecords.h"
#include "engine/nshot/NShotTextFiles.h"

class LXApp;

// " # NAME       Fields Comment" and 32 rows "%2d %-10s %2d %3d".
wxArrayString NShotChannelBlock(const NChannelRow* rows);
// "Numb SELECT DURATION   POWER" and 20 rows "%2d %5d %11.2f %7.2f".
wxArrayString NShotLightingBlock(const NShotLightingRows& rows);
// "Numb SPEED  DELAY" and 20 rows "%2d %6.2f %6.2f".
wxArrayString NShotExposureBlock(const NShotExposureRows& rows);
// "Numb WHEEL1 WHEEL2 WHEEL3 WHEEL4", 20 rows "%2d   %6d %6d %6d %6d" and four rows
// "Wheel %1d %6s %5s %5s %5s".
wxArrayString NShotFilterBlock(const NShotFilterRows& rows);
// " # NAME      Fields   Ratio" and 32 rows "%2d %-9s %2d %3d %7.2f".
wxArrayString NShotNLightBlock(const NChannelRow* rows, const std::int32_t* ratio);

// The lines of one record of each listing.
wxArrayString NShotTableListingLines(const NShotTable& table, int panel, const wxString& tag);
wxArrayString NShotPanelsListingLines(const NShotTable& table, int panel, const wxString& tag);
wxArrayString NShotExposureListingLines(const NShotTable& table, const wxString& tag);
wxArrayString NShotFiltersListingLines(const NShotTable& table, const wxString& tag);
wxArrayString NShotNLightListingLines(const NLightSet& entry, int panel, int slot, const wxString& tag);

// The listings, run over the dialog's copies (26 tables, 120 entries).
void ListNShotTables(LXApp& app, const NShotTable* tables, int panel);
void ListPanels(LXApp& app, const NShotTable* tables, int panel);
void ListExposure(LXApp& app, const NShotTable* tables);
void ListFilters(LXApp& app, const NShotTable* tables);
void ListNLightSets(LXApp& app, const NLightSet* sets);
