// The accountant's windows on the sample year, offscreen: "Incorporar
// todas..." (a dry run and its overview kept as text and PDF; the file's
// second entity, missing from the consolidated database, refused) and "Situação da
// Consolidação" after the batch (the grid of months, the text, the PDF). The
// disabled *Telas tests take the manual's pictures under Xvfb
// (scripts/telas).
#include "config/Caminhos.h"
#include "dm/BaseDados.h"
#include "incorporation/janelas/ULote.h"
#include "incorporation/janelas/USituacao.h"
#include "incorporation/lote/Lote.h"
#include "incorporation/resumo/ResumoArquivo.h"
#include "incorporation/situacao/Situacao.h"
#include "support/AmostraIncorporacao.h"
#include "support/InteracaoTeste.h"

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace kimb;
using namespace kimb::teste;
namespace fs = std::filesystem;

namespace {

struct JanelasConsolidacao : ::testing::Test {
    InteracaoTeste ui;
    std::unique_ptr<TDM> dm;
    std::string pasta, arquivos, relacoes;

    void SetUp() override {
        const std::string nome = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        pasta = pastaTemporaria() + "/janelas_consolidacao_" + nome + "/";
        fs::remove_all(pasta);
        arquivos = pasta + "arquivos";
        relacoes = pasta + "relacoes";
        fs::create_directories(arquivos + "/camara");
        fs::create_directories(relacoes);
        fs::copy_file(amostraIncorporacao().xml, arquivos + "/camara/INCORP_DETALHADA.XML");
        std::ofstream(relacoes + "/1.csv") << "despesa;3;24\ndespesa;6;27\ndespesa;9;30\ndespesa;12;33\ndespesa;15;9100\n";
        definePastaPrograma(pasta);
        dm = std::make_unique<TDM>(ui, false);
        dm->conectaEm(copiaPrefeitura("janelas_consolidacao_" + nome));
    }
    void TearDown() override {
        dm.reset();
        definePastaPrograma("");
    }
    // The first quarter of the council incorporated by the batch.
    void incorporaTrimestre() {
        incorp::EntradaLote e;
        e.pasta = arquivos;
        e.dataInicial = "01/01/2024";
        e.dataFinal = "31/03/2024";
        e.pastaRelacoes = relacoes;
        e.pastaResumos = incorp::pastaResumosPadrao();
        const incorp::ResultadoLote r = incorp::incorporaLote(*dm, ui, e);
        ASSERT_FALSE(r.entidades.empty());
        ASSERT_EQ(r.entidades[0].saida, 0) << r.entidades[0].situacao;
    }
    void preenche(TFrmIncorporaLote& w) {
        w.edPasta->setText(QString::fromStdString(arquivos));
        w.edRelacoes->setText(QString::fromStdString(relacoes));
        w.DATAINICIAL->setDate(QDate(2024, 1, 1));
        w.DATAFINAL->setDate(QDate(2024, 3, 31));
    }
};

void espera(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

void fotografa(QWidget& w, const char* arquivo) {
    w.setGeometry(0, 0, 1280, 800);
    w.show();
    espera(800);
    const QPixmap tela = QGuiApplication::primaryScreen()->grabWindow(0);
    ASSERT_FALSE(tela.isNull());
    EXPECT_TRUE(tela.save(QString::fromStdString(pastaFontes()) + "/docs/" + arquivo));
}

} // namespace

TEST_F(JanelasConsolidacao, IncorporarTodasSimulaEGuardaAVisaoGeral) {
    TFrmIncorporaLote w(*dm);
    preenche(w);
    w.executa(true);
    // The file lists the water service's allocations too; it is not in the
    // consolidated database, so it is refused (2) and the council done.
    EXPECT_EQ(w.resultado().saida, 2);
    ASSERT_EQ(w.resultado().entidades.size(), 2u);
    EXPECT_EQ(w.resultado().entidades[0].situacao, "concluída");
    EXPECT_EQ(w.resultado().entidades[1].saida, 2);
    const QString texto = w.mVisaoGeral->toPlainText();
    EXPECT_TRUE(texto.startsWith("SIMULAÇÃO — nada foi gravado")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("Visão geral guardada em: ")) << texto.toStdString();
    EXPECT_TRUE(fs::exists(w.pdf())) << w.pdf();
    // Nothing was written: the situation shows no entity.
    EXPECT_TRUE(incorp::levantaSituacao(dm->Conexao, 2024, incorp::pastaResumosPadrao()).entidades.empty());
}

TEST_F(JanelasConsolidacao, SituacaoDepoisDoTrimestre) {
    incorporaTrimestre();
    TFrmSituacao w(*dm);
    ASSERT_EQ(w.gMeses->rowCount(), 1);
    for (int m = 0; m < 12; ++m) EXPECT_EQ(w.gMeses->item(0, m)->text(), m < 3 ? "X" : "") << m;
    EXPECT_TRUE(w.mSituacao->toPlainText().contains(" Meses incorporados: Jan, Fev, Mar\n"))
        << w.mSituacao->toPlainText().toStdString();
    const std::string pdf = pasta + "situacao.pdf";
    EXPECT_GE(w.salvaPdf(pdf), 1);
    EXPECT_TRUE(fs::exists(pdf));
}

// Pictures for the manual (Xvfb; scripts/telas).
TEST_F(JanelasConsolidacao, DISABLED_TelasSituacao) {
    incorporaTrimestre();
    TFrmSituacao w(*dm);
    fotografa(w, "janela-situacao.png");
}

TEST_F(JanelasConsolidacao, DISABLED_TelasIncorporarTodas) {
    TFrmIncorporaLote w(*dm);
    preenche(w);
    w.executa(true);
    fotografa(w, "janela-incorporar-todas.png");
}
