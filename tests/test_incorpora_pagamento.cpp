// The payments step: sub-commitment payments, payment orders and documents
// renumbered, discounts, links and the confirmation of orders, the number
// generators, and the triggers it switches.
#include "common/Falhas.h"
#include "data/ErroBanco.h"
#include "incorporation/Passos.h"
#include "support/BaseExecucao.h"

using namespace kimb;
using namespace kimb::incorp;
using namespace kimb::teste;

namespace {

const std::vector<std::string> kGatilhos = {"TU_VIEWLIQ_SALDO_SUBEMPENHAR", "TI_SUBORD_DESCO", "TU_SUBORD_DESCO", "TU_DESCSUB"};

class Pagamento : public BaseExecucao {
protected:
    void SetUp() override {
        BaseExecucao::SetUp();
        liquidacaoNaBase(501, 1, 1);
        liquidacaoNaBase(502, 1, 2);
        liquidacaoNaBase(503, 1, 3);
    }
    // A sub-commitment of the consolidated database (with the source's keys).
    void parcelaNaBase(int pkemp, int numsub, int pkempUg, double vadem, const char* datae = "2024-02-01") {
        sql("INSERT INTO DESSUB (PKEMP, NUMSUB, NUMLIQ, PARCELA, DATAE, VADEM, ANULA, EMPRESA_UG, PKEMP_UG) "
            "VALUES (?, ?, 1, 1, ?, ?, 0, 7, ?)",
            {pkemp, numsub, datae, vadem, pkempUg});
    }
    // An order of the consolidated database incorporated from source order `ordpgUg`.
    void ordemNaBase(int ordpg, int ordpgUg, const char* datae, double valor, double desco = 0) {
        sql("INSERT INTO ORDPAG (ORDPG, CODIF, DATAE, VALOR, DESCO, COMP, EMPRESA, EMPRESA_UG, ORDPG_UG, ORDPGSEQ_UG) "
            "VALUES (?, 1, ?, ?, ?, 'N', 1, 7, ?, 0)",
            {ordpg, datae, valor, desco, ordpgUg});
    }
    void vinculoNaBase(int pkemp, int numsub, int ordpg, int pkempUg, int ordpgUg) {
        sql("INSERT INTO SUBORD (PKEMP, NUMSUB, ORDPG, COMP, EMPRESA_UG, PKEMP_UG, ORDPG_UG) VALUES (?, ?, ?, 'N', 7, ?, ?)",
            {pkemp, numsub, ordpg, pkempUg, ordpgUg});
    }

    struct Parcela {
        int pkemp, numsub;
        int numliq = 1;
        double vadem = 100, anula = 0, vapag = 0;
        Valor dtpag = Valor();
        Valor datae = dia(2024, 2, 10);
        int ficha = 3;
    };
    void parcela(const Parcela& p) {
        linha("DESSUB", {{"PKEMP", p.pkemp}, {"NUMSUB", p.numsub}, {"NUMLIQ", p.numliq}, {"PARCELA", 1}, {"DATAE", p.datae},
                         {"VADEM", p.vadem}, {"ANULA", p.anula}, {"VAPAG", p.vapag}, {"DTPAG", p.dtpag}, {"FICHA", p.ficha},
                         {"EMPRESA", 7}});
    }
    struct Ordem {
        int ordpg;
        Valor datae = dia(2024, 2, 1);
        Valor dtpag = Valor();
        double valor = 100;
        const char* comp = "N";
        int codif = 51;
    };
    size_t ordem(const Ordem& o) {
        return linha("ORDPAG", {{"ORDPG", o.ordpg}, {"CODIF", o.codif}, {"DATAE", o.datae}, {"DTPAG", o.dtpag}, {"VALOR", o.valor},
                                {"COMP", o.comp}, {"DESCO", 0}, {"ANULA", 0}, {"EMPRESA", 7}});
    }
    void cheque(int ordpg, int cheqord, double valor, Valor dtlan = dia(2024, 2, 15)) {
        linha("CHEQORD", {{"ORDPG", ordpg}, {"CHEQORD", cheqord}, {"CONTA", "1111"}, {"CHEQN", "000123"}, {"DTLAN", dtlan},
                          {"VALOR", valor}, {"COMP", "S"}, {"EMPRESA", 7}});
    }
    void desconto(int pkemp, int numsub, int ficha, double valor) {
        linha("DESCSUB", {{"PKEMP", pkemp}, {"NUMSUB", numsub}, {"FICHA", ficha}, {"VALOR", valor}, {"COMP", "S"}, {"EMPRESA", 7}});
    }
    void vinculo(int pkemp, int numsub, int ordpg) {
        linha("SUBORD", {{"PKEMP", pkemp}, {"NUMSUB", numsub}, {"ORDPG", ordpg}, {"COMP", "S"}, {"EMPRESA", 7}});
    }
    Valor de(const std::string& sql, const std::vector<Valor>& p = {}) { return valor(sql, p); }
};

} // namespace

