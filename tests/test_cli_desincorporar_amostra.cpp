// quorvel-cli desincorporar on the sample year: usage and refusals, the round
// trip (incorporate the first quarter, take it back, incorporate it again:
// the same tables as after the first incorporation), and the crash test (the
// process killed part-way leaves the database as before it, TU_VIEWLIQ comes
// back on at the next start, and the disincorporation runs again to the end).
#include "data/Conexao.h"
#include "data/Consulta.h"
#include "data/Gatilhos.h"
#include "incorporation/Incorpora.h"
#include "support/AmostraIncorporacao.h"
#include "support/FotoBase.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

using namespace kimb;
using namespace kimb::teste;
namespace fs = std::filesystem;

namespace {

std::string relacoes() {
    const std::string r = pastaTemporaria() + "/cli_desincorporar_relacoes.csv";
    std::ofstream(r) << "classe;ficha_origem;ficha_destino\ndespesa;3;24\ndespesa;6;27\ndespesa;9;30\ndespesa;12;33\n"
                        "despesa;15;9100\n";
    return r;
}

// Every step that exists while the others are being built.
std::string ambiente(const std::string& extra = {}) {
    const std::string etapas = incorp::passosSemRotina(incorp::passosIncorporacao()).empty() ? "" : "QUORVEL_ETAPAS='*' ";
    return "QUORVEL_PASTA_PROGRAMA=" + pastaTemporaria() + "/cli_desincorporar_programa/ " + etapas + extra;
}

Saida incorporar(const std::string& banco) {
    return roda("tools/quorvel-cli",
                "--base " + banco + " incorporar --arquivo " + amostraIncorporacao().xml +
                    " --entidade 1 --de 01/01/2024 --ate 31/03/2024 --relacao " + relacoes(),
                ambiente());
}

Saida desincorporar(const std::string& banco, const std::string& de, const std::string& ate, const std::string& mais,
                    const std::string& extra = {}) {
    return roda("tools/quorvel-cli",
                "--base " + banco + " desincorporar --arquivo " + amostraIncorporacao().xml + " --entidade 1 --de " + de +
                    " --ate " + ate + " " + mais,
                ambiente(extra));
}

struct Base {
    bd::ParametrosConexao p;
    std::unique_ptr<bd::Conexao> c;
    explicit Base(const std::string& banco) {
        p.banco = banco;
        c = std::make_unique<bd::Conexao>(p);
    }
    int64_t n(const std::string& sql, const std::vector<Valor>& v = {}) { return c->valor(sql, v).comoInteiro(); }
};

FotoBase foto(const std::string& banco) { return fotografa(*Base(banco).c); }

bool tuViewliqAtivo(const std::string& banco) { return bd::gatilhoAtivo(*Base(banco).c, "TU_VIEWLIQ"); }

// What the first quarter's disincorporation must leave for the target entity
// `e`: a list of (what, rows still not taken back).
std::vector<std::pair<std::string, int64_t>> restaDoPeriodo(const std::string& banco, int64_t e) {
    Base b(banco);
    // Dated in the period, or before the year (the period starts on 01/01).
    const std::string periodo = " <= '2024-03-31'";
    const Valor ent(e);
    return {
        {"DESPES", b.n("SELECT COUNT(*) FROM DESPES P JOIN DESDIS D ON D.FICHA = P.FICHA WHERE D.EMPRESA = ? AND P.DATAE" +
                           periodo + " AND (P.VADEM <> 0 OR P.VAPAG <> 0 OR P.SATUA <> 0)",
                       {ent})},
        {"DESSUB", b.n("SELECT COUNT(*) FROM DESSUB S JOIN DESPES P ON P.PKEMP = S.PKEMP JOIN DESDIS D ON D.FICHA = P.FICHA "
                       "WHERE D.EMPRESA = ? AND S.DATAE" + periodo + " AND (S.VADEM <> 0 OR S.VAPAG <> 0)",
                       {ent})},
        {"VIEWLIQ", b.n("SELECT COUNT(*) FROM VIEWLIQ L JOIN DESPES P ON P.PKEMP = L.PKEMP JOIN DESDIS D ON D.FICHA = P.FICHA "
                        "WHERE D.EMPRESA = ? AND L.DATAE" + periodo + " AND (L.VADEM <> 0 OR L.VAPAG <> 0)",
                        {ent})},
        {"DESALD", b.n("SELECT COUNT(*) FROM DESALD A JOIN DESDIS D ON D.FICHA = A.FICHA WHERE D.EMPRESA = ? AND A.DTLAN "
                       "BETWEEN '2024-01-01' AND '2024-03-31' AND A.VALOR <> 0",
                       {ent})},
        {"RECEIT", b.n("SELECT COUNT(*) FROM RECEIT R JOIN RECDIS D ON D.FICHA = R.FICHA WHERE D.EMPRESA = ? AND R.DTLAN "
                       "BETWEEN '2024-01-01' AND '2024-03-31' AND R.VAREC <> 0 AND COALESCE(D.BALCO, '') NOT LIKE '3237%'",
                       {ent})},
        {"ORDPAG", b.n("SELECT COUNT(*) FROM ORDPAG WHERE EMPRESA = ? AND DATAE BETWEEN '2024-01-01' AND '2024-03-31' AND "
                       "(VALOR <> 0 OR COMP <> 'N')",
                       {ent})},
        // Links and discounts of zeroed sub-commitments.
        {"SUBORD", b.n("SELECT COUNT(*) FROM SUBORD O JOIN DESSUB S ON S.PKEMP = O.PKEMP AND S.NUMSUB = O.NUMSUB JOIN DESPES P "
                       "ON P.PKEMP = S.PKEMP JOIN DESDIS D ON D.FICHA = P.FICHA WHERE D.EMPRESA = ? AND S.DATAE" + periodo +
                           " AND S.VADEM = 0",
                       {ent})},
        {"DESCSUB", b.n("SELECT COUNT(*) FROM DESCSUB C JOIN DESSUB S ON S.PKEMP = C.PKEMP AND S.NUMSUB = C.NUMSUB JOIN "
                        "DESPES P ON P.PKEMP = S.PKEMP JOIN DESDIS D ON D.FICHA = P.FICHA WHERE D.EMPRESA = ? AND S.DATAE" +
                            periodo + " AND S.VADEM = 0",
                        {ent})},
    };
}

using Restos = std::vector<std::pair<std::string, int64_t>>;

// Columns whose totals the second incorporation of the period does not bring
// back to those of the first, by the incorporation's own rules: balances that
// the triggers recompute when a zeroed row is filled again by an update (the
// first run inserted them as the file has them).
const std::set<std::string> kRecalculadas = {"DESPES.SUBEMPENHADO", "DESPES.SALDOSUB", "VIEWLIQ.SATUA"};

// The balancing credit orders are not deleted by the disincorporation: it
// writes those that cancel the deposits of the revenue it zeroed, and the
// second incorporation those that balance the revenue again. Their rows
// differ; the sums per day and account must not.
std::map<std::string, std::string> depositosPorDiaEConta(const std::string& banco) {
    Base b(banco);
    RecordSet rs;
    bd::abreConsulta(*b.c, rs,
                     "SELECT DTLAN, CONTA, CAST(SUM(CAST(VALOR AS NUMERIC(18,4))) AS NUMERIC(18,2)) FROM ORDCRE "
                     "GROUP BY DTLAN, CONTA HAVING CAST(SUM(CAST(VALOR AS NUMERIC(18,4))) AS NUMERIC(18,2)) <> 0");
    std::map<std::string, std::string> r;
    for (size_t i = 0; i < rs.linhasArmazenadas(); ++i)
        r[rs.valor(i, 0).comoTexto() + " " + rs.valor(i, 1).comoTexto()] = rs.valor(i, 2).comoTexto();
    return r;
}

// The differences of rows and totals between two pictures, a total of no
// value (null) read as 0 (the disincorporation writes 0 where the
// incorporation left null), leaving out kRecalculadas and the number of
// credit orders.
std::string diferencasDeValores(const FotoBase& a, const FotoBase& b, std::set<std::string>* recalculadas) {
    std::string r;
    auto zero = [](const std::string& v) { return v == "null" ? std::string("0.0000") : v; };
    for (const auto& [tabela, fa] : a) {
        const auto it = b.find(tabela);
        if (it == b.end()) {
            r += tabela + ": ausente\n";
            continue;
        }
        if (fa.linhas != it->second.linhas && tabela != "ORDCRE")
            r += tabela + ": " + std::to_string(fa.linhas) + " -> " + std::to_string(it->second.linhas) + "\n";
        for (const auto& [coluna, total] : fa.totais) {
            const auto jt = it->second.totais.find(coluna);
            const std::string outro = jt == it->second.totais.end() ? "ausente" : zero(jt->second);
            if (zero(total) == outro) continue;
            const std::string nome = tabela + "." + coluna;
            if (kRecalculadas.count(nome)) {
                if (recalculadas) recalculadas->insert(nome);
                continue;
            }
            r += nome + ": " + total + " -> " + outro + "\n";
        }
    }
    return r;
}

Restos nada() {
    return {{"DESPES", 0}, {"DESSUB", 0}, {"VIEWLIQ", 0}, {"DESALD", 0},
            {"RECEIT", 0}, {"ORDPAG", 0}, {"SUBORD", 0},  {"DESCSUB", 0}};
}

} // namespace

