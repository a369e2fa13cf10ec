// quorvel-cli on sample years: exit status and messages of each command.
#include "common/Texto.h"
#include "data/Conexao.h"
#include "exchange/Pacote.h"
#include "support/BaseTeste.h"
#include "tools/exemplo/Exemplo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

using namespace kimb;
namespace fs = std::filesystem;

namespace {

using teste::Saida;

Saida roda(const std::string& args) { return teste::roda("tools/quorvel-cli", args); }

// One consistent and one inconsistent sample, made once for the program.
struct Amostras {
    std::string boa, ruim, pastaBoa;
    Amostras() {
        std::string raiz = teste::pastaTemporaria() + "/cli_amostra";
        fs::remove_all(raiz);
        exemplo::OpcoesExemplo o;
        o.script = teste::pastaFontes() + "/schema/kimb.sql";
        o.pasta = raiz + "/boa";
        boa = exemplo::geraExemplo(o).entidade;
        pastaBoa = o.pasta + "/entidade";
        o.pasta = raiz + "/ruim";
        o.inconsistente = true;
        ruim = exemplo::geraExemplo(o).entidade;
    }
};
Amostras& amostras() {
    static Amostras a;
    return a;
}

// A copy of the consistent sample for one test, reached through the test
// server (so that a child process can be killed or shut in a namespace of
// its own without harm to the database).
struct CopiaAmostra {
    std::string arquivo, pasta;
    explicit CopiaAmostra(const std::string& nome) {
        const std::string raiz = teste::pastaTemporaria() + "/cli_amostra/" + nome;
        fs::remove_all(raiz);
        fs::create_directories(raiz + "/saida");
        arquivo = raiz + "/KIMB.FDB";
        fs::copy_file(amostras().boa, arquivo);
        pasta = raiz + "/saida/";
    }
    std::string base() const { return teste::servidorTeste() + arquivo; }
    std::string trava(const char* coluna = "TRAVA") const {
        bd::ParametrosConexao p;
        p.banco = base();
        bd::Conexao c(p);
        Valor v = c.valor(std::string("SELECT ") + coluna + " FROM CADCLI");
        return v.nulo() ? "null" : v.comoTexto();
    }
    std::vector<std::string> arquivos() const {
        std::vector<std::string> r;
        for (const auto& e : fs::directory_iterator(pasta)) r.push_back(e.path().filename().string());
        std::sort(r.begin(), r.end());
        return r;
    }
};

} // namespace

TEST(Cli, VerificarRecusaAmostraInconsistente) {
    Saida ok = roda("--base " + amostras().boa + " verificar --ate-mes 03");
    EXPECT_EQ(ok.rc, 0) << ok.texto;
    EXPECT_NE(ok.texto.find("Nenhuma inconsistência encontrada."), std::string::npos);
    Saida ruim = roda("--base " + amostras().ruim + " verificar --ate-mes 12");
    EXPECT_EQ(ruim.rc, 2) << ruim.texto;
    EXPECT_NE(ruim.texto.find("LANÇAMENTOS DE ROTINA NÃO ENCONTRADOS!"), std::string::npos);
    EXPECT_NE(ruim.texto.find("FORNECEDOR COM CPF/CNPJ DUPLICADO!"), std::string::npos);
    // gerar-xml is refused while the check reports problems, and writes nothing.
    std::string pasta = teste::pastaTemporaria() + "/cli_amostra/recusa/";
    Saida gerar = roda("--base " + amostras().ruim + " gerar-xml --ate-mes 12 --pasta " + pasta);
    EXPECT_EQ(gerar.rc, 2) << gerar.texto;
    EXPECT_FALSE(fs::exists(pasta + "INCORP_DETALHADA.XML"));
}

