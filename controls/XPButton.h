#pragma once
// XPButton: the owner-drawn button of the forms. It acts as a command button, a check box or an
// option button (Mode 0, 1, 2), draws itself in eight face styles (ButtonStyle 0-7) and seven window
// shapes (ButtonShape 0-6) into a back buffer, and shows separate hover colours while the pointer is
// over it. Clicking an enabled command button emits Click() and clicked(); the caption keeps the
// text exactly as set ("&" marks the access key: the character after the last "&"; "||" breaks
// the line).
//
// Option buttons that share one container form a group: selecting one clears the others.
// Colours are OleColor values (&HBBGGRR or a system colour &H800000nn).
#include "OleColor.h"
#include "PropertyBag.h"

#include <QAbstractButton>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QTimer>

class XPButton : public QAbstractButton {
    Q_OBJECT
public:
    using OleColor = kopr::OleColor;

    // A new instance: the defaults of a button just placed on a form.
    explicit XPButton(QWidget* parent = nullptr);
    ~XPButton() override;

    // --- Caption ----------------------------------------------------------------------------
    QString Caption() const { return caption_; }
    QString caption() const { return caption_; }
    void setCaption(const QString& caption);
    // The access key taken from the caption (empty: none).
    QString AccessKey() const { return accessKey_; }

    // --- Properties (setters ignore values outside their range) ---------------------------------
    int ButtonStyle() const { return buttonStyle_; }
    void setButtonStyle(int style);  // 0-7
    int Mode() const { return mode_; }
    void setMode(int mode);  // 0 command, 1 check box, 2 option button
    bool value() const { return value_; }
    void setValue(bool on);
    int CaptionAlign() const { return captionAlign_; }
    void setCaptionAlign(int align);  // 0 left, 1 right, 2 centre
    int CaptionStyle() const { return captionStyle_; }
    void setCaptionStyle(int style);  // 0 flat, 1 embossed, 2 engraved
    int ButtonShape() const { return buttonShape_; }
    void setButtonShape(int shape);  // 0-6
    QPixmap Picture() const { return picture_; }
    void setPicture(const QPixmap& picture);
    int PictureAlign() const { return pictureAlign_; }
    void setPictureAlign(int align);  // 0-5
    // Enabled: QWidget::setEnabled; the face follows (and the key "Enabled" is marked).
    bool Enabled() const { return isEnabled(); }
    bool ShowFocusRect() const { return showFocusRect_; }
    void setShowFocusRect(bool on);
    int PictureSize();  // 0-4 for 16, 24, 32, 40 (whole button), 48 (fitted) pixels
    void setPictureSize(int size);
    int ImgSize() const { return imgSize_; }
    int MousePointer() const { return mousePointer_; }
    void setMousePointer(int pointer);  // 99 = custom (MouseIcon)
    QPixmap MouseIcon() const { return mouseIcon_; }
    void setMouseIcon(const QPixmap& icon);
    // Font: QWidget::setFont; layout and face follow (and the key "Font" is marked).
    QFont Font() const { return font(); }
    int FontStyle() const;
    void setFontStyle(int flags);  // 2 bold, 4 italic, 8 underline
    OleColor ForeColor() const { return foreColor_; }
    void setForeColor(OleColor color);
    OleColor BackColor() const { return backColor_; }
    void setBackColor(OleColor color);
    OleColor GradientColor() const { return gradientColor_; }
    void setGradientColor(OleColor color);
    int GradientMode() const { return gradientMode_; }
    void setGradientMode(int mode);  // 0 none, 1-4 directions
    bool ResetDefaultColors() const { return false; }
    void setResetDefaultColors(bool on);  // only acts in a designer: no effect here
    int HoverColorLocks() const { return hoverColorLocks_; }
    void setHoverColorLocks(int locks);
    OleColor HoverForeColor() const { return hoverForeColor_; }
    void setHoverForeColor(OleColor color);
    OleColor HoverBackColor() const { return hoverBackColor_; }
    void setHoverBackColor(OleColor color);

    void Refresh();
    void DelayDrawing(bool delay);
    QSize sizeHint() const override { return QSize(80, 24); }

