#include "platform/backend/EventFunnel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <algorithm>
#include <cstdio>
#include <deque>
#include <mutex>

#include "platform/classlib/Application.h"
#include "platform/classlib/Exception.h"

namespace {

void HandleEscapedException(const std::exception& error) {
    try {
        if (Application) {
            Application->HandleException(error);
            return;
        }
    } catch (...) {
        // The handler of last resort failed itself; nothing is left to tell.
    }
    std::fprintf(stderr, "%s\n", error.what());
}

// Each posted message has a number; the toolkit event posted with it
// carries that number, so that the event delivers its own message unless a
// loop took it from the queue before.
struct QueuedMessage {
    uint64_t number;
    HWND target;
    TMessage message;
};

struct MessageQueue {
    std::mutex lock;
    std::deque<QueuedMessage> messages;
    uint64_t lastNumber = 0;
    // Messages numbered above it wait for the end of the innermost barrier.
    uint64_t barrier = UINT64_MAX;
};

MessageQueue& Queue() {
    static MessageQueue queue;
    return queue;
}

const QEvent::Type PostedMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class PostedEvent : public QEvent {
public:
    explicit PostedEvent(uint64_t number) : QEvent(PostedMessageEvent), Number(number) {}
    const uint64_t Number;
};

bool TakeQueuedMessage(uint64_t upToNumber, QueuedMessage& taken) {
    MessageQueue& queue = Queue();
    std::lock_guard guard(queue.lock);
    if (queue.messages.empty() || queue.messages.front().number > upToNumber) return false;
    taken = queue.messages.front();
    queue.messages.pop_front();
    return true;
}

uint64_t CurrentBarrier() {
    MessageQueue& queue = Queue();
    std::lock_guard guard(queue.lock);
    return queue.barrier;
}

void PostWakeEvent(uint64_t number);

void DeliverQueuedUpTo(uint64_t number) {
    QueuedMessage taken;
    while (TakeQueuedMessage(number, taken)) DeliverMessage(taken.target, taken.message);
}

class MessagePump : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() != PostedMessageEvent) return QObject::event(event);
        uint64_t number = static_cast<PostedEvent*>(event)->Number;
        if (number > CurrentBarrier())
            PostWakeEvent(number);  // again: for the toolkit's next pass
        else
            DeliverQueuedUpTo(number);
        return true;
    }
};

QPointer<MessagePump>& Pump() {
    static QPointer<MessagePump> pump;
    return pump;
}

void PostWakeEvent(uint64_t number) {
    if (MessagePump* pump = Pump()) QCoreApplication::postEvent(pump, new PostedEvent(number));
}

}  // namespace

LRESULT DeliverMessage(HWND target, TMessage& message) {
    MessageReceiver* receiver = FindMessageReceiver(target);
    if (!receiver) return 0;
    RunGuarded([&] { receiver->ReceiveMessage(message); });
    return message.Result;
}

void RunGuarded(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& error) {
        HandleEscapedException(error);
    } catch (...) {
        HandleEscapedException(Exception("Unknown exception"));
    }
}

void QueueMessage(HWND target, const TMessage& message) {
    MessageQueue& queue = Queue();
    uint64_t number;
    {
        std::lock_guard guard(queue.lock);
        number = ++queue.lastNumber;
        queue.messages.push_back({number, target, message});
    }
    PostWakeEvent(number);
}

bool HandleQueuedMessage() {
    QueuedMessage taken;
    if (!TakeQueuedMessage(UINT64_MAX, taken)) return false;
    DeliverMessage(taken.target, taken.message);
    return true;
}

void HandleQueuedMessages() {
    MessageQueue& queue = Queue();
    uint64_t upTo;
    {
        std::lock_guard guard(queue.lock);
        upTo = std::min(queue.lastNumber, queue.barrier);
    }
    DeliverQueuedUpTo(upTo);
}

MessageBarrier::MessageBarrier() {
    MessageQueue& queue = Queue();
    std::lock_guard guard(queue.lock);
    // A pass inside a handler of an outer pass takes everything queued by
    // then, also what the outer pass left waiting.
    previous_ = queue.barrier;
    queue.barrier = queue.lastNumber;
}

MessageBarrier::~MessageBarrier() {
    MessageQueue& queue = Queue();
    std::lock_guard guard(queue.lock);
    queue.barrier = previous_;
}

size_t QueuedMessageCount() {
    MessageQueue& queue = Queue();
    std::lock_guard guard(queue.lock);
    return queue.messages.size();
}

void WakeMessageLoop() { PostWakeEvent(0); }

void StartMessageQueue() {
    if (Pump() || !QCoreApplication::instance()) return;
    // The toolkit application owns the pump, so it never outlives it.
    Pump() = new MessagePump;
    Pump()->setParent(QCoreApplication::instance());
}

void StopMessageQueue() {
    delete Pump().data();
    MessageQueue& queue = Queue();
    std::lock_guard guard(queue.lock);
    queue.messages.clear();
}
