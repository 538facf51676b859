/*
 * Drives messages through the application's queue to windowed controls and checks when handlers
 * run, in what order and with which parameters. A RecordingControl appends what it handles to the
 * fixture's log, and each test compares that log after pumping with ProcessMessages, HandleMessage
 * or Run. Posted messages wait for such a pump, while a sent one is handled inside the call. The
 * tests share the global Application, so the fixture drains its queue first and a test that
 * changes its main form or Terminated flag puts them back.
 */
#include <gtest/gtest.h>

#include <QWidget>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/backend/QtWinControl.h"
#include "platform/classlib/Application.h"
#include "platform/classlib/Exception.h"
#include "platform/classlib/WinControl.h"
#include "platform/winapi/Messages.h"
#include "tests/support/CaughtExceptions.h"

namespace {

// WM_USER starts the range that Windows leaves to a window class for its own messages, so these
// numbers collide with no system message.
constexpr UINT FirstMessage = WM_USER;
constexpr UINT SecondMessage = WM_USER + 1;
constexpr UINT ThrowingMessage = WM_USER + 2;

// The defaulted comparison lets a test compare the whole log, order included, with a braced list.
struct Received {
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
    bool operator==(const Received&) const = default;
};

// A windowed control with handlers for two message numbers; what it
// receives goes into a log that outlives it.
class RecordingControl : public TWinControl {
public:
    // The log is kept by reference, so it must be declared before the control and outlive it.
    RecordingControl(TComponent* owner, std::vector<Received>& log) : TWinControl(owner), log_(log) {
        SetMessageHandler(FirstMessage, &RecordingControl::Record);
        SetMessageHandler(SecondMessage, &RecordingControl::Record);
        // The result is set before the throw, so a test can tell whether an answer survives the
        // exception; nothing is logged here.
        SetMessageHandler(ThrowingMessage, [](TMessage& message) {
            message.Result = 5;
            throw Exception("handler failed");
        });
    }
    // Runs after a message is logged: what a test does from inside a handler.
    std::function<void(TMessage&)> AfterRecord;

private:
    // The entry is logged before the hook runs, so messages handled by a nested pump land after
    // the one that caused them. The result is ten times wParam: sending 3 answers 30.
    void Record(TMessage& message) {
        log_.push_back({message.Msg, message.WParam, message.LParam});
        message.Result = static_cast<LRESULT>(message.WParam * 10);
        if (AfterRecord) AfterRecord(message);
    }

    std::vector<Received>& log_;
};

class MessagesWidgetTest : public ::testing::Test {
protected:
    // Takes out whatever an earlier test left queued, which could otherwise be handled in the
    // middle of this one.
    void SetUp() override { Application->ProcessMessages(); }
    std::vector<Received> log;
};

}  // namespace

TEST_F(MessagesWidgetTest, PostedMessageWaitsForTheLoopAndSentOneIsHandledBeforeSendReturns) {
    RecordingControl control(nullptr, log);
    HWND handle = control.Handle();
    ASSERT_NE(handle, 0u);

    EXPECT_NE(PostMessageA(handle, FirstMessage, 1, 0), 0);
    EXPECT_NE(PostMessageA(handle, SecondMessage, 2, 0), 0);
    EXPECT_TRUE(log.empty());

    // The sent message overtakes the two already queued, so it is alone in the log until the loop
    // runs.
    EXPECT_EQ(SendMessageA(handle, SecondMessage, 3, 0), 30);
    EXPECT_EQ(log, (std::vector<Received>{{SecondMessage, 3, 0}}));

    Application->ProcessMessages();
    EXPECT_EQ(log, (std::vector<Received>{{SecondMessage, 3, 0}, {FirstMessage, 1, 0}, {SecondMessage, 2, 0}}));
}

