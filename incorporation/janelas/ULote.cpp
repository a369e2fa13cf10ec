/*
 * Shows the batch-incorporation dialog and runs the engine's incorporaLote over it, with the
 * window acting as the engine's Interacao. executa gathers the form into an EntradaLote, locks the
 * buttons and calls the engine synchronously. Meanwhile the engine calls back status, progresso,
 * pergunta and mensagem, which feed the label, the bar and the text log. When the run ends, the
 * log is replaced by the overview and a PDF is written beside its text file. Questions are always
 * answered "No" and messages are only logged, so nothing pops up mid-batch.
 */
#include "incorporation/janelas/ULote.h"

#include "dm/BaseDados.h"
#include "incorporation/execucao/Simulacao.h"
#include "report/janelas/ImprimeResumo.h"
#include "ui/Controles.h"
#include "ui/InteracaoQt.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kimb {

TFrmIncorporaLote::TFrmIncorporaLote(TDM& dm, QWidget* pai) : QDialog(pai), dm_(dm) {
    setObjectName("FrmIncorporaLote");
    setWindowTitle("Incorporar Todas as Entidades");
    resize(1000, 700);
    auto* v = new QVBoxLayout(this);
    auto* g = new QGridLayout;
    g->addWidget(new QLabel("Pasta dos arquivos", this), 0, 0);
    edPasta = new QLineEdit(this);
    edPasta->setObjectName("edPasta");
    g->addWidget(edPasta, 0, 1);
    BtnPasta = new QPushButton("...", this);
    BtnPasta->setObjectName("BtnPasta");
    g->addWidget(BtnPasta, 0, 2);
    g->addWidget(new QLabel("Período", this), 1, 0);
    auto* periodo = new QHBoxLayout;
    DATAINICIAL = new QDateEdit(this);
    DATAINICIAL->setObjectName("DATAINICIAL");
    DATAFINAL = new QDateEdit(this);
    DATAFINAL->setObjectName("DATAFINAL");
    for (QDateEdit* d : {DATAINICIAL, DATAFINAL}) {
        d->setDisplayFormat("dd/MM/yyyy");
        d->setCalendarPopup(true);
    }
    periodo->addWidget(new QLabel("De", this));
    periodo->addWidget(DATAINICIAL);
    periodo->addWidget(new QLabel("Até", this));
    periodo->addWidget(DATAFINAL);
    periodo->addStretch(1);
    g->addLayout(periodo, 1, 1);
    g->addWidget(new QLabel("Pasta das relações", this), 2, 0);
    edRelacoes = new QLineEdit(this);
    edRelacoes->setObjectName("edRelacoes");
    edRelacoes->setPlaceholderText("(opcional) um arquivo <código da entidade>.csv por entidade");
    g->addWidget(edRelacoes, 2, 1);
    BtnRelacoes = new QPushButton("...", this);
    BtnRelacoes->setObjectName("BtnRelacoes");
    g->addWidget(BtnRelacoes, 2, 2);
    cbCriarEntidade = new QCheckBox("Criar na base da Prefeitura as entidades que faltam", this);
    cbCriarEntidade->setObjectName("cbCriarEntidade");
    g->addWidget(cbCriarEntidade, 3, 1);
    v->addLayout(g);

    LblStatus = new QLabel("...", this);
    LblStatus->setObjectName("LblStatus");
    Progresso = new QProgressBar(this);
    Progresso->setObjectName("Progresso");
    Progresso->setValue(0);
    lblAndamento = new QLabel(this);
    lblAndamento->setObjectName("lblAndamento");
    v->addWidget(LblStatus);
    v->addWidget(Progresso);
    v->addWidget(lblAndamento);

    mVisaoGeral = new QPlainTextEdit(this);
    mVisaoGeral->setObjectName("mVisaoGeral");
    mVisaoGeral->setReadOnly(true);
    mVisaoGeral->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont f("DejaVu Sans Mono");
    f.setStyleHint(QFont::Monospace);
    f.setPointSize(9);
    mVisaoGeral->setFont(f);
    v->addWidget(mVisaoGeral, 1);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    BtnSimular = new QPushButton("&Simular", this);
    BtnSimular->setObjectName("BtnSimular");
    BtnIncorporar = new QPushButton("&Incorporar", this);
    BtnIncorporar->setObjectName("BtnIncorporar");
    BtnSair = new QPushButton("Sair (Esc)", this);
    BtnSair->setObjectName("BtnSair");
    for (QPushButton* b : {BtnSimular, BtnIncorporar, BtnSair}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(110);
        botoes->addWidget(b);
    }
    v->addLayout(botoes);

    // The period defaults to the current month of the database's year.
    const QDate hoje = QDate::currentDate();
    DATAINICIAL->setDate(QDate(hoje.year(), hoje.month(), 1));
    DATAFINAL->setDate(QDate(hoje.year(), hoje.month(), 1).addMonths(1).addDays(-1));

    // This default opens the system folder dialog; tests may swap it out. If it is null or
    // cancelled, the result is empty and the field is left unchanged.
    escolhePasta = [this](const QString& atual) {
        return QFileDialog::getExistingDirectory(this, "Escolha a pasta", atual);
    };
    connect(BtnPasta, &QPushButton::clicked, this, [this] {
        const QString p = escolhePasta ? escolhePasta(edPasta->text()) : QString();
        if (!p.isEmpty()) edPasta->setText(p);
    });
    connect(BtnRelacoes, &QPushButton::clicked, this, [this] {
        const QString p = escolhePasta ? escolhePasta(edRelacoes->text()) : QString();
        if (!p.isEmpty()) edRelacoes->setText(p);
    });
    connect(BtnSimular, &QPushButton::clicked, this, [this] { executa(true); });
    connect(BtnIncorporar, &QPushButton::clicked, this, [this] { executa(false); });
    connect(BtnSair, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmIncorporaLote::registra(const QString& linha) {
    mVisaoGeral->appendPlainText(linha);
    // Lets the log repaint during the long synchronous batch while leaving clicks and keys queued,
    // so a press cannot start a second run inside this one.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFrmIncorporaLote::executa(bool simular) {
    // Only the folder is required. The period is sent as its displayed dd/MM/yyyy text, and the
    // relations folder may be empty.
    if (edPasta->text().trimmed().isEmpty()) {
        mostraMensagem(this, TipoMensagem::Erro, "Atenção", "Informe a pasta dos arquivos de incorporação!");
        edPasta->setFocus();
        return;
    }
    // Only a real run asks for confirmation; a simulation starts straight away.
    if (!simular && !perguntaSimNao(this, "Atenção",
                                    "Deseja incorporar todas as entidades dos arquivos da pasta " + edPasta->text() +
                                        " no período de " + DATAINICIAL->text() + " até " + DATAFINAL->text() + "?"))
        return;
    incorp::EntradaLote e;
    e.pasta = edPasta->text().trimmed().toStdString();
    e.dataInicial = DATAINICIAL->text().toStdString();
    e.dataFinal = DATAFINAL->text().toStdString();
    e.pastaRelacoes = edRelacoes->text().trimmed().toStdString();
    e.simular = simular;
    e.criarEntidade = cbCriarEntidade->isChecked();
    // The buttons, including Sair, stay disabled until both the success path and the
    // std::exception path reach the re-enabling loop below.
    for (QWidget* w : std::initializer_list<QWidget*>{BtnSimular, BtnIncorporar, BtnSair, BtnPasta, BtnRelacoes})
        w->setEnabled(false);
    mVisaoGeral->clear();
    // This line marks the run as a dry run while it is going. Like the "Arquivo ..." lines and
    // messages logged during the run, it is cleared once the engine returns.
    if (simular) registra(incorp::kLinhaSimulacao);
    // Reset first, so that pdf() reports "" when this run keeps no PDF or throws.
    pdf_.clear();
    try {
        resultado_ = incorp::incorporaLote(dm_, *this, e);
        // The progress log is discarded and replaced by the engine's overview lines.
        mVisaoGeral->clear();
        QStringList l;
        for (const auto& s : resultado_.visaoGeral) l << QString::fromStdString(s);
        if (!resultado_.arquivoVisaoGeral.empty()) {
            const relatorio::CabecalhoResumo cab = relatorio::leCabecalhoResumo(dm_);
            relatorio::OpcoesRelatorio op;
            op.titulo = "INCORPORAÇÃO DE TODAS AS ENTIDADES";
            // Replaces the last four characters of the overview's file name. For example, a name
            // ending in ".txt" becomes the same name ending in ".pdf".
            const std::string pdf = resultado_.arquivoVisaoGeral.substr(0, resultado_.arquivoVisaoGeral.size() - 4) + ".pdf";
            // pdf_ is kept only when the writer returns a positive count; otherwise the note below
            // names just the text file.
            if (relatorio::salvaPdfResumo(pdf, cab, resultado_.visaoGeral, op) > 0) pdf_ = pdf;
            l << "" << QString::fromStdString(" Visão geral guardada em: " + resultado_.arquivoVisaoGeral +
                                               (pdf_.empty() ? "" : " e " + pdf_));
        }
        mVisaoGeral->setPlainText(l.join('\n'));
    } catch (const std::exception& ex) {
        mostraMensagem(this, TipoMensagem::Erro, "Erro", QString::fromStdString(ex.what()));
    }
    // Puts the status, bar and rate line back to their idle look whether the run succeeded or
    // failed.
    LblStatus->setText("...");
    Progresso->setValue(0);
    lblAndamento->clear();
    for (QWidget* w : std::initializer_list<QWidget*>{BtnSimular, BtnIncorporar, BtnSair, BtnPasta, BtnRelacoes})
        w->setEnabled(true);
}

void TFrmIncorporaLote::status(const std::string& texto) {
    andamento_.status(texto);
    // The placeholder "..." still reaches andamento_ but leaves the label showing the previous
    // text.
    if (texto == "...") return;
    LblStatus->setText(QString::fromStdString(texto));
    // A starts-with test: only statuses beginning with "Arquivo " also go into the log, giving one
    // line per file.
    if (texto.rfind("Arquivo ", 0) == 0) registra(QString::fromStdString(texto));
    LblStatus->repaint();
}

void TFrmIncorporaLote::progresso(long atual, long total, int barra) {
    andamento_.progresso(atual, total, barra);
    andamento_.encerrada();
    // Every bar feeds andamento_, but only bar 1 is drawn here; other bars update nothing on
    // screen.
    if (barra == 1) {
        mostraProgresso(Progresso, atual, total);
        lblAndamento->setText(QString::fromStdString(andamento_.linhas()));
    }
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Every question is logged with the answer "Não" and declined, so a batch never waits on the
// person.
bool TFrmIncorporaLote::pergunta(const std::string&, const std::string& texto) {
    registra(QString::fromStdString(texto) + " (resposta: Não)");
    return false;
}

void TFrmIncorporaLote::mensagem(TipoMensagem tipo, const std::string& titulo, const std::string& texto) {
    // Errors get an "ERRO - " prefix so they stand out among the other logged messages.
    registra(QString::fromStdString((tipo == TipoMensagem::Erro ? "ERRO - " : "") + titulo + ": " + texto));
}

void mostraIncorporaLote(QWidget* dono, TDM& dm) {
    // The dialog lives on the stack and exec blocks until Sair, Esc or the close button.
    TFrmIncorporaLote f(dm, dono);
    f.exec();
}

} // namespace kimb
