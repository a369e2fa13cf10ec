// quorvel-cli relacionar on the sample year: the matching as CSV, exit 2
// while an allocation lacks a target, the relation file, --gravar, the
// target entity created or refused, and the input errors.
#include "data/Conexao.h"
#include "support/AmostraIncorporacao.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace kimb;
using namespace kimb::teste;
namespace fs = std::filesystem;

namespace {

// Runs quorvel-cli relacionar against copies of the sample base and checks the exit code, the CSV
// on stdout, the messages on stderr and the rows written. rodaCli gives each run's stdout and
// stderr separately in a SaidaCli, and numero reads a single value back from the base. The listing
// test needs five missing targets to give exit 2. The file-and-gravar test then writes the
// matching and expects a later run to find it from the base alone. The entity test also reuses its
// base, already holding the created entity, for a table of input errors.
struct SaidaCli {
    int rc = -1;
    std::string saida, erros;
    std::vector<std::string> linhas() const {
        std::vector<std::string> r;
        std::stringstream s(saida);
        std::string l;
        while (std::getline(s, l)) r.push_back(l);
        return r;
    }
};

// Runs the program through the shell with stderr sent to one fixed file, so each call overwrites
// it and erros holds only the latest run. Exit is -1 when the program did not exit normally.
SaidaCli rodaCli(const std::string& args) {
    const std::string erros = pastaTemporaria() + "/cli_relacionar_erros.txt";
    const std::string cmd = std::string(QUORVEL_BINARY_DIR) + "/tools/quorvel-cli " + args + " 2>" + erros;
    SaidaCli s;
    FILE* p = popen(cmd.c_str(), "r");
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) s.saida.append(buf.data(), n);
    const int st = pclose(p);
    s.rc = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::ifstream f(erros);
    std::stringstream e;
    e << f.rdbuf();
    s.erros = e.str();
    return s;
}

// Each name gets its own copy of the base, so tests do not see each other's writes; the
// surrounding spaces let the pieces be concatenated directly.
std::string base(const std::string& nome) { return " --base " + copiaPrefeitura("cli_relacionar_" + nome) + " "; }
std::string arquivo() { return " --arquivo " + amostraIncorporacao().xml + " "; }

std::string relacoes(const std::string& nome, const std::string& texto) {
    const std::string r = pastaTemporaria() + "/cli_relacionar_" + nome + ".csv";
    std::ofstream(r) << texto;
    return r;
}

// Opens a fresh connection for each query and reads the first value as an integer.
int64_t numero(const std::string& banco, const std::string& sql) {
    bd::ParametrosConexao p;
    p.banco = banco;
    bd::Conexao c(p);
    return c.valor(sql).comoInteiro();
}

} // namespace

TEST(CliRelacionar, ListaCadaFichaDeOrigemESaiCom2EnquantoFaltaDestino) {
    SaidaCli s = rodaCli(base("lista") + "relacionar" + arquivo() + "--entidade 1");
    EXPECT_EQ(s.rc, 2) << s.erros;
    const auto l = s.linhas();
    // A header plus 16, 1 and 4 data rows, 22 lines in all; getline drops the final newline, so no
    // empty line is counted.
    ASSERT_EQ(l.size(), 1u + 16u + 1u + 4u) << s.saida;
    // rfind with position 0 equal to 0 is a starts-with test.
    EXPECT_EQ(l[0].rfind("classe;ficha_origem;ficha_destino;estado;poder;orgao;unidade;", 0), 0u);
    EXPECT_EQ(l[1].rfind("despesa;1;22;automatica;01;001;01;", 0), 0u) << l[1];
    EXPECT_NE(s.saida.find("\ndespesa;3;;sem;"), std::string::npos);
    EXPECT_NE(s.saida.find("\nreceita;33;38;automatica;"), std::string::npos);
    EXPECT_NE(s.saida.find("\nreceita-extra;7002;7508;automatica;"), std::string::npos);
    for (const char* f : {"despesa 3\n", "despesa 6\n", "despesa 9\n", "despesa 12\n", "despesa 15\n"})
        EXPECT_NE(s.erros.find(std::string("Sem ficha de destino: ") + f), std::string::npos) << f;
}