TEST_F(MessagesWidgetTest, ParametersPassUnchangedInBothWays) {
    RecordingControl control(nullptr, log);
    // The receiver decides what part of wParam counts (the preview takes the
    // low 16 bits); the layer passes every bit.
    const WPARAM wide = static_cast<WPARAM>(0x12345678'00010001ULL);
    const LPARAM negative = -2;
    PostMessageA(control.Handle(), FirstMessage, wide, negative);
    // 65537 is 0x10001, one bit more than 16 bits can hold, so a cut to the low word would show up
    // as 1.
    SendMessageA(control.Handle(), FirstMessage, 65537, INTPTR_MAX);
    Application->ProcessMessages();
    // The sent message comes first although it was issued second.
    EXPECT_EQ(log, (std::vector<Received>{{FirstMessage, 65537, INTPTR_MAX}, {FirstMessage, wide, negative}}));
}

TEST_F(MessagesWidgetTest, ProcessMessagesLeavesWhatItsHandlersPostForTheNextPass) {
    RecordingControl control(nullptr, log);
    HWND handle = control.Handle();
    // Each follow-up carries the wParam of the message that caused it, so the log shows that the
    // follow-ups 1 and 2 keep their order.
    control.AfterRecord = [handle](TMessage& message) {
        if (message.Msg == FirstMessage) PostMessageA(handle, SecondMessage, message.WParam, 0);
    };
    PostMessageA(handle, FirstMessage, 1, 0);
    PostMessageA(handle, FirstMessage, 2, 0);

    // A pass takes only what was queued when it began; otherwise a handler that keeps posting
    // could hold the caller here for ever.
    Application->ProcessMessages();
    EXPECT_EQ(log, (std::vector<Received>{{FirstMessage, 1, 0}, {FirstMessage, 2, 0}}));
    Application->ProcessMessages();
    EXPECT_EQ(log.size(), 4u);
    EXPECT_EQ(log[2], (Received{SecondMessage, 1, 0}));
    EXPECT_EQ(log[3], (Received{SecondMessage, 2, 0}));
}

TEST_F(MessagesWidgetTest, ProcessMessagesInsideAHandlerTakesWhatTheHandlerPosted) {
    // A long task run from a message processes the messages it posts itself
    // (a page run showing its progress).
    RecordingControl control(nullptr, log);
    HWND handle = control.Handle();
    control.AfterRecord = [handle](TMessage& message) {
        // Without this guard the nested SecondMessage would post and pump again, recursing without
        // end.
        if (message.Msg != FirstMessage) return;
        PostMessageA(handle, SecondMessage, 7, 0);
        // The nested call is a pass of its own, begun after the post, so it takes the 7 while the
        // outer pass is still in its first message.
        Application->ProcessMessages();
    };
    PostMessageA(handle, FirstMessage, 1, 0);
    Application->ProcessMessages();
    EXPECT_EQ(log, (std::vector<Received>{{FirstMessage, 1, 0}, {SecondMessage, 7, 0}}));
}

TEST_F(MessagesWidgetTest, HandleMessageHandlesOneMessageAndWaitsWhenNoneIsQueued) {
    RecordingControl control(nullptr, log);
    HWND handle = control.Handle();
    PostMessageA(handle, FirstMessage, 1, 0);
    PostMessageA(handle, FirstMessage, 2, 0);
    Application->HandleMessage();
    EXPECT_EQ(log, (std::vector<Received>{{FirstMessage, 1, 0}}));
    Application->HandleMessage();
    EXPECT_EQ(log.size(), 2u);

    // Posted from another thread while the loop waits.
    std::thread poster([handle] {
        // The delay gives the main thread time to find the queue empty and wait, so the post has
        // to wake it.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        PostMessageA(handle, SecondMessage, 3, 0);
    });
    while (log.size() < 3) Application->HandleMessage();
    // A thread must be joined before its object is destroyed, or the program is terminated.
    poster.join();
    EXPECT_EQ(log.back(), (Received{SecondMessage, 3, 0}));
}

TEST_F(MessagesWidgetTest, MessagesToADestroyedControlAreDropped) {
    auto control = std::make_unique<RecordingControl>(nullptr, log);
    HWND handle = control->Handle();
    PostMessageA(handle, FirstMessage, 1, 0);
    // The control goes while its message is still queued; the empty log at the end shows that
    // nobody received it.
    control.reset();

    // Handles are not handed out again: a new control does not get the old
    // control's messages.
    RecordingControl later(nullptr, log);
    EXPECT_NE(later.Handle(), handle);
    Application->ProcessMessages();
    // A handled message would have answered 20; the zero means that no handler ran.
    EXPECT_EQ(SendMessageA(handle, FirstMessage, 2, 0), 0);
    EXPECT_EQ(PostMessageA(handle, FirstMessage, 3, 0), 0);
    EXPECT_EQ(IsWindow(handle), 0);
    Application->ProcessMessages();
    EXPECT_TRUE(log.empty());
}

TEST_F(MessagesWidgetTest, ControlDestroyedByItsOwnHandlerGetsNoFurtherQueuedMessage) {
    // Held by a plain pointer because its own handler deletes it; the test must not delete it
    // again.
    auto* control = new RecordingControl(nullptr, log);
    HWND handle = control->Handle();
    control->AfterRecord = [control](TMessage&) { delete control; };
    PostMessageA(handle, FirstMessage, 1, 0);
    PostMessageA(handle, FirstMessage, 2, 0);
    Application->ProcessMessages();
    EXPECT_EQ(log, (std::vector<Received>{{FirstMessage, 1, 0}}));
}

TEST_F(MessagesWidgetTest, ExceptionInAHandlerReachesTheDefaultHandlerAndTheLoopGoesOn) {
    // Must be in place before the loop runs, so that the exceptions raised below are collected
    // here.
    CaughtExceptions caught;
    RecordingControl control(nullptr, log);
    HWND handle = control.Handle();
    PostMessageA(handle, ThrowingMessage, 0, 0);
    PostMessageA(handle, FirstMessage, 1, 0);
    Application->ProcessMessages();
    EXPECT_EQ(caught.Messages, (std::vector<std::string>{"handler failed"}));
    EXPECT_EQ(log, (std::vector<Received>{{FirstMessage, 1, 0}}));

    // A sent message's failure is reported the same way; the sender goes on
    // with what the handler had answered.
    EXPECT_EQ(SendMessageA(handle, ThrowingMessage, 0, 0), 5);
    EXPECT_EQ(caught.Messages.size(), 2u);
}

TEST_F(MessagesWidgetTest, ToolkitResizeReachesTheControlThroughTheSameRoad) {
    CaughtExceptions caught;
    TWinControl control(nullptr);
    int resizes = 0;
    control.OnResize = [&](TObject* sender) {
        EXPECT_EQ(sender, &control);
        // The first resize succeeds and each later one throws: SetBounds passes, SetWidth fails as
        // the second, the toolkit's resize as the third.
        if (++resizes > 1) throw Exception("resize failed");
    };
    // Set by the program: the handler runs at once, its exception is the
    // caller's.
    control.SetBounds(0, 0, 100, 80);
    EXPECT_EQ(resizes, 1);
    EXPECT_THROW(control.SetWidth(90), Exception);
    EXPECT_EQ(resizes, 2);
    EXPECT_TRUE(caught.Messages.empty());

    // Changed by the toolkit: the size is taken and the handler's failure
    // goes to the default handler.
    control.Handle();
    // Going to the widget itself bypasses the control's setters, so the new size can reach the
    // control only from the toolkit.
    QWidget* widget = static_cast<QtControlWindow*>(control.Window())->Widget();
    widget->show();
    widget->resize(321, 123);
    Application->ProcessMessages();
    EXPECT_EQ(control.Width(), 321);
    EXPECT_EQ(control.Height(), 123);
    // Showing and resizing the widget together add just one call.
    EXPECT_EQ(resizes, 3);
    EXPECT_EQ(caught.Messages, (std::vector<std::string>{"resize failed"}));
}

TEST_F(MessagesWidgetTest, WindowsFollowTheParentAndChildrenOutliveTheirParent) {
    auto parent = std::make_unique<TWinControl>(nullptr);
    RecordingControl child(nullptr, log);
    child.SetParent(parent.get());
    child.SetBounds(5, 6, 70, 80);
    // Setting a parent and bounds makes no window; the bounds are kept and applied when the handle
    // is first asked for.
    EXPECT_FALSE(parent->HandleAllocated());

    // The child's window is made inside its parent's, which comes first.
    HWND childHandle = child.Handle();
    ASSERT_TRUE(parent->HandleAllocated());
    QWidget* childWidget = static_cast<QtControlWindow*>(child.Window())->Widget();
    EXPECT_EQ(childWidget->parentWidget(), static_cast<QtControlWindow*>(parent->Window())->Widget());
    EXPECT_EQ(childWidget->geometry(), QRect(5, 6, 70, 80));

    PostMessageA(childHandle, FirstMessage, 1, 0);
    // The child's window goes with its parent's, and the queued message with it, but the child
    // object itself stays, merely without a parent.
    parent.reset();
    EXPECT_EQ(child.Parent(), nullptr);
    EXPECT_FALSE(child.HandleAllocated());
    Application->ProcessMessages();
    EXPECT_TRUE(log.empty());
    // A new window on demand, with a new handle.
    EXPECT_NE(child.Handle(), childHandle);
}

TEST_F(MessagesWidgetTest, RunHandlesMessagesUntilTerminated) {
    TWinControl mainForm(nullptr);
    RecordingControl control(nullptr, log);
    control.AfterRecord = [](TMessage& message) {
        // The hook runs after logging, so the message that ends the loop is counted too.
        if (message.WParam == 2) Application->Terminate();
    };
    Application->Run();  // no main form: returns at once
    Application->MainForm = &mainForm;
    PostMessageA(control.Handle(), FirstMessage, 1, 0);
    PostMessageA(control.Handle(), FirstMessage, 2, 0);
    Application->Run();
    // The form is local to this test, so the global pointer is cleared before the form is
    // destroyed.
    Application->MainForm = nullptr;
    EXPECT_TRUE(Application->Terminated);
    // The flag stays set after Run returns and would carry over into later tests.
    Application->Terminated = false;
    EXPECT_EQ(log.size(), 2u);
}
