#pragma once
// The incorporation engine: loads an exchange file into the consolidated
// database's data module, resolves the target entity, matches allocations and
// runs the incorporation steps, speaking to the person only through
// Interacao. The window and quorvel-cli drive the same engine.
//
// Progress through Interacao: status(texto) is the step's status line;
// progresso(n, total, 0) the run's overall bar (steps), progresso(i, linhas, 1)
// the current step's rows; progresso(0, 0, barra) puts a bar at rest.
#include "incorporation/Contexto.h"
#include "incorporation/Resumo.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kimb {
class TDM;
class Interacao;
class RecordSet;
namespace bd {
class Conexao;
class ErroBanco;
} // namespace bd
namespace troca {
class Pacote;
}
} // namespace kimb

namespace kimb::incorp {

class Etapa;
class Incorporacao;

// One step of the run: its name (the routine's), the label of its status
// line, and the routine.
struct PassoIncorporacao {
    const char* nome;
    const char* rotulo;
    void (*rotina)(Incorporacao&);
};

// The run's steps, in run order.
const std::vector<PassoIncorporacao>& passosIncorporacao();

class Incorporacao {
public:
    Incorporacao(TDM& dm, Interacao& io);
    ~Incorporacao();

    TDM& dm() { return dm_; }
    Interacao& io() { return io_; }
    bd::Conexao& conexao();
    troca::Pacote& pacote();
    ContextoIncorporacao ctx;
    // The summary of the current (or last) run.
    Resumo resumo;

    // Reports a row the database refused: the error translation shows it to
    // the person; the refusal is also kept for the run's record.
    void relataRecusa(const std::string& etapa, const bd::ErroBanco& e);
    // Refusals of the current run ("ETAPA: message").
    const std::vector<std::string>& recusas() const { return recusas_; }

    // The consolidated commitment key of the incorporated commitment with
    // these source keys (source commitment, source allocation) of the current
    // source entity; null when there is none. Answered from a set of the
    // incorporated commitments loaded once (inside the step's transaction) and
    // reloaded on a miss, so commitments written earlier in the run are found.
    Valor Traz_PKEMP(Etapa& e, const std::string& pkempUg, const std::string& fichaUg);
    // A commitment the current step has just written joins the set.
    void registraCompromisso(int64_t pkemp, const std::string& pkempUg, const std::string& fichaUg);
    // Forgets the commitment-key set (after a step was undone).
    void esqueceCompromissos();

private:
    TDM& dm_;
    Interacao& io_;
    std::vector<std::string> recusas_;
    struct CachePkemp;
    std::unique_ptr<CachePkemp> cachePkemp_;
};

} // namespace kimb::incorp
