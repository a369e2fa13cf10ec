// Transfers between accounts, the court of accounts' daily postings, the
// reconciliation of revenue with deposits (balancing credit orders and the
// credit-order generator), and the rebuild of one entity's balancing orders.
#include "common/Falhas.h"
#include "common/Texto.h"
#include "data/Consulta.h"
#include "data/ErroBanco.h"
#include "data/Gatilhos.h"
#include "data/Transacao.h"
#include "incorporation/etapas/OrdensCredito.h"
#include "incorporation/Passos.h"
#include "support/BaseExecucao.h"

#include <tuple>

using namespace kimb;
using namespace kimb::incorp;
using namespace kimb::teste;

namespace {

class Transferencia : public BaseExecucao {
protected:
    void SetUp() override {
        BaseExecucao::SetUp();
        sql("INSERT INTO DESCON (BANCO, CONTA, BALCO, VINGRUPO, VINCODIGO, EMPRESA) VALUES ('001', '2222', '111102', '001', '001', 1)");
        sql("INSERT INTO DESCON (BANCO, CONTA, BALCO, VINGRUPO, VINCODIGO, EMPRESA) VALUES ('001', '3333', '111103', '001', '001', 2)");
        sql("UPDATE DESCON SET EMPRESA = 1 WHERE CONTA = '1111'");
        sql("INSERT INTO RECDIS (FICHA, EMPRESA, CODRE, VINGRUPO, VINCODIGO, EXTRA) VALUES (21, 2, '1.1.1', '001', '001', 'N')");
    }

    void transferencia(int ntransf, double valor, Valor dtlan = dia(2024, 2, 1), int empresa = 7) {
        linha("TRANSFERENCIA", {{"NTRANSF", ntransf}, {"CONTAORIGEM", "1111"}, {"CONTADESTINO", "2222"}, {"DTLAN", dtlan},
                                {"VALOR", valor}, {"NOME", "TRANSF"}, {"EMPRESA", empresa}});
    }
    void lancamento(double sequencia, Valor codif, double debit, double credi, Valor datae = dia(2024, 2, 1), int ug = 7) {
        linha("CONDIA_TCE", {{"SEQUENCIA", sequencia}, {"UG", ug}, {"BALCO", "111101"}, {"DATAE", datae}, {"DEBIT", debit},
                             {"CREDI", credi}, {"IE", 4}, {"CODIF", codif}});
    }
    // Revenue of the consolidated database on allocation `ficha`.
    void receita(int nlanc, const char* conta, const char* dtlan, double varec, int ficha = 20) {
        sql("INSERT INTO RECEIT (NLANC, FICHA, CONTA, DTLAN, VAREC) VALUES (?, ?, ?, ?, ?)", {nlanc, ficha, conta, dtlan, varec});
    }
    void ordem(int ordcre, const char* conta, const char* dtlan, double valor) {
        sql("INSERT INTO ORDCRE (ORDCRE, CONTA, DTLAN, NOME, VALOR) VALUES (?, ?, ?, 'DEPOSITO', ?)", {ordcre, conta, dtlan, valor});
    }
    // The second value of summary row `titulo` (credits), "" when not shown.
    std::string segundoValor(const std::string& titulo) const {
        const auto& l = inc->resumo.linhas();
        for (size_t i = 0; i + 5 < l.size(); ++i)
            if (l[i].find("  " + titulo + "  ") != std::string::npos)
                return l[i + 5].find(':') == std::string::npos ? "" : l[i + 5].substr(l[i + 5].find(':') + 2);
        return "";
    }
    // The balancing orders (name, account, day, value), in number order.
    std::vector<std::tuple<int64_t, std::string, std::string, std::string>> ordensDeDeposito(const char* nome) {
        std::vector<std::tuple<int64_t, std::string, std::string, std::string>> r;
        RecordSet rs;
        bd::abreConsulta(dm->Conexao, rs,
                         "SELECT ORDCRE, CONTA, CAST(DTLAN AS DATE) AS DIA, CAST(VALOR AS NUMERIC(18,2)) AS VALOR FROM ORDCRE "
                         "WHERE NOME = ? ORDER BY ORDCRE",
                         {Valor(utf8ParaWin1252(nome))});
        for (size_t i = 0; i < rs.linhasArmazenadas(); ++i)
            r.emplace_back(rs.valor(i, 0).comoInteiro(), rs.valor(i, 1).comoTexto(), rs.valor(i, 2).comoTexto(),
                           rs.valor(i, 3).comoDecimal().texto());
        return r;
    }
    int64_t gerador() { return bd::valorGerador(dm->Conexao, "GEN_ORDCRE"); }
};

using Ordens = std::vector<std::tuple<int64_t, std::string, std::string, std::string>>;

} // namespace

