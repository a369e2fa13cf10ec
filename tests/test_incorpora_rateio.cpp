// The payment apportionment: the breakdown of the period's confirmed orders
// into their documents, discount and devolution rows, the cash-account check,
// the rebuild of the period, the accounts carried to the discount documents,
// and a row the database refuses.
#include "common/Falhas.h"
#include "data/Consulta.h"
#include "data/RecordSet.h"
#include "incorporation/Passos.h"
#include "support/BaseExecucao.h"

#include <functional>

using namespace kimb;
using namespace kimb::incorp;
using namespace kimb::teste;

namespace {

// Commitments 501 and 502 (entity 1) and 601 (entity 2) of the fixture, each
// with its liquidation 1; entity 1 has the cash account CX1 (application
// group and code 001); document types 1 and 5, the default.
class Rateio : public BaseExecucao {
protected:
    void SetUp() override {
        BaseExecucao::SetUp();
        liquidacaoNaBase(501, 1, 1);
        liquidacaoNaBase(502, 1, 2);
        liquidacaoNaBase(601, 1, 9);
        for (const char* s : {
                 "INSERT INTO TIPO_DOC_FINANCEIRO (CODIGO, DESCRICAO, REGPADRAO) VALUES (1, 'CHEQUE', 'N')",
                 "INSERT INTO TIPO_DOC_FINANCEIRO (CODIGO, DESCRICAO, REGPADRAO) VALUES (5, 'TRANSFERENCIA', 'S')",
             })
            sql(s);
        conta("CX1", 1, "311101");
    }

    void conta(const char* conta, Valor empresa, const char* balco, const char* grupo = "001", const char* codigo = "001",
               Valor encerra = Valor()) {
        sql("INSERT INTO DESCON (BANCO, CONTA, BALCO, VINGRUPO, VINCODIGO, EMPRESA, DATA_ENCERRA) VALUES ('001', ?, ?, ?, ?, ?, ?)",
            {conta, balco, grupo, codigo, empresa, encerra});
    }
    void parcela(int pkemp, int numsub, double vadem, double desco = 0, double anula = 0) {
        sql("INSERT INTO DESSUB (PKEMP, NUMSUB, NUMLIQ, PARCELA, DATAE, VADEM, DESCO, ANULA) VALUES (?, ?, 1, 1, '2024-01-10', ?, ?, ?)",
            {pkemp, numsub, vadem, desco, anula});
    }
    // An annulment parcel of sub-commitment `numsuba` (its VADEM negative).
    void anulacao(int pkemp, int numsub, int numsuba, double vadem, const char* datae) {
        sql("INSERT INTO DESSUB (PKEMP, NUMSUB, NUMLIQ, PARCELA, DATAE, VADEM, NUMSUBA) VALUES (?, ?, 1, 1, ?, ?, ?)",
            {pkemp, numsub, datae, vadem, numsuba});
    }
    void ordem(int ordpg, Valor valor = 100.0, double anula = 0, const char* dtpag = "2024-02-20") {
        sql("INSERT INTO ORDPAG (ORDPG, CODIF, DATAE, DTPAG, VALOR, COMP, ANULA, ORDPGSEQ, EMPRESA) "
            "VALUES (?, 1, '2024-01-15', ?, ?, 'S', ?, 3, 1)",
            {ordpg, dtpag, valor, anula});
    }
    void vinculo(int pkemp, int numsub, int ordpg) {
        sql("INSERT INTO SUBORD (PKEMP, NUMSUB, ORDPG, COMP) VALUES (?, ?, ?, 'S')", {pkemp, numsub, ordpg});
    }
    // A sub-commitment paid by order `ordpg`.
    void paga(int ordpg, int pkemp, int numsub, double vadem, double desco = 0, double anula = 0) {
        parcela(pkemp, numsub, vadem, desco, anula);
        vinculo(pkemp, numsub, ordpg);
    }
    void cheque(int ordpg, int cheqord, double valor, const char* dtlan = "2024-02-20", const char* conta = "1111",
                const char* cheqn = "000123", Valor tipo = Valor()) {
        sql("INSERT INTO CHEQORD (ORDPG, CHEQORD, CONTA, CHEQN, DTLAN, VALOR, COMP, TIPODOCFINAN) VALUES (?, ?, ?, ?, ?, ?, 'S', ?)",
            {ordpg, cheqord, conta, cheqn, dtlan, valor, tipo});
    }
    void desconto(int pkemp, int numsub, double valor) {
        sql("INSERT INTO DESCSUB (FICHA, PKEMP, NUMSUB, VALOR, COMP) VALUES (20, ?, ?, ?, 'S')", {pkemp, numsub, valor});
    }
    void rateioNaBase(int id, const char* dtlan) {
        sql("INSERT INTO RATEIO_PAGAMENTO (ID, ORDPG, ITEM, VALOR, DTLAN, CHEQN) VALUES (?, 99, 1, 1, ?, 'ANTIGO')", {id, dtlan});
    }

