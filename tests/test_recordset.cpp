// In-memory record set: cursor, filters, index order, key search and locate.
#include "data/RecordSet.h"
#include "common/Erro.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kimb;

namespace {

// Arguments run day, month, year, while Data::deAMD takes year, month, day. Hour and minute
// default to 0 and seconds are always 0, so dh(1, 1, 2015) is midnight of that day.
Valor dh(int d, int m, int a, int hh = 0, int mm = 0) { return Valor(DataHora{Data::deAMD(a, m, d), Hora::deHMS(hh, mm, 0)}); }

// Commitments of two source entities (2 and 3) and of entity 12, shaped as the
// exchange set DESPES: timestamps, allocation numbers around 7000, account codes.
RecordSet despesas() {
    RecordSet rs("cdsDespesXML");
    // TPEM is a fixed-width text of 2, so the stored "O " of PKEMP 17 matches both the filter 'O'
    // and the localiza value "O".
    rs.defineCampos({{"EMPRESA", TipoCampo::Inteiro},  {"PKEMP", TipoCampo::Inteiro},  {"FICHA", TipoCampo::Inteiro},
                     {"DATAE", TipoCampo::DataHora},   {"CODLO", TipoCampo::Texto, 8}, {"BALCO", TipoCampo::Texto, 6},
                     {"TRANSFENTIDADE", TipoCampo::Inteiro}, {"TPEM", TipoCampo::TextoFixo, 2}, {"NOME", TipoCampo::Texto, 50}});
    // Timestamp, BALCO and TRANSFENTIDADE are taken as Valor so that nullptr can load a null
    // there.
    auto l = [&](int emp, int pk, int ficha, Valor data, const char* codlo, Valor balco, Valor transf, const char* tpem,
                 const char* nome) {
        // Rows load in call order, so storage rows 0 to 8 hold PKEMP 10 to 18 and are in the
        // Original state.
        rs.acrescentaOriginal({emp, pk, ficha, data, codlo, balco, transf, tpem, nome});
    };
    l(2, 10, 100, dh(1, 1, 2015), "01020", "331903", nullptr, "OR", "D'AVILA");
    l(2, 11, 7000, dh(15, 1, 2015, 10, 30), "99001", "321101", nullptr, "ES", "B");
    // The only row with TRANSFENTIDADE set. Its 14:00 timestamp passes "DATAE <= '31/01/2015'" and
    // "DATAE = '31/01/2015'" but fails "<= '31/01/2015 12:00'".
    l(2, 12, 150, dh(31, 1, 2015, 14, 0), "01020", "321199", 5, "OR", "C");
    l(2, 13, 7500, dh(1, 2, 2015), "99002", "323701", nullptr, "GL", "D");
    l(3, 14, 100, dh(10, 1, 2015, 8, 0), "99003", "218801", nullptr, "OR", "E");
    // Null BALCO, and the only timestamp before 2015, so it alone passes "DATAE < '01/01/2015'".
    l(2, 15, 7200, dh(31, 12, 2014, 23, 59), "99004", nullptr, nullptr, "ES", "F");
    // The only null DATAE, which sorts first when DATAE is the index.
    l(2, 16, 300, nullptr, "0990", "331901", nullptr, "OR", "G");
    // The only EMPRESA 12 row. Its TPEM carries a trailing blank.
    l(12, 17, 7100, dh(20, 1, 2015, 9, 0), "99005", "218802", nullptr, "O ", "H");
    l(2, 18, 7300, dh(5, 1, 2015), "99006", "218803", nullptr, "ES", "I");
    return rs;
}

// PKEMP of the visible rows, walking the cursor.
std::vector<int64_t> percorre(RecordSet& rs) {
    std::vector<int64_t> r;
    // primeiro() resets the cursor, so the result is the whole visible order under the current
    // filter and index.
    for (rs.primeiro(); !rs.eof(); rs.proximo()) r.push_back(rs.valor("PKEMP").comoInteiro());
    return r;
}

using V = std::vector<int64_t>;

} // namespace

