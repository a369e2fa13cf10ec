// The sample fiscal year: both databases open, the entity database feeds every
// statement of the export with rows its joins keep, passes the consistency
// check by default and fails it with --inconsistente, balances agree with the
// rows, the consolidated database shares classifications with the entity, and
// one seed always gives the same data.
#include "common/Erro.h"
#include "common/Texto.h"
#include "data/Comando.h"
#include "data/Conexao.h"
#include "data/Gatilhos.h"
#include "data/Transacao.h"
#include "tests/support/BaseTeste.h"
#include "tools/exemplo/Exemplo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace kimb;
using namespace kimb::bd;
using namespace kimb::exemplo;

namespace {

// Each test gets its own folder under the temporary folder, named after the process id and the
// given name, so parallel runs of this binary never share one. Anything left there by an earlier
// run is deleted first, because the generator refuses a folder that already holds a sample, as
// RecusaBaseExistenteETamanhoInvalido checks.
std::string pastaNova(const std::string& nome) {
    std::string p = teste::pastaTemporaria() + "/exemplo_" + std::to_string(getpid()) + "_" + nome;
    std::filesystem::remove_all(p);
    return p;
}

// Seed 7 is the default sample's seed, so a call with only a name rebuilds the same data as the
// shared fixture; MesmaSementeMesmosDados relies on that. The schema script is taken from the
// source tree.
BasesExemplo gera(const std::string& nome, uint64_t semente = 7, bool inconsistente = false) {
    OpcoesExemplo o;
    o.pasta = pastaNova(nome);
    o.semente = semente;
    o.inconsistente = inconsistente;
    o.script = teste::pastaFontes() + "/schema/kimb.sql";
    return geraExemplo(o);
}

// Only the database path is set and the role is cleared; every other connection parameter keeps
// its default.
Conexao abre(const std::string& banco) {
    ParametrosConexao p;
    p.banco = banco;
    p.papel.clear();
    return Conexao(p);
}

// Returns the first column of the first row as an integer, so it serves for COUNT(*) and for any
// single-value lookup such as a code or a type; params bind to the "?" marks in order.
int64_t conta(Conexao& c, const std::string& sql, const std::vector<Valor>& params = {}) {
    return c.valor(sql, params).comoInteiro();
}

// The default sample is made once and shared by the read-only tests.
class Exemplo : public ::testing::Test {
protected:
    // The sample is generated once for the whole suite and kept on the heap. Every TEST_F of this
    // fixture only reads it; a test that changed it would change what the later tests see.
    static void SetUpTestSuite() { bases_ = new BasesExemplo(gera("padrao")); }
    // Nulls the pointer after deleting it, so a later suite setup cannot see a dangling value.
    static void TearDownTestSuite() {
        delete bases_;
        bases_ = nullptr;
    }
    static BasesExemplo* bases_;
};
BasesExemplo* Exemplo::bases_ = nullptr;

} // namespace

TEST_F(Exemplo, BasesAbremComEntidadesEConfiguracao) {
    Conexao e = abre(bases_->entidade);
    EXPECT_EQ(conta(e, "SELECT COUNT(*) FROM TABEMPRESA"), 3);
    // One entity has TIPO 1, the type the consolidated database's own client row has (see the
    // check on the consolidated database below); the other two are the exporting ones.
    EXPECT_EQ(conta(e, "SELECT COUNT(*) FROM TABEMPRESA WHERE TIPO = 1"), 1);
    EXPECT_EQ(conta(e, "SELECT COUNT(*) FROM TABEMPRESA WHERE TIPO <> 1"), 2);
    // CADCLI of the entity database must point at a non-TIPO-1 entity, and that entity must be the
    // Council.
    EXPECT_EQ(conta(e, "SELECT C.EMPRESA FROM CADCLI C JOIN TABEMPRESA T ON T.EMPRESA = C.EMPRESA WHERE T.TIPO <> 1"),
              kCamara);
    // MEXER holds the fiscal year as text, not as a number.
    EXPECT_EQ(e.valor("SELECT MEXER FROM CADCLI").comoTexto(), "2024");
    // Names are stored in Windows-1252 and converted to UTF-8 before they are compared with the
    // UTF-8 literal; without the conversion the accented letters would differ.
    EXPECT_EQ(win1252ParaUtf8(e.valor("SELECT NOME FROM TABEMPRESA WHERE EMPRESA = ?", {kAutarquia}).comoTexto()),
              "SERVIÇO AUTÔNOMO DE ÁGUA E ESGOTO DE RIBEIRÃO CLARO DO SUL");
    Conexao p = abre(bases_->prefeitura);
    EXPECT_EQ(conta(p, "SELECT T.TIPO FROM CADCLI C JOIN TABEMPRESA T ON T.EMPRESA = C.EMPRESA"), 1);
    // The Council is registered in the consolidated database under its own name.
    EXPECT_EQ(conta(p, "SELECT COUNT(*) FROM TABEMPRESA A WHERE UPPER(A.NOME) = ? AND A.TIPO = 2",
                    {e.valor("SELECT UPPER(NOME) FROM TABEMPRESA WHERE EMPRESA = 1")}),
              1);
    // Balance triggers are on again after the load.
    EXPECT_TRUE(gatilhoAtivo(e, "TI_DESALD_SALDOFICHA"));
    // The consolidated database's trigger must be active again as well, not just the entity's.
    EXPECT_TRUE(gatilhoAtivo(p, "TI_SUBORD_DESCO"));

    // Kimb.ini is looked for two folders above the entity database file.
    std::ifstream ini(std::filesystem::path(bases_->entidade).parent_path().parent_path() / "Kimb.ini");
    std::stringstream s;
    s << ini.rdbuf();
    EXPECT_NE(s.str().find("[KIMB]"), std::string::npos);
    EXPECT_NE(s.str().find("ano=2024"), std::string::npos);
    // The server key is written empty and the line ends in CRLF; the search would fail with a
    // plain "\n" ending.
    EXPECT_NE(s.str().find("Servidor=\r\n"), std::string::npos);
    EXPECT_NE(s.str().find("TERMINAL_SERVICES=N"), std::string::npos);
    // The database path written in the ini must end in a separator.
    EXPECT_NE(s.str().find("Caminho_Base_Dados=" + std::filesystem::path(bases_->entidade).parent_path().parent_path().string() + "/"),
              std::string::npos);
}

