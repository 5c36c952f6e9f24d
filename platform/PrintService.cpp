/*
 * Puts printable pages onto paper, the screen and PDF through one paint path: PaintPageAt scales a
 * painter from twips to a device's resolution, fills the page white, clips to it and asks the page
 * to paint a sheet by its index. The default-printer job, the print-dialog job and WritePdf each
 * begin a painter on an A4 device with zero margins, landscape when the page is wider than high,
 * and start a new sheet before every page but the first. PreviewWindow shows a PageCanvas in a
 * scroll area with print, PDF and zoom buttons. QtPrintService keeps at most one such window per
 * page object, keyed by its address, and Printing() hands out an installed service or else the
 * real one.
 */
#include "PrintService.h"

#include "Services.h"
#include "ShownText.h"

#include <QDir>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QHash>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QtMath>
#include <QVBoxLayout>
#include <QWidget>

namespace kopr {
namespace {

// A device of dpi dots per inch gets dpi / 1440 dots per twip: 600 dpi gives about 0.417 dots per
// twip.
constexpr double kTwipsPerInch = 1440.0;

QPageLayout A4NoMargins(const PrintablePage& page)
{
    // Zero margins and zero minimum margins, so that with setFullPage the page's twip origin lies
    // on the paper's corner; a page 15000 twips wide and 10000 high goes landscape.
    return QPageLayout(QPageSize(QPageSize::A4),
                       IsLandscape(page) ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter, QMarginsF(0, 0, 0, 0));
}

// Paints every page of the document on the begun painter, a new sheet before each but the first.
template <typename Device>
void PaintDocument(QPainter& painter, Device& device, const PrintablePage& page, double dpi)
{
    // A pageCount below 1 still paints one sheet, index 0.
    const int count = qMax(1, page.pageCount());
    for (int index = 0; index < count; ++index) {
        // Beginning the painter already opened the first sheet, so newPage comes only before each
        // later one and no blank sheet is left over.
        if (index > 0)
            device.newPage();
        PaintPageAt(painter, page, dpi, index);
    }
}

// Screen pixels between two pages of a document in the preview.
constexpr int kPageGap = 12;

// The pages drawn one under the other at the window's zoom (1 = screen scale, 15 twips to the
// pixel), repainted from the live document; refresh() follows a changed page count.
class PageCanvas : public QWidget {
public:
    // The canvas holds a reference to the page, not a copy, so every repaint reads the page as it
    // is then; the page must outlive the canvas.
    PageCanvas(const PrintablePage& page, QWidget* parent) : QWidget(parent), page_(page)
    {
        setObjectName(QStringLiteral("PageCanvas"));
        setAutoFillBackground(false);
        setZoom(1.0);
    }
    double zoom() const { return zoom_; }
    // The fixed size follows the zoom and the current page count: a page 11906 twips wide at zoom
    // 1 is ceil(793.7) + 1 = 795 pixels wide, and three pages of height h take 3h + 24 pixels with
    // the two gaps.
    void setZoom(double zoom)
    {
        zoom_ = zoom;
        count_ = qMax(1, page_.pageCount());
        const QSize twips = page_.pageSizeTwips();
        setFixedSize(qCeil(twips.width() * zoom / 15.0) + 1,
                     count_ * pageHeight() + (count_ - 1) * kPageGap);
        update();
    }
    // Running setZoom again at the same zoom reads a page count that changed since the last call
    // into the canvas's size.
    void refresh() { setZoom(zoom_); }
    int pages() const { return count_; }
    // Top of page index in the canvas (pixels).
    int pageTop(int index) const { return index * (pageHeight() + kPageGap); }

protected:
    // Only sheets that meet the exposed rectangle are painted, each translated to its own top;
    // save and restore undo the translation before the next sheet.
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        for (int index = 0; index < count_; ++index) {
            const QRect sheet(0, pageTop(index), width(), pageHeight());
            if (!sheet.intersects(event->rect()))
                continue;
            painter.save();
            painter.translate(0, sheet.top());
            // At zoom 1 this is 96 / 1440 = 1/15 pixel per twip, the same scale as the sizes
            // computed in setZoom and pageHeight.
            PaintPageAt(painter, page_, 96.0 * zoom_, index);
            painter.restore();
        }
    }

private:
    // Rounded up plus one pixel in the same way as the width in setZoom, so pageTop, the fixed
    // size and each painted sheet agree.
    int pageHeight() const { return qCeil(page_.pageSizeTwips().height() * zoom_ / 15.0) + 1; }

