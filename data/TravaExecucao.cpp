/*
 * Lets only one incorporação or desincorporação run at a time per database, through a USER_SESSION
 * context variable that other attachments can see in MON$CONTEXT_VARIABLES. TravaExecucao sets the
 * variable to the server's current time followed by the run's kind, host, system user and process,
 * then asks execucoesAtivas for every other attachment holding it. Any whose start is not later
 * than its own makes it clear the variable and throw ExecucaoEmAndamento. Otherwise the variable
 * stays set until libera or the destructor clears it.
 */
#include "TravaExecucao.h"

#include "Comando.h"
#include "Conexao.h"
#include "Transacao.h"
#include "common/Falhas.h"
#include "common/Texto.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace kimb::bd {

namespace {

const char* const kVariavel = "QUORVEL_EXECUCAO";

// Fields are joined with '|', so separators and line breaks inside them become blanks to keep
// partes splitting on field boundaries.
std::string semSeparador(std::string t) {
    for (char& ch : t)
        if (ch == '|' || ch == '\n' || ch == '\r' || ch == '\t') ch = ' ';
    return t;
}

std::string usuarioSistema() {
    // Falls back to USER, then to an empty name.
    if (const passwd* p = ::getpwuid(::getuid()); p && p->pw_name) return p->pw_name;
    if (const char* u = std::getenv("USER")) return u;
    return {};
}

// "YYYY-MM-DD HH:MM:SS.ffff" -> "DD/MM/YYYY HH:MM:SS"
std::string dataHoraLegivel(const std::string& t) {
    if (t.size() < 19 || t[4] != '-' || t[7] != '-') return t;
    return t.substr(8, 2) + "/" + t.substr(5, 2) + "/" + t.substr(0, 4) + " " + t.substr(11, 8);
}

// Splits at every '|', keeping empty fields: "a||b" gives a, an empty field, b; text with no '|'
// gives one element, so [0] always exists.
std::vector<std::string> partes(const std::string& v) {
    std::vector<std::string> r;
    size_t i = 0;
    for (;;) {
        size_t j = v.find('|', i);
        r.push_back(v.substr(i, j == std::string::npos ? std::string::npos : j - i));
        if (j == std::string::npos) break;
        i = j + 1;
    }
    return r;
}

std::string nomeTipo(const std::string& tipo) {
    if (tipo == "INCORPORACAO") return "incorporação";
    if (tipo == "DESINCORPORACAO") return "desincorporação";
    return "execução (" + tipo + ")";
}

} // namespace

std::string estacaoLocal() {
    char nome[256] = {};
    // Passing one byte less than the buffer keeps a terminating zero if the name is truncated; a
    // failure or an empty name gives "?".
    if (::gethostname(nome, sizeof nome - 1) != 0 || !nome[0]) return "?";
    return nome;
}

std::string processoLocal() {
    std::string programa;
    // Reads the program name from /proc, with a fixed fallback when it is unreadable or empty.
    std::ifstream f("/proc/self/comm");
    std::getline(f, programa);
    if (programa.empty()) programa = "quorvel";
    return programa + " (pid " + std::to_string(static_cast<long>(::getpid())) + ")";
}

std::string ExecucaoAtiva::descricao() const {
    std::string t = nomeTipo(tipo) + " iniciada em " + inicio + " por " + (usuario.empty() ? "?" : usuario);
    // The system user is added only when known and different from the database user.
    if (!usuarioSO.empty() && usuarioSO != usuario) t += " (" + usuarioSO + ")";
    t += " na estação " + (estacao.empty() ? "?" : estacao);
    if (!processo.empty()) t += ", " + processo;
    return t;
}

ExecucaoEmAndamento::ExecucaoEmAndamento(ExecucaoAtiva a)
    : kimb::Erro("Há uma " + a.descricao() +
                 ", ainda em andamento nesta base de dados. Só uma incorporação ou desincorporação é feita de cada "
                 "vez: aguarde o término dela e tente novamente."),
      ocupante_(std::move(a)) {}

