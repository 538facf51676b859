#include "platform/classlib/FileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <mutex>
#include <vector>

#include "platform/classlib/Exception.h"

namespace {

enum Access : unsigned { AccessRead = 1, AccessWrite = 2 };

struct OpenFile {
    uint64_t device;
    uint64_t inode;
    unsigned access;  // what the holder does
    unsigned shared;  // what the holder lets others do
    const TFileStream* owner;
};

std::mutex& RegistryLock() {
    static std::mutex lock;
    return lock;
}

std::vector<OpenFile>& Registry() {
    static std::vector<OpenFile> files;
    return files;
}

unsigned AccessOf(uint16_t mode) {
    if (mode == fmCreate) return AccessRead | AccessWrite;
    switch (mode & 0x3) {
        case fmOpenWrite: return AccessWrite;
        case fmOpenReadWrite: return AccessRead | AccessWrite;
        default: return AccessRead;
    }
}

unsigned SharedOf(uint16_t mode) {
    if (mode == fmCreate) return 0;
    switch (mode & 0xF0) {
        case fmShareDenyNone: return AccessRead | AccessWrite;
        case fmShareDenyRead: return AccessWrite;
        case fmShareDenyWrite: return AccessRead;
        case fmShareExclusive: return 0;
        default: return 0;  // compatibility mode behaves as exclusive
    }
}

// True when a new holder with this access and sharing can join every
// current holder of the file.
bool ShareAllows(uint64_t device, uint64_t inode, unsigned access, unsigned shared) {
    for (const OpenFile& f : Registry()) {
        if (f.device != device || f.inode != inode) continue;
        if ((access & ~f.shared) != 0) return false;
        if ((f.access & ~shared) != 0) return false;
    }
    return true;
}

}  // namespace

TFileStream::TFileStream(const std::string& fileName, uint16_t mode, bool followLinks) : fileName_(fileName) {
    const bool creating = mode == fmCreate;
    const unsigned access = AccessOf(mode);
    const unsigned shared = SharedOf(mode);
    std::lock_guard<std::mutex> guard(RegistryLock());

    auto fail = [&]() -> void {
        if (creating) throw EFCreateError(fileName);
        throw EFOpenError(fileName);
    };

    // Not blocking while opening: a named pipe or device in a file's place
    // must be refused, not waited on.
    int flags = O_CLOEXEC | O_NONBLOCK;
    if (!followLinks) flags |= O_NOFOLLOW;
    if ((access & AccessWrite) && (access & AccessRead)) flags |= O_RDWR;
    else if (access & AccessWrite) flags |= O_WRONLY;
    else flags |= O_RDONLY;
    if (creating) flags |= O_CREAT;

    // Open without truncating first, so that a file the share rules keep
    // from us is never emptied.
    int fd = ::open(fileName.c_str(), flags, 0666);
    if (fd < 0) fail();
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !ShareAllows(st.st_dev, st.st_ino, access, shared) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        fail();
    }
    if (creating && ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        fail();
    }
    fd_ = fd;
    canWrite_ = (access & AccessWrite) != 0;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    Registry().push_back(OpenFile{device_, inode_, access, shared, this});
}

TFileStream::TFileStream(int handle, const std::string& fileName) : fileName_(fileName), fd_(handle), canWrite_(true) {
    struct stat st {};
    ::fstat(fd_, &st);
    device_ = st.st_dev;
    inode_ = st.st_ino;
    std::lock_guard<std::mutex> guard(RegistryLock());
    Registry().push_back(OpenFile{device_, inode_, AccessOf(fmCreate), SharedOf(fmCreate), this});
}

TFileStream::~TFileStream() {
    std::lock_guard<std::mutex> guard(RegistryLock());
    auto& files = Registry();
    for (auto it = files.begin(); it != files.end(); ++it) {
        if (it->owner == this) {
            files.erase(it);
            break;
        }
    }
    if (fd_ >= 0) ::close(fd_);
}

int32_t TFileStream::Read(void* buffer, int32_t count) {
    if (count <= 0) return 0;
    int32_t done = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (done < count) {
        ssize_t n = ::read(fd_, bytes + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) lastError_ = errno;
        if (n <= 0) break;
        done += static_cast<int32_t>(n);
    }
    return done;
}

int32_t TFileStream::Write(const void* buffer, int32_t count) {
    if (count <= 0 || !canWrite_) return 0;
    int32_t done = 0;
    const auto* bytes = static_cast<const char*>(buffer);
    while (done < count) {
        ssize_t n = ::write(fd_, bytes + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) lastError_ = errno;
        if (n <= 0) break;
        done += static_cast<int32_t>(n);
    }
    return done;
}

int32_t TFileStream::Seek(int32_t offset, int32_t origin) {
    int whence = origin == soFromCurrent ? SEEK_CUR : origin == soFromEnd ? SEEK_END : SEEK_SET;
    off_t result = ::lseek(fd_, offset, whence);
    if (result < 0) return -1;
    if (result > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(result);
}

void TFileStream::SetSize(int32_t newSize) {
    if (canWrite_ && newSize >= 0 && ::ftruncate(fd_, newSize) == 0 && Position() > newSize) SetPosition(newSize);
}

bool TFileStream::CreateAllowed(const std::string& fileName) {
    std::lock_guard<std::mutex> guard(RegistryLock());
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0) return true;
    if (S_ISDIR(st.st_mode)) return false;
    return ShareAllows(st.st_dev, st.st_ino, AccessOf(fmCreate), SharedOf(fmCreate));
}
