// The incorporation run: its checks (nothing written on a refusal), the
// carried-over commitments decision, the overall bar, a failing step undone
// and the closing (summary kept in a file, question, matching sets closed).
#include "common/Texto.h"
#include "dm/BaseDados.h"
#include "incorporation/execucao/Etapa.h"
#include "incorporation/Incorpora.h"
#include "incorporation/Passos.h"
#include "incorporation/resumo/ResumoArquivo.h"
#include "support/BaseTeste.h"
#include "support/InteracaoTeste.h"
#include "support/LinhaTeste.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace kimb;
using namespace kimb::incorp;
using namespace kimb::teste;
namespace fs = std::filesystem;

namespace {

// Test interface that also records the overall progress bar; calls for any other bar are dropped,
// so the bar test sees only the run-wide sequence.
struct InteracaoProgresso : InteracaoTeste {
    // Pairs in call order; an empty list means the run never touched the overall bar, which is
    // what a refused run must leave.
    std::vector<std::tuple<long, long>> geral; // the overall bar (barra 0)
    void progresso(long atual, long total, int barra) override {
        if (barra == 0) geral.emplace_back(atual, total);
    }
};

// Steps for the run's own tests.
void passoGravaFundo(Incorporacao& inc) {
    // Committed step: it writes fund 1 and a reservation analysis row, so a later step or run that
    // inserts fund 1 again meets a key conflict.
    Etapa e(inc, "GRAVA");
    e.executa("INSERT INTO CADFUNDO (FUNDO, NOMEFUNDO) VALUES (1, 'gravado')");
    // Decimal{1050, 2} is the reservation amount that the summary file test expects to see as
    // "Total Reservado: 10,50".
    e.gravaAnalise("RESERVA ORÇAMENTÁRIA", 1, 1, 0, Decimal{1050, 2}, Decimal{0, 2});
    e.commit();
}
// Failing step: it inserts fund 2, releases the lock and writes an EMPENHO row before the
// duplicate insert fails; the tests expect all three to be rolled back with the step.
void passoFalha(Incorporacao& inc) {
    Etapa e(inc, "FALHA");
    e.executa("INSERT INTO CADFUNDO (FUNDO, NOMEFUNDO) VALUES (2, 'desfeito')");
    e.liberaTrava();
    e.gravaAnalise("EMPENHO", 1, 1, 0, Decimal{0, 2}, Decimal{0, 2});
    // This only conflicts when passoGravaFundo has already committed fund 1 in the same run, so
    // GRAVA must come before FALHA in the step list.
    e.executa("INSERT INTO CADFUNDO (FUNDO, NOMEFUNDO) VALUES (1, 'repetido')"); // refused: the step ends
    e.commit();
}
// Returns without commit(); the run must treat this as a failure and discard the insert, not count
// the step as done.
void passoSemCommit(Incorporacao& inc) {
    Etapa e(inc, "SEMCOMMIT");
    e.executa("INSERT INTO CADFUNDO (FUNDO, NOMEFUNDO) VALUES (3, 'esquecido')");
}
// The step receives only the Incorporacao, so its call count lives at namespace scope; SetUp
// zeroes it because it would otherwise carry over between tests.
int vezesNada = 0;
void passoNada(Incorporacao&) { ++vezesNada; }

// Each test gets its own database and summary folder, both named after the test, so runs of
// different tests never share rows or files.
struct Execucao : ::testing::Test {
    InteracaoProgresso ui;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<Incorporacao> inc;
    std::string pasta;

