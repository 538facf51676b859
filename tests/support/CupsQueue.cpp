/*
 * Finds the test run's print queue through environment variables and learns about its jobs by
 * running command-line tools and parsing what they print. A test takes its turn on the queue,
 * prints, waits for the output and then reads the PDF or the job's attributes. The tools run
 * through one helper that returns their text alone, so a failed command looks like one that
 * printed nothing, and callers treat empty text accordingly.
 */
#include "tests/support/CupsQueue.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

CupsQueue CupsQueue::FromEnvironment() {
    // The values follow the order in which the struct declares its fields.
    CupsQueue queue{Environment("CUPS_SERVER"), Environment("PV_CUPS_QUEUE"), Environment("PV_CUPS_OUTPUT"),
                    Environment("PV_CUPS_LOG")};
    if (queue.Server.empty() || queue.OutputFile.empty()) queue.Name.clear();
    return queue;
}

CupsQueue CupsQueue::DuplexFromEnvironment() {
    CupsQueue queue = FromEnvironment();
    // This sets a name even where FromEnvironment cleared it, so the test for a server and an
    // output has to be made again.
    queue.Name = Environment("PV_CUPS_DUPLEX_QUEUE");
    queue.OutputFile = Environment("PV_CUPS_DUPLEX_OUTPUT");
    if (queue.Server.empty() || queue.OutputFile.empty()) queue.Name.clear();
    return queue;
}

std::string CupsQueue::Absence() {
    std::string why = Environment("PV_CUPS_SKIP");
    return "no private CUPS scheduler: " + (why.empty() ? "the tests run outside tests/support/with-services" : why);
}

// Call this once the job is submitted: with an idle queue and an earlier job's PDF in place it
// returns true at once. The 600 pauses of 100 ms make the minute; the commands' own time comes on
// top.
bool CupsQueue::WaitForOutput() const {
    for (int tries = 0; tries < 600; ++tries) {
        bool idle = CommandOutput("lpstat -h " + Server + " -o " + Name + " 2>/dev/null").empty();
        if (idle && std::filesystem::exists(OutputFile) && PdfPageCount(OutputFile) > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

std::map<std::string, std::string> CupsQueue::LastJobAttributes(const std::vector<std::string>& names) const {
    // ipptool asks for the finished jobs and writes one line of values per
    // job, in the order of the names after a line of the names.
    std::string requested = "job-id";
    // The job number is asked for first, so it is column 0 and names[i] is found in column i + 1.
    std::string displayed = " DISPLAY job-id\n";
    for (const std::string& name : names) {
        requested += "," + name;
        displayed += " DISPLAY " + name + "\n";
    }
    char path[] = "/tmp/pagivex-jobs-XXXXXX";
    int fd = ::mkstemp(path);
    if (fd < 0) return {};
    std::string test =
        "{\n NAME \"finished jobs\"\n OPERATION Get-Jobs\n GROUP operation-attributes-tag\n"
        " ATTR charset attributes-charset utf-8\n ATTR language attributes-natural-language en\n"
        " ATTR uri printer-uri $uri\n ATTR keyword which-jobs completed\n"
        " ATTR keyword requested-attributes " +
        requested + "\n STATUS successful-ok\n" + displayed + "}\n";
    bool written = ::write(fd, test.data(), test.size()) == static_cast<ssize_t>(test.size());
    ::close(fd);
    // After a short write the tool is not run; the table stays empty, and so does the result.
    std::string table =
        written ? CommandOutput("ipptool -c ipp://" + Server + "/printers/" + Name + " " + path + " 2>/dev/null") : "";
    ::unlink(path);
    // The job with the highest number is the latest.
    std::map<std::string, std::string> latest;
    long latestId = -1;
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> values;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, ',')) values.push_back(cell);
        // Skips the line of names and blank lines, which don't start with a digit. The cast
        // matters because isdigit is undefined for negative values.
        if (values.empty() || values[0].empty() || !std::isdigit(static_cast<unsigned char>(values[0][0]))) continue;
        long id = std::stol(values[0]);
        if (id < latestId) continue;
        latestId = id;
        // An attribute of an older job must not linger when the newer one lacks it.
        latest.clear();
        // Splitting drops an empty last cell: "12,a," gives two values, not three, so a row may be
        // shorter than the names.
        for (size_t i = 0; i < names.size() && i + 1 < values.size(); ++i)
            if (!values[i + 1].empty()) latest[names[i]] = values[i + 1];
    }
    return latest;
}

std::string CupsQueue::LogTail() const { return CommandOutput("tail -n 20 '" + Log + "'"); }

CupsQueueTurn::CupsQueueTurn(const CupsQueue& queue) {
    std::string lock = (std::filesystem::path(queue.OutputFile).parent_path() / ".queue.lock").string();
    // Queues whose outputs share a directory share this lock. Without O_CLOEXEC a command started
    // meanwhile would inherit the descriptor and could hold the lock after the turn ends.
    fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
}

CupsQueueTurn::~CupsQueueTurn() {
    // Closing releases the lock. The file stays, since removing it would let two processes lock
    // different files of the same name.
    if (fd_ >= 0) ::close(fd_);
}

std::string CommandOutput(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
        pclose(pipe);
    }
    return text;
}

int PdfPageCount(const std::string& pdf) {
    std::smatch pages;
    // The match refers into this string, so it needs a variable that outlives the search.
    std::string info = CommandOutput("pdfinfo '" + pdf + "' 2>/dev/null");
    return std::regex_search(info, pages, std::regex(R"(Pages:\s+(\d+))")) ? std::stoi(pages[1]) : -1;
}

std::string PdfPageText(const std::string& pdf, int page) {
    std::string n = std::to_string(page);
    return CommandOutput("pdftotext -f " + n + " -l " + n + " '" + pdf + "' - 2>/dev/null");
}
