// Progress people can read: the texts made from the engine's calls, and
// quorvel-cli on a pseudo-terminal (one line rewritten in place) and through
// a pipe (plain lines).
#include "common/Andamento.h"
#include "incorporation/Incorpora.h"
#include "support/AmostraIncorporacao.h"

#include <gtest/gtest.h>

#include <fstream>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kimb;
using namespace kimb::teste;

namespace {

using Relogio = Andamento::Relogio;

Relogio::time_point em(double s) {
    return Relogio::time_point(std::chrono::duration_cast<Relogio::duration>(std::chrono::duration<double>(s)));
}

// A program on a pseudo-terminal (stdout and stderr both the terminal):
// everything it wrote, and its exit status.
Saida rodaNoTerminal(const std::string& programa, const std::string& args, const std::string& ambiente) {
    Saida s;
    int mestre = -1;
    winsize w{};
    w.ws_col = 160;
    w.ws_row = 40;
    const pid_t pid = forkpty(&mestre, nullptr, nullptr, &w);
    if (pid < 0) return {-1, 0, "forkpty falhou"};
    if (pid == 0) {
        const std::string cmd = "exec env " + ambiente + " " + std::string(QUORVEL_BINARY_DIR) + "/" + programa + " " + args;
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    char buf[4096];
    for (;;) {
        const ssize_t n = read(mestre, buf, sizeof buf);
        if (n <= 0) break; // EIO once the child closed the terminal
        s.texto.append(buf, static_cast<size_t>(n));
    }
    close(mestre);
    int st = 0;
    waitpid(pid, &st, 0);
    s.rc = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return s;
}

std::string relacoes() {
    const std::string r = pastaTemporaria() + "/cli_progresso_relacoes.csv";
    std::ofstream(r) << "classe;ficha_origem;ficha_destino\ndespesa;3;24\ndespesa;6;27\ndespesa;9;30\ndespesa;12;33\n"
                        "despesa;15;9100\n";
    return r;
}

std::string ambiente() {
    std::string r = "QUORVEL_PASTA_PROGRAMA=" + pastaTemporaria() + "/cli_progresso_programa/";
    if (!incorp::passosSemRotina(incorp::passosIncorporacao()).empty()) r += " QUORVEL_ETAPAS='*'";
    return r;
}

std::string incorporar(const std::string& banco) {
    return "--base " + banco + " incorporar --arquivo " + amostraIncorporacao().xml +
           " --entidade 1 --de 01/01/2024 --ate 31/03/2024 --relacao " + relacoes();
}

} // namespace

TEST(Andamento, TextosDaLinha) {
    Andamento a;
    EXPECT_EQ(a.linha(em(0)), "");
    a.progresso(0, 43, 0, em(0));
    a.status("Copiando dados... (Fornecedores)", em(0));
    EXPECT_EQ(a.linha(em(0)), "Etapa 1 de 43 · Fornecedores");
    a.progresso(11, 43, 0, em(1));
    a.progresso(0, 5000, 1, em(1));
    EXPECT_EQ(a.linha(em(1)), "Etapa 12 de 43 · Fornecedores · 0 de 5.000 linhas");
    a.progresso(1000, 5000, 1, em(3));
    // 1000 rows in 2 s: 500 rows/s, 4000 rows left: 8 s.
    EXPECT_EQ(a.linha(em(3)), "Etapa 12 de 43 · Fornecedores · 1.000 de 5.000 linhas · 500 linhas/s · faltam 0:08");
    EXPECT_EQ(a.linhas(em(3)), "1.000 de 5.000 linhas · 500 linhas/s · faltam 0:08");
    EXPECT_EQ(a.encerrada(), "");
    a.progresso(5000, 5000, 1, em(6));
    a.progresso(0, 0, 1, em(6));
    EXPECT_EQ(a.linhas(em(6)), "");
    EXPECT_EQ(a.encerrada(), "Fornecedores: 5.000 linhas em 0:05 (1.000 linhas/s)");
    EXPECT_EQ(a.encerrada(), "");
    // A status without the step frame stands as it is; "..." keeps the step.
    a.status("Desincorporando", em(7));
    a.status("...", em(7));
    EXPECT_EQ(a.etapa(), "Desincorporando");
    // The last steps past the bar's parts stay at its end.
    a.progresso(43, 43, 0, em(8));
    EXPECT_EQ(a.linha(em(8)), "Etapa 43 de 43 · Desincorporando");

    struct Caso {
        double s;
        const char* texto;
    } casos[] = {{0, "0:00"}, {4.6, "0:05"}, {754, "12:34"}, {3723, "1:02:03"}};
    for (const Caso& c : casos) EXPECT_EQ(duracao(c.s), c.texto);
    EXPECT_EQ(milhares(0), "0");
    EXPECT_EQ(milhares(999), "999");
    EXPECT_EQ(milhares(1234567), "1.234.567");
}

TEST(CliProgresso, UmaLinhaNoTerminalELinhasSimplesForaDele) {
    const std::string banco = copiaPrefeitura("cli_progresso_terminal");
    const Saida t = rodaNoTerminal("tools/quorvel-cli", incorporar(banco), ambiente());
    ASSERT_EQ(t.rc, 0) << t.texto;
    // The line is rewritten in place: carriage return and erase, the step
    // number, the step and its rows.
    EXPECT_NE(t.texto.find("\r\033[K"), std::string::npos) << t.texto;
    EXPECT_NE(t.texto.find("Etapa "), std::string::npos) << t.texto;
    EXPECT_NE(t.texto.find(" · Fornecedores"), std::string::npos) << t.texto;
    EXPECT_NE(t.texto.find(" linhas"), std::string::npos) << t.texto;
    // The steps are not printed one per line on the terminal; the summary is.
    EXPECT_EQ(t.texto.find("Copiando dados... (Fornecedores)"), std::string::npos);
    EXPECT_NE(t.texto.find("Resumo guardado em: "), std::string::npos);

    // Through a pipe: plain lines, nothing rewritten.
    const std::string outra = copiaPrefeitura("cli_progresso_tubo");
    const Saida p = roda("tools/quorvel-cli", incorporar(outra), ambiente());
    ASSERT_EQ(p.rc, 0) << p.texto;
    EXPECT_EQ(p.texto.find("\033[K"), std::string::npos);
    EXPECT_NE(p.texto.find("Copiando dados... (Fornecedores)\n"), std::string::npos);
    EXPECT_NE(p.texto.find("  Fornecedores: "), std::string::npos) << p.texto;
    EXPECT_NE(p.texto.find(" linhas em "), std::string::npos);
}
