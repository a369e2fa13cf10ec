// The source entity's budget incorporated: the allocation matching written
// into the allocations, decrees and budget changes (balance triggers off and
// lock date lifted while they are written), reservations and revenue entries.
#include "common/Erro.h"
#include "common/Falhas.h"
#include "common/Texto.h"
#include "data/Gatilhos.h"
#include "incorporation/Passos.h"
#include "support/BaseIncorporacao.h"

using namespace kimb;
using namespace kimb::incorp;
using namespace kimb::teste;

namespace {

// Fixture helpers for this file. One fills the matching sets that the DESDIS and RECDIS steps
// read, and the other reads back an allocation's provenance columns.
class Orcamento : public BaseIncorporacao {
protected:
    // A row of a matching set (the columns an allocation needs).
    size_t relacao(RecordSet& lista, Valor ficha, int fichaUg, const char* extra = "N") {
        std::vector<std::pair<std::string_view, Valor>> v;
        // Only columns that the target record set defines are filled (indiceCampo is negative when
        // absent), so one helper serves the expense list and both revenue lists.
        for (auto& [campo, x] : std::vector<std::pair<std::string_view, Valor>>{
                 {"FICHA", ficha}, {"FICHA_UG", fichaUg}, {"PODER", "01"}, {"ORGAO", "01"}, {"UNIDADE", "01"},
                 {"VINGRUPO", "001"}, {"VINCODIGO", "001"}, {"EXTRA", extra}, {"CODRE", "1.1.1"}, {"EMPRESA", 7},
                 {"RELACIONADO", "S"}})
            if (lista.indiceCampo(campo) >= 0) v.emplace_back(campo, x);
        // Returns the index of the appended row.
        return acrescentaLinha(lista, v);
    }
    struct Provenancia {
        Valor empresa, empresaUg, fichaUg;
    };
    Provenancia provenancia(const char* tabela, int ficha) {
        const std::string w = std::string(" FROM ") + tabela + " WHERE FICHA = ?";
        // Three separate scalar reads of EMPRESA, EMPRESA_UG and FICHA_UG for the allocation with
        // that FICHA.
        return {valor("SELECT EMPRESA" + w, {ficha}), valor("SELECT EMPRESA_UG" + w, {ficha}), valor("SELECT FICHA_UG" + w, {ficha})};
    }
};

// These are the balance triggers the budget-change step switches off while it writes; every
// Decretos test checks that all five are active again afterwards.
const std::vector<std::string> kGatilhosSaldo = {"TI_DESALD_SALDOFICHA", "TU_DESALD_SALDOFICHA", "TI_DESDIS_SALDOFICHA",
                                                  "TU_DESDIS_SALDOFICHA", "TU_DESDIS_SALDOFICHARESERVA"};

} // namespace

TEST_F(Orcamento, RelacaoDeFichasGravadaNasFichasDaDespesa) {
    // 11 was related earlier to another source number.
    sql("INSERT INTO DESDIS (FICHA, EMPRESA, EMPRESA_UG, FICHA_UG, PODER, ORGAO, UNIDADE, VINGRUPO, VINCODIGO, EXTRA) "
        "VALUES (11, 1, 8, 99, '01', '01', '01', '001', '001', 'N')");
    // This is the set the DESDIS step reads.
    RecordSet& lista = dm->cdsDesDisIncorpora;
    relacao(lista, 10, 3);
    relacao(lista, 11, 5);
    relacao(lista, 12, 6);
    // The step runs twice on the same list, and each pass must leave the same three allocations
    // with the same provenance, so repeating it writes nothing new.
    for (int vez = 1; vez <= 2; ++vez) {
        DESDIS(*inc);
        struct Caso {
            int ficha, empresaUg, fichaUg;
        };
        for (const Caso& c : {Caso{10, 7, 3}, Caso{11, 7, 5}, Caso{12, 7, 6}}) {
            SCOPED_TRACE("vez " + std::to_string(vez) + ", ficha " + std::to_string(c.ficha));
            const Provenancia p = provenancia("DESDIS", c.ficha);
            EXPECT_EQ(p.empresa.comoInteiro(), 1);
            EXPECT_EQ(p.empresaUg.comoInteiro(), c.empresaUg);
            EXPECT_EQ(p.fichaUg.comoInteiro(), c.fichaUg);
        }
        // The base already holds one allocation (ListaVaziaNaoFazNada counts it), and 11 was
        // inserted above, so a total of three means only one allocation was added. The existing 11
        // took the new provenance (7/5) in place of 8/99.
        EXPECT_EQ(n("SELECT COUNT(*) FROM DESDIS"), 3);
    }
    EXPECT_TRUE(ui.mensagens.empty());
    // The new allocation takes what the database gives to columns left unset.
    EXPECT_EQ(valor("SELECT CODLO FROM DESDIS WHERE FICHA = 12").comoTexto(), "010101");
    EXPECT_TRUE(valor("SELECT FICHA_EXTRA FROM DESDIS WHERE FICHA = 12").nulo());
}