TEST_F(Pagamento, ParcelasNovasExistentesERestos) {
    parcelaNaBase(502, 1, 2, 40); // complete
    parcelaNaBase(502, 2, 2, 0);  // emptied
    parcelaNaBase(502, 3, 2, 0);  // emptied
    parcela({.pkemp = 2, .numsub = 1, .vadem = 40, .vapag = 40, .dtpag = dia(2024, 2, 2)}); // left alone: incorporated and rejected
    parcela({.pkemp = 2, .numsub = 2, .vadem = 25});                                          // value only: no payment date
    parcela({.pkemp = 2, .numsub = 3, .vadem = -15, .anula = 3, .vapag = 9, .dtpag = dia(2024, 2, 5)}); // value, ANULA, payment
    parcela({.pkemp = 1, .numsub = 1, .vadem = 60, .anula = 20, .vapag = 60, .dtpag = dia(2024, 3, 1)}); // new, paid
    parcela({.pkemp = 1, .numsub = 2, .vadem = 30});                                          // new, not paid
    parcela({.pkemp = 1, .numsub = 3, .vadem = -5, .anula = 5, .vapag = 7});                  // new, no payment date
    parcela({.pkemp = 9, .numsub = 1});                                                       // another entity's commitment
    parcela({.pkemp = 1, .numsub = 4, .numliq = 9});                                          // its liquidation is missing: refused
    parcela({.pkemp = 3, .numsub = 1, .datae = dia(2023, 12, 1), .ficha = 5});                // carried over, not paid: left alone
    parcela({.pkemp = 3, .numsub = 2, .vapag = 11, .dtpag = dia(2024, 1, 10), .datae = dia(2023, 12, 1), .ficha = 5}); // carried over, paid
    PAGAMENTO(*inc);
    EXPECT_EQ(contagem("PAGAMENTO DE EMPENHO"), (Contagem{8, 6, 3, "69,00"}));
    EXPECT_EQ(contagem("PAGAMENTO DE EMPENHO DE RESTOS À PAGAR"), (Contagem{10, 7, 7, "11,00"}));
    ASSERT_EQ(ui.mensagens.size(), 1u);

    struct Caso {
        int pkemp, numsub;
        Valor vadem, anula, vapag, dtpag;
    };
    const Valor nulo;
    for (const Caso& c : {Caso{502, 1, 40.0, 0.0, nulo, nulo}, Caso{502, 2, 25.0, 0.0, nulo, nulo},
                          Caso{502, 3, -15.0, 3.0, 9.0, dia(2024, 2, 5)}, Caso{501, 1, 60.0, 0.0, 60.0, dia(2024, 3, 1)},
                          Caso{501, 2, 30.0, 0.0, nulo, nulo}, Caso{501, 3, -5.0, 5.0, nulo, nulo},
                          Caso{503, 2, 100.0, 0.0, 11.0, dia(2024, 1, 10)}}) {
        const std::vector<Valor> chave = {c.pkemp, c.numsub};
        EXPECT_EQ(de("SELECT VADEM FROM DESSUB WHERE PKEMP = ? AND NUMSUB = ?", chave), c.vadem) << c.pkemp << "/" << c.numsub;
        EXPECT_EQ(de("SELECT ANULA FROM DESSUB WHERE PKEMP = ? AND NUMSUB = ?", chave), c.anula) << c.pkemp << "/" << c.numsub;
        EXPECT_EQ(de("SELECT VAPAG FROM DESSUB WHERE PKEMP = ? AND NUMSUB = ?", chave), c.vapag) << c.pkemp << "/" << c.numsub;
        EXPECT_EQ(de("SELECT DTPAG FROM DESSUB WHERE PKEMP = ? AND NUMSUB = ?", chave), c.dtpag) << c.pkemp << "/" << c.numsub;
    }
    EXPECT_EQ(linhasDe("DESSUB"), 7);
    EXPECT_EQ(linhasDe("DESSUB", "PKEMP = 501 AND EMPRESA_UG = 7 AND PKEMP_UG = 1"), 3);

    // A second run adds nothing.
    PAGAMENTO(*inc);
    EXPECT_EQ(linhasDe("DESSUB"), 7);
}

