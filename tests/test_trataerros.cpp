/*
 * Tests Tratar_Erro, which turns a raw database error text into one or more messages on an
 * Interacao and may ask the program to close. Registro stands in for the user: it records every
 * message, answers no to any question and notes a close request. A lock error calls a given lookup
 * function for who locked the database. The tests cover a local file and the same file reached
 * through the test server, and a lookup that throws or is absent.
 */
#include "common/Texto.h"
#include "config/TrataErros.h"
#include "data/Bloqueios.h"
#include "data/Conexao.h"
#include "support/BaseTeste.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

using namespace kimb;
namespace fs = std::filesystem;

namespace {

struct Mensagem {
    TipoMensagem tipo;
    std::string titulo, texto;
};

// Registro keeps messages in call order, so a test can check both the count and the order.
class Registro : public Interacao {
public:
    // It always answers no, so no case here depends on the user agreeing.
    bool pergunta(const std::string&, const std::string&) override { return false; }
    void mensagem(TipoMensagem tipo, const std::string& titulo, const std::string& texto) override {
        mensagens.push_back({tipo, titulo, texto});
    }
    void pedeEncerramento() override { encerrar = true; }
    std::vector<Mensagem> mensagens;
    bool encerrar = false;
};

// Prefix shared by most of the specific error texts.
const std::string ATENCAO = "Atenção!!! \n\n";

// Throws, so any lookup made with it counts as a failed one.
InfoBloqueio semConsulta() { throw std::runtime_error("não deveria consultar"); }

} // namespace

TEST(TrataErros, Retorna) {
    const std::string m = "violation of FOREIGN KEY constraint \"FK_DESPES_1\" on table \"DESPES\"";
    // The result starts with a newline and runs from the given position up to and including the
    // next double quote. With no quote it runs to the end, and at the end of the string only the
    // newline is left.
    EXPECT_EQ(RETORNA(m, m.find("FK_")), "\nFK_DESPES_1\"");
    const std::string semAspas = "violation of constraint FK_DESPES_1 on table DESPES";
    EXPECT_EQ(RETORNA(semAspas, semAspas.find("FK_")), "\nFK_DESPES_1 on table DESPES");
    EXPECT_EQ(RETORNA("abc", 3), "\n");
}

TEST(TrataErros, CadaTipoDeErro) {
    const std::string fk = "violation of FOREIGN KEY constraint \"FK_DESPES_DESDIS\" on table \"DESPES\"";
    const std::string pk = "violation of PRIMARY or UNIQUE KEY constraint \"PK_DESPES\" on table \"DESPES\"\n"
                           "Problematic key value is (\"PKEMP\" = 10)";
    const std::string un = "attempt to store duplicate value in unique index \"ix_despes\"";
    const std::string anul = "exception 5\nOperation violates CHECK constraint \"VALOR_MENOR_ANULADO\" on table "
                             "\"DESPES\"";
    const std::string req = "Field 'FICHA' must have a value";
    const std::string col = "Dynamic SQL Error\nSQL error code = -206\nColumn unknown\nficha_ug";
    const std::string nada = "arithmetic exception, numeric overflow, or string truncation";
    // Each case pairs a raw error with the single message expected. The constraint or key name is
    // cut from its prefix to the closing quote, and the key-violation texts repeat the raw message
    // in ASCII capitals.
    struct Caso { std::string msg; TipoMensagem tipo; std::string titulo, texto; } casos[] = {
        {anul, TipoMensagem::Erro, "Erro",
         ATENCAO + "Erro de checagem! Com essa alteração o valor poderá ficar negativo devido já existir uma "
                   "anulação! \nA Operação será cancelada.\n\n Checagem:\nVALOR_MENOR_ANULADO\""},
        {fk, TipoMensagem::Erro, "Erro",
         ATENCAO + "Existem Registros que dependem do Registro que você está tentando alterar ou excluir...\n"
                   "A Operação será cancelada.\n\n Erro de chave estrangeira:\nFK_DESPES_DESDIS\""},
        {pk, TipoMensagem::Erro, "Erro",
         ATENCAO + "Violação de Chave Primária! Registro já Existe...\n\nA Operação será cancelada.\n" +
             maiusculasAscii(pk)},
        {un, TipoMensagem::Erro, "Erro",
         ATENCAO + "Violação de Chave Primária! Registro já Existe...\n\nA Operação será cancelada.\n"
                   "ATTEMPT TO STORE DUPLICATE VALUE IN UNIQUE INDEX \"IX_DESPES\""},
        {req, TipoMensagem::Erro, "Erro", ATENCAO + "Campo de Preencimento Obrigatório!!!\n\nFavor Informar um Valor"},
        {col, TipoMensagem::Erro, "Erro",
         ATENCAO + "Campo não encontrado na Tabela do Banco de Dados...\nEfetuar Atualização do KORVEN...\n\n"
                   "Pode ser Necessário Atualizar o Banco do Exercicio Anterior\n\nErro Campo Não Encontrado:"
                   "DYNAMIC SQL ERROR\nSQL ERROR CODE = -206\nCOLUMN UNKNOWN\nFICHA_UG"},
        {nada, TipoMensagem::Erro, "Erro", "Ocorreram Problemas...\n" + nada},
        // accented capitals are not the pattern: the lock text written so is not recognised
        {"OPERAÇÃO NÃO PERMITIDA, BANCO DE DADOS BLOQUEADO!", TipoMensagem::Erro, "Erro",
         "Ocorreram Problemas...\nOPERAÇÃO NÃO PERMITIDA, BANCO DE DADOS BLOQUEADO!"},
    };
    for (const auto& c : casos) {
        Registro r;
        // Each recognised or generic error is expected to return true.
        EXPECT_TRUE(Tratar_Erro(r, c.msg, semConsulta));
        ASSERT_EQ(r.mensagens.size(), 1u) << c.msg;
        EXPECT_EQ(r.mensagens[0].tipo, c.tipo) << c.msg;
        EXPECT_EQ(r.mensagens[0].titulo, c.titulo) << c.msg;
        EXPECT_EQ(r.mensagens[0].texto, c.texto) << c.msg;
        // None of these errors asks the program to close.
        EXPECT_FALSE(r.encerrar);
    }
}

