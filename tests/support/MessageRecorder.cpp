/*
 * Keeps a copy of each message numbered WM_USER or above, and passes messages on to the base class
 * whether recorded or not.
 */
#include "tests/support/MessageRecorder.h"

std::vector<WPARAM> MessageRecorder::Values(UINT msg) const {
    std::vector<WPARAM> values;
    for (const Received& m : Messages)
        if (m.Msg == msg) values.push_back(m.WParam);
    return values;
}

void MessageRecorder::WndProc(TMessage& message) {
    if (message.Msg >= WM_USER) {
        Messages.push_back({message.Msg, message.WParam, message.LParam});
        if (OnMessage) OnMessage(message);
    }
    TWinControl::WndProc(message);
}
