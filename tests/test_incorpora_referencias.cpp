// The reference steps on small fixtures: what is present stays, what is absent
// is inserted with the consolidated database's codes, refusals are reported.
#include "common/Texto.h"
#include "dm/BaseDados.h"
#include "incorporation/Incorpora.h"
#include "incorporation/Passos.h"
#include "support/BaseTeste.h"
#include "support/InteracaoTeste.h"
#include "support/LinhaTeste.h"

#include <gtest/gtest.h>

using namespace kimb;
using namespace kimb::incorp;
using namespace kimb::teste;

namespace {

// Each test gets its own database, named "ref_" plus the test's name (for example
// "ref_ChavesExatasPorTabela"), and a fresh Incorporacao over it. The file's rows are staged in
// the auxiliary record sets, the step under test runs, and the results are then read back with
// SQL.
struct Referencias : ::testing::Test {
    InteracaoTeste ui;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<Incorporacao> inc;

    void SetUp() override {
        dm = std::make_unique<TDM>(ui, false);
        dm->conectaEm(criaBaseTeste("ref_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())));
        inc = std::make_unique<Incorporacao>(*dm, ui);
        // EMPRESA is the entity the rows are written for and EMPRESA_UG is the entity in the file.
        // The fixtures stage rows with EMPRESA 7 and expect them stored under EMPRESA 1.
        inc->ctx.EMPRESA = "1";
        inc->ctx.EMPRESA_UG = "7";
    }
    // The rows staged here are what a step reads as "the file". The consolidated database is
    // reached only through executa and valor.
    RecordSet& arquivo(const char* tabela) { return dm->cdsPrincipalAux.tabela(tabela); }
    void executa(const std::string& sql, const std::vector<Valor>& p = {}) {
        std::vector<Valor> w;
        // Text parameters are converted to Windows-1252 before they reach the connection, so
        // accented UTF-8 literals in the tests match what the steps store.
        for (const Valor& v : p) w.push_back(v.ehTexto() ? Valor(utf8ParaWin1252(v.texto())) : v);
        dm->Conexao.executa(sql, w);
    }
    Valor valor(const std::string& sql, const std::vector<Valor>& p = {}) {
        std::vector<Valor> w;
        for (const Valor& v : p) w.push_back(v.ehTexto() ? Valor(utf8ParaWin1252(v.texto())) : v);
        Valor r = dm->Conexao.valor(sql, w);
        // Text results are converted back to UTF-8 so they compare equal to the tests' literals.
        // Non-text values pass through unchanged.
        return r.ehTexto() ? Valor(win1252ParaUtf8(r.texto())) : r;
    }
    int64_t conta(const std::string& sql, const std::vector<Valor>& p = {}) { return valor(sql, p).comoInteiro(); }
};

} // namespace

// The database starts with modalities 4 and 9. File modality 1 ("SERVIÇOS") matches 9 despite its
// case and accents. Modality 2 is new and takes 10, one past the maximum of 9. Modality 3 repeats
// 2 only in case, so nothing more is inserted: 2 existing plus 1 new gives 3 rows.
TEST_F(Referencias, HistoricosIguaisSalvoCaixaEstaoPresentesENovosContinuamDoMaximo) {
    executa("INSERT INTO DESHISMOD (MODAL, NOME) VALUES (4, 'Material de Consumo')");
    executa("INSERT INTO DESHISMOD (MODAL, NOME) VALUES (9, 'Serviços')");
    executa("INSERT INTO DESHIS (HISTO, PRODU, MODAL) VALUES (30, ?, 4)", {"Aquisição de água"});
    // File modalities: one present but for case (accents too), one new.
    poeLinha(arquivo("DESHISMOD"), {{"MODAL", 1}, {"NOME", "SERVIÇOS"}});
    poeLinha(arquivo("DESHISMOD"), {{"MODAL", 2}, {"NOME", "Obras d'Arte"}});
    poeLinha(arquivo("DESHISMOD"), {{"MODAL", 3}, {"NOME", "OBRAS D'ARTE"}}); // a twin in the file itself
    DESHISMOD(*inc);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM DESHISMOD"), 3);
    EXPECT_EQ(valor("SELECT NOME FROM DESHISMOD WHERE MODAL = 10").comoTexto(), "Obras d'Arte");
    // ctx.MODAL keeps the last code assigned, which the DESHIS cases below rely on through the
    // file-to-consolidated mapping.
    EXPECT_EQ(inc->ctx.MODAL, 10);

    struct Caso { const char* produ; Valor modal; bool novo; int64_t histo; Valor modalGravada; };
    const Caso casos[] = {
        {"AQUISIÇÃO DE ÁGUA", 2, false, 30, 4},      // present but for case
        {"aquisição de água", Valor(), false, 30, 4}, // likewise
        {"Locação de Imóvel", 1, true, 31, 9},        // file modality 1 is "SERVIÇOS" = consolidated 9
        {"Restauro", 2, true, 32, 10},                // modality inserted by the step before
        {"Sem modalidade", Valor(), true, 33, Valor()},
        {"Modalidade que o arquivo não tem", 77, false, 0, 0}, // the file's code stays: refused (no such modality)
        {"LOCAÇÃO DE IMÓVEL", 1, false, 31, 9},       // a twin in the file itself
        {"Último", Valor(), true, 35, Valor()},       // the refused one used its number
    };
    // Every file row carries HISTO 500. The file's own code never decides the stored code: new
    // histories continue from the existing 30.
    for (const Caso& c : casos) poeLinha(arquivo("DESHIS"), {{"HISTO", 500}, {"PRODU", c.produ}, {"MODAL", c.modal}});
    DESHIS(*inc);
    // The five rows are the existing 30 plus the new 31, 32, 33 and 35. The refused row took 34,
    // so "Último" gets 35, not 34.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM DESHIS"), 5);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.produ);
        // Rows that were already present or refused are not looked up by PRODU. For the refused
        // one, that lookup would find nothing.
        if (!c.novo) continue;
        EXPECT_EQ(conta("SELECT HISTO FROM DESHIS WHERE PRODU = ?", {c.produ}), c.histo);
        EXPECT_EQ(valor("SELECT MODAL FROM DESHIS WHERE PRODU = ?", {c.produ}), c.modalGravada);
    }
    EXPECT_EQ(inc->ctx.HISTO, 35);
    ASSERT_EQ(inc->recusas().size(), 1u);
    // The refused row kept the file's modality 77, which no modality has, so its refusal message
    // names the foreign key.
    EXPECT_NE(inc->recusas()[0].find("FK_DESHIS_MODAL"), std::string::npos);
}

// The fund with the identical CGC is present. The one with an extra space is a different key, so
// it is inserted as fund 2.
TEST_F(Referencias, ChavesExatasPorTabela) {
    // Fund by CGC exactly as written: another spacing is another fund.
    executa("INSERT INTO CADFUNDO (FUNDO, NOMEFUNDO, CGC) VALUES (1, 'Fundo da Saúde', '12.345.678/0001-90')");
    poeLinha(arquivo("CADFUNDOXML"), {{"FUNDO", 1}, {"NOMEFUNDO", "Fundo da Saúde"}, {"CGC", "12.345.678/0001-90"}});
    poeLinha(arquivo("CADFUNDOXML"), {{"FUNDO", 2}, {"NOMEFUNDO", "Fundo da Saúde"}, {"CGC", "12.345.678 /0001-90"}});
    CADFUNDO(*inc);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM CADFUNDO"), 2);
    EXPECT_EQ(conta("SELECT FUNDO FROM CADFUNDO WHERE CGC = '12.345.678 /0001-90'"), 2);

    // Two-field key; chart accounts keyed on the target entity.
    executa("INSERT INTO EVENTOGRUPO (EVGRUPO, EVGRUPONOME) VALUES ('01', 'Grupo')");
    executa("INSERT INTO EVCODIGO (EVGRUPO, EVCODIGO, EVNOME) VALUES ('01', '001', 'Saúde')");
    // The key is (EVGRUPO, EVCODIGO). "001" is present, so its stored name "Saúde" stays and the
    // file's "outro nome" is ignored. Only "002" is added, giving 2 rows.
    poeLinha(arquivo("EVCODIGO"), {{"EVGRUPO", "01"}, {"EVCODIGO", "001"}, {"EVNOME", "outro nome"}});
    poeLinha(arquivo("EVCODIGO"), {{"EVGRUPO", "01"}, {"EVCODIGO", "002"}, {"EVNOME", "Educação"}});
    EVCODIGO(*inc);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM EVCODIGO"), 2);
    EXPECT_EQ(valor("SELECT EVNOME FROM EVCODIGO WHERE EVCODIGO = '001'").comoTexto(), "Saúde");

    // Account 111101 exists only for entity 5, so for entity 1 it is absent and is inserted with
    // the file's title. Account 111102 already belongs to entity 1 and keeps "já da entidade".
    executa("INSERT INTO CONPLA_KIMB (EMPRESA, BALCO, TITCO) VALUES (5, '111101', 'de outra entidade')");
    executa("INSERT INTO CONPLA_KIMB (EMPRESA, BALCO, TITCO) VALUES (1, '111102', 'já da entidade')");
    for (const char* balco : {"111101", "111102"})
        poeLinha(arquivo("CONPLA_KIMB"), {{"EMPRESA", 7}, {"BALCO", balco}, {"TITCO", "do arquivo"}});
    CONPLA_KIMB(*inc);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM CONPLA_KIMB WHERE EMPRESA = 1"), 2);
    EXPECT_EQ(valor("SELECT TITCO FROM CONPLA_KIMB WHERE EMPRESA = 1 AND BALCO = '111101'").comoTexto(), "do arquivo");
    EXPECT_EQ(valor("SELECT TITCO FROM CONPLA_KIMB WHERE EMPRESA = 1 AND BALCO = '111102'").comoTexto(), "já da entidade");

    // Units: the file's CODLO is not written (the database builds it).
    executa("INSERT INTO TABPODER (PODER, NOME) VALUES ('02', 'Legislativo')");
    executa("INSERT INTO TABORGAO (PODER, ORGAO, NOME) VALUES ('02', '01', 'Câmara')");
    // The file's CODLO "XXX" is not written. The stored value "020103" is PODER "02" + ORGAO "01"
    // + UNIDADE "03".
    poeLinha(arquivo("TABUNIDADE"), {{"PODER", "02"}, {"ORGAO", "01"}, {"UNIDADE", "03"}, {"NOME", "Gabinete"}, {"CODLO", "XXX"}});
    TABUNIDADE(*inc);
    EXPECT_EQ(valor("SELECT CODLO FROM TABUNIDADE WHERE PODER = '02'").comoTexto(), "020103");
    EXPECT_TRUE(ui.mensagens.empty());
}

// Account 1000-1 has zero balances, so it takes the file's 250.5 and 260.75. Account 2000-2
// already has 100 and 90, which are kept over the file's 7 and 8. Account 3000-3 is new and stored
// with the file's balances.
TEST_F(Referencias, ContaCorrenteSemSaldoInicialTomaOsSaldosDoArquivo) {
    const char* conta0 = "INSERT INTO DESCON (BANCO, CONTA, BALCO, VINGRUPO, VINCODIGO, SALDOINICIAL, SALDOBANCO, EMPRESA) "
                         "VALUES ('001', ?, '111111', '01', '110', ?, ?, 1)";
    executa(conta0, {"1000-1", 0.0, 0.0});
    executa(conta0, {"2000-2", 100.0, 90.0});
    struct Caso { const char* conta; double inicial, banco; double esperadoInicial, esperadoBanco; };
    const Caso casos[] = {{"1000-1", 250.5, 260.75, 250.5, 260.75}, {"2000-2", 7, 8, 100, 90}, {"3000-3", 1.25, 2.5, 1.25, 2.5}};
    for (const Caso& c : casos)
        poeLinha(arquivo("DESCON"), {{"BANCO", "001"}, {"CONTA", c.conta}, {"BALCO", "111111"}, {"VINGRUPO", "01"},
                                     {"VINCODIGO", "110"}, {"SALDOINICIAL", c.inicial}, {"SALDOBANCO", c.banco},
                                     {"EMPRESA", 7}, {"TRAVA_CONCILIA", Data::deAMD(2024, 1, 31)}});
    DESCON(*inc);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.conta);
        EXPECT_DOUBLE_EQ(valor("SELECT SALDOINICIAL FROM DESCON WHERE CONTA = ?", {c.conta}).comoDouble(), c.esperadoInicial);
        EXPECT_DOUBLE_EQ(valor("SELECT SALDOBANCO FROM DESCON WHERE CONTA = ?", {c.conta}).comoDouble(), c.esperadoBanco);
    }
    // The new account is written under EMPRESA 1 rather than the file's 7. The file's
    // TRAVA_CONCILIA date is not carried over, so the column stays null.
    EXPECT_EQ(conta("SELECT EMPRESA FROM DESCON WHERE CONTA = '3000-3'"), 1);
    EXPECT_TRUE(valor("SELECT TRAVA_CONCILIA FROM DESCON WHERE CONTA = '3000-3'").nulo());
}

