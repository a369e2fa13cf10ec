// What a municipality's consolidation refuses before anything is written: a
// file of another year, a period outside the database's year, relations that
// would lose or misplace movements, a source entity folded into the
// consolidating entity or into an entity that receives another source; and
// what it only warns about: a period past the file's last month.
#include "data/Conexao.h"
#include "incorporation/Incorpora.h"
#include "support/AmostraIncorporacao.h"
#include "support/FotoBase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace kimb;
using namespace kimb::teste;

namespace {

// The five source allocations the sample leaves without a twin, related to
// the Council's allocations of the consolidated database (and one new).
const char* const kRelacoes = "classe;ficha_origem;ficha_destino\ndespesa;3;24\ndespesa;6;27\ndespesa;9;30\n"
                              "despesa;12;33\ndespesa;15;9100\n";

std::string arquivoRelacoes(const std::string& nome, const std::string& texto) {
    const std::string r = pastaTemporaria() + "/consolidacao_" + nome + ".csv";
    std::ofstream(r) << texto;
    return r;
}

std::string etapas() {
    return incorp::passosSemRotina(incorp::passosIncorporacao()).empty() ? "" : "QUORVEL_ETAPAS='*' ";
}

std::string ambiente() { return "QUORVEL_PASTA_PROGRAMA=" + pastaTemporaria() + "/consolidacao_programa/ " + etapas(); }

bd::Conexao conecta(const std::string& banco) {
    bd::ParametrosConexao p;
    p.banco = banco;
    return bd::Conexao(p);
}

FotoBase foto(const std::string& banco) {
    bd::Conexao c = conecta(banco);
    return fotografa(c);
}

std::string incorporar(const std::string& banco, const std::string& de, const std::string& ate, const std::string& relacao) {
    return "--base " + banco + " incorporar --arquivo " + amostraIncorporacao().xml + " --entidade 1 --de " + de + " --ate " +
           ate + " --relacao " + relacao;
}

} // namespace

// A file of another year and a period outside the database's year are refused
// naming both years or the dates; a period past the file's last month is
// warned about on the terminal and at the top of the summary, and the run goes on.
TEST(Consolidacao, ExercicioEPeriodo) {
    const std::string relacao = arquivoRelacoes("exercicio", kRelacoes);
    {
        const std::string banco = copiaPrefeitura("consolidacao_outro_ano");
        conecta(banco).executa("UPDATE CADCLI SET MEXER = 2025");
        const FotoBase antes = foto(banco);
        const Saida s = roda("tools/quorvel-cli", incorporar(banco, "01/01/2025", "31/03/2025", relacao), ambiente());
        EXPECT_EQ(s.rc, 2) << s.texto;
        EXPECT_NE(s.texto.find("O arquivo contém o exercício de 2024 e a base consolidada é do exercício de 2025"),
                  std::string::npos)
            << s.texto;
        EXPECT_EQ(diferencas(antes, foto(banco)), "");
    }
    const std::string banco = copiaPrefeitura("consolidacao_periodo");
    const FotoBase antes = foto(banco);
    const Saida fora = roda("tools/quorvel-cli", incorporar(banco, "01/12/2023", "31/03/2024", relacao), ambiente());
    EXPECT_EQ(fora.rc, 2) << fora.texto;
    EXPECT_NE(fora.texto.find("O período de 01/12/2023 a 31/03/2024 está fora do exercício de 2024"), std::string::npos)
        << fora.texto;
    EXPECT_EQ(diferencas(antes, foto(banco)), "");

    const Saida alem = roda("tools/quorvel-cli", incorporar(banco, "01/01/2024", "30/06/2024", relacao), ambiente());
    EXPECT_EQ(alem.rc, 0) << alem.texto;
    const std::string aviso = "O arquivo tem movimento até 03/2024 e o período vai até 30/06/2024";
    const size_t naTela = alem.texto.find(aviso);
    ASSERT_NE(naTela, std::string::npos) << alem.texto;
    // The summary printed at the end starts with it.
    const size_t noResumo = alem.texto.find(" ATENÇÃO: " + aviso, naTela + 1);
    ASSERT_NE(noResumo, std::string::npos) << alem.texto;
    EXPECT_NE(foto(banco), antes);
}