// Every statement the export runs, for the whole year, returns rows.
TEST_F(Exemplo, CadaConsultaDaExportacaoTemLinhas) {
    // Month 12 of 2024 makes every month-bounded statement cover the whole fiscal year; both
    // values are text because they are pasted into the SQL.
    const std::string MES = "12", MEXER = "2024";
    // The period condition is built once with the placeholder alias X. It keeps rows up to month
    // MES of year MEXER, or of any earlier year. For example, DATAE 2023-12-20 passes through the
    // second branch, and 2024-12-31 through the first with MES 12.
    const std::string anoOuAntes = [&](const char* a) {
        return std::string("((EXTRACT(MONTH FROM ") + a + ".DATAE) <= " + MES + " AND EXTRACT(YEAR FROM " + a +
               ".DATAE) = " + MEXER + ") OR (EXTRACT(YEAR FROM " + a + ".DATAE) < " + MEXER + "))";
    }("X");
    // Replaces the X of every "X." with the alias, so periodo("A") filters on A.DATAE.
    auto periodo = [&](const char* a) {
        std::string s = anoOuAntes;
        for (size_t p; (p = s.find("X.")) != std::string::npos;) s.replace(p, 1, a);
        return s;
    };
    // Each pair is a table name, used only in failure messages and the orphan check below, and the
    // statement the export uses for that table at month 12.
    const std::vector<std::pair<std::string, std::string>> consultas = {
        {"TABEMPRESA", "SELECT * FROM TABEMPRESA WHERE TIPO <> 1"},
        {"CADFUNDO", "SELECT * FROM CADFUNDO"},
        {"DESHISMOD", "SELECT MODAL, COALESCE(NOME, 'INCORPORAÇÃO') AS NOME FROM DESHISMOD"},
        {"DESHIS", "SELECT HISTO FROM DESHIS"},
        {"TABFUNCAO", "SELECT * FROM TABFUNCAO"},
        {"TABSUBFUNCAO", "SELECT * FROM TABSUBFUNCAO"},
        {"FONINDUSO", "SELECT * FROM FONINDUSO"},
        {"FONGRUPO", "SELECT * FROM FONGRUPO"},
        {"FONCODIGO", "SELECT * FROM FONCODIGO"},
        {"EVENTOGRUPO", "SELECT * FROM EVENTOGRUPO"},
        {"EVCODIGO", "SELECT * FROM EVCODIGO"},
        {"VINGRUPO", "SELECT * FROM VINGRUPO"},
        {"VINCODIGO", "SELECT * FROM VINCODIGO"},
        {"DESFOR_ATIV", "SELECT * FROM DESFOR_ATIV"},
        {"DESFOR", "SELECT * FROM DESFOR"},
        {"CONTRATOS", "SELECT * FROM CONTRATOS WHERE EXTRACT(MONTH FROM DTASSI) <= " + MES},
        {"CADCONV", "SELECT * FROM CADCONV WHERE EXTRACT(MONTH FROM DATA) <= " + MES},
        {"CONPLA_KIMB", "SELECT * FROM CONPLA_KIMB"},
        {"DESCON", "SELECT * FROM DESCON"},
        {"BANCOS", "SELECT * FROM BANCOS"},
        {"AGENCIA", "SELECT * FROM AGENCIA"},
        {"TABPODER", "SELECT * FROM TABPODER"},
        {"TABORGAO", "SELECT * FROM TABORGAO"},
        {"TABUNIDADE", "SELECT * FROM TABUNIDADE"},
        {"TABPROJATIV", "SELECT * FROM TABPROJATIV"},
        {"TABPROGRAMA", "SELECT * FROM TABPROGRAMA"},
        {"TABCATEGORIA", "SELECT * FROM TABCATEGORIA WHERE VALIDO = 'S'"},
        {"TABGRUPO", "SELECT * FROM TABGRUPO WHERE VALIDO = 'S'"},
        {"TABMODALIDADE", "SELECT * FROM TABMODALIDADE WHERE VALIDO = 'S'"},
        {"TABELEMENTO", "SELECT * FROM TABELEMENTO WHERE VALIDO = 'S'"},
        {"TABCATEC", "SELECT * FROM TABCATEC WHERE VALIDO = 'S'"},
        {"RECTAB", "SELECT * FROM RECTAB WHERE VALIDO = 'S'"},
        {"DESORC", "SELECT * FROM DESORC"},
        {"RECORC", "SELECT * FROM RECORC"},
        {"RECORC_DEDUCOES", "SELECT A.* FROM RECORC_DEDUCOES A INNER JOIN RECORC B ON B.FICHA = A.FICHA"},
        {"DESDIS", "SELECT DISTINCT A.*, B.NOME FROM DESDIS A INNER JOIN TABUNIDADE B ON B.CODLO = A.CODLO"},
        {"RECDIS", "SELECT DISTINCT A.*, B.NOMRE FROM RECDIS A INNER JOIN RECTAB B ON B.CODRE = A.CODRE "
                   "WHERE (TOTOR<>0.00 OR ALTDO<>0.00 OR TOTLA<>0.00)"},
        {"CADDECRETO", "SELECT * FROM CADDECRETO WHERE EXTRACT(MONTH FROM DTLAN) <= " + MES},
        {"DESALD", "SELECT * FROM DESALD WHERE EXTRACT(MONTH FROM DTLAN) <= " + MES},
        {"RECEIT", "SELECT A.*, B.EMPRESA FROM RECEIT A INNER JOIN RECDIS B ON B.FICHA = A.FICHA "
                   "WHERE EXTRACT(MONTH FROM A.DTLAN) <= " + MES},
        {"RECALP", "SELECT A.* FROM RECALP A INNER JOIN RECDIS B ON B.FICHA = A.FICHA WHERE EXTRACT(MONTH FROM A.DTLAN) <= " + MES},
        {"RESERVA", "SELECT A.*, B.EMPRESA FROM RESERVA A INNER JOIN DESDIS B ON B.FICHA = A.FICHA "
                    "WHERE EXTRACT(MONTH FROM DATA) <= " + MES},
        {"DESPES", "SELECT A.*, B.EMPRESA FROM DESPES A INNER JOIN DESDIS B ON B.FICHA = A.FICHA "
                   "INNER JOIN TABUNIDADE C ON C.CODLO = B.CODLO WHERE " + periodo("A")},
        {"DESPESITEM", "SELECT C.* FROM DESPESITEM C INNER JOIN DESPES A ON A.pkemp = C.pkemp "
                       "INNER JOIN DESDIS B ON B.FICHA = A.FICHA WHERE " + periodo("A")},
        {"DESPESAD", "SELECT C.* FROM DESPESAD C INNER JOIN DESPES A ON A.pkemp = C.pkemp INNER JOIN DESDIS B ON B.FICHA = A.FICHA "
                     "WHERE EXTRACT(MONTH FROM C.DTPRESTACAO) <= " + MES},
        {"DESPESADDOC", "SELECT C.* FROM DESPESADDOC C INNER JOIN DESPES A ON A.pkemp = C.pkemp "
                        "INNER JOIN DESDIS B ON B.FICHA = A.FICHA WHERE EXTRACT(MONTH FROM C.DATA) <= " + MES},
        {"DESPESADDOC_TEMP", "SELECT C.* FROM DESPESADDOC_TEMP C INNER JOIN DESPES A ON A.pkemp = C.pkemp "
                             "INNER JOIN DESDIS B ON B.FICHA = A.FICHA WHERE EXTRACT(MONTH FROM C.DATA) <= " + MES},
        {"VIEWLIQ", "SELECT C.* FROM VIEWLIQ C INNER JOIN DESPES A ON A.pkemp = C.pkemp INNER JOIN DESDIS B ON B.FICHA = A.FICHA "
                    "WHERE " + periodo("C")},
        {"VIEWLIQ_ITEM", "SELECT D.* FROM VIEWLIQ_ITEM D INNER JOIN VIEWLIQ A ON A.pkemp = D.pkemp AND A.NUMSUB = D.NUMLIQ "
                         "INNER JOIN DESPES B ON B.pkemp = D.pkemp INNER JOIN DESDIS C ON C.FICHA = B.FICHA WHERE " + periodo("A")},
        {"DESSUB", "SELECT C.* FROM DESSUB C INNER JOIN DESPES A ON A.pkemp = C.pkemp INNER JOIN DESDIS B ON B.FICHA = A.FICHA "
                   "WHERE " + periodo("C")},
        {"ORDPAG", "SELECT * FROM ORDPAG WHERE EXTRACT(MONTH FROM DATAE) <= " + MES},
        {"SUBORD", "SELECT A.* FROM SUBORD A INNER JOIN ORDPAG B ON B.ORDPG = A.ORDPG WHERE EXTRACT(MONTH FROM B.DTPAG) <= " + MES},
        {"DESCSUB", "SELECT A.FICHA FROM DESCSUB A INNER JOIN DESSUB D ON D.PKEMP = A.PKEMP AND D.NUMSUB = A.NUMSUB "
                    "INNER JOIN VIEWLIQ E ON E.PKEMP = D.PKEMP AND E.NUMSUB = D.NUMLIQ INNER JOIN DESPES B ON B.pkemp = A.pkemp "
                    "INNER JOIN RECDIS C ON C.FICHA = A.FICHA INNER JOIN RECTAB F ON F.CODRE = C.CODRE WHERE " + periodo("D")},
        {"CHEQORD", "SELECT A.* FROM CHEQORD A INNER JOIN DESCON B ON B.CONTA = A.CONTA INNER JOIN ORDPAG C ON C.ORDPG = A.ORDPG "
                    "WHERE EXTRACT(MONTH FROM A.DTLAN) <= " + MES},
        {"TRANSFERENCIA", "SELECT A.* FROM TRANSFERENCIA A INNER JOIN descon O ON O.conta = A.contaorigem "
                          "INNER JOIN descon D ON D.conta = A.contadestino WHERE O.empresa = D.empresa "
                          "AND EXTRACT(MONTH FROM A.DTLAN) <= " + MES},
        {"TRANSFENTIDADE", "SELECT A.* FROM TRANSFENTIDADE A WHERE EXTRACT(MONTH FROM A.DTLAN) <= " + MES},
        {"ORDCRE", "SELECT A.* FROM ORDCRE A INNER JOIN DESCON B ON B.CONTA = A.CONTA WHERE EXTRACT(MONTH FROM A.DTLAN) <= " + MES},
        {"ORDCAIBANCO", "SELECT A.* FROM ORDCAIBANCO A INNER JOIN DESCON B ON B.CONTA = A.CONTA "
                        "WHERE EXTRACT(MONTH FROM A.DTCONCILIA) <= " + MES},
        {"CONDIA_TCE", "SELECT A.* FROM CONDIA_TCE A WHERE EXTRACT(MONTH FROM A.DATAE) <= " + MES},
    };
    Conexao e = abre(bases_->entidade);
    for (const auto& [tabela, sql] : consultas) {
        // Wrapping the statement as a derived table counts its rows without fetching them.
        int64_t n = conta(e, "SELECT COUNT(*) FROM (" + sql + ")");
        EXPECT_GT(n, 0) << tabela;
        // The joins keep every row of the movement tables.
        if (tabela == "DESPES" || tabela == "DESCSUB" || tabela == "TRANSFERENCIA" || tabela == "DESDIS" ||
            tabela == "RECEIT" || tabela == "CHEQORD" || tabela == "VIEWLIQ_ITEM" || tabela == "DESSUB") {
            EXPECT_EQ(n, conta(e, "SELECT COUNT(*) FROM " + tabela)) << tabela;
        }
    }
    // Both exporting entities have movements, and carried-over ones too.
    for (int emp : {kCamara, kAutarquia}) {
        // Allocations whose BALCO starts with 3211 hold the commitments dated 2023, the ones
        // carried over into 2024. This matches the "datas" rule of SaldosEValoresFecham.
        EXPECT_GT(conta(e, "SELECT COUNT(*) FROM DESPES A JOIN DESDIS B ON B.FICHA = A.FICHA WHERE B.EMPRESA = ? "
                           "AND B.BALCO LIKE '3211%' AND EXTRACT(YEAR FROM A.DATAE) = 2023", {emp}), 0) << emp;
        // At least one 2024 commitment per entity has an annulled amount, so ANULA is exercised by
        // the export.
        EXPECT_GT(conta(e, "SELECT COUNT(*) FROM DESPES A JOIN DESDIS B ON B.FICHA = A.FICHA WHERE B.EMPRESA = ? "
                           "AND EXTRACT(YEAR FROM A.DATAE) = 2024 AND A.ANULA > 0", {emp}), 0) << emp;
        // Non-extra revenue allocations with all three totals nonzero pass the RECDIS statement's
        // filter above.
        EXPECT_GT(conta(e, "SELECT COUNT(*) FROM RECDIS WHERE EMPRESA = ? AND EXTRA = 'N' AND TOTOR <> 0 AND ALTDO <> 0 "
                           "AND TOTLA <> 0", {emp}), 0) << emp;
    }
    // Suppliers with the characters that SQL text mishandles.
    EXPECT_GT(conta(e, "SELECT COUNT(*) FROM DESFOR WHERE NOME CONTAINING ?", {utf8ParaWin1252("D'ÁVILA")}), 0);
    EXPECT_GT(conta(e, "SELECT COUNT(*) FROM DESFOR WHERE NOME CONTAINING '\"'"), 0);
    EXPECT_GT(conta(e, "SELECT COUNT(*) FROM DESFOR WHERE NOME CONTAINING '&'"), 0);
    // The tax numbers repeated here cannot be among the suppliers kDuplicados counts, since that
    // count is zero in the default sample. They are on rows its BLOQ_OPCAO and non-null INSMF
    // filter leaves out.
    EXPECT_GT(conta(e, "SELECT COUNT(*) FROM (SELECT INSMF FROM DESFOR GROUP BY INSMF HAVING COUNT(*) > 1)"), 0);
}