    // The apportionment rows in the order written:
    // ORDPG|ITEM|PKEMP|NEMPG|NUMSUB|DESCO|ANULA|CONTA|CHEQN|VALOR|DTLAN|EMPRESA|ORDPGSEQ|TIPODOCFINAN|CHEQORDR|FICHAREC
    std::vector<std::string> linhas() {
        RecordSet rs("rateio");
        bd::abreConsulta(dm->Conexao, rs,
                         "SELECT ORDPG, ITEM, PKEMP, NEMPG, NUMSUB, DESCO, ANULA, CONTA, CHEQN, VALOR, DTLAN, EMPRESA, ORDPGSEQ, "
                         "TIPODOCFINAN, CHEQORDR, FICHAREC FROM RATEIO_PAGAMENTO ORDER BY ID");
        std::vector<std::string> r;
        for (size_t i = 0; i < rs.linhasArmazenadas(); ++i) {
            std::string l;
            for (int c = 0; c < static_cast<int>(rs.quantidadeCampos()); ++c) {
                const Valor v = rs.valor(i, c);
                l += (c ? "|" : "") + (v.nulo() ? std::string("-") : v.comoTexto());
            }
            r.push_back(l);
        }
        return r;
    }
};

class Casos;

struct Caso {
    const char* nome;
    void (*monta)(Casos&);
    std::vector<std::string> linhas;
};

std::ostream& operator<<(std::ostream& o, const Caso& c) { return o << c.nome; }

// The table's set-ups reach the fixture's helpers through this class.
class Casos : public Rateio, public ::testing::WithParamInterface<Caso> {
public:
    using Rateio::anulacao;
    using Rateio::cheque;
    using Rateio::conta;
    using Rateio::desconto;
    using Rateio::ordem;
    using Rateio::paga;
    using Rateio::sql;
};

const Caso kCasos[] = {
    {"DoisEmpenhosUmDocumento",
     [](Casos& f) {
         f.ordem(40);
         f.paga(40, 502, 1, 50); // visited in commitment order
         f.paga(40, 501, 1, 100);
         f.cheque(40, 7, 150);
     },
     {"40|1|501|1|1|0|0|1111|000123|100|20/02/2024|1|3|5|7|-", "40|2|502|1|1|0|0|1111|000123|50|20/02/2024|1|3|5|7|-"}},
    {"UmEmpenhoDoisDocumentos",
     [](Casos& f) {
         f.ordem(40);
         f.paga(40, 501, 1, 150);
         f.cheque(40, 9, 50, "2024-02-21", "1111", "000124", 1);
         f.cheque(40, 8, 100);
     },
     {"40|1|501|1|1|0|0|1111|000123|100|20/02/2024|1|3|5|8|-", "40|1|501|1|1|0|0|1111|000124|50|21/02/2024|1|3|1|9|-"}},
    // Documents by their number, whatever order the database keeps them in.
    {"DocumentoDivididoPeloNumero",
     [](Casos& f) {
         f.ordem(40);
         f.paga(40, 501, 1, 120);
         f.paga(40, 502, 1, 30);
         f.cheque(40, 9, 50);
         f.cheque(40, 8, 100);
     },
     {"40|1|501|1|1|0|0|1111|000123|100|20/02/2024|1|3|5|8|-", "40|1|501|1|1|0|0|1111|000123|20|20/02/2024|1|3|5|9|-",
      "40|2|502|1|1|0|0|1111|000123|30|20/02/2024|1|3|5|9|-"}},
    {"DocumentoMaiorQueAParcela",
     [](Casos& f) {
         f.ordem(40);
         f.paga(40, 501, 1, 100);
         f.cheque(40, 7, 120);
     },
     {"40|1|501|1|1|0|0|1111|000123|100|20/02/2024|1|3|5|7|-"}},
    // Annulments up to the payment day (that day included) count; the
    // discount row takes the document the cursor stands on.
    {"DescontoEAnulacoes",
     [](Casos& f) {
         f.ordem(40, 100.0, 20);
         f.paga(40, 502, 1, 100, 10, 20);
         f.anulacao(502, 5, 1, -15, "2024-02-01");
         f.anulacao(502, 6, 1, -5, "2024-02-20 10:00");
         f.anulacao(502, 7, 1, -8, "2024-02-21");
         f.desconto(502, 1, 10);
         f.cheque(40, 11, 70, "2024-02-18");
     },
     {"40|1|502|1|1|10|20|1111|000123|70|18/02/2024|1|3|5|11|-", "40|1|502|1|1|10|0|CX1|DESCONTO|10|18/02/2024|1|3|5|11|20"}},
    // Without an annulment on the order the sub-commitment's are not looked at.
    {"AnulacaoSoComAOrdemAnulada",
     [](Casos& f) {
         f.ordem(40);
         f.paga(40, 502, 1, 100, 0, 20);
         f.anulacao(502, 5, 1, -20, "2024-02-01");
         f.cheque(40, 11, 70);
     },
     {"40|1|502|1|1|0|0|1111|000123|70|20/02/2024|1|3|5|11|-"}},
    // 100 - (0.1 + 0.2) is 99.7 exactly: the document is used up, nothing of
    // it is left for the next sub-commitment.
    {"ValoresExatos",
     [](Casos& f) {
         f.ordem(40, 100.0, 0.3);
         f.paga(40, 501, 1, 100, 0, 0.3);
         f.anulacao(501, 5, 1, -0.1, "2024-02-01");
         f.anulacao(501, 6, 1, -0.2, "2024-02-02");
         f.paga(40, 502, 1, 10);
         f.cheque(40, 7, 99.7);
         f.cheque(40, 8, 10);
     },
     {"40|1|501|1|1|0|0.3|1111|000123|99.7|20/02/2024|1|3|5|7|-", "40|2|502|1|1|0|0|1111|000123|10|20/02/2024|1|3|5|8|-"}},
    // No document: dated on the payment day, no document number, the default type.
    {"DescontoSemDocumento",
     [](Casos& f) {
         f.ordem(40);
         f.paga(40, 501, 1, 100, 4);
         f.desconto(501, 1, 4);
     },
     {"40|1|501|1|1|4|0|CX1|DESCONTO|4|20/02/2024|1|3|5|-|20"}},
    // The most specific open cash account of the entity; an entity without
    // an open one takes the general account, which becomes the last entity
    // account found: the orders' order decides (by number).
    {"ContaCaixaDoDesconto",
     [](Casos& f) {
         f.conta("CA1", 1, "311101", "002", "001");
         f.conta("CB1", 1, "311101", "001", "002");
         f.conta("CX0", 9, "311102");
         f.conta("CX2", 2, "311101", "001", "001", Valor(Data::deAMD(2023, 12, 31)));
         f.ordem(41);
         f.ordem(40);
         f.ordem(39);
         f.paga(41, 601, 2, 10, 4);
         f.paga(40, 501, 1, 10, 3);
         f.paga(39, 601, 1, 10, 2);
         f.desconto(601, 2, 4);
         f.desconto(501, 1, 3);
         f.desconto(601, 1, 2);
     },
     {"39|1|601|1|1|2|0|CX0|DESCONTO|2|20/02/2024|2|3|5|-|20", "40|1|501|1|1|3|0|CX1|DESCONTO|3|20/02/2024|1|3|5|-|20",
      "41|1|601|1|2|4|0|CA1|DESCONTO|4|20/02/2024|2|3|5|-|20"}},
    // BAIXA 'C': no check, and the discount on the order's first document's account.
    {"BaixaNoCaixaDoDocumento",
     [](Casos& f) {
         f.sql("UPDATE CADCLI SET BAIXA = 'C'");
         f.sql("DELETE FROM DESCON WHERE CONTA = 'CX1'");
         f.conta("2222", 1, "111102");
         f.ordem(40);
         f.paga(40, 501, 1, 100, 4);
         f.desconto(501, 1, 4);
         f.cheque(40, 7, 60, "2024-02-18", "2222");
         f.cheque(40, 8, 36, "2024-02-19");
     },
     {"40|1|501|1|1|4|0|2222|000123|60|18/02/2024|1|3|5|7|-", "40|1|501|1|1|4|0|1111|000123|36|19/02/2024|1|3|5|8|-",
      "40|1|501|1|1|4|0|2222|DESCONTO|4|19/02/2024|1|3|5|8|20"}},
    // A credit order returned through a commitment: no order, no document.
    {"Devolucao",
     [](Casos& f) {
         f.sql("INSERT INTO ORDCRE (ORDCRE, CONTA, DTLAN, VALOR) VALUES (77, 'CX1', '2024-03-05', 30)");
         f.sql("INSERT INTO ORDCRE (ORDCRE, CONTA, DTLAN, VALOR) VALUES (78, 'CX1', '2024-03-06', 0)");
         f.sql("INSERT INTO ORDCRE (ORDCRE, CONTA, DTLAN, VALOR) VALUES (79, 'CX1', '2024-04-01', 12)");
         f.sql("UPDATE DESPES SET ORDCRE = 77 WHERE PKEMP = 503");
         f.sql("UPDATE DESPES SET ORDCRE = 78 WHERE PKEMP = 502");
         f.sql("UPDATE DESPES SET ORDCRE = 79 WHERE PKEMP = 501");
     },
     {"0|0|503|1|0|0|0|CX1|DEVOLVE|-30|05/03/2024|1|0|5|-|-"}},
    // An order without value loses its confirmation and gets nothing.
    {"OrdemSemValor",
     [](Casos& f) {
         f.ordem(40, Valor());
         f.paga(40, 501, 1, 100);
         f.cheque(40, 7, 100);
     },
     {}},
};

} // namespace

