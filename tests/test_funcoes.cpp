/*
 * Tests the shared helpers with case tables: decimal rounding, the last day of a month, two text
 * cleanups, date parsing and formatting, and POE_TRAVA_ENTIDADE, which writes the lock dates TRAVA
 * and TRAVADIARIO in CADCLI. The lock test builds a throwaway database with a one-row CADCLI. For
 * each case it resets that row, applies a date and reads both columns back through TravasConexao.
 * It ends with an injected fault on the second write, which must leave both dates unchanged.
 */
#include "common/Erro.h"
#include "common/Falhas.h"
#include "common/funcoes.h"
#include "data/TravaEntidade.h"
#include "data/Comando.h"
#include "data/Conexao.h"
#include "data/Transacao.h"
#include "support/BaseTeste.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace kimb;

TEST(Funcoes, Arredonda) {
    // Exact halves such as 0.125, -0.5 and 2.5 round away from zero. A negative decimal rounds to
    // tens: 15.0 with -1 gives 20.0. For -0.004 a result of -0.0 also passes, because EXPECT_EQ
    // treats -0.0 and 0.0 as equal.
    struct Caso { double valor; int decimal; double esperado; } casos[] = {
        // values held just below a half (0.045, 1.45, 2.675, 9.995) round down
        {0.125, 2, 0.13},   {-0.125, 2, -0.13}, {-0.5, 0, -1.0},    {0.5, 0, 1.0},
        {2.675, 2, 2.67},   {1.005, 2, 1.0},    {1.015, 2, 1.01},   {2.5, 0, 3.0},
        {0.045, 2, 0.04},   {9.995, 2, 9.99},   {9.9951, 2, 10.0},  {99.5, 0, 100.0},
        {1234567.885, 2, 1234567.89}, {0.0, 2, 0.0},     {0.004, 2, 0.0},    {-0.004, 2, 0.0},
        {0.00000001, 2, 0.0}, {12.3456, 3, 12.346}, {123.0, 2, 123.0},  {1e20, 2, 1e20},
        {15.0, -1, 20.0},   {0.1 + 0.2, 2, 0.3}, {0.285, 2, 0.28}, {1.45, 1, 1.4}};
    for (const auto& c : casos)
        EXPECT_EQ(arredonda(c.valor, c.decimal), c.esperado) << c.valor << " com " << c.decimal;
}

TEST(Funcoes, UltimoDiaDoMes) {
    // Both 2016 and 2000 give a 29-day February and 2100 does not. Month 13 and month 0 still
    // return 31 rather than throwing.
    struct Caso { uint16_t mes, ano, dia; } casos[] = {
        {12, 2015, 31}, {2, 2016, 29}, {2, 2100, 28}, {2, 2000, 29}, {2, 2015, 28},
        {1, 2015, 31},  {4, 2015, 30}, {11, 2015, 30}, {13, 2015, 31}, {0, 2015, 31}};
    for (const auto& c : casos) EXPECT_EQ(retorna_ultimo_dia_mes(c.mes, c.ano), c.dia) << c.mes << "/" << c.ano;
    // Only an out-of-range year throws here, at either end (9999 and 0).
    EXPECT_THROW(retorna_ultimo_dia_mes(12, 9999), Erro);
    EXPECT_THROW(retorna_ultimo_dia_mes(5, 0), Erro);
}