TEST(CliDesincorporar, UsoERecusas) {
    const std::string banco = copiaPrefeitura("cli_desincorporar_recusas");
    ASSERT_EQ(incorporar(banco).rc, 0);
    const FotoBase antes = foto(banco);
    struct Caso {
        std::string de, ate, mais;
        int rc;
        std::vector<const char*> textos;
        std::string ambiente = {};
    };
    const Caso casos[] = {
        {"01/01/2024", "31/03/2024", "--gravar", 64, {"uso:"}},
        {"01/01/2024", "31/03/2024", "--criar-entidade --sim", 64, {"uso:"}},
        {"01/04/2024", "31/03/2024", "--sim", 2, {"Data Inicial deve ser menor que a Data Final!"}},
        // A period before the incorporated ones: the guard names the way.
        {"01/01/2024", "31/01/2024", "--sim", 2,
         {"A Desincorporação não pode ser efetuada porque existem Incorporações até o Dia: ",
          "SOLUÇÃO: Desincorpore o Período de: \"01/02/2024\" até: "}},
        // Without --sim: what it would take back, nothing written.
        {"01/01/2024", "31/03/2024", "", 2,
         {"Seria desincorporado o período de 01/01/2024 até 31/03/2024 da entidade ", "  ZERA_EMPENHOS_POSITIVOS: ",
          "Desincorporação não efetuada: confirme com --sim."}},
        // A failure undoes everything: exit 1, nothing written.
        {"01/01/2024", "31/03/2024", "--sim", 1, {"Erro: ", "A desincorporação foi desfeita: nada dela foi gravado."},
         "QUORVEL_FALHA_TEXTO='UPDATE ORDPAG SET COMP'"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.de + " " + c.ate + " " + c.mais);
        const Saida s = desincorporar(banco, c.de, c.ate, c.mais, c.ambiente);
        EXPECT_EQ(s.rc, c.rc) << s.texto;
        for (const char* t : c.textos) EXPECT_NE(s.texto.find(t), std::string::npos) << t << "\n" << s.texto;
    }
    EXPECT_EQ(diferencas(antes, foto(banco)), "");

    // A refused row: the rest is taken back, exit 1 with what is left.
    Saida s = desincorporar(banco, "01/01/2024", "31/03/2024", "--sim", "QUORVEL_FALHA_TEXTO='UPDATE RECEIT SET VAREC=0'");
    EXPECT_EQ(s.rc, 1) << s.texto;
    EXPECT_NE(s.texto.find("Ainda constam 1 registros com informações para desincorporar!"), std::string::npos) << s.texto;
    EXPECT_NE(s.texto.find("Ainda por desincorporar (1):\n  RECEIT NLANC="), std::string::npos) << s.texto;
    s = desincorporar(banco, "01/01/2024", "31/03/2024", "--sim");
    EXPECT_EQ(s.rc, 0) << s.texto;
    EXPECT_NE(s.texto.find("Desincorporação efetuada com sucesso!"), std::string::npos) << s.texto;
}

