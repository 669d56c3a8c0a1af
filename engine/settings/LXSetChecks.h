#pragma once
// Checks of the records stored in the set files. The files have no header, version or checksum,
// so a file of the right length is taken as sets only when every record holds values the program
// itself writes: names present and ended within their fields, switches of 0 or 1, choices
// within their lists, finite numbers. Each check gives the first faulty field of a
// record by name, or an empty text when the record is sound.

#include <cstddef>

#include <wx/string.h>

struct NShotTable;
struct NLightSet;
struct LXcaptureSet;
struct LXdeveloperSet;
struct LXcustomMeta;
struct LXiptcMeta;
struct LXcropSet;
struct LXmeasureSet;
struct LXsharpenSet;
struct LXrangeSet;
struct LXgraphicSet;
struct LXfolderSet;

// Collects the first fault of a record. Values are taken by value: the records are packed.
class LXRecordCheck {
public:
    // A text that ends within its field; a needed one also holds at least one character.
    LXRecordCheck& Text(const char* name, const char* field, std::size_t size, bool needed = false);
    // A number within [low, high]; not-a-number is out of every range.
    LXRecordCheck& Range(const char* name, double value, double low, double high);
    LXRecordCheck& Switch(const char* name, double value) { return Range(name, value, 0, 1); }
    // A finite number (not infinite, not not-a-number).
    LXRecordCheck& Number(const char* name, double value);
    const wxString& Fault() const { return m_fault; }

private:
    wxString m_fault;
};

wxString LXNShotTableFault(const NShotTable& table);
wxString LXNLightSetFault(const NLightSet& set);
wxString LXCaptureSetFault(const LXcaptureSet& set);
wxString LXCustomMetaFault(const LXcustomMeta& set);
wxString LXIptcMetaFault(const LXiptcMeta& set);
wxString LXCropSetFault(const LXcropSet& set);
wxString LXMeasureSetFault(const LXmeasureSet& set);
wxString LXSharpenSetFault(const LXsharpenSet& set);
wxString LXRangeSetFault(const LXrangeSet& set);
wxString LXGraphicSetFault(const LXgraphicSet& set);
wxString LXFolderSetFault(const LXfolderSet& set);
