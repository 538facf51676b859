#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

// How to start a program under test.
struct ChildOptions {
    std::string Program;
    std::vector<std::string> Arguments;
    // Set in the child's environment over what this process has; an empty
    // value removes the variable.
    std::map<std::string, std::string> Environment;
    // Standard output and error go here (appended); /dev/null when empty.
    std::string LogFile;
};

// A program started as a child process of the test. It never outlives the
// object: the destructor kills and reaps a child that is still running, so
// a failed assertion leaves no stray window behind.
class ChildProgram {
public:
    // Throws std::runtime_error when the program cannot be started.
    explicit ChildProgram(const ChildOptions& options);
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    pid_t Pid() const { return pid_; }
    bool Running();
    // The exit code once the child has ended within the time, else none.
    // A child ended by a signal gives 128 plus the signal's number, as a
    // shell reports it.
    std::optional<int> WaitForExit(std::chrono::milliseconds limit);
    void Signal(int signal);
    // What the child wrote to its log so far, at most the last bytes given.
    std::string LogTail(size_t bytes = 4000) const;

private:
    void Reap(int status);

    pid_t pid_ = -1;
    std::optional<int> exitCode_;
    std::string logFile_;
};
