// The export window, offscreen: the check gates "Confirmar", the folder is
// remembered, a run writes the file and closes the period, Cancel stops it.
#include "config/Caminhos.h"
#include "dm/BaseDados.h"
#include "export/janelas/PainelErro.h"
#include "export/janelas/UGeraArquivo.h"
#include "support/BaseTeste.h"
#include "support/InteracaoTeste.h"
#include "support/Janelas.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace kimb;
using namespace kimb::teste;
namespace fs = std::filesystem;

namespace {

// Cancels as soon as the run shows the status text of step 10.
struct JanelaQueCancela : TFrmGeraArquivo {
    using TFrmGeraArquivo::TFrmGeraArquivo;
    // The click comes from inside the run's own status callback, so the cancel lands while the
    // export is still in progress.
    void status(const std::string& t) override {
        TFrmGeraArquivo::status(t);
        if (t == "Copiando dados... (Centro de Custo Grupo)") BtnCancel->click();
    }
};

// Each test gets its own folder, named after the test, containing Kimb.ini (year 2024, database
// path), ARQ2024 and an output folder. The program folder points there, and a fresh entity
// database has one CONDIA_TCE row on the 10th of each month from January to March.
struct JanelaExportacao : ::testing::Test {
    InteracaoTeste ui;
    std::unique_ptr<TDM> dm;
    std::string pasta, saida;

    void SetUp() override {
        std::string nome = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        pasta = pastaTemporaria() + "/janela_" + nome + "/";
        // Removing first drops anything an earlier run of the same test left behind, including a
        // remembered output folder.
        fs::remove_all(pasta);
        fs::create_directories(pasta + "ARQ2024");
        saida = pasta + "saida/";
        fs::create_directories(saida);
        std::ofstream(pasta + "Kimb.ini") << "[KIMB]\r\nano=2024\r\nCaminho_Base_Dados=" << pasta << "\r\n";
        definePastaPrograma(pasta);
        // An entity database (type 2) with routine postings in January to March.
        dm = std::make_unique<TDM>(ui, false);
        dm->conectaEm(criaBaseTeste("janela_" + nome, 2, 2024));
        for (int m = 1; m <= 3; ++m)
            dm->Conexao.executa("INSERT INTO CONDIA_TCE (SEQUENCIA, UG, IE, DATAE) VALUES (0, 1, 4, ?)",
                                {Valor(DataHora{Data::deAMD(2024, m, 10), Hora{}})});
    }
    void TearDown() override {
        // The program folder is reset so later tests do not read this test's ini.
        definePastaPrograma("");
    }
    // The lock date written when a period is closed, or NULL if none was.
    Valor trava() { return dm->Conexao.valor("SELECT TRAVA FROM CADCLI"); }
};

} // namespace

TEST_F(JanelaExportacao, VerificacaoLiberaConfirmarEPastaFicaGuardada) {
    {
        // The first window lives only inside this block, so the second one below can only get the
        // folder from what was written.
        TFrmGeraArquivo w(nullptr, *dm);
        w.show();
        EXPECT_EQ(w.PnTitulo->text(), "  GERADOR DE ARQUIVO PARA INCORPORAÇÃO DE ENTIDADE");
        EXPECT_EQ(w.CbMes->count(), 12);
        EXPECT_EQ(w.MES(), "01");
        EXPECT_TRUE(w.BtnOk->isEnabled());
        EXPECT_TRUE(w.PANEL_ERRO->MEMO1->toPlainText().trimmed().isEmpty());
        // April has no routine postings: the check fails when the month box is left.
        w.CbMes->setCurrentIndex(3);
        // The exit handler is called directly to run the month check just as leaving the box
        // would.
        w.CbMesExit();
        EXPECT_FALSE(w.BtnOk->isEnabled());
        EXPECT_TRUE(w.PANEL_ERRO->MEMO1->toPlainText().contains("MÊS 4: 1 - "));
        w.CbMes->setCurrentIndex(2);
        w.CbMesExit();
        EXPECT_TRUE(w.BtnOk->isEnabled());
        // Leaving the folder box writes it to QUORVELA.ini of the year's folder.
        w.edCaminho->setText(QString::fromStdString(saida));
        // Signalled by hand so the folder is saved just as it would be when editing ends.
        emit w.edCaminho->editingFinished();
    }
    TFrmGeraArquivo outra(nullptr, *dm);
    outra.show();
    EXPECT_EQ(outra.edCaminho->text().toStdString(), saida);
}

TEST_F(JanelaExportacao, ExecucaoGravaArquivoEFechaPeriodo) {
    TFrmGeraArquivo w(nullptr, *dm);
    w.show();
    w.CbMes->setCurrentIndex(2);
    w.CbMesExit();
    w.edCaminho->setText(QString::fromStdString(saida));
    // A small stale file is written first; the size check below shows the run replaced it.
    std::ofstream(saida + "INCORP_DETALHADA.XML") << "antigo";
    QString texto, titulo;
    // The next message box is answered with OK, and its text and title are captured.
    respondeCaixa("OK", &texto, &titulo);
    w.BtnOk->click();
    EXPECT_EQ(texto, "XML Gerado com Sucesso!");
    EXPECT_EQ(titulo, "Atenção");
    EXPECT_GT(fs::file_size(saida + "INCORP_DETALHADA.XML"), 1000u);
    // Closing March puts the lock date on the month's last day.
    EXPECT_EQ(trava().comoData(), Data::deAMD(2024, 3, 31));
    // After the run, the status, progress, button and error panel are all back to their idle
    // state.
    EXPECT_EQ(w.LblStatus->text(), "...");
    EXPECT_EQ(w.ProgressoGeral->value(), 0);
    EXPECT_TRUE(w.BtnOk->isEnabled());
    EXPECT_TRUE(w.PANEL_ERRO->isEnabled());
}

TEST_F(JanelaExportacao, CancelarDuranteAExecucao) {
    // No month is chosen, so the run covers the default January.
    JanelaQueCancela w(nullptr, *dm);
    w.show();
    w.edCaminho->setText(QString::fromStdString(saida));
    QString texto;
    respondeCaixa("OK", &texto);
    w.BtnOk->click();
    EXPECT_EQ(texto, "Cancelado pelo Usuário!");
    EXPECT_FALSE(fs::exists(saida + "INCORP_DETALHADA.XML"));
    // A cancelled run writes no file and leaves the lock date NULL.
    EXPECT_TRUE(trava().nulo());
    EXPECT_EQ(w.ProgressoGeral->value(), 0);
    EXPECT_EQ(w.Progresso->value(), 0);
    EXPECT_TRUE(w.BtnOk->isEnabled());
    EXPECT_TRUE(w.PANEL_ERRO->isEnabled());
}
