#pragma once

#include "platform/winapi/WinTypes.h"

// A window message as its receiver sees it; a handler answers in Result.
struct TMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

// The toolkit's window changed its size: low 16 bits of lParam the width,
// high 16 bits the height.
inline constexpr UINT WM_SIZE = 0x0005;

// What stands behind a window handle: the control that handles its
// messages. The handle table never owns it.
class MessageReceiver {
public:
    virtual void ReceiveMessage(TMessage& message) = 0;

protected:
    ~MessageReceiver() = default;
};

// Gives the receiver a new handle. Handles are never handed out twice, so a
// message meant for a window that is gone never reaches a later one.
HWND AllocateWindowHandle(MessageReceiver* receiver);
// Forgets the handle; messages to it are dropped from now on, also those
// already queued.
void ReleaseWindowHandle(HWND handle);
// The receiver behind a live handle, or none.
MessageReceiver* FindMessageReceiver(HWND handle);
BOOL IsWindow(HWND handle);

// Queues the message for the handle; it is handled when the message loop
// next runs, never inside this call. 0 for a handle that is not live.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Has the handle's control handle the message before it returns and gives
// its result; 0 for a handle that is not live (also when it goes while the
// message is on its way).
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
