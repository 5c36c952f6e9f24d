// XButton, FTextBox and FCombo, and the looks the control factory gives the forms.
#include "ControlFactory.h"
#include "ControlTestUtil.h"
#include "Look.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QCursor>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using ctl::At;
using ctl::Hex;
using kopr::OleColor;
using kopr::SysColor;

// Controls are created with new on the host widget and are never freed one by one; deleting the
// host in cleanup frees them all.
class TestFlatControls : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before every test function and before every data row, so each row starts
    // with an empty 500 x 300 host.
    void init()
    {
        host_ = new QWidget;
        host_->resize(500, 300);
    }
    void cleanup()
    {
        delete host_;
        host_ = nullptr;
    }

    // ----- XButton ----------------------------------------------------------------------------

    void xbuttonGrey_data()
    {
        // Colours are written as BBGGRR, so 0x0000FF is red. Each pure channel gives a different
        // grey, so the channels are weighted differently, while colours that are already neutral
        // come back unchanged.
        QTest::addColumn<int>("colour");
        QTest::addColumn<int>("grey");
        QTest::newRow("red") << 0x0000FF << 0x4C4C4C;
        QTest::newRow("green") << 0x00FF00 << 0x959595;
        QTest::newRow("blue") << 0xFF0000 << 0x1D1D1D;
        QTest::newRow("grey stays") << 0x808080 << 0x808080;
        QTest::newRow("white stays") << 0xFFFFFF << 0xFFFFFF;
    }
    void xbuttonGrey()
    {
        QFETCH(int, colour);
        QFETCH(int, grey);
        // Comparing the Hex strings rather than the raw ints makes a failure print both colours.
        QCOMPARE(Hex(XButton::GrayPixel(colour)), Hex(grey));
    }

    void xbuttonClickSequence()
    {
        host_->show();
        // Each state gets its own colour so that one pixel read tells which look is drawn: green
        // normal, red hover, blue pressed, and white or black edges.
        auto* b = new XButton(host_);
        b->setGeometry(10, 10, 40, 30);
        b->setBackColor(0x00FF00);
        b->setMouseOnColor(0x0000FF);
        b->setMouseDownColor(0xFF0000);
        b->setStyle3DColor1(0xFFFFFF);
        b->setStyle3DColor2(0x000000);
        b->show();
        QStringList log;
        connect(b, &XButton::MouseOn, b, [&] { log << QStringLiteral("MouseOn"); });
        connect(b, &XButton::MouseOut, b, [&] { log << QStringLiteral("MouseOut"); });
        // Both mouse signals pass their arguments by reference; the first is the button number,
        // which the log records as 1 for left and 2 for right.
        connect(b, &XButton::MouseDown, b, [&](int& button, int&, double&, double&) { log << QStringLiteral("MouseDown%1").arg(button); });
        connect(b, &XButton::MouseUp, b, [&](int& button, int&, double&, double&) { log << QStringLiteral("MouseUp%1").arg(button); });
        connect(b, &XButton::Click, b, [&] { log << QStringLiteral("Click"); });
        // The spy counts the base class's clicked signal apart from the control's own Click
        // signal, so both must fire exactly once.
        QSignalSpy clicked(b, &QAbstractButton::clicked);

        // The first movement starts the hover. On the 40-pixel-wide face, column 0 takes
        // Style3DColor1 and column 39 takes Style3DColor2, which is the raised edge.
        ctl::Move(b, QPoint(20, 15));
        QCOMPARE(Hex(At(b->Face(), 20, 15)), Hex(0x0000FF));  // hover face
        QCOMPARE(Hex(At(b->Face(), 0, 15)), Hex(0xFFFFFF));   // raised edge
        QCOMPARE(Hex(At(b->Face(), 39, 15)), Hex(0x000000));
        // Pressing swaps the face to MouseDownColor and swaps the edge colours, so column 0 turns
        // black.
        ctl::SendMouse(b, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(20, 15));
        QCOMPARE(Hex(At(b->Face(), 20, 15)), Hex(0xFF0000));  // pressed face
        QCOMPARE(Hex(At(b->Face(), 0, 15)), Hex(0x000000));   // sunken edge
        ctl::SendMouse(b, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(20, 15));
        QCOMPARE(Hex(At(b->Face(), 20, 15)), Hex(0x00FF00));  // the normal look after a click
        // No Leave event is sent. The real cursor is moved far outside and the poll is run, so
        // MouseOut must come from CheckHover alone.
        QCursor::setPos(b->mapToGlobal(QPoint(200, 200)));
        b->CheckHover();
        // MouseUp comes before Click, and MouseOut is logged only once the poll has run.
        QCOMPARE(log, (QStringList{"MouseOn", "MouseDown1", "MouseUp1", "Click", "MouseOut"}));
        QCOMPARE(clicked.count(), 1);

        // Right button: no pressed look, no click; the next movement starts a new hover.
        log.clear();
        ctl::Move(b, QPoint(20, 15));
        ctl::Click(b, QPoint(20, 15), Qt::RightButton);
        // The second MouseOn shows that the right click ended the hover, though the log gains
        // neither Click nor a pressed look.
        ctl::Move(b, QPoint(21, 15));
        QCOMPARE(log, (QStringList{"MouseOn", "MouseDown2", "MouseUp2", "MouseOn"}));
        // A left click with no movement since the hover was cleared gives no click.
        log.clear();
        ctl::Click(b, QPoint(20, 15), Qt::RightButton);
        // No movement comes between the two clicks, so the left press arrives while no hover is
        // set.
        ctl::Click(b, QPoint(20, 15));
        QVERIFY(!log.contains(QStringLiteral("Click")));
    }

    void xbuttonPollBounds()
    {
        host_->show();
        auto* b = new XButton(host_);
        b->setGeometry(10, 10, 40, 30);
        b->show();
        // A movement first starts the hover, so the two polls below have a state to keep or end.
        ctl::Move(b, QPoint(0, 0));
        // The column just right of the control and the row just below it count as inside.
        QCursor::setPos(b->mapToGlobal(QPoint(40, 30)));
        b->CheckHover();
        QVERIFY(b->IsHovered());
        // The last pixel column of the 40-wide control is 39. Column 40 still counts as inside,
        // and column 41 ends the hover.
        QCursor::setPos(b->mapToGlobal(QPoint(41, 30)));
        b->CheckHover();
        QVERIFY(!b->IsHovered());
    }

    void xbuttonFaceAndFrame()
    {
        auto* b = new XButton(host_);
        b->resize(30, 20);
        b->setBackColor(0x336699);
        b->setMouseOnColor(0);  // black cannot be a hover colour: the face stays BackColor
        b->setStyleColor(0x0000FF);
        b->setIfDraw(true);
        // With IfDraw set, the StyleColor frame covers both opposite corners of the 30 x 20 face,
        // (0, 0) and (29, 19).
        QCOMPARE(Hex(At(b->Face(), 0, 0)), Hex(0x0000FF));
        QCOMPARE(Hex(At(b->Face(), 29, 19)), Hex(0x0000FF));
        // Once StyleColor2 is set, the left edge keeps StyleColor, while the right column 29 and
        // the bottom row 19 take StyleColor2.
        b->setStyleColor2(0x00FF00);
        QCOMPARE(Hex(At(b->Face(), 0, 10)), Hex(0x0000FF));
        QCOMPARE(Hex(At(b->Face(), 29, 10)), Hex(0x00FF00));
        QCOMPARE(Hex(At(b->Face(), 10, 19)), Hex(0x00FF00));
        host_->show();
        b->show();
        ctl::Move(b, QPoint(10, 10));
        QCOMPARE(Hex(At(b->Face(), 10, 10)), Hex(0x336699));
    }

    void xbuttonCaptionShowsAtOnce()
    {
        auto* b = new XButton(host_);
        b->resize(60, 24);
        b->setFont(kopr::SongTi(9));
        b->setCaption(QString());
        // Face is read straight after each setCaption with no event loop in between, so the new
        // caption must be painted at once.
        const QImage empty = b->Face();
        b->setCaption(QStringLiteral("×"));
        QVERIFY(b->Face() != empty);  // repainted with the new caption
        QCOMPARE(b->caption(), QStringLiteral("×"));
    }

    void xbuttonLayouts_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QPoint>("inked");
        QTest::addColumn<QPoint>("clear");
        // Picture 16 x 16 on a 60 x 40 face with a caption: style 0 puts it left, style 1 on top.
        QTest::newRow("picture left") << 0 << QPoint(12, 20) << QPoint(30, 5);
        QTest::newRow("picture above") << 1 << QPoint(30, 8) << QPoint(5, 20);
        // An x of -1 skips the inked check for a style that draws nothing.
        QTest::newRow("other style: nothing") << 2 << QPoint(-1, -1) << QPoint(30, 20);
    }
    void xbuttonLayouts()
    {
        QFETCH(int, style);
        QFETCH(QPoint, inked);
        QFETCH(QPoint, clear);
        auto* b = new XButton(host_);
        b->resize(60, 40);
        b->setBackColor(0xFFFFFF);
        QPixmap pic(16, 16);
        // Qt::blue is read back as 0xFF0000 because At returns BBGGRR.
        pic.fill(Qt::blue);
        b->setPicture(pic);
        b->setStyle(style);
        b->setCaption(QStringLiteral("甲"));
        if (inked.x() >= 0)
            QCOMPARE(Hex(At(b->Face(), inked.x(), inked.y())), Hex(0xFF0000));
        QCOMPARE(Hex(At(b->Face(), clear.x(), clear.y())), Hex(0xFFFFFF));
        // For style 2 every one of the 60 x 40 pixels must stay BackColor, which means neither the
        // picture nor the caption "甲" is drawn.
        if (style == 2) {
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 60; ++x)
                    QVERIFY(At(b->Face(), x, y) == 0xFFFFFF);
        }
    }

    void xbuttonDisabledPicture()
    {
        auto* b = new XButton(host_);
        b->resize(30, 30);
        b->setBackColor(0xC0C0C0);
        QImage img(16, 16, QImage::Format_RGB32);
        img.fill(QColor(0xC0, 0xC0, 0xC0));
        img.setPixel(5, 5, qRgb(255, 0, 0));
        b->setPicture(QPixmap::fromImage(img));
        b->setEnabled(false);
        // Picture at (7, 7): the red pixel turns grey, background pixels are left out.
        QCOMPARE(Hex(At(b->Face(), 12, 12)), Hex(0x4C4C4C));
        // Face pixel (8, 8) is picture pixel (1, 1), a background pixel that matches BackColor, so
        // it is skipped and the face shows through.
        QCOMPARE(Hex(At(b->Face(), 8, 8)), Hex(0xC0C0C0));
        // With the frame the key colour is the frame's: the background turns grey as well.
        b->setStyleColor(0x000000);
        b->setIfDraw(true);
        // The expected value is computed by GrayPixel itself rather than given as a literal, since
        // the greyed C0C0C0 is not among the data rows.
        QCOMPARE(Hex(At(b->Face(), 8, 8)), Hex(XButton::GrayPixel(0xC0C0C0)));
    }

    void xbuttonSavedSettings()
    {
        auto* b = new XButton(host_);
        // An empty bag gives the read defaults: caption "XButton" and kColorButtonText for hover.
        // A newly built button starts with kColorMenu instead, so constructor defaults and read
        // defaults differ.
        b->ReadProperties(kopr::PropertyBag{});
        QCOMPARE(b->caption(), QStringLiteral("XButton"));
        QCOMPARE(b->MouseOnColor(), SysColor(kopr::kColorButtonText));
        auto* fresh = new XButton(host_);
        QCOMPARE(fresh->MouseOnColor(), SysColor(kopr::kColorMenu));
        kopr::PropertyBag bag;
        fresh->WriteProperties(bag);
        // The fallback "missing" is not returned, so WriteProperties stored the empty caption
        // under its key.
        QCOMPARE(bag.read(QStringLiteral("caption"), QStringLiteral("missing")).toString(), QString());
    }

    // ----- FTextBox ---------------------------------------------------------------------------

    void numericFilter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("result");
        // The integer part stops at 10 - 2 - 1 = 7 digits, so "89" is dropped before the point,
        // and the decimals stop after two, which drops "12".
        QTest::newRow("longest entry") << "123456789.8912" << 10 << 2 << "1234567.89";
        // The second point is refused and the digits after it still pass, so "1.2.3" becomes
        // "1.23".
        QTest::newRow("second point") << "1.2.3" << 10 << 2 << "1.23";
        QTest::newRow("no point without decimals") << "12.5" << 10 << 0 << "125";
        // Letters, the space, the colon and the minus sign are all refused, which leaves only
        // "12".
        QTest::newRow("letters and signs") << "a1 b:2-" << 10 << 2 << "12";
        // MaxLength 0: one character into the empty box, later only over a whole selection.
        QTest::newRow("no length") << "12" << 0 << 2 << "1";
    }
    void numericFilter()
    {
        QFETCH(QString, typed);
        QFETCH(int, maxLength);
        QFETCH(int, decimals);
        QFETCH(QString, result);
        auto* box = new FTextBox(host_);
        box->setIsNumber(true);
        box->setMaxLengthValue(maxLength);
        box->setAfterdecimal(decimals);
        box->setText(QStringLiteral("1"));
        // Emptying the box leaves a selected "0", so the first typed key replaces it instead of
        // being appended.
        box->setText(QString());  // becomes a selected "0"
        QCOMPARE(box->text(), QStringLiteral("0"));
        QCOMPARE(box->selectedText(), QStringLiteral("0"));
        QTest::keyClicks(box, typed);
        QCOMPARE(box->text(), result);
    }

    void numericKeyRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<bool>("passes");
        QTest::newRow("enter always") << "1234567.89" << 10 << 0 << "\r" << 10 << 2 << true;
        QTest::newRow("backspace always") << "" << 0 << 0 << "\b" << 0 << 2 << true;
        QTest::newRow("ctrl+c cancelled") << "12" << 2 << 0 << "\x03" << 10 << 2 << false;
        // A point may only go where at most `afterdecimal` characters follow it.
        QTest::newRow("point with 3 after") << "1234" << 1 << 0 << "." << 10 << 2 << false;
        QTest::newRow("point with 2 after") << "1234" << 2 << 0 << "." << 10 << 2 << true;
        QTest::newRow("third decimal") << "1.23" << 4 << 0 << "4" << 10 << 2 << false;
        QTest::newRow("digit before the point") << "1.23" << 0 << 0 << "4" << 10 << 2 << true;
        // Without a point the integer part stops at MaxLength - afterdecimal - 1.
        QTest::newRow("eighth integer digit") << "1234567" << 7 << 0 << "8" << 10 << 2 << false;
        QTest::newRow("point after seven") << "1234567" << 7 << 0 << "." << 10 << 2 << true;
        // When the key replaces all seven selected digits, the result has only one digit, so it
        // passes.
        QTest::newRow("over a whole selection") << "1234567" << 0 << 7 << "8" << 10 << 2 << true;
    }
    void numericKeyRules()
    {
        QFETCH(QString, text);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(QString, key);
        QFETCH(int, maxLength);
        QFETCH(int, decimals);
        QFETCH(bool, passes);
        // NumericKeyPasses takes the key code, the current text, the selection start and length,
        // MaxLength and the number of decimals. The rules can therefore be checked without a
        // widget.
        QCOMPARE(FTextBox::NumericKeyPasses(key.at(0).unicode() == '\r' ? 13 : key.at(0).unicode(), text, selStart,
                                            selLength, maxLength, decimals),
                 passes);
    }

    void numericFilterCaretBeforePoint()
    {
        auto* box = new FTextBox(host_);
        box->setIsNumber(true);
        box->setMaxLengthValue(10);
        box->setText(QStringLiteral("12.5"));
        box->setCursorPosition(0);
        QTest::keyClicks(box, QStringLiteral("9999999"));
        // Six of the seven nines pass before the text reaches ten characters. The integer part
        // then has eight digits, because the seven-digit limit holds only while there is no point.
        QCOMPARE(box->text(), QStringLiteral("99999912.5"));  // digits pass until MaxLength
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);  // Ctrl+V is a cancelled character
        QCOMPARE(box->text(), QStringLiteral("99999912.5"));
    }

    void numericPasteIsChecked_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("result");
        QTest::newRow("number") << "3.5" << "3.5";
        QTest::newRow("letters") << "12a" << "0";
        QTest::newRow("three decimals") << "1.234" << "0";
        QTest::newRow("too long: cut to MaxLength") << "12345678901" << "1234567890";
        QTest::newRow("two points") << "1.2.3" << "0";
    }
    void numericPasteIsChecked()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, result);
        auto* box = new FTextBox(host_);
        box->setIsNumber(true);
        box->setMaxLengthValue(10);
        box->setText(QStringLiteral("0"));
        box->selectAll();
        // Both insert and paste (which goes through the system clipboard below) must apply the
        // same check. A rejected text leaves the selected "0" in place, while an over-long number
        // is cut to the first ten characters.
        box->insert(pasted);
        QCOMPARE(box->text(), result);
        QGuiApplication::clipboard()->setText(pasted);
        box->setText(QStringLiteral("0"));
        box->selectAll();
        box->paste();
        QCOMPARE(box->text(), result);
    }

    void emptyNumericBecomesSelectedZero()
    {
        auto* box = new FTextBox(host_);
        box->setIsNumber(true);
        box->setMaxLengthValue(10);
        box->setText(QStringLiteral("5"));
        box->setCursorPosition(1);
        QStringList seen;
        connect(box, &FTextBox::Change, box, [&] { seen << box->text(); });
        QTest::keyClick(box, Qt::Key_Backspace);
        // Backspace raises Change twice: once for the empty text, then again when the box puts
        // back a selected "0".
        QCOMPARE(seen, (QStringList{"", "0"}));
        QCOMPARE(box->selectedText(), QStringLiteral("0"));
        QTest::keyClick(box, Qt::Key_7);
        QCOMPARE(box->text(), QStringLiteral("7"));
    }

    void hostKeyPressComesFirst()
    {
        auto* box = new FTextBox(host_);
        // The host gets the key by reference before the box handles it. Setting it to 0 drops the
        // key and another value replaces it, so "xay" gives "by".
        connect(box, &FTextBox::KeyPress, box, [](int& k) {
            if (k == 'x')
                k = 0;  // cancelled by the host
            else if (k == 'a')
                k = 'b';
        });
        QTest::keyClicks(box, QStringLiteral("xay"));
        QCOMPARE(box->Text(), QStringLiteral("by"));
        // KeyDown carries the key code (Enter is 13).
        int code = 0;
        // KeyDown passes the key code and a second int, both by reference.
        connect(box, &FTextBox::KeyDown, box, [&](int& k, int&) { code = k; });
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(code, 13);
    }

    void textBoxFrameAndHover()
    {
        host_->show();
        // Sizes are in twips at 15 per pixel, so the 600-twip height is still shown as 20 pixels.
        auto* box = kopr::MakeFTextBox(host_, QStringLiteral("txtPW"), QRect(150, 150, 2325, 600), true, true);
        box->show();
        QCOMPARE(box->objectName(), QStringLiteral("txtPW"));
        QCOMPARE(box->height(), 20);  // always 300 twips
        QCOMPARE(box->echoMode(), QLineEdit::Password);
        // The password character is read from the style hint, because it is not stored on the line
        // edit.
        QCOMPARE(box->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, box), int('*'));
        QTest::keyClicks(box, QStringLiteral("ab"));
        QCOMPARE(box->Text(), QStringLiteral("ab"));
        QImage img = box->grab().toImage();
        // When idle, a ring in the button-face colour surrounds a white panel that starts at (1,
        // 1).
        QCOMPARE(Hex(At(img, 0, 0)), Hex(kopr::SystemColorRgb(kopr::kColorButtonFace)));
        QCOMPARE(Hex(At(img, 1, 1)), Hex(0xFFFFFF));  // the panel
        // A position on the ring does not start the hover; one inside the panel does, and it
        // paints both corners of the ring in 0x6A240A.
        ctl::Move(box, QPoint(1, 1));                   // the ring starts nothing
        QVERIFY(!box->IsHovered());
        ctl::Move(box, QPoint(20, 10));
        QVERIFY(box->IsHovered());
        img = box->grab().toImage();
        QCOMPARE(Hex(At(img, 0, 0)), Hex(0x6A240A));
        QCOMPARE(Hex(At(img, box->width() - 1, 19)), Hex(0x6A240A));
        // Losing the focus removes the frame; the hover lasts until the poll ends it.
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(box, &out);
        QVERIFY(!box->FrameShown());
        QVERIFY(box->IsHovered());
        QCursor::setPos(box->mapToGlobal(QPoint(400, 200)));
        box->CheckHover();
        QVERIFY(!box->IsHovered());
    }

    void textBoxSavedBackColourColoursTheFieldOnly()
    {
        auto* box = new FTextBox(host_);
        box->resize(120, 20);
        // A saved backcolor colours only the inner field: (60, 4) takes it while the panel at (1,
        // 10) stays white. setBackColor then colours the panel as well.
        box->ReadProperties(kopr::PropertyBag{{QStringLiteral("backcolor"), 0xC0C0FF}});
        QImage img = box->grab().toImage();
        QCOMPARE(Hex(At(img, 1, 10)), Hex(0xFFFFFF));
        QCOMPARE(Hex(At(img, 60, 4)), Hex(0xC0C0FF));
        box->setBackColor(0xC0E0FF);
        img = box->grab().toImage();
        QCOMPARE(Hex(At(img, 1, 10)), Hex(0xC0E0FF));
    }

    void autoSelectAllOnFocus()
    {
        auto* box = new FTextBox(host_);
        box->setAutoSelAll(true);
        box->setText(QStringLiteral("abc"));
        // The focus event is sent directly, so the box does not need a shown window. A tab reason
        // with AutoSelAll set selects the whole text.
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(box, &in);
        QCOMPARE(box->selectedText(), QStringLiteral("abc"));
    }

    // ----- FCombo -----------------------------------------------------------------------------

    void comboListIndex()
    {
        // The rectangle is in twips.
        auto* c = kopr::MakeFCombo(host_, QStringLiteral("cboPage"), QRect(0, 0, 1785, 390));
        QSignalSpy click(c, &FCombo::Click);
        c->AddItem(QStringLiteral("[全部]"));
        c->AddItem(QStringLiteral("1"));
        c->AddItem(QStringLiteral("2"));
        QCOMPARE(c->ListIndex(), -1);  // adding chooses nothing
        QCOMPARE(c->ListCount(), 3);
        QCOMPARE(click.count(), 0);
        QCOMPARE(c->Text(), QString());
        // Only a real change of index raises Click. Repeating index 2 does not, and indexes
        // outside 0 to 2 (3 and -5) are ignored.
        c->setListIndex(2);
        QCOMPARE(click.count(), 1);
        QCOMPARE(c->Text(), QStringLiteral("2"));
        c->setListIndex(2);  // no change: no choice
        QCOMPARE(click.count(), 1);
        c->setListIndex(3);  // outside the list: ignored
        c->setListIndex(-5);
        QCOMPARE(c->ListIndex(), 2);
        QCOMPARE(click.count(), 1);
        // Disabled, a set index still raises Click.
        c->setEnabled(false);
        c->setListIndex(1);
        QCOMPARE(click.count(), 2);
        // Clear resets the index to -1 without raising Click.
        c->Clear();
        QCOMPARE(c->ListIndex(), -1);
        QCOMPARE(c->ListCount(), 0);
        QCOMPARE(c->Text(), QString());
        QCOMPARE(click.count(), 2);
        c->AddItem(QStringLiteral("x"), 5);  // an index beyond the list: ignored
        QCOMPARE(c->ListCount(), 0);
        // Picking the entry already chosen from the dropped list is a choice too.
        c->setEnabled(true);
        c->AddItem(QStringLiteral("a"));
        c->AddItem(QStringLiteral("b"));
        c->setListIndex(1);
        const int before = int(click.count());
        // An activated signal sent while the list is dropped counts as a choice even when it
        // repeats index 1.
        c->showPopup();
        emit c->activated(1);
        QCOMPARE(click.count(), before + 1);
        c->hidePopup();
    }

    void comboSizeAndFace()
    {
        auto* c = kopr::MakeFCombo(host_, QStringLiteral("cboStyle"), QRect(0, 0, 300, 600));
        // 300 twips would be 20 pixels, and the width is raised to the 390-twip minimum, 26
        // pixels. The 600-twip height is ignored.
        QCOMPARE(c->width(), 26);   // at least 390 twips
        QCOMPARE(c->height(), 20);  // the combo box's own height
        c->resize(100, 20);
        QImage img = c->grab().toImage();
        QCOMPARE(Hex(At(img, 50, 0)), Hex(kopr::SystemColorRgb(kopr::kColorButtonFace)));
        QCOMPARE(Hex(At(img, 50, 10)), Hex(0xFFFFFF));
        // The arrow box is at the right end of the 100-pixel width. At x 90, row 4 shows the
        // button face and row 8 the black top of the glyph.
        QCOMPARE(Hex(At(img, 100 - 10, 4)), Hex(kopr::SystemColorRgb(kopr::kColorButtonFace)));  // arrow box
        QCOMPARE(Hex(At(img, 100 - 10, 8)), Hex(0));  // the glyph's top row
        host_->show();
        c->show();
        ctl::Move(c, QPoint(50, 10));
        QCOMPARE(c->FaceLook(), 1);
        img = c->grab().toImage();
        QCOMPARE(Hex(At(img, 50, 0)), Hex(0x6A240A));
        // On hover the ring and the separator at x 82 turn 0x6A240A, and the arrow box turns
        // 0xD2BDB6.
        QCOMPARE(Hex(At(img, 100 - 18, 10)), Hex(0x6A240A));  // separator
        QCOMPARE(Hex(At(img, 100 - 5, 4)), Hex(0xD2BDB6));
        // A press at x 80 lies left of the separator at x 82 and gets no pressed look. A press at
        // x 95 is inside the arrow part and gets look 2.
        ctl::SendMouse(c, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(100 - 20, 10));
        QVERIFY(c->FaceLook() != 2);  // left of the arrow part: no pressed look
        ctl::SendMouse(c, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(100 - 5, 10));
        QCOMPARE(c->FaceLook(), 2);
        // A Leave event ends both the hover and the pressed look, and FaceLook goes back to 0.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(c, &leave);
        QCOMPARE(c->FaceLook(), 0);
    }

    void comboClickDropsTheList_data()
    {
        QTest::addColumn<bool>("editable");
        QTest::addColumn<int>("x");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("expands");
        QTest::newRow("list-only, on the label") << false << 10 << Qt::LeftButton << true;
        QTest::newRow("list-only, right button") << false << 10 << Qt::RightButton << false;
        QTest::newRow("editable, on the field") << true << 10 << Qt::LeftButton << false;
        // An editable combo drops its list only from the arrow part (x 95 of 100). A list-only
        // combo drops it from a left click anywhere, but not from a right click.
        QTest::newRow("editable, on the arrow") << true << 95 << Qt::LeftButton << true;
    }
    void comboClickDropsTheList()
    {
        QFETCH(bool, editable);
        QFETCH(int, x);
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, expands);
        host_->show();
        auto* c = new FCombo(host_);
        c->resize(100, 20);
        c->setEnabledText(editable);
        c->AddItem(QStringLiteral("a"));
        c->show();
        QSignalSpy expand(c, &FCombo::Expand);
        ctl::Click(c, QPoint(x, 10), button);
        QCOMPARE(expand.count(), expands ? 1 : 0);
        // Any list that was dropped is closed before cleanup deletes the host.
        c->hidePopup();
    }

    void comboEditableText()
    {
        auto* c = new FCombo(host_);
        c->setEnabledText(true);
        QVERIFY(c->EnabledText());
        QSignalSpy change(c, &FCombo::Change);
        c->setTextValue(QStringLiteral("abc"));
        QCOMPARE(c->Text(), QStringLiteral("abc"));
        // setTextValue may raise Change more than once, so only the single Change from Clear is
        // counted exactly.
        QVERIFY(change.count() >= 1);
        const int before = change.count();
        c->Clear();  // the field held text: Change
        QCOMPARE(change.count(), before + 1);
        QCOMPARE(c->Text(), QString());
    }

    // ----- Factory looks ----------------------------------------------------------------------

    void factoryButtonLooks_data()
    {
        QTest::addColumn<int>("look");
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("back");
        QTest::addColumn<int>("hoverBack");
        QTest::addColumn<int>("locks");
        QTest::newRow("dialog") << int(kopr::ButtonLook::Dialog) << 2 << int(SysColor(15)) << int(SysColor(15)) << 0;
        QTest::newRow("visible navigation")
            << int(kopr::ButtonLook::NavigationVisible) << 3 << 0xFFFFFF << int(SysColor(9)) << 1;
        QTest::newRow("hidden navigation")
            << int(kopr::ButtonLook::NavigationHidden) << 2 << int(SysColor(15)) << int(SysColor(15)) << 0;
    }
    void factoryButtonLooks()
    {
        QFETCH(int, look);
        QFETCH(int, style);
        QFETCH(int, back);
        QFETCH(int, hoverBack);
        QFETCH(int, locks);
        auto* b = kopr::MakeXPButton(host_, QStringLiteral("XPButton1"), QStringLiteral("登陆(&O)"),
                                     QRect(5280, 2640, 1095, 375), kopr::ButtonLook(look));
        QCOMPARE(b->objectName(), QStringLiteral("XPButton1"));
        // Twips are divided by 15: 5280, 2640, 1095 and 375 give 352, 176, 73 and 25.
        QCOMPARE(b->geometry(), QRect(352, 176, 73, 25));
        QCOMPARE(b->Caption(), QStringLiteral("登陆(&O)"));
        // The access key is the character after the ampersand in "登陆(&O)".
        QCOMPARE(b->AccessKey(), QStringLiteral("O"));
        QCOMPARE(b->ButtonStyle(), style);
        QCOMPARE(b->BackColor(), OleColor(back));
        QCOMPARE(b->HoverBackColor(), OleColor(hoverBack));
        QCOMPARE(b->HoverColorLocks(), locks);
        QCOMPARE(b->CaptionAlign(), 2);
        QCOMPARE(b->Mode(), 0);
        QVERIFY(!b->IsDrawingDelayed());
        QSignalSpy clicked(b, &QAbstractButton::clicked);
        // The click is sent with the host not shown and must still emit clicked once.
        ctl::Click(b, QPoint(30, 12));
        QCOMPARE(clicked.count(), 1);
    }

    void factoryXButtonLooks()
    {
        // The navigation look is checked through its style, hover colour and edge colour, with an
        // empty caption.
        auto* nav = kopr::MakeXButton(host_, QStringLiteral("cmdFirst"), QString(), QRect(0, 0, 330, 330));
        QCOMPARE(nav->style(), 1);
        QCOMPARE(nav->MouseOnColor(), OleColor(0xD8BFB6));
        QCOMPARE(nav->Style3DColor1(), OleColor(0x6A240A));
        QCOMPARE(nav->caption(), QString());
        // A close button gets a white caption on a 0x6A240A face and the tooltip 关闭.
        auto* close = kopr::MakeXButton(host_, QStringLiteral("cmdClose"), QStringLiteral("×"), QRect(0, 0, 255, 255));
        QCOMPARE(close->BackColorValue(), OleColor(0x6A240A));
        QCOMPARE(close->ForeColor(), OleColor(0xFFFFFF));
        QCOMPARE(close->ToolTip(), QStringLiteral("关闭"));
        auto* mainClose = kopr::MakeXButton(host_, QStringLiteral("cmdClose"), QStringLiteral("×"), QRect(0, 0, 255, 255),
                                            kopr::XButtonLook::CloseMain);
        QCOMPARE(mainClose->BackColorValue(), OleColor(0xFF8080));
        // BackColorValue is the BBGGRR value, while BackColor is the QColor. 0xFF8080 therefore
        // has red 0x80, green 0x80 and blue 0xFF.
        QCOMPARE(mainClose->BackColor(), QColor(0x80, 0x80, 0xFF));
    }

private:
    // The host is created in init and deleted in cleanup, and it owns every control of the current
    // test.
    QWidget* host_ = nullptr;
};

QTEST_MAIN(TestFlatControls)
#include "test_flat_controls.moc"