TEST_F(Pagamento, ArquivoVazio) {
    PAGAMENTO(*inc);
    EXPECT_EQ(contagem("PAGAMENTO DE EMPENHO"), (Contagem{0, 0, 0, "0,00"}));
    EXPECT_TRUE(linhaDoResumo("PAGAMENTO DE EMPENHO DE RESTOS À PAGAR").empty());
    EXPECT_EQ(contagem("ORDEM DE PAGAMENTO"), (Contagem{0, 0, 0, "0,00"}));
    EXPECT_EQ(contagem("CHEQUES"), (Contagem{0, 0, 0, "0,00"}));
    EXPECT_EQ(contagem("DESCONTO DA ORDEM DE PAGAMENTO"), (Contagem{0, 0, 0, "0,00"}));
    EXPECT_EQ(inc->resumo.linhas().size(), 24u);
    EXPECT_TRUE(ui.estados.empty());
    gatilhosAtivos(kGatilhos);
    for (const char* g : {"GEN_ORDPAG", "GEN_CHEQORD", "GEN_ORDCRE"}) EXPECT_EQ(bd::valorGerador(dm->Conexao, g), 1) << g;
}

TEST_F(Pagamento, OrdensECheques) {
    ordem({.ordpg = 10, .dtpag = dia(2024, 2, 20), .valor = 100}); // paid in the period
    const size_t paga = ordem({.ordpg = 11, .datae = dia(2024, 3, 1), .valor = 50}); // not paid yet
    ordem({.ordpg = 12, .datae = dia(2024, 3, 31), .valor = 30, .codif = 77}); // supplier unknown: the file's code
    ordem({.ordpg = 13, .datae = dia(2024, 4, 1)}); // after the period
    cheque(10, 5, 100);
    cheque(99, 6, 20); // its order is not the target's: refused
    cheque(10, 7, 100, dia(2024, 4, 2)); // after the period
    PAGAMENTO(*inc);
    // New orders numbered from 1, unconfirmed, with their value only when paid in the period.
    struct Caso {
        int ordpg, ordpgUg;
        double valor;
        int codif;
    };
    for (const Caso& c : {Caso{1, 10, 100, 1}, Caso{2, 11, 0, 1}, Caso{3, 12, 0, 77}}) {
        EXPECT_EQ(de("SELECT ORDPG_UG FROM ORDPAG WHERE ORDPG = ?", {c.ordpg}).comoInteiro(), c.ordpgUg);
        EXPECT_EQ(de("SELECT VALOR FROM ORDPAG WHERE ORDPG = ?", {c.ordpg}).comoDouble(), c.valor) << c.ordpg;
        EXPECT_EQ(de("SELECT CODIF FROM ORDPAG WHERE ORDPG = ?", {c.ordpg}).comoInteiro(), c.codif) << c.ordpg;
    }
    EXPECT_EQ(linhasDe("ORDPAG", "COMP = 'N' AND EMPRESA = 1 AND EMPRESA_UG = 7 AND ORDPGSEQ = 0 AND ORDPGSEQ_UG = 0"), 3);
    EXPECT_EQ(contagem("ORDEM DE PAGAMENTO"), (Contagem{3, 3, 0, "180,00"}));
    // The document numbered from 1, pointing at the renumbered order.
    EXPECT_EQ(de("SELECT ORDPG FROM CHEQORD WHERE CHEQORD = 1 AND ORDPG_UG = 10 AND CHEQORD_UG = 5").comoInteiro(), 1);
    EXPECT_EQ(linhasDe("CHEQORD"), 1);
    EXPECT_EQ(contagem("CHEQUES"), (Contagem{2, 1, 1, "100,00"}));
    ASSERT_EQ(ui.mensagens.size(), 1u);
    EXPECT_NE(ui.mensagens[0].texto.find("Cheque 6 da ordem de pagamento 99"), std::string::npos);
    EXPECT_EQ(bd::valorGerador(dm->Conexao, "GEN_ORDPAG"), 4);
    EXPECT_EQ(bd::valorGerador(dm->Conexao, "GEN_CHEQORD"), 2);

    // The same period from a file exported after order 11 was paid: it is
    // completed; order 12, still unpaid, stays without value; nothing new.
    RecordSet& ordpag = arquivo("ORDPAG");
    ordpag.define(paga, ordpag.campo("DTPAG"), dia(2024, 4, 5));
    ordpag.define(paga, ordpag.campo("COMP"), Valor("S"));
    ordpag.define(paga, ordpag.campo("DESCO"), Valor(2.5));
    inc->resumo.limpa();
    PAGAMENTO(*inc);
    EXPECT_EQ(contagem("ORDEM DE PAGAMENTO"), (Contagem{3, 1, 2, "50,00"}));
    EXPECT_EQ(de("SELECT VALOR FROM ORDPAG WHERE ORDPG = 2").comoDouble(), 50);
    EXPECT_EQ(de("SELECT DESCO FROM ORDPAG WHERE ORDPG = 2").comoDouble(), 2.5);
    EXPECT_EQ(de("SELECT DTPAG FROM ORDPAG WHERE ORDPG = 2"), dia(2024, 4, 5));
    EXPECT_EQ(de("SELECT VALOR FROM ORDPAG WHERE ORDPG = 3").comoDouble(), 0);
    EXPECT_EQ(contagem("CHEQUES"), (Contagem{2, 1, 1, "100,00"})); // the document present is updated
    EXPECT_EQ(linhasDe("ORDPAG"), 3);
    EXPECT_EQ(linhasDe("CHEQORD"), 1);
    EXPECT_EQ(bd::valorGerador(dm->Conexao, "GEN_ORDPAG"), 4);

    // An order the file already showed paid after the period is written
    // without value; the same file again leaves it so.
    ordem({.ordpg = 14, .datae = dia(2024, 3, 10), .dtpag = dia(2024, 4, 8), .valor = 70});
    inc->resumo.limpa();
    PAGAMENTO(*inc);
    EXPECT_EQ(de("SELECT VALOR FROM ORDPAG WHERE ORDPG_UG = 14").comoDouble(), 0);
    inc->resumo.limpa();
    PAGAMENTO(*inc);
    EXPECT_EQ(contagem("ORDEM DE PAGAMENTO"), (Contagem{4, 0, 4, "0,00"}));
    EXPECT_EQ(de("SELECT VALOR FROM ORDPAG WHERE ORDPG_UG = 14").comoDouble(), 0);

    // An order paid in the period whose value was taken back (a period
    // disincorporated keeps its payment date) gets it again.
    sql("UPDATE ORDPAG SET VALOR = 0, COMP = 'N' WHERE ORDPG = 1");
    inc->resumo.limpa();
    PAGAMENTO(*inc);
    EXPECT_EQ(contagem("ORDEM DE PAGAMENTO"), (Contagem{4, 1, 3, "100,00"}));
    EXPECT_EQ(de("SELECT VALOR FROM ORDPAG WHERE ORDPG = 1").comoDouble(), 100);
}