TEST(TrataErros, DeadlockEmMinusculasEncerra) {
    // A deadlock written in lower case must still be found.
    const std::string msg = "lock conflict on no wait transaction\ndeadlock\nupdate conflicts with concurrent update";
    Registro r;
    Tratar_Erro(r, msg, semConsulta);
    ASSERT_EQ(r.mensagens.size(), 1u);
    // This is a warning rather than an error, and the only case here that sets encerrar.
    EXPECT_EQ(r.mensagens[0].tipo, TipoMensagem::Aviso);
    EXPECT_EQ(r.mensagens[0].titulo, "Atenção");
    EXPECT_EQ(r.mensagens[0].texto,
              "Ocorreram Problemas e o sistema será finalizado!\n\nTente novamente! Se persistir o problema entre em "
              "contato com seu representante ou suporte técnico, informando o problema abaixo.\n\nDescrição do "
              "problema: \n" + msg);
    EXPECT_TRUE(r.encerrar);
}

TEST(TrataErros, TextoDeDoisTipos) {
    // a foreign key named after a primary key: both messages, foreign key first
    const std::string msg = "violation of FOREIGN KEY constraint \"FK_PK_DESPES\" on table \"LIQUID\"";
    Registro r;
    Tratar_Erro(r, msg, semConsulta);
    ASSERT_EQ(r.mensagens.size(), 2u);
    EXPECT_NE(r.mensagens[0].texto.find("Erro de chave estrangeira:\nFK_PK_DESPES\""), std::string::npos);
    EXPECT_NE(r.mensagens[1].texto.find("Violação de Chave Primária!"), std::string::npos);
    EXPECT_NE(r.mensagens[1].texto.find(maiusculasAscii(msg)), std::string::npos);
}