    // dm is created before inc because Incorporacao is built over *dm and the test interface.
    void SetUp() override {
        const std::string nome = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dm = std::make_unique<TDM>(ui, false);
        dm->conectaEm(criaBaseTeste("exec_" + nome));
        inc = std::make_unique<Incorporacao>(*dm, ui);
        // Destination entity 1 and source entity 7; the refusal cases blank each one, and the
        // summary file name carries the source as "entidade-7".
        inc->ctx.EMPRESA = "1";
        inc->ctx.EMPRESA_UG = "7";
        pasta = pastaTemporaria() + "/resumos_" + nome + "/";
        // The folder is emptied first so resumos() counts only the files this test's runs wrote.
        fs::remove_all(pasta);
        inc->pastaResumos = pasta;
        vezesNada = 0;
    }
    // Defaults to the first quarter of 2024, with a file path containing INCORP_DETALHADA.
    static EntradaIncorporacao periodo(const char* de = "01/01/2024", const char* ate = "31/03/2024") {
        EntradaIncorporacao e;
        e.dataInicial = de;
        e.dataFinal = ate;
        e.arquivo = "/dados/INCORP_DETALHADA.XML";
        return e;
    }
    // Reads the first value of the query as an integer, for COUNT(*) checks.
    int64_t conta(const std::string& sql) { return dm->Conexao.valor(sql).comoInteiro(); }
    // Returns an empty list when the folder was never created, which is how a refused run shows it
    // kept no summary.
    std::vector<fs::path> resumos() {
        std::vector<fs::path> r;
        if (fs::exists(pasta))
            for (const auto& f : fs::directory_iterator(pasta)) r.push_back(f.path());
        return r;
    }
    static std::string le(const fs::path& p) {
        std::ifstream f(p);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
};

// Single-step table, used wherever the test needs one committing step.
const std::vector<PassoIncorporacao> kUmPasso = {{"GRAVA", "Grava", passoGravaFundo}};

} // namespace

TEST_F(Execucao, CadaVerificacaoRecusaComSuaMensagemENadaGrava) {
    struct Caso {
        const char* de;
        const char* ate;
        const char* empresaUg;
        const char* empresa;
        bool semRelacao;
        bool passoFalta;
        const char* titulo;
        const char* texto;
        CampoIncorporacao foco;
    };
    // One case per check, in the order the run tests them; each must refuse with exactly one error
    // message and point the focus at its own input.
    const Caso casos[] = {
        {"  /  /    ", "31/03/2024", "7", "1", false, false, "Data da Incorporação",
         "Digite a data Inicial para Incorporação da Entidade!", CampoIncorporacao::DataInicial},
        {"01/01/2024", "", "7", "1", false, false, "Data da Incorporação", "Digite a data Final para Incorporação da Entidade!",
         CampoIncorporacao::DataFinal},
        {"01/03/2024", "29/02/2024", "7", "1", false, false, "Data da Incorporação",
         "Data Inicial deve ser menor que a Data Final!", CampoIncorporacao::DataInicial},
        {"31/02/2024", "31/03/2024", "7", "1", false, false, "Data da Incorporação", "'31/02/2024' não é uma data válida!",
         CampoIncorporacao::DataInicial},
        {"01/01/2024", "31/03/2024", " ", "1", false, false, "Entidade Origem", "Entidade Origem deve ser Informada!",
         CampoIncorporacao::EntidadeOrigem},
        {"01/01/2024", "31/03/2024", "7", "", false, false, "Entidade Destino", "Entidade Destino deve ser Informada!",
         CampoIncorporacao::EntidadeDestino},
        {"01/01/2024", "31/03/2024", "7", "1", true, false, "Fichas",
         "Existem Fichas sem Relacionamento, Relacione Todas as Fichas Antes!", CampoIncorporacao::Fichas},
        {"01/01/2024", "31/03/2024", "7", "1", false, true, "Incorporação",
         "A incorporação não pode ser iniciada: estas etapas ainda não existem nesta versão do programa:\nFALTA",
         CampoIncorporacao::Nenhum},
    };
    // A loaded matching row, kept to prove that refusals do not close the matching sets (the final
    // count of 1).
    poeLinha(dm->cdsDesDisIncorpora, {{"FICHA", 1}, {"FICHA_UG", 2}, {"PODER", "01"}, {"ORGAO", "01"}, {"UNIDADE", "01"},
                                      {"VINGRUPO", "01"}, {"VINCODIGO", "110"}, {"EXTRA", "N"}});
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        ui.mensagens.clear();
        inc->ctx.EMPRESA_UG = c.empresaUg;
        inc->ctx.EMPRESA = c.empresa;
        EntradaIncorporacao e = periodo(c.de, c.ate);
        e.fichasSemRelacionamento = c.semRelacao;
        std::vector<PassoIncorporacao> passos = kUmPasso;
        // A step with no routine; the refusal text lists the codes of such steps, here FALTA.
        if (c.passoFalta) passos.push_back({"FALTA", "Falta", nullptr});
        // Every case must refuse before any step runs, so CADFUNDO stays empty across all eight
        // cases.
        const ResultadoIncorporacao r = inc->incorporaEtapas(e, passos);
        EXPECT_EQ(r.fim, FimIncorporacao::Recusada);
        EXPECT_EQ(r.foco, c.foco);
        ASSERT_EQ(ui.mensagens.size(), 1u);
        EXPECT_EQ(ui.mensagens[0].tipo, TipoMensagem::Erro);
        EXPECT_EQ(ui.mensagens[0].titulo, c.titulo);
        EXPECT_EQ(ui.mensagens[0].texto, c.texto);
    }
    // Nothing written, nothing asked, no summary file; the matching stays loaded.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM CADFUNDO"), 0);
    EXPECT_TRUE(ui.perguntas.empty());
    EXPECT_TRUE(ui.geral.empty());
    EXPECT_TRUE(resumos().empty());
    EXPECT_EQ(dm->cdsDesDisIncorpora.linhas(), 1u);
    // Equal dates are a valid period.
    inc->ctx.EMPRESA_UG = "7";
    inc->ctx.EMPRESA = "1";
    // A start and end on the same day is accepted; its single GRAVA run inserts fund 1, so the
    // count goes from 0 to 1.
    EXPECT_EQ(inc->incorporaEtapas(periodo("15/02/2024", "15/02/2024"), kUmPasso).fim, FimIncorporacao::Concluida);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM CADFUNDO"), 1);
    // The run over every step refuses while steps of the table have no routine.
    if (!passosSemRotina(passosIncorporacao()).empty()) {
        ui.mensagens.clear();
        EXPECT_EQ(inc->incorpora(periodo()).fim, FimIncorporacao::Recusada);
        ASSERT_EQ(ui.mensagens.size(), 1u);
        EXPECT_EQ(ui.mensagens[0].titulo, "Incorporação");
    }
}

