// The Council's budget movements of the sample year's first quarter
// incorporated through quorvel-cli incorporar: every commitment, reservation,
// budget change and revenue entry of the source entity in the period is in
// the consolidated database with its provenance, the totals are the file's,
// and a second run adds no row to any table.
#include "data/Conexao.h"
#include "data/Consulta.h"
#include "exchange/Pacote.h"
#include "incorporation/Etapa.h"
#include "incorporation/Incorpora.h"
#include "incorporation/Valores.h"
#include "support/AmostraIncorporacao.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>

using namespace kimb;
using namespace kimb::incorp;
using namespace kimb::teste;

namespace {

// Relations for the five source allocations the sample leaves without a twin.
std::string relacoes() {
    const std::string r = pastaTemporaria() + "/movimentos_relacoes.csv";
    std::ofstream(r) << "classe;ficha_origem;ficha_destino\ndespesa;3;24\ndespesa;6;27\ndespesa;9;30\ndespesa;12;33\n"
                        "despesa;15;9100\n";
    return r;
}

// While steps of the run are still being built, the tool runs the ones that
// exist when told so.
bool faltamEtapas() {
    for (const auto& p : passosIncorporacao())
        if (!p.rotina) return true;
    return false;
}

Saida incorpora(const std::string& banco) {
    const std::string etapas = faltamEtapas() ? "QUORVEL_ETAPAS='*' " : "";
    return roda("tools/quorvel-cli",
                "--base " + banco + " incorporar --arquivo " + amostraIncorporacao().xml +
                    " --entidade 1 --de 01/01/2024 --ate 31/03/2024 --relacao " + relacoes(),
                "QUORVEL_PASTA_PROGRAMA=" + pastaTemporaria() + "/movimentos_programa/ " + etapas);
}

const int kOrigem = exemplo::kCamara;

bool doPeriodo(const Valor& v) { return noPeriodo(v, Data::deAMD(2024, 1, 1), Data::deAMD(2024, 3, 31)); }

// Source keys and their values: the file's rows the run must take, or the
// database's rows incorporated from the source entity.
using Movimentos = std::map<int64_t, std::string>; // source key -> value to four decimals

Movimentos doArquivo(const RecordSet& rs, const char* chave, const char* campoValor, const std::function<bool(size_t)>& toma) {
    Movimentos m;
    for (size_t i = 0; i < rs.linhasArmazenadas(); ++i)
        if (toma(i)) m[rs.valor(i, rs.campo(chave)).comoInteiro()] = reescala(dinheiro(rs.valor(i, rs.campo(campoValor))), 4).texto();
    return m;
}

Movimentos daBase(bd::Conexao& c, const std::string& sql) {
    RecordSet rs;
    bd::abreConsulta(c, rs, sql, {Valor(kOrigem)});
    Movimentos m;
    for (size_t i = 0; i < rs.linhasArmazenadas(); ++i) m[rs.valor(i, 0).comoInteiro()] = reescala(dinheiro(rs.valor(i, 1)), 4).texto();
    return m;
}

// Rows of every table of the database.
std::map<std::string, int64_t> linhasPorTabela(bd::Conexao& c) {
    RecordSet tabelas;
    bd::abreConsulta(c, tabelas, "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                                 "AND RDB$VIEW_BLR IS NULL");
    std::map<std::string, int64_t> r;
    for (size_t i = 0; i < tabelas.linhasArmazenadas(); ++i) {
        const std::string t = tabelas.valor(i, 0).comoTexto();
        r[t] = c.valor("SELECT COUNT(*) FROM " + bd::identificador(t)).comoInteiro();
    }
    return r;
}

std::string total(const Movimentos& m) {
    Decimal t{0, 4};
    for (const auto& [k, v] : m) acumula(t, Valor(v));
    return t.texto();
}

} // namespace

TEST(IncorporaMovimentos, DoPeriodoComProcedenciaTotaisDoArquivoESegundaVezNada) {
    if (roda("tools/quorvel-cli", "").texto.find(" incorporar ") == std::string::npos)
        GTEST_SKIP() << "quorvel-cli incorporar ainda não existe";
    const std::string banco = copiaPrefeitura("incorpora_movimentos");
    const Saida s = incorpora(banco);
    ASSERT_EQ(s.rc, 0) << s.texto;
    // No row refused: every summary row says so.
    size_t linhasDeResumo = 0;
    for (size_t i = s.texto.find(" Rejeitados:"); i != std::string::npos; i = s.texto.find(" Rejeitados:", i + 1), ++linhasDeResumo)
        EXPECT_EQ(s.texto.substr(i, s.texto.find('\n', i) - i), " Rejeitados:     0");
    EXPECT_EQ(linhasDeResumo, 6u) << s.texto;

    troca::Pacote p;
    troca::carregaPacote(p, amostraIncorporacao().xml);
    bd::ParametrosConexao par;
    par.banco = banco;
    bd::Conexao c(par);

    // The source entity's allocations in the file: its budget changes are
    // those on them (the file holds every entity's).
    std::set<int64_t> fichasDaOrigem;
    const RecordSet& fichas = p.tabela("DESDIS");
    for (size_t i = 0; i < fichas.linhasArmazenadas(); ++i)
        if (fichas.valor(i, fichas.campo("EMPRESA")).comoInteiro() == kOrigem) fichasDaOrigem.insert(fichas.valor(i, fichas.campo("FICHA")).comoInteiro());
    std::set<int64_t> decretosDoPeriodo;
    const RecordSet& decretos = p.tabela("CADDECRETO");
    for (size_t i = 0; i < decretos.linhasArmazenadas(); ++i)
        if (doPeriodo(decretos.valor(i, decretos.campo("DTLAN")))) decretosDoPeriodo.insert(decretos.valor(i, decretos.campo("DECRETO")).comoInteiro());

    const RecordSet& empenhos = p.tabela("DESPES");
    const RecordSet& reservas = p.tabela("RESERVA");
    const RecordSet& receitas = p.tabela("RECEIT");
    const RecordSet& alteracoes = p.tabela("DESALD");
    auto da = [](const RecordSet& rs, size_t i, const char* campo) { return rs.valor(i, rs.campo(campo)); };
    auto daOrigem = [&](const RecordSet& rs, size_t i) { return da(rs, i, "EMPRESA").comoInteiro() == kOrigem; };
    struct Caso {
        const char* tabela;
        Movimentos arquivo, base;
    };
    auto base = [&] {
        return std::vector<Movimentos>{daBase(c, "SELECT PKEMP_UG, VADEM FROM DESPES WHERE EMPRESA_UG = ?"),
                                       daBase(c, "SELECT RESERVA_UG, VALOR FROM RESERVA WHERE EMPRESA_UG = ?"),
                                       daBase(c, "SELECT NLANC_UG, VAREC FROM RECEIT WHERE EMPRESA_UG = ? AND TRANSFENTIDADE IS NULL"),
                                       daBase(c, "SELECT NLANC_UG, VALOR FROM DESALD WHERE EMPRESA_UG = ?")};
    };
    const std::vector<Movimentos> naBase = base();
    const Caso casos[] = {
        // Budget commitments of the period and every carried-over one (the
        // target entity holds none yet); the sample has no extra ones.
        {"DESPES",
         doArquivo(empenhos, "PKEMP", "VADEM",
                   [&](size_t i) {
                       const bool restos = da(empenhos, i, "BALCO").comoTexto().rfind("3211", 0) == 0;
                       return daOrigem(empenhos, i) &&
                              (restos || (doPeriodo(da(empenhos, i, "DATAE")) && da(empenhos, i, "FICHA").comoInteiro() < 7000));
                   }),
         naBase[0]},
        {"RESERVA", doArquivo(reservas, "RESERVA", "VALOR", [&](size_t i) { return daOrigem(reservas, i) && doPeriodo(da(reservas, i, "DATA")); }),
         naBase[1]},
        {"RECEIT",
         doArquivo(receitas, "NLANC", "VAREC",
                   [&](size_t i) { return daOrigem(receitas, i) && doPeriodo(da(receitas, i, "DTLAN")) && da(receitas, i, "TRANSFENTIDADE").nulo(); }),
         naBase[2]},
        {"DESALD",
         doArquivo(alteracoes, "NLANC", "VALOR",
                   [&](size_t i) {
                       return fichasDaOrigem.count(da(alteracoes, i, "FICHA").comoInteiro()) && doPeriodo(da(alteracoes, i, "DTLAN")) &&
                              decretosDoPeriodo.count(da(alteracoes, i, "DECRETO").comoInteiro());
                   }),
         naBase[3]},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.tabela);
        EXPECT_FALSE(k.arquivo.empty());
        EXPECT_EQ(k.base, k.arquivo);
        EXPECT_EQ(total(k.base), total(k.arquivo));
    }
    // Every item of an incorporated commitment, on its consolidated key.
    EXPECT_EQ(c.valor("SELECT COUNT(*) FROM DESPESITEM I JOIN DESPES D ON D.PKEMP = I.PKEMP "
                      "WHERE D.EMPRESA_UG = ? AND I.PKEMP_UG = D.PKEMP_UG",
                      {Valor(kOrigem)})
                  .comoInteiro(),
              c.valor("SELECT COUNT(*) FROM DESPESITEM WHERE PKEMP_UG IS NOT NULL").comoInteiro());

    // Again: no row is added anywhere, no value changed.
    const auto linhas = linhasPorTabela(c);
    c.fecha();
    const Saida s2 = incorpora(banco);
    ASSERT_EQ(s2.rc, 0) << s2.texto;
    c.abre(par);
    EXPECT_EQ(linhasPorTabela(c), linhas);
    EXPECT_EQ(base(), naBase);
}
