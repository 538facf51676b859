/*
 * Takes over a malloc'd libUEMF record, copies as many bytes as the record's own size field
 * states, and frees it on success and failure alike.
 */
#include "platform/backend/EmfRecordBuffer.h"

#include <uemf.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

void EmfRecordBuffer::Append(char* record) {
    if (!record) throw std::bad_alloc();
    uint32_t size = 0;
    std::memcpy(&size, record + offsetof(U_EMR, nSize), sizeof size);
    try {
        bytes_.insert(bytes_.end(), record, record + size);
    } catch (...) {
        std::free(record);
        throw;
    }
    std::free(record);
    ++records_;
}