TEST_F(Orcamento, RelacaoDeFichasDaReceitaNasDuasClasses) {
    // Allocation 22 already exists with no _UG columns; after RECDIS it carries EMPRESA_UG 7 and
    // FICHA_UG 11.
    sql("INSERT INTO RECDIS (FICHA, EMPRESA, CODRE, VINGRUPO, VINCODIGO, EXTRA) VALUES (22, 1, '1.1.1', '001', '001', 'S')");
    relacao(dm->cdsRecDisIncorpora, 20, 4);
    relacao(dm->cdsRecDisIncorpora, 21, 9);
    // The EX list carries extra allocations (EXTRA "S"). Those from the ordinary list end with
    // EXTRA "N".
    relacao(dm->cdsRecDisIncorporaEX, 22, 11, "S");
    relacao(dm->cdsRecDisIncorporaEX, 23, 12, "S"); // taken from the file (source entity code), related to a new number
    RECDIS(*inc);
    EXPECT_EQ(provenancia("RECDIS", 21).empresa.comoInteiro(), 1);
    EXPECT_EQ(provenancia("RECDIS", 21).fichaUg.comoInteiro(), 9);
    EXPECT_EQ(valor("SELECT EXTRA FROM RECDIS WHERE FICHA = 21").comoTexto(), "N");
    EXPECT_EQ(provenancia("RECDIS", 22).empresaUg.comoInteiro(), 7);
    EXPECT_EQ(provenancia("RECDIS", 22).fichaUg.comoInteiro(), 11);
    EXPECT_EQ(provenancia("RECDIS", 23).empresa.comoInteiro(), 1);
    EXPECT_EQ(provenancia("RECDIS", 23).empresaUg.comoInteiro(), 7);
    EXPECT_EQ(provenancia("RECDIS", 23).fichaUg.comoInteiro(), 12);
    EXPECT_EQ(valor("SELECT EXTRA FROM RECDIS WHERE FICHA = 23").comoTexto(), "S");
    // Four rows: the pre-inserted 22 plus the new 20, 21 and 23.
    EXPECT_EQ(n("SELECT COUNT(*) FROM RECDIS"), 4);
    EXPECT_TRUE(ui.mensagens.empty());
}

// With both lists empty, no status is shown and the one base allocation is left as it was.
TEST_F(Orcamento, ListaVaziaNaoFazNada) {
    DESDIS(*inc);
    RECDIS(*inc);
    EXPECT_TRUE(ui.estados.empty());
    EXPECT_EQ(n("SELECT COUNT(*) FROM DESDIS"), 1);
}

