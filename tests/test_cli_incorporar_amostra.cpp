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
#include "support/MovimentosAmostra.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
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
// just before their commit (triggers off), the daily postings (numbered by
// the database on insert), the apportionment (which balances the period's
// deposits again) and the last balance refresh. A point whose step does not
// exist yet is skipped. Tables are compared whole: no column is left out, not
// even the postings' numbers.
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
        {"CONDIA_TCE", "linha-CONDIA_TCE:2"},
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

namespace {

// What a summary row should say, computed from the file.
struct RowEsperada {
    int64_t reg = 0, inc = 0, rej = 0;
    Decimal total{0, 4}, total2{0, 4};
};

// The lines of summary row `titulo`: counts and every total line shown.
struct RowLida {
    int64_t reg = -1, inc = -1, rej = -1;
    std::vector<std::string> totais;
};

RowLida leRow(const std::vector<std::string>& l, const std::string& titulo) {
    RowLida r;
    for (size_t i = 0; i < l.size(); ++i) {
        if (l[i].empty() || l[i][0] != '*' || l[i].find("  " + titulo + "  ") == std::string::npos) continue;
        auto depois = [](const std::string& s) { return std::stoll(s.substr(s.find(':') + 1)); };
        r.reg = depois(l[i + 1]);
        r.inc = depois(l[i + 2]);
        r.rej = depois(l[i + 3]);
        for (size_t k = i + 4; k < l.size() && l[k] != " "; ++k) r.totais.push_back(l[k].substr(l[k].find(": ") + 2));
        break;
    }
    return r;
}

} // namespace