TEST_P(Casos, LinhasDoRateio) {
    GetParam().monta(*this);
    RATEIO_PAGAMENTO(*inc);
    EXPECT_EQ(linhas(), GetParam().linhas);
    EXPECT_TRUE(ui.mensagens.empty());
    EXPECT_EQ(linhasDe("ORDPAG", "COMP = 'S' AND VALOR IS NULL"), 0);
    EXPECT_TRUE(inc->resumo.vazio()); // no summary row
}

INSTANTIATE_TEST_SUITE_P(Rateio, Casos, ::testing::ValuesIn(kCasos), [](const auto& i) { return std::string(i.param.nome); });

// An entity with discounts but no cash account: the warning names it, and the
// period's apportionment stays as it was. First the commitments' discounts,
// then the sub-commitments'.
TEST_F(Rateio, SemContaCaixaCancelaEMantemOPeriodo) {
    struct Caso {
        bool doEmpenho;
        const char* texto;
    };
    for (const Caso& c :
         {Caso{true, "Devido a descontos de alguns empenhos! É necessário criar uma conta caixa para as entidades de código (7)!"},
          Caso{false, "Devido a descontos de alguns Empenhos! É necessário criar uma conta caixa para as entidades de código (7)!"}}) {
        SCOPED_TRACE(c.doEmpenho);
        sql("DELETE FROM RATEIO_PAGAMENTO");
        sql("DELETE FROM DESSUB WHERE PKEMP = 701");
        sql("DELETE FROM VIEWLIQ WHERE PKEMP = 701");
        sql("DELETE FROM DESPES WHERE PKEMP = 701");
        sql("DELETE FROM DESDIS WHERE FICHA = 70");
        sql("DELETE FROM DESCON WHERE CONTA IN ('CX7', '7777')");
        ui.mensagens.clear();
        sql("INSERT INTO DESDIS (FICHA, EMPRESA, PODER, ORGAO, UNIDADE, VINGRUPO, VINCODIGO, EXTRA) "
            "VALUES (70, 7, '01', '01', '01', '001', '001', 'N')");
        sql("INSERT INTO DESPES (PKEMP, NEMPG, TPEM, DATAE, FICHA, CODIF, VINGRUPO, VINCODIGO, VADEM, DESCO) "
            "VALUES (701, 1, 'OR', '2024-01-02', 70, 1, '001', '001', 100, ?)",
            {c.doEmpenho ? 5.0 : 0.0});
        liquidacaoNaBase(701, 1, 0);
        parcela(701, 1, 100, c.doEmpenho ? 0 : 5);
        conta("7777", 7, "111101"); // not a cash account
        rateioNaBase(900, "2024-02-01");
        ordem(40);
        paga(40, 501, 1, 100);
        cheque(40, 7, 100);
        ordem(41, Valor());
        RATEIO_PAGAMENTO(*inc);
        ASSERT_EQ(ui.mensagens.size(), 1u);
        EXPECT_EQ(ui.mensagens[0].tipo, TipoMensagem::Aviso);
        EXPECT_EQ(ui.mensagens[0].titulo, "RATEIO CANCELADO!!!");
        EXPECT_EQ(ui.mensagens[0].texto, c.texto);
        EXPECT_EQ(linhas(), (std::vector<std::string>{"99|1|-|-|-|-|-|-|ANTIGO|1|01/02/2024|-|-|-|-|-"}));
        // The orders without value lost their confirmation all the same.
        EXPECT_EQ(valor("SELECT COMP FROM ORDPAG WHERE ORDPG = 41").comoTexto(), "N");
        sql("DELETE FROM CHEQORD");
        sql("DELETE FROM SUBORD");
        sql("DELETE FROM ORDPAG");
        sql("DELETE FROM DESSUB WHERE PKEMP = 501");

        // A cash account, even a closed one, lets the step go on.
        conta("CX7", 7, "311101", "001", "001", Valor(Data::deAMD(2023, 12, 31)));
        ui.mensagens.clear();
        RATEIO_PAGAMENTO(*inc);
        EXPECT_TRUE(ui.mensagens.empty());
        EXPECT_TRUE(linhas().empty());
    }
}