TEST_F(Execucao, RestosAPagarSoNaoVoltamEmPeriodoDeJaneiroQuandoJaExistem) {
    const std::vector<PassoIncorporacao> nada = {{"NADA", "Nada", passoNada}};
    // The flag is reset before each run, so the value read back is the one this run decided.
    auto decide = [&](const char* de) {
        inc->ctx.INCORPORA_RESTOS = false;
        EXPECT_EQ(inc->incorporaEtapas(periodo(de, "31/12/2024"), nada).fim, FimIncorporacao::Concluida);
        return inc->ctx.INCORPORA_RESTOS;
    };
    // No carried-over commitment in the target entity: taken whatever the month.
    EXPECT_TRUE(decide("01/01/2024"));
    EXPECT_TRUE(decide("01/02/2024"));

    auto& c = dm->Conexao;
    c.executa("INSERT INTO TABPODER (PODER, NOME) VALUES ('01', 'Executivo')");
    c.executa("INSERT INTO TABORGAO (PODER, ORGAO, NOME) VALUES ('01', '01', 'Gabinete')");
    c.executa("INSERT INTO TABUNIDADE (PODER, ORGAO, UNIDADE, NOME) VALUES ('01', '01', '01', 'Gabinete')");
    c.executa("INSERT INTO DESFOR (CODIF, NOME) VALUES (1, 'Fornecedor')");
    const char* ficha = "INSERT INTO DESDIS (FICHA, PODER, ORGAO, UNIDADE, VINGRUPO, VINCODIGO, EXTRA, EMPRESA, BALCO) "
                        "VALUES (?, '01', '01', '01', '01', '110', 'N', ?, ?)";
    // Allocation 10 belongs to entity 1, the destination in ctx.EMPRESA; allocation 11 belongs to
    // entity 5, so its commitments never count.
    c.executa(ficha, {Valor(10), Valor(1), Valor("321101")}); // carried over, target entity
    c.executa(ficha, {Valor(11), Valor(5), Valor("321101")}); // carried over, another entity
    const char* empenho = "INSERT INTO DESPES (PKEMP, NEMPG, TPEM, DATAE, CODIF, VINGRUPO, VINCODIGO, FICHA, VADEM) "
                          "VALUES (?, ?, 'OR', '2024-01-05', 1, '01', '110', ?, ?)";
    // A carried-over commitment of another entity, and one of the target entity with value 0.
    c.executa(empenho, {Valor(1), Valor(1), Valor(11), Valor(50.0)});
    c.executa(empenho, {Valor(2), Valor(2), Valor(10), Valor(0.0)});
    // A commitment of the target entity whose value is 0 does not count as existing, so January
    // still brings them.
    EXPECT_TRUE(decide("01/01/2024"));
    // With one of value: a January start does not bring them again; February does.
    c.executa(empenho, {Valor(3), Valor(3), Valor(10), Valor(0.01)});
    // A value of 0.01 is enough: a January start now skips carried-over commitments.
    EXPECT_FALSE(decide("01/01/2024"));
    // An unpadded date is still read as January.
    EXPECT_FALSE(decide("1/1/2024"));
    EXPECT_TRUE(decide("01/02/2024"));
    EXPECT_TRUE(decide("31/12/2024"));
    // Those an earlier run of this source entity brought (with its
    // provenance) do not count: a run stopped half-way is completed.
    c.executa("UPDATE DESPES SET EMPRESA_UG = 7, PKEMP_UG = 30 + PKEMP WHERE PKEMP = 3");
    EXPECT_TRUE(decide("01/01/2024"));
    // Provenance from source 8 does not match ctx source 7, so the row counts again.
    c.executa("UPDATE DESPES SET EMPRESA_UG = 8 WHERE PKEMP = 3"); // another source's
    EXPECT_FALSE(decide("01/01/2024"));
    c.executa("UPDATE DESPES SET EMPRESA_UG = 7 WHERE PKEMP = 3");
    // Commitment 4 has no provenance and a value above 0, so January skips again even though 3 is
    // excluded.
    c.executa(empenho, {Valor(4), Valor(4), Valor(10), Valor(1.0)}); // and one entered in the consolidated database
    EXPECT_FALSE(decide("01/01/2024"));
}

