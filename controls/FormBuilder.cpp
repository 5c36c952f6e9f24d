/*
 * Turns a table of control rows into live widgets on a form and hands them back by name. BuildForm
 * walks the rows once. Per row it makes a line edit, editable combo, date picker, factory button
 * or label, sets its name, colour and visibility, and sets font and place for every kind but
 * buttons. Boxes with a caption also get a caption label. Widgets and captions go into
 * FormControls under the row's name. FormControls reads and writes text by trying each widget type
 * in turn, with dates always in kDateFormat.
 */
#include "FormBuilder.h"

#include "ControlFactory.h"
#include "Look.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>

namespace kopr::forms {

namespace {

// Shared by the picker's display format, text() and setText(), so a date read from a picker parses
// back into it: four-digit year, then two-digit month and day.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

QRect PixelRect(const ControlPlace& place)
{
    return TwipRect(place.left, place.top, place.width, place.height);
}

void PaintRed(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Text, Qt::red);
    palette.setColor(QPalette::WindowText, Qt::red);
    widget->setPalette(palette);
}

QLabel* MakeCaption(QWidget* form, const QString& text, const QRect& box)
{
    auto* label = new QLabel(text, form);
    label->setFont(SongTi(9));
    // The caption is as wide as its text plus 4 pixels and ends 2 pixels left of the box, sharing
    // its top and height. For example, a box at x 120 with text 40 pixels wide gives width 44 and
    // a label at x 74, spanning 74 to 117.
    const int width = QFontMetrics(label->font()).horizontalAdvance(text) + 4;
    label->setGeometry(box.left() - width - 2, box.top(), width, box.height());
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// A caption in a place of its own: right-aligned, its words wrapped onto a second line.
QLabel* MakePlacedCaption(QWidget* form, const QString& text, const QRect& place)
{
    auto* label = new QLabel(text, form);
    label->setFont(SongTi(9));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setGeometry(place);
    return label;
}

}  // namespace

QWidget* FormControls::widget(const QString& name) const
{
    // An unknown name yields a default QPointer, and a widget destroyed since the build leaves its
    // QPointer null, so both return nullptr and the typed getters then give nullptr too.
    return widgets_.value(name).data();
}

QLineEdit* FormControls::lineEdit(const QString& name) const
{
    return qobject_cast<QLineEdit*>(widget(name));
}

QComboBox* FormControls::combo(const QString& name) const
{
    return qobject_cast<QComboBox*>(widget(name));
}

QDateEdit* FormControls::picker(const QString& name) const
{
    return qobject_cast<QDateEdit*>(widget(name));
}

QWidget* FormControls::button(const QString& name) const
{
    return qobject_cast<XPButton*>(widget(name));
}

QLabel* FormControls::label(const QString& name) const
{
    // A Label row's own widget wins, otherwise the caption of a box of that name. Label rows never
    // get a caption entry, so the two never compete.
    if (auto* own = qobject_cast<QLabel*>(widget(name)))
        return own;
    return captions_.value(name).data();
}

QString FormControls::text(const QString& name) const
{
    QWidget* w = widget(name);
    if (auto* box = qobject_cast<QLineEdit*>(w))
        return box->text();
    if (auto* picker = qobject_cast<QDateEdit*>(w))
        return picker->date().toString(kDateFormat);
    if (auto* list = qobject_cast<QComboBox*>(w))
        return list->currentText();
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* button = qobject_cast<XPButton*>(w))
        return button->Caption();
    return QString();
}

bool FormControls::setText(const QString& name, const QString& value) const
{
    QWidget* w = widget(name);
    if (auto* box = qobject_cast<QLineEdit*>(w)) {
        box->setText(value);
        box->setCursorPosition(0);
        return true;
    }
    if (auto* picker = qobject_cast<QDateEdit*>(w)) {
        // Text not in kDateFormat, or naming no real date, gives an invalid QDate, so the picker
        // keeps its date and the call reports false.
        const QDate date = QDate::fromString(value, kDateFormat);
        if (!date.isValid())
            return false;
        picker->setDate(date);
        return true;
    }
    if (auto* list = qobject_cast<QComboBox*>(w)) {
        list->setEditText(value);
        if (list->lineEdit())
            list->lineEdit()->setCursorPosition(0);
        return true;
    }
    if (auto* label = qobject_cast<QLabel*>(w)) {
        label->setText(value);
        return true;
    }
    return false;
}

