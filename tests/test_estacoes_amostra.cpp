// Several workstations on one consolidated database served by the test
// server: one run at a time (a second one refused at once, naming who runs),
// triggers left off by a killed run put back by whoever starts next (and left
// alone while their switcher is alive), bounded waits on rows another session
// holds, and keys that do not collide with another session's inserts.
#include "data/Comando.h"
#include "data/Conexao.h"
#include "data/Gatilhos.h"
#include "data/Transacao.h"
#include "data/TravaExecucao.h"
#include "incorporation/Incorpora.h"
#include "support/AmostraIncorporacao.h"
#include "support/InteracaoTeste.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace kimb;
using namespace kimb::teste;
namespace fs = std::filesystem;

namespace {

std::string relacoes() {
    const std::string r = pastaTemporaria() + "/estacoes_relacoes.csv";
    std::ofstream(r) << "classe;ficha_origem;ficha_destino\ndespesa;3;24\ndespesa;6;27\ndespesa;9;30\ndespesa;12;33\n"
                        "despesa;15;9100\n";
    return r;
}

// A workstation: its own settings folder (another person's journal).
std::string estacao(const std::string& nome, const std::string& extra = {}) {
    const std::string pasta = pastaTemporaria() + "/estacoes_" + nome;
    fs::create_directories(pasta + "/config");
    return "XDG_CONFIG_HOME=" + pasta + "/config QUORVEL_PASTA_PROGRAMA=" + pasta + "/ " + extra;
}

std::string incorporar(const std::string& banco) {
    return "--base " + banco + " incorporar --arquivo " + amostraIncorporacao().xml +
           " --entidade 1 --de 01/01/2024 --ate 31/03/2024 --relacao " + relacoes();
}

bd::ParametrosConexao parametros(const std::string& banco) {
    bd::ParametrosConexao p;
    p.banco = banco;
    return p;
}

bool ativo(const std::string& banco, const std::string& gatilho) {
    bd::Conexao c(parametros(banco));
    return bd::gatilhoAtivo(c, gatilho);
}

// A served copy of the consolidated database (empty when no test server runs).
std::string servida(const std::string& nome) {
    if (servidorTeste().empty()) return {};
    return servidorTeste() + copiaPrefeitura(nome);
}

} // namespace

