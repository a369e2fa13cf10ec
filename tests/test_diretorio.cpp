// Folder chooser: status line, selection, new and deleted folders.
#include "export/janelas/UOpenDiretorio.h"
#include "support/BaseTeste.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace kimb;

namespace {

// The one warning text expected both when nothing is chosen yet and when the chosen folder has
// disappeared before Selecionar or Deletar Pasta.
const QString INVALIDO = "Diretório Selecionado Não Existe ou Caminho Inválido!";

// Answers every message box shown while it lives, keeping their texts.
struct Caixas {
    QStringList textos;
    QTimer timer;
    Caixas() {
        // The timeout runs inside the modal box's own event loop, so accepting the box lets the
        // blocking call under test return; without it the test would hang. Texts are kept in the
        // order the boxes appeared.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                textos << b->text();
                b->accept();
            }
        });
        timer.start(10);
    }
};

struct Diretorio : ::testing::Test {
    QString base;
    void SetUp() override {
        // Each test gets a folder named after itself and cleared first, so leftovers from an
        // earlier run cannot change the results. "vazia" is an empty folder and "cheia" holds one
        // subfolder.
        base = QString::fromStdString(kimb::teste::pastaTemporaria()) + "/diretorio_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        QDir(base).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(base + "/vazia"));
        ASSERT_TRUE(QDir().mkpath(base + "/cheia/dentro"));
    }
};

} // namespace

TEST_F(Diretorio, JanelaESelecaoNaLinhaDeEstado) {
    TFrmOpenDiretorio f;
    EXPECT_EQ(f.windowTitle(), "Selecione o Diretório");
    EXPECT_EQ(f.BitNovaPasta->text(), "Nova Pasta");
    EXPECT_EQ(f.BitDeletePasta->text(), "Deletar Pasta");
    EXPECT_EQ(f.BitOk->text(), "Selecionar");
    EXPECT_EQ(f.BitCancelar->text(), "Sair");
    EXPECT_EQ(f.RzShellTree1->objectName(), "RzShellTree1");
    EXPECT_EQ(f.RzStatusBar1->objectName(), "RzStatusBar1");
    EXPECT_TRUE(f.caminhoStatus().isEmpty());

    f.iniciaEm(base + "/vazia");
    // The status path always ends in a separator: selecting base + "/vazia" shows base +
    // "/vazia/".
    EXPECT_EQ(f.caminhoStatus(), base + "/vazia/");
    // Moving in the tree follows the selection.
    f.RzShellTree1->setCurrentIndex(f.RzShellTree1->currentIndex().parent());
    EXPECT_EQ(f.caminhoStatus(), base + "/");
    // The root keeps its single separator.
    f.iniciaEm("/");
    EXPECT_EQ(f.caminhoStatus(), "/");
}

TEST_F(Diretorio, SelecionarDevolveAPasta) {
    TFrmOpenDiretorio f;
    f.show();
    f.iniciaEm(base + "/vazia");
    // A real mouse click on the button accepts the dialog, and DiretorioSelecionado takes the
    // status text, trailing separator included.
    QTest::mouseClick(f.BitOk, Qt::LeftButton);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.DiretorioSelecionado, base + "/vazia/");

    TFrmOpenDiretorio raiz;
    raiz.show();
    raiz.iniciaEm("/");
    raiz.BitOkClick();
    EXPECT_EQ(raiz.DiretorioSelecionado, "/");
}

TEST_F(Diretorio, SelecionarCaminhoInexistenteAvisaEFica) {
    TFrmOpenDiretorio f;
    f.show();
    {
        Caixas c;
        f.BitOkClick();  // nothing chosen yet
        EXPECT_EQ(c.textos, QStringList{INVALIDO});
    }
    f.iniciaEm(base + "/vazia");
    // The folder goes away after it was selected: the status still names it, but Selecionar must
    // warn, keep the dialog open and leave DiretorioSelecionado empty.
    ASSERT_TRUE(QDir(base).rmdir("vazia"));
    Caixas c;
    f.BitOkClick();
    EXPECT_EQ(c.textos, QStringList{INVALIDO});
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(f.DiretorioSelecionado.isEmpty());
}

TEST_F(Diretorio, SairDevolveVazio) {
    TFrmOpenDiretorio f;
    f.show();
    f.iniciaEm(base + "/vazia");
    // A value set beforehand shows that Sair clears DiretorioSelecionado, rather than just leaving
    // it unset.
    f.DiretorioSelecionado = "/algo/";
    QTest::mouseClick(f.BitCancelar, Qt::LeftButton);
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_TRUE(f.DiretorioSelecionado.isEmpty());
}

TEST_F(Diretorio, NovaPastaDuasVezesJaExiste) {
    TFrmOpenDiretorio f;
    f.show();
    f.iniciaEm(base);
    QStringList perguntas;
    // Replacing pedeNome avoids a real input dialog. The lambda records title|prompt|proposed name
    // and always returns the same name, which has a space and an accented letter.
    f.pedeNome = [&](QWidget*, const QString& t, const QString& p, const QString& proposto) {
        perguntas << t + "|" + p + "|" + proposto;
        return QString("Relatórios 2024");
    };
    Caixas c;
    f.BitNovaPastaClick();
    EXPECT_TRUE(QFileInfo(base + "/Relatórios 2024").isDir());
    EXPECT_TRUE(c.textos.isEmpty());
    EXPECT_EQ(f.caminhoStatus(), base + "/");
    // The same name a second time finds the folder already there and only warns. Both calls were
    // asked the same question.
    f.BitNovaPastaClick();
    EXPECT_EQ(c.textos, QStringList{"Diretório Já Existe!"});
    EXPECT_EQ(perguntas, QStringList(2, "Nova Pasta|Digite o Nome:|Nova Pasta"));
}

TEST_F(Diretorio, CaixaDeNomeFechadaUsaONomeProposto) {
    TFrmOpenDiretorio f;
    f.show();
    f.iniciaEm(base);
    QTimer t;
    QObject::connect(&t, &QTimer::timeout, [] {
        // Rejecting the name box still creates a folder, under the proposed name "Nova Pasta".
        if (auto* d = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) d->reject();
    });
    t.start(10);
    f.BitNovaPastaClick();
    EXPECT_TRUE(QFileInfo(base + "/Nova Pasta").isDir());
}

TEST_F(Diretorio, DeletarSoRemovePastaVazia) {
    TFrmOpenDiretorio f;
    f.show();
    Caixas c;
    f.iniciaEm(base + "/cheia");
    // A folder with contents is left in place, and no box is shown for it.
    f.BitDeletePastaClick();
    EXPECT_TRUE(QFileInfo(base + "/cheia/dentro").isDir());
    f.iniciaEm(base + "/vazia");
    f.BitDeletePastaClick();
    EXPECT_FALSE(QFileInfo::exists(base + "/vazia"));
    EXPECT_TRUE(c.textos.isEmpty()) << c.textos.join("|").toStdString();
    // A folder that went away meanwhile.
    f.iniciaEm(base + "/cheia/dentro");
    ASSERT_TRUE(QDir(base + "/cheia").rmdir("dentro"));
    f.BitDeletePastaClick();
    EXPECT_EQ(c.textos, QStringList{INVALIDO});
}
