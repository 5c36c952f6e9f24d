// Every form of the program, opened as a clerk opens it: each caption the program draws (labels,
// buttons, the owner-drawn buttons through the layout they paint with, group-box titles, list
// headers, the column names of the report grids, the texts the boxes and combo boxes show) fits
// its control at its font, with no elision, no lost line, no text scrolled out of its box and no
// cut descent. A form whose lists stay empty until a button fills them is filled first. The forms come from the form registry after the wiring the programs use, so a form
// registered later is covered without a change here. A picture of each form is left in the
// build folder (gallery/<form>.png) for a person to look at.
#include "Edition.h"
#include "FormRegistry.h"
#include "TestEnvironment.h"
#include "Wiring.h"
#include "XButton.h"
#include "XPButton.h"
#include "frmMain.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyleOptionFrame>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>
#include <QTextDocument>

#include <memory>
#include <utility>

using kopr::test::TestEnvironment;

namespace {

const QString kMainWindow = QStringLiteral("frmMain");

// Captions whose cut belongs to the form design: "form/objectName" of the control.
const QSet<QString> kDesignedCuts = {
    // The parameter list's column "车型系列名称代号" keeps its designed 100 pixels, less than its
    // caption takes at the list's 11.25 pt.
    QStringLiteral("frmMerch整车输入/List1"),
    // The editors' cargo-box grid keeps its designed column widths; the long column names are
    // read in full from the cargo-box form.
    QStringLiteral("frmTavel公告参数/dgProList"),
    QStringLiteral("frmTavel公告参数AB/dgProList"),
    QStringLiteral("frmTavel公告参数作废证AB/dgProList"),
};

// The editors' long item captions are right-aligned in boxes of the designed width, so they
// show their end (the part next to the box) and lose their beginning, as designed.
bool designedEditorCut(const QWidget* form, const QWidget* control)
{
    static const QSet<QString> editors = {QStringLiteral("frmTavel公告参数"),
                                          QStringLiteral("frmTavel公告参数AB"),
                                          QStringLiteral("frmTavel公告参数作废证AB")};
    const auto* label = qobject_cast<const QLabel*>(control);
    return label && editors.contains(form->objectName())
        && control->objectName().startsWith(QStringLiteral("lblLabels("))
        && (label->alignment() & Qt::AlignRight) && !label->wordWrap();
}

// Forms whose grid stays empty until a button fills it: "form" and the button pressed before
// the captions are read, so the column names the fill puts up are checked too.
const QList<std::pair<QString, QString>> kFillButtons = {
    {QStringLiteral("frmSellDcheck"), QStringLiteral("cmdView")},
    {QStringLiteral("frmSellDcheck001"), QStringLiteral("cmdView")},
    {QStringLiteral("导入查空"), QStringLiteral("Command4")},
};

QString where(const QWidget* form, const QWidget* control)
{
    return form->objectName() + QLatin1Char('/') + control->objectName();
}

// The size text needs at `font` when laid out in `box` with `flags`.
QRect needed(const QFont& font, const QRect& box, int flags, const QString& text)
{
    return QFontMetrics(font).boundingRect(box, flags, text);
}

QString sizeText(const QSize& need, const QSize& have)
{
    return QStringLiteral("needs %1x%2, has %3x%4")
        .arg(need.width()).arg(need.height()).arg(have.width()).arg(have.height());
}

// One caption that does not fit, or an empty text.
QString labelCut(const QLabel* label)
{
    if (label->text().isEmpty() || !label->pixmap().isNull())
        return QString();
    QRect box = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                               -label->margin());
    int indent = label->indent();
    if (indent < 0 && label->frameWidth() > 0)
        indent = QFontMetrics(label->font()).horizontalAdvance(QLatin1Char('x')) / 2;
    if (indent > 0) {
        const Qt::Alignment a = label->alignment();
        if (a & Qt::AlignLeft)
            box.setLeft(box.left() + indent);
        if (a & Qt::AlignRight)
            box.setRight(box.right() - indent);
        if (a & Qt::AlignTop)
            box.setTop(box.top() + indent);
        if (a & Qt::AlignBottom)
            box.setBottom(box.bottom() - indent);
    }
    const bool rich = label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    QSize need;
    if (rich) {
        QTextDocument doc;
        doc.setDefaultFont(label->font());
        doc.setDocumentMargin(0);
        doc.setHtml(label->text());
        if (label->wordWrap())
            doc.setTextWidth(box.width());
        need = doc.size().toSize();
    } else {
        int flags = int(label->alignment());
        if (label->wordWrap())
            flags |= Qt::TextWordWrap;
        flags |= label->buddy() ? Qt::TextShowMnemonic : 0;
        need = needed(label->font(), box, flags, label->text()).size();
    }
    if (need.width() <= box.width() && need.height() <= box.height())
        return QString();
    return sizeText(need, box.size());
}

