// The data module's auxiliary record sets: query, write-back, failure hooks.
#include "common/Texto.h"
#include "data/BaseDados.h"
#include "support/BaseTeste.h"
#include "support/InteracaoTeste.h"

#include <gtest/gtest.h>

using namespace kimb;
using namespace kimb::teste;

namespace {
struct ModuloDados : ::testing::Test {
    InteracaoTeste ui;
    std::unique_ptr<TDM> dm;
    void SetUp() override {
        dm = std::make_unique<TDM>(ui, false);
        dm->conectaEm(criaBaseTeste("dm_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())));
        DM = dm.get();
        dm->Conexao.executa("INSERT INTO TABFUNCAO (FUNCAO, NOME) VALUES ('01', 'Legislativa')");
    }
    void TearDown() override { DM = nullptr; }

    // Appends two rows to `cds`, the first one refused (its key exists).
    int gravaDuasComUmaRecusada(TConjunto& cds, int maxErros) {
        cds.SQL = "SELECT FUNCAO, NOME FROM TABFUNCAO";
        cds.Open();
        for (const char* f : {"01", "02"}) {
            cds.acrescentaLinha();
            cds.defineValor("FUNCAO", Valor(f));
            cds.defineValor("NOME", Valor(utf8ParaWin1252("D'ÁVILA & Cia")));
        }
        return cds.ApplyUpdates(maxErros);
    }
    int64_t funcoes() { return dm->Conexao.valor("SELECT COUNT(*) FROM TABFUNCAO").comoInteiro(); }
};
} // namespace

TEST_F(ModuloDados, RecusaNoCdsAuxPassaPelaTraducaoDeErros) {
    EXPECT_EQ(gravaDuasComUmaRecusada(dm->cdsAux, -1), 1);
    EXPECT_EQ(funcoes(), 2);  // the other row was written
    ASSERT_EQ(ui.mensagens.size(), 1u);
    EXPECT_NE(ui.mensagens[0].texto.find("Violação de Chave Primária! Registro já Existe..."), std::string::npos)
        << ui.mensagens[0].texto;
    EXPECT_EQ(dm->Conexao.valor("SELECT NOME FROM TABFUNCAO WHERE FUNCAO = '02'").texto(),
              utf8ParaWin1252("D'ÁVILA & Cia"));
}

TEST_F(ModuloDados, CdsAux2SoConta) {
    EXPECT_EQ(gravaDuasComUmaRecusada(dm->cdsAux2, -1), 1);
    EXPECT_TRUE(ui.mensagens.empty());
    EXPECT_EQ(funcoes(), 2);
}

TEST_F(ModuloDados, NenhumaFalhaToleradaNaoGravaNada) {
    EXPECT_EQ(gravaDuasComUmaRecusada(dm->cdsAux3, 0), 1);
    EXPECT_EQ(funcoes(), 1);
}

TEST_F(ModuloDados, ConjuntosNomeadosAbrem) {
    dm->cdscliente.Open();
    ASSERT_EQ(dm->cdscliente.quantidade(), 1u);
    dm->cdscliente.primeiro();
    EXPECT_EQ(dm->cdscliente.valor("TIPO").comoInteiro(), 1);
    EXPECT_EQ(dm->cdscliente.valor("ANO").comoTexto(),
              utf8ParaWin1252("Orçamento Programa     -     Exercício de  2024"));
    for (TConjunto* c : {&dm->cdsLogo, &dm->cdsLocalizaDesDis, &dm->cdsLocalizaRecDis, &dm->cdsDesDis, &dm->cdsRecDis,
                         &dm->cdsDespes, &dm->cdsPesqDesfor, &dm->CDS_RATEIO, &dm->QRCLIENTE}) {
        EXPECT_NO_THROW(c->Open()) << c->nome();
        c->Close();
    }
    dm->cdsIncorpResto.Params = {Valor(1)};
    dm->cdsIncorpResto.Open();
    EXPECT_EQ(dm->cdsIncorpResto.valor(0, dm->cdsIncorpResto.campo("VALOR")).comoInteiro(), 0);
    Valor ini(Data::deAMD(2024, 1, 1)), fim(Data::deAMD(2024, 12, 31));
    dm->cdsReceitas.Params = {ini, fim};
    EXPECT_NO_THROW(dm->cdsReceitas.Open());
    dm->cdsOrdens.Params = {ini, fim};
    EXPECT_NO_THROW(dm->cdsOrdens.Open());
    dm->CDSDATA_CONTA.Params = {ini, fim, ini, fim};
    EXPECT_NO_THROW(dm->CDSDATA_CONTA.Open());
    // The in-memory mapping sets carry RELACIONADO beside the allocation's columns.
    EXPECT_GE(dm->cdsDesDisIncorpora.indiceCampo("RELACIONADO"), 0);
    EXPECT_LT(dm->cdsDesDisIncorpora.indiceCampo("CONTA_SIOPS"), 0);
    EXPECT_GE(dm->cdsRecDisIncorporaEX.indiceCampo("RELACIONADO"), 0);
}

TEST_F(ModuloDados, TransacaoExplicitaDoModulo) {
    dm->iniciaTD();
    dm->qrAtualiza("INSERT INTO TABFUNCAO (FUNCAO, NOME) VALUES (?, ?)", {Valor("03"), Valor("x")});
    EXPECT_EQ(dm->qrAtualizaValor("SELECT COUNT(*) FROM TABFUNCAO").comoInteiro(), 2);
    dm->rollbackTD();
    EXPECT_EQ(dm->TD, nullptr);
    EXPECT_EQ(funcoes(), 1);
    dm->iniciaTD();
    dm->qrAtualiza("INSERT INTO TABFUNCAO (FUNCAO, NOME) VALUES (?, ?)", {Valor("03"), Valor("x")});
    dm->commitTD();
    EXPECT_EQ(funcoes(), 2);
}
