// Whole incorporation runs kept as data: every folder under
// tests/dados/incorporacao/ is one case (see the README there). For each, the
// runner makes the file (the sample entity's months exported through
// quorvel-cli gerar-xml, or a packet kept in the folder), copies the
// consolidated database, runs the preparing runs and then the run compared,
// all through quorvel-cli incorporar, and compares:
//   - the summary the run kept (without its date, database and file lines)
//     with esperado-resumo.txt;
//   - every table the run changed, its rows and the exact total of each
//     amount column, with esperado-totais.txt;
// and then runs the same again, which must insert no row in any table.
// QUORVEL_GOLDEN_GRAVA=1 writes the two expected files from the runs instead
// of comparing (read the differences before committing them).
#include "common/Erro.h"
#include "data/Conexao.h"
#include "incorporation/Incorpora.h"
#include "support/BaseTeste.h"
#include "support/FotoBase.h"
#include "tools/exemplo/Exemplo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

using namespace kimb;
using namespace kimb::teste;
namespace fs = std::filesystem;

namespace {

std::string pastaCasos() { return pastaFontes() + "/tests/dados/incorporacao"; }

bool gravaEsperados() {
    const char* v = std::getenv("QUORVEL_GOLDEN_GRAVA");
    return v && *v && std::string(v) != "0";
}

std::string le(const std::string& arquivo) {
    std::ifstream f(arquivo, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void escreve(const std::string& arquivo, const std::string& texto) {
    std::ofstream f(arquivo, std::ios::binary | std::ios::trunc);
    f << texto;
    if (!f.flush()) throw Erro("não foi possível gravar " + arquivo);
}

std::string aparaTexto(std::string t) {
    const size_t i = t.find_first_not_of(" \t\r\n");
    if (i == std::string::npos) return {};
    return t.substr(i, t.find_last_not_of(" \t\r\n") - i + 1);
}

// One run of quorvel-cli incorporar: the file exported up to month `meses`
// (0: the case's own packet) and the period.
struct Execucao {
    int meses = 0;
    std::string de, ate;
};

struct Caso {
    std::string nome, pasta;
    std::string amostra = "mini";
    std::string origem = "1";
    std::string pacote;               // a packet kept in the folder, instead of an export
    std::vector<Execucao> preparo;    // runs before the one compared
    Execucao execucao;
    std::string relacao;              // relations file (in the folder), or empty
    std::string ajuste;               // SQL applied to the copied consolidated database first (in the folder), or empty
    bool restosNaBase = false;        // the target entity must hold carried-over commitments before the run
    std::string destino;              // the target entity's code (else the one the last preparing run names)
    int saida = 0;                    // exit status of the run compared (1: the closing check lists differences)
};

// "03 01/01/2024 31/01/2024" -> months, from, to.
Execucao execucaoDeTexto(const std::string& t, const std::string& onde) {
    std::istringstream s(t);
    Execucao e;
    std::string m;
    if (!(s >> m >> e.de >> e.ate)) throw Erro(onde + ": use MESES DE ATE (\"03 01/01/2024 31/03/2024\")");
    e.meses = m == "pacote" ? 0 : std::stoi(m);
    return e;
}

// caso.txt: "chave = valor" lines; '#' starts a comment.
Caso leCaso(const fs::path& pasta) {
    Caso c;
    c.nome = pasta.filename().string();
    c.pasta = pasta.string();
    std::ifstream f(pasta / "caso.txt");
    if (!f) throw Erro(c.pasta + ": falta caso.txt");
    std::string linha, meses, de, ate;
    int n = 0;
    while (std::getline(f, linha)) {
        ++n;
        if (const size_t h = linha.find('#'); h != std::string::npos) linha.erase(h);
        if (aparaTexto(linha).empty()) continue;
        const size_t igual = linha.find('=');
        const std::string onde = c.pasta + "/caso.txt, linha " + std::to_string(n);
        if (igual == std::string::npos) throw Erro(onde + ": use chave = valor");
        const std::string k = aparaTexto(linha.substr(0, igual)), v = aparaTexto(linha.substr(igual + 1));
        if (k == "amostra") c.amostra = v;
        else if (k == "origem") c.origem = v;
        else if (k == "pacote") c.pacote = (pasta / v).string();
        else if (k == "meses") meses = v;
        else if (k == "de") de = v;
        else if (k == "ate") ate = v;
        else if (k == "relacao") c.relacao = (pasta / v).string();
        else if (k == "preparo") c.preparo.push_back(execucaoDeTexto(v, onde));
        else if (k == "restos-na-base") c.restosNaBase = v == "sim";
        else if (k == "destino") c.destino = v;
        else if (k == "saida") c.saida = std::stoi(v);
        else if (k == "base") {
            if (v != "amostra") throw Erro(onde + ": a base consolidada é a da amostra (base = amostra)");
        } else if (k == "ajuste") c.ajuste = (pasta / v).string();
        else throw Erro(onde + ": chave desconhecida \"" + k + "\"");
    }
    if (de.empty() || ate.empty() || (meses.empty() && c.pacote.empty()))
        throw Erro(c.pasta + "/caso.txt: faltam meses (ou pacote), de e ate");
    c.execucao = execucaoDeTexto((meses.empty() ? "pacote" : meses) + " " + de + " " + ate, c.pasta);
    return c;
}

std::vector<std::string> nomesDosCasos() {
    std::vector<std::string> r;
    if (fs::is_directory(pastaCasos()))
        for (const auto& d : fs::directory_iterator(pastaCasos()))
            if (d.is_directory() && fs::exists(d.path() / "caso.txt")) r.push_back(d.path().filename().string());
    std::sort(r.begin(), r.end());
    return r;
}

// The sample of a size, made once per test program; its databases are only
// ever copied.
const exemplo::BasesExemplo& amostra(const std::string& tamanho) {
    static std::map<std::string, exemplo::BasesExemplo> feitas;
    auto it = feitas.find(tamanho);
    if (it != feitas.end()) return it->second;
    exemplo::OpcoesExemplo o;
    o.pasta = pastaTemporaria() + "/casos_amostra_" + tamanho + "_" + std::to_string(::getpid());
    fs::remove_all(o.pasta);
    o.tamanho = exemplo::tamanhoDeTexto(tamanho);
    o.ano = 2024;
    o.script = pastaFontes() + "/schema/kimb.sql";
    return feitas[tamanho] = exemplo::geraExemplo(o);
}

// The sample entity's months 1 to `meses` exported through quorvel-cli, from
// a copy of its database (the export closes the period it carries); made once
// per sample and month.
std::string exportacao(const std::string& tamanho, int meses) {
    static std::map<std::pair<std::string, int>, std::string> feitas;
    auto it = feitas.find({tamanho, meses});
    if (it != feitas.end()) return it->second;
    const std::string raiz = pastaTemporaria() + "/casos_exportacao_" + tamanho + "_" + std::to_string(meses) + "_" +
                             std::to_string(::getpid());
    fs::remove_all(raiz);
    fs::create_directories(raiz);
    const std::string base = raiz + "/entidade.fdb";
    fs::copy_file(amostra(tamanho).entidade, base);
    const Saida s = roda("tools/quorvel-cli", "--base " + base + " gerar-xml --ate-mes " + std::to_string(meses) +
                                                  " --pasta " + raiz + "/INCORP_DETALHADA/");
    if (s.rc != 0) throw Erro("gerar-xml falhou: " + s.texto);
    return feitas[{tamanho, meses}] = raiz + "/INCORP_DETALHADA/INCORP_DETALHADA.XML";
}

// While steps of the run are still being built, the tool runs the ones that exist.
std::string etapas() {
    return incorp::passosSemRotina(incorp::passosIncorporacao()).empty() ? "" : "QUORVEL_ETAPAS='*' ";
}

// The kept summary without the lines that name when and where it ran.
std::string resumoComparavel(const std::string& texto) {
    std::string r;
    std::istringstream s(texto);
    std::string l;
    while (std::getline(s, l))
        if (l.rfind("Data: ", 0) != 0 && l.rfind("Base consolidada: ", 0) != 0 && l.rfind("Arquivo: ", 0) != 0) r += l + "\n";
    return r;
}

FotoBase foto(const std::string& banco) {
    bd::ParametrosConexao p;
    p.banco = banco;
    bd::Conexao c(p);
    return fotografa(c);
}

// The tables that differ between the two pictures, as they stand after:
// "TABELA: n linhas" and one "  COLUNA: total" line per amount column.
// Generated keys are integers and so never among the totals: a run that
// numbers differently still compares equal.
std::string totaisAlterados(const FotoBase& antes, const FotoBase& depois) {
    std::string r;
    for (const auto& [t, f] : depois) {
        auto it = antes.find(t);
        if (it != antes.end() && it->second == f) continue;
        r += t + ": " + std::to_string(f.linhas) + " linhas\n";
        for (const auto& [col, total] : f.totais) r += "  " + col + ": " + total + "\n";
    }
    return r;
}

// The target entity a run names in its kept summary.
std::string entidadeDestino(const std::string& resumo) {
    const std::string rotulo = "Entidade de destino (na base consolidada): ";
    std::istringstream s(resumo);
    std::string l;
    while (std::getline(s, l))
        if (l.rfind(rotulo, 0) == 0) return aparaTexto(l.substr(rotulo.size()));
    return {};
}

// The target entity's carried-over commitments with a value, counted as the
// run counts them to decide whether to bring them again.
int64_t restosDaEntidade(const std::string& banco, const std::string& entidade) {
    bd::ParametrosConexao p;
    p.banco = banco;
    bd::Conexao c(p);
    return c.valor("SELECT COUNT(*) FROM DESPES A INNER JOIN DESDIS B ON B.FICHA = A.FICHA "
                   "WHERE B.EMPRESA = ? AND B.BALCO LIKE '3211%' AND A.VADEM <> 0.00",
                   {Valor(Valor(entidade).comoInteiro())})
        .comoInteiro();
}

class CasoIncorporacao : public ::testing::TestWithParam<std::string> {};

} // namespace

TEST_P(CasoIncorporacao, ResumoTotaisESegundaVezNada) {
    const Caso c = leCaso(fs::path(pastaCasos()) / GetParam());
    const std::string banco = pastaTemporaria() + "/caso_" + c.nome + ".fdb";
    fs::copy_file(amostra(c.amostra).prefeitura, banco, fs::copy_options::overwrite_existing);
    if (!c.ajuste.empty()) {
        // Statements ending in ";" at the end of a line, each committed at once.
        bd::ParametrosConexao par;
        par.banco = banco;
        bd::Conexao con(par);
        std::istringstream f(le(c.ajuste));
        std::string linha, sql;
        while (std::getline(f, linha)) {
            if (aparaTexto(linha).rfind("--", 0) == 0) continue;
            sql += linha + "\n";
            if (const std::string a = aparaTexto(linha); !a.empty() && a.back() == ';') {
                sql = aparaTexto(sql);
                sql.pop_back();
                con.executa(sql);
                sql.clear();
            }
        }
        ASSERT_EQ(aparaTexto(sql), "") << c.ajuste << ": falta ';' no fim";
    }
    const std::string resumo = pastaTemporaria() + "/caso_" + c.nome + "_resumo.txt";
    auto incorpora = [&](const Execucao& e) {
        const std::string arquivo = e.meses == 0 ? c.pacote : exportacao(c.amostra, e.meses);
        fs::remove(resumo);
        return roda("tools/quorvel-cli",
                    "--base " + banco + " incorporar --arquivo " + arquivo + " --entidade " + c.origem + " --de " + e.de +
                        " --ate " + e.ate + (c.relacao.empty() ? "" : " --relacao " + c.relacao) + " --resumo " + resumo,
                    "QUORVEL_PASTA_PROGRAMA=" + pastaTemporaria() + "/casos_programa/ " + etapas());
    };
    for (const Execucao& e : c.preparo) {
        const Saida s = incorpora(e);
        ASSERT_EQ(s.rc, 0) << "preparo " << e.de << " a " << e.ate << ":\n" << s.texto;
    }
    if (c.restosNaBase) {
        const std::string destino = c.destino.empty() && !c.preparo.empty() ? entidadeDestino(le(resumo)) : c.destino;
        ASSERT_FALSE(destino.empty()) << "restos-na-base pede destino ou um preparo";
        ASSERT_GT(restosDaEntidade(banco, destino), 0);
    }

    const FotoBase antes = foto(banco);
    const Saida s = incorpora(c.execucao);
    ASSERT_EQ(s.rc, c.saida) << s.texto;
    const FotoBase depois = foto(banco);
    const std::string textoResumo = resumoComparavel(le(resumo));
    const std::string totais = totaisAlterados(antes, depois);
    ASSERT_FALSE(textoResumo.empty()) << s.texto;

    const std::string esperadoResumo = c.pasta + "/esperado-resumo.txt";
    const std::string esperadoTotais = c.pasta + "/esperado-totais.txt";
    if (gravaEsperados()) {
        escreve(esperadoResumo, textoResumo);
        escreve(esperadoTotais, totais);
        std::cout << "Gravados: " << esperadoResumo << ", " << esperadoTotais << '\n';
    } else {
        // The runs' own text is left beside the database for a look at what differs.
        escreve(pastaTemporaria() + "/caso_" + c.nome + "_totais.txt", totais);
        ASSERT_TRUE(fs::exists(esperadoResumo)) << "rode com QUORVEL_GOLDEN_GRAVA=1 para criar " << esperadoResumo;
        EXPECT_EQ(le(esperadoResumo), textoResumo);
        EXPECT_EQ(le(esperadoTotais), totais);
    }

    // The same run again inserts no row in any table.
    const Saida outra = incorpora(c.execucao);
    ASSERT_EQ(outra.rc, c.saida) << outra.texto;
    EXPECT_EQ(diferencasDeLinhas(depois, foto(banco)), "");
}

INSTANTIATE_TEST_SUITE_P(Casos, CasoIncorporacao, ::testing::ValuesIn(nomesDosCasos()),
                         [](const ::testing::TestParamInfo<std::string>& i) {
                             std::string n = i.param;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// A folder without caso.txt, or a case that names an unknown key, is not
// silently skipped.
TEST(CasoIncorporacao, PastaDeCasosCompleta) {
    size_t pastas = 0;
    for (const auto& d : fs::directory_iterator(pastaCasos()))
        if (d.is_directory()) {
            ++pastas;
            SCOPED_TRACE(d.path().string());
            EXPECT_NO_THROW(leCaso(d.path()));
        }
    EXPECT_EQ(pastas, nomesDosCasos().size());
}