QString xpButtonCut(const XPButton* button)
{
    if (button->Caption().isEmpty())
        return QString();
    const QRect text = button->CaptionTextRect();
    const int lines = int(button->Caption().count(QStringLiteral("||"))) + 1;
    QFont font = button->font();
    if (font.pointSizeF() > 0)
        font.setPixelSize(qRound(font.pointSizeF() * 20.0 / 15.0));
    const int lineHeight = QFontMetrics(font).height();
    // A caption wider than the box between the face's margins wraps (every line shown); one
    // that fits that box must stay on one line.
    int available = 0, inset = 0;
    button->LayoutMetrics(available, inset);
    QString shown = button->Caption();
    shown.replace(QStringLiteral("||"), QStringLiteral("\n"));
    const qreal whole = QFontMetricsF(font).boundingRect(QRectF(0, 0, 1000, 1000),
                                                         Qt::TextShowMnemonic, shown).width();
    if (text.height() > lines * lineHeight && whole <= available - 12)
        return QStringLiteral("wraps onto %1 lines though it fits").arg(text.height() / lineHeight);
    if (!button->rect().contains(text))
        return QStringLiteral("drawn at (%1,%2 %3x%4) on a %5x%6 button")
            .arg(text.x()).arg(text.y()).arg(text.width()).arg(text.height())
            .arg(button->width()).arg(button->height());
    return QString();
}

QString xButtonCut(const XButton* button)
{
    const QRect text = button->CaptionRect();
    if (button->caption().isEmpty() || text.isEmpty() || button->rect().contains(text))
        return QString();
    return QStringLiteral("printed at (%1,%2 %3x%4) on a %5x%6 button")
        .arg(text.x()).arg(text.y()).arg(text.width()).arg(text.height())
        .arg(button->width()).arg(button->height());
}

// Push buttons, check boxes and option buttons the style draws.
QString styledButtonCut(const QAbstractButton* button)
{
    if (button->text().isEmpty())
        return QString();
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(button))
        element = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(button))
        element = QStyle::SE_RadioButtonContents;
    else if (!qobject_cast<const QPushButton*>(button))
        return QString();
    const QRect box = button->style()->subElementRect(element, &option, button);
    QSize need = QFontMetrics(button->font()).size(Qt::TextShowMnemonic, button->text());
    if (!button->icon().isNull() && element == QStyle::SE_PushButtonContents)
        need.rwidth() += button->iconSize().width() + 4;
    if (need.width() <= box.width() && need.height() <= box.height())
        return QString();
    return sizeText(need, box.size());
}

QString groupBoxCut(const QGroupBox* group)
{
    if (group->title().isEmpty())
        return QString();
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    option.textAlignment = group->alignment();
    const QRect title =
        group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
    const QSize need = QFontMetrics(group->font()).size(Qt::TextShowMnemonic, group->title());
    if (group->rect().contains(title) && title.width() >= need.width() && title.height() >= need.height())
        return QString();
    return sizeText(need, group->rect().intersected(title).size());
}

// A box whose text does not fit shows it scrolled, its beginning out of sight.
QString lineEditCut(const QLineEdit* box)
{
    if (box->text().isEmpty() || box->echoMode() != QLineEdit::Normal)
        return QString();
    QStyleOptionFrame option;
    option.initFrom(box);
    option.lineWidth =
        box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box)
                               .marginsRemoved(box->textMargins());
    // QLineEdit keeps 2 pixels each side of its text inside the contents.
    const QSize room(contents.width() - 4, contents.height());
    const QSize need(box->fontMetrics().horizontalAdvance(box->text()), box->fontMetrics().height());
    if (need.width() <= room.width() && need.height() <= room.height())
        return QString();
    return sizeText(need, room);
}