namespace {

// Decrees 100 (already in the target) and 300 of the period, 200 before it.
// Budget changes of source entity 7: see the cases of the tests below.
class Decretos : public Orcamento {
protected:
    // The target gets decree 100 and two changes on it, for source entries 1 (value 80) and 2
    // (value 0). The file gets decrees 100, 300 and 200, seven changes, and allocations 3 (entity
    // 7) and 12 (entity 8).
    void SetUp() override {
        Orcamento::SetUp();
        sql("INSERT INTO CADDECRETO (DECRETO, DTLAN) VALUES (100, '2024-02-10')");
        sql("INSERT INTO DESALD (NLANC, FICHA, DECRETO, VALOR, DTLAN, EMPRESA_UG, NLANC_UG, FICHA_UG) "
            "VALUES (1, 10, 100, 80, '2024-02-10', 7, 1, 3)");
        sql("INSERT INTO DESALD (NLANC, FICHA, DECRETO, VALOR, DTLAN, EMPRESA_UG, NLANC_UG, FICHA_UG) "
            "VALUES (2, 10, 100, 0, '2024-02-10', 7, 2, 3)");
        // Rows written with linha go into the file's record sets, while sql writes into the target
        // database.
        linha("CADDECRETO", {{"DECRETO", 100}, {"DTLAN", dia(2024, 2, 10)}});
        // HISTORICO is stored in Windows-1252 and compared after the same conversion, so accents
        // and the apostrophe must come through unchanged.
        linha("CADDECRETO", {{"DECRETO", 300}, {"DTLAN", dia(2024, 3, 31)}, {"HISTORICO", utf8ParaWin1252("SUPLEMENTAÇÃO D'OESTE")}});
        linha("CADDECRETO", {{"DECRETO", 200}, {"DTLAN", dia(2023, 12, 20)}});
        alteracao(1, 3, 100, 50);      // found with a value: left alone
        alteracao(2, 3, 100, 1234.5);  // found with 0: takes the file's value
        // 99.999 rounded to the cent is 100, as case 3 below expects.
        alteracao(3, 3, 100, 99.999);  // new: rounded to the cent
        alteracao(4, 9, 100, 10);      // allocation without counterpart: refused
        alteracao(5, 3, 200, 10, dia(2024, 1, 15)); // decree outside the period
        alteracao(6, 3, 300, 0.1, dia(2024, 3, 31)); // new decree
        alteracao(7, 12, 100, 5);      // on another entity's allocation: not this entity's
        linha("DESDIS", {{"FICHA", 3}, {"EMPRESA", 7}});
        // Allocation 12 belongs to entity 8 in the file, which is why change 7 is not written.
        linha("DESDIS", {{"FICHA", 12}, {"EMPRESA", 8}});
    }
    void alteracao(int nlanc, int ficha, int decreto, double v, Valor dtlan = dia(2024, 2, 10)) {
        linha("DESALD", {{"NLANC", nlanc}, {"FICHA", ficha}, {"DECRETO", decreto}, {"VALOR", v}, {"DTLAN", dtlan}, {"IE", 1}});
    }
    // For a change that was not written, the tests expect the text of this read to be empty.
    Valor valorDe(int nlancUg) { return valor("SELECT VALOR FROM DESALD WHERE EMPRESA_UG = 7 AND NLANC_UG = ?", {nlancUg}); }
    void gatilhosAtivos() {
        for (const auto& g : kGatilhosSaldo) EXPECT_TRUE(bd::gatilhoAtivo(dm->Conexao, g)) << g;
    }
};

// The parameter is the lock date, and an empty string stands for a null TRAVA.
class TravaDosDecretos : public Decretos, public ::testing::WithParamInterface<const char*> {};

} // namespace

TEST_P(TravaDosDecretos, AlteracoesDoPeriodoComGatilhosDesligadosETravaLiberada) {
    const Valor trava = *GetParam() ? Valor(GetParam()) : Valor();
    sql("UPDATE CADCLI SET TRAVA = ?", {trava});
    DESALD(*inc);
    struct Caso {
        int nlancUg;
        const char* valor; // empty: absent
    };
    // Cases by source number: 1 is kept at 80, 2 takes 1234.5, 3 is written rounded, 4 is refused,
    // 5 is outside the period, 6 comes with the new decree 300, and 7 is another entity's.
    for (const Caso& c : {Caso{1, "80"}, Caso{2, "1234.5"}, Caso{3, "100"}, Caso{4, ""}, Caso{5, ""}, Caso{6, "0.1"}, Caso{7, ""}}) {
        SCOPED_TRACE(c.nlancUg);
        EXPECT_EQ(valorDe(c.nlancUg).comoTexto(), c.valor);
    }
    // Change 3 lands on target allocation 10, whose FICHA_UG 3 is the file's allocation.
    EXPECT_EQ(n("SELECT FICHA FROM DESALD WHERE NLANC_UG = 3"), 10);
    EXPECT_EQ(n("SELECT COUNT(*) FROM DESALD WHERE NLANC = 0"), 0); // numbered by the database
    EXPECT_EQ(n("SELECT COUNT(*) FROM CADDECRETO WHERE DECRETO = 300"), 1);
    EXPECT_EQ(valor("SELECT HISTORICO FROM CADDECRETO WHERE DECRETO = 300").comoTexto(), utf8ParaWin1252("SUPLEMENTAÇÃO D'OESTE"));
    EXPECT_EQ(n("SELECT COUNT(*) FROM CADDECRETO WHERE DECRETO = 200"), 0);
    // The balances were not moved by the budget changes written.
    EXPECT_EQ(n("SELECT ALTDO FROM DESDIS WHERE FICHA = 10"), 80);
    gatilhosAtivos();
    // The expected value is cast through the database, so a null parameter expects null and a date
    // expects that same DATE: the step puts the lock date back as it found it.
    EXPECT_EQ(valor("SELECT TRAVA FROM CADCLI"), valor("SELECT CAST(? AS DATE) FROM RDB$DATABASE", {trava}));
    // Only change 4 gives a message; changes 5 and 7 are left out without one.
    ASSERT_EQ(ui.mensagens.size(), 1u);
    EXPECT_NE(ui.mensagens[0].texto.find("Alteração orçamentária 4 do decreto 100: a ficha 9 "), std::string::npos);

    // A second run adds nothing.
    const int64_t linhas = n("SELECT COUNT(*) FROM DESALD");
    DESALD(*inc);
    EXPECT_EQ(n("SELECT COUNT(*) FROM DESALD"), linhas);
    // On the second run, change 2 is found with a value, so it keeps 1234.5.
    EXPECT_EQ(valorDe(2).comoTexto(), "1234.5");
}

