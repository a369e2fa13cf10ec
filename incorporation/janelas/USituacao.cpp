/*
 * Shows, for one year, which months of each source entity are in the consolidated database, along
 * with a text report that can be previewed, printed or saved as PDF. The report header and options
 * are read once in the constructor. Each "Atualizar" rebuilds situacao_ through levantaSituacao
 * and linhas_ through textoSituacao, then mostra repaints both the month grid and the text from
 * them. Printing and PDF both render linhas_ with the same header and options, so the PDF matches
 * the preview.
 */
#include "incorporation/janelas/USituacao.h"

#include "dm/BaseDados.h"
#include "incorporation/resumo/ResumoArquivo.h"
#include "incorporation/situacao/Situacao.h"
#include "report/janelas/ImprimeResumo.h"
#include "ui/InteracaoQt.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kimb {

namespace {

// How one month cell looks: the mark in the cell, its background colour and the tooltip text.
struct Aparencia {
    const char* marca;
    const char* cor;
    const char* dica;
};

Aparencia aparencia(incorp::EstadoMes e) {
    switch (e) {
    case incorp::EstadoMes::Incorporado: return {"X", "#4caf50", "incorporado"};
    case incorp::EstadoMes::SemMovimento: return {"o", "#a5d6a7", "incorporado, sem movimento"};
    case incorp::EstadoMes::Desincorporado: return {"-", "#ffb74d", "desincorporado"};
    // NaoIncorporado, and any value outside these cases, falls through to the blank grey cell
    // below.
    case incorp::EstadoMes::NaoIncorporado: break;
    }
    return {"", "#eeeeee", "não incorporado"};
}

} // namespace

TFrmSituacao::~TFrmSituacao() = default;

TFrmSituacao::TFrmSituacao(TDM& dm, QWidget* pai)
    : QDialog(pai), dm_(dm), situacao_(std::make_unique<incorp::SituacaoConsolidacao>()) {
    setObjectName("FrmSituacao");
    setWindowTitle("Situação da Consolidação");
    resize(1067, 760);
    cab_ = relatorio::leCabecalhoResumo(dm_);
    opcoes_.titulo = "SITUAÇÃO DA CONSOLIDAÇÃO";
    opcoes_.larguraFixa = true;

    auto* v = new QVBoxLayout(this);
    auto* topo = new QHBoxLayout;
    topo->addWidget(new QLabel("Exercício", this));
    edAno = new QSpinBox(this);
    edAno->setObjectName("edAno");
    edAno->setRange(1900, 9999);
    // Tries the header's exercise as the start year. For example, "2023" gives 2023, while text
    // stoi cannot parse or a value of 0 or less falls back to 2000. QSpinBox clamps out-of-range
    // values into 1900–9999.
    int ano = 0;
    try {
        ano = std::stoi(cab_.exercicio);
    } catch (...) {
        ano = 0;
    }
    edAno->setValue(ano > 0 ? ano : 2000);
    topo->addWidget(edAno);
    BtnAtualizar = new QPushButton("A&tualizar", this);
    BtnAtualizar->setObjectName("BtnAtualizar");
    topo->addWidget(BtnAtualizar);
    topo->addStretch(1);
    auto* legenda = new QLabel("X incorporado   o incorporado, sem movimento   - desincorporado   (vazio) não incorporado", this);
    topo->addWidget(legenda);
    v->addLayout(topo);

    gMeses = new QTableWidget(this);
    gMeses->setObjectName("gMeses");
    gMeses->setColumnCount(12);
    QStringList meses;
    for (int m = 1; m <= 12; ++m) meses << incorp::abreviaturaMes(m);
    gMeses->setHorizontalHeaderLabels(meses);
    gMeses->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    gMeses->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gMeses->setSelectionMode(QAbstractItemView::NoSelection);
    gMeses->setMaximumHeight(220);
    v->addWidget(gMeses);

    mSituacao = new QPlainTextEdit(this);
    mSituacao->setObjectName("mSituacao");
    mSituacao->setReadOnly(true);
    mSituacao->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont f("DejaVu Sans Mono");
    f.setStyleHint(QFont::Monospace);
    f.setPointSize(9);
    mSituacao->setFont(f);
    v->addWidget(mSituacao, 1);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    BtnImprimir = new QPushButton("&Imprimir", this);
    BtnImprimir->setObjectName("BtnImprimir");
    BtnPdf = new QPushButton("&PDF...", this);
    BtnPdf->setObjectName("BtnPdf");
    BtnSair = new QPushButton("Sair (Esc)", this);
    BtnSair->setObjectName("BtnSair");
    for (QPushButton* b : {BtnImprimir, BtnPdf, BtnSair}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(110);
        botoes->addWidget(b);
    }
    v->addLayout(botoes);

    escolhePdf = [this] {
        return QFileDialog::getSaveFileName(this, "Salvar a Situação da Consolidação", "SITUACAO_CONSOLIDACAO.pdf",
                                            "PDF (*.pdf)");
    };
    connect(BtnAtualizar, &QPushButton::clicked, this, &TFrmSituacao::BtnAtualizarClick);
    connect(BtnImprimir, &QPushButton::clicked, this, &TFrmSituacao::BtnImprimirClick);
    connect(BtnPdf, &QPushButton::clicked, this, &TFrmSituacao::BtnPdfClick);
    connect(BtnSair, &QPushButton::clicked, this, &QDialog::reject);
    // Runs only after every widget exists, so the window opens already filled for the starting
    // year.
    BtnAtualizarClick();
}