TEST_F(Execucao, BarraGeralEPerguntaFinal) {
    const std::vector<PassoIncorporacao> quatro = {
        {"A", "a", passoNada}, {"B", "b", passoNada}, {"C", "c", passoNada}, {"D", "d", passoNada}};
    Resumo visto;
    int mostrado = 0;
    // The hook stands in for the summary window: it keeps the last summary and counts how often it
    // was shown.
    inc->mostraResumo = [&](const Resumo& r) {
        visto = r;
        ++mostrado;
    };
    poeLinha(dm->cdsRecDisIncorpora, {{"FICHA", 1}, {"FICHA_UG", 2}, {"CODRE", "1"}, {"VINGRUPO", "01"}, {"VINCODIGO", "110"},
                                      {"EXTRA", "N"}});
    // Only one Yes is queued, and the first run's closing question uses it.
    ui.respostas = {true};
    const ResultadoIncorporacao r = inc->incorporaEtapas(periodo(), quatro);
    EXPECT_EQ(r.fim, FimIncorporacao::Concluida);
    EXPECT_EQ(vezesNada, 4);
    EXPECT_EQ(r.passosConcluidos, (std::vector<std::string>{"A", "B", "C", "D"}));
    // n - 1 parts; the last two steps do not advance it; at rest at the end.
    const std::vector<std::tuple<long, long>> esperado = {{0, 3}, {1, 3}, {2, 3}, {0, 0}};
    EXPECT_EQ(ui.geral, esperado);
    ASSERT_EQ(ui.perguntas.size(), 1u);
    EXPECT_EQ(ui.perguntas[0], "Atenção|Deseja visualizar o Resumo da Incorporação Detalhada por Entidade?");
    EXPECT_EQ(mostrado, 1);
    EXPECT_EQ(ui.estados.back(), "...");
    // The matching sets are closed: a new run needs a new load.
    EXPECT_TRUE(dm->cdsRecDisIncorpora.vazio());
    // Answered No: not shown.
    inc->incorporaEtapas(periodo(), quatro);
    EXPECT_EQ(mostrado, 1);
}

TEST_F(Execucao, EtapaQueFalhaEhDesfeitaEParaAIncorporacao) {
    // The lock date is set to 31/03/2024 so the test can check that passoFalha's release of the
    // lock is undone.
    dm->Conexao.executa("UPDATE CADCLI SET TRAVA = '2024-03-31'");
    const std::vector<PassoIncorporacao> passos = {
        {"GRAVA", "Grava", passoGravaFundo}, {"FALHA", "Etapa que falha", passoFalha}, {"NADA", "Nada", passoNada}};
    Resumo visto;
    inc->mostraResumo = [&](const Resumo& r) { visto = r; };
    ui.respostas = {true};
    const ResultadoIncorporacao r = inc->incorporaEtapas(periodo(), passos);
    EXPECT_EQ(r.fim, FimIncorporacao::Falhou);
    EXPECT_EQ(r.passoFalho, "FALHA");
    EXPECT_EQ(r.passosConcluidos, std::vector<std::string>{"GRAVA"});
    // The step after the failing one never runs.
    EXPECT_EQ(vezesNada, 0);
    // The failed step left nothing, the lock date stays; the step before stays.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM CADFUNDO"), 1);
    EXPECT_EQ(dm->Conexao.valor("SELECT TRAVA FROM CADCLI").comoTexto(), "31/03/2024");
    // The message names the step; the question is still asked.
    ASSERT_FALSE(ui.mensagens.empty());
    const auto& m = ui.mensagens.back();
    EXPECT_EQ(m.titulo, "Erro");
    EXPECT_NE(m.texto.find("\"Etapa que falha\" (FALHA)"), std::string::npos) << m.texto;
    // The database's key name is carried into the error text together with the step's description
    // and code.
    EXPECT_NE(m.texto.find("PK_CADFUNDO"), std::string::npos) << m.texto;
    ASSERT_EQ(ui.perguntas.size(), 1u);
    // The summary: the committed step's row, not the undone one's; the steps done.
    const std::string texto = visto.texto();
    EXPECT_NE(texto.find("RESERVA ORÇAMENTÁRIA"), std::string::npos);
    // The EMPENHO analysis row belonged to the undone step and must be absent from the summary.
    EXPECT_EQ(texto.find("  EMPENHO  "), std::string::npos);
    EXPECT_NE(texto.find("INCORPORAÇÃO INTERROMPIDA"), std::string::npos);
    EXPECT_NE(texto.find(" Etapa com erro: Etapa que falha (FALHA)"), std::string::npos);
    // The count is out of the steps of this run, and the completed steps are listed by their
    // description.
    EXPECT_NE(texto.find(" Etapas concluídas: 1 de 3\n    Grava\n"), std::string::npos) << texto;
    // Kept in a file too.
    ASSERT_EQ(r.arquivoResumo.empty(), false);
    const std::string arquivo = le(r.arquivoResumo);
    // The file records where the run stopped and that it ran a subset of the full step table.
    EXPECT_NE(arquivo.find("Situação: interrompida na etapa FALHA (execução restrita a 3 das 44 etapas)"), std::string::npos)
        << arquivo;
    // The file holds the same text the summary shows, plus a header.
    EXPECT_NE(arquivo.find(texto), std::string::npos);
}