// Category 3 exists only with VALIDO 'N', so it counts as absent. The insert is tried, hits the
// existing key and is refused. That gives one refusal prefixed with the table name and a UI
// message about the primary key. Category 3 keeps 'N', and the count is 3 (3, 4 and 9).
TEST_F(Referencias, CodigoValidoSoComOutroValidoEhTentadoERecusado) {
    executa("INSERT INTO TABCATEGORIA (CATEGORIA, NOME, VALIDO) VALUES ('3', 'Despesas Correntes', 'N')");
    executa("INSERT INTO TABCATEGORIA (CATEGORIA, NOME, VALIDO) VALUES ('4', 'Despesas de Capital', 'S')");
    for (const char* c : {"3", "4", "9"}) poeLinha(arquivo("TABCATEGORIA"), {{"CATEGORIA", c}, {"NOME", "x"}, {"VALIDO", "S"}});
    TABCATEGORIA(*inc);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM TABCATEGORIA"), 3);
    EXPECT_EQ(valor("SELECT VALIDO FROM TABCATEGORIA WHERE CATEGORIA = '3'").comoTexto(), "N");
    ASSERT_EQ(inc->recusas().size(), 1u);
    EXPECT_EQ(inc->recusas()[0].rfind("TABCATEGORIA: ", 0), 0u);
    ASSERT_FALSE(ui.mensagens.empty());
    EXPECT_NE(ui.mensagens[0].texto.find("Violação de Chave Primária"), std::string::npos) << ui.mensagens[0].texto;
}

