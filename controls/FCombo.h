#pragma once
// FCombo: the flat combo box. It draws its own face (a one-pixel frame, the field and an arrow box
// with a small drop-down glyph) over the list and choice of the combo box beneath. In list-only
// mode (EnabledText false, the default) the chosen entry shows as a label and a left click anywhere
// on the face drops the list; in editable mode a field takes typing, a click left of the arrow part
// focuses it and a click on the arrow part drops the list. While the pointer is over the face it
// shows a hover look; a left press on the arrow part shows a pressed arrow box.
//
// Choosing an entry (by the user or through setListIndex) emits Click().
#include "OleColor.h"
#include "PropertyBag.h"

#include <QComboBox>

class FCombo : public QComboBox {
    Q_OBJECT
public:
    using OleColor = kopr::OleColor;

    explicit FCombo(QWidget* parent = nullptr);

    // Empties the list and the shown text.
    void Clear();
    // Appends an entry (at `index` when it is 0..ListCount); failures are ignored.
    void AddItem(const QString& item, int index = -1);
    void RemoveItem(int index);
    int ListCount() const { return count(); }
    QString List(int index) const { return itemText(index); }
    void setList(int index, const QString& text);
    // -1 when nothing is chosen.
    int ListIndex() const { return currentIndex(); }
    // Chooses the entry (emitting Click() when the choice changes); a position outside the list
    // is ignored and the choice stays as it was.
    void setListIndex(int index);
    // The text shown: the field's text in editable mode, else the chosen entry's label.
    QString Text() const;
    void setTextValue(const QString& text);
    bool EnabledText() const { return editable_; }
    void setEnabledText(bool on);
    OleColor BackColor() const { return backColor_; }
    void setBackColor(OleColor color);
    OleColor ForeColor() const { return foreColor_; }
    void setForeColor(OleColor color);
    // Selects all of the field's text.
    void SelAll();
    // Puts the focus into the field (editable mode only).
    void SetF();
    // Redraws the normal face.
    void SetIt();
    // How far the list drops: the combo box and its list together `pixels` high.
    void SetDropdownWidth(int pixels);
    // Width of the dropped list in twips, until the next layout.
    void SetCboWidth(int twips);
    bool IsHovered() const { return hoverOn_; }
    // Which look the face shows: 0 normal, 1 hover, 2 pressed arrow box.
    int FaceLook() const { return look_; }

    void ReadProperties(const kopr::PropertyBag& bag);
    void WriteProperties(kopr::PropertyBag& bag) const;

    void showPopup() override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void Click();
    void Change();
    void Expand();
    void PropertyChanged(const QString& key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void mark(const char* key) { emit PropertyChanged(QString::fromLatin1(key)); }
    void onChoice(int index);
    void placeField();
    void applyColors();

    bool editable_ = false;
    QString label_;
    bool hoverOn_ = false;
    int look_ = 0;
    bool choiceHandled_ = false;
    OleColor backColor_ = kopr::SysColor(kopr::kColorWindow);
    OleColor foreColor_ = kopr::SysColor(kopr::kColorWindowText);
};