// Balances the triggers would keep, and money that adds up.
TEST_F(Exemplo, SaldosEValoresFecham) {
    Conexao e = abre(bases_->entidade);
    // Each statement counts rows breaking one rule, so every one must return 0; the 0.001 margin
    // absorbs decimal rounding. For SATUA: with DOTAC 1000, ALTDO 200 and EMAED 300, SATUA must be
    // 900, and with TOTRESERVA 100, SALDO_RESERVA must be 800.
    const std::vector<std::pair<const char*, const char*>> zeros = {
        {"DESALD x DESDIS.ALTDO",
         "SELECT COUNT(*) FROM DESDIS D WHERE ABS(COALESCE(D.ALTDO, 0) - "
         "(SELECT COALESCE(SUM(VALOR), 0) FROM DESALD A WHERE A.FICHA = D.FICHA)) > 0.001"},
        {"SATUA", "SELECT COUNT(*) FROM DESDIS WHERE ABS(SATUA - (DOTAC + ALTDO - EMAED)) > 0.001 "
                  "OR ABS(SALDO_RESERVA - (SATUA - TOTRESERVA)) > 0.001 OR SATUA < 0"},
        {"EMAED", "SELECT COUNT(*) FROM DESDIS D WHERE ABS(D.EMAED - (SELECT COALESCE(SUM(VADEM - ANULA), 0) FROM DESPES P "
                  "WHERE P.FICHA = D.FICHA)) > 0.001"},
        {"liquidado <= empenhado", "SELECT COUNT(*) FROM DESPES P WHERE (SELECT COALESCE(SUM(VADEM), 0) FROM VIEWLIQ L "
                                   "WHERE L.PKEMP = P.PKEMP) > P.VADEM - P.ANULA + 0.001"},
        {"SUBEMPENHADO", "SELECT COUNT(*) FROM DESPES P WHERE ABS(P.SUBEMPENHADO - (SELECT COALESCE(SUM(VADEM), 0) FROM VIEWLIQ L "
                         "WHERE L.PKEMP = P.PKEMP)) > 0.001 OR ABS(P.SALDOSUB - (P.VADEM - P.SUBEMPENHADO)) > 0.001"},
        {"pago <= liquidado", "SELECT COUNT(*) FROM VIEWLIQ L WHERE (SELECT COALESCE(SUM(O.VALOR), 0) FROM SUBORD S "
                              "JOIN ORDPAG O ON O.ORDPG = S.ORDPG WHERE S.PKEMP = L.PKEMP AND S.NUMSUB = L.NUMSUB) > L.VADEM + 0.001"},
        {"DESSUB.DESCO", "SELECT COUNT(*) FROM DESSUB S WHERE ABS(S.DESCO - (SELECT COALESCE(SUM(VALOR), 0) FROM DESCSUB D "
                         "WHERE D.PKEMP = S.PKEMP AND D.NUMSUB = S.NUMSUB)) > 0.001"},
        {"ORDPAG.DESCO", "SELECT COUNT(*) FROM ORDPAG O WHERE ABS(O.DESCO - (SELECT COALESCE(SUM(S.DESCO), 0) FROM SUBORD B "
                         "JOIN DESSUB S ON S.PKEMP = B.PKEMP AND S.NUMSUB = B.NUMSUB WHERE B.ORDPG = O.ORDPG)) > 0.001"},
        {"CHEQORD", "SELECT COUNT(*) FROM ORDPAG O WHERE ABS(O.VALOR - O.DESCO - (SELECT SUM(VALOR) FROM CHEQORD C "
                    "WHERE C.ORDPG = O.ORDPG)) > 0.001"},
        {"itens", "SELECT COUNT(*) FROM DESPES P WHERE ABS(P.VADEM - (SELECT SUM(VLTOTAL) FROM DESPESITEM I "
                  "WHERE I.PKEMP = P.PKEMP)) > 0.001"},
        {"TOTLA", "SELECT COUNT(*) FROM RECDIS R WHERE ABS(R.TOTLA - (SELECT COALESCE(SUM(VAREC), 0) FROM RECEIT E "
                  "WHERE E.FICHA = R.FICHA)) > 0.001"},
        {"centavos", "SELECT COUNT(*) FROM DESPES WHERE ABS(VADEM * 100 - ROUND(VADEM * 100)) > 0.0001"},
        {"datas", "SELECT COUNT(*) FROM DESPES A JOIN DESDIS B ON B.FICHA = A.FICHA WHERE "
                  "(B.BALCO LIKE '3211%' AND EXTRACT(YEAR FROM A.DATAE) <> 2023) OR "
                  "(B.BALCO NOT LIKE '3211%' AND EXTRACT(YEAR FROM A.DATAE) <> 2024)"},
    };
    // The same rules are checked on both databases; the name only chooses the path and labels a
    // failure.
    for (const char* banco : {"entidade", "prefeitura"}) {
        Conexao c = abre(std::string(banco) == std::string("entidade") ? bases_->entidade : bases_->prefeitura);
        for (const auto& [nome, sql] : zeros) EXPECT_EQ(conta(c, sql), 0) << banco << ": " << nome;
    }
    // The generators continue after the keys written.
    EXPECT_EQ(valorGerador(e, "GEN_DESPES"), conta(e, "SELECT MAX(PKEMP) FROM DESPES"));
    // SEQUENCIA's maximum is cast to BIGINT so conta can read it as an integer.
    EXPECT_EQ(valorGerador(e, "GEN_CONDIA_TCE"), conta(e, "SELECT CAST(MAX(SEQUENCIA) AS BIGINT) FROM CONDIA_TCE"));
}

