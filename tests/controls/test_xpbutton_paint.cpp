// XPButton's drawing: derived colours, colour shifts, gradients, window regions, layout and
// pixel probes of the face styles; writes a gallery of every style and shape for a person to see.
#include "ControlTestUtil.h"
#include "Look.h"
#include "XPButton.h"

#include <QPainter>
#include <QTest>

using ctl::At;
using ctl::Hex;
using kopr::OleColor;

namespace {

// A picture of the given size filled with background plus a solid 8 x 8 ink square at pixels 4 to
// 11 on both axes, whatever the size, so offset 8 hits ink and offset 1 hits background.
QPixmap pictureWithBackground(QColor background, QColor ink, int size = 16)
{
    QImage img(size, size, QImage::Format_RGB32);
    img.fill(background);
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x)
            img.setPixel(x, y, ink.rgb());
    return QPixmap::fromImage(img);
}

}  // namespace

// Paint tests read the button's back buffer directly; expected colours are written in OLE order,
// red in the low byte, so a red fill is expected as 0x0000FF.
class TestXPButtonPaint : public QObject {
    Q_OBJECT
private slots:
    // Gradient bands are sized against this fixed 1024 x 768 screen, so the band counts below do
    // not depend on the machine's screen.
    void initTestCase() { XPButton::setScreenSizeForGradients(QSize(1024, 768)); }
    void init()
    {
        host_ = new QWidget;
        host_->resize(600, 400);
        QPalette pal = host_->palette();
        // The same grey as the 0xC0C0C0 faces below, so a see-through pixel and the plain face
        // read the same.
        pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
        host_->setPalette(pal);
    }
    void cleanup()
    {
        delete host_;
        host_ = nullptr;
    }

    // Refresh is called last, so BackBuffer holds a face drawn with every setting before a test
    // reads it.
    XPButton* make(int style, int w, int h, OleColor back = 0xC0C0C0, const QString& caption = QString())
    {
        auto* b = new XPButton(host_);
        b->resize(w, h);
        b->setButtonStyle(style);
        b->setBackColor(back);
        b->setCaption(caption);
        b->Refresh();
        return b;
    }

    // Columns: a colour, a channel offset passed by reference, damp and avoid flags, the expected
    // colour, and the offset left in the variable afterwards.
    void shiftColor_data()
    {
        QTest::addColumn<int>("colour");
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("damp");
        QTest::addColumn<bool>("avoid");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("offsetAfter");
        // 0x80 - 0x10 = 0x70 in each channel.
        QTest::newRow("grey down") << 0x808080 << -16 << false << false << 0x707070 << -16;
        // Red and green drop by 32 to 0xDF, while with damping blue, the high byte, drops to 0xD5.
        QTest::newRow("white damped") << 0xFFFFFF << -32 << true << false << 0xD5DFDF << -32;
        // Avoid on black with offset 0 rewrites the offset to 64 and lightens every channel to
        // 0x40.
        QTest::newRow("black avoided") << 0 << 0 << false << true << 0x404040 << 64;
        // Avoid on white turns +31 into -31, giving 0xFF - 31 = 0xE0 per channel.
        QTest::newRow("white avoided") << 0xFFFFFF << 31 << false << true << 0xE0E0E0 << -31;
        // Channels clamp separately: 0x10 + 0x20 = 0x30, 0xF0 + 0x20 stops at 0xFF, 0x80 + 0x20 =
        // 0xA0.
        QTest::newRow("clamped channels") << 0x10F080 << 32 << false << false << 0x30FFA0 << 32;
    }
    void shiftColor()
    {
        QFETCH(int, colour);
        QFETCH(int, offset);
        QFETCH(bool, damp);
        QFETCH(bool, avoid);
        QFETCH(int, expected);
        QFETCH(int, offsetAfter);
        // A copy, since ShiftColor may rewrite the offset it is given.
        int o = offset;
        QCOMPARE(Hex(kopr::ShiftColor(colour, o, damp, avoid)), Hex(expected));
        QCOMPARE(o, offsetAfter);
    }

    void translateColor()
    {
        // A system-colour code translates to the current RGB of that system colour, while a plain
        // RGB value passes unchanged.
        QCOMPARE(kopr::TranslateColor(kopr::SysColor(15)), kopr::SystemColorRgb(15));
        QCOMPARE(kopr::TranslateColor(0x00FF00), OleColor(0x00FF00));
        // SameColor compares after translation; this expects system colour 9 to be white.
        QVERIFY(kopr::SameColor(kopr::SysColor(9), 0xFFFFFF));
    }