    const PrintablePage& page_;
    double zoom_ = 1.0;
    int count_ = 1;
};

// Zoom steps of the preview window, as factors of the screen scale; zooming in and out goes from
// step to step, fit width may lie between them.
constexpr double kZoomSteps[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};
// Any requested zoom, fit width included, is clamped to this range in setZoom; the steps all lie
// inside it.
constexpr double kZoomMin = 0.1;
constexpr double kZoomMax = 8.0;

class PreviewWindow : public QWidget {
public:
    explicit PreviewWindow(const PrintablePage& page) : page_(page)
    {
        // Closing deletes the window; the QPointer kept by QtPrintService then reads null and
        // showPreview builds a new one.
        setAttribute(Qt::WA_DeleteOnClose);
        setObjectName(QStringLiteral("PreviewWindow"));
        setWindowTitle(page.previewCaption());
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* bar = new QHBoxLayout;
        QPushButton* print = addButton(bar, QStringLiteral("cmdPrint"), QStringLiteral("打印"));
        QPushButton* printDialog = addButton(bar, QStringLiteral("cmdPrintDialog"), QStringLiteral("打印…"));
        QPushButton* exportButton = addButton(bar, QStringLiteral("cmdExportPdf"), QStringLiteral("导出PDF"));
        bar->addSpacing(16);
        QPushButton* fitWidth = addButton(bar, QStringLiteral("cmdFitWidth"), QStringLiteral("适合宽度"));
        QPushButton* zoom100 = addButton(bar, QStringLiteral("cmdZoom100"), QStringLiteral("100%"));
        QPushButton* zoomIn = addButton(bar, QStringLiteral("cmdZoomIn"), QStringLiteral("放大"));
        QPushButton* zoomOut = addButton(bar, QStringLiteral("cmdZoomOut"), QStringLiteral("缩小"));
        zoomIn->setShortcut(QKeySequence::ZoomIn);
        zoomOut->setShortcut(QKeySequence::ZoomOut);
        zoomLabel_ = new QLabel(this);
        zoomLabel_->setObjectName(QStringLiteral("lblZoom"));
        bar->addWidget(zoomLabel_);
        bar->addStretch(1);
        layout->addLayout(bar);
        scroll_ = new QScrollArea(this);
        scroll_->setBackgroundRole(QPalette::Dark);
        // setWidget makes the scroll area own the canvas and scroll over it.
        canvas_ = new PageCanvas(page, scroll_);
        scroll_->setWidget(canvas_);
        scroll_->setAlignment(Qt::AlignHCenter);
        layout->addWidget(scroll_, 1);
        const QSize client = page.previewClientTwips();
        // The window starts at the page's preview client size in pixels: the default 15240 × 11010
        // twips gives 1016 × 734.
        resize(client.width() / 15, client.height() / 15);
        showZoom();

        // Printing goes through Printing(), so whichever service is installed takes the job; a
        // failure's description is shown in a box.
        connect(print, &QPushButton::clicked, this, [this] {
            QString error;
            if (!Printing().printPage(page_, &error))
                MsgBox(error);
        });
        connect(printDialog, &QPushButton::clicked, this, [this] { printWithDialog(); });
        connect(exportButton, &QPushButton::clicked, this, [this] { exportPdf(); });
        connect(fitWidth, &QPushButton::clicked, this, [this] { setZoom(fitWidthZoom()); });
        connect(zoom100, &QPushButton::clicked, this, [this] { setZoom(1.0); });
        // Takes the first step above the current zoom: from a fit-width zoom of 0.8 it goes to
        // 1.0. The 1e-6 margin keeps a zoom that equals a step from choosing itself.
        connect(zoomIn, &QPushButton::clicked, this, [this] {
            double next = canvas_->zoom();  // stays at the largest step
            for (double step : kZoomSteps) {
                if (step > canvas_->zoom() + 1e-6) {
                    next = step;
                    break;
                }
            }
            setZoom(next);
        });
        // Takes the last step below the current zoom: from 0.8 it goes to 0.75, and from 1.0 to
        // 0.75 rather than staying at 1.0.
        connect(zoomOut, &QPushButton::clicked, this, [this] {
            double next = canvas_->zoom();  // stays at the smallest step
            for (double step : kZoomSteps)
                if (step < canvas_->zoom() - 1e-6)
                    next = step;
            setZoom(next);
        });
    }
    void refresh() { canvas_->refresh(); }

private:
    QPushButton* addButton(QHBoxLayout* bar, const QString& name, const QString& caption)
    {
        auto* button = new QPushButton(caption, this);
        button->setObjectName(name);
        button->setAutoDefault(false);
        bar->addWidget(button);
        return button;
    }

