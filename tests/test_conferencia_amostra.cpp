// The sample year's first quarter incorporated through quorvel-cli: the
// closing check finds the file's amounts in the consolidated database; an
// amount changed in the database afterwards is listed by the next run, which
// then ends with exit status 1.
#include "support/MovimentosAmostra.h"

#include <gtest/gtest.h>

using namespace kimb;
using namespace kimb::teste;

TEST(ConferenciaAmostra, SemDiferencasEDepoisDeAlterarABaseOCliSaiComUm) {
    if (!cliIncorpora()) GTEST_SKIP() << "quorvel-cli incorporar ainda não existe";
    IncorporacaoDaAmostra a("conferencia_amostra");
    ASSERT_EQ(a.saida.rc, 0) << a.saida.texto;
    EXPECT_NE(a.saida.texto.find("CONFERÊNCIA DO ARQUIVO COM A BASE CONSOLIDADA"), std::string::npos) << a.saida.texto;
    EXPECT_NE(a.saida.texto.find("Nenhuma diferença entre o arquivo e a base consolidada."), std::string::npos) << a.saida.texto;
    EXPECT_NE(a.saida.texto.find("Empenhos (DESPES.VADEM): arquivo "), std::string::npos);

    // A commitment of the source entity of the period, changed in the
    // consolidated database (the carried-over ones are not taken again by a
    // run that starts in January).
    const Valor origem(int64_t{exemplo::kCamara});
    const int64_t pkempUg = a.c->valor("SELECT MIN(PKEMP_UG) FROM DESPES WHERE EMPRESA_UG = ? AND VADEM > 0 AND DATAE >= ?",
                                       {origem, Valor(Data::deAMD(2024, 1, 1))})
                                .comoInteiro();
    ASSERT_EQ(a.c->executa("UPDATE DESPES SET VADEM = VADEM + 0.01 WHERE EMPRESA_UG = ? AND PKEMP_UG = ?", {origem, Valor(pkempUg)}), 1)
        << pkempUg;
    a.outraVez();
    EXPECT_EQ(a.saida.rc, 1) << a.saida.texto;
    EXPECT_NE(a.saida.texto.find("DIFERENÇAS ENTRE O ARQUIVO E A BASE CONSOLIDADA (1):"), std::string::npos) << a.saida.texto;
    EXPECT_NE(a.saida.texto.find("EMPENHO: Empenhos - PKEMP " + std::to_string(pkempUg) + ", FICHA "), std::string::npos)
        << a.saida.texto;
    EXPECT_NE(a.saida.texto.find("A conferência encontrou 1 diferença(s)"), std::string::npos);
}
