// From the File Info dialog to the delivered file: what is typed there, and in the capture bar's
// entry field that "Data Entry Fields" chose, reaches the next capture of the simulated back,
// which is named and filed after the IPTC fields; an outside reader sees the fields in the file.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/textctrl.h>

#include "MainWindowFixture.h"
#include "ReceptionTestSupport.h"
#include "engine/develop/LXDevelop.h"
#include "ui/frame/LXFrame.h"
#include "ui/frame/LXHorzZeph.h"
#include "ui/frame/lxHorizWindow.h"
#include "engine/metadata/LXFileInfoLayout.h"
#include "engine/metadata/LXFileInfoOpeners.h"
#include "ui/metadata/LXMetadataSeams.h"
#include "ui/metadata/lxFileData.h"
#include "ui/metadata/lxIPTCDialog.h"
#include "ground/records/LXPaths.h"

namespace {

void SendCommand(wxWindow* control, wxEventType type, int value)
{
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    event.SetInt(value);
    control->ProcessWindowEvent(event);
}

// exiftool's "-s" lines as tag name to value (repeated tags joined with ", ").
std::map<std::string, std::string> TagValues(const std::string& output)
{
    std::map<std::string, std::string> tags;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        const std::string line = output.substr(start, end - start);
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            name.erase(name.find_last_not_of(' ') + 1);
            std::string value = colon + 2 <= line.size() ? line.substr(colon + 2) : std::string();
            std::string& slot = tags[name];
            slot = slot.empty() ? value : slot + ", " + value;
        }
        start = end + 1;
    }
    return tags;
}

}  // namespace

class FileInfoCaptureTest : public OnMainWindow<ReceptionTest> {
protected:
    void SetUp() override
    {
        ReceptionTest::SetUp();
        LXApp& app = wxGetApp();
        m_savedSetsFolder = app.m_setsEnv.folder;
        app.m_setsEnv.folder = m_root + "/sets";
        MakeDirectories(app.m_setsEnv.folder);
        m_previousRunner = LXSetModalRunner({});
        // Start-up's colours: the bar marks text typed but not yet entered in the warning colour
        // and keeps it through its refreshes.
        m_savedWarning = app.m_warningColour;
        m_savedText = app.m_textColour;
        app.m_warningColour = wxColour(255, 64, 64);
        app.m_textColour = wxColour(92, 92, 92);
    }
    void TearDown() override
    {
        LXSetModalRunner(m_previousRunner);
        wxGetApp().m_setsEnv.folder = m_savedSetsFolder;
        wxGetApp().m_warningColour = m_savedWarning;
        wxGetApp().m_textColour = m_savedText;
        ReceptionTest::TearDown();
    }

    wxString m_savedSetsFolder;
    wxColour m_savedWarning, m_savedText;
    LXModalRunner m_previousRunner;
};

