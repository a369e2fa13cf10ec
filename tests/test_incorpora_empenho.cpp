// The source entity's commitments incorporated in their four phases, their
// items, and the extra allocations created for accounts the target lacks.
#include "common/Erro.h"
#include "common/Falhas.h"
#include "common/Texto.h"
#include "data/Gatilhos.h"
#include "incorporation/execucao/Etapa.h"
#include "incorporation/carga/FichaExtra.h"
#include "incorporation/Passos.h"
#include "support/BaseIncorporacao.h"

using namespace kimb;
using namespace kimb::incorp;
using namespace kimb::teste;

namespace {

// Test literals are written in UTF-8, while the database stores and returns WIN1252 text, so every
// accented name is passed through this before it is written or compared.
std::string w(const char* utf8) { return utf8ParaWin1252(utf8); }

class Empenho : public BaseIncorporacao {
protected:
    void SetUp() override {
        BaseIncorporacao::SetUp();
        // The target's own commitment 1000 (the highest key) and three
        // incorporated earlier: 990 emptied by a disincorporation, 991 with
        // its value, 992 the one an annulment cancels.
        sql("INSERT INTO DESPES (PKEMP, NEMPG, TPEM, DATAE, FICHA, CODIF, VINGRUPO, VINCODIGO, VADEM) "
            "VALUES (1000, 1, 'OR', '2024-01-02', 10, 2, '001', '001', 10)");
        struct Incorporado {
            int pkemp, pkempUg;
            double vadem;
        };
        // All three carry EMPRESA_UG 7 and FICHA_UG 3, the provenance `deOrigem` looks up. VADEM 0
        // marks 990 as emptied. Because 1000 is the highest key, the new commitments in the tests
        // expect 1001 onward.
        for (const Incorporado& i : {Incorporado{990, 40, 0}, Incorporado{991, 41, 100}, Incorporado{992, 42, 50}})
            sql("INSERT INTO DESPES (PKEMP, NEMPG, TPEM, DATAE, FICHA, CODIF, VINGRUPO, VINCODIGO, VADEM, EMPRESA_UG, "
                "PKEMP_UG, FICHA_UG) VALUES (?, 1, 'OR', '2024-01-02', 10, 2, '001', '001', ?, 7, ?, 3)",
                {i.pkemp, i.vadem, i.pkempUg});
    }
    // One source commitment as the file holds it. The defaults give a budget commitment of 100 on
    // source allocation 3, dated 2024-02-01, with no account and no annulled commitment.
    struct Linha {
        int pkemp;
        int ficha = 3;
        double vadem = 100;
        Valor datae = dia(2024, 2, 1);
        // Null for a commitment. An annulment sets it to the source key of the commitment it
        // annuls and carries a negative value.
        Valor pkempa = Valor();
        const char* balco = nullptr;    // account of the source allocation
        const char* codlo = "010101";   // its unit
        const char* nomeCodlo = "";     // the unit's name (UTF-8)
        // For carried-over commitments this picks the state of the allocation they land on: "S"
        // and "N" get separate allocations, whose RPROC holds it.
        const char* processado = "N";
        Valor histo = Valor();
        // Source supplier code. The tests expect 51 to arrive in the target as 1, and 2 to stay 2.
        int codif = 51;
    };
    // Writes the row as source entity 7, the entity `deOrigem` filters on. A null `balco` becomes
    // a NULL column, and the unit name is converted to WIN1252 like the rest of the file's text.
    void empenho(const Linha& l) {
        linha("DESPES", {{"PKEMP", l.pkemp}, {"NEMPG", 1}, {"TPEM", "OR"}, {"DATAE", l.datae}, {"FICHA", l.ficha},
                         {"VADEM", l.vadem}, {"PKEMPA", l.pkempa}, {"CODIF", l.codif}, {"VINGRUPO", "001"},
                         {"VINCODIGO", "001"}, {"BALCO", l.balco ? Valor(l.balco) : Valor()}, {"CODLO", l.codlo},
                         {"NOMECODLO", w(l.nomeCodlo)}, {"PROCESSADO", l.processado}, {"HISTO", l.histo},
                         {"DOTAC", 1000}, {"ANULA", 0}, {"EMPRESA", 7}});
    }
    // A column of the commitment incorporated from source key `pkempUg`.
    Valor deOrigem(const char* coluna, int pkempUg) {
        // Yields a null value when no row came from that source key, which is how the tests detect
        // a commitment that was refused or left alone.
        return valor(std::string("SELECT ") + coluna + " FROM DESPES WHERE EMPRESA_UG = 7 AND PKEMP_UG = ?", {pkempUg});
    }
    // The table argument may carry its own WHERE clause, as in "TABPODER WHERE PODER = '99'".
    int64_t linhasDe(const char* tabela) { return n(std::string("SELECT COUNT(*) FROM ") + tabela); }
};

} // namespace