// Two takers of the run lock: the second is refused naming the first; a
// holder whose process is killed leaves the lock free without any cleanup.
TEST(Estacoes, UmaExecucaoPorVezNaBase) {
    const std::string banco = servida("estacoes_trava");
    if (banco.empty()) GTEST_SKIP() << "sem servidor de teste";
    {
        bd::Conexao a(parametros(banco)), b(parametros(banco));
        bd::TravaExecucao primeira(a, "INCORPORACAO");
        try {
            bd::TravaExecucao segunda(b, "DESINCORPORACAO");
            FAIL() << "a segunda execução não foi recusada";
        } catch (const bd::ExecucaoEmAndamento& e) {
            EXPECT_EQ(e.ocupante().tipo, "INCORPORACAO");
            EXPECT_EQ(e.ocupante().usuario, "XTQRPDU0");
            EXPECT_EQ(e.ocupante().estacao.rfind(bd::estacaoLocal(), 0), 0u) << e.ocupante().estacao;
            EXPECT_NE(std::string(e.what()).find("Há uma incorporação iniciada em "), std::string::npos) << e.what();
        }
        // The refused one left no lock of its own behind.
        primeira.libera();
        EXPECT_NO_THROW(bd::TravaExecucao(b, "DESINCORPORACAO"));
    }

    // Another process (quorvel-cli) while this one runs: refused at once,
    // exit 2, naming who runs; nothing else is tried (no key violations).
    bd::Conexao a(parametros(banco));
    {
        bd::TravaExecucao trava(a, "INCORPORACAO");
        Saida inc = roda("tools/quorvel-cli", incorporar(banco), estacao("trava"));
        EXPECT_EQ(inc.rc, 2) << inc.texto;
        EXPECT_NE(inc.texto.find("Há uma incorporação iniciada em "), std::string::npos) << inc.texto;
        EXPECT_NE(inc.texto.find("por XTQRPDU0"), std::string::npos) << inc.texto;
        EXPECT_NE(inc.texto.find("na estação " + bd::estacaoLocal()), std::string::npos) << inc.texto;
        EXPECT_EQ(inc.texto.find("Violação"), std::string::npos) << inc.texto;
        EXPECT_EQ(inc.texto.find("Copiando dados"), std::string::npos) << inc.texto;
        Saida des = roda("tools/quorvel-cli",
                         "--base " + banco + " desincorporar --arquivo " + amostraIncorporacao().xml +
                             " --entidade 1 --de 01/03/2024 --ate 31/03/2024 --sim",
                         estacao("trava"));
        EXPECT_EQ(des.rc, 2) << des.texto;
        EXPECT_NE(des.texto.find("Há uma incorporação iniciada em "), std::string::npos) << des.texto;
    }

    // A run killed while it holds the lock: the engine drops it with the
    // attachment.
    Saida morto = roda("tools/quorvel-cli", incorporar(banco), estacao("trava", "QUORVEL_MATA_EM=trava-execucao"));
    EXPECT_EQ(morto.sinal, SIGKILL) << morto.texto;
    bool livre = false;
    for (int i = 0; i < 50 && !livre; ++i) {
        try {
            bd::TravaExecucao t(a, "INCORPORACAO");
            livre = true;
        } catch (const bd::ExecucaoEmAndamento&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    EXPECT_TRUE(livre);
}

// A run killed with triggers off on one workstation: the next start of the
// program by another person (another settings folder, so not the same
// journal) puts them back and says which and who switched them off; a
// trigger whose switcher is still connected stays off.
TEST(Estacoes, GatilhosDeExecucaoMortaVoltamPelaMaoDeOutraPessoa) {
    const std::string banco = servida("estacoes_gatilhos");
    if (banco.empty()) GTEST_SKIP() << "sem servidor de teste";
    Saida morto = roda("tools/quorvel-cli", incorporar(banco), estacao("a", "QUORVEL_MATA_EM=gatilhos-desligados"));
    ASSERT_EQ(morto.sinal, SIGKILL) << morto.texto;
    EXPECT_FALSE(ativo(banco, "TI_DESALD_SALDOFICHA"));
    EXPECT_FALSE(ativo(banco, "TU_DESDIS_SALDOFICHARESERVA"));

    // Someone alive holds another trigger off meanwhile.
    bd::Conexao vivo(parametros(banco));
    InteracaoTeste ui;
    bd::GatilhosDesligados seu(vivo, {"TU_DESPES_SALDO_SUBEMPENHAR"}, ui);

    Saida outra = roda("tools/quorvel-cli", "--base " + banco + " verificar --ate-mes 01", estacao("b"));
    EXPECT_NE(outra.texto.find("Foram religados:\nTI_DESALD_SALDOFICHA\n"), std::string::npos) << outra.texto;
    EXPECT_NE(outra.texto.find("Quem os desligou:\nTI_DESALD_SALDOFICHA: XTQRPDU0 na estação " + bd::estacaoLocal() +
                               ", quorvel-cli (pid "),
              std::string::npos)
        << outra.texto;
    EXPECT_EQ(outra.texto.find("TU_DESPES_SALDO_SUBEMPENHAR"), std::string::npos) << outra.texto;
    for (const char* g : {"TI_DESALD_SALDOFICHA", "TU_DESALD_SALDOFICHA", "TI_DESDIS_SALDOFICHA", "TU_DESDIS_SALDOFICHA",
                          "TU_DESDIS_SALDOFICHARESERVA"})
        EXPECT_TRUE(ativo(banco, g)) << g;
    EXPECT_FALSE(ativo(banco, "TU_DESPES_SALDO_SUBEMPENHAR"));
    // Nothing is said twice.
    Saida de_novo = roda("tools/quorvel-cli", "--base " + banco + " verificar --ate-mes 01", estacao("b"));
    EXPECT_EQ(de_novo.texto.find("religados"), std::string::npos) << de_novo.texto;
    EXPECT_TRUE(seu.restaura());
    EXPECT_TRUE(ativo(banco, "TU_DESPES_SALDO_SUBEMPENHAR"));
    EXPECT_EQ(vivo.valor("SELECT COUNT(*) FROM QUORVEL_GATILHOS").comoInteiro(), 0);

    // One of the run's own triggers found off with no record of who: the run
    // puts it back before its first step and says so.
    bd::alteraGatilho(vivo, "TU_VIEWLIQ", false);
    Saida run = roda("tools/quorvel-cli", incorporar(banco), estacao("b", "QUORVEL_ETAPAS=CADFUNDO"));
    EXPECT_EQ(run.rc, 0) << run.texto;
    EXPECT_NE(run.texto.find("Foram religados:\nTU_VIEWLIQ\n"), std::string::npos) << run.texto;
    EXPECT_LT(run.texto.find("religados"), run.texto.find("Copiando dados")) << run.texto;
    EXPECT_TRUE(ativo(banco, "TU_VIEWLIQ"));
}
