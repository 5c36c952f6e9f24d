#include "PrintService.h"

#include "Services.h"

#include <QHBoxLayout>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace kopr {
namespace {

constexpr double kTwipsPerInch = 1440.0;

QPageLayout A4NoMargins()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter, QMarginsF(0, 0, 0, 0));
}

// The page drawn at screen scale (15 twips to the pixel), repainted from the live page.
class PageCanvas : public QWidget {
public:
    PageCanvas(const PrintablePage& page, QWidget* parent) : QWidget(parent), page_(page)
    {
        const QSize twips = page.pageSizeTwips();
        setFixedSize(twips.width() / 15 + 1, twips.height() / 15 + 1);
        setAutoFillBackground(false);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        PaintPageAt(painter, page_, 96.0);
    }

private:
    const PrintablePage& page_;
};

class PreviewWindow : public QWidget {
public:
    explicit PreviewWindow(const PrintablePage& page) : page_(page)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setObjectName(QStringLiteral("PreviewWindow"));
        setWindowTitle(page.previewCaption());
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* bar = new QHBoxLayout;
        auto* print = new QPushButton(QStringLiteral("打印"), this);
        print->setObjectName(QStringLiteral("cmdPrint"));
        bar->addWidget(print);
        bar->addStretch(1);
        layout->addLayout(bar);
        auto* scroll = new QScrollArea(this);
        scroll->setBackgroundRole(QPalette::Dark);
        canvas_ = new PageCanvas(page, scroll);
        scroll->setWidget(canvas_);
        scroll->setAlignment(Qt::AlignHCenter);
        layout->addWidget(scroll, 1);
        const QSize client = page.previewClientTwips();
        resize(client.width() / 15, client.height() / 15);
        connect(print, &QPushButton::clicked, this, [this] {
            QString error;
            if (!Printing().printPage(page_, &error))
                MsgBox(error);
        });
    }
    void refresh() { canvas_->update(); }

private:
    const PrintablePage& page_;
    PageCanvas* canvas_ = nullptr;
};

class QtPrintService : public PrintService {
public:
    bool printPage(const PrintablePage& page, QString* error) override
    {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull()) {
            if (error)
                *error = QStringLiteral("没有安装打印机，无法打印！");
            return false;
        }
        QPrinter printer(info, QPrinter::HighResolution);
        printer.setDocName(page.documentName());
        printer.setFullPage(true);
        printer.setPageLayout(A4NoMargins());
        QPainter painter;
        if (!painter.begin(&printer)) {
            if (error)
                *error = QStringLiteral("打印机 [%1] 不能打印！").arg(info.printerName());
            return false;
        }
        PaintPageAt(painter, page, printer.resolution());
        painter.end();
        return true;
    }

    void showPreview(const PrintablePage& page) override
    {
        QPointer<PreviewWindow>& window = windows_[&page];
        if (!window)
            window = new PreviewWindow(page);
        window->setWindowTitle(page.previewCaption());
        window->refresh();
        window->show();
        window->raise();
        window->activateWindow();
    }

private:
    QHash<const PrintablePage*, QPointer<PreviewWindow>> windows_;
};

PrintService* g_printing = nullptr;

}  // namespace

PrintService& Printing()
{
    static QtPrintService real;
    return g_printing ? *g_printing : real;
}

void SetPrintService(PrintService* service) { g_printing = service; }

void PaintPageAt(QPainter& painter, const PrintablePage& page, double dpi)
{
    painter.save();
    const double scale = dpi / kTwipsPerInch;
    painter.scale(scale, scale);
    const QSize size = page.pageSizeTwips();
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    painter.setClipRect(QRect(QPoint(0, 0), size));
    page.paintPage(painter);
    painter.restore();
}

QImage RenderPage(const PrintablePage& page, double dpi)
{
    const QSize twips = page.pageSizeTwips();
    const QSize pixels(qMax(1, qRound(twips.width() * dpi / kTwipsPerInch)),
                       qMax(1, qRound(twips.height() * dpi / kTwipsPerInch)));
    QImage image(pixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    const int dotsPerMeter = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    PaintPageAt(painter, page, dpi);
    painter.end();
    return image;
}

bool WritePdf(const QList<const PrintablePage*>& pages, const QString& path, QString* error)
{
    QPdfWriter writer(path);
    writer.setResolution(600);
    writer.setPageLayout(A4NoMargins());
    if (!pages.isEmpty())
        writer.setTitle(pages.first()->documentName());
    QPainter painter;
    if (!painter.begin(&writer)) {
        if (error)
            *error = QStringLiteral("不能写入文件 [%1]！").arg(path);
        return false;
    }
    bool first = true;
    for (const PrintablePage* page : pages) {
        if (!first)
            writer.newPage();
        first = false;
        PaintPageAt(painter, *page, writer.resolution());
    }
    painter.end();
    return true;
}

}  // namespace kopr
