// The balances refreshed at the end of a run: every bank or cash account of
// the consolidated database, of every entity, gets the credit, debit and
// balance of its movements, exact to the cent.
#include "common/Falhas.h"
#include "incorporation/Passos.h"
#include "support/BaseIncorporacao.h"

#include <tuple>

using namespace kimb;
using namespace kimb::incorp;
using namespace kimb::teste;

namespace {

class Saldos : public BaseIncorporacao {
protected:
    int reg = 0;
    void conta(const std::string& conta, Valor empresa, Valor saldoBanco = Valor()) {
        // Stale figures that the step must replace.
        sql("INSERT INTO DESCON (BANCO, CONTA, BALCO, VINGRUPO, VINCODIGO, EMPRESA, CREDI, DEBIT, SALDO, SALDOBANCO) "
            "VALUES ('001', ?, '111101', '001', '001', ?, 5, 5, 5, ?)",
            {Valor(conta), empresa, saldoBanco});
    }
    void movimento(const std::string& conta, Valor debito, Valor credito) {
        sql("INSERT INTO ORDCAI (REG, CONTA, DTLAN, DEBIT, CREDI) VALUES (?, ?, ?, ?, ?)",
            {Valor(++reg), Valor(conta), dia(2024, 2, 1), debito, credito});
    }
    struct Figuras {
        Decimal credi, debit, saldo;
    };
    Figuras figuras(const std::string& conta) {
        const std::vector<Valor> p{Valor(conta)};
        return {valor("SELECT CREDI FROM DESCON WHERE CONTA = ?", p).comoDecimal(),
                valor("SELECT DEBIT FROM DESCON WHERE CONTA = ?", p).comoDecimal(),
                valor("SELECT SALDO FROM DESCON WHERE CONTA = ?", p).comoDecimal()};
    }
    static Decimal d(const char* s) { return *Decimal::deTexto(s); }
};

TEST_F(Saldos, CreditoDebitoESaldoDeTodasAsContas) {
    struct Caso {
        const char* conta;
        Valor empresa;
        std::vector<std::pair<Valor, Valor>> movimentos; // debit, credit
        const char *credi, *debit, *saldo;
    };
    const std::vector<Caso> casos = {
        {"2001", Valor(int64_t{1}), {}, "0", "0", "0"},
        {"2002", Valor(int64_t{1}), {{Valor(), Valor(1000.0)}, {Valor(200.25), Valor(234.5)}, {Valor(34.0), Valor()}},
         "1234.5", "234.25", "1000.25"},
        {"2003", Valor(int64_t{2}), {{Valor(250.5), Valor(0.0)}}, "0", "250.5", "-250.5"},
        // Another entity and none: every account of the database.
        {"2004", Valor(), {{Valor(0.1), Valor(0.2)}, {Valor(0.2), Valor(0.1)}}, "0.3", "0.3", "0"},
        // Sums to the cent, halves away from zero.
        {"2005", Valor(int64_t{9}), {{Valor(0.125), Valor(-0.125)}, {Valor(0.0), Valor(-0.25)}}, "-0.38", "0.13", "-0.51"},
    };
    for (const Caso& c : casos) {
        conta(c.conta, c.empresa, Valor(10.456));
        for (const auto& [deb, cre] : c.movimentos) movimento(c.conta, deb, cre);
    }
    // A movement of an account the database does not hold changes nothing.
    movimento("9999", Valor(1.0), Valor(2.0));
    // Movements whose account differs from the account's code only by
    // trailing blanks are the account's, as the database compares them.
    conta("2006", Valor(int64_t{1}), Valor(10.456));
    movimento("2006 ", Valor(7.0), Valor(10.0));
    movimento("2006", Valor(1.0), Valor());
    conta("2007", Valor(int64_t{1}), Valor(10.456));
    movimento("2007  ", Valor(7.0), Valor(10.0));

    ATUALIZA_SALDOS_EXTRA(*inc);
    ATUALIZA_SALDOS_CONTA(*inc);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.conta);
        const Figuras f = figuras(c.conta);
        EXPECT_EQ(f.credi, d(c.credi));
        EXPECT_EQ(f.debit, d(c.debit));
        EXPECT_EQ(f.saldo, d(c.saldo));
        // The bank balance is not recomputed, only taken to two decimals.
        EXPECT_EQ(valor("SELECT SALDOBANCO FROM DESCON WHERE CONTA = ?", {Valor(c.conta)}).comoDecimal(), d("10.46"));
    }
    for (const auto& [c, credi, debit, saldo] : {std::tuple{"2006", "10", "8", "2"}, std::tuple{"2007", "10", "7", "3"}}) {
        SCOPED_TRACE(c);
        const Figuras f = figuras(c);
        EXPECT_EQ(f.credi, d(credi));
        EXPECT_EQ(f.debit, d(debit));
        EXPECT_EQ(f.saldo, d(saldo));
    }
    EXPECT_TRUE(ui.mensagens.empty());
}

TEST_F(Saldos, FalhaDesfazAEtapaInteira) {
    for (const char* c : {"3001", "3002", "3003"}) {
        conta(c, Valor(int64_t{1}));
        movimento(c, Valor(1.0), Valor(3.0));
    }
    falhas::armaPonto("linha-ATUALIZA_SALDOS_CONTA", 2, falhas::AcaoPonto::Lanca);
    EXPECT_ANY_THROW(ATUALIZA_SALDOS_CONTA(*inc));
    for (const char* c : {"3001", "3002", "3003"}) {
        SCOPED_TRACE(c);
        const Figuras f = figuras(c);
        EXPECT_EQ(f.credi, d("5"));
        EXPECT_EQ(f.saldo, d("5"));
    }
    // A refused update does the same.
    falhas::desarma();
    falhas::falhaNoTexto("UPDATE DESCON SET SALDOBANCO");
    EXPECT_ANY_THROW(ATUALIZA_SALDOS_CONTA(*inc));
    EXPECT_EQ(figuras("3001").credi, d("5"));
    falhas::desarma();
    ATUALIZA_SALDOS_CONTA(*inc);
    EXPECT_EQ(figuras("3003").saldo, d("2"));
}

} // namespace
