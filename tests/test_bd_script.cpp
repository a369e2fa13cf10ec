// SQL scripts, database creation, triggers and generators.
#include "data/Conexao.h"
#include "data/CriaBase.h"
#include "data/Gatilhos.h"
#include "data/ScriptSql.h"
#include "support/BaseTeste.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace kimb;
using namespace kimb::bd;

namespace {

// Builds connection parameters with only the database path set and returns the connection. The
// callers query it at once, so constructing Conexao is expected to connect.
Conexao abre(const std::string& banco) {
    ParametrosConexao p;
    p.banco = banco;
    return Conexao(p);
}

} // namespace

// Expects divide to cut only at terminators that lie outside line comments, block comments,
// single-quoted strings (with '' as an escaped quote) and double-quoted names. After SET TERM !!,
// the procedure's inner "EXIT;" stays whole. A final statement with no terminator is still
// returned.
TEST(ScriptSql, DivideComoOIsql) {
    auto cmds = ScriptSql::divide("set sql dialect 3;\n"
                                  "-- comment; with a terminator\n"
                                  "CREATE TABLE T (A VARCHAR(10) DEFAULT ';');\n"
                                  "/* block ; comment */ INSERT INTO T VALUES ('a''; b');\n"
                                  "SET TERM !! ;\n"
                                  "CREATE PROCEDURE P AS BEGIN EXIT; END!!\n"
                                  "set term ; !!\n"
                                  "COMMIT;\n"
                                  "SELECT \"x;y\" FROM T");
    // Six comes from dialect, table, insert, procedure, commit and select. The comment-only line
    // and both SET TERM lines produce no command.
    ASSERT_EQ(cmds.size(), 6u);
    EXPECT_EQ(cmds[0].texto, "set sql dialect 3");
    EXPECT_EQ(cmds[1].texto, "CREATE TABLE T (A VARCHAR(10) DEFAULT ';')");
    // linha counts from 1 and is the line where the statement begins: the CREATE TABLE is the
    // script's third line.
    EXPECT_EQ(cmds[1].linha, 3);
    EXPECT_EQ(cmds[2].texto, "INSERT INTO T VALUES ('a''; b')");
    EXPECT_EQ(cmds[2].linha, 4);
    EXPECT_EQ(cmds[3].texto, "CREATE PROCEDURE P AS BEGIN EXIT; END");
    EXPECT_EQ(cmds[3].linha, 6);
    EXPECT_EQ(cmds[4].texto, "COMMIT");
    EXPECT_EQ(cmds[5].texto, "SELECT \"x;y\" FROM T");
}

// Creates a database from mini.sql with type 2, year 2015 and script number 8300. It then checks
// that these values land in VERSAO, TABEMPRESA and CADCLI, and that the script's procedure SOMA
// works.
TEST(ScriptSql, CriaBaseComAsLinhasMinimas) {
    std::string arq = teste::pastaTemporaria() + "/criabase_mini.fdb";
    // criaBase refuses a file that already exists, as the end of this test shows, so any file left
    // by an earlier run is removed first.
    std::filesystem::remove(arq);
    OpcoesCriaBase o;
    o.tipo = 2;
    o.ano = 2015;
    o.nroScript = 8300;
    o.script = teste::pastaFontes() + "/tests/dados/mini.sql";
    o.nome = "Câmara Municipal";
    criaBase(arq, o);
    Conexao c = abre(arq);
    EXPECT_EQ(c.valor("SELECT NROSCRIPT FROM VERSAO").comoInteiro(), 8300);
    EXPECT_EQ(c.valor("SELECT COUNT(*) FROM VERSAO").comoInteiro(), 1);
    EXPECT_EQ(c.valor("SELECT TIPO FROM TABEMPRESA WHERE EMPRESA = 1").comoInteiro(), 2);
    EXPECT_EQ(c.valor("SELECT MEXER FROM CADCLI WHERE EMPRESA = 1").comoInteiro(), 2015);
    // The UTF-8 name is stored in the WIN1252 database, so "â" comes back as the single byte 0xE2.
    EXPECT_EQ(c.valor("SELECT CLNT1 FROM CADCLI").texto(), "C\xE2mara Municipal");
    EXPECT_EQ(c.valor("SELECT C FROM SOMA(2, 3)").comoInteiro(), 5);
    // Page size, dialect and forced writes are read from the engine's monitoring table
    // MON$DATABASE, and the character set from RDB$DATABASE.
    EXPECT_EQ(c.valor("SELECT MON$PAGE_SIZE FROM MON$DATABASE").comoInteiro(), 8192);
    EXPECT_EQ(c.valor("SELECT MON$SQL_DIALECT FROM MON$DATABASE").comoInteiro(), 3);
    EXPECT_EQ(c.valor("SELECT MON$FORCED_WRITES FROM MON$DATABASE").comoInteiro(), 1);
    EXPECT_EQ(c.valor("SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE").texto(), "WIN1252");
    // The connection is closed before the second call, which must fail only because the file is
    // already there.
    c.fecha();
    // an existing file is never overwritten
    EXPECT_THROW(criaBase(arq, o), kimb::Erro);
}

