/*
 * Tests the text helpers and the value types. It checks the round trip between UTF-8 and
 * Windows-1252, upper-casing that touches only ASCII letters, and case-blind comparison. It also
 * checks the day count behind Data, the rounding done by Decimal, and how Valor compares and
 * converts mixed kinds.
 */
#include "common/Texto.h"
#include "data/Valor.h"

#include <gtest/gtest.h>

using namespace kimb;

TEST(Texto, Win1252IdaEVolta) {
    const std::string utf8 = "Ação € “aspas” D'ÁVILA ç ã";
    std::string w = utf8ParaWin1252(utf8);
    // Each of the 26 characters becomes one byte, and the euro sign at index 5 becomes 0x80. A
    // character outside the code page, like the one below, becomes "?".
    EXPECT_EQ(w.size(), 26u); // one byte per character
    EXPECT_EQ(static_cast<unsigned char>(w[5]), 0x80);  // €
    EXPECT_EQ(win1252ParaUtf8(w), utf8);
    EXPECT_EQ(utf8ParaWin1252("日"), "?");
}

TEST(Texto, MaiusculasSoAteZ) {
    // Only a to z are raised, so "ç" and "ã" stay lower case while the ASCII "o" after them
    // becomes "O".
    EXPECT_EQ(maiusculasAscii(utf8ParaWin1252("dezembro ção")), utf8ParaWin1252("DEZEMBRO çãO"));
    EXPECT_TRUE(iguaisSemCaixa("ficha_ug", "FICHA_UG"));
    EXPECT_FALSE(iguaisSemCaixa("ficha", "fichas"));
}

TEST(Valor, DatasIdaEVolta) {
    // Day 0 is 1858-11-17, so 2000-01-01 is day 51544. Each case must also come back to the same
    // year, month and day.
    struct Caso { int a, m, d, dias; } casos[] = {
        {1858, 11, 17, 0}, {2000, 1, 1, 51544}, {2015, 1, 31, 57053}, {2024, 2, 29, 60369}};
    for (auto c : casos) {
        Data d = Data::deAMD(c.a, c.m, c.d);
        EXPECT_EQ(d.dias, c.dias) << c.a << "-" << c.m << "-" << c.d;
        int a, m, di;
        d.paraAMD(a, m, di);
        EXPECT_EQ(a * 10000 + m * 100 + di, c.a * 10000 + c.m * 100 + c.d);
    }
    EXPECT_FALSE(Data::valida(2015, 2, 29));
    EXPECT_TRUE(Data::valida(2016, 2, 29));
}

TEST(Valor, DecimalTexto) {
    struct Caso { const char* entrada; int escala; const char* saida; } casos[] = {
        {"12.5", 2, "12.50"}, {"-0.005", 2, "-0.01"}, {"2.675", 2, "2.68"}, {"1e3", 2, "1000.00"},
        {"0", 0, "0"}, {"-1234567890123.45", 2, "-1234567890123.45"}};
    for (auto c : casos) {
        auto d = Decimal::deTexto(c.entrada, c.escala);
        ASSERT_TRUE(d) << c.entrada;
        EXPECT_EQ(d->texto(), c.saida) << c.entrada;
    }
    EXPECT_FALSE(Decimal::deTexto("1a", 2));
    EXPECT_FALSE(Decimal::deTexto("", 2));
    // Even from a double, which cannot hold 2.675 exactly, the result must round to 2.68.
    EXPECT_EQ(Decimal::deDouble(2.675, 2).texto(), "2.68");
}

TEST(Valor, ComparacaoEConversao) {
    EXPECT_EQ(Valor(int64_t{3}), Valor(3.0));
    EXPECT_TRUE(Valor() == Valor());
    // A null value sorts before 0, while two nulls are equal.
    EXPECT_LT(Valor::compara(Valor(), Valor(0)), 0);
    // A comma is read as the decimal separator.
    EXPECT_EQ(Valor("12,5").comoDouble(), 12.5);
    EXPECT_EQ(Valor(Data::deAMD(2015, 3, 1)).comoTexto(), "01/03/2015");
    EXPECT_EQ(Valor().comoTexto(), "");
}
