/*
 * Converts an IPTC record to lines of bar-separated text and back, and does the file work around
 * that. A line belongs to a field by its place after the header, not by its label, so the order of
 * the lines must not change. LXFormatIptcText and LXParseIptcText work in memory only and report
 * problems in their results. LXSaveIptcText formats first and reaches the disk only when no value
 * was refused; LXReadIptcBytes fetches file bytes without any message. Renaming stands apart from
 * the text format.
 */
#include "engine/metadata/LXIptcTextFile.h"

#include <cstring>

#include <unistd.h>

#include <wx/filename.h>

#include "engine/metadata/LXIptcEntry.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"
#include "engine/settings/LXIptcMetaList.h"

namespace {

// Urgency is kept as a number in the record, so it is turned into digits here and written like the
// other values.
wxString FieldValue(const LXiptcMeta& record, int n)
{
    if (n == kLXIptcUrgencyField)
        return wxString::Format("%d", static_cast<int>(record.m_urgency));
    return LXGetIptcField(record, n);
}

// Left-aligns text in width characters, as "%-Ns" does (never cuts).
wxString PadRight(const wxString& text, std::size_t width)
{
    return text.length() >= width ? text : text + wxString(' ', width - text.length());
}

// A whole decimal number after optional blanks, as the file writes it; 0 otherwise.
long ReadLong(const wxString& text)
{
    wxString t = text;
    t.Trim(false).Trim(true);
    long value = 0;
    // ToLong accepts the text only as a whole, so "12x" gives 0, while "   32" gives 32 once the
    // blanks are trimmed.
    return (!t.empty() && t.ToLong(&value)) ? value : 0;
}

// Splits at every bar; bars at the very end of the line are dropped first.
wxArrayString SplitBars(wxString line)
{
    // "A|32||" therefore yields two parts, not four. A written line with an empty value ends in a
    // blank after its last bar, so it still yields three.
    while (line.EndsWith("|"))
        line.RemoveLast();
    wxArrayString parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = line.find('|', start);
        if (bar == wxString::npos) {
            parts.push_back(line.substr(start));
            return parts;
        }
        parts.push_back(line.substr(start, bar - start));
        start = bar + 1;
    }
}

}  // namespace

LXIptcTextOut LXFormatIptcText(const LXiptcMeta& record, const LXcustomField (&fields)[kLXIptcFieldCount])
{
    LXIptcTextOut out;
    wxString text = wxString(kLXIptcTextHeader) + "\r\n";
    for (int n = 0; n < kLXIptcTextWritten; ++n) {
        const LXcustomField& entry = fields[n];
        // A negative limit would become a huge length in the cast below; as 0 it writes an empty
        // value.
        const int limit = entry.Nchr > 0 ? entry.Nchr : 0;
        const wxString value = FieldValue(record, n).Left(static_cast<std::size_t>(limit));
        wxString label = LXLoadNarrow(entry.Label);
        // A bar inside the label would give the line a fourth part, and LXParseIptcText would
        // reject the file.
        label.Replace("|", " ");
        // Values are refused rather than altered. The test sees the value after the cut, so a bar
        // beyond the limit does no harm.
        if (value.find_first_of("|\r\n") != wxString::npos)
            out.refused.push_back(label);
        // For label "City" and limit 32 this gives "City|" padded to 32 characters, then "   32| "
        // and the value.
        text += PadRight(label + "|", 32) + wxString::Format(" %4d| ", limit) + value + "\r\n";
    }
    // When anything was refused, no bytes are produced, so a caller must look at the refused list
    // first.
    if (out.refused.empty())
        out.bytes = text.utf8_string();
    return out;
}