// Keys follow phase order, not file order: source 3 is written to the file first but, as an extra
// commitment, gets 1003 after the budget ones. The generator ends one past the highest key.
TEST_F(Empenho, ChavesNovasEmOrdemDeFaseEGeradorAposAMaior) {
    // Account 411101 does not exist in the target, so this commitment gets a newly created extra
    // allocation, 9001.
    empenho({.pkemp = 3, .ficha = 7001, .vadem = 30, .datae = dia(2024, 3, 1), .balco = "411101", .codlo = "990000",
             .nomeCodlo = "CONSIGNAÇÕES"});
    empenho({.pkemp = 1, .vadem = 100});
    empenho({.pkemp = 2, .vadem = 200.5, .datae = dia(2024, 2, 5)});
    EMPENHO(*inc);
    EXPECT_EQ(deOrigem("PKEMP", 1).comoInteiro(), 1001);
    EXPECT_EQ(deOrigem("PKEMP", 2).comoInteiro(), 1002);
    EXPECT_EQ(deOrigem("PKEMP", 3).comoInteiro(), 1003);
    EXPECT_EQ(bd::valorGerador(dm->Conexao, "GEN_DESPES"), 1004);
    // Read 2, written 2, rejected 0, and the total 300,50 is 100 + 200.5.
    EXPECT_EQ(contagem("EMPENHO ORÇAMENTÁRIO"), (Contagem{2, 2, 0, "300,50"}));
    EXPECT_EQ(contagem("EMPENHO DE RESTOS À PAGAR"), (Contagem{0, 0, 0, "0,00"}));
    EXPECT_EQ(contagem("EMPENHO EXTRA"), (Contagem{1, 1, 0, "30,00"}));
    EXPECT_EQ(contagem("EMPENHO EXTRA A PAGAR"), (Contagem{1, 0, 0, "0,00"})); // of the year: left to phase 3
    // The budget commitment: target allocation and its link codes, the
    // supplier by its source code, provenance, no commitment number yet.
    struct Coluna {
        const char* nome;
        Valor esperado;
    };
    // Allocation 10 is the target's, while FICHA_UG keeps the source's 3. Supplier 51 becomes 1,
    // and NEMPG stays 0 until a number is given.
    for (const Coluna& c : {Coluna{"FICHA", 10}, Coluna{"FICHA_UG", 3}, Coluna{"CODIF", 1}, Coluna{"NEMPG", 0},
                            Coluna{"VINGRUPO", "001"}, Coluna{"DOTAC", 1000.0},
                            Coluna{"PKEMPA", Valor()}, Coluna{"VADEM", 100.0}})
        EXPECT_EQ(deOrigem(c.nome, 1), c.esperado) << c.nome;
    // The extra commitment, on the extra allocation created for its account.
    EXPECT_EQ(deOrigem("FICHA", 3).comoInteiro(), 9001);
    EXPECT_EQ(valor("SELECT PODER FROM DESDIS WHERE FICHA = 9001").comoTexto(), "99");

    // A second run adds nothing and counts what it finds as rejected.
    inc->resumo.limpa();
    const int64_t linhas = linhasDe("DESPES");
    EMPENHO(*inc);
    EXPECT_EQ(linhasDe("DESPES"), linhas);
    EXPECT_EQ(contagem("EMPENHO ORÇAMENTÁRIO"), (Contagem{2, 0, 2, "0,00"}));
    EXPECT_EQ(contagem("EMPENHO EXTRA"), (Contagem{1, 0, 1, "0,00"}));
    // The generator is unchanged because the rejected rows took no key.
    EXPECT_EQ(bd::valorGerador(dm->Conexao, "GEN_DESPES"), 1004);
}

