#pragma once

#include <cstdint>
#include <memory>

#include "platform/classlib/WinControl.h"

class TImageList;

// A bar of buttons that places its children itself, left to right in the
// order they were placed: tool buttons ButtonWidth wide (dividers keep
// their own width), other controls at their own width, all ButtonHeight
// high at the top of the buttons' area. That area lies inside a raised
// edge along the top and BorderWidth on every side; with AutoSize the bar
// is as high as one row of buttons needs.
class TToolBar : public TWinControl {
public:
    static constexpr int32_t EdgeHeight = 2;
    // Space above and below the row of buttons.
    static constexpr int32_t RowMargin = 2;

    explicit TToolBar(TComponent* owner);
    ~TToolBar() override;

    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);
    int32_t BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int32_t width);
    bool Flat() const { return flat_; }
    void SetFlat(bool flat);
    // Not owned.
    TImageList* Images() const { return images_; }
    void SetImages(TImageList* images);
    // The buttons show glyphs only (the captions are never shown).
    bool ShowCaptions = false;
    int32_t ButtonWidth = 23;
    int32_t ButtonHeight = 22;

    void ArrangeButtons();

protected:
    std::unique_ptr<ControlWindow> CreateWindowObject(HWND handle) override;
    void ControlBoundsChanged(TControl* control) override;

private:
    void ApplyMargins();

    bool autoSize_ = false;
    int32_t borderWidth_ = 0;
    bool flat_ = false;
    TImageList* images_ = nullptr;
    bool arranging_ = false;
};