INSTANTIATE_TEST_SUITE_P(Trava, TravaDosDecretos, ::testing::Values("", "2024-12-31"));

TEST_F(Decretos, FalhaNoFimDesfazTudoEReligaOsGatilhos) {
    // The step fails as it ends, after every row was written: putting the
    // lock date back is refused.
    sql("UPDATE CADCLI SET TRAVA = '2024-12-31'");
    const int64_t linhas = n("SELECT COUNT(*) FROM DESALD");
    // The statement that restores the lock date fails. The step throws, and the row count, change
    // 2's 0 and the single decree show that nothing it wrote remains, while the triggers and the
    // old lock date are back.
    falhas::falhaNoTexto("UPDATE CADCLI SET TRAVA = ?");
    EXPECT_THROW(DESALD(*inc), kimb::Erro);
    EXPECT_EQ(n("SELECT COUNT(*) FROM DESALD"), linhas);
    EXPECT_EQ(valorDe(2).comoTexto(), "0");
    EXPECT_EQ(n("SELECT COUNT(*) FROM CADDECRETO"), 1);
    gatilhosAtivos();
    EXPECT_EQ(valor("SELECT TRAVA FROM CADCLI").comoTexto(), "31/12/2024");
}

TEST_F(Decretos, SemDecretosNoPeriodoOsGatilhosAindaVoltam) {
    // The period moves to June, which holds none of the file's decrees.
    inc->ctx.DATAINICIAL = Data::deAMD(2024, 6, 1);
    inc->ctx.DATAFINAL = Data::deAMD(2024, 6, 30);
    sql("UPDATE CADCLI SET TRAVA = '2024-05-31'");
    const int64_t linhas = n("SELECT COUNT(*) FROM DESALD");
    DESALD(*inc);
    EXPECT_EQ(n("SELECT COUNT(*) FROM DESALD"), linhas);
    gatilhosAtivos();
    EXPECT_EQ(valor("SELECT TRAVA FROM CADCLI").comoTexto(), "31/05/2024");
    // The decree copy's status is the only one shown.
    EXPECT_EQ(ui.estados, std::vector<std::string>{"Copiando dados... (Cadastro de Decreto)"});
}