// With nothing to read, the summary still holds its six lines and no key is drawn.
TEST_F(Empenho, SemEmpenhosNoArquivo) {
    EMPENHO(*inc);
    EXPECT_EQ(contagem("EMPENHO"), (Contagem{0, 0, 0, "0,00"}));
    EXPECT_EQ(inc->resumo.linhas().size(), 6u);
    EXPECT_EQ(bd::valorGerador(dm->Conexao, "GEN_DESPES"), 0);
}

// Source 47 was incorporated as 993 and then emptied. Totals: 150.75 - 7 - 20 + 60 - 10 = 173.75,
// with five written (40, 47, 43, 45, 46) and two rejected (41, 44).
TEST_F(Empenho, JaIncorporadosEAnulacoes) {
    sql("INSERT INTO DESPES (PKEMP, NEMPG, TPEM, DATAE, FICHA, CODIF, VINGRUPO, VINCODIGO, VADEM, EMPRESA_UG, PKEMP_UG, "
        "FICHA_UG) VALUES (993, 1, 'OR', '2024-01-02', 10, 2, '001', '001', 0, 7, 47, 3)");
    empenho({.pkemp = 40, .vadem = 150.75});                 // emptied: takes the file's value
    empenho({.pkemp = 41, .vadem = 100});                    // with its value: rejected
    empenho({.pkemp = 47, .vadem = -7, .pkempa = 42});        // emptied annulment: points at 992 again
    empenho({.pkemp = 43, .vadem = -20, .pkempa = 42});       // new annulment of an incorporated commitment
    empenho({.pkemp = 44, .vadem = -5, .pkempa = 49});        // its commitment was never incorporated: refused
    empenho({.pkemp = 45, .vadem = 60});                     // new
    empenho({.pkemp = 46, .vadem = -10, .pkempa = 45});       // annulment of the one just written
    EMPENHO(*inc);
    EXPECT_EQ(contagem("EMPENHO ORÇAMENTÁRIO"), (Contagem{7, 5, 2, "173,75"}));
    struct Caso {
        int pkempUg;
        Valor pkemp, pkempa, vadem;
    };
    // Refilled rows keep their old keys, 990 and 993. Only 43, 45 and 46 draw new ones, in file
    // order. Source 46 finds 1002, written earlier in the same run.
    for (const Caso& c : {Caso{40, 990, Valor(), 150.75}, Caso{41, 991, Valor(), 100.0}, Caso{47, 993, 992, -7.0},
                          Caso{43, 1001, 992, -20.0}, Caso{44, Valor(), Valor(), Valor()}, Caso{45, 1002, Valor(), 60.0},
                          Caso{46, 1003, 1002, -10.0}}) {
        SCOPED_TRACE(c.pkempUg);
        EXPECT_EQ(deOrigem("PKEMP", c.pkempUg), c.pkemp);
        EXPECT_EQ(deOrigem("PKEMPA", c.pkempUg), c.pkempa);
        EXPECT_EQ(deOrigem("VADEM", c.pkempUg), c.vadem);
    }
    // The refused annulment leaves no row linked to key 0.
    EXPECT_EQ(n("SELECT COUNT(*) FROM DESPES WHERE PKEMPA = 0"), 0);
    // Only the refusal of 44 produces a message.
    ASSERT_EQ(ui.mensagens.size(), 1u);
    EXPECT_NE(ui.mensagens[0].texto.find("Anulação 44: o empenho anulado 49 "), std::string::npos);
}

TEST_F(Empenho, FalhaNoMeioNaoDeixaEmpenhosNemChaves) {
    {
        // The commitment keys were loaded by an earlier step.
        Etapa antes(*inc, "RESERVA");
        // Maps source key 42 on allocation 3 to 992 and commits, so the key lookup has been loaded
        // before the commitment step runs.
        EXPECT_EQ(inc->Traz_PKEMP(antes, "42", "3").comoInteiro(), 992);
        antes.commit();
    }
    empenho({.pkemp = 45, .vadem = 60});
    const int64_t linhas = linhasDe("DESPES");
    // The next statement containing this text fails, after the INSERT of commitment 45 has already
    // run.
    falhas::falhaNoTexto("UPDATE DESPES SET DOTAC"); // right after the commitment was written
    EXPECT_THROW(EMPENHO(*inc), kimb::Erro);
    // The row count is unchanged, so the step's transaction undid the INSERT.
    EXPECT_EQ(linhasDe("DESPES"), linhas);
    // The generator stands outside the transaction: it stays past the number the
    // undone commitment took (1000), so no other session is handed it again.
    EXPECT_EQ(bd::valorGerador(dm->Conexao, "GEN_DESPES"), 1001);
    Etapa depois(*inc, "LIQUIDACAO");
    // The later step does not find 45, so the undone key did not stay in the lookup loaded
    // earlier.
    EXPECT_TRUE(inc->Traz_PKEMP(depois, "45", "3").nulo());
}

