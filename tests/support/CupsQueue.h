#pragma once

#include <map>
#include <string>
#include <vector>

// The private CUPS scheduler and its PDF queue that tests/support/with-services
// starts for a test run, as the environment names them.
struct CupsQueue {
    std::string Server;
    std::string Name;
    // The PDF that the queue writes; each job replaces it.
    std::string OutputFile;
    std::string Log;

    // The queue of this run (the default printer); Name is empty when there
    // is none.
    static CupsQueue FromEnvironment();
    // The second queue of this run, which prints on both sides by default.
    static CupsQueue DuplexFromEnvironment();
    // Why there is no queue, for a skipped test.
    static std::string Absence();

    // Waits until the queue has no job left and its output is a readable
    // PDF; false after a minute.
    bool WaitForOutput() const;
    // The end of the scheduler's log, for a failure message.
    std::string LogTail() const;
    // What the scheduler holds of the queue's latest finished job, by
    // attribute name; an attribute the job does not carry is absent.
    std::map<std::string, std::string> LastJobAttributes(const std::vector<std::string>& names) const;
};

// Every job of the queue lands in the same file, so tests in parallel
// processes take turns: a test holds this from before its job until it has
// read the output.
class CupsQueueTurn {
public:
    explicit CupsQueueTurn(const CupsQueue& queue);
    ~CupsQueueTurn();
    CupsQueueTurn(const CupsQueueTurn&) = delete;
    CupsQueueTurn& operator=(const CupsQueueTurn&) = delete;

private:
    int fd_ = -1;
};

// What a command writes to its standard output.
std::string CommandOutput(const std::string& command);
// The page count of a PDF, -1 when it cannot be read.
int PdfPageCount(const std::string& pdf);
// The text of one page of a PDF, counted from 1.
std::string PdfPageText(const std::string& pdf, int page);
