#pragma once

#include <cstdint>
#include <memory>

#include "platform/classlib/ControlWindow.h"

// What a progress bar asks of its toolkit window beyond a control's window.
class ProgressBarWindow : public ControlWindow {
public:
    virtual void SetRange(int32_t min, int32_t max) = 0;
    virtual void SetPosition(int32_t position) = 0;
};

std::unique_ptr<ProgressBarWindow> NewProgressBarWindow(HWND handle);
