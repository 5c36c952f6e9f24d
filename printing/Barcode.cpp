/*
 * Turns a text into a barcode drawing through zint and draws it with Qt. EncodeBarcode checks the
 * text against the symbology, encodes it, and copies zint's vector output into a VectorPicture:
 * bar and disc rectangles and text runs in zint's own units. VectorPicture::paint stretches that
 * picture over a target rectangle. BoxImage fits a box of a given twip size into a frame and draws
 * the picture inside the box's drawing rectangle. PictureBox is a widget that holds a BoxImage and
 * paints it in twips. The creator classes share the single hidden FormBarcode's box: for each call
 * they set the box's size, clear it, encode the data and hand it the drawing.
 */
#include "Barcode.h"

#include "CertificateRecord.h"
#include "Look.h"

#include <QFont>
#include <QPainter>

#include <zint.h>

#include <memory>

namespace kopr::printing {

void VectorPicture::paint(QPainter& painter, const QRectF& target) const
{
    if (isEmpty() || size.width() <= 0 || size.height() <= 0)
        return;
    painter.save();
    painter.translate(target.topLeft());
    // Width and height are scaled separately, so the picture fills the target exactly and the
    // target decides the proportions.
    painter.scale(target.width() / size.width(), target.height() / size.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // Bars are filled and discs are drawn with a black brush and no pen, so no outline makes a
    // shape larger than zint's measure.
    for (const QRectF& bar : bars)
        painter.fillRect(bar, Qt::black);
    for (const QRectF& disc : discs)
        painter.drawEllipse(disc);
    if (!texts.isEmpty()) {
        // Texts are drawn at ten times their size in a tenfold reduced system, so the integral
        // pixel size of the font loses no precision.
        painter.setPen(Qt::black);
        for (const Text& t : texts) {
            QFont font(QStringLiteral("Arial"));
            font.setPixelSize(qMax(1, qRound(t.size * 10)));
            painter.save();
            painter.translate(t.position);
            painter.scale(0.1, 0.1);
            painter.setFont(font);
            const QFontMetricsF metrics(font);
            const double width = metrics.horizontalAdvance(t.text);
            double x = 0;
            // halign 0 centres the text on its position, 2 ends the text there, and any other
            // value starts it there.
            if (t.align == 0)
                x = -width / 2;
            else if (t.align == 2)
                x = -width;
            // The point is the text's baseline, at zint's y for the string.
            painter.drawText(QPointF(x, 0), t.text);
            painter.restore();
        }
    }
    painter.restore();
}

QString SymbologyName(Symbology symbology)
{
    switch (symbology) {
    case Symbology::Code128: return QStringLiteral("CODE 128");
    case Symbology::Code39: return QStringLiteral("CODE 39");
    case Symbology::Ean13: return QStringLiteral("EAN 13");
    case Symbology::Ean8: return QStringLiteral("EAN 8");
    case Symbology::QrCode: return QStringLiteral("QR Code");
    }
    // A value outside the enumeration gets an empty name.
    return QString();
}

namespace {

struct ZintDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

bool AllDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

bool Latin1Only(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

}  // namespace

bool EncodeBarcode(Symbology symbology, const QString& text, VectorPicture* picture, QString* error)
{
    // Builds the message from the text, the symbology's name and the detail. For example, "12AB"
    // as EAN 13 gives "[12AB] 不能生成 EAN 13 条码：只能是12或13位数字！".
    auto fail = [&](const QString& detail) {
        if (error) {
            *error = QStringLiteral("[%1] 不能生成 %2 条码").arg(text, SymbologyName(symbology));
            if (!detail.isEmpty())
                *error += QStringLiteral("：") + detail;
            *error += QStringLiteral("！");
        }
        return false;
    };
    if (text.isEmpty())
        return fail(QStringLiteral("没有条码文本"));

    // The deleter frees the symbol on every return, whether the encoding failed or succeeded.
    std::unique_ptr<zint_symbol, ZintDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        return fail(QString());
    QString data = text;
    // The data is handed to zint as UTF-8 bytes.
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 1;
    switch (symbology) {
    case Symbology::Code128:
        symbol->symbology = BARCODE_CODE128;
        symbol->whitespace_width = 10;
        // Code 128 takes only Latin-1 characters here; any other character is rejected before zint
        // sees it.
        if (!Latin1Only(text))
            return fail(QStringLiteral("含有不能编码的字符"));
        break;
    case Symbology::Code39:
        symbol->symbology = BARCODE_CODE39;
        symbol->whitespace_width = 10;
        break;
    case Symbology::Ean13:
        // Fewer digits are padded in front: zint would otherwise switch to EAN 8.
        if (!AllDigits(text) || text.size() > 13)
            return fail(QStringLiteral("只能是12或13位数字"));
        // Thirteen digits include a check digit that zint verifies. With fewer, zint computes the
        // check digit: "12345" becomes "000000012345", twelve digits, and zint appends the check
        // digit.
        symbol->symbology = text.size() == 13 ? BARCODE_EANX_CHK : BARCODE_EANX;
        if (text.size() < 12)
            data = text.rightJustified(12, QLatin1Char('0'));
        symbol->whitespace_width = 10;
        break;
    case Symbology::Ean8:
        if (!AllDigits(text) || text.size() > 8)
            return fail(QStringLiteral("只能是7或8位数字"));
        // As for EAN 13: eight digits include the check digit, and fewer are padded to seven, e.g.
        // "123" becomes "0000123".
        symbol->symbology = text.size() == 8 ? BARCODE_EANX_CHK : BARCODE_EANX;
        if (text.size() < 7)
            data = text.rightJustified(7, QLatin1Char('0'));
        symbol->whitespace_width = 10;
        break;
    case Symbology::QrCode:
        symbol->symbology = BARCODE_QRCODE;
        symbol->show_hrt = 0;
        symbol->whitespace_width = 4;
        symbol->whitespace_height = 4;
        // The ECI is set only when some character lies beyond Latin-1.
        if (!Latin1Only(text))
            symbol->eci = 26;  // UTF-8
        break;
    }
    const QByteArray bytes = data.toUtf8();
    const int rc = ZBarcode_Encode_and_Buffer_Vector(
        symbol.get(), reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()), 0);
    // Return codes below ZINT_ERROR are warnings and the encoding goes on; an error passes zint's
    // own text into the message.
    if (rc >= ZINT_ERROR || !symbol->vector)
        return fail(QString::fromLatin1(symbol->errtxt));

    VectorPicture result;
    result.size = QSizeF(symbol->vector->width, symbol->vector->height);
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next) {
        if (r->colour == 8)  // white: the background shows through
            continue;
        result.bars << QRectF(r->x, r->y, r->width, r->height);
    }
    for (const zint_vector_circle* c = symbol->vector->circles; c; c = c->next)
        result.discs << QRectF(c->x - c->diameter / 2, c->y - c->diameter / 2, c->diameter, c->diameter);
    for (const zint_vector_string* s = symbol->vector->strings; s; s = s->next) {
        VectorPicture::Text t;
        t.position = QPointF(s->x, s->y);
        t.size = s->fsize;
        t.align = s->halign;
        // The length is in bytes of UTF-8.
        t.text = QString::fromUtf8(reinterpret_cast<const char*>(s->text), s->length);
        result.texts << t;
    }
    // The picture is written only on success; a null picture lets a caller just test whether the
    // text can be encoded.
    if (picture)
        *picture = result;
    return true;
}

void BoxImage::paintFitted(QPainter& painter, const QRectF& frame) const
{
    if (sizeTwips.isEmpty() || frame.isEmpty())
        return;
    // The box keeps its proportions at the largest scale that fits the frame. A frame of 2000×1000
    // and a size of 4000×1000 give a scale of 0.5 and a box of 2000×500 at the frame's top left.
    const double scale = qMin(frame.width() / sizeTwips.width(), frame.height() / sizeTwips.height());
    const QRectF box(frame.topLeft(), QSizeF(sizeTwips.width() * scale, sizeTwips.height() * scale));
    // An empty drawing returns before the background is filled.
    if (isEmpty())
        return;  // nothing drawn: the page's own white shows
    painter.fillRect(box, background);
    // drawingRect is in the box's own twips, so it is scaled and offset the same way as the box.
    const QRectF target(box.left() + drawingRect.left() * scale, box.top() + drawingRect.top() * scale,
                        drawingRect.width() * scale, drawingRect.height() * scale);
    drawing.paint(painter, target);
}

PictureBox::PictureBox(QWidget* parent, const QString& objectName, const QRect& twips)
    : QWidget(parent)
{
    setObjectName(objectName);
    setGeometry(kopr::TwipRect(twips.x(), twips.y(), twips.width(), twips.height()));
    image_.sizeTwips = twips.size();
}

void PictureBox::setSizeTwips(const QSize& size)
{
    // An unchanged size neither resizes nor emits, so FormBarcode is resized only on a real
    // change.
    if (size == image_.sizeTwips)
        return;
    image_.sizeTwips = size;
    resize(kopr::Px(size.width()), kopr::Px(size.height()));
    emit resizedTwips(size);
}

void PictureBox::Cls()
{
    image_.drawing = VectorPicture();
    image_.drawingRect = QRectF();
    update();
}

void PictureBox::setDrawing(const VectorPicture& drawing, int marginTwips)
{
    image_.drawing = drawing;
    // The drawing area is the whole box inset by the margin on every side: a margin of 100 on
    // 3000×1000 gives (100, 100, 2800×800).
    image_.drawingRect = QRectF(QPointF(0, 0), QSizeF(image_.sizeTwips))
                             .adjusted(marginTwips, marginTwips, -marginTwips, -marginTwips);
    update();
}

void PictureBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), image_.background);
    // After this scale the painter works in twips, the unit of sizeTwips.
    painter.scale(1.0 / kopr::kTwipsPerPixel, 1.0 / kopr::kTwipsPerPixel);
    image_.paintFitted(painter, QRectF(QPointF(0, 0), QSizeF(image_.sizeTwips)));
}

