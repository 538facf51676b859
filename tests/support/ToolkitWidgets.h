#pragma once

// For widget tests only: the toolkit widget behind a layer control, to
// drive it as a user would and to read what it shows.
#include <QWidget>

#include "platform/backend/QtWinControl.h"
#include "platform/classlib/WinControl.h"

inline QWidget* WidgetOf(TWinControl& control) {
    control.Handle();
    auto* window = dynamic_cast<QtControlWindow*>(control.Window());
    return window ? window->Widget() : nullptr;
}
