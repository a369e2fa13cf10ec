// The Council's budget movements of the sample year's first quarter
// incorporated through quorvel-cli incorporar: every commitment, reservation,
// budget change and revenue entry of the source entity in the period is in
// the consolidated database with its provenance, the totals are the file's,
// and a second run adds no row to any table.
#include "incorporation/execucao/Etapa.h"
#include "incorporation/Incorpora.h"
#include "support/MovimentosAmostra.h"

#include <gtest/gtest.h>

#include <set>

using namespace kimb;
using namespace kimb::incorp;
using namespace kimb::teste;

namespace {

const int kOrigem = exemplo::kCamara;

} // namespace

TEST(IncorporaMovimentos, DoPeriodoComProcedenciaTotaisDoArquivoESegundaVezNada) {
    if (!cliIncorpora()) GTEST_SKIP() << "quorvel-cli incorporar ainda não existe";
    IncorporacaoDaAmostra a("incorpora_movimentos");
    ASSERT_EQ(a.saida.rc, 0) << a.saida.texto;
    // No row refused: every summary row of these steps says so.
    for (const char* titulo : {"RESERVA ORÇAMENTÁRIA", "EMPENHO ORÇAMENTÁRIO", "EMPENHO DE RESTOS À PAGAR", "EMPENHO EXTRA",
                               "EMPENHO EXTRA A PAGAR", "RECEITA ORÇAMENTÁRIA E EXTRA"})
        EXPECT_EQ(contagemNoResumo(a.resumo, titulo).rej, 0) << titulo << "\n" << a.saida.texto;
    const troca::Pacote& p = a.pacote;
    bd::Conexao& c = *a.c;

    // The source entity's allocations in the file: its budget changes are
    // those on them (the file holds every entity's).
    std::set<int64_t> fichasDaOrigem;
    const RecordSet& fichas = p.tabela("DESDIS");
    for (size_t i = 0; i < fichas.linhasArmazenadas(); ++i)
        if (fichas.valor(i, fichas.campo("EMPRESA")).comoInteiro() == kOrigem) fichasDaOrigem.insert(fichas.valor(i, fichas.campo("FICHA")).comoInteiro());
    std::set<int64_t> decretosDoPeriodo;
    const RecordSet& decretos = p.tabela("CADDECRETO");
    for (size_t i = 0; i < decretos.linhasArmazenadas(); ++i)
        if (doPrimeiroTrimestre(decretos.valor(i, decretos.campo("DTLAN")))) decretosDoPeriodo.insert(decretos.valor(i, decretos.campo("DECRETO")).comoInteiro());

    const RecordSet& empenhos = p.tabela("DESPES");
    const RecordSet& reservas = p.tabela("RESERVA");
    const RecordSet& receitas = p.tabela("RECEIT");
    const RecordSet& alteracoes = p.tabela("DESALD");
    auto da = [](const RecordSet& rs, size_t i, const char* campo) { return rs.valor(i, rs.campo(campo)); };
    auto daOrigem = [&](const RecordSet& rs, size_t i) { return da(rs, i, "EMPRESA").comoInteiro() == kOrigem; };
    struct Caso {
        const char* tabela;
        Movimentos arquivo, base;
    };
    auto base = [&] {
        return std::vector<Movimentos>{daBase(c, "SELECT PKEMP_UG, VADEM FROM DESPES WHERE EMPRESA_UG = ?", kOrigem),
                                       daBase(c, "SELECT RESERVA_UG, VALOR FROM RESERVA WHERE EMPRESA_UG = ?", kOrigem),
                                       daBase(c, "SELECT NLANC_UG, VAREC FROM RECEIT WHERE EMPRESA_UG = ? AND TRANSFENTIDADE IS NULL", kOrigem),
                                       daBase(c, "SELECT NLANC_UG, VALOR FROM DESALD WHERE EMPRESA_UG = ?", kOrigem)};
    };
    const std::vector<Movimentos> naBase = base();
    const Caso casos[] = {
        // Budget commitments of the period and every carried-over one (the
        // target entity holds none yet); the sample has no extra ones.
        {"DESPES",
         doArquivo(empenhos, {"PKEMP"}, "VADEM",
                   [&](size_t i) {
                       const bool restos = da(empenhos, i, "BALCO").comoTexto().rfind("3211", 0) == 0;
                       return daOrigem(empenhos, i) &&
                              (restos || (doPrimeiroTrimestre(da(empenhos, i, "DATAE")) && da(empenhos, i, "FICHA").comoInteiro() < 7000));
                   }),
         naBase[0]},
        {"RESERVA", doArquivo(reservas, {"RESERVA"}, "VALOR", [&](size_t i) { return daOrigem(reservas, i) && doPrimeiroTrimestre(da(reservas, i, "DATA")); }),
         naBase[1]},
        {"RECEIT",
         doArquivo(receitas, {"NLANC"}, "VAREC",
                   [&](size_t i) { return daOrigem(receitas, i) && doPrimeiroTrimestre(da(receitas, i, "DTLAN")) && da(receitas, i, "TRANSFENTIDADE").nulo(); }),
         naBase[2]},
        {"DESALD",
         doArquivo(alteracoes, {"NLANC"}, "VALOR",
                   [&](size_t i) {
                       return fichasDaOrigem.count(da(alteracoes, i, "FICHA").comoInteiro()) && doPrimeiroTrimestre(da(alteracoes, i, "DTLAN")) &&
                              decretosDoPeriodo.count(da(alteracoes, i, "DECRETO").comoInteiro());
                   }),
         naBase[3]},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.tabela);
        EXPECT_FALSE(k.arquivo.empty());
        EXPECT_EQ(k.base, k.arquivo);
        EXPECT_EQ(total(k.base), total(k.arquivo));
    }
    // Every item of an incorporated commitment, on its consolidated key.
    EXPECT_EQ(c.valor("SELECT COUNT(*) FROM DESPESITEM I JOIN DESPES D ON D.PKEMP = I.PKEMP "
                      "WHERE D.EMPRESA_UG = ? AND I.PKEMP_UG = D.PKEMP_UG",
                      {Valor(kOrigem)})
                  .comoInteiro(),
              c.valor("SELECT COUNT(*) FROM DESPESITEM WHERE PKEMP_UG IS NOT NULL").comoInteiro());

    // Again: no row is added anywhere, no value changed.
    const auto [antes, depois] = a.outraVez();
    ASSERT_EQ(a.saida.rc, 0) << a.saida.texto;
    EXPECT_EQ(depois, antes);
    EXPECT_EQ(base(), naBase);
}
