#pragma once

#include <cstdint>

// Seek origins of TStream::Seek.
enum TSeekOrigin : int32_t { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };

// The class library's abstract stream. The four virtual operations are the
// ones a derived stream replaces; everything else is built on them, so a
// stream that locks its virtual operations is locked throughout. The size
// is virtual too, so that asking it need not move the position three times.
class TStream {
public:
    virtual ~TStream() = default;

    // Virtual operations, in the order of their slots.
    virtual void SetSize(int32_t newSize);
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    virtual int32_t Seek(int32_t offset, int32_t origin) = 0;

    // Non-virtual operations built on the four above.
    int32_t Position();
    void SetPosition(int32_t position);
    // Three seeks: note the position, seek to the end, seek back. Streams
    // that know their size say it without them.
    virtual int32_t Size();
    // Whole-buffer transfers: a short count raises EReadError / EWriteError.
    void ReadBuffer(void* buffer, int32_t count);
    void WriteBuffer(const void* buffer, int32_t count);
    // Copies count bytes from source's position (the whole source when count is 0).
    int32_t CopyFrom(TStream& source, int32_t count);
};
