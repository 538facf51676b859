#pragma once

#include <functional>
#include <vector>

#include "platform/classlib/WinControl.h"
#include "platform/winapi/Messages.h"

// A windowed control that records every message it receives, in order:
// the receiving end of the report printer's notifications in tests.
class MessageRecorder : public TWinControl {
public:
    struct Received {
        UINT Msg;
        WPARAM WParam;
        LPARAM LParam;
        bool operator==(const Received&) const = default;
    };

    explicit MessageRecorder(TComponent* owner = nullptr) : TWinControl(owner) {}

    std::vector<Received> Messages;
    // Runs for each recorded message, after it is recorded.
    std::function<void(TMessage&)> OnMessage;
    // The WParam values of the messages with this number.
    std::vector<WPARAM> Values(UINT msg) const;

    void WndProc(TMessage& message) override;
};
