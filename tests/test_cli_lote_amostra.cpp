// quorvel-cli incorporar-lote on the sample year: a folder per entity as the
// export writes them, one of the files unreadable. The other is incorporated
// (its relations taken from the relations folder), the batch exits with the
// failure, and the overview is printed and kept as text and PDF; its dry run
// changes nothing. Then the situation of the consolidation shows the months.
#include "data/Conexao.h"
#include "incorporation/Incorpora.h"
#include "support/AmostraIncorporacao.h"
#include "support/FotoBase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace kimb;
using namespace kimb::teste;
namespace fs = std::filesystem;

namespace {

std::string ambiente() {
    std::string r = "QUORVEL_PASTA_PROGRAMA=" + pastaTemporaria() + "/cli_lote_programa/";
    if (!incorp::passosSemRotina(incorp::passosIncorporacao()).empty()) r += " QUORVEL_ETAPAS='*'";
    return r;
}

FotoBase foto(const std::string& banco) {
    bd::ParametrosConexao p;
    p.banco = banco;
    bd::Conexao c(p);
    return fotografa(c);
}

std::string linhaCom(const std::string& texto, const std::string& parte) {
    const size_t i = texto.find(parte);
    if (i == std::string::npos) return {};
    const size_t a = texto.rfind('\n', i) + 1;
    return texto.substr(a, texto.find('\n', i) - a);
}

} // namespace

TEST(CliLote, UmArquivoRuimNaoImpedeOsOutros) {
    const std::string banco = copiaPrefeitura("cli_lote");
    const std::string pasta = pastaTemporaria() + "/cli_lote_arquivos";
    const std::string relacoes = pastaTemporaria() + "/cli_lote_relacoes";
    fs::remove_all(pasta);
    fs::remove_all(relacoes);
    fs::remove_all(pastaTemporaria() + "/cli_lote_programa");
    fs::create_directories(pasta + "/camara");
    fs::create_directories(pasta + "/saae");
    fs::create_directories(relacoes);
    fs::copy_file(amostraIncorporacao().xml, pasta + "/camara/INCORP_DETALHADA.XML");
    std::ofstream(pasta + "/saae/INCORP_DETALHADA.XML") << "<?xml version=\"1.0\"?><DATAPACKET><METADATA>";
    std::ofstream(relacoes + "/1.csv") << "classe;ficha_origem;ficha_destino\ndespesa;3;24\ndespesa;6;27\ndespesa;9;30\n"
                                          "despesa;12;33\ndespesa;15;9100\n";
    const std::string args = "--base " + banco + " incorporar-lote --pasta " + pasta +
                             " --de 01/01/2024 --ate 31/03/2024 --relacoes " + relacoes;

    // The dry run: the same overview, marked, and nothing written.
    const FotoBase antes = foto(banco);
    const Saida sim = roda("tools/quorvel-cli", args + " --simular", ambiente());
    EXPECT_EQ(sim.rc, 1) << sim.texto;
    EXPECT_EQ(sim.texto.rfind("SIMULAÇÃO — nada foi gravado\n", 0), 0u) << sim.texto;
    EXPECT_EQ(diferencas(antes, foto(banco)), "");

    const Saida s = roda("tools/quorvel-cli", args, ambiente());
    EXPECT_EQ(s.rc, 1) << s.texto;
    // Files in path order: the council's first, done; the bad one failed.
    const size_t camara = s.texto.find(" Entidade 1 - CÂMARA MUNICIPAL DE RIBEIRÃO CLARO DO SUL");
    const size_t ruim = s.texto.find(" Arquivo: " + pasta + "/saae/INCORP_DETALHADA.XML");
    ASSERT_NE(camara, std::string::npos) << s.texto;
    ASSERT_NE(ruim, std::string::npos) << s.texto;
    EXPECT_LT(camara, ruim);
    EXPECT_NE(s.texto.find(" Resultado: concluída (saída 0)", camara), std::string::npos) << s.texto;
    EXPECT_NE(linhaCom(s.texto.substr(ruim), " Resultado: ").find("o arquivo não pôde ser lido"), std::string::npos)
        << s.texto;
    EXPECT_NE(s.texto.find("    EMPENHO ORÇAMENTÁRIO: "), std::string::npos);
    EXPECT_NE(s.texto.find(" Conferência: sem diferenças"), std::string::npos);
    EXPECT_NE(diferencasDeLinhas(antes, foto(banco)), "");
    // Kept as text and as PDF.
    const std::string kept = linhaCom(s.texto, "Visão geral guardada em: ");
    ASSERT_NE(kept, "") << s.texto;
    const std::string txt = kept.substr(kept.find(": ") + 2, kept.find(" e ") - kept.find(": ") - 2);
    const std::string pdf = kept.substr(kept.find(" e ") + 3);
    EXPECT_TRUE(fs::exists(txt)) << txt;
    EXPECT_TRUE(fs::exists(pdf)) << pdf;
    EXPECT_NE(txt.find("_todas-as-entidades"), std::string::npos);

    // Where the consolidation stands now: the council's first quarter.
    const Saida sit = roda("tools/quorvel-cli", "--base " + banco + " situacao --ano 2024", ambiente());
    EXPECT_EQ(sit.rc, 0) << sit.texto;
    EXPECT_NE(sit.texto.find(" Meses incorporados: Jan, Fev, Mar\n"), std::string::npos) << sit.texto;
    EXPECT_NE(sit.texto.find(" Última incorporação: "), std::string::npos) << sit.texto;
    EXPECT_NE(sit.texto.find("concluída"), std::string::npos);

    // An empty folder: nothing to do, refused.
    fs::create_directories(pasta + "_vazia");
    EXPECT_EQ(roda("tools/quorvel-cli", "--base " + banco + " incorporar-lote --pasta " + pasta +
                                            "_vazia --de 01/01/2024 --ate 31/03/2024", ambiente())
                  .rc,
              2);
}
