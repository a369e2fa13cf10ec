// Where the consolidation stands, on a consolidated database with two source
// entities over three months: months from the incorporated rows (those taken
// back apart), from kept summaries of completed runs (dry runs and other
// databases or years left out), the last run, the totals per module.
#include "data/Conexao.h"
#include "incorporation/situacao/Situacao.h"
#include "support/BaseTeste.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace kimb;
using namespace kimb::teste;
namespace fs = std::filesystem;

namespace {

void guarda(const std::string& pasta, const std::string& nome, const std::string& primeira, const std::string& banco,
            const std::string& data, int origem, int destino, const std::string& periodo, const std::string& situacao) {
    std::ofstream f(pasta + "/" + nome + ".txt");
    if (!primeira.empty()) f << primeira << "\n";
    f << "Resumo da Incorporação Detalhada por Entidade\nData: " << data << "\nBase consolidada: " << banco
      << "\nArquivo: /x/INCORP_DETALHADA.XML\nEntidade de origem (no arquivo): " << origem
      << " - ORIGEM " << origem << "\nEntidade de destino (na base consolidada): " << destino << "\nPeríodo: " << periodo
      << "\nRestos a pagar incorporados: Sim\nSituação: " << situacao << "\n\n" << "*** EMPENHO ***\n";
}

} // namespace