// The period is rebuilt: what it held goes (whatever wrote it), the other
// periods stay, and a second run gives the same rows.
TEST_F(Rateio, DuasExecucoesOMesmoResultado) {
    conta("CX0", 9, "311102");
    conta("CX2", 2, "311101", "001", "001", Valor(Data::deAMD(2023, 12, 31)));
    rateioNaBase(900, "2024-02-01");
    rateioNaBase(901, "2024-04-01");
    ordem(41);
    ordem(40);
    ordem(42, 100.0, 0, "2024-04-02"); // paid after the period
    paga(41, 601, 1, 10, 2);
    desconto(601, 1, 2);
    paga(40, 502, 1, 50);
    paga(40, 501, 1, 100, 5);
    desconto(501, 1, 5);
    cheque(40, 9, 60);
    cheque(40, 8, 85);
    paga(42, 501, 2, 10);
    cheque(42, 10, 10, "2024-04-02");
    sql("INSERT INTO ORDCRE (ORDCRE, CONTA, DTLAN, VALOR) VALUES (77, 'CX1', '2024-03-05', 30.25)");
    sql("UPDATE DESPES SET ORDCRE = 77 WHERE PKEMP = 503");
    const std::vector<std::string> esperadas = {
        "40|1|501|1|1|5|0|1111|000123|85|20/02/2024|1|3|5|8|-",
        "40|1|501|1|1|5|0|1111|000123|10|20/02/2024|1|3|5|9|-",
        "40|1|501|1|1|5|0|CX1|DESCONTO|5|20/02/2024|1|3|5|9|20",
        "40|3|502|1|1|0|0|1111|000123|50|20/02/2024|1|3|5|9|-",
        "41|1|601|1|1|2|0|CX1|DESCONTO|2|20/02/2024|2|3|5|-|20",
        "0|0|503|1|0|0|0|CX1|DEVOLVE|-30.25|05/03/2024|1|0|5|-|-",
        "99|1|-|-|-|-|-|-|ANTIGO|1|01/04/2024|-|-|-|-|-", // of April: kept (its number is above the new ones)
    };
    RATEIO_PAGAMENTO(*inc);
    EXPECT_EQ(linhas(), esperadas);
    RATEIO_PAGAMENTO(*inc);
    EXPECT_EQ(linhas(), esperadas);
    EXPECT_TRUE(ui.mensagens.empty());
}

