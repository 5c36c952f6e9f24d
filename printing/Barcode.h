#pragma once
// Barcode pictures. The creators draw a barcode with zint into the picture box picBarcode of the
// hidden form FormBarcode; the operators copy the box's image into a page. Barcodes are kept as
// vector drawings (bars and texts from zint's vector output), so every device draws them sharp.
#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QVector>
#include <QWidget>

class QPainter;

namespace kopr::printing {

// A barcode as zint lays it out, in zint's own units.
struct VectorPicture {
    struct Text {
        QPointF position;  // x by alignment, y on the baseline
        double size = 0;   // font height
        int align = 0;     // 0 centre, 1 left, 2 right
        QString text;
    };
    QSizeF size;
    QVector<QRectF> bars;
    QVector<QRectF> discs;
    QVector<Text> texts;

    bool isEmpty() const { return bars.isEmpty() && discs.isEmpty() && texts.isEmpty(); }
    // Paints the drawing stretched over the target rectangle (black on the current background).
    void paint(QPainter& painter, const QRectF& target) const;
};

// The zint symbologies the program draws.
enum class Symbology { Code128, Code39, Ean13, Ean8, QrCode };

// Encodes a text; false with a user-readable description when the symbology cannot encode it.
bool EncodeBarcode(Symbology symbology, const QString& text, VectorPicture* picture, QString* error);
// The name a user knows the symbology by ("CODE 128", "CODE 39", "EAN 13", "EAN 8", "QR Code").
QString SymbologyName(Symbology symbology);

// What a picture box holds: its size, white background and the drawing placed on it.
struct BoxImage {
    QSize sizeTwips;
    QColor background = Qt::white;
    VectorPicture drawing;
    QRectF drawingRect;  // twips within the box

    bool isEmpty() const { return drawing.isEmpty(); }
    // Paints the whole box scaled to fit the frame (aspect kept, top-left aligned).
    void paintFitted(QPainter& painter, const QRectF& frame) const;
};

// A picture box with a persistent image; sizes in twips.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    PictureBox(QWidget* parent, const QString& objectName, const QRect& twips);
    QSize sizeTwips() const { return image_.sizeTwips; }
    void setSizeTwips(const QSize& size);
    // Empties the image (white, nothing drawn).
    void Cls();
    // Replaces the drawing; it is placed over the whole box less the margin (twips).
    void setDrawing(const VectorPicture& drawing, int marginTwips = 0);
    // The persistent image, as a picture the pages take.
    BoxImage Image() const { return image_; }

signals:
    void resizedTwips(const QSize& size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BoxImage image_;
};

// The hidden form that carries the barcode surface. Never shown.
class FormBarcode : public QWidget {
    Q_OBJECT
public:
    static FormBarcode* Instance();
    PictureBox* picBarcode() const { return picBarcode_; }
    static constexpr int kDesignWidth = 8700;
    static constexpr int kDesignHeight = 1410;

private:
    FormBarcode();
    PictureBox* picBarcode_ = nullptr;
};

// Draws the CODE 128 barcode of a text into FormBarcode.picBarcode at the box's designed size.
// An empty text draws nothing. Throws OperatorError 1001 when the text cannot be encoded.
class clsBarcodeCreater {
public:
    void CreateBCImage(const QString& mvarBarcodeData);
};

// Draws the QR Code of a text into FormBarcode.picBarcode and makes the box square.
// An empty text draws nothing. Throws OperatorError 1001 when the text cannot be encoded.
class cls2DBarcodeCreater {
public:
    void CreateBCImage(const QString& mvarBarcodeData);
    static constexpr int kSide = 1800;
};

}  // namespace kopr::printing
