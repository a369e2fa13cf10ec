// Write-back of a record set: inserts, updates and deletes by primary key,
// refused rows with the tolerated-failure count.
#include "data/Comando.h"
#include "data/Conexao.h"
#include "data/Consulta.h"
#include "data/Gravacao.h"
#include "data/Transacao.h"
#include "support/BaseTeste.h"

#include <gtest/gtest.h>
#include <ibase.h>

using namespace kimb;
using namespace kimb::bd;

namespace {

class Gravacao : public ::testing::Test {
protected:
    void SetUp() override {
        ParametrosConexao p;
        p.banco = teste::criaBaseScript("gravacao", "mini.sql");
        c.abre(p);
        for (int k = 1; k <= 3; ++k)
            c.executa("INSERT INTO DESPES (PKEMP, FICHA, VADEM, HISTO) VALUES (?, 1, ?, ?)", {k, k * 10.0, "H" + std::to_string(k)});
    }
    // PKEMP list of DESPES, "1,2,3".
    std::string chaves() { return c.valor("SELECT LIST(PKEMP, ',') FROM (SELECT PKEMP FROM DESPES ORDER BY PKEMP)").comoTexto(); }

    size_t novaLinha(RecordSet& rs, int pkemp, int ficha, double vadem) {
        size_t i = rs.acrescenta();
        rs.define(i, rs.campo("PKEMP"), pkemp);
        rs.define(i, rs.campo("FICHA"), ficha);
        rs.define(i, rs.campo("VADEM"), vadem);
        return i;
    }

    struct Falha { size_t linha; int64_t gds; TipoAtualizacao tipo; };
    FalhaGravacao anota(std::vector<Falha>& falhas) {
        return [&falhas](RecordSet&, size_t linha, const ErroBanco& e, TipoAtualizacao t) { falhas.push_back({linha, e.gds(), t}); };
    }
    Conexao c;
};

} // namespace

TEST_F(Gravacao, InsereAlteraEExcluiPelaChave) {
    RecordSet rs;
    // A joined column (SATUA) and an expression are not columns of DESPES.
    std::string tabela = abreConsulta(c, rs, "SELECT D.*, F.SATUA, D.VADEM * 2 AS DOBRO FROM DESPES D "
                                             "JOIN DESDIS F ON F.FICHA = D.FICHA ORDER BY D.PKEMP");
    ASSERT_EQ(tabela, "DESPES");
    ASSERT_EQ(rs.linhas(), 3u);
    // change the key itself and a value: found by the original key
    rs.define(0, rs.campo("PKEMP"), 100);
    rs.define(0, rs.campo("HISTO"), "novo");
    rs.define(0, rs.campo("SATUA"), 1.0);
    rs.define(1, rs.campo("DOBRO"), 5.0); // only a non-table column changed: nothing to write
    rs.exclui(2);
    novaLinha(rs, 4, 2, 7.5);
    size_t descartada = novaLinha(rs, 3, 1, 0); // appended and deleted again: never written
    rs.exclui(descartada);

    std::vector<Falha> falhas;
    EXPECT_EQ(gravaAlteracoes(c, rs, tabela, 0, anota(falhas)), 0);
    EXPECT_TRUE(falhas.empty());
    EXPECT_EQ(chaves(), "2,4,100");
    EXPECT_EQ(c.valor("SELECT HISTO FROM DESPES WHERE PKEMP = 100").texto(), "novo");
    EXPECT_EQ(c.valor("SELECT SATUA FROM DESDIS WHERE FICHA = 1").comoDouble(), 60.0); // trigger only, not the edit
    EXPECT_FALSE(rs.temAlteracoes());
    EXPECT_EQ(rs.linhasArmazenadas(), 3u);
}

TEST_F(Gravacao, ChaveDeDuasColunasEValoresNulosFicamComOPadrao) {
    c.executa("INSERT INTO DESSUB (PKEMP, NUMSUB, VADEM) VALUES (1, 1, 5)");
    c.executa("INSERT INTO DESSUB (PKEMP, NUMSUB, VADEM) VALUES (1, 2, 6)");
    RecordSet rs;
    abreConsulta(c, rs, "SELECT * FROM DESSUB ORDER BY NUMSUB");
    rs.define(1, rs.campo("VADEM"), Decimal{999, 2});
    EXPECT_EQ(gravaAlteracoes(c, rs, "DESSUB", 0), 0);
    EXPECT_EQ(c.valor("SELECT LIST(VADEM, ';') FROM (SELECT VADEM FROM DESSUB ORDER BY NUMSUB)").comoTexto(), "5.00;9.99");

    RecordSet t;
    abreConsulta(c, t, "SELECT ID, C_REQ, C_DOBRO FROM TIPOS WHERE ID < 0");
    size_t i = t.acrescenta();
    t.define(i, 0, 7);
    EXPECT_EQ(gravaAlteracoes(c, t, "TIPOS", 0), 0);
    EXPECT_EQ(c.valor("SELECT C_REQ FROM TIPOS WHERE ID = 7").texto(), "PADRAO");
}

