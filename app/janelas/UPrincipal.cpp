/*
 * Builds the main window and routes the user through it: a banner with a close button, a side bar
 * whose groups each hold one function button, a middle area that shows either a placeholder frame
 * or one child window, and status bar panes. Database data are read through fonte_ only on the
 * first show; FormShow then fills the title and panes and chooses which group and menu fit the
 * database. ABRE swaps child windows made by the replaceable factories, and fechaFilho disposes of
 * them. The close button, Escape and the window's close request share one rule: an open child is
 * closed first, and only then is the user asked to quit, with confirmado_ stopping a second
 * question.
 */
#include "UPrincipal.h"

#include "common/Texto.h"
#include "common/versao.h"
#include "dm/BaseDados.h"
#include "export/janelas/UGeraArquivo.h"
#include "incorporation/janelas/UIncorpora.h"
#include "incorporation/janelas/ULote.h"
#include "incorporation/janelas/USituacao.h"
#include "ui/InteracaoQt.h"

#include <QCloseEvent>
#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace kimb {

// Set by the program entry to the running window and reset to null after the event loop returns.
TFrmPrincipal* FrmPrincipal = nullptr;

int margemLateral(int largura) {
    // Half the width beyond 1024, e.g. 1280 gives 128 and 1025 gives 0.5.
    double m = (largura - 1024) / 2.0;
    // Rounds halves away from zero: 0.5 becomes 1 and -0.5 becomes -1.
    int r = static_cast<int>(m < 0 ? -std::floor(-m + 0.5) : std::floor(m + 0.5));
    // Widths under 1024 give negative margins, which clamp to 0.
    return r < 0 ? 0 : r;
}

QString textoMes(const QDate& dia) {
    // Brazilian month names whatever the machine's locale; only a to z change case.
    QString nome = QLocale(QLocale::Portuguese, QLocale::Brazil).monthName(dia.month(), QLocale::LongFormat);
    // Accented letters keep their case, so March of 2026 reads "MARçO DE 2026".
    std::string w = maiusculasAscii(utf8ParaWin1252(nome.toStdString()));
    return qs(win1252ParaUtf8(w)) + " DE " + QString::number(dia.year());
}

namespace {
// A collapsible group of the side bar: a header button and its content.
QWidget* grupo(QWidget* pai, const QString& titulo, QToolButton*& cabecalho, QPushButton* botao) {
    auto* g = new QWidget(pai);
    auto* l = new QVBoxLayout(g);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    cabecalho = new QToolButton(g);
    cabecalho->setText(titulo);
    cabecalho->setCheckable(true);
    cabecalho->setChecked(true);
    cabecalho->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    cabecalho->setArrowType(Qt::DownArrow);
    cabecalho->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    cabecalho->setStyleSheet("QToolButton { font-weight: bold; padding: 6px; background: #3a6ea5; color: white; border: none; }");
    auto* corpo = new QWidget(g);
    auto* lc = new QVBoxLayout(corpo);
    lc->setContentsMargins(6, 4, 6, 4);
    botao->setParent(corpo);
    lc->addWidget(botao);
    l->addWidget(cabecalho);
    l->addWidget(corpo);
    // Each header starts checked, so every group opens expanded; unchecking hides the body and
    // turns the arrow right.
    QObject::connect(cabecalho, &QToolButton::toggled, corpo, [corpo, cabecalho](bool aberto) {
        corpo->setVisible(aberto);
        cabecalho->setArrowType(aberto ? Qt::DownArrow : Qt::RightArrow);
    });
    return g;
}
} // namespace

