/*
 * Builds position, size, exact transfers and copying on the virtual Read, Write and Seek of a
 * derived stream.
 */
#include "platform/classlib/Stream.h"

#include <algorithm>
#include <vector>

#include "platform/classlib/Exception.h"

// A stream that does not override this ignores a new size.
void TStream::SetSize(int32_t) {}

int32_t TStream::Position() { return Seek(0, soFromCurrent); }

void TStream::SetPosition(int32_t position) { Seek(position, soFromBeginning); }

int32_t TStream::Size() {
    int32_t position = Seek(0, soFromCurrent);
    int32_t size = Seek(0, soFromEnd);
    Seek(position, soFromBeginning);
    return size;
}

void TStream::ReadBuffer(void* buffer, int32_t count) {
    if (count != 0 && Read(buffer, count) != count) throw EReadError();
}

void TStream::WriteBuffer(const void* buffer, int32_t count) {
    if (count != 0 && Write(buffer, count) != count) throw EWriteError();
}

int32_t TStream::CopyFrom(TStream& source, int32_t count) {
    // An empty source leaves the count at 0, so nothing is copied.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    constexpr int32_t chunk = 61440;
    std::vector<char> buffer(static_cast<size_t>(std::min(count, chunk)));
    int32_t left = count;
    while (left > 0) {
        // 150000 bytes go as 61440, 61440 and 27120. A source that runs short raises EReadError,
        // with the earlier chunks already written.
        int32_t n = std::min(left, chunk);
        source.ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        left -= n;
    }
    return count;
}
