#include "tests/support/CupsQueue.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <thread>

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

CupsQueue CupsQueue::FromEnvironment() {
    CupsQueue queue{Environment("CUPS_SERVER"), Environment("PV_CUPS_QUEUE"), Environment("PV_CUPS_OUTPUT"),
                    Environment("PV_CUPS_LOG")};
    if (queue.Server.empty() || queue.OutputFile.empty()) queue.Name.clear();
    return queue;
}

std::string CupsQueue::Absence() {
    std::string why = Environment("PV_CUPS_SKIP");
    return "no private CUPS scheduler: " + (why.empty() ? "the tests run outside tests/support/with-services" : why);
}

bool CupsQueue::WaitForOutput() const {
    for (int tries = 0; tries < 600; ++tries) {
        bool idle = CommandOutput("lpstat -h " + Server + " -o " + Name + " 2>/dev/null").empty();
        if (idle && std::filesystem::exists(OutputFile) && PdfPageCount(OutputFile) > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

std::string CupsQueue::LogTail() const { return CommandOutput("tail -n 20 '" + Log + "'"); }

CupsQueueTurn::CupsQueueTurn(const CupsQueue& queue) {
    std::string lock = (std::filesystem::path(queue.OutputFile).parent_path() / ".queue.lock").string();
    fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
}

CupsQueueTurn::~CupsQueueTurn() {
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
    std::string info = CommandOutput("pdfinfo '" + pdf + "' 2>/dev/null");
    return std::regex_search(info, pages, std::regex(R"(Pages:\s+(\d+))")) ? std::stoi(pages[1]) : -1;
}

std::string PdfPageText(const std::string& pdf, int page) {
    std::string n = std::to_string(page);
    return CommandOutput("pdftotext -f " + n + " -l " + n + " '" + pdf + "' - 2>/dev/null");
}