// A combo box that cannot be typed in elides its text to its edit field.
QString comboCut(const QComboBox* combo)
{
    if (combo->isEditable() || combo->currentText().isEmpty())
        return QString();
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.currentText = combo->currentText();
    option.editable = false;
    option.frame = combo->hasFrame();
    const QRect field =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    const QSize need(combo->fontMetrics().horizontalAdvance(combo->currentText()),
                     combo->fontMetrics().height());
    if (need.width() <= field.width() && need.height() <= field.height())
        return QString();
    return sizeText(need, field.size());
}

// A grid without header strips carries its column names in its first row (the report grids):
// each of those cells that elides its text, as "column: why".
QStringList fixedRowCuts(const QTableView* view)
{
    QStringList cuts;
    const QAbstractItemModel* model = view->model();
    if (!model || !view->horizontalHeader()->isHidden() || model->rowCount() == 0)
        return cuts;
    const int grid = view->showGrid() ? 1 : 0;
    const QFontMetrics fm(view->font());
    for (int column = 0; column < model->columnCount(); ++column) {
        const QString text = model->index(0, column).data().toString();
        if (text.isEmpty() || view->isColumnHidden(column))
            continue;
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.font = view->font();
        option.text = text;
        option.features = QStyleOptionViewItem::HasDisplay;
        option.rect = QRect(0, 0, view->columnWidth(column) - grid, view->rowHeight(0) - grid);
        const QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, view);
        // The item's text keeps a margin of the focus frame and one pixel each side.
        const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
        const QSize need(fm.horizontalAdvance(text) + margins, fm.height());
        if (need.width() > box.width() || need.height() > box.height())
            cuts << QStringLiteral("%1 \"%2\": %3").arg(column).arg(text, sizeText(need, box.size()));
    }
    return cuts;
}

// Each header section of a list that elides or cuts its caption, as "section: why".
QStringList headerCuts(const QHeaderView* header)
{
    QStringList cuts;
    const QAbstractItemModel* model = header->model();
    if (!model || header->orientation() != Qt::Horizontal || !header->isVisibleTo(header->window()))
        return cuts;
    for (int section = 0; section < header->count(); ++section) {
        const int size = header->sectionSize(section);
        if (header->isSectionHidden(section) || size == 0)
            continue;
        QStyleOptionHeader option;
        option.initFrom(header);
        option.section = section;
        option.text = model->headerData(section, Qt::Horizontal).toString();
        option.rect = QRect(0, 0, size, header->height());
        option.textAlignment = header->defaultAlignment();
        if (header->isSortIndicatorShown() && header->sortIndicatorSection() == section)
            option.sortIndicator = header->sortIndicatorOrder() == Qt::AscendingOrder
                ? QStyleOptionHeader::SortDown : QStyleOptionHeader::SortUp;
        if (option.text.isEmpty())
            continue;
        // The header elides its caption to the label's width less 4 pixels.
        const QRect label = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
        const QFontMetrics fm(header->font());
        if (fm.horizontalAdvance(option.text) > label.width() - 4 || fm.height() > label.height())
            cuts << QStringLiteral("%1 \"%2\": %3").arg(section).arg(option.text,
                        sizeText(QSize(fm.horizontalAdvance(option.text) + 4, fm.height()), label.size()));
    }
    return cuts;
}

