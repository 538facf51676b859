#include "platform/classlib/FileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>
#include <vector>

#include "platform/classlib/Exception.h"

namespace {

// Writing through a link writes the file it names; the copy must sit beside
// that file so that the final move stays on its filesystem.
std::string ResolvedTarget(const std::string& fileName) {
    std::error_code error;
    if (std::filesystem::is_symlink(fileName, error)) {
        auto resolved = std::filesystem::weakly_canonical(fileName, error);
        if (!error) return resolved.string();
    }
    return fileName;
}

std::string Reason(int error) { return error ? std::error_code(error, std::generic_category()).message() : ""; }

EFCreateError CreateError(const std::string& fileName, int error) {
    EFCreateError e(fileName);
    e.Cause = Reason(error);
    return e;
}

EWriteError WriteError(int error) {
    EWriteError e;
    e.Cause = Reason(error);
    return e;
}

// Creating a file in such a folder is refused whatever its name; any other
// failure to make the copy could as well strike a file written in place.
bool FolderRefuses(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// The copy's name is the file's own with a mark around it, cut where the
// file's name leaves no room for the mark, so that a file with a name near
// the folder's limit is replaced like any other.
std::string CopyName(const std::string& name, long nameLimit) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(std::random_device()()));
    const size_t room = static_cast<size_t>(nameLimit) - 1 - std::char_traits<char>::length(suffix);
    size_t kept = std::min(name.size(), room);
    while (kept > 0 && kept < name.size() && (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80) --kept;
    return "." + name.substr(0, kept) + suffix;
}

long NameLimit(int folder) {
    const long limit = ::fpathconf(folder, _PC_NAME_MAX);
    return limit > 32 ? limit : NAME_MAX;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Access lists live in extended attributes, so this carries them too.
// Attributes this user may not read or set stay behind, as they would with
// any copy this user makes.
void CopyExtendedAttributes(int from, int to) {
    const ssize_t listSize = ::flistxattr(from, nullptr, 0);
    if (listSize <= 0) return;
    std::vector<char> names(static_cast<size_t>(listSize));
    const ssize_t listed = ::flistxattr(from, names.data(), names.size());
    if (listed <= 0) return;
    std::vector<char> value;
    for (const char* name = names.data(); name < names.data() + listed; name += std::strlen(name) + 1) {
        const ssize_t size = ::fgetxattr(from, name, nullptr, 0);
        if (size < 0) continue;
        value.resize(static_cast<size_t>(size));
        const ssize_t got = ::fgetxattr(from, name, value.data(), value.size());
        if (got >= 0) ::fsetxattr(to, name, value.data(), static_cast<size_t>(got), 0);
    }
}

// A private file that no name reaches, in the temporary folder: the content
// of a file written in place waits there until it is known to fit.
int OpenPrivateTemporary() {
    std::error_code unset;
    std::string folder = std::filesystem::temp_directory_path(unset).string();
    if (unset) folder = "/tmp";
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
    // A filesystem without unnamed files: a name that lives only a moment.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = folder + "/" + CopyName("pvx", NAME_MAX);
        fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::unlink(name.c_str());
            return fd;
        }
        if (errno != EEXIST) break;
    }
    return -1;
}

// Copies size bytes from the start of one file over the start of another;
// false with errno set when that fails.
bool CopyContent(int from, int to, off_t size) {
    off_t inOffset = 0;
    off_t outOffset = 0;
    while (inOffset < size) {
        const ssize_t n = ::copy_file_range(from, &inOffset, to, &outOffset, static_cast<size_t>(size - inOffset), 0);
        if (n > 0) continue;
        if (n == 0) break;
        if (errno == EINTR) continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
        // Filesystems that cannot copy between them: through a buffer.
        std::vector<char> buffer(1 << 20);
        while (inOffset < size) {
            const ssize_t got = ::pread(from, buffer.data(), buffer.size(), inOffset);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return got == 0 ? (errno = EIO, false) : false;
            for (ssize_t done = 0; done < got;) {
                const ssize_t put = ::pwrite(to, buffer.data() + done, static_cast<size_t>(got - done), outOffset);
                if (put < 0 && errno == EINTR) continue;
                if (put <= 0) return false;
                done += put;
                outOffset += put;
            }
            inOffset += got;
        }
    }
    if (inOffset < size) errno = EIO;
    return inOffset == size;
}

}  // namespace

TFileReplacement::Descriptor::~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
}

TFileReplacement::Descriptor& TFileReplacement::Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

TFileReplacement::TFileReplacement(const std::string& fileName) : fileName_(fileName) {
    const std::filesystem::path target(ResolvedTarget(fileName));
    if (!TFileStream::CreateAllowed(target.string()) || !target.has_filename()) throw EFCreateError(fileName_);
    folderPath_ = target.has_parent_path() ? target.parent_path().string() + "/" : std::string();
    name_ = target.filename().string();
    OpenFolder();
    OpenTarget();
    // The other names of a hard-linked file must see the new content.
    const bool linked = target_.Valid() && targetStat_.st_nlink > 1;
    if (!linked && MakeCopy()) return;
    UseTemporaryFile();
}

TFileReplacement::~TFileReplacement() {
    if (!committed_ && !inPlace_) DropCopy();
}

std::string TFileReplacement::WriteFailure() const { return Reason(content_->LastError()); }