TEST_F(Transferencia, TransferenciasNovasJaPresentesEForaDoPeriodo) {
    sql("INSERT INTO TRANSFERENCIA (NTRANSF, CONTAORIGEM, CONTADESTINO, DTLAN, VALOR, EMPRESA_UG, NTRANSF_UG) "
        "VALUES (40, '1111', '2222', '2024-01-10', 5, 7, 1)");
    transferencia(1, 5);                        // already there: rejected
    transferencia(2, 10.10);                    // new
    transferencia(3, 0.2);                      // new
    transferencia(3, 0.2);                      // the same again in the file: rejected
    transferencia(4, 99, dia(2024, 4, 1));      // outside the period
    transferencia(5, 99, dia(2024, 2, 1), 8);   // another entity
    TRANSFERENCIA(*inc);
    EXPECT_EQ(contagem("TRANSFERÊNCIA ENTRE CONTAS"), (Contagem{4, 2, 2, "10,30"}));
    EXPECT_EQ(segundoValor("TRANSFERÊNCIA ENTRE CONTAS"), "");
    EXPECT_EQ(n("SELECT COUNT(*) FROM TRANSFERENCIA WHERE EMPRESA_UG = 7"), 3);
    EXPECT_EQ(n("SELECT COUNT(*) FROM TRANSFERENCIA WHERE NTRANSF_UG IN (2, 3) AND NTRANSF > 0 AND EMPRESA_UG = 7"), 2);
    EXPECT_EQ(valor("SELECT VALOR FROM TRANSFERENCIA WHERE NTRANSF_UG = 2"), Valor(10.10));

    // A second run adds nothing.
    inc->resumo.limpa();
    TRANSFERENCIA(*inc);
    EXPECT_EQ(contagem("TRANSFERÊNCIA ENTRE CONTAS"), (Contagem{4, 0, 4, "0,00"}));
    EXPECT_EQ(n("SELECT COUNT(*) FROM TRANSFERENCIA"), 3);
}

TEST_F(Transferencia, ResumosComZerosSemLinhasNoArquivo) {
    TRANSFERENCIA(*inc);
    CONDIA_TCE(*inc);
    EXPECT_EQ(contagem("TRANSFERÊNCIA ENTRE CONTAS"), (Contagem{0, 0, 0, "0,00"}));
    EXPECT_EQ(contagem("DIARIO"), (Contagem{0, 0, 0, "0,00"}));
    EXPECT_TRUE(ui.mensagens.empty());
}

TEST_F(Transferencia, TransferenciaRecusadaEhRejeitadaEAsOutrasFicam) {
    transferencia(1, 5);
    transferencia(2, 7);
    linha("TRANSFERENCIA", {{"NTRANSF", 3}, {"CONTAORIGEM", "9999"}, {"CONTADESTINO", "2222"}, {"DTLAN", dia(2024, 2, 1)},
                            {"VALOR", 100.0}, {"EMPRESA", 7}}); // no such account
    TRANSFERENCIA(*inc);
    EXPECT_EQ(contagem("TRANSFERÊNCIA ENTRE CONTAS"), (Contagem{3, 2, 1, "12,00"}));
    EXPECT_EQ(ui.mensagens.size(), 1u);
    EXPECT_EQ(n("SELECT COUNT(*) FROM TRANSFERENCIA"), 2);
}