// The bad type INTEGR sits on the script's third line, after a blank line, so the error must name
// "linha 3". The engine's own text is kept apart in textoMotor.
TEST(ScriptSql, ErroDizALinhaEApagaABaseIncompleta) {
    std::string script = teste::pastaTemporaria() + "/script_ruim.sql";
    std::ofstream(script) << "CREATE TABLE VERSAO (NROSCRIPT INTEGER);\n\nCREATE TABLE X (A INTEGR);\n";
    std::string arq = teste::pastaTemporaria() + "/script_ruim.fdb";
    std::filesystem::remove(arq);
    try {
        // This call uses the four-argument overload. Reaching FAIL means no exception was thrown.
        criaBase(arq, 1, 2024, 8261, script);
        FAIL();
    } catch (const ErroBanco& e) {
        EXPECT_NE(std::string(e.what()).find("linha 3"), std::string::npos) << e.what();
        EXPECT_NE(e.textoMotor().find("INTEGR"), std::string::npos) << e.textoMotor();
    }
    // The half-built database file must not be left behind after the failure.
    EXPECT_FALSE(std::filesystem::exists(arq));
    // A script path that does not exist is also an error.
    EXPECT_THROW(criaBase(arq, 1, 2024, 8261, teste::pastaTemporaria() + "/nao_ha.sql"), kimb::Erro);
}

// Skipped when the system schema file is absent. Otherwise it checks the version row, the type
// joined through CADCLI and the year 2024 written into MEXER.
TEST(ScriptSql, EsquemaDoSistema) {
    if (!std::filesystem::exists(teste::pastaFontes() + "/schema/kimb.sql")) GTEST_SKIP() << "schema/kimb.sql ainda não existe";
    Conexao c = abre(teste::criaBaseTeste("esquema_kimb", 1, 2024));
    EXPECT_EQ(c.valor("SELECT NROSCRIPT FROM VERSAO").comoInteiro(), 8261);
    EXPECT_EQ(c.valor("SELECT B.TIPO FROM CADCLI A INNER JOIN TABEMPRESA B ON B.EMPRESA = A.EMPRESA").comoInteiro(), 1);
    EXPECT_EQ(c.valor("SELECT MEXER FROM CADCLI").comoInteiro(), 2024);
}

// In mini.sql, inserting into DESPES adds VADEM to SATUA of DESDIS for that FICHA. Inserts of 10,
// 5 (trigger off) and 1 give 10, 10 and 11.
TEST(Gatilhos, DesligaReligaEGerador) {
    Conexao c = abre(teste::criaBaseScript("gatilhos", "mini.sql"));
    // Reads the current balance of FICHA 1 after each insert.
    auto satua = [&] { return c.valor("SELECT SATUA FROM DESDIS WHERE FICHA = 1").comoDouble(); };
    c.executa("INSERT INTO DESPES (PKEMP, FICHA, VADEM) VALUES (1, 1, 10)");
    EXPECT_EQ(satua(), 10.0);

    // The name is given in lower case here and read back in upper case, so trigger names are
    // matched without regard to case.
    alteraGatilho(c, "ti_despes_saldo", false);
    EXPECT_FALSE(gatilhoAtivo(c, "TI_DESPES_SALDO"));
    c.executa("INSERT INTO DESPES (PKEMP, FICHA, VADEM) VALUES (2, 1, 5)");
    EXPECT_EQ(satua(), 10.0);
    alteraGatilho(c, "TI_DESPES_SALDO", true);
    c.executa("INSERT INTO DESPES (PKEMP, FICHA, VADEM) VALUES (3, 1, 1)");
    EXPECT_EQ(satua(), 11.0);

    // Off inside the block, back on after it, even when it ends by an exception.
    std::vector<std::string> avisos;
    AvisoGatilhos aviso = [&](const std::string& t) { avisos.push_back(t); };
    try {
        // The guard turns the trigger off for its lifetime. Its destructor restores it during
        // unwinding, so the 100 inserted here never reaches SATUA, which stays 11.
        GatilhosDesligados g(c, {"TI_DESPES_SALDO"}, aviso);
        EXPECT_FALSE(gatilhoAtivo(c, "TI_DESPES_SALDO"));
        c.executa("INSERT INTO DESPES (PKEMP, FICHA, VADEM) VALUES (4, 1, 100)");
        throw std::runtime_error("falha no meio do passo");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(gatilhoAtivo(c, "TI_DESPES_SALDO"));
    EXPECT_EQ(satua(), 11.0);
    // A trigger that was already off stays off; an unknown one is an error and
    // leaves the others as they were.
    alteraGatilho(c, "TI_DESPES_SALDO", false);
    { GatilhosDesligados g(c, {"TI_DESPES_SALDO"}, aviso); }
    EXPECT_FALSE(gatilhoAtivo(c, "TI_DESPES_SALDO"));
    alteraGatilho(c, "TI_DESPES_SALDO", true);
    // An unknown name in the list makes the constructor throw, and the trigger named before it is
    // left active.
    EXPECT_THROW(GatilhosDesligados(c, {"TI_DESPES_SALDO", "NAO_HA"}, aviso), kimb::Erro);
    EXPECT_TRUE(gatilhoAtivo(c, "TI_DESPES_SALDO"));
    // A name containing a quote is rejected with kimb::Erro.
    EXPECT_THROW(alteraGatilho(c, "X' OR '1", false), kimb::Erro);
    // None of the cases above called the warning callback.
    EXPECT_TRUE(avisos.empty());

    // defineGerador sets 41, and proximoGerador steps to and returns 42. valorGerador then reads
    // 42 without stepping, and accepts the lower-case name.
    defineGerador(c, "GEN_DESPES", 41);
    EXPECT_EQ(proximoGerador(c, "GEN_DESPES"), 42);
    EXPECT_EQ(valorGerador(c, "gen_despes"), 42);
    // A generator name carrying extra SQL is rejected.
    EXPECT_THROW(defineGerador(c, "GEN_DESPES TO 1; --", 1), kimb::Erro);
}