TEST(CliRelacionar, ArquivoDeRelacoesEGravar) {
    const std::string banco = copiaPrefeitura("cli_relacionar_gravar");
    // CRLF endings here, unlike the LF files elsewhere, so the relation reader must accept both.
    const std::string r = relacoes("gravar", "classe;ficha_origem;ficha_destino\r\ndespesa;3;24\r\ndespesa;6;27\r\n"
                                             "despesa;9;30\r\ndespesa;12;33\r\ndespesa;15;9100\r\n");
    // Without --gravar nothing is written.
    SaidaCli s = rodaCli(" --base " + banco + " relacionar" + arquivo() + "--entidade 'CÂMARA MUNICIPAL DE RIBEIRÃO CLARO DO SUL' --relacao " + r);
    // Exit 0, not 2 as in the listing test, because the file supplies the five targets reported
    // missing there.
    EXPECT_EQ(s.rc, 0) << s.erros;
    EXPECT_NE(s.saida.find("\ndespesa;3;24;manual;"), std::string::npos);
    // No row has EMPRESA_UG set yet, so the run without --gravar wrote nothing.
    EXPECT_EQ(numero(banco, "SELECT COUNT(*) FROM DESDIS WHERE EMPRESA_UG IS NOT NULL"), 0);
    s = rodaCli(" --base " + banco + " relacionar" + arquivo() + "--entidade 1 --relacao " + r + " --gravar");
    EXPECT_EQ(s.rc, 0) << s.erros;
    // After --gravar, 16 allocations of entity 2 point back to entity 1. Ficha 9100 keeps the
    // origin 15 given by the file.
    EXPECT_EQ(numero(banco, "SELECT COUNT(*) FROM DESDIS WHERE EMPRESA = 2 AND EMPRESA_UG = 1"), 16);
    EXPECT_EQ(numero(banco, "SELECT FICHA_UG FROM DESDIS WHERE FICHA = 9100"), 15);
    EXPECT_EQ(numero(banco, "SELECT FICHA_UG FROM RECDIS WHERE FICHA = 7511 AND EMPRESA_UG = 1"), 9001);
    // The next matching finds everything by provenance.
    s = rodaCli(" --base " + banco + " relacionar" + arquivo() + "--entidade 1");
    // No relation file this time, yet exit is 0 and 15 to 9100 shows as automatic: the written
    // provenance is enough.
    EXPECT_EQ(s.rc, 0) << s.erros;
    EXPECT_NE(s.saida.find("\ndespesa;15;9100;automatica;"), std::string::npos);
}

TEST(CliRelacionar, EntidadeCriadaOuRecusadaEErrosDeEntrada) {
    // The autarchy is not in the consolidated database.
    const std::string banco = copiaPrefeitura("cli_relacionar_entidade");
    SaidaCli s = rodaCli(" --base " + banco + " relacionar" + arquivo() + "--entidade 2");
    EXPECT_EQ(s.rc, 2) << s.erros;
    EXPECT_NE(s.erros.find("não encontrada na base da Prefeitura, Deseja Criar? (resposta: Não)"), std::string::npos);
    // The count staying at 2 shows the refused creation added no row.
    EXPECT_EQ(numero(banco, "SELECT COUNT(*) FROM TABEMPRESA"), 2);
    s = rodaCli(" --base " + banco + " relacionar" + arquivo() + "--entidade 2 --criar-entidade");
    EXPECT_EQ(s.rc, 2) << s.erros; // created, but nothing of it is related yet
    // The new entity gets number 3, with the file's entity number 2 stored as EMPRESA_UG.
    EXPECT_EQ(numero(banco, "SELECT EMPRESA_UG FROM TABEMPRESA WHERE EMPRESA = 3"), 2);

    struct Caso { std::string args; int rc; const char* erro; };
    const std::string r = relacoes("erros", "despesa;999;24\n");
    // Exit 64 for usage errors, 1 for an entity or file that cannot be found or read, and 2 for a
    // relation naming an origin ficha not in the file.
    for (const Caso& c : {Caso{"relacionar" + arquivo(), 64, "uso:"},
                          Caso{"relacionar" + arquivo() + "--entidade 1 --gravar x", 64, "uso:"},
                          Caso{"verificar --gravar", 64, "uso:"},
                          Caso{"relacionar" + arquivo() + "--entidade 'NINGUÉM'", 1, "Entidade NINGUÉM não encontrada no arquivo."},
                          Caso{"relacionar --arquivo /tmp/OUTRO.XML --entidade 1", 1, "arquivo de incorporação é inválido"},
                          Caso{"relacionar --arquivo /tmp/nada/INCORP_DETALHADA.XML --entidade 1", 1,
                               "Arquivo não foi encontrado no caminho \"/tmp/nada\"!"},
                          Caso{"relacionar" + arquivo() + "--entidade 1 --relacao " + r, 2, "a ficha 999 (despesa) não está"}}) {
        // Tags any failure with the arguments of the case that produced it.
        SCOPED_TRACE(c.args);
        s = rodaCli(" --base " + banco + " " + c.args);
        EXPECT_EQ(s.rc, c.rc) << s.erros;
        EXPECT_NE(s.erros.find(c.erro), std::string::npos) << s.erros;
    }
}
