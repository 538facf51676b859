#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/classlib/Stream.h"

// Open modes and share modes of TFileStream, or-ed together.
enum : uint16_t {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmShareCompat = 0x0000,
    fmShareExclusive = 0x0010,
    fmShareDenyWrite = 0x0020,
    fmShareDenyRead = 0x0030,
    fmShareDenyNone = 0x0040,
    // Create the file for reading and writing, emptying a file of that name.
    fmCreate = 0xFF00,
};

// A stream on a file. Share modes hold among this process's open file
// streams (the same device and inode), as the system enforces them between
// programs elsewhere: creating a file that is held open for reading without
// write sharing fails with EFCreateError, and the file is left as it was.
//
// Only regular files open: a folder, a named pipe or a device in a file's
// place is refused with the open error at once, without waiting on it.
//
// The stream keeps its own position and the file's size, and serves small
// reads from one block read ahead, so that walking through the small fields
// of a file costs a system call per block rather than per field, and the
// size and position cost none. The size is the file's at opening, then what
// this stream's own writes make of it: what another program writes to a
// shared file is seen as far as it is read.
class TFileStream : public TStream {
public:
    // Opens (fmOpen*) or creates (fmCreate) the file; EFOpenError or
    // EFCreateError with the file name when that fails. With followLinks
    // false a symbolic link at the path is refused rather than followed.
    TFileStream(const std::string& fileName, uint16_t mode, bool followLinks = true);
    // Takes over a descriptor open for reading and writing on a regular
    // file that this process has just created, held as fmCreate holds it.
    TFileStream(int handle, const std::string& fileName);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    // A short read or write returns the smaller count (0 for a failed call)
    // and raises nothing.
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int32_t Seek(int32_t offset, int32_t origin) override;
    int32_t Size() override;
    void SetSize(int32_t newSize) override;

    const std::string& FileName() const { return fileName_; }
    // The system's descriptor of the open file, for checks on the file itself.
    int Handle() const { return fd_; }
    // The system's error number of the last read or write that failed; 0
    // when none did.
    int LastError() const { return lastError_; }

    // Whether creating the file would be allowed: false for a folder and for
    // a file that this process holds open in a way that refuses a writer.
    static bool CreateAllowed(const std::string& fileName);

private:
    int32_t ReadAhead(uint8_t* out, int32_t count);
    void Refill();

    std::string fileName_;
    int fd_ = -1;
    int64_t position_ = 0;
    int64_t size_ = 0;
    // The block read ahead: the bytes of the file from blockStart_ on.
    std::vector<uint8_t> block_;
    int64_t blockStart_ = 0;
    size_t blockBytes_ = 0;
    bool canWrite_ = false;
    int lastError_ = 0;
    uint64_t device_ = 0;
    uint64_t inode_ = 0;
};