std::vector<ExecucaoAtiva> execucoesAtivas(Conexao& c) {
    std::vector<ExecucaoAtiva> r;
    Transacao t(c); // a fresh snapshot of the monitoring tables
    {
        // Only attachment-level variables (no transaction id) of other attachments are listed.
        Comando q(t, "SELECT V.MON$ATTACHMENT_ID, V.MON$VARIABLE_VALUE, A.MON$USER, A.MON$REMOTE_HOST, "
                     "A.MON$REMOTE_ADDRESS, A.MON$REMOTE_OS_USER, A.MON$REMOTE_PROCESS, A.MON$REMOTE_PID "
                     "FROM MON$CONTEXT_VARIABLES V "
                     "JOIN MON$ATTACHMENTS A ON A.MON$ATTACHMENT_ID = V.MON$ATTACHMENT_ID "
                     "WHERE V.MON$VARIABLE_NAME = CAST(? AS VARCHAR(80)) AND V.MON$TRANSACTION_ID IS NULL "
                     "AND V.MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
        q.abreCom(std::string(kVariavel));
        while (q.proxima()) {
            ExecucaoAtiva a;
            a.conexao = q.inteiro(0);
            // start|kind|host|os user|process
            const auto p = partes(win1252ParaUtf8(q.texto(1)));
            a.ordem = p.size() > 0 ? p[0] : std::string();
            a.inicio = dataHoraLegivel(a.ordem);
            a.tipo = p.size() > 1 ? p[1] : std::string();
            a.usuario = aparar(win1252ParaUtf8(q.texto(2)));
            // The monitoring tables' own view of the workstation first; what
            // the run wrote when they have none (an embedded attachment).
            const std::string host = aparar(win1252ParaUtf8(q.texto(3)));
            const std::string endereco = aparar(win1252ParaUtf8(q.texto(4)));
            a.estacao = !host.empty() ? host : (p.size() > 2 ? p[2] : std::string());
            if (!endereco.empty() && endereco != a.estacao) a.estacao += " (" + endereco + ")";
            const std::string osUser = aparar(win1252ParaUtf8(q.texto(5)));
            a.usuarioSO = !osUser.empty() ? osUser : (p.size() > 3 ? p[3] : std::string());
            const std::string processo = aparar(win1252ParaUtf8(q.texto(6)));
            // The monitoring tables' process name is used only together with their pid; otherwise
            // the process field the run recorded, if any.
            if (!processo.empty() && !q.nulo(7))
                a.processo = processo + " (pid " + q.valor(7).comoTexto() + ")";
            else
                a.processo = p.size() > 4 ? p[4] : std::string();
            r.push_back(std::move(a));
        }
    }
    t.commit();
    // Oldest start first, with ties ordered by attachment id.
    std::stable_sort(r.begin(), r.end(), [](const ExecucaoAtiva& a, const ExecucaoAtiva& b) {
        return a.ordem != b.ordem ? a.ordem < b.ordem : a.conexao < b.conexao;
    });
    return r;
}

TravaExecucao::TravaExecucao(Conexao& c, std::string tipo) : c_(c) {
    const std::string dados = semSeparador(tipo) + "|" + semSeparador(estacaoLocal()) + "|" +
                              semSeparador(usuarioSistema()) + "|" + semSeparador(processoLocal());
    // Set first, with the server's time; then look at the others.
    const Valor meu = c_.valor("SELECT CAST(CAST('NOW' AS TIMESTAMP) AS VARCHAR(24)) || '|' || CAST(? AS VARCHAR(200)) FROM RDB$DATABASE",
                               {Valor(utf8ParaWin1252(dados).substr(0, 200))});
    c_.valor("SELECT RDB$SET_CONTEXT('USER_SESSION', CAST(? AS VARCHAR(80)), CAST(? AS VARCHAR(255))) FROM RDB$DATABASE", {Valor(std::string(kVariavel)), meu});
    // Set before the check so that libera, called on failure, clears the variable.
    ativa_ = true;
    falhas::pontoDeMorte("trava-execucao");
    try {
        const std::string minhaOrdem = partes(meu.comoTexto())[0];
        for (ExecucaoAtiva& a : execucoesAtivas(c_))
            if (a.ordem <= minhaOrdem) throw ExecucaoEmAndamento(std::move(a));
    } catch (...) {
        libera();
        throw;
    }
}

TravaExecucao::~TravaExecucao() { libera(); }

void TravaExecucao::libera() noexcept {
    if (!ativa_) return;
    // Cleared first, so the variable is reset at most once.
    ativa_ = false;
    // A closed connection has already dropped its session variables.
    if (!c_.aberta()) return;
    try {
        c_.valor("SELECT RDB$SET_CONTEXT('USER_SESSION', CAST(? AS VARCHAR(80)), NULL) FROM RDB$DATABASE", {Valor(std::string(kVariavel))});
    } catch (...) {
        // The variable dies with the attachment anyway.
    }
}

} // namespace kimb::bd