// With carried-over commitments switched off, all five prior-year rows are read and rejected, and
// no extra allocation is created for them.
TEST_F(Empenho, RestosNaoIncorporadosNestaExecucao) {
    inc->ctx.INCORPORA_RESTOS = false;
    for (int i = 0; i < 5; ++i)
        empenho({.pkemp = 60 + i, .ficha = 8001, .datae = dia(2023, 6, 1), .balco = "321101", .codlo = "990000",
                 .processado = i % 2 ? "S" : "N"});
    const int64_t linhas = linhasDe("DESPES");
    EMPENHO(*inc);
    EXPECT_EQ(contagem("EMPENHO DE RESTOS À PAGAR"), (Contagem{5, 0, 5, "0,00"}));
    EXPECT_EQ(linhasDe("DESPES"), linhas);
    EXPECT_EQ(n("SELECT COUNT(*) FROM DESDIS WHERE EXTRA = 'S'"), 0);
}

// 60 and 62 share state "S" and so share allocation 8001, created once. 61 ("N") gets 8002. Total
// 10 + 20 + 30 = 60.
TEST_F(Empenho, RestosNaFichaDoSeuEstadoCriadaUmaVezPorEstado) {
    empenho({.pkemp = 60, .ficha = 8001, .vadem = 10, .datae = dia(2023, 6, 1), .balco = "321101", .codlo = "990000", .processado = "S"});
    empenho({.pkemp = 61, .ficha = 8002, .vadem = 20, .datae = dia(2022, 6, 1), .balco = "321101", .codlo = "990000", .processado = "N"});
    empenho({.pkemp = 62, .ficha = 8001, .vadem = 30, .datae = dia(2023, 7, 1), .balco = "321101", .codlo = "990000", .processado = "S"});
    EMPENHO(*inc);
    EXPECT_EQ(contagem("EMPENHO DE RESTOS À PAGAR"), (Contagem{3, 3, 0, "60,00"}));
    struct Caso {
        int pkempUg, ficha;
        const char* rproc;
    };
    for (const Caso& c : {Caso{60, 8001, "S"}, Caso{61, 8002, "N"}, Caso{62, 8001, "S"}}) {
        SCOPED_TRACE(c.pkempUg);
        EXPECT_EQ(deOrigem("FICHA", c.pkempUg).comoInteiro(), c.ficha);
        EXPECT_EQ(valor("SELECT RPROC FROM DESDIS WHERE FICHA = ?", {c.ficha}).comoTexto(), c.rproc);
        EXPECT_EQ(valor("SELECT RESTOS FROM DESDIS WHERE FICHA = ?", {c.ficha}).comoTexto(), "S");
    }
    // One allocation per state for the same account.
    EXPECT_EQ(n("SELECT COUNT(*) FROM DESDIS WHERE BALCO = '321101'"), 2);
    // Carried-over allocations get no revenue counterpart, matching `fichaReceita` 0 for 321101
    // below.
    EXPECT_EQ(n("SELECT COUNT(*) FROM RECDIS WHERE EXTRA = 'S'"), 0);
}

// Allocation 8999, the top of the 8000 range, leaves the creation for account 321101 no free
// number.
TEST_F(Empenho, FaixaCompletaRecusaOEmpenhoComMensagemClara) {
    sql("INSERT INTO DESDIS (FICHA, EMPRESA, PODER, ORGAO, UNIDADE, VINGRUPO, VINCODIGO, EXTRA) "
        "VALUES (8999, 2, '01', '01', '01', '001', '001', 'S')");
    empenho({.pkemp = 60, .ficha = 8001, .datae = dia(2023, 6, 1), .balco = "321101", .codlo = "990000", .processado = "S"});
    EMPENHO(*inc);
    EXPECT_EQ(contagem("EMPENHO DE RESTOS À PAGAR"), (Contagem{1, 0, 1, "0,00"}));
    ASSERT_EQ(ui.mensagens.size(), 1u);
    EXPECT_NE(ui.mensagens[0].texto.find("a faixa de 8000 a 8999 está completa"), std::string::npos) << ui.mensagens[0].texto;
    // Nothing of the creation is left.
    for (const char* t : {"EXTRA", "CONPLA", "CONPLA_KIMB", "TABPODER WHERE PODER = '99'"}) EXPECT_EQ(linhasDe(t), 0) << t;
}

