/*
 * Builds the summary dialog by hand: a read-only, unwrapped monospace text area over a button bar
 * holding Imprimir and Sair. Text goes in through mostra and comes back through linhas. Printing
 * reads the text area's current content, not the list given to mostra. Imprimir opens a maximised
 * print preview whose paint requests call imprimeResumo with the header stored at construction.
 */
#include "report/janelas/URelAnalise.h"

#include "incorporation/resumo/Resumo.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

namespace kimb {

TFrmRelAnalise::TFrmRelAnalise(relatorio::CabecalhoResumo cabecalho, QWidget* pai)
    : QDialog(pai, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), cab_(std::move(cabecalho)) {
    setObjectName("FrmRelAnalise");
    setWindowTitle("Resumo da Incorporação Detalhada por Entidade");
    resize(1067, 816);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    mAnalise = new QPlainTextEdit(this);
    mAnalise->setObjectName("mAnalise");
    mAnalise->setReadOnly(true);
    mAnalise->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont f("DejaVu Sans Mono");
    f.setStyleHint(QFont::Monospace);
    f.setPointSize(9);
    mAnalise->setFont(f);
    v->addWidget(mAnalise, 1);
    auto* barra = new QWidget(this);
    barra->setObjectName("pnlBotoes");
    auto* h = new QHBoxLayout(barra);
    h->setContentsMargins(8, 6, 8, 6);
    h->addStretch(1);
    BtnImprimir = new QPushButton("&Imprimir", barra);
    BtnImprimir->setObjectName("BtnImprimir");
    BtnSair = new QPushButton("Sair (Esc)", barra);
    BtnSair->setObjectName("BtnSair");
    for (QPushButton* b : {BtnImprimir, BtnSair}) {
        // Auto-default is off, so the focused button does not become the dialog's default that
        // Enter would press.
        b->setAutoDefault(false);
        b->setMinimumWidth(110);
        h->addWidget(b);
    }
    v->addWidget(barra);
    connect(BtnImprimir, &QPushButton::clicked, this, &TFrmRelAnalise::BtnImprimirClick);
    connect(BtnSair, &QPushButton::clicked, this, &TFrmRelAnalise::BtnSairClick);
}

void TFrmRelAnalise::mostra(const std::vector<std::string>& linhas) {
    QStringList l;
    for (const auto& s : linhas) l << QString::fromStdString(s);
    mAnalise->setPlainText(l.join('\n'));
}

std::vector<std::string> TFrmRelAnalise::linhas() const {
    std::vector<std::string> r;
    const QString t = mAnalise->toPlainText();
    // An empty area returns no lines rather than the single empty string that split would give.
    if (t.isEmpty()) return r;
    for (const QString& l : t.split('\n')) r.push_back(l.toStdString());
    return r;
}

void TFrmRelAnalise::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Focus goes to Imprimir each time the dialog is shown, after the base class has handled the
    // event.
    BtnImprimir->setFocus();
}

int TFrmRelAnalise::ppDetailBand1BeforePrint(QPrinter& printer) { return relatorio::imprimeResumo(printer, cab_, linhas()); }

void TFrmRelAnalise::BtnImprimirClick() {
    QPrinter printer(QPrinter::HighResolution);
    relatorio::configuraPagina(printer);
    printer.setDocName("RESUMO_INCORPORACAO");
    printer.setOutputFileName({}); // printing to a file makes a PDF
    QPrintPreviewDialog dlg(&printer, this);
    dlg.setObjectName("previaResumo");
    dlg.setWindowTitle("Resumo da Incorporação Detalhada por Entidade");
    // The preview emits paintRequested whenever it needs its pages, for example on opening or
    // after a page setup change. Each request repaints from the text area as it stands.
    connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [this](QPrinter* pr) { ppDetailBand1BeforePrint(*pr); });
    dlg.setWindowState(dlg.windowState() | Qt::WindowMaximized);
    dlg.exec();
}

void mostraResumoIncorporacao(QWidget* dono, TDM& dm, const incorp::Resumo& resumo) {
    // The header is copied into the dialog before it opens, so later changes to the client or logo
    // record sets do not reach this window's printout.
    TFrmRelAnalise f(relatorio::leCabecalhoResumo(dm), dono);
    f.mostra(resumo.linhas());
    f.exec();
}

} // namespace kimb
