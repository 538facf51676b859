#pragma once

#include <cstdint>
#include <memory>

#include "platform/classlib/WinControl.h"

class ProgressBarWindow;

// A bar that fills as Position goes from Min to Max; a position outside
// the range is taken as the nearer end.
class TProgressBar : public TWinControl {
public:
    explicit TProgressBar(TComponent* owner);
    ~TProgressBar() override;

    int32_t Min() const { return min_; }
    int32_t Max() const { return max_; }
    int32_t Position() const { return position_; }
    // A maximum below the minimum is taken as the minimum.
    void SetRange(int32_t min, int32_t max);
    void SetPosition(int32_t position);

protected:
    std::unique_ptr<ControlWindow> CreateWindowObject(HWND handle) override;

private:
    ProgressBarWindow* Bar() const;

    int32_t min_ = 0;
    int32_t max_ = 100;
    int32_t position_ = 0;
};