// Every summary row of the first quarter incorporated into the consolidated
// database as the sample makes it (the Council holds nothing there yet),
// against the counts and totals computed from the file by the rules of each
// phase: which rows it reads, which it takes, and which value it adds up.
TEST(CliIncorporar, CadaLinhaDoResumoConfereComOArquivo) {
    IncorporacaoDaAmostra a("cli_incorporar_confere");
    ASSERT_EQ(a.saida.rc, 0) << a.saida.texto;
    const troca::Pacote& p = a.pacote;
    const int64_t origem = 1;
    auto campo = [&](const char* t, size_t i, const char* f) { return p.tabela(t).valor(i, p.tabela(t).campo(f)); };
    auto texto = [&](const char* t, size_t i, const char* f) { return campo(t, i, f).comoTexto(); };
    auto daOrigem = [&](const char* t, size_t i, const char* f = "EMPRESA") { return campo(t, i, f).comoInteiro() == origem; };
    auto noPeriodo = [&](const char* t, size_t i, const char* f) { return doPrimeiroTrimestre(campo(t, i, f)); };
    auto comeca = [](const std::string& s, const char* prefixo) { return s.rfind(prefixo, 0) == 0; };
    auto linhas = [&](const char* t) { return p.tabela(t).linhasArmazenadas(); };
    int ano = 0, mes = 0, dia = 0;

    // The commitments the run takes, by phase: the period's budget ones, every
    // carried-over one (the flag is on: the Council holds none), the extra
    // ones of the period, and the extra ones of earlier years.
    std::set<int64_t> empenhos;
    RowEsperada orcamentario, restos, extra, extraAPagar;
    for (size_t i = 0; i < linhas("DESPES"); ++i) {
        if (!daOrigem("DESPES", i)) continue;
        const std::string balco = texto("DESPES", i, "BALCO");
        const Valor vadem = campo("DESPES", i, "VADEM");
        const int64_t pkemp = campo("DESPES", i, "PKEMP").comoInteiro();
        auto toma = [&](RowEsperada& r) {
            ++r.reg;
            if (empenhos.insert(pkemp).second) {
                ++r.inc;
                incorp::acumula(r.total, vadem);
            } else {
                ++r.rej;
            }
        };
        if (noPeriodo("DESPES", i, "DATAE") && campo("DESPES", i, "FICHA").comoInteiro() < 7000) toma(orcamentario);
        if (comeca(balco, "3211")) toma(restos);
        const bool extraOrc = comeca(texto("DESPES", i, "CODLO"), "99") && !comeca(balco, "32110") && !comeca(balco, "3237");
        if (extraOrc && noPeriodo("DESPES", i, "DATAE")) toma(extra);
        if (extraOrc) {
            campo("DESPES", i, "DATAE").comoData().paraAMD(ano, mes, dia);
            if (ano < 2024) toma(extraAPagar);
            else ++extraAPagar.reg;
        }
    }
    auto doEmpenho = [&](const char* t, size_t i) { return empenhos.count(campo(t, i, "PKEMP").comoInteiro()) > 0; };

    // Rows of a table read by entity and period, each taken with its value.
    auto simples = [&](const char* t, const char* data, const char* valor, const char* entidade = "EMPRESA",
                       const char* valor2 = nullptr, const char* semCampo = nullptr) {
        RowEsperada r;
        for (size_t i = 0; i < linhas(t); ++i) {
            if (!daOrigem(t, i, entidade) || !noPeriodo(t, i, data)) continue;
            if (semCampo && !campo(t, i, semCampo).nulo()) continue;
            ++r.reg;
            ++r.inc;
            incorp::acumula(r.total, campo(t, i, valor));
            if (valor2) incorp::acumula(r.total2, campo(t, i, valor2));
        }
        return r;
    };

    // Advances of the period: each new one brings every document of its
    // commitment, which the row counts and totals.
    RowEsperada adiantamentos;
    {
        std::set<int64_t> comDocumentos;
        for (size_t i = 0; i < linhas("DESPESAD"); ++i) {
            if (!daOrigem("DESPESAD", i) || !noPeriodo("DESPESAD", i, "DTPRESTACAO")) continue;
            ++adiantamentos.reg;
            if (!doEmpenho("DESPESAD", i)) {
                ++adiantamentos.rej;
                continue;
            }
            const int64_t pkemp = campo("DESPESAD", i, "PKEMP").comoInteiro();
            if (!comDocumentos.insert(pkemp).second) continue;
            for (size_t d = 0; d < linhas("DESPESADDOC"); ++d)
                if (daOrigem("DESPESADDOC", d) && campo("DESPESADDOC", d, "PKEMP").comoInteiro() == pkemp) {
                    ++adiantamentos.inc;
                    incorp::acumula(adiantamentos.total, campo("DESPESADDOC", d, "TOTAL"));
                }
        }
    }

    // Liquidations: those of the period, then every one of the entity again
    // (the second phase completes those already there that show no payment).
    RowEsperada liquidacoes, liquidacoesRestos;
    for (size_t i = 0; i < linhas("VIEWLIQ"); ++i) {
        if (!daOrigem("VIEWLIQ", i)) continue;
        const Valor vapag = campo("VIEWLIQ", i, "VAPAG");
        const bool periodo = noPeriodo("VIEWLIQ", i, "DATAE");
        if (periodo) {
            ++liquidacoes.reg;
            if (!doEmpenho("VIEWLIQ", i)) ++liquidacoes.rej;
            else {
                ++liquidacoes.inc;
                incorp::acumula(liquidacoes.total, vapag);
            }
        }
        ++liquidacoesRestos.reg;
        if (!doEmpenho("VIEWLIQ", i) || (periodo && incorp::sinal(vapag) != 0)) ++liquidacoesRestos.rej;
        else {
            ++liquidacoesRestos.inc;
            incorp::acumula(liquidacoesRestos.total, vapag);
        }
    }

    // Sub-commitments: the period's, then every one of the entity (those
    // already there count as incorporated, and also as rejected when they
    // carry a value; new ones only when paid).
    RowEsperada parcelas, parcelasRestos;
    std::set<std::pair<int64_t, int64_t>> parcelasDoPeriodo;
    for (size_t i = 0; i < linhas("DESSUB"); ++i) {
        if (!daOrigem("DESSUB", i)) continue;
        const Valor vapag = campo("DESSUB", i, "VAPAG");
        const bool pago = !campo("DESSUB", i, "DTPAG").nulo();
        const bool periodo = noPeriodo("DESSUB", i, "DATAE");
        if (periodo) {
            ++parcelas.reg;
            if (!doEmpenho("DESSUB", i)) ++parcelas.rej;
            else {
                ++parcelas.inc;
                incorp::acumula(parcelas.total, vapag);
                parcelasDoPeriodo.insert({campo("DESSUB", i, "PKEMP").comoInteiro(), campo("DESSUB", i, "NUMSUB").comoInteiro()});
            }
        }
        ++parcelasRestos.reg;
        if (!doEmpenho("DESSUB", i)) {
            ++parcelasRestos.rej;
        } else if (periodo) {
            ++parcelasRestos.inc;
            if (incorp::sinal(campo("DESSUB", i, "VADEM")) != 0) ++parcelasRestos.rej;
            else if (pago) incorp::acumula(parcelasRestos.total, vapag);
        } else if (pago) {
            ++parcelasRestos.inc;
            incorp::acumula(parcelasRestos.total, vapag);
        }
    }

    // Discounts of every date, taken when their sub-commitment is one of the period's.
    RowEsperada descontos;
    for (size_t i = 0; i < linhas("DESCSUB"); ++i) {
        if (!daOrigem("DESCSUB", i)) continue;
        ++descontos.reg;
        if (!doEmpenho("DESCSUB", i)) ++descontos.rej;
        else if (parcelasDoPeriodo.count({campo("DESCSUB", i, "PKEMP").comoInteiro(), campo("DESCSUB", i, "NUMSUB").comoInteiro()})) {
            ++descontos.inc;
            incorp::acumula(descontos.total, campo("DESCSUB", i, "VALOR"));
        }
    }

    const std::map<std::string, RowEsperada> esperadas = {
        {"RESERVA ORÇAMENTÁRIA", simples("RESERVA", "DATA", "VALOR")},
        {"EMPENHO ORÇAMENTÁRIO", orcamentario},
        {"EMPENHO DE RESTOS À PAGAR", restos},
        {"EMPENHO EXTRA", extra},
        {"EMPENHO EXTRA A PAGAR", extraAPagar},
        // Entries that stem from transfers between entities are the transfers' step's.
        {"RECEITA ORÇAMENTÁRIA E EXTRA", simples("RECEIT", "DTLAN", "VAREC", "EMPRESA", nullptr, "TRANSFENTIDADE")},
        {"PRESTAÇÃO DE CONTAS DE ADIANTAMENTO", adiantamentos},
        {"LIQUIDAÇÃO ORÇAMENTÁRIA/EXTRA ORÇAMENTÁRIA", liquidacoes},
        {"LIQUIDAÇÃO RESTOS À PAGAR", liquidacoesRestos},
        {"PAGAMENTO DE EMPENHO", parcelas},
        {"PAGAMENTO DE EMPENHO DE RESTOS À PAGAR", parcelasRestos},
        {"ORDEM DE PAGAMENTO", simples("ORDPAG", "DATAE", "VALOR")},
        {"CHEQUES", simples("CHEQORD", "DTLAN", "VALOR")},
        {"DESCONTO DA ORDEM DE PAGAMENTO", descontos},
        {"TRANSFERÊNCIA ENTRE CONTAS", simples("TRANSFERENCIA", "DTLAN", "VALOR")},
        {"DIARIO", simples("CONDIA_TCE", "DATAE", "DEBIT", "UG", "CREDI")},
    };
    // Every row the run wrote is one of these.
    size_t vistas = 0;
    for (size_t k = 0; k + 1 < a.resumo.size(); ++k) {
        const std::string& l = a.resumo[k];
        // Rows with counters (the run's other blocks, such as its closing check, have none).
        if (l.empty() || l[0] != '*' || a.resumo[k + 1].rfind(" Registros:", 0) != 0) continue;
        const size_t i = l.find_first_not_of('*'), f = l.find_last_not_of('*');
        const std::string titulo = l.substr(i + 2, f - i - 3);
        ++vistas;
        EXPECT_TRUE(esperadas.count(titulo)) << titulo;
    }
    EXPECT_GE(vistas, 14u) << a.saida.texto;
    for (const auto& [titulo, e] : esperadas) {
        SCOPED_TRACE(titulo);
        const RowLida r = leRow(a.resumo, titulo);
        const bool daEtapa = titulo == "TRANSFERÊNCIA ENTRE CONTAS" ? temEtapa("TRANSFERENCIA")
                             : titulo == "DIARIO"                   ? temEtapa("CONDIA_TCE")
                                                                    : true;
        if (!daEtapa) continue;
        ASSERT_NE(r.reg, -1) << a.saida.texto;
        EXPECT_EQ(r.reg, e.reg);
        EXPECT_EQ(r.inc, e.inc);
        EXPECT_EQ(r.rej, e.rej);
        std::vector<std::string> totais = {incorp::formataValorResumo(e.total)};
        if (e.total2 > Decimal{0, 4}) totais.push_back(incorp::formataValorResumo(e.total2));
        EXPECT_EQ(r.totais, totais);
    }
    // The run's closing check finds the file's amounts in the database.
    EXPECT_NE(a.saida.texto.find(" Nenhuma diferença entre o arquivo e a base consolidada."), std::string::npos) << a.saida.texto;
    // The file holds something for most rows: a check of zeros would prove little.
    EXPECT_GT(orcamentario.inc, 0);
    EXPECT_GT(restos.inc, 0);
    EXPECT_GT(parcelasRestos.inc, 0);
    EXPECT_GT(descontos.inc, 0);
}
