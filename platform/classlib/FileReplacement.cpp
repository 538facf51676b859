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

// Whether this user may change the file's content. Replacing it by rename
// would need only the folder's permission, and would overturn a file that
// its owner protected.
bool MayWrite(const std::string& path) { return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0; }

}  // namespace

TFileReplacement::TFileReplacement(const std::string& fileName)
    : fileName_(fileName), targetPath_(ResolvedTarget(fileName)) {
    if (!TFileStream::CreateAllowed(targetPath_)) throw EFCreateError(fileName_);
    struct stat target {};
    const bool exists = ::stat(targetPath_.c_str(), &target) == 0;
    if (exists && !MayWrite(targetPath_)) throw EFCreateError(fileName_);
    // The other names of a hard-linked file must see the new content, so it
    // is written in place; so is a file whose folder takes no scratch file.
    const bool linked = exists && target.st_nlink > 1;
    if (!linked) writeName_ = MakeScratchFile(targetPath_);
    if (writeName_.empty()) {
        if (!exists) throw EFCreateError(fileName_);
        writeName_ = targetPath_;
        inPlace_ = true;
    }
}

TFileReplacement::~TFileReplacement() {
    if (!committed_ && !inPlace_) ::unlink(writeName_.c_str());
}

void TFileReplacement::Commit() {
    if (inPlace_) return;
    struct stat old {};
    if (::stat(targetPath_.c_str(), &old) == 0) ::chmod(writeName_.c_str(), old.st_mode & 07777);
    if (::rename(writeName_.c_str(), targetPath_.c_str()) != 0) throw EFCreateError(fileName_);
    committed_ = true;
}