// Incorporate the first quarter, take it back, incorporate it again. The
// second half of the test kills a disincorporation part-way on a copy of the
// incorporated database and resumes it.
TEST(CliDesincorporar, IdaEVoltaEMortaNoMeio) {
    const std::string banco = copiaPrefeitura("cli_desincorporar_ida_volta");
    Saida s = incorporar(banco);
    ASSERT_EQ(s.rc, 0) << s.texto;
    const FotoBase incorporada = foto(banco);
    const auto depositos = depositosPorDiaEConta(banco);
    const std::string copia = pastaTemporaria() + "/cli_desincorporar_morta.fdb";
    fs::copy_file(banco, copia, fs::copy_options::overwrite_existing);
    int64_t e = 0;
    {
        Base b(banco);
        e = b.n("SELECT MIN(D.EMPRESA) FROM DESPES P JOIN DESDIS D ON D.FICHA = P.FICHA WHERE P.EMPRESA_UG = 1");
        ASSERT_EQ(b.n("SELECT COUNT(DISTINCT D.EMPRESA) FROM DESPES P JOIN DESDIS D ON D.FICHA = P.FICHA WHERE P.EMPRESA_UG = 1"), 1);
    }
    ASSERT_NE(restaDoPeriodo(banco, e), nada());

    // Taken back: values of the period at zero, orders reversed, links and
    // discounts of the zeroed sub-commitments gone.
    s = desincorporar(banco, "01/01/2024", "31/03/2024", "--sim");
    ASSERT_EQ(s.rc, 0) << s.texto;
    EXPECT_NE(s.texto.find("Atenção: Desincorporação efetuada com sucesso!"), std::string::npos) << s.texto;
    EXPECT_EQ(restaDoPeriodo(banco, e), nada());
    EXPECT_TRUE(tuViewliqAtivo(banco));
    const FotoBase desincorporada = foto(banco);

    // Incorporated again: the same rows (none duplicated) and the same
    // totals as after the first time, but for what the incorporation itself
    // completes or recomputes on a second run.
    s = incorporar(banco);
    ASSERT_EQ(s.rc, 0) << s.texto;
    std::set<std::string> recalculadas;
    EXPECT_EQ(diferencasDeValores(incorporada, foto(banco), &recalculadas), "");
    EXPECT_EQ(depositosPorDiaEConta(banco), depositos);
    if (!recalculadas.empty()) {
        std::string l;
        for (const auto& c : recalculadas) l += " " + c;
        std::printf("Totais refeitos pela segunda incorporação:%s\n", l.c_str());
    }

    // --- killed part-way ----------------------------------------------------
    s = desincorporar(copia, "01/01/2024", "31/03/2024", "--sim", "QUORVEL_MATA_EM=linha-DESINCORPORA:40");
    ASSERT_EQ(s.sinal, 9) << s.texto;
    EXPECT_EQ(diferencas(incorporada, foto(copia)), "");
    EXPECT_FALSE(tuViewliqAtivo(copia)); // its journal is left for the next start
    // The next start puts it back (and says so); then it runs to the end.
    s = desincorporar(copia, "01/01/2024", "31/03/2024", "");
    EXPECT_EQ(s.rc, 2) << s.texto;
    EXPECT_NE(s.texto.find("TU_VIEWLIQ"), std::string::npos) << s.texto;
    EXPECT_TRUE(tuViewliqAtivo(copia));
    s = desincorporar(copia, "01/01/2024", "31/03/2024", "--sim", "QUORVEL_MATA_EM=commit-DESINCORPORA");
    ASSERT_EQ(s.sinal, 9) << s.texto;
    EXPECT_EQ(diferencas(incorporada, foto(copia)), "");
    s = desincorporar(copia, "01/01/2024", "31/03/2024", "--sim");
    ASSERT_EQ(s.rc, 0) << s.texto;
    EXPECT_EQ(diferencas(desincorporada, foto(copia)), "");
    EXPECT_TRUE(tuViewliqAtivo(copia));
}

