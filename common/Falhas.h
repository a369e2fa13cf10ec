#pragma once
// Fault injection, for the tests of failure paths: a statement made to fail
// as the engine would refuse it, and the process killed at a named point.
//
// Armed from a test in the same process (the functions below) or, for a child
// process such as quorvel-cli, from the environment, read once at start:
//
//   QUORVEL_FALHA_COMANDO=N      the N-th statement run from then on fails
//   QUORVEL_FALHA_TEXTO=trecho   the first statement whose text contains
//                                `trecho` fails
//   QUORVEL_FALHA_MENSAGEM=txt   the engine text of that failure (optional)
//   QUORVEL_MATA_EM=nome[:vez]   SIGKILL at the `vez`-th passage (default 1)
//                                through pontoDeMorte("nome")
//
// Each armed failure fires once. When nothing is armed the checks cost one
// test of a flag.
#include <string>
#include <string_view>

namespace kimb::falhas {

namespace detalhe {
extern bool comandosArmados;
extern bool pontosArmados;
void passaPonto(const char* nome);
bool verificaComando(std::string_view sql, std::string& mensagem);
} // namespace detalhe

// What a named point does when its passage comes.
enum class AcaoPonto {
    Mata,  // SIGKILL to the process itself: nothing runs after it (no destructor, no flush)
    Lanca, // throws PontoAtingido (tests in the same process)
};

// Thrown by a point armed with AcaoPonto::Lanca.
struct PontoAtingido {
    std::string nome;
};

// A point where a test may stop the process: "after the triggers were switched
// off", "in the middle of a step".
inline void pontoDeMorte(const char* nome) {
    if (detalhe::pontosArmados) detalhe::passaPonto(nome);
}

// The `vez`-th statement from now on fails (1 = the next one).
void falhaNoComando(long vez, std::string mensagem = {});
// The first statement from now on whose text contains `trecho` fails.
void falhaNoTexto(std::string trecho, std::string mensagem = {});
// The `vez`-th passage through pontoDeMorte(nome) does `acao`.
void armaPonto(std::string nome, int vez = 1, AcaoPonto acao = AcaoPonto::Mata);
// Disarms everything (also what the environment armed).
void desarma();

// For the database layer: called with the text of every statement about to
// run. Returns true, with the engine text of the failure in `mensagem`, when
// this statement is the one that must fail.
inline bool comandoFalha(std::string_view sql, std::string& mensagem) {
    return detalhe::comandosArmados && detalhe::verificaComando(sql, mensagem);
}

} // namespace kimb::falhas
