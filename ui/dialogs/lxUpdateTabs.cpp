/*
 * Holds the text of the help pages as code and shows each page in a list box on its own notebook
 * tab. One page number, from 0 to kPageCount - 1, ties together a page's title, file name, lines
 * and place in the notebook, so all four must keep the same order. A small builder lays out the
 * lines, with columns made of blanks; LXHelpPageLines picks the function that builds a page, and
 * AddPages puts the result into the list box. The constructor works out the list size that
 * AddPages needs.
 */
#include "ui/dialogs/lxUpdateTabs.h"

#include <wx/listbox.h>
#include <wx/panel.h>

#include "engine/app/LXApp.h"
#include "ui/settings/LXDialogLook.h"

namespace {

// Builds the lines of a page.
class Page {
public:
    // A heading and its underline of "~" as long as the heading.
    Page& Heading(const wxString& text)
    {
        // A heading takes two entries, and so two rows in the list box: "Function Keys" is
        // followed by 13 tildes.
        m_lines.Add(text);
        m_lines.Add(wxString('~', text.length()));
        return *this;
    }
    // Without an argument it adds an empty string, which still counts as an entry and shows as a
    // blank row.
    Page& Line(const wxString& text = wxString())
    {
        m_lines.Add(text);
        return *this;
    }
    // A key entry: the key left-justified in 20 columns, the text at once after it. A
    // continuation line has an empty key.
    Page& Key(const char* key, const char* text = "") { return Line(wxString::Format("%-20s%s", key, text)); }
    // Columns of a given width, the last one as it stands.
    Page& Row(std::initializer_list<std::pair<int, const char*>> cells, const char* last)
    {
        // The width is a minimum that reaches the format through the "*": {28, "ZP Prefs Files"}
        // gives 14 characters and 14 blanks. A longer text is not cut but pushes the rest of its
        // row to the right, so a width has to exceed the longest text of its column.
        wxString line;
        for (const auto& [width, text] : cells)
            line += wxString::Format("%-*s", width, text);
        // The last text gets no padding, so Row itself adds no blanks at the end of a line.
        return Line(line + last);
    }
    // Returns a copy, so the lines outlive the local Page in the function that built them.
    wxArrayString Lines() const { return m_lines; }

private:
    wxArrayString m_lines;
};

// Page 0. An entry with an empty key starts its text after 20 blanks, right under the text of the
// entry above. The full sentences passed as a key, with no text, simply run on past the column,
// because "%-20s" pads but does not cut.
wxArrayString KeyShortcuts()
{
    Page p;
    // The key column is nearly full: "Ctrl+Alt+Shift+Home" has 19 characters, which leaves one
    // blank before its text. A key of 20 or more would run straight into the text.
    p.Heading("Function Keys")
        .Key("F1/F2", "Select data entry Capture Bar Entry Fields 1 & 2")
        .Key("", "Use the tab key to jump from field 1 to field 2")
        .Line()
        .Key("F3", "Toggle between Thumbs and full screen")
        .Key("F4", "Toggles between:")
        .Key("", ". Navigation Folder Tree off  (default condition at launch)")
        .Key("", ". Navigation Folder Tree on for file and folder browsing")
        .Key("F5", "Refresh Folder Tree")
        .Key("F7", "Live Focus: Toggle on/off focus on camera models supporting this feature")
        .Key("F8", "Shutter Release: Capture picture from models supporting this feature")
        .Key("F9", "Show all three panels in full screen")
        .Line()
        .Key("F10", "Toggles between views:")
        .Key("", ". Thumbnails only")
        .Key("", ". Overview only")
        .Key("", ". Overview + Thumbnails (default condition at launch)")
        .Line()
        .Key("F11", "Toggles between:")
        .Key("", ". Lorvex toolbar hidden")
        .Key("", ". All bars (tool, menu, title, etc) hidden to display pictures only")
        .Key("", ". All bars displayed (default condition at launch)")
        .Line()
        .Heading("Single Keys")
        .Key("A", "Adjust laser light toggle")
        .Key("B", "Neutral Balance: Click on a neutral grey, mid-tone or brighter reference in the picture.")
        .Key("D", "Capture dark")
        .Key("Del", "Delete selected picture(s). Type Ctrl+Z to undelete pictures deleted in current session.")
        .Key("L", "Viewing light toggle")
        .Key("M", "Color-coded light meter toggle")
        .Key("R", "Range color toggle when meter on or off")
        .Key("H", "Toggle histogram on/off when meter zoomed")
        .Line()
        .Heading("Single Modifier + Key (or Button)")
        .Key("Alt+Capture Button", "Toggle capture button between N-shot and single shot")
        .Key("Ctrl+Alt+Capt Btn", "The same, where the desktop keeps Alt+click for moving windows")
        .Key("Alt+C", "Open 'Setup Capture Control' dialog")
        .Key("Alt+D", "Capture dark immediately using current shutter time")
        .Key("Alt+F", "Open 'Files and Folders' setup dialog")
        .Key("Alt+G", "Toggle Grid on/off")
        .Key("Alt+N", "Open 'N-Shot Table' dialog")
        .Line()
        .Key("Ctrl+A", "Select all thumbnails")
        .Key("Ctrl+Q", "Halt N-Shot capture")
        .Key("Ctrl+Z", "Undelete pictures deleted in current session")
        .Key("Ctrl+~", "Original Image")
        .Key("Ctrl+1", "Red separation")
        .Key("Ctrl+2", "Green separation")
        .Key("Ctrl+3", "Blue separation")
        .Key("Ctrl+4", "Luminance")
        .Line()
        .Key("Shift+1", "Rotate 90 CW")
        .Key("Shift+2", "Rotate 90 CCW")
        .Key("Shift+3", "Rotate 180")
        .Line()
        .Heading("Picture navigation, scrolling and zooming in and out")
        .Key("Right arrow", "Select next picture")
        .Key("Left arrow", "Select previous picture")
        .Key("Up arrow", "Select picture above")
        .Key("Down arrow", "Select picture below")
        .Line()
        .Key("+", "Magnify")
        .Key("Z", "Magnify")
        .Key("Ctrl+Space/Click", "Magnify")
        .Key("-", "Minify")
        .Key("Alt+Z", "Minify")
        .Key("Alt+Space/Click", "Minify")
        .Key("Ctrl+Alt+Spc/Click", "Minify, where the desktop keeps Alt+Space")
        .Key("Spacebar/mouse move", "Scroll")
        .Key("NOTES")
        .Line()
        .Key("To widen the folder tree window, grab and move the left edge of the thumbnail window.")
        .Key("Where the desktop keeps Alt+click and Alt+drag for moving windows, Ctrl+Alt does what Alt does:")
        .Key("Ctrl+Alt+click zooms the other way in a zoom mode, Ctrl+Alt+drag moves a thumbnail.")
        .Line()
        .Heading("Ctrl+Alt+Shft+Key")
        .Key("Ctrl+Alt+Shift+Home", "Open IPTC field customization window")
        .Key("Ctrl+Alt+Shift+H", "Move color wheel to home position")
        .Key("Ctrl+Alt+Shift+T", "Increment color wheel to next position")
        .Line()
        .Key("Ctrl+Alt+Shift+D", "Diagnostic camera mode")
        .Key("Ctrl+Alt+Shift+L", "Show LSB byte in diagnostic mode")
        .Key("Ctrl+Alt+Shift+M", "Show MSB byte in diagnostic mode")
        .Line(" ")
        .Line(" ");
    return p.Lines();
}

// Page 1. The two tables are kept as data and laid out by loops, so a new row needs only a new
// pair, and each table's widths are set in one place.
wxArrayString DataFiles()
{
    Page p;
    p.Heading("Program Files > Zephra - FOLDERS");
    // The longest name, "ZP Color Calibration Files", has 26 characters, so the width of 28 used
    // below leaves at least two blanks. A name of 28 or more needs a larger width.
    const std::pair<const char*, const char*> folders[] = {
        {"ZP Color Calibration Files", "White balance calibration files."},
        {"ZP Daily Logs", "Optional troubleshooting log files."},
        {"ZP Data Files", "Files containing camera specific parameters and information."},
        {"ZP IPTC Files", "Text input or output files, containing IPTC metadata,"},
        {"ZP Measurement Files", "Tessivo sampler - files written in formats accessible by 3rd party software."},
        {"ZP NShot Files", "Text input or output files,  containing table data used for n-shot capture."},
        {"ZP Prefs Files", "Files in which user preferences are saved."},
        {"ZP Tone Files", "Tonal remap files imported from PhotoShop (.amp) that can be applied to captured images."},
    };
    for (const auto& [folder, text] : folders)
        p.Row({{28, folder}}, text);
    p.Line().Line().Heading("Program Files > Zephra > ZP Prefs Files - FOLDERS > FILES").Line("ZPdataPrefs");
    const std::pair<const char*, const char*> files[] = {
        {"LX_Capture_20YYMMData.bin", "Capture Control Data"},
        {"LX_ComboLights_20YYMMData.bin", "Combolights in N-Shot Table"},
        {"LX_CustomMeta_20YYMMData.bin", "Custom Meta Data Names"},
        {"LX_Developer_20YYMMData.bin", "Developer Options"},
        {"LX_Folders_20YYMMData.bin", "Folder History"},
        {"LX_IPTCMeta_20YYMMData.bin", "IPTC Meta Data"},
        {"LX_LightMeter_20YYMMData.bin", "Light Meter/Range Data"},
        {"LX_NShotTable_20YYMMData.bin", "N-Shot Table"},
        {"LX_PanelLights_20YYMMData.bin", "Panel Model Data"},
        {"LX_Settings_20YYMMData.bin", "General Settings"},
        {"LXdiagnostic.txt", "general diagnostics, used in testing."},
    };
    // The dot takes a cell of 2 and the name one of 30, so the text starts after 32 characters.
    // The longest names, such as "LX_PanelLights_20YYMMData.bin", have 29 and leave a single
    // blank.
    for (const auto& [file, text] : files)
        p.Row({{2, "."}, {30, file}}, text);
    p.Line().Line("ZPdataPrefsSets").Line(". Save/Load Preferences > All Preferences").Line();
    p.Line("ZPdataPrefsKeep");
    // The wxString in the loop body is needed for the "+": two plain char pointers cannot be
    // added.
    for (const char* kept : {"General Settings", "Capture Control", "N-Shot Table", "Custom Metadata",
                             "IPTC MetaData", "Range"})
        p.Line(wxString(". Save/Load Preferences > ") + kept);
    p.Line().Line();
    return p.Lines();
}

// Page 2. The prose is broken by hand, since a list box does not wrap an entry: one Line call is
// one row on screen and one line in the saved file.
wxArrayString Troubleshooting()
{
    Page p;
    p.Heading("Troubleshooting")
        .Line("With Zephra hardware and Lorvex software, thousands of images can be captured without failure.")
        .Line("However, in the event of problems, a number of tools have been provided to log system behavior.")
        .Line(" ")
        .Line(" ")
        .Line("The data is logged into the following files, where all but two are optional: ")
        .Line(" ");
    const std::pair<const char*, const char*> logs[] = {
        {"D20YYMMDDH_Hardware.log", "always created on each Lorvex launch."},
        {"D20YYMMDDH_WhiteBalance.log", "white balance log enabled in Balance dialog."},
        {"D20YYMMDDH_LightBalance.log", "light balance log enabled in Balance dialog."},
        {"D20YYMMDDH_Capture.log", "capture log enabled in N-shot dialog."},
        {"D20YYMMDDH_Saving.log", "file saving log enabled in Setup Files + Folders."},
        {"D20YYMMDDH_Develop.log", "develop log enabled in Setup Files + Folders."},
        {"LXDiagnostics.txt", "diagnostics testing file."},
    };
    // The longest log names have 27 characters, so at least 5 blanks stand before the text.
    for (const auto& [file, text] : logs)
        p.Row({{32, file}}, text);
    p.Line(" ")
        .Line(" ")
        .Line("The prefix of the files with type .log, consist of D + YYYY + MM + DD + HH. That is,")
        .Line("the log files accumulate results for 1 hour, with the latest results at the end of the file.")
        .Line("At the top of the next hour, a new file is made. This is to ensure that no file gets too large.")
        .Line("If diagnostics are run frequently, it is up to the user to delete unwanted files.")
        .Line("There is no option (currently) for the '_hardware file' - it is always made.");
    return p.Lines();
}

// Page 3. A table of three columns: the property starts at 0, its value at 36 and the value to
// change it to at 60, which is 36 + 24. The heading row and the rows of the loop repeat these
// widths, so change them together.
wxArrayString GigEValues()
{
    Page p;
    // The 36 blanks of the second line match the width of the property column and put its text
    // right above "VALUE".
    p.Line(wxString(' ', 10) + "GigE Advanced Settings on Lenovo W540 Intel GigE I217-LM adapter")
        .Line(wxString(' ', 36) + "150314")
        .Line()
        .Row({{36, "PROPERTY"}, {24, "VALUE"}}, "CHANGE TO")
        .Line();
    struct Setting {
        const char* property;
        const char* value;
        const char* changeTo;  // null: the row ends with the value as it stands
    };
    // Property names reach 32 of their 36 characters, and the values that are followed by a change
    // reach 16 of their 24.
    const Setting settings[] = {
        {"Adaptive Inter-frame Spacing", "disabled", nullptr},
        {"Enable PME", "Enabled", "Disabled"},
        {"Energy Efficient Ethernet", "On", "Off"},
        {"Flow Control", "Rx & Tx Enabled", nullptr},
        {"Gigabit Master Slave Mode", "Force Master Mode", nullptr},
        {"Interrupt Moderation", "Enabled", "Disabled"},
        {"Interrupt Moderation Rate", "Adaptive", "Off"},
        {"IPv4 Checksum Offload", "Rx & TX Enabled", "Disabled"},
        {"Jumbo Packet", "Disabled", "9014 Bytes"},
        {"Large Send Offload V2 (IPv4)", "Enabled", "Disabled"},
        {"Large Send Offload V2 (IPv6)", "Enabled", "Disabled"},
        {"Legacy Switch Compatibility Mode", "Disabled", nullptr},
        {"Link Speed Battery Saver", "Disabled", nullptr},
        {"Locally Administered Address", "Blank/Not Present", nullptr},
        {"Log Link State Event", "Enabled", "Disabled"},
        {"Priority & VLAN", "Priority&VLAN Enabled ", nullptr},
        {"Protocol ARP Offload", "Enabled", nullptr},
        {"Protocol NS Offload", "Enabled", nullptr},
        {"Receive Buffers", "256", "2048"},
        {"Receive Side Scaling", "Enabled", nullptr},
        {"Receive Side Scaling Queues", "1 Queue", nullptr},
        {"Reduce Speed on Power Down", "Enabled", "Disabled"},
        {"Speed & Duplex", "Auto Negotiation", "1.0 Gbps Full Duplex"},
        {"System Idle Power Saver", "Disabled", nullptr},
        {"TCP Checksum Offload (IPv4)", "RX&TX Enabled", nullptr},
        {"TCP Checksum Offload (IPv6)", "Rx&TX Enabled", nullptr},
        {"Transmit Buffers", "512", "2048"},
        {"UDP Checksum Offload (IPv4)", "RX&TX Enabled", nullptr},
        {"UDP Checksum Offload (IPv6)", "RX&TX Enabled", nullptr},
        {"Wait for Link", "Auto Detect", "Off"},
        {"Wake on Link Settings", "Disabled", nullptr},
        {"Wake on Magic Packet", "Enable", "Disabled"},
        {"Wake on Pattern Match", "Enabled", "Disabled"},
    };
    for (const Setting& s : settings) {
        // With a change, the value is a padded middle cell: "Jumbo Packet" and 24 blanks,
        // "Disabled" and 16 blanks, then "9014 Bytes". Without one, the value itself is the
        // unpadded end, as in "Flow Control" and 24 blanks, then "Rx & Tx Enabled".
        if (s.changeTo != nullptr)
            p.Row({{36, s.property}, {24, s.value}}, s.changeTo);
        else
            p.Row({{36, s.property}}, s.value);
    }
    // No driver page address is given: the table ends with the empty lines around where it stood.
    p.Line().Line();
    return p.Lines();
}

}  // namespace

