// The row copy's rules, one case per rule: which value each destination field
// gets (or that it is left unassigned, for the column's default), for the
// file's tables and the matching sets, towards the database table or a
// matching set; and that a row copied into a matching set is never written.
#include "dm/BaseDados.h"
#include "exchange/Definicoes.h"
#include "incorporation/execucao/Contexto.h"
#include "incorporation/execucao/CopiaLinha.h"
#include "incorporation/execucao/Etapa.h"
#include "incorporation/Incorpora.h"
#include "support/BaseTeste.h"
#include "support/InteracaoTeste.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

using namespace kimb;
using namespace kimb::incorp;
using namespace kimb::teste;

namespace {

// A one-row source with the fields of a file table (or the given ones).
RecordSet origem(const std::string& nome, std::vector<Campo> campos, const std::map<std::string, Valor>& valores) {
    // Builds a one-row record set. Each given value is converted to its field's type, and a failed
    // conversion is flagged while whatever was read is still stored. Fields not given keep a
    // default-constructed Valor.
    RecordSet rs(nome);
    rs.defineCampos(std::move(campos));
    std::vector<Valor> linha(rs.quantidadeCampos());
    for (const auto& [campo, v] : valores) {
        Valor lido;
        const Campo& c = rs.campos()[static_cast<size_t>(rs.campo(campo))];
        EXPECT_TRUE(converteParaCampo(v, c, lido)) << campo;
        linha[static_cast<size_t>(rs.campo(campo))] = lido;
    }
    rs.acrescentaOriginal(std::move(linha));
    return rs;
}

// The field list comes from the exchange definition of the file table, and the lookup is
// dereferenced without a check.
std::vector<Campo> doArquivo(const char* tabela) { return troca::definicao(tabela)->campos; }

// Removes every field with that name from the copy and returns the rest in their original order.
std::vector<Campo> semCampo(std::vector<Campo> campos, const char* fora) {
    std::erase_if(campos, [&](const Campo& c) { return c.nome == fora; });
    return campos;
}

// Expected: a value, "unassigned" (nullopt), or an explicit NULL (Valor()).
using Esperado = std::optional<Valor>;
// Expects the field to stay unassigned, so the insert leaves the column to its default. An
// expected Valor() instead means an assigned NULL.
const Esperado kNaoAtribuido = std::nullopt;

// Each case describes one source row, one destination, the context, and the expected outcome for
// the fields it names. Fields it does not name are not checked.
struct Caso {
    const char* descricao;
    const char* fonte;                 // source name (table or record set)
    std::vector<Campo> campos;         // source fields, in order
    std::map<std::string, Valor> valores;
    // True means the destination is the database table; false means a matching set.
    bool destinoBase;
    std::vector<std::string> destino;  // destination fields (empty: the source's)
    std::function<void(ContextoIncorporacao&)> contexto;
    std::map<std::string, Esperado> espera;
};

} // namespace