TFrmPrincipal::TFrmPrincipal(TDM& dm, QWidget* pai)
    : QMainWindow(pai), fonte_([&dm] { return leDadosPrincipal(dm); }) {
    setObjectName("FrmPrincipal");
    setWindowTitle(QString());
    auto* central = new QWidget(this);
    auto* vert = new QVBoxLayout(central);
    vert->setContentsMargins(0, 0, 0, 0);
    vert->setSpacing(0);

    // Banner
    auto* banner = new QFrame(central);
    banner->setObjectName("banner");
    banner->setFixedHeight(56);
    banner->setStyleSheet("#banner { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #1f3f66, stop:1 #3a6ea5); }");
    auto* lb = new QHBoxLayout(banner);
    auto* titulo = new QLabel("KIMB  ·  Incorporação de Entidades", banner);
    titulo->setStyleSheet("color: white; font-size: 18px; font-weight: bold;");
    lb->addWidget(titulo);
    lb->addStretch(1);
    BtnFechar = new QPushButton("Fechar", banner);
    BtnFechar->setObjectName("BtnFechar");
    BtnFechar->setFocusPolicy(Qt::NoFocus);
    BtnFechar->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    lb->addWidget(BtnFechar);
    vert->addWidget(banner);

    // Body: side bar, margins, central area
    auto* corpo = new QWidget(central);
    auto* h = new QHBoxLayout(corpo);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    auto* lateral = new QFrame(corpo);
    lateral->setObjectName("barraLateral");
    lateral->setFixedWidth(250);
    lateral->setStyleSheet("#barraLateral { background: #dfe7f1; }");
    auto* ll = new QVBoxLayout(lateral);
    ll->setContentsMargins(4, 6, 4, 6);
    SbGerar = new QPushButton("Gerar Arquivo" + QString(13, ' '));
    SbGerar->setObjectName("SbGerar");
    SbGerar->setToolTip("Gerar o arquivo com os dados para incorporação");
    SbIncorpora = new QPushButton("Incorpora/Desincorpora");
    SbIncorpora->setObjectName("SbIncorpora");
    GrGerar = grupo(lateral, "Gerar XML", cabGerar, SbGerar);
    GrGerar->setObjectName("GrGerar");
    GrLic = grupo(lateral, "Incorpora/Desincorpora XML", cabLic, SbIncorpora);
    GrLic->setObjectName("GrLic");
    ll->addWidget(GrGerar);
    ll->addWidget(GrLic);
    ll->addStretch(1);
    h->addWidget(lateral);

    // Both side fillers start at 9 pixels; resizeEvent resets them from margemLateral.
    PLeft = new QWidget(corpo);
    PLeft->setObjectName("PLeft");
    PLeft->setFixedWidth(9);
    PRight = new QWidget(corpo);
    PRight->setObjectName("PRight");
    PRight->setFixedWidth(9);
    auto* meio = new QWidget(corpo);
    areaCentral_ = new QVBoxLayout(meio);
    areaCentral_->setContentsMargins(0, 0, 0, 0);
    PCenter = new QFrame(meio);
    PCenter->setObjectName("PCenter");
    PCenter->setFrameShape(QFrame::NoFrame);
    // PCenter is the placeholder; ABRE adds each child to this same layout and hides it.
    areaCentral_->addWidget(PCenter);
    h->addWidget(PLeft);
    h->addWidget(meio, 1);
    h->addWidget(PRight);
    vert->addWidget(corpo, 1);
    setCentralWidget(central);

    // Status bar panes
    auto pane = [this](const char* nome, int largura) {
        auto* l = new QLabel(this);
        l->setObjectName(nome);
        l->setFrameShape(QFrame::StyledPanel);
        if (largura > 0) l->setMinimumWidth(largura);
        return l;
    };
    RzExerc = pane("RzExerc", 110);
    RzMes = pane("RzMes", 192);
    RzVersao = pane("RzVersao", 112);
    RzScript = pane("RzScript", 96);
    RzPcasp = pane("RzPcasp", 151);
    RzUser = pane("RzUser", 0);
    RzCliente = pane("RzCliente", 0);
    // RzPcasp gets a place but no text here; RzCliente is added last with stretch 1 and takes the
    // rest of the bar.
    for (QLabel* l : {RzExerc, RzMes, RzVersao, RzScript, RzPcasp, RzUser}) statusBar()->addWidget(l);
    statusBar()->addWidget(RzCliente, 1);

    connect(SbGerar, &QPushButton::clicked, this, &TFrmPrincipal::SbGerarClick);
    connect(SbIncorpora, &QPushButton::clicked, this, &TFrmPrincipal::SbIncorporaClick);
    connect(BtnFechar, &QPushButton::clicked, this, &TFrmPrincipal::BtnFecharClick);

    mnConsolidacao = menuBar()->addMenu("&Consolidação");
    mnConsolidacao->setObjectName("mnConsolidacao");
    acSituacao = mnConsolidacao->addAction("&Situação da Consolidação...");
    acSituacao->setObjectName("acSituacao");
    // These actions call through the std::function members, so a test can replace or clear them;
    // an empty one makes the action do nothing.
    abreSituacao = [this, &dm] { mostraSituacao(this, dm); };
    connect(acSituacao, &QAction::triggered, this, [this] {
        if (abreSituacao) abreSituacao();
    });
    acIncorporaLote = mnConsolidacao->addAction("Incorporar &todas...");
    acIncorporaLote->setObjectName("acIncorporaLote");
    abreIncorporaLote = [this, &dm] { mostraIncorporaLote(this, dm); };
    connect(acIncorporaLote, &QAction::triggered, this, [this] {
        if (abreIncorporaLote) abreIncorporaLote();
    });

    // Each factory receives the middle widget as parent, which ABRE passes in.
    criaGeraArquivo = [&dm](QWidget* pai) -> QWidget* { return new TFrmGeraArquivo(pai, dm); };
    criaIncorpora = [&dm](QWidget* pai) -> QWidget* { return new TFrmIncorpora(dm, pai); };
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(800, 600);
}