TEST_F(Gravacao, LinhaRecusadaContadaRelatadaEAsOutrasFicam) {
    RecordSet rs;
    abreConsulta(c, rs, "SELECT * FROM DESPES ORDER BY PKEMP");
    size_t dup = novaLinha(rs, 2, 1, 1);          // primary key violation
    novaLinha(rs, 5, 1, 1);
    size_t semFicha = novaLinha(rs, 6, 1, 1);     // NOT NULL violation
    rs.define(semFicha, rs.campo("FICHA"), Valor());
    rs.define(0, rs.campo("FICHA"), 99);          // foreign key violation
    rs.define(1, rs.campo("VADEM"), 0.5);
    // a row another user deleted meanwhile
    c.executa("DELETE FROM DESPES WHERE PKEMP = 3");
    rs.exclui(2);

    std::vector<Falha> falhas;
    EXPECT_EQ(gravaAlteracoes(c, rs, "DESPES", -1, anota(falhas)), 4);
    ASSERT_EQ(falhas.size(), 4u);
    EXPECT_EQ(falhas[0].linha, 0u);
    EXPECT_EQ(falhas[0].tipo, TipoAtualizacao::Alteracao);
    EXPECT_EQ(falhas[0].gds, isc_foreign_key);
    EXPECT_EQ(falhas[1].tipo, TipoAtualizacao::Exclusao);
    EXPECT_EQ(falhas[1].gds, 0); // not found
    EXPECT_EQ(falhas[2].linha, dup);
    EXPECT_EQ(falhas[2].tipo, TipoAtualizacao::Insercao);
    EXPECT_EQ(falhas[2].gds, isc_unique_key_violation);
    EXPECT_EQ(falhas[3].linha, semFicha);
    EXPECT_EQ(falhas[3].gds, isc_not_valid);

    EXPECT_EQ(chaves(), "1,2,5");
    EXPECT_EQ(c.valor("SELECT VADEM FROM DESPES WHERE PKEMP = 2").comoDouble(), 0.5);
    // refused rows stay pending, the written ones are confirmed
    size_t pendentes = 0;
    for (size_t i = 0; i < rs.linhasArmazenadas(); ++i)
        if (rs.estado(i) != EstadoLinha::Original) ++pendentes;
    EXPECT_EQ(pendentes, 4u);
}

TEST_F(Gravacao, AcimaDoLimiteNadaFica) {
    struct Caso { int maxErros; int retorno; const char* chaves; };
    const Caso casos[] = {{0, 1, "1,2,3"}, {1, 2, "1,2,3"}, {2, 2, "1,2,3,5,7"}};
    for (const auto& k : casos) {
        RecordSet rs;
        abreConsulta(c, rs, "SELECT * FROM DESPES ORDER BY PKEMP");
        novaLinha(rs, 5, 1, 1);
        novaLinha(rs, 1, 1, 1); // duplicate
        novaLinha(rs, 2, 1, 1); // duplicate
        novaLinha(rs, 7, 1, 1);
        std::vector<Falha> falhas;
        EXPECT_EQ(gravaAlteracoes(c, rs, "DESPES", k.maxErros, anota(falhas)), k.retorno) << k.maxErros;
        EXPECT_EQ(falhas.size(), static_cast<size_t>(k.retorno));
        EXPECT_EQ(chaves(), k.chaves) << k.maxErros;
        c.executa("DELETE FROM DESPES WHERE PKEMP > 3");
        if (k.retorno > k.maxErros) {
            EXPECT_TRUE(rs.temAlteracoes());
        }
    }
    EXPECT_EQ(c.valor("SELECT SATUA FROM DESDIS WHERE FICHA = 1").comoDouble(), 62.0); // 60 + the two kept rows of the last case
}

TEST_F(Gravacao, TabelaSemChaveOuInexistente) {
    c.executa("INSERT INTO SEMCHAVE (A, B) VALUES (1, 'x')");
    RecordSet rs;
    abreConsulta(c, rs, "SELECT * FROM SEMCHAVE");
    size_t i = rs.acrescenta();
    rs.define(i, 0, 2);
    EXPECT_EQ(gravaAlteracoes(c, rs, "SEMCHAVE", 0), 0); // inserting needs no key
    rs.define(0, 1, "y");
    EXPECT_THROW(gravaAlteracoes(c, rs, "SEMCHAVE", 0), kimb::Erro);
    EXPECT_THROW(gravaAlteracoes(c, rs, "NAO_HA", 0), kimb::Erro);
    // the key must be among the fields
    RecordSet semPk;
    abreConsulta(c, semPk, "SELECT HISTO FROM DESPES");
    semPk.exclui(0);
    EXPECT_THROW(gravaAlteracoes(c, semPk, "DESPES", 0), kimb::Erro);
    EXPECT_EQ(chavePrimaria(c, "DESSUB"), (std::vector<std::string>{"PKEMP", "NUMSUB"}));
}

