#pragma once
// Mouse and hover helpers the owner-drawn controls share (internal to kopr_controls).
#include <QPoint>
#include <QSize>
#include <Qt>

namespace kopr::pointer {

// The button code of a mouse event: 1 left, 2 right, 4 middle, 0 otherwise.
inline int ButtonCode(Qt::MouseButton b)
{
    return b == Qt::LeftButton ? 1 : b == Qt::RightButton ? 2 : b == Qt::MiddleButton ? 4 : 0;
}

// The held buttons as a sum of the button codes.
inline int ButtonsCode(Qt::MouseButtons b)
{
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0)
           | (b & Qt::MiddleButton ? 4 : 0);
}

// The shift state: 1 Shift, 2 Ctrl, 4 Alt, summed.
inline int ShiftCode(Qt::KeyboardModifiers m)
{
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0)
           | (m & Qt::AltModifier ? 4 : 0);
}

// True while `pointer` (screen coordinates) lies in the control's rectangle as it was placed when
// the hover began: `entered` is where the pointer was on the screen then, `enteredLocal` the same
// point inside the control, `size` the control's size now. The edges count as inside.
inline bool InEnteredRect(const QPoint& pointer, const QPoint& entered, const QPoint& enteredLocal,
                          const QSize& size)
{
    const int left = entered.x() - enteredLocal.x();
    const int top = entered.y() - enteredLocal.y();
    const int right = size.width() + left;
    const int bottom = size.height() + top;
    return pointer.x() >= left && pointer.x() <= right && pointer.y() >= top
           && pointer.y() <= bottom;
}

}  // namespace kopr::pointer