TEST(CopiaLinha, RegrasPorFonte) {
    // Shared context for the DESPES cases: target entity 2, source entity 1, target allocation
    // "22", source allocation "3", commitment 500. PKEMPA, CODIF and HISTO stay 0 here, so in the
    // first case the file's CODIF 8 and HISTO 5 survive.
    auto despes = [](ContextoIncorporacao& c) {
        c.EMPRESA = "2";
        c.EMPRESA_UG = "1";
        c.FICHA = "22";
        c.FICHA_UG = "3";
        c.PKEMP = 500;
        c.PKEMP_UG = "17";
        c._PODER = "01";
        c._VINGRUPO = "110";
    };
    // The source field list for the cdsDesDisIncorpora cases: the file's DESDIS without COD and
    // the three CONTA_ columns, plus a one-character RELACIONADO.
    auto desdisConjunto = [] {
        std::vector<Campo> c = semCampo(semCampo(semCampo(semCampo(doArquivo("DESDIS"), "COD"), "CONTA_SIOPS"), "CONTA_SIOPE"),
                                        "CONTA_SICONFI");
        c.push_back({"RELACIONADO", TipoCampo::Texto, 1});
        return c;
    };
    std::vector<std::string> colunasDesdis; // the database table's columns that the test names
    const std::vector<Caso> casos = {
        {"DESPES: PKEMPA 0 é NULL, qualquer que seja o do arquivo", "cdsDespesXML", doArquivo("DESPES"),
         {{"PKEMP", 9}, {"PKEMPA", 77}, {"FICHA", 3}, {"VALOR", 10.0}, {"NEMPG", 44}, {"CODIF", 8}, {"HISTO", 5},
          {"VINGRUPO", "999"}},
         true,
         // The file's commitments carry no PODER or ORGAO; a table that has
         // them still gets the allocation's.
         {"PKEMP", "PKEMPA", "FICHA", "VALOR", "NEMPG", "CODIF", "HISTO", "VINGRUPO", "PODER", "ORGAO", "EMPRESA_UG",
          "PKEMP_UG", "FICHA_UG"},
         [&](ContextoIncorporacao& c) { despes(c); },
         {{"PKEMPA", Valor()}, {"PKEMP", Valor(500)}, {"FICHA", Valor("22")}, {"VALOR", kNaoAtribuido},
          {"NEMPG", Valor(0)}, {"CODIF", Valor(8)}, {"HISTO", Valor(5)}, {"VINGRUPO", Valor("110")}, {"PODER", Valor("01")},
          {"ORGAO", Valor()}, {"EMPRESA_UG", Valor("1")}, {"PKEMP_UG", Valor("17")}, {"FICHA_UG", Valor("3")}}},
        {"DESPES: PKEMPA, CODIF e HISTO do contexto quando não são 0", "DESPES", doArquivo("DESPES"),
         {{"PKEMPA", 77}, {"CODIF", 8}, {"HISTO", 5}}, true, {},
         [&](ContextoIncorporacao& c) {
             despes(c);
             // Nonzero context values replace the file's values: the file gives PKEMPA 77, CODIF 8
             // and HISTO 5, and the expected results are 12, 30 and 40.
             c.PKEMPA = 12;
             c.CODIF = 30;
             c.HISTO = 40;
         },
         {{"PKEMPA", Valor(12)}, {"CODIF", Valor(30)}, {"HISTO", Valor(40)}}},
        {"RECEIT: PKEMP 0 fica sem atribuir, não o do arquivo", "cdsReceitXML", doArquivo("RECEIT"),
         {{"PKEMP", 5}, {"NLANC", 70}, {"ORDCRE", 3}}, true, {},
         [](ContextoIncorporacao& c) {
             // The context's RECEIT 900 becomes NLANC in place of the file's 70, and NLANC_UG
             // takes the context's 70. The file's PKEMP 5 and ORDCRE 3 are left unassigned.
             c.RECEIT = 900;
             c.NLANC_UG = 70;
         },
         {{"PKEMP", kNaoAtribuido}, {"NLANC", Valor(900)}, {"ORDCRE", kNaoAtribuido}, {"NLANC_UG", Valor(70)}}},
        {"RECEIT: PKEMP do contexto", "RECEIT", doArquivo("RECEIT"), {{"PKEMP", 5}}, true, {},
         [](ContextoIncorporacao& c) { c.PKEMP = 9; }, {{"PKEMP", Valor(9)}}},
        {"VIEWLIQ: ANULA 0 quando VADEM > 0", "cdsViewLiqXML", doArquivo("VIEWLIQ"), {{"VADEM", 150.0}, {"ANULA", 20.0}}, true,
         {}, [](ContextoIncorporacao&) {}, {{"ANULA", Valor(0)}, {"VADEM", Valor(150.0)}, {"VALOR", kNaoAtribuido}}},
        {"VIEWLIQ: ANULA do arquivo com VADEM 0", "VIEWLIQ", doArquivo("VIEWLIQ"), {{"VADEM", 0.0}, {"ANULA", 20.0}}, true, {},
         [](ContextoIncorporacao&) {}, {{"ANULA", Valor(20.0)}}},
        {"DESSUB: ANULA 0 quando VADEM > 0; VAPAG e DTPAG NULL; EMPRESA destino", "cdsDessubXML", doArquivo("DESSUB"),
         {{"VADEM", 150.0}, {"ANULA", 20.0}, {"VAPAG", 3.0}, {"EMPRESA", 1}}, true, {},
         [](ContextoIncorporacao& c) { c.EMPRESA = "2"; },
         {{"ANULA", Valor(0)}, {"VAPAG", Valor()}, {"DTPAG", Valor()}, {"EMPRESA", Valor("2")}}},
        {"ANULA antes de VADEM na origem: ANULA lê a linha nova ainda sem VADEM", "DESSUB",
         {{"PKEMP", TipoCampo::Inteiro}, {"ANULA", TipoCampo::Double}, {"VADEM", TipoCampo::Double}},
         {{"VADEM", 150.0}, {"ANULA", 20.0}}, true, {}, [](ContextoIncorporacao&) {}, {{"ANULA", Valor(20.0)}}},
        {"DESHIS: MODAL 0 fica o do arquivo", "cdsDesHisXML", doArquivo("DESHIS"), {{"HISTO", 3}, {"MODAL", 6}}, true, {},
         [](ContextoIncorporacao& c) { c.HISTO = 11; }, {{"MODAL", Valor(6)}, {"HISTO", Valor(11)}}},
        {"DESHIS: MODAL do contexto", "DESHIS", doArquivo("DESHIS"), {{"MODAL", 6}}, true, {},
         [](ContextoIncorporacao& c) { c.MODAL = 4; }, {{"MODAL", Valor(4)}}},
        {"nome da fonte sem diferença de caixa", "CDSDESPESXML", doArquivo("DESPES"), {{"PKEMPA", 77}}, true, {},
         [](ContextoIncorporacao&) {}, {{"PKEMPA", Valor()}}},
        {"DESDIS do arquivo para o conjunto: FICHA NULL, FICHA_UG do contexto, RELACIONADO N", "cdsDesdisXML",
         doArquivo("DESDIS"), {{"FICHA", 3}, {"FICHA_UG", 99}, {"PODER", "01"}}, false,
         {"FICHA", "FICHA_UG", "PODER", "RELACIONADO"}, [](ContextoIncorporacao& c) { c.FICHA_UG = "3"; },
         {{"FICHA", Valor()}, {"FICHA_UG", Valor("3")}, {"PODER", Valor("01")}, {"RELACIONADO", Valor("N")}}},
        {"conjunto da despesa para outro conjunto: FICHA e EMPRESA próprios", "cdsDesDisIncorpora", desdisConjunto(),
         {{"FICHA", 22}, {"EMPRESA", 2}, {"CODLO", "0100101"}, {"EMPRESA_UG", 5}}, false, {},
         [](ContextoIncorporacao& c) {
             // When copying from set to set, the context's FICHA "40" and EMPRESA "3" are ignored.
             // The source's 22 and 2 are expected, and CODLO stays unassigned.
             c.FICHA = "40";
             c.EMPRESA = "3";
         },
         {{"FICHA", Valor(22)}, {"EMPRESA", Valor(2)}, {"EMPRESA_UG", Valor(5)}, {"CODLO", kNaoAtribuido}}},
        {"conjunto da despesa para a base: FICHA e códigos do contexto", "cdsDesDisIncorpora", desdisConjunto(),
         {{"FICHA", 22}, {"EMPRESA", 2}, {"CODLO", "0100101"}, {"SATUA", 5.0}, {"FICHA_EXTRA", 4}, {"DOTAC", 5.0}}, true,
         {"FICHA", "EMPRESA", "EMPRESA_UG", "CODLO", "SATUA", "FICHA_EXTRA", "DOTAC"},
         [](ContextoIncorporacao& c) {
             // The same source written to the table takes FICHA, EMPRESA and EMPRESA_UG from the
             // context. CODLO and SATUA stay unassigned, FICHA_EXTRA becomes NULL despite the 4,
             // and DOTAC keeps 5.0.
             c.FICHA = "40";
             c.EMPRESA = "3";
             c.EMPRESA_UG = "1";
         },
         {{"FICHA", Valor("40")}, {"EMPRESA", Valor("3")}, {"EMPRESA_UG", Valor("1")}, {"CODLO", kNaoAtribuido},
          {"SATUA", kNaoAtribuido}, {"FICHA_EXTRA", Valor()}, {"DOTAC", Valor(5.0)}}},
        {"conjunto da receita para outro conjunto: tudo copiado", "cdsRecDisIncorpora", doArquivo("RECDIS"),
         {{"FICHA", 38}, {"TOTLA", 7.0}, {"FICHA_EXTRA", 4}}, false, {}, [](ContextoIncorporacao& c) { c.FICHA = "40"; },
         {{"FICHA", Valor(38)}, {"TOTLA", Valor(7.0)}, {"FICHA_EXTRA", Valor(4)}}},
        {"conjunto da receita para a base", "cdsRecDisIncorpora", doArquivo("RECDIS"),
         {{"FICHA", 38}, {"TOTLA", 7.0}, {"DIFOA", 1.0}, {"TOTOR", 7.0}}, true,
         {"FICHA", "TOTLA", "DIFOA", "TOTOR", "EMPRESA", "FICHA_EXTRA"},
         [](ContextoIncorporacao& c) {
             // Written to the table, FICHA and EMPRESA come from the context. TOTLA and DIFOA are
             // left unassigned while TOTOR keeps 7.0, and FICHA_EXTRA is NULL.
             c.FICHA = "40";
             c.EMPRESA = "2";
         },
         {{"FICHA", Valor("40")}, {"TOTLA", kNaoAtribuido}, {"DIFOA", kNaoAtribuido}, {"TOTOR", Valor(7.0)},
          {"EMPRESA", Valor("2")}, {"FICHA_EXTRA", Valor()}}},
        {"receita extra para a base: da entidade destino, com a origem", "cdsRecDisIncorporaEX", doArquivo("RECDIS"),
         {{"FICHA", 7600}, {"EMPRESA", 1}, {"TOTLA", 7.0}}, true, {"FICHA", "EMPRESA", "EMPRESA_UG", "TOTLA"},
         [](ContextoIncorporacao& c) {
             // For extra revenue, FICHA keeps the source's 7600 instead of a context number.
             // EMPRESA becomes the target "2", and EMPRESA_UG records source "1".
             c.EMPRESA = "2";
             c.EMPRESA_UG = "1";
         },
         {{"FICHA", Valor(7600)}, {"EMPRESA", Valor("2")}, {"EMPRESA_UG", Valor("1")}, {"TOTLA", Valor(7.0)}}},
        {"receita extra para outro conjunto: tudo copiado", "cdsRecDisIncorporaEX", doArquivo("RECDIS"),
         {{"EMPRESA", 1}}, false, {}, [](ContextoIncorporacao& c) { c.EMPRESA = "2"; }, {{"EMPRESA", Valor(1)}}},
        {"TABEMPRESA: código destino, e o de origem mesmo sem o campo no arquivo", "cdsTabEmpresaXML", doArquivo("TABEMPRESA"),
         {{"EMPRESA", 9}, {"NOME", "X"}}, true, {"EMPRESA", "NOME", "EMPRESA_UG"},
         [](ContextoIncorporacao& c) {
             // EMPRESA becomes the context's "3" in place of the file's 9. EMPRESA_UG takes the
             // context's "9" even though the file table supplies no such field.
             c.EMPRESA = "3";
             c.EMPRESA_UG = "9";
         },
         {{"EMPRESA", Valor("3")}, {"NOME", Valor("X")}, {"EMPRESA_UG", Valor("9")}}},
        {"DESFOR: CODIF 0 fica o do arquivo; origem registrada", "DESFOR", doArquivo("DESFOR"), {{"CODIF", 8}}, true,
         {"CODIF", "CODIF_UG", "EMPRESA_UG"},
         [](ContextoIncorporacao& c) {
             // The context's CODIF stays 0, so the file's 8 is kept. CODIF_UG and EMPRESA_UG
             // record where the row came from.
             c.CODIF_UG = 8;
             c.EMPRESA_UG = "1";
         },
         {{"CODIF", Valor(8)}, {"CODIF_UG", Valor(8)}, {"EMPRESA_UG", Valor("1")}}},
        {"CONDIA_TCE: SEQUENCIA 0, UG destino, UG_UG origem", "CONDIA_TCE", doArquivo("CONDIA_TCE"),
         {{"SEQUENCIA", 55.0}, {"UG", 1}}, true, {},
         [](ContextoIncorporacao& c) {
             // The file's SEQUENCIA 55.0 becomes 0, which the expectation stores as an assigned
             // value. UG becomes the target "2", UG_UG the source "1", and SEQUENCIA_UG the
             // context's 55.
             c.EMPRESA = "2";
             c.EMPRESA_UG = "1";
             c.SEQUENCIA_UG = 55;
         },
         {{"SEQUENCIA", Valor(0)}, {"UG", Valor("2")}, {"UG_UG", Valor("1")}, {"SEQUENCIA_UG", Valor(55)}}},
        {"TABUNIDADE: CODLO sem atribuir; fonte sem regra copia tudo", "TABUNIDADE", doArquivo("TABUNIDADE"),
         {{"CODLO", "0100101"}, {"PODER", "01"}}, true, {}, [](ContextoIncorporacao&) {},
         {{"CODLO", kNaoAtribuido}, {"PODER", Valor("01")}}},
        {"RECTAB sem regra: tudo copiado, NULL fica NULL", "RECTAB", doArquivo("RECTAB"), {{"CODRE", "1.1"}}, true, {},
         [](ContextoIncorporacao&) {}, {{"CODRE", Valor("1.1")}, {"NOMRE", Valor()}}},
    };
    // For each case: build the source row, default the destination to the source's field names in
    // order, fill the context, then assemble row 0 with no commitment lookup.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.descricao);
        RecordSet rs = origem(c.fonte, c.campos, c.valores);
        std::vector<std::string> destino = c.destino;
        if (destino.empty())
            for (const Campo& f : rs.campos()) destino.push_back(f.nome);
        ContextoIncorporacao ctx;
        c.contexto(ctx);
        Correspondencia corr(rs.campos(), c.fonte, destino, c.destinoBase);
        std::vector<Valor> valores;
        std::vector<char> atribuido;
        // `valores` and `atribuido` run parallel to `destino`, so a field's position in `destino`
        // indexes both.
        corr.monta(rs, 0, ctx, {}, valores, atribuido);
        for (const auto& [campo, esperado] : c.espera) {
            SCOPED_TRACE(campo);
            const auto it = std::find(destino.begin(), destino.end(), campo);
            ASSERT_NE(it, destino.end());
            const size_t d = static_cast<size_t>(it - destino.begin());
            // An unassigned expectation must give atribuido 0. Any expected value, including NULL,
            // must give atribuido 1.
            EXPECT_EQ(atribuido[d] != 0, esperado.has_value());
            if (esperado) {
                // On failure both values are printed as text.
                EXPECT_EQ(valores[d], *esperado) << valores[d].comoTexto() << " / " << esperado->comoTexto();
            }
        }
    }
}