// What the pre-export check looks at: routine postings in every month and no
// duplicated tax number among the suppliers it considers.
namespace {
// Counts the pairs of exporting entity and month that have no CONDIA_TCE row with IE 4. With two
// non-TIPO-1 entities there are 24 pairs: the default sample gives 0 and the inconsistent one
// gives 3.
int mesesSemRotina(Conexao& c) {
    int faltas = 0;
    Transacao t(c);
    // The entity codes are read to the end first, so the second statement of the same transaction
    // runs only after this cursor has been drained.
    Comando ents(t, "SELECT B.EMPRESA FROM TABEMPRESA B WHERE TIPO <> 1 ORDER BY B.EMPRESA");
    std::vector<int64_t> codigos;
    ents.abre();
    while (ents.proxima()) codigos.push_back(ents.inteiro(0));
    Comando q(t, "SELECT COUNT(*) FROM CONDIA_TCE A WHERE A.IE = 4 AND UG = ? AND EXTRACT(MONTH FROM A.DATAE) = ?");
    for (int64_t e : codigos)
        for (int m = 1; m <= 12; ++m) {
            // The entity code is bound as its decimal text and the month as an integer.
            q.abre({std::to_string(e), m});
            q.proxima();
            if (q.inteiro(0) == 0) ++faltas;
            // The cursor is closed so the same statement can be reopened with the next pair of
            // parameters.
            q.fechaCursor();
        }
    return faltas;
}
// Counts tax numbers shared by more than one supplier whose BLOQ_OPCAO is 'S' or null; suppliers
// without a tax number are ignored.
const char* kDuplicados = "SELECT COUNT(*) FROM (SELECT INSMF, COUNT(*) AS N FROM DESFOR WHERE (BLOQ_OPCAO = 'S' OR BLOQ_OPCAO IS NULL) "
                          "AND INSMF IS NOT NULL GROUP BY INSMF HAVING COUNT(*) > 1)";
} // namespace

