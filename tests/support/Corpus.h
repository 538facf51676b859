#pragma once

#include <string>
#include <vector>

// The real-world EMF images beside the project (../shared/corpus); empty
// when the folder is absent, and tests that need them skip.
std::vector<std::string> CorpusFiles(const std::string& subfolder);
std::vector<unsigned char> ReadWholeFile(const std::string& path);