void TFrmSituacao::BtnAtualizarClick() {
    try {
        *situacao_ = incorp::levantaSituacao(dm_.Conexao, edAno->value(), incorp::pastaResumosPadrao());
    } catch (const std::exception& e) {
        // A failed read leaves an empty situation carrying just the year, so the grid empties and
        // the text shows what textoSituacao makes of no entities.
        mostraMensagem(this, TipoMensagem::Erro, "Erro", QString::fromStdString(e.what()));
        *situacao_ = {};
        situacao_->ano = edAno->value();
    }
    linhas_ = incorp::textoSituacao(*situacao_);
    mostra();
}

void TFrmSituacao::mostra() {
    // Rows follow the entity count, and setItem replaces earlier items, so a refresh with fewer
    // entities drops the extra rows.
    gMeses->setRowCount(static_cast<int>(situacao_->entidades.size()));
    QStringList nomes;
    for (size_t i = 0; i < situacao_->entidades.size(); ++i) {
        const incorp::SituacaoEntidade& e = situacao_->entidades[i];
        nomes << QString::number(e.empresa) + " - " + QString::fromStdString(e.nome);
        for (int m = 1; m <= 12; ++m) {
            // meses is indexed from zero, so month m takes slot and column m-1; for example, March
            // is slot 2 in column 2.
            const Aparencia a = aparencia(e.meses[static_cast<size_t>(m - 1)]);
            auto* item = new QTableWidgetItem(a.marca);
            item->setTextAlignment(Qt::AlignCenter);
            item->setBackground(QColor(a.cor));
            item->setToolTip(QString(incorp::abreviaturaMes(m)) + ": " + a.dica);
            gMeses->setItem(static_cast<int>(i), m - 1, item);
        }
    }
    // Each row header reads "<empresa> - <nome>", matching the row order of entidades.
    gMeses->setVerticalHeaderLabels(nomes);
    QStringList l;
    for (const auto& s : linhas_) l << QString::fromStdString(s);
    mSituacao->setPlainText(l.join('\n'));
}

void TFrmSituacao::BtnImprimirClick() {
    QPrinter printer(QPrinter::HighResolution);
    relatorio::configuraPagina(printer);
    printer.setDocName("SITUACAO_CONSOLIDACAO");
    // An empty output file name keeps the preview's printer on a real device instead of a PDF
    // file.
    printer.setOutputFileName({});
    QPrintPreviewDialog dlg(&printer, this);
    dlg.setObjectName("previaSituacao");
    dlg.setWindowTitle("Situação da Consolidação");
    // The preview repaints through this on every page or zoom change, drawing the current linhas_.
    connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg,
            [this](QPrinter* pr) { relatorio::imprimeResumo(*pr, cab_, linhas_, opcoes_); });
    dlg.setWindowState(dlg.windowState() | Qt::WindowMaximized);
    dlg.exec();
}

// It shares the print path's header, lines and options, so the file matches the preview.
int TFrmSituacao::salvaPdf(const std::string& caminho) { return relatorio::salvaPdfResumo(caminho, cab_, linhas_, opcoes_); }

void TFrmSituacao::BtnPdfClick() {
    const QString arquivo = escolhePdf ? escolhePdf() : QString();
    if (arquivo.isEmpty()) return;
    // A result below one is taken as failure and reported with the chosen path.
    if (salvaPdf(arquivo.toStdString()) < 1)
        mostraMensagem(this, TipoMensagem::Erro, "Erro", "Não foi possível gravar o arquivo " + arquivo);
}

void mostraSituacao(QWidget* dono, TDM& dm) {
    // The dialog lives on the stack and exec blocks until Sair, Esc or the close button.
    TFrmSituacao f(dm, dono);
    f.exec();
}

} // namespace kimb