// `a` and `b` share account 411101. One allocation is created, both point at it, and `b`'s unit
// name renames it.
TEST_F(Empenho, ExtraDeAnoAnteriorEContaCriadaUmaVezERenomeada) {
    const Linha a{.pkemp = 70, .ficha = 9001, .vadem = 5, .datae = dia(2024, 2, 1), .balco = "411101", .codlo = "990001",
                  .nomeCodlo = "CONSIGNAÇÕES A"};
    Linha b = a;
    b.pkemp = 71;
    b.datae = dia(2024, 3, 1);
    b.nomeCodlo = "CONSIGNAÇÕES B";
    empenho(a);
    empenho(b);
    empenho({.pkemp = 72, .ficha = 9003, .vadem = 7, .datae = dia(2023, 5, 12), .balco = "411102", .codlo = "990002",
             .nomeCodlo = "CAUÇÕES"}); // an earlier year: phase 4
    empenho({.pkemp = 73, .ficha = 9003, .vadem = 9, .datae = dia(2024, 5, 12), .balco = "411102", .codlo = "990002",
             .nomeCodlo = "CAUÇÕES"}); // this year, after the period: read, left alone
    EMPENHO(*inc);
    // 5 + 5 = 10,00. Phase 4 reads all four extra rows but writes only 72, for 7,00.
    EXPECT_EQ(contagem("EMPENHO EXTRA"), (Contagem{2, 2, 0, "10,00"}));
    EXPECT_EQ(contagem("EMPENHO EXTRA A PAGAR"), (Contagem{4, 1, 0, "7,00"}));
    EXPECT_EQ(n("SELECT COUNT(*) FROM DESDIS WHERE BALCO = '411101'"), 1);
    EXPECT_EQ(deOrigem("FICHA", 70), deOrigem("FICHA", 71));
    EXPECT_FALSE(deOrigem("PKEMP", 72).nulo());
    EXPECT_TRUE(deOrigem("PKEMP", 73).nulo());
    // The second commitment renamed the account after its own unit.
    const std::string b8 = w("CONSIGNAÇÕES B");
    EXPECT_EQ(valor("SELECT DESCRICAO FROM EXTRA WHERE BALCO = '411101'").comoTexto(), b8);
    EXPECT_EQ(valor("SELECT TITCO FROM CONPLA_KIMB WHERE EMPRESA = 1 AND BALCO = '411101'").comoTexto(), b8);
    EXPECT_EQ(valor("SELECT U.NOME FROM TABUNIDADE U JOIN DESDIS D ON D.CODLO = U.CODLO WHERE D.BALCO = '411101'").comoTexto(), b8);
    // The revenue table keeps the name from the creation, because the renaming does not reach
    // RECTAB.
    EXPECT_EQ(valor("SELECT NOMRE FROM RECTAB R JOIN RECDIS D ON D.CODRE = R.CODRE WHERE D.BALCO = '411101'").comoTexto(),
              w("CONSIGNAÇÕES A"));
}

