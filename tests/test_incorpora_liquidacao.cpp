// Advances with their documents and liquidations with their items, attached
// to the commitments incorporated into the target entity.
#include "common/Falhas.h"
#include "data/ErroBanco.h"
#include "incorporation/Passos.h"
#include "support/BaseExecucao.h"

using namespace kimb;
using namespace kimb::incorp;
using namespace kimb::teste;

namespace {

class Adiantamentos : public BaseExecucao {
protected:
    void adiantamento(int pkemp, int numsub, Valor data, int empresa = 7) {
        linha("DESPESAD", {{"PKEMP", pkemp}, {"NUMSUB", numsub}, {"DTPRESTACAO", data}, {"TOTALPRESTACAO", 1000}, {"EMPRESA", empresa}});
    }
    void documento(const char* tabela, int pkemp, int numsub, int item, double total) {
        linha(tabela, {{"PKEMP", pkemp}, {"NUMSUB", numsub}, {"ITEM", item}, {"TOTAL", total}, {"EMPRESA", 7}});
    }
};

class Liquidacoes : public BaseExecucao {
protected:
    struct Liq {
        int pkemp, numsub;
        double vadem = 100, anula = 0, vapag = 0;
        Valor numsuba = Valor();
        Valor datae = dia(2024, 2, 10);
        int ficha = 3;
    };
    void liquidacao(const Liq& l) {
        linha("VIEWLIQ", {{"PKEMP", l.pkemp}, {"NUMSUB", l.numsub}, {"DATAE", l.datae}, {"VADEM", l.vadem}, {"ANULA", l.anula},
                          {"VAPAG", l.vapag}, {"NUMSUBA", l.numsuba}, {"FICHA", l.ficha}, {"EMPRESA", 7}});
    }
    void item(int pkemp, int numliq, int item) {
        linha("VIEWLIQ_ITEM", {{"PKEMP", pkemp}, {"NUMLIQ", numliq}, {"ITEM", item}, {"VLTOTAL", 1.5}, {"EMPRESA", 7}});
    }
    Valor daLiquidacao(const char* coluna, int pkemp, int numsub) {
        return valor(std::string("SELECT ") + coluna + " FROM VIEWLIQ WHERE PKEMP = ? AND NUMSUB = ?", {pkemp, numsub});
    }
};

} // namespace

TEST_F(Adiantamentos, NovosJaPresentesESemEmpenho) {
    sql("INSERT INTO DESPESAD (PKEMP, NUMSUB, EMPRESA_UG, PKEMP_UG) VALUES (502, 1, 7, 2)");
    adiantamento(1, 1, dia(2024, 2, 1));  // new, with three documents and two temporary ones
    adiantamento(9, 1, dia(2024, 2, 1));  // its commitment is another entity's: rejected, documents unread
    adiantamento(2, 1, dia(2024, 3, 31)); // already there: nothing, no counter
    adiantamento(1, 2, dia(2024, 4, 1));  // after the period
    adiantamento(1, 3, dia(2024, 2, 1), 8); // another source entity
    documento("DESPESADDOC", 1, 1, 1, 10);
    documento("DESPESADDOC", 1, 1, 2, 20.5);
    documento("DESPESADDOC", 1, 1, 3, 0.25);
    documento("DESPESADDOC_TEMP", 1, 1, 1, 7);
    documento("DESPESADDOC_TEMP", 1, 1, 2, 8);
    documento("DESPESADDOC", 9, 1, 1, 99);
    documento("DESPESADDOC", 2, 1, 1, 99);
    DESPESAD(*inc);
    EXPECT_EQ(contagem("PRESTAÇÃO DE CONTAS DE ADIANTAMENTO"), (Contagem{3, 3, 1, "30,75"}));
    EXPECT_EQ(linhasDe("DESPESAD", "PKEMP = 501 AND NUMSUB = 1 AND EMPRESA_UG = 7 AND PKEMP_UG = 1"), 1);
    EXPECT_EQ(linhasDe("DESPESAD"), 2);
    EXPECT_EQ(linhasDe("DESPESADDOC", "PKEMP = 501 AND EMPRESA_UG = 7 AND PKEMP_UG = 1"), 3);
    EXPECT_EQ(linhasDe("DESPESADDOC"), 3);
    EXPECT_EQ(linhasDe("DESPESADDOC_TEMP", "PKEMP = 501 AND EMPRESA_UG = 7 AND PKEMP_UG = 1"), 2);
    EXPECT_EQ(n("SELECT CAST(SUM(TOTAL) * 100 AS INTEGER) FROM DESPESADDOC"), 3075);

    // A second run adds nothing.
    inc->resumo.limpa();
    DESPESAD(*inc);
    EXPECT_EQ(contagem("PRESTAÇÃO DE CONTAS DE ADIANTAMENTO"), (Contagem{3, 0, 1, "0,00"}));
    EXPECT_EQ(linhasDe("DESPESAD") + linhasDe("DESPESADDOC") + linhasDe("DESPESADDOC_TEMP"), 7);
}

