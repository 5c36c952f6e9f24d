// XPButton: property setters and their ranges, access keys, event order for mouse and keys,
// option groups, hover start and end, and the saved settings.
#include "ControlTestUtil.h"
#include "XPButton.h"

#include <QCursor>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

using kopr::OleColor;
using kopr::SysColor;

namespace {

// Records the events a button raises, in order.
struct Recorder {
    QStringList log;
    QStringList marks;
    // Each connection uses the button as its context object, so it ends when the button is
    // destroyed.
    explicit Recorder(XPButton* b)
    {
        // Each raised event becomes one log entry, named after the event with the button number,
        // key code or flag appended, for example MouseDown1 for a left press.
        QObject::connect(b, &XPButton::MouseDown, b, [this](int button, int, double, double) { log << QStringLiteral("MouseDown%1").arg(button); });
        // MouseUp, KeyDown and KeyUp pass the button or key as a non-const int reference, so these
        // lambdas must take int& to match the signal.
        QObject::connect(b, &XPButton::MouseUp, b, [this](int& button, int, double, double) { log << QStringLiteral("MouseUp%1").arg(button); });
        QObject::connect(b, &XPButton::KeyDown, b, [this](int& key, int) { log << QStringLiteral("KeyDown%1").arg(key); });
        QObject::connect(b, &XPButton::KeyUp, b, [this](int& key, int) { log << QStringLiteral("KeyUp%1").arg(key); });
        // The bool argument formats as 1 or 0, so a hover start logs MouseOnButton1 and its end
        // logs MouseOnButton0.
        QObject::connect(b, &XPButton::MouseOnButton, b, [this](bool on) { log << QStringLiteral("MouseOnButton%1").arg(on); });
        // MouseMove is logged without coordinates, so any two moves compare equal in the expected
        // lists.
        QObject::connect(b, &XPButton::MouseMove, b, [this](int, int, double, double) { log << QStringLiteral("MouseMove"); });
        QObject::connect(b, &XPButton::Click, b, [this] { log << QStringLiteral("Click"); });
        QObject::connect(b, &XPButton::DoubleClick, b, [this](int button) { log << QStringLiteral("DoubleClick%1").arg(button); });
        // PropertyChanged keys are the button's own setting names, which differ from the setter
        // names: setButtonStyle marks BackStyle, setCaptionAlign marks CapAlign.
        QObject::connect(b, &XPButton::PropertyChanged, b, [this](const QString& key) { marks << key; });
    }
};

// Records key events that reach a container.
class KeySink : public QObject {
public:
    // Qt key codes of every key press the filter sees on the watched object, in arrival order.
    QList<int> keys;
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Only presses are kept, so a forwarded release does not add a second entry.
        if (e->type() == QEvent::KeyPress)
            keys << static_cast<QKeyEvent*>(e)->key();
        // Returning false lets the event go on to its target; the sink only watches.
        return false;
    }
};

// Sends one key event straight to the widget with sendEvent, so it is handled before the call
// returns and needs neither focus nor a shown window; autoRepeat marks the repeats that a held key
// produces.
void key(QWidget* w, QEvent::Type type, int k, bool autoRepeat = false, const QString& text = QString())
{
    QKeyEvent e(type, k, Qt::NoModifier, text, autoRepeat);
    QApplication::sendEvent(w, &e);
}

// Reads a numeric setting by name so the data-driven range test can reach any of them; an unknown
// name gives -99, which no expected value uses, so a misspelt property fails the compare.
int get(XPButton* b, const QString& name)
{
    if (name == QLatin1String("ButtonStyle")) return b->ButtonStyle();
    if (name == QLatin1String("Mode")) return b->Mode();
    if (name == QLatin1String("CaptionAlign")) return b->CaptionAlign();
    if (name == QLatin1String("CaptionStyle")) return b->CaptionStyle();
    if (name == QLatin1String("ButtonShape")) return b->ButtonShape();
    if (name == QLatin1String("PictureAlign")) return b->PictureAlign();
    if (name == QLatin1String("GradientMode")) return b->GradientMode();
    if (name == QLatin1String("PictureSize")) return b->PictureSize();
    return -99;
}