void TFrmPrincipal::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // Later shows, such as a restore after minimising, do not read the database again.
    if (!preenchido_) {
        preenchido_ = true;
        FormShow();
    }
}

void TFrmPrincipal::FormShow() {
    DadosPrincipal d = fonte_();
    RzScript->setText("Script: " + qs(d.script));
    QFileInfo programa(QCoreApplication::applicationFilePath());
    // If the executable cannot be found, the title stays empty as the constructor set it.
    if (programa.exists()) {
        QLocale loc = QLocale::system();
        QDateTime quando = programa.lastModified();
        setWindowTitle("KIMB 8.0 - MODULO INCORPORAÇÃO DE ENTIDADES - Atualizado dia " +
                       loc.toString(quando.date(), QLocale::ShortFormat) + " " +
                       loc.toString(quando.time(), QLocale::LongFormat) + " - Versão : " +
                       qs(GetBuildInfo("")) + "  -  Script: " + qs(d.script));
    }
    RzExerc->setText("Exerc: " + qs(d.mexer));
    RzMes->setText("Mês: " + textoMes(QDate::currentDate()));
    RzCliente->setText(qs(d.clnt1));
    RzUser->setText(QString());
    RzVersao->setText("Versão: " + qs(GetBuildInfo("")));
    // A tipo of 1 shows only the incorporate group and the Consolidação menu; any other value
    // shows only the generate group.
    bool consolidadora = d.tipo == 1;
    GrGerar->setVisible(!consolidadora);
    GrLic->setVisible(consolidadora);
    mnConsolidacao->menuAction()->setVisible(consolidadora);
    (consolidadora ? cabLic : cabGerar)->setChecked(true);
}

void TFrmPrincipal::fechaFilho() {
    if (!filho_) return;
    QWidget* f = filho_;
    // filho_ is cleared before closing so the destroyed handler sees no child and shows PCenter
    // again.
    filho_ = nullptr;
    f->close();
    delete f;
}

void TFrmPrincipal::ABRE(const std::function<QWidget*(QWidget*)>& cria, QPointer<QWidget>& referencia) {
    fechaFilho();
    // Painting is paused so the new child and the hidden placeholder appear together.
    setUpdatesEnabled(false);
    QWidget* w = cria(PCenter->parentWidget());
    // referencia lets FrmGeraArquivo or FrmIncorpora track the window; being a QPointer, it
    // empties when the window is deleted.
    referencia = w;
    filho_ = w;
    areaCentral_->addWidget(w);
    PCenter->hide();
    w->show();
    w->setFocus();
    setUpdatesEnabled(true);
    // Whichever way the child disappears, the placeholder returns unless another child is recorded
    // by then.
    connect(w, &QObject::destroyed, this, [this]() {
        if (!filho_) PCenter->show();
    });
}

void TFrmPrincipal::SbGerarClick() { ABRE(criaGeraArquivo, FrmGeraArquivo); }
void TFrmPrincipal::SbIncorporaClick() { ABRE(criaIncorpora, FrmIncorpora); }

void TFrmPrincipal::BtnFecharClick() {
    // Escape also comes through here, so disabling the button blocks both.
    if (!BtnFechar->isEnabled()) return;
    // The first press closes only the open child; a second press asks to quit.
    if (filho_ && filho_->isVisible()) {
        fechaFilho();
        PCenter->show();
        return;
    }
    if (perguntaSimNao(this, "Atenção", "Deseja realmente finalizar o Módulo Incorporação?")) {
        // Set before close() so closeEvent accepts without asking again.
        confirmado_ = true;
        close();
    }
}

void TFrmPrincipal::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        QWidget* foco = focusWidget();
        // Escape pressed inside the child is left to the base handler; elsewhere it acts as the
        // close button.
        bool noFilho = filho_ && foco && filho_->isAncestorOf(foco);
        if (!noFilho) {
            BtnFecharClick();
            return;
        }
    }
    QMainWindow::keyPressEvent(e);
}

void TFrmPrincipal::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    // E.g. at a width of 1600 each margin is 288, leaving 1600 - 250 - 576 = 774 for the middle
    // area.
    int m = margemLateral(width());
    PLeft->setFixedWidth(m);
    PRight->setFixedWidth(m);
}

void TFrmPrincipal::closeEvent(QCloseEvent* e) {
    if (confirmado_) {
        e->accept();
        return;
    }
    // A close request while a child is shown only closes that child and keeps the window open.
    if (filho_ && filho_->isVisible()) {
        fechaFilho();
        PCenter->show();
        e->ignore();
        return;
    }
    if (perguntaSimNao(this, "Atenção", "Deseja realmente finalizar o Módulo Incorporação?")) {
        confirmado_ = true;
        e->accept();
    } else {
        e->ignore();
    }
}

} // namespace kimb