    void setZoom(double zoom)
    {
        // Clamped to 0.1 to 8.0, so a very narrow or very wide scroll area cannot give a zero or
        // huge canvas.
        canvas_->setZoom(qBound(kZoomMin, zoom, kZoomMax));
        showZoom();
    }
    // The label shows the zoom as a rounded percentage: 0.75 reads "75%", a fit-width zoom of
    // 1.258 reads "126%".
    void showZoom() { zoomLabel_->setText(QStringLiteral("%1%").arg(qRound(canvas_->zoom() * 100))); }

    // The zoom at which the page fills the width of the scroll area beside its vertical bar.
    double fitWidthZoom() const
    {
        // The width the viewport can have, less the vertical bar and 2 pixels, divided by the
        // page's width at zoom 1: 1000 pixels over an 11906-twip page (794.7 pixels) gives about
        // 1.258.
        const int available = scroll_->maximumViewportSize().width()
                              - scroll_->verticalScrollBar()->sizeHint().width() - 2;
        const double pageWidth = page_.pageSizeTwips().width() / 15.0 + 1;
        return qMax(kZoomMin, available / pageWidth);
    }

    void printWithDialog()
    {
        // The printer is set up as printPage sets it up (A4, no margins, full page) before the
        // dialog opens, so the dialog starts from that setup; a cancelled dialog prints nothing.
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(page_.documentName());
        printer.setFullPage(true);
        printer.setPageLayout(A4NoMargins(page_));
        if (!Printing().choosePrinter(printer, this))
            return;
        QPainter painter;
        if (!painter.begin(&printer)) {
            // When the dialog chose a file, the message names the file rather than the printer.
            const QString target = printer.outputFileName().isEmpty() ? printer.printerName()
                                                                       : printer.outputFileName();
            MsgBox(QStringLiteral("打印机 [%1] 不能打印！").arg(target));
            return;
        }
        // The printer's own resolution is the dpi, so twips map onto device dots.
        PaintDocument(painter, printer, page_, printer.resolution());
        painter.end();
    }

    void exportPdf()
    {
        FileRequest request;
        request.caption = QStringLiteral("导出PDF");
        // The chooser opens in the user's documents folder with the page's name filled in.
        QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (documents.isEmpty())
            documents = QDir::homePath();
        request.directory =
            QDir(documents).filePath(page_.documentName() + QStringLiteral(".pdf"));
        request.filter = QStringLiteral("PDF 文件 (*.pdf)");
        request.save = true;
        const QString path = FileDialogs().choose(request);
        // An empty path means the chooser was cancelled; nothing is written.
        if (path.isEmpty())
            return;
        QString error;
        // Only this page's document is written, as a one-element list.
        if (!WritePdf({&page_}, path, &error))
            MsgBox(error);
    }

    const PrintablePage& page_;
    QScrollArea* scroll_ = nullptr;
    PageCanvas* canvas_ = nullptr;
    QLabel* zoomLabel_ = nullptr;
};

class QtPrintService : public PrintService {
public:
    bool printPage(const PrintablePage& page, QString* error) override
    {
        // With no default printer the job stops with a description; otherwise a high-resolution
        // printer is opened on that printer.
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull()) {
            if (error)
                *error = QStringLiteral("没有安装打印机，无法打印！");
            return false;
        }
        QPrinter printer(info, QPrinter::HighResolution);
        printer.setDocName(page.documentName());
        printer.setFullPage(true);
        printer.setPageLayout(A4NoMargins(page));
        QPainter painter;
        if (!painter.begin(&printer)) {
            if (error)
                *error = QStringLiteral("打印机 [%1] 不能打印！").arg(info.printerName());
            return false;
        }
        PaintDocument(painter, printer, page, printer.resolution());
        painter.end();
        return true;
    }