// The cash account of an order's discount rows goes to its discount
// documents, the revenue entries of its withheld discounts and its credit
// orders, of the period.
TEST_F(Rateio, ContaDoDescontoPropagada) {
    conta("2222", 1, "111102");
    ordem(40);
    ordem(41);
    paga(40, 501, 1, 100, 4);
    desconto(501, 1, 4);
    paga(41, 502, 1, 10);
    cheque(40, 7, 96);
    cheque(40, 12, 4, "2024-02-20", "1111", "DESCON");
    cheque(40, 13, 4, "2024-04-02", "1111", "DESCON"); // after the period
    cheque(41, 14, 10, "2024-02-20", "2222", "DESCON"); // its order has no discount row
    for (const char* s : {
             "INSERT INTO RECEIT (NLANC, FICHA, CONTA, DTLAN, VAREC, PKEMP, NUMSUB) VALUES (1, 20, '1111', '2024-02-20', 4, 501, 1)",
             "INSERT INTO RECEIT (NLANC, FICHA, CONTA, DTLAN, VAREC, PKEMP, NUMSUB) VALUES (2, 20, '1111', '2024-02-20', 4, 501, 2)",
             "INSERT INTO RECEIT (NLANC, FICHA, CONTA, DTLAN, VAREC, PKEMP, NUMSUB) VALUES (3, 20, '1111', '2024-04-02', 4, 501, 1)",
             "INSERT INTO ORDCRE (ORDCRE, CONTA, DTLAN, VALOR, ORDPG) VALUES (80, '1111', '2024-02-20', 4, 40)",
             "INSERT INTO ORDCRE (ORDCRE, CONTA, DTLAN, VALOR, ORDPG) VALUES (81, '1111', '2024-02-20', 4, 41)",
             "INSERT INTO ORDCRE (ORDCRE, CONTA, DTLAN, VALOR, ORDPG) VALUES (82, '1111', '2024-04-02', 4, 40)",
         })
        sql(s);
    RATEIO_PAGAMENTO(*inc);
    // The discount documents are not apportioned.
    EXPECT_EQ(linhas(), (std::vector<std::string>{"40|1|501|1|1|4|0|1111|000123|96|20/02/2024|1|3|5|7|-",
                                                  "40|1|501|1|1|4|0|CX1|DESCONTO|4|20/02/2024|1|3|5|7|20"}));
    struct Caso {
        const char* tabela;
        const char* chave;
        int numero;
        const char* conta;
    };
    for (const Caso& c : {Caso{"CHEQORD", "CHEQORD", 7, "1111"}, Caso{"CHEQORD", "CHEQORD", 12, "CX1"},
                          Caso{"CHEQORD", "CHEQORD", 13, "1111"}, Caso{"CHEQORD", "CHEQORD", 14, "2222"},
                          Caso{"RECEIT", "NLANC", 1, "CX1"}, Caso{"RECEIT", "NLANC", 2, "1111"}, Caso{"RECEIT", "NLANC", 3, "1111"},
                          Caso{"ORDCRE", "ORDCRE", 80, "CX1"}, Caso{"ORDCRE", "ORDCRE", 81, "1111"}, Caso{"ORDCRE", "ORDCRE", 82, "1111"}})
        EXPECT_EQ(valor(std::string("SELECT CONTA FROM ") + c.tabela + " WHERE " + c.chave + " = ?", {c.numero}).comoTexto(), c.conta)
            << c.tabela << " " << c.numero;
    // The revenue and the credit order of order 40 moved together: no
    // balancing order was needed.
    EXPECT_EQ(linhasDe("ORDCRE"), 3);
}