TEST_F(Exemplo, PassaNaVerificacaoDeConsistencia) {
    Conexao e = abre(bases_->entidade);
    EXPECT_EQ(mesesSemRotina(e), 0);
    EXPECT_EQ(conta(e, kDuplicados), 0);
    for (int emp : {kCamara, kAutarquia})
        EXPECT_EQ(conta(e, "SELECT COUNT(DISTINCT EXTRACT(MONTH FROM DATAE)) FROM CONDIA_TCE WHERE IE = 4 AND UG = ?", {emp}), 12);
}

TEST(ExemploInconsistente, FaltamMesesEHaCpfCnpjDuplicado) {
    // Same seed as the default sample, so the only difference is the inconsistency option.
    BasesExemplo b = gera("inconsistente", 7, true);
    Conexao e = abre(b.entidade);
    EXPECT_EQ(mesesSemRotina(e), 3); // month 7 of the Council, 3 and 11 of the autarchy
    // Confirms which autarchy months were left without routine postings.
    EXPECT_EQ(conta(e, "SELECT COUNT(*) FROM CONDIA_TCE WHERE IE = 4 AND UG = ? AND EXTRACT(MONTH FROM DATAE) IN (3, 11)",
                    {kAutarquia}),
              0);
    EXPECT_EQ(conta(e, kDuplicados), 3);
    // Some duplicates are referred to by a commitment, some by nothing.
    const char* porDuplicado = "SELECT COUNT(*) FROM DESFOR F WHERE (F.BLOQ_OPCAO = 'S' OR F.BLOQ_OPCAO IS NULL) AND F.INSMF IN "
                               "(SELECT INSMF FROM DESFOR WHERE BLOQ_OPCAO = 'S' OR BLOQ_OPCAO IS NULL GROUP BY INSMF "
                               "HAVING COUNT(*) > 1) AND %s EXISTS (SELECT 1 FROM DESPES P WHERE P.CODIF = F.CODIF)";
    // 600 chars is more than the formatted statement takes with either filler.
    char sql[600];
    std::snprintf(sql, sizeof sql, porDuplicado, "");
    EXPECT_GT(conta(e, sql), 0);
    std::snprintf(sql, sizeof sql, porDuplicado, "NOT");
    EXPECT_GT(conta(e, sql), 0);
    // The consolidated database is not touched by the option.
    Conexao p = abre(b.prefeitura);
    // Duplicated tax numbers are made only in the entity database.
    EXPECT_EQ(conta(p, kDuplicados), 0);
}

