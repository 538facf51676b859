// The layering holds by construction only if nobody slips an include past
// it: only platform/backend talks to the toolkit, the printing system and
// the EMF libraries, and the program's own folders see only the platform's
// portable headers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Violations(const std::string& folder, const std::regex& forbidden) {
    std::vector<std::string> found;
    fs::path root = fs::path(PV_SOURCE_DIR) / folder;
    if (!fs::exists(root)) return found;
    const std::regex include(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        auto extension = entry.path().extension();
        if (extension != ".h" && extension != ".cpp") continue;
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch match;
            if (std::regex_search(line, match, include) && std::regex_search(match[1].str(), forbidden))
                found.push_back(entry.path().string() + ":" + std::to_string(number) + ": " + match[1].str());
        }
    }
    return found;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

}  // namespace

TEST(IncludeRulesTest, OnlyTheBackendIncludesToolkitPrintingOrEmfHeaders) {
    const std::regex toolkit(R"(^(Q[A-Za-z]|Qt|cups/|uemf|upmf|uwmf|emf2svg))");
    for (const char* folder : {"platform/winapi", "platform/classlib", "pages", "printing", "reportpack", "preview",
                               "shell"})
        EXPECT_EQ(Joined(Violations(folder, toolkit)), "") << folder;
}

TEST(IncludeRulesTest, ProgramFoldersSeeNoBackendHeader) {
    const std::regex backend(R"(^platform/backend/)");
    for (const char* folder : {"pages", "printing", "reportpack", "preview", "shell"})
        EXPECT_EQ(Joined(Violations(folder, backend)), "") << folder;
}