// A number out of range gives an empty string. The array takes its size from its entries while the
// check uses kPageCount, so the two must change together, or the check would let an index past the
// end through.
wxString LXHelpPageTitle(int page)
{
    static const char* const titles[] = {"Key Shortcuts", "Data Files + Folders", "Troubleshooting",
                                         "K4 GigE Values"};
    return page >= 0 && page < lxUpdateTabs::kPageCount ? wxString(titles[page]) : wxString();
}

// A bare name: the dialog puts the data root before it and ".txt" after it, so page 0 is saved as
// "ZP Help Shortcuts.txt". The names must differ from one another, or saving one page would
// replace the file of another, and may hold only characters that a file name allows.
wxString LXHelpPageFileName(int page)
{
    static const char* const names[] = {"ZP Help Shortcuts", "ZP Help Datafiles", "ZP Help TShooting",
                                        "ZP Help K4GiGE"};
    return page >= 0 && page < lxUpdateTabs::kPageCount ? wxString(names[page]) : wxString();
}

// Builds the lines anew on each call and keeps nothing in between. An unknown number gives an
// empty array, so a page counted in kPageCount but without a case here would show a blank list.
wxArrayString LXHelpPageLines(int page)
{
    switch (page) {
    case 0: return KeyShortcuts();
    case 1: return DataFiles();
    case 2: return Troubleshooting();
    case 3: return GigEValues();
    default: return wxArrayString();
    }
}

