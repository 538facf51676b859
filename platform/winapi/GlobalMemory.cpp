/*
 * Keeps zero-filled memory blocks in a table keyed by handle, each with its size and lock count.
 * One mutex guards the table and the counts, but not the bytes that callers reach through
 * GlobalLock. The count only feeds GlobalUnlock's answer: GlobalFree releases a block whatever its
 * count, and pointers to it end there.
 */
#include "platform/winapi/GlobalMemory.h"

#include <map>
#include <memory>
#include <mutex>

namespace {

struct Block {
    std::unique_ptr<unsigned char[]> Bytes;
    // The size asked for, so a zero-byte block reports 0 although its buffer has one byte.
    size_t Size = 0;
    int Locks = 0;
};

struct Table {
    std::mutex Mutex;
    std::map<HGLOBAL, Block> Blocks;
    HGLOBAL Next = 1;
};

// Never destroyed: objects with static storage may still free their
// handles while the program ends.
Table& Memory() {
    static Table* table = new Table;
    return *table;
}

}  // namespace

// The flags change nothing, because make_unique zeroes the array in any case.
HGLOBAL GlobalAlloc(UINT /*flags*/, size_t bytes) {
    Table& table = Memory();
    std::lock_guard lock(table.Mutex);
    // A zero-byte request still gets its own live block.
    Block block{std::make_unique<unsigned char[]>(bytes == 0 ? 1 : bytes), bytes, 0};
    HGLOBAL handle = table.Next++;
    table.Blocks.emplace(handle, std::move(block));
    return handle;
}

void* GlobalLock(HGLOBAL memory) {
    Table& table = Memory();
    std::lock_guard lock(table.Mutex);
    auto found = table.Blocks.find(memory);
    if (found == table.Blocks.end()) return nullptr;
    ++found->second.Locks;
    return found->second.Bytes.get();
}

BOOL GlobalUnlock(HGLOBAL memory) {
    Table& table = Memory();
    std::lock_guard lock(table.Mutex);
    auto found = table.Blocks.find(memory);
    if (found == table.Blocks.end()) return 0;
    // The count stops at zero. After two locks the first unlock gives 1, the second 0, and further
    // ones stay at 0.
    if (found->second.Locks > 0) --found->second.Locks;
    return found->second.Locks > 0 ? 1 : 0;
}

HGLOBAL GlobalFree(HGLOBAL memory) {
    Table& table = Memory();
    std::lock_guard lock(table.Mutex);
    return table.Blocks.erase(memory) == 1 ? 0 : memory;
}

size_t GlobalSize(HGLOBAL memory) {
    Table& table = Memory();
    std::lock_guard lock(table.Mutex);
    auto found = table.Blocks.find(memory);
    return found == table.Blocks.end() ? 0 : found->second.Size;
}