TEST(RecordSetFiltro, TextosDosPassos) {
    // esperado lists PKEMP in storage order, since no index is set in this test.
    struct Caso {
        const char* filtro;
        V esperado;
    } casos[] = {
        // commitments of the period: the last day's 14:00 row belongs to it
        {" EMPRESA = '2' AND (DATAE >= '01/01/2015' AND DATAE <= '31/01/2015') AND FICHA < 7000 ", {10, 12}},
        {" EMPRESA = '2' AND BALCO = '3211*' ", {11, 12}},
        {" EMPRESA = '2' AND CODLO = '99*' AND (DATAE >= '01/01/2015' AND DATAE <= '31/01/2015') AND (BALCO<>'32110*') and (BALCO<>'3237*')", {18}},
        // a null BALCO fails <> as well
        {" EMPRESA = '2' AND CODLO = '99*' AND (BALCO<>'32110*') and (BALCO<>'3237*') ", {18}},
        {"  EMPRESA = '2' AND DATAE >= '01/01/2015' AND DATAE <= '31/01/2015' AND TRANSFENTIDADE IS NULL ", {10, 11, 18}},
        {"TRANSFENTIDADE IS NOT NULL", {12}},
        {"EMPRESA = 2 OR EMPRESA = 12", {10, 11, 12, 13, 15, 16, 17, 18}},
        {"NOT (EMPRESA = '2')", {14, 17}},
        {"ficha >= 7000 and (codlo = '99*' or balco = '3311*')", {11, 13, 15, 17, 18}},
        {"DATAE = '31/01/2015'", {12}},
        {"DATAE <= '31/01/2015 12:00'", {10, 11, 14, 15, 17, 18}},
        {"DATAE < '01/01/2015'", {15}},
        {"TPEM = 'O'", {17}},
        {"TPEM = 'OR'", {10, 12, 14, 16}},
        {"BALCO <> '3211*'", {10, 13, 14, 16, 17, 18}},
        {"NOME = 'D''AVILA'", {10}},
        {"NOME = 'd''avila'", {}},
        // integer field against a quoted number compares numbers ("12" < "3" as text)
        {"EMPRESA < '3'", {10, 11, 12, 13, 15, 16, 18}},
        {"EMPRESA = '02'", {10, 11, 12, 13, 15, 16, 18}},
        // text field compares text
        {"CODLO > '5'", {11, 13, 14, 15, 17, 18}},
        {"CODLO = '01020'", {10, 12}},
        {"FICHA = 7000.0 OR FICHA=7100", {11, 17}},
        {"PKEMP='' ", {}},
        {" EMPRESA IN (3, 12) ", {14, 17}},
        {"EMPRESA not in (2,3)", {17}},
        {"TRANSFENTIDADE NOT IN (1, 2)", {12}}, // a null satisfies neither form
        {"CODLO IN ('0990', '99*')", {11, 13, 14, 15, 16, 17, 18}},
        {"   ", {10, 11, 12, 13, 14, 15, 16, 17, 18}},
    };
    // One record set serves every case. Each filtra replaces the previous filter, so the cases do
    // not build on one another.
    RecordSet rs = despesas();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.filtro);
        rs.filtra(c.filtro);
        EXPECT_EQ(percorre(rs), c.esperado);
        // quantidade counts visible rows only.
        EXPECT_EQ(rs.quantidade(), c.esperado.size());
    }
}

// A doubled quote inside a literal stands for one quote.
TEST(RecordSetFiltro, LiteralComAspas) {
    RecordSet rs = despesas();
    rs.filtra("NOME = 'D''AVILA'");
    EXPECT_EQ(percorre(rs), V{10});
}