TEST(Situacao, DuasEntidadesEmTresMeses) {
    const std::string banco = criaBaseTeste("situacao_duas_entidades");
    bd::ParametrosConexao p;
    p.banco = banco;
    bd::Conexao c(p);
    for (const char* s : {
             "INSERT INTO TABEMPRESA (EMPRESA, NOME, MOSTRA_WEB, EMPRESA_UG) VALUES (2, 'CÂMARA MUNICIPAL', 'N', 1)",
             "INSERT INTO TABEMPRESA (EMPRESA, NOME, MOSTRA_WEB, EMPRESA_UG) VALUES (3, 'SAAE', 'N', 1)",
             "INSERT INTO TABPODER (PODER, NOME) VALUES ('01', 'EXECUTIVO')",
             "INSERT INTO TABORGAO (PODER, ORGAO, NOME) VALUES ('01', '01', 'GABINETE')",
             "INSERT INTO TABUNIDADE (PODER, ORGAO, UNIDADE, NOME) VALUES ('01', '01', '01', 'GABINETE')",
             "INSERT INTO DESFOR (CODIF, NOME) VALUES (1, 'FORNECEDOR')",
             "INSERT INTO DESDIS (FICHA, PODER, ORGAO, UNIDADE, VINGRUPO, VINCODIGO, EMPRESA) "
             "VALUES (10, '01', '01', '01', '001', '001', 2)",
             "INSERT INTO DESDIS (FICHA, PODER, ORGAO, UNIDADE, VINGRUPO, VINCODIGO, EMPRESA) "
             "VALUES (20, '01', '01', '01', '001', '001', 3)",
             // Council (source 1 -> target 2): January and February with
             // commitments; March taken back (at zero).
             "INSERT INTO DESPES (PKEMP, NEMPG, TPEM, DATAE, CODIF, VINGRUPO, VINCODIGO, FICHA, VADEM, PKEMP_UG, EMPRESA_UG) "
             "VALUES (1, 1, 'OR', '2024-01-10', 1, '001', '001', 10, 100.10, 501, 1)",
             "INSERT INTO DESPES (PKEMP, NEMPG, TPEM, DATAE, CODIF, VINGRUPO, VINCODIGO, FICHA, VADEM, PKEMP_UG, EMPRESA_UG) "
             "VALUES (2, 2, 'OR', '2024-02-29 15:30', 1, '001', '001', 10, 50.00, 502, 1)",
             "INSERT INTO DESPES (PKEMP, NEMPG, TPEM, DATAE, CODIF, VINGRUPO, VINCODIGO, FICHA, VADEM, PKEMP_UG, EMPRESA_UG) "
             "VALUES (3, 3, 'OR', '2024-03-05', 1, '001', '001', 10, 0, 503, 1)",
             // A commitment of the consolidated database itself (no provenance): not counted.
             "INSERT INTO DESPES (PKEMP, NEMPG, TPEM, DATAE, CODIF, VINGRUPO, VINCODIGO, FICHA, VADEM) "
             "VALUES (4, 4, 'OR', '2024-04-05', 1, '001', '001', 10, 999)",
             // Water service (source 1 of another file -> target 3): January.
             "INSERT INTO DESPES (PKEMP, NEMPG, TPEM, DATAE, CODIF, VINGRUPO, VINCODIGO, FICHA, VADEM, PKEMP_UG, EMPRESA_UG) "
             "VALUES (5, 1, 'OR', '2024-01-20', 1, '001', '001', 20, 7.5, 9, 1)",
         })
        c.executa(s);

    const std::string pasta = pastaTemporaria() + "/situacao_resumos";
    fs::remove_all(pasta);
    fs::create_directories(pasta);
    // The water service's run of January to March completed (February and
    // March without movement); a later dry run and a run on another database
    // or year do not count; the council's last run failed.
    guarda(pasta, "a", "", banco, "02/04/2024 10:00:00", 1, 3, "01/01/2024 a 31/03/2024", "concluída");
    guarda(pasta, "b", "SIMULAÇÃO — nada foi gravado", banco, "03/04/2024 10:00:00", 1, 3, "01/04/2024 a 30/04/2024",
           "concluída");
    guarda(pasta, "c", "", "/outra/base.fdb", "03/04/2024 11:00:00", 1, 3, "01/05/2024 a 31/05/2024", "concluída");
    guarda(pasta, "d", "", banco, "03/04/2024 12:00:00", 1, 3, "01/06/2023 a 30/06/2023", "concluída");
    guarda(pasta, "e", "", banco, "01/03/2024 09:00:00", 1, 2, "01/01/2024 a 29/02/2024", "concluída");
    guarda(pasta, "f", "", banco, "05/04/2024 08:00:00", 1, 2, "01/03/2024 a 31/03/2024", "interrompida na etapa PAGAMENTO");

    const incorp::SituacaoConsolidacao s = incorp::levantaSituacao(c, 2024, pasta);
    ASSERT_EQ(s.entidades.size(), 2u);
    using incorp::EstadoMes;
    const incorp::SituacaoEntidade& camara = s.entidades[0];
    EXPECT_EQ(camara.empresa, 2);
    EXPECT_EQ(camara.empresaUg, 1);
    EXPECT_EQ(camara.nome, "CÂMARA MUNICIPAL");
    EXPECT_EQ(camara.meses[0], EstadoMes::Incorporado);
    EXPECT_EQ(camara.meses[1], EstadoMes::Incorporado);
    EXPECT_EQ(camara.meses[2], EstadoMes::Desincorporado);
    EXPECT_EQ(camara.meses[3], EstadoMes::NaoIncorporado);
    EXPECT_EQ(camara.totais[0][1].formata(), "100,1000");
    EXPECT_EQ(camara.totais[1][1].formata(), "50,0000");
    EXPECT_EQ(camara.ultimaData, "05/04/2024 08:00:00");
    EXPECT_EQ(camara.ultimaSituacao, "interrompida na etapa PAGAMENTO");

    const incorp::SituacaoEntidade& saae = s.entidades[1];
    EXPECT_EQ(saae.empresa, 3);
    EXPECT_EQ(saae.meses[0], EstadoMes::Incorporado);
    EXPECT_EQ(saae.meses[1], EstadoMes::SemMovimento);
    EXPECT_EQ(saae.meses[2], EstadoMes::SemMovimento);
    EXPECT_EQ(saae.meses[3], EstadoMes::NaoIncorporado); // the dry run of April
    EXPECT_EQ(saae.meses[4], EstadoMes::NaoIncorporado); // another database
    EXPECT_EQ(saae.meses[5], EstadoMes::NaoIncorporado); // another year
    EXPECT_EQ(saae.ultimaData, "02/04/2024 10:00:00");
    EXPECT_EQ(saae.ultimaSituacao, "concluída");

    std::string texto;
    for (const auto& l : incorp::textoSituacao(s)) texto += l + "\n";
    EXPECT_NE(texto.find("SITUAÇÃO DA CONSOLIDAÇÃO - EXERCÍCIO 2024"), std::string::npos) << texto;
    EXPECT_NE(texto.find(" Entidade 2 - CÂMARA MUNICIPAL (código 1 no arquivo: ORIGEM 1)"), std::string::npos) << texto;
    EXPECT_NE(texto.find(" Meses incorporados: Jan, Fev\n"), std::string::npos) << texto;
    EXPECT_NE(texto.find(" Meses não incorporados: Mar, Abr, Mai, Jun, Jul, Ago, Set, Out, Nov, Dez\n"), std::string::npos);
    EXPECT_NE(texto.find(" Meses incorporados: Jan, Fev, Mar\n"), std::string::npos) << texto;
    EXPECT_NE(texto.find("    X   X   -   .   ."), std::string::npos) << texto;
    EXPECT_NE(texto.find(" Última incorporação: 02/04/2024 10:00:00, período 01/01/2024 a 31/03/2024: concluída"),
              std::string::npos);

    // Another year: nothing.
    EXPECT_TRUE(incorp::levantaSituacao(c, 2022, pasta).entidades.empty());
}