TEST_F(Transferencia, DiarioFornecedoresEDebitosECreditos) {
    // Supplier 1 keeps source code 51; supplier 2 is known by its own code.
    sql("INSERT INTO DESFOR (CODIF, NOME) VALUES (51, 'OUTRO COM O MESMO CODIGO')");
    sql("INSERT INTO CONDIA_TCE (SEQUENCIA, UG, UG_UG, SEQUENCIA_UG, DEBIT, CREDI) VALUES (900, 1, 7, 10, 1, 1)");
    sql("INSERT INTO CONDIA_TCE (SEQUENCIA, UG, UG_UG, SEQUENCIA_UG, DEBIT, CREDI) VALUES (901, 2, 7, 11, 1, 1)");
    struct Caso {
        double sequencia;
        Valor codif;
        double debit, credi;
        Valor esperado; // CODIF written; null: not written by this run
    };
    const Valor nulo;
    const std::vector<Caso> casos = {
        {10, 2, 1, 0, nulo},           // already there for the target entity: rejected
        {11, 2, 0.1, 0, 2},            // there only for another target entity: new
        {12, 51, 100.25, 0, 1},        // found by its source code (CODIF_UG) first
        {13, 2, 0, 40.5, 2},           // found by its own code
        {14, 77, 0.2, 0.3, 77},        // unknown: keeps the file's code
        {15, nulo, 3, 4, nulo},        // blank: keeps the file's (none)
    };
    for (const Caso& c : casos) lancamento(c.sequencia, c.codif, c.debit, c.credi);
    lancamento(16, 2, 50, 50, dia(2024, 4, 2)); // outside the period
    lancamento(17, 2, 50, 50, dia(2024, 2, 2), 8); // another entity
    CONDIA_TCE(*inc);
    EXPECT_EQ(contagem("DIARIO"), (Contagem{6, 5, 1, "103,55"}));
    EXPECT_EQ(segundoValor("DIARIO"), "44,80");
    for (const Caso& c : casos) {
        if (c.sequencia == 10) continue;
        const std::vector<Valor> chave = {c.sequencia};
        EXPECT_EQ(n("SELECT COUNT(*) FROM CONDIA_TCE WHERE UG = 1 AND UG_UG = 7 AND SEQUENCIA_UG = ? AND SEQUENCIA > 0", chave), 1)
            << c.sequencia;
        EXPECT_EQ(valor("SELECT CODIF FROM CONDIA_TCE WHERE UG = 1 AND SEQUENCIA_UG = ?", chave), c.esperado) << c.sequencia;
    }
    EXPECT_EQ(n("SELECT COUNT(*) FROM CONDIA_TCE"), 7);

    inc->resumo.limpa();
    CONDIA_TCE(*inc);
    EXPECT_EQ(contagem("DIARIO"), (Contagem{6, 0, 6, "0,00"}));
    EXPECT_EQ(n("SELECT COUNT(*) FROM CONDIA_TCE"), 7);
}