TEST(RecordSetFiltro, FiltroMalFormadoDizOQue) {
    struct Caso {
        const char* filtro;
        const char* trecho;
    } casos[] = {
        {"EMPRESA = ", "esperado um valor"},
        {"EMPRESA = '2' AND", "fim inesperado"},
        {"XPTO = 1", "o campo XPTO não existe em cdsDespesXML"},
        {"(EMPRESA = 1", "sem fechamento"},
        {"EMPRESA = 'abc'", "o valor 'abc' não serve para o campo EMPRESA"},
        {"DATAE >= '32/01/2015'", "não serve para o campo DATAE"},
        {"CODLO = '01", "aspas sem fechamento"},
        {"EMPRESA 2", "esperado um operador"},
        {"FICHA = '7*'", "só serve para campos de texto"},
        {"EMPRESA = 1 2", "texto inesperado"},
        {"EMPRESA IN (1 2)", "esperado \",\" ou \")\" na lista de IN"},
        {"EMPRESA IN 1", "esperado \"(\" depois de IN"},
        {"EMPRESA NOT 1", "esperado IN depois de NOT"},
    };
    RecordSet rs = despesas();
    // A valid filter is set first so the test can show that each refused filter leaves it
    // untouched.
    rs.filtra("EMPRESA = 3");
    for (const auto& c : casos) {
        SCOPED_TRACE(c.filtro);
        try {
            // A refused filter must throw Erro whose message starts "Filtro inválido" and contains
            // the expected excerpt.
            rs.defineFiltro(c.filtro);
            ADD_FAILURE() << "aceitou";
        } catch (const Erro& e) {
            std::string m = e.what();
            // rfind from position 0 returning 0 checks that the message starts with the prefix.
            EXPECT_EQ(m.rfind("Filtro inválido", 0), 0u) << m;
            EXPECT_NE(m.find(c.trecho), std::string::npos) << m;
        }
    }
    // a refused filter leaves the previous one in place
    EXPECT_EQ(rs.filtro(), "EMPRESA = 3");
    // EMPRESA 3 leaves only PKEMP 14.
    EXPECT_EQ(percorre(rs), V{14});
}

TEST(RecordSetFiltro, SoAgeQuandoFiltradoEJuntaFuncao) {
    RecordSet rs = despesas();
    // Unlike filtra, defineFiltro only stores the text.
    rs.defineFiltro("EMPRESA = 2");
    EXPECT_EQ(rs.quantidade(), 9u); // not yet switched on
    rs.filtrado(true);
    // Seven rows have EMPRESA 2.
    EXPECT_EQ(rs.quantidade(), 7u);
    // The column index is captured once, so the function filter reads by position rather than by
    // name.
    int pk = rs.campo("PKEMP");
    // The function and the text filter must both pass: EMPRESA 2 with even PKEMP gives 10, 12, 16
    // and 18.
    rs.defineFiltroFuncao([pk](const RecordSet& r, size_t i) { return r.valor(i, pk).comoInteiro() % 2 == 0; });
    EXPECT_EQ(percorre(rs), (V{10, 12, 16, 18}));
    // With the text cleared, the function alone still applies, which adds PKEMP 14.
    rs.defineFiltro("");
    EXPECT_EQ(percorre(rs), (V{10, 12, 14, 16, 18}));
    // Switching filtering off hides the function filter as well.
    rs.filtrado(false);
    EXPECT_EQ(rs.quantidade(), 9u);
    rs.filtrado(true);
    // Clears the filter text and the index and turns filtering off, whatever the earlier state.
    rs.limpaFiltroEIndice();
    EXPECT_FALSE(rs.filtrado());
    EXPECT_EQ(rs.filtro(), "");
    EXPECT_EQ(rs.quantidade(), 9u);
}

