#pragma once
// Database triggers and generators switched and moved by the program.
// Names reach SQL only after validation as identifiers.
//
// Switching triggers off for a bulk write is a change outside any unit of
// work (ALTER TRIGGER is committed alone, so that the writes that follow see
// it): a rollback does not undo it. GatilhosDesligados therefore writes each
// trigger to a recovery journal on disk (flushed) before switching it off,
// puts every one back on every way out, and tells the person when one cannot
// be put back. A process killed in between leaves its journal; the next
// connection to that database (recuperaGatilhos, run by the data module when
// it connects) puts the triggers back and says so.
//
// The journal lives in the user's settings folder (pastaUsuario, subfolder
// "Quorvel"), one file per database, named after the connection's database
// string ("host/port:path" for a database on a server, the full local path
// otherwise): the program may write there whatever the database's location,
// the file survives the process that wrote it, and it is found again by the
// next run of the same person on that database.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kimb {
class Interacao;
}

namespace kimb::bd {

class Conexao;

// ALTER TRIGGER name ACTIVE|INACTIVE, committed in a transaction of its own.
void alteraGatilho(Conexao& c, const std::string& nome, bool ativo);
// True when the trigger is active; throws kimb::Erro when it does not exist.
bool gatilhoAtivo(Conexao& c, const std::string& nome);

// Told the text of a failure to put a trigger back on (UTF-8, for the person).
using AvisoGatilhos = std::function<void(const std::string& texto)>;

// Switches a list of triggers off and, on every way out, puts back on the
// ones it switched off (a trigger that was already off stays off).
class GatilhosDesligados {
public:
    // A failure to put a trigger back is shown to `io` (error box "Erro").
    GatilhosDesligados(Conexao& c, std::vector<std::string> nomes, Interacao& io);
    // The same, the failure told to `aviso`.
    GatilhosDesligados(Conexao& c, std::vector<std::string> nomes, AvisoGatilhos aviso);
    // Puts the triggers back (restaura()).
    ~GatilhosDesligados();
    GatilhosDesligados(const GatilhosDesligados&) = delete;
    GatilhosDesligados& operator=(const GatilhosDesligados&) = delete;

    // Puts back now every trigger this object switched off. One that cannot
    // be put back is told to the person and stays in the journal (the next
    // connection puts it back); returns false then.
    bool restaura();
    // The triggers this object switched off and has not put back yet.
    const std::vector<std::string>& desligados() const { return desligados_; }

private:
    void desliga(const std::vector<std::string>& nomes);
    Conexao& c_;
    AvisoGatilhos aviso_;
    std::vector<std::string> desligados_;
};

// Told the name of every trigger a guard switches off, as it does so: lets a
// benchmark repeat a run's writes with the same triggers off. One observer
// for the process; an empty function removes it.
void observaGatilhosDesligados(std::function<void(const std::string& nome)> observador);

// The recovery at connection: every trigger that the journal of the database
// of `c`, or the database's own record, says a program switched off and never
// put back is switched on again (if it is still off), and `io` is told which
// and who switched it off ("Atenção"). Left alone: entries of a process of
// this machine that is still running, triggers whose switching attachment is
// still connected, and everything while a run of another attachment holds the
// run lock (TravaExecucao.h). `proprios` are the triggers a run itself
// switches: one found off with no live switcher is put back too. A trigger
// that cannot be switched on is told to `io` ("Erro") and stays recorded.
// Returns the triggers switched on.
std::vector<std::string> recuperaGatilhos(Conexao& c, Interacao& io, const std::vector<std::string>& proprios = {});

// The journal file of the database string `banco` (as the connection was
// opened with it). The folder is created when missing.
std::string arquivoDiarioGatilhos(const std::string& banco);

// SET GENERATOR name TO valor (the next value handed out is valor + 1).
void defineGerador(Conexao& c, const std::string& nome, int64_t valor);
// GEN_ID(name, incremento) in a transaction of its own.
int64_t proximoGerador(Conexao& c, const std::string& nome, int64_t incremento = 1);
// Current value without moving the generator.
int64_t valorGerador(Conexao& c, const std::string& nome);

} // namespace kimb::bd