TEST(Cli, GerarELerXmlPeloArquivoDeConfiguracao) {
    std::string pasta = teste::pastaTemporaria() + "/cli_amostra/xml/";
    Saida gerar = roda("--ini " + amostras().pastaBoa + " gerar-xml --ate-mes 03 --pasta " + pasta);
    ASSERT_EQ(gerar.rc, 0) << gerar.texto;
    EXPECT_NE(gerar.texto.find("XML Gerado com Sucesso!"), std::string::npos);
    Saida ler = roda("ler-xml --arquivo " + pasta + "INCORP_DETALHADA.XML");
    EXPECT_EQ(ler.rc, 0) << ler.texto;
    EXPECT_NE(ler.texto.find("Entidades:"), std::string::npos);
    EXPECT_NE(ler.texto.find("DESPES"), std::string::npos);
    EXPECT_EQ(ler.texto.find("ignoradas"), std::string::npos) << ler.texto; // our own file: nothing set aside
    EXPECT_EQ(ler.texto.find("não descritas"), std::string::npos) << ler.texto;

    // A table of another writer is ignored and listed.
    std::ifstream f(pasta + "INCORP_DETALHADA.XML", std::ios::binary);
    std::string xml((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t i = xml.find("<ROW>");
    ASSERT_NE(i, std::string::npos);
    xml.insert(i + 5, "<DE_OUTRO><ROWDE_OUTRO A=\"1\"/></DE_OUTRO>");
    std::ofstream(pasta + "OUTRO_INCORP_DETALHADA.XML", std::ios::binary) << xml;
    Saida outro = roda("ler-xml --arquivo " + pasta + "OUTRO_INCORP_DETALHADA.XML");
    EXPECT_EQ(outro.rc, 0) << outro.texto;
    EXPECT_NE(outro.texto.find("Tabelas do arquivo ignoradas (desconhecidas):\n  DE_OUTRO\n"), std::string::npos) << outro.texto;
}

TEST(Cli, ErrosDeUsoEDeEntrada) {
    EXPECT_EQ(roda("").rc, 64);
    EXPECT_EQ(roda("verificar --desconhecida 1").rc, 64);
    Saida mes = roda("--base " + amostras().boa + " gerar-xml --ate-mes 13 --pasta /tmp/x/");
    EXPECT_EQ(mes.rc, 1);
    EXPECT_NE(mes.texto.find("Mês inválido"), std::string::npos);
    Saida base = roda("--base /nao/existe.fdb verificar");
    EXPECT_EQ(base.rc, 1);
    EXPECT_NE(base.texto.find("Não foi possível abrir a base de dados"), std::string::npos) << base.texto;
    std::string lixo = teste::pastaTemporaria() + "/cli_amostra/lixo.xml";
    FILE* f = fopen(lixo.c_str(), "w");
    fputs("<nada", f);
    fclose(f);
    Saida xml = roda("ler-xml --arquivo " + lixo);
    EXPECT_EQ(xml.rc, 1);
    EXPECT_NE(xml.texto.find("lixo.xml"), std::string::npos) << xml.texto;
}

// A run killed while the file is written (complete under its temporary name,
// not yet in place), or after the lock dates were written and before the file
// was put in place, leaves no exchange file, at most a temporary file that
// cannot be taken for one, and the period open. The next run removes that
// file and ends with the exchange file alone.
TEST(Cli, ExportacaoMortaNoMeio) {
    if (teste::servidorTeste().empty()) GTEST_SKIP() << "sem servidor de teste";
    for (const char* ponto : {"pacote-escrito", "exporta-travas-gravadas"}) {
        SCOPED_TRACE(ponto);
        CopiaAmostra a(std::string("morta_") + ponto);
        const std::string antes = a.trava(), antesDiario = a.trava("TRAVADIARIO");
        const std::string args = "--base " + a.base() + " gerar-xml --ate-mes 03 --pasta " + a.pasta;
        const Saida morta = teste::roda("tools/quorvel-cli", args, std::string("QUORVEL_MATA_EM=") + ponto);
        ASSERT_EQ(morta.sinal, SIGKILL) << morta.texto;
        const std::vector<std::string> deixados = a.arquivos();
        ASSERT_EQ(deixados.size(), 1u);
        EXPECT_TRUE(troca::ehTemporarioDePacote(deixados[0])) << deixados[0];
        EXPECT_EQ(maiusculasAscii(deixados[0]).find("INCORP_DETALHADA"), std::string::npos) << deixados[0];
        EXPECT_EQ(a.trava(), antes);
        EXPECT_EQ(a.trava("TRAVADIARIO"), antesDiario);

        const Saida gerar = roda(args);
        ASSERT_EQ(gerar.rc, 0) << gerar.texto;
        EXPECT_EQ(a.arquivos(), (std::vector<std::string>{"INCORP_DETALHADA.XML"}));
        EXPECT_EQ(a.trava(), "31/03/2024");
        EXPECT_EQ(a.trava("TRAVADIARIO"), "31/03/2024");
    }
}

// The file cannot be written (a full disk, a read-only folder): the run fails
// with the system's reason in Portuguese, leaves no file and does not close
// the period. Each case runs quorvel-cli in a mount namespace of its own,
// where the folder is a 64 KB memory disk or is mounted read-only.
TEST(Cli, GravacaoQueFalhaNaoFechaOPeriodo) {
    if (teste::servidorTeste().empty()) GTEST_SKIP() << "sem servidor de teste";
    if (std::system("unshare -Urm true 2>/dev/null") != 0) GTEST_SKIP() << "unshare -Urm não está disponível";
    struct Caso { const char* nome; const char* montagem; const char* motivo; } casos[] = {
        {"disco_cheio", "mount -t tmpfs -o size=64k tmpfs \"$D\"", "não há espaço livre no disco"},
        {"somente_leitura", "mount --bind \"$D\" \"$D\" && mount -o remount,ro,bind \"$D\"", "somente para leitura"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        CopiaAmostra a(std::string("falha_") + c.nome);
        const std::string antes = a.trava(), antesDiario = a.trava("TRAVADIARIO");
        // quorvel-cli runs as the namespace's shell's "$0" "$@", and the
        // folder is listed from inside, where the mount is seen.
        const std::string isolado = "D='" + a.pasta + "' unshare -Urm sh -c '" + c.montagem +
                                       " || exit 99; \"$0\" \"$@\"; rc=$?; echo \"== conteúdo:\"; ls -A \"$D\"; exit $rc'";
        const Saida r = teste::roda("tools/quorvel-cli", "--base '" + a.base() + "' gerar-xml --ate-mes 03 --pasta '" + a.pasta + "'",
                                    isolado);
        ASSERT_NE(r.rc, 99) << r.texto;
        EXPECT_EQ(r.rc, 1) << r.texto;
        EXPECT_NE(r.texto.find(c.motivo), std::string::npos) << r.texto;
        EXPECT_EQ(r.texto.find("XML Gerado com Sucesso!"), std::string::npos) << r.texto;
        const std::string depois = r.texto.substr(r.texto.find("== conteúdo:") + 13);
        EXPECT_EQ(depois.find("INCORP_DETALHADA"), std::string::npos) << r.texto;
        EXPECT_EQ(depois.find(".parcial"), std::string::npos) << r.texto;
        EXPECT_EQ(a.trava(), antes);
        EXPECT_EQ(a.trava("TRAVADIARIO"), antesDiario);
    }
}