TEST(RecordSetCursor, NavegacaoComoODatasetAntigo) {
    RecordSet rs = despesas();
    // Three rows remain, with FICHA 100, 150 and 300 (PKEMP 10, 12, 16).
    rs.filtra("EMPRESA = 2 AND FICHA < 7000");
    ASSERT_EQ(rs.quantidade(), 3u);
    EXPECT_TRUE(rs.bof());
    EXPECT_FALSE(rs.eof());
    EXPECT_EQ(rs.valor("pkemp").comoInteiro(), 10); // on the first row without primeiro()
    // Stepping back from the first row stays there with bof set.
    rs.anterior();
    EXPECT_TRUE(rs.bof());
    EXPECT_EQ(rs.posicao(), 0u);
    // As in the older dataset, eof is set once the last row is reached while that row stays
    // readable.
    rs.ultimo();
    EXPECT_TRUE(rs.eof());
    EXPECT_EQ(rs.valor("PKEMP").comoInteiro(), 16);
    rs.proximo();
    EXPECT_TRUE(rs.eof());
    EXPECT_EQ(rs.valor("PKEMP").comoInteiro(), 16);
    rs.anterior();
    EXPECT_FALSE(rs.eof());
    EXPECT_EQ(rs.valor(rs.campo("PKEMP")).comoInteiro(), 12);
    // irPara takes a visible position counted from 0.
    rs.irPara(0);
    rs.irPara(1);
    EXPECT_EQ(rs.valor("PKEMP").comoInteiro(), 12);
    EXPECT_EQ(rs.posicao(), 1u);
    // PKEMP 12 is the third row loaded.
    EXPECT_EQ(rs.linhaAtual(), 2u); // storage position
    // There are only 3 visible rows, so position 3 is out of range.
    EXPECT_THROW(rs.irPara(3), Erro);

    // With no visible row, bof and eof are both set, posicao is semPosicao and reading a value
    // throws.
    rs.filtra("EMPRESA = 99");
    EXPECT_TRUE(rs.eof());
    EXPECT_TRUE(rs.bof());
    EXPECT_EQ(rs.quantidade(), 0u);
    EXPECT_EQ(rs.posicao(), RecordSet::semPosicao);
    EXPECT_THROW(rs.valor("PKEMP"), Erro);
    EXPECT_THROW(rs.valor("XPTO"), Erro);
}

TEST(RecordSetIndice, OrdemPorVariosCampos) {
    RecordSet rs = despesas();
    // Blanks around the separator are accepted. EMPRESA 2 rows come by FICHA (100, 150, 300, 7000,
    // 7200, 7300, 7500), then EMPRESA 3 and EMPRESA 12.
    rs.defineIndice("EMPRESA; FICHA");
    EXPECT_EQ(percorre(rs), (V{10, 12, 16, 11, 15, 18, 13, 14, 17}));
    // The FICHA 100 tie between PKEMP 10 (EMPRESA 2) and 14 (EMPRESA 3) is broken by EMPRESA.
    rs.defineIndice("FICHA;EMPRESA");
    EXPECT_EQ(percorre(rs), (V{10, 14, 12, 16, 11, 17, 15, 18, 13}));
    rs.defineIndice("DATAE"); // null first, then by timestamp
    EXPECT_EQ(percorre(rs), (V{16, 15, 10, 18, 14, 11, 17, 12, 13}));
    rs.defineIndice("TPEM");  // ties keep storage order
    EXPECT_EQ(percorre(rs), (V{11, 15, 18, 13, 17, 10, 12, 14, 16}));
    // Filter and index combine: only EMPRESA 2 rows, ordered by CODLO as text, so "0990" follows
    // "01020".
    rs.filtra("EMPRESA = 2");
    rs.defineIndice("CODLO");
    EXPECT_EQ(percorre(rs), (V{10, 12, 16, 11, 13, 15, 18}));
    // An unknown field throws and leaves the previous index in place.
    EXPECT_THROW(rs.defineIndice("EMPRESA;XPTO"), Erro);
    EXPECT_EQ(rs.indice(), "CODLO");
    // With filter and index gone, rows return to storage order.
    rs.limpaFiltroEIndice();
    EXPECT_EQ(percorre(rs), (V{10, 11, 12, 13, 14, 15, 16, 17, 18}));
}

