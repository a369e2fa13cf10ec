#pragma once
// The client record's locks (CADCLI): the maintenance lock the error
// translation asks about, and the lock date lifted for the length of a unit
// of work.
#include "Valor.h"
#include "config/TrataErros.h"

#include <string>
#include <vector>

namespace kimb::bd {

class Conexao;
class Transacao;

// "SELECT BLOQBANCO, BLOQNOME, BLOQMSG FROM CADCLI" on the connection in use
// (the database the error came from, local or on a server), in a
// transaction of its own. Any failure throws.
InfoBloqueio consultaBloqueio(Conexao& c);

// The lock date CADCLI.TRAVA lifted (set to NULL) inside the unit of work
// `t`, for steps that write into a closed period.
//
// The lift is a change of `t` like any other: a rollback, an exception that
// ends the unit of work or a killed process leaves the date as it was. The
// date is put back inside `t` by restaura(), by the destructor while `t` is
// still open, and in any case just before `t` commits, so that no commit can
// write the lifted date. A date that was NULL stays NULL; a set one comes back.
// When putting it back fails, `t` can no longer be committed (the commit
// throws and rolls back).
class TravaLevantada {
public:
    explicit TravaLevantada(Transacao& t);
    ~TravaLevantada();
    TravaLevantada(const TravaLevantada&) = delete;
    TravaLevantada& operator=(const TravaLevantada&) = delete;

    // Puts the date back now (inside `t`); throws on failure.
    void restaura();
    bool levantada() const { return levantada_; }

private:
    Transacao& t_;
    struct Linha {
        std::string chave; // RDB$DB_KEY of the row
        Valor trava;       // its date (null when it had none)
    };
    std::vector<Linha> linhas_;
    size_t aoConfirmar_ = 0;
    bool levantada_ = false;
};

} // namespace kimb::bd