// Reservations are matched by EMPRESA_UG and RESERVA_UG, not by their number.
TEST_F(Orcamento, ReservasPelaProcedencia) {
    // The target's own reservation 5 (of source reservation 77) and two
    // incorporated earlier.
    for (const char* s : {"INSERT INTO RESERVA (RESERVA, FICHA, VALOR, EMPRESA_UG, RESERVA_UG, FICHA_UG) VALUES (5, 10, 0, 7, 77, 3)",
                          "INSERT INTO RESERVA (RESERVA, FICHA, VALOR, EMPRESA_UG, RESERVA_UG, FICHA_UG) VALUES (6, 10, 0, 7, 12, 3)",
                          "INSERT INTO RESERVA (RESERVA, FICHA, VALOR, EMPRESA_UG, RESERVA_UG, FICHA_UG) VALUES (7, 10, 40, 7, 13, 3)"})
        sql(s);
    auto reserva = [&](int numero, int ficha, double v, Valor data = dia(2024, 1, 10), int empresa = 7) {
        linha("RESERVA", {{"RESERVA", numero}, {"FICHA", ficha}, {"VALOR", v}, {"DATA", data}, {"EMPRESA", empresa},
                          {"HISTORICO", utf8ParaWin1252("MATERIAL D'ESCRITÓRIO")}});
    };
    reserva(5, 3, 100);     // new, though the target has a reservation numbered 5
    reserva(12, 3, 300.1);  // found with 0: takes the value
    reserva(13, 3, 55);     // found with a value: rejected
    reserva(14, 9, 1);      // no target allocation: rejected
    reserva(15, 3, 1, dia(2024, 5, 1)); // outside the period
    reserva(16, 3, 1, dia(2024, 1, 10), 8); // another entity
    RESERVA(*inc);
    // Four rows are counted (15 and 16 are left out) and two are incorporated (new 5 and updated
    // 12). Two are rejected (13 and 14). The total is 100 + 300.1 = 400,10.
    EXPECT_EQ(contagem("RESERVA ORÇAMENTÁRIA"), (Contagem{4, 2, 2, "400,10"}));
    // The target's own reservation 5 keeps its 0.
    EXPECT_EQ(n("SELECT VALOR FROM RESERVA WHERE RESERVA = 5"), 0);
    const int64_t nova = n("SELECT RESERVA FROM RESERVA WHERE EMPRESA_UG = 7 AND RESERVA_UG = 5");
    EXPECT_TRUE(nova != 0 && nova != 5) << nova; // numbered by the database
    EXPECT_EQ(n("SELECT FICHA FROM RESERVA WHERE RESERVA = ?", {nova}), 10);
    EXPECT_EQ(n("SELECT FICHA_UG FROM RESERVA WHERE RESERVA = ?", {nova}), 3);
    EXPECT_EQ(valor("SELECT HISTORICO FROM RESERVA WHERE RESERVA = ?", {nova}).comoTexto(), utf8ParaWin1252("MATERIAL D'ESCRITÓRIO"));
    // Reservation 6 (source 12) took 300.1, while 7 (source 13) keeps its 40.
    EXPECT_EQ(valor("SELECT VALOR FROM RESERVA WHERE RESERVA = 6").comoTexto(), "300.1");
    EXPECT_EQ(n("SELECT VALOR FROM RESERVA WHERE RESERVA = 7"), 40);
    EXPECT_EQ(n("SELECT COUNT(*) FROM RESERVA WHERE FICHA IS NULL"), 0);
    ASSERT_EQ(ui.mensagens.size(), 1u);
    EXPECT_NE(ui.mensagens[0].texto.find("Reserva 14: a ficha 9 "), std::string::npos);

    // A second run adds nothing and counts every row it finds with a value.
    inc->resumo.limpa();
    RESERVA(*inc);
    // Sources 5, 12 and 13 are now found with values and 14 still has no allocation, so all four
    // are rejected.
    EXPECT_EQ(contagem("RESERVA ORÇAMENTÁRIA"), (Contagem{4, 0, 4, "0,00"}));
    EXPECT_EQ(n("SELECT COUNT(*) FROM RESERVA"), 4);
}

TEST_F(Orcamento, SemLinhasNoArquivoUmaLinhaDeResumoZerada) {
    RESERVA(*inc);
    RECEITA_OR(*inc);
    EXPECT_EQ(contagem("RESERVA ORÇAMENTÁRIA"), (Contagem{0, 0, 0, "0,00"}));
    EXPECT_EQ(contagem("RECEITA ORÇAMENTÁRIA E EXTRA"), (Contagem{0, 0, 0, "0,00"}));
}

