/*
 * Builds the export window and also serves as the Interacao that the file generator speaks
 * through. BtnOkClick runs exporta::GeradorArquivo synchronously on the GUI thread, passing this
 * window, and the generator calls back status, progresso, pergunta, mensagem and cancelado while
 * it runs. rodando_ marks a run in progress: it blocks a second start and keeps BtnOk off.
 * cancelar is set by the Cancel button or Escape and read through cancelado. The error panel's
 * verificado signal decides when BtnOk may be enabled. On the first show, FormShow reads the
 * exercise and the folder, then runs the panel's check.
 */
#include "UGeraArquivo.h"

#include "common/Texto.h"
#include "dm/BaseDados.h"
#include "export/GeraArquivo.h"
#include "export/janelas/PainelErro.h"
#include "export/janelas/UOpenDiretorio.h"
#include "ui/InteracaoQt.h"
#include "ui/UFundo.h"

#include <QApplication>
#include <QDir>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kimb {

TFrmGeraArquivo::TFrmGeraArquivo(QWidget* pai, TDM& dm) : QWidget(pai), dm_(&dm) {
    setObjectName("FrmGeraArquivo");
    PnTitulo = new QLabel("  GERADOR DE ARQUIVO PARA INCORPORAÇÃO DE ENTIDADE", this);
    PnTitulo->setObjectName("PnTitulo");
    PnTitulo->setStyleSheet("#PnTitulo { background: #1f3f66; color: white; font-weight: bold; padding: 8px; }");

    CbMes = new CaixaMes(this);
    CbMes->setObjectName("CbMes");
    const char* meses[] = {"01 - Janeiro ", "02 - Fevereiro", "03 - Março ",    "04 - Abril",
                           "05 - Maio ",    "06 - Junho",     "07 - Julho ",    "08 -  Agosto",
                           "09 - Setembro ", "10 - Outubro ", "11 - Novembro ", "12 - Dezembro"};
    // Each item's data is the month number padded to two digits, so i = 8 stores "09"; MES()
    // returns this data, not the label text.
    for (int i = 0; i < 12; ++i) CbMes->addItem(meses[i], QString("%1").arg(i + 1, 2, 10, QChar('0')));
    CbMes->setCurrentIndex(0);

    edCaminho = new QLineEdit(this);
    edCaminho->setObjectName("edCaminho");
    RzBitBtn1 = new QPushButton(this);
    RzBitBtn1->setObjectName("RzBitBtn1");
    RzBitBtn1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    RzBitBtn1->setToolTip("Selecionar a pasta");
    auto* linhaPasta = new QHBoxLayout;
    linhaPasta->addWidget(edCaminho, 1);
    linhaPasta->addWidget(RzBitBtn1);

    auto* form = new QFormLayout;
    form->addRow("Até Mês", CbMes);
    form->addRow("Pasta onde os arquivos serão salvos", linhaPasta);

    LblStatus = new QLabel("...", this);
    LblStatus->setObjectName("LblStatus");
    Progresso = new QProgressBar(this);
    Progresso->setObjectName("Progresso");
    Progresso->setValue(0);
    ProgressoGeral = new QProgressBar(this);
    ProgressoGeral->setObjectName("ProgressoGeral");
    ProgressoGeral->setRange(0, 56);
    ProgressoGeral->setValue(0);

    BtnOk = new QPushButton("&Confirmar", this);
    BtnOk->setObjectName("BtnOk");
    // Stays off until the error panel reports a passing check through the verificado connection
    // below.
    BtnOk->setEnabled(false);
    BtnCancel = new QPushButton("Cancela&r", this);
    BtnCancel->setObjectName("BtnCancel");
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(BtnOk);
    botoes->addWidget(BtnCancel);

    PANEL_ERRO = new PainelErro(this, dm);
    PANEL_ERRO->setObjectName("PANEL_ERRO");
    // The panel reads the month through this callback each time it needs it, so it always sees the
    // current choice; "03" becomes 3.
    PANEL_ERRO->setMes([this] { return MES().toInt(); });

    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(PnTitulo);
    auto* corpo = new QVBoxLayout;
    corpo->setContentsMargins(12, 8, 12, 8);
    corpo->addLayout(form);
    corpo->addWidget(LblStatus);
    corpo->addWidget(Progresso);
    lblAndamento = new QLabel(this);
    lblAndamento->setObjectName("lblAndamento");
    corpo->addWidget(lblAndamento);
    corpo->addWidget(new QLabel("Progresso Geral", this));
    corpo->addWidget(ProgressoGeral);
    corpo->addLayout(botoes);
    corpo->addWidget(PANEL_ERRO, 1);
    l->addLayout(corpo, 1);

    connect(CbMes, &CaixaMes::saiu, this, &TFrmGeraArquivo::CbMesExit);
    connect(edCaminho, &QLineEdit::editingFinished, this, &TFrmGeraArquivo::edCaminhoExit);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFrmGeraArquivo::RzBitBtn1Click);
    connect(BtnOk, &QPushButton::clicked, this, &TFrmGeraArquivo::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TFrmGeraArquivo::BtnCancelClick);
    // A passing check enables the button only outside a run, so a check reported during a run
    // leaves it off.
    connect(PANEL_ERRO, &PainelErro::verificado, BtnOk, [this](bool passou) { BtnOk->setEnabled(passou && !rodando_); });

    // The default chooser is modal; it returns DiretorioSelecionado, which is empty when the
    // person leaves with "Sair".
    escolhePasta = [this](const QString& inicial) {
        TFrmOpenDiretorio f(this);
        f.iniciaEm(inicial);
        FormBackShowModal(&f);
        return f.DiretorioSelecionado;
    };
}