// Revenue of a withheld discount deposited by a balancing order (of no
// payment order) on the bank account: when the revenue moves to the cash
// account, both accounts are balanced again; a second run adds nothing.
TEST_F(Rateio, ReceitaMovidaEquilibradaDeNovo) {
    ordem(40);
    paga(40, 501, 1, 100, 4);
    desconto(501, 1, 4);
    cheque(40, 7, 96);
    sql("INSERT INTO RECEIT (NLANC, FICHA, CONTA, DTLAN, VAREC, PKEMP, NUMSUB) VALUES (1, 20, '1111', '2024-02-20', 4.25, 501, 1)");
    sql("INSERT INTO ORDCRE (ORDCRE, CONTA, DTLAN, VALOR) VALUES (80, '1111', '2024-02-20', 4.25)");
    auto ordens = [&] {
        RecordSet rs("ordcre");
        bd::abreConsulta(dm->Conexao, rs, "SELECT ORDCRE, CONTA, VALOR, TIPODOCFINAN FROM ORDCRE ORDER BY ORDCRE");
        std::vector<std::string> r;
        for (size_t i = 0; i < rs.linhasArmazenadas(); ++i)
            r.push_back(rs.valor(i, 0).comoTexto() + "|" + rs.valor(i, 1).comoTexto() + "|" + rs.valor(i, 2).comoTexto() + "|" +
                        rs.valor(i, 3).comoTexto());
        return r;
    };
    const std::vector<std::string> esperadas = {"80|1111|4.25|", "81|1111|-4.25|1", "82|CX1|4.25|1"};
    RATEIO_PAGAMENTO(*inc);
    EXPECT_EQ(valor("SELECT CONTA FROM RECEIT WHERE NLANC = 1").comoTexto(), "CX1");
    EXPECT_EQ(ordens(), esperadas);
    EXPECT_EQ(bd::valorGerador(dm->Conexao, "GEN_ORDCRE"), 83);
    RATEIO_PAGAMENTO(*inc);
    EXPECT_EQ(ordens(), esperadas);
    EXPECT_TRUE(ui.mensagens.empty());
}

