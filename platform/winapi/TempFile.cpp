/*
 * Finds the temporary folder and builds file names from a path, a short prefix and a hexadecimal
 * number. Given a number, GetTempFileNameA only forms the name; given 0, it also creates an empty
 * file, trying numbers until one is free.
 */
#include "platform/winapi/TempFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

constexpr UINT NumberCount = 0x10000;

std::string TempFolder() {
    const char* fromEnvironment = std::getenv("TMPDIR");
    std::string folder = fromEnvironment != nullptr && *fromEnvironment != '\0' ? fromEnvironment : "/tmp";
    if (folder.back() != '/') folder += '/';
    return folder;
}

// Writes the name for number into tempFileName; false when it is too long.
bool FormName(const char* path, const char* prefix, UINT number, char* tempFileName) {
    std::string folder = path;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    char tail[32];
    // At most three prefix characters are used: folder /tmp, prefix report and number 0x1A2B give
    // /tmp/rep1A2B.tmp.
    std::snprintf(tail, sizeof tail, "%.3s%X.tmp", prefix != nullptr ? prefix : "", number);
    std::string name = folder + tail;
    // A length equal to MAX_PATH is refused too, as the terminating zero needs a place.
    if (name.size() >= static_cast<size_t>(MAX_PATH)) return false;
    std::memcpy(tempFileName, name.c_str(), name.size() + 1);
    return true;
}

// Starting numbers are random so that processes sharing the folder rarely
// try the same names.
UINT StartNumber() {
    std::random_device source;
    // Gives 1 to 65535; 0 is kept out because it reports failure.
    return source() % (NumberCount - 1) + 1;
}

}  // namespace

DWORD GetTempPathA(DWORD bufferLength, char* buffer) {
    std::string folder = TempFolder();
    if (buffer == nullptr || folder.size() + 1 > bufferLength) return 0;
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return static_cast<DWORD>(folder.size());
}

UINT GetTempFileNameA(const char* path, const char* prefix, UINT unique, char* tempFileName) {
    if (path == nullptr || tempFileName == nullptr) return 0;
    if (unique != 0) {
        unique &= 0xFFFF;
        return FormName(path, prefix, unique, tempFileName) ? unique : 0;
    }
    UINT number = StartNumber();
    for (UINT tries = 1; tries < NumberCount; ++tries) {
        if (!FormName(path, prefix, number, tempFileName)) return 0;
        // O_EXCL makes the check and the creation one step, so two processes cannot both get the
        // same name.
        int fd = ::open(tempFileName, O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_WRONLY, 0600);
        if (fd >= 0) {
            ::close(fd);
            return number;
        }
        // Only a taken name is worth another number; other errors, such as a missing folder, end
        // the search.
        if (errno != EEXIST) break;
        // Steps up by one and wraps from 65535 to 1, so the 65535 tries meet each number once.
        number = number % (NumberCount - 1) + 1;
    }
    // Clears the last name tried, which no file was made for.
    tempFileName[0] = '\0';
    return 0;
}
