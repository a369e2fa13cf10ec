#pragma once
// One run at a time on a database, whatever the workstation: an incorporation
// or a disincorporation holds the database's run lock for its whole length.
//
// The lock is a variable of the run's own attachment (RDB$SET_CONTEXT in
// USER_SESSION), which every attachment of the same user sees through the
// engine's monitoring tables (MON$CONTEXT_VARIABLES). It is the engine's:
// it dies with the attachment, so a crash or a kill of the process leaves
// nothing to clean up, and it needs no table and no privilege beyond the
// connection's own.
//
// Taking it: the variable is set first (with the server's time), then the
// other attachments' variables are read in a fresh snapshot. Someone else who
// set it at the same time or earlier holds the lock: ours is cleared and the
// taker refused, naming who runs (user, workstation and start time). Two
// takers at the same moment each see the other; the later one (or both, on a
// tie) is refused, never neither.
#include "common/Erro.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kimb::bd {

class Conexao;

// A run going on in an attachment (texts UTF-8).
struct ExecucaoAtiva {
    int64_t conexao = 0;   // the engine's attachment id
    std::string tipo;      // "INCORPORACAO", "DESINCORPORACAO"
    std::string usuario;   // the database user
    std::string estacao;   // workstation: host name (and address)
    std::string processo;  // program and process id on that workstation
    std::string usuarioSO; // the workstation's user
    std::string inicio;    // server time the run started, "DD/MM/AAAA HH:MM:SS"
    std::string ordem;     // the start time as the engine wrote it (sorts)

    // "incorporação iniciada em DD/MM/AAAA HH:MM:SS por USUÁRIO na estação ..."
    std::string descricao() const;
};

// Thrown when another attachment holds the run lock.
class ExecucaoEmAndamento : public kimb::Erro {
public:
    explicit ExecucaoEmAndamento(ExecucaoAtiva a);
    const ExecucaoAtiva& ocupante() const { return ocupante_; }

private:
    ExecucaoAtiva ocupante_;
};

class TravaExecucao {
public:
    // Takes the run lock of the database of `c` for a run of `tipo`
    // (INCORPORACAO, DESINCORPORACAO); throws ExecucaoEmAndamento when another
    // attachment holds it.
    TravaExecucao(Conexao& c, std::string tipo);
    // Releases it (when the connection is still open).
    ~TravaExecucao();
    TravaExecucao(const TravaExecucao&) = delete;
    TravaExecucao& operator=(const TravaExecucao&) = delete;
    void libera() noexcept;

private:
    Conexao& c_;
    bool ativa_ = false;
};

// The runs going on in other attachments of the database of `c` (those the
// connection's user may see), oldest first.
std::vector<ExecucaoAtiva> execucoesAtivas(Conexao& c);

// Workstation and process of this program, as the lock and the trigger
// record name them.
std::string estacaoLocal();
std::string processoLocal();

} // namespace kimb::bd