TEST(Funcoes, LimpezasDeTexto) {
    // The cases show that peganumero drops '.', '-' and '/' but keeps letters, commas and spaces.
    // TROCAVIRGULA_PONTO changes only the commas into dots.
    struct Caso { const char* entrada; const char* numero; const char* ponto; } casos[] = {
        {"1.1.2-3/4", "11234", "1.1.2-3/4"},
        {"A.B", "AB", "A.B"},
        {"1.234,56", "1234,56", "1.234.56"},
        {"", "", ""},
        {"3.3.90.39,00 x", "339039,00 x", "3.3.90.39.00 x"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(peganumero(c.entrada), c.numero) << c.entrada;
        EXPECT_EQ(TROCAVIRGULA_PONTO(c.entrada), c.ponto) << c.entrada;
    }
}

TEST(Funcoes, DataDeTexto) {
    EXPECT_EQ(dataDeTexto("31/03/2015"), (DataDMA{31, 3, 2015}));
    // One-digit day and month are accepted on input, and textoDeData pads them back to two digits.
    EXPECT_EQ(dataDeTexto("1/3/2015"), (DataDMA{1, 3, 2015}));
    EXPECT_EQ(textoDeData(DataDMA{1, 3, 2015}), "01/03/2015");
    // Rejected inputs are impossible calendar days, other separators, two-digit years, empty text,
    // non-digits and a fourth field.
    for (const char* ruim : {"31/02/2015", "29/02/2015", "2015-03-31", "31.03.2015", "31/03/15", "", "a/b/cccc", "1/1/2015/1"})
        EXPECT_THROW(dataDeTexto(ruim), Erro) << ruim;
    EXPECT_NO_THROW(dataDeTexto("29/02/2016"));
}

namespace {
// Maps a null case entry to nullopt so it compares equal to what leTravas reports for a NULL
// column.
std::optional<DataDMA> dma(const char* t) {
    if (!t) return std::nullopt;
    return dataDeTexto(t);
}
} // namespace

TEST(Funcoes, TravaDaEntidadeNoBanco) {
    const std::string arquivo = teste::pastaTemporaria() + "/funcoes_trava.fdb";
    // Any file left by an earlier run is removed so that criaBanco starts from an empty database.
    std::filesystem::remove(arquivo);
    bd::Conexao c;
    bd::ParametrosConexao p;
    p.banco = arquivo;
    c.criaBanco(p, false);
    c.executa("CREATE TABLE CADCLI (EMPRESA INTEGER, TRAVA DATE, TRAVADIARIO DATE)");

    // trava and diario are the starting columns, dt is the argument, and the last pair is the
    // expected result. Each column moves forward to dt only when it is earlier: 28/02 becomes
    // 31/03, while 30/04 stays. An empty dt changes nothing, and an invalid dt throws and also
    // changes nothing.
    struct Caso { const char *trava, *diario, *dt, *travaFinal, *diarioFinal; bool falha; } casos[] = {
        {"28/02/2015", "30/04/2015", "31/03/2015", "31/03/2015", "30/04/2015", false},
        {nullptr, nullptr, "01/01/2015", "01/01/2015", "01/01/2015", false}, // NULL is 30/12/1899
        {"31/03/2015", "31/03/2015", "31/03/2015", "31/03/2015", "31/03/2015", false},
        {"30/04/2015", "31/01/2015", "31/03/2015", "30/04/2015", "31/03/2015", false},
        {"30/04/2015", nullptr, "", "30/04/2015", nullptr, false},
        {"28/02/2015", "28/02/2015", "31/02/2015", "28/02/2015", "28/02/2015", true},
    };
    for (const auto& k : casos) {
        // The table is emptied each time so that exactly one row is there for the insert below.
        c.executa("DELETE FROM CADCLI");
        // nullptr becomes a NULL value; any other text is parsed and stored as a date.
        auto comoValor = [](const char* t) {
            if (!t) return Valor();
            DataDMA d = dataDeTexto(t);
            return Valor(Data::deAMD(d.ano, d.mes, d.dia));
        };
        c.executa("INSERT INTO CADCLI (EMPRESA, TRAVA, TRAVADIARIO) VALUES (1, ?, ?)",
                  {comoValor(k.trava), comoValor(k.diario)});
        if (k.falha)
            EXPECT_THROW(POE_TRAVA_ENTIDADE(c, k.dt), Erro) << k.dt;
        else
            POE_TRAVA_ENTIDADE(c, k.dt);
        // A fresh reader for each case, so the values come from the database after the call.
        TravasConexao leitor(c);
        std::optional<DataDMA> t, d;
        leitor.leTravas(t, d);
        EXPECT_EQ(t, dma(k.travaFinal)) << k.dt;
        EXPECT_EQ(d, dma(k.diarioFinal)) << k.dt;
    }

    // A failure between the two dates (the second write refused) leaves both
    // as they were: they move in one transaction.
    c.executa("UPDATE CADCLI SET TRAVA = '2015-02-28', TRAVADIARIO = '2015-02-28'");
    // Makes the statement containing this text fail, which is the TRAVADIARIO write that comes
    // after TRAVA.
    falhas::falhaNoTexto("UPDATE CADCLI SET TRAVADIARIO");
    EXPECT_THROW(POE_TRAVA_ENTIDADE(c, "31/03/2015"), bd::ErroBanco);
    {
        TravasConexao leitor(c);
        std::optional<DataDMA> t, d;
        leitor.leTravas(t, d);
        EXPECT_EQ(t, dma("28/02/2015"));
        EXPECT_EQ(d, dma("28/02/2015"));
    }
    // Deletes the database file this test created.
    c.apagaBanco();
}
