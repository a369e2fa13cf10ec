// quorvel-cli incorporar on the sample year: refusals and usage, the summary
// printed and written, a step that fails, and the crash tests: the process
// killed in the middle of a step (SIGKILL at a named point) leaves nothing of
// that step and the lock date as it was, the next run puts the triggers back
// and ends with the same tables as a run never killed; a second run inserts
// no row anywhere.
#include "data/Conexao.h"
#include "data/Consulta.h"
#include "data/Gatilhos.h"
#include "incorporation/Incorpora.h"
#include "support/AmostraIncorporacao.h"
#include "support/FotoBase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace kimb;
using namespace kimb::teste;
namespace fs = std::filesystem;

namespace {

// Relations for the five source allocations the sample leaves without a twin.
std::string relacoes() {
    const std::string r = pastaTemporaria() + "/cli_incorporar_relacoes.csv";
    std::ofstream(r) << "classe;ficha_origem;ficha_destino\ndespesa;3;24\ndespesa;6;27\ndespesa;9;30\ndespesa;12;33\n"
                        "despesa;15;9100\n";
    return r;
}

// Every step that exists while the others are being built (the tool says it
// runs a test run); empty once the table is complete.
std::string etapas() {
    return incorp::passosSemRotina(incorp::passosIncorporacao()).empty() ? "" : "QUORVEL_ETAPAS='*' ";
}

// The kept summaries go under the scratch folder (the tool's settings folder).
std::string ambiente(const std::string& extra = {}) {
    return "QUORVEL_PASTA_PROGRAMA=" + pastaTemporaria() + "/cli_incorporar_programa/ " + etapas() + extra;
}

std::string incorporar(const std::string& banco, const std::string& mais = {}) {
    return "--base " + banco + " incorporar --arquivo " + amostraIncorporacao().xml +
           " --entidade 1 --de 01/01/2024 --ate 31/03/2024 --relacao " + relacoes() + " " + mais;
}

Valor valor(const std::string& banco, const std::string& sql) {
    bd::ParametrosConexao p;
    p.banco = banco;
    bd::Conexao c(p);
    return c.valor(sql);
}

int64_t gatilhosInativos(const std::string& banco) {
    return valor(banco, "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$TRIGGER_INACTIVE = 1")
        .comoInteiro();
}

// A copy of the consolidated database with its audit period closed up to January.
std::string fechadaEmJaneiro(const std::string& nome) {
    const std::string banco = copiaPrefeitura(nome);
    bd::ParametrosConexao p;
    p.banco = banco;
    bd::Conexao c(p);
    c.executa("UPDATE CADCLI SET TRAVA = '2024-01-31'");
    return banco;
}

FotoBase foto(const std::string& banco) {
    bd::ParametrosConexao p;
    p.banco = banco;
    bd::Conexao c(p);
    return fotografa(c);
}

std::string le(const std::string& arquivo) {
    std::ifstream f(arquivo, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Whether a step of the run exists.
bool temEtapa(const char* nome) {
    for (const auto& p : incorp::passosIncorporacao())
        if (std::string(p.nome) == nome) return p.rotina != nullptr;
    return false;
}

} // namespace

TEST(CliIncorporar, UsoERecusas) {
    const std::string banco = copiaPrefeitura("cli_incorporar_recusas");
    const FotoBase antes = foto(banco);
    struct Caso {
        std::string args;
        int rc;
        const char* texto;
    };
    const std::string base = "--base " + banco + " incorporar --arquivo " + amostraIncorporacao().xml + " --entidade 1 ";
    const Caso casos[] = {
        {base + "--de 01/01/2024", 64, "uso:"},
        {base + "--ate 31/03/2024 --de 01/01/2024 --gravar", 64, "uso:"},
        {"--base " + banco + " relacionar --arquivo x --entidade 1 --resumo r.txt", 64, "uso:"},
        // The allocations without a target are listed and the run refused.
        {base + "--de 01/01/2024 --ate 31/03/2024", 2, "Sem ficha de destino: despesa 15"},
        // The run's own checks.
        {base + "--de 01/04/2024 --ate 31/03/2024 --relacao " + relacoes(), 2,
         "Data Inicial deve ser menor que a Data Final!"},
        {base + "--de 31/02/2024 --ate 31/03/2024 --relacao " + relacoes(), 2, "'31/02/2024' não é uma data válida!"},
        {"--base " + banco + " incorporar --arquivo " + amostraIncorporacao().xml +
             " --entidade 2 --de 01/01/2024 --ate 31/03/2024",
         2, "não encontrada na base da Prefeitura"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.args);
        const Saida s = roda("tools/quorvel-cli", c.args, ambiente());
        EXPECT_EQ(s.rc, c.rc) << s.texto;
        EXPECT_NE(s.texto.find(c.texto), std::string::npos) << s.texto;
    }
    // Without the test's step list the run is refused while steps are missing.
    if (!etapas().empty()) {
        const Saida s = roda("tools/quorvel-cli", incorporar(banco));
        EXPECT_EQ(s.rc, 2) << s.texto;
        EXPECT_NE(s.texto.find("estas etapas ainda não existem"), std::string::npos) << s.texto;
    }
    EXPECT_EQ(diferencas(antes, foto(banco)), "");
}

TEST(CliIncorporar, ResumoImpressoEGravadoEmTextoEPdf) {
    const std::string banco = copiaPrefeitura("cli_incorporar_resumo");
    const std::string txt = pastaTemporaria() + "/cli_incorporar_resumo.txt";
    const std::string pdf = pastaTemporaria() + "/cli_incorporar_resumo.pdf";
    fs::remove(txt);
    fs::remove(pdf);
    Saida s = roda("tools/quorvel-cli", incorporar(banco, "--resumo " + txt), ambiente());
    ASSERT_EQ(s.rc, 0) << s.texto;
    EXPECT_NE(s.texto.find("Copiando dados... (Fornecedores)"), std::string::npos);
    EXPECT_NE(s.texto.find("Deseja visualizar o Resumo da Incorporação Detalhada por Entidade? (resposta: Não)"),
              std::string::npos);
    const size_t guardado = s.texto.find("Resumo guardado em: ");
    ASSERT_NE(guardado, std::string::npos) << s.texto;
    const std::string kept = s.texto.substr(guardado + 20, s.texto.find('\n', guardado) - guardado - 20);
    EXPECT_EQ(fs::path(kept).parent_path().filename(), "Incorporacoes");
    const std::string t = le(txt);
    EXPECT_EQ(t, le(kept));
    EXPECT_NE(t.find("Entidade de origem (no arquivo): 1 - CÂMARA MUNICIPAL DE RIBEIRÃO CLARO DO SUL\n"), std::string::npos)
        << t;
    EXPECT_NE(t.find("Situação: concluída"), std::string::npos);

    // The second run changes nothing; its summary as PDF.
    const FotoBase depois = foto(banco);
    s = roda("tools/quorvel-cli", incorporar(banco, "--resumo " + pdf), ambiente());
    ASSERT_EQ(s.rc, 0) << s.texto;
    EXPECT_EQ(diferencasDeLinhas(depois, foto(banco)), "");
    ASSERT_TRUE(fs::exists(pdf));
    std::string texto;
    if (FILE* p = popen(("pdftotext -layout " + pdf + " - 2>/dev/null").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) texto.append(buf, n);
        pclose(p);
    }
    if (texto.empty()) GTEST_SKIP() << "pdftotext ausente";
    EXPECT_NE(texto.find("Exercício: 2024"), std::string::npos) << texto;
    EXPECT_NE(texto.find("ANÁLISE DA INCORPORAÇÃO DETALHADA POR ENTIDADE"), std::string::npos);
}

TEST(CliIncorporar, EtapaQueFalhaEhDesfeitaENomeada) {
    const std::string banco = copiaPrefeitura("cli_incorporar_falha");
    const FotoBase antes = foto(banco);
    // The suppliers' step fails on its own query: the steps before it stay.
    const Saida s = roda("tools/quorvel-cli", incorporar(banco), ambiente("QUORVEL_FALHA_TEXTO='max(codif)'"));
    EXPECT_EQ(s.rc, 1) << s.texto;
    EXPECT_NE(s.texto.find("A etapa \"Fornecedores\" (DESFOR) não pôde ser concluída e foi desfeita"), std::string::npos)
        << s.texto;
    EXPECT_NE(s.texto.find("INCORPORAÇÃO INTERROMPIDA"), std::string::npos);
    EXPECT_NE(s.texto.find(" Etapas concluídas: 13 de "), std::string::npos) << s.texto;
    const FotoBase depois = foto(banco);
    EXPECT_EQ(antes.at("DESFOR"), depois.at("DESFOR"));
    EXPECT_NE(antes.at("DESHIS").linhas, depois.at("DESHIS").linhas);
}

// The steps before `etapa` in run order, for QUORVEL_ETAPAS.
std::string etapasAntesDe(const std::string& etapa) {
    std::string r;
    for (const auto& p : incorp::passosIncorporacao()) {
        if (p.nome == etapa) break;
        r += (r.empty() ? "" : ",") + std::string(p.nome);
    }
    return r;
}

// Names of the user triggers left inactive.
std::vector<std::string> nomesInativos(const std::string& banco) {
    bd::ParametrosConexao p;
    p.banco = banco;
    bd::Conexao c(p);
    RecordSet rs;
    bd::abreConsulta(c, rs, "SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                            "AND RDB$TRIGGER_INACTIVE = 1");
    std::vector<std::string> r;
    for (size_t i = 0; i < rs.linhasArmazenadas(); ++i) r.push_back(rs.valor(i, 0).comoTexto());
    return r;
}

// The crash test: the process killed (SIGKILL) at points spread over the
// run's steps, each in a database of its own: a reference step, the budget
// changes (triggers off, lock date lifted), the commitments, the payments
// just before their commit (triggers off), the credit-order reconciliation,
// the apportionment and the last balance refresh. A point whose step does not
// exist yet is skipped.
// - What the killed run leaves is exactly what the steps before the killed
//   one write (a run limited to them), the lock date as it was.
// - The next run puts back every trigger the killed one left off and names
//   it, and ends with the same tables as a run never killed (rows and the
//   totals of every amount column), every trigger active, the lock date as
//   before. (That a complete run made again inserts nothing is the golden
//   cases' check; equal tables here carry it over.)
TEST(CliIncorporar, MortoNoMeioDeUmaEtapaERetomado) {
    // The same file and period, never killed.
    const std::string inteira = fechadaEmJaneiro("cli_incorporar_inteira");
    const FotoBase inicial = foto(inteira);
    ASSERT_EQ(roda("tools/quorvel-cli", incorporar(inteira), ambiente()).rc, 0);
    const FotoBase esperada = foto(inteira);
    ASSERT_NE(diferencasDeLinhas(inicial, esperada), "");
    ASSERT_EQ(gatilhosInativos(inteira), 0);

    struct Caso {
        const char* etapa;
        const char* ponto;
    };
    const Caso casos[] = {
        {"DESFOR", "linha-DESFOR:2"},
        {"DESALD", "linha-DESALD:2"},
        {"EMPENHO", "linha-EMPENHO:2"},
        {"PAGAMENTO", "commit-PAGAMENTO"},
        {"ORDCRE", "commit-ORDCRE"},
        {"RATEIO_PAGAMENTO", "linha-RATEIO_PAGAMENTO:2"},
        {"ATUALIZA_SALDOS_CONTA", "commit-ATUALIZA_SALDOS_CONTA"},
    };
    for (const Caso& c : casos) {
        if (!temEtapa(c.etapa)) continue;
        SCOPED_TRACE(c.ponto);
        const std::string nome = std::string("cli_incorporar_morta_") + c.etapa;
        // The steps before the killed one, never killed.
        const std::string antes = fechadaEmJaneiro(nome + "_antes");
        const Saida parcial =
            roda("tools/quorvel-cli", incorporar(antes), ambiente() + " QUORVEL_ETAPAS='" + etapasAntesDe(c.etapa) + "'");
        ASSERT_EQ(parcial.rc, 0) << parcial.texto;

        const std::string banco = fechadaEmJaneiro(nome);
        const Saida morta = roda("tools/quorvel-cli", incorporar(banco), ambiente(std::string("QUORVEL_MATA_EM=") + c.ponto));
        ASSERT_EQ(morta.sinal, 9) << morta.texto;
        // Nothing of the killed step, the lock date as it was.
        EXPECT_EQ(diferencas(foto(antes), foto(banco)), "");
        EXPECT_EQ(valor(banco, "SELECT TRAVA FROM CADCLI").comoTexto(), "31/01/2024");
        const std::vector<std::string> desligados = nomesInativos(banco);
        if (std::string(c.etapa) == "DESALD") {
            EXPECT_FALSE(desligados.empty());
        }

        // The next run puts back what the killed one switched off, says so,
        // and completes the rest: the same tables as the run never killed.
        const Saida retomada = roda("tools/quorvel-cli", incorporar(banco), ambiente());
        ASSERT_EQ(retomada.rc, 0) << retomada.texto;
        EXPECT_EQ(diferencas(esperada, foto(banco)), "");
        EXPECT_EQ(gatilhosInativos(banco), 0);
        for (const std::string& g : desligados) EXPECT_NE(retomada.texto.find(g), std::string::npos) << g << "\n" << retomada.texto;
        EXPECT_EQ(valor(banco, "SELECT TRAVA FROM CADCLI").comoTexto(), "31/01/2024");
    }
}