TEST_F(FileInfoCaptureTest, TypedFieldsAndTheBarEntryReachTheSavedFile)
{
    LX_REQUIRE_TOOL("exiftool");
    Connect();
    // The main window with its panes, the capture bar among them.
    m_frame->SetSize(1200, 900);
    m_frame->InitLayout();
    if (m_frame->m_shownPanel != 10058)
        m_frame->ShowHorizPanel(10058);
    ASSERT_EQ(m_frame->m_shownPanel, 10058);
    LXApp& app = wxGetApp();
    // Captures go into a client folder named from the byline (8 characters) and are named from the
    // object name (10 characters).
    LXfileSettings& s = app.m_fileSettings;
    s.captureAuto = 1;
    s.captureParts[0] = 1;  // "Client"
    s.clientNameSource = 1;
    s.clientIptcFields[0] = 0;
    s.clientIptcLengths[0] = 8;
    s.clientIptcLengths[1] = 0;
    s.fileIptcSource = 1;
    s.fileIptcFields[0] = 4;
    s.fileIptcLengths[0] = 10;
    s.fileIptcLengths[1] = 0;
    app.m_lastFileSettings = s;

    const std::map<int, wxString> typed = {
        {0, "Harborview"},       {2, "Plate 12 in raking light"}, {4, "Plate12Raking"},
        {5, "(c) 2024 Museum"},  {7, "Boston"},                   {16, "plate"},
        {17, "raking"},
    };
    int entryFieldDialogs = 0;
    LXSetModalRunner([&](wxDialog& d) {
        if (auto* fields = dynamic_cast<lxFileData*>(&d)) {
            // "Data Entry Fields": entry field 1 shown, filling "City".
            ++entryFieldDialogs;
            fields->m_show[0]->SetValue(true);
            SendCommand(fields->m_show[0], wxEVT_CHECKBOX, 1);
            const int item = LXEntryFieldItemOf(fields->m_items, 7);
            EXPECT_GE(item, 0);
            fields->m_choice[0]->SetSelection(item);
            SendCommand(fields->m_choice[0], wxEVT_CHOICE, item);
            SendCommand(fields->m_okButton, wxEVT_BUTTON, 0);
            return fields->GetReturnCode();
        }
        auto* info = dynamic_cast<lxIPTCDialog*>(&d);
        if (info == nullptr)
            return static_cast<int>(wxID_CANCEL);
        info->Show();
        for (const auto& [field, text] : typed) {
            auto* box = wxDynamicCast(info->FindWindow(LXTextBoxId(field + 1)), wxTextCtrl);
            EXPECT_NE(box, nullptr) << field;
            if (box != nullptr)
                box->SetValue(text);
        }
        info->RunFunction(lxIPTCDialog::kEntryFieldsItem);
        SendCommand(info->m_okButton, wxEVT_BUTTON, 0);
        return info->GetReturnCode();
    });
    const int code = LXOpenFileInfoFromFrame(*m_frame);
    EXPECT_EQ(entryFieldDialogs, 1);
    ASSERT_TRUE(code == lxIPTCDialog::kOkId || code == lxIPTCDialog::kReadFolderCode) << code;
    EXPECT_EQ(LXLoadNarrow(app.m_fileSettings.iptcClientName), "Harborvi");
    EXPECT_EQ(LXLoadNarrow(app.m_fileSettings.iptcFileBaseName), "Plate12Rak");

    // The bar's first entry field is shown and fills "City" at the capture.
    ASSERT_NE(m_frame->m_horizWindow, nullptr);
    LXHorzZeph* bar = m_frame->m_horizWindow->CaptureBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->m_entryCombo[0], nullptr);
    bar->m_entryCombo[0]->SetValue("Salem");

    CaptureOne();
    ASSERT_EQ(app.PictureCount(), 1);
    const wxString path = LXLoadNarrow(app.GetPicture(0)->m_path);
    const wxFileName name(path);
    EXPECT_EQ(name.GetDirs().Last(), "Harborvi") << path;
    EXPECT_TRUE(name.GetFullName().StartsWith("Plate12Rak")) << path;
    ASSERT_TRUE(wxFileName::FileExists(path));

    const LXToolResult r = LXRunTool({"exiftool", "-s", "-IPTC:all", Utf8(path)});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::map<std::string, std::string> tags = TagValues(r.output);
    const std::map<std::string, std::string> expected = {
        {"By-line", "Harborview"},       {"Caption-Abstract", "Plate 12 in raking light"},
        {"ObjectName", "Plate12Raking"}, {"CopyrightNotice", "(c) 2024 Museum"},
        {"City", "Salem"},               {"Keywords", "plate, raking"},
    };
    for (const auto& [tag, value] : expected) {
        const auto found = tags.find(tag);
        ASSERT_NE(found, tags.end()) << tag << " missing in\n" << r.output;
        EXPECT_EQ(found->second, value) << tag;
    }
    // The copyright typed is the picture's rights notice too.
    const LXToolResult rights = LXRunTool({"exiftool", "-s3", "-EXIF:Copyright", Utf8(path)});
    EXPECT_EQ(rights.output, "(c) 2024 Museum\n");
}