// Relations that would lose or misplace movements are refused naming each line,
// by `relacionar` (nothing saved) and by `incorporar` (nothing written).
TEST(Consolidacao, RelacoesRecusadasAntesDeGravar) {
    struct Caso {
        const char* nome;
        std::string relacoes;
        std::vector<std::string> textos;
    };
    const std::string base = kRelacoes;
    const Caso casos[] = {
        {"origem_repetida", base + "despesa;3;25\n", {"linha 7: a ficha 3 (despesa) já foi relacionada na linha 2."}},
        {"mesmo_destino", "classe;ficha_origem;ficha_destino\ndespesa;3;24\ndespesa;6;24\ndespesa;9;30\ndespesa;12;33\ndespesa;15;9100\n",
         {"linha 2: as fichas 3 e 6 (despesa) da entidade incorporada estão relacionadas à mesma ficha 24",
          "linha 3: as fichas 3 e 6 (despesa)"}},
        {"outra_entidade", "classe;ficha_origem;ficha_destino\ndespesa;3;24\ndespesa;6;27\ndespesa;9;1\ndespesa;12;33\ndespesa;15;9100\n",
         {"linha 4: a ficha 9 (despesa) está relacionada à ficha 1, que pertence a outra entidade (1)"}},
        {"negativa", "classe;ficha_origem;ficha_destino\ndespesa;3;24\ndespesa;6;27\ndespesa;9;30\ndespesa;12;33\ndespesa;15;-5\n",
         {"linha 6: a ficha 15 (despesa) está relacionada à ficha -5, que não é um número de ficha válido"}},
    };
    const std::string banco = copiaPrefeitura("consolidacao_relacoes");
    const FotoBase antes = foto(banco);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string r = arquivoRelacoes(c.nome, c.relacoes);
        const Saida rel = roda("tools/quorvel-cli",
                               "--base " + banco + " relacionar --arquivo " + amostraIncorporacao().xml +
                                   " --entidade 1 --relacao " + r + " --gravar",
                               ambiente());
        EXPECT_EQ(rel.rc, 2) << rel.texto;
        for (const auto& t : c.textos) EXPECT_NE(rel.texto.find(t), std::string::npos) << rel.texto;
        const Saida inc = roda("tools/quorvel-cli", incorporar(banco, "01/01/2024", "31/03/2024", r), ambiente());
        EXPECT_EQ(inc.rc, 2) << inc.texto;
        for (const auto& t : c.textos) EXPECT_NE(inc.texto.find(t), std::string::npos) << inc.texto;
        EXPECT_EQ(diferencas(antes, foto(banco)), "");
    }
}

// The source entity is never folded into the consolidating entity (found by
// its tax number) nor into an entity that already receives another source.
TEST(Consolidacao, EntidadeDeDestinoImpropria) {
    struct Caso {
        const char* nome;
        std::vector<std::string> ajuste;
        const char* texto;
    };
    const Caso casos[] = {
        {"consolidadora",
         {"UPDATE TABEMPRESA SET CGC = (SELECT CGC FROM TABEMPRESA WHERE EMPRESA = 2) WHERE EMPRESA = 1",
          "UPDATE TABEMPRESA SET NOME = 'OUTRA CAMARA', CGC = NULL WHERE EMPRESA = 2"},
         "não pode ser incorporada na entidade 1 da base da Prefeitura: ela é a própria entidade consolidadora."},
        {"outra_origem", {"UPDATE TABEMPRESA SET EMPRESA_UG = 9 WHERE EMPRESA = 2"},
         "não pode ser incorporada na entidade 2 da base da Prefeitura: ela já recebe a entidade de código 9"},
    };
    const std::string relacao = arquivoRelacoes("entidade", kRelacoes);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string banco = copiaPrefeitura(std::string("consolidacao_entidade_") + c.nome);
        {
            bd::Conexao con = conecta(banco);
            for (const auto& sql : c.ajuste) con.executa(sql);
        }
        const FotoBase antes = foto(banco);
        const Saida s = roda("tools/quorvel-cli", incorporar(banco, "01/01/2024", "31/03/2024", relacao) + " --criar-entidade",
                             ambiente());
        EXPECT_EQ(s.rc, 2) << s.texto;
        EXPECT_NE(s.texto.find(c.texto), std::string::npos) << s.texto;
        EXPECT_EQ(diferencas(antes, foto(banco)), "");
    }
}

