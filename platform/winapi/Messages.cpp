/*
 * Ties window handles to their receivers and passes messages to them. PostMessageA checks the
 * handle and queues the message, while SendMessageA has it delivered before returning. The mutex
 * is held only while the table is read or changed, so handlers can allocate, release or post
 * without deadlock.
 */
#include "platform/winapi/Messages.h"

#include <mutex>
#include <unordered_map>

#include "platform/backend/EventFunnel.h"

namespace {

// Posting is allowed from any thread, as on Windows; the table is guarded
// for that, while delivery always happens on the user-interface thread.
struct HandleTable {
    std::mutex lock;
    std::unordered_map<HWND, MessageReceiver*> receivers;
    HWND lastHandle = 0;
};

HandleTable& Table() {
    static HandleTable table;
    return table;
}

}  // namespace

HWND AllocateWindowHandle(MessageReceiver* receiver) {
    HandleTable& table = Table();
    std::lock_guard guard(table.lock);
    // Incremented before use, so the first handle is 1 and 0 stays free to mean no window, as
    // TWinControl relies on.
    HWND handle = ++table.lastHandle;
    table.receivers.emplace(handle, receiver);
    return handle;
}

void ReleaseWindowHandle(HWND handle) {
    HandleTable& table = Table();
    std::lock_guard guard(table.lock);
    table.receivers.erase(handle);
}

MessageReceiver* FindMessageReceiver(HWND handle) {
    HandleTable& table = Table();
    std::lock_guard guard(table.lock);
    auto found = table.receivers.find(handle);
    return found == table.receivers.end() ? nullptr : found->second;
}

BOOL IsWindow(HWND handle) { return FindMessageReceiver(handle) != nullptr; }

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Checks the handle at posting time only; it may be released before the message is delivered.
    if (!IsWindow(window)) return 0;
    QueueMessage(window, TMessage{message, wParam, lParam, 0});
    return 1;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TMessage sent{message, wParam, lParam, 0};
    return DeliverMessage(window, sent);
}
