/*
 * Lays out and paints the summary report on a paged device: configuraPagina sets A4 portrait with
 * millimetre margins, imprimeResumo draws the repeated header and slices one wrapped text document
 * across the pages, and salvaPdfResumo aims the same painting at a PDF writer. The body is laid
 * out once in a QTextDocument whose page height is the space under the header, so page pg shows
 * the document strip that starts at pg times that height.
 */
#include "report/janelas/ImprimeResumo.h"

#include "report/janelas/Fonte.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

namespace kimb::relatorio {

namespace {

// Zero-pads to two digits: 3 becomes "03", and 12 stays "12".
QString doisDigitos(int n) { return QString("%1").arg(n, 2, 10, QChar('0')); }

} // namespace

void configuraPagina(QPagedPaintDevice& d) {
    d.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 8, 10, 10),
                                QPageLayout::Millimeter));
}

int imprimeResumo(QPagedPaintDevice& d, const CabecalhoResumo& cab, const std::vector<std::string>& linhas,
                  const OpcoesRelatorio& opcoes) {
    QPainter p;
    // A device that cannot be painted on yields zero pages, which salvaPdfResumo passes on as its
    // failure value.
    if (!p.begin(&d)) return 0;
    const double dpi = d.logicalDpiY();
    // Pixels per millimetre: at 1200 dpi, 1200 / 25.4 ≈ 47.2, so the 14 mm logo band is about 661
    // pixels.
    const double mm = dpi / 25.4;
    // The painter's origin is the top-left of this printable area, so every coordinate below is
    // measured inside the margins.
    const QRect area = d.pageLayout().paintRectPixels(static_cast<int>(dpi));
    const double largura = area.width();
    const double altura = area.height();

    const QFont fCabecalho = fonteTahoma(8), fTitulo = fonteTahoma(11, true);
    QFont fCorpo = fonteTahoma(7);
    if (opcoes.larguraFixa) {
        fCorpo = QFont("DejaVu Sans Mono");
        fCorpo.setStyleHint(QFont::Monospace);
        fCorpo.setPointSizeF(6.5);
    }
    const double hCab = QFontMetricsF(fCabecalho, &d).height();
    const double hTitulo = QFontMetricsF(fTitulo, &d).height();
    // Header: year at the left and page at the right on the logo's band, the
    // title below, a rule.
    const double alturaLogo = 14 * mm;
    // The title starts 15.5 mm down, the rule sits 1.5 mm below the title's line height, and the
    // body begins 3 mm under the rule. The body height is whatever remains of the printable area.
    const double yTitulo = alturaLogo + 1.5 * mm;
    const double yRegua = yTitulo + hTitulo + 1.5 * mm;
    const double topoCorpo = yRegua + 3 * mm;
    const double alturaCorpo = altura - topoCorpo;

    QImage logo;
    if (!cab.logo.empty())
        logo.loadFromData(reinterpret_cast<const uchar*>(cab.logo.data()), static_cast<int>(cab.logo.size()));

    // Body: the summary as one block of text flowing over the pages.
    QTextDocument doc;
    // Laying out against the device makes the document use the device's font metrics, so its page
    // breaks match the text as painted.
    doc.documentLayout()->setPaintDevice(&d);
    doc.setDefaultFont(fCorpo);
    doc.setDocumentMargin(0);
    // The page width equals the painted width so that wrapping happens at the right margin. The
    // page height equals the body height so that doc.pageCount() counts report pages.
    doc.setPageSize(QSizeF(largura, alturaCorpo));
    QTextOption op = doc.defaultTextOption();
    op.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc.setDefaultTextOption(op);
    {
        QStringList l;
        for (const auto& s : linhas) l << QString::fromStdString(s);
        QTextCursor c(&doc);
        c.insertText(l.join('\n'));
    }
    const int paginas = linhas.empty() ? 1 : std::max(1, doc.pageCount());

    for (int pg = 0; pg < paginas; ++pg) {
        if (pg > 0) d.newPage();
        p.setPen(QPen(Qt::black, 0.25 * mm));
        p.setFont(fCabecalho);
        p.drawText(QRectF(0, 0, largura, hCab), Qt::AlignLeft | Qt::AlignVCenter,
                   "Exercício: " + QString::fromStdString(cab.exercicio));
        p.drawText(QRectF(0, 0, largura, hCab), Qt::AlignRight | Qt::AlignVCenter, "pag " + doisDigitos(pg + 1));
        if (!logo.isNull()) {
            QSizeF tam = QSizeF(logo.size()).scaled(QSizeF(60 * mm, alturaLogo), Qt::KeepAspectRatio);
            p.drawImage(QRectF((largura - tam.width()) / 2, (alturaLogo - tam.height()) / 2, tam.width(), tam.height()), logo);
        }
        p.setFont(fTitulo);
        p.drawText(QRectF(0, yTitulo, largura, hTitulo), Qt::AlignHCenter | Qt::AlignVCenter,
                   QString::fromStdString(opcoes.titulo.empty() ? std::string(kTituloRelAnalise) : opcoes.titulo));
        p.drawLine(QPointF(0, yRegua), QPointF(largura, yRegua));

        p.save();
        // Shifting by topoCorpo minus the strip's offset and clipping to that strip puts only this
        // page's slice under the header. For example, pg = 1 draws document y from alturaCorpo to
        // 2·alturaCorpo starting at topoCorpo.
        p.translate(0, topoCorpo - pg * alturaCorpo);
        doc.drawContents(&p, QRectF(0, pg * alturaCorpo, largura, alturaCorpo));
        p.restore();
    }
    p.end();
    return paginas;
}

int salvaPdfResumo(const std::string& caminho, const CabecalhoResumo& cab, const std::vector<std::string>& linhas,
                   const OpcoesRelatorio& opcoes) {
    QPdfWriter pdf(QString::fromStdString(caminho));
    // All sizes above derive from the device dpi through mm, so this resolution sets how finely
    // the PDF's text and lines are placed, not the page size.
    pdf.setResolution(1200);
    pdf.setTitle(opcoes.titulo.empty() ? QString("Resumo da Incorporação Detalhada por Entidade")
                                       : QString::fromStdString(opcoes.titulo));
    configuraPagina(pdf);
    return imprimeResumo(pdf, cab, linhas, opcoes);
}

} // namespace kimb::relatorio