FormControls BuildForm(QWidget* form, const ControlRow* rows, std::size_t count)
{
    FormControls controls;
    for (std::size_t i = 0; i < count; ++i) {
        const ControlRow& row = rows[i];
        const QString name = QString::fromUtf8(row.control);
        const QString caption = QString::fromUtf8(row.caption);
        const QRect rect = PixelRect(row.place);
        QWidget* made = nullptr;
        switch (row.kind) {
        case ControlKind::Text: {
            auto* box = new QLineEdit(form);
            made = box;
            break;
        }
        case ControlKind::Combo: {
            auto* list = new QComboBox(form);
            // Editable so any text can be typed, NoInsert so typed text never becomes an item, and
            // an empty edit text so the combo starts blank.
            list->setEditable(true);
            list->setInsertPolicy(QComboBox::NoInsert);
            list->setEditText(QString());
            made = list;
            break;
        }
        case ControlKind::Picker: {
            auto* picker = new QDateEdit(QDate::currentDate(), form);
            picker->setDisplayFormat(kDateFormat);
            picker->setCalendarPopup(true);
            made = picker;
            break;
        }
        case ControlKind::Button:
            // The factory gets the row's place as it stands, in twips, with the name and caption;
            // this code sets no font or geometry on buttons, as the check below shows.
            made = MakeXPButton(form, name, caption,
                                QRect(row.place.left, row.place.top, row.place.width,
                                      row.place.height));
            break;
        case ControlKind::Label: {
            auto* label = new QLabel(caption, form);
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            made = label;
            break;
        }
        }
        made->setObjectName(name);
        if (row.kind != ControlKind::Button) {
            made->setFont(SongTi(9));
            made->setGeometry(rect);
        }
        if (row.red)
            PaintRed(made);
        if (!row.visible)
            made->setVisible(false);
        // Only Text, Combo and Picker rows with a non-empty caption get a label; a caption place
        // of positive width selects the wrapping, placed caption, otherwise it stands beside the
        // box.
        if (row.kind != ControlKind::Button && row.kind != ControlKind::Label &&
            !caption.isEmpty()) {
            QLabel* label = row.captionPlace.width > 0
                                ? MakePlacedCaption(form, caption, PixelRect(row.captionPlace))
                                : MakeCaption(form, caption, rect);
            if (row.redCaption)
                PaintRed(label);
            label->setObjectName(QStringLiteral("caption:") + name);
            if (!row.visible)
                label->setVisible(false);
            controls.captions_.insert(name, label);
        }
        // A repeated name replaces the earlier widget entry, while order_ lists the name twice;
        // order_ is what keeps table order, since the hash keeps none.
        controls.widgets_.insert(name, made);
        controls.order_.append(name);
    }
    return controls;
}

void FillControls(const FormControls& controls, const QHash<QString, QString>& values)
{
    // setText's result is ignored: unbuilt names, buttons and unparsable picker texts are skipped
    // silently.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        controls.setText(it.key(), it.value());
}

void SetItemsKeepingText(QComboBox* list, const QStringList& items)
{
    const QString text = list->currentText();
    // An item typed over is text of the clerk's, no longer the item.
    const bool chosen = list->currentIndex() >= 0 && list->itemText(list->currentIndex()) == text;
    list->clear();
    list->addItems(items);
    // findText matches the whole text exactly and gives -1 when the new items lack it. Setting -1
    // also undoes addItems choosing item 0 in a list that was empty. For example, a list showing
    // chosen item "B" and given {"A","B"} ends on index 1; one showing typed "Bx" ends on -1 with
    // "Bx" restored.
    const int index = chosen ? list->findText(text) : -1;
    list->setCurrentIndex(index);
    if (index < 0)
        list->setEditText(text);
}

}  // namespace kopr::forms