TEST(TabelaDaConsulta, PrimeiraTabelaDepoisDoFrom) {
    const std::pair<const char*, const char*> casos[] = {
        {"select * from despes", "DESPES"},
        {"SELECT A.*, B.TIPO FROM CADCLI A INNER JOIN TABEMPRESA B ON B.EMPRESA = A.EMPRESA", "CADCLI"},
        {"SELECT (SELECT MAX(X) FROM OUTRA) AS M, 'from aspas' FROM\n  \"DesPes\" D", "DesPes"},
        {"SELECT COUNT(*) AS VALOR FROM DESPES A\nINNER JOIN DESDIS B ON B.FICHA = A.FICHA", "DESPES"},
        {"-- from comentario\nSELECT 1 /* from X */ FROM RDB$DATABASE", "RDB$DATABASE"},
        {"SELECT 1", ""},
    };
    for (const auto& [sql, tabela] : casos) EXPECT_EQ(tabelaDaConsulta(sql), tabela) << sql;
}

// A field set to NULL is written as NULL; a field never assigned is left to
// the column's default (the row copy rules need both).
TEST(GravacaoNuloEAusente, DaoLinhasDiferentes) {
    ParametrosConexao p;
    p.banco = teste::criaBaseTeste("gravacao_nulo");
    Conexao c(p);
    RecordSet rs;
    const std::string tabela = abreConsulta(c, rs, "SELECT * FROM DESCON WHERE CONTA = ''");
    auto nova = [&](const char* conta) {
        size_t i = rs.acrescenta();
        for (auto [campo, v] : {std::pair{"BANCO", "001"}, {"CONTA", conta}, {"BALCO", "311100"}, {"VINGRUPO", "110"},
                                {"VINCODIGO", "000"}})
            rs.define(i, rs.campo(campo), Valor(v));
        return i;
    };
    size_t a = nova("1");
    rs.define(a, rs.campo("CREDI"), Valor()); // NULL on purpose; DEBIT never assigned
    size_t b = nova("2");
    rs.define(b, rs.campo("DEBIT"), Decimal{1250, 2}); // CREDI never assigned
    EXPECT_FALSE(rs.atribuido(a, rs.campo("DEBIT")));
    EXPECT_TRUE(rs.atribuido(a, rs.campo("CREDI")));
    EXPECT_TRUE(rs.valor(a, rs.campo("DEBIT")).nulo()); // reads as null all the same
    ASSERT_EQ(gravaAlteracoes(c, rs, tabela, 0), 0);
    auto linha = [&](const char* conta) {
        Transacao t(c);
        Comando q(t, "SELECT CREDI, DEBIT FROM DESCON WHERE CONTA = ?");
        q.abreCom(conta);
        EXPECT_TRUE(q.proxima());
        std::string r = (q.nulo(0) ? std::string("NULL") : q.decimal(0).texto()) + ";" +
                        (q.nulo(1) ? std::string("NULL") : q.decimal(1).texto());
        q.fechaCursor();
        return r;
    };
    EXPECT_EQ(linha("1"), "NULL;0");
    EXPECT_EQ(linha("2"), "0;12.5");
    EXPECT_TRUE(rs.atribuido(0, rs.campo("DEBIT"))); // a written row is a loaded row
}

// One Gravador for a whole step: statements kept between calls, also when
// the sets it is given have their fields in another order.
TEST_F(Gravacao, GravadorDoPassoReusaComandosEntreConjuntos) {
    Transacao t(c);
    Gravador g(t, "DESPES");
    RecordSet a, b;
    abreConsulta(t, a, "SELECT PKEMP, FICHA, VADEM FROM DESPES WHERE PKEMP < 0");
    abreConsulta(t, b, "SELECT VADEM, PKEMP, FICHA FROM DESPES WHERE PKEMP < 0");
    for (int k = 0; k < 3; ++k) {
        novaLinha(a, 10 + k, 1, 1.5);
        EXPECT_EQ(g.grava(a, -1), 0);
        novaLinha(b, 20 + k, 1, 2.5);
        EXPECT_EQ(g.grava(b, -1), 0);
    }
    EXPECT_EQ(c.valor("SELECT COUNT(*) FROM DESPES").comoInteiro(), 3); // not committed yet
    t.commit();
    EXPECT_EQ(chaves(), "1,2,3,10,11,12,20,21,22");
    EXPECT_EQ(c.valor("SELECT SUM(VADEM) FROM DESPES WHERE PKEMP >= 10").comoDouble(), 12.0);
}