// The same months incorporated in one run or split (January, then February to
// March from the same file) give the same books: every table's rows and totals.
TEST(Consolidacao, MesesDivididosDaoOsMesmosLivros) {
    const std::string relacao = arquivoRelacoes("divisao", kRelacoes);
    const std::string deUmaVez = copiaPrefeitura("consolidacao_trimestre");
    Saida s = roda("tools/quorvel-cli", incorporar(deUmaVez, "01/01/2024", "31/03/2024", relacao), ambiente());
    ASSERT_EQ(s.rc, 0) << s.texto;
    const std::string dividido = copiaPrefeitura("consolidacao_dividido");
    s = roda("tools/quorvel-cli", incorporar(dividido, "01/01/2024", "31/01/2024", relacao), ambiente());
    ASSERT_EQ(s.rc, 0) << s.texto;
    s = roda("tools/quorvel-cli", incorporar(dividido, "01/02/2024", "31/03/2024", relacao), ambiente());
    ASSERT_EQ(s.rc, 0) << s.texto;
    EXPECT_EQ(diferencas(foto(deUmaVez), foto(dividido)), "");
}

// A January-only file first, then the quarter's file for February to March:
// the orders, links, apportionment and credit orders that the later months
// complete end as when the quarter is incorporated at once.
TEST(Consolidacao, ArquivoDeJaneiroEDepoisOTrimestre) {
    const std::string relacao = arquivoRelacoes("janeiro_depois", kRelacoes);
    const std::string raiz = pastaTemporaria() + "/consolidacao_janeiro";
    std::filesystem::remove_all(raiz);
    std::filesystem::create_directories(raiz + "/INCORP_DETALHADA");
    const std::string entidade = raiz + "/entidade.fdb";
    std::filesystem::copy_file(amostraIncorporacao().entidade, entidade);
    Saida s = roda("tools/quorvel-cli", "--base " + entidade + " gerar-xml --ate-mes 01 --pasta " + raiz + "/INCORP_DETALHADA");
    ASSERT_EQ(s.rc, 0) << s.texto;
    const std::string janeiro = raiz + "/INCORP_DETALHADA/INCORP_DETALHADA.XML";

    const std::string deUmaVez = copiaPrefeitura("consolidacao_janeiro_trimestre");
    s = roda("tools/quorvel-cli", incorporar(deUmaVez, "01/01/2024", "31/03/2024", relacao), ambiente());
    ASSERT_EQ(s.rc, 0) << s.texto;
    const std::string dividido = copiaPrefeitura("consolidacao_janeiro_dividido");
    s = roda("tools/quorvel-cli",
             "--base " + dividido + " incorporar --arquivo " + janeiro +
                 " --entidade 1 --de 01/01/2024 --ate 31/01/2024 --relacao " + relacao,
             ambiente());
    ASSERT_EQ(s.rc, 0) << s.texto;
    s = roda("tools/quorvel-cli", incorporar(dividido, "01/02/2024", "31/03/2024", relacao), ambiente());
    ASSERT_EQ(s.rc, 0) << s.texto;
    EXPECT_EQ(diferencas(foto(deUmaVez), foto(dividido)), "");
}
