// The incorporation's ground: a step as one unit of work, the row copy into a
// database table, refused rows, and the summary's lines.
#include "dm/BaseDados.h"
#include "data/Conexao.h"
#include "incorporation/execucao/Etapa.h"
#include "incorporation/Incorpora.h"
#include "incorporation/resumo/Resumo.h"
#include "incorporation/execucao/Valores.h"
#include "support/BaseTeste.h"
#include "support/InteracaoTeste.h"

#include <gtest/gtest.h>

using namespace kimb;
using namespace kimb::incorp;
using namespace kimb::teste;

namespace {

// Fixture that connects a TDM to a fresh test database and builds an Incorporacao over it, with
// target entity 1 and source entity 7, plus an in-memory daily-postings record set to copy rows
// from.
struct Nucleo : ::testing::Test {
    InteracaoTeste ui;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<Incorporacao> inc;
    // Its fields are defined in SetUp, in the same order in which lancamento passes its values.
    RecordSet diario{"cdsConDia_TCEXML"};

    void SetUp() override {
        dm = std::make_unique<TDM>(ui, false);
        // Each test gets its own database, named "nucleo_" plus the running test's name, so no
        // rows carry over from one test to another.
        dm->conectaEm(criaBaseTeste("nucleo_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())));
        inc = std::make_unique<Incorporacao>(*dm, ui);
        inc->ctx.EMPRESA = "1";
        // The copy test expects UG to end as the target's 1 and UG_UG as the source's 7.
        inc->ctx.EMPRESA_UG = "7";
        diario.defineCampos({{"SEQUENCIA", TipoCampo::Double}, {"UG", TipoCampo::Inteiro}, {"BALCO", TipoCampo::Texto, 21},
                             {"DEBIT", TipoCampo::Double}, {"CODIF", TipoCampo::Inteiro}, {"SEQUENCIA_UG", TipoCampo::Double}, {"UG_UG", TipoCampo::Inteiro}});
    }
    // Appends one posting and returns its row index. UG is fixed at 7 and BALCO at "111101". The
    // two _UG columns are left null for the copy to fill, and leaving out codif leaves CODIF null.
    size_t lancamento(double seq, double debito, Valor codif = Valor()) {
        return diario.acrescentaOriginal({Valor(seq), Valor(7), Valor("111101"), Valor(debito), codif, Valor(), Valor()});
    }
    // Reads the single value of a scalar query, run on the fixture's own connection, as an
    // integer.
    int64_t linhas(const char* sql) { return dm->Conexao.valor(sql).comoInteiro(); }
};

} // namespace

TEST_F(Nucleo, CopiaGravaChavesEProcedenciaNaTransacaoDaEtapa) {
    // Row a carries supplier 9 and row b carries none.
    const size_t a = lancamento(55, 10.5, 9), b = lancamento(56, 0.1);
    {
        Etapa e(*inc, "CONDIA_TCE");
        // The context's SEQUENCIA_UG and CODIF are set before each copy. With CODIF 0, row 55
        // keeps its own 9; with CODIF 4, row 56 gets 4 written over its null.
        inc->ctx.SEQUENCIA_UG = 55;
        inc->ctx.CODIF = 0; // keeps the file's supplier
        // The first copy is named by the file's dataset and the second by the table name, and both
        // land in CONDIA_TCE.
        ASSERT_TRUE(e.copia(diario, a, "cdsConDia_TCEXML", "CONDIA_TCE"));
        inc->ctx.SEQUENCIA_UG = 56;
        inc->ctx.CODIF = 4;
        ASSERT_TRUE(e.copia(diario, b, "CONDIA_TCE", "CONDIA_TCE"));
        EXPECT_EQ(linhas("SELECT COUNT(*) FROM CONDIA_TCE"), 0); // not committed yet
        e.commit();
    }
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM CONDIA_TCE WHERE UG = 1 AND UG_UG = 7"), 2);
    EXPECT_EQ(linhas("SELECT CODIF FROM CONDIA_TCE WHERE SEQUENCIA_UG = 55"), 9);
    EXPECT_EQ(linhas("SELECT CODIF FROM CONDIA_TCE WHERE SEQUENCIA_UG = 56"), 4);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM CONDIA_TCE WHERE SEQUENCIA = 0"), 0); // numbered by the database
}

TEST_F(Nucleo, EtapaDesfeitaNaoDeixaNada) {
    const size_t a = lancamento(55, 10);
    try {
        Etapa e(*inc, "CONDIA_TCE");
        ASSERT_TRUE(e.copia(diario, a, "CONDIA_TCE", "CONDIA_TCE"));
        // The row is still gone afterwards, so releasing the lock does not commit. Leaving the
        // block by the throw, without commit, undoes the step.
        e.liberaTrava();
        throw std::runtime_error("falha no meio da etapa");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM CONDIA_TCE"), 0);
}

TEST_F(Nucleo, LinhaRecusadaEhRelatadaEAsOutrasFicam) {
    // This target row holds SEQUENCIA 900, the key that row a is given just below, so copying a
    // collides with it.
    dm->Conexao.executa("INSERT INTO CONDIA_TCE (SEQUENCIA, UG) VALUES (900, 1)");
    const size_t a = lancamento(1, 1), b = lancamento(2, 2);
    diario.define(a, diario.campo("SEQUENCIA"), Valor(900.0));
    {
        Etapa e(*inc, "TESTE");
        // SEQUENCIA is written as 0 by the rule of the daily postings, so the
        // refusal comes from a copy under no rule (every field copied).
        EXPECT_FALSE(e.copia(diario, a, "SEMREGRA", "CONDIA_TCE"));
        // Refusing a does not stop b from being written in the same step.
        EXPECT_TRUE(e.copia(diario, b, "SEMREGRA", "CONDIA_TCE"));
        // The step counts its own refusals. inc->recusas() still holds them after the step ends,
        // and the user is sent a message.
        EXPECT_EQ(e.recusas(), 1u);
        e.commit();
    }
    // Two rows: the one inserted beforehand plus b.
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM CONDIA_TCE"), 2);
    ASSERT_EQ(inc->recusas().size(), 1u);
    EXPECT_FALSE(ui.mensagens.empty());
}

TEST(Resumo, LinhasDeUmaLinhaDoResumo) {
    Resumo r;
    // Each gravaAnalise adds six lines. Decimal{12345678910, 4} is 1234567.8910, shown at cents
    // with dot thousands and a comma decimal.
    r.gravaAnalise("EMPENHO", 3, 2, 1, Decimal{12345678910, 4}, Decimal{0, 4});
    ASSERT_EQ(r.linhas().size(), 6u);
    EXPECT_EQ(r.linhas()[0], std::string(57, '*') + "  EMPENHO  " + std::string(57, '*'));
    EXPECT_EQ(r.linhas()[1], " Registros:       3");
    EXPECT_EQ(r.linhas()[2], " Incorporados: 2");
    EXPECT_EQ(r.linhas()[3], " Rejeitados:     1");
    EXPECT_EQ(r.linhas()[4], " Total Empenhado: 1.234.567,89");
    EXPECT_EQ(r.linhas()[5], " ");
    // This call appends after the first six lines, so its totals sit at index 10 and 11. 150 at
    // scale 2 gives 1,50 and 75 at scale 1 gives 7,50. For EMPENHO only one total line is shown,
    // so the total labels follow the title.
    r.gravaAnalise("DIARIO", 1, 1, 0, Decimal{150, 2}, Decimal{75, 1});
    EXPECT_EQ(r.linhas()[10], " Total Débito: 1,50");
    EXPECT_EQ(r.linhas()[11], " Total Crédito: 7,50");
    // 57 asterisks around "EMPENHO" but 55 around "EMPENHO EXTRA".
    EXPECT_EQ(Resumo::preencheTitulo("EMPENHO EXTRA"), std::string(55, '*') + "  EMPENHO EXTRA  " + std::string(55, '*'));
}

TEST(Resumo, Valores) {
    struct Caso { Decimal v; const char* texto; };
    // Decimal{v, e} is v/10^e: {-5,1} gives -0,50, and {2675,3} (2.675) is rounded to 2,68.
    for (const Caso& c : {Caso{{0, 0}, "0,00"}, Caso{{-5, 1}, "-0,50"}, Caso{{2675, 3}, "2,68"}, Caso{{100000000, 2}, "1.000.000,00"}})
        EXPECT_EQ(formataValorResumo(c.v), c.texto);
    Decimal total{0, 4};
    // Half a million steps of 0.1 and half a million of 0.2 must add up to exactly 150000 in a
    // scale-4 decimal.
    for (int i = 0; i < 1000000; ++i) acumula(total, Valor(i % 2 ? 0.1 : 0.2));
    EXPECT_EQ(formataValorResumo(total), "150.000,00");
}

// An amount read from a DOUBLE PRECISION column becomes the decimal of its
// shortest text that reads back as the same double; a text in scientific form
// (few digits, large or small magnitude) is read at six decimals.
TEST(Valores, DinheiroDeUmDouble) {
    struct Caso { double d; int64_t valor; int escala; };
    // 0.1 gives 1 at scale 1 and 7.0 gives 7 at scale 0. 1500.0 is read at six decimals as
    // 1500.000000, and 1e-7 at six decimals becomes 0. 0.1+0.2 ends as 0.300000000 at scale 9.
    const Caso casos[] = {{0.1, 1, 1},           {-0.3, -3, 1},         {2.675, 2675, 3},
                          {1234.56, 123456, 2},  {123456789.12, 12345678912, 2},
                          {1500.0, 1500000000, 6}, {7.0, 7, 0},          {0.0, 0, 0},
                          {1e-7, 0, 6},          {0.1 + 0.2, 300000000, 9}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.d);
        const Decimal v = dinheiro(Valor(c.d));
        EXPECT_EQ(v.valor, c.valor);
        EXPECT_EQ(v.escala, c.escala);
    }
}
