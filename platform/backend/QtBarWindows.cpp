/*
 * Builds the toolkit widgets behind buttons, dividers, tool bars and status bars. The button and
 * bar classes join QtControlWindow, which handles the widget as a control, with a class library
 * interface whose setters they turn into widget calls. Clicks travel the other way, as a message
 * delivered to the button's handle. The two bars keep the margins or panels last set, so that
 * Resized can lay out their content again without the caller.
 */
#include <QFile>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <memory>
#include <vector>

#include "platform/backend/EventFunnel.h"
#include "platform/backend/QtConvert.h"
#include "platform/backend/QtWinControl.h"
#include "platform/classlib/BarWindows.h"

namespace {

// The prefix leads into the resources Qt builds into the program, so "open" becomes ":/open".
QString ResourcePath(const std::string& resource) { return QStringLiteral(":/") + ToQString(resource); }

// Every kind of bar window is a control window with more to set; the
// control window's operations are its base's.
#define PV_CONTROL_WINDOW_OPERATIONS                                                                   \
    void SetParentWindow(ControlWindow* parent) override { QtControlWindow::SetParentWindow(parent); } \
    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override {                \
        QtControlWindow::SetBounds(left, top, width, height);                                          \
    }                                                                                                  \
    void SetVisible(bool visible) override { QtControlWindow::SetVisible(visible); }

class QtButtonWindow : public QtControlWindow, public ButtonWindow {
public:
    QtButtonWindow(HWND handle, QToolButton* button) : QtControlWindow(handle, button), button_(button) {
        // A click leaves the keyboard focus where it was.
        button_->setFocusPolicy(Qt::NoFocus);
        button_->setToolButtonStyle(Qt::ToolButtonIconOnly);
        // Only the handle is captured: DeliverMessage looks up its control at each click, so a
        // click after the control is gone does nothing. With this as context, the connection ends
        // with the window.
        QObject::connect(button_, &QToolButton::clicked, this, [handle] {
            TMessage message{CN_COMMAND, 0, 0, 0};
            DeliverMessage(handle, message);
        });
    }
    PV_CONTROL_WINDOW_OPERATIONS

    void SetText(const std::string& text) override {
        button_->setText(ToQString(text));
        // Text and glyph exclude each other on screen. The icon stays set while text hides it, and
        // shows again once the text is empty.
        button_->setToolButtonStyle(text.empty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextOnly);
    }
    void SetHint(const std::string& hint) override { button_->setToolTip(ToQString(hint)); }
    void SetGlyph(const std::string& resource, int32_t size) override {
        button_->setIcon(resource.empty() ? QIcon() : QIcon(ResourcePath(resource)));
        button_->setIconSize(QSize(size, size));
    }
    void SetCheckable(bool checkable) override { button_->setCheckable(checkable); }
    void SetDown(bool down) override {
        // The state is dropped while the button is not checkable, so SetCheckable has to come
        // first. Setting it here emits no clicked signal, so no CN_COMMAND comes back.
        if (button_->isCheckable()) button_->setChecked(down);
    }
    void SetEnabled(bool enabled) override { button_->setEnabled(enabled); }
    void SetFlat(bool flat) override { button_->setAutoRaise(flat); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A button's clicks come from the toolkit's own button logic (which
        // knows the accelerator and the disabled state), not from the mouse.
        switch (event->type()) {
            case QEvent::MouseMove:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
                // False lets the event go on to the button while skipping the base class's
                // handling of it.
                return false;
            default:
                return QtControlWindow::eventFilter(watched, event);
        }
    }

private:
    QToolButton* button_;
};

class QtToolBarWindow : public QtControlWindow, public ToolBarWindow {
public:
    QtToolBarWindow(HWND handle, QToolBar* bar) : QtControlWindow(handle, bar), client_(new QWidget(bar)) {
        bar->setMovable(false);
        bar->setFloatable(false);
        // A child added to a bar already on screen stays hidden until shown.
        client_->show();
    }
    PV_CONTROL_WINDOW_OPERATIONS

