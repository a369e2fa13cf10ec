// The reference steps of the run on the sample year: the Council's first
// quarter incorporated into the consolidated database, then again.
#include "common/Texto.h"
#include "dm/BaseDados.h"
#include "data/Consulta.h"
#include "exchange/Pacote.h"
#include "incorporation/Incorpora.h"
#include "support/AmostraIncorporacao.h"
#include "support/BaseTeste.h"
#include "support/FotoBase.h"
#include "support/InteracaoTeste.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace kimb;
using namespace kimb::incorp;
using namespace kimb::teste;

namespace {

// Incorporates the Council's first quarter of 2024 from the sample package into a copy of the
// Prefeitura database, running only the first 29 incorporation steps. The test checks that every
// key row of the listed reference tables and every supplier of the file is in the database
// afterwards, that no message was shown and no summary row was written. A second run over the same
// data must leave the database snapshot unchanged.
std::vector<PassoIncorporacao> passosDeReferencia() {
    const auto& todos = passosIncorporacao();
    return {todos.begin(), todos.begin() + 29};
}

struct IncorporaAmostra : ::testing::Test {
    InteracaoTeste ui;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<Incorporacao> inc;

    void SetUp() override {
        dm = std::make_unique<TDM>(ui, false);
        dm->conectaEm(copiaPrefeitura(std::string("incorpora_amostra_") +
                                      ::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // The sample package is loaded into cdsPrincipalAux; the key checks below read the file's
        // tables from there.
        troca::carregaPacote(dm->cdsPrincipalAux, amostraIncorporacao().xml);
        inc = std::make_unique<Incorporacao>(*dm, ui);
        // EMPRESA takes the Council's code within the Prefeitura database, and EMPRESA_UG the
        // Council's own code.
        inc->ctx.EMPRESA = std::to_string(exemplo::kCamaraNaPrefeitura);
        inc->ctx.EMPRESA_UG = std::to_string(exemplo::kCamara);
        inc->pastaResumos = pastaTemporaria() + "/incorpora_amostra_resumos/";
    }
    ResultadoIncorporacao incorpora() {
        EntradaIncorporacao e;
        e.dataInicial = "01/01/2024";
        e.dataFinal = "31/03/2024";
        e.arquivo = amostraIncorporacao().xml;
        return inc->incorporaEtapas(e, passosDeReferencia());
    }
};

} // namespace

TEST_F(IncorporaAmostra, ReferenciasDoArquivoPresentesESegundaVezNadaMuda) {
    // passosSemRotina returns none of the reference steps.
    ASSERT_EQ(passosSemRotina(passosDeReferencia()).size(), 0u);
    const FotoBase antes = fotografa(dm->Conexao);
    const ResultadoIncorporacao r = incorpora();
    ASSERT_EQ(r.fim, FimIncorporacao::Concluida) << r.erro;
    EXPECT_EQ(r.passosConcluidos.size(), 29u);
    for (const auto& m : ui.mensagens) ADD_FAILURE() << m.titulo << ": " << m.texto;
    const FotoBase depois = fotografa(dm->Conexao);
    // Snapshots taken before and after the first run must differ in their rows.
    EXPECT_NE(diferencasDeLinhas(antes, depois), "");

    // Every reference row of the file is there by its existence key.
    struct Chave { const char* arquivo; const char* tabela; const char* campos; };
    const Chave chaves[] = {{"TABFUNCAO", "TABFUNCAO", "FUNCAO"}, {"FONCODIGO", "FONCODIGO", "FONCODIGO"},
                            {"VINCODIGO", "VINCODIGO", "VINGRUPO;VINCODIGO"}, {"BANCOS", "BANCOS", "BANCO"},
                            {"DESCON", "DESCON", "CONTA"}, {"TABUNIDADE", "TABUNIDADE", "PODER;ORGAO;UNIDADE"},
                            {"TABCATEC", "TABCATEC", "CATEGORIA;GRUPO;MODALIDADE;ELEMENTO;DESDOBRO"},
                            {"RECTAB", "RECTAB", "CODRE"}};
    for (const Chave& c : chaves) {
        SCOPED_TRACE(c.tabela);
        RecordSet base;
        bd::abreConsulta(dm->Conexao, base, std::string("SELECT * FROM ") + c.tabela);
        // The index follows the semicolon-separated key fields, so procuraChave takes the key
        // values in that order.
        base.defineIndice(c.campos);
        const RecordSet& arq = dm->cdsPrincipalAux.tabela(c.arquivo);
        std::vector<std::string> nomes;
        // Key field names are taken from the database table in index order, then looked up by name
        // in the file's table.
        for (int k : camposDaLista(base, c.campos)) nomes.push_back(base.campos()[static_cast<size_t>(k)].nome);
        for (size_t i = 0; i < arq.linhasArmazenadas(); ++i) {
            std::vector<Valor> chave;
            for (const auto& n : nomes) chave.push_back(arq.valor(i, arq.campo(n)));
            EXPECT_TRUE(base.procuraChave(chave)) << arq.valor(i, arq.campo(nomes[0])).comoTexto();
        }
    }
    // Every supplier of the file is known by its code.
    const RecordSet& fornecedores = dm->cdsPrincipalAux.tabela("DESFOR");
    for (size_t i = 0; i < fornecedores.linhasArmazenadas(); ++i)
        EXPECT_EQ(dm->Conexao.valor("SELECT COUNT(*) FROM DESFOR WHERE CODIF_UG = ?", {fornecedores.valor(i, fornecedores.campo("CODIF"))})
                      .comoInteiro(),
                  1)
            << fornecedores.valor(i, fornecedores.campo("CODIF")).comoTexto();
    EXPECT_TRUE(inc->resumo.vazio()); // the reference steps write no summary row

    // Again: nothing is inserted or changed anywhere.
    const ResultadoIncorporacao r2 = incorpora();
    ASSERT_EQ(r2.fim, FimIncorporacao::Concluida) << r2.erro;
    // The second run is compared with the full snapshot difference, not only the row difference
    // used above.
    EXPECT_EQ(diferencas(depois, fotografa(dm->Conexao)), "");
    EXPECT_TRUE(ui.mensagens.empty());
}
