#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

// One record of an image, read field by field. Every read is checked
// against the record's own size, so that a record whose counts or offsets
// point past its end gives nothing rather than bytes of the next one.
class EmfRecordView {
public:
    EmfRecordView(const uint8_t* data, uint32_t size, uint32_t type) : data_(data), size_(size), type_(type) {}

    uint32_t Type() const { return type_; }
    uint32_t Size() const { return size_; }
    const uint8_t* Data() const { return data_; }

    bool Holds(uint64_t offset, uint64_t bytes) const { return offset <= size_ && bytes <= size_ - offset; }

    template <typename T>
    std::optional<T> Get(uint64_t offset) const {
        if (!Holds(offset, sizeof(T))) return std::nullopt;
        T value;
        std::memcpy(&value, data_ + offset, sizeof value);
        return value;
    }

    // The value, or a zero one where the record is too short; for fields
    // whose absence a caller has already ruled out with Holds.
    template <typename T>
    T At(uint64_t offset) const {
        return Get<T>(offset).value_or(T{});
    }

private:
    const uint8_t* data_;
    uint32_t size_;
    uint32_t type_;
};
