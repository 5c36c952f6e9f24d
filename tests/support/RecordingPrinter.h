#pragma once
// A print service for tests: it keeps what would have gone to the printer (rendered images and
// names) and the previews that were asked for, answers the print dialog, and can write every
// printed page into one PDF. A document of several pages keeps all of them: printed and
// previewImages hold its first page (one entry per job, as for a single page), printedSheets and
// previewSheets every page of each job.
// Install it with kopr::SetPrintService(&printer); the destructor restores the real service.
#include "PrintService.h"

#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <memory>

namespace kopr::test {

class RecordingPrinter : public PrintService {
public:
    RecordingPrinter() { SetPrintService(this); }
    ~RecordingPrinter() override
    {
        finishPdf();
        SetPrintService(nullptr);
    }

    bool printPage(const PrintablePage& page, QString* error) override
    {
        if (!failWith.isEmpty()) {
            if (error)
                *error = failWith;
            return false;
        }
        printedNames << page.documentName();
        if (dpi > 0) {
            printedSheets << RenderPages(page, dpi);
            printed << printedSheets.last().first();
        }
        if (pdf_) {
            if (!painter_) {
                // The first sheet takes the first page's orientation before painting starts.
                pdf_->setPageLayout(SheetLayout(page));
                painter_ = std::make_unique<QPainter>(pdf_.get());
            }
            for (int index = 0; index < qMax(1, page.pageCount()); ++index) {
                if (pdfPages_++ > 0) {
                    pdf_->setPageLayout(SheetLayout(page));
                    pdf_->newPage();
                }
                PaintPageAt(*painter_, page, pdf_->resolution(), index);
            }
        }
        return true;
    }

    void showPreview(const PrintablePage& page) override
    {
        previewed << &page;
        if (dpi > 0) {
            previewSheets << RenderPages(page, dpi);
            previewImages << previewSheets.last().first();
        }
    }

    // Answers the print dialog from dialogPdf: a PDF file as the chosen printer, or a cancel.
    bool choosePrinter(QPrinter& printer, QWidget*) override
    {
        ++dialogs;
        if (dialogPdf.isEmpty())
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dialogPdf);
        return true;
    }

    // Every page printed from now on also goes into this PDF file (one sheet each).
    void startPdf(const QString& path)
    {
        finishPdf();
        pdf_ = std::make_unique<QPdfWriter>(path);
        pdf_->setResolution(300);
        pdf_->setPageSize(QPageSize(QPageSize::A4));
        pdf_->setPageMargins(QMarginsF(0, 0, 0, 0));
        pdfPages_ = 0;
    }
    void finishPdf()
    {
        if (pdf_ && !painter_)
            painter_ = std::make_unique<QPainter>(pdf_.get());  // an empty sheet, as before
        if (painter_)
            painter_->end();
        painter_.reset();
        pdf_.reset();
    }
    int pdfPages() const { return pdfPages_; }

    double dpi = 150;            // resolution of the kept images; 0 keeps none
    QString failWith;            // non-empty: every print fails with this description
    QStringList printedNames;    // document name of every printed page
    QList<QImage> printed;       // every printed page, rendered (a document's first page)
    QList<QList<QImage>> printedSheets;  // every page of every printed document, rendered
    QList<const PrintablePage*> previewed;
    QList<QImage> previewImages;  // a document's first page
    QList<QList<QImage>> previewSheets;  // every page of every previewed document
    int dialogs = 0;             // print dialogs shown
    QString dialogPdf;           // the print dialog's answer: print into this PDF; empty cancels

private:
    // A4 without margins, turned for a page wider than high.
    static QPageLayout SheetLayout(const PrintablePage& page)
    {
        return QPageLayout(QPageSize(QPageSize::A4),
                           IsLandscape(page) ? QPageLayout::Landscape : QPageLayout::Portrait,
                           QMarginsF(0, 0, 0, 0));
    }

    std::unique_ptr<QPdfWriter> pdf_;
    std::unique_ptr<QPainter> painter_;
    int pdfPages_ = 0;
};

}  // namespace kopr::test