// Every caption of the form that does not fit, as "form/control "text": why".
QStringList captionCuts(QWidget* form)
{
    QStringList cuts;
    auto note = [&](const QWidget* control, const QString& text, const QString& why) {
        if (!why.isEmpty())
            cuts << QStringLiteral("%1 \"%2\": %3").arg(where(form, control), text, why);
    };
    const QList<QWidget*> controls = form->findChildren<QWidget*>();
    for (QWidget* control : controls) {
        if (!control->isVisibleTo(form) || control->window() != form->window())
            continue;
        if (auto* label = qobject_cast<QLabel*>(control))
            note(label, label->text(), labelCut(label));
        else if (auto* xp = qobject_cast<XPButton*>(control))
            note(xp, xp->Caption(), xpButtonCut(xp));
        else if (auto* x = qobject_cast<XButton*>(control))
            note(x, x->caption(), xButtonCut(x));
        else if (auto* button = qobject_cast<QAbstractButton*>(control))
            note(button, button->text(), styledButtonCut(button));
        else if (auto* group = qobject_cast<QGroupBox*>(control))
            note(group, group->title(), groupBoxCut(group));
        else if (auto* header = qobject_cast<QHeaderView*>(control))
            for (const QString& cut : headerCuts(header))
                cuts << where(form, header->parentWidget()) + QLatin1Char(' ') + cut;
        else if (auto* box = qobject_cast<QLineEdit*>(control))
            note(box, box->text(), lineEditCut(box));
        else if (auto* combo = qobject_cast<QComboBox*>(control))
            note(combo, combo->currentText(), comboCut(combo));
        if (auto* view = qobject_cast<QTableView*>(control))
            for (const QString& cut : fixedRowCuts(view))
                cuts << where(form, view) + QLatin1Char(' ') + cut;
    }
    return cuts;
}

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