// The files developed from a capture tell their own size and the rights notice of File Info:
// exiftool finds each picture's EXIF size equal to its size (the capture's size would be the
// sensor's, not the developed or reduced picture's), and the copyright typed in File Info as
// the file's copyright (TIFF tag 33432 of the DNG and the TIFFs, the IPTC notice of the JPEGs,
// which carry no such tag).
TEST_F(FileInfoCaptureTest, DevelopedFilesTellTheirOwnSizeAndTheCopyrightOfFileInfo)
{
    LX_REQUIRE_TOOL("exiftool");
    Connect("R746");
    LXApp& app = wxGetApp();
    const std::string copyright = "(c) 2026 Studio Nord";
    // What File Info's OK leaves: the working IPTC set, which a capture takes up again.
    std::strcpy(app.m_iptcMeta.m_copyright, copyright.c_str());
    app.m_lastIptcMeta = app.m_iptcMeta;
    LXfileSettings& s = app.m_fileSettings;
    s.m_lowResMode = 3;  // a low-resolution companion on capture and on develop

    wxArrayString files;
    for (const bool jpeg : {false, true}) {
        SCOPED_TRACE(jpeg ? "developed into a JPEG" : "developed into a TIFF");
        s.processedFormat = jpeg ? 10 : 0;
        s.lowresFormat = jpeg ? 0 : 10;
        app.m_lastFileSettings = s;
        wxArrayString before;
        wxDir::GetAllFiles(m_root, &before);
        CaptureOne();
        const wxString dng = LXLoadNarrow(app.GetPicture(app.PictureCount() - 1)->m_path);
        auto develop = std::make_shared<LXDevelop>(nullptr, false);
        develop->BeginRun();
        bool read = false;
        EXPECT_EQ(develop->DevelopPicture(dng, read), 0);
        develop->EndRun();
        wxArrayString after;
        wxDir::GetAllFiles(m_root, &after);
        for (const wxString& f : after)
            if (before.Index(f) == wxNOT_FOUND && (f.EndsWith(".dng") || f.EndsWith(".tif") || f.EndsWith(".jpg")))
                files.Add(f);
    }
    // Per capture its DNG, its developed picture and its low-resolution companion (written on
    // capture and again on develop).
    ASSERT_EQ(files.size(), 6u) << wxJoin(files, '\n');

    int developedOfCaptureSize = 0;
    for (const wxString& f : files) {
        SCOPED_TRACE(Utf8(f));
        LXKeepTestFile(f);
        const LXToolResult r = LXRunTool({"exiftool", "-s", "-ImageWidth", "-ImageHeight", "-ExifImageWidth",
                                          "-ExifImageHeight", "-EXIF:Copyright", "-IPTC:CopyrightNotice", Utf8(f)});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const std::map<std::string, std::string> tags = TagValues(r.output);
        auto tag = [&](const char* name) {
            const auto found = tags.find(name);
            return found == tags.end() ? std::string() : found->second;
        };
        const bool isJpeg = f.EndsWith(".jpg");
        if (isJpeg || !tag("ExifImageWidth").empty()) {
            EXPECT_EQ(tag("ExifImageWidth"), tag("ImageWidth")) << r.output;
            EXPECT_EQ(tag("ExifImageHeight"), tag("ImageHeight")) << r.output;
        }
        EXPECT_EQ(isJpeg ? tag("CopyrightNotice") : tag("Copyright"), copyright) << r.output;
        developedOfCaptureSize += tag("ImageWidth") == "4005" && tag("ImageHeight") == "2669" ? 1 : 0;
    }
    EXPECT_EQ(developedOfCaptureSize, 2) << "the developed TIFF and JPEG, a little smaller than the capture";
}
