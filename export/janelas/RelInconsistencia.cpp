/*
 * Prints the inconsistency list on Letter-size portrait pages. Each page has a title with a page
 * counter, a double rule, a subtitle and a second double rule. The body text flows across the
 * pages, and an "F I M" mark follows the last line. configuraImpressora fixes the page size and
 * margins. imprimeRelatorio draws everything on any QPrinter and returns the page count. salvaPdf
 * (a PDF file) and mostraPrevia (a preview dialog) each set up a printer and pass it to
 * imprimeRelatorio.
 */
#include "export/janelas/RelInconsistencia.h"

#include "report/janelas/Fonte.h"

#include <QAbstractTextDocumentLayout>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace kimb::RelInconsistencia {

namespace {

const char* const TITULO = "INCONSISTENCIAS - INCORPORAÇÃO DE ENTIDADES";
const char* const SUBTITULO = "CORREÇÕES À SEREM FEITAS";

QFont fonte(double pontos, bool negrito) { return relatorio::fonteTahoma(pontos, negrito); }

// Pads to two digits, as in "Pag. 03 de 12". From 100 on, the number simply prints with three
// digits.
QString doisDigitos(int n) { return QString("%1").arg(n, 2, 10, QChar('0')); }

// Two parallel lines across the width, starting at y; returns the y below them.
double linhaDupla(QPainter& p, double y, double largura, double mm) {
    p.drawLine(QPointF(0, y), QPointF(largura, y));
    p.drawLine(QPointF(0, y + 0.7 * mm), QPointF(largura, y + 0.7 * mm));
    return y + 0.7 * mm;
}

} // namespace

void configuraImpressora(QPrinter& printer) {
    // 216 x 279 mm with 6.35 mm (quarter-inch) margins on every side. Drawing coordinates start
    // inside these margins because full-page mode is off.
    QPageSize carta(QSizeF(216, 279), QPageSize::Millimeter, "Letter 216 x 279 mm", QPageSize::ExactMatch);
    printer.setPageLayout(QPageLayout(carta, QPageLayout::Portrait, QMarginsF(6.35, 6.35, 6.35, 6.35),
                                      QPageLayout::Millimeter));
    printer.setFullPage(false);
    printer.setDocName("INCONSISTENCIAS");
}

