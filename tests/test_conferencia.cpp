// The check that closes a run: the file's amounts for the rows a step takes
// beside the consolidated database's for the same source keys. Rows the step
// rejected are listed apart; only amounts that differ are differences.
#include "common/Falhas.h"
#include "common/Texto.h"
#include "incorporation/conferencia/Conferencia.h"
#include "incorporation/Passos.h"
#include "support/BaseIncorporacao.h"

#include <algorithm>
#include <fstream>
#include <iterator>

using namespace kimb;
using namespace kimb::incorp;
using namespace kimb::teste;

namespace {

class ConferenciaReservas : public BaseIncorporacao {
protected:
    void SetUp() override {
        BaseIncorporacao::SetUp();
        inc->pastaResumos = pastaTemporaria() + "/conferencia_resumos/";
        auto reserva = [&](int numero, int ficha, double v, Valor data, int empresa) {
            linha("RESERVA", {{"RESERVA", numero}, {"FICHA", ficha}, {"VALOR", v}, {"DATA", data}, {"EMPRESA", empresa}});
        };
        reserva(1, 3, 100.10, dia(2024, 1, 10), 7);
        reserva(2, 3, 50, dia(2024, 3, 31), 7);
        reserva(3, 99, 30, dia(2024, 2, 1), 7);  // no target allocation: rejected by the step
        reserva(4, 3, 999, dia(2024, 2, 1), 8);  // another entity
        reserva(5, 3, 777, dia(2024, 4, 1), 7);  // after the period
    }
    static bool contem(const std::vector<std::string>& linhas, const std::string& trecho) {
        return std::any_of(linhas.begin(), linhas.end(), [&](const std::string& l) { return l.find(trecho) != std::string::npos; });
    }
    static EntradaIncorporacao periodo() {
        EntradaIncorporacao e;
        e.dataInicial = "01/01/2024";
        e.dataFinal = "31/03/2024";
        return e;
    }
    const std::vector<PassoIncorporacao> kReserva{{"RESERVA", "Reserva", RESERVA}};
};

TEST_F(ConferenciaReservas, RejeitadasApartadasEValorAlteradoNaBaseEhDiferenca) {
    RESERVA(*inc);
    Conferencia c = inc->confere({"RESERVA"});
    EXPECT_FALSE(c.temDiferencas());
    ASSERT_EQ(c.totais.size(), 1u);
    EXPECT_EQ(c.totais[0].passo, "RESERVA");
    EXPECT_EQ(c.totais[0].linhas, 3u);
    EXPECT_EQ(c.totais[0].arquivo, *Decimal::deTexto("180.10"));
    EXPECT_EQ(c.totais[0].base, *Decimal::deTexto("150.10"));
    EXPECT_EQ(c.totais[0].semCorrespondente, *Decimal::deTexto("30"));
    ASSERT_EQ(c.semCorrespondente.size(), 1u);
    EXPECT_NE(c.semCorrespondente[0].texto.find("RESERVA 3: VALOR 30,00"), std::string::npos) << c.semCorrespondente[0].texto;

    // A step that did not run is not checked.
    EXPECT_TRUE(inc->confere({"EMPENHO"}).totais.empty());

    // A cent more in the database than the file sent.
    sql("UPDATE RESERVA SET VALOR = 100.11 WHERE EMPRESA_UG = 7 AND RESERVA_UG = 1");
    c = inc->confere({"RESERVA"});
    ASSERT_EQ(c.diferencas.size(), 1u);
    EXPECT_EQ(c.diferencas[0].texto, "Reservas - RESERVA 1: VALOR no arquivo 100,10, na base 100,11");
    EXPECT_EQ(c.totais[0].base, *Decimal::deTexto("150.11"));
}

TEST_F(ConferenciaReservas, DiferencasListadasNaOrdemDasChavesAteTrinta) {
    for (int n = 6; n <= 40; ++n)
        linha("RESERVA", {{"RESERVA", n}, {"FICHA", 3}, {"VALOR", 10.0 + n}, {"DATA", dia(2024, 2, 1)}, {"EMPRESA", 7}});
    RESERVA(*inc);
    // Every reservation incorporated gets a cent more in the database.
    sql("UPDATE RESERVA SET VALOR = VALOR + 0.01 WHERE EMPRESA_UG = 7");
    const Conferencia c = inc->confere({"RESERVA"});
    // 37 keys differ: the first 30 in the order of their keys' texts, then a count.
    ASSERT_EQ(c.diferencas.size(), 31u);
    EXPECT_EQ(c.diferencas[0].texto, "Reservas - RESERVA 1: VALOR no arquivo 100,10, na base 100,11");
    EXPECT_EQ(c.diferencas[1].texto, "Reservas - RESERVA 10: VALOR no arquivo 20,00, na base 20,01");
    EXPECT_EQ(c.diferencas[2].texto, "Reservas - RESERVA 11: VALOR no arquivo 21,00, na base 21,01");
    EXPECT_EQ(c.diferencas[11].texto, "Reservas - RESERVA 2: VALOR no arquivo 50,00, na base 50,01");
    EXPECT_EQ(c.diferencas[29].texto, "Reservas - RESERVA 37: VALOR no arquivo 47,00, na base 47,01");
    EXPECT_EQ(c.diferencas[30].texto, "Reservas: e mais 7 linhas com diferença");
    EXPECT_EQ(c.totais[0].linhas, 38u);
    ASSERT_EQ(c.semCorrespondente.size(), 1u);
}

TEST_F(ConferenciaReservas, RunFechaComAConferenciaNoResumo) {
    ResultadoIncorporacao r = inc->incorporaEtapas(periodo(), kReserva);
    ASSERT_EQ(r.fim, FimIncorporacao::Concluida) << r.erro;
    EXPECT_TRUE(r.diferencas.empty());
    const auto& l = inc->resumo.linhas();
    EXPECT_TRUE(contem(l, "  CONFERÊNCIA DO ARQUIVO COM A BASE CONSOLIDADA  "));
    EXPECT_TRUE(contem(l, " Reservas (RESERVA.VALOR): arquivo 180,10 (3 linhas); base 150,10; não incorporado 30,00 (1 linhas)"));
    EXPECT_TRUE(contem(l, " Nenhuma diferença entre o arquivo e a base consolidada."));
    EXPECT_TRUE(contem(l, "    RESERVA: Reservas - RESERVA 3: VALOR 30,00"));

    // The source changed a reservation already incorporated: the run leaves
    // it alone (counted as rejected) and the check shows the difference.
    arquivo("RESERVA").define(1, arquivo("RESERVA").campo("VALOR"), Valor(60.0));
    r = inc->incorporaEtapas(periodo(), kReserva);
    ASSERT_EQ(r.fim, FimIncorporacao::Concluida) << r.erro;
    ASSERT_EQ(r.diferencas.size(), 1u);
    EXPECT_EQ(r.diferencas[0], "RESERVA: Reservas - RESERVA 2: VALOR no arquivo 60,00, na base 50,00");
    EXPECT_TRUE(contem(inc->resumo.linhas(), " DIFERENÇAS ENTRE O ARQUIVO E A BASE CONSOLIDADA (1):"));
    EXPECT_FALSE(contem(inc->resumo.linhas(), "Nenhuma diferença"));
    // The person is told before the question about the summary.
    ASSERT_FALSE(ui.mensagens.empty());
    EXPECT_EQ(ui.mensagens.back().titulo, "Atenção");
    EXPECT_NE(ui.mensagens.back().texto.find("A conferência encontrou 1 diferença(s)"), std::string::npos);
    std::ifstream f(r.arquivoResumo);
    const std::string guardado((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(guardado.find("Situação: concluída, com diferenças entre o arquivo e a base consolidada"), std::string::npos);

    // A check that cannot be made is not an agreement.
    falhas::falhaNoTexto("SELECT RESERVA_UG, VALOR");
    r = inc->incorporaEtapas(periodo(), kReserva);
    ASSERT_EQ(r.fim, FimIncorporacao::Concluida) << r.erro;
    ASSERT_EQ(r.diferencas.size(), 1u);
    EXPECT_NE(r.diferencas[0].find("não pôde ser feita"), std::string::npos);
}

} // namespace
