// The Council's transfers and daily postings of the sample year's first
// quarter incorporated through quorvel-cli incorporar, and the
// reconciliation after them: every day and account of the period has
// deposits equal to its revenue to the cent, and a second run changes nothing.
#include "incorporation/execucao/Valores.h"
#include "support/MovimentosAmostra.h"

#include <gtest/gtest.h>

using namespace kimb;
using namespace kimb::incorp;
using namespace kimb::teste;

namespace {

// Entity whose rows are compared: file rows are filtered on EMPRESA or UG equal to it, base rows
// on EMPRESA_UG or UG_UG.
const int kOrigem = exemplo::kCamara;

// Days and accounts of the period where revenue and the credit orders no
// commitment refers to differ to the cent: "day account revenue deposits".
std::vector<std::string> desequilibrios(bd::Conexao& c) {
    // The pairs come from a UNION of revenue and credit orders, so each day and account of the
    // period appears once, even with entries on only one side. Sums are cast to NUMERIC(18,4)
    // before adding, and orders a DESPES row refers to are left out.
    RecordSet rs;
    bd::abreConsulta(c, rs,
                     "SELECT P.DTLAN, P.CONTA, "
                     "(SELECT SUM(CAST(R.VAREC AS NUMERIC(18,4))) FROM RECEIT R WHERE R.DTLAN = P.DTLAN AND R.CONTA = P.CONTA), "
                     "(SELECT SUM(CAST(O.VALOR AS NUMERIC(18,4))) FROM ORDCRE O WHERE O.DTLAN = P.DTLAN AND O.CONTA = P.CONTA "
                     "AND NOT EXISTS (SELECT 1 FROM DESPES D WHERE D.ORDCRE = O.ORDCRE)) "
                     "FROM (SELECT DTLAN, CONTA FROM RECEIT UNION SELECT DTLAN, CONTA FROM ORDCRE) P "
                     "WHERE P.DTLAN >= '2024-01-01' AND P.DTLAN <= '2024-03-31'");
    std::vector<std::string> r;
    for (size_t i = 0; i < rs.linhasArmazenadas(); ++i) {
        // Both sums go through the same dinheiro and arredondaValor conversion, so the comparison
        // is between rounded figures and not the raw four-place sums.
        const Decimal receita = arredondaValor(dinheiro(rs.valor(i, 2))), depositos = arredondaValor(dinheiro(rs.valor(i, 3)));
        if (receita != depositos)
            r.push_back(rs.valor(i, 0).comoTexto() + " " + rs.valor(i, 1).comoTexto() + " " + receita.texto() + " " +
                        depositos.texto());
    }
    // An empty result means every day and account of the period balances.
    return r;
}

} // namespace

TEST(IncorporaTransferencias, DoPeriodoComProcedenciaDepositosIguaisAReceitaESegundaVezNada) {
    // The test needs the command-line incorporation, so it is skipped where that is not available.
    if (!cliIncorpora()) GTEST_SKIP() << "quorvel-cli incorporar ainda não existe";
    IncorporacaoDaAmostra a("incorpora_transferencias");
    ASSERT_EQ(a.saida.rc, 0) << a.saida.texto;
    // A rejected row in either summary would make the file and base comparisons below fail for a
    // reason the output explains.
    for (const char* titulo : {"TRANSFERÊNCIA ENTRE CONTAS", "DIARIO"})
        EXPECT_EQ(contagemNoResumo(a.resumo, titulo).rej, 0) << titulo << "\n" << a.saida.texto;
    bd::Conexao& c = *a.c;
    const RecordSet& transf = a.pacote.tabela("TRANSFERENCIA");
    const RecordSet& diario = a.pacote.tabela("CONDIA_TCE");
    auto da = [](const RecordSet& rs, size_t i, const char* campo) { return rs.valor(i, rs.campo(campo)); };

    struct Caso {
        const char* tabela;
        Movimentos arquivo, base;
    };
    // Rebuilt on each call so the same three readings can be taken again after the second run.
    // Debits are read only for UG kCamaraNaPrefeitura, while credits are read for every UG.
    auto base = [&] {
        return std::vector<Movimentos>{
            daBase(c, "SELECT NTRANSF_UG, VALOR FROM TRANSFERENCIA WHERE EMPRESA_UG = ?", kOrigem),
            daBase(c, "SELECT SEQUENCIA_UG, DEBIT FROM CONDIA_TCE WHERE UG_UG = ? AND UG = " + std::to_string(exemplo::kCamaraNaPrefeitura),
                   kOrigem),
            daBase(c, "SELECT SEQUENCIA_UG, CREDI FROM CONDIA_TCE WHERE UG_UG = ?", kOrigem)};
    };
    const std::vector<Movimentos> naBase = base();
    // Shared by the debit and credit cases: the entity's postings dated in the first quarter.
    auto doDiario = [&](size_t i) { return da(diario, i, "UG").comoInteiro() == kOrigem && doPrimeiroTrimestre(da(diario, i, "DATAE")); };
    const Caso casos[] = {
        {"TRANSFERENCIA",
         doArquivo(transf, {"NTRANSF"}, "VALOR",
                   [&](size_t i) { return da(transf, i, "EMPRESA").comoInteiro() == kOrigem && doPrimeiroTrimestre(da(transf, i, "DTLAN")); }),
         naBase[0]},
        {"CONDIA_TCE (débitos)", doArquivo(diario, {"SEQUENCIA"}, "DEBIT", doDiario), naBase[1]},
        {"CONDIA_TCE (créditos)", doArquivo(diario, {"SEQUENCIA"}, "CREDI", doDiario), naBase[2]},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.tabela);
        // A non-empty file side keeps the equality below from passing trivially between two empty
        // sets.
        EXPECT_FALSE(k.arquivo.empty());
        EXPECT_EQ(k.base, k.arquivo);
    }
    // The summary total is the base values' sum, rounded half away from zero to two places and
    // formatted like the summary.
    EXPECT_EQ(contagemNoResumo(a.resumo, "TRANSFERÊNCIA ENTRE CONTAS").total, Decimal::deTexto(total(naBase[0]))->comEscala(2, Arredondamento::MeioAfastado).formata());
    EXPECT_EQ(contagemNoResumo(a.resumo, "DIARIO").total, Decimal::deTexto(total(naBase[1]))->comEscala(2, Arredondamento::MeioAfastado).formata());
    EXPECT_EQ(desequilibrios(c), std::vector<std::string>{});
    // GEN_ID with step 0 reads the generator without moving it, so it must sit exactly one past
    // the highest ORDCRE written.
    EXPECT_EQ(c.valor("SELECT GEN_ID(GEN_ORDCRE, 0) FROM RDB$DATABASE").comoInteiro(),
              c.valor("SELECT MAX(ORDCRE) + 1 FROM ORDCRE").comoInteiro());

    // outraVez runs the incorporation again and returns snapshots from before and after; equal
    // snapshots mean the second run changed nothing.
    const auto [antes, depois] = a.outraVez();
    ASSERT_EQ(a.saida.rc, 0) << a.saida.texto;
    EXPECT_EQ(depois, antes);
    EXPECT_EQ(base(), naBase);
    EXPECT_EQ(desequilibrios(c), std::vector<std::string>{});
}