// Many postings, locally and through a server (where they go a block of rows
// per statement): the same rows written, the row the database refuses left
// out alone, a number repeated in the file taken once.
TEST_F(Transferencia, DiarioEmBlocosPeloServidorComoLinhaALinha) {
    const std::string local = dm->Conexao.parametros().banco;
    for (const bool servidor : {false, true}) {
        SCOPED_TRACE(servidor ? "servidor" : "local");
        if (servidor) {
            if (servidorTeste().empty()) GTEST_SKIP() << "sem servidor de teste";
            dm->conectaEm(servidorTeste() + local);
        }
        sql("DELETE FROM CONDIA_TCE");
        arquivo("CONDIA_TCE").esvazia();
        inc->resumo.limpa();
        ui.mensagens.clear();
        for (int s = 1001; s <= 1070; ++s) {
            const size_t l = linha("CONDIA_TCE", {{"SEQUENCIA", s}, {"UG", 7}, {"BALCO", "111101"}, {"DATAE", dia(2024, 2, 1)},
                                                  {"DEBIT", s / 100.0}, {"CREDI", 0.0}, {"IE", 4}, {"CODIF", 2}});
            if (s == 1010 || s == 1050) // longer than the column: refused by the database
                arquivo("CONDIA_TCE").define(l, arquivo("CONDIA_TCE").campo("DISCRI"), Valor(std::string(200, 'X')));
        }
        lancamento(1020, 2, 99, 0); // the same number again: already there
        CONDIA_TCE(*inc);
        EXPECT_EQ(contagem("DIARIO"), (Contagem{71, 68, 3, "704,25"}));
        EXPECT_EQ(ui.mensagens.size(), 2u);
        EXPECT_EQ(n("SELECT COUNT(*) FROM CONDIA_TCE"), 68);
        EXPECT_EQ(n("SELECT COUNT(DISTINCT SEQUENCIA) FROM CONDIA_TCE"), 68);
        EXPECT_EQ(n("SELECT COUNT(*) FROM CONDIA_TCE WHERE SEQUENCIA_UG IN (1010, 1050)"), 0);
        EXPECT_EQ(valor("SELECT CAST(SUM(DEBIT) AS NUMERIC(18,2)) FROM CONDIA_TCE").comoDecimal(), *Decimal::deTexto("704.25"));
        EXPECT_EQ(n("SELECT COUNT(*) FROM CONDIA_TCE WHERE SEQUENCIA_UG = 1020 AND DEBIT = 10.2"), 1);
    }
}

TEST_F(Transferencia, OrdemDeCreditoEquilibraReceitaEDepositos) {
    sql("INSERT INTO DESFOR (CODIF, NOME) VALUES (3, 'TRES')"); // referenced below
    // 2024-02-01 on 1111: revenue 100.00 in two entries, deposits 60.00.
    receita(1, "1111", "2024-02-01", 70.1);
    receita(2, "1111", "2024-02-01", 29.9);
    ordem(5, "1111", "2024-02-01", 60);
    // 2024-02-02 on 1111: deposits 60.00 without revenue.
    ordem(6, "1111", "2024-02-02", 60);
    // 2024-02-03 on 2222: equal to the cent (0.1 + 0.2 against 0.3).
    receita(3, "2222", "2024-02-03", 0.1);
    receita(4, "2222", "2024-02-03", 0.2);
    ordem(7, "2222", "2024-02-03", 0.3);
    // 2024-02-04 on 2222: revenue 50.00 and a deposit a commitment refers to, which does not count.
    receita(5, "2222", "2024-02-04", 50);
    ordem(8, "2222", "2024-02-04", 50);
    sql("UPDATE DESPES SET ORDCRE = 8 WHERE PKEMP = 501");
    // 2024-02-05 on 3333 (another entity's account): a difference below the cent.
    receita(6, "3333", "2024-02-05", 10.004, 21);
    ordem(9, "3333", "2024-02-05", 10);
    // Outside the period.
    receita(7, "1111", "2024-04-01", 500);
    ordem(20, "2222", "2024-04-02", 1);

    ORDCRE(*inc);
    const Ordens esperadas = {{21, "1111", "01/02/2024", "40.00"}, {22, "1111", "02/02/2024", "-60.00"}, {23, "2222", "04/02/2024", "50.00"}};
    EXPECT_EQ(ordensDeDeposito("Depósito de receita nesta data"), esperadas);
    EXPECT_EQ(n("SELECT COUNT(*) FROM ORDCRE"), 9);
    EXPECT_EQ(n("SELECT TIPODOCFINAN FROM ORDCRE WHERE ORDCRE = 21"), 1);
    EXPECT_EQ(gerador(), 24);
    EXPECT_EQ(inc->ctx._ORDCRE, 24);
    EXPECT_TRUE(ui.mensagens.empty());
    EXPECT_TRUE(inc->resumo.linhas().empty()); // no summary row

    // Balanced now: a second run adds nothing.
    ORDCRE(*inc);
    EXPECT_EQ(n("SELECT COUNT(*) FROM ORDCRE"), 9);
}

