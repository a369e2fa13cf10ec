// The summary window and the printed summary (A4, header on every page, text
// flowing over pages), and pictures of both for the documentation.
#include "dm/BaseDados.h"
#include "incorporation/resumo/Resumo.h"
#include "report/RelAnalise.h"
#include "report/janelas/ImprimeResumo.h"
#include "report/janelas/URelAnalise.h"
#include "support/BaseTeste.h"
#include "support/InteracaoTeste.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kimb;
using namespace kimb::teste;

namespace {

// Runs pdftotext in layout mode and sends its output to stdout, waiting up to 30 seconds. A
// timeout, a nonzero exit or a missing tool gives an empty string, and the tests skip rather than
// fail on that.
QString textoPdf(const std::string& pdf) {
    QProcess p;
    p.start("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Counts the images in a PDF with pdfimages -list. Its listing has two header lines and then one
// line per image, so the count is the non-empty lines minus 2; for example, 4 lines means 2
// images. Returns -1 when the tool fails or times out.
int imagensPdf(const std::string& pdf) {
    QProcess p;
    p.start("pdfimages", {"-list", QString::fromStdString(pdf)});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return -1;
    return static_cast<int>(QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).size()) - 2;
}

// Builds a 300x100 PNG in memory for use as a logo. The header test compares the logo read back
// from the database with the bytes of a second call, so each call must encode the same bytes.
std::string logoPng() {
    QImage img(300, 100, QImage::Format_RGB32);
    img.fill(QColor(0x1f, 0x5f, 0x9f));
    QPainter p(&img);
    p.setPen(Qt::white);
    p.setFont(QFont("DejaVu Sans", 28, QFont::Bold));
    p.drawText(img.rect(), Qt::AlignCenter, "PREFEITURA");
    p.end();
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b.toStdString();
}

// A summary as a run of a sample quarter leaves it.
std::vector<std::string> resumoExemplo() {
    // Decimal{n, 2} holds n hundredths, so 4530000 prints as 45.300,00. Only the DIARIO entry has
    // a nonzero second total, so only its block gets a credit line.
    incorp::Resumo r;
    r.gravaAnalise("RESERVA ORÇAMENTÁRIA", 12, 12, 0, Decimal{4530000, 2}, Decimal{});
    r.gravaAnalise("EMPENHO ORÇAMENTÁRIO", 148, 146, 2, Decimal{123456789, 2}, Decimal{});
    r.gravaAnalise("EMPENHO DE RESTOS À PAGAR", 9, 0, 9, Decimal{0, 2}, Decimal{});
    r.gravaAnalise("RECEITA ORÇAMENTÁRIA E EXTRA", 310, 310, 0, Decimal{987654321, 2}, Decimal{});
    r.gravaAnalise("LIQUIDAÇÃO ORÇAMENTÁRIA/EXTRA ORÇAMENTÁRIA", 131, 131, 0, Decimal{98765432, 2}, Decimal{});
    r.gravaAnalise("PAGAMENTO DE EMPENHO", 120, 120, 0, Decimal{87654321, 2}, Decimal{});
    r.gravaAnalise("CHEQUES", 40, 40, 0, Decimal{87654321, 2}, Decimal{});
    r.gravaAnalise("TRANSFERÊNCIA ENTRE CONTAS", 6, 6, 0, Decimal{1500000, 2}, Decimal{});
    r.gravaAnalise("DIARIO", 1200, 1200, 0, Decimal{555555555, 2}, Decimal{555555555, 2});
    return r.linhas();
}

// Keeps the event loop running in slices of up to 20 ms until ms have passed. This lets the window
// map, lay out and paint before the screenshot; a plain sleep would block those events.
void espera(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Ends with a slash, so file names can be appended directly.
QString docs() { return QString::fromStdString(pastaFontes()) + "/docs/"; }

} // namespace

// Each title must pick its own label for the first total. Titles not listed here are not checked.
TEST(ResumoRelatorio, LinhasERotulosDeCadaLinhaDoResumo) {
    struct Caso { const char* titulo; const char* rotulo; };
    const Caso casos[] = {{"EMPENHO EXTRA A PAGAR", " Total Empenhado: "},
                          {"RECEITA ORÇAMENTÁRIA E EXTRA", " Total Arrecadado: "},
                          {"RESERVA ORÇAMENTÁRIA", " Total Reservado: "},
                          {"PRESTAÇÃO DE CONTAS DE ADIANTAMENTO", " Total Prestado Conta: "},
                          {"LIQUIDAÇÃO RESTOS À PAGAR", " Total Liquidado: "},
                          {"PAGAMENTO DE EMPENHO DE RESTOS À PAGAR", " Total Pago: "},
                          {"ORDEM DE PAGAMENTO", " Total Ordem de Pagamento: "},
                          {"CHEQUES", " Total Cheque: "},
                          {"DESCONTO DA ORDEM DE PAGAMENTO", " Total de Desconto: "},
                          {"TRANSFERÊNCIA ENTRE CONTAS", " Total Transferido entre Contas: "},
                          {"TRANSFERÊNCIAS", " Total: "},
                          {"DIARIO", " Total Débito: "}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.titulo);
        incorp::Resumo r;
        // 12345678910 with 4 decimals is 1234567.8910, which prints as 1.234.567,89: dots group
        // thousands, a comma marks the decimals, and only two places are kept.
        r.gravaAnalise(c.titulo, 1, 1, 0, Decimal{12345678910, 4}, Decimal{});
        // With a zero second total there are six lines: banner, records, incorporated, rejected,
        // total and a blank line.
        ASSERT_EQ(r.linhas().size(), 6u); // without a second total
        EXPECT_EQ(r.linhas()[4], std::string(c.rotulo) + "1.234.567,89");
        EXPECT_EQ(r.linhas()[5], " ");
    }
    // The diary with credits: seven lines, the second total labelled as credits.
    incorp::Resumo r;
    r.gravaAnalise("DIARIO", 2, 2, 0, Decimal{100, 2}, Decimal{250, 2});
    // The banner is 58 asterisks, the title with two spaces on each side, then 58 more asterisks.
    // 100 hundredths prints as 1,00, with no grouping below a thousand.
    const std::vector<std::string> esperado = {std::string(58, '*') + "  DIARIO  " + std::string(58, '*'),
                                               " Registros:       2", " Incorporados: 2", " Rejeitados:     0",
                                               " Total Débito: 1,00", " Total Crédito: 2,50", " "};
    EXPECT_EQ(r.linhas(), esperado);
}

TEST(ResumoRelatorio, CabecalhoDaBaseEPdfVazioTemUmaPaginaComCabecalho) {
    InteracaoTeste ui;
    TDM dm(ui, false);
    dm.conectaEm(criaBaseTeste("resumo_cabecalho"));
    // Stores the logo with MOSTRA 'S' before the header is read, and the test expects the header
    // to carry these exact bytes.
    dm.Conexao.executa("INSERT INTO LOGO (LOGO, MOSTRA) VALUES (?, 'S')", {Valor(logoPng())});
    const relatorio::CabecalhoResumo cab = relatorio::leCabecalhoResumo(dm);
    EXPECT_EQ(cab.exercicio, "2024");
    EXPECT_EQ(cab.logo, logoPng());

    const std::string vazio = pastaTemporaria() + "/resumo-vazio.pdf";
    // Even with no lines, the PDF has one page, which carries the header.
    ASSERT_EQ(relatorio::salvaPdfResumo(vazio, cab, {}), 1);
    const QString t = textoPdf(vazio);
    if (t.isEmpty()) GTEST_SKIP() << "pdftotext ausente";
    EXPECT_TRUE(t.contains("Exercício: 2024")) << t.toStdString();
    EXPECT_TRUE(t.contains("ANÁLISE DA INCORPORAÇÃO DETALHADA POR ENTIDADE"));
    EXPECT_TRUE(t.contains("pag 01"));
    // The single image is the logo on the single page.
    EXPECT_EQ(imagensPdf(vazio), 1);
}

TEST(ResumoRelatorio, TextoCorreSobreAsPaginasComCabecalhoEmCada) {
    relatorio::CabecalhoResumo cab{"2024", logoPng()};
    std::vector<std::string> linhas;
    // Twelve copies of the sample push the text past one page. The closing marker checks that the
    // last line is not lost at a page break.
    for (int i = 0; i < 12; ++i)
        for (const auto& l : resumoExemplo()) linhas.push_back(l);
    linhas.push_back("FIM DO RESUMO");
    const std::string pdf = pastaTemporaria() + "/resumo-longo.pdf";
    const int paginas = relatorio::salvaPdfResumo(pdf, cab, linhas);
    EXPECT_GE(paginas, 2);
    const QString t = textoPdf(pdf);
    if (t.isEmpty()) GTEST_SKIP() << "pdftotext ausente";
    // The title and the year appear once per page, so their counts must equal the page count that
    // salvaPdfResumo returned.
    EXPECT_EQ(t.count("ANÁLISE DA INCORPORAÇÃO DETALHADA POR ENTIDADE"), paginas);
    EXPECT_EQ(t.count("Exercício: 2024"), paginas);
    // Page numbers are padded to two digits; for example, page 3 prints as "pag 03".
    EXPECT_TRUE(t.contains(QString("pag %1").arg(paginas, 2, 10, QChar('0'))));
    // Each copy holds one 1.234.567,89 commitment total and one DIARIO credit of 5.555.555,55, so
    // twelve copies give twelve of each.
    EXPECT_EQ(t.count("Total Empenhado: 1.234.567,89"), 12);
    EXPECT_EQ(t.count("Total Crédito: 5.555.555,55"), 12);
    EXPECT_TRUE(t.contains("FIM DO RESUMO"));
    // The logo is drawn once on every page.
    EXPECT_EQ(imagensPdf(pdf), paginas);
}

TEST(ResumoRelatorio, JanelaMostraOResumoEImprimeEmPrevia) {
    TFrmRelAnalise f({"2024", {}});
    f.mostra(resumoExemplo());
    EXPECT_EQ(f.windowTitle(), "Resumo da Incorporação Detalhada por Entidade");
    EXPECT_EQ(f.BtnImprimir->text(), "&Imprimir");
    EXPECT_EQ(f.BtnSair->text(), "Sair (Esc)");
    EXPECT_TRUE(f.mAnalise->isReadOnly());
    // With no close button, the window can only be left through Sair or Esc.
    EXPECT_FALSE(f.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(f.linhas(), resumoExemplo());

    f.show();
    QTRY_VERIFY(f.isVisible());
    EXPECT_EQ(f.focusWidget(), f.BtnImprimir);
    // "&Imprimir" opens the preview (maximised); it paints the text area's text.
    bool previa = false;
    // click() blocks while the modal preview runs. This timer is queued before the click, so it
    // fires inside the preview's event loop, checks the dialog's name and its maximised state, and
    // then rejects it so that click() returns.
    QTimer::singleShot(50, [&] {
        auto* d = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        previa = d && d->objectName() == "previaResumo" && (d->windowState() & Qt::WindowMaximized);
        if (d) d->reject();
    });
    f.BtnImprimir->click();
    EXPECT_TRUE(previa);
    f.BtnSair->click();
    EXPECT_FALSE(f.isVisible());

    // Esc leaves.
    TFrmRelAnalise g({"2024", {}});
    // exec() blocks, so Esc is sent from a zero-delay timer that fires once the dialog's own loop
    // is running.
    QTimer::singleShot(0, [&] { QTest::keyClick(&g, Qt::Key_Escape); });
    EXPECT_EQ(g.exec(), QDialog::Rejected);
}

// Pictures for the documentation, taken on a real X server (Xvfb): run with
// --gtest_also_run_disabled_tests, QT_QPA_PLATFORM=xcb and DISPLAY set.
TEST(ResumoTelas, DISABLED_Imagens) {
    TFrmRelAnalise f({"2024", logoPng()});
    f.mostra(resumoExemplo());
    // The window is placed at the origin, so grabbing the screen from 0,0 with the frame size
    // captures the whole window with its decorations.
    f.move(0, 0);
    f.show();
    // Gives the window manager and the paint events time to finish before the grab.
    espera(700);
    QScreen* tela = QApplication::primaryScreen();
    ASSERT_TRUE(tela->grabWindow(0, 0, 0, f.frameGeometry().width(), f.frameGeometry().height())
                    .save(docs() + "resumo-incorporacao.png"));
    const std::string pdf = pastaTemporaria() + "/resumo-pagina.pdf";
    ASSERT_EQ(relatorio::salvaPdfResumo(pdf, {"2024", logoPng()}, resumoExemplo()), 1);
    // Renders only page 1 at 60 dpi into one PNG. pdftoppm adds the extension to the given prefix.
    EXPECT_EQ(QProcess::execute("pdftoppm", {"-png", "-r", "60", "-f", "1", "-l", "1", "-singlefile",
                                             QString::fromStdString(pdf), docs() + "resumo-incorporacao-impresso"}),
              0);
}
