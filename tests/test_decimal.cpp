// The money type: exact arithmetic and comparison, scale changes by named
// rounding, Brazilian formatting, and the passage from and to DOUBLE
// PRECISION columns.
#include "common/funcoes.h"
#include "data/Comando.h"
#include "data/Conexao.h"
#include "data/Transacao.h"
#include "data/Valor.h"
#include "support/BaseTeste.h"

#include <gtest/gtest.h>

using namespace kimb;

namespace {
// Dereferences deTexto's result without checking it, so it is only given literals that parse.
Decimal d(const char* texto) { return *Decimal::deTexto(texto); }
} // namespace

TEST(Decimal, AritmeticaExataEntreEscalas) {
    struct Caso { const char *a, *b, *soma, *diferenca; } casos[] = {
        {"0.1", "0.2", "0.3", "-0.1"},
        {"1234567.89", "0.011", "1234567.901", "1234567.879"},
        {"-1.5", "1.50", "0.00", "-3.00"},
        {"999999999999999.99", "0.01", "1000000000000000.00", "999999999999999.98"},
        {"0", "-0.000000000000000001", "-0.000000000000000001", "0.000000000000000001"},
    };
    for (const auto& c : casos) {
        // The result keeps the larger scale of the two operands, e.g. -1.5 + 1.50 gives 0.00 and
        // not 0.0.
        EXPECT_EQ((d(c.a) + d(c.b)).texto(), c.soma) << c.a << " + " << c.b;
        EXPECT_EQ((d(c.a) - d(c.b)).texto(), c.diferenca) << c.a << " - " << c.b;
    }
    // Multiplying by an integer keeps the scale, so 2.675 × 3 stays at three places as 8.025.
    EXPECT_EQ((d("2.675") * 3).texto(), "8.025");
    EXPECT_EQ((-d("0.05")).texto(), "-0.05");
    Decimal total;
    for (int i = 0; i < 10; ++i) total += d("0.1");
    // Ten additions of 0.1 reach exactly 1, because each step adds whole units of the last place.
    EXPECT_EQ(total, d("1"));
    // comparison is exact, also across scales
    EXPECT_EQ(d("1.5"), d("1.50"));
    EXPECT_LT(d("0.30000000000000004"), d("0.3000000000000001"));
    EXPECT_GT(d("-0.001"), d("-0.01"));
    // Valor equality compares the numbers, not the text, so scale and integer type do not matter.
    EXPECT_TRUE(Valor(d("2.50")) == Valor(d("2.5")));
    EXPECT_TRUE(Valor(d("3.00")) == Valor(int64_t{3}));
    // within 64 bits of units of the last place
    EXPECT_EQ((d("999999999999999999") + d("1")).texto(), "1000000000000000000");
    // 9223372036854775807 is the largest signed 64-bit value, so one more unit overflows and
    // throws instead of wrapping.
    EXPECT_THROW(d("9223372036854775807") + d("1"), Erro);
    // Aligning to scale 3 turns 0.5 into 500 units, and 9223372036854775807 + 500 overflows.
    EXPECT_THROW(d("0.5") + d("9223372036854775.807"), Erro);
    // 999999999999 units times 10^9 is about 10^21, past the 64-bit range.
    EXPECT_THROW(d("9999999999.99") * 1000000000, Erro);
    // Scale 19 would hold 1 as 10^19 units, which is more than 64 bits can hold.
    EXPECT_THROW(d("1").comEscala(19, Arredondamento::MeioAfastado), Erro);
}

TEST(Decimal, EscalaComArredondamentoNomeado) {
    struct Caso { const char* v; int escala; const char *meio, *truncado; } casos[] = {
        {"2.675", 2, "2.68", "2.67"},   {"-2.675", 2, "-2.68", "-2.67"}, {"0.125", 2, "0.13", "0.12"},
        {"-0.5", 0, "-1", "0"},         {"0.004999", 2, "0.00", "0.00"}, {"1.995", 2, "2.00", "1.99"},
        {"12", 2, "12.00", "12.00"},
    };
    for (const auto& c : casos) {
        // MeioAfastado rounds half away from zero, so -2.675 becomes -2.68 and -0.5 becomes -1.
        // Truncado drops the extra digits toward zero, so -0.5 becomes 0.
        EXPECT_EQ(d(c.v).comEscala(c.escala, Arredondamento::MeioAfastado).texto(), c.meio) << c.v;
        EXPECT_EQ(d(c.v).comEscala(c.escala, Arredondamento::Truncado).texto(), c.truncado) << c.v;
    }
    // arredondaValor goes to two places with half away from zero: 10.005 becomes 10.01.
    EXPECT_EQ(arredondaValor(d("10.005")).texto(), "10.01");
    // The suite's rounding of doubles is another rule: the double 2.675 is
    // 2.67499999..., and it rounds down there.
    EXPECT_EQ(arredonda(2.675, 2), 2.67);
    // deDouble first takes the double's shortest text, "2.675", so the decimal rule rounds it up
    // to 2.68.
    EXPECT_EQ(arredondaValor(Decimal::deDouble(2.675)).texto(), "2.68");
    EXPECT_EQ(Decimal::deDouble(2.675, 2).texto(), "2.68");
}

