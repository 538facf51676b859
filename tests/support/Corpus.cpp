/*
 * Lists a corpus folder's files and reads a file's bytes whole.
 */
#include "tests/support/Corpus.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

std::vector<std::string> CorpusFiles(const std::string& subfolder) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    fs::path folder = fs::path(PV_SOURCE_DIR) / ".." / "shared" / "corpus" / subfolder;
    std::error_code error;
    // The error code keeps a missing folder from throwing; the list is just empty.
    if (!fs::is_directory(folder, error)) return files;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    // Directory order is unspecified; sorting makes runs repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

// A file that cannot be opened gives an empty vector.
std::vector<unsigned char> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