// History 8's text, upper-cased and trimmed, matches target history 5, so 5 is the expected code.
TEST_F(Empenho, ItensHistoricoEFornecedorTraduzidos) {
    linha("DESHIS", {{"HISTO", 8}, {"PRODU", w("pagamento de ação ")}});
    sql("INSERT INTO DESHIS (HISTO, PRODU) VALUES (5, ?)", {Valor(w("PAGAMENTO DE AÇÃO"))});
    empenho({.pkemp = 49, .vadem = -1, .pkempa = 42}); // loads the commitment keys before 50 is written
    empenho({.pkemp = 50, .histo = 8, .codif = 51});
    empenho({.pkemp = 51, .histo = 9, .codif = 2});
    for (int item = 1; item <= 3; ++item)
        linha("DESPESITEM", {{"PKEMP", 50}, {"ITEM", item}, {"QTD", 2}, {"VLUNIT", 0.1}, {"EMPRESA", 7}});
    linha("DESPESITEM", {{"PKEMP", 50}, {"ITEM", 4}, {"EMPRESA", 8}}); // another entity's
    EMPENHO(*inc);
    EXPECT_EQ(deOrigem("HISTO", 50).comoInteiro(), 5);
    EXPECT_EQ(deOrigem("CODIF", 50).comoInteiro(), 1);
    EXPECT_EQ(deOrigem("HISTO", 51).comoInteiro(), 9); // a history the file does not describe keeps its code
    EXPECT_EQ(deOrigem("CODIF", 51).comoInteiro(), 2);
    const Valor chave = deOrigem("PKEMP", 50);
    EXPECT_EQ(n("SELECT COUNT(*) FROM DESPESITEM WHERE PKEMP = ? AND PKEMP_UG = 50 AND EMPRESA_UG = 7", {chave}), 3);
    EXPECT_EQ(linhasDe("DESPESITEM"), 3);
}

namespace {

// `cria` runs the creation inside an EMPENHO step for target entity "1" and commits, so the
// queries that follow see its rows.
class FichaExtra : public BaseIncorporacao {
protected:
    FichaExtraCriada cria(const char* balco, const char* nome, const char* rproc = "") {
        Etapa e(*inc, "EMPENHO");
        FichaExtraCriada r = CRIA_FICHA_EXTRA(e, "1", balco, w(nome), rproc);
        e.commit();
        return r;
    }
};

} // namespace

// The account prefix picks the range: 3211 uses 8000 with no revenue allocation (RESTOS 'S'), 411
// uses 9000, and 3237 and 3236 use 7000. The revenue allocation takes the number after the expense
// one.
TEST_F(FichaExtra, FaixasDeNumerosPelaConta) {
    struct Caso {
        const char* balco;
        int64_t ficha, extra, fichaReceita;
        const char* codlo;
        const char* codre;
    };
    // In order, in one database: each creation sees the numbers of the earlier ones.
    for (const Caso& c : {Caso{"321101", 8001, 8001, 0, "990000", ""}, Caso{"411101", 9001, 9001, 9002, "990001", "9999.00.00.01"},
                          Caso{"411102", 9003, 9003, 9004, "990002", "9999.00.00.02"}, Caso{"323701", 7001, 7001, 7002, "990003", "9999.00.00.03"},
                          Caso{"323601", 7003, 7003, 7004, "990004", "9999.00.00.04"}}) {
        SCOPED_TRACE(c.balco);
        const FichaExtraCriada r = cria(c.balco, "DEPÓSITOS");
        EXPECT_EQ(r.ficha, c.ficha);
        EXPECT_EQ(r.extra, c.extra);
        EXPECT_EQ(r.fichaReceita, c.fichaReceita);
        EXPECT_EQ(r.codlo, c.codlo);
        EXPECT_EQ(r.codre, c.codre);
        EXPECT_EQ(valor("SELECT CODLO FROM DESDIS WHERE FICHA = ?", {c.ficha}).comoTexto(), c.codlo);
        EXPECT_EQ(valor("SELECT RESTOS FROM DESDIS WHERE FICHA = ?", {c.ficha}).comoTexto(), c.fichaReceita ? "N" : "S");
        EXPECT_EQ(n("SELECT FICHA_EXTRA FROM DESDIS WHERE FICHA = ?", {c.ficha}), c.extra);
        EXPECT_EQ(valor("SELECT TITCO FROM CONPLA_KIMB WHERE EMPRESA = 1 AND BALCO = ?", {c.balco}).comoTexto(), w("DEPÓSITOS"));
    }
    // The missing group account above 321101 is created with a generic name.
    EXPECT_EQ(valor("SELECT TITCO FROM CONPLA WHERE BALCO = '321100'").comoTexto(), w("GRUPO CRIADO POR INCORPORAÇÃO"));
    EXPECT_EQ(valor("SELECT NOME FROM TABPODER WHERE PODER = '99'").comoTexto(), w("EXTRA-ORÇAMENTÁRIA"));
    EXPECT_EQ(n("SELECT COUNT(*) FROM TABORGAO WHERE PODER = '99'"), 1);
    // Link codes and fund group of the database's own tables.
    EXPECT_EQ(valor("SELECT VINGRUPO || VINCODIGO || FONGRUPO FROM DESDIS WHERE FICHA = 8001").comoTexto(), "00100101");
}