TEST_F(Exemplo, PrefeituraCompartilhaClassificacoes) {
    Conexao e = abre(bases_->entidade);
    Conexao p = abre(bases_->prefeitura);
    // Council allocations registered in the consolidated database: most with
    // the entity's classification and budget, some without a twin.
    std::map<std::string, int> chaves;
    {
        Transacao t(e);
        // The key joins all classification columns, then '|' and the budget cast to two decimals,
        // so the same amount gives the same text in both databases.
        Comando q(t, "SELECT PODER || ORGAO || UNIDADE || FUNCAO || SUBFUNCAO || PROGRAMA || PROJATIV || ACAO || CATEGORIA || "
                     "GRUPO || MODALIDADE || ELEMENTO || DESDOBRO || VINGRUPO || VINCODIGO || FONGRUPO || FONCODIGO || '|' || "
                     "CAST(DOTAC AS NUMERIC(18,2)) FROM DESDIS WHERE EMPRESA = ? AND EXTRA <> 'S'");
        q.abre({kCamara});
        while (q.proxima()) chaves[q.texto(0)]++;
    }
    int iguais = 0, diferentes = 0;
    {
        Transacao t(p);
        Comando q(t, "SELECT PODER || ORGAO || UNIDADE || FUNCAO || SUBFUNCAO || PROGRAMA || PROJATIV || ACAO || CATEGORIA || "
                     "GRUPO || MODALIDADE || ELEMENTO || DESDOBRO || VINGRUPO || VINCODIGO || FONGRUPO || FONCODIGO || '|' || "
                     "CAST(DOTAC AS NUMERIC(18,2)) FROM DESDIS WHERE EMPRESA = ? AND EXTRA <> 'S'");
        // In the consolidated database the Council has its own code, kCamaraNaPrefeitura, not
        // kCamara.
        q.abre({kCamaraNaPrefeitura});
        while (q.proxima()) (chaves.count(q.texto(0)) ? iguais : diferentes)++;
    }
    EXPECT_GT(iguais, 0);
    EXPECT_GT(diferentes, 0);
    // Revenue allocations of the Council with the same code and forecast.
    EXPECT_GT(conta(p, "SELECT COUNT(*) FROM RECDIS WHERE EMPRESA = ? AND EXTRA = 'N' AND CODRE = '1321.00.11.00'",
                    {kCamaraNaPrefeitura}),
              0);
    // The city hall's own allocations, suppliers and accounts, some suppliers shared by tax number.
    EXPECT_GT(conta(p, "SELECT COUNT(*) FROM DESDIS WHERE EMPRESA = ?", {kPrefeitura}), 0);
    EXPECT_GT(conta(p, "SELECT COUNT(*) FROM DESCON WHERE EMPRESA = ?", {kPrefeitura}), 0);
    EXPECT_GT(conta(p, "SELECT COUNT(*) FROM CONDIA_TCE WHERE UG = ?", {kPrefeitura}), 0);
    std::map<std::string, int> insmf;
    // DISTINCT per database makes each tax number count at most once per database. A count of 2
    // means it is shared by both databases; a count of 1 means it belongs to one.
    for (Conexao* c : {&e, &p}) {
        Transacao t(*c);
        Comando q(t, "SELECT DISTINCT INSMF FROM DESFOR");
        q.abre();
        while (q.proxima()) insmf[q.texto(0)]++;
    }
    int comuns = 0, proprios = 0;
    for (auto& [k, n] : insmf) (n == 2 ? comuns : proprios)++;
    EXPECT_GT(comuns, 0);
    EXPECT_GT(proprios, 0);
}

