#include "LXTestSupport.h"
#include "LXTestStart.h"

#include <lcms2.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <iterator>
#include <mutex>
#include <thread>

#include <wx/app.h>
#include <wx/evtloop.h>

#include "common/LXWaitCeiling.h"
#include "ground/platform/LXSystem.h"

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
    if (LXTestStartChoice().waitForWritesBehind)
        LXTestStartChoice().waitForWritesBehind();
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

namespace {

// Reads what is left in a pipe until its end.
void LXReadToEnd(int fd, std::string& into)
{
    std::array<char, 4096> buf;
    for (;;) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n > 0)
            into.append(buf.data(), static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
}

int LXWaitExitCode(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The program is started with posix_spawn and its own close-on-exec pipe, so that programs
// started at the same time from several threads never hold one another's pipes open (each
// reader sees its end as soon as its own program ends).
LXToolResult LXRunToolAlone(const std::vector<std::string>& argv)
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
    LXReadToEnd(fds[0], result.output);
    ::close(fds[0]);
    result.exitCode = LXWaitExitCode(pid);
    return result;
}

// The process the test program started as; forked children never use its exiftool.
const pid_t kLXToolOwner = ::getpid();

// Whether the kept exiftool runs a command as a run of its own would, and the command leaves
// nothing behind for the next one (the options are reset at -execute, but not everything):
// - Lines of its argument file lose leading white space and a trailing carriage return, blank
//   lines and lines starting with '#' are skipped, a line end splits an argument in two.
// - Standard input is the argument file ("-"); "--" ends the options, so that -execute would be
//   taken for a file; -@, -stay_open and -common_args change the argument file; -config, -use,
//   -k and -api (its time zone) stay in effect for later commands, and so does -v0's flushing
//   of the output.
// - Extracting unknown tags (-u, -U, -api Unknown), a verbose listing (-v, -htmlDump) and any
//   write (a tag assigned or copied, -TagsFromFile, -o, ...) add the unknown tags they meet to
//   exiftool's tag tables, where later commands find them: -validate then calls such a tag
//   non-standard instead of unknown. The kept exiftool runs reads only.
// - "$OK" in a condition is the previous command's status.
// - A command whose every argument starts with '-' names no file: run alone, exiftool may print
//   its manual for it, which it never does for an executed command.
bool LXExiftoolServerTakes(const std::vector<std::string>& argv)
{
    static const char* const kAlone[] = {"-", "--", "-@", "-stay_open", "-common_args", "-config", "-use",
                                         "-k", "-pause", "-api", "-u", "-unknown", "-unknown2", "-o"};
    static const char* const kAloneFamilies[] = {"-execute", "-htmldump", "-out", "-tagsfromfile",
                                                 "-overwrite_original", "-delete_original",
                                                 "-restore_original", "-geo"};
    bool file = false;
    for (std::size_t i = 1; i < argv.size(); ++i) {
        std::string a = argv[i];
        const unsigned char first = a.empty() ? 0 : static_cast<unsigned char>(a[0]);
        if (a.empty() || first == '#' || std::isspace(first) || first == 0x85 || first == 0xa0 ||
            a.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
            return false;
        // exiftool takes a minus sign (U+2212) for the hyphen of an option.
        if (a.compare(0, 3, "\xe2\x88\x92") == 0)
            a.replace(0, 3, "-");
        for (char& c : a)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (a.find("$ok") != std::string::npos || a.find("${ok") != std::string::npos)
            return false;
        if (a[0] != '-') {
            file = true;
            continue;
        }
        if (a.find_first_of("=<>") != std::string::npos)
            return false;
        for (const char* option : kAlone)
            if (a == option)
                return false;
        for (const char* family : kAloneFamilies)
            if (a.rfind(family, 0) == 0)
                return false;
        const std::string name = a.substr(0, a.find_first_of("0123456789"));
        if (name == "-v" || name == "-verbose")
            return false;
    }
    return file;
}

// What an exiftool run depends on besides its arguments and working folder: the program found
// on the PATH, the time zone (dates of the file system), the locale and Perl's settings. The
// configuration file of the home folder is handled apart (LXExiftoolHomeConfig).
std::vector<std::string> LXExiftoolEnvironment()
{
    std::vector<std::string> kept;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        if (name == "PATH" || name == "TZ" || name == "LANG" || name == "LANGUAGE" || name == "EXIFTOOL_HOME" ||
            name.rfind("LC_", 0) == 0 || name.rfind("PERL", 0) == 0)
            kept.push_back(entry);
    }
    std::sort(kept.begin(), kept.end());
    return kept;
}

// True when exiftool would load a configuration file from the home folder ($EXIFTOOL_HOME or
// $HOME). exiftool reads it once, as it starts: the kept exiftool serves only while neither it
// nor a run of its own would read one (the tests change $HOME for every case).
bool LXExiftoolHomeConfig()
{
    const char* home = std::getenv("EXIFTOOL_HOME");
    if (home == nullptr || *home == '\0')
        home = std::getenv("HOME");
    if (home == nullptr || *home == '\0')
        home = ".";
    return ::access((std::string(home) + "/.ExifTool_config").c_str(), F_OK) == 0;
}

std::string LXWorkingFolder()
{
    std::array<char, 4096> buf;
    return ::getcwd(buf.data(), buf.size()) != nullptr ? std::string(buf.data()) : std::string();
}

// One exiftool kept running for the test program's life ("-stay_open True -@ -"), which runs the
// exiftool commands of LXRunTool: each run of its own spends most of its processor time starting
// Perl and compiling exiftool. A command is written one argument a line, followed by
// "-echo3 <mark> ${status}" and "-execute<n>"; exiftool prints the command's output (standard
// error on the same pipe, as a run of its own would), then the mark with the command's exit
// status, then "{ready<n>}". Commands are taken one at a time.
//
// exiftool keeps reading its argument file at its end (it waits for the file to grow), so a
// closed pipe would not end it: it reads its arguments through a relay (cat) that, when the test
// program's end of the pipe closes, as the program ends in any way, adds "-stay_open False".
class LXExiftoolServer {
public:
    ~LXExiftoolServer()
    {
        if (::getpid() != kLXToolOwner)
            return;
        const std::lock_guard<std::mutex> lock(m_lock);
        Stop(true);
    }

