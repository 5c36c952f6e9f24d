#pragma once
// XButton: the flat push button. It paints its face itself into a persistent image: a filled
// rectangle in the face colour with an optional one-pixel frame (IfDraw), a picture and a caption
// laid out by `style`. Hovered, the face takes MouseOnColor and a raised edge; held with the left
// button, MouseDownColor and a sunken edge; disabled, the picture turns grey and the caption is
// embossed. A left press and release while hovered emits Click() and clicked().
//
// Colours are OleColor values (&HBBGGRR or a system colour &H800000nn).
#include "OleColor.h"
#include "PropertyBag.h"

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QTimer>

class XButton : public QAbstractButton {
    Q_OBJECT
public:
    using OleColor = kopr::OleColor;

    explicit XButton(QWidget* parent = nullptr);

    QString caption() const { return caption_; }
    // Stores the caption and repaints the face.
    void setCaption(const QString& caption);
    bool IfDraw() const { return ifDraw_; }
    void setIfDraw(bool on);
    QColor BackColor() const { return kopr::ToQColor(backColor_); }
    OleColor BackColorValue() const { return backColor_; }
    void setBackColor(const QColor& color) { setBackColor(kopr::FromQColor(color)); }
    void setBackColor(OleColor color);
    QPixmap Picture() const { return picture_; }
    void setPicture(const QPixmap& picture);
    QString Tag() const { return tag_; }
    void setTag(const QString& tag);
    QString ToolTip() const { return toolTip(); }
    void setToolTipText(const QString& text);
    OleColor ForeColor() const { return foreColor_; }
    void setForeColor(OleColor color);
    OleColor MouseOnColor() const { return mouseOnColor_; }
    void setMouseOnColor(OleColor color);
    OleColor MouseDownColor() const { return mouseDownColor_; }
    void setMouseDownColor(OleColor color);
    OleColor Style3DColor1() const { return style3DColor1_; }
    void setStyle3DColor1(OleColor color);
    OleColor Style3DColor2() const { return style3DColor2_; }
    void setStyle3DColor2(OleColor color);
    OleColor StyleColor() const { return styleColor_; }
    void setStyleColor(OleColor color);
    OleColor StyleColor2() const { return styleColor2_; }
    void setStyleColor2(OleColor color);  // -1: the whole frame in StyleColor
    int style() const { return style_; }
    void setStyle(int layout);  // 0 picture left of the caption, 1 picture above it

    // Repaints the face from the current state.
    void SetButton();
    // The hover look: the face, then the raised edge.
    void DrawMouseOn();
    // The normal look: face colour := BackColor.
    void DrawMouseOut();
    // The hover poll: redraws the hover look, or ends the hover once the pointer has left the
    // rectangle noted when the hover began.
    void CheckHover();
    bool IsHovered() const { return hover_; }

    // The face as last painted.
    const QImage& Face() const { return face_; }
    // Where the caption was last printed on the face: its one line at the control's font
    // (pixels; empty when no caption was printed).
    QRect CaptionRect() const { return captionRect_; }

    void ReadProperties(const kopr::PropertyBag& bag);
    void WriteProperties(kopr::PropertyBag& bag) const;

    // Grey of a colour as the disabled picture shows it.
    static OleColor GrayPixel(OleColor color);

signals:
    void Click();
    void MouseOn();
    void MouseOut();
    void MouseDown(int& button, int& shift, double& x, double& y);
    void MouseUp(int& button, int& shift, double& x, double& y);
    void PropertyChanged(const QString& key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void mark(const char* key) { emit PropertyChanged(QString::fromLatin1(key)); }
    void ensureFace();
    void edges(OleColor leftTop, OleColor rightBottom);
    void paintPictureAt(int x, int y);
    void printCaptionAt(int x, int y);

    bool ifDraw_ = false;
    OleColor backColor_ = kopr::SysColor(kopr::kColorButtonFace);
    OleColor foreColor_ = kopr::SysColor(kopr::kColorButtonText);
    OleColor mouseOnColor_ = kopr::SysColor(kopr::kColorMenu);
    OleColor mouseDownColor_ = kopr::SysColor(kopr::kColorMenu);
    OleColor style3DColor1_ = 0xFCF2EB;
    OleColor style3DColor2_ = 0x808080;
    OleColor styleColor_ = 0;
    OleColor styleColor2_ = -1;
    int style_ = 0;
    QString caption_;
    QString tag_;
    QPixmap picture_;
    OleColor holderBack_ = kopr::SysColor(kopr::kColorButtonFace);  // shows through the picture

    OleColor faceColour_ = kopr::SysColor(kopr::kColorButtonFace);
    bool hover_ = false;
    int pressed_ = 0;
    int lastButton_ = 0;
    QPoint hoverLocal_;
    QPoint hoverScreen_;
    QTimer timer_;
    QImage face_;
    QRect captionRect_;
};