    void showPreview(const PrintablePage& page) override
    {
        // The first lookup of a page inserts a null QPointer; a window closed since then also
        // reads null, so a new window is built in both cases. The caption and the canvas are
        // refreshed on each call, so a renamed or regrown document shows as it is now.
        QPointer<PreviewWindow>& window = windows_[&page];
        if (!window)
            window = new PreviewWindow(page);
        window->setWindowTitle(page.previewCaption());
        window->refresh();
        window->show();
        window->raise();
        window->activateWindow();
    }

    bool choosePrinter(QPrinter& printer, QWidget* parent) override
    {
        QPrintDialog dialog(&printer, parent);
        dialog.setWindowTitle(QStringLiteral("打印"));
        return dialog.exec() == QDialog::Accepted;
    }

private:
    // Keyed by the page's address; entries are never removed, and a closed window leaves only a
    // null QPointer behind.
    QHash<const PrintablePage*, QPointer<PreviewWindow>> windows_;
};

PrintService* g_printing = nullptr;

}  // namespace

PrintService& Printing()
{
    // The real service is created on the first call; an installed service takes its place whenever
    // g_printing is set.
    static QtPrintService real;
    return g_printing ? *g_printing : real;
}

void SetPrintService(PrintService* service) { g_printing = service; }

// A window opened here is not recorded in windows_, so a later showPreview of the same page opens
// a window of its own.
QWidget* OpenPreviewWindow(const PrintablePage& page)
{
    auto* window = new PreviewWindow(page);
    window->show();
    return window;
}

bool IsLandscape(const PrintablePage& page)
{
    const QSize size = page.pageSizeTwips();
    return size.width() > size.height();
}

void PaintPageAt(QPainter& painter, const PrintablePage& page, double dpi, int index)
{
    // save and restore leave the caller's painter as it was; the clip keeps whatever paintSheet
    // draws outside the page off the device.
    painter.save();
    const double scale = dpi / kTwipsPerInch;
    painter.scale(scale, scale);
    const QSize size = page.pageSizeTwips();
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    painter.setClipRect(QRect(QPoint(0, 0), size));
    page.paintSheet(painter, index);
    painter.restore();
}

QImage RenderPage(const PrintablePage& page, double dpi, int index)
{
    const QSize twips = page.pageSizeTwips();
    // Twips times dpi over 1440, rounded, with at least one pixel: 11906 twips at 150 dpi gives
    // 1240 pixels.
    const QSize pixels(qMax(1, qRound(twips.width() * dpi / kTwipsPerInch)),
                       qMax(1, qRound(twips.height() * dpi / kTwipsPerInch)));
    QImage image(pixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Dots per inch over metres per inch: 150 dpi gives 5906 dots per metre, so the image carries
    // its resolution.
    const int dotsPerMeter = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    PaintPageAt(painter, page, dpi, index);
    painter.end();
    return image;
}

QList<QImage> RenderPages(const PrintablePage& page, double dpi)
{
    QList<QImage> images;
    // A document always gives at least one image, as the other paint paths always give at least
    // one sheet.
    const int count = qMax(1, page.pageCount());
    for (int index = 0; index < count; ++index)
        images << RenderPage(page, dpi, index);
    return images;
}

bool WritePdf(const QList<const PrintablePage*>& pages, const QString& path, QString* error)
{
    QPdfWriter writer(path);
    // 600 dots per inch is the scale PaintPageAt receives through writer.resolution().
    writer.setResolution(600);
    // The first sheet's layout and the file's title come from the first document in the list.
    if (!pages.isEmpty())
        writer.setPageLayout(A4NoMargins(*pages.first()));
    if (!pages.isEmpty())
        writer.setTitle(pages.first()->documentName());
    QPainter painter;
    if (!painter.begin(&writer)) {
        if (error)
            *error = QStringLiteral("不能写入文件 [%1]！").arg(EscapeControls(path));
        return false;
    }
    // Only the very first sheet of the whole file needs no newPage; each later sheet takes its own
    // document's layout first, so a landscape document after a portrait one gets landscape sheets.
    bool first = true;
    for (const PrintablePage* page : pages) {
        const int count = qMax(1, page->pageCount());
        for (int index = 0; index < count; ++index) {
            if (!first) {
                // A new layout applies from the sheet newPage() starts.
                writer.setPageLayout(A4NoMargins(*page));
                writer.newPage();
            }
            first = false;
            PaintPageAt(painter, *page, writer.resolution(), index);
        }
    }
    painter.end();
    return true;
}

}  // namespace kopr