// The target's largest NLANC is 500, so new receipts take 501, 502 and 503.
TEST_F(Orcamento, ReceitasNumeradasAposAMaiorComEmpenhoEFornecedor) {
    for (const char* s : {
             "INSERT INTO RECEIT (NLANC, FICHA, CONTA, DTLAN, VAREC) VALUES (500, 20, '1111', '2024-01-02', 10)",
             "INSERT INTO RECEIT (NLANC, FICHA, CONTA, DTLAN, VAREC, EMPRESA_UG, NLANC_UG, FICHA_UG) "
             "VALUES (400, 20, '1111', '2024-01-02', 0, 7, 31, 4)",
             "INSERT INTO RECEIT (NLANC, FICHA, CONTA, DTLAN, VAREC, EMPRESA_UG, NLANC_UG, FICHA_UG) "
             "VALUES (401, 20, '1111', '2024-01-02', 5, 7, 32, 4)",
             "INSERT INTO DESPES (PKEMP, NEMPG, TPEM, DATAE, FICHA, CODIF, VINGRUPO, VINCODIGO, VADEM, EMPRESA_UG, "
             "PKEMP_UG, FICHA_UG) VALUES (900, 1, 'OR', '2024-01-02', 10, 1, '001', '001', 10, 7, 60, 3)",
         })
        sql(s);
    auto receita = [&](int nlanc, int ficha, double v, Valor pkemp, Valor codif, Valor transf = Valor()) {
        linha("RECEIT", {{"NLANC", nlanc}, {"FICHA", ficha}, {"CONTA", "1111"}, {"DTLAN", dia(2024, 2, 1)}, {"VAREC", v},
                         {"PKEMP", pkemp}, {"CODIF", codif}, {"TRANSFENTIDADE", transf}, {"EMPRESA", 7}});
    };
    // Commitment 60 is the target's 900 through PKEMP_UG, and supplier 51 is expected to become
    // CODIF 1.
    receita(41, 4, 0.1, 60, 51);          // commitment incorporated, supplier by its source code
    receita(42, 4, 0.1, Valor(), 2);      // no commitment
    // Commitment 61 is not in the target, so PKEMP stays null, and the unknown supplier keeps 999.
    receita(43, 4, 0.1, 61, 999);         // commitment not incorporated, unknown supplier
    receita(31, 4, 0.2, Valor(), Valor()); // found with 0
    receita(32, 4, 7, Valor(), Valor());   // found with a value
    receita(44, 8, 1, Valor(), Valor());   // no target allocation
    // Transfers between entities are neither counted nor written.
    receita(45, 4, 1, Valor(), Valor(), 3); // from a transfer between entities
    RECEITA_OR(*inc);
    // Six are read (45 is excluded). Four are incorporated (41, 42, 43 and the update of 31) and
    // two rejected (32, 44). The total is 3 × 0.1 + 0.2 = 0,50.
    EXPECT_EQ(contagem("RECEITA ORÇAMENTÁRIA E EXTRA"), (Contagem{6, 4, 2, "0,50"}));
    struct Caso {
        int nlancUg, nlanc;
        Valor pkemp, codif;
    };
    for (const Caso& c : {Caso{41, 501, 900, 1}, Caso{42, 502, Valor(), 2}, Caso{43, 503, Valor(), 999}}) {
        SCOPED_TRACE(c.nlancUg);
        const std::vector<Valor> k{c.nlancUg};
        EXPECT_EQ(n("SELECT NLANC FROM RECEIT WHERE EMPRESA_UG = 7 AND NLANC_UG = ?", k), c.nlanc);
        EXPECT_EQ(valor("SELECT PKEMP FROM RECEIT WHERE NLANC_UG = ?", k), c.pkemp);
        EXPECT_EQ(valor("SELECT CODIF FROM RECEIT WHERE NLANC_UG = ?", k), c.codif);
        // The file's allocation 4 is the target's 20 through FICHA_UG 4.
        EXPECT_EQ(n("SELECT FICHA FROM RECEIT WHERE NLANC_UG = ?", k), 20);
        EXPECT_EQ(n("SELECT FICHA_UG FROM RECEIT WHERE NLANC_UG = ?", k), 4);
    }
    // Entry 400 (source 31) took 0.2, while 401 (source 32) keeps 5.
    EXPECT_EQ(valor("SELECT VAREC FROM RECEIT WHERE NLANC = 400").comoTexto(), "0.2");
    EXPECT_EQ(n("SELECT VAREC FROM RECEIT WHERE NLANC = 401"), 5);
    EXPECT_EQ(n("SELECT COUNT(*) FROM RECEIT WHERE NLANC_UG IN (44, 45)"), 0);

    inc->resumo.limpa();
    RECEITA_OR(*inc);
    // Every row is now found with a value or has no allocation, so all six are rejected.
    EXPECT_EQ(contagem("RECEITA ORÇAMENTÁRIA E EXTRA"), (Contagem{6, 0, 6, "0,00"}));
    // Six rows: the three inserted beforehand plus the three new ones.
    EXPECT_EQ(n("SELECT COUNT(*) FROM RECEIT"), 6);
}