namespace {
// Builds a fingerprint of a database for comparing runs: row counts of nine tables, two weighted
// sums and a hash of all supplier codes, names and tax numbers in CODIF order.
std::string resumo(const std::string& banco) {
    Conexao c = abre(banco);
    std::string r;
    for (const char* t : {"DESFOR", "DESDIS", "RECDIS", "DESPES", "VIEWLIQ", "DESSUB", "ORDPAG", "RECEIT", "CONDIA_TCE"})
        r += std::string(t) + "=" + std::to_string(conta(c, std::string("SELECT COUNT(*) FROM ") + t)) + ";";
    // Amounts and codes are weighted by the row keys, so values moved between rows change the sum
    // even when the plain totals would not.
    r += "despes=" + c.valor("SELECT CAST(SUM(VADEM * PKEMP + FICHA * CODIF) AS NUMERIC(18,2)) FROM DESPES").comoTexto() + ";";
    r += "condia=" + c.valor("SELECT CAST(SUM(DEBIT * IE + SEQUENCIA) AS NUMERIC(18,2)) FROM CONDIA_TCE").comoTexto() + ";";
    Transacao t(c);
    Comando q(t, "SELECT CODIF, NOME, INSMF FROM DESFOR ORDER BY CODIF");
    q.abre();
    // FNV-1a over 64 bits with its standard offset basis; the loop XORs each byte and then
    // multiplies by the FNV prime.
    uint64_t h = 1469598103934665603ull;
    while (q.proxima())
        for (char ch : std::to_string(q.inteiro(0)) + q.texto(1) + q.texto(2)) h = (h ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
    return r + "fornecedores=" + std::to_string(h);
}
} // namespace

TEST_F(Exemplo, MesmaSementeMesmosDados) {
    BasesExemplo outra = gera("mesma_semente", 7);
    // A second run with seed 7 must match the shared sample in both databases.
    EXPECT_EQ(resumo(bases_->entidade), resumo(outra.entidade));
    EXPECT_EQ(resumo(bases_->prefeitura), resumo(outra.prefeitura));
    BasesExemplo diferente = gera("outra_semente", 8);
    // Seed 8 must change the entity data.
    EXPECT_NE(resumo(bases_->entidade), resumo(diferente.entidade));
}

TEST(ExemploErros, RecusaBaseExistenteETamanhoInvalido) {
    BasesExemplo b = gera("existente");
    OpcoesExemplo o;
    // This folder is an ancestor of the entity database just generated, so it already holds a
    // sample and the generator must refuse it.
    o.pasta = std::filesystem::path(b.entidade).parent_path().parent_path().parent_path().string();
    o.script = teste::pastaFontes() + "/schema/kimb.sql";
    EXPECT_THROW(geraExemplo(o), kimb::Erro);
    // An unknown size name is rejected, while "grande" maps to Tamanho::Grande.
    EXPECT_THROW(tamanhoDeTexto("enorme"), kimb::Erro);
    EXPECT_EQ(tamanhoDeTexto("grande"), Tamanho::Grande);
    // An empty folder text is rejected as well.
    o.pasta.clear();
    EXPECT_THROW(geraExemplo(o), kimb::Erro);
}

// Another exporting entity, with another seed: its own code, name and tax
// number, the other entities of its database on the codes left, and row keys
// and account numbers that collide with the Council's of the default sample.
TEST_F(Exemplo, OutraEntidadeColideNasChavesEContas) {
    OpcoesExemplo o;
    o.pasta = pastaNova("outra_entidade");
    o.semente = 8;
    // Code 4 and a name with an apostrophe and accented letters replace the default exporting
    // entity.
    o.entidade = 4;
    o.nomeEntidade = "FUNDO MUNICIPAL DE PREVIDÊNCIA D'OESTE";
    o.script = teste::pastaFontes() + "/schema/kimb.sql";
    const BasesExemplo b = geraExemplo(o);
    EXPECT_EQ(b.codigoEntidade, 4);
    EXPECT_EQ(b.nomeEntidade, o.nomeEntidade);

    Conexao e = abre(b.entidade);
    Conexao padrao = abre(bases_->entidade);
    // Returns the first column of every row, trimmed with aparar, read inside a LeituraInstantanea
    // transaction.
    auto lista = [](Conexao& c, const std::string& sql, const std::vector<Valor>& p = {}) {
        std::vector<std::string> r;
        Transacao t(c, ModoTransacao::LeituraInstantanea);
        Comando q(t, sql);
        q.abre(p);
        while (q.proxima()) r.push_back(aparar(q.texto(0)));
        return r;
    };
    // The exporting entity takes code 4 with type 2, and the other two entities take the codes
    // left, 1 and 2.
    EXPECT_EQ(lista(e, "SELECT EMPRESA || ':' || TIPO FROM TABEMPRESA ORDER BY EMPRESA"),
              (std::vector<std::string>{"1:3", "2:1", "4:2"}));
    EXPECT_EQ(conta(e, "SELECT EMPRESA FROM CADCLI"), 4);
    EXPECT_EQ(win1252ParaUtf8(e.valor("SELECT NOME FROM TABEMPRESA WHERE EMPRESA = 4").comoTexto()), o.nomeEntidade);
    const std::string cgc = aparar(e.valor("SELECT CGC FROM TABEMPRESA WHERE EMPRESA = 4").comoTexto());
    // The new entity gets a tax number different from the default Council's.
    EXPECT_NE(cgc, aparar(padrao.valor("SELECT CGC FROM TABEMPRESA WHERE EMPRESA = ?", {kCamara}).comoTexto()));
    // The same account numbers and row keys as the Council's of the other sample.
    const std::string contas = "SELECT CONTA FROM DESCON WHERE EMPRESA = ? ORDER BY CONTA";
    // Although the seed differs, the account numbers of entity 4 repeat the default Council's, and
    // those of entity 1 repeat the default autarchy's.
    EXPECT_EQ(lista(e, contas, {4}), lista(padrao, contas, {kCamara}));
    EXPECT_EQ(lista(e, contas, {1}), lista(padrao, contas, {kAutarquia}));
    const std::string empenhos =
        "SELECT FIRST 20 A.PKEMP FROM DESPES A JOIN DESDIS B ON B.FICHA = A.FICHA WHERE B.EMPRESA = ? ORDER BY A.PKEMP";
    // Only the first 20 commitment keys, in key order, are compared.
    EXPECT_EQ(lista(e, empenhos, {4}), lista(padrao, empenhos, {kCamara}));
    EXPECT_GT(conta(e, "SELECT COUNT(*) FROM CONDIA_TCE WHERE UG = 4"), 0);
    // The consolidated side: the city hall, and the entity under its name and tax number.
    Conexao p = abre(b.prefeitura);
    // The consolidated database's client row is still the TIPO 1 entity.
    EXPECT_EQ(conta(p, "SELECT T.TIPO FROM CADCLI C JOIN TABEMPRESA T ON T.EMPRESA = C.EMPRESA"), 1);
    EXPECT_EQ(win1252ParaUtf8(p.valor("SELECT NOME FROM TABEMPRESA WHERE EMPRESA = ?", {kCamaraNaPrefeitura}).comoTexto()),
              o.nomeEntidade);
    // The consolidated database registers the entity with the same tax number found in the entity
    // database.
    EXPECT_EQ(aparar(p.valor("SELECT CGC FROM TABEMPRESA WHERE EMPRESA = ?", {kCamaraNaPrefeitura}).comoTexto()), cgc);
}
