/*
 * Keeps the stream in one vector whose size is the stream's length, beside a position that reads,
 * writes and seeks move. SetSize and Write change the length through Reserve, which turns a failed
 * allocation into EStreamError.
 */
#include "platform/classlib/MemoryStream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "platform/classlib/Exception.h"
#include "platform/classlib/StringTable.h"

// Sets the length to exactly newSize, so it also shrinks; bytes gained are zero.
void TMemoryStream::Reserve(int64_t newSize) {
    if (newSize > std::numeric_limits<int32_t>::max()) throw EStreamError(ClassLibText::MemoryStreamError);
    try {
        // With a capacity of 1000, a request for 1001 bytes reserves 1250.
        if (static_cast<size_t>(newSize) > data_.capacity()) {
            // Grow by a quarter at least so that byte-by-byte writes stay linear.
            size_t wanted = std::max<size_t>(static_cast<size_t>(newSize), data_.capacity() + data_.capacity() / 4);
            // The extra quarter may pass the 32-bit limit, but newSize is within it, so the cap
            // still leaves enough.
            wanted = std::min<size_t>(wanted, std::numeric_limits<int32_t>::max());
            data_.reserve(wanted);
        }
        data_.resize(static_cast<size_t>(newSize));
    } catch (const std::bad_alloc&) {
        throw EStreamError(ClassLibText::MemoryStreamError);
    } catch (const std::length_error&) {
        throw EStreamError(ClassLibText::MemoryStreamError);
    }
}

void TMemoryStream::SetSize(int32_t newSize) {
    if (newSize < 0) newSize = 0;
    Reserve(newSize);
    if (position_ > newSize) position_ = newSize;
}

int32_t TMemoryStream::Read(void* buffer, int32_t count) {
    if (count <= 0 || position_ >= static_cast<int32_t>(data_.size())) return 0;
    int32_t n = std::min<int32_t>(count, static_cast<int32_t>(data_.size()) - position_);
    std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count) {
    if (count <= 0) return 0;
    // Summed in 64 bits, so a position near the limit reaches Reserve's check instead of
    // overflowing.
    int64_t end = static_cast<int64_t>(position_) + count;
    // Writing 2 bytes at position 10 of a 4-byte stream makes the length 12, with bytes 4 to 9
    // zero.
    if (end > static_cast<int64_t>(data_.size())) Reserve(end);
    std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
    position_ = static_cast<int32_t>(end);
    return count;
}

int32_t TMemoryStream::Seek(int32_t offset, int32_t origin) {
    int64_t base = 0;
    if (origin == soFromCurrent) base = position_;
    else if (origin == soFromEnd) base = static_cast<int64_t>(data_.size());
    int64_t target = base + offset;
    // Like the class library, a memory stream may be positioned past its end;
    // reads there give 0 and a write fills the gap.
    if (target < 0) target = 0;
    if (target > std::numeric_limits<int32_t>::max()) target = std::numeric_limits<int32_t>::max();
    position_ = static_cast<int32_t>(target);
    return position_;
}

void TMemoryStream::Clear() {
    data_.clear();
    data_.shrink_to_fit();
    position_ = 0;
}
