// Small services of the application object: message boxes, the outside-tool runner and the
// router that brings camera-library notifications to the main window.
#include <wx/cmdline.h>
#include <wx/dir.h>
#include <wx/event.h>
#include <wx/filefn.h>
#include <wx/frame.h>
#include <wx/process.h>
#include <wx/txtstrm.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXAppPictures.h"
#include "engine/develop/LabSampler.h"
#include "ground/records/PMTRS_STX.h"
#include "engine/app/LXFrameIds.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"

namespace {
// Appends to the caller's array without clearing it, so two streams can be gathered into one list;
// a null stream adds nothing.
void ReadLines(wxInputStream* stream, wxArrayString& lines)
{
    if (stream == nullptr)
        return;
    wxTextInputStream text(*stream, " \t", wxConvUTF8);
    while (!stream->Eof()) {
        const wxString line = text.ReadLine();
        // The end of the stream shows only once a read has run past it, so output "a\nb\n" yields
        // a third, empty line here. It is dropped, while blank lines inside the output are kept.
        if (line.empty() && stream->Eof())
            break;
        lines.Add(line);
    }
}
}  // namespace

int LXAppPictures::ShowMessage(const wxString& caption, const wxString& message, int style)
{
    return LXMessageBox(message, caption, style == 0 ? wxOK | wxCENTRE : style);
}

// Splits by Unix rules: quotes group words and a bare backslash escapes the next character, so a
// path with backslashes has to be quoted or escaped. No errors array is passed on, so the tool's
// error lines land in output as well.
int LXAppPictures::RunBatchCommand(const wxString& folder, const wxString& command, wxArrayString* output)
{
    const wxArrayString words = wxCmdLineParser::ConvertStringToArgs(command, wxCMD_LINE_SPLIT_UNIX);
    return RunBatchCommand(folder, std::vector<wxString>(words.begin(), words.end()), output);
}

// Returns the tool's exit code, or -1 when the arguments or folder are unusable or the start
// fails. The errors array is filled only when output is given too.
int LXAppPictures::RunBatchCommand(const wxString& folder, const std::vector<wxString>& argv,
                                   wxArrayString* output, wxArrayString* errors)
{
    if (argv.empty() || argv.front().empty() || folder.empty() || !wxDirExists(folder))
        return -1;
    // The tool gets its arguments one by one and runs in the folder: no shell ever sees a
    // file name.
    std::vector<const wchar_t*> args;
    args.reserve(argv.size() + 1);
    // The loop takes references because args keeps pointers into the strings of argv; a copy would
    // be gone before the tool starts.
    for (const wxString& a : argv)
        args.push_back(a.wc_str());
    args.push_back(nullptr);
    wxExecuteEnv env;
    env.cwd = folder;
    // A map with entries replaces the child's whole environment, so it begins as a copy of the
    // current one; otherwise the tool would lose PATH and the rest.
    wxGetEnvMap(&env.env);
    wxProcess process;
    if (output != nullptr)
        process.Redirect();
    // Blocks until the tool ends and dispatches no events meanwhile, so no handler can re-enter
    // the program, but the windows do not respond either.
    const long rc = wxExecute(args.data(), wxEXEC_SYNC | wxEXEC_NOEVENTS,
                              output != nullptr ? &process : nullptr, &env);
    if (output != nullptr && rc != -1) {
        ReadLines(process.GetInputStream(), *output);
        // Error lines follow all the standard output, so their order in time relative to it is
        // lost.
        ReadLines(process.GetErrorStream(), errors != nullptr ? *errors : *output);
    }
    return static_cast<int>(rc);
}

// May be called off the GUI thread, so window work is queued to the frame rather than done here.
// With no frame, notifications are dropped, except a capture failure reported on the GUI thread
// itself.
void LXAppPictures::OnCameraNotification(int code, int status)
{
    wxFrame* frame = App().m_frame != nullptr ? &App().MainWindow()->Frame() : nullptr;
    switch (code) {
    case LXId::kCameraArrived:
    case LXId::kCameraReset:
    case LXId::kCameraRemoved:
    case LXId::kBackError:
        if (frame != nullptr) {
            // The value goes along: the removed device's handle for 10150, the parameter status
            // for 10154 (with its text, read here on the caller's thread).
            auto* event = new wxCommandEvent(wxEVT_MENU, code);
            event->SetInt(status);
            if (code == LXId::kBackError && m_cameraRoute.statusText)
                event->SetString(m_cameraRoute.statusText(status));
            // The queue takes ownership of the event, which must therefore be on the heap and not
            // be touched afterwards.
            wxQueueEvent(frame, event);
        }
        return;
    case LXId::kCaptureReceived:
        // The value is the received capture's number.
        if (frame != nullptr)
            frame->CallAfter([this, status] {
                // The callback is tested when the queued call runs, not when it is posted, so one
                // cleared in between is skipped.
                if (m_cameraRoute.captureReceived)
                    m_cameraRoute.captureReceived(status);
            });
        return;
    case LXId::kLiveFrame:
        if (frame != nullptr)
            frame->CallAfter([this] {
                if (m_cameraRoute.liveFrame)
                    m_cameraRoute.liveFrame();
            });
        return;
    case LXId::kCaptureFailed:
        // The capture list and the message box belong to the GUI thread.
        if (wxIsMainThread())
            RunCameraError(status);
        else if (frame != nullptr)
            frame->CallAfter([this, status] { RunCameraError(status); });
        return;
    default:
        return;
    }
}