// Revenue and deposits stamped with an hour on the period's last day are the
// period's: balanced by the run's reconciliation, and a second run adds nothing.
TEST_F(Transferencia, OrdemDeCreditoNoUltimoDiaComHora) {
    receita(1, "1111", "2024-03-31 15:30:00", 100);
    ordem(5, "2222", "2024-03-31 09:00:00", 30);
    ORDCRE(*inc);
    const Ordens esperadas = {{6, "2222", "31/03/2024", "-30.00"}, {7, "1111", "31/03/2024", "100.00"}};
    EXPECT_EQ(ordensDeDeposito("Depósito de receita nesta data"), esperadas);
    ORDCRE(*inc);
    EXPECT_EQ(n("SELECT COUNT(*) FROM ORDCRE"), 3);
}

TEST_F(Transferencia, OrdemDeCreditoRecusadaDesfazTodasEOGeradorNaoRecua) {
    receita(1, "1111", "2024-02-01", 100);
    receita(2, "2222", "2024-02-01", 30);
    ordem(5, "2222", "2024-03-01", 12.5);
    bd::defineGerador(dm->Conexao, "GEN_ORDCRE", 90);
    falhas::falhaNoTexto("INSERT INTO ORDCRE"); // the first balancing order
    ORDCRE(*inc);
    ASSERT_EQ(ui.mensagens.size(), 2u); // the refusal, and that none was written
    EXPECT_EQ(ui.mensagens[1].texto,
              "Nenhuma das 3 ordens de crédito de depósito de receita foi gravada: a base recusou 1 delas.");
    EXPECT_EQ(n("SELECT COUNT(*) FROM ORDCRE"), 1);
    // A generator only moves forward: one another module set past the table's
    // numbers is left where it is.
    EXPECT_EQ(gerador(), 90);

    // Without the fault the three are written.
    ORDCRE(*inc);
    EXPECT_EQ(n("SELECT COUNT(*) FROM ORDCRE"), 4);
    EXPECT_EQ(gerador(), 90);
}

