/*
 * Maps numeric device-context handles to the targets that do the work. CreateDeviceContext
 * registers a target, the other calls look it up and forward to it, and DeleteDC removes the entry
 * without destroying the target.
 */
#include "platform/winapi/DeviceContext.h"

#include <map>
#include <mutex>

namespace {

struct Table {
    std::mutex Mutex;
    std::map<HDC, DeviceContextTarget*> Targets;
    // Starts at 1 because CreateDeviceContext returns 0 for a null target.
    HDC Next = 1;
};

// Never destroyed: objects with static storage may still free their
// handles while the program ends.
Table& Contexts() {
    static Table* table = new Table;
    return *table;
}

// The lock ends with the lookup, so a target may call these functions itself without deadlock.
DeviceContextTarget* TargetOf(HDC dc) {
    Table& table = Contexts();
    std::lock_guard lock(table.Mutex);
    auto found = table.Targets.find(dc);
    return found == table.Targets.end() ? nullptr : found->second;
}

}  // namespace

HDC CreateDeviceContext(DeviceContextTarget* target) {
    if (!target) return 0;
    Table& table = Contexts();
    std::lock_guard lock(table.Mutex);
    HDC dc = table.Next++;
    table.Targets.emplace(dc, target);
    return dc;
}

BOOL DeleteDC(HDC dc) {
    Table& table = Contexts();
    std::lock_guard lock(table.Mutex);
    return table.Targets.erase(dc) == 1 ? 1 : 0;
}

int32_t GetDeviceCaps(HDC dc, int32_t index) {
    DeviceContextTarget* target = TargetOf(dc);
    return target ? target->DeviceCaps(index) : 0;
}

int32_t Escape(HDC dc, int32_t escape, int32_t inputSize, const void* input, void* output) {
    DeviceContextTarget* target = TargetOf(dc);
    // A dead handle gives -1, since 0 would mean an unsupported escape.
    return target ? target->Escape(escape, inputSize, input, output) : -1;
}

int32_t StartPage(HDC dc) {
    DeviceContextTarget* target = TargetOf(dc);
    return target ? target->StartPage() : -1;
}