    // Each style derives its face, pressed and checked colours from the 0xC0C0C0 back colour that
    // make sets.
    void derivedColours_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("face");
        QTest::addColumn<int>("pressed");
        QTest::addColumn<int>("checked");
        // 0xC0 + 31 = 0xDF for the face; in the checked colour blue ends up lower than red and
        // green.
        QTest::newRow("style 7") << 7 << 0xDFDFDF << 0x707070 << 0x8A9090;
        // style 2: +48 damped; the pressed face is the new face -32 damped (blue 240 - 40)
        QTest::newRow("style 2") << 2 << 0xF0F0F0 << 0xC8D0D0 << 0xD5DFDF;
        // 0xC0 - 52 = 0x8C pressed and 0xC0 - 21 = 0xAB checked, with the face left at the back
        // colour.
        QTest::newRow("style 3") << 3 << 0xC0C0C0 << 0x8C8C8C << 0xABABAB;
        // Styles 0 and 5 use the back colour itself for the face and the pressed face, and 0xC0 +
        // 31 = 0xDF for checked.
        QTest::newRow("style 0") << 0 << 0xC0C0C0 << 0xC0C0C0 << 0xDFDFDF;
        QTest::newRow("style 5") << 5 << 0xC0C0C0 << 0xC0C0C0 << 0xDFDFDF;
    }
    void derivedColours()
    {
        QFETCH(int, style);
        QFETCH(int, face);
        QFETCH(int, pressed);
        QFETCH(int, checked);
        auto* b = make(style, 80, 24);
        QCOMPARE(Hex(b->FaceColor()), Hex(face));
        QCOMPARE(Hex(b->PressedFaceColor()), Hex(pressed));
        QCOMPARE(Hex(b->CheckedFaceColor()), Hex(checked));
    }

    void gradientTable()
    {
        // Entry 0 is the start colour; with 100 entries the first step takes blue from 0xFF to
        // 0xFC and red from 0x00 to 0x02.
        const QList<OleColor> t = XPButton::GradientTable(100, 0xFF8000, 0x0080FF);
        QCOMPARE(Hex(t.at(0)), Hex(0xFF8000));
        QCOMPARE(Hex(t.at(1)), Hex(0xFC8002));
        const OleColor last = t.at(99);
        // The last entry may miss the end colour by one in any channel; shifts 0, 8 and 16 pick
        // red, green and blue.
        for (int shift : {0, 8, 16})
            QVERIFY(qAbs(((last >> shift) & 0xFF) - ((0x0080FF >> shift) & 0xFF)) <= 1);
        // Equal ends give a flat table.
        for (OleColor c : XPButton::GradientTable(30, 0x123456, 0x123456))
            QCOMPARE(Hex(c), Hex(0x123456));
        // A single entry holds only the start colour.
        QCOMPARE(XPButton::GradientTable(1, 0x123456, 0xFFFFFF), QList<OleColor>{0x123456});
    }

    void gradientBands_data()
    {
        QTest::addColumn<int>("extent");
        QTest::addColumn<int>("bands");
        QTest::addColumn<int>("thickness");
        // 100 pixels: one band per pixel.
        QTest::newRow("100 of 1024") << 100 << 100 << 1;
        // 300 pixels: 150 bands of 2.
        QTest::newRow("300 of 1024: 2-pixel bands") << 300 << 150 << 2;
        // 301 pixels still gives 150 bands of 2, covering 300 of the 301 pixels.
        QTest::newRow("301 of 1024") << 301 << 150 << 2;
        QTest::newRow("1 pixel") << 1 << 1 << 1;
    }
    void gradientBands()
    {
        QFETCH(int, extent);
        QFETCH(int, bands);
        QFETCH(int, thickness);
        // Both results are written through the references.
        int n = 0, t = 0;
        XPButton::GradientBands(extent, 1024, n, t);
        QCOMPARE(n, bands);
        QCOMPARE(t, thickness);
    }

    void gradientFace()
    {
        // Style 5 at rest draws no edges, so the face shows the whole gradient.
        auto* b = make(5, 100, 30);
        b->setBackColor(0xFF8000);
        b->setGradientColor(0x0080FF);
        // Mode 1 runs left to right: 100 pixels give one-pixel bands, so column 0 is the start
        // colour and column 1 holds table entry 1.
        b->setGradientMode(1);
        QImage img = b->BackBuffer();
        QCOMPARE(Hex(At(img, 0, 10)), Hex(0xFF8000));
        QCOMPARE(Hex(At(img, 1, 10)), Hex(0xFC8002));
        // The closing bottom line runs with the pen of the last band.
        QCOMPARE(Hex(At(img, 50, 29)), Hex(At(img, 99, 10)));
        // Mode 2 reverses the direction, putting the start colour in the last column.
        b->setGradientMode(2);
        img = b->BackBuffer();
        QCOMPARE(Hex(At(img, 99, 10)), Hex(0xFF8000));
        // Mode 3 runs top to bottom, so row 0 has the start colour.
        b->setGradientMode(3);
        img = b->BackBuffer();
        QCOMPARE(Hex(At(img, 50, 0)), Hex(0xFF8000));
        // The gradient is used only while the value is False.
        b->setMode(1);
        b->setValue(true);
        img = b->BackBuffer();
        // A checked check box draws its checked face instead.
        QCOMPARE(Hex(At(img, 50, 15)), Hex(b->CheckedFaceColor()));
    }

    void gradientOddWidthIsPaintedToTheEdge()
    {
        auto* b = make(5, 301, 30);
        b->setBackColor(0x000000);
        b->setGradientColor(0xFFFFFF);
        b->setGradientMode(1);
        const QImage img = b->BackBuffer();
        // 150 bands of 2 pixels; the odd last column takes the last band's colour.
        QCOMPARE(Hex(At(img, 300, 10)), Hex(At(img, 299, 10)));
        QCOMPARE(Hex(At(img, 298, 10)), Hex(At(img, 299, 10)));
        // Columns 298 and 299 form one band, so the column before it differs.
        QVERIFY(At(img, 297, 10) != At(img, 298, 10));
    }

    void hoveredGradient()
    {
        auto* b = make(5, 80, 24);
        b->setBackColor(0x000080);
        b->setGradientColor(0x008000);
        b->setGradientMode(1);
        b->setHoverColorLocks(3);
        b->setHoverBackColor(0x008000);  // equal to the gradient colour: the gradient stays
        host_->show();
        b->show();
        // 80 columns give 80 one-pixel bands, so column 1 should carry entry 1 of an 80-entry
        // table.
        const OleColor band1 = XPButton::GradientTable(80, 0x000080, 0x008000).at(1);
        ctl::Move(b, QPoint(40, 12));
        QCOMPARE(Hex(At(b->BackBuffer(), 1, 10)), Hex(band1));
        // A hover back colour that differs from the gradient colour replaces the gradient with a
        // solid fill across the face while hovered.
        b->setHoverBackColor(0x808000);
        b->Refresh();
        QCOMPARE(Hex(At(b->BackBuffer(), 1, 10)), Hex(0x808000));
        QCOMPARE(Hex(At(b->BackBuffer(), 70, 10)), Hex(0x808000));
    }

    void regions_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QList<QPoint>>("outside");
        QTest::addColumn<QList<QPoint>>("inside");
        // Points expected cut from the window region and points expected to stay, on a 60 x 20
        // button.
        const int W = 60, H = 20;
        // Style 0 keeps the full rectangle.
        QTest::newRow("style 0: all corners")
            << 0 << true << QList<QPoint>{} << QList<QPoint>{{0, 0}, {W - 1, 0}, {0, H - 1}, {W - 1, H - 1}};
        // Style 1 cuts only the single pixel at each corner; the pixels next to it stay.
        QTest::newRow("style 1: four corner pixels")
            << 1 << true << QList<QPoint>{{0, 0}, {0, H - 1}, {W - 1, 0}, {W - 1, H - 1}}
            << QList<QPoint>{{1, 0}, {0, 1}, {W - 2, H - 1}};
        // Enabled style 3 cuts two opposite corners only.
        QTest::newRow("style 3 enabled: bottom-left and top-right")
            << 3 << true << QList<QPoint>{{0, H - 1}, {W - 1, 0}} << QList<QPoint>{{0, 0}, {W - 1, H - 1}};
        // Disabled style 3 keeps the whole rectangle.
        QTest::newRow("style 3 disabled: all corners")
            << 3 << false << QList<QPoint>{} << QList<QPoint>{{0, 0}, {W - 1, 0}, {0, H - 1}, {W - 1, H - 1}};
        // Top corners lose a triangle with 2-pixel legs, bottom corners one with 3-pixel legs.
        QTest::newRow("style 2 corner triangles")
            << 2 << true << QList<QPoint>{{0, 0}, {1, 0}, {0, 1}, {W - 1, 0}, {W - 2, 0}, {W - 1, 1}, {0, H - 1}, {1, H - 1}, {0, H - 2}, {W - 1, H - 1}, {W - 2, H - 1}, {W - 1, H - 2}}
            << QList<QPoint>{{2, 0}, {0, 2}, {1, 1}, {W - 3, 0}, {3, H - 1}, {0, H - 4}, {W - 4, H - 1}};
    }
    void regions()
    {
        QFETCH(int, style);
        QFETCH(bool, enabled);
        QFETCH(QList<QPoint>, outside);
        QFETCH(QList<QPoint>, inside);
        auto* b = make(style, 60, 20);
        b->setEnabled(enabled);
        b->resize(60, 21);
        // setEnabled does not resize, so the round trip through height 21 makes the region follow
        // the new enabled state.
        b->resize(60, 20);  // the region is rebuilt at every resize
        const QRegion r = b->WindowRegion();
        for (const QPoint& p : outside)
            QVERIFY2(!r.contains(p), qPrintable(QStringLiteral("(%1,%2) should be cut").arg(p.x()).arg(p.y())));
        for (const QPoint& p : inside)
            QVERIFY2(r.contains(p), qPrintable(QStringLiteral("(%1,%2) should stay").arg(p.x()).arg(p.y())));
    }

    void slantedShapes_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("finalWidth");
        QTest::addColumn<int>("faceLeft");
        QTest::addColumn<int>("faceRight");
        QTest::addColumn<int>("leftInset");
        QTest::addColumn<int>("available");
        // 23 high: the slant is 24; a width of 20 grows by 5 until it exceeds the slant by 5.
        QTest::newRow("narrow shape 1 widened") << 1 << 20 << 30 << 24 << 30 << 16 << 14;
        // Shape 1 slants the left side: the face starts at 24 and 16 pixels are inset, leaving 100
        // - 16 = 84.
        QTest::newRow("shape 1") << 1 << 100 << 100 << 24 << 100 << 16 << 84;
        // Shape 2 slants the right side instead: the face ends at 100 - 24 = 76, with no left
        // inset.
        QTest::newRow("shape 2") << 2 << 100 << 100 << 0 << 76 << 0 << 84;
        // Shape 3 slants both sides, losing 16 on each: 100 - 32 = 68.
        QTest::newRow("shape 3") << 3 << 100 << 100 << 24 << 76 << 16 << 68;
    }
    void slantedShapes()
    {
        QFETCH(int, shape);
        QFETCH(int, width);
        QFETCH(int, finalWidth);
        QFETCH(int, faceLeft);
        QFETCH(int, faceRight);
        QFETCH(int, leftInset);
        QFETCH(int, available);
        auto* b = make(0, width, 23);
        b->setButtonShape(shape);
        QCOMPARE(b->width(), finalWidth);
        QCOMPARE(b->FaceLeft(), faceLeft);
        QCOMPARE(b->FaceRight(), faceRight);
        int a = 0, l = 0;
        b->LayoutMetrics(a, l);
        QCOMPARE(l, leftInset);
        QCOMPARE(a, available);
        const QRegion r = b->WindowRegion();
        // The middle of row 11 is inside for every shape.
        QVERIFY(r.contains(QPoint(b->width() / 2, 11)));
        if (faceLeft > 0) {
            // The left edge slants one pixel across for each pixel down.
            QVERIFY(!r.contains(QPoint(10, 20)));
            // Low down the edge has moved right: at row 20 x 10 is cut while x 22 stays, and at
            // the top x 2 is still inside.
            QVERIFY(r.contains(QPoint(22, 20)));
            QVERIFY(r.contains(QPoint(2, 0)));
        }
        if (faceRight < b->width())
            QVERIFY(!r.contains(QPoint(b->width() - 10, 0)));
    }

    void ellipticShapes()
    {
        auto* b4 = make(0, 60, 30);
        b4->setButtonShape(4);
        auto* b5 = make(0, 60, 30);
        b5->setButtonShape(5);
        // Shapes 4 and 5 give the same elliptic region, with the corner cut and the centre kept.
        QCOMPARE(b4->WindowRegion(), b5->WindowRegion());
        QVERIFY(!b4->WindowRegion().contains(QPoint(0, 0)));
        QVERIFY(b4->WindowRegion().contains(QPoint(30, 15)));
    }

    void style0Normal()
    {
        auto* b = make(0, 80, 24);
        const QImage img = b->BackBuffer();
        struct Probe { int x, y; OleColor c; const char* what; };
        // Outer ring white at top and left, black at bottom and right; the middle ring 0xE9E9E9
        // against 0x808080; no third ring, so the face colour starts 2 pixels in.
        const Probe probes[] = {
            {40, 0, 0xFFFFFF, "outer top"}, {0, 12, 0xFFFFFF, "outer left"},
            {40, 23, 0x000000, "outer bottom"}, {79, 12, 0x000000, "outer right"},
            {40, 1, 0xE9E9E9, "middle top"}, {1, 12, 0xE9E9E9, "middle left"},
            {40, 22, 0x808080, "middle bottom"}, {78, 12, 0x808080, "middle right"},
            {2, 12, 0xC0C0C0, "no inner ring"}, {10, 10, 0xC0C0C0, "face"}};
        for (const Probe& p : probes)
            QVERIFY2(At(img, p.x, p.y) == p.c, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(p.what), Hex(At(img, p.x, p.y)))));
    }

    void style0DefaultLookAndCheckedBox()
    {
        auto* b = make(0, 80, 24);
        // With the default look the whole border turns black and the light rings move one pixel
        // inward.
        b->setDisplayAsDefault(true);
        QImage img = b->BackBuffer();
        QCOMPARE(Hex(At(img, 40, 0)), Hex(0));        // border all black
        QCOMPARE(Hex(At(img, 40, 1)), Hex(0xFFFFFF));  // middle top white
        QCOMPARE(Hex(At(img, 40, 2)), Hex(0xE9E9E9));  // inner top
        // The dotted focus rectangle 4 pixels in: every other pixel inverted.
        QCOMPARE(Hex(At(img, 4, 4)), Hex(0x3F3F3F));
        // 0xFF - 0xC0 = 0x3F is the inverted face seen at (4, 4); the next pixel along is skipped.
        QCOMPARE(Hex(At(img, 5, 4)), Hex(0xC0C0C0));
        b->setMode(1);
        b->setValue(true);
        img = b->BackBuffer();
        // A checked default-look check box: a solid black rectangle instead; border black at
        // the top and left, white at the bottom and right.
        QCOMPARE(Hex(At(img, 5, 4)), Hex(0));
        QCOMPARE(Hex(At(img, 40, 0)), Hex(0));
        QCOMPARE(Hex(At(img, 40, 23)), Hex(0xFFFFFF));
        QCOMPARE(Hex(At(img, 40, 22)), Hex(0xE9E9E9));
        // The face inside is style 0's checked colour 0xDFDFDF.
        QCOMPARE(Hex(At(img, 10, 10)), Hex(0xDFDFDF));
    }

    void style2ShadedFace()
    {
        auto* b = make(2, 60, 21, 0xA0A0A0);
        b->setMode(1);
        const OleColor fill = b->FaceColor();
        const QImage img = b->BackBuffer();
        // Row i darkens by the nearest whole number to 25 * i / 21 (blue damped).
        QCOMPARE(Hex(At(img, 10, 5)), Hex(kopr::ShiftDamped(fill, -6)));
        QCOMPARE(Hex(At(img, 10, 10)), Hex(kopr::ShiftDamped(fill, -12)));
        QCOMPARE(Hex(At(img, 0, 10)), Hex(0x733C00));  // border
        // The rounded corner pixel carries the border colour too.
        QCOMPARE(Hex(At(img, 1, 1)), Hex(0x733C00));   // rounded corner pixel
        QCOMPARE(Hex(At(img, 58, 19)), Hex(0x733C00));
    }

    void style2PointedAtAndDisabled()
    {
        host_->show();
        auto* b = make(2, 60, 21, 0xA0A0A0);
        b->setDisplayAsDefault(true);  // the orange set shows even on the default button
        b->show();
        ctl::Move(b, QPoint(30, 10));
        QImage img = b->BackBuffer();
        // Pointed at, the rings take the probed values on three sides while the border keeps
        // 0x733C00.
        QCOMPARE(Hex(At(img, 2, 10)), Hex(0x6BCBFF));   // inner left
        QCOMPARE(Hex(At(img, 30, 1)), Hex(0xA6E9FF));   // middle top
        QCOMPARE(Hex(At(img, 30, 19)), Hex(0x0096E7));  // middle bottom
        QCOMPARE(Hex(At(img, 0, 10)), Hex(0x733C00));

        auto* d = make(2, 60, 21, 0xA0A0A0);
        d->setEnabled(false);
        img = d->BackBuffer();
        const OleColor s = d->FaceColor();
        // Disabled: one flat colour 24 below the face with no shading by row, and a border 84
        // below.
        QCOMPARE(Hex(At(img, 10, 10)), Hex(kopr::ShiftDamped(s, -24)));  // a plain face
        QCOMPARE(Hex(At(img, 10, 5)), Hex(kopr::ShiftDamped(s, -24)));
        QCOMPARE(Hex(At(img, 0, 10)), Hex(kopr::ShiftDamped(s, -84)));
        QCOMPARE(Hex(At(img, 1, 1)), Hex(kopr::ShiftDamped(s, -84)));
        QCOMPARE(Hex(At(img, 1, 10)), Hex(kopr::ShiftDamped(s, -24)));  // no middle ring
    }

    void style3FlatLooks()
    {
        auto* d = make(3, 60, 21, 0xC0C0C0);
        d->setEnabled(false);
        QImage img = d->BackBuffer();
        QCOMPARE(Hex(At(img, 0, 10)), Hex(0x666666));  // shade border
        QCOMPARE(Hex(At(img, 1, 10)), Hex(0xC0C0C0));  // face-coloured rings
        auto* e = make(3, 60, 21, 0xC0C0C0);
        // Enabled style 3 looks raised: shade at the left edge and inner right, white at the right
        // edge and inner left.
        img = e->BackBuffer();
        QCOMPARE(Hex(At(img, 0, 10)), Hex(0x666666));
        QCOMPARE(Hex(At(img, 59, 10)), Hex(0xFFFFFF));
        QCOMPARE(Hex(At(img, 1, 10)), Hex(0xFFFFFF));
        QCOMPARE(Hex(At(img, 58, 10)), Hex(0x666666));
        // Pressed: the pressed face, the caption not moved.
        ctl::SendMouse(e, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(30, 10));
        e->setProperty("dummy", 0);
        host_->show();
        e->show();
        ctl::Move(e, QPoint(30, 10), Qt::LeftButton);
        img = e->BackBuffer();
        // Style 3's derived pressed face, 0xC0 - 52 = 0x8C.
        QCOMPARE(Hex(At(img, 10, 10)), Hex(0x8C8C8C));
    }

    void style7Pressed()
    {
        host_->show();
        auto* b = make(7, 60, 21, 0xC0C0C0, QStringLiteral("甲"));
        b->show();
        ctl::Move(b, QPoint(30, 10));
        ctl::SendMouse(b, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(30, 10));
        const QImage img = b->BackBuffer();
        // The pressed rings are darker on the left and lighter on the right, inside a black outer
        // ring.
        QCOMPARE(Hex(At(img, 2, 10)), Hex(0x606060));   // inner left
        QCOMPARE(Hex(At(img, 57, 10)), Hex(0x808080));  // inner right
        QCOMPARE(Hex(At(img, 1, 10)), Hex(0x404040));   // middle left
        QCOMPARE(Hex(At(img, 58, 10)), Hex(0x707070));  // middle right
        QCOMPARE(Hex(At(img, 0, 10)), Hex(0));
        // 0x707070 is style 7's pressed face as derivedColours gives it.
        QCOMPARE(Hex(At(img, 10, 10)), Hex(0x707070));  // the pressed face
        // The caption is drawn in the light face colour.
        bool captionInFace = false;
        // The scan looks for at least one caption pixel in the light face colour 0xDFDFDF, inside
        // CaptionRect moved one pixel down and right.
        const QRect cap = b->CaptionRect().translated(1, 1);
        for (int y = cap.top(); y <= cap.bottom(); ++y)
            for (int x = cap.left(); x <= cap.right(); ++x)
                captionInFace |= At(img, x, y) == b->FaceColor();
        QVERIFY(captionInFace);
    }

    void disabledCaptionAndPicture()
    {
        auto* b = make(0, 80, 30, 0xC0C0C0, QStringLiteral("禁用"));
        b->setPicture(pictureWithBackground(Qt::white, Qt::black));
        b->setEnabled(false);
        const QImage img = b->BackBuffer();
        // Offset 8 falls inside the helper's ink square, 3 lies just above and left of it, and 1
        // is on the white background.
        const QRect pic = b->PictureRect();
        // Where the picture is dark: &H9C9C9C at its own place, &HE4E4E4 one pixel up and left.
        QCOMPARE(Hex(At(img, pic.left() + 8, pic.top() + 8)), Hex(0x9C9C9C));
        QCOMPARE(Hex(At(img, pic.left() + 3, pic.top() + 3)), Hex(0xE4E4E4));
        QCOMPARE(Hex(At(img, pic.left() + 1, pic.top() + 1)), Hex(0xC0C0C0));  // white leaves the face
        // The white-under-grey caption: both colours appear, black does not.
        bool white = false, grey = false, black = false;
        // Widened by one pixel to the right and bottom so the offset copy of the text lies within
        // the scan.
        const QRect cap = b->CaptionRect().adjusted(0, 0, 1, 1);
        for (int y = cap.top(); y <= cap.bottom(); ++y)
            for (int x = cap.left(); x <= cap.right(); ++x) {
                white |= At(img, x, y) == 0xFFFFFF;
                grey |= At(img, x, y) == 0x808080;
                black |= At(img, x, y) == 0;
            }
        QVERIFY(white && grey && !black);
    }

    void transparentColourOfABitmap()
    {
        auto* b = make(0, 80, 30, 0xC0C0C0);
        QImage img(16, 16, QImage::Format_RGB32);
        // The red fill, top-left pixel included, is expected to vanish; only the blue pixel at (8,
        // 8) remains.
        img.fill(Qt::red);
        img.setPixel(8, 8, qRgb(0, 0, 255));
        img.setPixel(9, 9, qRgb(255, 0, 0));
        b->setPicture(QPixmap::fromImage(img));
        const QImage out = b->BackBuffer();
        const QRect pic = b->PictureRect();
        QCOMPARE(Hex(At(out, pic.left() + 8, pic.top() + 8)), Hex(0xFF0000));  // blue
        QCOMPARE(Hex(At(out, pic.left() + 9, pic.top() + 9)), Hex(0xC0C0C0));  // red is see-through
        QCOMPARE(Hex(At(out, pic.left() + 2, pic.top() + 2)), Hex(0xC0C0C0));
    }

    void layout_data()
    {
        QTest::addColumn<int>("imgSize");
        QTest::addColumn<int>("align");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("height");
        // Slot 1 gives a 24-pixel picture and slot 2 a 32-pixel one.
        QTest::addColumn<QRect>("pictureRect");
        // (40 - (-3 + 24)) \ 2 = 9
        QTest::newRow("24 above, no caption") << 1 << 4 << QString() << 40 << QRect(38, 9, 24, 24);
        // top 4 raised to 6, bottom 36 cut to 34
        QTest::newRow("32 at the left edge") << 2 << 0 << QString() << 40 << QRect(6, 6, 32, 28);
    }
    void layout()
    {
        QFETCH(int, imgSize);
        QFETCH(int, align);
        QFETCH(QString, caption);
        QFETCH(int, height);
        QFETCH(QRect, pictureRect);
        auto* b = make(0, 100, height, 0xC0C0C0, caption);
        // The source is 32 pixels square whatever slot is chosen.
        b->setPicture(pictureWithBackground(Qt::white, Qt::black, 32));
        b->setPictureSize(imgSize);
        b->setPictureAlign(align);
        QCOMPARE(b->PictureRect(), pictureRect);
    }

    void fittedAndWholeButtonPictures()
    {
        QImage img(64, 32, QImage::Format_RGB32);
        img.fill(Qt::red);
        img.setPixel(0, 0, qRgb(255, 255, 255));  // the transparent colour
        auto* b = make(0, 100, 40);
        b->setPicture(QPixmap::fromImage(img));
        b->setPictureSize(4);  // fitted: k = 0.875 gives 56 x 28 at L + 22, top 6
        QImage out = b->BackBuffer();
        // 56 x 28 placed at 22 and 6 covers columns 22 to 77 and rows 6 to 33; the red fill is
        // expected as 0x0000FF.
        QCOMPARE(Hex(At(out, 23, 7)), Hex(0x0000FF));
        QCOMPARE(Hex(At(out, 77, 33)), Hex(0x0000FF));
        // One pixel past the right and bottom edges, and left of the picture, the face shows.
        QCOMPARE(Hex(At(out, 78, 33)), Hex(0xC0C0C0));
        QCOMPARE(Hex(At(out, 77, 34)), Hex(0xC0C0C0));
        QCOMPARE(Hex(At(out, 21, 20)), Hex(0xC0C0C0));

        b->setPictureSize(3);  // the whole button
        out = b->BackBuffer();
        // At slot 3 the picture reaches the bottom-right pixel (99, 39).
        QCOMPARE(Hex(At(out, 50, 20)), Hex(0x0000FF));
        QCOMPARE(Hex(At(out, 99, 39)), Hex(0x0000FF));
    }

    void captionLines()
    {
        auto* one = make(0, 200, 60, 0xC0C0C0, QStringLiteral("甲乙"));
        auto* two = make(0, 200, 60, 0xC0C0C0, QStringLiteral("甲||乙"));
        // "||" splits the caption into two lines, about twice as tall with 1 pixel of slack, and
        // narrower than the one-line caption.
        QVERIFY(two->CaptionRect().height() >= 2 * one->CaptionRect().height() - 1);
        QVERIFY(two->CaptionRect().width() < one->CaptionRect().width());
        const QRect flat = one->CaptionRect();
        // Caption style 1 grows the caption rectangle by 2 pixels each way.
        one->setCaptionStyle(1);
        QCOMPARE(one->CaptionRect().width(), flat.width() + 2);
        QCOMPARE(one->CaptionRect().height(), flat.height() + 2);
    }

    // The caption is laid out as it is painted; it breaks only where it does not fit the box
    // between the face's 6-pixel margins (width - 12) or at "||".
    void captionLineCount_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<double>("points");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("songFace");  // the Song face alone instead of 宋体
        // 宋体 9 pt: 12-pixel ideographs, 6-pixel Latin letters.
        QTest::newRow("user form's add button") << "添加(&A)" << 9.0 << 73 << 1 << false;
        QTest::newRow("parameter list's add button") << "添加(&A)" << 9.0 << 81 << 1 << false;
        // 54 - 12 = 42, exactly the caption width.
        QTest::newRow("just fits: 42 in 54 - 12") << "添加(&A)" << 9.0 << 54 << 1 << false;
        // 53 - 12 = 41, one short, so the caption breaks.
        QTest::newRow("one pixel short") << "添加(&A)" << 9.0 << 53 << 2 << false;
        // 9.75 pt is 13 pixels: the Song face's Latin letters of 6.5 pixels make a 45.5-pixel
        // line, which the wrapping layout rounds up past a 46-pixel box. (宋体's Latin face
        // draws whole-pixel letters in a button's plain text.)
        QTest::newRow("half-pixel letters, 45.5 in 46") << "添加(&A)" << 9.75 << 58 << 1 << true;
        QTest::newRow("half-pixel letters, 45.5 in 45") << "添加(&A)" << 9.75 << 57 << 2 << true;
        // 8 pt gives 11 pixels: 22 + 3 x 5.5 = 38.5 against 51 - 12 = 39.
        QTest::newRow("11 pixels, 38.5 in 39") << "修改(&E)" << 8.0 << 51 << 1 << false;
        // Six ideographs are 72 pixels: 80 - 12 = 68 is too narrow, 84 - 12 = 72 fits.
        QTest::newRow("six ideographs in 80") << "整车修改打印" << 9.0 << 80 << 2 << false;
        QTest::newRow("six ideographs in 84") << "整车修改打印" << 9.0 << 84 << 1 << false;
        QTest::newRow("explicit break") << "甲||乙" << 9.0 << 200 << 2 << false;
        // Five ideographs are 60 pixels, within 80 - 12 = 68, so only the explicit break makes two
        // lines.
        QTest::newRow("explicit break, each line wide") << "作废一致性||证书管理" << 9.0 << 80 << 2 << false;
    }
    void captionLineCount()
    {
        QFETCH(QString, caption);
        QFETCH(double, points);
        QFETCH(int, width);
        QFETCH(int, lines);
        QFETCH(bool, songFace);
        QFont designed = kopr::SongTi(points);
        if (songFace) {
            designed = QFont(QString::fromLatin1(kopr::kSongFace));
            designed.setPointSizeF(points);
        }
        host_->show();
        auto* b = new XPButton(host_);
        b->setGeometry(0, 0, width, 60);
        b->setFont(designed);
        b->setCaption(caption);
        b->show();
        const QRect text = b->CaptionTextRect();
        QFont font = designed;
        // Pixel size from points at 20 / 15 pixels per point: 9 pt gives 12, 9.75 gives 13, and 8
        // gives 10.67, rounded to 11.
        font.setPixelSize(qRound(points * 20 / 15));
        const int lineHeight = QFontMetrics(font).height();
        // Line count from the laid-out text height divided by one line's height.
        QCOMPARE(text.height() / lineHeight, lines);
        QVERIFY(b->rect().contains(text));
        // What is painted agrees: ink rows span the laid-out lines only.
        const QImage face = b->BackBuffer();
        int top = face.height(), bottom = -1;
        // The ink scan skips a 4-pixel margin, so the black outer border pixels are not taken for
        // text.
        for (int y = 4; y < face.height() - 4; ++y)
            for (int x = 4; x < face.width() - 4; ++x)
                if (At(face, x, y) == 0) {
                    top = qMin(top, y);
                    bottom = qMax(bottom, y);
                }
        QVERIFY(bottom >= top);
        // (+2: the access-key underline may sit below the last line's descent)
        QVERIFY2(bottom - top + 1 <= lines * lineHeight + 2,
                 qPrintable(QStringLiteral("ink %1..%2").arg(top).arg(bottom)));
        // The ink must reach into the last line, so fewer painted lines than laid out fails here.
        QVERIFY(bottom - top + 1 > (lines - 1) * lineHeight);
    }

    void pressedCaptionShift()
    {
        host_->show();
        // Style 0 moves the caption one pixel down and right while pressed; style 3 leaves it
        // where it was.
        for (int style : {0, 3}) {
            auto* b = make(style, 80, 24, 0xC0C0C0, QStringLiteral("甲"));
            b->show();
            const QImage up = b->BackBuffer();
            // Hovered first, so the press is drawn with the pointer over the button.
            ctl::Move(b, QPoint(40, 12));
            ctl::SendMouse(b, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(40, 12));
            const QImage down = b->BackBuffer();
            // Find the caption's first black pixel in both images.
            auto firstInk = [](const QImage& img) {
                for (int y = 4; y < img.height() - 4; ++y)
                    for (int x = 4; x < img.width() - 4; ++x)
                        if (At(img, x, y) == 0)
                            return QPoint(x, y);
                // (-1, -1) when no black pixel is found.
                return QPoint(-1, -1);
            };
            const QPoint shift = firstInk(down) - firstInk(up);
            QCOMPARE(shift, style == 3 ? QPoint(0, 0) : QPoint(1, 1));
        }
    }

    void gallery()
    {
        const int w = 90, h = 26;
        const QStringList states = {QStringLiteral("normal"), QStringLiteral("hover"), QStringLiteral("pressed"),
                                    QStringLiteral("checked"), QStringLiteral("disabled")};
        // Columns are 7 shapes x 5 states of 90 + 6 pixels plus a 6-pixel margin: 96 x 35 + 6 =
        // 3366 wide; rows are 8 styles of 32: 262 high.
        QImage sheet((w + 6) * 7 * 5 + 6, (h + 6) * 8 + 6, QImage::Format_RGB32);
        sheet.fill(QColor(0xC0, 0xC0, 0xC0));
        host_->show();
        for (int style = 0; style < 8; ++style)
            for (int shape = 0; shape < 7; ++shape)
                for (int state = 0; state < states.size(); ++state) {
                    auto* b = new XPButton(host_);
                    b->resize(w, h);
                    b->setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 9));
                    b->setButtonStyle(style);
                    b->setButtonShape(shape);
                    b->setCaption(QStringLiteral("样式%1(&S)").arg(style));
                    b->show();
                    // States 1 and 2 hover first and state 2 then presses; state 3 is a checked
                    // check box and state 4 is disabled.
                    if (state == 1 || state == 2)
                        ctl::Move(b, QPoint(w / 2, h / 2));
                    if (state == 2)
                        ctl::SendMouse(b, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(w / 2, h / 2));
                    if (state == 3) {
                        b->setMode(1);
                        b->setValue(true);
                    }
                    if (state == 4)
                        b->setEnabled(false);
                    b->Refresh();
                    QImage face = b->BackBuffer().convertToFormat(QImage::Format_ARGB32);
                    const QRegion region = b->WindowRegion();
                    // Pixels outside the window region become fully transparent, so the grey sheet
                    // shows through where the shape is cut.
                    for (int y = 0; y < face.height(); ++y)
                        for (int x = 0; x < face.width(); ++x)
                            if (!region.contains(QPoint(x, y)))
                                face.setPixel(x, y, qRgba(0, 0, 0, 0));
                    QPainter p(&sheet);
                    // Shape 1 in state 2 lands at x = 6 + (1 x 5 + 2) x 96 = 678.
                    p.drawImage(6 + (shape * 5 + state) * (w + 6), 6 + style * (h + 6), face);
                    // Each button is deleted once drawn, so only one lives at a time.
                    delete b;
                }
        // Saved beside the test executable; the log line gives the path and the grid's layout.
        const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/xpbutton-gallery.png");
        QVERIFY(sheet.save(path));
        qInfo("gallery: %s (rows: styles 0-7; columns: shapes 0-6, each normal, hover, pressed, checked, disabled)",
              qPrintable(path));
    }

private:
    // Recreated for each test in init and deleted in cleanup.
    QWidget* host_ = nullptr;
};

// Runs every private slot as a test inside one application, with init before and cleanup after
// each.
QTEST_MAIN(TestXPButtonPaint)
#include "test_xpbutton_paint.moc"
