#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/winapi/Messages.h"

// The one road by which the toolkit's events and the window messages reach
// the layer's controls. Every delivery checks that the handle's control
// still lives and hands every exception that leaves a handler to the
// application object's default handler, so none crosses the toolkit.

// Has the live control behind the handle handle the message at once and
// gives its result; a handle whose control is gone gets nothing (0).
LRESULT DeliverMessage(HWND target, TMessage& message);
// Runs the call; an exception leaving it goes to the default handler.
void RunGuarded(const std::function<void()>& call);

// The queue of posted messages, handled on the toolkit's event loop.
void QueueMessage(HWND target, const TMessage& message);
// Delivers the oldest queued message; false when none is queued.
bool HandleQueuedMessage();
// Delivers the messages queued before the innermost barrier.
void HandleQueuedMessages();
// While it lives, messages posted after it was made wait, also when the
// toolkit's loop runs, so that a pass over the messages at hand ends; an
// inner barrier (a pass inside a handler) takes what was queued by then.
class MessageBarrier {
public:
    MessageBarrier();
    ~MessageBarrier();
    MessageBarrier(const MessageBarrier&) = delete;
    MessageBarrier& operator=(const MessageBarrier&) = delete;

private:
    uint64_t previous_;
};
size_t QueuedMessageCount();
// Makes a wait for events return (a message loop that has to look again).
void WakeMessageLoop();
// Binds the queue to the running toolkit application, or lets it go and
// drops what is queued.
void StartMessageQueue();
void StopMessageQueue();
