#pragma once
// 整车打印VOXA: a page-sized form that shows a whole-vehicle certificate as labels, draws a
// barcode of a chosen symbology and prints itself. Callers fill its value labels (Label2, Label3,
// Label19 to Label57, Label59 to Label141) by name and show it; it fills none of them itself.
#include "Barcode.h"
#include "PrintService.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class XPButton;

// No Q_OBJECT: the meta-object compiler takes no Chinese class names, and the form needs no
// signals of its own.
class 整车打印VOXA : public QWidget {
public:
    // The single instance, created (and loaded) when first named.
    static 整车打印VOXA* Instance();
    static 整车打印VOXA* Existing();
    static void Unload();

    QLabel* label(const QString& name) const;
    QLineEdit* Text1() const { return text1_; }
    QComboBox* Combo1() const { return combo1_; }
    XPButton* XPButton6() const { return button6_; }
    kopr::printing::PictureBox* Picture1() const { return picture1_; }

    // The print button: draws the barcode, hides the list and the button, prints the form.
    void XPButton6_Click();

    // The printed page: the form's client area on a white 13000 x 16695 twips sheet.
    const kopr::PrintablePage& page() const { return page_; }

private:
    class FormPage : public kopr::PrintablePage {
    public:
        explicit FormPage(const 整车打印VOXA& form) : form_(form) {}
        QString documentName() const override { return QStringLiteral("整车打印"); }
        QSize pageSizeTwips() const override { return QSize(13000, 16695); }
        void paintPage(QPainter& painter) const override { form_.paintForm(painter); }

    private:
        const 整车打印VOXA& form_;
    };

    整车打印VOXA();
    void build();
    void load();
    void paintForm(QPainter& painter) const;

    QLineEdit* text1_ = nullptr;
    XPButton* button6_ = nullptr;
    QComboBox* combo1_ = nullptr;
    QGroupBox* frame1_ = nullptr;
    kopr::printing::PictureBox* picture1_ = nullptr;
    FormPage page_{*this};
};