TEST(RecordSetIndice, ProcuraChaveELocaliza) {
    RecordSet rs = despesas();
    EXPECT_THROW(rs.procuraChave({2}), Erro); // no index
    rs.defineIndice("EMPRESA;FICHA");
    // Values are matched to the index fields in index order.
    EXPECT_TRUE(rs.procuraChave({2, 7000}));
    EXPECT_EQ(rs.valor("PKEMP").comoInteiro(), 11);
    EXPECT_TRUE(rs.procuraChave({"3"})); // leading field only, value as text
    EXPECT_EQ(rs.valor("PKEMP").comoInteiro(), 14);
    EXPECT_FALSE(rs.procuraChave({2, 7001}));
    EXPECT_EQ(rs.valor("PKEMP").comoInteiro(), 14); // a miss does not move
    // More values than index fields throws.
    EXPECT_THROW(rs.procuraChave({2, 100, 1}), Erro);

    struct Caso {
        std::vector<std::string> campos;
        std::vector<Valor> valores;
        int64_t pkemp; // 0: not found
    } casos[] = {
        {{"EMPRESA", "FICHA"}, {"2", "150"}, 12},        // the index's fields
        {{"FICHA", "EMPRESA"}, {150, 2}, 12},             // same, other order
        {{"EMPRESA"}, {2}, 10},                           // first in index order
        {{"FICHA"}, {100}, 10},                           // hash table; first in index order
        {{"EMPRESA", "PKEMP"}, {"2", 13}, 13},
        {{"CODLO", "BALCO"}, {"99006", "218803"}, 18},
        {{"CODLO", "BALCO"}, {"99006", "218804"}, 0},
        {{"TPEM", "EMPRESA"}, {"O", 12}, 17},             // CHAR without its trailing blank
        {{"DATAE"}, {dh(15, 1, 2015, 10, 30)}, 11},
        {{"DATAE"}, {"15/01/2015 10:30"}, 11},
        {{"DATAE"}, {"15/01/2015"}, 0},                   // exact: midnight is another time
        {{"BALCO"}, {nullptr}, 15},
        {{"FICHA"}, {"abc"}, 0},
        {{"codlo"}, {"01020"}, 10},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.campos[0]);
        // Position 8 in EMPRESA;FICHA order is PKEMP 17. Each search starts from there, and a hit
        // must leave the cursor on the expected row.
        rs.irPara(8);
        // Field names may come in any order. When several rows match, the first in index order
        // wins: FICHA 100 matches PKEMP 10 and 14, and 10 comes first.
        bool achou = rs.localiza(c.campos, c.valores);
        EXPECT_EQ(achou, c.pkemp != 0);
        if (achou) {
            EXPECT_EQ(rs.valor("PKEMP").comoInteiro(), c.pkemp);
        }
    }
    // only visible rows
    rs.filtra("FICHA >= 7000");
    // PKEMP 10 has FICHA 100, so the filter hides it.
    EXPECT_FALSE(rs.localiza({"PKEMP"}, {10}));
    EXPECT_TRUE(rs.localiza({"PKEMP"}, {15}));
    EXPECT_TRUE(rs.localiza({"FICHA"}, {7500}));
    EXPECT_FALSE(rs.localiza({"FICHA"}, {100}));
    // The number of values must equal the number of fields.
    EXPECT_THROW(rs.localiza({"EMPRESA", "FICHA"}, {2}), Erro);
    EXPECT_THROW(rs.localiza({"XPTO"}, {2}), Erro);
}

