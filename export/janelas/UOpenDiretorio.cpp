/*
 * Provides a modal folder chooser. A tree over a QFileSystemModel shows only folders. When the
 * tree's current index changes, RzShellTree1Change writes that folder, ending in a separator, to
 * the status label. OK, new folder and delete all read that label, not the tree. iniciaEm records
 * alvo_, which keeps the starting folder centred while the model inserts rows in the background;
 * any move elsewhere clears alvo_. The chosen folder is left in DiretorioSelecionado.
 */
#include "export/janelas/UOpenDiretorio.h"

#include "ui/InteracaoQt.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace kimb {

namespace {
const char* const MSG_INVALIDO = "Diretório Selecionado Não Existe ou Caminho Inválido!";

// If the box is accepted with empty text, this returns an empty string; base + "" then names an
// existing folder, which gets the "Já Existe" warning.
QString nomePorCaixa(QWidget* dono, const QString& titulo, const QString& prompt, const QString& proposto) {
    bool ok = false;
    QString r = QInputDialog::getText(dono, titulo, prompt, QLineEdit::Normal, proposto, &ok);
    return ok ? r : proposto;
}
} // namespace

TFrmOpenDiretorio::TFrmOpenDiretorio(QWidget* parent) : QDialog(parent), pedeNome(nomePorCaixa) {
    setObjectName("FrmOpenDiretorio");
    setWindowTitle("Selecione o Diretório");
    resize(420, 480);

    auto* v = new QVBoxLayout(this);
    auto* topo = new QHBoxLayout;
    BitNovaPasta = new QPushButton("Nova Pasta", this);
    BitNovaPasta->setObjectName("BitNovaPasta");
    BitDeletePasta = new QPushButton("Deletar Pasta", this);
    BitDeletePasta->setObjectName("BitDeletePasta");
    topo->addWidget(BitNovaPasta);
    topo->addWidget(BitDeletePasta);
    topo->addStretch(1);
    v->addLayout(topo);

    modelo_ = new QFileSystemModel(this);
    // The filter keeps folders (and drives) but no "." or ".." entries.
    modelo_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    modelo_->setReadOnly(true);
    modelo_->setRootPath(QDir::rootPath());
    RzShellTree1 = new QTreeView(this);
    RzShellTree1->setObjectName("RzShellTree1");
    RzShellTree1->setModel(modelo_);
    // The root folder ("/", or the drives) is the top of the tree.
    RzShellTree1->setRootIndex(QModelIndex());
    // Only the name column stays visible; the size, type and date columns are hidden.
    for (int c = 1; c < modelo_->columnCount(); ++c) RzShellTree1->hideColumn(c);
    RzShellTree1->header()->hide();
    RzShellTree1->setSelectionMode(QAbstractItemView::SingleSelection);
    v->addWidget(RzShellTree1, 1);

    RzStatusBar1 = new QStatusBar(this);
    RzStatusBar1->setObjectName("RzStatusBar1");
    RzStatusBar1->setSizeGripEnabled(false);
    lblCaminho_ = new QLabel(RzStatusBar1);
    lblCaminho_->setObjectName("RzStatusBar1Caminho");
    RzStatusBar1->addWidget(lblCaminho_, 1);
    v->addWidget(RzStatusBar1);

    auto* baixo = new QHBoxLayout;
    baixo->addStretch(1);
    BitOk = new QPushButton("Selecionar", this);
    BitOk->setObjectName("BitOk");
    BitCancelar = new QPushButton("Sair", this);
    BitCancelar->setObjectName("BitCancelar");
    baixo->addWidget(BitOk);
    baixo->addWidget(BitCancelar);
    v->addLayout(baixo);

    connect(RzShellTree1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { RzShellTree1Change(); });
    // The tree reads and sorts folders in the background: keep the starting
    // folder in view while rows arrive, until the person moves elsewhere.
    auto manterAlvo = [this] {
        if (alvo_.isEmpty()) return;
        // The zero-delay timer lets the view take in the inserted rows or new layout before it
        // scrolls.
        QTimer::singleShot(0, this, [this] {
            QModelIndex i = RzShellTree1->currentIndex();
            // The scroll happens only if the current row is still the starting folder when the
            // timer fires.
            if (!alvo_.isEmpty() && i.isValid() && modelo_->filePath(i) == alvo_)
                RzShellTree1->scrollTo(i, QAbstractItemView::PositionAtCenter);
        });
    };
    connect(modelo_, &QFileSystemModel::rowsInserted, this, manterAlvo);
    connect(modelo_, &QFileSystemModel::layoutChanged, this, manterAlvo);
    connect(modelo_, &QFileSystemModel::directoryLoaded, this, manterAlvo);
    connect(BitOk, &QPushButton::clicked, this, [this] { BitOkClick(); });
    connect(BitCancelar, &QPushButton::clicked, this, [this] { BitCancelarClick(); });
    connect(BitNovaPasta, &QPushButton::clicked, this, [this] { BitNovaPastaClick(); });
    connect(BitDeletePasta, &QPushButton::clicked, this, [this] { BitDeletePastaClick(); });
}

