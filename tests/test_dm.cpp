// The data module's auxiliary record sets: query, write-back, failure hooks.
#include "common/Texto.h"
#include "data/Consulta.h"
#include "dm/BaseDados.h"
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
        dm->Conexao.executa("INSERT INTO TABFUNCAO (FUNCAO, NOME) VALUES ('01', 'Legislativa')");
    }
    void TearDown() override {}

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

TEST_F(ModuloDados, UnidadeDeTrabalhoNomeadaEmCadaComando) {
    // An exception inside the unit of work: nothing of it is committed, no
    // transaction stays open, and a later immediate statement is not lost.
    try {
        bd::Transacao t(dm->Conexao);
        dm->qrAtualiza(t, "INSERT INTO TABFUNCAO (FUNCAO, NOME) VALUES (?, ?)", {Valor("03"), Valor("x")});
        EXPECT_EQ(dm->qrAtualizaValor(t, "SELECT COUNT(*) FROM TABFUNCAO").comoInteiro(), 2);
        // the immediate form does not see it: it runs on its own
        EXPECT_EQ(dm->qrAtualizaValor("SELECT COUNT(*) FROM TABFUNCAO").comoInteiro(), 1);
        dm->cdsAux.SQL = "SELECT FUNCAO, NOME FROM TABFUNCAO";
        dm->cdsAux.Open(t);
        EXPECT_EQ(dm->cdsAux.quantidade(), 2u);
        throw std::runtime_error("falha no meio do passo");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(dm->Conexao.transacoesAbertas(), 0);
    EXPECT_EQ(dm->Conexao.valor("SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION")
                  .comoInteiro(),
              1); // the query's own
    EXPECT_EQ(funcoes(), 1);
    dm->qrAtualiza("INSERT INTO TABFUNCAO (FUNCAO, NOME) VALUES (?, ?)", {Valor("04"), Valor("y")});
    EXPECT_EQ(funcoes(), 2); // committed at once
    {
        bd::Transacao t(dm->Conexao);
        dm->qrAtualiza(t, "INSERT INTO TABFUNCAO (FUNCAO, NOME) VALUES (?, ?)", {Valor("03"), Valor("x")});
        t.commit();
    }
    EXPECT_EQ(funcoes(), 3);
}

TEST_F(ModuloDados, GravacaoEntraNaTransacaoDoPasso) {
    // The write-back of cdsAux joins the step's unit of work: a refused row is
    // undone alone, told to the translation and counted; the rest waits for
    // the step's commit, and a rollback takes everything back.
    auto passo = [&](bool confirma) {
        bd::Transacao t(dm->Conexao);
        TConjunto& cds = dm->cdsAux;
        cds.SQL = "SELECT FUNCAO, NOME FROM TABFUNCAO WHERE FUNCAO = ''";
        cds.Open(t);
        int recusadas = 0;
        for (const char* f : {"01", "05", "06"}) { // "01" exists
            cds.acrescentaLinha();
            cds.defineValor("FUNCAO", Valor(f));
            cds.defineValor("NOME", Valor("n"));
            recusadas += cds.ApplyUpdates(t, -1, bd::Recusadas::Descartadas);
        }
        EXPECT_EQ(recusadas, 1);
        EXPECT_EQ(dm->qrAtualizaValor(t, "SELECT COUNT(*) FROM TABFUNCAO").comoInteiro(), 3);
        EXPECT_EQ(funcoes(), 1); // not committed yet
        if (confirma) t.commit();
    };
    passo(false);
    EXPECT_EQ(funcoes(), 1);
    ASSERT_EQ(ui.mensagens.size(), 1u);
    EXPECT_NE(ui.mensagens[0].texto.find("Violação de Chave Primária!"), std::string::npos);
    passo(true);
    EXPECT_EQ(funcoes(), 3);
    // With no refusal tolerated, the write-back alone is undone; the step's
    // other work stays.
    bd::Transacao t(dm->Conexao);
    dm->qrAtualiza(t, "INSERT INTO TABFUNCAO (FUNCAO, NOME) VALUES ('07', 'antes')");
    TConjunto& cds = dm->cdsAux3;
    cds.SQL = "SELECT FUNCAO, NOME FROM TABFUNCAO WHERE FUNCAO = ''";
    cds.Open(t);
    for (const char* f : {"08", "01"}) {
        cds.acrescentaLinha();
        cds.defineValor("FUNCAO", Valor(f));
    }
    EXPECT_EQ(cds.ApplyUpdates(t, 0), 1);
    EXPECT_TRUE(cds.temAlteracoes()); // nothing confirmed
    t.commit();
    EXPECT_EQ(dm->qraux("SELECT LIST(FUNCAO, ',') FROM (SELECT FUNCAO FROM TABFUNCAO ORDER BY 1)").comoTexto(),
              "01,05,06,07");
}

TEST_F(ModuloDados, NomeWin1252ComApostrofoAchadoPorValorLigado) {
    const std::string nome = utf8ParaWin1252("JOÃO D'ÁVILA");
    dm->qrAtualiza("INSERT INTO DESFOR (CODIF, NOME, INSMF) VALUES (?, ?, ?)", {Valor(7), Valor(nome), Valor("1")});
    dm->qrAtualiza("INSERT INTO DESFOR (CODIF, NOME, INSMF) VALUES (?, ?, ?)",
                   {Valor(8), Valor(utf8ParaWin1252("JOAO D'AVILA")), Valor("2")});
    // in the database, bound
    EXPECT_EQ(dm->qraux("SELECT CODIF FROM DESFOR WHERE NOME = ?", {Valor(nome)}).comoInteiro(), 7);
    // pasted into the text it would reach the engine as "JO?O D'?VILA": refused
    EXPECT_THROW(dm->qraux("SELECT CODIF FROM DESFOR WHERE NOME = '" + nome + "'"), Erro);
    // in memory, the supplier lookup set filtered and searched by values
    TConjunto& f = dm->cdsPesqDesfor;
    f.Open();
    f.filtra("NOME = ? AND CODIF > ?", {Valor(nome), Valor(0)});
    ASSERT_EQ(f.quantidade(), 1u);
    EXPECT_EQ(f.valor("CODIF").comoInteiro(), 7);
    f.filtra("NOME = ?", {Valor(nome + "*")}); // a bound value is no prefix
    EXPECT_EQ(f.quantidade(), 0u);
    f.filtra("NOME IN (?, ?)", {Valor(nome), Valor(utf8ParaWin1252("JOAO D'AVILA"))});
    EXPECT_EQ(f.quantidade(), 2u);
    EXPECT_THROW(f.filtra("NOME = ? AND CODIF = ?", {Valor(nome)}), Erro);
    f.filtrado(false);
    ASSERT_TRUE(f.localiza({"NOME"}, {Valor(nome)}));
    EXPECT_EQ(f.valor("CODIF").comoInteiro(), 7);
}

TEST_F(ModuloDados, UmCarregadorDeConsultasGuardaAPrecisao) {
    // NUMERIC(15,2) has width 15 whichever way the query is loaded.
    dm->cdsAux.SQL = "SELECT EMPENHADO, EMPENHADO * 2 AS DOBRO FROM CONTRATOS";
    dm->cdsAux.Open();
    RecordSet rs;
    bd::abreConsulta(dm->Conexao, rs, dm->cdsAux.SQL);
    for (const RecordSet* r : std::initializer_list<const RecordSet*>{&dm->cdsAux, &rs}) {
        EXPECT_EQ(r->campos()[0].tipo, TipoCampo::Decimal);
        EXPECT_EQ(r->campos()[0].tamanho, 15);
        EXPECT_EQ(r->campos()[0].decimais, 2);
        EXPECT_EQ(r->campos()[1].tamanho, 18); // an expression: the engine's width
    }
}