TEST_F(Adiantamentos, ArquivoSemAdiantamentos) {
    DESPESAD(*inc);
    EXPECT_EQ(contagem("PRESTAÇÃO DE CONTAS DE ADIANTAMENTO"), (Contagem{0, 0, 0, "0,00"}));
    EXPECT_TRUE(ui.estados.empty());
}

TEST_F(Liquidacoes, NovasExistentesEAnulacoesNasDuasFases) {
    liquidacaoNaBase(502, 1, 2);      // without payment
    liquidacaoNaBase(502, 2, 2);      // without payment
    liquidacaoNaBase(502, 3, 2, 50);  // paid
    liquidacao({.pkemp = 1, .numsub = 1, .vadem = 80, .anula = 10, .vapag = 80});  // new: ANULA 0
    liquidacao({.pkemp = 1, .numsub = 2, .vadem = -10, .anula = 10});              // new annulment: keeps ANULA
    liquidacao({.pkemp = 2, .numsub = 1, .vadem = -30, .anula = 5, .numsuba = 7});  // found: VADEM, ANULA, VAPAG
    liquidacao({.pkemp = 2, .numsub = 2, .vadem = -40, .anula = 6, .vapag = 12});  // found, no NUMSUBA: VADEM, VAPAG
    liquidacao({.pkemp = 2, .numsub = 3, .vadem = 70, .vapag = 70});               // found paid: rejected
    liquidacao({.pkemp = 9, .numsub = 1});                                         // another entity's commitment
    liquidacao({.pkemp = 1, .numsub = 3, .vadem = 5, .vapag = 5, .datae = dia(2024, 5, 2)}); // later: the second phase
    liquidacao({.pkemp = 3, .numsub = 1, .ficha = 4}); // the commitment is on another source allocation
    // The items of both liquidations of commitment 1 are written once, each with its liquidation.
    item(1, 1, 1);
    item(1, 1, 2);
    item(1, 2, 1);
    item(1, 3, 1);
    item(2, 1, 1); // of a liquidation found already there: its items were written with it
    LIQUIDACAO(*inc);
    EXPECT_EQ(contagem("LIQUIDAÇÃO ORÇAMENTÁRIA/EXTRA ORÇAMENTÁRIA"), (Contagem{7, 4, 3, "92,00"}));
    // Every liquidation again: those with a payment rejected, those without updated again.
    EXPECT_EQ(contagem("LIQUIDAÇÃO RESTOS À PAGAR"), (Contagem{8, 3, 5, "5,00"}));
    struct Caso {
        int pkemp, numsub;
        double vadem, anula, vapag;
    };
    for (const Caso& c : {Caso{501, 1, 80, 0, 80}, Caso{501, 2, -10, 10, 0}, Caso{502, 1, -30, 5, 0}, Caso{502, 2, -40, 0, 12},
                          Caso{502, 3, 0, 0, 50}, Caso{501, 3, 5, 0, 5}}) {
        EXPECT_EQ(daLiquidacao("VADEM", c.pkemp, c.numsub).comoDouble(), c.vadem) << c.pkemp << "/" << c.numsub;
        EXPECT_EQ(daLiquidacao("ANULA", c.pkemp, c.numsub).comoDouble(), c.anula) << c.pkemp << "/" << c.numsub;
        EXPECT_EQ(daLiquidacao("VAPAG", c.pkemp, c.numsub).comoDouble(), c.vapag) << c.pkemp << "/" << c.numsub;
    }
    EXPECT_EQ(daLiquidacao("PKEMP_UG", 501, 1).comoInteiro(), 1);
    EXPECT_EQ(daLiquidacao("EMPRESA_UG", 501, 1).comoInteiro(), 7);
    EXPECT_EQ(linhasDe("VIEWLIQ"), 6);
    EXPECT_EQ(linhasDe("VIEWLIQ_ITEM", "PKEMP = 501 AND EMPRESA_UG = 7 AND PKEMP_UG = 1"), 4);
    EXPECT_EQ(linhasDe("VIEWLIQ_ITEM"), 4);
    EXPECT_TRUE(ui.mensagens.empty());
    gatilhosAtivos({"TU_DESPES_SALDO_SUBEMPENHAR"});

    // A second run adds nothing.
    LIQUIDACAO(*inc);
    EXPECT_EQ(linhasDe("VIEWLIQ") + linhasDe("VIEWLIQ_ITEM"), 10);
}