TEST_F(Pagamento, SemRestosOrdensEChequesNovosNaoEntram) {
    inc->ctx.INCORPORA_RESTOS = false;
    parcelaNaBase(501, 1, 1, 100);
    ordemNaBase(40, 10, "2024-02-01", 0); // written earlier without value, linked to commitment 501
    vinculoNaBase(501, 1, 40, 1, 10);
    sql("INSERT INTO CHEQORD (ORDPG, CHEQORD, CONTA, VALOR, ORDPG_UG, CHEQORD_UG) VALUES (40, 70, '1111', 1, 10, 5)");
    ordem({.ordpg = 10, .dtpag = dia(2024, 2, 20), .valor = 100});
    ordem({.ordpg = 11});
    cheque(10, 5, 100);
    cheque(11, 6, 20);
    PAGAMENTO(*inc);
    // The new order and document are left out, counted as rejected and said once each.
    EXPECT_EQ(contagem("ORDEM DE PAGAMENTO"), (Contagem{2, 1, 1, "100,00"}));
    EXPECT_EQ(contagem("CHEQUES"), (Contagem{2, 1, 1, "100,00"}));
    ASSERT_EQ(inc->recusas().size(), 2u);
    EXPECT_NE(inc->recusas()[0].find("1 ordens de pagamento do arquivo não foram incorporadas"), std::string::npos);
    EXPECT_NE(inc->recusas()[1].find("1 cheques e documentos"), std::string::npos);
    EXPECT_EQ(linhasDe("ORDPAG"), 1);
    EXPECT_EQ(de("SELECT VALOR FROM ORDPAG WHERE ORDPG = 40").comoDouble(), 100);
    EXPECT_EQ(linhasDe("CHEQORD"), 1);
    EXPECT_EQ(de("SELECT VALOR FROM CHEQORD WHERE CHEQORD = 70").comoDouble(), 100);
    EXPECT_EQ(de("SELECT CHEQN FROM CHEQORD WHERE CHEQORD = 70").comoTexto(), "000123");
    EXPECT_EQ(bd::valorGerador(dm->Conexao, "GEN_ORDPAG"), 41);
    EXPECT_EQ(bd::valorGerador(dm->Conexao, "GEN_CHEQORD"), 71);
}

