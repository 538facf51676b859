#include "platform/classlib/FileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>

#include "platform/classlib/Exception.h"
#include "platform/classlib/FileStream.h"

namespace {

// Writing through a link writes the file it names; the scratch file must
// sit beside that file so that the final move stays on its filesystem.
std::string ResolvedTarget(const std::string& fileName) {
    std::error_code error;
    if (std::filesystem::is_symlink(fileName, error)) {
        auto resolved = std::filesystem::weakly_canonical(fileName, error);
        if (!error) return resolved.string();
    }
    return fileName;
}

std::string MakeScratchFile(const std::string& target) {
    std::filesystem::path path(target);
    std::string folder = path.has_parent_path() ? path.parent_path().string() + "/" : std::string();
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random()));
        std::string name = folder + "." + path.filename().string() + suffix + ".tmp";
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST) break;
    }
    return std::string();
}

}  // namespace

TFileReplacement::TFileReplacement(const std::string& fileName)
    : fileName_(fileName), targetPath_(ResolvedTarget(fileName)) {
    if (!TFileStream::CreateAllowed(targetPath_)) throw EFCreateError(fileName_);
    scratchName_ = MakeScratchFile(targetPath_);
    if (scratchName_.empty()) throw EFCreateError(fileName_);
}

TFileReplacement::~TFileReplacement() {
    if (!committed_) ::unlink(scratchName_.c_str());
}

void TFileReplacement::Commit() {
    struct stat old {};
    if (::stat(targetPath_.c_str(), &old) == 0) ::chmod(scratchName_.c_str(), old.st_mode & 07777);
    if (::rename(scratchName_.c_str(), targetPath_.c_str()) != 0) throw EFCreateError(fileName_);
    committed_ = true;
}