// Codes in use by both entities count, so the new code comes after 9003. With the entity's state
// set to SP, the link codes become 110000.
TEST_F(FichaExtra, CodigoExtraDepoisDoMaiorEmUsoECodigosDeSaoPaulo) {
    sql("INSERT INTO EXTRA (EMPRESA, EXTRA, BALCO) VALUES (1, 9001, '411101')");
    sql("INSERT INTO EXTRA (EMPRESA, EXTRA, BALCO) VALUES (2, 9003, '411101')");
    sql("UPDATE CADCLI SET EST = 'SP'");
    const FichaExtraCriada r = cria("411109", "CAUÇÕES");
    EXPECT_EQ(r.extra, 9005);
    EXPECT_EQ(valor("SELECT VINGRUPO || VINCODIGO FROM EXTRA WHERE EXTRA = 9005").comoTexto(), "110000");
    EXPECT_EQ(valor("SELECT VINGRUPO || VINCODIGO FROM RECDIS WHERE FICHA = ?", {r.fichaReceita}).comoTexto(), "110000");
}

// Entity 2's code 10999 fills the 9000 range to its top.
TEST_F(FichaExtra, FaixaCompletaNaoDeixaNada) {
    sql("INSERT INTO EXTRA (EMPRESA, EXTRA, BALCO) VALUES (2, 10999, '411101')");
    {
        Etapa e(*inc, "EMPENHO");
        try {
            CRIA_FICHA_EXTRA(e, "1", "411101", w("DEPÓSITOS"));
            ADD_FAILURE() << "criou numa faixa completa";
        } catch (const kimb::Erro& x) {
            EXPECT_STREQ(x.what(), "Não há código livre para a conta extra-orçamentária 411101: a faixa de 9000 a 10999 está completa.");
        }
        // The step is committed even after the error, so the empty tables show the creation undid
        // itself rather than relying on a step rollback.
        e.commit();
    }
    for (const char* t : {"CONPLA", "CONPLA_KIMB", "DESDIS WHERE EXTRA = 'S'"}) EXPECT_EQ(n(std::string("SELECT COUNT(*) FROM ") + t), 0) << t;
}

// The last non-zero-padded group is incremented, and trailing ".00" groups are kept. 99 carries
// into the group before it, as in "9999.00.00.99" becoming "9999.00.01.00". An empty input gives
// the first code, and a non-numeric group throws.
TEST(CodigoReceita, SeguinteAoMaior) {
    struct Caso {
        const char* maior;
        const char* seguinte;
    };
    for (const Caso& c : {Caso{"", "9999.00.00.01"}, Caso{"9999.00.00.05", "9999.00.00.06"},
                          Caso{"9999.00.00.05.00", "9999.00.00.06.00"}, Caso{"9999.00.00.99", "9999.00.01.00"},
                          Caso{"9999.00.00.05.00.00", "9999.00.00.06.00.00"}})
        EXPECT_EQ(proximoCodigoReceita(c.maior), c.seguinte) << c.maior;
    EXPECT_THROW(proximoCodigoReceita("9999.AB"), kimb::Erro);
}

// Compares each byte from 0x20 to 0xFF with the database's UPPER result. The lower bound of 200
// keeps the test from passing by skipping most characters.
TEST_F(Empenho, MaiusculasComoABaseFaz) {
    // Histories are matched by their text as the database upper-cases it:
    // every character the database's WIN1252 holds.
    int comparados = 0;
    for (int c = 0x20; c <= 0xFF; ++c) {
        if (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) continue; // undefined in WIN1252
        const std::string um(1, static_cast<char>(c));
        Valor daBase;
        try {
            daBase = valor("SELECT UPPER(CAST(? AS VARCHAR(1) CHARACTER SET WIN1252)) FROM RDB$DATABASE", {Valor(um)});
        } catch (const bd::ErroBanco&) {
            continue; // not a character of the database's WIN1252
        }
        EXPECT_EQ(maiusculasWin1252(um), daBase.comoTexto()) << std::hex << c;
        ++comparados;
    }
    EXPECT_GT(comparados, 200);
}