// The folder is held open so that every later step names files within it,
// not along a path whose folders could change meanwhile.
void TFileReplacement::OpenFolder() {
    const std::string path = folderPath_.empty() ? "." : folderPath_;
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder this user may write but not list can still take the copy.
    if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw CreateError(fileName_, errno);
    folder_ = Descriptor(fd);
}

// Opening the file for writing is the check that this user may change its
// content: replacing it by rename would need only the folder's permission,
// and would overturn a file that its owner protected.
void TFileReplacement::OpenTarget() {
    struct stat named {};
    if (::fstatat(folder_.Get(), name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return;
        throw CreateError(fileName_, errno);
    }
    if (!S_ISREG(named.st_mode)) throw EFCreateError(fileName_);
    // Reading too where this user may: reserving space on a filesystem
    // that cannot reserve it reads what is there before it writes.
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::openat(folder_.Get(), name_.c_str(), O_RDWR | flags);
    if (fd < 0 && errno == EACCES) fd = ::openat(folder_.Get(), name_.c_str(), O_WRONLY | flags);
    if (fd < 0) throw CreateError(fileName_, errno);
    target_ = Descriptor(fd);
    if (::fstat(fd, &targetStat_) != 0 || !S_ISREG(targetStat_.st_mode)) throw EFCreateError(fileName_);
}

// False when the file is to be written in place instead: its folder takes
// no new file, or the copy cannot carry its owner and group.
bool TFileReplacement::MakeCopy() {
    const bool exists = target_.Valid();
    const long nameLimit = NameLimit(folder_.Get());
    for (int attempt = 0; attempt < 100; ++attempt) {
        copyName_ = CopyName(name_, nameLimit);
        // A new file is as open as any new file; a copy of an existing one
        // starts closed and takes the file's own mode before any content.
        const int fd = ::openat(folder_.Get(), copyName_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                exists ? 0600 : 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            const int error = errno;
            copyName_.clear();
            if (exists && FolderRefuses(error)) return false;
            throw CreateError(fileName_, error);
        }
        content_ = std::make_unique<TFileStream>(fd, folderPath_ + copyName_);
        if (!exists || CarryAttributes(fd)) return true;
        DropCopy();
        content_.reset();
        return false;
    }
    copyName_.clear();
    throw CreateError(fileName_, EEXIST);
}

// The owner goes first: a change of owner clears the set-id bits of the mode.
bool TFileReplacement::CarryAttributes(int copy) {
    struct stat made {};
    if (::fstat(copy, &made) != 0) return false;
    if ((made.st_uid != targetStat_.st_uid || made.st_gid != targetStat_.st_gid) &&
        ::fchown(copy, targetStat_.st_uid, targetStat_.st_gid) != 0)
        return false;
    CopyExtendedAttributes(target_.Get(), copy);
    return ::fchmod(copy, targetStat_.st_mode & 07777) == 0;
}

void TFileReplacement::UseTemporaryFile() {
    if (!target_.Valid()) throw EFCreateError(fileName_);
    const int fd = OpenPrivateTemporary();
    if (fd < 0) throw CreateError(fileName_, errno);
    content_ = std::make_unique<TFileStream>(fd, fileName_);
    inPlace_ = true;
}

// Removes the copy's name only while it still names the copy: another user
// who can write the folder may have put something else there.
void TFileReplacement::DropCopy() {
    if (copyName_.empty() || !content_) return;
    struct stat mine {};
    struct stat named {};
    if (::fstat(content_->Handle(), &mine) == 0 &&
        ::fstatat(folder_.Get(), copyName_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(mine, named))
        ::unlinkat(folder_.Get(), copyName_.c_str(), 0);
    copyName_.clear();
}

void TFileReplacement::Commit() {
    if (committed_) return;
    if (inPlace_) CommitInPlace();
    else CommitCopy();
    committed_ = true;
}

void TFileReplacement::CommitCopy() {
    const int copy = content_->Handle();
    if (::fsync(copy) != 0) throw WriteError(errno);
    struct stat mine {};
    struct stat named {};
    if (::fstat(copy, &mine) != 0) throw CreateError(fileName_, errno);
    if (::fstatat(folder_.Get(), copyName_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(mine, named))
        throw EFCreateError(fileName_);
    if (::renameat(folder_.Get(), copyName_.c_str(), folder_.Get(), name_.c_str()) != 0)
        throw CreateError(fileName_, errno);
    copyName_.clear();
    // The move is done; a folder that cannot be flushed this way (one held
    // only as a path) keeps it as its filesystem keeps any.
    ::fsync(folder_.Get());
}

// Nothing of the file changes before its new size is reserved; a failed
// reservation is undone, so that the file stays byte for byte as it was.
void TFileReplacement::CommitInPlace() {
    const int temporary = content_->Handle();
    const int target = target_.Get();
    struct stat content {};
    if (::fsync(temporary) != 0 || ::fstat(temporary, &content) != 0) throw WriteError(errno);
    const int error = content.st_size > 0 ? ::posix_fallocate(target, 0, content.st_size) : 0;
    if (error != 0) {
        struct stat now {};
        if (::fstat(target, &now) == 0 && now.st_size != targetStat_.st_size) ::ftruncate(target, targetStat_.st_size);
        throw WriteError(error);
    }
    if (!CopyContent(temporary, target, content.st_size) || ::ftruncate(target, content.st_size) != 0 ||
        ::fsync(target) != 0)
        throw WriteError(errno);
}