void TFrmOpenDiretorio::iniciaEm(const QString& pasta) {
    QString p = QDir::cleanPath(pasta);
    // A blank or non-folder path leaves the tree with no current row and the status empty, so OK
    // refuses until the person picks a folder.
    if (p.isEmpty() || !QFileInfo(p).isDir()) return;
    QModelIndex i = modelo_->index(p);
    if (!i.isValid()) return;
    // alvo_ is set before setCurrentIndex, so the currentChanged handler finds s == alvo_ and
    // keeps it.
    alvo_ = p;
    RzShellTree1->setCurrentIndex(i);
    RzShellTree1->scrollTo(i, QAbstractItemView::PositionAtCenter);
    RzShellTree1Change();
}

QString TFrmOpenDiretorio::pastaSelecionada() const {
    QModelIndex i = RzShellTree1->currentIndex();
    return i.isValid() ? modelo_->filePath(i) : QString();
}

void TFrmOpenDiretorio::defineStatus(const QString& s) { lblCaminho_->setText(s); }

QString TFrmOpenDiretorio::caminhoStatus() const { return lblCaminho_->text(); }

void TFrmOpenDiretorio::RzShellTree1Change() {
    QString s = pastaSelecionada();
    // Any selection other than the starting folder ends the keep-in-view behaviour.
    if (s != alvo_) alvo_.clear();
    if (s.isEmpty()) {
        defineStatus({});
        return;
    }
    // The model's paths use '/', so "C:/Dados" becomes "C:/Dados/", while a root "/" stays as it
    // is.
    if (!s.endsWith('\\') && !s.endsWith('/')) s += '/';
    defineStatus(s);
}

void TFrmOpenDiretorio::BitOkClick() {
    const QString s = caminhoStatus();
    // The result is the status text, so it ends with a separator; an empty text or "\\" alone is
    // refused.
    if (!s.isEmpty() && s != "\\" && QFileInfo(s).isDir()) {
        DiretorioSelecionado = s;
        accept();
        return;
    }
    mostraMensagem(this, TipoMensagem::Aviso, "Atenção", MSG_INVALIDO);
}

void TFrmOpenDiretorio::BitCancelarClick() {
    DiretorioSelecionado.clear();
    reject();
}

void TFrmOpenDiretorio::BitNovaPastaClick() {
    const QString base = caminhoStatus();
    if (base.isEmpty() || !QFileInfo(base).isDir()) {
        mostraMensagem(this, TipoMensagem::Aviso, "Atenção", MSG_INVALIDO);
        return;
    }
    const QString nome = pedeNome(this, "Nova Pasta", "Digite o Nome:", "Nova Pasta");
    // base ends with a separator, so this forms a child path, for example "/home/x/" + "Nova
    // Pasta".
    const QString nova = base + nome;
    if (QFileInfo::exists(nova)) {
        mostraMensagem(this, TipoMensagem::Aviso, "Atenção", "Diretório Já Existe!");
    } else if (!QDir().mkpath(nova)) {
        mostraMensagem(this, TipoMensagem::Erro, "Erro", "Não foi possível criar o diretório " + nova);
    }
    // The status is reread from the current row; the new folder is not selected.
    RzShellTree1Change();
}

void TFrmOpenDiretorio::BitDeletePastaClick() {
    const QString s = caminhoStatus();
    if (s.isEmpty() || s == "\\" || !QFileInfo(s).isDir()) {
        mostraMensagem(this, TipoMensagem::Aviso, "Atenção", MSG_INVALIDO);
        return;
    }
    // Only an empty folder goes; any other refusal is silent.
    QDir().rmdir(s);
    RzShellTree1Change();
}

} // namespace kimb