TEST_F(Execucao, EtapaQueNaoGravaNaoContaComoFeita) {
    const std::vector<PassoIncorporacao> passos = {{"SEMCOMMIT", "Sem commit", passoSemCommit}, {"NADA", "Nada", passoNada}};
    // The step's uncommitted insert must be gone, and it must not appear in passosConcluidos.
    const ResultadoIncorporacao r = inc->incorporaEtapas(periodo(), passos);
    EXPECT_EQ(r.fim, FimIncorporacao::Falhou);
    EXPECT_EQ(r.passoFalho, "SEMCOMMIT");
    EXPECT_TRUE(r.passosConcluidos.empty());
    EXPECT_EQ(conta("SELECT COUNT(*) FROM CADFUNDO"), 0);
}

TEST_F(Execucao, ResumoGuardadoEmArquivoPorDataHoraEEntidade) {
    // The entity name, with accents and spaces, is what the file name is built from.
    poeLinha(dm->cdsPrincipalAux.tabela("TABEMPRESA"), {{"EMPRESA", 7}, {"NOME", "Câmara Municipal de São João"}, {"TIPO", 2}});
    const ResultadoIncorporacao r1 = inc->incorporaEtapas(periodo(), kUmPasso);
    // Removes fund 1 so the second run's GRAVA can insert it again without a key conflict.
    dm->Conexao.executa("DELETE FROM CADFUNDO");
    const ResultadoIncorporacao r2 = inc->incorporaEtapas(periodo(), kUmPasso);
    ASSERT_EQ(resumos().size(), 2u);
    // Each run writes its own file, so two runs leave two files.
    EXPECT_NE(r1.arquivoResumo, r2.arquivoResumo);
    const std::string nome = fs::path(r1.arquivoResumo).filename().string();
    // 2024-03-05_14-30-12_entidade-7_Camara_Municipal_de_Sao_Joao.txt
    EXPECT_EQ(nome.size() > 20 && nome[4] == '-' && nome[10] == '_' && nome[13] == '-', true) << nome;
    // Accents are dropped and spaces become underscores in the entity part of the name.
    EXPECT_NE(nome.find("_entidade-7_Camara_Municipal_de_Sao_Joao.txt"), std::string::npos) << nome;
    const std::string t = le(r1.arquivoResumo);
    EXPECT_NE(t.find("Entidade de origem (no arquivo): 7 - Câmara Municipal de São João\n"), std::string::npos) << t;
    EXPECT_NE(t.find("Período: 01/01/2024 a 31/03/2024\n"), std::string::npos);
    EXPECT_NE(t.find("Situação: concluída (execução restrita a 1 das 44 etapas)\n"), std::string::npos) << t;
    EXPECT_NE(t.find(" Total Reservado: 10,50\n"), std::string::npos) << t;
    // Beside the person's settings file when no folder is given.
    EXPECT_EQ(pastaResumosPadrao().substr(pastaResumosPadrao().size() - 14), "Incorporacoes/");
}