class TestFormCaptions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        env_ = std::make_unique<TestEnvironment>();
        // Rows with long IDs, so the lists show a page as a clerk's database fills it.
        for (const char* table : {"Tavel公告参数", "Tavel公告参数B", "作废证"})
            for (qint64 id : {7LL, 1234567LL, 9999999LL})
                KOPR_EXEC(*env_, QStringLiteral("INSERT INTO \"%1\" (\"ID\", \"车型系列名称代号\", \"车辆识别号\") VALUES (?, ?, ?)")
                              .arg(QString::fromUtf8(table)),
                          id, QStringLiteral("KR5160XXY"), QStringLiteral("LKRB00000000000250"));
        // One run per program: KOPR_EDITION names the edition whose forms are drawn.
        const bool tessane = qEnvironmentVariable("KOPR_EDITION") == QLatin1String("Tessane");
        kopr::SetEdition(tessane ? kopr::Edition::Tessane : kopr::Edition::Brevik);
        WireSubsystems();
        frmMain::Instance()->resize(1200, 900);
        frmMain::Instance()->show();
        QVERIFY(QTest::qWaitForWindowExposed(frmMain::Instance()));
        gallery_ = QDir(QStringLiteral(KOPR_GALLERY_FOLDER) +
                        (tessane ? QStringLiteral("/Tessane") : QString()));
        QVERIFY(gallery_.mkpath(QStringLiteral(".")));
    }
    void cleanupTestCase()
    {
        for (const QString& name : kopr::RegisteredFormNames())
            kopr::UnloadForm(name);
        frmMain::Unload();
        flushDeletes();
        env_.reset();
        qInfo("gallery: %s", qPrintable(gallery_.absolutePath()));
    }

    void captionsFit_data()
    {
        QTest::addColumn<QString>("name");
        const QStringList names = kopr::RegisteredFormNames();
        QVERIFY(names.size() >= 10);
        QTest::newRow("frmMain") << kMainWindow;
        for (const QString& name : names)
            QTest::newRow(qPrintable(name)) << name;
    }
    void captionsFit()
    {
        QFETCH(QString, name);
        QWidget* form = name == kMainWindow ? frmMain::Instance() : kopr::ShowForm(name);
        QVERIFY2(form, qPrintable(name));
        QVERIFY(QTest::qWaitForWindowExposed(form->window()));
        for (const auto& [filled, button] : kFillButtons) {
            if (filled != name)
                continue;
            auto* press = form->findChild<QAbstractButton*>(button);
            QVERIFY2(press, qPrintable(button));
            press->click();
        }
        QCoreApplication::processEvents();
        QPixmap picture = form->grab();
        if (picture.isNull())
            picture = form->window()->grab();
        QVERIFY(picture.save(gallery_.filePath(name + QStringLiteral(".png"))));

        QStringList cuts;
        for (const QString& cut : captionCuts(form)) {
            const QString control = cut.section(QLatin1Char(' '), 0, 0);
            const QWidget* widget = form->findChild<QWidget*>(control.section(QLatin1Char('/'), 1));
            if (!kDesignedCuts.contains(control) && !(widget && designedEditorCut(form, widget)))
                cuts << cut;
        }
        if (name != kMainWindow)
            kopr::UnloadForm(name);
        flushDeletes();
        QVERIFY2(cuts.isEmpty(), qPrintable(QLatin1Char('\n') + cuts.join(QLatin1Char('\n'))));
    }

    // The record form's three certificate-number boxes each show a whole 16-character number.
    void certificateNumberBoxesHoldSixteen()
    {
        QWidget* form = kopr::ShowForm(QStringLiteral("frmRegister04gl08"));
        QVERIFY(form);
        for (const char* name : {"Text1", "Text45", "Text52"}) {
            auto* box = form->findChild<QLineEdit*>(QString::fromLatin1(name));
            QVERIFY2(box, name);
            QStyleOptionFrame option;
            option.initFrom(box);
            option.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
            // QLineEdit keeps 2 pixels each side of its text inside the contents.
            const int room = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box).width() - 4;
            for (const QString& number : {QStringLiteral("WDK1234567890123"), QStringLiteral("1234567890123456")})
                QVERIFY2(box->fontMetrics().horizontalAdvance(number) <= room,
                         qPrintable(QStringLiteral("%1: %2 in %3").arg(QString::fromLatin1(name)).arg(
                             box->fontMetrics().horizontalAdvance(number)).arg(room)));
        }
        kopr::UnloadForm(QStringLiteral("frmRegister04gl08"));
        flushDeletes();
    }

    // A white heading painted on a coloured strip of a white panel: all of its text lies on the
    // strip, else the part below the strip is white on white and lost.
    void headingsLieOnTheirStrips_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("strip");
        QTest::newRow("修改打印证A settings") << "修改打印证A" << "Label4" << "Label4Strip";
        QTest::newRow("修改打印证A list filter") << "修改打印证A" << "Label6" << "Label6Strip";
    }
    void headingsLieOnTheirStrips()
    {
        QFETCH(QString, form);
        QFETCH(QString, heading);
        QFETCH(QString, strip);
        QWidget* window = kopr::ShowForm(form);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window->window()));
        auto* label = window->findChild<QLabel*>(heading);
        auto* back = window->findChild<QWidget*>(strip);
        QVERIFY(label && back);
        QCOMPARE(label->parentWidget(), back->parentWidget());
        const QRect text = label->style()->itemTextRect(label->fontMetrics(), label->contentsRect(),
                                                        int(label->alignment()), true, label->text());
        const QRect onPanel = text.translated(label->pos());
        const QString detail = QStringLiteral("text at (%1,%2 %3x%4), strip at (%5,%6 %7x%8)")
                                   .arg(onPanel.x()).arg(onPanel.y()).arg(onPanel.width()).arg(onPanel.height())
                                   .arg(back->x()).arg(back->y()).arg(back->width()).arg(back->height());
        const bool onStrip = back->geometry().contains(onPanel);
        kopr::UnloadForm(form);
        flushDeletes();
        QVERIFY2(onStrip, qPrintable(detail));
    }

    // The vehicle print form's firm-name label shows a whole firm name.
    void firmNameLabelShowsItsText()
    {
        QWidget* form = kopr::ShowForm(QStringLiteral("整车打印VOXA"));
        QVERIFY(form);
        auto* label = form->findChild<QLabel*>(QStringLiteral("Label20"));
        QVERIFY(label);
        label->setText(QStringLiteral("某某市某某专用汽车制造有限公司"));
        QCOMPARE(labelCut(label), QString());
        kopr::UnloadForm(QStringLiteral("整车打印VOXA"));
        flushDeletes();
    }

private:
    std::unique_ptr<TestEnvironment> env_;
    QDir gallery_;
};

QTEST_MAIN(TestFormCaptions)
#include "test_form_captions.moc"
