#pragma once

#include <cstdint>
#include <vector>

#include "platform/classlib/Stream.h"

// A stream on a growing block of memory.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;

    void SetSize(int32_t newSize) override;
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int32_t Seek(int32_t offset, int32_t origin) override;
    int32_t Size() override { return DataSize(); }

    const uint8_t* Memory() const { return data_.data(); }
    int32_t DataSize() const { return static_cast<int32_t>(data_.size()); }
    void Clear();

private:
    // Grows the block to hold newSize bytes; EStreamError when memory runs out.
    void Reserve(int64_t newSize);

    std::vector<uint8_t> data_;
    int32_t position_ = 0;
};
