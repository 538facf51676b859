/*
 * Starts a program with its output going to a log, and follows it until it ends. The constructor
 * prepares arguments, environment, descriptors and signal state for posix_spawn; later Running and
 * the destructor collect the exit status and pass it to Reap. Once exitCode_ is set the pid must
 * not be used again, since the system may give it to another process.
 */
#include "tests/support/desktop/ChildProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tests/support/desktop/Deadline.h"

extern char** environ;

namespace {

// Inherited entries named in changes are dropped and the new values added at the end. An empty
// value removes the variable: HOME as "/tmp" and DISPLAY as "" give a child with HOME=/tmp and no
// DISPLAY.
std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& changes) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        std::string name = text.substr(0, text.find('='));
        if (!changes.count(name)) result.push_back(text);
    }
    for (const auto& [name, value] : changes)
        if (!value.empty()) result.push_back(name + "=" + value);
    return result;
}

// The pointers lead into the strings themselves, so texts must stay alive and unchanged until the
// spawn has returned. The closing null marks the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (std::string& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

}  // namespace

ChildProgram::ChildProgram(const ChildOptions& options) : logFile_(options.LogFile) {
    std::vector<std::string> arguments{options.Program};
    arguments.insert(arguments.end(), options.Arguments.begin(), options.Arguments.end());
    std::vector<std::string> environment = ChildEnvironment(options.Environment);
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const char* log = logFile_.empty() ? "/dev/null" : logFile_.c_str();
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log, O_WRONLY | O_CREAT | O_APPEND, 0644);
    // Must come after the open of standard output, as the actions run in the order added.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // Its own process group, so that a signal meant for the test runner's
    // group (a terminal's Ctrl+C) reaches the child only through us.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    // Blocked and ignored signals would otherwise be inherited by the child, which could then miss
    // what Signal sends.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigfillset(&defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    int error = posix_spawn(&pid_, options.Program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + options.Program + ": error " + std::to_string(error));
    }
}

ChildProgram::~ChildProgram() {
    if (!Running()) return;
    ::kill(pid_, SIGKILL);
    // Without this wait the killed child would stay behind as a zombie.
    int status = 0;
    if (::waitpid(pid_, &status, 0) == pid_) Reap(status);
}

// More than a query: a child found to have ended is reaped here and its exit code kept.
bool ChildProgram::Running() {
    if (pid_ < 0 || exitCode_) return false;
    int status = 0;
    pid_t got = ::waitpid(pid_, &status, WNOHANG);
    if (got == pid_) Reap(status);
    return !exitCode_;
}

std::optional<int> ChildProgram::WaitForExit(std::chrono::milliseconds limit) {
    // waitpid has no time limit, so Running is polled instead; a child that outlives the limit
    // gives an empty result.
    WaitFor(
        limit, [this] { return !Running(); }, std::chrono::milliseconds(5));
    return exitCode_;
}

void ChildProgram::Signal(int signal) {
    if (Running()) ::kill(pid_, signal);
}

std::string ChildProgram::LogTail(size_t bytes) const {
    std::ifstream in(logFile_, std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    return text.size() > bytes ? text.substr(text.size() - bytes) : text;
}

void ChildProgram::Reap(int status) {
    if (WIFEXITED(status))
        exitCode_ = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        exitCode_ = 128 + WTERMSIG(status);
    else
        return;
}