lxUpdateTabs::lxUpdateTabs(wxWindow* parent, const wxSize& size)
    : wxNotebook(parent, wxID_ANY, wxPoint(0, 0), size)
{
    // The list boxes are smaller than the notebook, which leaves room for the tabs and borders.
    // The dialog passes 875 by 420, so each list box gets 855 by 370.
    m_pageWidth = size.x - 20;
    m_pageHeight = size.y - 50;
    SetBackgroundColour(wxGetApp().m_dialogColour);
}

// Meant to run once: a second call would add the tabs again and overwrite the pointers to the
// first ones. The first loop builds the empty pages, the second fills them.
void lxUpdateTabs::AddPages()
{
    const wxColour back = wxGetApp().m_dialogColour;
    const wxColour text = wxGetApp().m_textColour;
    for (int page = 0; page < kPageCount; ++page) {
        // The panel is a child of the notebook and the list box a child of the panel, so wxWidgets
        // destroys them along with the notebook and nothing here has to delete them.
        m_pages[page] = new wxPanel(this, wxID_ANY);
        // The style leaves out wxLB_SORT because the entries must stay in the order they are
        // added, both on screen and in the saved file. wxLB_HSCROLL makes lines wider than the box
        // reachable.
        m_lists[page] = new wxListBox(m_pages[page], wxID_ANY, wxPoint(5, 5), wxSize(m_pageWidth, m_pageHeight), 0,
                                      nullptr, wxLB_SINGLE | wxLB_HSCROLL);
        // The font must be of fixed pitch: the columns are padded with blanks and the underlines
        // are matched to the headings by character count, so neither would line up in a
        // proportional font.
        m_lists[page]->SetFont(wxFont(8, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
        m_lists[page]->SetBackgroundColour(back);
        m_lists[page]->SetForegroundColour(text);
        m_lists[page]->Clear();
        // Pages are added in the order of their numbers, so the notebook's index equals the page
        // number. The dialog relies on this when it uses GetSelection to pick the list and the
        // file name.
        AddPage(m_pages[page], LXHelpPageTitle(page));
        m_pages[page]->SetBackgroundColour(back);
        m_pages[page]->SetForegroundColour(text);
    }
    SetForegroundColour(text);
    for (int page = 0; page < kPageCount; ++page) {
        const wxArrayString lines = LXHelpPageLines(page);
        // A page without lines is skipped and its list box stays empty.
        if (!lines.empty())
            m_lists[page]->Append(lines);
    }
}
