#pragma once
// The text listings of the File Properties dialog: what a picture's header, parameter record and
// files-and-folders settings say, as lines. They read only the records handed in and show no
// window; the dialog puts each listing into its list box in one call.

#include <cstdint>
#include <functional>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

struct LXpicture;
struct LXiptcMeta;

// The EXIF items of the picture's header, one a line. Empty for no picture.
wxArrayString LXExifListing(const LXpicture* picture);

// The capture, correction and develop parameters of the picture's parameter record. Empty for no
// picture or a header without a parameter record. intentNames holds the four rendering-intent
// names, by code.
wxArrayString LXParamsListing(const LXpicture* picture, const wxArrayString& intentNames);

// The text of IPTC field n of a record (empty for a field that holds no text).
using LXIptcFieldText = std::function<wxString(const LXiptcMeta& record, int n)>;

// The files-and-folders settings carried by the picture's header. Empty for no picture or a header
// without a parameter record.
wxArrayString LXFolderListing(const LXpicture* picture, const LXIptcFieldText& fieldText);

// One picture's lines of each kind of the metadata summary, appended to lines; nothing when the
// header has no parameter record.
void LXAddCameraData(const LXpicture& picture, wxArrayString& lines);
void LXAddFilesData(const LXpicture& picture, wxArrayString& lines);
void LXAddProcessData(const LXpicture& picture, wxArrayString& lines);

// Which pictures and which kinds of data the summary lists.
struct LXMetaChoice {
    bool currentFile = true;
    bool selectedFiles = false;
    bool allFiles = false;
    bool cameraData = false;
    bool filesData = false;
    bool processData = false;
};

// The metadata summary of the open pictures (null entries allowed), current being the index of
// the current picture: for each listed picture whose file exists, its path, the chosen kinds of
// data and a separator line of two blanks.
wxArrayString LXMetaSummary(const std::vector<const LXpicture*>& pictures, int current,
                            const LXMetaChoice& choice);

// Writes lines as "metadata.txt" with CR LF line ends through a temporary file in folder.
// keepGoing is asked after each line with its index; when it says no, the old file is kept.
// False with a reason in error when the file could not be written or writing was stopped.
bool LXSaveMetadataText(const wxString& path, const wxArrayString& lines,
                        const std::function<bool(std::size_t)>& keepGoing, wxString& error);

// Path of "metadata.txt" beside the picture's file.
wxString LXMetadataTextPath(const LXpicture& picture);

// Path of an outside tool's report on target: the target's last extension, in any case, becomes
// ".txt" ("A_0001.DNG" gives "A_0001.txt"; folder names are left alone). Empty when the report
// would be the target itself.
wxString LXToolReportPath(const wxString& target);

// The lines of a report file, each whole, read as UTF-8 (Windows-1252 when it is not), the last
// one also without a line end. False when the file cannot be read.
bool LXReadReportLines(const wxString& path, wxArrayString& lines);
