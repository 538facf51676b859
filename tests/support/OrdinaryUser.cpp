/*
 * Runs a function in a forked child and brings its text back through a pipe. The child gives up
 * root if it has it, then sends one mark character followed by the message; the parent reads to
 * the end, reaps the child and turns the mark into Skipped. Because of the mark, a run with
 * nothing to report still differs from a child that died early.
 */
#include "tests/support/OrdinaryUser.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>

namespace {

constexpr char SkipMark = 'S';
constexpr char ReportMark = 'R';

// Why the child cannot run the body as an ordinary user; empty when it can.
std::string BecomeOrdinaryUser(const std::string& folder) {
    if (::geteuid() == 0) {
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups or its gid.
        if (::setgroups(0, nullptr) != 0 || ::setgid(OrdinaryUserId) != 0 || ::setuid(OrdinaryUserId) != 0)
            return "this process cannot give up root for uid " + std::to_string(OrdinaryUserId);
        if (::setuid(0) == 0) return "root could be taken back after giving it up";
    }
    if (::access(folder.c_str(), R_OK | W_OK | X_OK) != 0)
        return "uid " + std::to_string(::geteuid()) + " cannot work in " + folder;
    return std::string();
}

void WriteAll(int fd, const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        // A write may take only part of the text, so the loop goes on after the last byte
        // accepted.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    // The read ends only when every write end is closed, which is why the parent closes its own
    // copy first.
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    return text;
}

}  // namespace

OrdinaryUserRun RunAsOrdinaryUser(const std::string& folder, const std::function<std::string()>& body) {
    if (::geteuid() == 0 && ::chown(folder.c_str(), OrdinaryUserId, OrdinaryUserId) != 0)
        return {true, "cannot hand " + folder + " to uid " + std::to_string(OrdinaryUserId)};
    int channel[2];
    if (::pipe(channel) != 0) return {true, "no pipe to the child"};
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return {true, "no child process"};
    }
    if (child == 0) {
        ::close(channel[0]);
        std::string message = BecomeOrdinaryUser(folder);
        char mark = SkipMark;
        if (message.empty()) {
            mark = ReportMark;
            try {
                message = body();
            } catch (const std::exception& e) {
                message = std::string("unexpected exception: ") + e.what();
            } catch (...) {
                message = "unexpected exception";
            }
        }
        WriteAll(channel[1], std::string(1, mark) + message);
        ::_exit(0);
    }
    ::close(channel[1]);
    // Reading comes before waitpid: a child whose report is larger than the pipe holds would block
    // in write while the parent waited for it.
    const std::string text = ReadAll(channel[0]);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || text.empty()) return {false, "the child process ended without a report"};
    return {text[0] == SkipMark, text.substr(1)};
}