class Descontos : public Pagamento, public ::testing::WithParamInterface<bool> {};

TEST_P(Descontos, NaFichaDeReceitaDoAlvo) {
    const bool restos = GetParam();
    inc->ctx.INCORPORA_RESTOS = restos;
    parcelaNaBase(501, 1, 1, 100);
    parcelaNaBase(501, 2, 1, 100, "2024-04-01"); // after the period
    parcelaNaBase(501, 3, 1, 100);
    parcelaNaBase(501, 4, 1, 100);
    parcelaNaBase(503, 1, 3, 100);
    sql("INSERT INTO DESCSUB (FICHA, PKEMP, NUMSUB, VALOR, FICHA_UG, EMPRESA_UG) VALUES (20, 501, 3, 1, 4, 7)");
    desconto(1, 1, 4, 12.34); // new: on the target's revenue allocation 20
    desconto(1, 2, 4, 1);     // its sub-commitment is outside the period: nothing
    desconto(1, 3, 4, 1);     // already there: nothing
    desconto(9, 1, 4, 1);     // another entity's commitment: rejected
    desconto(1, 4, 8, 1);     // no revenue allocation matched to source allocation 8: rejected
    desconto(3, 1, 4, 0.66);  // of a carried-over commitment: rejected when the run does not take them
    PAGAMENTO(*inc);
    EXPECT_EQ(contagem("DESCONTO DA ORDEM DE PAGAMENTO"), restos ? (Contagem{6, 2, 2, "13,00"}) : (Contagem{6, 1, 3, "12,34"}));
    EXPECT_EQ(linhasDe("DESCSUB"), restos ? 3 : 2);
    EXPECT_EQ(linhasDe("DESCSUB", "FICHA = 20 AND PKEMP = 501 AND NUMSUB = 1 AND FICHA_UG = 4 AND PKEMP_UG = 1 AND EMPRESA_UG = 7 "
                                  "AND CODRE = '1.1.1' AND VINGRUPO = '001' AND VINCODIGO = '001'"),
              1);
    ASSERT_EQ(ui.mensagens.size(), 1u);
    EXPECT_NE(ui.mensagens[0].texto.find("a ficha 8 "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Restos, Descontos, ::testing::Bool());

TEST_F(Pagamento, VinculosEConfirmacaoDasOrdens) {
    parcelaNaBase(501, 1, 1, 100);
    parcelaNaBase(501, 2, 1, 100);
    parcelaNaBase(502, 1, 2, 100);
    ordemNaBase(40, 10, "2024-02-01", 100, 5);
    ordemNaBase(41, 11, "2024-04-01", 100); // after the period
    ordemNaBase(42, 12, "2024-03-01", 30);
    vinculoNaBase(501, 2, 42, 1, 12);
    ordem({.ordpg = 10, .dtpag = dia(2024, 2, 20), .comp = "S"});
    ordem({.ordpg = 12, .datae = dia(2024, 3, 1), .valor = 30});
    ordem({.ordpg = 11, .datae = dia(2024, 4, 1), .comp = "S"});

    // Without links in the file no order is confirmed.
    PAGAMENTO(*inc);
    EXPECT_EQ(linhasDe("ORDPAG", "COMP = 'S'"), 0);
    gatilhosAtivos(kGatilhos);

    vinculo(1, 1, 10); // new: to the renumbered order 40
    vinculo(1, 1, 11); // its order is outside the period: not written
    vinculo(1, 2, 12); // already there
    vinculo(9, 1, 10); // another entity's commitment
    vinculo(2, 1, 12); // new
    PAGAMENTO(*inc);
    EXPECT_EQ(linhasDe("SUBORD"), 3);
    EXPECT_EQ(linhasDe("SUBORD", "PKEMP = 501 AND NUMSUB = 1 AND ORDPG = 40 AND ORDPG_UG = 10 AND PKEMP_UG = 1 AND EMPRESA_UG = 7"), 1);
    EXPECT_EQ(linhasDe("SUBORD", "PKEMP = 502 AND NUMSUB = 1 AND ORDPG = 42"), 1);
    // Confirmed only what the source confirmed in the period.
    EXPECT_EQ(de("SELECT COMP FROM ORDPAG WHERE ORDPG = 40").comoTexto(), "S");
    EXPECT_EQ(de("SELECT DTPAG FROM ORDPAG WHERE ORDPG = 40"), dia(2024, 2, 20));
    EXPECT_EQ(de("SELECT COMP FROM ORDPAG WHERE ORDPG = 42").comoTexto(), "N");
    EXPECT_EQ(de("SELECT COMP FROM ORDPAG WHERE ORDPG = 41").comoTexto(), "N");
    // The order keeps its discount: the links did not sum the sub-commitments' into it.
    EXPECT_EQ(de("SELECT DESCO FROM ORDPAG WHERE ORDPG = 40").comoDouble(), 5);
    EXPECT_TRUE(ui.mensagens.empty());
    gatilhosAtivos(kGatilhos);
}

TEST_F(Pagamento, FalhaNoMeioNaoDeixaNadaEReligaOsGatilhos) {
    ordemNaBase(40, 10, "2024-02-01", 100);
    parcela({.pkemp = 1, .numsub = 1, .vapag = 10, .dtpag = dia(2024, 2, 1)});
    desconto(1, 1, 4, 2);
    vinculo(1, 1, 10);
    // The links cannot read the orders of the period, with all four triggers off.
    falhas::falhaNoTexto("FROM ORDPAG WHERE EMPRESA = ? AND EMPRESA_UG = ? AND CAST(DATAE");
    EXPECT_THROW(PAGAMENTO(*inc), bd::ErroBanco);
    EXPECT_EQ(linhasDe("DESSUB") + linhasDe("DESCSUB") + linhasDe("SUBORD"), 0);
    EXPECT_TRUE(inc->resumo.vazio());
    gatilhosAtivos(kGatilhos);
    EXPECT_EQ(bd::valorGerador(dm->Conexao, "GEN_ORDPAG"), 0);
}

TEST_F(Pagamento, PagamentoRecusadoDesfazAParcelaInteira) {
    inc->ctx.INCORPORA_RESTOS = false;
    parcela({.pkemp = 1, .numsub = 1, .vapag = 10, .dtpag = dia(2024, 2, 1)});
    parcela({.pkemp = 1, .numsub = 2});
    falhas::falhaNoTexto("UPDATE DESSUB SET VAPAG");
    PAGAMENTO(*inc);
    EXPECT_EQ(contagem("PAGAMENTO DE EMPENHO"), (Contagem{2, 1, 1, "0,00"}));
    EXPECT_EQ(linhasDe("DESSUB"), 1);
    EXPECT_EQ(linhasDe("DESSUB", "PKEMP = 501 AND NUMSUB = 2"), 1);
    EXPECT_EQ(ui.mensagens.size(), 1u);
}