    // The container shows this button as its default button (only drawn with ShowFocusRect).
    void setDisplayAsDefault(bool on);
    // Makes the button the form's default (Enter) or cancel (Escape) button: the key reaches
    // AccessKeyPress from anywhere in the window; a default button shows the default look.
    void setDefaultButton(bool on);
    void setCancelButton(bool on);
    // The host delivers the access key, or Enter (13) / Escape (27) of a default or cancel button.
    // A disabled or hidden button ignores it. Alt + the access key arrives here by itself.
    void AccessKeyPress(int keyAscii);

    // --- Saved settings -------------------------------------------------------------------------
    // Loads the 22 saved settings (keys without regard to case; missing keys take their defaults).
    void ReadProperties(const kopr::PropertyBag& bag);
    void WriteProperties(kopr::PropertyBag& bag) const;

    // --- Inspection (drawing engine state) ------------------------------------------------------
    // The back buffer as last painted.
    const QImage& BackBuffer() const { return buffer_; }
    // The window region (the control's shape) as last built.
    QRegion WindowRegion() const { return windowRegion_; }
    QRect CaptionRect() const { return captionRect_; }
    // The caption's text as it is drawn in CaptionRect (the same font, flags and line breaking
    // as the painting): its lines' extent, which may reach beyond CaptionRect.
    QRect CaptionTextRect() const;
    QRect PictureRect() const { return pictureRect_; }
    int FaceLeft() const { return faceLeft_; }
    int FaceRight() const { return faceRight_; }
    OleColor FaceColor() const { return faceColor_; }
    OleColor PressedFaceColor() const { return pressedFaceColor_; }
    OleColor HoverFaceColor() const { return hoverFaceColor_; }
    OleColor CheckedFaceColor() const { return checkedFaceColor_; }
    bool IsHovered() const { return hoverTimerOn_; }
    bool IsDrawPressed() const { return drawPressed_; }
    bool IsDrawingDelayed() const { return drawingDelayed_; }
    // Width available to caption and picture, and its left inset.
    void LayoutMetrics(int& availableWidth, int& leftInset) const;
    // The option buttons registered in a container, in joining order.
    static QList<XPButton*> OptionGroup(const QWidget* container);
    // Number of bands and band thickness of a gradient across `extent` pixels on a screen of
    // `screenExtent` pixels in the same direction.
    static void GradientBands(int extent, int screenExtent, int& bands, int& thickness);
    // Colours from `from` to `to` in `count` steps (the first is `from`).
    static QList<OleColor> GradientTable(int count, OleColor from, OleColor to);
    // Screen size used by the gradient band rule (default: the primary screen's size).
    static void setScreenSizeForGradients(const QSize& size);
    // The hover poll: ends the hover when the pointer is no longer over this control.
    void CheckMouseLeave();

signals:
    void MouseDown(int button, int shift, double x, double y);
    void MouseUp(int& button, int shift, double x, double y);
    void MouseMove(int button, int shift, double x, double y);
    void KeyDown(int& keyCode, int shift);
    void KeyPress(int& keyAscii);
    void KeyUp(int& keyCode, int shift);
    void MouseOnButton(bool onButton);
    void Click();
    void DoubleClick(int button);
    // A saved setting changed (its key).
    void PropertyChanged(const QString& key);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    enum StateBit { DefaultLook = 1, ButtonDown = 2, MouseOver = 4 };

    void mark(const char* key) { emit PropertyChanged(QString::fromLatin1(key)); }
    void updateAccessKey(const QString& caption);
    void doClick();
    bool optionToggle(int action);
    void joinGroup();
    void leaveGroup();
    void startHover(int button, const QPointF& pos);
    void endHover();
    bool pointerOverMe(const QPoint& globalPos) const;
    void pressLeft();
    OleColor containerBackColor() const;
    void resizeStep();
    void applyCursor();

    // Drawing engine.
    void redrawButton();
    void renderToBuffer();
    void prepareBuffer();
    void buildRegion();
    void calcLayout(int& availableWidth, bool full, int& leftInset);
    void refreshDerivedColors();
    void refreshPictureMetrics();
    QFont drawingFont() const;
    QString displayCaption() const;