TEST_F(Transferencia, OrdensCreditoDaEntidade) {
    // Entity 1's revenue (allocation 20) and accounts 1111, 2222; entity 2's
    // revenue (allocation 21) on its account 3333.
    receita(1, "1111", "2024-02-01", 100.005); // no deposits: the whole revenue, rounded
    receita(2, "2222", "2024-02-01", 80);
    ordem(5, "2222", "2024-02-01", 30.5);      // 49.50 left
    receita(3, "2222", "2024-02-02", 10);
    ordem(6, "2222", "2024-02-02", 10);        // balanced
    ordem(7, "1111", "2024-02-03", 25);        // deposits without revenue: left alone
    receita(4, "3333", "2024-02-01", 70, 21);  // another entity
    receita(5, "1111", "2024-04-01", 70);      // outside the period
    receita(6, "1111", "2024-02-04", 5);
    receita(7, "1111", "2024-02-04", -5);      // revenue that sums to nothing: no order
    struct Caso {
        const char* nome;
        const char* trava;
    };
    for (const Caso& c : {Caso{"sem trava", nullptr}, Caso{"com trava", "2024-01-31"}}) {
        SCOPED_TRACE(c.nome);
        sql("DELETE FROM ORDCRE WHERE ORDCRE NOT IN (5, 6, 7)");
        sql("UPDATE CADCLI SET TRAVA = ?", {c.trava ? Valor(c.trava) : Valor()});
        if (n("SELECT COUNT(*) FROM CADCLI") == 0) sql("INSERT INTO CADCLI (EMPRESA, TRAVA) VALUES (1, ?)", {c.trava ? Valor(c.trava) : Valor()});
        const Valor trava = valor("SELECT TRAVA FROM CADCLI");
        {
            bd::Transacao t(dm->Conexao);
            std::vector<std::string> recusas;
            EXPECT_EQ(ORDENS_CREDITO(t, "1", Data::deAMD(2024, 1, 1), Data::deAMD(2024, 3, 31),
                                     [&](const bd::ErroBanco& e) { recusas.push_back(e.what()); }),
                      0u);
            EXPECT_TRUE(recusas.empty());
            t.commit();
        }
        EXPECT_EQ(valor("SELECT TRAVA FROM CADCLI"), trava);
        // Numbered by the database (ORDCRE 0 written).
        Ordens escritas = ordensDeDeposito("Depósito de Receita nesta data");
        for (auto& o : escritas) {
            EXPECT_GT(std::get<0>(o), 0);
            std::get<0>(o) = 0;
        }
        const Ordens esperadas = {{0, "1111", "01/02/2024", "100.01"}, {0, "2222", "01/02/2024", "49.50"}};
        EXPECT_EQ(escritas, esperadas);

        // A second run adds nothing.
        {
            bd::Transacao t(dm->Conexao);
            ORDENS_CREDITO(t, "1", Data::deAMD(2024, 1, 1), Data::deAMD(2024, 3, 31), {});
            t.commit();
        }
        EXPECT_EQ(n("SELECT COUNT(*) FROM ORDCRE"), 5);
    }
}

TEST_F(Transferencia, OrdensCreditoRecusasEFalhasPoemATravaDeVolta) {
    if (n("SELECT COUNT(*) FROM CADCLI") == 0) sql("INSERT INTO CADCLI (EMPRESA) VALUES (1)");
    sql("UPDATE CADCLI SET TRAVA = '2024-01-31'");
    const Valor trava = valor("SELECT TRAVA FROM CADCLI");
    receita(1, "1111", "2024-02-01", 100);
    receita(2, "2222", "2024-02-01", 80);

    // One refused row is undone alone and told to the callback.
    {
        bd::Transacao t(dm->Conexao);
        falhas::falhaNoTexto("INSERT INTO ORDCRE");
        size_t vistas = 0;
        EXPECT_EQ(ORDENS_CREDITO(t, "1", Data::deAMD(2024, 1, 1), Data::deAMD(2024, 3, 31),
                                 [&](const bd::ErroBanco&) { ++vistas; }),
                  1u);
        EXPECT_EQ(vistas, 1u);
        EXPECT_EQ(t.valor("SELECT TRAVA FROM CADCLI"), trava);
        t.commit();
    }
    EXPECT_EQ(n("SELECT COUNT(*) FROM ORDCRE"), 1);
    EXPECT_EQ(valor("SELECT TRAVA FROM CADCLI"), trava);

    // An error that interrupts it passes on, with the lock date already back
    // inside the caller's unit of work.
    {
        bd::Transacao t(dm->Conexao);
        falhas::falhaNoTexto("INNER JOIN DESCON");
        EXPECT_THROW(ORDENS_CREDITO(t, "1", Data::deAMD(2024, 1, 1), Data::deAMD(2024, 3, 31), {}), bd::ErroBanco);
        EXPECT_EQ(t.valor("SELECT TRAVA FROM CADCLI"), trava);
        t.commit();
    }
    EXPECT_EQ(valor("SELECT TRAVA FROM CADCLI"), trava);
    EXPECT_EQ(n("SELECT COUNT(*) FROM ORDCRE"), 1);
}
