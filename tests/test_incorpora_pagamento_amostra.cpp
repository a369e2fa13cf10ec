// The Council's advances, liquidations and payments of the sample year's
// first quarter incorporated through quorvel-cli incorporar: every row the
// steps take is in the consolidated database with its provenance and the
// file's value, the totals are the file's, and a second run adds no row.
#include "support/MovimentosAmostra.h"

#include <gtest/gtest.h>

#include <set>

using namespace kimb;
using namespace kimb::incorp;
using namespace kimb::teste;

namespace {

const int kOrigem = exemplo::kCamara;

using Chaves = std::set<std::vector<int64_t>>;

Chaves chavesDe(const Movimentos& m) {
    Chaves r;
    for (const auto& [k, v] : m) r.insert(k);
    return r;
}

} // namespace

TEST(IncorporaPagamentos, ComProcedenciaValoresETotaisDoArquivoESegundaVezNada) {
    if (!cliIncorpora()) GTEST_SKIP() << "quorvel-cli incorporar ainda não existe";
    IncorporacaoDaAmostra a("incorpora_pagamentos");
    ASSERT_EQ(a.saida.rc, 0) << a.saida.texto;
    // No row refused in the period's phases (the second phases meet the
    // period's rows again and count those already complete as rejected).
    for (const char* titulo : {"PRESTAÇÃO DE CONTAS DE ADIANTAMENTO", "LIQUIDAÇÃO ORÇAMENTÁRIA/EXTRA ORÇAMENTÁRIA", "PAGAMENTO DE EMPENHO",
                               "ORDEM DE PAGAMENTO", "CHEQUES", "DESCONTO DA ORDEM DE PAGAMENTO"})
        EXPECT_EQ(contagemNoResumo(a.resumo, titulo).rej, 0) << titulo << "\n" << a.saida.texto;
    EXPECT_NE(contagemNoResumo(a.resumo, "LIQUIDAÇÃO RESTOS À PAGAR").reg, -1);
    EXPECT_NE(contagemNoResumo(a.resumo, "PAGAMENTO DE EMPENHO DE RESTOS À PAGAR").reg, -1);
    const troca::Pacote& p = a.pacote;
    bd::Conexao& c = *a.c;
    const Valor origem(kOrigem);
    auto da = [&](const char* t, size_t i, const char* campo) { return p.tabela(t).valor(i, p.tabela(t).campo(campo)); };
    auto daOrigem = [&](const char* t, size_t i) { return da(t, i, "EMPRESA").comoInteiro() == kOrigem; };

    // The source's commitments, orders and advances the run incorporated
    // (the commitments' own test checks those against the file).
    const Chaves empenhos = chavesDe(daBase(c, "SELECT PKEMP_UG, PKEMP FROM DESPES WHERE EMPRESA_UG = ?", origem));
    const Chaves ordens = chavesDe(daBase(c, "SELECT ORDPG_UG, ORDPG FROM ORDPAG WHERE EMPRESA_UG = ?", origem));
    const Chaves ordensDoPeriodo = chavesDe(daBase(
        c, "SELECT ORDPG_UG, ORDPG FROM ORDPAG WHERE EMPRESA_UG = ? AND DATAE >= '2024-01-01' AND DATAE < '2024-04-01'", origem));
    const Chaves comAdiantamento = chavesDe(daBase(c, "SELECT DISTINCT PKEMP_UG, 0 FROM DESPESAD WHERE EMPRESA_UG = ?", origem));
    const Chaves parcelasDoPeriodo = chavesDe(daBase(
        c, "SELECT PKEMP_UG, NUMSUB, 0 FROM DESSUB WHERE EMPRESA_UG = ? AND DATAE >= '2024-01-01' AND DATAE < '2024-04-01'", origem));
    auto doEmpenho = [&](const char* t) {
        return [&, t](size_t i) { return daOrigem(t, i) && empenhos.count({da(t, i, "PKEMP").comoInteiro()}); };
    };
    auto de = [&](const char* t, size_t i, std::vector<const char*> campos) {
        std::vector<int64_t> k;
        for (const char* f : campos) k.push_back(da(t, i, f).comoInteiro());
        return k;
    };

    struct Caso {
        const char* tabela;
        Movimentos arquivo;
        std::string sql;
    };
    auto casos = [&] {
        return std::vector<Caso>{
            {"DESPESAD",
             doArquivo(p.tabela("DESPESAD"), {"PKEMP", "NUMSUB"}, "TOTALPRESTACAO",
                       [&](size_t i) { return doEmpenho("DESPESAD")(i) && doPrimeiroTrimestre(da("DESPESAD", i, "DTPRESTACAO")); }),
             "SELECT PKEMP_UG, NUMSUB, TOTALPRESTACAO FROM DESPESAD WHERE EMPRESA_UG = ?"},
            // Every document of a commitment with an advance incorporated.
            {"DESPESADDOC",
             doArquivo(p.tabela("DESPESADDOC"), {"PKEMP", "NUMSUB", "ITEM"}, "TOTAL",
                       [&](size_t i) { return daOrigem("DESPESADDOC", i) && comAdiantamento.count(de("DESPESADDOC", i, {"PKEMP"})); }),
             "SELECT PKEMP_UG, NUMSUB, ITEM, TOTAL FROM DESPESADDOC WHERE EMPRESA_UG = ?"},
            // Liquidations of every date (the run takes the carried-over commitments), with their items.
            {"VIEWLIQ", doArquivo(p.tabela("VIEWLIQ"), {"PKEMP", "NUMSUB"}, "VADEM", doEmpenho("VIEWLIQ")),
             "SELECT PKEMP_UG, NUMSUB, VADEM FROM VIEWLIQ WHERE EMPRESA_UG = ?"},
            {"VIEWLIQ_ITEM", doArquivo(p.tabela("VIEWLIQ_ITEM"), {"PKEMP", "NUMLIQ", "ITEM"}, "VLTOTAL", doEmpenho("VIEWLIQ_ITEM")),
             "SELECT PKEMP_UG, NUMLIQ, ITEM, VLTOTAL FROM VIEWLIQ_ITEM WHERE EMPRESA_UG = ?"},
            // Sub-commitments of the period, and the carried-over ones paid.
            {"DESSUB",
             doArquivo(p.tabela("DESSUB"), {"PKEMP", "NUMSUB"}, "VADEM",
                       [&](size_t i) {
                           return doEmpenho("DESSUB")(i) &&
                                  (doPrimeiroTrimestre(da("DESSUB", i, "DATAE")) || !da("DESSUB", i, "DTPAG").nulo());
                       }),
             "SELECT PKEMP_UG, NUMSUB, VADEM FROM DESSUB WHERE EMPRESA_UG = ?"},
            // Their payments: those with a value and a date.
            {"DESSUB (pagamento)",
             doArquivo(p.tabela("DESSUB"), {"PKEMP", "NUMSUB"}, "VAPAG",
                       [&](size_t i) {
                           return doEmpenho("DESSUB")(i) && !da("DESSUB", i, "DTPAG").nulo() && sinal(da("DESSUB", i, "VAPAG")) != 0;
                       }),
             "SELECT PKEMP_UG, NUMSUB, VAPAG FROM DESSUB WHERE EMPRESA_UG = ? AND DTPAG IS NOT NULL"},
            // Orders of the period: paid in the period with their value, the others 0 until paid.
            {"ORDPAG", [&] {
                 Movimentos m = doArquivo(p.tabela("ORDPAG"), {"ORDPG"}, "VALOR",
                                          [&](size_t i) { return daOrigem("ORDPAG", i) && doPrimeiroTrimestre(da("ORDPAG", i, "DATAE")); });
                 for (size_t i = 0; i < p.tabela("ORDPAG").linhasArmazenadas(); ++i)
                     if (m.count(de("ORDPAG", i, {"ORDPG"})) && !doPrimeiroTrimestre(da("ORDPAG", i, "DTPAG")))
                         m[de("ORDPAG", i, {"ORDPG"})] = quatroCasas(Valor(0));
                 return m;
             }(),
             "SELECT ORDPG_UG, VALOR FROM ORDPAG WHERE EMPRESA_UG = ?"},
            {"CHEQORD",
             doArquivo(p.tabela("CHEQORD"), {"ORDPG", "CHEQORD"}, "VALOR",
                       [&](size_t i) {
                           return daOrigem("CHEQORD", i) && doPrimeiroTrimestre(da("CHEQORD", i, "DTLAN")) &&
                                  ordens.count({da("CHEQORD", i, "ORDPG").comoInteiro()});
                       }),
             "SELECT C.ORDPG_UG, C.CHEQORD_UG, C.VALOR FROM CHEQORD C JOIN ORDPAG O ON O.ORDPG = C.ORDPG WHERE O.EMPRESA_UG = ?"},
            // Discounts of the sub-commitments of the period.
            {"DESCSUB",
             doArquivo(p.tabela("DESCSUB"), {"PKEMP", "NUMSUB", "FICHA"}, "VALOR",
                       [&](size_t i) { return daOrigem("DESCSUB", i) && parcelasDoPeriodo.count(de("DESCSUB", i, {"PKEMP", "NUMSUB"})); }),
             "SELECT PKEMP_UG, NUMSUB, FICHA_UG, VALOR FROM DESCSUB WHERE EMPRESA_UG = ?"},
            // Links to the orders of the period.
            {"SUBORD",
             doArquivo(p.tabela("SUBORD"), {"PKEMP", "NUMSUB", "ORDPG"}, "NUMSUB",
                       [&](size_t i) { return doEmpenho("SUBORD")(i) && ordensDoPeriodo.count({da("SUBORD", i, "ORDPG").comoInteiro()}); }),
             "SELECT PKEMP_UG, NUMSUB, ORDPG_UG, NUMSUB FROM SUBORD WHERE EMPRESA_UG = ?"},
        };
    };
    for (const Caso& k : casos()) {
        SCOPED_TRACE(k.tabela);
        const Movimentos base = daBase(c, k.sql, origem);
        EXPECT_FALSE(k.arquivo.empty());
        EXPECT_EQ(base, k.arquivo);
        EXPECT_EQ(total(base), total(k.arquivo));
    }
    // Every new document points at its renumbered order, every link too.
    for (const char* t : {"CHEQORD", "SUBORD"})
        EXPECT_EQ(c.valor(std::string("SELECT COUNT(*) FROM ") + t + " X JOIN ORDPAG O ON O.ORDPG = X.ORDPG "
                                                                      "WHERE O.EMPRESA_UG = ? AND O.ORDPG_UG IS DISTINCT FROM X.ORDPG_UG",
                          {origem})
                      .comoInteiro(),
                  0)
            << t;
    // Confirmed: the orders of the period the source has confirmed.
    EXPECT_EQ(chavesDe(daBase(c, "SELECT ORDPG_UG, ORDPG FROM ORDPAG WHERE EMPRESA_UG = ? AND COMP = 'S'", origem)),
              chavesDe(doArquivo(p.tabela("ORDPAG"), {"ORDPG"}, "VALOR", [&](size_t i) {
                  return daOrigem("ORDPAG", i) && doPrimeiroTrimestre(da("ORDPAG", i, "DATAE")) && da("ORDPAG", i, "COMP").comoTexto() == "S";
              })));

    // Again: no row is added anywhere.
    const auto [antes, depois] = a.outraVez();
    ASSERT_EQ(a.saida.rc, 0) << a.saida.texto;
    EXPECT_EQ(depois, antes);
}
