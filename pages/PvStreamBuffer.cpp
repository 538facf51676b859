/*
 * Gathers small reads or writes into blocks of 16384 bytes, so that the target sees few calls.
 * Writing, Write fills the block and Drain empties it into the target; reading, Refill loads it
 * and Read hands it out. Until Finish has run, the target's own position differs from the
 * caller's, so Seek answers from the start position and the count of bytes passed.
 */
#include "pages/PvStreamBuffer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

constexpr size_t BlockSize = 16384;

}  // namespace

TPvStreamBuffer::TPvStreamBuffer(TStream& target, bool writing, int64_t readEnd)
    : target_(target), writing_(writing), start_(target.Position()), readEnd_(readEnd), block_(BlockSize) {}

TPvStreamBuffer::~TPvStreamBuffer() {
    try {
        Finish();
    } catch (...) {
    }
}

void TPvStreamBuffer::Drain() {
    const size_t n = used_;
    // Emptied before the write: when WriteBuffer throws, no later call sends the same bytes again.
    used_ = 0;
    target_.WriteBuffer(block_.data(), static_cast<int32_t>(n));
}

size_t TPvStreamBuffer::Refill() {
    used_ = 0;
    filled_ = 0;
    // With start_ 100 and readEnd_ 20000, full reads ask for 16384 bytes, then 3516, then nothing.
    const int64_t left = readEnd_ - (start_ + fetched_);
    if (exhausted_ || left <= 0) return 0;
    const auto want = static_cast<int32_t>(std::min<int64_t>(left, BlockSize));
    filled_ = static_cast<size_t>(std::max(0, target_.Read(block_.data(), want)));
    fetched_ += static_cast<int64_t>(filled_);
    if (filled_ == 0) exhausted_ = true;
    return filled_;
}

void TPvStreamBuffer::Finish() {
    if (finished_) return;
    // Set before the work, so that the destructor does not repeat a Finish that threw.
    finished_ = true;
    // A reader may have fetched more than it passed on: with start_ 100 and 40 bytes read, the
    // target goes back to 140.
    if (writing_) Drain();
    else target_.SetPosition(static_cast<int32_t>(start_ + passed_));
}

int32_t TPvStreamBuffer::Read(void* buffer, int32_t count) {
    // The page coder reads its coded bytes one at a time: those that the
    // block already holds skip the general loop.
    if (count == 1 && used_ < filled_ && !finished_) {
        *static_cast<uint8_t*>(buffer) = block_[used_++];
        ++passed_;
        return 1;
    }
    if (writing_ || finished_ || count <= 0) return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t done = 0;
    while (done < count) {
        if (used_ == filled_ && Refill() == 0) break;
        const size_t n = std::min(filled_ - used_, static_cast<size_t>(count - done));
        std::memcpy(out + done, block_.data() + used_, n);
        used_ += n;
        done += static_cast<int32_t>(n);
    }
    passed_ += done;
    return done;
}

int32_t TPvStreamBuffer::Write(const void* buffer, int32_t count) {
    // The page coder writes its coded bytes one at a time: while the block
    // has room they skip the general loop.
    if (count == 1 && used_ < BlockSize && writing_ && !finished_) {
        block_[used_++] = *static_cast<const uint8_t*>(buffer);
        ++passed_;
        return 1;
    }
    if (!writing_ || finished_ || count <= 0) return 0;
    const auto* in = static_cast<const uint8_t*>(buffer);
    int32_t done = 0;
    while (done < count) {
        // A full block stays here until another byte comes or Finish sends it.
        if (used_ == BlockSize) Drain();
        const size_t n = std::min(BlockSize - used_, static_cast<size_t>(count - done));
        std::memcpy(block_.data() + used_, in + done, n);
        used_ += n;
        done += static_cast<int32_t>(n);
    }
    passed_ += done;
    return done;
}

int32_t TPvStreamBuffer::Seek(int32_t offset, int32_t origin) {
    if (offset != 0 || origin != soFromCurrent) throw std::logic_error("a stream buffer only moves forward");
    return static_cast<int32_t>(start_ + passed_);
}