    // Painting primitives.
    void drawBand(int left, int top, int right, int bottom, OleColor fill, OleColor pen = -1);
    void fillBackground(OleColor faceColour, int& lookIndex, OleColor& gradientColour,
                        OleColor& hoverColour);
    void drawGradient(OleColor from, OleColor to);
    void drawEdges(QPoint* points, OleColor* colours, int outerPenStyle);
    void drawOutline(OleColor colour, bool solid, bool aroundCaption, QPoint* points);
    void drawCaption(OleColor faceColour, OleColor textColour, bool shifted, bool flatDisabled);
    void drawImage(QRect rect, int availableWidth, int leftInset);
    void drawText(const QRect& box, OleColor colour);
    void setPixel(int x, int y, OleColor colour);
    void plot(int x, int y, QRgb rgb);
    void line(QPoint from, QPoint to, OleColor colour);
    void ellipse(const QRect& box, OleColor colour, int width);
    void focusRect(const QRect& box);
    void drawStyle0(QPoint* points, OleColor* colours, int& lookIndex);
    void drawStyle1(QPoint* points, OleColor* colours, int& lookIndex);
    void drawStyle2(QPoint* points, OleColor* colours, int& lookIndex);
    void drawStyle3(QPoint* points, OleColor* colours, int& lookIndex);
    void drawStyle4(QPoint* points, OleColor* colours, int& lookIndex);
    void drawStyle5(QPoint* points, OleColor* colours, int& lookIndex);
    void drawStyle6(QPoint* points, OleColor* colours, int& lookIndex);
    void drawStyle7(QPoint* points, OleColor* colours, int& lookIndex);
    void commonSequence(QPoint* points, OleColor* colours, int& lookIndex, int style);

    bool isPressed() const { return (buttonState_ & ButtonDown) && (buttonState_ & MouseOver); }
    bool pointerOver() const { return buttonState_ & MouseOver; }
    bool hasDefaultLook() const { return buttonState_ & DefaultLook; }
    bool hasPicture() const { return pictureWidth_ + pictureHeight_ > 0; }

    // Properties.
    int buttonStyle_ = 0;
    int mode_ = 0;
    bool value_ = false;
    QString caption_;
    QString accessKey_;
    int captionAlign_ = 2;
    int captionStyle_ = 0;
    int buttonShape_ = 0;
    QPixmap picture_;
    int pictureAlign_ = 0;
    int imgSize_ = 0;
    bool showFocusRect_ = true;
    OleColor foreColor_ = kopr::SysColor(kopr::kColorButtonText);
    OleColor backColor_ = kopr::SysColor(kopr::kColorButtonFace);
    OleColor gradientColor_ = 0;
    int gradientMode_ = 0;
    int hoverColorLocks_ = 0;
    OleColor hoverForeColor_ = kopr::SysColor(kopr::kColorButtonText);
    OleColor hoverBackColor_ = kopr::SysColor(kopr::kColorButtonFace);
    int mousePointer_ = 0;
    QPixmap mouseIcon_;

    // Interaction state.
    int buttonState_ = 0;
    bool drawPressed_ = false;
    int lastButton_ = 0;
    bool hoverTimerOn_ = false;
    bool displayAsDefault_ = false;
    QPointer<QWidget> hostWindow_;
    QTimer hoverTimer_;
    int shortcutId_ = 0;
    QList<int> defaultKeyIds_;
    QList<int> cancelKeyIds_;
    bool afterDoubleClick_ = false;
    bool loading_ = false;

    // Drawing engine state.
    bool drawingDelayed_ = false;
    QImage buffer_;
    QRegion windowRegion_;
    bool hasClipRegion_ = false;
    QRegion clipRegion_;      // inner ellipse of the elliptic shapes
    bool clipSelected_ = false;
    OleColor penColour_ = 0;  // the pen left selected in the buffer
    int penWidth_ = 1;
    int faceLeft_ = 0;
    int faceRight_ = 0;
    QRect captionRect_;
    bool captionWraps_ = true;  // the caption needs word wrap to fit its box
    QRect pictureRect_;
    int pictureWidth_ = 0;
    int pictureHeight_ = 0;
    int pictureKind_ = 0;  // 0 bitmap (top-left colour transparent), 1 icon (own transparency)
    OleColor faceColor_ = 0;
    OleColor pressedFaceColor_ = 0;
    OleColor hoverFaceColor_ = 0;
    OleColor checkedFaceColor_ = 0;
};
