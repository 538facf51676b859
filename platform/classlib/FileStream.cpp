#include "platform/classlib/FileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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
    size_ = creating ? 0 : st.st_size;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    Registry().push_back(OpenFile{device_, inode_, access, shared, this});
}

TFileStream::TFileStream(int handle, const std::string& fileName) : fileName_(fileName), fd_(handle), canWrite_(true) {
    struct stat st {};
    ::fstat(fd_, &st);
    size_ = st.st_size;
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

// Small reads are the fields of a file's records; larger ones (images,
// blocks of a copy) go straight to the caller's buffer.
constexpr int32_t ReadAheadBytes = 16384;

int32_t TFileStream::Read(void* buffer, int32_t count) {
    if (count <= 0) return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t done = ReadAhead(out, count);
    while (done < count) {
        if (count - done < ReadAheadBytes) {
            Refill();
            const int32_t n = ReadAhead(out + done, count - done);
            if (n == 0) break;
            done += n;
            continue;
        }
        const ssize_t n = ::pread(fd_, out + done, static_cast<size_t>(count - done), position_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) lastError_ = errno;
        if (n <= 0) break;
        done += static_cast<int32_t>(n);
        position_ += n;
    }
    size_ = std::max(size_, position_);
    return done;
}

// Copies what the block holds at the position, moving the position on.
int32_t TFileStream::ReadAhead(uint8_t* out, int32_t count) {
    if (position_ < blockStart_ || position_ >= blockStart_ + static_cast<int64_t>(blockBytes_)) return 0;
    const auto at = static_cast<size_t>(position_ - blockStart_);
    const size_t n = std::min(blockBytes_ - at, static_cast<size_t>(count));
    std::memcpy(out, block_.data() + at, n);
    position_ += static_cast<int64_t>(n);
    return static_cast<int32_t>(n);
}

// Reads the block around the position. Near the end it ends at the end, so
// that the last record's fields, read from the last bytes backwards, come
// with the one read.
void TFileStream::Refill() {
    block_.resize(ReadAheadBytes);
    blockBytes_ = 0;
    blockStart_ = position_;
    if (position_ < size_ && size_ - position_ < ReadAheadBytes) blockStart_ = std::max<int64_t>(0, size_ - ReadAheadBytes);
    while (true) {
        const ssize_t n = ::pread(fd_, block_.data(), block_.size(), blockStart_);
        if (n < 0 && errno == EINTR) continue;
        if (n > 0) blockBytes_ = static_cast<size_t>(n);
        return;
    }
}

int32_t TFileStream::Write(const void* buffer, int32_t count) {
    if (count <= 0 || !canWrite_) return 0;
    blockBytes_ = 0;
    int32_t done = 0;
    const auto* bytes = static_cast<const char*>(buffer);
    while (done < count) {
        ssize_t n = ::pwrite(fd_, bytes + done, static_cast<size_t>(count - done), position_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) lastError_ = errno;
        if (n <= 0) break;
        done += static_cast<int32_t>(n);
        position_ += n;
    }
    size_ = std::max(size_, position_);
    return done;
}

// As the system's seek: a position before the start is refused (-1) and
// changes nothing; one past the end is allowed.
int32_t TFileStream::Seek(int32_t offset, int32_t origin) {
    const int64_t base = origin == soFromCurrent ? position_ : origin == soFromEnd ? size_ : 0;
    const int64_t target = base + offset;
    if (target < 0) return -1;
    position_ = target;
    return static_cast<int32_t>(std::min<int64_t>(target, std::numeric_limits<int32_t>::max()));
}

int32_t TFileStream::Size() { return static_cast<int32_t>(std::min<int64_t>(size_, std::numeric_limits<int32_t>::max())); }

void TFileStream::SetSize(int32_t newSize) {
    if (!canWrite_ || newSize < 0 || ::ftruncate(fd_, newSize) != 0) return;
    blockBytes_ = 0;
    size_ = newSize;
    if (position_ > newSize) position_ = newSize;
}

bool TFileStream::CreateAllowed(const std::string& fileName) {
    std::lock_guard<std::mutex> guard(RegistryLock());
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0) return true;
    if (S_ISDIR(st.st_mode)) return false;
    return ShareAllows(st.st_dev, st.st_ino, AccessOf(fmCreate), SharedOf(fmCreate));
}