int imprimeRelatorio(QPrinter& printer, const QStringList& linhas) {
    QPainter p;
    // Returns 0 pages when the painter cannot start on the printer.
    if (!p.begin(&printer)) return 0;
    const double dpi = printer.resolution();
    // Device pixels per millimetre. At 1200 dpi, one mm is about 47.24 pixels, so all the fixed
    // gaps scale with the printer's resolution.
    const double mm = dpi / 25.4;
    const QRectF area = printer.pageRect(QPrinter::DevicePixel);
    const double largura = area.width();
    const double altura = area.height();

    const QFont fTitulo = fonte(12, true), fPagina = fonte(8, false), fSub = fonte(10, true), fCorpo = fonte(8, false),
                fFim = fonte(10, true);
    // Header: title and page line, double line, subtitle, double line.
    const double hTitulo = QFontMetricsF(fTitulo, &printer).height();
    const double hSub = QFontMetricsF(fSub, &printer).height();
    const double yLinha1 = hTitulo + 1.5 * mm;
    const double ySub = yLinha1 + 0.7 * mm + 1.5 * mm;
    const double yLinha2 = ySub + hSub + 1.5 * mm;
    // The body starts below the second double rule (0.7 mm thick) plus a 4 mm gap. Every page uses
    // the same header height.
    const double topoCorpo = yLinha2 + 0.7 * mm + 4 * mm;
    const double alturaCorpo = altura - topoCorpo;

    // Body: one block of text, justified, flowing over the pages.
    QTextDocument doc;
    // The text is laid out with the printer's own metrics, so pageCount and the block positions
    // match what is actually drawn.
    doc.documentLayout()->setPaintDevice(&printer);
    doc.setDefaultFont(fCorpo);
    doc.setDocumentMargin(0);
    // The page height is the body height, so the document splits the text into slices of
    // alturaCorpo, one per printed page.
    doc.setPageSize(QSizeF(largura, alturaCorpo));
    {
        QTextOption op = doc.defaultTextOption();
        op.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        doc.setDefaultTextOption(op);
        QTextCursor c(&doc);
        QTextBlockFormat bf;
        bf.setAlignment(Qt::AlignJustify);
        for (int i = 0; i < linhas.size(); ++i) {
            // The first line fills the block the document already has. Each later line opens a new
            // justified block, so there is one paragraph per line and no empty paragraph at the
            // top.
            if (i == 0)
                c.setBlockFormat(bf);
            else
                c.insertBlock(bf);
            c.insertText(linhas[i]);
        }
    }
    // An empty list still prints one page, carrying the header and the end mark.
    int paginas = linhas.isEmpty() ? 1 : doc.pageCount();
    // End mark below the text, on a new page when it does not fit.
    const double hFim = QFontMetricsF(fFim, &printer).height() + 6 * mm;
    double yFim = 0;
    if (!linhas.isEmpty()) {
        QRectF r = doc.documentLayout()->blockBoundingRect(doc.lastBlock());
        // Moves the bottom of the last block into the coordinates of the last page and adds 3 mm.
        // For example, with a 1000-pixel body height, a bottom at 2300 and 3 pages, the mark
        // starts at 300 plus 3 mm.
        yFim = r.bottom() - (paginas - 1) * alturaCorpo + 3 * mm;
    }
    // When the mark would spill past the body, an extra page is added and the mark goes to the top
    // of its body. That page has only the header and the mark.
    if (yFim + hFim > alturaCorpo) {
        ++paginas;
        yFim = 0;
    }

    for (int pg = 0; pg < paginas; ++pg) {
        if (pg > 0) printer.newPage();
        p.setPen(QPen(Qt::black, 0.25 * mm));
        p.setFont(fTitulo);
        p.drawText(QRectF(0, 0, largura, hTitulo), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(TITULO));
        p.setFont(fPagina);
        p.drawText(QRectF(0, 0, largura, hTitulo), Qt::AlignRight | Qt::AlignVCenter,
                   "Pag. " + doisDigitos(pg + 1) + " de " + doisDigitos(paginas));
        linhaDupla(p, yLinha1, largura, mm);
        p.setFont(fSub);
        p.drawText(QRectF(0, ySub, largura, hSub), Qt::AlignHCenter | Qt::AlignVCenter, QString::fromUtf8(SUBTITULO));
        linhaDupla(p, yLinha2, largura, mm);

        p.save();
        // Shifts the painter so that document slice pg (from pg*alturaCorpo onward) lands at
        // topoCorpo. drawContents clips to that slice.
        p.translate(0, topoCorpo - pg * alturaCorpo);
        doc.drawContents(&p, QRectF(0, pg * alturaCorpo, largura, alturaCorpo));
        p.restore();

        // Only the last page gets the mark: a 30 mm centred rule, the text 1.5 mm below it, and a
        // second rule 1.5 mm under the text.
        if (pg == paginas - 1) {
            const double y = topoCorpo + yFim;
            const double meio = largura / 2, curta = 30 * mm;
            p.setPen(QPen(Qt::black, 0.25 * mm));
            p.drawLine(QPointF(meio - curta / 2, y), QPointF(meio + curta / 2, y));
            p.setFont(fFim);
            const double hTexto = QFontMetricsF(fFim, &printer).height();
            p.drawText(QRectF(0, y + 1.5 * mm, largura, hTexto), Qt::AlignHCenter | Qt::AlignVCenter, "F I M");
            const double y2 = y + 3 * mm + hTexto;
            p.drawLine(QPointF(meio - curta / 2, y2), QPointF(meio + curta / 2, y2));
        }
    }
    p.end();
    return paginas;
}

int salvaPdf(const QString& caminho, const QStringList& linhas) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(caminho);
    configuraImpressora(printer);
    return imprimeRelatorio(printer, linhas);
}

void mostraPrevia(QWidget* dono, const QStringList& linhas) {
    QPrinter printer(QPrinter::HighResolution);
    configuraImpressora(printer);
    QPrintPreviewDialog dlg(&printer, dono);
    dlg.setObjectName("previaInconsistencias");
    dlg.setWindowTitle("INCONSISTENCIAS - INCORPORAÇÃO DE ENTIDADES");
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg,
                     [&linhas](QPrinter* pr) { imprimeRelatorio(*pr, linhas); });
    dlg.resize(900, 700);
    dlg.exec();
}

} // namespace kimb::RelInconsistencia