TEST(TrataErros, BancoBloqueadoComConsultaDada) {
    const std::string msg = "exception 12\nE_BLOQ\noperação não permitida, banco de dados bloqueado!";
    // Lookup outcomes: a "S" flag gives the detailed text with user and note, an "N" flag gives
    // the raw error alone, and a lookup that throws gives the generic message.
    struct Caso { bool falha; InfoBloqueio info; std::string texto; } casos[] = {
        {false, {"S", "Ana", "Cópia de segurança"},
         ATENCAO + "Operação não permitida, banco de dados bloqueado para manutenção!\n\nA Operação será cancelada."
                   "\n\nUsuário responsável pelo bloqueio: Ana\nMensagem do usuário: Cópia de segurança\n\nErro:" + msg},
        {false, {"N", "Ana", "x"}, msg},
        {true, {}, "Ocorreram Problemas...\n" + msg},
    };
    for (const auto& c : casos) {
        Registro r;
        Tratar_Erro(r, msg, [&]() -> InfoBloqueio {
            if (c.falha) throw std::runtime_error("sem conexão");
            return c.info;
        });
        ASSERT_EQ(r.mensagens.size(), 1u);
        EXPECT_EQ(r.mensagens[0].titulo, "Erro");
        EXPECT_EQ(r.mensagens[0].texto, c.texto);
    }
    Registro r;
    // Text matching no known error, with the database not locked, comes out unchanged and without
    // the generic prefix.
    Tratar_Erro(r, "Falha catastrófica", [] { return InfoBloqueio{"N", "", ""}; });
    ASSERT_EQ(r.mensagens.size(), 1u);
    EXPECT_EQ(r.mensagens[0].texto, "Falha catastrófica");
}

// The lock lookup asks the database the error came from, on the connection
// in use: a local file and the same file through the test server (the
// settings file plays no part; under quorvel-cli --base it named another
// database).
TEST(TrataErros, BancoBloqueadoConsultaABaseAberta) {
    const std::string raiz = teste::pastaTemporaria() + "/trataerros";
    fs::remove_all(raiz);
    fs::create_directories(raiz);
    const std::string arquivo = raiz + "/KIMB2015.FDB";
    {
        bd::Conexao c;
        bd::ParametrosConexao p;
        p.banco = arquivo;
        c.criaBanco(p, false);
        // The table holds only the columns the lock lookup needs.
        c.executa("CREATE TABLE CADCLI (EMPRESA INTEGER, BLOQBANCO CHAR(1), BLOQNOME VARCHAR(40), BLOQMSG VARCHAR(200))");
        // PUBLIC lets any user connected through the server read the table.
        c.executa("GRANT SELECT ON CADCLI TO PUBLIC");
        // The name and note are stored as Windows-1252 bytes, while the expected text is UTF-8.
        // The lookup result must therefore come back converted.
        c.executa("INSERT INTO CADCLI VALUES (1, 'S', ?, ?)",
                  {Valor(utf8ParaWin1252("João Conceição")), Valor(utf8ParaWin1252("Manutenção até às 18h"))});
    }
    const std::string msg = "Operação não permitida, banco de dados bloqueado!";
    const std::string esperado = ATENCAO +
                                 "Operação não permitida, banco de dados bloqueado para manutenção!\n\nA Operação será "
                                 "cancelada.\n\nUsuário responsável pelo bloqueio: João Conceição\nMensagem do "
                                 "usuário: Manutenção até às 18h\n\nErro:" + msg;
    // The second connection needs a test server, so the test stops here without one.
    ASSERT_FALSE(teste::servidorTeste().empty());
    // The same file is opened directly and through the server, and both must give the same
    // detailed text.
    for (const std::string& banco : {arquivo, teste::servidorTeste() + arquivo}) {
        bd::Conexao c(bd::ParametrosConexao{banco});
        Registro r;
        Tratar_Erro(r, msg, [&c] { return bd::consultaBloqueio(c); });
        ASSERT_EQ(r.mensagens.size(), 1u) << banco;
        EXPECT_EQ(r.mensagens[0].texto, esperado) << banco;
    }
    // a database that is not locked: the bare text; a lookup that fails: the generic message
    bd::Conexao c(bd::ParametrosConexao{arquivo});
    // Once unlocked, the lookup succeeds but the raw error is shown alone.
    c.executa("UPDATE CADCLI SET BLOQBANCO = 'N'");
    Registro r;
    Tratar_Erro(r, msg, [&c] { return bd::consultaBloqueio(c); });
    // Dropping the table makes the next lookup fail, which gives the generic message.
    c.executa("DROP TABLE CADCLI");
    Tratar_Erro(r, msg, [&c] { return bd::consultaBloqueio(c); });
    // An empty lookup function behaves like a failed one.
    Tratar_Erro(r, msg, {});
    ASSERT_EQ(r.mensagens.size(), 3u);
    EXPECT_EQ(r.mensagens[0].texto, msg);
    EXPECT_EQ(r.mensagens[1].texto, "Ocorreram Problemas...\n" + msg);
    EXPECT_EQ(r.mensagens[2].texto, "Ocorreram Problemas...\n" + msg);
}