// Periods taken back from the latest: February and March, then January, which
// deletes the carried-over commitments it left at zero with what hangs on
// them; the first quarter incorporated again brings them back.
TEST(CliDesincorporar, DoUltimoAoPrimeiroPeriodo) {
    const std::string banco = copiaPrefeitura("cli_desincorporar_janeiro");
    Saida s = incorporar(banco);
    ASSERT_EQ(s.rc, 0) << s.texto;
    const FotoBase incorporada = foto(banco);
    const auto depositos = depositosPorDiaEConta(banco);
    int64_t e = 0, restos = 0;
    const std::string sqlRestos = "SELECT COUNT(*) FROM DESPES P JOIN DESDIS D ON D.FICHA = P.FICHA WHERE D.EMPRESA = ? AND "
                                  "D.BALCO LIKE '3211%'";
    {
        Base b(banco);
        e = b.n("SELECT MIN(D.EMPRESA) FROM DESPES P JOIN DESDIS D ON D.FICHA = P.FICHA WHERE P.EMPRESA_UG = 1");
        restos = b.n(sqlRestos, {Valor(e)});
    }
    ASSERT_GT(restos, 0);
    s = desincorporar(banco, "01/02/2024", "31/03/2024", "--sim");
    ASSERT_EQ(s.rc, 0) << s.texto;
    EXPECT_EQ(Base(banco).n(sqlRestos, {Valor(e)}), restos);
    s = desincorporar(banco, "01/01/2024", "31/01/2024", "--sim");
    ASSERT_EQ(s.rc, 0) << s.texto;
    EXPECT_EQ(restaDoPeriodo(banco, e), nada());
    EXPECT_EQ(Base(banco).n(sqlRestos, {Valor(e)}), 0);

    s = incorporar(banco);
    ASSERT_EQ(s.rc, 0) << s.texto;
    EXPECT_EQ(Base(banco).n(sqlRestos, {Valor(e)}), restos);
    std::set<std::string> recalculadas;
    EXPECT_EQ(diferencasDeValores(incorporada, foto(banco), &recalculadas), "");
    EXPECT_EQ(depositosPorDiaEConta(banco), depositos);
    for (const auto& c : recalculadas) std::printf("Total refeito pela segunda incorporação: %s\n", c.c_str());
}
