#pragma once
// Printed pages leave the program through one service: printing to the default printer without
// a dialog, the system's print dialog, and the non-blocking preview window. The program installs
// the real service; tests install a recorder that keeps the pages (rendered) instead of printing
// them and answers the print dialog. PDF output needs no service: WritePdf renders pages through
// the same paint function.
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

class QPainter;
class QPrinter;
class QWidget;

namespace kopr {

// A page that paints itself. Coordinates are twips, origin at the paper's top-left corner; the
// painter handed to paintPage is already scaled so that one unit is one twip.
// A document of several pages (a report over many rows) says how many it has and paints each by
// its index; every page has the size pageSizeTwips(). A page wider than high goes on A4
// landscape, any other on A4 portrait.
class PrintablePage {
public:
    virtual ~PrintablePage() = default;
    // Name of the print job and the key of the page's preview window.
    virtual QString documentName() const = 0;
    // The painted area in twips (printed from the paper's top-left corner).
    virtual QSize pageSizeTwips() const = 0;
    virtual void paintPage(QPainter& painter) const = 0;
    // Pages of the document as it is at the moment (at least 1).
    virtual int pageCount() const { return 1; }
    // Paints page index (0-based); the default paints the single page for index 0.
    virtual void paintSheet(QPainter& painter, int index) const
    {
        if (index == 0)
            paintPage(painter);
    }
    // Caption and client size (twips) of the preview window.
    virtual QString previewCaption() const { return documentName(); }
    virtual QSize previewClientTwips() const { return QSize(15240, 11010); }
};

class PrintService {
public:
    virtual ~PrintService() = default;
    // Prints the page (every page of a document, as one job) on the default printer without a
    // dialog; the page's content is taken before the call returns. false with a description in *error when it could not be printed.
    virtual bool printPage(const PrintablePage& page, QString* error) = 0;
    // Shows (or raises) the page's preview window without blocking; the window paints the page as
    // it is at the moment of painting, so a page refilled later shows its new content.
    // The page must outlive the window.
    virtual void showPreview(const PrintablePage& page) = 0;
    // The system's print dialog on the printer (already set up for the page); true when the
    // user accepted it, the printer then holding the choice (a device or a PDF file).
    virtual bool choosePrinter(QPrinter& printer, QWidget* parent) = 0;
};

// The installed service; the setter takes no ownership and nullptr restores the real service.
PrintService& Printing();
void SetPrintService(PrintService* service);

// Opens a new preview window of the page (not modal, deleted when closed); its buttons print
// through the installed service. The real service's showPreview keeps one of these per page.
// The window offers: 打印 (default printer, no dialog), 打印… (print dialog), 导出PDF (file chooser
// of the file service), and zoom (fit width, 100 % = screen scale, in, out); a document of several
// pages shows them one under the other, and every button acts on all of them.
QWidget* OpenPreviewWindow(const PrintablePage& page);

// Paints page index of the document scaled for a device of the given resolution (dots per inch),
// white background.
void PaintPageAt(QPainter& painter, const PrintablePage& page, double dpi, int index = 0);
// Renders page index of the document into an image of the given resolution.
QImage RenderPage(const PrintablePage& page, double dpi, int index = 0);
// Renders every page of the document.
QList<QImage> RenderPages(const PrintablePage& page, double dpi);
// Whether the document goes on A4 landscape (its pages are wider than high).
bool IsLandscape(const PrintablePage& page);
// Writes every page of the documents, one A4 sheet each (no margins; landscape for a landscape
// document), into a PDF file.
bool WritePdf(const QList<const PrintablePage*>& pages, const QString& path, QString* error);

}  // namespace kopr