TEST(Decimal, Formatacao) {
    struct Caso { const char* v; const char* texto; } casos[] = {
        {"1234567.89", "1.234.567,89"}, {"-1234.50", "-1.234,50"}, {"0.00", "0,00"}, {"-0.05", "-0,05"},
        {"999", "999"},                 {"1000", "1.000"},         {"100000.1", "100.000,1"},
        {"-999999999999999.99", "-999.999.999.999.999,99"},
    };
    // formata puts dots between thousands and a comma before the decimals, and keeps every digit
    // of the scale.
    for (const auto& c : casos) EXPECT_EQ(d(c.v).formata(), c.texto) << c.v;
    EXPECT_EQ(Decimal::deTexto("12,5", 2)->texto(), "12.50");
    // With a scale given, deTexto reads a comma as the decimal point and rounds half away: -0.005
    // becomes -0.01.
    EXPECT_EQ(Decimal::deTexto("-0,005", 2)->texto(), "-0.01");
    EXPECT_EQ(Decimal::deTexto("1e3", 0)->texto(), "1000");
    // Text that does not parse, or does not fit in 64 bits, gives an empty result instead of
    // throwing.
    EXPECT_FALSE(Decimal::deTexto("1.2.3", 2));
    EXPECT_FALSE(Decimal::deTexto("12345678901234567890", 0));
}

TEST(Decimal, DoubleLidoPeloTextoMaisCurto) {
    struct Caso { double v; const char* texto; } casos[] = {
        {0.1, "0.1"}, {0.1 + 0.2, "0.30000000000000004"}, {2.675, "2.675"}, {-1234.5, "-1234.5"},
        {1e15, "1000000000000000"}, {123456.78, "123456.78"}, {1e-20, "0.000000000000000000"}, {0.0, "0"},
    };
    // 1e-20 lies below the 18th decimal place and comes out as zero at scale 18.
    for (const auto& c : casos) EXPECT_EQ(Decimal::deDouble(c.v).texto(), c.texto) << c.v;
    // 1e20 has too many units to fit in 64 bits, so it throws.
    EXPECT_THROW(Decimal::deDouble(1e20), Erro);
    // back to the nearest double
    for (double x : {0.1, 0.3, 2.675, 123456.78, -0.01, 1e15 + 0.5})
        EXPECT_EQ(Decimal::deDouble(x).paraDouble(), x) << x;
    EXPECT_EQ(Valor(0.1).comoDecimal(), d("0.1"));
    EXPECT_EQ(Valor("12,34").comoDecimal(), d("12.34"));
}

// A DOUBLE PRECISION column read as decimals: a million amounts of 0.1 and
// 0.2 add up to the cent, exactly; a decimal written into a DOUBLE parameter
// is the nearest double.
TEST(Decimal, MilhaoDeLinhasDeDoubleSomamExato) {
    bd::ParametrosConexao p;
    p.banco = teste::criaBaseScript("decimal_double", "mini.sql");
    bd::Conexao c(p);
    bd::Transacao t(c);
    Decimal total;
    long linhas = 0;
    {
        // N counts 0 to 999 and the cross join makes 1,000,000 rows. The 500 even values of A give
        // 500,000 rows of 0.1 (50000), and the rest give 500,000 rows of 0.2 (100000), for a total
        // of 150000.
        bd::Comando q(t, "WITH RECURSIVE N AS (SELECT 0 AS I FROM RDB$DATABASE UNION ALL SELECT I + 1 FROM N WHERE I < 999) "
                         "SELECT CAST(CASE WHEN MOD(A.I, 2) = 0 THEN 0.1 ELSE 0.2 END AS DOUBLE PRECISION) FROM N A "
                         "CROSS JOIN N B");
        q.abre();
        while (q.proxima()) {
            // Each double is read through its shortest text, so every row adds exactly 0.1 or 0.2.
            total += q.decimal(0);
            ++linhas;
        }
    }
    EXPECT_EQ(linhas, 1000000);
    EXPECT_EQ(total, d("150000"));
    EXPECT_EQ(arredondaValor(total).formata(), "150.000,00");

    // The decimal 0.1 goes into the DOUBLE column, and the double 0.30000000000000004 goes into
    // the NUMERIC(15,2) column.
    t.executa("INSERT INTO TIPOS (ID, C_DBL, C_N152) VALUES (1, ?, ?)", {Valor(d("0.1")), Valor(0.1 + 0.2)});
    bd::Comando q(t, "SELECT C_DBL, C_N152 FROM TIPOS WHERE ID = 1");
    q.abre();
    ASSERT_TRUE(q.proxima());
    EXPECT_EQ(q.real(0), 0.1);
    EXPECT_EQ(q.decimal(0), d("0.1"));
    EXPECT_EQ(q.decimal(1).texto(), "0.30"); // NUMERIC(15,2) rounds the double at its scale
}