namespace {

// The person of a run that arms a failure of the `vez`-th statement when the
// apportionment starts on the orders (the first progress of the step's bar).
class ArmaNasOrdens : public InteracaoTeste {
public:
    explicit ArmaNasOrdens(long vez) : vez_(vez) {}
    void progresso(long atual, long total, int barra) override {
        if (barra == 1 && atual == 0 && total > 0 && vez_ > 0) {
            falhas::falhaNoComando(vez_);
            vez_ = 0;
        }
    }

private:
    long vez_;
};

} // namespace

// A row the database refuses takes the rows of its order with it; it is
// reported and counted once, and the other orders are written. A failure that
// ends the step leaves the period as it was.
TEST_F(Rateio, LinhaRecusadaDesfazAOrdem) {
    rateioNaBase(900, "2024-02-01");
    ordem(40);
    ordem(41);
    paga(40, 501, 1, 60);
    paga(40, 502, 1, 40);
    cheque(40, 7, 100);
    paga(41, 601, 1, 10);
    cheque(41, 8, 10);
    const std::vector<std::string> so41 = {"41|1|601|1|1|0|0|1111|000123|10|20/02/2024|2|3|5|8|-"};

    // The first row of order 40.
    falhas::falhaNoTexto("INSERT INTO RATEIO_PAGAMENTO");
    RATEIO_PAGAMENTO(*inc);
    EXPECT_EQ(linhas(), so41);
    EXPECT_EQ(ui.mensagens.size(), 1u);
    ASSERT_EQ(inc->recusas().size(), 1u);
    EXPECT_EQ(inc->recusas()[0].rfind("RATEIO_PAGAMENTO: ", 0), 0u);

    // Its second row: the first is undone with it.
    ArmaNasOrdens io(2);
    Incorporacao outra(*dm, io);
    outra.ctx = inc->ctx;
    RATEIO_PAGAMENTO(outra);
    EXPECT_EQ(linhas(), so41);
    EXPECT_EQ(io.mensagens.size(), 1u);
    EXPECT_EQ(outra.recusas().size(), 1u);

    // A failure that ends the step (here after the second row written).
    falhas::armaPonto("linha-RATEIO_PAGAMENTO", 2, falhas::AcaoPonto::Lanca);
    EXPECT_THROW(RATEIO_PAGAMENTO(*inc), falhas::PontoAtingido);
    EXPECT_EQ(linhas(), so41);

    RATEIO_PAGAMENTO(*inc);
    EXPECT_EQ(linhas(), (std::vector<std::string>{"40|1|501|1|1|0|0|1111|000123|60|20/02/2024|1|3|5|7|-",
                                                  "40|2|502|1|1|0|0|1111|000123|40|20/02/2024|1|3|5|7|-", so41[0]}));
}