LXIptcTextIn LXParseIptcText(const std::string& bytes, const LXcustomField (&fields)[kLXIptcFieldCount])
{
    LXIptcTextIn in;
    // Fields for which the file has no line stay zero.
    std::memset(static_cast<void*>(&in.record), 0, sizeof in.record);
    const wxString text = LXDecodeNarrow(bytes.data(), bytes.size());

    wxArrayString lines;
    std::size_t start = 0;
    while (start < text.length()) {
        std::size_t end = text.find('\n', start);
        if (end == wxString::npos)
            end = text.length();
        wxString line = text.substr(start, end - start);
        if (line.EndsWith("\r"))
            line.RemoveLast();
        // Empty lines are dropped before numbering, so they shift no field. The line numbers in
        // messages count the remaining lines, with the header as 0.
        if (!line.empty())
            lines.push_back(line);
        start = end + 1;
    }

    if (lines.empty() || lines[0] != kLXIptcTextHeader) {
        in.error = "Not a ZEPHRA_IPTC_DATA file. ";
        in.caption = "File Error";
        return in;
    }
    // The column widths match those of the rows below, so heading and data line up in a
    // fixed-width font.
    in.approval.push_back(wxString::Format("Line Numb %-32s %4s  %s", "FIELD", "CHRS", "DATA"));
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const wxArrayString parts = SplitBars(lines[k]);
        // An error return can leave fields of earlier lines in the record, so it may be used only
        // when ok is set.
        if (parts.size() != 3) {
            in.error = wxString::Format("Incorrect number of parameters in line %d", static_cast<int>(k));
            in.caption = "Error in file";
            return in;
        }
        const int n = static_cast<int>(k) - 1;
        // Lines beyond the last field are listed for approval with an empty label but not stored.
        // The flag also guards the table accesses below.
        const bool stored = n < kLXIptcFieldCount;
        long count = ReadLong(parts[1]);
        if (count < 0)
            count = 0;
        // A count of 40 for a slot of 32 characters becomes 32, so the value is cut to what the
        // slot holds.
        if (stored && count > kLXIptcFields[n].maxChars)
            count = kLXIptcFields[n].maxChars;
        wxString value = parts[2];
        // Just the one blank written after the second bar is removed; further leading blanks
        // belong to the value.
        if (value.StartsWith(" "))
            value.erase(0, 1);
        value = value.Left(static_cast<std::size_t>(count));
        const wxString label = stored ? LXLoadNarrow(fields[n].Label) : wxString();
        if (n == kLXIptcUrgencyField) {
            long urgency = ReadLong(value);
            // Anything but a number from 0 to 8 is stored as 0: both "9" and "high" end up there.
            if (urgency < 0 || urgency > 8)
                urgency = 0;
            in.record.m_urgency = static_cast<std::int16_t>(urgency);
            in.approval.push_back(wxString::Format("Line %2d=> %-32s %4d  %d", static_cast<int>(k), label,
                                                   static_cast<int>(count), static_cast<int>(urgency)));
            continue;
        }
        if (stored)
            LXSetIptcField(in.record, n, value);
        in.approval.push_back(
            wxString::Format("Line %2d=> %-32s %4d  %s", static_cast<int>(k), label, static_cast<int>(count), value));
    }
    in.ok = true;
    return in;
}

bool LXSaveIptcText(const wxString& path, const LXiptcMeta& record, const LXcustomField (&fields)[kLXIptcFieldCount])
{
    const LXIptcTextOut out = LXFormatIptcText(record, fields);
    if (!out.refused.empty()) {
        wxString names;
        for (const wxString& label : out.refused)
            names += "\n" + label;
        LXMessageBox("A value holding a bar (|) or a line break cannot be saved to an IPTC data file:" + names,
                     "IPTC Data File", wxOK | wxICON_INFORMATION);
        return false;
    }
    if (wxFileName::Exists(path)) {
        // No is the default button, so pressing Enter at once keeps the existing file.
        const int answer = LXMessageBox(wxString::Format("%s already exists.\nReplace it?", path), "IPTC Data File",
                                        wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
        if (answer != wxYES)
            return false;
    }
    if (!LXWriteFileReplacing(path, out.bytes.data(), out.bytes.size())) {
        LXMessageBox(wxString::Format("Unable to write %s", path), "IPTC Data File", wxOK | wxICON_INFORMATION);
        return false;
    }
    return true;
}

bool LXReadIptcBytes(const wxString& path, std::string& bytes)
{
    // The file is read into a separate buffer, so the caller's bytes stay unchanged on failure.
    std::vector<std::uint8_t> data;
    if (path.empty() || LXReadWholeFile(path, data) != LXSetReadResult::Ok)
        return false;
    bytes.assign(data.begin(), data.end());
    return true;
}

wxString LXPrependToFileName(const wxString& path, const wxString& chars)
{
    const wxFileName from(path);
    wxFileName to(from);
    // Only the name changes, "A_" and "x.jpg" giving "A_x.jpg" in the same folder, so the hard
    // link stays on one file system.
    to.SetFullName(chars + from.GetFullName());
    const wxString target = to.GetFullPath();
    // A hard link fails when the name is taken, so no file is ever replaced; the old name goes next.
    const std::string src(path.utf8_string()), dst(target.utf8_string());
    // With empty chars both paths are equal; the link then fails and the file is never unlinked.
    bool renamed = ::link(src.c_str(), dst.c_str()) == 0;
    // If the old name cannot be removed, the new one is taken away again, so the file does not
    // stay under two names.
    if (renamed && ::unlink(src.c_str()) != 0) {
        ::unlink(dst.c_str());
        renamed = false;
    }
    if (!renamed) {
        LXMessageBox(wxString::Format("Unable to remane %s to %s", from.GetFullName(), to.GetFullName()),
                     "Renaming file", wxOK | wxICON_INFORMATION);
        // The empty string tells the caller that the file was not renamed.
        return wxString();
    }
    return target;
}