QString TFrmGeraArquivo::MES() const { return CbMes->currentData().toString(); }

void TFrmGeraArquivo::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // mostrado_ limits FormShow to the first show, so hiding and showing the window again does not
    // reread the settings.
    if (!mostrado_) {
        mostrado_ = true;
        FormShow();
    }
}

void TFrmGeraArquivo::FormShow() {
    try {
        MEXER = exporta::leExercicio(*dm());
        edCaminho->setText(qs(exporta::lePastaExportacao()));
    } catch (const std::exception& e) {
        mostraMensagem(this, TipoMensagem::Erro, "Erro", qs(e.what()));
    }
    // The check runs even when reading the settings failed, using whatever the boxes hold.
    PANEL_ERRO->btnverificaClick();
}

void TFrmGeraArquivo::CbMesExit() {
    if (!rodando_) PANEL_ERRO->btnverificaClick();
}

void TFrmGeraArquivo::edCaminhoExit() {
    try {
        // Every editingFinished writes the folder setting, even when the text did not change.
        exporta::gravaPastaExportacao(edCaminho->text().toStdString());
    } catch (const std::exception& e) {
        mostraMensagem(this, TipoMensagem::Erro, "Erro", qs(e.what()));
    }
}

void TFrmGeraArquivo::RzBitBtn1Click() {
    QString pasta = escolhePasta(edCaminho->text());
    // An empty or missing folder leaves the box as it was. Focus goes back to the box so that
    // leaving it fires editingFinished, which saves the folder.
    if (!pasta.isEmpty() && QDir(pasta).exists()) edCaminho->setText(pasta);
    edCaminho->setFocus();
}

void TFrmGeraArquivo::keyPressEvent(QKeyEvent* e) {
    // Escape does not close the window; it only raises the cancel flag, the same as the Cancel
    // button.
    if (e->key() == Qt::Key_Escape) {
        BtnCancelClick();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TFrmGeraArquivo::BtnOkClick() {
    // This guard is needed because processEvents inside progresso and cancelado can deliver a
    // second click while the run is still inside executa.
    if (rodando_) return;
    rodando_ = true;
    ProgressoGeral->setRange(0, 56);
    ProgressoGeral->setValue(0);
    BtnOk->setEnabled(false);
    PANEL_ERRO->setEnabled(false);
    // Clearing the flag keeps a cancel from an earlier run from stopping this one.
    cancelar = 0;
    try {
        exporta::GeradorArquivo gerador(*dm(), *this);
        gerador.executa(MES().toInt(), edCaminho->text().toStdString());
    } catch (const std::exception& e) {
        mostraMensagem(this, TipoMensagem::Erro, "Erro", qs(e.what()));
    }
    // Back to idle after success, cancellation or failure alike.
    rodando_ = false;
    Progresso->setValue(0);
    ProgressoGeral->setValue(0);
    LblStatus->setText("...");
    PANEL_ERRO->setEnabled(true);
    // The button comes back on without a new check; the panel's next verificado signal decides
    // from then on.
    BtnOk->setEnabled(true);
}

void TFrmGeraArquivo::status(const std::string& texto) {
    andamento_.status(texto);
    LblStatus->setText(qs(texto));
    // The label is repainted at once because the blocked event loop would not paint it until the
    // run ends.
    LblStatus->repaint();
}

void TFrmGeraArquivo::progresso(long atual, long total, int barra) {
    // A bar value of 0 selects the overall bar; any other value selects the step's bar.
    mostraProgresso(barra == 0 ? ProgressoGeral : Progresso, atual, total);
    andamento_.progresso(atual, total, barra);
    andamento_.encerrada();
    // Only the step's bar refreshes the rate and time-left lines.
    if (barra == 1) lblAndamento->setText(qs(andamento_.linhas()));
    // The run reports progress a few times a second at most: enough for the
    // bars to repaint and for a click on "Cancelar" to be taken in.
    QApplication::processEvents();
}

bool TFrmGeraArquivo::pergunta(const std::string& titulo, const std::string& texto) {
    return perguntaSimNao(this, qs(titulo), qs(texto));
}

void TFrmGeraArquivo::mensagem(TipoMensagem tipo, const std::string& titulo, const std::string& texto) {
    mostraMensagem(this, tipo, qs(titulo), qs(texto));
}

bool TFrmGeraArquivo::cancelado() {
    QApplication::processEvents();
    // Pending events are processed first, so a queued Cancel click or Escape sets cancelar before
    // it is read.
    return cancelar == 1;
}

} // namespace kimb