// As the cases show, the step runs in two passes. Types 1 and 2 form one group, and any other
// type, including none, forms the second. A file supplier matches only within its own group, by
// name, tax number or the court's number. Existing codes reach 21, so new ones start at 22.
TEST_F(Referencias, FornecedoresEmDuasPassagens) {
    auto fornecedor = [&](int codif, const char* nome, Valor tipo, const char* audesp, const char* insmf) {
        executa("INSERT INTO DESFOR (CODIF, NOME, AUDESP_TIPO, AUDESP_NUMERO, INSMF) VALUES (?, ?, ?, ?, ?)",
                {codif, nome, tipo, audesp, insmf});
    };
    fornecedor(10, "Papelaria D'Ávila", 1, "A-10", "11.111.111/0001-11");
    fornecedor(11, "Construtora Norte", 2, "", "22.222.222/0001-22");
    fornecedor(20, "Posto Central", 3, "P-20", "33.333.333/0001-33");
    fornecedor(21, "Maria Souza", Valor(), "", "444.444.444-44");
    struct Caso {
        int codigoArquivo;
        const char* nome;
        Valor tipo;
        const char* audesp;
        const char* insmf;
        // The file's code is stored in CODIF_UG, and each case is found again through it.
        int64_t codigoFinal; // the consolidated code that records the file's code
    };
    const Caso casos[] = {
        {501, "  Papelaria D'Ávila ", 2, "", "", 10},              // pass 1, by name (trimmed)
        {502, "Construtora do Norte Ltda", 1, "", "22.222.222/0001-22", 11}, // pass 1, by tax number
        {503, "Posto Central", 1, "", "", 22},                     // twin of the other group: new
        {504, "Combustíveis do Posto", 3, "P-20", "", 20},         // pass 2, by the court's number
        {505, "Fornecedor Novo", 5, "", "", 26},                   // pass 2, new
        {506, "Maria Souza", Valor(), "", "", 21},                 // without type: second group
        {507, "Outro Sem Número", 1, "", "", 23},                  // blank keys identify nobody: new
        {508, "Gêmeos", 1, "", "77.777.777/0001-77", 24},          // equal suppliers of the file: each its own,
        {509, "Gêmeos", 1, "", "77.777.777/0001-77", 25},          // found again by the code it records
    };
    for (const Caso& c : casos)
        poeLinha(arquivo("DESFOR"), {{"CODIF", c.codigoArquivo}, {"NOME", c.nome}, {"AUDESP_TIPO", c.tipo},
                                     {"AUDESP_NUMERO", c.audesp}, {"INSMF", c.insmf}});
    DESFOR(*inc);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.codigoArquivo);
        EXPECT_EQ(conta("SELECT CODIF FROM DESFOR WHERE CODIF_UG = ?", {c.codigoArquivo}), c.codigoFinal);
    }
    EXPECT_EQ(conta("SELECT COUNT(*) FROM DESFOR"), 9);
    // A matched supplier only has CODIF_UG set, so its EMPRESA_UG stays at 0.
    EXPECT_EQ(conta("SELECT EMPRESA_UG FROM DESFOR WHERE CODIF = 10"), 0); // present: only CODIF_UG changes
    EXPECT_EQ(inc->ctx.CODIF, 26);
    // A second run inserts nothing and keeps the codes.
    DESFOR(*inc);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM DESFOR"), 9);
    for (const Caso& c : casos) EXPECT_EQ(conta("SELECT CODIF FROM DESFOR WHERE CODIF_UG = ?", {c.codigoArquivo}), c.codigoFinal);
    EXPECT_TRUE(ui.mensagens.empty());
}

// An empty table shows no status line, writes nothing and leaves ctx.MODAL at the 55 set here.
TEST_F(Referencias, TabelaVaziaNaoMostraNadaNemGrava) {
    ASSERT_TRUE(arquivo("DESHISMOD").vazio());
    inc->ctx.MODAL = 55;
    DESHISMOD(*inc);
    DESFOR(*inc);
    EXPECT_TRUE(ui.estados.empty());
    EXPECT_EQ(inc->ctx.MODAL, 55);
    // A table with rows shows its label.
    poeLinha(arquivo("BANCOS"), {{"BANCO", "001"}, {"NOME", "Banco do Brasil"}});
    // Only a table with rows reports its label through the UI, exactly once.
    BANCOS(*inc);
    ASSERT_EQ(ui.estados.size(), 1u);
    EXPECT_EQ(ui.estados[0], "Copiando dados... (Bancos)");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM BANCOS"), 1);
}
