#pragma once
// The table-driven form builder: a form is a table of {control, kind, caption, place} rows and
// one loop makes its controls. It serves the chassis forms (底盘修改打印, 底盘输入) and the editor of
// voided chassis certificates (作废一至性证书). Every control carries its name as its objectName
// ("txtFields(5)", "Combo1", "XPButton3") and the design font 宋体 9 pt.
//
// Places are in twips (15 to the pixel). For a box, combo or picker the place is the box itself;
// its caption stands left of it, right-aligned against the box and as wide as its text, or, when
// the row gives a caption place, fills that place right-aligned and wraps its words. For a label
// or heading the place is the label; for a button the place is the button. A caption of a box
// may be empty (no label is made); a box's caption label is named "caption:" + the box's name.
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstddef>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;

namespace kopr::forms {

enum class ControlKind {
    Text,     // single-line text box, starts empty
    Combo,    // editable drop-down list (pick an entry or type any text), starts empty
    Picker,   // date picker; its text is the date as zero-padded yyyy-MM-dd
    Button,   // owner-drawn command button from the control factory
    Label,    // a caption of its own (no box); caption is its text
};

struct ControlPlace {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct ControlRow {
    const char* control;  // objectName, UTF-8
    ControlKind kind;
    const char* caption;  // UTF-8; "" for none
    ControlPlace place;   // twips
    bool visible = true;  // false: built but hidden (never shown by the form)
    bool red = false;     // text drawn red (the date boxes of the certificate form)
    ControlPlace captionPlace = {};  // twips; width 0: the caption stands beside the box
    bool redCaption = false;         // the caption drawn red (the voided editor's date captions)
};

// The controls one build made, by name. Owned by the form widget passed to Build.
class FormControls {
public:
    QWidget* widget(const QString& name) const;
    QLineEdit* lineEdit(const QString& name) const;
    QComboBox* combo(const QString& name) const;
    QDateEdit* picker(const QString& name) const;
    QWidget* button(const QString& name) const;  // an XPButton
    QLabel* label(const QString& name) const;    // a Label row, or "caption:" + box name

    // The text a step reads of a control: a box's or label's text, a combo's edit text, a
    // picker's date as yyyy-MM-dd, a button's caption. "" for an unknown name.
    QString text(const QString& name) const;
    // Sets a control's text the way a programmatic fill does (the cursor at the start; a combo's
    // edit text; a picker parses yyyy-MM-dd and leaves its date for any other text). Returns
    // false for an unknown name or a text a picker cannot take.
    bool setText(const QString& name, const QString& value) const;

    QStringList names() const { return order_; }
    bool contains(const QString& name) const { return widgets_.contains(name); }

private:
    friend FormControls BuildForm(QWidget*, const ControlRow*, std::size_t);
    QHash<QString, QPointer<QWidget>> widgets_;
    QHash<QString, QPointer<QLabel>> captions_;
    QStringList order_;
};

// Builds the rows' controls on `form` in table order (which is also the tab order) and returns
// them by name. Buttons are XPButtons with the dialog look; connect to their Click signal.
FormControls BuildForm(QWidget* form, const ControlRow* rows, std::size_t count);

template <std::size_t N>
FormControls BuildForm(QWidget* form, const ControlRow (&rows)[N])
{
    return BuildForm(form, rows, N);
}

// Sets the rows' texts from a value per control name, as a load does; names not in the map are
// left as they are.
void FillControls(const FormControls& controls, const QHash<QString, QString>& values);

// Puts items in place of an editable list's own, keeping the text it shows: the item it had
// chosen stays chosen where the new items hold it, any other text stays as its edit text with no
// item chosen (so an empty list that shows no text gets its items and still shows none).
void SetItemsKeepingText(QComboBox* list, const QStringList& items);

}  // namespace kopr::forms
