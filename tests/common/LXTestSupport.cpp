#include "LXTestSupport.h"

#include <lcms2.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <iterator>
#include <thread>

#include <wx/app.h>
#include <wx/evtloop.h>

#include "platform/LXSystem.h"

namespace fs = std::filesystem;

extern char** environ;

void LXDialogRecorder::Install()
{
    m_previous = LXSetDialogSink([this](const LXDialogRequest& req) {
        m_requests.push_back(req);
        if (!m_answers.empty()) {
            LXDialogAnswer a = m_answers.front();
            m_answers.pop_front();
            return a;
        }
        LXDialogAnswer a;
        const bool yesNo = (req.style & wxYES_NO) != 0;
        a.button = yesNo ? wxYES : wxOK;
        a.accepted = req.kind == LXDialogKind::Message;
        return a;
    });
    m_installed = true;
}

void LXDialogRecorder::Uninstall()
{
    if (m_installed)
        LXSetDialogSink(std::move(m_previous));
    m_installed = false;
}

wxString LXMakeTempFolder(const wxString& prefix)
{
    std::string templ = (fs::temp_directory_path() / (std::string(prefix.utf8_str()) + "-XXXXXX")).string();
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    return wxString::FromUTF8(buf.data());
}

void LXRemoveTree(const wxString& path)
{
    std::error_code ec;
    // Folders made read-only by a test must become writable again before removal.
    for (auto it = fs::recursive_directory_iterator(std::string(path.utf8_str()),
                                                    fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::permissions(std::string(path.utf8_str()), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(std::string(path.utf8_str()), ec);
}

void LXTempDirTest::SetUp()
{
    m_root = LXMakeTempFolder();
    m_home = m_root + "/home";
    m_programFolder = m_root + "/program";
    m_runtimeFolder = m_root + "/run";
    fs::create_directories(std::string(m_home.utf8_str()));
    fs::create_directories(std::string(m_programFolder.utf8_str()));
    fs::create_directories(std::string(m_runtimeFolder.utf8_str()));
    if (const char* h = std::getenv("HOME")) {
        m_hadHome = true;
        m_savedHome = h;
    }
    ::setenv("HOME", m_home.utf8_str(), 1);
    // Each test has its own session folder, so that test programs running side by side never
    // meet each other's single-instance lock.
    if (const char* r = std::getenv("XDG_RUNTIME_DIR")) {
        m_hadRuntime = true;
        m_savedRuntime = r;
    }
    ::setenv("XDG_RUNTIME_DIR", m_runtimeFolder.utf8_str(), 1);
    LXSetProgramFolderOverride(m_programFolder);
    m_dialogs.Install();
}

void LXTempDirTest::TearDown()
{
    m_dialogs.Uninstall();
    LXSetProgramFolderOverride(wxString());
    LXSetFreeMemoryProvider({});
    LXSetFreeDiskProvider({});
    if (m_hadHome)
        ::setenv("HOME", m_savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
    if (m_hadRuntime)
        ::setenv("XDG_RUNTIME_DIR", m_savedRuntime.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
    LXRemoveTree(m_root);
}

void LXKeepTestFile(const wxString& path, const wxString& keepName)
{
    const char* keep = std::getenv("LORVEX_KEEP_TEST_FILES");
    if (!keep || !*keep)
        return;
    std::error_code ec;
    fs::create_directories(keep, ec);
    const fs::path src(std::string(path.utf8_str()));
    const fs::path dst = fs::path(keep) / (keepName.empty() ? src.filename() : fs::path(std::string(keepName.utf8_str())));
    fs::copy_file(src, dst, fs::copy_options::overwrite_existing, ec);
}

bool LXHaveTool(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

// The program is started with posix_spawn and its own close-on-exec pipe, so that programs
// started at the same time from several threads never hold one another's pipes open (each
// reader sees its end as soon as its own program ends).
LXToolResult LXRunTool(const std::vector<std::string>& argv)
{
    LXToolResult result;
    if (argv.empty())
        return result;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 onto 1 and 2 clears close-on-exec there: the program writes into its own pipe only.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        result.exitCode = 127;
        result.output = argv[0] + ": cannot be started";
        return result;
    }
    std::array<char, 4096> buf;
    for (;;) {
        const ssize_t n = ::read(fds[0], buf.data(), buf.size());
        if (n > 0)
            result.output.append(buf.data(), static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string LXExiftoolValue(const wxString& path, const std::string& tag)
{
    if (!LXHaveTool("exiftool"))
        return "";
    std::string option("-");
    option.append(tag);
    const LXToolResult r = LXRunTool({"exiftool", "-n", "-s3", option, std::string(path.utf8_str())});
    std::string value = r.output;
    if (r.exitCode != 0)
        value.insert(0, "exiftool failed: ");
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
        value.pop_back();
    return value;
}

bool LXPumpEventsUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return condition();
        if (wxTheApp) {
            wxTheApp->ProcessPendingEvents();
            if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
                loop->YieldFor(wxEVT_CATEGORY_ALL);
            else
                wxYield();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool LXPumpPendingEvents(int timeoutMs)
{
    if (wxTheApp == nullptr)
        return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Two quiet rounds in a row: a handler may queue a further call, and a yield hands the
    // toolkit's own queued work (destroying a closed window) to the next round.
    int quiet = 0;
    while (quiet < 2) {
        wxTheApp->ProcessPendingEvents();
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
            loop->YieldFor(wxEVT_CATEGORY_ALL);
        else
            wxYield();
        const bool pending = wxTheApp->HasPendingEvents() || !wxPendingDelete.IsEmpty();
        quiet = pending ? 0 : quiet + 1;
        if (pending && std::chrono::steady_clock::now() > deadline)
            return false;
    }
    return true;
}

bool LXReadPgm16(const wxString& path, int& width, int& height, std::vector<std::uint16_t>& samples)
{
    int channels = 0;
    return LXReadPnm16(path, width, height, channels, samples) && channels == 1;
}

std::string LXReadFileBytes(const std::string& path)
{
    // A stream iterator would take a picture of a hundred megabytes byte by byte, growing the
    // buffer as it goes: the size is asked first and the bytes read at once.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string bytes;
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    if (size <= 0)
        return bytes;
    bytes.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(bytes.data(), size))
        bytes.clear();
    return bytes;
}

bool LXReadPnm16(const wxString& path, int& width, int& height, int& channels, std::vector<std::uint16_t>& samples)
{
    const std::string text = LXReadFileBytes(path.fn_str().data());
    const auto* b = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t size = text.size();
    std::size_t p = 0;
    auto token = [&]() {
        while (p < size && (std::isspace(b[p]) || b[p] == '#')) {
            if (b[p] == '#')
                while (p < size && b[p] != '\n')
                    ++p;
            else
                ++p;
        }
        std::string t;
        while (p < size && !std::isspace(b[p]))
            t += static_cast<char>(b[p++]);
        return t;
    };
    const std::string magic = token();
    if (magic != "P5" && magic != "P6")
        return false;
    channels = magic == "P5" ? 1 : 3;
    width = std::stoi(token());
    height = std::stoi(token());
    const int maxval = std::stoi(token());
    ++p;  // one white-space byte
    const std::size_t n = static_cast<std::size_t>(width) * height * static_cast<std::size_t>(channels);
    samples.assign(n, 0);
    const int bytesPer = maxval > 255 ? 2 : 1;
    if (size < p + n * bytesPer)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        samples[i] = bytesPer == 2 ? static_cast<std::uint16_t>((b[p + 2 * i] << 8) | b[p + 2 * i + 1]) : b[p + i];
    return true;
}

bool LXTransiccLabToAdobeRgb(const wxString& folder, double L, double a, double b, double rgb[3])
{
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 563.0 / 256.0);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE adobe = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(gamma);
    const std::string profile = (folder + "/adobe.icc").utf8_string();
    const bool saved = adobe != nullptr && cmsSaveProfileToFile(adobe, profile.c_str());
    if (adobe != nullptr)
        cmsCloseProfile(adobe);
    if (!saved)
        return false;
    const std::string in = (folder + "/lab.cgats").utf8_string(), out = (folder + "/rgb.cgats").utf8_string();
    {
        std::ofstream f(in);
        f << "CGATS.17\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n"
          << "NUMBER_OF_SETS 1\nBEGIN_DATA\n1 " << L << " " << a << " " << b << "\nEND_DATA\n";
    }
    if (LXRunTool({"transicc", "-t1", "-i*Lab", "-o" + profile, in, out}).exitCode != 0)
        return false;
    std::ifstream result(out);
    std::string line;
    bool data = false;
    while (std::getline(result, line)) {
        if (data && line.find("END_DATA") == std::string::npos) {
            double id = 0;
            std::istringstream(line) >> id >> rgb[0] >> rgb[1] >> rgb[2];
            return true;
        }
        data = line.find("BEGIN_DATA") == 0 && line.find("FORMAT") == std::string::npos;
    }
    return false;
}