TEST(RecordSetIndice, EdicoesAtualizamIndiceEBusca) {
    // an index named before the fields exist is resolved when they do
    RecordSet novo;
    // The index names fields that do not exist yet.
    novo.defineIndice("B;A");
    novo.defineCampos({{"A", TipoCampo::Inteiro}, {"B", TipoCampo::Texto}});
    novo.acrescentaOriginal({1, "y"});
    novo.acrescentaOriginal({2, "x"});
    novo.acrescentaOriginal({3, "x"});
    std::vector<int64_t> a;
    for (novo.primeiro(); !novo.eof(); novo.proximo()) a.push_back(novo.valor("A").comoInteiro());
    // The index sorts by B then A: "x" (2), "x" (3), "y" (1).
    EXPECT_EQ(a, (V{2, 3, 1}));
    novo.defineCampos({{"A", TipoCampo::Inteiro}}); // B is gone
    // The index still names B, which no longer exists, so moving the cursor throws.
    EXPECT_THROW(novo.primeiro(), Erro);

    RecordSet rs = despesas();
    rs.defineIndice("FICHA");
    ASSERT_TRUE(rs.localiza({"CODLO"}, {"99003"})); // builds the table on CODLO
    ASSERT_TRUE(rs.localiza({"PKEMP"}, {14}));

    // edit a key field of the current row: index order and both lookups follow
    rs.defineValor("FICHA", 50);
    // Together with the FICHA edit above, this changes a key of the index and a key of the CODLO
    // table.
    rs.defineValor("CODLO", "77777");
    EXPECT_FALSE(rs.localiza({"CODLO"}, {"99003"}));
    EXPECT_TRUE(rs.localiza({"CODLO"}, {"77777"}));
    // FICHA 50 is now the smallest, so PKEMP 14 moves to visible position 0.
    EXPECT_EQ(rs.posicao(), 0u);
    EXPECT_TRUE(rs.procuraChave({50}));
    EXPECT_EQ(rs.valor("PKEMP").comoInteiro(), 14);

    // storage-side edit of another row
    rs.define(0, rs.campo("FICHA"), 99999);
    // Storage row 0 is PKEMP 10. FICHA 99999 moves it to the end of the FICHA order.
    EXPECT_EQ(percorre(rs).back(), 10);

    // a new row joins index and lookups as its fields are set
    size_t nova = rs.acrescentaLinha();
    // Appending a row moves the cursor onto it.
    EXPECT_EQ(rs.linhaAtual(), nova);
    rs.defineValor("PKEMP", 30);
    rs.defineValor("FICHA", 1);
    rs.defineValor("CODLO", "99003");
    // FICHA 1 places the new row first.
    EXPECT_EQ(percorre(rs).front(), 30);
    // PKEMP 14 no longer holds "99003", so only the new row matches.
    EXPECT_TRUE(rs.localiza({"CODLO"}, {"99003"}));
    EXPECT_EQ(rs.valor("PKEMP").comoInteiro(), 30);
    EXPECT_TRUE(rs.procuraChave({1}));

    // deleted rows leave both
    rs.excluiAtual();
    EXPECT_FALSE(rs.localiza({"CODLO"}, {"99003"}));
    EXPECT_FALSE(rs.procuraChave({1}));
    // The deleted row was appended, not loaded, so the nine loaded rows remain visible.
    EXPECT_EQ(rs.quantidade(), 9u);
    // A row appended and then deleted is Descartada, while a deleted loaded row is Excluida.
    EXPECT_EQ(rs.estado(nova), EstadoLinha::Descartada);
}

TEST(RecordSetCursor, EditarParaForaDoFiltroNaoPulaLinhas) {
    RecordSet rs = despesas();
    rs.filtra("EMPRESA = 2");
    rs.defineIndice("FICHA");
    std::vector<int64_t> vistos;
    for (rs.primeiro(); !rs.eof(); rs.proximo()) {
        vistos.push_back(rs.valor("PKEMP").comoInteiro());
        // The row no longer passes the filter, yet proximo must still reach the row that follows
        // it in index order.
        rs.defineValor("EMPRESA", 9); // leaves the filter
        EXPECT_EQ(rs.valor("EMPRESA").comoInteiro(), 9); // still the current row
    }
    EXPECT_EQ(vistos, (V{10, 12, 16, 11, 15, 18, 13}));
    // Every EMPRESA 2 row now holds 9.
    EXPECT_EQ(rs.quantidade(), 0u);

    // rows that enter the filter by an edit appear in index order
    rs.define(4, rs.campo("EMPRESA"), 2); // PKEMP 14, FICHA 100
    // Both rows have FICHA 100. The tie follows storage order, so 10 (row 0) comes before 14 (row
    // 4), even though 14 was edited first.
    rs.define(0, rs.campo("EMPRESA"), 2); // PKEMP 10, FICHA 100
    EXPECT_EQ(percorre(rs), (V{10, 14}));
}

