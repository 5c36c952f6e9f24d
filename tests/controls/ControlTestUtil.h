/*
 * Builds mouse events and reads pixel colours for the face checks. At and Hex turn a pixel into
 * its BBGGRR value and an "&H" string, so a failed comparison prints a readable colour. SendMouse
 * sends a QMouseEvent with local and global positions synchronously, so the widget's state can be
 * checked right after the call.
 */
#pragma once
// Small helpers shared by the owner-drawn control tests.
#include "OleColor.h"

#include <QApplication>
#include <QMouseEvent>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace ctl {

// Pixel of an image as &HBBGGRR.
inline kopr::OleColor At(const QImage& image, int x, int y)
{
    return kopr::FromQRgb(image.pixel(x, y));
}

// The top byte is masked off and the value padded to six upper-case digits, so 0xFF0000 prints as
// &HFF0000 and 0 as &H000000.
inline QString Hex(kopr::OleColor c) { return QStringLiteral("&H%1").arg(c & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper(); }

inline void SendMouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint pos,
                      Qt::MouseButtons held = Qt::NoButton)
{
    // A press or double-click must list its own button among the held ones, as real presses do; a
    // release keeps only the buttons passed in.
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
        held |= button;
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

inline void Move(QWidget* w, QPoint pos, Qt::MouseButtons held = Qt::NoButton)
{
    SendMouse(w, QEvent::MouseMove, Qt::NoButton, pos, held);
}

inline void Click(QWidget* w, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
{
    SendMouse(w, QEvent::MouseButtonPress, button, pos);
    SendMouse(w, QEvent::MouseButtonRelease, button, pos);
}

}  // namespace ctl