TEST_F(Liquidacoes, SemRestosSoAFaseDoPeriodo) {
    inc->ctx.INCORPORA_RESTOS = false;
    liquidacao({.pkemp = 1, .numsub = 1, .vapag = 25.5});
    liquidacao({.pkemp = 1, .numsub = 2, .datae = dia(2023, 12, 20)});
    LIQUIDACAO(*inc);
    EXPECT_EQ(contagem("LIQUIDAÇÃO ORÇAMENTÁRIA/EXTRA ORÇAMENTÁRIA"), (Contagem{1, 1, 0, "25,50"}));
    EXPECT_TRUE(linhaDoResumo("LIQUIDAÇÃO RESTOS À PAGAR").empty());
    EXPECT_EQ(linhasDe("VIEWLIQ"), 1);
}

TEST_F(Liquidacoes, ArquivoSemLiquidacoes) {
    LIQUIDACAO(*inc);
    EXPECT_EQ(contagem("LIQUIDAÇÃO"), (Contagem{0, 0, 0, "0,00"}));
    EXPECT_EQ(inc->resumo.linhas().size(), 6u);
    gatilhosAtivos({"TU_DESPES_SALDO_SUBEMPENHAR"});
}

TEST_F(Liquidacoes, LinhaRecusadaContaComoRejeitada) {
    // The target's own liquidation 501/1 holds the key the new one would take.
    sql("INSERT INTO VIEWLIQ (PKEMP, NUMSUB, VADEM) VALUES (501, 1, 1)");
    liquidacao({.pkemp = 1, .numsub = 1, .vapag = 10});
    liquidacao({.pkemp = 1, .numsub = 2, .vapag = 20});
    item(1, 1, 1);
    inc->ctx.INCORPORA_RESTOS = false;
    LIQUIDACAO(*inc);
    EXPECT_EQ(contagem("LIQUIDAÇÃO ORÇAMENTÁRIA/EXTRA ORÇAMENTÁRIA"), (Contagem{2, 1, 1, "20,00"}));
    EXPECT_EQ(ui.mensagens.size(), 1u);
    EXPECT_EQ(linhasDe("VIEWLIQ_ITEM"), 0);
}

TEST_F(Liquidacoes, FalhaNoMeioNaoDeixaNadaEReligaOGatilho) {
    liquidacao({.pkemp = 1, .numsub = 1, .vapag = 10});
    item(1, 1, 1);
    falhas::falhaNoTexto("FROM VIEWLIQ A INNER JOIN"); // the second phase cannot read the liquidations
    EXPECT_THROW(LIQUIDACAO(*inc), bd::ErroBanco);
    EXPECT_EQ(linhasDe("VIEWLIQ") + linhasDe("VIEWLIQ_ITEM"), 0);
    EXPECT_TRUE(inc->resumo.vazio());
    gatilhosAtivos({"TU_DESPES_SALDO_SUBEMPENHAR"});
}
