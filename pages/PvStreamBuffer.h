#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/classlib/Stream.h"

// Reads ahead of, or writes behind, another stream in blocks. The page coder
// reads and writes one byte per call; on a page stream that has moved to its
// file each of those would be a system call, so the page list puts this
// between the two. It holds one direction for its whole life.
class TPvStreamBuffer : public TStream {
public:
    // Reading takes no byte at or beyond readEnd, and asks the target for
    // nothing more once it has given 0: the decoder of a cut or damaged
    // record then finds the end at once, without a call per coded byte.
    TPvStreamBuffer(TStream& target, bool writing, int64_t readEnd = INT32_MAX);
    // Finishes unless Finish did; a failure then goes unreported, which is
    // only the case when an error is already on its way out.
    ~TPvStreamBuffer() override;
    TPvStreamBuffer(const TPvStreamBuffer&) = delete;
    TPvStreamBuffer& operator=(const TPvStreamBuffer&) = delete;

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    // Only the position can be asked for (a seek of 0 from the current
    // position); the buffer moves in one direction.
    int32_t Seek(int32_t offset, int32_t origin) override;

    // Writing: hands the bytes still held to the target, EWriteError when it
    // takes fewer. Reading: puts the target's position just behind the bytes
    // read through this buffer, as if they had been read one by one.
    void Finish();

private:
    void Drain();
    size_t Refill();

    TStream& target_;
    bool writing_;
    bool finished_ = false;
    int32_t start_;
    int64_t readEnd_;
    int64_t passed_ = 0;   // bytes read or written through this buffer
    int64_t fetched_ = 0;  // bytes taken from the target while reading
    bool exhausted_ = false;
    std::vector<uint8_t> block_;
    size_t used_ = 0;
    size_t filled_ = 0;
};
