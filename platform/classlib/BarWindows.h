#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/classlib/ControlWindow.h"
#include "platform/winapi/Messages.h"

// What the tool bar, its buttons and the status bar ask of their toolkit
// windows beyond a control's window.

// A button was pressed and released over itself (or its accelerator used):
// sent to the button's own handle.
inline constexpr UINT CN_COMMAND = 0xBD11;

enum class TextAlignment : uint8_t { Left, Right, Center };

class ButtonWindow : public ControlWindow {
public:
    // Shown with the & accelerator's letter marked; empty: none.
    virtual void SetText(const std::string& text) = 0;
    // The tool-tip.
    virtual void SetHint(const std::string& hint) = 0;
    // A glyph of the program's resources by name; empty: none.
    virtual void SetGlyph(const std::string& resource, int32_t size) = 0;
    // A check button shows whether it is down; the layer decides.
    virtual void SetCheckable(bool checkable) = 0;
    virtual void SetDown(bool down) = 0;
    virtual void SetEnabled(bool enabled) = 0;
    // Flat: the button's frame shows only under the mouse.
    virtual void SetFlat(bool flat) = 0;
};

// A button that reports its clicks to the handle as CN_COMMAND.
std::unique_ptr<ButtonWindow> NewButtonWindow(HWND handle);
// The divider between groups of a tool bar's buttons.
std::unique_ptr<ControlWindow> NewDividerWindow(HWND handle);

class ToolBarWindow : public ControlWindow {
public:
    // Where the buttons' area lies inside the bar, from each edge.
    virtual void SetClientMargins(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
};

std::unique_ptr<ToolBarWindow> NewToolBarWindow(HWND handle);

struct StatusPanelView {
    std::string Text;
    TextAlignment Alignment = TextAlignment::Left;
    int32_t Left = 0;
    int32_t Width = 0;
};

class StatusBarWindow : public ControlWindow {
public:
    virtual void SetPanels(const std::vector<StatusPanelView>& panels) = 0;
};

std::unique_ptr<StatusBarWindow> NewStatusBarWindow(HWND handle);

// Whether the program's resources hold a glyph of that name.
bool GlyphResourceExists(const std::string& resource);
