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
// The window is asked to close (its close box, the window manager).
inline constexpr UINT WM_CLOSE = 0x0010;
// A key went down inside a form's window, before its focused control sees
// it: wParam the virtual-key code, lParam the shift state (where Windows
// has its key data). Result: the key that goes on, 0 when it was taken.
inline constexpr UINT WM_KEYDOWN = 0x0100;

// Mouse input: lParam holds x in its low and y in its high 16 bits (signed,
// client coordinates), wParam the MK_ flags of the keys and buttons held.
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
inline constexpr UINT WM_MOUSEFIRST = WM_MOUSEMOVE;
inline constexpr UINT WM_MOUSELAST = WM_MBUTTONDBLCLK;
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr WPARAM MK_MBUTTON = 0x0010;
// Windows reads Alt from the keyboard's state instead; the layer carries it
// with the message, in a bit Windows leaves to the extra buttons.
inline constexpr WPARAM MK_ALT = 0x0020;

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
