#include "platform/winapi/FileApi.h"

#include <sys/stat.h>
#include <unistd.h>

BOOL DeleteFileA(const char* fileName) { return fileName != nullptr && ::unlink(fileName) == 0 ? 1 : 0; }

// Whatever the name stands for exists: a folder, a named pipe or a device
// is then refused by the open that follows, with its own message, instead
// of being reported missing.
bool FileExists(const std::string& fileName) {
    struct stat st {};
    return ::stat(fileName.c_str(), &st) == 0;
}

bool IsFreshPrivateFile(int handle) {
    struct stat st {};
    return handle >= 0 && ::fstat(handle, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
           st.st_uid == ::geteuid() && st.st_size == 0;
}