FormBarcode* FormBarcode::Instance()
{
    // QPointer becomes null if the form is destroyed, so the next call creates a new one.
    static QPointer<FormBarcode> instance;
    if (!instance)
        instance = new FormBarcode;
    return instance;
}

FormBarcode::FormBarcode()
{
    setObjectName(QStringLiteral("FormBarcode"));
    setWindowTitle(QStringLiteral("条码"));
    // The form is never shown on screen; it only holds the box that is drawn.
    setAttribute(Qt::WA_DontShowOnScreen);
    resize(kopr::Px(9375), kopr::Px(2355));
    picBarcode_ = new PictureBox(this, QStringLiteral("picBarcode"),
                                 QRect(360, 450, kDesignWidth, kDesignHeight));
    // The form follows its box: 10 twips wider and higher.
    connect(picBarcode_, &PictureBox::resizedTwips, this, [this](const QSize& size) {
        resize(kopr::Px(size.width() + 10), kopr::Px(size.height() + 10));
    });
}

void clsBarcodeCreater::CreateBCImage(const QString& mvarBarcodeData)
{
    PictureBox* box = FormBarcode::Instance()->picBarcode();
    // The box is set back to the design size, because the QR code creator sets it to a square of
    // its own.
    box->setSizeTwips(QSize(FormBarcode::kDesignWidth, FormBarcode::kDesignHeight));
    box->Cls();
    // Empty data leaves the box cleared and raises no error.
    if (mvarBarcodeData.isEmpty())
        return;
    VectorPicture picture;
    QString error;
    // A text that cannot be encoded is thrown as error 1001 with EncodeBarcode's message, and the
    // box stays cleared.
    if (!EncodeBarcode(Symbology::Code128, mvarBarcodeData, &picture, &error))
        throw OperatorError{1001, error};
    box->setDrawing(picture);
}

void cls2DBarcodeCreater::CreateBCImage(const QString& mvarBarcodeData)
{
    PictureBox* box = FormBarcode::Instance()->picBarcode();
    // The QR code is drawn in a square box of kSide twips on each side.
    box->setSizeTwips(QSize(kSide, kSide));
    box->Cls();
    if (mvarBarcodeData.isEmpty())
        return;
    VectorPicture picture;
    QString error;
    if (!EncodeBarcode(Symbology::QrCode, mvarBarcodeData, &picture, &error))
        throw OperatorError{1001, error};
    box->setDrawing(picture);
}

}  // namespace kopr::printing