// The capture is taken off the list before the message box opens, because the box waits for the
// user.
void LXAppPictures::RunCameraError(int status)
{
    RemoveLastCapture();
    const wxString text = m_cameraRoute.statusText ? m_cameraRoute.statusText(status)
                                                   : wxString::Format("Camera library status %d", status);
    LXMessageBox(text, "Camera Error", wxOK | wxICON_INFORMATION | wxCENTRE);
}

void LXAppPictures::PostToHorizWindow(int id)
{
    if (LXMainWindow* frame = App().MainWindow())
        frame->PostBarCommand(id);
}

void LXAppPictures::RefreshFrameView()
{
    if (LXMainWindow* frame = App().MainWindow())
        frame->RefreshPanes();
}

void LXAppPictures::UpdateSidePane()
{
    if (LXMainWindow* frame = App().MainWindow())
        frame->UpdateSidePane();
}

// During live preview only the panes are refreshed and mode is ignored.
void LXAppPictures::RedisplayPicture(int mode)
{
    LXMainWindow* frame = App().MainWindow();
    if (frame == nullptr)
        return;
    if (App().m_livePreview)
        frame->RefreshPanes();
    else
        frame->ShowCurrentPicture(mode != 0);
}

void LXAppPictures::UpdateFrameTitle()
{
    LXApp& app = App();
    if (app.m_shuttingDown || app.m_frame == nullptr)
        return;
    wxString title = app.m_exeName + " - ";
    const LXpicture* current = GetPicture(m_currentPicture);
    title += current != nullptr ? LXLoadNarrow(current->m_path) : app.m_workingFolder;
    if (current != nullptr && current->m_header.m_params != nullptr) {
        const int diagnostic = current->m_header.m_params->diagBytes;
        if (diagnostic != 0) {
            title += " (Diagnostic";
            if (diagnostic == 4)
                title += " - MSB)";
            else if (diagnostic == 2)
                title += " - LSB)";
        }
    }
    app.MainWindow()->Frame().SetTitle(title);
}

void LXAppPictures::LayoutFrame()
{
    if (LXMainWindow* frame = App().MainWindow())
        frame->LayoutPanes();
}

void LXAppPictures::RefreshView(bool setFocus)
{
    LXApp& app = App();
    if (!app.m_overviewShown || app.m_frame == nullptr)
        return;
    app.MainWindow()->RefreshImageView(setFocus);
}

// With the range panel in front, the stored colour preference alone decides; otherwise both range
// flags must be set.
bool LXAppPictures::RangeMarksOn() const
{
    const LXApp& app = App();
    const int shown = app.m_frame != nullptr ? app.MainWindow()->ShownPanel() : 0;
    if (shown == LXId::kRangePanel)
        return app.RangePrefs().coloursOn != 0;
    return app.m_rangeOn && app.m_rangeKey;
}

// Multiplying before dividing keeps the integer arithmetic useful: 192 at 50 percent gives 9600 /
// 100 = 96, while 50 / 100 first would give 0. Fractions are dropped.
std::int32_t LXAppPictures::GetThumbnailSize() const
{
    const LXApp& app = App();
    const int percent = UseAltThumbnailScale() ? app.m_thumbSidePanelPercent : app.m_thumbDisplayPercent;
    return app.m_thumbMaxSize * percent / 100;
}

bool LXAppPictures::UseAltThumbnailScale() const
{
    return App().m_overviewWidth != 0;
}

// The image and geometry pointers refer to this object's own members and must not outlive it. The
// modes and sizes are copies taken now, so a later change needs a new call.
LXViewImages LXApp::ViewImages()
{
    LXViewImages images;
    images.preview = &m_previewImage;
    images.display = &m_displayImage;
    images.develop = &m_developImage;
    images.geometry = &m_viewGeometry;
    images.side = static_cast<std::int16_t>(m_applPane);
    images.greyView = m_greyView;
    images.thumbSide = static_cast<std::int16_t>(GetThumbnailSize());
    images.backMode = m_backMode;
    images.labToRgb = &LXConvertLabImage;
    images.separation = static_cast<std::int16_t>(m_separationMode);
    return images;
}

LXFile LXApp::FileServices()
{
    // The full thumbnail limit goes in here, while ViewImages carries the scaled side: 192 against
    // 96 with the default preferences.
    return LXFile(m_workingFolder, m_colorFolder, m_toneFolder, m_thumbMaxSize, static_cast<std::int16_t>(m_applPane),
                  m_greyView, ViewImages());
}
