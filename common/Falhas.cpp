/*
 * Holds one process-wide fault state, reached through estado(), and two flags that the header's
 * inline checks test before calling in. A static object arms the state from the environment before
 * main, and the functions rearm or clear it. Each change ends in atualizaFlags, so the flags
 * always follow the state.
 */
#include "common/Falhas.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace kimb::falhas {

namespace {

struct Estado {
    long comandoVez = 0;        // 0: no statement by count
    long comandosVistos = 0;
    std::string trecho;         // empty: no statement by text
    std::string mensagem;
    std::string ponto;          // empty: no point
    int pontoVez = 1;
    int passagens = 0;
    AcaoPonto acao = AcaoPonto::Mata;
};

Estado& estado() {
    // The state is a function-local static, so it is built on first use, including by the
    // constructor of `leAmbiente`.
    static Estado e;
    return e;
}

void atualizaFlags() {
    const Estado& e = estado();
    // A statement trigger counts as armed when a count is set or a text is non-empty.
    detalhe::comandosArmados = e.comandoVez > 0 || !e.trecho.empty();
    detalhe::pontosArmados = !e.ponto.empty();
}

const char* ambiente(const char* nome) {
    const char* v = std::getenv(nome);
    // A variable set to an empty value counts as unset.
    return v && *v ? v : nullptr;
}

// Reads the environment once, before main.
struct LeAmbiente {
    LeAmbiente() {
        Estado& e = estado();
        if (const char* v = ambiente("QUORVEL_FALHA_MENSAGEM")) e.mensagem = v;
        if (const char* v = ambiente("QUORVEL_FALHA_COMANDO")) e.comandoVez = std::atol(v);
        if (const char* v = ambiente("QUORVEL_FALHA_TEXTO")) e.trecho = v;
        if (const char* v = ambiente("QUORVEL_MATA_EM")) {
            std::string s = v;
            size_t p = s.rfind(':');
            // "nome:3" gives point "nome" with passage 3. A ":" with nothing after it stays in the
            // name. A non-numeric passage reads as 0 and is clamped to 1.
            if (p != std::string::npos && p + 1 < s.size()) {
                e.pontoVez = std::atoi(s.c_str() + p + 1);
                s.resize(p);
            }
            if (e.pontoVez < 1) e.pontoVez = 1;
            e.ponto = s;
        }
        atualizaFlags();
    }
};

} // namespace

namespace detalhe {
bool comandosArmados = false;
bool pontosArmados = false;
} // namespace detalhe

namespace {
const LeAmbiente leAmbiente;
} // namespace

void falhaNoComando(long vez, std::string mensagem) {
    Estado& e = estado();
    // The count starts again from zero, and the text trigger is cleared, so only the count is
    // armed.
    e.comandoVez = vez > 0 ? vez : 0;
    e.comandosVistos = 0;
    e.trecho.clear();
    e.mensagem = std::move(mensagem);
    atualizaFlags();
}

void falhaNoTexto(std::string trecho, std::string mensagem) {
    Estado& e = estado();
    e.comandoVez = 0;
    e.trecho = std::move(trecho);
    e.mensagem = std::move(mensagem);
    atualizaFlags();
}

void armaPonto(std::string nome, int vez, AcaoPonto acao) {
    Estado& e = estado();
    e.ponto = std::move(nome);
    e.pontoVez = vez < 1 ? 1 : vez;
    e.passagens = 0;
    e.acao = acao;
    atualizaFlags();
}

void desarma() {
    estado() = Estado{};
    atualizaFlags();
}

namespace detalhe {

void passaPonto(const char* nome) {
    Estado& e = estado();
    // Only passages through the armed name are counted, and the point fires exactly on the
    // `pontoVez`-th one.
    if (e.ponto != nome || ++e.passagens != e.pontoVez) return;
    const AcaoPonto acao = e.acao;
    std::string ponto = e.ponto;
    // The point is disarmed before acting, so it fires once even when the throw is caught.
    e.ponto.clear();
    atualizaFlags();
    if (acao == AcaoPonto::Lanca) throw PontoAtingido{ponto};
    ::kill(::getpid(), SIGKILL);
    ::_exit(137); // not reached
}

bool verificaComando(std::string_view sql, std::string& mensagem) {
    Estado& e = estado();
    bool falha = false;
    if (e.comandoVez > 0) {
        // When the environment set both a count and a text, the count is checked first; the text
        // is looked at only after the count has fired.
        falha = ++e.comandosVistos == e.comandoVez;
        if (falha) e.comandoVez = 0;
    } else if (!e.trecho.empty() && sql.find(e.trecho) != std::string_view::npos) {
        falha = true;
        e.trecho.clear();
    }
    if (!falha) return false;
    // By default the words of a failed write to the database file: they match
    // none of the error kinds the translation knows.
    mensagem = e.mensagem.empty()
                   ? "I/O error during \"write\" operation for file \"(falha injetada)\"\n-Error while trying to write to file"
                   : e.mensagem;
    // Refreshing the flags after a trigger fires lets the header check stop calling in once
    // nothing is left armed.
    atualizaFlags();
    return true;
}

} // namespace detalhe

} // namespace kimb::falhas