// Counterpart of get; an unknown name changes nothing.
void set(XPButton* b, const QString& name, int v)
{
    if (name == QLatin1String("ButtonStyle")) b->setButtonStyle(v);
    else if (name == QLatin1String("Mode")) b->setMode(v);
    else if (name == QLatin1String("CaptionAlign")) b->setCaptionAlign(v);
    else if (name == QLatin1String("CaptionStyle")) b->setCaptionStyle(v);
    else if (name == QLatin1String("ButtonShape")) b->setButtonShape(v);
    else if (name == QLatin1String("PictureAlign")) b->setPictureAlign(v);
    else if (name == QLatin1String("GradientMode")) b->setGradientMode(v);
    else if (name == QLatin1String("PictureSize")) b->setPictureSize(v);
}

// A square pixmap of one colour, used wherever a test only needs some non-null picture.
QPixmap solidPicture(int size, QColor colour)
{
    QPixmap p(size, size);
    p.fill(colour);
    return p;
}

}  // namespace

// Every test starts from a fresh 400 x 300 host; buttons are created as its children with new and
// go with it in cleanup.
class TestXPButton : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        host_ = new QWidget;
        host_->resize(400, 300);
        QPalette pal = host_->palette();
        // This window colour is what a button takes as its face when no back colour is loaded,
        // which savedSettingsRead checks as 0xC0C0C0.
        pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
        host_->setPalette(pal);
    }
    void cleanup()
    {
        // Deleting the host deletes every button still parented to it, so the tests create buttons
        // and leave them.
        delete host_;
        host_ = nullptr;
    }

    // Each row sets one value and expects what the getter returns afterwards: the value itself
    // when accepted, or the starting value when refused, 2 for CaptionAlign and 0 for the rest;
    // mark is the PropertyChanged key an accepted change raises, empty for a refused one.
    void rangeCheckedSetters_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("mark");
        // Both -1 and 8 are refused while 7 is accepted, so the setter keeps ButtonStyle within 0
        // to 7.
        QTest::newRow("style 8 refused") << "ButtonStyle" << 8 << 0 << "";
        QTest::newRow("style -1 refused") << "ButtonStyle" << -1 << 0 << "";
        QTest::newRow("style 7") << "ButtonStyle" << 7 << 7 << "BackStyle";
        QTest::newRow("mode 3 refused") << "Mode" << 3 << 0 << "";
        QTest::newRow("mode 1") << "Mode" << 1 << 1 << "Mode";
        // A refused request keeps CaptionAlign at its starting 2 rather than clamping to the top
        // of the range.
        QTest::newRow("caption align 3 refused") << "CaptionAlign" << 3 << 2 << "";
        QTest::newRow("caption align 0") << "CaptionAlign" << 0 << 0 << "CapAlign";
        QTest::newRow("caption style 3 refused") << "CaptionStyle" << 3 << 0 << "";
        QTest::newRow("caption style 2") << "CaptionStyle" << 2 << 2 << "CapStyle";
        QTest::newRow("shape 7 refused") << "ButtonShape" << 7 << 0 << "";
        QTest::newRow("shape 6") << "ButtonShape" << 6 << 6 << "Shape";
        QTest::newRow("picture align 6 refused") << "PictureAlign" << 6 << 0 << "";
        QTest::newRow("picture align 3") << "PictureAlign" << 3 << 3 << "ImgAlign";
        QTest::newRow("gradient 5 refused") << "GradientMode" << 5 << 0 << "";
        QTest::newRow("gradient 4") << "GradientMode" << 4 << 4 << "Gradient";
        QTest::newRow("picture size 5 refused") << "PictureSize" << 5 << 0 << "";
        QTest::newRow("picture size 3") << "PictureSize" << 3 << 3 << "ImgSize";
    }
    void rangeCheckedSetters()
    {
        QFETCH(QString, property);
        QFETCH(int, value);
        QFETCH(int, expected);
        QFETCH(QString, mark);
        auto* b = new XPButton(host_);
        b->resize(80, 24);
        // The face is captured before the setter so a refused value can be shown to leave the
        // drawing untouched, image against image.
        const QImage before = b->BackBuffer();
        // Attached after the resize, so marks from the size change are not counted.
        Recorder r(b);
        set(b, property, value);
        QCOMPARE(get(b, property), expected);
        if (mark.isEmpty()) {
            // The collected marks go into the failure message.
            QVERIFY2(r.marks.isEmpty(), qPrintable(r.marks.join(u',')));
            QCOMPARE(b->BackBuffer(), before);  // nothing redrawn
        } else {
            QVERIFY2(r.marks.contains(mark), qPrintable(r.marks.join(u',')));
        }
    }

    // A new button is a command button, mode 0, which refuses Value True without raising a mark;
    // writing False is accepted and marked Value even though the value was already False.
    void valueOfCommandButton()
    {
        auto* b = new XPButton(host_);
        Recorder r(b);
        b->setValue(true);
        QCOMPARE(b->value(), false);
        QVERIFY(r.marks.isEmpty());
        b->setValue(false);
        QCOMPARE(r.marks, QStringList{QStringLiteral("Value")});
    }

    void pictureSizeSlots()
    {
        auto* b = new XPButton(host_);
        QCOMPARE(b->PictureSize(), 0);  // a new instance takes 16 at first use
        QCOMPARE(b->ImgSize(), 16);
        // Slot 3 maps to 40 pixels in ImgSize, while PictureSize keeps the slot number.
        b->setPictureSize(3);
        QCOMPARE(b->ImgSize(), 40);
        QCOMPARE(b->PictureSize(), 3);
    }

    void captionCentredWithPictureAboveOrBelow()
    {
        auto* b = new XPButton(host_);
        b->setPictureAlign(4);
        b->setCaptionAlign(0);
        QCOMPARE(b->CaptionAlign(), 0);  // accepted without a picture
        // Set to 2 before the picture arrives, so the refused request below has a known value to
        // keep.
        b->setCaptionAlign(2);
        b->setPicture(solidPicture(16, Qt::red));
        b->setCaptionAlign(0);
        QCOMPARE(b->CaptionAlign(), 2);  // refused with the picture above
        auto* c = new XPButton(host_);
        c->setCaptionAlign(1);
        // Shape 3 moves an already accepted caption alignment of 1 back to 2.
        c->setButtonShape(3);
        QCOMPARE(c->CaptionAlign(), 2);
        c->setCaptionAlign(0);
        // After a request for 0 and picture align 5 the alignment still reads 2.
        c->setPictureAlign(5);
        QCOMPARE(c->CaptionAlign(), 2);
    }

    void accessKey_data()
    {
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QString>("key");
        QTest::newRow("last ampersand") << QStringList{QStringLiteral("退出(&X)")} << "X";
        QTest::newRow("two ampersands: the last") << QStringList{QStringLiteral("&A&B")} << "B";
        // An ampersand at the very end has no character after it, which clears the key the first
        // caption set.
        QTest::newRow("trailing ampersand: none") << QStringList{QStringLiteral("登陆(&O)"), QStringLiteral("end&")} << "";
        // A caption without "&" leaves the access key as it was.
        QTest::newRow("kept") << QStringList{QStringLiteral("登陆(&O)"), QStringLiteral("打印查询")} << "O";
    }
    void accessKey()
    {
        QFETCH(QStringList, captions);
        QFETCH(QString, key);
        auto* b = new XPButton(host_);
        // Captions are applied in order, so later rows test what a caption does to the key an
        // earlier one left.
        for (const QString& c : captions)
            b->setCaption(c);
        QCOMPARE(b->AccessKey(), key);
        QCOMPARE(b->Caption(), captions.last());  // the caption reads back exactly as set
    }

    void accessKeyAndDefaultKeys()
    {
        auto* b = new XPButton(host_);
        b->setCaption(QStringLiteral("退出(&X)"));
        // Both the inherited clicked signal and the button's own Click event are watched, so one
        // access-key press must raise each exactly once.
        QSignalSpy clicked(b, &QAbstractButton::clicked);
        Recorder r(b);
        b->AccessKeyPress('X');
        QCOMPARE(r.log, QStringList{QStringLiteral("Click")});
        QCOMPARE(clicked.count(), 1);
        // Mode 1 makes the button a check box, where the access key toggles Value as well as
        // clicking.
        b->setMode(1);
        r.log.clear();
        b->AccessKeyPress(13);  // Enter on a check box that is the default button: nothing
        // 27, Escape, raises nothing either and leaves Value False.
        b->AccessKeyPress(27);
        QVERIFY(r.log.isEmpty());
        QCOMPARE(b->value(), false);
        // The access letter still works on the check box and sets Value.
        b->AccessKeyPress('X');
        QCOMPARE(b->value(), true);
    }

    void altAccessKeyClicks()
    {
        // The host is shown and exposed so the key press goes through a real top-level window.
        host_->show();
        QVERIFY(QTest::qWaitForWindowExposed(host_));
        auto* b = new XPButton(host_);
        b->setCaption(QStringLiteral("保存(&S)"));
        b->show();
        QSignalSpy clicked(b, &QAbstractButton::clicked);
        // The key is sent to the host, not to the button; one click shows that Alt plus the letter
        // after the ampersand reached the button from there.
        QTest::keyClick(host_, Qt::Key_S, Qt::AltModifier);
        QCOMPARE(clicked.count(), 1);
    }

    void defaultAndCancelKeys()
    {
        host_->show();
        QVERIFY(QTest::qWaitForWindowExposed(host_));
        // ok and cancel share the host, so Return and Escape sent to the host must each reach the
        // right one.
        auto* ok = new XPButton(host_);
        auto* cancel = new XPButton(host_);
        ok->setDefaultButton(true);
        cancel->setCancelButton(true);
        ok->show();
        cancel->show();
        QSignalSpy okClicked(ok, &QAbstractButton::clicked);
        QSignalSpy cancelClicked(cancel, &QAbstractButton::clicked);
        QTest::keyClick(host_, Qt::Key_Return);
        QTest::keyClick(host_, Qt::Key_Escape);
        QCOMPARE(okClicked.count(), 1);
        QCOMPARE(cancelClicked.count(), 1);
        ok->setMode(1);  // Enter on a default check box does nothing
        QTest::keyClick(host_, Qt::Key_Return);
        // Return on the default check box leaves Value False.
        QVERIFY(!ok->value());
    }

    // Buttons are numbered 1 for left and 2 for right; only a left press and release inside the
    // button end in Click.
    void mouseClickOrder()
    {
        auto* b = new XPButton(host_);
        b->resize(80, 24);
        Recorder r(b);
        ctl::SendMouse(b, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(10, 10));
        // The face is drawn pressed from the press until the release.
        QVERIFY(b->IsDrawPressed());
        ctl::SendMouse(b, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(10, 10));
        QVERIFY(!b->IsDrawPressed());
        QCOMPARE(r.log, (QStringList{"MouseDown1", "MouseUp1", "Click"}));
        r.log.clear();
        ctl::Click(b, QPoint(10, 10), Qt::RightButton);  // no Click for the right button
        QCOMPARE(r.log, (QStringList{"MouseDown2", "MouseUp2"}));
        r.log.clear();
        // A release outside the button gives no click.
        ctl::SendMouse(b, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(10, 10));
        // x 200 lies outside the 80-pixel width, so the release is off the button.
        ctl::SendMouse(b, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(200, 10));
        QCOMPARE(r.log, (QStringList{"MouseDown1", "MouseUp1"}));
    }

    // A check-box click toggles Value before raising Click, so the handler reads the new value: 1
    // after the first click, 0 after the second.
    void checkBoxClickTogglesBeforeClick()
    {
        auto* b = new XPButton(host_);
        b->resize(80, 24);
        b->setMode(1);
        QStringList log;
        connect(b, &XPButton::Click, b, [&] { log << QStringLiteral("Click value=%1").arg(b->value()); });
        ctl::Click(b, QPoint(5, 5));
        ctl::Click(b, QPoint(5, 5));
        QCOMPARE(log, (QStringList{"Click value=1", "Click value=0"}));
    }

    void doubleClick()
    {
        auto* b = new XPButton(host_);
        b->resize(80, 24);
        Recorder r(b);
        // A single click first, so the double-click event follows a press and release as real
        // input gives it.
        ctl::Click(b, QPoint(5, 5));
        r.log.clear();
        ctl::SendMouse(b, QEvent::MouseButtonDblClick, Qt::LeftButton, QPoint(5, 5));
        // The double click is reported first and is then treated as a new left press, which draws
        // the face pressed.
        QCOMPARE(r.log, (QStringList{"DoubleClick1", "MouseDown1"}));
        QVERIFY(b->IsDrawPressed());
        ctl::SendMouse(b, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(5, 5));
        QVERIFY(!r.log.contains(QStringLiteral("Click")));  // the double click's release gives no click
        r.log.clear();
        ctl::Click(b, QPoint(5, 5), Qt::RightButton);
        r.log.clear();
        ctl::SendMouse(b, QEvent::MouseButtonDblClick, Qt::RightButton, QPoint(5, 5));
        // A right double click logs DoubleClick2, the MouseDown that follows reports button 1, and
        // the face is not drawn pressed.
        QCOMPARE(r.log, (QStringList{"DoubleClick2", "MouseDown1"}));
        QVERIFY(!b->IsDrawPressed());
    }

    void spaceKey_data()
    {
        // In both rows the three KeyDown32 entries are the first press and two auto-repeat
        // presses, and KeyUp32 comes once, for the final non-repeat release; 32 is the space key's
        // code.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("command: Click before KeyUp")
            << 0 << QStringList{"KeyDown32", "KeyDown32", "KeyDown32", "Click", "KeyUp32"};
        QTest::newRow("check box: KeyUp before Click")
            << 1 << QStringList{"KeyDown32", "KeyDown32", "KeyDown32", "KeyUp32", "Click"};
    }
    void spaceKey()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, expected);
        auto* b = new XPButton(host_);
        b->resize(80, 24);
        b->setMode(mode);
        Recorder r(b);
        key(b, QEvent::KeyPress, Qt::Key_Space);
        QVERIFY(b->IsDrawPressed());
        // Held: the key repeats; the face is pressed once.
        key(b, QEvent::KeyRelease, Qt::Key_Space, true);
        key(b, QEvent::KeyPress, Qt::Key_Space, true);
        key(b, QEvent::KeyRelease, Qt::Key_Space, true);
        key(b, QEvent::KeyPress, Qt::Key_Space, true);
        QVERIFY(b->IsDrawPressed());
        key(b, QEvent::KeyRelease, Qt::Key_Space);
        // MouseMove entries the key sequence may raise are dropped, so only key and click order is
        // compared.
        r.log.removeAll(QStringLiteral("MouseMove"));
        QCOMPARE(r.log, expected);
        QVERIFY(!b->IsDrawPressed());
        // Only the check box toggles; the command button's Value stays False.
        QCOMPARE(b->value(), mode == 1);
    }

    // The arrow key is passed on to the container, while Shift is reported to KeyDown under code
    // 16 rather than the Qt key code.
    void arrowKeysGoToTheContainer()
    {
        auto* b = new XPButton(host_);
        KeySink sink;
        host_->installEventFilter(&sink);
        Recorder r(b);
        key(b, QEvent::KeyPress, Qt::Key_Right);
        key(b, QEvent::KeyRelease, Qt::Key_Right);
        key(b, QEvent::KeyPress, Qt::Key_Shift);
        key(b, QEvent::KeyRelease, Qt::Key_Shift);
        // Lets any event posted to the host, rather than sent, arrive before the sink is read.
        QCoreApplication::processEvents();
        QCOMPARE(sink.keys, QList<int>{Qt::Key_Right});
        // The arrow never reaches KeyDown or KeyUp; the release of Shift never reaches KeyUp.
        QCOMPARE(r.log, QStringList{QStringLiteral("KeyDown16")});
    }

    // Mode 2 makes an option button; OptionGroup lists the option buttons of one container in
    // creation order, and setting one member clears the others.
    void optionGroup()
    {
        auto* frame = new QWidget(host_);
        XPButton* m[3];
        for (auto*& b : m) {
            b = new XPButton(frame);
            b->resize(60, 20);
            b->setMode(2);
        }
        QCOMPARE(XPButton::OptionGroup(frame), (QList<XPButton*>{m[0], m[1], m[2]}));
        m[0]->setValue(true);
        // Recorder only on m[1], so the one Click in its log comes from that click alone.
        Recorder rb(m[1]);
        ctl::Click(m[1], QPoint(5, 5));
        QVERIFY(!m[0]->value());
        QVERIFY(m[1]->value());
        QCOMPARE(rb.log.count(QStringLiteral("Click")), 1);
        rb.log.clear();
        ctl::Click(m[1], QPoint(5, 5));  // already set: nothing is raised
        QVERIFY(!rb.log.contains(QStringLiteral("Click")));
        QVERIFY(m[1]->value());

        // The set member turns into a command button: it leaves, and later members move up.
        m[1]->setMode(0);
        QVERIFY(!m[1]->value());
        // Leaving does not disturb the order of the rest: m[2] now follows m[0] directly.
        QCOMPARE(XPButton::OptionGroup(frame), (QList<XPButton*>{m[0], m[2]}));
        m[0]->setMode(0);
        m[2]->setMode(1);
        // Check boxes in mode 1 are not members either, so the group is empty.
        QVERIFY(XPButton::OptionGroup(frame).isEmpty());
    }

    void optionJoiningWhileSetClearsTheOthers()
    {
        auto* frame = new QWidget(host_);
        auto* a = new XPButton(frame);
        auto* b = new XPButton(frame);
        a->setMode(2);
        b->setMode(2);
        a->setValue(true);
        // A loaded option button that was saved set clears the members loaded before it.
        auto* c = new XPButton(frame);
        // The keys are given in lower case here, while WriteProperties lists Mode and Value; the
        // loaded settings take effect all the same.
        c->ReadProperties(kopr::PropertyBag{{QStringLiteral("mode"), 2}, {QStringLiteral("value"), true}});
        QVERIFY(!a->value());
        QVERIFY(c->value());
        // The loaded button joins the group, making three members.
        QCOMPARE(XPButton::OptionGroup(frame).size(), 3);
        // An ended member leaves its group.
        delete b;
        QCOMPARE(XPButton::OptionGroup(frame), (QList<XPButton*>{a, c}));
        // Another container keeps its own group.
        auto* other = new XPButton(host_);
        other->setMode(2);
        other->setValue(true);
        QVERIFY(c->value());
    }

    // With no member set, tab focus selects the focused option button and raises Click; once one
    // is set, focus alone changes nothing, and releasing an arrow key selects the button that
    // receives it.
    void optionSelectedByFocusAndArrowRelease()
    {
        auto* frame = new QWidget(host_);
        auto* a = new XPButton(frame);
        auto* b = new XPButton(frame);
        a->setMode(2);
        b->setMode(2);
        Recorder ra(a);
        // The same event object is sent to both buttons.
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(a, &in);
        QVERIFY(a->value());
        QCOMPARE(ra.log, QStringList{QStringLiteral("Click")});
        QApplication::sendEvent(b, &in);  // another member is set: nothing happens
        QVERIFY(!b->value());
        key(b, QEvent::KeyRelease, Qt::Key_Down);  // the release of an arrow selects it
        QVERIFY(b->value());
        QVERIFY(!a->value());
    }

    void hoverStartAndEnd()
    {
        // Shown so mapToGlobal gives screen positions at which QCursor::setPos can put the
        // pointer.
        host_->show();
        auto* b = new XPButton(host_);
        b->setGeometry(10, 10, 80, 24);
        b->show();
        Recorder r(b);
        ctl::Move(b, QPoint(5, 5));
        ctl::Move(b, QPoint(6, 5));
        // The first move starts the hover, logged before its own MouseMove; the second move only
        // logs MouseMove.
        QCOMPARE(r.log, (QStringList{"MouseOnButton1", "MouseMove", "MouseMove"}));
        QVERIFY(b->IsHovered());
        // The poll finds the pointer still over the button: nothing changes.
        QCursor::setPos(b->mapToGlobal(QPoint(20, 10)));
        // CheckMouseLeave reads the real pointer position instead of waiting for an event.
        b->CheckMouseLeave();
        QVERIFY(b->IsHovered());
        r.log.clear();
        // (300, 200) is outside the 80 x 24 button, so the poll ends the hover and raises
        // MouseOnButton0.
        QCursor::setPos(b->mapToGlobal(QPoint(300, 200)));
        b->CheckMouseLeave();
        QCOMPARE(r.log, QStringList{QStringLiteral("MouseOnButton0")});
        QVERIFY(!b->IsHovered());
        // A leave event ends the hover without waiting for the poll.
        ctl::Move(b, QPoint(5, 5));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(b, &leave);
        QVERIFY(!b->IsHovered());
    }

    // While the left button stays held, leaving redraws the face raised and coming back redraws it
    // pressed.
    void pressDraggedOffAndBack()
    {
        host_->show();
        auto* b = new XPButton(host_);
        b->setGeometry(10, 10, 80, 24);
        b->show();
        ctl::Move(b, QPoint(5, 5));
        ctl::SendMouse(b, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(5, 5));
        QVERIFY(b->IsDrawPressed());
        QCursor::setPos(b->mapToGlobal(QPoint(300, 200)));
        b->CheckMouseLeave();
        QVERIFY(!b->IsDrawPressed());  // raised while the pointer is off
        ctl::Move(b, QPoint(5, 5), Qt::LeftButton);
        QVERIFY(b->IsDrawPressed());  // pressed again when it comes back
        ctl::SendMouse(b, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(5, 5));
        QVERIFY(!b->IsDrawPressed());
    }

    void hoverColourLocks()
    {
        auto* b = new XPButton(host_);
        // Setting a hover colour explicitly locks it; the fore lock reads as 2.
        b->setHoverForeColor(0x0000FF);
        QCOMPARE(b->HoverColorLocks(), 2);
        b->setForeColor(0x00FF00);
        QCOMPARE(b->HoverForeColor(), OleColor(0x0000FF));  // no longer follows
        // Clearing the locks makes both hover colours follow again at once: the hover fore takes
        // the current 0x00FF00 and the hover back equals BackColor.
        b->setHoverColorLocks(0);
        QCOMPARE(b->HoverForeColor(), OleColor(0x00FF00));
        QCOMPARE(b->HoverBackColor(), b->BackColor());

        auto* g = new XPButton(host_);
        g->setGradientColor(0x123456);
        g->setGradientMode(2);
        // After these three calls the hover back colour is the gradient colour, not the back
        // colour just set.
        g->setBackColor(0x654321);
        QCOMPARE(g->HoverBackColor(), OleColor(0x123456));
        QCOMPARE(g->HoverColorLocks(), 0);  // the hover setter saw its own value: still locked

        // A system colour and its own translation count as the same colour.
        auto* s = new XPButton(host_);
        s->setBackColor(SysColor(kopr::kColorButtonFace));
        // BackColor reads back the RGB value of the system colour, not the system-colour code.
        QCOMPARE(s->BackColor(), kopr::SystemColorRgb(kopr::kColorButtonFace));
        QCOMPARE(s->HoverColorLocks(), 0);
        // Setting the hover fore colour to the value it already follows leaves the locks at 0.
        s->setHoverForeColor(kopr::TranslateColor(s->ForeColor()));
        QCOMPARE(s->HoverColorLocks(), 0);
    }

    // While drawing is delayed the setters leave the drawn face alone; ending the delay draws once
    // with every change and clears the delayed state.
    void delayedDrawing()
    {
        auto* b = new XPButton(host_);
        b->resize(80, 24);
        // A caption is drawn before the snapshot so that the later caption and colour give a
        // visibly different face.
        b->setCaption(QStringLiteral("甲"));
        const QImage before = b->BackBuffer();
        b->DelayDrawing(true);
        b->setCaption(QStringLiteral("乙乙乙"));
        b->setBackColor(0x0000FF);
        QCOMPARE(b->BackBuffer(), before);
        b->DelayDrawing(false);
        QVERIFY(b->BackBuffer() != before);
        QVERIFY(!b->IsDrawingDelayed());
    }

    void savedSettingsRead()
    {
        auto* b = new XPButton(host_);
        b->ReadProperties(kopr::PropertyBag{{QStringLiteral("caption"), QStringLiteral("确定(&Y)")},
                                            {QStringLiteral("capalign"), 0},
                                            {QStringLiteral("backstyle"), 9},  // loaded unchecked
                                            {QStringLiteral("cback"), 0x00FFFF},
                                            {QStringLiteral("lockhover"), 7}});
        QCOMPARE(b->Caption(), QStringLiteral("确定(&Y)"));
        // The access key is derived from a loaded caption as it is from setCaption.
        QCOMPARE(b->AccessKey(), QStringLiteral("Y"));
        QCOMPARE(b->CaptionAlign(), 0);
        QCOMPARE(b->ButtonStyle(), 9);
        // 7 is loaded as it stands, like backstyle 9.
        QCOMPARE(b->HoverColorLocks(), 7);
        QCOMPARE(b->HoverBackColor(), OleColor(0x00FFFF));  // no "cbhover": the "cback" just read
        // Keys not present take their starting values: the system button-text fore colour,
        // enabled, and drawing not delayed.
        QCOMPARE(b->ForeColor(), SysColor(kopr::kColorButtonText));
        QVERIFY(b->isEnabled());
        QVERIFY(!b->IsDrawingDelayed());

        // Without "cBack" the face takes the back colour of the form.
        auto* c = new XPButton(host_);
        c->ReadProperties(kopr::PropertyBag{});
        // The palette window colour set in init.
        QCOMPARE(c->BackColor(), OleColor(0xC0C0C0));

        // A saved icon is loaded, then the saved pointer 0 (not 99).
        auto* d = new XPButton(host_);
        d->ReadProperties(kopr::PropertyBag{{QStringLiteral("micon"), solidPicture(16, Qt::black)},
                                            {QStringLiteral("mpointer"), 0}});
        QCOMPARE(d->MousePointer(), 0);
        QVERIFY(!d->MouseIcon().isNull());
    }

    void savedSettingsWrite()
    {
        auto* b = new XPButton(host_);
        kopr::PropertyBag bag;
        // A new instance written at once shows which keys are written at their starting values.
        b->WriteProperties(bag);
        // Keys without a write default are always written; defaults are left out. A new
        // instance's gradient colour 0 and picture slot 0 differ from their defaults.
        QCOMPARE(bag.keys(), (QStringList{"Font", "cGradient", "Mode", "Value", "ImgSize", "cBack"}));
        b->setCaption(QStringLiteral("关闭"));
        b->setCaptionAlign(0);
        b->setMode(2);
        kopr::PropertyBag again;
        b->WriteProperties(again);
        // Settings changed from their defaults now appear in the bag with the values set.
        QCOMPARE(again.read(QStringLiteral("capalign")).toInt(), 0);
        QCOMPARE(again.read(QStringLiteral("caption")).toString(), QStringLiteral("关闭"));
        auto* copy = new XPButton(host_);
        // Reading the written bag into a fresh button reproduces caption, mode and back colour.
        copy->ReadProperties(again);
        QCOMPARE(copy->Caption(), b->Caption());
        QCOMPARE(copy->Mode(), 2);
        QCOMPARE(copy->BackColor(), b->BackColor());
    }

    // Ending a button while it is hovered must not raise MouseOnButton afterwards; the spy starts
    // after the hover began, so only a hover end raised by the deletion would be counted.
    void endingWhileHoveredStopsTheTimer()
    {
        host_->show();
        auto* b = new XPButton(host_);
        b->setGeometry(0, 0, 50, 20);
        b->show();
        ctl::Move(b, QPoint(5, 5));
        QVERIFY(b->IsHovered());
        QSignalSpy spy(b, &XPButton::MouseOnButton);
        delete b;
        QCOMPARE(spy.count(), 0);  // no callback after the end
    }

private:
    // Recreated for each test in init and deleted in cleanup.
    QWidget* host_ = nullptr;
};

// Runs every private slot as a test inside one application, with init before and cleanup after
// each.
QTEST_MAIN(TestXPButton)
#include "test_xpbutton.moc"
