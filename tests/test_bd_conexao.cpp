// Connection, transactions and errors, against the embedded engine and the
// test server.
#include "data/Comando.h"
#include "data/Conexao.h"
#include "data/Transacao.h"
#include "common/Texto.h"
#include "support/BaseTeste.h"

#include <gtest/gtest.h>
#include <ibase.h>

using namespace kimb;
using namespace kimb::bd;

namespace {

// Only the database is set; the other connection fields keep their defaults.
ParametrosConexao parametros(const std::string& banco) {
    ParametrosConexao p;
    p.banco = banco;
    return p;
}

class ConexaoTeste : public ::testing::TestWithParam<bool> {
protected:
    std::string banco() {
        // true means through the test server; each mode gets its own file name, so the two
        // instances never share a database.
        std::string arq = teste::criaBaseScript(std::string("conexao_") + (GetParam() ? "servidor" : "embutida"), "mini.sql");
        if (!GetParam()) return arq;
        std::string s = teste::servidorTeste();
        // The failure is recorded but the bare path is still returned, so the test goes on against
        // the local file.
        if (s.empty()) ADD_FAILURE() << "servidor de teste não encontrado (QUORVEL_FBTESTE)";
        return s + arq;
    }
};

} // namespace

TEST_P(ConexaoTeste, LeGravaEDesfaz) {
    Conexao c(parametros(banco()));
    EXPECT_EQ(c.valor("SELECT NROSCRIPT FROM VERSAO").comoInteiro(), 8261);
    EXPECT_EQ(c.valor("SELECT MON$CHARACTER_SET_ID FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION").comoInteiro(), 53); // WIN1252

    EXPECT_EQ(c.executa("INSERT INTO DESPES (PKEMP, FICHA, VADEM, HISTO) VALUES (?, ?, ?, ?)", {10, 1, 12.5, utf8ParaWin1252("Açúcar")}), 1);
    {
        Transacao t(c);
        Comando u(t, "UPDATE DESPES SET VADEM = ? WHERE PKEMP = ?");
        // Arguments bind to the placeholders in order: 99.0 to VADEM, 10 to PKEMP.
        EXPECT_EQ(u.executaCom(99.0, 10), 1);
        // no commit: the guard rolls back
    }
    EXPECT_DOUBLE_EQ(c.valor("SELECT VADEM FROM DESPES WHERE PKEMP = 10").comoDouble(), 12.5);
    // texto() returns the stored WIN1252 bytes, not UTF-8.
    EXPECT_EQ(c.valor("SELECT HISTO FROM DESPES WHERE PKEMP = 10").texto(), std::string("A\xE7\xFA" "car"));

    // Savepoints: the work after the savepoint goes, the work before stays.
    {
        Transacao t(c);
        Comando i(t, "INSERT INTO DESPES (PKEMP, FICHA) VALUES (?, 1)");
        i.executaCom(11);
        {
            Savepoint sp(t, "ANTES_12");
            i.executaCom(12);
        } // not released: undone
        // The explicit savepoint form; releasing S2 keeps row 13 as part of the transaction.
        t.savepoint("S2");
        i.executaCom(13);
        t.liberaSavepoint("S2");
        t.commit();
        // commit ends the transaction, so leaving the scope has nothing to roll back.
        EXPECT_FALSE(t.ativa());
    }
    // 11 and 13 remain: 12 was rolled back to its savepoint, and 10 is excluded by the filter.
    EXPECT_EQ(c.valor("SELECT LIST(PKEMP, ',') FROM (SELECT PKEMP FROM DESPES WHERE PKEMP > 10 ORDER BY PKEMP)").comoTexto(), "11,13");
}

