#pragma once

// Every conversion between the layer's types and Qt's lives here, so that
// each rule (colour byte order, the exclusive right and bottom edges, the
// text encoding, font heights) is written once.

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPoint>
#include <QRect>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/classlib/Canvas.h"
#include "platform/classlib/Control.h"
#include "platform/classlib/Graphics.h"
#include "platform/winapi/Messages.h"

// The layer's texts are 8-bit strings holding UTF-8.
inline QString ToQString(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string FromQString(const QString& text) { return text.toUtf8().toStdString(); }

// TColor is 0x00BBGGRR; the top byte is no alpha.
inline QColor ToQColor(TColor color) {
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

inline TColor FromQColor(const QColor& color) {
    return static_cast<TColor>(color.red()) | static_cast<TColor>(color.green()) << 8 |
           static_cast<TColor>(color.blue()) << 16;
}

inline TColor FromQRgb(QRgb rgb) {
    return static_cast<TColor>(qRed(rgb)) | static_cast<TColor>(qGreen(rgb)) << 8 |
           static_cast<TColor>(qBlue(rgb)) << 16;
}

inline QPoint ToQPoint(TPoint point) { return QPoint(point.x, point.y); }

inline TPoint FromQPoint(const QPoint& point) { return TPoint{point.x(), point.y()}; }

// A TRect's right and bottom edges lie outside it; QRect's lie inside.
// An inverted TRect gives an empty QRect rather than a mirrored one.
inline QRect ToQRect(const TRect& rect) {
    return QRect(QPoint(rect.Left, rect.Top), QPoint(rect.Right - 1, rect.Bottom - 1));
}

inline TRect FromQRect(const QRect& rect) {
    return TRect{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

// The area a TRect covers, as a float rectangle for painting and clipping:
// pixel x covers [x, x + 1).
inline QRectF ToQRectF(const TRect& rect) {
    return QRectF(QPointF(rect.Left, rect.Top), QPointF(rect.Right, rect.Bottom));
}

// A font as the canvas names it. Height follows the Windows rule: negative
// is the character height in device pixels, positive the whole cell height
// (character plus internal leading); 0 means Size in points, which Qt turns
// into pixels at the paint device's own resolution.
inline QFont ToQFont(const TFont& font) {
    QFont qfont(ToQString(font.Name));
    qfont.setStyleStrategy(QFont::NoAntialias);
    qfont.setBold((font.Style & fsBold) != 0);
    qfont.setItalic((font.Style & fsItalic) != 0);
    qfont.setUnderline((font.Style & fsUnderline) != 0);
    qfont.setStrikeOut((font.Style & fsStrikeOut) != 0);
    qfont.setKerning(false);
    if (font.Height < 0) {
        // An image's font record can hold any height, the most negative too.
        qfont.setPixelSize(font.Height == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max()
                                                                               : -font.Height);
    } else if (font.Height > 0) {
        // Scale the em so that ascent plus descent fills the asked cell; a
        // tall cell squared is far beyond 32 bits.
        qfont.setPixelSize(font.Height);
        QFontMetricsF metrics(qfont);
        const qreal cell = metrics.ascent() + metrics.descent();
        if (cell > 0) {
            const double em = std::round(static_cast<double>(font.Height) * font.Height / cell);
            qfont.setPixelSize(static_cast<int>(std::clamp(em, 1.0, double{std::numeric_limits<int32_t>::max()})));
        }
    } else {
        qfont.setPointSize(font.Size > 0 ? font.Size : 1);
    }
    return qfont;
}

// A mouse event as the window message Windows sends for it, in the
// coordinates of the widget that received it; none (Msg 0) for events that
// have no message.
inline TMessage ToMouseMessage(const QMouseEvent& event) {
    TMessage message;
    const bool doubled = event.type() == QEvent::MouseButtonDblClick;
    UINT left = 0, right = 0, middle = 0;
    switch (event.type()) {
        case QEvent::MouseMove: message.Msg = WM_MOUSEMOVE; break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            left = doubled ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
            right = doubled ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN;
            middle = doubled ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN;
            break;
        case QEvent::MouseButtonRelease:
            left = WM_LBUTTONUP;
            right = WM_RBUTTONUP;
            middle = WM_MBUTTONUP;
            break;
        default: return message;
    }
    if (message.Msg == 0) {
        if (event.button() == Qt::LeftButton) message.Msg = left;
        else if (event.button() == Qt::RightButton) message.Msg = right;
        else if (event.button() == Qt::MiddleButton) message.Msg = middle;
        else return message;
    }
    WPARAM keys = 0;
    if (event.buttons() & Qt::LeftButton) keys |= MK_LBUTTON;
    if (event.buttons() & Qt::RightButton) keys |= MK_RBUTTON;
    if (event.buttons() & Qt::MiddleButton) keys |= MK_MBUTTON;
    if (event.modifiers() & Qt::ShiftModifier) keys |= MK_SHIFT;
    if (event.modifiers() & Qt::ControlModifier) keys |= MK_CONTROL;
    if (event.modifiers() & Qt::AltModifier) keys |= MK_ALT;
    message.WParam = keys;
    const QPoint at = event.position().toPoint();
    message.LParam = static_cast<LPARAM>(static_cast<uint32_t>(static_cast<uint16_t>(at.x())) |
                                         static_cast<uint32_t>(static_cast<uint16_t>(at.y())) << 16);
    return message;
}

// Keys: Qt's key codes to Windows virtual-key codes, 0 for a key Windows
// has no code for; the modifiers held to the class library's shift state.
inline uint16_t ToVirtualKey(int key) {
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return static_cast<uint16_t>(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<uint16_t>(0x70 + (key - Qt::Key_F1));
    switch (key) {
        case Qt::Key_Backspace: return 0x08;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return 0x09;
        case Qt::Key_Return:
        case Qt::Key_Enter: return 0x0D;
        case Qt::Key_Shift: return 0x10;
        case Qt::Key_Control: return 0x11;
        case Qt::Key_Alt: return 0x12;
        case Qt::Key_Pause: return 0x13;
        case Qt::Key_CapsLock: return 0x14;
        case Qt::Key_Escape: return 0x1B;
        case Qt::Key_Henkan: return 0x1C;
        case Qt::Key_Muhenkan: return 0x1D;
        case Qt::Key_Mode_switch: return 0x1F;
        case Qt::Key_Space: return 0x20;
        case Qt::Key_PageUp: return 0x21;
        case Qt::Key_PageDown: return 0x22;
        case Qt::Key_End: return 0x23;
        case Qt::Key_Home: return 0x24;
        case Qt::Key_Left: return 0x25;
        case Qt::Key_Up: return 0x26;
        case Qt::Key_Right: return 0x27;
        case Qt::Key_Down: return 0x28;
        case Qt::Key_Print: return 0x2C;
        case Qt::Key_Insert: return 0x2D;
        case Qt::Key_Delete: return 0x2E;
        case Qt::Key_Menu: return 0x5D;
        case Qt::Key_NumLock: return 0x90;
        case Qt::Key_ScrollLock: return 0x91;
        default: return 0;
    }
}

inline TShiftState ToKeyShiftState(Qt::KeyboardModifiers modifiers) {
    TShiftState shift = 0;
    if (modifiers & Qt::ShiftModifier) shift |= ssShift;
    if (modifiers & Qt::AltModifier) shift |= ssAlt;
    if (modifiers & Qt::ControlModifier) shift |= ssCtrl;
    return shift;
}