    // False when the kept exiftool cannot run this command as a run of its own would: the caller
    // runs it alone.
    bool Run(const std::vector<std::string>& argv, LXToolResult& result)
    {
        if (::getpid() != kLXToolOwner || !LXExiftoolServerTakes(argv))
            return false;
        const std::lock_guard<std::mutex> lock(m_lock);
        if (m_pid > 0 && (LXWorkingFolder() != m_folder || LXExiftoolEnvironment() != m_environment))
            return false;
        if (LXExiftoolHomeConfig())
            return false;
        if (m_pid <= 0 && !Start())
            return false;
        std::string request;
        for (std::size_t i = 1; i < argv.size(); ++i)
            request.append(argv[i]).append("\n");
        int status = 0;
        if (!Execute(request, result.output, status)) {
            // exiftool ended while it ran the command (or never answered): the command runs
            // alone, and the next one starts a new exiftool.
            Stop(false);
            return false;
        }
        if (status < 0)
            return false;
        result.exitCode = status;
        m_served.fetch_add(1);
        return true;
    }

    std::size_t Served() const { return m_served.load(); }
    pid_t Process() const { return m_pid.load(); }

private:
    bool Start()
    {
        if (m_failedStarts >= 2)
            return false;
        ++m_failedStarts;
        int input[2], relayed[2], output[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0)
            return false;
        if (::pipe2(relayed, O_CLOEXEC) != 0) {
            ::close(input[0]);
            ::close(input[1]);
            return false;
        }
        if (::pipe2(output, O_CLOEXEC) != 0) {
            for (int fd : {input[0], input[1], relayed[0], relayed[1]})
                ::close(fd);
            return false;
        }
        m_folder = LXWorkingFolder();
        m_environment = LXExiftoolEnvironment();
        // Both take their ends of the pipes as their standard streams and nothing else of the
        // test program's (closefrom): a pipe the test program keeps for another program never
        // stays open in them.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[1], 0);
        posix_spawn_file_actions_adddup2(&actions, relayed[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        // Twice: should the last command have been cut off after an option that takes a value,
        // the first "-stay_open" is taken for that value.
        const char* relay[] = {"sh", "-c", "cat; printf '\\n-stay_open\\nFalse\\n-stay_open\\nFalse\\n'", nullptr};
        pid_t relayPid = -1;
        const bool relayStarted = ::posix_spawn(&relayPid, "/bin/sh", &actions, nullptr, const_cast<char**>(relay),
                                                environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        pid_t pid = -1;
        bool started = false;
        if (relayStarted) {
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_adddup2(&actions, relayed[0], 0);
            posix_spawn_file_actions_adddup2(&actions, output[1], 1);
            posix_spawn_file_actions_adddup2(&actions, output[1], 2);
            posix_spawn_file_actions_addclosefrom_np(&actions, 3);
            const char* args[] = {"exiftool", "-stay_open", "True", "-@", "-", nullptr};
            started = ::posix_spawnp(&pid, "exiftool", &actions, nullptr, const_cast<char**>(args), environ) == 0;
            posix_spawn_file_actions_destroy(&actions);
        }
        for (int fd : {input[1], relayed[0], relayed[1], output[1]})
            ::close(fd);
        m_input = input[0];
        m_output = output[0];
        m_relay = relayStarted ? relayPid : -1;
        m_pid = started ? pid : -1;
        // An empty command: exiftool answers with the mark alone once it is ready, and with
        // anything else (a warning as Perl starts) the commands' output would not be theirs.
        std::string said;
        int status = -1;
        if (!started || !Execute(std::string(), said, status) || status != 0 || !said.empty()) {
            Stop(false);
            return false;
        }
        m_failedStarts = 0;
        return true;
    }

    // Sends one command and reads its output and exit status (-1: the command took the mark
    // for a value of its own, and its output is not what a run of its own prints). False when
    // exiftool ended first.
    bool Execute(const std::string& request, std::string& output, int& status)
    {
        const std::string number = std::to_string(++m_sequence);
        const std::string mark = "{lorvex " + number + " status ";
        const std::string text = request + "-echo3\n" + mark + "${status}}\n-execute" + number + "\n";
        for (std::size_t sent = 0; sent < text.size();) {
            const ssize_t n = ::send(m_input, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            sent += static_cast<std::size_t>(n);
        }
        const std::string ready = "{ready" + number + "}\n";
        std::string reply;
        std::array<char, 65536> buf;
        while (reply.size() < ready.size() || reply.compare(reply.size() - ready.size(), ready.size(), ready) != 0) {
            const ssize_t n = ::read(m_output, buf.data(), buf.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            reply.append(buf.data(), static_cast<std::size_t>(n));
        }
        reply.resize(reply.size() - ready.size());
        status = -1;
        output.clear();
        // The mark follows the output directly (binary output ends without a line end).
        const std::size_t at = reply.rfind(mark);
        if (at == std::string::npos || reply.size() < at + mark.size() + 3 || reply.back() != '\n' ||
            reply[reply.size() - 2] != '}')
            return true;
        const std::string digits = reply.substr(at + mark.size(), reply.size() - 2 - at - mark.size());
        if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
            return true;
        status = std::stoi(digits);
        output = reply.substr(0, at);
        return true;
    }

    // Ends exiftool: told to (orderly) or, when it has ended already, by closing its input.
    void Stop(bool orderly)
    {
        if (m_input >= 0) {
            if (orderly && m_pid > 0) {
                static const char stop[] = "-stay_open\nFalse\n";
                (void)!::send(m_input, stop, sizeof stop - 1, MSG_NOSIGNAL);
            }
            ::close(m_input);
            m_input = -1;
        }
        if (m_output >= 0) {
            std::string rest;
            LXReadToEnd(m_output, rest);
            ::close(m_output);
            m_output = -1;
        }
        if (m_pid > 0)
            LXWaitExitCode(m_pid);
        m_pid = -1;
        // The relay ends with the end of its input; a child forked without a new program keeps
        // that open until it ends, and the relay may outlive the wait.
        if (m_relay > 0) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (::waitpid(m_relay, nullptr, WNOHANG) == 0 && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        m_relay = -1;
    }

    std::mutex m_lock;
    std::atomic<pid_t> m_pid{-1};
    pid_t m_relay = -1;
    int m_input = -1;   // the relay's input (a socket: a write after the relay's end fails instead of signalling)
    int m_output = -1;  // exiftool's standard output and error
    unsigned long m_sequence = 0;
    int m_failedStarts = 0;
    std::string m_folder;
    std::vector<std::string> m_environment;
    std::atomic<std::size_t> m_served{0};
};

LXExiftoolServer& LXTheExiftoolServer()
{
    static LXExiftoolServer server;
    return server;
}

}  // namespace

LXToolResult LXRunTool(const std::vector<std::string>& argv)
{
    // xwininfo given an -id that is no window number (an empty search, or an X error printed
    // where a window was looked for) asks for a window to be clicked and waits for the click
    // forever: such a command fails here instead.
    if (!argv.empty() && argv[0] == "xwininfo") {
        for (std::size_t i = 1; i + 1 < argv.size(); ++i) {
            const std::string& id = argv[i + 1];
            const bool hex = id.size() > 2 && id[0] == '0' && (id[1] == 'x' || id[1] == 'X') &&
                             id.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos;
            const bool decimal = !id.empty() && id.find_first_not_of("0123456789") == std::string::npos;
            if (argv[i] == "-id" && !hex && !decimal)
                return {1, "xwininfo: not a window id: \"" + id + "\""};
        }
    }
    if (!argv.empty() && argv[0] == "exiftool") {
        LXToolResult result;
        if (LXTheExiftoolServer().Run(argv, result))
            return result;
    }
    return LXRunToolAlone(argv);
}

std::size_t LXExiftoolServedCommands()
{
    return LXTheExiftoolServer().Served();
}

pid_t LXExiftoolServerProcess()
{
    return LXTheExiftoolServer().Process();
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
    if (condition())
        return true;
    LXWaitCeiling ceiling(timeoutMs);
    while (!condition()) {
        if (ceiling.Passed())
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
    LXWaitCeiling ceiling(timeoutMs);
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
        if (pending && ceiling.Passed())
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
