/*
 * Keeps a tool button's state apart from its window, which is a button or, for the divider style,
 * a window of another kind. Setters store the value and forward it through Button(), and
 * CreateWindowObject restores it in a new window. The glyph and flat look come from the parent
 * tool bar, which calls UpdateLook during its layout. A press arrives as CN_COMMAND and goes
 * through Click, which settles the down state.
 */
#include "platform/classlib/ToolButton.h"

#include "platform/classlib/BarWindows.h"
#include "platform/classlib/ImageList.h"
#include "platform/classlib/ToolBar.h"

TToolButton::TToolButton(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 23, 22);
    SetMessageHandler(CN_COMMAND, &TToolButton::CNCommand);
}

TToolButton::~TToolButton() { DestroyHandle(); }

void TToolButton::SetStyle(TToolButtonStyle style) {
    if (style == style_) return;
    style_ = style;
    // A divider is a window of another kind.
    if (HandleAllocated()) {
        DestroyHandle();
        // The replacement window is made at once only if the parent has its own; otherwise it
        // waits until a handle is needed.
        if (Parent() && Parent()->HandleAllocated()) Handle();
    }
    // The bar gives dividers their own width and other styles ButtonWidth, so a change of style
    // can shift the whole row.
    if (auto* bar = dynamic_cast<TToolBar*>(Parent())) bar->ArrangeButtons();
}

void TToolButton::SetDown(bool down) {
    if (style_ == tbsDivider) return;
    down_ = down;
    // Only pressing affects the group; releasing a button presses no other, so a group may have
    // none down.
    if (down_ && style_ == tbsCheck && Grouped) RaiseGroupOthers();
    if (ButtonWindow* button = Button()) button->SetDown(down_);
}

void TToolButton::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (ButtonWindow* button = Button()) button->SetEnabled(enabled_);
}

void TToolButton::SetImageIndex(int32_t index) {
    imageIndex_ = index;
    UpdateLook();
}

void TToolButton::SetHint(const std::string& hint) {
    hint_ = hint;
    if (ButtonWindow* button = Button()) button->SetHint(hint_);
}

void TToolButton::Click() {
    // A grouped check button stays down when clicked again, an ungrouped one toggles, and other
    // styles are released. This comes before the inherited Click, so whatever that runs finds the
    // new state.
    if (style_ == tbsCheck)
        SetDown(Grouped ? true : !down_);
    else if (ButtonWindow* button = Button())
        button->SetDown(false);
    TWinControl::Click();
}

void TToolButton::UpdateLook() {
    if (ButtonWindow* button = Button()) ShowLook(*button);
}

void TToolButton::ShowLook(ButtonWindow& button) const {
    auto* bar = dynamic_cast<TToolBar*>(Parent());
    TImageList* images = bar ? bar->Images() : nullptr;
    // Without a tool bar or image list the button gets an empty glyph name and a width of 16.
    button.SetGlyph(images ? images->Glyph(imageIndex_) : std::string(), images ? images->Width : 16);
    button.SetFlat(bar && bar->Flat());
}

std::unique_ptr<ControlWindow> TToolButton::CreateWindowObject(HWND handle) {
    if (style_ == tbsDivider) return NewDividerWindow(handle);
    std::unique_ptr<ButtonWindow> button = NewButtonWindow(handle);
    button->SetHint(hint_);
    button->SetCheckable(style_ == tbsCheck);
    button->SetDown(down_);
    button->SetEnabled(enabled_);
    ShowLook(*button);
    return button;
}

ButtonWindow* TToolButton::Button() const {
    // A divider's window is not a ButtonWindow, so the cast below must not be reached; callers
    // take null as nothing to update.
    if (style_ == tbsDivider) return nullptr;
    return static_cast<ButtonWindow*>(Window());
}

// A group is an unbroken run of grouped check buttons in the parent's child order. The walk goes
// outward from this button both ways and stops at the first child that does not belong: with
// members at 0, 1, 2 and 4 and a divider at 3, pressing 1 raises 0 and 2 but leaves 4.
void TToolButton::RaiseGroupOthers() {
    TWinControl* bar = Parent();
    if (!bar) return;
    int32_t self = -1;
    for (int32_t i = 0; i < bar->ControlCount(); ++i)
        if (bar->Controls(i) == this) self = i;
    auto inGroup = [&](int32_t i) {
        auto* other = dynamic_cast<TToolButton*>(bar->Controls(i));
        return other && other->style_ == tbsCheck && other->Grouped ? other : nullptr;
    };
    for (int32_t step : {-1, 1})
        for (int32_t i = self + step; i >= 0 && i < bar->ControlCount(); i += step) {
            TToolButton* other = inGroup(i);
            if (!other) break;
            other->down_ = false;
            if (ButtonWindow* button = other->Button()) button->SetDown(false);
        }
}

void TToolButton::CNCommand(TMessage&) {
    if (enabled_) {
        Click();
        return;
    }
    // The toolkit toggles a check button itself; the layer's state stands.
    if (ButtonWindow* button = Button()) button->SetDown(down_);
}