TEST(CopiaLinha, ItemDoEmpenhoTomaOEmpenhoIncorporado) {
    RecordSet rs = origem("DESPESITEM", doArquivo("DESPESITEM"), {{"PKEMP", 3}, {"ITEM", 1}});
    std::vector<std::string> destino = {"PKEMP", "ITEM", "PKEMP_UG"};
    ContextoIncorporacao ctx;
    ctx.PKEMP_UG = "3";
    ctx.FICHA_UG = "7";
    Correspondencia corr(rs.campos(), "DESPESITEM", destino, true);
    std::vector<Valor> v;
    std::vector<char> a;
    // PKEMP comes from the lookup, not from the file's 3. The lookup returns 812 only for the keys
    // "3" and "7", which the context carries here.
    corr.monta(rs, 0, ctx, [](const std::string& pk, const std::string& f) { return pk == "3" && f == "7" ? Valor(812) : Valor(); },
               v, a);
    EXPECT_EQ(v[0], Valor(812));
    ctx.FICHA_UG = "8"; // no commitment with these keys: NULL
    // A lookup that finds nothing still assigns the field, and assigns it NULL.
    corr.monta(rs, 0, ctx, [](const std::string&, const std::string&) { return Valor(); }, v, a);
    EXPECT_TRUE(a[0] && v[0].nulo());
}