TEST_P(ConexaoTeste, RecusaTrazCodigosETextoDoMotor) {
    Conexao c(parametros(banco()));
    c.executa("INSERT INTO DESPES (PKEMP, FICHA) VALUES (1, 1)");
    try {
        c.executa("INSERT INTO DESPES (PKEMP, FICHA) VALUES (1, 1)");
        FAIL() << "chave duplicada aceita";
    } catch (const ErroBanco& e) {
        EXPECT_EQ(e.sqlcode(), -803);
        EXPECT_EQ(e.gds(), isc_unique_key_violation);
        EXPECT_NE(e.textoMotor().find("violation of PRIMARY or UNIQUE KEY constraint \"PK_DESPES\""), std::string::npos) << e.textoMotor();
        // For a refused statement the message is the engine text unchanged, unlike a failed open,
        // which adds a Portuguese sentence in front.
        EXPECT_EQ(std::string(e.what()), e.textoMotor());
    }
    try {
        c.executa("INSERT INTO DESPES (PKEMP, FICHA) VALUES (2, 77)");
        FAIL() << "chave estrangeira aceita";
    } catch (const ErroBanco& e) {
        EXPECT_EQ(e.gds(), isc_foreign_key);
        EXPECT_NE(e.textoMotor().find("FOREIGN KEY"), std::string::npos);
    }
    // An unknown table fails while the statement is prepared and still surfaces as ErroBanco.
    EXPECT_THROW(c.executa("SELECT X FROM TABELA_QUE_NAO_HA"), ErroBanco);
}

// The name generator maps false and true to Embutida and Servidor, which become the instances'
// names.
INSTANTIATE_TEST_SUITE_P(EmbutidaEServidor, ConexaoTeste, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? std::string("Servidor") : std::string("Embutida"); });

TEST(Conexao, BaseAusenteDaMensagemEmPortugues) {
    std::string arq = teste::pastaTemporaria() + "/nao_existe/KIMB2015.FDB";
    // The same missing file is tried locally and through the server; with no server the prefix is
    // empty and both cases open the same path.
    for (const std::string& banco : {arq, teste::servidorTeste() + arq}) {
        try {
            Conexao c(parametros(banco));
            FAIL() << "abriu " << banco;
        } catch (const ErroBanco& e) {
            std::string m = e.what();
            // rfind at position 0 checks that the message starts with the sentence; the engine
            // text must appear somewhere after it.
            EXPECT_EQ(m.rfind("Não foi possível abrir a base de dados " + banco + ".", 0), 0u) << m;
            EXPECT_FALSE(e.textoMotor().empty());
            EXPECT_NE(m.find(e.textoMotor()), std::string::npos);
        }
    }
}

TEST(Conexao, SenhaErradaNoServidorERecusada) {
    std::string arq = teste::criaBaseScript("conexao_senha", "mini.sql");
    ParametrosConexao p = parametros(teste::servidorTeste() + arq);
    p.senha = "errada";
    try {
        Conexao c(p);
        FAIL();
    } catch (const ErroBanco& e) {
        EXPECT_EQ(e.gds(), isc_login) << e.textoMotor();
    }
}

TEST(Conexao, SemConexaoEIdentificadores) {
    Conexao c;
    EXPECT_FALSE(c.aberta());
    // A default-constructed Conexao is closed, and executing on it throws kimb::Erro.
    EXPECT_THROW(c.executa("SELECT 1 FROM RDB$DATABASE"), kimb::Erro);
    for (const char* bom : {"GEN_DESPES", "TU_VIEWLIQ", "a1$_"}) EXPECT_TRUE(identificadorValido(bom)) << bom;
    // These cases refuse empty names, a leading digit, quotes, spaces, hyphens and semicolons, and
    // accept $ and _.
    for (const char* ruim : {"", "1A", "X; DROP TABLE Y", "A-B", "\"Q\"", "A B"}) EXPECT_FALSE(identificadorValido(ruim)) << ruim;
    EXPECT_EQ(identificador("gen_despes"), "GEN_DESPES");
    // A name with a quote is refused with an error; it is not quoted.
    EXPECT_THROW(identificador("X'"), kimb::Erro);
}