    QWidget* ClientWidget() const override { return client_; }
    void SetClientMargins(int32_t left, int32_t top, int32_t right, int32_t bottom) override {
        // Kept because each resize computes the client's place from them again.
        margins_ = QMargins(left, top, right, bottom);
        PlaceClient();
    }

protected:
    void Resized() override { PlaceClient(); }

private:
    // A bar of 200 by 30 with margins 2, 3, 4, 5 puts the client at 2, 3 with a size of 194 by 22.
    void PlaceClient() { client_->setGeometry(Widget()->rect().marginsRemoved(margins_)); }

    // Owned by the bar, its parent.
    QWidget* client_;
    QMargins margins_;
};

class QtStatusBarWindow : public QtControlWindow, public StatusBarWindow {
public:
    QtStatusBarWindow(HWND handle, QStatusBar* bar) : QtControlWindow(handle, bar) { bar->setSizeGripEnabled(false); }
    PV_CONTROL_WINDOW_OPERATIONS

    void SetPanels(const std::vector<StatusPanelView>& panels) override {
        // A copy, since Resized places the panels again long after the caller's list may be gone.
        panels_ = panels;
        PlacePanels();
    }

protected:
    void Resized() override { PlacePanels(); }

private:
    // Each panel a label of its width over the bar's whole height.
    void PlacePanels() {
        const std::vector<StatusPanelView>& panels = panels_;
        // Labels are reused, and only the difference in number is made or deleted. Going from
        // three panels to one deletes the last two; deleting a label also takes it off the bar.
        while (labels_.size() > panels.size()) {
            delete labels_.back();
            labels_.pop_back();
        }
        while (labels_.size() < panels.size()) {
            auto* label = new QLabel(Widget());
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            // The count is read before the label is added, so names start at panel0.
            label->setObjectName(QStringLiteral("panel%1").arg(labels_.size()));
            label->show();
            labels_.push_back(label);
        }
        // From here on there is one label for each panel, at the same index.
        for (size_t i = 0; i < panels.size(); ++i) {
            const StatusPanelView& panel = panels[i];
            QLabel* label = labels_[i];
            label->setText(ToQString(panel.Text));
            Qt::Alignment horizontal = panel.Alignment == TextAlignment::Right    ? Qt::AlignRight
                                       : panel.Alignment == TextAlignment::Center ? Qt::AlignHCenter
                                                                                  : Qt::AlignLeft;
            label->setAlignment(horizontal | Qt::AlignVCenter);
            // Placed by hand, outside the status bar's own layout, so nothing but this call moves
            // a label. The bar's height is read here, which is why a resize has to come back.
            label->setGeometry(panel.Left, 0, panel.Width, Widget()->height());
        }
    }

    std::vector<StatusPanelView> panels_;
    // The bar owns the labels as their parent; these pointers only find them again, in panel
    // order.
    std::vector<QLabel*> labels_;
};

template <class Window, class Widget>
std::unique_ptr<Window> Make(HWND handle) {
    // Held here until the window exists, so that an exception while making the window still frees
    // the widget.
    auto widget = std::make_unique<Widget>();
    auto window = std::make_unique<Window>(handle, widget.get());
    widget.release();
    return window;
}

}  // namespace

std::unique_ptr<ButtonWindow> NewButtonWindow(HWND handle) { return Make<QtButtonWindow, QToolButton>(handle); }

// A divider has nothing to set beyond the common operations, so the plain control window serves,
// with a sunken vertical line as its widget.
std::unique_ptr<ControlWindow> NewDividerWindow(HWND handle) {
    auto line = std::make_unique<QFrame>();
    line->setFrameStyle(QFrame::VLine | QFrame::Sunken);
    auto window = std::make_unique<QtControlWindow>(handle, line.get());
    line.release();
    return window;
}

std::unique_ptr<ToolBarWindow> NewToolBarWindow(HWND handle) { return Make<QtToolBarWindow, QToolBar>(handle); }

std::unique_ptr<StatusBarWindow> NewStatusBarWindow(HWND handle) { return Make<QtStatusBarWindow, QStatusBar>(handle); }

// Asks for the same path SetGlyph loads from, but not whether the file there holds a readable
// picture.
bool GlyphResourceExists(const std::string& resource) { return QFile::exists(ResourcePath(resource)); }
