#pragma once

#include <cstdint>
#include <vector>

// The bytes of an image under construction: records are appended one after
// another, each taking over a record that a libUEMF constructor made.
class EmfRecordBuffer {
public:
    // Appends the record and frees it; a null record (the constructor ran
    // out of memory) throws std::bad_alloc.
    void Append(char* record);

    uint32_t Records() const { return records_; }
    std::vector<uint8_t>& Bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    uint32_t records_ = 0;
};
