// The dry run (--simular) of quorvel-cli incorporar and desincorporar on the
// sample year: it says what a real run would say, and leaves the database as
// it found it: every row of every table, the triggers' states, the
// generators' values and the lock date. Only its summary, marked as a
// simulation, is kept.
#include "data/Comando.h"
#include "data/Conexao.h"
#include "data/Consulta.h"
#include "data/Transacao.h"
#include "incorporation/Incorpora.h"
#include "support/AmostraIncorporacao.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using namespace kimb;
using namespace kimb::teste;
namespace fs = std::filesystem;

namespace {

std::string relacoes() {
    const std::string r = pastaTemporaria() + "/cli_simular_relacoes.csv";
    std::ofstream(r) << "classe;ficha_origem;ficha_destino\ndespesa;3;24\ndespesa;6;27\ndespesa;9;30\ndespesa;12;33\n"
                        "despesa;15;9100\n";
    return r;
}

std::string pastaResumos() { return pastaTemporaria() + "/cli_simular_programa/"; }

std::string ambiente() {
    std::string r = "QUORVEL_PASTA_PROGRAMA=" + pastaResumos();
    if (!incorp::passosSemRotina(incorp::passosIncorporacao()).empty()) r += " QUORVEL_ETAPAS='*'";
    return r;
}

std::string comando(const char* qual, const std::string& banco, const std::string& mais) {
    return "--base " + banco + " " + qual + " --arquivo " + amostraIncorporacao().xml +
           " --entidade 1 --de 01/01/2024 --ate 31/03/2024 " + mais;
}

// Everything the database holds that a run may change: every row of every
// user table (each row as the text of all its columns, sorted per table),
// the triggers and whether they are active, the generators' values.
std::map<std::string, std::string> conteudo(const std::string& banco) {
    bd::ParametrosConexao p;
    p.banco = banco;
    bd::Conexao c(p);
    std::map<std::string, std::string> r;
    bd::Transacao t(c, bd::ModoTransacao::LeituraInstantanea);
    std::vector<std::string> tabelas;
    {
        // The module's own bookkeeping (QUORVEL_*: the run lock, the triggers
        // a run switched off) is not the accounting data.
        bd::Comando q(t, "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                         "AND RDB$VIEW_BLR IS NULL AND RDB$RELATION_NAME NOT STARTING WITH 'QUORVEL_'");
        q.abre();
        while (q.proxima()) tabelas.push_back(q.texto(0));
    }
    for (const std::string& tabela : tabelas) {
        RecordSet rs;
        bd::abreConsulta(t, rs, "SELECT * FROM \"" + tabela + "\"");
        std::vector<std::string> linhas;
        for (size_t i = 0; i < rs.linhasArmazenadas(); ++i) {
            std::string l;
            for (size_t f = 0; f < rs.quantidadeCampos(); ++f) {
                const Valor v = rs.valor(i, static_cast<int>(f));
                l += (v.nulo() ? std::string("<null>") : v.comoTexto()) + "|";
            }
            linhas.push_back(l);
        }
        std::sort(linhas.begin(), linhas.end());
        std::string tudo;
        for (const auto& l : linhas) tudo += l + "\n";
        r["tabela " + tabela] = tudo;
    }
    {
        bd::Comando q(t, "SELECT TRIM(RDB$TRIGGER_NAME), COALESCE(RDB$TRIGGER_INACTIVE, 0) FROM RDB$TRIGGERS "
                         "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
        q.abre();
        while (q.proxima()) r["gatilho " + q.texto(0)] = q.texto(1);
    }
    t.commit();
    RecordSet g;
    bd::abreConsulta(c, g, "SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
    for (size_t i = 0; i < g.linhasArmazenadas(); ++i) {
        const std::string n = g.valor(i, 0).comoTexto();
        r["gerador " + n] = c.valor("SELECT GEN_ID(\"" + n + "\", 0) FROM RDB$DATABASE").comoTexto();
    }
    return r;
}

// The keys whose contents differ, one per line.
std::string diferentes(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
    std::string r;
    for (const auto& [k, v] : a) {
        auto it = b.find(k);
        if (it == b.end() || it->second != v) r += k + "\n";
    }
    for (const auto& [k, v] : b)
        if (!a.count(k)) r += k + "\n";
    return r;
}

// The printed summary: from its first title line to the line "Resumo guardado em".
std::string resumoImpresso(const std::string& saida) {
    const size_t i = saida.find("\n*");
    const size_t f = saida.find("Resumo guardado em: ");
    if (i == std::string::npos || f == std::string::npos || f < i) return {};
    return saida.substr(i + 1, f - i - 1);
}

std::string arquivoGuardado(const std::string& saida) {
    const size_t g = saida.find("Resumo guardado em: ");
    if (g == std::string::npos) return {};
    return saida.substr(g + 20, saida.find('\n', g) - g - 20);
}

std::string le(const std::string& arquivo) {
    std::ifstream f(arquivo, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void fechaEmJaneiro(const std::string& banco) {
    bd::ParametrosConexao p;
    p.banco = banco;
    bd::Conexao c(p);
    c.executa("UPDATE CADCLI SET TRAVA = '2024-01-31'");
}

} // namespace

// A dry run of the first quarter (lock date closed in January: the budget
// changes lift it, the payments and balances switch triggers off, the
// numbering triggers move generators) says, under its first line, what the
// real run then says, and leaves nothing behind; so does the dry run of the
// disincorporation of the same period afterwards.
TEST(CliSimular, IncorporacaoEDesincorporacaoSemDeixarNada) {
    const std::string banco = copiaPrefeitura("cli_simular");
    fechaEmJaneiro(banco);
    const auto antes = conteudo(banco);

    const Saida sim = roda("tools/quorvel-cli", comando("incorporar", banco, "--relacao " + relacoes() + " --simular"), ambiente());
    ASSERT_EQ(sim.rc, 0) << sim.texto;
    EXPECT_EQ(sim.texto.rfind("SIMULAÇÃO — nada foi gravado\n", 0), 0u) << sim.texto;
    EXPECT_EQ(diferentes(antes, conteudo(banco)), "");
    // The kept summary is marked as a simulation, in its name and first line.
    const std::string kept = arquivoGuardado(sim.texto);
    ASSERT_FALSE(kept.empty()) << sim.texto;
    EXPECT_NE(kept.find("_simulacao"), std::string::npos) << kept;
    EXPECT_EQ(le(kept).rfind("SIMULAÇÃO — nada foi gravado\n", 0), 0u);

    // The real run says the same.
    const Saida real = roda("tools/quorvel-cli", comando("incorporar", banco, "--relacao " + relacoes()), ambiente());
    ASSERT_EQ(real.rc, 0) << real.texto;
    const std::string rs = resumoImpresso(sim.texto), rr = resumoImpresso(real.texto);
    ASSERT_NE(rr, "");
    EXPECT_EQ(rs, rr);
    // The printed summary itself begins with the mark.
    EXPECT_NE(sim.texto.find("\nSIMULAÇÃO — nada foi gravado\n \n*"), std::string::npos);
    EXPECT_EQ(arquivoGuardado(real.texto).find("_simulacao"), std::string::npos);

    // The disincorporation's dry run: the rows it would take back, nothing taken.
    const auto incorporada = conteudo(banco);
    ASSERT_NE(diferentes(antes, incorporada), "");
    const Saida dsim = roda("tools/quorvel-cli", comando("desincorporar", banco, "--simular"), ambiente());
    ASSERT_EQ(dsim.rc, 0) << dsim.texto;
    EXPECT_EQ(dsim.texto.rfind("SIMULAÇÃO — nada foi gravado\n", 0), 0u) << dsim.texto;
    EXPECT_NE(dsim.texto.find("Desincorporação efetuada com sucesso!"), std::string::npos) << dsim.texto;
    EXPECT_EQ(diferentes(incorporada, conteudo(banco)), "");
    const Saida dreal = roda("tools/quorvel-cli", comando("desincorporar", banco, "--sim"), ambiente());
    ASSERT_EQ(dreal.rc, 0) << dreal.texto;
    // The same rows per routine as the real one took back.
    auto rotinas = [](const std::string& s) {
        std::string r;
        std::istringstream in(s);
        for (std::string l; std::getline(in, l);)
            if (l.rfind("  ", 0) == 0 && l.find(": ") != std::string::npos && l.find(" linhas em ") == std::string::npos)
                r += l + "\n";
        return r;
    };
    EXPECT_NE(rotinas(dreal.texto), "");
    EXPECT_EQ(rotinas(dsim.texto), rotinas(dreal.texto));
    EXPECT_NE(diferentes(incorporada, conteudo(banco)), "");

    // --simular belongs to incorporar and desincorporar only.
    EXPECT_EQ(roda("tools/quorvel-cli", "--base " + banco + " verificar --simular").rc, 64);
}