// Through the database: NULL and unassigned are different rows, a matching
// set row written to the allocation table takes the context's keys, and a
// row copied into a matching set reaches no table.
TEST(CopiaLinha, NaBaseENoConjunto) {
    InteracaoTeste ui;
    TDM dm(ui, false);
    // A fresh test database. The power, body and unit rows make the codes used below valid.
    dm.conectaEm(criaBaseTeste("copia_linha_base"));
    Incorporacao inc(dm, ui);
    inc.ctx.EMPRESA = "1";
    inc.ctx.EMPRESA_UG = "7";
    dm.Conexao.executa("INSERT INTO TABPODER (PODER, NOME) VALUES ('01', 'P')");
    dm.Conexao.executa("INSERT INTO TABORGAO (PODER, ORGAO, NOME) VALUES ('01', '001', 'O')");
    dm.Conexao.executa("INSERT INTO TABUNIDADE (PODER, ORGAO, UNIDADE, NOME) VALUES ('01', '001', '01', 'U')");
    // The source row deliberately carries values the table must not keep. It has FICHA 5, EMPRESA
    // 7, CODLO 9999999 (unlike the unit's codes) and FICHA_EXTRA 12.
    RecordSet& m = dm.cdsDesDisIncorpora;
    const auto campo = [&](const char* f) { return m.campo(f); };
    std::vector<Valor> linha(m.quantidadeCampos());
    linha[static_cast<size_t>(campo("FICHA"))] = Valor(int64_t{5});
    linha[static_cast<size_t>(campo("FICHA_UG"))] = Valor(int64_t{3});
    linha[static_cast<size_t>(campo("EMPRESA"))] = Valor(int64_t{7});
    for (const auto& [f, v] : std::vector<std::pair<const char*, Valor>>{{"PODER", "01"}, {"ORGAO", "001"}, {"UNIDADE", "01"},
                                                                        {"VINGRUPO", "110"}, {"VINCODIGO", "000"}, {"EXTRA", "N"},
                                                                        {"CODLO", "9999999"}, {"FICHA_EXTRA", int64_t{12}}})
        linha[static_cast<size_t>(campo(f))] = v;
    m.acrescentaOriginal(linha);
    // Into another matching set: nothing reaches the database.
    RecordSet& outro = dm.cdsDesDisIncorporaEX;
    // The destination is every field of the extra matching set, in that set's order.
    std::vector<std::string> nomes;
    for (const Campo& f : outro.campos()) nomes.push_back(f.nome);
    Correspondencia paraConjunto(m.campos(), "cdsDesDisIncorpora", nomes, false);
    copiaParaConjunto(paraConjunto, m, 0, inc.ctx, outro);
    // Exactly one row is appended, keeping the source's FICHA 5, and DESDIS stays empty.
    EXPECT_EQ(outro.linhas(), 1u);
    EXPECT_EQ(outro.valor(0, outro.campo("FICHA")), Valor(5));
    EXPECT_EQ(dm.Conexao.valor("SELECT COUNT(*) FROM DESDIS").comoInteiro(), 0);
    // Into the table: FICHA and the codes from the context, CODLO left to the
    // database (which builds it from the unit), FICHA_EXTRA NULL.
    inc.ctx.FICHA = "40";
    {
        // The step is scoped and committed inside the block, so the insert is committed before the
        // new transaction reads DESDIS.
        Etapa e(inc, "DESDIS");
        ASSERT_TRUE(e.copia(m, 0, "cdsDesDisIncorpora", "DESDIS"));
        e.commit();
    }
    bd::Transacao t(dm.Conexao);
    bd::Comando q(t, "SELECT FICHA, EMPRESA, EMPRESA_UG, FICHA_UG, CODLO, FICHA_EXTRA FROM DESDIS");
    q.abre();
    ASSERT_TRUE(q.proxima());
    // FICHA 40 and EMPRESA 1 come from the context, not the row's 5 and 7. EMPRESA_UG is the
    // context's 7 and FICHA_UG the row's 3.
    EXPECT_EQ(q.inteiro(0), 40);
    EXPECT_EQ(q.inteiro(1), 1);
    EXPECT_EQ(q.inteiro(2), 7);
    EXPECT_EQ(q.inteiro(3), 3);
    // "0100101" joins the unit's '01', '001' and '01', not the row's 9999999, and the row's
    // FICHA_EXTRA 12 became NULL.
    EXPECT_EQ(q.texto(4), "0100101");
    EXPECT_TRUE(q.nulo(5));
}