TEST(RecordSetCursor, ExcluirEnquantoPercorre) {
    RecordSet rs = despesas();
    rs.filtra("FICHA >= 7000");
    rs.primeiro();
    while (!rs.eof()) {
        // excluiAtual moves the cursor onto the next row, so proximo is called only when nothing
        // is deleted.
        if (rs.valor("EMPRESA").comoInteiro() == 2) rs.excluiAtual();
        else rs.proximo();
    }
    EXPECT_EQ(percorre(rs), V{17});
    rs.filtrado(false);
    // Of FICHA >= 7000, PKEMP 11, 13, 15 and 18 were EMPRESA 2 and are gone. linhas counts rows
    // not deleted.
    EXPECT_EQ(percorre(rs), (V{10, 12, 14, 16, 17}));
    EXPECT_EQ(rs.linhas(), 5u);
    rs.ultimo();
    rs.excluiAtual(); // the last one: eof, on the new last row
    EXPECT_TRUE(rs.eof());
    EXPECT_EQ(rs.valor("PKEMP").comoInteiro(), 16);
}

TEST(RecordSetEstado, GravacaoVeEstadosEOriginais) {
    RecordSet rs = despesas();
    int ficha = rs.campo("FICHA");
    // The edit precedes the deletion, so the original FICHA kept is still the loaded one.
    rs.define(1, ficha, 8000);
    rs.exclui(1);
    EXPECT_EQ(rs.estado(1), EstadoLinha::Excluida);
    EXPECT_EQ(rs.valorOriginal(1, ficha).comoInteiro(), 7000); // deleted by its loaded key
    rs.exclui(2);
    EXPECT_EQ(rs.valorOriginal(2, ficha).comoInteiro(), 150);
    size_t n = rs.acrescenta();
    rs.define(n, ficha, 1);
    rs.exclui(n);
    EXPECT_EQ(rs.estado(n), EstadoLinha::Descartada);
    // m is storage row 10, live and not deleted.
    size_t m = rs.acrescenta();
    rs.define(3, ficha, 1);
    // 9 loaded plus 2 appended. linhas leaves out rows 1 and 2 and the discarded row n.
    EXPECT_EQ(rs.linhasArmazenadas(), 11u);
    EXPECT_EQ(rs.linhas(), 8u);

    // the database refused row 3: it stays pending; the others are written
    rs.irPara(0);
    rs.proximo(); // PKEMP 13 (storage 3)
    // The callback gets each storage index and returns whether it was written. Row 3 is refused
    // and so stays pending.
    rs.confirmaAlteracoes([](size_t i) { return i != 3; });
    // Rows 1, 2 and n leave storage and later indices shift down, so old row 3 becomes row 1 and m
    // becomes m - 3.
    EXPECT_EQ(rs.linhasArmazenadas(), 8u);
    EXPECT_EQ(rs.linhas(), 8u);
    EXPECT_EQ(rs.valor("PKEMP").comoInteiro(), 13); // cursor kept on its row
    EXPECT_EQ(rs.linhaAtual(), 1u);
    EXPECT_EQ(rs.estado(1), EstadoLinha::Alterada);
    EXPECT_EQ(rs.estado(m - 3), EstadoLinha::Original);
    EXPECT_TRUE(rs.temAlteracoes());
    rs.confirmaAlteracoes();
    EXPECT_FALSE(rs.temAlteracoes());
}

TEST(RecordSetEstado, CopiaIndependente) {
    RecordSet rs = despesas();
    rs.filtra("EMPRESA = 2");
    rs.defineIndice("FICHA");
    ASSERT_TRUE(rs.localiza({"CODLO"}, {"99006"}));
    // The copy carries the filter, the index, the cursor and the CODLO lookup table, all separate
    // from the source.
    RecordSet copia = rs;
    copia.defineValor("CODLO", "11111");
    EXPECT_TRUE(copia.localiza({"CODLO"}, {"11111"}));
    EXPECT_FALSE(copia.localiza({"CODLO"}, {"99006"}));
    EXPECT_TRUE(rs.localiza({"CODLO"}, {"99006"}));
    // Only CODLO changed and the index is FICHA, so both walk the same order.
    EXPECT_EQ(percorre(copia), percorre(rs));
}
